// ZIP backups of a competition: the file name at a fixed clock, the comment and exactly the
// matching files; what a restore reads from old and new archives; the exit backup's window;
// archives that other ZIP tools read; and a backup killed midway leaves nothing a restore takes.
//
// The killed backup runs in a child process: this test program started again with
// "--backup <data folder> <competition> <zip file> <per cent>".

#include "frame/VLDirBackupZIP.h"
#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "support/Clock.h"
#include "support/FrameFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using testsupport::ZipItem;

namespace {

const QString Name = QStringLiteral("Sportfest 2025");
const QString Code = QStringLiteral("VLK Pistomatikum");

// Creates any missing parent folders before writing. Any failure to open or to write every byte
// stops the whole test program through qFatal, because no later check means anything without its
// input files.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A competition folder with files the backup takes (in any letter case) and files it leaves.
void makeCompetition(const QString &dataDir)
{
    // d ends in a slash, so plain concatenation gives paths inside the competition folder under
    // the data folder.
    const QString d = dataDir + Name + QLatin1Char('/');
    writeFile(d + QStringLiteral("wettkampfdaten.dat"), "Teilnehmer");
    writeFile(d + QStringLiteral("Punkteberechung_Altersfaktoren.DAT"), "Faktoren");
    writeFile(d + QStringLiteral("wettkampf.ini"), "[WETTKAMPF]");
    writeFile(d + QStringLiteral("Formulare/Wettkampfvorbereitung/Meldeliste.fr3"), "<liste/>");
    writeFile(d + QStringLiteral("Formulare/Urkunden/Urkunde für Sieger.fr3"), "<urkunde/>");
    writeFile(d + QStringLiteral("Logo.PNG"), "png");
    writeFile(d + QStringLiteral("Bericht.Pdf"), "pdf");
    writeFile(d + QStringLiteral("notiz.txt"), "notiz");
    // left out
    writeFile(d + QStringLiteral("wettkampfdaten.dat-journal"), "journal");
    writeFile(d + QStringLiteral("foto.gif"), "gif");
    // This file sits in a folder whose name starts with a dot and stays out, even though its .dat
    // extension matches a file that is taken.
    writeFile(d + QStringLiteral(".versteckt/geheim.dat"), "versteckt");
    // another competition of the data folder stays out as well
    writeFile(dataDir + QStringLiteral("Kreismeisterschaft/wettkampfdaten.dat"), "andere");
}

// Returns the names in the order the archive lists them. The tests compare this list as a whole,
// so the order of entries counts as much as the set.
QStringList entryNames(const QString &zipFile)
{
    QStringList names;
    const archive::ZipReader r(zipFile);
    for (const archive::Entry &e : r.entries())
        names << e.name;
    return names;
}

// What the restore takes: a readable archive that names a database, has no entry leaving the
// data folder and carries the program's comment.
bool restoreWouldAccept(const QString &zipFile)
{
    // Any archive::Error thrown while opening or checking counts as a refusal. A truncated or
    // half-written file then gives false instead of ending the test with an exception.
    try {
        const archive::ZipReader r(zipFile);
        return ZipBackupUsable(r) && r.comment() == Code;
    } catch (const archive::Error &) {
        return false;
    }
}

// Sets the global Prog state that BackupZip reads: the archive comment, the "PM_" prefix, the open
// database Name and the backup switch. With the fixed clock, the prefix and Name give
// "PM_Sportfest 2025_20250708_1430.zip".
void prepareProg()
{
    Prog->PBackupCode = Code;
    Prog->PBackupProgCode = QStringLiteral("PM_");
    Prog->SetAFileName(Name);
    Prog->AutoBackup = true;
}

// The child: a backup of the competition that stops where the parent wants to kill it (the
// first progress step at or past killAt per cent) and says so.
int backupInChild(const QString &dataDir, const QString &name, const QString &zipFile, int killAt)
{
    archive::Callbacks cb;
    // The second argument is the overall per cent. Progress below killAt passes through unchanged,
    // so the child writes normally up to that point.
    cb.progress = [killAt](int, int overall) {
        if (overall < killAt)
            return;
        std::printf("at %d\n", overall);
        // stdout into a pipe is block-buffered, so without the flush the parent would not see the
        // "at" line before its wait timed out. The 60-second sleep keeps the archive half-written
        // while the parent kills the process.
        std::fflush(stdout);
        QThread::sleep(60);
    };
    // The returned entry count is not used. If no kill arrives, the child finishes the backup
    // after the sleep and exits with 0.
    CreateZipBackup(zipFile, dataDir, name, ZipBackupPatterns(), Code, cb);
    return 0;
}

} // namespace

class TestVLZipBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupTakesExactlyTheMatchingFiles_data();
    void backupTakesExactlyTheMatchingFiles();
    void restoreReadsDatabaseAndFolders_data();
    void restoreReadsDatabaseAndFolders();
    void restoreRefusesWhatNoRealBackupHolds_data();
    void restoreRefusesWhatNoRealBackupHolds();
    void exitBackupThroughItsWindow();
    void exitBackupNotOffered_data();
    void exitBackupNotOffered();
    void exitBackupOfNothingOrCancelledLeavesNoArchive_data();
    void exitBackupOfNothingOrCancelledLeavesNoArchive();
    void otherToolsReadTheBackup();
    void killedBackupLeavesNothingARestoreTakes();
};

// Both rows share the same archive order for the other files. Only the dialog's pattern set adds
// Logo.PNG between the forms and notiz.txt, and the exit set leaves it out. The order is neither
// alphabetical nor the order of the writes in makeCompetition: the .DAT file comes before
// wettkampfdaten.dat.
void TestVLZipBackup::backupTakesExactlyTheMatchingFiles_data()
{
    QTest::addColumn<bool>("exitBackup");
    QTest::addColumn<QStringList>("expected");
    const QString p = Name + QLatin1Char('/');
    const QStringList head = {p + QStringLiteral("Punkteberechung_Altersfaktoren.DAT"),
                              p + QStringLiteral("wettkampfdaten.dat"),
                              p + QStringLiteral("wettkampf.ini"),
                              p + QStringLiteral("Formulare/Urkunden/Urkunde für Sieger.fr3"),
                              p + QStringLiteral("Formulare/Wettkampfvorbereitung/Meldeliste.fr3")};
    const QStringList tail = {p + QStringLiteral("notiz.txt"), p + QStringLiteral("Bericht.Pdf")};
    QTest::newRow("backup dialog")
        << false << head + QStringList{p + QStringLiteral("Logo.PNG")} + tail;
    QTest::newRow("exit backup, no pictures") << true << head + tail;
}

void TestVLZipBackup::backupTakesExactlyTheMatchingFiles()
{
    QFETCH(bool, exitBackup);
    QFETCH(QStringList, expected);
    testsupport::FrameFixture fx;
    makeCompetition(fx.dataDir());
    // While clock lives, os::currentDateTime gives 2025-07-08 14:30. The name is the prefix, Name,
    // "_", the date as 20250708, "_", the time as 1430 and ".zip".
    testsupport::FixedClock clock(2025, 7, 8, 14, 30);
    const QString fileName = ZipBackupFileName(QStringLiteral("PM_"), Name, os::currentDateTime());
    QCOMPARE(fileName, QStringLiteral("PM_Sportfest 2025_20250708_1430.zip"));
    const QString zipFile = fx.root() + QLatin1Char('/') + fileName;
    QStringList stored;
    archive::Callbacks cb;
    // done is called once for each stored entry with its archive name. So stored records the order
    // of writing, and its length must equal the count CreateZipBackup returns.
    cb.done = [&stored](const QString &n) { stored << n; };
    const int n =
        CreateZipBackup(zipFile, fx.dataDir(), Name,
                        exitBackup ? ExitBackupPatterns() : ZipBackupPatterns(), Code, cb);
    QCOMPARE(n, int(expected.size()));
    QCOMPARE(stored, expected);
    // The same list three ways: reported by the callback, counted in the return value and read
    // back from the finished archive.
    QCOMPARE(entryNames(zipFile), expected);
    archive::ZipReader r(zipFile);
    QCOMPARE(r.comment(), Code);
    r.testAll();
}

