/*
 * Drives the database filter dialog as a user would and checks both the filter expression it
 * builds and the rows that expression leaves visible in the data table. Each test opens a new
 * competition holding the seven Rows, with only scoring groups 3 and 5 named. apply turns a
 * compact settings string into list choices, ticks and texts, while a ModalDriver acts inside the
 * running modal dialog and presses its buttons. shownStartnummern then reads back what the
 * filtered table lets through, and further tests cover list defaults, reset, cancel and
 * number-only input.
 */
#include "competition/vlWettkampf.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fDBFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using testsupport::ModalDriver;

namespace {

// Start number, sex, club, squad, class, age group, relay, absent, without scoring, scoring
// groups 3 and 5, points. An empty text or negative points are stored as an empty column.
struct Row {
    int nr;
    const char *sex, *club, *squad, *klasse, *ageGroup;
    // Rows 2 and 25 carry -1 points and so are stored without points, which the "points 0" case
    // depends on.
    int staffel, abwesend, ohneWertung, wg3, wg5, punkte;
};
// Club texts with an apostrophe, with quote and comment marks, and reading just "--" exercise the
// dialog's quoting. Row 10 has an empty squad and start numbers 10, 20 and 25 give the ranges
// something to cut.
const Row Rows[] = {
    {1, "M", "TV Nord", "R1", "M U12", "M11", 0, 0, 0, 1, 0, 120},
    {2, "W", "O'Brien Club", "R1", "W U12", "W11", 0, 1, 0, 0, 1, -1},
    {3, "W", "TV Nord", "R2", "W U14", "W12", 0, 0, 1, 1, 1, 0},
    {4, "M", "x') OR 1=1 --", "R2", "M U14", "M13", 1, 0, 0, 0, 1, 300},
    {10, "M", "TV Nord", "", "M U12", "M11", 0, 0, 0, 0, 0, 55},
    {20, "W", "--", "R1", "W U12", "W11", 0, 0, 0, 0, 0, 0},
    {25, "M", "TV Süd", "R3", "M U14", "M13", 0, 0, 0, 0, 0, -1},
};

void insert(const Row &r)
{
    // Name is a fixed literal because no case filters on it.
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral(
        "INSERT INTO wettkampfdaten (Startnummer, Name, Geschlecht, Verein, Riege, Wettkampfklasse, "
        "Altersgruppe, MStaffel, MAbwesend, MOhneWertung, WG3, WG5, SUMPunkte) VALUES (:Nr, 'N', "
        ":Sex, :Club, :Squad, :Klasse, :AG, :Staffel, :Abw, :OW, :WG3, :WG5, :Punkte)"));
    // An empty C string becomes a null QVariant, so row 10's squad is stored as NULL rather than
    // as an empty text.
    auto text = [](const char *s) { return *s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    auto number = [](int n) { return n < 0 ? QVariant() : QVariant(n); };
    // Values go in as bound parameters, so the quote-laden club texts reach the table verbatim and
    // only the dialog's own quoting is under test.
    q.ParamByName(QStringLiteral("Nr")).SetAsInteger(r.nr);
    q.ParamByName(QStringLiteral("Sex")).SetValue(text(r.sex));
    q.ParamByName(QStringLiteral("Club")).SetValue(text(r.club));
    q.ParamByName(QStringLiteral("Squad")).SetValue(text(r.squad));
    q.ParamByName(QStringLiteral("Klasse")).SetValue(text(r.klasse));
    q.ParamByName(QStringLiteral("AG")).SetValue(text(r.ageGroup));
    q.ParamByName(QStringLiteral("Staffel")).SetValue(number(r.staffel));
    q.ParamByName(QStringLiteral("Abw")).SetValue(number(r.abwesend));
    q.ParamByName(QStringLiteral("OW")).SetValue(number(r.ohneWertung));
    q.ParamByName(QStringLiteral("WG3")).SetValue(number(r.wg3));
    q.ParamByName(QStringLiteral("WG5")).SetValue(number(r.wg5));
    q.ParamByName(QStringLiteral("Punkte")).SetValue(number(r.punkte));
    q.ExecSQL();
}

// Chooses a list entry after "--" by its text, so a value that reads "--" can be chosen too.
bool choose(QComboBox *cb, const QString &text)
{
    // Index 0 is skipped: "--" in the text lists and "<Alle Teilnehmer>" in the scoring-group
    // list. No match returns false, which apply turns into a failed setting.
    for (int i = 1; i < cb->count(); ++i)
        if (cb->itemText(i) == text) {
            cb->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Sets the dialog from "key=value|flag|..." the way a user would leave it.
bool apply(TfrmDBFilter &d, const QString &settings)
{
    // SkipEmptyParts makes an empty settings string change nothing, which is the "no condition"
    // case.
    for (const QString &item : settings.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        // Section 1 onward keeps everything after the first '=', so "verein=x') OR 1=1 --" gives
        // key "verein" and value "x') OR 1=1 --". Plain flags get an empty value.
        const QString value = item.section(QLatin1Char('='), 1);
        bool ok = true;
        if (key == QLatin1String("wg"))
            ok = choose(d.cbWertungsgruppe, value);
        else if (key == QLatin1String("riege"))
            ok = choose(d.cbRiege, value);
        else if (key == QLatin1String("verein"))
            ok = choose(d.cbVerein, value);
        else if (key == QLatin1String("klasse"))
            ok = choose(d.cbWettkampfklasse, value);
        else if (key == QLatin1String("ag"))
            ok = choose(d.cbAltersgruppe, value);
        else if (key == QLatin1String("staffeln"))
            d.cbStaffeln->setChecked(true);
        else if (key == QLatin1String("ohneM"))
            d.cbJungen->setChecked(false);
        else if (key == QLatin1String("ohneW"))
            d.cbMaedchen->setChecked(false);
        else if (key == QLatin1String("abwesend"))
            d.cbAbwesend->setChecked(true);
        else if (key == QLatin1String("ohneWertung"))
            d.cbOhneWertung->setChecked(true);
        else if (key == QLatin1String("nrVon"))
            d.edStartNrVon->setText(value);
        else if (key == QLatin1String("nrBis"))
            d.edStartNrBis->setText(value);
        else if (key == QLatin1String("ptVon"))
            d.edPunkteVon->setText(value);
        else if (key == QLatin1String("ptBis"))
            d.edPunkteBis->setText(value);
        else
            ok = false;
        // The first unknown key or unmatched list text stops the whole string with a warning
        // naming that item; callers wrap apply in QVERIFY.
        if (!ok) {
            qWarning("setting %s not applicable", qPrintable(item));
            return false;
        }
    }
    return true;
}

// Walks every record the filtered data table currently lets through and sorts the numbers, so the
// comparison does not depend on table order.
QList<int> shownStartnummern()
{
    QList<int> nrs;
    db::Table *t = dmData->tbDaten;
    for (t->First(); !t->Eof(); t->Next())
        nrs << t->FieldByName(QStringLiteral("Startnummer")).AsInteger();
    std::sort(nrs.begin(), nrs.end());
    return nrs;
}

// Every start number in Rows in ascending order, the expected result whenever no condition
// applies.
const QList<int> All = {1, 2, 3, 4, 10, 20, 25};

} // namespace

class TestDBFilter : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    // Both helpers are created in init and deleted in cleanup, so each test function gets its own
    // scripted UI and data fixture.
    testsupport::DataFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
        QVERIFY(m_fx->openNew(QStringLiteral("Filter")));
        for (const Row &r : Rows)
            insert(r);
        // Only the scoring groups 3 and 5 have names.
        Competition->WG1.clear();
        Competition->WG2.clear();
        // The scoring-group list shows only named groups, so it reads "<Alle Teilnehmer>",
        // "Schulteam", "Kreis'auswahl". Choosing the second named entry must give WG5=1, not
        // WG2=1.
        Competition->WG3 = QStringLiteral("Schulteam");
        Competition->WG4.clear();
        Competition->WG5 = QStringLiteral("Kreis'auswahl");
    }
    void cleanup()
    {
        // Checked first so a scripted modal step that never ran fails the test before teardown
        // begins.
        QVERIFY(ModalDriver::allDone());
        // The global form is deleted and nulled so the next test cannot reach a dialog from this
        // one.
        delete frmDBFilter;
        frmDBFilter = nullptr;
        FinalizeCompetitionModel();
        delete m_fx;
        delete m_ui;
    }

