#pragma once
// What a database file is, found out before it is opened for real: a file the user picked may
// be missing, empty, something else entirely, a plain or an encrypted SQLite file.

#include <QString>

namespace db {

enum class FileKind {
    Missing,      // no such file
    Empty,        // 0 bytes: SQLite takes it for a new, empty database
    NotADatabase, // neither a plain SQLite file nor one that looks encrypted, or a damaged one
    Plain,        // a readable SQLite file without a key (a key given is not needed)
    Encrypted,    // no SQLite header and made of whole pages: needs a key (none was given)
    KeyWrong,     // encrypted, and the given key does not open it
    Readable,     // encrypted, and the given key opens it
};

// Looks at the header and, for a file that may be a database, has its schema read by the trial
// (trySchema), without creating the file: without a key for a plain file, with the key for an
// encrypted one. The open that follows at once with the same key and mode does not try the file
// again. readOnly false lets the probe roll back a journal left by a crash, as the caller's own
// read-write open would. Throws db::Error when the file cannot be read at the moment (locked by
// another program, no permission), which says nothing about its kind, and the refusal of a schema
// the trial cannot vouch for (SchemaKillsEngine), which the open would meet just the same.
FileKind probeFile(const QString &path, const QString &key = QString(), bool readOnly = true);

} // namespace db
