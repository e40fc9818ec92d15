#pragma once
// The masters age-factor grid and its file: a grid of text cells, row 0 the band labels
// ("Disziplin", "M35" .. "M100", "W35" .. "W100"), column 0 the discipline codes, factors as
// texts with a decimal comma ("0,9287").
//
// File format (the grid's text save format): UTF-16LE with byte-order mark, CR LF line ends;
// "<columns>,<rows>"; one "cw <column>,<width>" line per column; then one
// "<column>,<row>,<text>" line per non-empty cell, row by row, the text being everything after
// the second comma.

#include <QByteArray>
#include <QString>
#include <QVector>

class TextGrid {
public:
    int ColCount() const { return m_cols; }
    int RowCount() const { return m_rows; }
    // Resizes the grid; cells inside the new size keep their text.
    void SetSize(int cols, int rows);
    void Clear() { SetSize(0, 0); }
    QString Cells(int col, int row) const { return CellRef(col, row); }
    // The cell's text without a copy; an empty text outside the grid.
    const QString &CellRef(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    bool operator==(const TextGrid &o) const
    {
        return m_cols == o.m_cols && m_rows == o.m_rows && m_cells == o.m_cells
               && m_widths == o.m_widths;
    }

private:
    int m_cols = 0;
    int m_rows = 0;
    QVector<QString> m_cells; // row-major
    QVector<int> m_widths;
};

namespace agefactors {

constexpr int DefaultColumnWidth = 70;

// Reads a grid in the file format; false (grid untouched) for anything malformed, including a
// missing byte-order mark with text that is not UTF-8, a bad size line, cells outside the size.
bool readGrid(const QByteArray &bytes, TextGrid &grid);
// Writes a grid in the file format.
QByteArray writeGrid(const TextGrid &grid);

// A factor cell read with the German number format, whatever the user's locale: "0,9287" and
// "0.9287" both give 0.9287; an empty or malformed text gives 0.
double readFactor(const QString &text);

// Grid column label for a sex and age: empty under 35, else the sex in capitals and the
// five-year band, every age from 100 on in band 100 ("M45", "W100").
QString columnLabel(const QString &sex, int age);

// The factor of the last row whose code matches and the last column whose label matches;
// 0 when there is none or the cell is empty or malformed.
double lookupFactor(const TextGrid &grid, const QString &code, const QString &sex, int age);

} // namespace agefactors
