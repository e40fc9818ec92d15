#pragma once
// The one error of the archive layer: extraction, creation and the folder swap behind them.

#include "platform/Error.h"

#include <QString>

namespace archive {

// An archive failure; its code is the kind.
class Error : public platform::Error {
public:
    enum Kind {
        Damaged,   // no ZIP archive, truncated, inconsistent, checksum wrong, unsupported entry
        Refused,   // an entry would leave the target folder or is a symbolic link
        Io,        // a file could not be read, written or moved, or the disk is full
        Cancelled, // the cancel callback asked to stop
    };
    Error(Kind kind, const QString &message) : platform::Error(message, kind) {}
    Kind kind() const { return Kind(code()); }
};

} // namespace archive
