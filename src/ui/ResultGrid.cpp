#include "ui/ResultGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>

ResultGrid::ResultGrid(QWidget *parent) : QTableWidget(parent)
{}

bool ResultGrid::mayLeaveCurrent()
{
    const QModelIndex current = currentIndex();
    return !current.isValid() || !m_leaveCheck || m_leaveCheck(current.row(), current.column());
}

void ResultGrid::moveTo(int row, int column)
{
    if (row == currentRow() && column == currentColumn())
        return;
    if (mayLeaveCurrent())
        setCurrentCell(row, column);
}

QModelIndex ResultGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The grid asks where a key goes before it goes there (and where Tab goes once an editor has
    // closed): the current cell is still the current one at this moment.
    const QModelIndex current = currentIndex();
    const QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!next.isValid() || next == current || mayLeaveCurrent())
        return next;
    m_stayed = true;
    return currentIndex();
}

void ResultGrid::keyPressEvent(QKeyEvent *event)
{
    m_stayed = false;
    QTableWidget::keyPressEvent(event);
    // A key that was to leave the cell and kept it is used up: Tab then takes the focus nowhere
    // else, and Up from an editor goes no further.
    if (m_stayed)
        event->accept();
    m_stayed = false;
}

void ResultGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    m_pressKept = target.isValid() && target != currentIndex() && !mayLeaveCurrent();
    if (m_pressKept) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void ResultGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging on from a press that kept the cell selects nothing either.
    if (m_pressKept && event->buttons() != Qt::NoButton)
        return;
    QTableWidget::mouseMoveEvent(event);
}

void ResultGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressKept)
        return;
    QTableWidget::mouseReleaseEvent(event);
}

void ResultGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click whose first press kept the cell.
    if (m_pressKept)
        return;
    QTableWidget::mouseDoubleClickEvent(event);
}