// The database is the top folder of the first entry, whether "/" or "\" separates the parts. The
// folders are the distinct top folders in order of first appearance. Example: "several databases"
// gives Kreis first, and Schulfest only once, though Kreis appears twice.
void TestVLZipBackup::restoreReadsDatabaseAndFolders_data()
{
    QTest::addColumn<QVector<ZipItem>>("items");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("usable");
    QTest::newRow("our backup") << QVector<ZipItem>{{"Sportfest 2025/wettkampfdaten.dat", "x"},
                                                    {"Sportfest 2025/Formulare/Meldeliste.fr3",
                                                     "y"}}
                                << Name << QStringList{Name} << true;
    // From Windows: "\" between folders, names in code page 850 (0x84 is "ä").
    QTest::newRow("old Windows backup")
        << QVector<ZipItem>{{"Sportfest L\x84ufer\\wettkampfdaten.dat", "x"}}
        << QStringLiteral("Sportfest Läufer") << QStringList{QStringLiteral("Sportfest Läufer")}
        << true;
    // The database name comes from the first path part even when the entry lies two folders deep.
    QTest::newRow("first entry in a sub-folder")
        << QVector<ZipItem>{{"Sportfest\\Formulare\\a.fr3", "x"}} << QStringLiteral("Sportfest")
        << QStringList{QStringLiteral("Sportfest")} << true;
    QTest::newRow("folder entry first")
        << QVector<ZipItem>{{"Sportfest/", ""}, {"Sportfest/a.dat", "x"}}
        << QStringLiteral("Sportfest") << QStringList{QStringLiteral("Sportfest")} << true;
    // The whole data folder packed without a prefix, as older exit backups were.
    QTest::newRow("several databases")
        << QVector<ZipItem>{{"Kreis\\wettkampfdaten.dat", "x"},
                            {"Schulfest\\wettkampfdaten.dat", "y"},
                            {"Kreis\\wettkampf.ini", "z"}}
        << QStringLiteral("Kreis")
        << QStringList{QStringLiteral("Kreis"), QStringLiteral("Schulfest")} << true;
    // An entry with no folder gives an empty database name. The later entry still yields a folder,
    // but the archive is not usable.
    QTest::newRow("first entry in no folder")
        << QVector<ZipItem>{{"wettkampfdaten.dat", "x"}, {"Sportfest/a.dat", "y"}} << QString()
        << QStringList{QStringLiteral("Sportfest")} << false;
    // The names are still read from the good entry. The single ".." entry alone makes the whole
    // archive unusable.
    QTest::newRow("zip slip after a good entry")
        << QVector<ZipItem>{{"Sportfest/a.dat", "x"}, {"Sportfest/../../b.dat", "y"}}
        << QStringLiteral("Sportfest") << QStringList{QStringLiteral("Sportfest")} << false;
    // "C:" is read as an ordinary top folder, and the archive is refused all the same.
    QTest::newRow("drive letter") << QVector<ZipItem>{{"C:\\Sportfest\\a.dat", "x"}}
                                  << QStringLiteral("C:") << QStringList{QStringLiteral("C:")}
                                  << false;
    // The leading slash does not show up in the database or folder name, yet such an archive is
    // refused.
    QTest::newRow("absolute path")
        << QVector<ZipItem>{{"/Sportfest/a.dat", "x"}} << QStringLiteral("Sportfest")
        << QStringList{QStringLiteral("Sportfest")} << false;
}

