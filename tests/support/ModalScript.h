#pragma once
// Drives a real modal window from a test: waits until the window appears, fills widgets found
// by objectName, presses buttons, and lets the window's exec() return to the test.
//
//   testsupport::ModalScript drv;
//   drv.fill("ePW", "geheim").press("btnOK");
//   const QString s = dlg.execute("Administratorkennwort", QString());
//   QVERIFY2(drv.finished(), qPrintable(drv.error()));
//
// next() starts the steps for the following modal window (a nested one, or the next one shown).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

class ModalScript : public QObject {
    Q_OBJECT
public:
    explicit ModalScript(int timeoutMs = 10000);
    ~ModalScript() override;

    // QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit (dd.MM.yyyy),
    // QComboBox (editable: text; else the item with that text).
    ModalScript &fill(const QString &objectName, const QString &text);
    ModalScript &check(const QString &objectName, bool on);
    // A button by objectName, or by its text without "&".
    ModalScript &press(const QString &nameOrText);
    // Runs code on the modal window (read labels, check states).
    ModalScript &inspect(std::function<void(QWidget *dialog)> fn);
    // Closes the window as its close box would.
    ModalScript &close();
    // The following steps wait for the next modal window.
    ModalScript &next();

    // All steps ran without error.
    bool finished() const { return m_done && m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Window title of the last modal window handled.
    QString lastTitle() const { return m_lastTitle; }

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
    void fail(QWidget *dialog, const QString &message);
    bool runStep(QWidget *dialog, const Step &s);

    QList<Step> m_steps;
    int m_pos = 0;
    QTimer m_timer;
    qint64 m_deadline = 0;
    int m_timeoutMs;
    QPointer<QWidget> m_previous;
    bool m_waitForNew = false;
    bool m_done = false;
    QString m_error;
    QString m_lastTitle;
};

} // namespace testsupport
