// Quick entry of participants, the import and export menus, and the text export that the text
// import reads back.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fDatenexport.h"
#include "ui/fDatenimport.h"
#include "ui/fSchnelleingabeSchueler.h"

#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Counts the participant rows straight in the database, so that a filter set in the data module
// does not change the count.
int rows()
{
    return dmData->DataBase.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

// The column name is spliced into the SQL in double quotes; the name is bound as :n.
QVariant value(const QString &column, const QString &name)
{
    return dmData->DataBase.scalar(
        QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE Name=:n").arg(column), {name});
}

// A cell that was never filled has no item and reads as an empty string.
QString cell(QTableWidget *sg, int row, int col)
{
    return sg->item(row, col) ? sg->item(row, col)->text() : QString();
}

} // namespace

class TestDatenaustausch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Initialized only when no competition model exists yet, so one set up earlier in the
        // process is kept.
        if (!Competition)
            InitializeCompetitionModel();
    }
    void quickEntryTakesOverAndUpdates();
    void typedSexIsMapped_data();
    void typedSexIsMapped();
    void clubForAll_data();
    void clubForAll();
    void textExportReadsBack_data();
    void textExportReadsBack();
    void exportKeepsTheModeOfTheFileItReplaces_data();
    void exportKeepsTheModeOfTheFileItReplaces();
    void textAndDbaseImportNeedCompetitionDate();
    void screens();
};

void TestDatenaustausch::quickEntryTakesOverAndUpdates()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Schnell")));
    TfrmSchnelleingabeSchueler w;
    w.sg->setCurrentCell(0, 0);
    // Four rows with CRLF and LF line ends mixed: two valid ones, one with a year after the
    // competition year and one without a name.
    w.PasteText(QStringLiteral("Adler\tAnna\tm\t2012\tTV Blau\r\nBerg\tBen\tx\t\tSC Rot\r\n"
                               "Zukunft\tZoe\tw\t2030\tTV\n\tOhne\tm\t2010\t\n"));
    // The grid keeps its 99 rows after pasting.
    QCOMPARE(w.sg->rowCount(), 99);
    QCOMPARE(cell(w.sg, 0, 2), QStringLiteral("m")); // pasted cells are read at the take-over
    QCOMPARE(cell(w.sg, 3, 1), QStringLiteral("Ohne"));

    // ResultCustom1 confirms the take-over question; ResultCustom2 below cancels it.
    ui.answer(int(ui::ResultCustom1));
    w.Uebernehmen();
    // Only two of the four rows are taken: the pasted "x" is stored as W and the empty year as 0.
    QCOMPARE(rows(), 2);
    QCOMPARE(value(u"Geschlecht"_qs, u"Adler"_qs).toString(), QStringLiteral("M"));
    QCOMPARE(value(u"Jahrgang"_qs, u"Adler"_qs).toInt(), 2012);
    QCOMPARE(value(u"Geschlecht"_qs, u"Berg"_qs).toString(), QStringLiteral("W"));
    QCOMPARE(value(u"Jahrgang"_qs, u"Berg"_qs).toInt(), 0);
    const testsupport::UiCall *note = ui.last(QStringLiteral("task"));
    QVERIFY(note);
    QCOMPARE(note->instruction, QStringLiteral("Nicht alle Teilnehmer wurden übernommen"));
    QVERIFY(note->content.contains(
        QStringLiteral("2 Datensätze wurden nicht übernommen:<br><b>Zukunft, Zoe</b>: Der "
                       "Jahrgang 2030 liegt nach dem Wettkampfjahr 2024.")));
    QVERIFY(note->content.endsWith(QStringLiteral("<b>Ohne</b>: Name oder Vorname fehlt.")));

    // A second take-over with the main window's filter hiding a participant updates it.
    dmData->SetDBFilter(QStringLiteral("Name='Berg'"));
    w.sg->item(0, 4)->setText(QStringLiteral("TV Grün"));
    ui.clear();
    ui.answer(int(ui::ResultCustom1));
    w.Uebernehmen();
    QCOMPARE(rows(), 2);
    // The take-over clears the main window's filter.
    QVERIFY(dmData->DBFilter().isEmpty());
    QCOMPARE(value(u"Verein"_qs, u"Adler"_qs).toString(), QStringLiteral("TV Grün"));

    // Cancelled: nothing happens.
    dmData->DataBase.exec(QStringLiteral("DELETE FROM wettkampfdaten"));
    ui.answer(int(ui::ResultCustom2));
    w.Uebernehmen();
    QCOMPARE(rows(), 0);
}

void TestDatenaustausch::typedSexIsMapped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("w") << "w"
                       << "W";
    QTest::newRow("x") << "x"
                       << "M";
    QTest::newRow("m") << "m"
                       << "M";
}

