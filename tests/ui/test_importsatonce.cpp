// Two instances of the program importing into one competition at the same moment, by each way
// the import menu offers: while this instance's import waits for the write lock, the other
// instance imports a file that shares most of its persons and lets go of the lock. Every person
// is then in the competition once, and the counts both imports say add up.
//
// The other instance is a child process: this test program started again with
// "--import <kind> <data folder> <competition> <file>". This instance meets the write lock held
// by a connection of the test; SQLite's busy handler tells when the import waits for it, and
// there the holder lets go and the child runs its import whole.

#include "competition/vlWettkampf.h"
#include "exchange/DataImportText.h"
#include "exchange/VLKDatenaustausch.h"
#include "exchange/fImportData.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Dbase.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fSchnelleingabeSchueler.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

const QString CompetitionName = QStringLiteral("Sportfest");

// Persons first to last: family name "Person<n>", given name "Vorname<n>", a girl born on
// 3 May 2012 in the club "TV Nord".
QString personName(int n)
{
    return QStringLiteral("Person%1").arg(n);
}
QString givenName(int n)
{
    return QStringLiteral("Vorname%1").arg(n);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The persons as the kind of import reads them, in a file of the folder; its path.
QString importFile(const QString &kind, const QString &folder, const QString &tag, int first,
                   int last)
{
    const QString base = folder + QLatin1Char('/') + tag;
    if (kind == u"text" || kind == u"quick entry") {
        // A text file, or the rows a user copies from a spreadsheet into the quick entry.
        const QString form = kind == u"text" ? QStringLiteral("%1;%2;W;2012;TV Nord\r\n")
                                             : QStringLiteral("%1\t%2\tw\t2012\tTV Nord\r\n");
        QString text;
        for (int n = first; n <= last; ++n)
            text += form.arg(personName(n), givenName(n));
        writeBytes(base + QStringLiteral(".txt"), text.toUtf8());
        return base + QStringLiteral(".txt");
    }
    if (kind == u"dBase") {
        formats::DbaseWriter w({{QStringLiteral("NAME"), 'C', 30},
                                {QStringLiteral("VORNAME"), 'C', 30},
                                {QStringLiteral("JAHRGANG"), 'N', 4},
                                {QStringLiteral("SEX"), 'C', 1},
                                {QStringLiteral("VEREIN"), 'C', 30}},
                               0x02);
        for (int n = first; n <= last; ++n)
            w.append({personName(n), givenName(n), 2012, QStringLiteral("W"),
                      QStringLiteral("TV Nord")});
        writeBytes(base + QStringLiteral(".dbf"), w.finish());
        return base + QStringLiteral(".dbf");
    }
    // An exchange file of a school program, or a file of online registrations.
    const bool exchange = kind == u"exchange file";
    const QString path = base + (exchange ? QStringLiteral(".vlkdat") : QStringLiteral(".db"));
    db::Connection c;
    c.open(path);
    c.begin();
    if (exchange) {
        c.exec(QStringLiteral(
            "CREATE TABLE Einstellungen (ID INTEGER PRIMARY KEY, Kategorie TEXT, Name TEXT, VS "
            "TEXT);CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name TEXT, Vorname TEXT, "
            "Geschlecht TEXT, Strasse TEXT, PLZ TEXT, Ort TEXT, Telefon TEXT, EMail TEXT, "
            "Geburtsdatum TEXT)"));
    } else {
        c.exec(QStringLiteral(
            "CREATE TABLE Anmeldungen (Name TEXT, Vorname TEXT, Geburtsjahr INTEGER, Geschlecht "
            "TEXT, EMail TEXT, Verein TEXT, S1 TEXT, S2 TEXT, S3 TEXT, S4 TEXT, Wettkampf TEXT)"));
    }
    for (int n = first; n <= last; ++n) {
        if (exchange)
            c.scalar(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Geschlecht, "
                                    "Geburtsdatum) VALUES (?, ?, 'W', '2012-05-03')"),
                     {personName(n), givenName(n)});
        else
            c.scalar(QStringLiteral("INSERT INTO Anmeldungen (Name, Vorname, Geburtsjahr, "
                                    "Geschlecht, Verein, Wettkampf) VALUES (?, ?, 2012, 'W', "
                                    "'TV Nord', 'Dreikampf')"),
                     {personName(n), givenName(n)});
    }
    c.commit();
    c.close();
    return path;
}

// Runs the import of the kind on the file as a user does, in the open competition; what the
// import said at its end (empty when it says nothing).
QString runImport(const QString &kind, const QString &file, testsupport::ScriptedUi &ui)
{
    ui.clear();
    if (kind == u"text") {
        ui.answers({int(ui::ResultOk), file});
        textimport::DBImportTeilnehmerTXT();
    } else if (kind == u"dBase") {
        testsupport::ModalDriver drv;
        drv.press(QStringLiteral("btnEinlesen")).press(QStringLiteral("btnSchliessen"));
        TfrmImportData w;
        w.ImportFileName = file;
        w.execute();
        if (!drv.finished())
            return QStringLiteral("<driver: %1>").arg(drv.error());
    } else if (kind == u"exchange file" || kind == u"registrations") {
        TdmVLKDatenaustausch module;
        if (kind == u"exchange file")
            module.ImportAustauschdatei(file);
        else
            module.ImportOnlineAnmeldungen(file);
    } else {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<cannot read %1>").arg(file);
        TfrmSchnelleingabeSchueler w;
        w.sg->setCurrentCell(0, 0);
        w.PasteText(QString::fromUtf8(f.readAll()));
        ui.answer(int(ui::ResultCustom1)); // "Übernehmen"
        w.Uebernehmen();
    }
    // The end: a message, or a task dialog after the questions the import asked.
    const testsupport::UiCall *end = nullptr;
    for (const testsupport::UiCall &c : ui.calls)
        if (c.kind == u"message" || c.kind == u"task")
            end = &c;
    if (!end || end->instruction == u"Teilnehmerdaten aus Textdatei einlesen"
        || end->instruction == u"Teilnehmerdaten übernehmen?")
        return QString();
    return end->kind == u"message" ? end->instruction : end->content;
}

