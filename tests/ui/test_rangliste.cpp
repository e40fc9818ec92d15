// The results view: places by its own rule, who is listed in which ranking, the class of the
// main window's row, F5, and the Excel workbook with its numbers as numbers.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/archive/Zip.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/GridTyping.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fRangliste.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

namespace {

// nr, name, class, points, long jump, 50 m (seconds), 4 x 100 m (seconds), without scoring, relay
struct Row {
    int nr;
    const char *name;
    const char *klasse;
    // These four are QVariant so a row can leave a result out with {}, as Dan does for points and
    // jump; insert binds whatever each holds to its column.
    QVariant points, weit, lauf, staffel;
    // Only Fritz sets ohneWertung and only the relay sets relay; both default to false, so the
    // other rows can stop after staffel.
    bool ohneWertung = false;
    bool relay = false;
};

// Times go into the table as fractions of a day, so seconds are divided by 86400: 8.1 s becomes
// 0.00009375. The Excel test expects the same fraction back in the sheet.
QVariant days(double s)
{
    return s / 86400.0;
}

// Writes one competitor straight into wettkampfdaten with a fixed first name, year 2012 and club
// TSV; the twelve values follow the column list in order.
void insert(const Row &r)
{
    db::Statement ins(
        dmData->DataBase,
        QStringLiteral(
            "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Jahrgang, Verein, Wettkampfklasse, "
            "SUMPunkte, \"DWeit_W\", \"D50m_W\", \"D4x100m_W\", MOhneWertung, MStaffel) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QVariantList values = {r.nr,
                                 QString::fromUtf8(r.name),
                                 QStringLiteral("Vorname"),
                                 2012,
                                 QStringLiteral("TSV"),
                                 QString::fromUtf8(r.klasse),
                                 r.points,
                                 r.weit,
                                 r.lauf,
                                 r.staffel,
                                 r.ohneWertung,
                                 r.relay};
    // Placeholders are numbered from 1, hence k + 1 for the value at index k.
    for (int k = 0; k < values.size(); ++k)
        ins.bind(k + 1, values[k]);
    ins.step();
}

// Ada and Bea tie on points, jump and time; Cem is faster and jumps less; Dan has neither
// points nor a jump; the relay runs only; Fritz is without scoring and best everywhere.
void addRows()
{
    insert({1, "Ada", "M12", 812, 5.2, days(8.1), {}});
    insert({2, "Bea", "M12", 812, 5.2, days(8.1), {}});
    insert({3, "Cem", "M13", 790, 5.1, days(7.9), {}});
    insert({4, "Dan", "M12", {}, {}, days(9.0), {}});
    // The relay row spells out ohneWertung as false only to reach the last field; its 500 points
    // never appear in the points ranking, and it is the only row in the 4x100m one.
    insert({5, "Staffel", "M13", 500, {}, {}, days(55.3), false, true});
    // Fritz beats everyone in every discipline yet appears in no expected list, which is how the
    // tests show that rows without scoring are left out.
    insert({6, "Fritz", "M12", 900, 6.0, days(7.0), days(50.0), true});
    // The rows go in by SQL, past tbDaten, so it is refreshed here; later tests Locate rows in it.
    dmData->tbDaten->Refresh();
}

// "place|name|value" per grid row.
QStringList rows(const TfrmRangliste &f)
{
    QStringList list;
    for (int r = 0; r < f.sg->rowCount(); ++r) {
        QStringList cells;
        for (int c : {TfrmRangliste::ColPlatz, TfrmRangliste::ColName, TfrmRangliste::ColWert}) {
            const QTableWidgetItem *item = f.sg->item(r, c);
            // A missing item reads as empty text, so a ranking with one blank row gives "||", the
            // expected result for a discipline nobody took part in.
            cells << (item ? item->text() : QString());
        }
        // Only the text before the first comma of the name cell is kept, so the expected lists can
        // name Ada alone.
        cells[1] = cells[1].section(QLatin1Char(','), 0, 0);
        list << cells.join(QLatin1Char('|'));
    }
    return list;
}

void choose(QComboBox *box, const QString &text)
{
    // QVERIFY2 returns from this helper only: a missing entry records a failure naming the text,
    // while the caller carries on with the box unchanged.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

QString entry(const QString &dir, const QString &name)
{
    QFile f(dir + QLatin1Char('/') + name);
    // An entry that is missing or can't be opened reads as an empty string, so later contains and
    // cellOf checks simply find nothing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of the cell ref in the sheet XML, with its type attribute: "n:812", "s:<index>".
QString cellOf(const QString &sheet, const QString &ref)
{
    // The ref goes into the pattern as it is, which suits plain references such as A1 or E2. The
    // first group takes the cell's other attributes, the second its value, if any: <c r="E2"
    // s="1"><v>5.2</v></c> gives "n:5.2".
    const QRegularExpression re(
        QStringLiteral("<c r=\"%1\"([^>]*)>(?:<v>([^<]*)</v>)?</c>").arg(ref));
    const auto m = re.match(sheet);
    // No match, as for a cell that isn't written in this form, gives an empty string; the tie
    // checks below rely on that for an empty place cell.
    if (!m.hasMatch())
        return QString();
    // t="s" marks a shared string, whose value is an index into the string table rather than the
    // text itself; every other cell counts as a number here.
    const bool text = m.captured(1).contains(QLatin1String("t=\"s\""));
    return (text ? QStringLiteral("s:") : QStringLiteral("n:")) + m.captured(2);
}

} // namespace

// Each test slot runs between init and cleanup, which rebuild and drop ui and fx, and works on the
// six rows addRows writes into a newly opened data set.
class TestRangliste : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        // The competition model is built once for the whole run and kept across tests; init then
        // sets EMessung on it each time.
        if (!Competition)
            InitializeCompetitionModel();
    }

    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        // If opening the new data set fails, QVERIFY ends init before EMessung is set or any row
        // is inserted.
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->EMessung = true;
        addRows();
    }

