/*
 * Turns SQLite's result codes and English error texts into the program's errors. engineCodeFor
 * maps a code to the engine code that handlers react to, engineMessage gives the German text, and
 * engineField names the column at fault. Each of these three checks a few exact extended codes
 * first and then falls back to the primary code in the low byte. Constraint and statement texts
 * are parsed for the names they mention, so the German message and the reported field agree.
 * isFileFault and isDiskFull sort errors into kinds, and the file holds the optional wording hook
 * for a spent counter, which is set once for the whole process.
 */
#include "platform/db/Error.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QStringList>

namespace db {

Error::Error(const QString &message, int engineCode, int sqliteCode, const QString &field)
    : platform::Error(message, engineCode), m_sqliteCode(sqliteCode), m_field(field)
{}

Error Error::inField(const QString &field, const QString &message, int engineCode)
{
    // SQLite code 0 marks the error as raised by this layer, not by SQLite.
    return Error(message, engineCode, 0, field);
}

void abort()
{
    throw Abort();
}

bool isFileFault(const Error &e)
{
    // Masking with 0xff reduces an extended code to its primary code, so every SQLITE_IOERR_*
    // variant counts. An error raised by this layer has SQLite code 0, falls to the default and is
    // judged by its engine code alone.
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN: return true;
    default:
        return e.engineCode() == NotADatabase || e.engineCode() == CannotOpen
               || e.engineCode() == SchemaKillsEngine;
    }
}

bool isDiskFull(const Error &e)
{
    // A spent AUTOINCREMENT counter is reported with SQLITE_FULL as well; it is told apart by the
    // engine code CounterAtEnd given to such errors.
    return (e.sqliteCode() & 0xff) == SQLITE_FULL && e.engineCode() != CounterAtEnd;
}

namespace {
// Null until setCounterAtEndText is called; one pointer shared by every connection and thread.
CounterAtEndText counterText = nullptr;
} // namespace

void setCounterAtEndText(CounterAtEndText text)
{
    counterText = text;
}

QString counterAtEndMessage(const QString &table, const QString &column, KeyAtEnd why)
{
    // The hook's wording wins when set; otherwise the fallback text names the column and table,
    // with a separate text for a row that already holds the highest key.
    if (counterText)
        return counterText(table, column, why);
    if (why == KeyAtEnd::Row)
        return QStringLiteral("Der Zähler für %1 der Tabelle %2 kann nicht weiterzählen: ein "
                              "Datensatz hat bereits den höchsten Wert, und es kann kein neuer "
                              "Datensatz mehr angelegt werden.")
            .arg(column, table);
    return QStringLiteral("Der Zähler für %1 der Tabelle %2 steht an seinem Ende: es kann kein "
                          "neuer Datensatz mehr angelegt werden.")
        .arg(column, table);
}

int engineCodeFor(int code)
{
    switch (code) {
    // Exact extended codes come first, because the primary-code switch below would give them other
    // answers. For example, SQLITE_READONLY_DBMOVED has primary code SQLITE_READONLY, which would
    // map to ReadOnlyData rather than CannotOpen.
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID: return KeyViolation;
    case SQLITE_CONSTRAINT_NOTNULL: return FieldError;
    case SQLITE_READONLY_DBMOVED:
        // the file this connection has open is no longer the one in the folder
        return CannotOpen;
    }
    // Every other variant is decided by its primary code; for example, SQLITE_BUSY_SNAPSHOT & 0xff
    // is SQLITE_BUSY, which gives TableLocked.
    switch (code & 0xff) {
    case SQLITE_BUSY: // another program holds the file's write lock
    case SQLITE_LOCKED: return TableLocked;
    case SQLITE_NOTADB: return NotADatabase;
    case SQLITE_READONLY: return ReadOnlyData;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return CannotOpen;
    default: return NoEngineCode;
    }
}

