#pragma once
// Typing into the cells of the entry grids as a user does: the cell becomes current, its
// editor opens, the keys go to the editor, and Enter (or a filled mask) commits the value.

#include <QSize>
#include <QString>

#include <functional>

class QTableWidget;
class QWidget;

namespace testsupport {

// Opens the editor of the cell and types the text into it; with enter, presses Enter
// afterwards. Pending queued calls (moving on to the next row) have run when it returns.
void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text, bool enter = true);
// The open cell editor of the grid, or nullptr.
QWidget *cellEditor(QTableWidget *grid);
// How a result typed into an entry window ends.
enum class EntryEnd { Return, Enter, Tab, Down, Close };
// The table both entry windows run: results typed as keys into the discipline's mask, each entry
// ended every way, with the stored result. Columns: code (QString), electronic (bool: the timing),
// keys (QString), end (int, EntryEnd), stored (double: seconds or metres).
void typedResultRows();
// Sends the keys to the window, as the keyboard does: they reach its focus widget.
void typeKeys(QWidget *window, const QString &keys);
// Ends the entry by a key sent to the window; Close clicks the window's " Schließen"
// ("btnSchliessen") with the mouse.
void endEntry(QWidget *window, EntryEnd end);
// Types the keys, as a user does, into the modal window with that objectName while run shows it,
// and ends the entry; a window the end left open is then closed by its close box. True when the
// end itself closed the window.
bool typeIntoWindow(const QString &objectName, const std::function<void()> &run,
                    const QString &keys, EntryEnd end);
// Saves a picture of the widget when PISTO_SCREENSHOT_DIR is set; the file name is name + ".png".
void screenshot(QWidget *widget, const QString &name);
// The frame size of a shown window when it lies wholly within its screen's available area, an
// invalid size otherwise; takes its picture as screenshot() does.
QSize sizeOnScreen(QWidget *window, const QString &name);

} // namespace testsupport
