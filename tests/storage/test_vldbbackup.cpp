// The data-backup dialog: a ZIP backup of "Sportfest 2025" and its restore over a changed
// competition with files of its own; archives the restore refuses with nothing written; a
// restore cancelled midway leaves the old competition as it was; an archive of several
// competitions names them all; the tabs for write-protected and missing folders; deleting,
// repairing, the password and the data-folder choice.

#include "frame/VLDirBackupZIP.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "platform/db/FileProbe.h"
#include "platform/widgets/PasswordDialogs.h"
#include "storage/Data.h"
#include "storage/VLDBBackup.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/Clock.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/HostileSchema.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using testsupport::ModalDriver;
using testsupport::ZipItem;

namespace {

const QString Name = QStringLiteral("Sportfest 2025");
const QString Code = QStringLiteral("VLK Pistomatikum");
const QString Unusable =
    QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten.");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray noise(int bytes, quint32 seed)
{
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(b.data()), bytes / 4);
    return b;
}

QStringList visibleTabs(const TfrmVLDBBackup &d)
{
    QStringList tabs;
    for (int i = 0; i < d.pcBackup->count(); ++i)
        if (d.pcBackup->isTabVisible(i))
            tabs << d.pcBackup->tabText(i);
    return tabs;
}

} // namespace

class TestVLDBBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backupAndRestoreOverAChangedCompetition();
    void restoreRefusesWithNothingWritten_data();
    void restoreRefusesWithNothingWritten();
    void restoreCancelledMidwayKeepsTheOldCompetition();
    void restoreOfSeveralCompetitionsNamesThemAll();
    void engineBackupGoesToTheEngineRestore();
    void tabsFollowWriteProtectionAndFolders_data();
    void tabsFollowWriteProtectionAndFolders();
    void deletingClearsTheCurrentCompetition();
    void repairRunsItsThreeSteps();
    void repairOfAFolderWithoutDatabase();
    void repairThatCannotMendOffersTheReadableRows_data();
    void repairThatCannotMendOffersTheReadableRows();
    void passwordSetThroughTheTab();
    void choosingAnotherDataFolder();
    void screens();

private:
    testsupport::FixedClock *m_clock = nullptr;
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

    // The competition as the data module leaves it for the dialog: created, closed.
    void makeCompetition()
    {
        QVERIFY(m_fx->openNew(Name));
        QVERIFY(dmData->DBClose());
        Prog->SetAFileName(Name);
    }
    // A dialog as execute() prepares it, without running it modally.
    std::unique_ptr<TfrmVLDBBackup> dialog(const QString &current = Name)
    {
        auto d = std::make_unique<TfrmVLDBBackup>();
        d->FDataBaseName = current;
        d->load();
        return d;
    }
    QString backupDir() const { return m_fx->dataDir() + QStringLiteral("Backup/"); }
};

void TestVLDBBackup::init()
{
    m_clock = new testsupport::FixedClock(2025, 7, 8, 14, 30);
    m_ui = new testsupport::ScriptedUi;
    m_fx = new testsupport::DataFixture;
    Prog->PBackupCode = Code;
    Prog->PBackupProgCode = QStringLiteral("PM_");
    // The data folder as the program settings give it: the dialog applies the choice on every
    // change of tab.
    Prog->DataDirCode = QStringLiteral("A");
    Prog->SetDataDirA(m_fx->dataDir());
}

void TestVLDBBackup::cleanup()
{
    delete m_fx;
    delete m_ui;
    delete m_clock;
    QVERIFY(ModalDriver::allDone());
}

