// Table maintenance of a competition folder: repair and upgrade, optimise, emptying, the
// database password, the engine backup and its restore, deleting a competition.

#include "frame/RestoreConfirmation.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "storage/CompetitionSchema.h"
#include "storage/Data.h"
#include "storage/SQLiteFiles.h"
#include "storage/Wettkampfdaten.h"
#include "storage/WorkFile.h"
#include "platform/db/FileProbe.h"
#include "platform/db/Schema.h"
#include "platform/db/Statement.h"
#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

using db::FieldDef;
using db::FieldType;
using db::quoteIdent;

// What marks a file as an engine backup of this program, inside and out.
constexpr int BackupApplicationId = 0x504D4B42; // "PMKB"
const QString BackupMark = QStringLiteral("VLK Pistomatikum Datenbanksicherung");
constexpr int BackupFormat = 1;
const QString BackupInfoTable = QStringLiteral("Sicherung");
const QString BackupTables = QStringLiteral("Wettkampfdaten");
const QString RestoreFallbackFolder = QStringLiteral("Wiederherstellung");

const QString NoUsableBackup =
    QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten");

QString competitionFile(const QString &folder)
{
    return JoinPath(folder, WettkampfdatenFile);
}

// The password prompt of the session for a competition folder.
QString askDatabasePassword()
{
    return Prog->GetDBPassword(Prog->PName + QStringLiteral(" - ") + Prog->AFileName());
}

// Opens a competition file for maintenance, alone and without creating it; the password that
// fitted becomes the session's, as when the competition is opened. Returns the file's key.
QString openForMaintenance(db::Connection &c, const QString &file)
{
    db::OpenOptions o;
    o.create = false;
    o.exclusive = true;
    const QString key = OpenDatabaseFile(c, file, o, askDatabasePassword);
    if (!key.isEmpty())
        Prog->Password = key;
    return key;
}

