/*
 * Runs scripted steps against the active modal window from a timer, which keeps firing inside that
 * window's own exec() loop. The builder methods only append Step records. poll() waits for a
 * visible modal window that passes the name and new-window filters, then runSteps() works through
 * the list from m_pos until a next() step, an error or the end. when() makes a heap driver with
 * one inspect step and counts it in this file's counters for allDone(). release() deletes that
 * driver once it is done or failed and no poll() of it is still running.
 */
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

namespace testsupport {

namespace {
// Drivers started by when() that have not found their window yet, and those that gave up.
int g_pending = 0;
// Only ever incremented, and private to this file, so a single when() that fails keeps allDone()
// false for the rest of the process.
int g_failed = 0;
} // namespace

ModalDriver::ModalDriver(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    // The deadline counts from construction and the timer starts at once, so the driver is built
    // before the call whose exec() it drives; its ticks only arrive once an event loop runs.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + m_timeoutMs;
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::when(const QString &objectName, std::function<void(QWidget *)> action,
                       int timeoutMs)
{
    // Has no parent and is freed only by release(); the action becomes its one inspect step.
    auto *driver = new ModalDriver(timeoutMs);
    driver->m_awaitName = objectName;
    driver->m_owned = true;
    driver->m_counted = true;
    ++g_pending;
    driver->inspect(std::move(action));
}

bool ModalDriver::allDone()
{
    return g_pending == 0 && g_failed == 0;
}

int ModalDriver::pending()
{
    return g_pending;
}

ModalDriver &ModalDriver::fill(const QString &objectName, const QString &text)
{
    m_steps.append({Step::Fill, objectName, text, false, {}});
    return *this;
}

ModalDriver &ModalDriver::check(const QString &objectName, bool on)
{
    m_steps.append({Step::Check, objectName, QString(), on, {}});
    return *this;
}

ModalDriver &ModalDriver::press(const QString &nameOrText)
{
    m_steps.append({Step::Press, nameOrText, QString(), false, {}});
    return *this;
}

ModalDriver &ModalDriver::inspect(std::function<void(QWidget *)> fn)
{
    m_steps.append({Step::Inspect, QString(), QString(), false, std::move(fn)});
    return *this;
}

ModalDriver &ModalDriver::close()
{
    m_steps.append({Step::Close, QString(), QString(), false, {}});
    return *this;
}

ModalDriver &ModalDriver::next(const QString &objectName)
{
    m_steps.append({Step::Next, objectName, QString(), false, {}});
    return *this;
}

QWidget *ModalDriver::find(QWidget *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QWidget *>(objectName);
}

void ModalDriver::finish()
{
    m_done = true;
    m_timer.stop();
}

void ModalDriver::fail(QWidget *dialog, const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    m_timer.stop();
    if (m_counted) {
        // Nobody asks a driver of when() for its error: say it, and count it for allDone().
        qWarning("ModalDriver: %s", qPrintable(message));
        m_counted = false;
        // m_counted makes a driver leave g_pending once only, whether poll() found its window or
        // it failed first.
        --g_pending;
        ++g_failed;
    }
    // Never leave a test hanging in a window nobody closes.
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
    else if (dialog)
        dialog->close();
}

bool ModalDriver::runStep(QWidget *dialog, const Step &s)
{
    switch (s.kind) {
    case Step::Fill: {
        QWidget *w = find(dialog, s.name);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(s.text);
            // setText alone does not emit textEdited, which Qt sends only for user edits; slots
            // wired to typing run only because of this emit.
            Q_EMIT e->textEdited(s.text);
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->setPlainText(s.text);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->setPlainText(s.text);
        } else if (auto *sb = qobject_cast<QSpinBox *>(w)) {
            sb->setValue(s.text.toInt());
        } else if (auto *db = qobject_cast<QDoubleSpinBox *>(w)) {
            // Parsed with the default locale, so the decimal separator must be that locale's; text
            // it cannot parse gives 0.
            db->setValue(QLocale().toDouble(s.text));
        } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
            de->setDate(QDate::fromString(s.text, QStringLiteral("dd.MM.yyyy")));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable()) {
                c->setEditText(s.text);
            } else {
                const int i = c->findText(s.text);
                if (i < 0) {
                    fail(dialog, QStringLiteral("%1 has no item \"%2\"").arg(s.name, s.text));
                    return false;
                }
                c->setCurrentIndex(i);
            }
        } else {
            fail(dialog, QStringLiteral("no fillable widget \"%1\"").arg(s.name));
            return false;
        }
        return true;
    }
    case Step::Check: {
        auto *b = qobject_cast<QAbstractButton *>(find(dialog, s.name));
        if (!b) {
            fail(dialog, QStringLiteral("no check box \"%1\"").arg(s.name));
            return false;
        }
        // Clicks only when the state must change, and clicks rather than calling setChecked, so
        // clicked and toggled fire as they would for a user.
        if (b->isChecked() != s.on)
            b->click();
        return true;
    }
    case Step::Press: {
        auto *b = qobject_cast<QAbstractButton *>(find(dialog, s.name));
        if (!b) {
            // Falls back to visible buttons whose text, with "&" removed and trimmed, equals the
            // trimmed name: press("OK") finds a button labelled "&OK", and the first match wins.
            for (QAbstractButton *c : dialog->findChildren<QAbstractButton *>()) {
                QString t = c->text();
                t.remove(QLatin1Char('&'));
                if (t.trimmed() == s.name.trimmed() && c->isVisible()) {
                    b = c;
                    break;
                }
            }
        }
        if (!b) {
            fail(dialog, QStringLiteral("no button \"%1\"").arg(s.name));
            return false;
        }
        if (!b->isEnabled()) {
            fail(dialog, QStringLiteral("button \"%1\" is disabled").arg(s.name));
            return false;
        }
        b->click();
        return true;
    }
    case Step::Inspect:
        s.fn(dialog);
        // A failed QCOMPARE returns from the check before it closes its window: close it here,
        // or the test waits in that window until ctest kills it.
        if (QTest::currentTestFailed() && dialog->isVisible()) {
            fail(dialog, QStringLiteral("a check in \"%1\" failed").arg(dialog->objectName()));
            return false;
        }
        return true;
    case Step::Close:
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
        else
            dialog->close();
        return true;
    case Step::Next: return true;
    }
    return true;
}