void TestVLDBBackup::backupAndRestoreOverAChangedCompetition()
{
    makeCompetition();
    const QString folder = m_fx->competitionDir(Name);
    const QByteArray original = readAll(folder + WettkampfdatenFile);
    auto d = dialog();
    QCOMPARE(d->pcBackup->currentWidget(), d->tsSichern);
    QCOMPARE(d->lbDatenbank->text(), QStringLiteral("Datenbank:  ") + Name);

    const QString zipFile = backupDir() + QStringLiteral("PM_Sportfest 2025_20250708_1430.zip");
    m_ui->answer(zipFile);
    d->btnSichernClick();
    const testsupport::UiCall *save = m_ui->last(QStringLiteral("save"));
    QVERIFY(save);
    QCOMPARE(save->title, QStringLiteral("Sicherungsdatei speichern unter"));
    QCOMPARE(save->instruction, zipFile); // the proposal, in the backup folder
    const testsupport::UiCall *done = m_ui->last(QStringLiteral("task"));
    QVERIFY(done);
    QCOMPARE(done->instruction, QStringLiteral("Datensicherung durchgeführt"));
    QVERIFY2(
        done->content.endsWith(
            QStringLiteral("(Die Sicherungsdatei enthält %1 Einzeldateien)").arg(d->iZipFileCount)),
        qPrintable(done->content));
    QVERIFY(d->iZipFileCount > 5); // the table and the templates
    QCOMPARE(archive::ZipReader(zipFile).comment(), Code);

    // The competition changes afterwards and gains a file of its own.
    writeFile(folder + WettkampfdatenFile, "überschrieben");
    writeFile(folder + QStringLiteral("eigene Notiz.txt"), "bleibt");
    m_ui->clear();
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0).instruction,
             QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"));
    QVERIFY(tasks.at(0).content.contains(
        QStringLiteral("enthält die Datenbank mit dem Namen:<BR><BR><B>") + Name
        + QStringLiteral("</B>")));
    QCOMPARE(tasks.at(0).buttons, (QStringList{QStringLiteral("Datenbank wiederherstellen"),
                                               QStringLiteral("Abbrechen")}));
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Wiederherstellung durchgeführt"));
    QCOMPARE(readAll(folder + WettkampfdatenFile), original);
    QCOMPARE(readAll(folder + QStringLiteral("eigene Notiz.txt")), QByteArray("bleibt"));
    QCOMPARE(
        QDir(m_fx->dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{QStringLiteral("Backup"), Name}));
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::restoreRefusesWithNothingWritten_data()
{
    QTest::addColumn<QVector<ZipItem>>("items");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("instruction"); // of the refusal; empty: the plain message
    const ZipItem good{"Sportfest 2025/wettkampfdaten.dat", "alt"};
    QTest::newRow("zip slip") << QVector<ZipItem>{good,
                                                  {"Sportfest 2025/../../ausserhalb.txt", "böse"}}
                              << Code.toUtf8() << QString();
    QTest::newRow("zip slip with backslashes")
        << QVector<ZipItem>{good, {"Sportfest 2025\\..\\..\\ausserhalb.txt", "böse"}}
        << Code.toUtf8() << QString();
    QTest::newRow("absolute path")
        << QVector<ZipItem>{good, {"/tmp/pisto-absolut.txt", "böse"}} << Code.toUtf8() << QString();
    QTest::newRow("drive letter") << QVector<ZipItem>{good, {"C:\\Windows\\win.ini", "böse"}}
                                  << Code.toUtf8() << QString();
    QTest::newRow("first entry in no folder")
        << QVector<ZipItem>{{"wettkampfdaten.dat", "x"}, good} << Code.toUtf8() << QString();
    QTest::newRow("no archive") << QVector<ZipItem>{} << QByteArray() << QString();
    QTest::newRow("without the comment")
        << QVector<ZipItem>{good} << QByteArray() << QStringLiteral("Zurückholen nicht möglich");
    QTest::newRow("another program's comment") << QVector<ZipItem>{good} << QByteArray("VLKDaten")
                                               << QStringLiteral("Zurückholen nicht möglich");
}