bool schemaHasTable(db::Connection &c, const QString &schema, const QString &table)
{
    return c.scalar(QStringLiteral(
                        "SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                        "COLLATE NOCASE")
                        .arg(quoteIdent(schema)),
                    {table})
               .toInt()
           > 0;
}

void attach(db::Connection &c, const QString &file, const QString &schema, const QString &key)
{
    // A key is always given: without one, SQLCipher would take the main file's key for it.
    c.scalar(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(quoteIdent(schema)), {file, key});
}

void detach(db::Connection &c, const QString &schema)
{
    c.exec(QStringLiteral("DETACH DATABASE %1").arg(quoteIdent(schema)));
}

// The columns of the participant table in the attached schema, in their physical order, as the
// program declares them: a backup may come from anywhere, so nothing of its own table
// definition is carried over but names, kinds and sizes.
QVector<FieldDef> participantColumns(db::Connection &c, const QString &schema)
{
    const QString createSql =
        c.scalar(
             QStringLiteral(
                 "SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                 .arg(quoteIdent(schema)),
             {WettkampfdatenTable})
            .toString();
    const bool autoinc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    QVector<FieldDef> fields;
    bool hasKey = false;
    bool hasName = false;
    db::Statement st(c, QStringLiteral("PRAGMA %1.table_info(%2)")
                            .arg(quoteIdent(schema), quoteIdent(WettkampfdatenTable)));
    while (st.step()) {
        FieldDef d;
        d.name = st.column(1).toString();
        int size = 0;
        d.type = db::fieldTypeFromDecl(st.column(2).toString(), &size);
        d.size = size;
        const bool pk = st.column(5).toLongLong() != 0;
        if (d.name.isEmpty() || d.type == FieldType::Blob
            || (d.type == FieldType::String && size <= 0))
            throw db::Error(
                QStringLiteral("Die Spalte \"%1\" der Teilnehmertabelle ist unbrauchbar.")
                    .arg(d.name),
                db::NotADatabase);
        if (pk) {
            if (d.name.compare(QLatin1String("Startnummer"), Qt::CaseInsensitive) != 0
                || (d.type != FieldType::Integer && d.type != FieldType::AutoInc) || !autoinc)
                throw db::Error(
                    QStringLiteral("Die Teilnehmertabelle hat keine Startnummern als Schlüssel."),
                    db::NotADatabase);
            d.type = FieldType::AutoInc;
            hasKey = true;
        }
        if (d.name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            hasName = true;
        d.required = st.column(3).toLongLong() != 0 && !pk && d.type != FieldType::Boolean;
        fields.push_back(d);
    }
    if (!hasKey || !hasName)
        throw db::Error(
            QStringLiteral("Die Teilnehmertabelle hat nicht die Spalten Startnummer und Name."),
            db::NotADatabase);
    return fields;
}

QString columnDefinitions(const QVector<FieldDef> &fields)
{
    QStringList cols;
    for (const FieldDef &f : fields)
        cols << quoteIdent(f.name) + QLatin1Char(' ') + db::sqlColumnDefinition(f);
    return cols.join(QStringLiteral(", "));
}

// The auto-increment counter of the participant table in a schema (0 when none is kept).
qint64 autoIncCounter(db::Connection &c, const QString &schema)
{
    if (!schemaHasTable(c, schema, QStringLiteral("sqlite_sequence")))
        return 0;
    return c
        .scalar(QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ? COLLATE NOCASE")
                    .arg(quoteIdent(schema)),
                {WettkampfdatenTable})
        .toLongLong();
}

// The next start number stays where it was, also when the last rows were deleted.
void keepAutoIncCounter(db::Connection &c, qint64 counter)
{
    if (counter <= 0)
        return;
    c.scalar(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
             {counter, WettkampfdatenTable});
    if (c.changes() == 0)
        c.scalar(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                 {WettkampfdatenTable, counter});
}

// The six indexes, as far as the table has their columns.
void createParticipantIndexes(db::Connection &c)
{
    QSet<QString> have;
    for (const FieldDef &f : c.columns(WettkampfdatenTable))
        have.insert(f.name.toUpper());
    QVector<db::IndexDef> usable;
    for (const db::IndexDef &ix : WettkampfdatenIndexes()) {
        bool ok = true;
        for (const QString &f : ix.fields)
            ok = ok && have.contains(f.toUpper());
        if (ok)
            usable << ix;
    }
    c.createIndexes(WettkampfdatenTable, usable);
}

// Copies the participant table of an attached schema into the main file, which has none: its
// columns in their order, every row with its start number, the auto-increment counter, the
// table's version, and the six indexes. Backup and restore copy alike.
void copyParticipantTable(db::Connection &c, const QString &from)
{
    const QVector<FieldDef> fields = participantColumns(c, from);
    c.exec(QStringLiteral("CREATE TABLE main.%1 (%2)")
               .arg(quoteIdent(WettkampfdatenTable), columnDefinitions(fields)));
    QStringList names;
    QStringList values;
    for (const FieldDef &f : fields) {
        names << quoteIdent(f.name);
        values << (f.type == FieldType::Boolean
                       ? QStringLiteral("IFNULL(%1, 0)").arg(quoteIdent(f.name))
                       : quoteIdent(f.name));
    }
    c.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%1")
               .arg(quoteIdent(WettkampfdatenTable), names.join(QStringLiteral(", ")),
                    values.join(QStringLiteral(", ")), quoteIdent(from)));
    keepAutoIncCounter(c, autoIncCounter(c, from));
    c.invalidateSchema();
    // The version tells the next open whether the table needs the upgrade; without one it gets it.
    if (schemaHasTable(c, from, QLatin1String(db::MetaTableName))) {
        db::Statement st(
            c, QStringLiteral(
                   "SELECT Description, Locale, MajorVersion, MinorVersion FROM %1.%2 WHERE "
                   "TableName = ? COLLATE NOCASE")
                   .arg(quoteIdent(from), quoteIdent(QLatin1String(db::MetaTableName))));
        st.bind(1, WettkampfdatenTable);
        if (st.step()) {
            db::TableMeta m;
            m.description = st.column(0).toString();
            m.locale = int(st.column(1).toLongLong());
            m.majorVersion = int(st.column(2).toLongLong());
            m.minorVersion = int(st.column(3).toLongLong());
            c.setTableMeta(WettkampfdatenTable, m);
        }
    }
    createParticipantIndexes(c);
}

struct BackupInfo {
    QString description;
    double time = 0;
};

// Reads what a restore needs of a backup file opened as the main file, and whether it is one
// of ours, whole, with a participant table; throws db::Error otherwise.
BackupInfo readBackupInfo(db::Connection &c)
{
    auto refuse = [](const QString &why) { return db::Error(why, db::NotADatabase); };
    if (c.scalar(QStringLiteral("PRAGMA application_id")).toInt() != BackupApplicationId)
        throw refuse(QStringLiteral("Die Datei ist keine Datenbanksicherung dieses Programms."));
    // Every object as the engine builds it from its text; no trigger and no view.
    const QStringList rows = db::schemaRowFaultMessages(c);
    if (!rows.isEmpty())
        throw refuse(rows.mid(0, 3).join(QLatin1Char(' ')));
    const QString check = c.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
    if (check != u"ok")
        throw refuse(QStringLiteral("Die Datenbanksicherung ist beschädigt (%1).").arg(check));
    if (!c.tableExists(BackupInfoTable) || !c.tableExists(WettkampfdatenTable))
        throw refuse(QStringLiteral("Der Datenbanksicherung fehlen ihre Tabellen."));
    db::Statement st(
        c, QStringLiteral(
               "SELECT Kennung, Format, Beschreibung, Zeit, Tabellen, (SELECT count(*) FROM %1) "
               "FROM %1")
               .arg(quoteIdent(BackupInfoTable)));
    if (!st.step() || st.column(5).toLongLong() != 1 || st.column(0).toString() != BackupMark
        || st.column(1).toLongLong() != BackupFormat
        || !st.column(4)
                .toString()
                .split(QLatin1Char(';'))
                .contains(BackupTables, Qt::CaseInsensitive))
        throw refuse(QStringLiteral("Die Angaben der Datenbanksicherung sind unvollständig."));
    BackupInfo info;
    info.description = st.column(2).toString();
    info.time = st.column(3).toDouble();
    return info;
}

// The file name of an engine backup: "PMK_" + database + "_" + yyyymmdd-hhnn + ".bkp".
QString backupFileName(const QString &database, const QDateTime &at)
{
    return QStringLiteral("PMK_") + database + QLatin1Char('_')
           + at.toString(QStringLiteral("yyyyMMdd-hhmm")) + QStringLiteral(".bkp");
}

QString backupDescription(const QString &database, const QDateTime &at)
{
    return database + QStringLiteral(" # Datenbanksicherung ")
           + at.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// Row counts of every table, as a check that a copied file holds what its source held; read
// from the tables themselves, whatever state their indexes are in.
QHash<QString, qint64> rowCounts(db::Connection &c, const QString &schema)
{
    QHash<QString, qint64> counts;
    QStringList tables;
    {
        db::Statement st(c, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table'")
                                .arg(quoteIdent(schema)));
        while (st.step())
            tables << st.column(0).toString();
    }
    for (const QString &t : tables)
        counts.insert(t.toUpper(), c.scalar(QStringLiteral("SELECT count(*) FROM %1.%2 NOT INDEXED")
                                                .arg(quoteIdent(schema), quoteIdent(t)))
                                       .toLongLong());
    return counts;
}

// The integrity check of the file; quick leaves out whether each index holds every row.
void requireWhole(db::Connection &c, bool quick = false)
{
    const QString check = c.scalar(quick ? QStringLiteral("PRAGMA quick_check(1)")
                                         : QStringLiteral("PRAGMA integrity_check(1)"))
                              .toString();
    if (check != u"ok")
        throw db::Error(QStringLiteral("Die Datenbank ist beschädigt (%1).").arg(check),
                        db::NotADatabase);
}

// Copies every table of the main file into the attached schema row by row from the table itself,
// then builds the indexes anew there: unlike the engine's own export, which copies a table's
// index pages along with it, this leaves a damaged index behind. `copyRows` fills one table that
// is already created there; by default with every row.
void copyTablesRowByRow(db::Connection &src, const QString &to,
                        const std::function<void(const QString &table)> &copyRows = {})
{
    const auto statements = [&src](const QString &type) {
        QList<QPair<QString, QString>> l;
        db::Statement st(
            src,
            QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = ? AND sql IS NOT "
                           "NULL AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
        st.bind(1, type);
        while (st.step())
            l << qMakePair(st.column(0).toString(), st.column(1).toString());
        return l;
    };
    // SQLite keeps each statement as "CREATE TABLE name …", "CREATE [UNIQUE] INDEX name …"
    const auto inSchema = [&to](QString sql, const QString &lead) {
        return sql.insert(lead.size(), quoteIdent(to) + QLatin1Char('.'));
    };
    const QString tableLead = QStringLiteral("CREATE TABLE ");
    for (const auto &[name, sql] : statements(QStringLiteral("table"))) {
        // A virtual table has no rows of its own to copy.
        if (!sql.startsWith(tableLead))
            continue;
        src.exec(inSchema(sql, tableLead));
        if (copyRows)
            copyRows(name);
        else
            src.exec(QStringLiteral("INSERT INTO %1.%2 SELECT * FROM main.%2 NOT INDEXED WHERE 1")
                         .arg(quoteIdent(to), quoteIdent(name)));
    }
    // An index over an expression or of the rows a condition picks would evaluate it for each
    // row copied; the program writes none, and one a file brought along is not wanted.
    QSet<QString> computed;
    for (const db::ComputedIndex &ix : db::computedIndexes(src))
        computed.insert(ix.name.toLower());
    for (const auto &[name, sql] : statements(QStringLiteral("index"))) {
        if (computed.contains(name.toLower()))
            continue;
        try {
            src.exec(inSchema(sql, sql.startsWith(QLatin1String("CREATE UNIQUE"))
                                       ? QStringLiteral("CREATE UNIQUE INDEX ")
                                       : QStringLiteral("CREATE INDEX ")));
        } catch (const db::Error &) {
            // An index over a function this program does not know, or a unique one that rescued
            // rows do not fit, cannot be built; the program's own indexes are made or checked
            // afterwards, and a foreign one is not wanted.
            continue;
        }
    }
    if (schemaHasTable(src, QStringLiteral("main"), QStringLiteral("sqlite_sequence"))
        && schemaHasTable(src, to, QStringLiteral("sqlite_sequence")))
        src.exec(QStringLiteral(
                     "DELETE FROM %1.sqlite_sequence; INSERT INTO %1.sqlite_sequence SELECT * FROM "
                     "main.sqlite_sequence")
                     .arg(quoteIdent(to)));
}

// The connection may not create files: the work file is made empty first, which SQLite takes for
// a new database. It gets the pupils' data, so in our own folders it is the user's alone from the
// start, whatever the umask.
void createEmptyWorkFile(const WorkFile &work)
{
    const int fd =
        ::open(QFile::encodeName(work.path()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
               mode_t(os::newFileMode(work.path())));
    if (fd < 0)
        throw db::Error(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(work.path()),
                        db::CannotOpen);
    ::close(fd);
}

// The written work file on a connection of its own, for its checks.
void openWorkFile(db::Connection &fresh, const WorkFile &work, const QString &key)
{
    db::OpenOptions o;
    o.create = false;
    o.key = key;
    fresh.open(work.path(), o);
}

// Writes the tables of the open file anew into a file beside it, encrypted with the key (empty:
// plain): by the engine's export, or row by row where a damaged index must stay behind. The new
// file is changed by `adjust`, checked whole and for every row, and then takes the old one's
// place in one step. The connection keeps the old file locked against writers until then; the
// caller closes it afterwards.
enum class Copy { Export, RowByRow };
void rewriteFile(db::Connection &src, const QString &file, const QString &key, Copy how,
                 const std::function<void(db::Connection &)> &adjust = {})
{
    const QHash<QString, qint64> counts = rowCounts(src, QStringLiteral("main"));
    const WorkFile work(file + QStringLiteral(".neu"));
    createEmptyWorkFile(work);
    attach(src, work.path(), QStringLiteral("neu"), key);
    if (how == Copy::Export) {
        src.exec(QStringLiteral("SELECT sqlcipher_export('neu')"));
    } else {
        db::Transaction tr(src, db::TransactionMode::Immediate);
        copyTablesRowByRow(src, QStringLiteral("neu"));
        tr.commit();
    }
    detach(src, QStringLiteral("neu"));
    {
        db::Connection fresh;
        openWorkFile(fresh, work, key);
        if (adjust)
            adjust(fresh);
        requireWhole(fresh);
        if (rowCounts(fresh, QStringLiteral("main")) != counts)
            throw db::Error(QStringLiteral("Die neue Datei enthält nicht alle Zeilen der alten."));
        fresh.close();
    }
    QString reason;
    if (!os::replaceFile(work.path(), file, &reason))
        throw db::Error(os::withReason(
            QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(file), reason));
}

// ---- Repair ----------------------------------------------------------------------------------

// The columns an older participant table lacks, in the order they are added, and whether
// "D2000mHi_W" still holds metres as Float instead of a time.
struct ParticipantUpgrade {
    QVector<FieldDef> additions;
    bool steeplechaseAsFloat = false;
};

ParticipantUpgrade participantUpgrade(const QVector<FieldDef> &existing)
{
    ParticipantUpgrade up;
    QSet<QString> have;
    for (const FieldDef &f : existing)
        have.insert(f.name.toUpper());
    auto add = [&](const QString &name, FieldType type, int size = 0) {
        if (have.contains(name.toUpper()))
            return;
        have.insert(name.toUpper());
        up.additions.push_back({name, type, size, false});
    };
    // a status for every discipline that can be entered
    for (const FieldDef &f : existing)
        if (f.name.contains(QLatin1String("_M")))
            add(DisciplineColumn(DisciplineCodeFromColumn(f.name), DisciplineField::Status),
                FieldType::Word);
    for (const FieldDef &f : existing)
        if (f.name.compare(DisciplineColumn(QStringLiteral("2000mHi"), DisciplineField::Value),
                           Qt::CaseInsensitive)
            == 0)
            up.steeplechaseAsFloat = f.type == FieldType::Float;
    // the later disciplines, the entry fee and the names of the relay members
    const struct {
        const char *code;
        FieldType value;
    } later[] = {{"30m", FieldType::Time},
                 {"MedBall", FieldType::Float},
                 {"Standweit", FieldType::Float},
                 {"Klettern", FieldType::Time}};
    for (const auto &l : later) {
        const DisciplineColumns cols(QString::fromUtf8(l.code));
        add(cols.value, l.value);
        add(cols.points, FieldType::Word);
        add(cols.selected, FieldType::Boolean);
        add(cols.status, FieldType::Word);
    }
    const DisciplineColumns relay(QStringLiteral("4x25m"));
    add(relay.value, FieldType::Time);
    add(relay.points, FieldType::Word);
    add(relay.selected, FieldType::Boolean);
    add(relay.status, FieldType::Smallint);
    add(relay.attempts, FieldType::Smallint);
    add(QStringLiteral("Startgeld"), FieldType::Float);
    for (int i = 1; i <= 6; ++i)
        add(QStringLiteral("N%1Name").arg(i), FieldType::String, 80);
    // attempts for every result column, the ones just added included
    QVector<FieldDef> all = existing;
    all += up.additions;
    for (const FieldDef &f : all)
        if (f.name.contains(QLatin1String("_W")))
            add(DisciplineColumn(DisciplineCodeFromColumn(f.name), DisciplineField::Attempts),
                FieldType::Smallint);
    // whatever else a table of the current definition has
    for (const FieldDef &f : WettkampfdatenColumns())
        add(f.name, f.type, f.size);
    return up;
}

// Rewrites the participant table with "D2000mHi_W" as a time and the additions at the end. An
// older table held the steeplechase in seconds or as a fraction of a day: a value below 1 is
// taken as the fraction, one below a day's seconds as seconds, anything else is no time.
void rebuildParticipantTable(db::Connection &c, const QVector<FieldDef> &existing,
                             const QVector<FieldDef> &additions)
{
    const QString steeple = DisciplineColumn(QStringLiteral("2000mHi"), DisciplineField::Value);
    const QString work = WettkampfdatenTable + QStringLiteral("_neu");
    QVector<FieldDef> fields = existing;
    QStringList names;
    QStringList values;
    for (FieldDef &f : fields) {
        const QString col = quoteIdent(f.name);
        names << col;
        // The start number stays the key, also where an older file lost its AUTOINCREMENT.
        if (f.name.compare(QLatin1String("Startnummer"), Qt::CaseInsensitive) == 0
            && f.type == FieldType::Integer)
            f.type = FieldType::AutoInc;
        if (f.name.compare(steeple, Qt::CaseInsensitive) == 0) {
            f.type = FieldType::Time;
            values << QStringLiteral(
                          "CASE WHEN typeof(%1) NOT IN ('integer', 'real') OR %1 <= 0 THEN NULL "
                          "WHEN %1 < 1 THEN round(%1 * 86400000) / 86400000.0 "
                          "WHEN %1 < 86400 THEN round(%1 * 1000) / 86400000.0 ELSE NULL END")
                          .arg(col);
        } else {
            values << (f.type == FieldType::Boolean ? QStringLiteral("IFNULL(%1, 0)").arg(col)
                                                    : col);
        }
    }
    const qint64 counter = autoIncCounter(c, QStringLiteral("main"));
    c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(work)));
    c.exec(QStringLiteral("CREATE TABLE %1 (%2)")
               .arg(quoteIdent(work), columnDefinitions(fields + additions)));
    c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
               .arg(quoteIdent(work), names.join(QStringLiteral(", ")),
                    values.join(QStringLiteral(", ")), quoteIdent(WettkampfdatenTable)));
    c.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(WettkampfdatenTable)));
    c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
               .arg(quoteIdent(work), quoteIdent(WettkampfdatenTable)));
    keepAutoIncCounter(c, counter);
}

