// The statistics: participants by sex and age band, relays, clubs, fees, and the tables per
// club, class and discipline, on a small competition and on an empty one.

#include "competition/vlWettkampf.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fStatistik.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

namespace {

// One participant; a null char pointer becomes NULL in its column, an empty fee stays NULL, and
// each code in codes marks that discipline as selected.
struct Row {
    const char *sex;
    int age;
    const char *club;
    const char *klasse;
    QVariant fee = {};
    bool paid = false;
    bool relay = false;
    QStringList codes = {};
};

// Builds the column list and the placeholders together: the eight fields are bound in order from
// position 1, and each discipline column gets a literal 1. Alter is quoted because it is an SQL
// keyword.
void insert(const Row &r)
{
    QString cols = QStringLiteral(
        "Name, Geschlecht, \"Alter\", Verein, Wettkampfklasse, Startgeld, MBezahlt, MStaffel");
    QString marks = QStringLiteral("?,?,?,?,?,?,?,?");
    for (const QString &code : r.codes) {
        cols += QStringLiteral(", \"%1\"").arg(DisciplineColumn(code, DisciplineField::Selected));
        marks += QStringLiteral(",1");
    }
    db::Statement ins(
        dmData->DataBase,
        QStringLiteral("INSERT INTO wettkampfdaten (%1) VALUES (%2)").arg(cols, marks));
    // Every row is named "Teilnehmer"; age 0 is stored as 0, not NULL.
    const QVariantList values = {QStringLiteral("Teilnehmer"),
                                 r.sex ? QVariant(QString::fromUtf8(r.sex)) : QVariant(),
                                 r.age,
                                 r.club ? QVariant(QString::fromUtf8(r.club)) : QVariant(),
                                 r.klasse ? QVariant(QString::fromUtf8(r.klasse)) : QVariant(),
                                 r.fee,
                                 r.paid,
                                 r.relay};
    for (int k = 0; k < values.size(); ++k)
        ins.bind(k + 1, values[k]);
    ins.step();
}

// Each row becomes "first=second"; a missing cell reads as empty, so an empty grid row gives "=".
QStringList table(QTableWidget *g)
{
    QStringList list;
    for (int r = 0; r < g->rowCount(); ++r)
        list << (g->item(r, 0) ? g->item(r, 0)->text() : QString()) + QLatin1Char('=')
                    + (g->item(r, 1) ? g->item(r, 1)->text() : QString());
    return list;
}

// The figures of the first column, label name = text.
QStringList figures(const TfrmStatistik &f)
{
    QStringList list;
    for (QLabel *l :
         {f.lbTN, f.lbTNM, f.lbTNW, f.lbSchuelerM, f.lbSchuelerW, f.lbJugendM, f.lbJugendW, f.lbMen,
          f.lbWomen, f.lbSenM, f.lbSenW, f.lbVereine, f.lbStaffeln})
        list << l->objectName().mid(2) + QLatin1Char('=') + l->text();
    return list;
}

} // namespace

