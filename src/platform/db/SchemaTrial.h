#pragma once
// A file's schema loaded once in a trial before this process loads it. SQLite builds the objects
// of a file from the CREATE texts of its schema at the first statement on it, and the engine we
// link dies on some texts a file can be given by hand (a CREATE TABLE ... AS SELECT in a row of
// the schema) and takes minutes over schemas far larger than any we write: the open of a file the
// user picked would end or hang the whole program before any check of ours could look at it.
// The trial is a small program of the project (pistomatikum-schematrial, beside the program),
// started afresh for each file, never a fork of this process: a fork copies the whole process
// with whatever locks other threads hold at that moment (inside the engine, the allocator, Qt)
// and may wait on them for ever. Nothing of this process goes with the trial, and the key reaches
// it on its standard input only.

#include <QByteArray>
#include <QString>

#include <functional>

struct sqlite3;

namespace db {

// The probe's trial (probeFile): tries the schema of the file at path, opened with the key as the
// caller is about to open it: read-only or read-write, never creating it, waiting for a lock up
// to busyTimeoutMs. Throws db::Error as Connection::open would:
//  - SchemaKillsEngine: the engine dies on the schema; the trial has not ended in time; the
//    schema is far larger than any the program writes (a plain file's measured from its pages
//    before any engine reads it); or no trial can be run. The message says which, naming the file.
//  - TableLocked: another program holds the file for longer than busyTimeoutMs. The trial has
//    waited for it; the caller waits no second time.
//  - what the engine says of the file otherwise (NotADatabase for a wrong key or no database).
// Nothing is tried, and nothing thrown, for a missing or empty file or one that is no regular
// file: there is no schema to load, and the open says what it finds. A file that passes is
// remembered for the open that follows at once. With a key, this process opens the file and
// derives the key meanwhile, side by side with the trial, reading nothing but the file's header,
// and that open goes on with the connection (takeTriedConnection) instead of deriving it again.
void trySchema(const QString &path, const QByteArray &key, bool readOnly, int busyTimeoutMs);

// For Connection::open: the connection the probe just before opened and derived the key for, when
// it was of this very file, unchanged since, with this key and mode; null otherwise. The caller
// owns it; its schema is not read yet.
sqlite3 *takeTriedConnection(const QString &path, const QByteArray &key, bool readOnly);

// For Connection::open on a connection of its own: tries the file as trySchema does, unless the
// probe just before tried this very file, unchanged since, with this key and mode. `alongside`
// runs meanwhile, once the trial has taken the file's lock and let it go again: the open's own
// derivation of the key, which reads nothing of the schema. Nothing stays remembered.
void trySchemaOnce(const QString &path, const QByteArray &key, bool readOnly, int busyTimeoutMs,
                   const std::function<void()> &alongside = {});

// Hands the key to a connection just opened (nothing for none); the engine's answer. Counted as a
// key derivation.
int applyKey(sqlite3 *db, const QByteArray &key);
// What runs beside a trial on a keyed connection: the read of the file's header, which derives
// the key and reads nothing of the schema.
void readKeyedHeader(sqlite3 *db, int busyTimeoutMs);

// A trial started before the file it is to try is there, while the caller is still making that
// file (a restore unpacking it): the next trial of this process takes it instead of starting one,
// with the program's start and the loading of its libraries done by then. It is given nothing,
// neither a file nor a key, before a trial takes it, and is still a process of its own for that
// one file alone. One that no trial has taken when the object goes is ended with it.
class TrialAhead {
public:
    TrialAhead();
    ~TrialAhead();
    TrialAhead(const TrialAhead &) = delete;
    TrialAhead &operator=(const TrialAhead &) = delete;

private:
    int m_id = 0;
};

// For tests and benchmarks.
// The time a trial gets before it counts as not ending; -1, the default, gives it the busy timeout
// and ten seconds more. Returns the setting before.
int setTrialTimeLimitMs(int ms);
// Called with the process id of each trial as soon as it runs (one started ahead when it is
// taken), before it is given the file.
void setTrialObserver(std::function<void(qint64 pid)> observer);
// Since the process began: the trials it started, and how often a key was handed to the engine,
// here or in a trial (each derives the key once, the slow part of opening an encrypted file).
struct TrialCounts {
    int trials = 0;
    int keyDerivations = 0;
};
TrialCounts trialCounts();

} // namespace db
