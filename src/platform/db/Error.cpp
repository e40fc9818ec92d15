#include "platform/db/Error.h"

#include <sqlcipher/sqlite3.h>

namespace db {

Error::Error(const QString &message, int engineCode, int sqliteCode)
    : platform::Error(message, engineCode), m_sqliteCode(sqliteCode)
{
}

void abort()
{
    throw Abort();
}

int engineCodeFor(int code)
{
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return KeyViolation;
    case SQLITE_CONSTRAINT_NOTNULL:
        return FieldError;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY: // another program holds the file's write lock
    case SQLITE_LOCKED:
        return TableLocked;
    case SQLITE_NOTADB:
        return NotADatabase;
    case SQLITE_READONLY:
        return ReadOnlyData;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return CannotOpen;
    default:
        return NoEngineCode;
    }
}

} // namespace db
