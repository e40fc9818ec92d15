/*
 * Writes a one-sheet .xlsx file through libxlsxwriter. SheetWriter creates a private temporary
 * folder and a workbook file inside it. Cell calls write into the single sheet, with formats
 * cached per number format and boldness, and a failed cell only sets m_failed. save closes the
 * workbook, turns any problem into a platform::Error and copies the finished file's bytes to the
 * target through os::writeFileSafely. After save, the book and sheet pointers are null and the
 * cell calls do nothing.
 */
#include "platform/xlsx/Workbook.h"

#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace xlsx {

namespace {

const QString WriteFailed = QStringLiteral("Die Excel-Tabelle konnte nicht geschrieben werden.");

// Turns a library error into a German reason; codes that are not listed give an empty string.
QString libraryReason(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Es ist nicht genug Arbeitsspeicher frei.");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("Eine temporäre Datei konnte nicht geschrieben werden.");
    default: return QString();
    }
}

} // namespace

QString sheetNameOf(const QString &text)
{
    QString name;
    for (const QChar c : text)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            name += c;
    // The name is cut to 31 characters before the apostrophes are stripped. "Ergebnis: 100m" loses
    // its colon and becomes "Ergebnis 100m", and a name left with only apostrophes or blanks falls
    // back to "Tabelle1".
    name.truncate(31);
    // Excel refuses a sheet name that starts or ends with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.trimmed().isEmpty() ? QStringLiteral("Tabelle1") : name;
}

SheetWriter::SheetWriter(const QString &sheetName)
    : m_tmp(std::make_unique<QTemporaryDir>(os::tempDir() + QStringLiteral("/xlsx-XXXXXX")))
{
    if (!m_tmp->isValid())
        throw platform::Error(os::withReason(
            WriteFailed, QStringLiteral("Es konnte kein temporärer Ordner angelegt werden.")));
    // The encoded paths are kept as members because options.tmpdir points into m_tmpPath's data
    // for as long as the workbook is open.
    m_tmpPath = QFile::encodeName(m_tmp->path());
    m_file = QFile::encodeName(m_tmp->filePath(QStringLiteral("book.xlsx")));
    lxw_workbook_options options{};
    // The library's own scratch files stay in our folder, which goes with the writer.
    options.tmpdir = m_tmpPath.data();
    m_book = workbook_new_opt(m_file.constData(), &options);
    if (m_book)
        m_sheet = workbook_add_worksheet(m_book, sheetNameOf(sheetName).toUtf8().constData());
    // A null workbook leaves m_sheet null as well, so this one check covers both failures.
    if (!m_sheet)
        throw platform::Error(WriteFailed);
}

// The body runs before the m_tmp member is destroyed, so the library closes its files before
// QTemporaryDir removes the folder.
SheetWriter::~SheetWriter()
{
    // A workbook that was never saved still holds the library's memory and scratch files.
    if (m_book)
        workbook_close(m_book);
}

lxw_format *SheetWriter::format(const QString &numberFormat, bool bold)
{
    // Null stands for the library's default cell format.
    if (numberFormat.isEmpty() && !bold)
        return nullptr;
    // The key joins boldness and format code, for example "b|" for bold general text and "|0.00"
    // for plain two decimals. The reference into the hash lets a new format be stored in place.
    const QString key = (bold ? QStringLiteral("b|") : QStringLiteral("|")) + numberFormat;
    lxw_format *&f = m_formats[key];
    if (!f) {
        f = workbook_add_format(m_book);
        if (bold)
            format_set_bold(f);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
    }
    return f;
}

void SheetWriter::text(int row, int col, const QString &value, bool bold)
{
    if (value.isEmpty() || !m_sheet)
        return;
    if (worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(),
                               format(QString(), bold))
        != LXW_NO_ERROR)
        m_failed = true;
}

void SheetWriter::number(int row, int col, double value, const QString &numberFormat)
{
    if (!m_sheet)
        return;
    if (worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value,
                               format(numberFormat, false))
        != LXW_NO_ERROR)
        m_failed = true;
}

void SheetWriter::columnWidth(int col, double width)
{
    if (m_sheet)
        worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), width, nullptr);
}

void SheetWriter::save(const QString &fileName)
{
    if (!m_book)
        throw platform::Error(WriteFailed);
    // The pointers are cleared before closing, so the destructor never closes the workbook a
    // second time, even when save throws below.
    lxw_workbook *book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    const lxw_error closed = workbook_close(book);
    // Cell failures are checked only after the close, so the library has already freed its memory
    // and scratch files.
    if (m_failed)
        throw platform::Error(
            os::withReason(WriteFailed, QStringLiteral("Eine Zelle lässt sich nicht speichern.")));
    if (closed != LXW_NO_ERROR)
        throw platform::Error(os::withReason(WriteFailed, libraryReason(closed)));
    // Only the finished bytes are handed on, and the target is written once, by
    // os::writeFileSafely.
    QFile f(QFile::decodeName(m_file));
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(os::withReason(
            WriteFailed, QStringLiteral("Eine temporäre Datei konnte nicht gelesen werden.")));
    const QByteArray bytes = f.readAll();
    f.close();
    QString reason;
    if (!os::writeFileSafely(fileName, bytes, &reason, os::FileOwner::User))
        throw platform::Error(os::writeErrorMessage(QDir::toNativeSeparators(fileName), reason));
}

} // namespace xlsx