void repairParticipantTable(db::Connection &c)
{
    db::Transaction tr(c, db::TransactionMode::Immediate);
    const QVector<FieldDef> existing = c.columns(WettkampfdatenTable);
    const ParticipantUpgrade up = participantUpgrade(existing);
    if (up.steeplechaseAsFloat) {
        rebuildParticipantTable(c, existing, up.additions);
    } else {
        for (const FieldDef &f : up.additions)
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(quoteIdent(WettkampfdatenTable), quoteIdent(f.name),
                            db::sqlColumnDefinition(f)));
    }
    c.invalidateSchema();
    db::TableMeta meta;
    meta.description = QStringLiteral("Wettkampfdaten");
    meta.locale = 1031;
    meta.majorVersion = DBStatus ? DBStatus->DBMajorVersion : WettkampfdatenMajorVersion;
    meta.minorVersion = DBStatus ? DBStatus->DBMinorVersion : WettkampfdatenMinorVersion;
    c.setTableMeta(WettkampfdatenTable, meta);
    // every index anew: a damaged one is gone afterwards
    c.dropIndexes(WettkampfdatenTable);
    createParticipantIndexes(c);
    requireWhole(c);
    tr.commit();
}

// A counter that has left the range of the numbers its table hands out goes back to the highest
// number in use: at SQLite's own end every new row fails as if the disk were full, and below it a
// new row would get a number its column cannot hold. No kept row ever had a number beyond that
// range, so none is given twice.
void setBackSpentCounters(db::Connection &c)
{
    if (!schemaHasTable(c, QStringLiteral("main"), QStringLiteral("sqlite_sequence")))
        return;
    QStringList spent;
    {
        db::Statement st(c, QStringLiteral("SELECT name FROM main.sqlite_sequence WHERE seq >= ?"));
        st.bind(1, db::valueRange(FieldType::AutoInc)->max);
        while (st.step())
            spent << st.column(0).toString();
    }
    if (spent.isEmpty())
        return;
    db::Transaction tr(c, db::TransactionMode::Immediate);
    for (const QString &table : spent) {
        // The counter stands for the table's key, which SQLite keeps as the row id.
        const qint64 top =
            c.tableExists(table)
                ? c.scalar(QStringLiteral("SELECT IFNULL(max(rowid), 0) FROM main.%1")
                               .arg(quoteIdent(table)))
                      .toLongLong()
                : 0;
        c.scalar(QStringLiteral("UPDATE main.sqlite_sequence SET seq = ? WHERE name = ?"),
                 {top, table});
    }
    tr.commit();
}