void TestVLDBBackup::restoreRefusesWithNothingWritten()
{
    QFETCH(QVector<ZipItem>, items);
    QFETCH(QByteArray, comment);
    QFETCH(QString, instruction);
    makeCompetition();
    const QString zipFile = m_fx->root() + QStringLiteral("/fremd.zip");
    if (items.isEmpty())
        writeFile(zipFile, "Name;Vorname\nMeier;Anna\n");
    else
        testsupport::writeZip(zipFile, items, comment);
    const QStringList before = testsupport::snapshot(m_fx->root());
    auto d = dialog();
    if (instruction.isEmpty()) {
        m_ui->answer(zipFile);
        d->btnWiederherstellenClick();
        // refused before the question
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
        QCOMPARE(m_ui->last(QStringLiteral("message"))->instruction, Unusable);
    } else {
        m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
        d->btnWiederherstellenClick();
        const testsupport::UiCall *refusal = m_ui->last(QStringLiteral("task"));
        QCOMPARE(refusal->title, QStringLiteral("Hinweis"));
        QCOMPARE(refusal->instruction, instruction);
        QCOMPARE(
            refusal->content,
            QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine gültigen Daten, oder "
                           "wurde mit einer anderen Programmversion erstellt."));
    }
    QCOMPARE(testsupport::snapshot(m_fx->root()), before);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/pisto-absolut.txt")));
}

void TestVLDBBackup::restoreCancelledMidwayKeepsTheOldCompetition()
{
    // An archive large enough for many progress steps, over a competition of the same name.
    const QString source = m_fx->root() + QStringLiteral("/Quelle/");
    writeFile(source + Name + QLatin1Char('/') + WettkampfdatenFile, noise(16 * 1024 * 1024, 3));
    writeFile(source + Name + QStringLiteral("/wettkampf.ini"), "[WETTKAMPF]");
    const QString zipFile = m_fx->root() + QStringLiteral("/gross.zip");
    QCOMPARE(CreateZipBackup(zipFile, source, Name, ZipBackupPatterns(), Code), 2);
    makeCompetition();
    const QStringList before = testsupport::snapshot(m_fx->dataDir());

    auto d = dialog();
    QObject::connect(d->pbGesamtWiederherstellen, &QProgressBar::valueChanged, d->btnAbbrechen,
                     [&d](int v) {
                         if (v >= 30 && v < 100 && !d->btnAbbrechen->isHidden())
                             d->btnAbbrechen->click();
                     });
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    const testsupport::UiCall *result = m_ui->last(QStringLiteral("task"));
    QCOMPARE(result->instruction, QStringLiteral("Wiederherstellung abgebrochen"));
    QCOMPARE(
        result->content,
        QStringLiteral("Die Datensicherung wurde nicht vollständig wiederhergstellt und kann nicht "
                       "verwendet werden."));
    // The old competition as it was, and no half-unpacked folder beside it.
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);
    QVERIFY(d->btnSchliessen->isEnabled());
    QVERIFY(d->btnAbbrechen->isHidden());
}

