/*
 * Holds a grid of text cells with column widths, stores it in a line-based text file, and looks up
 * age factors in it. TextGrid keeps its cells row by row in one flat vector, and any access
 * outside the grid returns an empty string or does nothing. readGrid parses into a local grid and
 * hands it over only when every line is valid. writeGrid writes the format that readGrid reads.
 * lookupFactor finds the row by the code in column 0 and the column by a sex-and-age label in row
 * 0, then parses that cell with readFactor.
 */
#include "competition/Altersfaktoren.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <charconv>
#include <cmath>

// Negative sizes become zero. Cells inside both the old and new size keep their (col,row) but move
// in the flat vector; for example, going from 3x2 to 2x3 moves cell (1,1) from index 4 to index 3.
// Cells outside the new size are dropped.
void TextGrid::SetSize(int cols, int rows)
{
    cols = qMax(0, cols);
    rows = qMax(0, rows);
    QVector<QString> cells(qsizetype(cols) * rows);
    for (int r = 0; r < qMin(rows, m_rows); ++r)
        for (int c = 0; c < qMin(cols, m_cols); ++c)
            cells[qsizetype(r) * cols + c] = m_cells.at(qsizetype(r) * m_cols + c);
    m_cells = std::move(cells);
    // resize keeps the widths already set and gives only the added columns the default width.
    m_widths.resize(cols, agefactors::DefaultColumnWidth);
    m_cols = cols;
    m_rows = rows;
}

const QString &TextGrid::CellRef(int col, int row) const
{
    // A static empty string lets an out-of-range call still return a reference that stays valid.
    static const QString empty;
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return empty;
    return m_cells.at(qsizetype(row) * m_cols + col);
}

void TextGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return;
    m_cells[qsizetype(row) * m_cols + col] = text;
}

int TextGrid::ColWidth(int col) const
{
    return (col >= 0 && col < m_cols) ? m_widths.at(col) : 0;
}

void TextGrid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < m_cols)
        m_widths[col] = width;
}

namespace agefactors {

namespace {

// Grids far beyond any factor table are refused rather than allocated.
constexpr qsizetype MaxCells = 1000000;

// Only plain digit strings pass, because the first character must be a digit: "+5", " 5" and "-1"
// are all refused.
bool readInt(const QString &s, int &out)
{
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    if (!ok || v < 0 || s.isEmpty() || !s.at(0).isDigit())
        return false;
    out = v;
    return true;
}

} // namespace

bool readGrid(const QByteArray &bytes, TextGrid &grid)
{
    QString text;
    // After the FF FE mark, the rest must be an even number of bytes so that it splits into whole
    // UTF-16 code units.
    if (bytes.startsWith("\xFF\xFE")) {
        if ((bytes.size() - 2) % 2 != 0)
            return false;
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes.mid(2));
        if (dec.hasError())
            return false;
    } else {
        // A file replaced by hand may come as UTF-8; anything else is unreadable.
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        if (dec.hasError())
            return false;
    }
    // Splitting on '\n' and then chopping a trailing '\r' accepts both CRLF and LF line ends.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);

    // Blank lines at the start are skipped, and the first non-empty line must be "cols,rows".
    int i = 0;
    while (i < lines.size() && lines.at(i).isEmpty())
        ++i;
    if (i >= lines.size())
        return false;
    const QStringList size = lines.at(i++).split(QLatin1Char(','));
    int cols = 0, rows = 0;
    if (size.size() != 2 || !readInt(size.at(0), cols) || !readInt(size.at(1), rows))
        return false;
    // The product is taken in qsizetype, so it cannot overflow int. For example, 1000,1001 gives
    // 1,001,000 cells, which is refused.
    if (cols < 1 || rows < 1 || qsizetype(cols) * rows > MaxCells)
        return false;