void repairSettingsColumns(db::Connection &c)
{
    try {
        if (!c.tableExists(QStringLiteral("Einstellungen")))
            return;
        QSet<QString> have;
        for (const FieldDef &f : c.columns(QStringLiteral("Einstellungen")))
            have.insert(f.name.toUpper());
        const QStringList added = {QStringLiteral("\"POS\" INTEGER"),
                                   QStringLiteral("FPOS INTEGER"), QStringLiteral("VD DATE"),
                                   QStringLiteral("VT TIME")};
        for (const QString &col : added) {
            const QString name = col.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
            if (!have.contains(name.toUpper()))
                c.exec(QStringLiteral("ALTER TABLE Einstellungen ADD COLUMN ") + col);
        }
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler beim Datenbankreparatur (800)"), e);
    }
}

// What is wrong with the participant columns once the open has upgraded an older table, as the
// upgrade above would leave them; empty when they fit.
QString upgradedColumnFaults(db::Connection &c)
{
    QVector<FieldDef> columns = c.columns(WettkampfdatenTable);
    const db::TableMeta meta = c.tableMeta(WettkampfdatenTable);
    if (TdmData::NeedsUpgrade(meta.present ? meta.majorVersion : 0,
                              meta.present ? meta.minorVersion : 0)) {
        const ParticipantUpgrade up = participantUpgrade(columns);
        if (up.steeplechaseAsFloat) {
            const QString steeple =
                DisciplineColumn(QStringLiteral("2000mHi"), DisciplineField::Value);
            for (FieldDef &f : columns)
                if (f.name.compare(steeple, Qt::CaseInsensitive) == 0)
                    f.type = FieldType::Time;
        }
        columns += up.additions;
    }
    return CompetitionColumnFaults(columns);
}

} // namespace