    void cleanup()
    {
        // fx is dropped before ui, the reverse of the order init creates them in.
        fx.reset();
        ui.reset();
    }

    void ranking_data()
    {
        QTest::addColumn<QString>("discipline");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("header");
        // Ties share a place and the next place skips: Ada and Bea both have 812, so Bea's place
        // cell is empty and Cem, with 790, is third. Dan has no points, so he is listed last with
        // 0 and no place; Fritz and the relay are missing.
        QTest::newRow("points, all")
            << "Gesamtpunktzahl"
            << "<alle>" << QStringList{"1.|Ada|812  ", "|Bea|812  ", "3.|Cem|790  ", "|Dan|0  "}
            << "Punkte";
        QTest::newRow("points, one class") << "Gesamtpunktzahl"
                                           << "M13" << QStringList{"1.|Cem|790  "} << "Punkte";
        // Dan has no jump and is not listed at all, unlike in the points ranking; Ada and Bea tie
        // again at 5,20, so Cem is third.
        QTest::newRow("distance") << "Weit"
                                  << "<alle>"
                                  << QStringList{"1.|Ada|5,20  ", "|Bea|5,20  ", "3.|Cem|5,10  "}
                                  << "Leistung";
        // Lower is better here: Cem's 7,90 comes first, the tie at 8,10 takes place 2 and a blank,
        // and Dan's 9,00 is fourth. Values show with a comma, two decimals and a unit.
        QTest::newRow("time, fastest first")
            << "50m"
            << "<alle>"
            << QStringList{"1.|Cem|7,90  sec  ", "2.|Ada|8,10  sec  ", "|Bea|8,10  sec  ",
                           "4.|Dan|9,00  sec  "}
            << "Leistung";
        // Only the relay has a 4x100m value; its 55.3 s shows as minutes and seconds, 0:55,30.
        QTest::newRow("relay discipline")
            << "4x100m"
            << "<alle>" << QStringList{"1.|Staffel|0:55,30  min  "} << "Leistung";
        // Nobody has a Hoch value, yet the grid keeps one row, with all three cells empty.
        QTest::newRow("nobody") << "Hoch"
                                << "<alle>" << QStringList{"||"} << "Leistung";
    }
    void ranking()
    {
        QFETCH(QString, discipline);
        QFETCH(QString, klasse);
        QFETCH(QStringList, expected);
        QFETCH(QString, header);
        TfrmRangliste f;
        f.prepare();
        choose(f.cbWettkampfklasse, klasse);
        choose(f.cbDisziplin, discipline);
        QCOMPARE(rows(f), expected);
        QCOMPARE(f.sg->horizontalHeaderItem(TfrmRangliste::ColWert)->text(), header);
        // The title joins the class and the discipline's label with "  -  "; the points total
        // isn't looked up in the catalog, its key goes into the title as it is.
        const QString name = discipline == QLatin1String("Gesamtpunktzahl")
                                 ? discipline
                                 : DisciplineCatalog->GetBezeichnung(discipline);
        QCOMPARE(f.lbTitel->text(), klasse + QStringLiteral("  -  ") + name);
    }

