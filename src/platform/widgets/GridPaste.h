#pragma once
// Tables pasted from a spreadsheet: rows split at line breaks and cells at tabs, a cell that a
// spreadsheet wrapped in double quotes (because it holds a line break, a tab or a quote) read
// back whole, and the cells placed by the grid's visual columns, so columns the user dragged
// into the clipboard's order take the values meant for them.

#include <QList>
#include <QStringList>

#include <functional>

class QTableWidget;

namespace widgets {

// The rows of a spreadsheet's clipboard text; a final line break ends the last row.
QList<QStringList> SpreadsheetRows(const QString &text);

// Places rows at the grid's current cell, column by column in the order they are shown; rows
// below the grid's end are appended, cells right of its last shown column dropped. set writes
// one cell (row, logical column, value).
void PasteByVisualColumn(QTableWidget *grid, const QList<QStringList> &rows,
                         const std::function<void(int, int, const QString &)> &set);

} // namespace widgets
