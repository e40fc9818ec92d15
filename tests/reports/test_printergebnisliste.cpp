// The choice dialogs of the compiled result lists: which lists each one has and what they hold,
// where the focus starts, what a confirmed run keeps and what the jobs read from it, and that
// cancelling keeps nothing. With PISTO_SCREENSHOT_DIR set, each dialog is written there as a PNG.

#include "competition/vlWettkampf.h"
#include "platform/db/Table.h"
#include "reports/fPrintErgebnisliste.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

namespace {

using testsupport::ModalDriver;

// Collects the entry texts in index order so that a whole list can be compared in one step; an
// empty box gives an empty list.
QStringList items(const QComboBox *cb)
{
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

// Maps a test's kind name to its dialog class behind the common base, so one test body serves all
// four; any name not matched, "Gesamt" included, gets the overall list dialog.
std::unique_ptr<TfrmPrintErgebnislisteBase> create(const QString &kind)
{
    if (kind == QLatin1String("DZ"))
        return std::make_unique<TfrmPrintErgebnislisteDZ>();
    if (kind == QLatin1String("Disziplin"))
        return std::make_unique<TfrmPrintErgebnislisteDisziplin>();
    if (kind == QLatin1String("Mehrkampf"))
        return std::make_unique<TfrmPrintErgebnisliste>();
    return std::make_unique<TfrmPrintErgebnislisteGesamt>();
}

void addPeople()
{
    // Adam and Carl share M14 and Carl has no club or squad, so the expectations below rely on
    // each class, club and squad showing once, sorted, with no empty entry: M14 appears once, and
    // the clubs come as SC Beispiel before TV Musterstadt.
    const QStringList people[] = {{"Adam", "M14", "TV Musterstadt", "R1"},
                                  {"Bea", "W12", "SC Beispiel", "R2"},
                                  {"Carl", "M14", "", ""}};
    // The sex is the first letter of the class text ("W12" gives "W"), every person is 14 and
    // entered only for "Weit"; club and squad are set through the callback on the row being
    // appended.
    for (const QStringList &p : people)
        testsupport::appendParticipant(p[0], p[1].left(1), 14, {"Weit"}, p[1], [&p](db::Table &t) {
            t.FieldByName(QStringLiteral("Verein")).SetAsString(p[2]);
            t.FieldByName(QStringLiteral("Riege")).SetAsString(p[3]);
        });
}

} // namespace

// Each dialog is run modally through ModalDriver handlers registered before execute(), which act
// on the open window and then press a button so that execute() returns.
class TestPrintErgebnisliste : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    // A fresh UI and competition per test; the five scoring group names are emptied so that only
    // the ones a test sets appear, e.g. WG2 and WG4 give "<Alle Teilnehmer>", "Klassen 5",
    // "Klassen 7".
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        for (QString *wg : {&Competition->WG1, &Competition->WG2, &Competition->WG3,
                            &Competition->WG4, &Competition->WG5})
            wg->clear();
    }
    // Torn down in the reverse order of init(), the competition data before the UI.
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    // Each row lists the combo boxes in the order findChildren returns them; the comparison is
    // exact, so adding, removing or reordering a list on a dialog means changing its row here.
    void dialogs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lists"); // in their order on the dialog
        QTest::addColumn<QString>("focus");

        QTest::newRow("DZ") << "DZ"
                            << "Leistungen Einzeldisziplin"
                            << QStringList{"cbDisziplin", "cbWertungsgruppe", "cbWettkampfklasse",
                                           "cbVerein",    "cbRiege",          "cbSort"}
                            << "cbDisziplin";
        QTest::newRow("Disziplin")
            << "Disziplin"
            << "Ergebnisliste Einzeldisziplin"
            << QStringList{"cbDisziplin", "cbWettkampfklasse", "cbVerein", "cbRiege", "cbAnzDS"}
            << "cbDisziplin";
        QTest::newRow("Mehrkampf")
            << "Mehrkampf"
            << "Ergebnisliste Mehrkampf"
            << QStringList{"cbWettkampfklasse", "cbVerein", "cbRiege", "cbAnzDS"}
            << "cbWettkampfklasse";
        QTest::newRow("Gesamt") << "Gesamt"
                                << "Ergebnisliste"
                                << QStringList{"cbWertungsgruppe", "cbWettkampfklasse",
                                               "cbPlatzMax"}
                                << "cbWertungsgruppe";
    }
    // Every dialog over a competition with classes, clubs and squads: its lists, their entries,
    // where the focus starts, and a confirmed run at the first entries keeps no filter.
    void dialogs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, lists);
        QFETCH(QString, focus);

        addPeople();
        Competition->WG2 = QStringLiteral("Klassen 5");
        Competition->WG4 = QStringLiteral("Klassen 7");
        auto dlg = create(kind);
        // Set before the dialog runs; the handler checks that the label still shows it once the
        // dialog is open.
        dlg->lbFormular->setText(title);
        QStringList found;
        for (QComboBox *cb : dlg->findChildren<QComboBox *>())
            found << cb->objectName();
        QCOMPARE(found, lists);

        bool ran = false;
        // Runs when a window with this object name opens inside execute(); ran records that it
        // did, so a dialog that never opened fails below rather than passing unchecked.
        ModalDriver::when(dlg->objectName(), [&](QWidget *w) {
            ran = true;
            // Confirmed however the checks end, so that the dialog never stays open.
            const auto weiter =
                qScopeGuard([w] { w->findChild<QPushButton *>("btnWeiter")->click(); });
            QCOMPARE(w->windowTitle(), QStringLiteral(" Drucken"));
            // An empty name stands for no focus widget, so a missing focus fails as a mismatch
            // instead of dereferencing null.
            QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
            const QRect screen = w->screen()->availableGeometry();
            // The whole frame must fit a 1366 by 768 screen and the window must lie inside the
            // screen's available area.
            QVERIFY(w->frameGeometry().width() <= 1366 && w->frameGeometry().height() <= 768);
            QVERIFY(screen.contains(w->geometry()));
            auto list = [&](const char *name) { return w->findChild<QComboBox *>(name); };
            // Each check runs only if this dialog has that list, so the one handler serves every
            // kind in dialogs_data.
            if (QComboBox *cb = list("cbDisziplin")) {
                // One entry per catalog discipline, opening at the catalog's first one.
                QCOMPARE(cb->count(), DisciplineCatalog->Count());
                QCOMPARE(cb->currentText(), DisciplineCatalog->Items(0).Code);
                QCOMPARE(cb->toolTip(), QStringLiteral("Disziplin auswählen"));
            }
            if (QComboBox *cb = list("cbWertungsgruppe"))
                QCOMPARE(items(cb), QStringList({"<Alle Teilnehmer>", "Klassen 5", "Klassen 7"}));
            if (QComboBox *cb = list("cbWettkampfklasse")) {
                QCOMPARE(items(cb), QStringList({"<alle>", "M14", "W12"}));
                QCOMPARE(cb->toolTip(),
                         QStringLiteral("Filter \"Wettkampfklasse\"\n\nnur Teilnehmer der "
                                        "ausgewählten Klasse auflisten."));
            }
            if (QComboBox *cb = list("cbVerein"))
                QCOMPARE(items(cb), QStringList({"<alle>", "SC Beispiel", "TV Musterstadt"}));
            if (QComboBox *cb = list("cbRiege"))
                QCOMPARE(items(cb), QStringList({"<alle>", "R1", "R2"}));
            if (QComboBox *cb = list("cbSort"))
                QCOMPARE(items(cb), QStringList({"Startnummer", "Name", "Wettkampfklasse", "Verein",
                                                 "Riege"}));
            if (QComboBox *cb = list("cbAnzDS"))
                QCOMPARE(items(cb), QStringList({"<alle>", "3", "5", "10", "20", "50"}));
            if (QComboBox *cb = list("cbPlatzMax"))
                QCOMPARE(items(cb), QStringList({"<alle>", "3", "5", "10", "20", "50", "100"}));
            QCOMPARE(w->findChild<QLabel *>("lbFormular")->text(), title);
            // Screenshots are written only when the variable is set; the directory is created
            // first if missing.
            const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                w->grab().save(
                    QDir(dir).filePath(QStringLiteral("dialog_%1.png").arg(w->objectName())));
            }
        });
        // execute() reports true because the handler's guard presses "Weiter".
        QVERIFY(dlg->execute());
        QVERIFY(ran);
        QVERIFY(ModalDriver::allDone());
        // The first entries mean no filter: empty texts, a place limit of 0 for "<alle>", scoring
        // group 0 and sort order 0 for "Startnummer".
        QCOMPARE(dlg->AuswahlWettkampfklasse, QString());
        QCOMPARE(dlg->AuswahlVerein, QString());
        QCOMPARE(dlg->AuswahlRiege, QString());
        QCOMPARE(dlg->AuswahlWertungsgruppe, QString());
        QCOMPARE(dlg->PlaceLimit(), 0);
        QCOMPARE(dlg->ScoringGroup(), 0);
        QCOMPARE(dlg->SortOrder(), 0);
        // Only dialogs that have a discipline list keep its first code; the others keep an empty
        // text.
        QCOMPARE(dlg->AuswahlDisziplin,
                 dlg->cbDisziplin ? DisciplineCatalog->Items(0).Code : QString());
    }

    // Chosen entries are kept as texts; the scoring group is the one whose name was chosen.
    void confirmedChoicesAreKept()
    {
        addPeople();
        Competition->WG2 = QStringLiteral("Klassen 5");
        Competition->WG4 = QStringLiteral("Klassen 7");
        TfrmPrintErgebnislisteDZ dlg;
        ModalDriver drv;
        // Fills every list of the DZ dialog in turn, then confirms; "Verein" is the fourth sort
        // entry, hence sort order 3 below.
        drv.fill("cbDisziplin", "100m")
            .fill("cbWertungsgruppe", "Klassen 7")
            .fill("cbWettkampfklasse", "M14")
            .fill("cbVerein", "TV Musterstadt")
            .fill("cbRiege", "R1")
            .fill("cbSort", "Verein")
            .press("btnWeiter");
        QVERIFY(dlg.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(dlg.AuswahlDisziplin, QStringLiteral("100m"));
        // "Klassen 7" is the second named group in the list but is stored in WG4, so the kept
        // number is the group's slot, 4, not its position.
        QCOMPARE(dlg.ScoringGroup(), 4);
        QCOMPARE(dlg.AuswahlWertungsgruppe, QStringLiteral("Klassen 7"));
        QCOMPARE(dlg.AuswahlWettkampfklasse, QStringLiteral("M14"));
        QCOMPARE(dlg.AuswahlVerein, QStringLiteral("TV Musterstadt"));
        QCOMPARE(dlg.AuswahlRiege, QStringLiteral("R1"));
        QCOMPARE(dlg.SortOrder(), 3);

        // A cancelled second run keeps nothing of the first and opens at the first entries.
        ModalDriver again;
        // The same dialog object is run again: it must reopen at "<alle>" and the first sort
        // entry, not at the first run's choices.
        again
            .inspect([](QWidget *w) {
                QCOMPARE(w->findChild<QComboBox *>("cbWettkampfklasse")->currentText(),
                         QStringLiteral("<alle>"));
                QCOMPARE(w->findChild<QComboBox *>("cbSort")->currentIndex(), 0);
            })
            .press("btnAbbrechen");
        // Cancelling makes execute() return false and clears what the first run kept.
        QVERIFY(!dlg.execute());
        QVERIFY2(again.finished(), qPrintable(again.error()));
        QCOMPARE(dlg.AuswahlWettkampfklasse, QString());
        QCOMPARE(dlg.AuswahlVerein, QString());
        QCOMPARE(dlg.AuswahlWertungsgruppe, QString());
    }

    // "<alle>" gives limit 0; a number text gives its own value.
    void placeLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("limit");
        QTest::newRow("Disziplin alle") << "Disziplin"
                                        << "<alle>" << 0;
        QTest::newRow("Disziplin 3") << "Disziplin"
                                     << "3" << 3;
        QTest::newRow("Mehrkampf 50") << "Mehrkampf"
                                      << "50" << 50;
        QTest::newRow("Gesamt 100") << "Gesamt"
                                    << "100" << 100;
    }
    void placeLimit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, choice);
        QFETCH(int, limit);
        auto dlg = create(kind);
        ModalDriver drv;
        // The overall dialog names its place list cbPlatzMax, whose entries go up to 100; the
        // others use cbAnzDS, which stops at 50.
        drv.fill(kind == QLatin1String("Gesamt") ? "cbPlatzMax" : "cbAnzDS", choice)
            .press("btnWeiter");
        QVERIFY(dlg->execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(dlg->PlaceLimit(), limit);
    }

    // No participants, no classes, clubs, squads or scoring groups: every dialog still opens.
    void emptyCompetition()
    {
        // No participants are added here and init() cleared the scoring groups, so each filter
        // list holds only its catch-all entry.
        for (const char *kind : {"DZ", "Disziplin", "Mehrkampf", "Gesamt"}) {
            auto dlg = create(kind);
            ModalDriver drv;
            drv.inspect([](QWidget *w) {
                   for (const char *name : {"cbWettkampfklasse", "cbVerein", "cbRiege"})
                       if (auto *cb = w->findChild<QComboBox *>(name))
                           QCOMPARE(items(cb), QStringList({"<alle>"}));
                   if (auto *cb = w->findChild<QComboBox *>("cbWertungsgruppe"))
                       QCOMPARE(items(cb), QStringList({"<Alle Teilnehmer>"}));
               })
                .press("btnAbbrechen");
            QVERIFY(!dlg->execute());
            // The kind goes into the message so that a failure names the dialog it came from.
            QVERIFY2(drv.finished(), qPrintable(QString::fromUtf8(kind) + ": " + drv.error()));
        }
    }
};

PISTO_TEST_MAIN(TestPrintErgebnisliste)
#include "test_printergebnisliste.moc"
