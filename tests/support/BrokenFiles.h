#pragma once
// Damaged files for tests of everything that opens a file a user can pick: one kind per way a
// file arrives broken. Made from a good file, or from nothing, in a temporary folder that goes
// with the fixture.
//
//   void opensDamaged_data() { testsupport::BrokenFiles::addRows(); }
//   void opensDamaged()
//   {
//       QFETCH(testsupport::Damage, damage);
//       testsupport::BrokenFiles broken;
//       const QString file = broken.from(goodFile, damage);
//       ... open it: refused with a German message, the file left as it was
//   }

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

enum class Damage {
    Empty,       // no byte at all
    Truncated,   // the first half of the good file
    WrongHeader, // the good file with its first 16 bytes changed (every byte differs)
    RandomBytes, // as long as the good file, filled with random bytes (the same on every run)
};

// Names that are no regular file, though a file dialog may hand them over: a symbolic link to
// /dev/zero (bytes without end), a FIFO (an open for reading waits for a writer that never
// comes), a folder.
enum class Special { LinkToDevZero, Fifo, Folder };

// SQLite files of another program whose table yields more rows than the file holds: a view over
// an endless recursive query in a schema row that says it is a table (a few KB that an import
// would read until the memory is gone), and a table whose rows lie in the write-ahead log beside
// the file, which SQLite reads along with it.
enum class Endless { ViewAsTable, RowsBesideTheFile };

class BrokenFiles {
public:
    BrokenFiles();
    BrokenFiles(const BrokenFiles &) = delete;
    BrokenFiles &operator=(const BrokenFiles &) = delete;

    // Every kind, and its row name for a test table.
    static QList<Damage> all();
    static QString name(Damage damage);
    // Adds the column "damage" and one row per kind to the current test's data table.
    static void addRows(const QList<Damage> &kinds = all());

    // The damaged form of good's bytes.
    static QByteArray damaged(const QByteArray &good, Damage damage);

    // A damaged copy of goodFile in the temporary folder, named fileName (empty: goodFile's
    // own name); its path. Fails the test when goodFile cannot be read.
    QString from(const QString &goodFile, Damage damage, const QString &fileName = QString());
    // A damaged file made from nothing: Empty, or size random bytes (the other kinds need a
    // good file to damage); its path.
    QString make(const QString &fileName, Damage damage, qint64 size = 4096);

    // Every special kind, its row name, and one row per kind in the column "special".
    static QList<Special> allSpecial();
    static QString name(Special kind);
    static void addSpecialRows();
    // A special name fileName in the temporary folder; its path.
    QString special(const QString &fileName, Special kind);
    // A symbolic link fileName in the temporary folder to target; its path.
    QString linkTo(const QString &fileName, const QString &target);

    // A SHA-256 of the file's bytes (empty when it cannot be read): "left as it was".
    static QByteArray hashOf(const QString &file);
    // Damages page `page` (0-based) of an SQLite file in place, as a few bad sectors would: the
    // first bytes of the page's b-tree header become 0xFF. The file's change counter moves on,
    // so that a connection that has the file open reads the damaged page again.
    static void breakPage(const QString &file, qint64 page);
    // Damages a page of the club index (ixVerein) of a competition file that only the club
    // index holds: opening reads nothing of it, only a check of the whole file finds it. The
    // last participant's club becomes "KAPUTTVEREIN" for that.
    static void breakClubIndexPage(const QString &competitionFile);
    // Flips one byte in each of `rows` participant rows of a plain competition file, spread over
    // its pages, as a few bad bytes on a disk would: the last column's type in the row's header
    // names a text longer than the row holds. A page check (quick_check) still finds every page
    // whole, but those rows can no longer be read. Returns how many rows were damaged.
    static int breakRecords(const QString &competitionFile, int rows);
    // Damages the page of a plain SQLite file's table that holds the row of that row id, as
    // breakPage does: every row of that page is lost, and a table of one page with it.
    static void breakPageOfRow(const QString &file, const QString &table, qint64 rowid);
    // Damages the row of that row id of a plain SQLite file's table as breakRecords does: every
    // page stays whole, the row can no longer be read whole.
    static void breakRow(const QString &file, const QString &table, qint64 rowid);
    // The page size of an SQLite file from its header; 0 when it has none.
    static int pageSize(const QString &file);

    // Every endless kind, its row name, and one row per kind in the column "endless".
    static QList<Endless> allEndless();
    static QString name(Endless kind);
    static void addEndlessRows();
    // An SQLite file fileName in the temporary folder made by `sql`, with the table `table` of
    // the given columns of that kind (every column a text); its path. `rows` rows lie beside the
    // file (RowsBesideTheFile).
    QString endless(const QString &fileName, Endless kind, const QString &table,
                    const QStringList &columns, const QString &sql = QString(), int rows = 5000);

    // The temporary folder, with "/".
    QString dir() const;

private:
    QString write(const QString &fileName, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::Damage)
Q_DECLARE_METATYPE(testsupport::Special)
Q_DECLARE_METATYPE(testsupport::Endless)
