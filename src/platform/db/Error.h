#pragma once
// Errors of the storage engine. Every failure of the database layer is thrown as db::Error,
// carrying the engine code the program's error handlers answer and SQLite's own message.

#include "platform/Error.h"

#include <QString>
#include <exception>

namespace db {

// Engine codes the program reacts to. 0 = any other error.
enum EngineCode : int {
    NoEngineCode = 0,
    KeyViolation = 9729,  // duplicate key
    RecordChanged = 8708, // row changed or deleted by another user since it was read
    TableLocked = 10241,  // table (database file) locked by another user
    RecordLocked = 10258, // row locked by another user
    NotADatabase = 11010, // file is no database or the key is wrong
    ReadOnlyData = 11011, // writing to a read-only data set or database
    CannotOpen = 11012,   // file missing or not accessible
    FieldError = 11013,   // required field, range or conversion error
    // An AUTOINCREMENT counter at its highest value: SQLite refuses every new row of the table
    // as if the disk were full.
    CounterAtEnd = 11014,
    // A file whose schema this process cannot load safely: the engine dies on it while it
    // builds the file's objects, its trial did not end in time, or it is far larger than any the
    // program writes. Refused before this process reads it (Connection::open).
    SchemaKillsEngine = 11015,
    // The statements on a connection ran past the bound set on the engine's work for its file
    // (Connection::setWorkBound).
    WorkBoundReached = 11018,
};

// The program's error with the engine code as its code.
class Error : public platform::Error {
public:
    Error(const QString &message, int engineCode = NoEngineCode, int sqliteCode = 0,
          const QString &field = QString());
    // An error about one column (a value it refuses, a value it needs, a column that is not
    // there): the column goes with the error, so that a job listing refused rows can name it
    // without reading it out of the German text.
    static Error inField(const QString &field, const QString &message, int engineCode = FieldError);
    int engineCode() const { return code(); }
    // SQLite's extended result code, 0 when the error arose in this layer.
    int sqliteCode() const { return m_sqliteCode; }
    // The column the error is about; empty when it concerns none.
    const QString &field() const { return m_field; }

private:
    int m_sqliteCode;
    QString m_field;
};

// The silent exception: stops an operation without any message (a handler that calls abort()
// from BeforeDelete or BeforePost cancels the operation; callers catch db::Abort and go on).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation abgebrochen"; }
};

[[noreturn]] void abort();

// Whether the error lies with the file or the device rather than with the row being written: a
// full disk, an I/O error, a damaged or foreign file, a file that cannot be opened, no memory.
bool isFileFault(const Error &e);
// Whether the disk is full: SQLite's SQLITE_FULL, but not a spent counter that SQLite reports the
// same way.
bool isDiskFull(const Error &e);

// Why a table numbered by AUTOINCREMENT takes no new row: its counter stands at SQLite's highest
// row id (set back to the largest key in use, it counts on), or a row already holds that highest
// key (nothing helps but a smaller key for that row: the counter never goes below the largest
// key in use).
enum class KeyAtEnd { Counter, Row };

// The words for such a table: what the program calls the counter (column is the table's key)
// and what mends it. The program gives them at start-up; without them, the message names the
// table and its key.
using CounterAtEndText = QString (*)(const QString &table, const QString &column, KeyAtEnd why);
void setCounterAtEndText(CounterAtEndText text);
QString counterAtEndMessage(const QString &table, const QString &column, KeyAtEnd why);

// Maps an SQLite result code to the engine code.
int engineCodeFor(int sqliteExtendedCode);

// The German text for an SQLite result code (primary or extended). The engine's own texts are
// English and never reach the user; engineText, the engine's message for the failure, only lends
// the names of the columns a constraint names.
QString engineMessage(int sqliteExtendedCode, const QString &engineText = QString());
// The column that message names as the one at fault: the column of a NOT NULL constraint or the
// first of a key, or a column a statement names that the table lacks or already has; empty for
// any other failure.
QString engineField(int sqliteExtendedCode, const QString &engineText);

} // namespace db