void TestDatenaustausch::typedSexIsMapped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TfrmSchnelleingabeSchueler w;
    w.show();
    // Typing goes through the cell editor, which maps the letter at once, unlike pasted cells;
    // here an unknown "x" shows as M, while the take-over above stored W for a pasted "x".
    testsupport::typeIntoCell(w.sg, 0, TfrmSchnelleingabeSchueler::colGeschlecht, typed);
    QCOMPARE(cell(w.sg, 0, TfrmSchnelleingabeSchueler::colGeschlecht), shown);
}

void TestDatenaustausch::clubForAll_data()
{
    QTest::addColumn<QString>("club");
    QTest::newRow("a club") << "TV Blau";
    QTest::newRow("no club empties") << "";
}

void TestDatenaustausch::clubForAll()
{
    QFETCH(QString, club);
    testsupport::ScriptedUi ui;
    TfrmSchnelleingabeSchueler w;
    // %1 puts the row's club, possibly empty, into row 0; row 2 has no first name.
    w.PasteText(
        QStringLiteral(
            "Adler\tAnna\tw\t2012\t%1\nBerg\tBen\tm\t2011\tSC Rot\nCarl\t\tm\t2011\tSC Rot\n")
            .arg(club));
    ui.answer(int(ui::ResultCustom1));
    w.VereinFuerAlle();
    // The question quotes the club pasted into row 0, so an empty club shows as "[]".
    QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
             QStringLiteral("Verein [%1] für alle eintragen").arg(club));
    // Berg's row takes that club, an empty one as well.
    QCOMPARE(cell(w.sg, 1, 4), club);
    QCOMPARE(cell(w.sg, 2, 4), QStringLiteral("SC Rot")); // no first name: left alone
}

void TestDatenaustausch::textExportReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding");
    // The expected encoding follows the letters: windows-1252 for a name it can hold, UTF-8 with a
    // BOM for letters it cannot.
    QTest::newRow("German letters: windows-1252")
        << "Jörg \"Jo\" Müller" << int(os::TextEncoding::Windows1252);
    QTest::newRow("Polish letters: UTF-8 with BOM")
        << "Łukasz Ćwik" << int(os::TextEncoding::Utf8Bom);
}

void TestDatenaustausch::textExportReadsBack()
{
    QFETCH(QString, name);
    QFETCH(int, encoding);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Export")));
    // The name is bound rather than spliced, so its double quotes reach the database unchanged.
    dmData->DataBase.scalar(
        QStringLiteral(
            "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Geschlecht, Jahrgang, Verein) VALUES "
            "(7, :n, 'Anna', 'W', 2012, 'TV;Süd')"),
        {name});
    // A relay row: its four members fill the last four fields of its line.
    dmData->DataBase.exec(QStringLiteral(
        "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Geschlecht, MStaffel, N1Name, N2Name, N3Name, N4Name) "
        "VALUES (8, 'Staffel', '(Staffel)', 'M', 1, 'A', 'B', 'C', 'D')"));
    // Refresh lets the export see rows inserted by plain SQL.
    dmData->tbDaten->Refresh();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Teilnehmer.txt"));
    ui.answer(file);
    TfrmDatenexport w;
    w.TXTExport();
    QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
             QStringLiteral("Teilnehmerdatei erstellt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // decodeText detects the encoding, which is then compared with the row's expected one.
    const os::DecodedText text = os::decodeText(f.readAll());
    QCOMPARE(int(text.encoding), encoding);
    QString quoted = name;
    // Text fields are written in double quotes with inner quotes doubled, so "TV;Süd" keeps its
    // semicolon inside one field.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    QCOMPARE(text.text,
             QStringLiteral("\"%1\";\"Anna\";\"W\";2012;\"TV;Süd\";7;;;;\r\n"
                            "\"Staffel\";\"(Staffel)\";\"M\";;;8;\"A\";\"B\";\"C\";\"D\"\r\n")
                 .arg(quoted));
    // Cancelling the save dialog writes and shows nothing.
    ui.clear();
    ui.answer(QVariant());
    w.TXTExport();
    // Only the save dialog's own call is recorded.
    QCOMPARE(ui.calls.size(), 1);
}