void TestVLZipBackup::restoreReadsDatabaseAndFolders()
{
    QFETCH(QVector<ZipItem>, items);
    QFETCH(QString, database);
    QFETCH(QStringList, folders);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    // writeZip builds the archive from the rows, and all three checks read the same ZipReader.
    const archive::ZipReader r(testsupport::writeZip(dir.filePath(QStringLiteral("a.zip")), items));
    QCOMPARE(ZipBackupDatabaseName(r), database);
    QCOMPARE(ZipBackupFolders(r), folders);
    QCOMPARE(ZipBackupUsable(r), usable);
}

void TestVLZipBackup::restoreRefusesWhatNoRealBackupHolds_data()
{
    // Only what the entries declare counts here, before anything is read: the bound holds for
    // all of them together, and a size beyond any number is no way round it.
    using testsupport::ZeroEntry;
    QTest::addColumn<QVector<ZeroEntry>>("entries");
    QTest::addColumn<QString>("sum"); // named by the refusal; empty: no refusal
    // The rows below sit exactly at Bound and one byte above it, with the sizes split over two
    // entries.
    constexpr quint64 Bound = ZipBackupMostBytes;
    QTest::newRow("a real backup")
        << QVector<ZeroEntry>{{"Sportfest/wettkampfdaten.dat", 600000, 600000},
                              {"Sportfest/Formulare/a.fr3", 9000, 9000}}
        << QString();
    // (Bound - 100) + 100 equals Bound, which is still accepted.
    QTest::newRow("exactly the bound")
        << QVector<ZeroEntry>{{"Sportfest/a.pdf", Bound - 100, 1}, {"Sportfest/b.txt", 100, 1}}
        << QString();
    // Bound + 1 bytes is refused, and the message rounds the sum to "2,0 GB".
    QTest::newRow("a byte more") << QVector<ZeroEntry>{{"Sportfest/a.pdf", Bound - 100, 1},
                                                       {"Sportfest/b.txt", 101, 1}}
                                 << QStringLiteral("2,0 GB");
    // One entry of three half-bounds is refused on its own and reported as "3,0 GB".
    QTest::newRow("3 GB in one entry")
        << QVector<ZeroEntry>{{"Sportfest/a.pdf", 3 * (Bound / 2), 1}} << QStringLiteral("3,0 GB");
    // The second size is the first one negated in unsigned 64-bit arithmetic, so a plain quint64
    // sum of the two would be zero. The expected refusal shows that the sizes are not added that
    // way.
    QTest::newRow("sizes wrapping round to nothing")
        << QVector<ZeroEntry>{{"Sportfest/a.pdf", 3 * (Bound / 2), 1},
                              {"Sportfest/b.pdf", 0 - 3 * (Bound / 2), 1}}
        << QStringLiteral("8.589.934.592,0 GB");
}

void TestVLZipBackup::restoreRefusesWhatNoRealBackupHolds()
{
    QFETCH(QVector<testsupport::ZeroEntry>, entries);
    QFETCH(QString, sum);
    QTemporaryDir dir;
    const QString zipFile = dir.filePath(QStringLiteral("a.zip"));
    const archive::ZipReader r(testsupport::writeZerosZip(zipFile, entries));
    // The whole refusal text is compared, with the archive path as %1 and the sum as %2. An empty
    // sum expects an empty string, meaning no refusal.
    QCOMPARE(ZipBackupSizeRefusal(r),
             sum.isEmpty()
                 ? QString()
                 : QStringLiteral("Die Sicherungsdatei \"%1\" wird nicht wiederhergestellt: Ihre "
                                  "Dateien wären entpackt zusammen %2 groß. Eine Datensicherung "
                                  "ist entpackt höchstens 2,0 GB groß: Selbst ein Wettkampf mit "
                                  "100.000 Teilnehmern, deren Felder ganz ausgefüllt sind, belegt "
                                  "keine 600 MB, ein Formular höchstens 8 MB. Es wurde nichts "
                                  "verändert.")
                       .arg(zipFile, sum));
}