void TestVLDBBackup::restoreOfSeveralCompetitionsNamesThemAll()
{
    // The whole data folder packed without a prefix, as older exit backups were made.
    const QString zipFile =
        testsupport::writeZip(m_fx->root() + QStringLiteral("/alt.zip"),
                              {{"Kreis\\wettkampfdaten.dat", "Kreis alt"},
                               {"Schulfest\\wettkampfdaten.dat", "Schulfest alt"}},
                              Code.toUtf8());
    writeFile(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat"), "Kreis neu");
    const QStringList before = testsupport::snapshot(m_fx->dataDir());
    auto d = dialog(QString());
    QCOMPARE(d->pcBackup->currentWidget(), d->tsWiederherstellen);
    m_ui->answers({zipFile, int(ui::ResultCustom2)});
    d->btnWiederherstellenClick();
    const testsupport::UiCall *question = m_ui->last(QStringLiteral("task"));
    QVERIFY2(question->content.contains(QStringLiteral("<B>Kreis<BR>Schulfest</B>")),
             qPrintable(question->content));
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);

    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    QCOMPARE(readAll(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat")),
             QByteArray("Kreis alt"));
    QCOMPARE(readAll(m_fx->dataDir() + QStringLiteral("Schulfest/wettkampfdaten.dat")),
             QByteArray("Schulfest alt"));
    QCOMPARE(d->tvRepair->topLevelItemCount(), 2);
}

void TestVLDBBackup::engineBackupGoesToTheEngineRestore()
{
    const QString bkp = m_fx->root() + QStringLiteral("/Alt.BKP");
    writeFile(bkp, "keine Sicherung");
    auto d = dialog(QString());
    m_ui->answer(bkp);
    d->btnWiederherstellenClick();
    // the engine restore's own words, not the ZIP restore's
    const testsupport::UiCall *said = m_ui->last(QStringLiteral("message"));
    QVERIFY(said);
    QVERIFY2(said->instruction != Unusable, qPrintable(said->instruction));
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
}

void TestVLDBBackup::tabsFollowWriteProtectionAndFolders_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("missing"); // "", "data" or "database"
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("first");
    const QString all = QStringLiteral("Sichern,Wiederherstellen,Reparieren,Kennwort,Speichern");
    QTest::newRow("writable, current")
        << false << Name << "" << all.split(QLatin1Char(',')) << "Sichern";
    QTest::newRow("writable, none current")
        << false << ""
        << "" << QStringList{"Wiederherstellen", "Reparieren", "Speichern"} << "Wiederherstellen";
    QTest::newRow("write-protected, current")
        << true << Name << "" << QStringList{"Sichern", "Reparieren", "Speichern"} << "Sichern";
    QTest::newRow("write-protected, none current")
        << true << ""
        << "" << QStringList{"Reparieren", "Speichern"} << "Reparieren";
    QTest::newRow("database folder missing")
        << false << Name << "database" << QStringList{"Wiederherstellen", "Reparieren", "Speichern"}
        << "Wiederherstellen";
    QTest::newRow("data folder missing")
        << false << Name << "data" << QStringList{"Speichern"} << "Speichern";
}

void TestVLDBBackup::tabsFollowWriteProtectionAndFolders()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, current);
    QFETCH(QString, missing);
    QFETCH(QStringList, tabs);
    QFETCH(QString, first);
    makeCompetition();
    Prog->ReadOnly = readOnly;
    if (missing == u"database")
        QVERIFY(QDir(m_fx->competitionDir(Name)).removeRecursively());
    if (missing == u"data") {
        // a data folder that cannot be created
        Prog->DataDirCode = QStringLiteral("A");
        writeFile(m_fx->root() + QStringLiteral("/Datei"), "x");
        Prog->SetDataDirA(m_fx->root() + QStringLiteral("/Datei/Daten/"));
        Prog->SetDataDir(Prog->DataDirA());
    }
    auto d = dialog(current);
    QCOMPARE(visibleTabs(*d), tabs);
    QCOMPARE(d->pcBackup->tabText(d->pcBackup->currentIndex()), first);
    // "Löschen" stays disabled while write-protected, whatever is chosen
    if (d->tvRepair->topLevelItemCount() > 0) {
        d->tvRepair->topLevelItem(0)->setSelected(true);
        QVERIFY(d->btnReparieren->isEnabled());
        QCOMPARE(d->btnLoeschen->isEnabled(), !readOnly);
    }
}

