#pragma once
// The arguments another process of this user was started with, as the system shows them in
// /proc, for tests that look at a child program (the schema trial) while it runs.
//
//   const QByteArrayList args = testsupport::processArguments(pid);   // args.first(): the program

#include <QByteArrayList>

namespace testsupport {

// The process's arguments, the program first. A child started a moment ago may still be in the
// middle of replacing itself by its program, when the system shows no arguments yet: they are
// waited for (some seconds at the most). Empty once the process is gone.
QByteArrayList processArguments(qint64 pid);

} // namespace testsupport
