/*
 * Reads a process's arguments from /proc/<pid>/cmdline and splits them at NUL bytes, polling every
 * millisecond for up to ten seconds while the file is still empty.
 */
#include "support/ProcessArguments.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace testsupport {

QByteArrayList processArguments(qint64 pid)
{
    const QDeadlineTimer patience(10000);
    for (;;) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = f.readAll();
        // After the deadline an empty read returns too: splitting it gives one empty entry, which
        // is dropped, leaving an empty list.
        if (!text.isEmpty() || patience.hasExpired()) {
            QByteArrayList args = text.split('\0');
            // each argument ends with a NUL byte
            if (!args.isEmpty() && args.last().isEmpty())
                args.removeLast();
            return args;
        }
        QThread::msleep(1);
    }
}

} // namespace testsupport