void TestVLDBBackup::deletingClearsTheCurrentCompetition()
{
    makeCompetition();
    writeFile(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat"), "x");
    for (const char *other : {"_Backup", "Backup", "pdf", "Formulare", ".versteckt"})
        QDir().mkpath(m_fx->dataDir() + QString::fromLatin1(other));
    auto d = dialog();
    QStringList names;
    for (int i = 0; i < d->tvRepair->topLevelItemCount(); ++i)
        names << d->tvRepair->topLevelItem(i)->text(0);
    QCOMPARE(names, (QStringList{QStringLiteral("Kreis"), Name}));
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Kreis"));
    m_ui->answer(int(ui::ResultCustom1));
    d->btnLoeschenClick();
    QCOMPARE(m_ui->last(QStringLiteral("task"))->instruction, QStringLiteral("Datenbank löschen?"));
    QVERIFY(!QFileInfo::exists(m_fx->dataDir() + QStringLiteral("Kreis")));
    // afterwards no competition is current, although another one was deleted
    QVERIFY(Prog->AFileName().isEmpty());
    QVERIFY(QFileInfo::exists(m_fx->competitionDir(Name)));
    QCOMPARE(d->tvRepair->topLevelItemCount(), 1);
    QVERIFY(!d->btnLoeschen->isEnabled());
}

void TestVLDBBackup::repairRunsItsThreeSteps()
{
    makeCompetition();
    auto d = dialog();
    d->tvRepair->topLevelItem(0)->setSelected(true);
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0).instruction, QStringLiteral("Datenbank reparieren?"));
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Datenbankreparatur durchgeführt"));
    QCOMPARE(
        tasks.at(1).content,
        QStringLiteral("Soweit möglich, wurde die Datenbank <i>Sportfest 2025</i> repariert und "
                       "neu geordnet.<br><br>Beenden Sie jetzt das Programm und starten Sie es "
                       "anschließend neu."));
    QVERIFY(!Prog->WaitInfo());
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::repairOfAFolderWithoutDatabase()
{
    makeCompetition();
    QVERIFY(QDir().mkpath(m_fx->competitionDir(QStringLiteral("Leer"))));
    auto d = dialog();
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Leer"));
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    QCOMPARE(m_ui->callsOf(QStringLiteral("message")).size(), 1);
    QCOMPARE(m_ui->last(QStringLiteral("message"))->instruction,
             QStringLiteral("Die ausgewählte Datenbank existiert nicht und kann daher nicht repariert werden"));
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
    QVERIFY(!QFileInfo::exists(m_fx->competitionDir(QStringLiteral("Leer")) + WettkampfdatenFile));
}

void TestVLDBBackup::repairThatCannotMendOffersTheReadableRows_data()
{
    QTest::addColumn<bool>("rescue");
    QTest::newRow("rescued") << true;
    QTest::newRow("left as it is") << false;
}

void TestVLDBBackup::repairThatCannotMendOffersTheReadableRows()
{
    QFETCH(bool, rescue);
    // 2,000 participants, ten bytes flipped: every page passes the open's check, ten rows
    // cannot be read.
    const QString folder = m_fx->competitionDir(QStringLiteral("Kaputt"));
    testsupport::GenerateCompetition(folder, 2000);
    const QString file = folder + WettkampfdatenFile;
    {
        db::Connection c;
        c.open(file);
        testsupport::HostileSchema::createSettingsTable(c);
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('WETTKAMPF', 'Bezeichnung', 0, "
                              "'Kreissportfest')"));
    }
    QCOMPARE(testsupport::BrokenFiles::breakRecords(file, 10), 10);
    {
        db::Connection c;
        c.open(file);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QVERIFY_THROWS_EXCEPTION(db::Error, c.exec(QStringLiteral("SELECT * FROM wettkampfdaten")));
    }
    auto d = dialog(QString());
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Kaputt"));
    m_ui->answers({int(ui::ResultCustom1), int(rescue ? ui::ResultCustom1 : ui::ResultCustom2), int(ui::ResultOk)});
    d->btnReparierenClick();
    QStringList instructions;
    for (const testsupport::UiCall &c : m_ui->callsOf(QStringLiteral("task")))
        instructions << c.instruction;
    // never "done" for a file that is still damaged
    QVERIFY2(!instructions.contains(QStringLiteral("Datenbankreparatur durchgeführt")), qPrintable(instructions.join(u'|')));
    QVERIFY2(instructions.contains(QStringLiteral("Datenbankreparatur nicht möglich")), qPrintable(instructions.join(u'|')));
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).at(1).content.contains(QStringLiteral("1990 von 2000 Teilnehmern")));
    const QStringList kept = QDir(folder).entryList({QStringLiteral("wettkampfdaten-beschaedigt-*.dat")});
    if (!rescue) {
        QVERIFY(kept.isEmpty());
        QVERIFY(!m_fx->open(QStringLiteral("Kaputt")));
        return;
    }
    QCOMPARE(instructions.last(), QStringLiteral("Lesbare Daten gerettet"));
    QVERIFY(m_ui->last(QStringLiteral("task"))->content.contains(kept.value(0)));
    QCOMPARE(kept.size(), 1);
    // The rescued competition opens whole, with its settings, and the damaged file is kept.
    m_ui->clear();
    QVERIFY(m_fx->open(QStringLiteral("Kaputt")));
    QCOMPARE(dmData->tbDaten->RecordCount(), 1990);
    QCOMPARE(Options->ReadDBString(QStringLiteral("WETTKAMPF"), QStringLiteral("Bezeichnung"), QString()),
             QStringLiteral("Kreissportfest"));
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    dmData->DBClose();
    QCOMPARE(dmData->DBRepairFault(folder), QString());
}