    // A stored 0 or a status from "n.a" on is no result: out of a discipline's ranking as a row
    // without a value is, "gültig" keeps its value; a points total of 0 or less has no place.
    void storedZeroOrStatusIsNoValue_data()
    {
        QTest::addColumn<QString>("discipline");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("distance") << "Weit" << QStringList{"1.|Bea|5,20  "};
        QTest::newRow("time") << "50m" << QStringList{"1.|Ada|8,10  sec  ", "|Bea|8,10  sec  "};
        QTest::newRow("points") << "Gesamtpunktzahl"
                                << QStringList{"1.|Ada|812  ", "2.|Cem|790  ", "|Bea|0  ",
                                               "|Dan|0  "};
    }
    void storedZeroOrStatusIsNoValue()
    {
        QFETCH(QString, discipline);
        QFETCH(QStringList, expected);
        // Ada gets jump status 7 and leaves the Weit ranking; Bea gets status 1, gültig, keeps
        // 5,20 and drops to 0 points; Cem loses his jump to a stored 0 and his 50 m to status 3;
        // Dan's time goes just below zero. In points Ada stays first and Cem moves up to second,
        // while Bea and Dan are listed without a place.
        for (const char *sql :
             {"UPDATE wettkampfdaten SET DWeit_S=7 WHERE Startnummer=1",
              "UPDATE wettkampfdaten SET DWeit_S=1, SUMPunkte=0 WHERE Startnummer=2",
              "UPDATE wettkampfdaten SET DWeit_W=0, D50m_S=3 WHERE Startnummer=3",
              "UPDATE wettkampfdaten SET D50m_W=-0.0001 WHERE Startnummer=4"})
            dmData->DataBase.exec(QString::fromLatin1(sql));
        TfrmRangliste f;
        f.prepare();
        choose(f.cbWettkampfklasse, QStringLiteral("<alle>"));
        choose(f.cbDisziplin, discipline);
        QCOMPARE(rows(f), expected);
    }

    // Totals without a value go without a place, at the top as below others (Dan above).
    void leadingZerosHaveNoPlace()
    {
        // With every total NULL no row has a value, so none gets a place, not even the first; the
        // relay and Fritz stay out as before.
        dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte=NULL"));
        TfrmRangliste f;
        f.prepare();
        choose(f.cbWettkampfklasse, QStringLiteral("<alle>"));
        QCOMPARE(rows(f), QStringList({"|Ada|0  ", "|Bea|0  ", "|Cem|0  ", "|Dan|0  "}));
    }

    void startsOnTheClassOfTheCurrentRow_data()
    {
        QTest::addColumn<int>("nr");
        QTest::addColumn<QString>("klasse");
        QTest::newRow("M13") << 3 << "M13";
        QTest::newRow("class not listed") << 4 << "<alle>";
    }
    void startsOnTheClassOfTheCurrentRow()
    {
        QFETCH(int, nr);
        QFETCH(QString, klasse);
        // Dan's class is cleared, so locating him puts the current row on a class the box doesn't
        // list and the form falls back to <alle>; Cem's row opens on M13.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET Wettkampfklasse=NULL WHERE Startnummer=4"));
        // The update bypasses tbDaten, so it is refreshed before Locate moves its current row.
        dmData->tbDaten->Refresh();
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        TfrmRangliste f;
        f.prepare();
        QCOMPARE(f.cbWettkampfklasse->currentText(), klasse);
        QCOMPARE(f.cbDisziplin->currentText(), QStringLiteral("Gesamtpunktzahl"));
        // One entry more than the catalog holds: the points total joins the disciplines.
        QCOMPARE(f.cbDisziplin->count(), DisciplineCatalog->Count() + 1);
        QCOMPARE(f.windowTitle(),
                 QStringLiteral("Wettkampfergebnisse - ") + Competition->Bezeichnung);
    }