    // Settings use apply's format; the expression must match exactly; rows are the expected start
    // numbers in ascending order.
    void expressionsSelectTheirRows_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("no condition") << ""
                                      << "" << All;
        QTest::newRow("second named group is group 5") << "wg=Kreis'auswahl"
                                                       << "WG5=1" << QList<int>{2, 3, 4};
        // The first condition stands bare and each later one is parenthesised and joined by AND.
        // Only row 4 has WG5 set, a relay flag and a start number within 1 to 20.
        QTest::newRow("group, relays, start numbers")
            << "wg=Kreis'auswahl|staffeln|nrVon=1|nrBis=20"
            << "WG5=1 AND (MStaffel=1) AND ((Startnummer>=1) AND (Startnummer<=20))"
            << QList<int>{4};
        // The apostrophe is doubled inside the quoted literal.
        QTest::newRow("club with apostrophe") << "verein=O'Brien Club"
                                              << "Verein='O''Brien Club'" << QList<int>{2};
        // The quote is doubled, so the whole text stays one literal and matches only row 4.
        QTest::newRow("club made to break the statement")
            << "verein=x') OR 1=1 --"
            << "Verein='x'') OR 1=1 --'" << QList<int>{4};
        QTest::newRow("club that reads --") << "verein=--"
                                            << "Verein='--'" << QList<int>{20};
        QTest::newRow("squad and class")
            << "riege=R1|klasse=W U12"
            << "Riege='R1' AND (Wettkampfklasse='W U12')" << QList<int>{2, 20};
        QTest::newRow("age group") << "ag=M13"
                                   << "Altersgruppe='M13'" << QList<int>{4, 25};
        QTest::newRow("only male") << "ohneW"
                                   << "Geschlecht='M'" << QList<int>{1, 4, 10, 25};
        QTest::newRow("only female") << "ohneM"
                                     << "Geschlecht='W'" << QList<int>{2, 3, 20};
        // With both sex boxes cleared no sex condition is written at all, not one excluding every
        // row.
        QTest::newRow("neither sex") << "ohneM|ohneW"
                                     << "" << All;
        QTest::newRow("absent") << "abwesend"
                                << "MAbwesend=1" << QList<int>{2};
        // The expression order is fixed by the dialog, not by the order of the settings.
        QTest::newRow("sex before without scoring")
            << "ohneWertung|ohneM"
            << "Geschlecht='W' AND (MOhneWertung=1)" << QList<int>{3};
        // An empty upper bound takes the lower one. Rows 2 and 25, stored without points, are
        // expected to pass alongside rows 3 and 20 with 0 points.
        QTest::newRow("points 0 keeps those without points")
            << "ptVon=0"
            << "(SUMPunkte>=0) AND (SUMPunkte<=0)" << QList<int>{2, 3, 20, 25};
        QTest::newRow("points range")
            << "ptVon=50|ptBis=200"
            << "(SUMPunkte>=50) AND (SUMPunkte<=200)" << QList<int>{1, 10};
        // An upper bound below the lower one is replaced by it: 25 to 10 becomes 25 to 25.
        QTest::newRow("start numbers 25 to 10")
            << "nrVon=25|nrBis=10"
            << "(Startnummer>=25) AND (Startnummer<=25)" << QList<int>{25};
        // A negative or non-numeric bound drops the whole range, including its valid partner such
        // as ptBis=3, leaving no expression.
        QTest::newRow("negative lower bound") << "nrVon=-5|nrBis=10"
                                              << "" << All;
        QTest::newRow("non-numeric lower bound") << "ptVon=abc|ptBis=3"
                                                 << "" << All;
        // Conditions run in the order scoring group, squad, club, class, age group, sex, without
        // scoring, start numbers, points; row 3 alone meets all of them.
        QTest::newRow("every condition")
            << "wg=Kreis'auswahl|riege=R2|verein=TV Nord|klasse=W U14|ag=W12|ohneM|ohneWertung|nrVon=3|ptVon=0|ptBis=10"
            << "WG5=1 AND (Riege='R2') AND (Verein='TV Nord') AND (Wettkampfklasse='W U14') AND "
               "(Altersgruppe='W12') AND (Geschlecht='W') AND (MOhneWertung=1) AND "
               "((Startnummer>=3) AND (Startnummer<=3)) AND ((SUMPunkte>=0) AND (SUMPunkte<=10))"
            << QList<int>{3};
    }
    void expressionsSelectTheirRows()
    {
        QFETCH(QString, settings);
        QFETCH(QString, expression);
        QFETCH(QList<int>, rows);
        TfrmDBFilter dlg;
        ModalDriver drv;
        // Settings are applied while execute has the dialog open, and only then is OK pressed.
        drv.inspect([&](QWidget *) { QVERIFY(apply(dlg, settings)); })
            .press(QStringLiteral("btnOK"));
        QVERIFY(dlg.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(dlg.Filter, expression);
        dmData->SetDBFilter(dlg.Filter);
        // The table reports itself filtered only when the expression is non-empty.
        QCOMPARE(dmData->tbDaten->Filtered(), !expression.isEmpty());
        QCOMPARE(shownStartnummern(), rows);
    }

    void listsDefaultsAndReset()
    {
        TfrmDBFilter dlg;
        ModalDriver drv;
        drv.inspect([&](QWidget *) {
               // Three entries: "<Alle Teilnehmer>" plus the two named groups.
               QCOMPARE(dlg.cbWertungsgruppe->count(), 3);
               QCOMPARE(dlg.cbWertungsgruppe->currentText(), QStringLiteral("<Alle Teilnehmer>"));
               QCOMPARE(dlg.cbWertungsgruppe->itemText(2), QStringLiteral("Kreis'auswahl"));
               // The lists start with nothing chosen even though "--" sits at index 0.
               QCOMPARE(dlg.cbRiege->currentIndex(), -1);
               QCOMPARE(dlg.cbRiege->itemText(0), QStringLiteral("--"));
               // One "--" entry plus one per squad, including R3, which only row 25 uses.
               QCOMPARE(dlg.cbRiege->count(), 1 + SquadList->size());
               QVERIFY(SquadList->contains(QStringLiteral("R3")));
               QVERIFY(ClubList->contains(QStringLiteral("O'Brien Club")));
               QVERIFY(dlg.cbJungen->isChecked() && dlg.cbMaedchen->isChecked());
               // Every control is moved off its default before the reset button is pressed.
               QVERIFY(apply(
                   dlg, QStringLiteral(
                            "wg=Schulteam|staffeln|riege=R2|verein=TV Süd|klasse=M U14|"
                            "ag=M13|ohneM|abwesend|ohneWertung|nrVon=1|nrBis=2|ptVon=3|ptBis=4")));
           })
            .press(QStringLiteral("Filter entfernen"))
            .inspect([&](QWidget *w) {
                // The reset button leaves the dialog open.
                QVERIFY(w->isVisible());
                for (QComboBox *cb :
                     {dlg.cbRiege, dlg.cbVerein, dlg.cbWettkampfklasse, dlg.cbAltersgruppe})
                    QCOMPARE(cb->currentText(), QStringLiteral("--"));
                QCOMPARE(dlg.cbWertungsgruppe->currentIndex(), 0);
                QVERIFY(dlg.cbJungen->isChecked() && dlg.cbMaedchen->isChecked());
                QVERIFY(!dlg.cbStaffeln->isChecked() && !dlg.cbAbwesend->isChecked()
                        && !dlg.cbOhneWertung->isChecked());
                for (QLineEdit *ed :
                     {dlg.edStartNrVon, dlg.edStartNrBis, dlg.edPunkteVon, dlg.edPunkteBis})
                    QVERIFY(ed->text().isEmpty());
            })
            .press(QStringLiteral("btnOK"));
        QVERIFY(dlg.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // OK after a reset yields a null expression.
        QCOMPARE(dlg.Filter, QString());
    }

    void cancelLeavesNoExpression()
    {
        TfrmDBFilter dlg;
        ModalDriver drv;
        drv.inspect([&](QWidget *) { QVERIFY(apply(dlg, QStringLiteral("ohneM|nrVon=3"))); })
            .press(QStringLiteral("Abbrechen"));
        // Cancelling returns false and leaves Filter empty even though conditions were set.
        QVERIFY(!dlg.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(dlg.Filter, QString());
    }

    // keyClicks types character by character, so the edit's input rules apply as they do for a
    // user.
    void numberFieldsTakeWholeNumbersOnly()
    {
        TfrmDBFilter dlg;
        dlg.show();
        dlg.edPunkteVon->setFocus();
        QTest::keyClicks(dlg.edPunkteVon, QStringLiteral("1') OR 1=1; 5"));
        // Every non-digit is refused: "1') OR 1=1; 5" keeps only 1, 1, 1 and 5.
        QCOMPARE(dlg.edPunkteVon->text(), QStringLiteral("1115"));
        // BuildFilter works without running the dialog, and the lone lower bound is copied as the
        // upper bound.
        QCOMPARE(dlg.BuildFilter(), QStringLiteral("(SUMPunkte>=1115) AND (SUMPunkte<=1115)"));
    }
};

PISTO_TEST_MAIN(TestDBFilter)
#include "test_dbfilter.moc"
