#include "support/GridTyping.h"

#include "platform/widgets/MaskEdit.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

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

void typedResultRows()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("electronic");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("stored");
    const struct {
        const char *code;
        bool electronic;
        const char *keys;
        double stored;
    } entries[] = {
        {"1500m", true, "4.35,50", 275.5},
        {"1500m", true, "4.30,00", 270.0},
        {"1500m", true, "435,00", 275.0},
        {"1500m", false, "435", 275.0},
        {"800m", true, "2.28,40", 148.4},
        {"800m", false, "49", 49.0},
        {"400m", true, "58,7", 58.7},
        {"400m", true, "1.05", 65.0},
        {"100m", false, "9", 9.0},
        {"100m", false, "12.5", 12.5},
        {"100m", true, "9", 9.0},
        {"100m", true, "9,8", 9.8},
        {"10000m", true, "35.12,3", 2112.3},
        {"4x100m", false, "42,5", 42.5},
        {"Weit", false, "4", 4.0},
        {"Weit", false, "4.5", 4.5},
        {"Ball80", false, "2", 2.0},
        {"Ball80", false, "2.5", 2.5},
    };
    const struct {
        const char *name;
        EntryEnd end;
    } ends[] = {{"Return", EntryEnd::Return},
                {"Enter", EntryEnd::Enter},
                {"Tab", EntryEnd::Tab},
                {"Down", EntryEnd::Down},
                {"closing the window", EntryEnd::Close}};
    for (const auto &e : ends)
        for (const auto &r : entries)
            QTest::addRow("%s %s \"%s\", %s", r.code, r.electronic ? "electronic" : "hand", r.keys,
                          e.name)
                << QString::fromUtf8(r.code) << r.electronic << QString::fromUtf8(r.keys)
                << int(e.end) << r.stored;
}

void typeKeys(QWidget *window, const QString &keys)
{
    for (const QChar c : keys)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QCoreApplication::processEvents();
}

void endEntry(QWidget *window, EntryEnd end)
{
    QWindow *w = window->windowHandle();
    switch (end) {
    case EntryEnd::Return: QTest::keyClick(w, Qt::Key_Return); break;
    case EntryEnd::Enter: QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); break;
    case EntryEnd::Tab: QTest::keyClick(w, Qt::Key_Tab); break;
    case EntryEnd::Down: QTest::keyClick(w, Qt::Key_Down); break;
    case EntryEnd::Close: {
        auto *close = window->findChild<QPushButton *>(QStringLiteral("btnSchliessen"));
        if (!close)
            qFatal("no btnSchliessen in %s", qPrintable(window->objectName()));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(window, close->rect().center()));
        break;
    }
    }
    QCoreApplication::processEvents();
}

bool typeIntoWindow(const QString &objectName, const std::function<void()> &run,
                    const QString &keys, EntryEnd end)
{
    bool closedByTheEnd = false;
    ModalDriver::when(objectName, [&](QWidget *w) {
        typeKeys(w, keys);
        endEntry(w, end);
        closedByTheEnd = !w->isVisible();
        if (w->isVisible())
            w->close();
    });
    run();
    return closedByTheEnd;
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