void CheckRestoredCompetition(db::Connection &c)
{
    CheckCompetitionFile(c);
    if (!c.tableExists(WettkampfdatenTable))
        throw db::Error(QStringLiteral("Die Datenbank enthält keine Teilnehmertabelle."),
                        db::NotADatabase);
    const QString faults = upgradedColumnFaults(c);
    if (!faults.isEmpty())
        throw db::Error(QStringLiteral("Die Teilnehmertabelle ist unvollständig. ") + faults,
                        db::NotADatabase);
    // The open reads its settings or refuses the competition; every stored value is read here
    // the way the settings store reads it. A missing table is made by the open.
    if (c.tableExists(QStringLiteral("Einstellungen"))) {
        try {
            db::Statement st(
                c,
                QStringLiteral(
                    "SELECT Kategorie, Name, VS, VI, VB, VF, VDT, VTXT, VBLB FROM Einstellungen"));
            while (st.step())
                for (int i = 0; i < 9; ++i)
                    (void)st.column(i);
        } catch (const db::Error &e) {
            throw db::Error(
                QStringLiteral("Die Einstellungen des Wettkampfs können nicht gelesen werden. ")
                    + e.message(),
                db::NotADatabase);
        }
    }
}

bool CheckRestoredCompetition(const QString &file)
{
    db::Connection c;
    db::OpenOptions o;
    o.readOnly = true;
    o.create = false;
    bool gaveUp = false;
    try {
        const QString key = OpenDatabaseFile(c, file, o, [&gaveUp] {
            const QString entry = askDatabasePassword();
            gaveUp = entry.isEmpty();
            return entry;
        });
        if (!key.isEmpty())
            Prog->Password = key;
    } catch (const db::Error &) {
        if (gaveUp)
            return false;
        throw;
    }
    CheckRestoredCompetition(c);
    c.close();
    return true;
}

QString RestoreFolderName(const QString &description)
{
    const QString name =
        SanitizeFileName(description.section(QLatin1Char('#'), 0, 0).trimmed(), false);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || !IsValidFolderName(name)
        || !IsValidCompetitionName(name))
        return RestoreFallbackFolder;
    return name;
}

void TdmData::DBRepair(const QString &sDataBase)
{
    const QString file = competitionFile(sDataBase);
    if (!QFileInfo(file).isFile()) {
        ui::Ui().message(QStringLiteral(
            "Die ausgewählte Datenbank existiert nicht und kann daher nicht repariert werden"));
        return;
    }
    DBClose();
    MakeFolderWritable(sDataBase);
    WaitCursor cursor;
    db::Connection c;
    const QString key = openForMaintenance(c, file);
    // Before anything is written: every row of the schema says what its text makes. A trigger
    // or view goes, whatever its row says, before it could run inside the repair's own changes;
    // a table or index under another kind or name is named as the engine knows it, with its
    // rows. The connection then reads the schema anew.
    if (db::mendSchemaRows(c) > 0) {
        c.close();
        openForMaintenance(c, file);
    }
    // An index over an expression or of the rows a condition picks goes as a trigger goes: the
    // program writes none, and the checks and rebuilds below would evaluate it for each row (an
    // index over hex(zeroblob(400000000 + length(a))) takes 800 MB a row). Its pages are freed
    // unread; where one of them is damaged, the rewrite below leaves the index behind.
    try {
        db::dropComputedIndexes(c);
    } catch (const db::Error &) {
        // The file is written anew row by row below, without that index.
    }
    // A file with a damaged page is written anew first: an index whose pages are damaged can
    // neither be rebuilt nor dropped where it lies, but the rows of its table can be read.
    try {
        requireWhole(c, true);
    } catch (const db::Error &) {
        rewriteFile(c, file, key, Copy::RowByRow);
        c.close();
        openForMaintenance(c, file);
    }
    // The program's own tables in the program's shapes: a default expression, a rule, a sort
    // order or an index that the file brought along goes with the table written anew.
    {
        db::Transaction tr(c, db::TransactionMode::Immediate);
        RebuildForeignShapes(c);
        tr.commit();
    }
    // The other tables get their indexes rebuilt; one that fails stays as it was, and the
    // integrity check of the participant table below still speaks for the file.
    for (const QString &t : c.tableNames()) {
        if (t.compare(WettkampfdatenTable, Qt::CaseInsensitive) == 0)
            continue;
        try {
            c.exec(QStringLiteral("REINDEX %1").arg(quoteIdent(t)));
        } catch (const db::Error &) {
            // A table whose index cannot be rebuilt is left to the check of the whole file.
        }
    }
    repairSettingsColumns(c);
    setBackSpentCounters(c);
    if (c.tableExists(WettkampfdatenTable))
        repairParticipantTable(c);
    c.close();
}

void TdmData::DBOptimize(const QString &sDataBase)
{
    DBClose();
    const QString file = competitionFile(sDataBase);
    if (!QFileInfo(file).isFile())
        return;
    WaitCursor cursor;
    db::Connection c;
    openForMaintenance(c, file);
    if (c.tableExists(WettkampfdatenTable))
        c.exec(QStringLiteral("VACUUM"));
    c.close();
}

QString TdmData::DBRepairFault(const QString &sDataBase)
{
    const QString file = competitionFile(sDataBase);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("Die Datei %1 fehlt.").arg(WettkampfdatenFile);
    try {
        db::Connection c;
        openForMaintenance(c, file);
        CheckCompetitionFile(c);
        // Every row against every index and its own length: what the page check of the open
        // leaves out.
        requireWhole(c);
        if (c.tableExists(WettkampfdatenTable)) {
            const QString faults = CompetitionColumnFaults(c);
            if (!faults.isEmpty())
                return faults;
        }
        c.close();
        return QString();
    } catch (const db::Error &e) {
        return e.message();
    }
}