void ModalDriver::release()
{
    // A driver from the constructor is never owned, so only drivers of when() free themselves.
    if (m_depth == 0 && m_owned && (m_done || !m_error.isEmpty()))
        deleteLater();
}

void ModalDriver::poll()
{
    if (m_done || !m_error.isEmpty())
        return;
    if (m_pos >= m_steps.size()) {
        if (!m_steps.isEmpty())
            finish();
        release();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > m_deadline) {
        // Whatever modal window is up, even one with another name, is rejected so the test's
        // exec() returns.
        fail(QApplication::activeModalWidget(),
             m_awaitName.isEmpty()
                 ? QStringLiteral("no modal window appeared within %1 ms").arg(m_timeoutMs)
                 : QStringLiteral("no modal window \"%1\" appeared within %2 ms")
                       .arg(m_awaitName)
                       .arg(m_timeoutMs));
        release();
        return;
    }
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // m_previous is a QPointer: once the old window is destroyed it reads null, and any window
    // counts as new.
    if (m_waitForNew && dialog == m_previous)
        return;
    if (!m_awaitName.isEmpty() && dialog->objectName() != m_awaitName)
        return;
    m_waitForNew = false;
    m_awaitName.clear();
    if (m_counted) {
        m_counted = false;
        --g_pending;
    }
    m_previous = dialog;
    m_lastTitle = dialog->windowTitle();
    // A step may open a window with its own event loop, in which poll() runs again: a driver of
    // when() is freed only once the outermost poll() is back here.
    ++m_depth;
    runSteps(dialog);
    --m_depth;
    release();
}

void ModalDriver::runSteps(QWidget *dialog)
{
    while (m_pos < m_steps.size()) {
        // m_pos moves past the step before it runs, so a nested poll() during this step goes on
        // with the steps after it rather than repeating it.
        const Step s = m_steps.at(m_pos++);
        if (s.kind == Step::Next) {
            m_waitForNew = true;
            m_awaitName = s.name;
            // Each awaited window gets the full timeout, counted from here.
            m_deadline = QDateTime::currentMSecsSinceEpoch() + m_timeoutMs;
            return;
        }
        if (!runStep(dialog, s))
            return;
        // A step can return true while a nested poll() inside it set an error; the outer loop
        // stops too.
        if (!m_error.isEmpty())
            return;
        // A press or close ends this window's steps unless more follow for the same window.
        if ((s.kind == Step::Press || s.kind == Step::Close) && m_pos < m_steps.size()
            && m_steps.at(m_pos).kind != Step::Next && !dialog->isVisible())
            return;
    }
    finish();
}

} // namespace testsupport