// ScriptedUi records the program's messages instead of showing them. ModalDriver acts on the next
// modal window BackupZip opens. Before the backup starts, the "Abbrechen" button must be hidden.
void TestVLZipBackup::exitBackupThroughItsWindow()
{
    testsupport::ScriptedUi ui;
    testsupport::FrameFixture fx;
    makeCompetition(fx.dataDir());
    prepareProg();
    testsupport::FixedClock clock(2025, 7, 8, 14, 30);
    testsupport::ModalDriver drv;
    drv.inspect([](QWidget *w) {
           QCOMPARE(w->objectName(), QStringLiteral("frmVLDirBackupZIP"));
           QCOMPARE(w->windowTitle(),
                    QStringLiteral(" ") + Prog->PName + QStringLiteral(" - Datensicherung"));
           QVERIFY(
               !testsupport::child<QPushButton>(w, QStringLiteral("btnAbbrechen"))->isVisible());
       })
        .press(QStringLiteral("btnSichern"));
    // true means the program may close. The backup lands in Backup/ under the data folder and uses
    // the exit pattern set: seven entries, no Logo.PNG, as in the second row of
    // backupTakesExactlyTheMatchingFiles.
    QVERIFY(Prog->BackupZip());
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    const QString backupDir = fx.dataDir() + QStringLiteral("Backup/");
    const QString zipFile = backupDir + QStringLiteral("PM_Sportfest 2025_20250708_1430.zip");
    QVERIFY(restoreWouldAccept(zipFile));
    QCOMPARE(entryNames(zipFile).size(), 7);
    QVERIFY(!entryNames(zipFile).contains(Name + QStringLiteral("/Logo.PNG")));
    // ui.last returns the most recent recorded call of the given kind, or null if there was none.
    // Its count of 7 must agree with the archive.
    const testsupport::UiCall *done = ui.last(QStringLiteral("task"));
    QVERIFY(done);
    QCOMPARE(done->icon, ui::Icon::Information);
    QCOMPARE(done->instruction, QStringLiteral("Datensicherung durchgeführt"));
    QCOMPARE(done->content,
             QStringLiteral(
                 "Eine Sicherungsdatei mit dem Namen<br><br><b>PM_Sportfest 2025_20250708_1430.zip"
                 "</b><br><br>wurde im Sicherungsordner gespeichert:<br><br><b>")
                 + backupDir
                 + QStringLiteral("</b><br><br>(Die Sicherungsdatei enthält 7 Einzeldateien)"));

    // "ohne Sicherung weiter" lets the program close; the close box keeps it running.
    testsupport::ModalDriver without;
    without.press(QStringLiteral("btnOhneSicherung"));
    QVERIFY(Prog->BackupZip());
    QVERIFY(without.finished());
    // Each ModalDriver handles one window, so every call of BackupZip gets its own driver.
    testsupport::ModalDriver closed;
    closed.close();
    QVERIFY(!Prog->BackupZip());
    QVERIFY(closed.finished());
}

void TestVLZipBackup::exitBackupNotOffered_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("write-protected") << "readonly";
    QTest::newRow("no database") << "nodb";
    QTest::newRow("administrator password") << "admin";
    QTest::newRow("no data folder") << "nodata";
}

