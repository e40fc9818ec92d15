#pragma once
// Typing into the cells of the entry grids as a user does: the cell becomes current, its
// editor opens, the keys go to the editor, and Enter (or a filled mask) commits the value.

#include <QSize>
#include <QString>

class QTableWidget;
class QWidget;

namespace testsupport {

// Opens the editor of the cell and types the text into it; with enter, presses Enter
// afterwards. Pending queued calls (moving on to the next row) have run when it returns.
void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text, bool enter = true);
// The open cell editor of the grid, or nullptr.
QWidget *cellEditor(QTableWidget *grid);
// Saves a picture of the widget when PISTO_SCREENSHOT_DIR is set; the file name is name + ".png".
void screenshot(QWidget *widget, const QString &name);
// The frame size of a shown window when it lies wholly within its screen's available area, an
// invalid size otherwise; takes its picture as screenshot() does.
QSize sizeOnScreen(QWidget *window, const QString &name);

} // namespace testsupport