namespace {

// "UNIQUE constraint failed: wettkampfdaten.Startnummer" -> "Startnummer"
QStringList constraintColumnNames(const QString &engineText)
{
    const int colon = engineText.indexOf(QLatin1Char(':'));
    // A text without a colon names no columns, and callers fall back to their generic message.
    if (colon < 0)
        return {};
    QStringList names;
    // Splits the part after the first colon at commas, skipping empty pieces. section(-1) keeps
    // what follows the last dot and drops the table prefix, so "UNIQUE constraint failed: t.A,
    // t.B" yields ["A", "B"].
    for (const QString &part :
         engineText.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().section(QLatin1Char('.'), -1);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The same names quoted for a message: "'Startnummer'".
QString constraintColumns(const QString &engineText)
{
    QStringList names = constraintColumnNames(engineText);
    for (QString &name : names)
        name = QLatin1Char('\'') + name + QLatin1Char('\'');
    return names.join(QStringLiteral(", "));
}

// One of the engine's usual complaints about a statement, in German with the names it gives,
// and the column it names as the one at fault (if any).
struct StatementFault {
    QString text;
    QString field;
};

StatementFault statementFault(const QString &engineText)
{
    struct Pattern {
        const char *english;
        const char *german;
        int field; // the capture that names the column at fault; 0 = none
    };
    // Each pattern is anchored to the whole text, so only a complete match counts; the first
    // pattern that matches decides.
    static const Pattern patterns[] = {
        {"^no such column: (.+)$", "das Feld '%1' gibt es nicht", 1},
        {"^no such table: (.+)$", "die Tabelle '%1' gibt es nicht", 0},
        {"^no such function: (.+)$", "die Funktion '%1' gibt es nicht", 0},
        {"^no such index: (.+)$", "den Index '%1' gibt es nicht", 0},
        {"^no such collation sequence: (.+)$", "die Sortierfolge '%1' gibt es nicht", 0},
        {"^table (\\S+) has no column named (.+)$", "die Tabelle '%1' hat kein Feld '%2'", 2},
        {"^table (.+) already exists$", "die Tabelle '%1' gibt es bereits", 0},
        {"^index (.+) already exists$", "den Index '%1' gibt es bereits", 0},
        {"^duplicate column name: (.+)$", "das Feld '%1' gibt es bereits", 1},
        {"^ambiguous column name: (.+)$", "der Feldname '%1' ist mehrdeutig", 0},
        {"^near \"(.+)\": syntax error$", "Syntaxfehler bei \"%1\"", 0},
        {"^no such savepoint: (.+)$", "die Transaktion '%1' ist nicht mehr offen", 0},
    };
    for (const Pattern &p : patterns) {
        const QRegularExpression re(QString::fromUtf8(p.english));
        const QRegularExpressionMatch m = re.match(engineText);
        if (!m.hasMatch())
            continue;
        StatementFault fault{QString::fromUtf8(p.german), QString()};
        // Each capture fills the lowest remaining %n in turn. "table Teilnehmer has no column
        // named Alter" becomes "die Tabelle 'Teilnehmer' hat kein Feld 'Alter'", with field
        // "Alter" taken from capture 2.
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            fault.text = fault.text.arg(m.captured(i));
        if (p.field > 0)
            fault.field = m.captured(p.field);
        return fault;
    }
    // No pattern matched: both text and field are empty, and callers use their generic wording.
    return {};
}

} // namespace

QString engineMessage(int code, const QString &engineText)
{
    // As in engineCodeFor, extended codes whose text differs from their primary code's are checked
    // before the low-byte switch.
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID: {
        const QString cols = constraintColumns(engineText);
        // Example: "UNIQUE constraint failed: t.Startnummer" gives "Doppelter Eintrag im Feld
        // 'Startnummer': …"; a text without names gives the generic key message.
        return cols.isEmpty()
                   ? QStringLiteral("Ein Datensatz mit diesem Schlüssel ist bereits vorhanden.")
                   : QStringLiteral(
                         "Doppelter Eintrag im Feld %1: ein Datensatz mit diesem Wert ist "
                         "bereits vorhanden.")
                         .arg(cols);
    }
    case SQLITE_CONSTRAINT_NOTNULL: {
        const QString cols = constraintColumns(engineText);
        return cols.isEmpty() ? QStringLiteral("Ein Pflichtfeld hat keinen Wert.")
                              : QStringLiteral("Das Feld %1 muss einen Wert haben.").arg(cols);
    }
    case SQLITE_BUSY_RECOVERY:
        return QStringLiteral(
            "Die Datenbank wird gerade von einem anderen Programm wiederhergestellt.");
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral(
            "Die Datenbank wurde inzwischen von einem anderen Benutzer ersetzt (wiederhergestellt "
            "oder mit einem neuen Kennwort versehen). Sie muss neu geöffnet werden, bevor Änderungen "
            "gespeichert werden können.");
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("Die Datenbank muss nach einem Absturz wiederhergestellt werden, ist "
                              "aber schreibgeschützt.");
    case SQLITE_IOERR_NOMEM:
        return QStringLiteral("Nicht genügend Arbeitsspeicher für den Datenbankzugriff.");
    }
    // SQLITE_OK yields an empty string; any code not listed falls to the default, which prints the
    // full code passed in.
    switch (code & 0xff) {
    case SQLITE_OK: return QString();
    case SQLITE_ERROR: {
        const QString fault = statementFault(engineText).text;
        return fault.isEmpty()
                   ? QStringLiteral("Die Datenbankanweisung ist fehlerhaft oder passt nicht "
                                    "zum Aufbau der Datenbank.")
                   : QStringLiteral("Die Datenbankanweisung ist fehlerhaft: %1.").arg(fault);
    }
    case SQLITE_INTERNAL:
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
        return QStringLiteral("Interner Fehler beim Datenbankzugriff (Code %1).").arg(code);
    case SQLITE_PERM:
        return QStringLiteral("Keine Berechtigung für den Zugriff auf die Datenbankdatei.");
    case SQLITE_ABORT: return QStringLiteral("Der Datenbankvorgang wurde abgebrochen.");
    case SQLITE_BUSY:
        return QStringLiteral("Die Datenbank ist zur Zeit von einem anderen Benutzer oder Programm "
                              "gesperrt.");
    case SQLITE_LOCKED: return QStringLiteral("Die Tabelle ist zur Zeit gesperrt.");
    case SQLITE_NOMEM:
        return QStringLiteral("Nicht genügend Arbeitsspeicher für den Datenbankzugriff.");
    case SQLITE_READONLY:
        return QStringLiteral("Die Datenbank ist schreibgeschützt und kann nicht geändert werden.");
    case SQLITE_INTERRUPT: return QStringLiteral("Der Datenbankvorgang wurde unterbrochen.");
    case SQLITE_IOERR:
        return QStringLiteral("Lese- oder Schreibfehler beim Zugriff auf die Datenbankdatei.");
    case SQLITE_CORRUPT: return QStringLiteral("Die Datenbankdatei ist beschädigt.");
    case SQLITE_NOTFOUND:
        return QStringLiteral("Eine Funktion des Datenbankzugriffs fehlt (Code %1).").arg(code);
    case SQLITE_FULL:
        return QStringLiteral(
            "Der Datenträger ist voll: die Datenbank kann nicht geschrieben werden.");
    case SQLITE_CANTOPEN: return QStringLiteral("Die Datenbankdatei kann nicht geöffnet werden.");
    case SQLITE_PROTOCOL:
        return QStringLiteral("Die Sperre der Datenbankdatei kann nicht gesetzt werden.");
    case SQLITE_EMPTY:
    case SQLITE_FORMAT:
    // These three share a text because, with a key given, a wrong key shows up to SQLite just like
    // a file that is no database.
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist keine Datenbank, oder das Kennwort ist falsch.");
    case SQLITE_SCHEMA:
        return QStringLiteral("Der Aufbau der Datenbank wurde während des Vorgangs geändert.");
    case SQLITE_TOOBIG: return QStringLiteral("Ein Wert ist zu groß für die Datenbank.");
    case SQLITE_CONSTRAINT: return QStringLiteral("Die Änderung verletzt eine Regel der Tabelle.");
    case SQLITE_MISMATCH: return QStringLiteral("Ein Wert hat nicht den Datentyp seines Feldes.");
    case SQLITE_NOLFS:
        return QStringLiteral("Die Datenbankdatei ist zu groß für dieses Dateisystem.");
    case SQLITE_AUTH: return QStringLiteral("Der Zugriff auf die Datenbank wurde verweigert.");
    default: return QStringLiteral("Unbekannter Datenbankfehler (Code %1).").arg(code);
    }
}

QString engineField(int code, const QString &engineText)
{
    // Only these four constraint codes name a column. For a key over several columns the first one
    // is taken, which matches the first name in the message built by engineMessage.
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
    case SQLITE_CONSTRAINT_NOTNULL: {
        // A key over several columns is named by its first, as its message begins with it.
        const QStringList names = constraintColumnNames(engineText);
        return names.isEmpty() ? QString() : names.first();
    }
    }
    // For statement errors the column comes from statementFault: "no such column: x" gives "x",
    // while "no such table: t" gives nothing because that pattern has no field capture.
    if ((code & 0xff) == SQLITE_ERROR)
        return statementFault(engineText).field;
    return QString();
}

} // namespace db
