// The report variables: every name of the vocabulary against one participant row, with the
// case rules, empty and missing columns, the result formats and the discipline slots.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Row.h"
#include "reports/PrintState.h"
#include "reports/ReportVariables.h"
#include "support/Clock.h"
#include "support/TestMain.h"

#include <QtTest>

#include <memory>

namespace {

// Stands for an unanswered name (an empty optional), so every comparison can tell a name answered
// with an empty text from a name not answered at all.
const QString kUnassigned = QStringLiteral("<nicht belegt>");

// A participant row as a certificate run selects it: the table's columns in their order (the
// discipline columns of 100m before Weit before Kugel), plus Leistung and Platz.
db::ValueRow participant(const QVariant &leistung, const QVariant &platz = 3)
{
    // The expected lists show 100m, with 0.0 and false, left out, while Weit and Kugel, each with
    // a value and true, are listed in column order. Of the N columns, Anna, Bea and Cleo are
    // listed, but not the empty N2Name and not Dora in N5Name. Riege is empty on purpose for the
    // empty-column case.
    return db::ValueRow({"M",       "Startnummer",  "Name",         "Vorname",  "Geschlecht",
                         "Alter",   "Jahrgang",     "Geburtsdatum", "Verein",   "Wettkampfklasse",
                         "Riege",   "Altersgruppe", "SUMPunkte",    "N1Name",   "N2Name",
                         "N3Name",  "N4Name",       "N5Name",       "D100m_W",  "D100m_M",
                         "DWeit_W", "DWeit_M",      "DKugel_W",     "DKugel_M", "Leistung",
                         "Platz"},
                        {false,
                         17,
                         "Kunz",
                         "Lea",
                         "W",
                         12,
                         2013,
                         QDate(2013, 4, 9),
                         "TSV Musterstadt",
                         "W12",
                         QVariant(),
                         "W12",
                         1234,
                         "Anna",
                         QVariant(),
                         "Bea",
                         "Cleo",
                         "Dora",
                         0.0,
                         false,
                         4.5,
                         true,
                         7.25,
                         true,
                         leistung,
                         platz});
}

} // namespace

class TestReportVariables : public QObject {
    Q_OBJECT