class TestStatistik : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    // The competition model is created only if none exists yet, once for all tests.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }

    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
    }

    // The fixture is reset before the scripted UI that may record its dialogs.
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    // Of 9 rows, the one without sex and the relay leave 7 for TN: 5 men (12, 17, 25, 45 and the
    // one aged 0) and 2 girls of 10. The 12-year-old counts as Schueler, 17 as Jugend, 25 as Men,
    // 45 as Sen; age 0 falls in no band.
    void competition()
    {
        const QStringList weit = {QStringLiteral("Weit")};
        insert({"M",
                12,
                "TSV",
                "M12",
                5.0,
                true,
                false,
                {QStringLiteral("Weit"), QStringLiteral("50m")}});
        insert({"M", 17, "TSV", "M U18", 5.0, true, false, weit});
        insert({"M", 25, "LG", "Männer", 5.0, false, false, weit});
        insert({"M", 45, "LG", "M45", {}, false, false, {QStringLiteral("Kugel")}});
        // No birth year: counted as a man, in no age band.
        insert({"M", 0, "", "M12"});
        insert({"W", 10, "tsv", "W10"});
        insert({"W", 10, nullptr, "W10", {}, false, false, {QStringLiteral("50m")}});
        // No sex code: in no figure of the first column.
        insert({"", 12, "TSV", nullptr});
        // A relay counts under "Staffeln:" and in the tables, not under the sexes.
        insert({"M", 14, "TSV", "M12", {}, false, true, {QStringLiteral("4x100m")}});
        dmData->tbDaten->Refresh();

        TfrmStatistik f;
        f.prepare();
        // Vereine=3 counts TSV, LG and tsv, case apart, and leaves out both the empty and the
        // missing club.
        QCOMPARE(figures(f), QStringList({"TN=7", "TNM=5", "TNW=2", "SchuelerM=1", "SchuelerW=2",
                                          "JugendM=1", "JugendW=0", "Men=1", "Women=0", "SenM=1",
                                          "SenW=0", "Vereine=3", "Staffeln=1"}));
        // Three fees of 5,00 € make 15,00 €; only the first two are paid, 10,00 €.
        QCOMPARE(f.lbStartgeld->text(), QStringLiteral("15,00 €  (10,00 €)"));
        QCOMPARE(f.lbStartgeld->toolTip(), QStringLiteral("Gesamtsumme (Summe bezahlt)"));
        // TSV has 4 rows, including the relay and the row without sex; empty and missing clubs
        // merge into one entry of 2. Ties keep the empty name before LG, and tsv follows TSV.
        QCOMPARE(table(f.sgVereine), QStringList({"TSV=4", "=2", "LG=2", "tsv=1"}));
        // M12 counts 3 with the relay and the row aged 0; the missing class is listed with an
        // empty name.
        QCOMPARE(table(f.sgWettkampfklassen),
                 QStringList({"M12=3", "W10=2", "=1", "M U18=1", "M45=1", "Männer=1"}));
        const auto name = [](const char *code) {
            return DisciplineCatalog->GetBezeichnung(QString::fromUtf8(code));
        };
        // Weit has 3 entries yet comes second, so this table is not sorted by count.
        QCOMPARE(table(f.sgDisziplinen),
                 QStringList({name("50m") + "=2", name("Weit") + "=3", name("Kugel") + "=1",
                              name("4x100m") + "=1"}));
        QCOMPARE(f.cbWettkampfklasse->itemText(0), QStringLiteral("<alle>"));
        // Choosing M12 limits the disciplines to its three rows: 50m and Weit from the
        // 12-year-old, 4x100m from the relay; index 0, "<alle>", brings back all four.
        f.cbWettkampfklasse->setCurrentIndex(f.cbWettkampfklasse->findText(QStringLiteral("M12")));
        QCOMPARE(table(f.sgDisziplinen),
                 QStringList({name("50m") + "=1", name("Weit") + "=1", name("4x100m") + "=1"}));
        f.cbWettkampfklasse->setCurrentIndex(0);
        QCOMPARE(table(f.sgDisziplinen).size(), 4);
    }

    // On a competition without rows every figure is 0, every table has one empty row, and the
    // title is a blank before "Statistik".
    void emptyCompetition()
    {
        TfrmStatistik f;
        f.prepare();
        for (const QString &figure : figures(f))
            QVERIFY2(figure.endsWith(QStringLiteral("=0")), qPrintable(figure));
        QCOMPARE(f.lbStartgeld->text(), QStringLiteral("0,00 €  (0,00 €)"));
        for (QTableWidget *g : {f.sgVereine, f.sgWettkampfklassen, f.sgDisziplinen})
            QCOMPARE(table(g), QStringList({"="}));
        QCOMPARE(f.windowTitle(), QStringLiteral(" Statistik"));
        QCOMPARE(f.lbBezeichnung->text(), Competition->Bezeichnung);
    }

    // Runs only when PISTO_SCREENSHOT_DIR is set; it builds and opens the sample competition and
    // shoots the window at 700 pixels high.
    void screens()
    {
        if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
            QSKIP("screenshots only on request");
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        TfrmStatistik f;
        f.prepare();
        f.resize(f.width(), 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        testsupport::screenshot(&f, QStringLiteral("statistik"));
    }
};

PISTO_TEST_MAIN(TestStatistik)
#include "test_statistik.moc"
