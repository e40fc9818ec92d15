/*
 * Compares the tables of an open competition file with the shapes this program creates: the
 * participant table from its field definitions, and the settings and text tables from the SQL
 * scripts kept as resources. CREATE TABLE texts are tokenised rather than run, so each column
 * definition can be compared token by token with the definitions allowed for it.
 * CompetitionSchemaFaults turns the differences into messages, and CompetitionRowFaults probes
 * every known table for rows that cannot be read. RebuildForeignShapes drops virtual tables and
 * rebuilds each faulty known table in the program's shape, keeping its data. The shapes are built
 * once, at first use, and then shared.
 */
#include "storage/CompetitionSchema.h"

#include "storage/Wettkampfdaten.h"
#include "platform/db/Field.h"
#include "platform/db/Schema.h"
#include "platform/db/Statement.h"
#include "platform/os/Resources.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QVector>

namespace {

using db::quoteIdent;

// ---- Reading SQL text without running it ------------------------------------------------------

using db::sqltext::Token;
using db::sqltext::tokenize;

// Joins the normalised tokens of [from, to) with one space each, so blanks between tokens do not
// matter in a comparison; what normal() does to each token decides the rest.
QString normalText(const QVector<Token> &tokens, int from, int to)
{
    QStringList parts;
    for (int i = from; i < to; ++i)
        parts << tokens.at(i).normal();
    return parts.join(QLatin1Char(' '));
}

QString normalDefinition(const QString &definition)
{
    const QVector<Token> t = tokenize(definition);
    return normalText(t, 0, int(t.size()));
}

// name is the first token of one comma-separated entry, and definition is the rest of that entry.
struct ParsedColumn {
    QString name;
    QString definition;     // normalised
    bool tableRule = false; // PRIMARY KEY (…), UNIQUE, CHECK, FOREIGN KEY, CONSTRAINT
};

struct ParsedTable {
    bool ok = false;
    QString name;
    QVector<ParsedColumn> columns;
};

// The columns of a CREATE TABLE text, its head read as the engine reads it (db::parseCreateHead):
// "(column, …)" and nothing after it but blanks and ";". A head of another kind, of a temporary
// table or with a schema, or anything else after the columns, is not ok.
ParsedTable parseCreateTable(const QString &sql)
{
    // r stays not ok until the closing parenthesis is found with only ";" after it, so each early
    // return reports a text that cannot be read.
    ParsedTable r;
    const db::CreateHead head = db::parseCreateHead(sql);
    if (head.kind != db::CreateHead::Table || head.temporary || !head.schema.isEmpty())
        return r;
    r.name = head.name;
    const QVector<Token> t = tokenize(sql.mid(head.bodyStart));
    const int n = int(t.size());
    int pos = 0;
    // The body after the head has to begin with "(", as in "CREATE TABLE t (…)". An "AS SELECT"
    // form is not ok.
    if (pos >= n || !t.at(pos).isPunct('('))
        return r;
    ++pos;
    // depth counts nested parentheses, so the comma in "a DECIMAL(10,2)" stays inside its column.
    // Only a comma at depth 0 splits entries: "a VARCHAR(20), b INTEGER)" gives a and b.
    int depth = 0;
    int start = pos;
    // An empty entry, as in "(a,,b)" or "()", is recorded as a table rule. It is then reported as
    // foreign rather than passed over.
    const auto addColumn = [&](int end) {
        ParsedColumn c;
        if (start < end) {
            const Token &first = t.at(start);
            c.name = first.text;
            c.tableRule = first.kind == Token::Word
                          && (first.is("CONSTRAINT") || first.is("PRIMARY") || first.is("UNIQUE")
                              || first.is("CHECK") || first.is("FOREIGN"));
            c.definition = normalText(t, start + 1, end);
        } else {
            // An entry with no tokens has an empty name and definition, and counts as a rule.
            c.tableRule = true;
        }
        r.columns.push_back(c);
    };
    while (pos < n) {
        const Token &tk = t.at(pos);
        if (tk.isPunct('('))
            ++depth;
        else if (tk.isPunct(')')) {
            // The ")" at depth 0 closes the column list. Only ";" may follow it, so a trailing
            // "WITHOUT ROWID" or "STRICT" makes the table not ok.
            if (depth == 0) {
                addColumn(pos);
                ++pos;
                while (pos < n && t.at(pos).isPunct(';'))
                    ++pos;
                r.ok = pos == n;
                return r;
            }
            --depth;
        } else if (tk.isPunct(',') && depth == 0) {
            addColumn(pos);
            start = pos + 1;
        }
        ++pos;
    }
    // The tokens ran out before the closing parenthesis, so r is not ok.
    return r;
}

// ---- The program's shapes ---------------------------------------------------------------------

struct ColumnShape {
    QString name;
    QStringList definitions; // normalised; the first is the one the program writes today
    bool optional = false;   // older versions lack it; the upgrade adds it
};

struct IndexShape {
    QString name;
    QStringList columns;
    QString collation; // of every key column
    QString sql;       // how the program creates it
};

struct TableShape {
    QString name;
    QVector<ColumnShape> columns;
    // The participant table keeps columns of its own that an engine backup brought along, as
    // plain columns.
    bool extraColumns = false;
    QVector<IndexShape> indexes;

