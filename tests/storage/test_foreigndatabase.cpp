// The opener of SQLite files of other programs: every kind of file an import may be handed,
// refused with the import's own message or opened for reading only, the password asked for
// once, and the file looked at once before it is opened.

#include "platform/db/FileProbe.h"
#include "storage/ForeignDatabase.h"
#include "platform/db/Statement.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/HostileSchema.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QString Refusal = QStringLiteral("Die Datei \"fremd.db\" ist nicht zu gebrauchen.");
const QString Opened = QStringLiteral("geöffnet");
const QString Cancelled = QStringLiteral("abgebrochen");

// Opens and closes of one file by anyone in this process. Closes are watched as well, since
// inotify merges an event with an identical one still unread right before it: each open comes
// with its close, and no two opens stand side by side.
class FileOpens {
public:
    explicit FileOpens(const QString &file) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0
            && inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE)
                   < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileOpens()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    // The opens since the last call.
    int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                opens += (e->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return opens;
    }

private:
    int m_fd;
};

ForeignFileRules testRules(bool mayBeEncrypted)
{
    ForeignFileRules s;
    s.maxBytes = 1024 * 1024;
    s.mayBeEncrypted = mayBeEncrypted;
    s.tables = {{QStringLiteral("Schueler"), {QStringLiteral("name"), QStringLiteral("VORNAME")}}};
    s.refusal = Refusal;
    return s;
}

// An SQLite file of the given statements, encrypted when a key is given.
void makeDatabase(const QString &path, const QString &sql, const QString &key = QString())
{
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(path, o);
    c.exec(sql);
}

const QString Pupils = QStringLiteral(
    "CREATE TABLE Schueler (Name TEXT, Vorname TEXT); INSERT INTO Schueler VALUES ('Wolf', 'Eva');");

} // namespace

class TestForeignDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOrRefuses_data();
    void opensOrRefuses();
    void encryptedFileIsLookedAtOnce();
    void disguisedSchemaRefused_data();
    void disguisedSchemaRefused();
    void virtualTablesRefused_data();
    void virtualTablesRefused();
    void readsAreBoundByTheFile_data();
    void readsAreBoundByTheFile();
};

void TestForeignDatabase::opensOrRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("mayBeEncrypted");
    QTest::addColumn<QVariant>("answer"); // the password typed; a null one cancels
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QString>("outcome"); // Opened, Cancelled, or the message thrown
    QTest::newRow("plain with the table") << "plain" << true << QVariant() << 0 << Opened;
    QTest::newRow("missing table") << "notable" << true << QVariant() << 0 << Refusal;
    QTest::newRow("missing column") << "nocolumn" << true << QVariant() << 0 << Refusal;
    QTest::newRow("encrypted, right password")
        << "encrypted" << true << QVariant(QStringLiteral("geheim")) << 1 << Opened;
    QTest::newRow("encrypted, wrong password")
        << "encrypted" << true << QVariant(QStringLiteral("falsch")) << 1 << Refusal;
    QTest::newRow("encrypted, cancelled") << "encrypted" << true << QVariant() << 1 << Cancelled;
    QTest::newRow("encrypted where the import takes none")
        << "encrypted" << false << QVariant() << 0 << Refusal;
    QTest::newRow("not a database") << "text" << true << QVariant() << 0 << Refusal;
    QTest::newRow("empty file") << "empty" << true << QVariant() << 0 << Refusal;
    QTest::newRow("damaged header") << "header" << true << QVariant() << 0 << Refusal;
    QTest::newRow("missing file") << "missing" << true << QVariant() << 0
                                  << QStringLiteral(
                                         "Die Datei \"fremd.db\" kann nicht geöffnet werden.");
}

