#pragma once
// A file's schema loaded once in a child process before this process loads it. SQLite builds the
// objects of a file from the CREATE texts of its schema at the first statement on it, and the
// engine we link dies on some texts a file can be given by hand (a CREATE TABLE ... AS SELECT in
// a row of the schema): the open of a file the user picked would end the whole program, before
// any check of ours could look at the file. A child that dies instead tells the file apart.

#include <QByteArray>

namespace db {

// Whether the engine dies while it loads the schema of the file at path (UTF-8), opened with the
// key as the caller is about to open it: read-only or read-write, never creating it, waiting for
// a lock up to busyTimeoutMs. The child loads the schema and nothing more; what SQLite says of
// the file (a wrong key, no database, damaged) is left to the caller's own open. False as well
// when nothing can be known: no such regular file, or an empty one (no schema to load), no child
// to be had, or a child that does not end in time.
bool schemaKillsEngine(const QByteArray &path, const QByteArray &key, bool readOnly,
                       int busyTimeoutMs);

} // namespace db