namespace {

const QString SettingsTable = QStringLiteral("Einstellungen");

// The indexes of a table in the main file.
QStringList indexesOf(db::Connection &c, const QString &table)
{
    QStringList names;
    db::Statement st(c, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index' "
                                       "AND tbl_name = ? COLLATE NOCASE"));
    st.bind(1, table);
    while (st.step())
        names << st.column(0).toString();
    return names;
}

// The row ids of a table, as far as they can be found: its own pages walked in order, where a
// damaged page ends the walk, and the ids each of its indexes holds, which name the rows on a
// damaged page of the table too. Rows that are lost must be counted as well.
QVector<qint64> rowIdsOf(db::Connection &c, const QString &table)
{
    std::set<qint64> ids;
    const auto collect = [&c, &ids](const QString &sql) {
        try {
            db::Statement st(c, sql);
            while (st.step())
                ids.insert(st.columnInt64(0));
        } catch (const db::Error &) {
            // the ids before the damaged page are the ones this walk reaches
        }
    };
    collect(QStringLiteral("SELECT rowid FROM main.%1 NOT INDEXED").arg(quoteIdent(table)));
    for (const QString &index : indexesOf(c, table))
        collect(QStringLiteral("SELECT rowid FROM main.%1 INDEXED BY %2")
                    .arg(quoteIdent(table), quoteIdent(index)));
    return QVector<qint64>(ids.begin(), ids.end());
}

// The rows of a table as far as they could be read whole, and the ids of those that could not.
struct RowsRead {
    qint64 readable = 0;
    QVector<qint64> unreadable;
};

// Reads each row of the table whole, one at a time, and hands the readable ones to `each`
// (which may copy them). An id an index holds for a row the table does not have is no row.
RowsRead forEachReadableRow(db::Connection &c, const QString &table, const QVector<qint64> &ids,
                            const std::function<void(qint64)> &each)
{
    RowsRead r;
    db::Statement st(
        c, QStringLiteral("SELECT * FROM main.%1 WHERE rowid = ?").arg(quoteIdent(table)));
    for (const qint64 id : ids) {
        try {
            st.bindInt64(1, id);
            const bool present = st.step();
            if (present)
                for (int i = 0; i < st.columnCount(); ++i)
                    st.value(i);
            st.reset();
            if (!present)
                continue;
            if (each)
                each(id);
            ++r.readable;
        } catch (const db::Error &) {
            // an unreadable row is left behind and counted as lost
            st.reset();
            r.unreadable << id;
        }
    }
    return r;
}

// Category and name of the settings rows of the given ids, as far as the file still tells them:
// from an index that holds both (a damaged page of the table leaves its index readable), else
// from the row itself, whose first columns may read where the whole row does not.
QList<QPair<QString, QString>> settingNames(db::Connection &c, const QVector<qint64> &ids)
{
    QHash<qint64, QPair<QString, QString>> known;
    for (const QString &index : indexesOf(c, SettingsTable)) {
        try {
            db::Statement st(c, QStringLiteral("SELECT rowid, Kategorie, Name FROM main.%1 "
                                               "INDEXED BY %2")
                                    .arg(quoteIdent(SettingsTable), quoteIdent(index)));
            while (st.step())
                known.insert(st.columnInt64(0), {st.column(1).toString(), st.column(2).toString()});
        } catch (const db::Error &) {
            // an index without both columns reads the table, which ends at its damaged page
        }
    }
    QList<QPair<QString, QString>> names;
    for (const qint64 id : ids) {
        if (!known.contains(id)) {
            try {
                db::Statement st(c, QStringLiteral("SELECT Kategorie, Name FROM main.%1 NOT "
                                                   "INDEXED WHERE rowid = ?")
                                        .arg(quoteIdent(SettingsTable)));
                st.bindInt64(1, id);
                if (st.step())
                    known.insert(id, {st.column(0).toString(), st.column(1).toString()});
            } catch (const db::Error &) {
                // neither index nor row tells it: the row is counted without its name
            }
        }
        if (known.contains(id))
            names << known.value(id);
    }
    return names;
}

} // namespace

TdmData::ReadableRows TdmData::DBReadableRows(const QString &sDataBase)
{
    ReadableRows r;
    db::Connection c;
    openForMaintenance(c, competitionFile(sDataBase));
    if (!c.tableExists(WettkampfdatenTable))
        return r;
    const RowsRead read =
        forEachReadableRow(c, WettkampfdatenTable, rowIdsOf(c, WettkampfdatenTable), {});
    r.readable = read.readable;
    r.total = read.readable + read.unreadable.size();
    return r;
}

