#pragma once
// Excel workbooks (.xlsx) of one sheet over libxlsxwriter. The library writes the workbook into
// a private temporary folder; only a complete workbook goes to its target, through
// os::writeFileSafely, so a failed export never replaces an older file with a broken one.

#include "platform/Error.h"

#include <QHash>
#include <QString>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class QTemporaryDir;

namespace xlsx {

// A sheet name Excel accepts, made from any text: without [ ] : * ? / \, without apostrophes
// at its ends, at most 31 characters; "Tabelle1" when nothing is left.
QString sheetNameOf(const QString &text);

class SheetWriter {
public:
    // A workbook with one sheet; the name is made acceptable with sheetNameOf. Throws
    // platform::Error when no temporary folder or workbook can be made.
    explicit SheetWriter(const QString &sheetName);
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    // Cells by zero-based row and column. An empty text writes nothing. numberFormat is
    // Excel's format code ("0.00", "0\".\"", "[m]:ss.00"); empty for the general format.
    void text(int row, int col, const QString &value, bool bold = false);
    void number(int row, int col, double value, const QString &numberFormat = QString());
    // Column width in Excel's character units.
    void columnWidth(int col, double width);

    // Closes the workbook and writes it as fileName. Throws platform::Error with a German
    // message; an existing file stays as it was then. The writer is spent afterwards.
    void save(const QString &fileName);

private:
    lxw_format *format(const QString &numberFormat, bool bold);

    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_tmpPath;
    QByteArray m_file;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats;
    bool m_failed = false;
};

} // namespace xlsx
