/*
 * Watches keyboard and mouse input for long operations that run on the user-interface thread. One
 * application-wide event filter is created lazily, once an application object exists, and acts
 * only while escapePressed has switched it on for a single processEvents call of at most 20 ms.
 * During that call it swallows keys, clicks, wheel, touch, shortcuts and close requests, and
 * records an Escape press. Presses and releases meant for the button given to setCancelButton are
 * let through. The recorded flag lives in the single static filter and is cleared when it is read,
 * or by resetEscape.
 */
#include "platform/ui/EscapeWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {
class EscapeFilter : public QObject {
public:
    // True only inside escapePressed's processEvents call; the rest of the time the filter passes
    // every event untouched.
    bool polling = false;
    // Set by an Escape press during a poll; escapePressed reads and clears it, and resetEscape
    // clears it.
    bool pressed = false;
    // A QPointer turns null when the button is destroyed, so a deleted button counts as no button.
    QPointer<QWidget> cancelButton;

    // A click meant for the cancel button: on the button itself, or on its window where the
    // button is (the window gets it first and hands it on).
    bool onCancelButton(QObject *watched, QEvent *event) const
    {
        QWidget *b = cancelButton.data();
        // A hidden or disabled button lets nothing through, so clicks on it are swallowed like any
        // other input.
        if (!b || !b->isVisible() || !b->isEnabled())
            return false;
        if (event->type() != QEvent::MouseButtonPress
            && event->type() != QEvent::MouseButtonRelease)
            return false;
        if (watched == b)
            return true;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || b->window()->windowHandle() != window)
            return false;
        // The window sees the press in window coordinates, which are mapped into the button's own
        // rectangle before the hit test.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        return b->rect().contains(b->mapFrom(b->window(), at));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!polling || onCancelButton(watched, event))
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                pressed = true;
            // Escape and every other key are consumed, so no widget acts on keys typed during an
            // operation.
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            // No command may start while an operation is under way.
            return true;
        // Paint, resize, timer and other events pass, so windows keep repainting during a poll.
        default: return QObject::eventFilter(watched, event);
        }
    }
};

EscapeFilter *filter()
{
    // Parented to the application so it is deleted with it; the pointer is reset on destruction so
    // a later application object gets a fresh filter.
    static EscapeFilter *f = nullptr;
    if (!f && QCoreApplication::instance()) {
        f = new EscapeFilter;
        f->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { f = nullptr; });
    }
    return f;
}
} // namespace

bool escapePressed()
{
    EscapeFilter *f = filter();
    // Before any application object exists there is nothing to poll, and the answer is no Escape.
    if (!f)
        return false;
    f->polling = true;
    // Pending events are delivered only here, with the filter active, for at most 20 ms per poll.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    f->polling = false;
    const bool r = f->pressed;
    // Clearing on read reports each Escape to one poll only.
    f->pressed = false;
    return r;
}

void setCancelButton(QWidget *button)
{
    if (EscapeFilter *f = filter())
        f->cancelButton = button;
}

void resetEscape()
{
    if (EscapeFilter *f = filter())
        f->pressed = false;
}

} // namespace ui