// Each row switches off the exit backup in one way. BackupZip must then return true without
// opening the form, creating Backup/ or showing any message. "nodata" points the data folder at a
// path that does not exist.
void TestVLZipBackup::exitBackupNotOffered()
{
    QFETCH(QString, why);
    testsupport::ScriptedUi ui;
    testsupport::FrameFixture fx;
    makeCompetition(fx.dataDir());
    prepareProg();
    if (why == u"readonly")
        Prog->ReadOnly = true;
    else if (why == u"nodb")
        Prog->SetAFileName(QString());
    else if (why == u"admin")
        Prog->PWAdmin = QStringLiteral("geheim");
    else
        Prog->SetDataDir(fx.root() + QStringLiteral("/fehlt/"));
    // No window comes up: a window would wait for an answer that never comes.
    QVERIFY(Prog->BackupZip());
    QVERIFY(!frmVLDirBackupZIP);
    QVERIFY(!QFileInfo::exists(fx.dataDir() + QStringLiteral("Backup")));
    QVERIFY(ui.calls.isEmpty());
}

void TestVLZipBackup::exitBackupOfNothingOrCancelledLeavesNoArchive_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("nothing to back up") << false;
    QTest::newRow("cancelled midway") << true;
}

// In both rows the only file not created by the cancel branch is foto.gif, which no pattern takes.
// Without cancel, the window therefore finds nothing to back up.
void TestVLZipBackup::exitBackupOfNothingOrCancelledLeavesNoArchive()
{
    QFETCH(bool, cancel);
    testsupport::ScriptedUi ui;
    testsupport::FrameFixture fx;
    prepareProg();
    const QString folder = fx.dataDir() + Name + QLatin1Char('/');
    writeFile(folder + QStringLiteral("foto.gif"), "gif");
    if (cancel) {
        // enough data for many progress steps
        QByteArray noise(24 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        writeFile(folder + QStringLiteral("wettkampfdaten.dat"), noise);
    }
    testsupport::ModalDriver drv;
    drv.inspect([](QWidget *w) {
        auto *bar = testsupport::child<QProgressBar>(w, QStringLiteral("pbGesamt"));
        auto *stop = testsupport::child<QPushButton>(w, QStringLiteral("btnAbbrechen"));
        // "Abbrechen" is clicked while the bar moves, as a user would.
        QObject::connect(bar, &QProgressBar::valueChanged, stop, [stop](int v) {
            // The window 20 to 99 makes the cancel land midway. The isVisible check avoids clicks
            // before the button is shown and after it is hidden again.
            if (v >= 20 && v < 100 && stop->isVisible())
                stop->click();
        });
        // Clicking from inside inspect makes the valueChanged connection exist before the backup
        // starts.
        testsupport::child<QPushButton>(w, QStringLiteral("btnSichern"))->click();
    });
    QVERIFY(Prog->BackupZip()); // the program closes whatever the outcome
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    const QString backupDir = fx.dataDir() + QStringLiteral("Backup/");
    // QDir::Hidden also catches hidden leftovers, so not even a partial temporary file may stay
    // behind. Both rows end with the same warning.
    QCOMPARE(QDir(backupDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    const testsupport::UiCall *shown = ui.last(QStringLiteral("task"));
    QVERIFY(shown);
    QCOMPARE(shown->icon, ui::Icon::Warning);
    QCOMPARE(shown->instruction, QStringLiteral("Fehler: Datensicherung abgebrochen"));
    QCOMPARE(
        shown->content,
        QStringLiteral("Die Datensicherung wurde abgebrochen. Es wurde keine vollständige "
                       "Sicherungsdatei erstellt.<br><br>Bitte wiederholen Sie den Vorgang oder "
                       "öffnen Sie den Datenordner im Dateimanager und sichern Sie die Dateien "
                       "von Hand"));
}

void TestVLZipBackup::otherToolsReadTheBackup()
{
    // Both tools are required: a missing one fails the test instead of skipping it.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!unzip.isEmpty() && !python.isEmpty(),
             "unzip and python3 are installed by scripts/install-deps");
    testsupport::FrameFixture fx;
    makeCompetition(fx.dataDir());
    const QString zipFile = fx.root() + QStringLiteral("/PM_Sportfest 2025.zip");
    // 8 is the dialog pattern set, the first row of backupTakesExactlyTheMatchingFiles.
    QCOMPARE(CreateZipBackup(zipFile, fx.dataDir(), Name, ZipBackupPatterns(), Code), 8);

    QProcess test;
    // "unzip -t" reads and checks every entry without extracting. Its success line is required as
    // well as exit code 0.
    test.start(unzip, {QStringLiteral("-t"), zipFile});
    QVERIFY(test.waitForFinished(30000));
    const QString out = QString::fromUtf8(test.readAllStandardOutput());
    QVERIFY2(test.exitCode() == 0 && out.contains(QStringLiteral("No errors detected")),
             qPrintable(out));

    // Python checks every checksum and reads the names as UTF-8 only where the flag says so.
    QProcess py;
    // The script takes the archive path as sys.argv[1]. The comment is printed first, then one
    // name per line, so the output must equal Code followed by our own entry list.
    py.start(python, {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "print(z.comment.decode())\n"
                                     "for i in z.infolist(): print(i.filename)\n"),
                      zipFile});
    QVERIFY(py.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The exit code is checked before the lines, so a failed assertion reports Python's error
    // output.
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    QCOMPARE(lines, QStringList{Code} + entryNames(zipFile));
    // The "ü" in this name only comes out right if the names are stored as UTF-8 with the matching
    // flag.
    QVERIFY(lines.contains(Name + QStringLiteral("/Formulare/Urkunden/Urkunde für Sieger.fr3")));
}

void TestVLZipBackup::killedBackupLeavesNothingARestoreTakes()
{
    testsupport::FrameFixture fx;
    const QString folder = fx.dataDir() + Name + QLatin1Char('/');
    // 8 MiB of seeded random bytes in a single file, so progress from 1 to 95 per cent all falls
    // inside one entry's write.
    QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(11);
    gen.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    // one large file, so that every per cent falls inside its writing
    writeFile(folder + QStringLiteral("wettkampfdaten.dat"), noise);
    const QString backupDir = fx.dataDir() + QStringLiteral("Backup/");
    QDir().mkpath(backupDir);
    const QString zipFile = backupDir + QStringLiteral("PM_Sportfest 2025_20250708_1430.zip");

    // Each round starts a new child at a different point. zipFile is the same every round, so
    // later rounds also check what earlier rounds left.
    for (const int killAt : {1, 50, 95}) {
        QProcess child;
        // The child's stderr goes to the test output, while its stdout stays readable for the "at"
        // line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--backup"), fx.dataDir(), Name, zipFile, QString::number(killAt)});
        QVERIFY(child.waitForStarted());
        // Reaching 95 per cent of 8 MiB can take a while, hence the 60-second wait. The first line
        // must be the child's "at" report.
        QVERIFY(child.waitForReadyRead(60000));
        QVERIFY(child.readLine().startsWith("at "));
        // kill ends the child at once, with no chance to clean up, which is the point of this
        // test.
        child.kill();
        child.waitForFinished();
        // Whatever the killed backup left behind, no restore takes it.
        const QStringList left = QDir(backupDir).entryList(QDir::Files | QDir::Hidden);
        // Beyond the final name being absent, every other file left in Backup/ is also put through
        // the restore's checks.
        QVERIFY2(!left.contains(QFileInfo(zipFile).fileName()),
                 qPrintable(left.join(QLatin1Char(','))));
        for (const QString &f : left)
            QVERIFY2(!restoreWouldAccept(backupDir + f), qPrintable(f));
    }
}

int main(int argc, char **argv)
{
    // pistoTestHome lives until main returns, so it also covers a child started in --backup mode.
    QTemporaryDir pistoTestHome;
    testsupport::prepareTestEnvironment(pistoTestHome);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    // The child form needs exactly five arguments after the program name. It is checked after
    // QApplication exists, so the child backs up with the same setup as the tests.
    if (argc == 6 && qstrcmp(argv[1], "--backup") == 0)
        return backupInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]));
    TestVLZipBackup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_vlzipbackup.moc"