    TextGrid g;
    g.SetSize(cols, rows);
    for (; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        // A "cw col,width" line sets one column's width, and a column outside the grid fails the
        // whole read.
        if (line.startsWith(QLatin1String("cw "))) {
            const QStringList p = line.mid(3).split(QLatin1Char(','));
            int col = 0, width = 0;
            if (p.size() != 2 || !readInt(p.at(0), col) || !readInt(p.at(1), width) || col >= cols)
                return false;
            g.SetColWidth(col, width);
            continue;
        }
        // A cell line is "col,row,text". Everything after the second comma is the text, commas
        // included, and a line with fewer than two commas fails.
        const int c1 = line.indexOf(QLatin1Char(','));
        const int c2 = c1 < 0 ? -1 : line.indexOf(QLatin1Char(','), c1 + 1);
        if (c2 < 0)
            return false;
        int col = 0, row = 0;
        if (!readInt(line.left(c1), col) || !readInt(line.mid(c1 + 1, c2 - c1 - 1), row)
            || col >= cols || row >= rows)
            return false;
        g.SetCell(col, row, line.mid(c2 + 1));
    }
    // The caller's grid changes only here, so a failed read leaves it as it was.
    grid = g;
    return true;
}

// Writes the size line, one "cw" line for every column, and one line per non-empty cell, all
// ending in CRLF. The text is UTF-16LE behind an FF FE mark, which readGrid accepts back.
QByteArray writeGrid(const TextGrid &grid)
{
    QString text;
    const QString eol = QStringLiteral("\r\n");
    text += QString::number(grid.ColCount()) + QLatin1Char(',') + QString::number(grid.RowCount())
            + eol;
    for (int c = 0; c < grid.ColCount(); ++c)
        text += QStringLiteral("cw %1,%2").arg(c).arg(grid.ColWidth(c)) + eol;
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            const QString cell = grid.Cells(c, r);
            if (!cell.isEmpty())
                text += QStringLiteral("%1,%2,").arg(c).arg(r) + cell + eol;
        }
    QByteArray out("\xFF\xFE", 2);
    // Each UTF-16 code unit is written as its low byte followed by its high byte.
    for (const QChar ch : std::as_const(text)) {
        const char16_t u = ch.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

double readFactor(const QString &text)
{
    // Fixed German format, also accepting a point: the grid must read the same on every
    // system, whatever the user's locale. std::from_chars ignores the locale.
    const QStringView s = QStringView(text).trimmed();
    if (s.isEmpty() || s.size() > 63)
        return 0.0;
    char buf[64];
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= 128)
            return 0.0;
        buf[i] = c == u',' ? '.' : char(c);
    }
    double v = 0.0;
    const char *end = buf + s.size();
    const auto r = std::from_chars(buf, end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return 0.0;
    return v;
}

QString columnLabel(const QString &sex, int age)
{
    if (age < 35)
        return QString();
    // The band rounds the age down to a multiple of five, capped at 100. For example, ("w", 47)
    // gives "W45" and ("m", 103) gives "M100".
    const int band = age >= 100 ? 100 : age - age % 5;
    return sex.toUpper() + QString::number(band);
}

// Builds the same label as columnLabel in a stack buffer, then matches it against the header cells
// of row 0.
double lookupFactor(const TextGrid &grid, const QString &code, const QString &sex, int age)
{
    if (age < 35)
        return 0.0;
    // The label is built without allocating: the scoring of a whole competition asks for it
    // once per masters result.
    const QString upper = sex.size() == 1 ? QString() : sex.toUpper();
    char16_t label[24];
    qsizetype n = 0;
    if (sex.size() == 1) {
        label[n++] = sex.at(0).toUpper().unicode();
    } else {
        // Sex text is capped at 16 characters, which leaves room for the three band digits in the
        // 24-unit buffer.
        if (upper.size() > 16)
            return 0.0;
        for (const QChar c : upper)
            label[n++] = c.unicode();
    }
    // A band of 100 writes '1','0','0'. Age 47 gives band 45, which writes '4','5'.
    const int band = age >= 100 ? 100 : age - age % 5;
    if (band >= 100)
        label[n++] = u'1';
    label[n++] = char16_t(u'0' + (band / 10) % 10);
    label[n++] = char16_t(u'0' + band % 10);
    const QStringView wanted(label, n);

    // The loops do not break, so the last matching row and the last matching column win.
    int row = -1;
    for (int r = 0; r < grid.RowCount(); ++r)
        if (grid.CellRef(0, r) == code)
            row = r;
    int col = -1;
    for (int c = 0; c < grid.ColCount(); ++c)
        if (QStringView(grid.CellRef(c, 0)) == wanted)
            col = c;
    // Row 0 and column 0 hold the headers, so a match only there, or no match, gives 0.0.
    if (row > 0 && col > 0)
        return readFactor(grid.CellRef(col, row));
    return 0.0;
}

} // namespace agefactors
