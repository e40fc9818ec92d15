#include "platform/widgets/GridPaste.h"

#include <QHeaderView>
#include <QTableWidget>

namespace widgets {

namespace {

bool endsCell(const QString &t, qsizetype i)
{
    return i >= t.size() || t.at(i) == QLatin1Char('\t') || t.at(i) == QLatin1Char('\n')
           || t.at(i) == QLatin1Char('\r');
}

// A cell starting with a quote is a quoted cell only when its closing quote ends the cell;
// otherwise the quote is part of a plain text. Returns the end (after the closing quote) and
// the unquoted text, or -1.
qsizetype quotedCell(const QString &t, qsizetype start, QString &value)
{
    QString v;
    for (qsizetype i = start + 1; i < t.size(); ++i) {
        if (t.at(i) != QLatin1Char('"')) {
            v += t.at(i);
            continue;
        }
        if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('"')) {
            v += QLatin1Char('"');
            ++i;
            continue;
        }
        if (!endsCell(t, i + 1))
            return -1;
        v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        value = v;
        return i + 1;
    }
    return -1;
}

} // namespace

QList<QStringList> SpreadsheetRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString value;
        qsizetype end = -1;
        if (text.at(i) == QLatin1Char('"'))
            end = quotedCell(text, i, value);
        if (end < 0) {
            end = i;
            while (!endsCell(text, end))
                ++end;
            value = text.mid(i, end - i);
        }
        row << value;
        i = end;
        if (i >= n)
            break;
        if (text.at(i) == QLatin1Char('\t')) {
            ++i;
            if (i >= n)
                row << QString();
            continue;
        }
        // A line break: CR LF, LF or a lone CR ends the row.
        if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        ++i;
        rows << row;
        row.clear();
    }
    if (!row.isEmpty())
        rows << row;
    return rows;
}

void PasteByVisualColumn(QTableWidget *grid, const QList<QStringList> &rows,
                         const std::function<void(int, int, const QString &)> &set)
{
    QHeaderView *head = grid->horizontalHeader();
    const int startRow = qMax(0, grid->currentRow());
    const int startVisual = head->visualIndex(qMax(0, grid->currentColumn()));
    for (int r = 0; r < rows.size(); ++r) {
        const int row = startRow + r;
        while (row >= grid->rowCount())
            grid->insertRow(grid->rowCount());
        const QStringList &cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            const int visual = startVisual + c;
            if (visual >= grid->columnCount())
                break;
            set(row, head->logicalIndex(visual), cells.at(c));
        }
    }
}

} // namespace widgets