void TestVLDBBackup::passwordSetThroughTheTab()
{
    makeCompetition();
    auto d = dialog();
    ModalDriver drv;
    drv.inspect([](QWidget *w) {
           auto *ok = testsupport::child<QPushButton>(w, QStringLiteral("btnOK"));
           QVERIFY(ok->isEnabled()); // both empty agree
           testsupport::child<QLineEdit>(w, QStringLiteral("edPassword"))
               ->setText(QStringLiteral("geheim"));
           QVERIFY(!ok->isEnabled());
           QCOMPARE(w->windowTitle(), QStringLiteral("Kennwort ändern"));
       })
        .fill(QStringLiteral("edPasswordWDH"), QStringLiteral("geheim"))
        .press(QStringLiteral("btnOK"));
    d->btnKennwortAendernClick();
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QCOMPARE(Prog->Password, QStringLiteral("geheim"));
    QCOMPARE(db::probeFile(m_fx->competitionDir(Name) + WettkampfdatenFile),
             db::FileKind::Encrypted);
}

void TestVLDBBackup::choosingAnotherDataFolder()
{
    makeCompetition();
    const QString other = m_fx->root() + QStringLiteral("/Anderswo");
    QDir().mkpath(other + QStringLiteral("/Kreis"));
    auto d = dialog();
    m_ui->answer(other);
    d->btnDatenordnerWaehlenClick();
    QVERIFY(d->rbAnderer->isChecked());
    QCOMPARE(Prog->DataDirCode, QStringLiteral("A"));
    QCOMPARE(Prog->DataDir(), other + QLatin1Char('/'));
    // the current competition lies in the old folder
    QCOMPARE(visibleTabs(*d), (QStringList{"Wiederherstellen", "Reparieren", "Speichern"}));
    QCOMPARE(d->tvRepair->topLevelItem(0)->text(0), QStringLiteral("Kreis"));
    // "Schließen" takes the choice and the exit-backup box over
    d->cbAutoBackup->setChecked(false);
    d->store();
    QVERIFY(!Prog->AutoBackup);
    QCOMPARE(Prog->DataDir(), other + QLatin1Char('/'));
}

void TestVLDBBackup::screens()
{
    if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
        QSKIP("screenshots only on request");
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    makeCompetition();
    Prog->PName = QStringLiteral("VLK Pistomatikum");
    auto d = dialog();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    for (int i = 0; i < d->pcBackup->count(); ++i) {
        d->pcBackup->setCurrentIndex(i);
        QTest::qWait(100);
        QVERIFY(d->frameGeometry().width() <= 1366 && d->frameGeometry().height() <= 768);
        d->grab().save(
            dir + QStringLiteral("/datensicherung_%1.png").arg(d->pcBackup->tabText(i).toLower()));
    }
    TfrmVLDirBackupZIP exitBackup;
    exitBackup.FDataBaseName = Name;
    exitBackup.setWindowTitle(QStringLiteral(" ") + Prog->PName
                              + QStringLiteral(" - Datensicherung"));
    exitBackup.lbDatenbank->setText(QStringLiteral("Datenbank:  ") + Name);
    exitBackup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&exitBackup));
    QTest::qWait(100);
    exitBackup.grab().save(dir + QStringLiteral("/datensicherung_programmende.png"));
}

PISTO_TEST_MAIN(TestVLDBBackup)
#include "test_vldbbackup.moc"
