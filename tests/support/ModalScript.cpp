/*
 * Plays a list of steps into the active modal window from a 10 ms timer that keeps firing inside
 * the window's exec() loop. The builder calls only append Step records. poll() waits for a visible
 * modal window, a new one if a next() step asked for it, and runs steps from m_pos until a next(),
 * an error or the end, then stops the timer. Any failure records its first message and rejects or
 * closes the window, so exec() returns.
 */
#include "support/ModalScript.h"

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
#include <QTextEdit>

namespace testsupport {

ModalScript::ModalScript(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
    // The first window must appear within the timeout counted from construction; each next()
    // restarts the count.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + m_timeoutMs;
    m_timer.start();
}

ModalScript::~ModalScript() = default;

ModalScript &ModalScript::fill(const QString &objectName, const QString &text)
{
    m_steps.append({Step::Fill, objectName, text, false, {}});
    return *this;
}

ModalScript &ModalScript::check(const QString &objectName, bool on)
{
    m_steps.append({Step::Check, objectName, QString(), on, {}});
    return *this;
}

ModalScript &ModalScript::press(const QString &nameOrText)
{
    m_steps.append({Step::Press, nameOrText, QString(), false, {}});
    return *this;
}

ModalScript &ModalScript::inspect(std::function<void(QWidget *)> fn)
{
    m_steps.append({Step::Inspect, QString(), QString(), false, std::move(fn)});
    return *this;
}

ModalScript &ModalScript::close()
{
    m_steps.append({Step::Close, QString(), QString(), false, {}});
    return *this;
}

ModalScript &ModalScript::next()
{
    m_steps.append({Step::Next, QString(), QString(), false, {}});
    return *this;
}

QWidget *ModalScript::find(QWidget *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QWidget *>(objectName);
}

void ModalScript::fail(QWidget *dialog, const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    m_timer.stop();
    // Never leave a test hanging in a window nobody closes.
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
    else if (dialog)
        dialog->close();
}

bool ModalScript::runStep(QWidget *dialog, const Step &s)
{
    switch (s.kind) {
    case Step::Fill: {
        QWidget *w = find(dialog, s.name);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(s.text);
            // setText does not emit textEdited, which Qt keeps for user edits; emitting it runs
            // the slots that react to typing.
            Q_EMIT e->textEdited(s.text);
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->setPlainText(s.text);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->setPlainText(s.text);
        } else if (auto *sb = qobject_cast<QSpinBox *>(w)) {
            // toInt gives 0 for non-numeric text, which setValue then clamps into the box's range.
            sb->setValue(s.text.toInt());
        } else if (auto *db = qobject_cast<QDoubleSpinBox *>(w)) {
            db->setValue(QLocale().toDouble(s.text));
        } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
            de->setDate(QDate::fromString(s.text, QStringLiteral("dd.MM.yyyy")));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable()) {
                c->setEditText(s.text);
            } else {
                // Non-editable boxes need an item whose whole text matches; a missing one fails
                // rather than leaving the old choice in place.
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
        // Clicks only when the state differs, so clicked and toggled fire as they would for a
        // user, and a box already in that state is left alone.
        if (b->isChecked() != s.on)
            b->click();
        return true;
    }
    case Step::Press: {
        auto *b = qobject_cast<QAbstractButton *>(find(dialog, s.name));
        if (!b) {
            // Second try: a visible button whose text, with "&" removed and trimmed, equals the
            // trimmed argument, so "OK" matches "&OK".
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
        // A disabled button would ignore the click, so the script fails instead of going on as if
        // the button were pressed.
        if (!b->isEnabled()) {
            fail(dialog, QStringLiteral("button \"%1\" is disabled").arg(s.name));
            return false;
        }
        b->click();
        return true;
    }
    case Step::Inspect:
        s.fn(dialog);
        return true;
    case Step::Close:
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
        else
            dialog->close();
        return true;
    case Step::Next:
        return true;
    }
    return true;
}

void ModalScript::poll()
{
    if (m_pos >= m_steps.size()) {
        if (!m_steps.isEmpty()) {
            m_done = true;
            m_timer.stop();
        }
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > m_deadline) {
        // Rejects whatever modal window is up, if any, so the test's exec() returns after the
        // timeout.
        fail(QApplication::activeModalWidget(),
             QStringLiteral("no modal window appeared within %1 ms").arg(m_timeoutMs));
        return;
    }
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    // m_previous is a QPointer, null once the old window is destroyed, so after that any window
    // counts as new.
    if (m_waitForNew && dialog == m_previous)
        return;
    m_waitForNew = false;
    m_previous = dialog;
    m_lastTitle = dialog->windowTitle();
    while (m_pos < m_steps.size()) {
        // m_pos advances before the step runs, so a nested poll() started by this step, such as a
        // press that opens another modal window, continues after it.
        const Step s = m_steps.at(m_pos++);
        if (s.kind == Step::Next) {
            m_waitForNew = true;
            m_deadline = QDateTime::currentMSecsSinceEpoch() + m_timeoutMs;
            return;
        }
        if (!runStep(dialog, s))
            return;
        // The step itself succeeded, but a nested poll() that ran during it may have failed.
        if (!m_error.isEmpty())
            return;
        // A press or close ends this window's steps unless more follow for the same window.
        if ((s.kind == Step::Press || s.kind == Step::Close) && m_pos < m_steps.size()
            && m_steps.at(m_pos).kind != Step::Next && !dialog->isVisible())
            return;
    }
    m_done = true;
    m_timer.stop();
}

} // namespace testsupport
