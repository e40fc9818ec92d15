#pragma once
// Drives real modal windows in tests: waits until a modal window with the given objectName is
// the active modal widget, then runs a callback on it (fill widgets, press buttons). Several
// drivers may wait at once, so nested dialogs are driven in turn.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace testsupport {

class ModalDriver {
public:
    // Starts waiting; the callback runs once, from the event loop of the modal window.
    // Gives up after timeoutMs and then rejects whatever modal window is up, so a test
    // never hangs.
    static void when(const QString &objectName, std::function<void(QWidget *)> action,
                     int timeoutMs = 10000);
    // True when every driver started so far has run and none gave up waiting.
    static bool allDone();
    static int pending();
};

// Finds a child by objectName and type or fails loudly.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("widget %s not found", qPrintable(name));
    return w;
}

} // namespace testsupport