// An export the user saves over an older file keeps that file's mode, a new one gets the mode of
// the user's umask, also in the program's own data folder (whose own files stay the user's
// alone).
void TestDatenaustausch::exportKeepsTheModeOfTheFileItReplaces_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("dataFolder");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("oldMode"); // -1: no file of that name yet
    QTest::addColumn<int>("mode");
    QTest::newRow("text, data folder, replaces 0644")
        << "btnTXT"
        << "Teilnehmer.txt" << true << 027 << 0644 << 0644;
    QTest::newRow("dBase, data folder, replaces 0664")
        << "btnDBF"
        << "tndaten.dbf" << true << 022 << 0664 << 0664;
    QTest::newRow("XML, data folder, new")
        << "btnXMLTeilnehmer"
        << "PMK_Teilnehmerdaten.xml" << true << 022 << -1 << 0644;
    QTest::newRow("XML, elsewhere, new") << "btnXMLWettkampf"
                                         << "PMK_Wettkampfdaten.xml" << false << 027 << -1 << 0640;
    QTest::newRow("text, elsewhere, replaces 0600")
        << "btnTXT"
        << "Teilnehmer.txt" << false << 022 << 0600 << 0600;
}

void TestDatenaustausch::exportKeepsTheModeOfTheFileItReplaces()
{
    QFETCH(QString, button);
    QFETCH(QString, fileName);
    QFETCH(bool, dataFolder);
    QFETCH(int, umask);
    QFETCH(int, oldMode);
    QFETCH(int, mode);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Export")));
    dmData->DataBase.exec(QStringLiteral(
        "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Geschlecht, Jahrgang) VALUES "
        "(7, 'Adler', 'Anna', 'W', 2012)"));
    dmData->tbDaten->Refresh();
    QTemporaryDir elsewhere;
    // The data-folder case uses a subfolder of the program's default data folder, which
    // os::isPrivatePath must report as private; the other case uses a fresh temporary folder.
    const QString folder =
        dataFolder ? Prog->DefaultDataDir() + QStringLiteral("Ausgaben/") : elsewhere.path() + '/';
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(os::isPrivatePath(folder), dataFolder);
    const QString file = folder + fileName;
    // The row's umask applies during the export, and the guard restores the old one even when a
    // check returns early.
    const mode_t before = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    if (oldMode >= 0) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Three bytes of old content, so a size above 3 shows that the export rewrote the file.
        old.write("alt");
        old.close();
        // chmod sets the old mode exactly, independent of the umask the file was created under.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(oldMode)) == 0);
    }
    TfrmDatenexport w;
    ui.answer(file);
    testsupport::child<QPushButton>(&w, button)->click();
    // The dialog's content is printed when the result is not an information note.
    QVERIFY2(ui.last(QStringLiteral("task"))->icon == ui::Icon::Information,
             qPrintable(ui.last(QStringLiteral("task"))->content));
    QVERIFY(QFileInfo(file).size() > 3);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
    // Compared as octal text so that a failure shows modes such as 644; e.g. umask 027 on a new
    // file gives 0666 & ~027 = 0640, while a replaced 0644 file stays 0644 under the same umask.
    QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
}

void TestDatenaustausch::textAndDbaseImportNeedCompetitionDate()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Ohne Datum")));
    // A date of 0 counts as no competition date, so both imports stop at once with the same note
    // and nothing else.
    Competition->Wettkampfdatum = 0;
    TfrmDatenimport w;
    w.TXTImport();
    w.DBFImport();
    QCOMPARE(ui.calls.size(), 2);
    for (const testsupport::UiCall &c : ui.calls)
        QCOMPARE(c.instruction, QStringLiteral("Zunächst Wettkampfdaten eintragen"));
    QVERIFY(!w.btnXML->isEnabled());
    QVERIFY(w.btnDBF->isEnabled());
}

void TestDatenaustausch::screens()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Bilder")));
    // The 1366 by 768 screen that each window must fit.
    const QRect screen(0, 0, 1366, 768);
    auto fits = [&](QWidget *w) {
        w->show();
        QCoreApplication::processEvents();
        // The frame geometry includes the window frame, so the whole window must fit and not just
        // its content.
        const QSize s = w->frameGeometry().size();
        return s.width() <= screen.width() && s.height() <= screen.height();
    };
    TfrmSchnelleingabeSchueler quick;
    quick.PasteText(
        QStringLiteral("Müller\tAnna\tw\t2012\tTV Blau\nSchmidt\tBen\tm\t2011\tTV Blau\n"));
    QVERIFY(fits(&quick));
    testsupport::screenshot(&quick, QStringLiteral("quick-entry"));
    TfrmDatenimport import;
    QVERIFY(fits(&import));
    testsupport::screenshot(&import, QStringLiteral("import-menu"));
    TfrmDatenexport exportMenu;
    QVERIFY(fits(&exportMenu));
    testsupport::screenshot(&exportMenu, QStringLiteral("export-menu"));
}

PISTO_TEST_MAIN(TestDatenaustausch)
#include "test_datenaustausch.moc"
