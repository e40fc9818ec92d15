#pragma once
// What every preview window has and does: a bar of buttons over the pages with the zoom buttons
// kept at its right edge, the page menu with "aktuelle Seite löschen", a status bar of two
// panels; printing on the printer the user picks (the program's default printer first) and
// saving as a PDF file that opens afterwards.

#include "platform/report/Engine.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QDialog;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolButton;
class QWidget;
namespace report {
class Preview;
}

struct PreviewParts {
    QWidget *top = nullptr; // the button bar
    QToolButton *zoom100 = nullptr;
    QToolButton *zoomWidth = nullptr;
    QToolButton *zoomPage = nullptr;
    report::Preview *preview = nullptr;
    QMenu *pageMenu = nullptr;
    QAction *deletePage = nullptr;
    QStatusBar *status = nullptr;
    QLabel *panel0 = nullptr; // 110 pixels wide
    QLabel *panel1 = nullptr; // the rest

    // Creates the parts as children of window (panels named as given); the zoom buttons work at
    // once, "aktuelle Seite löschen" is the caller's to connect.
    static PreviewParts create(QDialog *window, const QString &panel0Name,
                               const QString &panel1Name);
    // A text button of the bar.
    QToolButton *button(const QString &name, const QString &text, const QString &hint) const;
    // Lays the window out: the left buttons, then right-aligned the extra button (when given)
    // and the zoom buttons; the pages below, the status bar at the bottom.
    void layOut(QDialog *window, std::initializer_list<QToolButton *> left,
                QToolButton *extra = nullptr) const;
};

// Printing on a queue: what the print service says of the queue and of the job is said, and a
// few seconds later what became of the job (aborted, cancelled, held, sent again later, stopped,
// or waiting in a queue its printer stopped), whichever windows have closed by then. The window
// waits a few seconds at most for the service during one print; a service that does not answer
// is said.

// Asks for the printer and prints; false when there are no pages, the dialog was cancelled, or
// the print did not go out for certain (which was said).
bool PrintPreparedReport(const report::PreparedReport &prepared, QWidget *parent,
                         const QString &documentName);

enum class PrintOutcome {
    Printed,
    Declined, // nothing printed, or in doubt, and the user was told why (no printer, a queue
              // taking no jobs, a print service that does not answer)
    Failed,   // the pages could not be handed to the printer
};

// Prints on the program's default printer without a dialog, asking the print service as the
// dialog's print does.
PrintOutcome PrintPreparedReportDirectly(const report::PreparedReport &prepared, QWidget *parent,
                                         const QString &documentName);

// The print dialog and the print service's checks for a document that draws itself onto the
// printer (a text document); without a printer that is said. False when nothing went out.
bool PrintDocumentWithDialog(QWidget *parent, const QString &documentName,
                             const std::function<bool(QPrinter &)> &print);

// Asks for the file (suggested in the documents folder under suggestedName), writes it with a
// progress window over parent and opens it. False when the user cancelled or stopped; a file that
// cannot be written is reported with its cause and gives false too.
bool SavePreparedReportAsPdf(const report::PreparedReport &prepared, QWidget *parent,
                             const QString &suggestedName, const QString &title,
                             const QString &progressCaption);