TdmData::RescuedRows TdmData::DBRescueReadableRows(const QString &sDataBase, QString *keptAs)
{
    DBClose();
    const QString file = competitionFile(sDataBase);
    WaitCursor cursor;
    db::Connection c;
    const QString key = openForMaintenance(c, file);
    const WorkFile work(file + QStringLiteral(".neu"));
    createEmptyWorkFile(work);
    attach(c, work.path(), QStringLiteral("neu"), key);
    RescuedRows rescued;
    {
        db::Transaction tr(c, db::TransactionMode::Immediate);
        copyTablesRowByRow(c, QStringLiteral("neu"), [&c, &rescued](const QString &name) {
            db::Statement copy(
                c, QStringLiteral("INSERT INTO neu.%1 SELECT * FROM main.%1 WHERE rowid = ?")
                       .arg(quoteIdent(name)));
            const RowsRead read =
                forEachReadableRow(c, name, rowIdsOf(c, name), [&copy](qint64 id) {
                    copy.bindInt64(1, id);
                    copy.execute();
                });
            if (name.compare(WettkampfdatenTable, Qt::CaseInsensitive) == 0) {
                rescued.participants = read.readable;
                rescued.participantsLost = read.unreadable.size();
            } else if (name.compare(SettingsTable, Qt::CaseInsensitive) == 0) {
                rescued.settings = read.readable;
                rescued.settingsLost = read.unreadable.size();
                rescued.lostSettings = settingNames(c, read.unreadable);
            }
        });
        tr.commit();
    }
    detach(c, QStringLiteral("neu"));
    {
        db::Connection fresh;
        openWorkFile(fresh, work, key);
        requireWhole(fresh);
        CheckCompetitionFile(fresh);
        fresh.close();
    }
    c.close();
    // The damaged file stays beside the new one under a name that no clean-up takes for its own.
    const QString kept = JoinPath(
        sDataBase, QStringLiteral("wettkampfdaten-beschaedigt-%1.dat")
                       .arg(os::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    if (QFileInfo::exists(kept) || !QFile::rename(file, kept))
        throw db::Error(
            QStringLiteral("Die beschädigte Datei kann nicht in %1 umbenannt werden.").arg(kept),
            db::CannotOpen);
    if (!QFile::rename(work.path(), file)) {
        QFile::rename(kept, file);
        throw db::Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(file),
                        db::CannotOpen);
    }
    if (keptAs)
        *keptAs = QFileInfo(kept).fileName();
    return rescued;
}

bool TdmData::DBEmptyTable()
{
    DBClose();
    // Another program that has the competition open makes the exclusive open fail with its own
    // dialog; nothing is deleted then.
    if (!DBOpen(true)) {
        DBClose();
        return false;
    }
    bool ok = false;
    try {
        db::Transaction tr(DataBase, db::TransactionMode::Immediate);
        const QString sql = QStringLiteral("DELETE FROM %1").arg(quoteIdent(WettkampfdatenTable));
        DataBase.exec(sql);
        tr.commit();
        DataBase.notifyExternalChange(sql);
        ok = true;
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Die Teilnehmer konnten nicht gelöscht werden"), e);
    }
    DBClose();
    return ok;
}

bool TdmData::DBSetPassword(const QString &NewPassword)
{
    const QString folder = DBDir();
    const QString file = competitionFile(folder);
    DBClose();
    try {
        if (!Prog || Prog->AFileName().isEmpty() || !QFileInfo(file).isFile())
            throw db::Error(QStringLiteral("Es ist keine Datenbank ausgewählt."), db::CannotOpen);
        WaitCursor cursor;
        db::Connection src;
        openForMaintenance(src, file);
        requireWhole(src, true);
        rewriteFile(src, file, NewPassword, Copy::Export, [](db::Connection &fresh) {
            // The version stays: a change of password is no upgrade of an older table.
            if (!fresh.tableExists(WettkampfdatenTable))
                return;
            db::TableMeta meta = fresh.tableMeta(WettkampfdatenTable);
            meta.description = QStringLiteral("Datenbank");
            meta.locale = 1031;
            if (!meta.present || !NeedsUpgrade(meta.majorVersion, meta.minorVersion)) {
                meta.majorVersion =
                    DBStatus ? DBStatus->DBMajorVersion : WettkampfdatenMajorVersion;
                meta.minorVersion =
                    DBStatus ? DBStatus->DBMinorVersion : WettkampfdatenMinorVersion;
            }
            fresh.setTableMeta(WettkampfdatenTable, meta);
        });
        src.close();
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler beim Ändern des Datenbank-Kennworts"), e);
        return false;
    }
    Prog->Password = NewPassword;
    ui::Ui().message(QStringLiteral("Das Datenbank-Kennwort wurde geändert."));
    return true;
}

bool TdmData::DataBaseBackup()
{
    if (!Prog || Prog->AFileName().isEmpty())
        return false;
    const QString database = Prog->AFileName();
    const QDateTime at = os::currentDateTime();
    const QString folder = Prog->BackupDir().isEmpty()
                               ? Prog->DataDir() + QStringLiteral("_Backup/")
                               : AddPathDelimiter(Prog->BackupDir());
    if (!ForceFolder(folder) || !QFileInfo(folder).isDir()) {
        ui::Ui().message(QStringLiteral("Datenbanksicherung konnte nicht angelegt werden"));
        return false;
    }
    const QString target = folder + backupFileName(database, at);
    Prog->ShowWaitInfo(QStringLiteral("Automatische Datenbanksicherung"));
    QString reason;
    bool written = false;
    try {
        // The backup is built as a database of its own, then written whole through the safe
        // write: a backup that was cut off never lies under the backup's name.
        QTemporaryFile work(folder + QStringLiteral(".PMK_XXXXXX.tmp"));
        if (!work.open())
            throw db::Error(
                QStringLiteral("Im Ordner %1 kann keine Datei angelegt werden.").arg(folder),
                db::CannotOpen);
        work.close();
        {
            db::Connection source;
            db::OpenOptions ro;
            ro.readOnly = true;
            ro.create = false;
            const QString key = OpenDatabaseFile(source, DBFile(), ro, askDatabasePassword);
            source.close();
            db::Connection b;
            db::OpenOptions o;
            o.key = key;
            b.open(work.fileName(), o);
            b.exec(QStringLiteral("PRAGMA application_id = %1").arg(BackupApplicationId));
            attach(b, DBFile(), QStringLiteral("src"), key);
            db::Transaction tr(b, db::TransactionMode::Immediate);
            copyParticipantTable(b, QStringLiteral("src"));
            b.exec(
                QStringLiteral(
                    "CREATE TABLE %1 (Kennung VARCHAR(60), Format INTEGER, Beschreibung VARCHAR(250), "
                    "Zeit TIMESTAMP, Tabellen VARCHAR(250))")
                    .arg(quoteIdent(BackupInfoTable)));
            b.scalar(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)")
                         .arg(quoteIdent(BackupInfoTable)),
                     {BackupMark, BackupFormat, backupDescription(database, at),
                      os::fromQDateTime(at), BackupTables});
            tr.commit();
            detach(b, QStringLiteral("src"));
            b.close();
        }
        QFile built(work.fileName());
        if (!built.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("Die Sicherung kann nicht gelesen werden."),
                            db::CannotOpen);
        const QByteArray bytes = built.readAll();
        built.close();
        written = os::writeFileSafely(target, bytes, &reason);
    } catch (const std::exception &e) {
        Prog->HideWaitInfo();
        ui::showError(QStringLiteral("Fehler beim Anlegen der Datenbanksicherung"), e);
        return false;
    }
    Prog->HideWaitInfo();
    if (!written)
        ui::Ui().message(os::withReason(
            QStringLiteral("Automatische Datenbanksicherung konnte nicht angelegt werden."),
            reason));
    return written;
}

namespace {

// How many participants a restored backup brought, for the word at the end of the restore; -1
// when the file cannot be read once more.
int participantsInBackup(const QString &file, const QString &key)
{
    try {
        db::Connection b;
        db::OpenOptions o;
        o.readOnly = true;
        o.create = false;
        o.key = key;
        b.open(file, o);
        return b
            .scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(WettkampfdatenTable)))
            .toInt();
    } catch (const db::Error &) {
        // The restore is done and was checked; only the number is left out of its message.
        return -1;
    }
}

} // namespace