void TestForeignDatabase::opensOrRefuses()
{
    QFETCH(QString, kind);
    QFETCH(bool, mayBeEncrypted);
    QFETCH(QVariant, answer);
    QFETCH(int, prompts);
    QFETCH(QString, outcome);
    testsupport::BrokenFiles broken;
    const QString file = broken.dir() + QStringLiteral("fremd.db");
    if (kind == u"plain")
        makeDatabase(file, Pupils);
    else if (kind == u"notable")
        makeDatabase(file, QStringLiteral("CREATE TABLE Lehrer (Name TEXT, Vorname TEXT)"));
    else if (kind == u"nocolumn")
        makeDatabase(file,
                     QStringLiteral("CREATE TABLE Schueler (Name TEXT, Geburtsjahr INTEGER)"));
    else if (kind == u"encrypted")
        makeDatabase(file, Pupils, QStringLiteral("geheim"));
    else if (kind == u"text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name;Vorname\nWolf;Eva\n");
    } else if (kind == u"empty")
        broken.make(QStringLiteral("fremd.db"), testsupport::Damage::Empty);
    else if (kind == u"header") {
        makeDatabase(file + QStringLiteral(".gut"), Pupils);
        broken.from(file + QStringLiteral(".gut"), testsupport::Damage::WrongHeader,
                    QStringLiteral("fremd.db"));
    }
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    testsupport::ScriptedUi ui;
    ui.answer(answer);

    db::Connection c;
    QString result;
    try {
        result = OpenForeignDatabase(c, file, testRules(mayBeEncrypted)) ? Opened : Cancelled;
    } catch (const platform::Error &e) {
        result = e.message();
    }
    QCOMPARE(result, outcome);
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), prompts);
    if (prompts)
        QCOMPARE(ui.last(QStringLiteral("password"))->password.database, file);
    if (outcome == Opened) {
        QCOMPARE(c.scalar(QStringLiteral("SELECT Vorname FROM Schueler")).toString(),
                 QStringLiteral("Eva"));
        QVERIFY_THROWS_EXCEPTION(db::Error, c.exec(QStringLiteral("DELETE FROM Schueler")));
        c.close();
    }
    QCOMPARE(QFile::exists(file), kind != u"missing");
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
}

// The prompt asks only: the one look at the file before the password and the open after it are
// all that touch the file, as many opens as a probe and an open of their own take.
void TestForeignDatabase::encryptedFileIsLookedAtOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fremd.db"));
    makeDatabase(file, Pupils, QStringLiteral("geheim"));
    FileOpens opens(file);
    QVERIFY(opens.watching());
    {
        QCOMPARE(db::probeFile(file), db::FileKind::Encrypted);
        db::Connection c;
        db::OpenOptions o;
        o.readOnly = true;
        o.create = false;
        o.key = QStringLiteral("geheim");
        c.open(file, o);
    }
    const int oneLookAndOneOpen = opens.take();
    QVERIFY(oneLookAndOneOpen > 0);

    testsupport::ScriptedUi ui;
    ui.answer(QStringLiteral("geheim"));
    db::Connection c;
    QVERIFY(OpenForeignDatabase(c, file, testRules(true)));
    c.close();
    QCOMPARE(opens.take(), oneLookAndOneOpen);
}

void TestForeignDatabase::disguisedSchemaRefused_data()
{
    testsupport::HostileSchema::addRows(testsupport::HostileSchema::Disguises
                                        | testsupport::HostileSchema::Crashes);
}

// A competition file taken for an import of its participants: refused before any table is read
// when a row of its schema disguises what the engine builds, the object named, or when the engine
// dies on its schema, that named.
void TestForeignDatabase::disguisedSchemaRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString file =
        testsupport::HostileSchema::write(dir.filePath(QStringLiteral("Fremd")), sql, edit);
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    ForeignFileRules rules = testRules(false);
    rules.maxBytes = 64 * 1024 * 1024;
    rules.tables = {{WettkampfdatenTable, {QStringLiteral("Name"), QStringLiteral("Vorname")}}};
    db::Connection c;
    QString result = Opened;
    try {
        OpenForeignDatabase(c, file, rules);
    } catch (const platform::Error &e) {
        result = e.message();
    }
    QVERIFY2(result.startsWith(Refusal + QLatin1Char(' ')) && result.contains(named),
             qPrintable(result));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
}

void TestForeignDatabase::virtualTablesRefused_data()
{
    testsupport::HostileSchema::addVirtualRows(QStringLiteral("Schueler"));
}

