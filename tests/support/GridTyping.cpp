#include "support/GridTyping.h"

#include "platform/widgets/MaskEdit.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

namespace testsupport {

QWidget *cellEditor(QTableWidget *grid)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto edits = grid->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *e : edits)
        if (e->isVisible() || !grid->isVisible())
            return e;
    return nullptr;
}

void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text, bool enter)
{
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    QWidget *editor = cellEditor(grid);
    if (!editor)
        qFatal("no cell editor at %d/%d", row, column);
    static_cast<QLineEdit *>(editor)->selectAll();
    QTest::keyClicks(editor, text);
    if (enter && cellEditor(grid) == editor)
        QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void screenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QSize sizeOnScreen(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    screenshot(window, name);
    const QRect frame = window->frameGeometry();
    if (!window->screen() || !window->screen()->availableGeometry().contains(frame))
        return QSize();
    return frame.size();
}

} // namespace testsupport