// What the import of the kind says when it has inserted and updated so many participants.
QString countsSaid(const QString &kind, int inserted, int updated)
{
    if (kind == u"text" || kind == u"dBase")
        return QStringLiteral("Datenimport abgeschlossen:\r\n\r\n%1  Datensätze eingefügt\r\n%2  "
                              "Datensätze aktualisiert\r\n")
                   .arg(inserted)
                   .arg(updated)
               + (kind == u"dBase" ? QStringLiteral("0  unbrauchbare Datensätze ausgelassen\r\n")
                                   : QString());
    if (kind == u"quick entry")
        return QString(); // a take-over that stores every row says nothing
    return QStringLiteral("Aus der ausgewählten Datendatei wurden Teilnehmerdaten eingelesen."
                          "<br><br>%1 Teilnehmer wurden neu eingefügt<br>%2 Teilnehmer wurden "
                          "aktualsiert")
        .arg(inserted)
        .arg(updated);
}

// The other instance: opens the competition and imports the file, then prints what its import
// said.
int importAsOtherInstance(const QString &kind, const QString &dataDir, const QString &name,
                          const QString &file)
{
    testsupport::ScriptedUi ui; // a question would wait for an answer forever
    InitializeCompetitionModel();
    testsupport::DataFixture fx;
    Prog->SetDataDir(dataDir);
    if (!fx.open(name))
        return 2;
    const QString said = runImport(kind, file, ui);
    std::fputs(said.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// The moment this instance's import waits for the write lock: the connection holding it lets
// go, and the other instance imports its file whole.
struct OtherInstance {
    db::Connection *holder = nullptr;
    QStringList arguments;
    bool ran = false;
    int exitCode = -1;
    QString said;

    static int busy(void *self, int tries)
    {
        auto *o = static_cast<OtherInstance *>(self);
        if (!o->ran) {
            o->ran = true;
            o->holder->exec(QStringLiteral("ROLLBACK"));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), o->arguments);
            if (child.waitForFinished(300000) && child.exitStatus() == QProcess::NormalExit)
                o->exitCode = child.exitCode();
            o->said = QString::fromUtf8(child.readAllStandardOutput());
            return 1;
        }
        // The lock is free now; a few more tries cover a slow release.
        QThread::msleep(1);
        return tries < 2000 ? 1 : 0;
    }
};

int participants()
{
    return dmData->DataBase.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

// Persons that are in the competition more than once.
int personsTwice()
{
    return dmData->DataBase
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM wettkampfdaten GROUP BY "
                               "Name, Vorname HAVING COUNT(*) > 1)"))
        .toInt();
}

} // namespace

class TestImportsAtOnce : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InitializeCompetitionModel(); }
    void eachPersonOnce_data();
    void eachPersonOnce();
};

void TestImportsAtOnce::eachPersonOnce_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"text", "dBase", "exchange file", "registrations", "quick entry"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// This instance imports persons 1 to 40, the other persons 11 to 50 while this one waits: the
// competition ends with persons 1 to 50, each once. The other found no one (40 inserted), this
// one found the 30 the other had just stored (10 inserted, 30 updated).
void TestImportsAtOnce::eachPersonOnce()
{
    QFETCH(QString, kind);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(CompetitionName));
    QTemporaryDir dir;
    const QString mine = importFile(kind, dir.path(), QStringLiteral("hier"), 1, 40);
    const QString theirs = importFile(kind, dir.path(), QStringLiteral("dort"), 11, 50);

    db::Connection holder;
    holder.open(fx.competitionDir(CompetitionName) + WettkampfdatenFile);
    holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
    OtherInstance other;
    other.holder = &holder;
    other.arguments = {QStringLiteral("--import"), kind, fx.dataDir(), CompetitionName, theirs};
    sqlite3_busy_handler(dmData->DataBase.handle(), &OtherInstance::busy, &other);
    const QString said = runImport(kind, mine, ui);
    sqlite3_busy_timeout(dmData->DataBase.handle(), dmData->DataBase.busyTimeout());

    QVERIFY2(other.ran, "the import never waited for the write lock");
    QCOMPARE(other.exitCode, 0);
    QCOMPARE(other.said, countsSaid(kind, 40, 0));
    QCOMPARE(said, countsSaid(kind, 10, 30));
    QCOMPARE(personsTwice(), 0);
    QCOMPARE(participants(), 50);
}

int main(int argc, char **argv)
{
    QTemporaryDir pistoTestHome;
    testsupport::prepareTestEnvironment(pistoTestHome);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    if (argc == 6 && qstrcmp(argv[1], "--import") == 0)
        return importAsOtherInstance(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    TestImportsAtOnce tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_importsatonce.moc"
