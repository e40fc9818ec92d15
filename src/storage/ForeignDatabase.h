#pragma once
// Opening an SQLite file of another program that the user picked for an import: an exchange
// file, a registration file, a text-module collection. Such a file is hostile until checked: it
// may be empty, cut off, damaged, no database at all, encrypted, or lack what the import reads.
// It is looked at once before SQLite sees it, its password is asked for once, and it is opened
// for reading only, so that nothing of it is created or changed.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// A table the import reads, with the columns it needs (compared without regard to case).
struct ForeignTable {
    QString name;
    QStringList columns;
};

// What an import asks of its file.
struct ForeignFileRules {
    // Larger files are refused before they are opened (os::checkImportFile).
    qint64 maxBytes = 0;
    // Whether an encrypted file is opened with the password the user gives; otherwise it is
    // refused without a question.
    bool mayBeEncrypted = false;
    // Each of these must be there with every column it lists.
    QList<ForeignTable> tables;
    // The import's own message for a file it cannot use, whatever the reason.
    QString refusal;
};

// Opens fileName on the connection for reading only, never creating it. False when the user
// cancelled the password prompt. A name that is no regular file
// or too large throws os::checkImportFile's message; every other file the import cannot use (a
// missing or empty one, a damaged one, no database, a wrong password, a table or a column
// missing) throws platform::Error with rules.refusal. A file whose schema rows disagree with
// their texts, or that holds a trigger, a view or a virtual table (db::schemaRowFaults,
// db::virtualTableMessages), is refused the same way, its first such object named after the
// refusal; so is a file whose schema the engine dies on, with the reason after the refusal.
// The engine's work on the connection is bound by the file's size, far above what reading every
// row of a real file takes: a statement that runs past it throws db::Error naming the file (see
// ForeignReadRefusal).
bool OpenForeignDatabase(db::Connection &connection, const QString &fileName,
                         const ForeignFileRules &rules);

// What an import says of a failure while it reads a file OpenForeignDatabase opened: the bound on
// the engine's work names the file and itself; any other failure is the import's own refusal.
platform::Error ForeignReadRefusal(const db::Error &error, const QString &refusal);

// What an import reads from a foreign database file is bounded by the file's size: every row of a
// table takes a few bytes of a page, so a file cannot hold more rows than a quarter of its bytes.
// A file that yields more is read no further.
class ForeignRowBound {
public:
    explicit ForeignRowBound(const QString &fileName);
    // The most rows the file can hold.
    qint64 limit() const { return m_limit; }
    // Counts rows read from the file; throws platform::Error naming the file once they are
    // more than it can hold.
    void count(qint64 rows = 1);

private:
    QString m_fileName;
    qint64 m_limit;
    qint64 m_read = 0;
};