// A file whose tables include a virtual one is refused before any table is read, the virtual
// table named: a module of the engine would walk what the file says in place of rows.
void TestForeignDatabase::virtualTablesRefused()
{
    QFETCH(testsupport::HostileSchema::Virtual, virtualKind);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fremd.db"));
    testsupport::HostileSchema::writeVirtual(file, virtualKind, QStringLiteral("Schueler"),
                                             {QStringLiteral("Name"), QStringLiteral("Vorname")});
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    db::Connection c;
    QString result = Opened;
    try {
        OpenForeignDatabase(c, file, testRules(false));
    } catch (const platform::Error &e) {
        result = e.message();
    }
    QCOMPARE(result, Refusal + QStringLiteral(" Die Datenbank enthält die virtuelle Tabelle ")
                         + named + QStringLiteral(", die nicht von diesem Programm stammt."));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
}

void TestForeignDatabase::readsAreBoundByTheFile_data()
{
    QTest::addColumn<int>("pupils");
    QTest::addColumn<bool>("filled"); // every column holds a value; else each row is empty
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows"); // what the read yields; -1: it is stopped
    const QString every = QStringLiteral("SELECT Name, Vorname, Geschlecht, Strasse, PLZ, Ort, "
                                         "Telefon, EMail, Geburtsdatum FROM Schueler");
    QTest::newRow("ten thousand pupils read whole") << 10000 << true << every << 10000;
    // The most rows a file of its size holds, each read with every column.
    QTest::newRow("ten thousand empty rows read whole") << 10000 << false << every << 10000;
    QTest::newRow("a query far beyond what the file holds")
        << 1 << true
        << "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 20000000) "
           "SELECT x FROM n WHERE x = 20000000"
        << -1;
}

// The engine's work on a foreign file is bound by the file's size: a read of every row of the
// largest file an import meets goes through, a read that works far beyond what the file holds
// stops with a message naming the file.
void TestForeignDatabase::readsAreBoundByTheFile()
{
    QFETCH(int, pupils);
    QFETCH(bool, filled);
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fremd.db"));
    {
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("CREATE TABLE Schueler (Name TEXT, Vorname TEXT, Geschlecht TEXT, "
                              "Strasse TEXT, PLZ TEXT, Ort TEXT, Telefon TEXT, EMail TEXT, "
                              "Geburtsdatum TEXT)"));
        db::Transaction tr(c);
        db::Statement insert(c, QStringLiteral("INSERT INTO Schueler VALUES (?, ?, ?, ?, ?, ?, "
                                               "?, ?, ?)"));
        for (int i = 0; i < pupils; ++i) {
            if (filled) {
                const QStringList values = {QStringLiteral("Name %1").arg(i),
                                            QStringLiteral("Vorname"),
                                            QStringLiteral("W"),
                                            QStringLiteral("Seestraße %1").arg(i % 100),
                                            QStringLiteral("12345"),
                                            QStringLiteral("Seeheim"),
                                            QStringLiteral("0123 %1").arg(i),
                                            QStringLiteral("n%1@example.org").arg(i),
                                            QStringLiteral("2012-05-03")};
                for (int k = 0; k < values.size(); ++k)
                    insert.bind(k + 1, values.at(k));
            }
            insert.execute();
        }
        tr.commit();
    }
    ForeignFileRules rules = testRules(false);
    rules.maxBytes = 64 * 1024 * 1024;
    db::Connection c;
    QVERIFY(OpenForeignDatabase(c, file, rules));
    QString result;
    int read = 0;
    try {
        db::Statement st(c, sql);
        while (st.step())
            ++read;
    } catch (const platform::Error &e) {
        result = e.message();
    }
    if (rows >= 0) {
        QCOMPARE(result, QString());
        QCOMPARE(read, rows);
    } else {
        QCOMPARE(result, QStringLiteral("Das Lesen der Datei \"fremd.db\" verlangt dem "
                                        "Datenbankprogramm weit mehr Arbeit ab, als eine Datei "
                                        "ihrer Größe verlangen kann; es wurde abgebrochen, und "
                                        "die Datei wird nicht eingelesen."));
    }
}

PISTO_TEST_MAIN(TestForeignDatabase)
#include "test_foreigndatabase.moc"
