#pragma once
// The schema of an SQLite file read the way the engine reads it. SQLite builds each object of a
// file from the CREATE text of its row in sqlite_master alone; the row's type, name and tbl_name
// beside it are only what the file says of it, and a file edited with writable_schema can make
// the two disagree: a trigger in a row of type 'index' runs unseen, a table sits under another
// table's name. Every question about what a file holds is answered from the texts here, and a
// file whose rows and texts disagree is refused before anything of it runs.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

// SQL text as SQLite's tokenizer splits it, without running anything.
namespace sqltext {

struct Token {
    enum Kind { Word, Quoted, Number, String, Punct, Comment };
    Kind kind;
    QString text; // a quoted name or string without its quotes, doubled quotes made single
    // The token as definitions are compared: keywords in capitals, quoted texts marked.
    QString normal() const;
    bool is(const char *word) const; // a bare word, without regard to case
    bool isPunct(char c) const;
    // What SQLite takes for a name: a bare word, or a text in "", [], `` or ''.
    bool isName() const { return kind == Word || kind == Quoted || kind == String; }
};

// Reads the tokens of a text one after another, so that a caller who needs the first few of a
// long text reads no further.
class Lexer {
public:
    explicit Lexer(const QString &sql) : m_sql(sql) {}
    // The next token; false at the end of the text.
    bool next(Token &token);
    // Where the text goes on after the last token read.
    int position() const { return m_pos; }

private:
    QString quoted(QChar close);
    const QString &m_sql;
    int m_pos = 0;
};

QVector<Token> tokenize(const QString &sql);

// The statements of a script of plain statements (no trigger, whose body holds ";" of its own),
// each without its ";" and trimmed; a ";" inside quotes or a comment ends none. Empty statements
// are left out.
QStringList statements(const QString &script);

} // namespace sqltext

// SQLite's comparison of names: ASCII letters without regard to case, every other character as
// it is.
bool sameName(const QString &a, const QString &b);

// The object a CREATE text makes, read from the text's head as SQLite reads it:
// CREATE [TEMP|TEMPORARY] [UNIQUE] {TABLE|INDEX|VIEW|TRIGGER|VIRTUAL TABLE} [IF NOT EXISTS]
// [schema.]name, and for an index the table after ON, for a trigger the [schema.]table after ON;
// comments and blanks may stand between any two words. SQLite records a trigger's table without
// the schema it names (a trigger of the main file acts on a table of the main file), and reads
// no schema before an index's table: such an index is unreadable, as the engine finds it.
struct CreateHead {
    enum Kind { Unreadable, Table, VirtualTable, Index, View, Trigger };
    Kind kind = Unreadable;
    bool temporary = false; // TEMP or TEMPORARY
    QString schema;         // the name's qualifier; empty without one
    QString name;
    QString table; // what SQLite keeps as tbl_name: the table of an index or trigger, else name
    // Where the text goes on after the head: after the name of a table, view or virtual table,
    // after the table of an index or trigger; -1 for an unreadable head.
    int bodyStart = -1;
    // The type SQLite writes for the kind ("table", "index", "view", "trigger").
    QString type() const;
};
CreateHead parseCreateHead(const QString &sql);

// A row of the file's schema that the file may not keep as it is.
struct SchemaRowFault {
    enum Mend {
        Relabel, // a table or index: the row takes the kind and names of its text, with its rows
        Drop,    // a trigger or view, or a row without a text that no table keeps: it goes
        Keep,    // a text that cannot be read: left for the caller to refuse
    };
    qint64 rowid = 0;
    Mend mend = Keep;
    CreateHead head; // what the text makes
    QString message; // one German sentence naming the object
};

// Every row of the file's main schema whose type, name or tbl_name disagree with its CREATE text
// (names compared as SQLite compares them), every trigger and view whatever its row says, and
// every row without a text that is not the index SQLite keeps for a key of a table. Reads the
// rows and the key indexes only; nothing of the file runs. Empty when every row fits.
QVector<SchemaRowFault> schemaRowFaults(Connection &connection);

// The messages of schemaRowFaults; empty when every row fits.
QStringList schemaRowFaultMessages(Connection &connection);

// Every virtual table of the file's main schema, and every table named as SQLite's modules name
// the tables they keep a virtual table's contents in (name_ and more: an R*Tree's _node, _parent
// and _rowid, a full-text table's _content, _segments, _segdir, _docsize and _stat): one German
// sentence each, a virtual table before its tables. The engine hands each read of a virtual
// table to the module's own code, which walks what the file says (a crafted R*Tree walks empty
// nodes without end, a full-text table unpacks its cells with any function its text names).
// Read from the CREATE texts; nothing of the file runs. Empty when there is none.
QStringList virtualTableMessages(Connection &connection);

// An index the engine evaluates an expression for, for each row, whenever it builds, checks or
// changes it: an index over an expression, or one of only the rows its condition (WHERE) picks.
struct ComputedIndex {
    QString name;
    QString table;
};
// The computed indexes of the file's main schema, as the engine has read them; nothing of them
// is evaluated.
QVector<ComputedIndex> computedIndexes(Connection &connection);
// Drops them all, in one transaction; returns how many. The pages of an index are freed without
// a look at its expression; a damaged page among them throws db::Error and drops none.
int dropComputedIndexes(Connection &connection);

// Mends the rows schemaRowFaults finds, in one transaction: a row that disagrees with its table
// or index text takes the kind and names of the text, so that the file keeps every row of it;
// trigger and view rows and rows without a text that no table keeps go; the schema's version
// moves on, so that every other connection reads the schema anew. Throws db::Error when a row's
// text cannot be read. The connection itself keeps the schema it had read and must be opened
// again. Returns how many rows were mended.
int mendSchemaRows(Connection &connection);

} // namespace db
