#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

namespace {
int g_pending = 0;
int g_timeouts = 0;
}

void ModalDriver::when(const QString &objectName, std::function<void(QWidget *)> action,
                       int timeoutMs)
{
    ++g_pending;
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            --g_pending;
            action(w);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            --g_pending;
            ++g_timeouts;
            qWarning("ModalDriver: no modal window '%s' appeared", qPrintable(objectName));
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        }
    });
    timer->start();
}

bool ModalDriver::allDone()
{
    return g_pending == 0 && g_timeouts == 0;
}

int ModalDriver::pending()
{
    return g_pending;
}

} // namespace testsupport