    std::unique_ptr<TVLProg> m_prog;

private Q_SLOTS:
    void initTestCase()
    {
        // Prog is a global that points into this fixture, so cleanupTestCase clears it before
        // m_prog is destroyed with the test object.
        m_prog = std::make_unique<TVLProg>();
        m_prog->PName = QStringLiteral("VLK Pistomatikum");
        m_prog->PVersion = QStringLiteral("1.13.0.1");
        Prog = m_prog.get();
        // The Competition fields below can only be set after the model exists, and
        // FinalizeCompetitionModel in cleanupTestCase undoes this call.
        InitializeCompetitionModel();
        Competition->Bezeichnung = QStringLiteral("Sportfest 2025");
        Competition->VAName = QStringLiteral("Grundschule am Park");
        Competition->VAStrasse = QStringLiteral("Parkweg 1");
        Competition->VAPLZ = QStringLiteral("12345");
        Competition->VAOrt = QStringLiteral("Musterstadt");
        Competition->VABundesland = QStringLiteral("Hessen");
        Competition->Wettkampfleiter = QStringLiteral("Frau Fuchs");
        Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 3));
        Competition->Wettkampfjahr = 2025;
        Competition->GewichteDLV = false;
    }
    void cleanupTestCase()
    {
        FinalizeCompetitionModel();
        Prog = nullptr;
    }
    // Clears the print title, filter and discipline code before each run, so nothing one test sets
    // reaches the next.
    void init() { PrintState.reset(); }

    void values_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("discipline");
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<QVariant>("leistung");
        QTest::addColumn<QString>("expected");

        // Rows made here have no discipline code, no electronic timing and a Leistung of 4.5, so
        // only the name and the expected text vary.
        const auto row = [](const char *tag, const char *name, const QString &expected) {
            QTest::newRow(tag) << QString::fromUtf8(name) << QString() << false << QVariant(4.5)
                               << expected;
        };
        // The competition.
        row("VAName", "Wettkampf.VAName", "Grundschule am Park");
        row("Strasse", "Wettkampf.Strasse", "Parkweg 1");
        row("PLZ", "Wettkampf.PLZ", "12345");
        row("Ort", "Wettkampf.Ort", "Musterstadt");
        row("Bezeichnung", "Wettkampf.Bezeichnung", "Sportfest 2025");
        row("Bundesland", "Wettkampf.Bundesland", "Hessen");
        row("Wettkampfleiter", "Wettkampf.Wettkampfleiter", "Frau Fuchs");
        row("Datum", "Wettkampf.Datum", "03.06.2025");
        row("Wettkampfdatum", "Wettkampf.Wettkampfdatum", "03.06.2025");
        row("Wettkampfjahr", "Wettkampf.Wettkampfjahr", "2025");
        // JJ gives the last two digits of Wettkampfjahr: 2025 gives "25".
        row("JJ", "Wettkampf.JJ", "25");
        // Only the member part ignores case: "bezeichnung" is found, but "wettkampf." as a prefix
        // leaves the name unanswered. An unknown member behind a known prefix is answered with an
        // empty text.
        row("member without case", "Wettkampf.bezeichnung", "Sportfest 2025");
        row("unknown member", "Wettkampf.Sponsor", "");
        row("prefix with case", "wettkampf.Bezeichnung", kUnassigned);
        // Today and the program.
        row("today", "Datum", "12.12.2026");
        row("today without case", "DATUM", "12.12.2026");
        row("Jahr", "Jahr", "2026");
        row("Monat", "Monat", "12");
        row("PName", "PName", "VLK Pistomatikum");
        row("PVersion", "PVersion", "1.13.0.1");
        // Page is not answered, so the report engine keeps its own value for it.
        row("engine's own", "Page", kUnassigned);
        // The participant.
        row("Name", "Teilnehmer.Name", "Kunz");
        row("name without case", "Teilnehmer.name", "Kunz");
        row("lower-case prefix", "teilnehmer.Name", kUnassigned);
        row("Startnummer", "Teilnehmer.Startnummer", "17");
        row("Klasse", "Teilnehmer.Klasse", "W12");
        row("Wettkampfklasse", "Teilnehmer.Wettkampfklasse", "W12");
        row("Geburtsdatum", "Teilnehmer.Geburtsdatum", "09.04.2013");
        row("Jahrgang", "Teilnehmer.Jahrgang", "2013");
        row("Punkte", "Teilnehmer.Punkte", "1234");
        row("Platz", "Teilnehmer.Platz", "3");
        // An empty column, a missing column and an unknown member are all answered with an empty
        // text, never left unanswered.
        row("empty column", "Teilnehmer.Riege", "");
        row("missing column", "Teilnehmer.Land", "");
        row("missing number column", "Teilnehmer.Stufe", "");
        row("calculated name missing", "Teilnehmer.NameVorname", "");
        row("Urkunde", "Teilnehmer.Urkunde", "");
        row("unknown participant member", "Teilnehmer.Lieblingsfach", "");
        row("badge of a list without it", "Teilnehmer.DLVMehrkampfabzeichen", "");
        // The lists of the row, in the table's column order.
        row("Disziplinen", "Teilnehmer.Disziplinen", "Weit, Kugel");
        row("first slot", "Teilnehmer.Disziplin_1", "Weitsprung [m]");
        row("second slot", "Teilnehmer.Disziplin_2", "Kugelstoß [m]");
        row("slot beyond the list", "Teilnehmer.Disziplin_3", "");
        row("slot without number", "Teilnehmer.Disziplin_", "");
        // The slot number is taken modulo 256: 258 gives 2, the second slot, Kugelstoß.
        row("slot modulo 256", "Teilnehmer.Disziplin_258", "Kugelstoß [m]");
        // Each result is formatted with a decimal comma and two blanks before the unit, and the
        // lines are joined by CR LF.
        row("ListeLeistungen", "Teilnehmer.ListeLeistungen",
            "Weitsprung: 4,50  m\r\nKugelstoß: 7,25  m");
        row("ListeStaffelteilnehmer", "Teilnehmer.ListeStaffelteilnehmer", "Anna\r\nBea\r\nCleo");

        // The selection and the certificate's discipline.
        QTest::newRow("Disziplin") << "Teilnehmer.Disziplin"
                                   << "Weit" << false << QVariant(4.5) << "Weitsprung";
        // DisziplinKZ returns the discipline code from PrintState unchanged, while Disziplin gives
        // its long name.
        QTest::newRow("DisziplinKZ") << "Teilnehmer.DisziplinKZ"
                                     << "Weit" << false << QVariant(4.5) << "Weit";
        // Leistung by the discipline's measure kind, and an empty result in every branch.
        QTest::newRow("jump") << "Teilnehmer.Leistung"
                              << "Weit" << false << QVariant(4.5) << "4,50  m";
        // An empty Leistung prints nothing, whatever measure kind the discipline has.
        QTest::newRow("jump empty") << "Teilnehmer.Leistung"
                                    << "Weit" << false << QVariant() << "";
        // Times are stored as a fraction of a day (86400 seconds). Hand timing prints one decimal
        // (12.4), and electronic timing prints two (12.34).
        QTest::newRow("hand-timed run")
            << "Teilnehmer.Leistung"
            << "100m" << false << QVariant(12.4 / 86400.0) << "12,4  sec";
        QTest::newRow("electronic run")
            << "Teilnehmer.Leistung"
            << "100m" << true << QVariant(12.34 / 86400.0) << "12,34  sec";
        QTest::newRow("run empty") << "Teilnehmer.Leistung"
                                   << "100m" << false << QVariant() << "";
        // Multi-event points print as a whole number with a leading blank and the word Punkte.
        QTest::newRow("multi-event") << "Teilnehmer.Leistung"
                                     << "<Mehrkampf>" << false << QVariant(987) << " 987 Punkte";
        QTest::newRow("multi-event empty") << "Teilnehmer.Leistung"
                                           << "<Mehrkampf>" << false << QVariant() << "";
    }
    void values()
    {
        QFETCH(QString, name);
        QFETCH(QString, discipline);
        QFETCH(bool, electronic);
        QFETCH(QVariant, leistung);
        QFETCH(QString, expected);
        // The clock stays fixed at 12.12.2026 for this row only, so Datum, Jahr and Monat do not
        // depend on the day the test runs.
        testsupport::FixedClock clock(2026, 12, 12);
        PrintState.PrintDisciplineCode = discipline;
        Competition->EMessung = electronic;
        const db::ValueRow row = participant(leistung);
        const std::optional<QString> value = ReportVariables(name, &row);
        // EMessung is put back before the comparison, because a failing QCOMPARE returns at once
        // and would otherwise leave electronic timing on for the following rows.
        Competition->EMessung = false;
        QCOMPARE(value.value_or(kUnassigned), expected);
    }

    // A certificate without a result carries place 0 and prints no place.
    void place_data()
    {
        QTest::addColumn<QVariant>("platz");
        QTest::addColumn<QString>("expected");
        QTest::newRow("placed") << QVariant(3) << "3";
        // Place 0 is how a certificate without a result reaches the report, and it prints the same
        // as an empty place.
        QTest::newRow("no result") << QVariant(0) << "";
        QTest::newRow("empty") << QVariant() << "";
    }
    void place()
    {
        QFETCH(QVariant, platz);
        const db::ValueRow row = participant(4.5, platz);
        QTEST(ReportVariables(QStringLiteral("Teilnehmer.Platz"), &row).value_or(kUnassigned),
              "expected");
    }

    // Auswahl names need no row and are answered from PrintState. Their members ignore case, as
    // FILTER shows, and an unknown member gives an empty text.
    void selectionAndBadge()
    {
        PrintState.PrintTitle = QStringLiteral("Weit");
        PrintState.PrintFilter = QStringLiteral("nach Namen [W12]");
        QCOMPARE(ReportVariables(QStringLiteral("Auswahl.Titel"), nullptr), QStringLiteral("Weit"));
        QCOMPARE(ReportVariables(QStringLiteral("Auswahl.FILTER"), nullptr),
                 QStringLiteral("nach Namen [W12]"));
        QCOMPARE(ReportVariables(QStringLiteral("Auswahl.Sonst"), nullptr), QString());

        // The badge evaluation's rows.
        const QStringList columns{"NameVorname", "Altersgruppe", "Abzeichen",
                                  "WK",          "PSUM",         "PDiff"};
        // Each case pairs a badge row with the texts expected for the five badge members, asked in
        // the order of the inner loop.
        const struct {
            QVariantList values;
            QStringList expected; // badge, events, points, difference, age group
        } cases[] = {
            {{"Kunz, Lea", "W12", 1, 5, 2345, 12}, {"GOLD", "(5-Kampf)", "2345", "(+12)", "W12"}},
            {{"Kunz, Lea", "W12", 2, 4, 1800, 0}, {"SILBER", "(4-Kampf)", "1800", "(0)", "W12"}},
            {{"Kunz, Lea", "W12", 3, 7, 900, -40}, {"BRONZE", "(7-Kampf)", "900", "(-40)", "W12"}},
            {{"Kunz, Lea", "W12", 0, 3, 100, -400}, {"--", "(3-Kampf)", "100", "(-400)", "W12"}},
        };
        for (const auto &c : cases) {
            const db::ValueRow row(columns, c.values);
            QStringList got;
            for (const char *m :
                 {"DLVMehrkampfabzeichen", "DLVMehrkampfabzeichenWK", "DLVMehrkampfabzeichenP",
                  "DLVMehrkampfabzeichenPDG", "DLVMehrkampfabzeichenAK"})
                got << ReportVariables(QStringLiteral("Teilnehmer.") + QLatin1String(m), &row)
                           .value_or(kUnassigned);
            QCOMPARE(got, c.expected);
            // With a NameVorname column, as in the badge rows, the name is read from it. The
            // participant row has none, so there it is answered empty.
            QCOMPARE(ReportVariables(QStringLiteral("Teilnehmer.NameVorname"), &row),
                     QStringLiteral("Kunz, Lea"));
        }
    }

    // Without a data set (or with a closed one) no participant name is answered; the others are.
    void withoutRow()
    {
        // A null row leaves every Teilnehmer name unanswered, while names that need no row are
        // still answered.
        QVERIFY(!ReportVariables(QStringLiteral("Teilnehmer.Name"), nullptr));
        QCOMPARE(ReportVariables(QStringLiteral("Wettkampf.Ort"), nullptr),
                 QStringLiteral("Musterstadt"));
    }

    void printStateResets()
    {
        // This only holds because init() has just reset PrintState.
        QVERIFY(!PrintState.ShowClassHeader);
        PrintState.ShowClassHeader = true;
        PrintState.LastTemplateGroup = QStringLiteral("Urkunden");
        PrintState.PrintWithoutResult = true;
        PrintState.PrintPreview = false;
        PrintState.reset();
        QVERIFY(!PrintState.ShowClassHeader);
        QVERIFY(PrintState.LastTemplateGroup.isEmpty());
        QVERIFY(!PrintState.PrintWithoutResult);
        // reset() turns PrintPreview back on: it does not just clear every flag.
        QVERIFY(PrintState.PrintPreview);
    }

    // The designer offers the whole vocabulary, and every offered name is answered.
    void vocabularyIsOffered()
    {
        // The designer's list uses the spelling "Auswahl.Filter"; lookups ignore the member's
        // case, so it matches the "FILTER" asked above.
        const QStringList names = ReportVariableNames();
        for (const char *n :
             {"Wettkampf.JJ", "Auswahl.Filter", "Teilnehmer.Leistung", "Teilnehmer.Disziplin_10",
              "Teilnehmer.DLVMehrkampfabzeichenPDG", "PVersion"})
            QVERIFY2(names.contains(QLatin1String(n)), n);
        const db::ValueRow row = participant(4.5);
        // Every offered name, numbered slots included, must give an answer, possibly empty,
        // against the full participant row.
        for (const QString &n : names)
            QVERIFY2(ReportVariables(n, &row).has_value(), qPrintable(n));
    }
};

PISTO_TEST_MAIN(TestReportVariables)
#include "test_reportvariables.moc"