    // Case-insensitive lookup that returns the first match, or nullptr when no column matches; the
    // same holds for index().
    const ColumnShape *column(const QString &n) const
    {
        for (const ColumnShape &c : columns)
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    const IndexShape *index(const QString &n) const
    {
        for (const IndexShape &i : indexes)
            if (i.name.compare(n, Qt::CaseInsensitive) == 0)
                return &i;
        return nullptr;
    }
};

const QString SequenceTable = QStringLiteral("sqlite_sequence");
// The text of sqlite_sequence is compared exactly, with no normalising.
const QString SequenceSql = QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)");

// A key that lost its AUTOINCREMENT clause still numbers the rows; older files carry it so.
void allowPlainKey(ColumnShape &c)
{
    // The plain form is only added where the AUTOINCREMENT form is already allowed. It goes after
    // it, so the first definition stays the one a rebuild writes.
    const QString autoinc = normalDefinition(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    if (c.definitions.contains(autoinc))
        c.definitions << normalDefinition(QStringLiteral("INTEGER PRIMARY KEY"));
}

TableShape participantShape()
{
    // Every participant column is optional. Allowed definitions are, in order: the current one,
    // the plain-key variant, the variant without the required flag, and, for two named columns, an
    // older type.
    TableShape s;
    s.name = WettkampfdatenTable;
    s.extraColumns = true;
    const QString steeple = DisciplineColumn(QStringLiteral("2000mHi"), DisciplineField::Value);
    const QString relayStatus = DisciplineColumn(QStringLiteral("4x25m"), DisciplineField::Status);
    for (const db::FieldDef &f : WettkampfdatenColumns()) {
        ColumnShape c;
        c.name = f.name;
        c.optional =
            true; // the upgrade adds what an older table lacks, and the open checks the result
        c.definitions << normalDefinition(db::sqlColumnDefinition(f));
        allowPlainKey(c);
        // The upgrade adds a missing column without its required flag, and a restored backup
        // keeps the flag its table had.
        if (f.required) {
            db::FieldDef optional = f;
            optional.required = false;
            c.definitions << normalDefinition(db::sqlColumnDefinition(optional));
        }
        // older definitions of two columns that the upgrade keeps or converts
        if (f.name == steeple)
            c.definitions << normalDefinition(QStringLiteral("FLOAT"));
        if (f.name == relayStatus)
            c.definitions << normalDefinition(QStringLiteral("SMALLINT"));
        s.columns << c;
    }
    for (const db::IndexDef &ix : WettkampfdatenIndexes())
        s.indexes << IndexShape{ix.name, ix.fields, QStringLiteral("DE"), QString()};
    return s;
}

// The tables and indexes a script of the program creates, in its own words.
QVector<TableShape> scriptShapes(const QString &resource)
{
    // A resource that cannot be opened yields no shapes, so tables of that script are neither
    // checked nor rebuilt.
    QVector<TableShape> shapes;
    QFile f(os::findResource(resource));
    if (!f.open(QIODevice::ReadOnly))
        return shapes;
    for (const QString &statement : db::sqltext::statements(QString::fromUtf8(f.readAll()))) {
        const db::CreateHead head = db::parseCreateHead(statement);
        if (head.kind == db::CreateHead::Table) {
            const ParsedTable p = parseCreateTable(statement);
            // A CREATE TABLE statement this parser cannot read gives no shape.
            if (!p.ok)
                continue;
            TableShape s;
            s.name = p.name;
            for (const ParsedColumn &pc : p.columns) {
                ColumnShape c;
                c.name = pc.name;
                c.definitions << pc.definition;
                allowPlainKey(c);
                s.columns << c;
            }
            shapes << s;
        } else if (head.kind == db::CreateHead::Index) {
            // "(column, …)" after the head
            IndexShape ix;
            ix.name = head.name;
            // Script indexes are checked for the default BINARY collation, since their SQL names
            // none.
            ix.collation = QStringLiteral("BINARY");
            ix.sql = statement;
            // Takes the name tokens up to the first ")", so "(Nr, Name)" gives Nr and Name.
            for (const Token &t : tokenize(statement.mid(head.bodyStart))) {
                if (t.isPunct(')'))
                    break;
                if (t.isName())
                    ix.columns << t.text;
            }
            for (TableShape &s : shapes)
                if (s.name.compare(head.table, Qt::CaseInsensitive) == 0)
                    s.indexes << ix;
        }
    }
    return shapes;
}

const QVector<TableShape> &programShapes()
{
    // The function-local static is built once, at the first call, and every later call returns the
    // same list.
    static const QVector<TableShape> shapes = [] {
        QVector<TableShape> all;
        all << participantShape();
        // In the settings table only POS, FPOS, VD and VT are optional; every other column of the
        // script must be present.
        for (TableShape s : scriptShapes(QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"))) {
            // The repair adds these settings columns to a table of an older version.
            if (s.name.compare(QLatin1String("Einstellungen"), Qt::CaseInsensitive) == 0)
                for (ColumnShape &c : s.columns)
                    c.optional = QStringList{QStringLiteral("POS"), QStringLiteral("FPOS"),
                                             QStringLiteral("VD"), QStringLiteral("VT")}
                                     .contains(c.name, Qt::CaseInsensitive);
            all << s;
        }
        // The text tables keep every column required, since optional defaults to false.
        all << scriptShapes(QStringLiteral("SQL_DBISAM_CreateTables_Textbau"));
        return all;
    }();
    return shapes;
}

const TableShape *shapeOf(const QString &table)
{
    for (const TableShape &s : programShapes())
        if (s.name.compare(table, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// A column of its own in the participant table: a plain type as the program declares columns,
// without a rule.
bool isPlainDefinition(const QString &definition)
{
    // A definition counts as plain if it matches one of these types exactly after normalising. A
    // VARCHAR also counts if it is exactly four tokens: "VARCHAR(20)" is plain, "VARCHAR(20) NOT
    // NULL" is not.
    static const QSet<QString> plain = [] {
        QSet<QString> s;
        for (const char *d : {"BOOLEAN NOT NULL DEFAULT 0", "INTEGER", "BIGINT", "WORD", "SMALLINT",
                              "FLOAT", "DATE", "TIME", "TIMESTAMP", "MEMO", "BLOB"})
            s.insert(normalDefinition(QString::fromLatin1(d)));
        return s;
    }();
    if (plain.contains(definition))
        return true;
    const QVector<Token> t = tokenize(definition);
    return t.size() == 4 && t.at(0).is("VARCHAR") && t.at(1).isPunct('(')
           && t.at(2).kind == Token::Number && t.at(3).isPunct(')');
}

QString shortened(const QString &text)
{
    // A text longer than 80 characters becomes its first 77 plus an ellipsis, 78 characters in
    // all.
    return text.size() > 80 ? text.left(77) + QStringLiteral("…") : text;
}

struct Master {
    QString name;
    QString sql;
};

QVector<Master> tablesOf(db::Connection &c)
{
    QVector<Master> r;
    // Ordering by rowid gives the tables in their order in sqlite_master. sqlite_sequence is among
    // them, and the caller treats it on its own.
    db::Statement st(
        c, QStringLiteral(
               "SELECT name, sql FROM main.sqlite_master WHERE type = 'table' ORDER BY rowid"));
    while (st.step())
        r.push_back({st.column(0).toString(), st.column(1).toString()});
    return r;
}

bool isVirtual(const QString &sql)
{
    return db::parseCreateHead(sql).kind == db::CreateHead::VirtualTable;
}

// An unreadable CREATE text gives a single fault and no column check, since its columns cannot be
// known.
QStringList columnFaults(const TableShape &shape, const QString &table, const QString &sql)
{
    QStringList faults;
    const ParsedTable p = parseCreateTable(sql);
    if (!p.ok) {
        faults << QStringLiteral(
                      "Die Tabelle %1 ist nicht so angelegt, wie dieses Programm sie anlegt.")
                      .arg(table);
        return faults;
    }
    QSet<QString> present;
    for (const ParsedColumn &pc : p.columns) {
        if (pc.tableRule) {
            // The entry's first word is shown in upper case, followed by the rest, so "check(x>0)"
            // reads "CHECK ( x > 0 )" after normalising.
            faults
                << QStringLiteral(
                       "Die Tabelle %1 enthält eine Regel, die nicht von diesem Programm stammt (%2).")
                       .arg(table, shortened(pc.name.toUpper() + QLatin1Char(' ') + pc.definition));
            continue;
        }
        // Names are kept in upper case so that the check for missing columns ignores case, as
        // SQLite does.
        present.insert(pc.name.toUpper());
        const ColumnShape *cs = shape.column(pc.name);
        // A column unknown to the shape is a fault for the settings and text tables. The
        // participant table takes it if its definition is plain.
        if (!cs) {
            if (!shape.extraColumns)
                faults
                    << QStringLiteral(
                           "Die Tabelle %1 hat die Spalte %2, die nicht von diesem Programm stammt.")
                           .arg(table, pc.name);
            else if (!isPlainDefinition(pc.definition))
                faults
                    << QStringLiteral(
                           "Die Spalte %1 der Tabelle %2 ist nicht so angelegt, wie dieses Programm "
                           "Spalten anlegt (%3).")
                           .arg(pc.name, table, shortened(pc.definition));
        } else if (!cs->definitions.contains(pc.definition)) {
            faults
                << QStringLiteral(
                       "Die Spalte %1 der Tabelle %2 ist nicht so angelegt, wie dieses Programm sie "
                       "anlegt (%3).")
                       .arg(pc.name, table, shortened(pc.definition));
        }
    }
    // Only required columns are reported as missing; the upgrade adds the optional ones.
    for (const ColumnShape &cs : shape.columns)
        if (!cs.optional && !present.contains(cs.name.toUpper()))
            faults << QStringLiteral("Der Tabelle %1 fehlt die Spalte %2.").arg(table, cs.name);
    return faults;
}

QStringList indexFaults(db::Connection &c, const TableShape &shape, const QString &table)
{
    QStringList faults;
    struct Listed {
        QString name;
        bool unique;
        QString origin;
        bool partial;
    };
    QVector<Listed> listed;
    {
        // index_list gives seq, name, unique, origin and partial in columns 0 to 4. The
        // columnCount checks let the loop run when fewer columns come back.
        db::Statement st(c, QStringLiteral("PRAGMA main.index_list(%1)").arg(quoteIdent(table)));
        while (st.step())
            listed.push_back({st.column(1).toString(), st.column(2).toLongLong() != 0,
                              st.columnCount() > 3 ? st.column(3).toString() : QString(),
                              st.columnCount() > 4 && st.column(4).toLongLong() != 0});
    }
    for (const Listed &l : listed) {
        // the index SQLite keeps for a declared key of text (Tabelleninfo)
        if (l.origin == u"pk" && !l.partial)
            continue;
        const IndexShape *is = shape.index(l.name);
        // An index fits only if the program knows its name, it was made by CREATE INDEX (origin
        // "c"), and it is neither unique nor partial.
        bool fits = is && l.origin == u"c" && !l.unique && !l.partial;
        if (fits) {
            QStringList columns;
            db::Statement xi(c,
                             QStringLiteral("PRAGMA main.index_xinfo(%1)").arg(quoteIdent(l.name)));
            while (xi.step()) {
                if (xi.column(5).toLongLong() == 0)
                    continue; // the row id every index carries
                // index_xinfo gives cid, name, desc and collation in columns 1 to 4. A negative
                // cid means a rowid or expression key, and a nonzero desc means a descending key;
                // both fail, as does a collation other than the shape's.
                if (xi.column(1).toLongLong() < 0 || xi.column(3).toLongLong() != 0
                    || xi.column(4).toString().compare(is->collation, Qt::CaseInsensitive) != 0)
                    fits = false;
                columns << xi.column(2).toString().toUpper();
            }
            QStringList expected;
            for (const QString &col : is->columns)
                expected << col.toUpper();
            // The key columns must match the program's in number and order: (NAME, NR) does not
            // fit an index declared as (NR, NAME).
            fits = fits && columns == expected;
        }
        if (!fits)
            faults << QStringLiteral(
                          "Der Index %1 der Tabelle %2 stammt nicht von diesem Programm.")
                          .arg(l.name, table);
    }
    return faults;
}

QStringList tableFaults(db::Connection &c, const TableShape &shape, const Master &m)
{
    QStringList faults = columnFaults(shape, m.name, m.sql);
    faults += indexFaults(c, shape, m.name);
    return faults;
}

// The auto-increment counter of a table (0 when none is kept).
qint64 sequenceOf(db::Connection &c, const QString &table)
{
    // Without sqlite_sequence there is no counter: 0 is returned, and keepSequence then writes
    // nothing.
    if (!c.tableExists(SequenceTable))
        return 0;
    return c
        .scalar(QStringLiteral(
                    "SELECT max(seq) FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                {table})
        .toLongLong();
}

void keepSequence(db::Connection &c, const QString &table, qint64 counter)
{
    if (counter <= 0 || !c.tableExists(SequenceTable))
        return;
    // Delete, then insert, so that only one row remains for the table, holding the counter read
    // before the rebuild. Numbers handed out before are not given again, even when the highest
    // rows were deleted.
    c.scalar(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE"),
             {table});
    c.scalar(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
             {table, counter});
}

// Rebuilds the table in the program's shape inside the caller's connection: a work table is
// created, the kept columns are copied into it, the old table is dropped, and the work table is
// renamed. The counter and the program's indexes are then restored.
void rebuildTable(db::Connection &c, const TableShape &shape, const Master &m)
{
    // The definitions as far as they can be read; the column names come from SQLite itself.
    QHash<QString, QString> stored;
    {
        // A CREATE text that does not parse leaves stored empty. Every known column then takes its
        // current definition, and every extra column is derived from the type SQLite reports.
        const ParsedTable p = parseCreateTable(m.sql);
        for (const ParsedColumn &pc : p.columns)
            if (!pc.tableRule)
                stored.insert(pc.name.toUpper(), pc.definition);
    }
    QStringList definitions;
    QStringList targets;
    QStringList values;
    QSet<QString> present;
    {
        db::Statement st(c, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoteIdent(m.name)));
        while (st.step()) {
            const QString name = st.column(1).toString();
            const QString declared = st.column(2).toString();
            const QString def = stored.value(name.toUpper());
            const ColumnShape *cs = shape.column(name);
            QString target;
            if (cs) {
                // A definition that is allowed is kept, such as the old FLOAT of the steeple
                // column. Any other definition is replaced by the first allowed one.
                target = cs->definitions.contains(def) ? def : cs->definitions.first();
            } else if (shape.extraColumns) {
                if (isPlainDefinition(def)) {
                    target = def;
                } else {
                    // An extra column with a rule is rebuilt from its declared type alone.
                    // Auto-increment columns and strings without a size, such as a bare "VARCHAR",
                    // become memo columns.
                    int size = 0;
                    db::FieldDef f{name, db::fieldTypeFromDecl(declared, &size), 0, false};
                    f.size = size;
                    if (f.type == db::FieldType::AutoInc
                        || (f.type == db::FieldType::String && size <= 0))
                        f.type = db::FieldType::Memo;
                    target = db::sqlColumnDefinition(f);
                }
            } else {
                // Without a shape entry and outside the participant table, the column and its data
                // are left out of the new table.
                continue; // a column no version of the program reads
            }
            present.insert(name.toUpper());
            definitions << quoteIdent(name) + QLatin1Char(' ') + target;
            targets << quoteIdent(name);
            const QString col = quoteIdent(name);
            // Old rows may hold NULL where the new definition says NOT NULL. Booleans get 0 and
            // other columns an empty string, so the copy does not fail on them.
            if (target.contains(QLatin1String("BOOLEAN"), Qt::CaseInsensitive))
                values << QStringLiteral("IFNULL(%1, 0)").arg(col);
            else if (target.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
                values << QStringLiteral("IFNULL(%1, '')").arg(col);
            else
                values << col;
        }
    }
    // A required column the table lacked is declared in the new table but not copied, so its rows
    // take the column's default.
    for (const ColumnShape &cs : shape.columns)
        if (!cs.optional && !present.contains(cs.name.toUpper()))
            definitions << quoteIdent(cs.name) + QLatin1Char(' ') + cs.definitions.first();
    // The counter is read before the drop, while the old table's row still exists.
    const qint64 counter = sequenceOf(c, m.name);
    // The work table is named after the table plus "_umbau"; one left by an earlier run is dropped
    // first.
    const QString work = quoteIdent(m.name + QStringLiteral("_umbau"));
    c.exec(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(work));
    c.exec(QStringLiteral("CREATE TABLE main.%1 (%2)")
               .arg(work, definitions.join(QStringLiteral(", "))));
    // When no column is kept, no row is copied and the new table starts empty.
    if (!targets.isEmpty())
        c.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM main.%4")
                   .arg(work, targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                        quoteIdent(m.name)));
    c.exec(QStringLiteral("DROP TABLE main.%1").arg(quoteIdent(m.name)));
    c.exec(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2").arg(work, quoteIdent(m.name)));
    keepSequence(c, m.name, counter);
    c.invalidateSchema();
    // the program's own indexes, as far as the table has their columns
    QVector<db::IndexDef> participantIndexes;
    // The drop took the old table's indexes with it. An index is recreated only if each of its
    // columns was kept or was added as a required column; an index over a missing optional column
    // is left out.
    for (const IndexShape &ix : shape.indexes) {
        bool usable = true;
        for (const QString &col : ix.columns)
            usable = usable
                     && (present.contains(col.toUpper())
                         || (shape.column(col) && !shape.column(col)->optional));
        if (!usable)
            continue;
        if (ix.sql.isEmpty())
            participantIndexes << db::IndexDef{ix.name, ix.columns, false};
        else
            c.exec(ix.sql);
    }
    if (!participantIndexes.isEmpty())
        c.createIndexes(m.name, participantIndexes);
}

} // namespace

QStringList CompetitionSchemaFaults(db::Connection &connection)
{
    // Virtual tables are skipped in the loop, since virtualTableMessages already reports them.
    QStringList faults = db::virtualTableMessages(connection);
    // A table with no shape is not checked here, apart from its computed indexes below.
    for (const Master &m : tablesOf(connection)) {
        if (isVirtual(m.sql)) {
            continue;
        } else if (m.name.compare(SequenceTable, Qt::CaseInsensitive) == 0) {
            if (m.sql != SequenceSql)
                faults << QStringLiteral(
                              "Die Tabelle %1 ist nicht so angelegt, wie SQLite sie anlegt.")
                              .arg(m.name);
        } else if (const TableShape *shape = shapeOf(m.name)) {
            faults += tableFaults(connection, *shape, m);
        }
    }
    // A table the program never reads may be of any shape, but an index of it over an expression
    // or of the rows a condition picks is evaluated for each row whenever it is built or checked:
    // the repair's rebuild of every index would work through it (an index over
    // hex(zeroblob(400000000 + length(a))) takes 800 MB a row). The program's own tables take no
    // index but the program's (above).
    for (const db::ComputedIndex &ix : db::computedIndexes(connection))
        if (!shapeOf(ix.table))
            faults << QStringLiteral("Der Index %1 der Tabelle %2 stammt nicht von diesem "
                                     "Programm: er berechnet für jede Zeile einen Ausdruck.")
                          .arg(ix.name, ix.table);
    return faults;
}

QString CompetitionRowFaults(db::Connection &connection)
{
    // Counting the last column makes SQLite read each row's record up to its end. A damaged page
    // shows up as SQLITE_CORRUPT, and the first such table gives the message.
    for (const Master &m : tablesOf(connection)) {
        if (isVirtual(m.sql) || !shapeOf(m.name))
            continue;
        QString last;
        {
            db::Statement st(connection,
                             QStringLiteral("PRAGMA main.table_info(%1)").arg(quoteIdent(m.name)));
            while (st.step())
                last = st.column(1).toString();
        }
        // A table that reports no columns is skipped.
        if (last.isEmpty())
            continue;
        try {
            connection.scalar(QStringLiteral("SELECT count(%1) FROM main.%2")
                                  .arg(quoteIdent(last), quoteIdent(m.name)));
        } catch (const db::Error &e) {
            // Masking with 0xff turns an extended code into its primary code. Any error other than
            // corruption is thrown on.
            if ((e.sqliteCode() & 0xff) != SQLITE_CORRUPT)
                throw;
            return QStringLiteral(
                       "Die Tabelle %1 enthält Zeilen, die nicht mehr gelesen werden können: die Datei ist "
                       "beschädigt. Die Reparatur unter Datei>Datensicherung kann die lesbaren Zeilen retten.")
                .arg(m.name);
        }
    }
    // An empty string means every known table could be read to its last column.
    return QString();
}

// Returns the names of the tables it dropped or rebuilt, in sqlite_master order. Virtual tables
// are dropped without condition, and tables without a shape are left as they are.
QStringList RebuildForeignShapes(db::Connection &connection)
{
    QStringList rebuilt;
    for (const Master &m : tablesOf(connection)) {
        if (isVirtual(m.sql)) {
            connection.exec(QStringLiteral("DROP TABLE main.%1").arg(quoteIdent(m.name)));
            rebuilt << m.name;
            continue;
        }
        const TableShape *shape = shapeOf(m.name);
        // Only a known table with at least one fault is rebuilt, so a second run over a repaired
        // file changes nothing.
        if (!shape || tableFaults(connection, *shape, m).isEmpty())
            continue;
        rebuildTable(connection, *shape, m);
        rebuilt << m.name;
    }
    connection.invalidateSchema();
    return rebuilt;
}
