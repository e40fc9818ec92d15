#pragma once
// Drives real modal windows from a test: waits until a modal window is up, fills widgets found
// by objectName, presses buttons, runs checks on it, and lets the window's exec() return to the
// test. A driver that waits in vain rejects whatever modal window is up, so a test never hangs.
//
// A script of steps, for windows whatever their name:
//
//   testsupport::ModalDriver drv;
//   drv.fill("ePW", "geheim").press("btnOK");
//   const QString s = dlg.execute("Administratorkennwort", QString());
//   QVERIFY2(drv.finished(), qPrintable(drv.error()));
//
// next() starts the steps for the following modal window (a nested one, or the next one shown).
//
// Or one callback for the window with a given objectName; several may wait at once, so nested
// windows are driven in turn:
//
//   ModalDriver::when("frmDBSelect", [](QWidget *w) { child<QPushButton>(w, "btnOK")->click(); });
//   ...
//   QVERIFY(ModalDriver::allDone());

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

class ModalDriver : public QObject {
    Q_OBJECT
public:
    explicit ModalDriver(int timeoutMs = 10000);
    ~ModalDriver() override;

    // QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit (dd.MM.yyyy),
    // QComboBox (editable: text; else the item with that text).
    ModalDriver &fill(const QString &objectName, const QString &text);
    ModalDriver &check(const QString &objectName, bool on);
    // A button by objectName, or by its text without "&".
    ModalDriver &press(const QString &nameOrText);
    // Runs code on the modal window (read labels, check states, drive it by hand).
    ModalDriver &inspect(std::function<void(QWidget *dialog)> fn);
    // Closes the window as its close box would.
    ModalDriver &close();
    // The following steps wait for the next modal window; with a name, for the one so named.
    ModalDriver &next(const QString &objectName = QString());

    // All steps ran without error.
    bool finished() const { return m_done && m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Window title of the last modal window handled.
    QString lastTitle() const { return m_lastTitle; }

    // Runs action once on the modal window with this objectName, from that window's event loop.
    // The driver frees itself when done.
    static void when(const QString &objectName, std::function<void(QWidget *)> action,
                     int timeoutMs = 10000);
    // True when every when() started so far has run and none gave up waiting.
    static bool allDone();
    static int pending();

    // Finds a widget below (or equal to) root by objectName.
    static QWidget *find(QWidget *root, const QString &objectName);

private:
    struct Step {
        enum Kind { Fill, Check, Press, Inspect, Close, Next } kind;
        QString name;
        QString text;
        bool on = false;
        std::function<void(QWidget *)> fn;
    };
    void poll();
    void runSteps(QWidget *dialog);
    void finish();
    // Frees a driver of when() once it is done and no poll() of it is running.
    void release();
    void fail(QWidget *dialog, const QString &message);
    bool runStep(QWidget *dialog, const Step &s);

    QList<Step> m_steps;
    int m_pos = 0;
    QTimer m_timer;
    qint64 m_deadline = 0;
    int m_timeoutMs;
    QPointer<QWidget> m_previous;
    bool m_waitForNew = false;
    // The objectName the awaited window must have; empty = any.
    QString m_awaitName;
    // A driver of when(): freed when done, and counted in pending() until it finds its window.
    bool m_owned = false;
    bool m_counted = false;
    // How deep poll() is nested (a step may open a window with its own event loop).
    int m_depth = 0;
    bool m_done = false;
    QString m_error;
    QString m_lastTitle;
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
