#pragma once
// The grid of both result entry windows. Its current cell is left only when the window agrees,
// asked while the cell is still the current one, whichever way the user leaves it: a key that
// moves (Up, Page Down, Tab and Shift+Tab, also from an open editor) or a click on another cell.
// When the window keeps the cell (the user goes back to correct what was typed there), the key or
// the click does nothing else: it neither moves the focus on nor selects the cell clicked.

#include <QTableWidget>

#include <functional>

class ResultGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);

    // Asked with the current cell before it is left; false keeps it current.
    void setLeaveCheck(std::function<bool(int row, int column)> check)
    {
        m_leaveCheck = std::move(check);
    }
    // True when the current cell may be left (the check agreed, or there is none).
    bool mayLeaveCurrent();
    // Makes the cell current, as a key of the user does: only once the current one may be left.
    void moveTo(int row, int column);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::function<bool(int, int)> m_leaveCheck;
    // A key that was to move on kept the cell.
    bool m_stayed = false;
    // The last press was to leave the cell and kept it: the rest of that click belongs to nothing.
    bool m_pressKept = false;
};