bool TdmData::DataBaseRestore(const QString &ABackupFile)
{
    if (!QFileInfo(ABackupFile).isFile())
        return false;
    DBClose();
    // Everything about the backup is known before anything is written.
    // Random bytes look like an encrypted file: only a password can tell, and without one that
    // fits the file counts as unusable as well.
    QString backupKey;
    BackupInfo info;
    QString columnFaults;
    try {
        db::Connection b;
        db::OpenOptions o;
        o.readOnly = true;
        o.create = false;
        // The open has probed the file and found it encrypted: the prompt alone, no second probe.
        backupKey = OpenDatabaseFile(b, ABackupFile, o, [&] {
            const QString entry = GetSQLiteFilePassword(ABackupFile);
            return entry == SQLiteCancelMarker ? QString() : entry;
        });
        info = readBackupInfo(b);
        participantColumns(b, QStringLiteral("main"));
        // A participant table the open would refuse is no backup to restore, whatever it holds:
        // refused now, before the current participants are touched.
        columnFaults = upgradedColumnFaults(b);
        b.close();
    } catch (const db::Error &e) {
        // a schema the engine dies on is said, as nothing else tells the user what is wrong
        ui::Ui().message(e.engineCode() == db::SchemaKillsEngine
                             ? NoUsableBackup + QStringLiteral(": ") + e.message()
                             : NoUsableBackup);
        return false;
    }
    if (!columnFaults.isEmpty()) {
        ui::showError(
            QStringLiteral("Die Datensicherung kann nicht wiederhergestellt werden"),
            db::Error(QStringLiteral("Die Teilnehmertabelle der Datensicherung ist unvollständig. ")
                      + columnFaults + QStringLiteral(" Es wurde nichts verändert.")));
        return false;
    }
    const QString name = RestoreFolderName(info.description);
    const QString folder = Prog->DataDir() + name;
    const QString target = competitionFile(folder);
    const QFileInfo folderInfo(folder);
    try {
        if (folderInfo.exists() && (folderInfo.isSymLink() || !folderInfo.isDir()))
            throw db::Error(QStringLiteral("%1 ist kein Ordner des Datenordners.").arg(folder),
                            db::CannotOpen);
        if (QFileInfo::exists(target) && !ConfirmDatabaseRestore(ABackupFile, name))
            return false;
        if (!ForceFolder(folder))
            throw db::Error(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder),
                            db::CannotOpen);
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler beim Wiederherstellen der Datenbank"), e);
        return false;
    }
    Prog->ShowWaitInfo(QStringLiteral("Wiederherstellung der Datenbank"));
    try {
        const db::FileKind kind = db::probeFile(target, QString(), false);
        if (kind == db::FileKind::Plain || kind == db::FileKind::Encrypted) {
            // The participant table of the existing database is replaced in one transaction; its
            // settings stay.
            db::Connection c;
            openForMaintenance(c, target);
            attach(c, ABackupFile, QStringLiteral("bkp"), backupKey);
            db::Transaction tr(c, db::TransactionMode::Immediate);
            c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(WettkampfdatenTable)));
            if (c.tableExists(QLatin1String(db::MetaTableName)))
                c.scalar(QStringLiteral("DELETE FROM %1 WHERE TableName = ?")
                             .arg(quoteIdent(QLatin1String(db::MetaTableName))),
                         {WettkampfdatenTable});
            copyParticipantTable(c, QStringLiteral("bkp"));
            // The competition as it would be must open; otherwise the roll-back keeps the old one.
            CheckRestoredCompetition(c);
            tr.commit();
            detach(c, QStringLiteral("bkp"));
            c.close();
        } else {
            // A new database file (or one that no longer opens, which the user agreed to
            // replace) is written beside the target and takes its place when complete.
            const WorkFile work(target + QStringLiteral(".neu"));
            {
                db::Connection c;
                db::OpenOptions o;
                o.key = backupKey;
                c.open(work.path(), o);
                attach(c, ABackupFile, QStringLiteral("bkp"), backupKey);
                db::Transaction tr(c, db::TransactionMode::Immediate);
                copyParticipantTable(c, QStringLiteral("bkp"));
                tr.commit();
                detach(c, QStringLiteral("bkp"));
                CheckRestoredCompetition(c);
                c.close();
            }
            QString reason;
            if (!os::replaceFile(work.path(), target, &reason))
                throw db::Error(os::withReason(
                    QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target),
                    reason));
        }
    } catch (const std::exception &e) {
        Prog->HideWaitInfo();
        ui::showError(QStringLiteral("Fehler beim Wiederherstellen der Datenbank"), e);
        return false;
    }
    Prog->HideWaitInfo();
    const int restored = participantsInBackup(ABackupFile, backupKey);
    QString done =
        QStringLiteral("Die Datenbank <b>%1</b> wurde aus der Sicherung wiederhergestellt")
            .arg(name.toHtmlEscaped());
    done += restored >= 0 ? QStringLiteral("; sie enthält %1 Teilnehmer.").arg(restored)
                          : QStringLiteral(".");
    ui::showTask(Prog->PName, QStringLiteral("Datenbank wiederhergestellt"), done,
                 ui::Icon::Information);
    return true;
}

void TdmData::DBDelete(const QString &sDataBase)
{
    QString folder = sDataBase;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    ui::Ui().beep();
    if (!ui::Ui().askYesNo(QStringLiteral("Datenbank"),
                           QStringLiteral("Möchten Sie die Datenbank\n\"") + folder
                               + QStringLiteral("\"\nwirklich löschen?")))
        return;
    if (Prog->DBOpen && QFileInfo(folder) == QFileInfo(DBDir()))
        DBClose();
    // Only a competition folder of the data folder is deleted: never the data folder itself,
    // nothing outside it, and never what a link points to.
    const QFileInfo fi(folder);
    const QString data = QFileInfo(Prog->DataDir()).canonicalFilePath();
    const bool competition = fi.isDir() && !fi.isSymLink() && !data.isEmpty()
                             && QFileInfo(fi.canonicalFilePath()).absolutePath() == data;
    if (competition)
        MakeFolderWritable(folder);
    if (competition && DeleteFolderTree(folder) && !QFileInfo::exists(folder)) {
        ui::Ui().message(QStringLiteral("Datenbank wurde gelöscht"));
        return;
    }
    ui::Ui().message(QStringLiteral(
        "Die Datenbank konnte nicht vollständig geliescht werden, da sie gerade verwendet "
        "wird oder keine Berechtigung zum Löschen von Dateien vorhanden sind."));
}
