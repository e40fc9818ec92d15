/*
 * Splits SQL text into tokens the way SQLite's tokenizer does, reads the head of a CREATE text
 * into a CreateHead, and compares every row of the main sqlite_master with what its text actually
 * creates. Lexer hands out one token per call: tokenize and statements drive it over a whole text,
 * while HeadTokens buffers only the non-comment tokens that parseCreateHead asks for.
 * schemaRowFaults reads all rows first and sorts each doubtful one into Relabel, Drop or Keep,
 * with a German message. mendSchemaRows applies that list under writable_schema in one immediate
 * transaction and moves schema_version on. virtualTableMessages and computedIndexes also judge the
 * file by its parsed texts and not by the row types, and dropComputedIndexes drops what
 * computedIndexes returns.
 */
#include "platform/db/Schema.h"

#include <QHash>
#include <QSet>

namespace db {

namespace sqltext {

// Two texts that differ only in keyword case or comment content give equal forms: `create` and
// `CREATE` both give "CREATE", [x] and "x" both give "x" in double quotes, and every comment
// becomes one fixed mark.
QString Token::normal() const
{
    switch (kind) {
    case Word: return text.toUpper();
    case Quoted: return QLatin1Char('"') + text + QLatin1Char('"');
    case String: return QLatin1Char('\'') + text + QLatin1Char('\'');
    case Comment: return QStringLiteral("/**/");
    default: return text;
    }
}

// Only a Word matches, so a quoted "TABLE" (kind Quoted) is never taken for the keyword.
bool Token::is(const char *word) const
{
    return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool Token::isPunct(char c) const
{
    // The size check keeps the empty Punct that HeadTokens returns past the end from matching any
    // character.
    return kind == Punct && text.size() == 1 && text.at(0) == QLatin1Char(c);
}

namespace {

// SQLite's blanks; any other character is part of a token.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// What SQLite takes into a name: letters, digits, "_", "$" and every character beyond ASCII.
bool isWordChar(QChar c)
{
    // Every UTF-16 unit above 127 counts, surrogate halves included, so a character from any plane
    // stays inside the word around it.
    return c.unicode() > 127 || (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_'
           || c == u'$';
}

} // namespace

// Starts with m_pos on the opening mark and leaves it just past the closing mark; without a
// closing mark it reads to the end and returns all it read. Example: "a""b" gives a"b. For [a]]b]
// the first ] closes with text "a", and the next call reads the second ] as a Punct.
QString Lexer::quoted(QChar close)
{
    // A quoted text up to its closing mark; a doubled mark stands for one (not in []).
    QString text;
    const int n = int(m_sql.size());
    ++m_pos;
    while (m_pos < n) {
        if (m_sql.at(m_pos) == close) {
            if (close != u']' && m_pos + 1 < n && m_sql.at(m_pos + 1) == close) {
                text += close;
                m_pos += 2;
                continue;
            }
            ++m_pos;
            break;
        }
        text += m_sql.at(m_pos++);
    }
    return text;
}

// Blanks are skipped before the token, so position() after a token points directly behind it.
// Comments come back as Comment tokens with empty text, for callers that need to know something
// stood there.
bool Lexer::next(Token &token)
{
    const int n = int(m_sql.size());
    while (m_pos < n && isBlank(m_sql.at(m_pos)))
        ++m_pos;
    if (m_pos >= n)
        return false;
    const QChar c = m_sql.at(m_pos);
    const QChar after = m_pos + 1 < n ? m_sql.at(m_pos + 1) : QChar();
    if (c == u'-' && after == u'-') {
        // A -- comment stops before its newline, and the next call skips that newline as a blank.
        while (m_pos < n && m_sql.at(m_pos) != u'\n')
            ++m_pos;
        token = {Token::Comment, QString()};
    } else if (c == u'/' && after == u'*') {
        const int end = int(m_sql.indexOf(QLatin1String("*/"), m_pos + 2));
        m_pos = end < 0 ? n : end + 2;
        token = {Token::Comment, QString()};
    } else if (c == u'"' || c == u'`') {
        token = {Token::Quoted, quoted(c)};
    } else if (c == u'[') {
        token = {Token::Quoted, quoted(u']')};
    } else if (c == u'\'') {
        token = {Token::String, quoted(u'\'')};
    } else if (c.unicode() < 128 && c.isDigit()) {
        const int start = m_pos;
        // A leading ASCII digit takes word characters and dots, so 1.5e3 and 0x1F are one token
        // each. A sign splits the token: 1e-3 gives "1e", "-" and "3".
        while (m_pos < n && (isWordChar(m_sql.at(m_pos)) || m_sql.at(m_pos) == u'.'))
            ++m_pos;
        token = {Token::Number, m_sql.mid(start, m_pos - start)};
    } else if (isWordChar(c)) {
        const int start = m_pos;
        while (m_pos < n && isWordChar(m_sql.at(m_pos)))
            ++m_pos;
        token = {Token::Word, m_sql.mid(start, m_pos - start)};
    } else {
        // Every other character is a one-unit Punct, among them ( , . and ;.
        token = {Token::Punct, QString(c)};
        ++m_pos;
    }
    return true;
}

// Comments are kept as tokens here; only HeadTokens leaves them out.
QVector<Token> tokenize(const QString &sql)
{
    QVector<Token> tokens;
    Lexer lexer(sql);
    Token t;
    while (lexer.next(t))
        tokens.push_back(t);
    return tokens;
}

// The ";" is found through the lexer, so one inside quotes or a comment ends nothing. Example:
// "a;;b" gives "a", an empty piece that take skips, then "b".
QStringList statements(const QString &script)
{
    QStringList list;
    Lexer lexer(script);
    Token t;
    int start = 0;
    const auto take = [&](int end) {
        const QString statement = script.mid(start, end - start).trimmed();
        if (!statement.isEmpty())
            list << statement;
    };
    while (lexer.next(t)) {
        if (t.isPunct(';')) {
            // position() is one past the ";", so the piece ends just before it.
            take(lexer.position() - 1);
            start = lexer.position();
        }
    }
    // The text after the last ";", or the whole script if it has none.
    take(int(script.size()));
    return list;
}

} // namespace sqltext

using sqltext::Token;

bool sameName(const QString &a, const QString &b)
{
    // Lengths are compared in UTF-16 units, and folding adds 32 to A–Z only: "Ä" and "ä" stay
    // different, while "Abc" and "aBC" match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

QString CreateHead::type() const
{
    switch (kind) {
    case Table:
    // A virtual table's row is typed "table". Unreadable gives an empty string, which matches no
    // row's type.
    case VirtualTable: return QStringLiteral("table");
    case Index: return QStringLiteral("index");
    case View: return QStringLiteral("view");
    case Trigger: return QStringLiteral("trigger");
    default: return QString();
    }
}

namespace {

// The tokens of a text without its comments, read only as far as they are asked for.
class HeadTokens {
public:
    explicit HeadTokens(const QString &sql) : m_lexer(sql) {}
    // The token at i; an empty mark past the end.
    Token at(int i)
    {
        Token t;
        // Pulls tokens until index i exists or the lexer is exhausted, storing the position after
        // each kept token for endOf. A request for a far index reads only up to that index.
        while (int(m_tokens.size()) <= i && !m_ended) {
            if (!m_lexer.next(t)) {
                m_ended = true;
            } else if (t.kind != Token::Comment) {
                m_tokens.push_back(t);
                m_ends.push_back(m_lexer.position());
            }
        }
        return i < int(m_tokens.size()) ? m_tokens.at(i) : m_end;
    }
    // Only the end mark is a Punct with empty text, because every real Punct holds one character.
    bool past(int i) { return at(i).kind == Token::Punct && at(i).text.isEmpty(); }
    // Where the text goes on after the token at i (read already).
    int endOf(int i) const { return m_ends.at(i); }

private:
    sqltext::Lexer m_lexer;
    QVector<Token> m_tokens;
    QVector<int> m_ends;
    bool m_ended = false;
    const Token m_end{Token::Punct, QString()};
};

} // namespace

// Walks the tokens by index i. Any step that does not fit returns the default head (Unreadable,
// bodyStart -1). Example: "CREATE UNIQUE INDEX IF NOT EXISTS ix ON t(a)" gives Index, name ix,
// table t, and bodyStart at the "(".
CreateHead parseCreateHead(const QString &sql)
{
    CreateHead head;
    HeadTokens t(sql);
    int i = 0;
    if (!t.at(i++).is("CREATE"))
        return head;
    const bool temporary = t.at(i).is("TEMP") || t.at(i).is("TEMPORARY");
    if (temporary)
        ++i;
    const bool unique = t.at(i).is("UNIQUE");
    if (unique)
        ++i;
    CreateHead::Kind kind = CreateHead::Unreadable;
    if (t.at(i).is("TABLE"))
        kind = CreateHead::Table;
    else if (t.at(i).is("INDEX"))
        kind = CreateHead::Index;
    else if (t.at(i).is("VIEW"))
        kind = CreateHead::View;
    else if (t.at(i).is("TRIGGER"))
        kind = CreateHead::Trigger;
    else if (t.at(i).is("VIRTUAL") && t.at(i + 1).is("TABLE")) {
        kind = CreateHead::VirtualTable;
        ++i;
    }
    // UNIQUE belongs only to INDEX, so "CREATE UNIQUE TABLE" is unreadable.
    if (kind == CreateHead::Unreadable || (unique && kind != CreateHead::Index))
        return head;
    ++i;
    if (t.at(i).is("IF") && t.at(i + 1).is("NOT") && t.at(i + 2).is("EXISTS"))
        i += 3;
    // isName admits a '…' string, as SQLite does for a name.
    if (!t.at(i).isName())
        return head;
    QString name = t.at(i++).text;
    // Any qualifier, "main" included, is kept in schema, and schemaRowFaults then marks the row
    // Keep.
    if (t.at(i).isPunct('.')) {
        if (!t.at(i + 1).isName())
            return head;
        head.schema = name;
        name = t.at(i + 1).text;
        i += 2;
    }
    QString table = name;
    int last = i - 1; // the head's last token
    if (kind == CreateHead::Index || kind == CreateHead::Trigger) {
        // An index names its table right after ON; a trigger after its time and event, which
        // hold no bare ON (a column named so would be quoted).
        if (kind == CreateHead::Trigger)
            while (!t.at(i).is("ON") && !t.at(i).is("BEGIN") && !t.past(i))
                ++i;
        if (!t.at(i).is("ON") || !t.at(i + 1).isName())
            return head;
        table = t.at(i + 1).text;
        last = i + 1;
        if (t.at(i + 2).isPunct('.')) {
            // SQLite reads a schema before a trigger's table and records the table alone; before
            // an index's table it reads none, and the file's schema cannot be read.
            if (kind == CreateHead::Index || !t.at(i + 3).isName())
                return head;
            table = t.at(i + 3).text;
            last = i + 3;
        }
    }
    head.kind = kind;
    head.temporary = temporary;
    head.name = name;
    head.table = table;
    // endOf(last) is valid because every token up to last has been read.
    head.bodyStart = t.endOf(last);
    return head;
}

namespace {

QString objectPhrase(const CreateHead &h)
{
    switch (h.kind) {
    // Names are inserted as they stand, without quotes.
    case CreateHead::Table: return QStringLiteral("die Tabelle %1").arg(h.name);
    case CreateHead::VirtualTable: return QStringLiteral("die virtuelle Tabelle %1").arg(h.name);
    case CreateHead::Index:
        return QStringLiteral("den Index %1 der Tabelle %2").arg(h.name, h.table);
    case CreateHead::View: return QStringLiteral("die Sicht %1").arg(h.name);
    case CreateHead::Trigger: return QStringLiteral("den Trigger %1").arg(h.name);
    default: return h.name;
    }
}

// One row of sqlite_master as read. An empty sql is a row without a text, which schemaRowFaults
// handles apart from the rest.
struct MasterRow {
    qint64 rowid;
    QString type;
    QString name;
    QString table;
    QString sql;

    // What the row says it holds.
    QString phrase() const
    {
        QString kind;
        if (type == u"table")
            kind = QStringLiteral("Tabelle");
        else if (type == u"index")
            kind = QStringLiteral("Index");
        else if (type == u"view")
            kind = QStringLiteral("Sicht");
        else if (type == u"trigger")
            kind = QStringLiteral("Trigger");
        else
            kind = QStringLiteral("Eintrag der Art \"%1\"").arg(type);
        QString p = kind + QLatin1Char(' ') + name;
        // The table is named only when tbl_name differs from name under SQLite's comparison.
        if (!sameName(name, table))
            p += QStringLiteral(" der Tabelle ") + table;
        return p;
    }
};

// The indexes SQLite keeps for the keys of a table (they have no text of their own).
QSet<QString> keyIndexes(Connection &c, const QString &table)
{
    QSet<QString> names;
    Statement st(c, QStringLiteral("PRAGMA main.index_list(%1)").arg(quoteIdent(table)));
    while (st.step())
        if (st.columnCount() > 3 && st.column(3).toString() != u"c")
            names.insert(st.column(1).toString());
    return names;
}

} // namespace

QVector<SchemaRowFault> schemaRowFaults(Connection &c)
{
    QVector<MasterRow> rows;
    {
        Statement st(c, QStringLiteral("SELECT rowid, type, name, tbl_name, sql FROM "
                                       "main.sqlite_master ORDER BY rowid"));
        while (st.step())
            rows.push_back({st.columnInt64(0), st.column(1).toString(), st.column(2).toString(),
                            st.column(3).toString(), st.column(4).toString()});
    }
    QVector<SchemaRowFault> faults;
    // Caches each table's key index names, keyed in lower case, so index_list runs once per table.
    QHash<QString, QSet<QString>> keysOf;
    // Names of textless rows already accepted as key indexes.
    QSet<QString> textless;
    for (const MasterRow &r : rows) {
        SchemaRowFault f;
        f.rowid = r.rowid;
        if (r.sql.isEmpty()) {
            // SQLite makes nothing of a row without a text but takes its page for the key index
            // of that name, the last row of a name winning: only one row per key index may stand.
            bool fits = r.type == u"index" && r.name.startsWith(QLatin1String("sqlite_autoindex_"))
                        && !textless.contains(r.name);
            if (fits) {
                auto it = keysOf.find(r.table.toLower());
                if (it == keysOf.end())
                    it = keysOf.insert(r.table.toLower(), keyIndexes(c, r.table));
                fits = it->contains(r.name);
            }
            if (fits) {
                textless.insert(r.name);
                continue;
            }
            // A second row of a key index's name cannot be told from the first: it stays, and
            // the file is refused.
            f.mend = textless.contains(r.name) ? SchemaRowFault::Keep : SchemaRowFault::Drop;
            f.message =
                f.mend == SchemaRowFault::Keep
                    ? QStringLiteral("Die Datenbank enthält den Eintrag %1 mehrfach.")
                          .arg(r.phrase())
                    : QStringLiteral("Die Datenbank enthält einen Eintrag ohne Anweisung (%1), "
                                     "der zu keiner Tabelle gehört.")
                          .arg(r.phrase());
            faults.push_back(f);
            continue;
        }
        f.head = parseCreateHead(r.sql);
        // A qualified name or an unreadable text is Keep, which makes mendSchemaRows refuse the
        // whole file.
        if (f.head.kind == CreateHead::Unreadable || !f.head.schema.isEmpty()) {
            f.mend = SchemaRowFault::Keep;
            f.message = QStringLiteral("Die Anweisung des Eintrags %1 in der Datenbank kann nicht "
                                       "gelesen werden.")
                            .arg(r.phrase());
            faults.push_back(f);
            continue;
        }
        const bool agrees = r.type == f.head.type() && sameName(r.name, f.head.name)
                            && sameName(r.table, f.head.table);
        // Triggers and views are dropped whether or not the row agrees; agreement changes only the
        // message.
        if (f.head.kind == CreateHead::Trigger || f.head.kind == CreateHead::View) {
            // The program makes neither; either would run unseen inside every change or read.
            f.mend = SchemaRowFault::Drop;
            f.message =
                agrees ? QStringLiteral("Die Datenbank enthält %1, nicht von diesem Programm "
                                        "angelegt.")
                             .arg(objectPhrase(f.head))
                       : QStringLiteral("Die Datenbank enthält %1, eingetragen als %2, nicht von "
                                        "diesem Programm angelegt.")
                             .arg(objectPhrase(f.head), r.phrase());
            faults.push_back(f);
        } else if (!agrees) {
            f.mend = SchemaRowFault::Relabel;
            f.message = QStringLiteral("Die Datenbank enthält %1, eingetragen als %2: der Eintrag "
                                       "passt nicht zu seiner Anweisung.")
                            .arg(objectPhrase(f.head), r.phrase());
            faults.push_back(f);
        }
    }
    return faults;
}

QStringList schemaRowFaultMessages(Connection &c)
{
    QStringList messages;
    for (const SchemaRowFault &f : schemaRowFaults(c))
        messages << f.message;
    return messages;
}

QStringList virtualTableMessages(Connection &c)
{
    // Every row as the engine builds it from its text, whatever kind the row says it is.
    QStringList virtuals;
    QStringList tables;
    {
        Statement st(c, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE sql IS NOT NULL "
                                       "ORDER BY rowid"));
        while (st.step()) {
            const CreateHead head = parseCreateHead(st.column(0).toString());
            if (head.kind == CreateHead::VirtualTable)
                virtuals << head.name;
            else if (head.kind == CreateHead::Table)
                tables << head.name;
        }
    }
    QStringList messages;
    for (const QString &v : std::as_const(virtuals)) {
        messages << QStringLiteral("Die Datenbank enthält die virtuelle Tabelle %1, die nicht von "
                                   "diesem Programm stammt.")
                        .arg(v);
        // Example: for virtual table docs, tables docs_content and docs_segdir are reported, but a
        // table named exactly "docs_" is not, since it must be longer than the prefix.
        const QString prefix = v + QLatin1Char('_');
        for (const QString &t : std::as_const(tables))
            if (t.size() > prefix.size() && sameName(t.left(prefix.size()), prefix))
                messages << QStringLiteral("Die Datenbank enthält die Tabelle %1, in der die "
                                           "virtuelle Tabelle %2 ihre Daten ablegt.")
                                .arg(t, v);
    }
    return messages;
}

QVector<ComputedIndex> computedIndexes(Connection &c)
{
    QVector<ComputedIndex> indexes;
    {
        Statement st(c, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'index' "
                                       "AND sql IS NOT NULL ORDER BY rowid"));
        while (st.step()) {
            const CreateHead head = parseCreateHead(st.column(0).toString());
            if (head.kind == CreateHead::Index)
                indexes.push_back({head.name, head.table});
        }
    }
    QVector<ComputedIndex> computed;
    QHash<QString, QSet<QString>> partialOf; // by table, in lower case
    for (const ComputedIndex &ix : std::as_const(indexes)) {
        auto partial = partialOf.find(ix.table.toLower());
        if (partial == partialOf.end()) {
            partial = partialOf.insert(ix.table.toLower(), {});
            // Column 4 of index_list is the partial flag; each table is asked once, and its
            // partial index names are kept in lower case.
            Statement st(c, QStringLiteral("PRAGMA main.index_list(%1)").arg(quoteIdent(ix.table)));
            while (st.step())
                if (st.columnCount() > 4 && st.column(4).toLongLong() != 0)
                    partial->insert(st.column(1).toString().toLower());
        }
        bool isComputed = partial->contains(ix.name.toLower());
        // A key column of an expression is numbered -2, the row id every index carries -1.
        Statement st(c, QStringLiteral("PRAGMA main.index_xinfo(%1)").arg(quoteIdent(ix.name)));
        // Stops at the first expression column, and reads no columns at all for an index already
        // known to be partial.
        while (!isComputed && st.step())
            isComputed = st.column(1).toLongLong() == -2;
        if (isComputed)
            computed.push_back(ix);
    }
    return computed;
}

int dropComputedIndexes(Connection &c)
{
    const QVector<ComputedIndex> computed = computedIndexes(c);
    // With nothing to drop, no transaction is opened.
    if (computed.isEmpty())
        return 0;
    Transaction tr(c, TransactionMode::Immediate);
    for (const ComputedIndex &ix : computed)
        c.exec(QStringLiteral("DROP INDEX main.%1").arg(quoteIdent(ix.name)));
    tr.commit();
    return int(computed.size());
}

int mendSchemaRows(Connection &c)
{
    // The faults are computed, and any Keep refuses the file, before the transaction opens, so a
    // refused file is not written to.
    const QVector<SchemaRowFault> faults = schemaRowFaults(c);
    if (faults.isEmpty())
        return 0;
    for (const SchemaRowFault &f : faults)
        if (f.mend == SchemaRowFault::Keep)
            throw Error(f.message, NotADatabase);
    Transaction tr(c, TransactionMode::Immediate);
    // Rows of sqlite_master can only be deleted or updated while writable_schema is on.
    c.exec(QStringLiteral("PRAGMA writable_schema = 1"));
    try {
        Statement drop(c, QStringLiteral("DELETE FROM main.sqlite_master WHERE rowid = ?"));
        Statement relabel(c, QStringLiteral("UPDATE main.sqlite_master SET type = ?, name = ?, "
                                            "tbl_name = ? WHERE rowid = ?"));
        for (const SchemaRowFault &f : faults) {
            if (f.mend == SchemaRowFault::Drop) {
                drop.bindInt64(1, f.rowid);
                drop.execute();
            } else {
                // The row takes the text's type, so a virtual table's row becomes "table".
                relabel.bind(1, f.head.type());
                relabel.bind(2, f.head.name);
                relabel.bind(3, f.head.table);
                relabel.bindInt64(4, f.rowid);
                relabel.execute();
            }
        }
        // Other connections keep the schema they read until its version moves on.
        const qint64 version = c.scalar(QStringLiteral("PRAGMA main.schema_version")).toLongLong();
        c.exec(QStringLiteral("PRAGMA main.schema_version = %1").arg(version + 1));
    } catch (...) {
        // writable_schema is switched off before the error goes on; the transaction is left
        // uncommitted.
        c.exec(QStringLiteral("PRAGMA writable_schema = 0"));
        throw;
    }
    c.exec(QStringLiteral("PRAGMA writable_schema = 0"));
    tr.commit();
    c.invalidateSchema();
    // Counts every fault mended, both dropped and relabelled rows.
    return int(faults.size());
}

} // namespace db
