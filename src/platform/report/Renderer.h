#pragma once
// Painting prepared pages on any QPainter (screen, QPrinter, QPdfWriter), PDF export and
// printing.

#include "platform/report/Engine.h"

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

class Renderer {
public:
    // Paints the page into target (painter coordinates); the page's mm are scaled to fit it.
    // With paper set, the sheet is filled white first (the preview); PDF and printer pages are not.
    static void paintPage(QPainter &painter, const PreparedPage &page, const QRectF &target,
                          bool paper = false);
    // Paints one item; the painter maps 1 unit to 1 mm, origin at the page's top left corner.
    static void paintItem(QPainter &painter, const PreparedItem &item);
};

// The bars and gaps of a Code 128 symbol (start, data, check value, stop) as module widths,
// beginning with a bar. Empty when the text cannot be encoded.
std::vector<int> code128Modules(const QString &text);

// Told how many pages are done as the output goes on (after each page while it is written in
// one piece); returning false stops the output.
using ProgressFunc = std::function<bool(int done, int total)>;

// The prepared pages as the bytes of a PDF file (version 1.6, fonts embedded), made in memory; a
// long report is made in parts at the same time and joined. Empty when the pages could not be
// made or the user stopped it (then *stopped is set).
QByteArray renderPdf(const PreparedReport &report, const QString &creator,
                     const QString &title = QString(), const ProgressFunc &progress = {},
                     bool *stopped = nullptr);

// Writes the prepared pages as a PDF file the user named (renderPdf); the file is written
// through a temporary file, so a failed export leaves an existing file as it was. Returns false
// and the reason in *error when the file cannot be written or the user stopped it.
bool exportPdf(const PreparedReport &report, const QString &fileName, const QString &creator,
               const QString &title = QString(), const ProgressFunc &progress = {},
               QString *error = nullptr);

// Sends the prepared pages to a printer that is already set up.
bool printReport(const PreparedReport &report, QPrinter &printer,
                 const ProgressFunc &progress = {});

// Asks for the printer (the system's default printer preselected) and prints; false when the
// dialog was cancelled.
bool printWithDialog(const PreparedReport &report, QWidget *parent, const QString &documentName);

} // namespace report