    void f5BringsNewResultsAndTime()
    {
        // The clock is fixed at 9:05 and later moved on by 12 * 60 = 720 seconds, so the label
        // must change to 9:17; the hour has no leading zero.
        testsupport::FixedClock clock(2024, 5, 10, 9, 5);
        TfrmRangliste f;
        f.prepare();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.lbTitel2->text(), QStringLiteral("Stand: 9:05 Uhr  [F5]"));
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte=1000 WHERE Startnummer=4"));
        clock.advance(12 * 60);
        // F5 is sent to cbDisziplin, a child of the form, and must still reload the ranking: Dan's
        // new 1000 points put him first.
        QTest::keyClick(f.cbDisziplin, Qt::Key_F5);
        QCOMPARE(rows(f).first(), QStringLiteral("1.|Dan|1000  "));
        QCOMPARE(f.lbTitel2->text(), QStringLiteral("Stand: 9:17 Uhr  [F5]"));
    }

    void zoomEnlargesTheGrid()
    {
        TfrmRangliste f;
        f.prepare();
        const int before = f.sg->columnWidth(TfrmRangliste::ColName);
        // At zoom 4 the grid font is 16 point, the name column is wider than before, and rows stay
        // taller than one line of the new font.
        f.tbZoom->setValue(4);
        QCOMPARE(f.lbZoom->text(), QStringLiteral("Zoom: 4"));
        QCOMPARE(f.sg->font().pointSize(), 16);
        QVERIFY(f.sg->columnWidth(TfrmRangliste::ColName) > before);
        QVERIFY(f.sg->verticalHeader()->defaultSectionSize() > QFontMetrics(f.sg->font()).height());
    }

    // The workbook of a ranking: places, start numbers and values are numbers, shown as in the
    // grid; names are texts; the sheet is named after the class.
    void excel_data()
    {
        QTest::addColumn<QString>("discipline");
        QTest::addColumn<QString>("e2");
        QTest::addColumn<QString>("format");
        // e2 is the value cell of the first data row as cellOf returns it, and format a number
        // format expected in styles.xml. Points take no format check; distance expects two
        // decimals; the time is a day fraction printed with 17 significant digits, and its format
        // shows seconds and the sec unit, with quotes escaped as &quot;.
        QTest::newRow("points") << "Gesamtpunktzahl"
                                << "n:812" << QString();
        QTest::newRow("distance") << "Weit"
                                  << "n:5.2"
                                  << "0.00";
        QTest::newRow("time") << "50m" << QStringLiteral("n:%1").arg(7.9 / 86400.0, 0, 'g', 17)
                              << "[s].00&quot;  sec&quot;";
    }
    void excel()
    {
        QFETCH(QString, discipline);
        QFETCH(QString, e2);
        QFETCH(QString, format);
        // Cem joins Ada, Bea and Dan in a class whose name holds /, [, ] and *, characters a
        // worksheet name may not contain; the sheet must be called M12a with them dropped.
        dmData->DataBase.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET Wettkampfklasse='M12/[a]*' WHERE Wettkampfklasse='M12'"));
        dmData->DataBase.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET Wettkampfklasse='M12/[a]*' WHERE Startnummer=3"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Ergebnis.xlsx"));
        TfrmRangliste f;
        f.prepare();
        choose(f.cbWettkampfklasse, QStringLiteral("M12/[a]*"));
        choose(f.cbDisziplin, discipline);
        ui->answer(file);
        f.SaveExcel();
        // After the first SaveExcel there must be no task call, and the save call carries the
        // title, the xlsx filter and the default name Wettkampfergebnisse.xlsx.
        QVERIFY(ui->callsOf(QStringLiteral("task")).isEmpty());
        const testsupport::UiCall *save = ui->last(QStringLiteral("save"));
        QVERIFY(save);
        QCOMPARE(save->title, QStringLiteral("Speichern unter..."));
        QCOMPARE(save->content, QStringLiteral("Excel-Tabelle (*.xlsx)"));
        QVERIFY2(save->instruction.endsWith(QStringLiteral("/Wettkampfergebnisse.xlsx")),
                 qPrintable(save->instruction));

        QTemporaryDir unpacked;
        // The workbook is unzipped so its XML parts can be read as text.
        archive::ZipReader(file).extractAll(unpacked.path());
        QVERIFY(entry(unpacked.path(), QStringLiteral("xl/workbook.xml"))
                    .contains(QStringLiteral("name=\"M12a\"")));
        const QString sheet = entry(unpacked.path(), QStringLiteral("xl/worksheets/sheet1.xml"));
        // A1 holds a header text; in row 2, A is place 1, B the name as a shared string, and D the
        // start number: Ada's 1, or Cem's 3 when the fastest time leads.
        QCOMPARE(cellOf(sheet, QStringLiteral("A1")).left(2), QStringLiteral("s:"));
        QCOMPARE(cellOf(sheet, QStringLiteral("A2")), QStringLiteral("n:1"));
        QCOMPARE(cellOf(sheet, QStringLiteral("B2")).left(2), QStringLiteral("s:"));
        QCOMPARE(cellOf(sheet, QStringLiteral("D2")),
                 QStringLiteral("n:%1").arg(discipline == QLatin1String("50m") ? 3 : 1));
        const QString value = cellOf(sheet, QStringLiteral("E2"));
        // The time is compared as a double, since its text in the sheet need not carry exactly the
        // 17 digits printed in the expected value.
        if (discipline == QLatin1String("50m"))
            QCOMPARE(value.mid(2).toDouble(), e2.mid(2).toDouble());
        else
            QCOMPARE(value, e2);
        // The tie keeps its empty place cell (Ada and Bea: second and third row, or third and
        // fourth behind the faster Cem).
        QCOMPARE(cellOf(sheet, discipline == QLatin1String("50m") ? QStringLiteral("A4")
                                                                  : QStringLiteral("A3")),
                 QString());
        if (!format.isEmpty())
            QVERIFY2(entry(unpacked.path(), QStringLiteral("xl/styles.xml")).contains(format),
                     qPrintable(format));

        // The next save starts in the folder of this file.
        ui->answer(QVariant());
        // The second call gets an empty answer, so only the proposed path is checked, not a second
        // workbook.
        f.SaveExcel();
        QCOMPARE(ui->last(QStringLiteral("save"))->instruction,
                 dir.filePath(QStringLiteral("Wettkampfergebnisse.xlsx")));
    }

    void failedExportKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void failedExportKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        // Without a folder from disk the test is skipped with disk's own reason.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + QStringLiteral("/Wettkampfergebnisse.xlsx");
        TfrmRangliste f;
        f.prepare();
        ui->answer(file);
        // The first save must succeed, so its bytes can serve as the reference the failed save
        // must leave untouched.
        f.SaveExcel();
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();
        // After fail(), a second save of another ranking, Weit, must report the error with an
        // error icon and leave the first workbook byte for byte as it was.
        disk.fail();
        choose(f.cbDisziplin, QStringLiteral("Weit"));
        ui->answer(file);
        f.SaveExcel();
        const testsupport::UiCall *error = ui->last(QStringLiteral("task"));
        QVERIFY(error);
        QCOMPARE(error->instruction,
                 QStringLiteral("Die Ergebnisse konnten nicht gespeichert werden"));
        QVERIFY(error->icon == ui::Icon::Error);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
    }

    void screens()
    {
        // Screenshots are taken only when PISTO_SCREENSHOT_DIR is set; the form is sized before
        // prepare and shows the 50m ranking.
        if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
            QSKIP("screenshots only on request");
        TfrmRangliste f;
        f.resize(1024, 700);
        f.prepare();
        choose(f.cbDisziplin, QStringLiteral("50m"));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        testsupport::screenshot(&f, QStringLiteral("rangliste"));
    }
};

PISTO_TEST_MAIN(TestRangliste)
#include "test_rangliste.moc"
