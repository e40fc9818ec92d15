// The three template lists: their choice dialogs (lists, entries, hints, focus, what a run
// keeps), the rows and filter texts their statements give, and the jobs from the dialog to the
// template window: missing template, nobody selected, a selection that cannot be opened, the
// class-header option of a cancelled participant list, and each list on the sample competition
// exported as PDF. With PISTO_SCREENSHOT_DIR set, each dialog and the first page of each PDF are
// written there as PNGs.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Shell.h"
#include "reports/PreviewFR.h"
#include "reports/PrintListen.h"
#include "reports/PrintState.h"
#include "reports/fPrintListen.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Lets TListenAuswahl be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(TListenAuswahl)

namespace {

using testsupport::ModalDriver;

// The notice a list gives when its selection finds nobody; tests compare it with the content of
// the last "task" call.
const QString Hinweis =
    QStringLiteral("Es sind keine Teilnehmer mit entsprechenden Eigenschaften vorhanden.");

// The entries of a combo box in index order.
QStringList items(const QComboBox *cb)
{
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

// Collapses each run of whitespace to one space and trims the ends, since pdftotext -layout pads
// columns: "nach Namen  [Goethe-Schule]" becomes "nach Namen [Goethe-Schule]".
QString squeezed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// Names (club, class, squad, age, disciplines, absent, scoring group 1) chosen so that every
// filter and order tells its rows apart; "Ärmel" sorts first only in German order.
void addPeople()
{
    // One participant: sex is taken from the first letter of klasse, wg1 sets the flag of scoring
    // group 1, absent sets MAbwesend.
    struct P {
        const char *name, *klasse, *verein, *riege;
        int age;
        QStringList codes;
        bool absent, wg1;
    };
    // Adam is the only W12 in Weit and is absent, Ärmel the only member of SC Beispiel; the
    // selections rows rely on these facts.
    const P people[] = {
        {"Bauer", "M12", "TV Musterstadt", "R1", 12, {"50m", "Weit"}, false, true},
        {"Ärmel", "M12", "SC Beispiel", "R2", 11, {"50m"}, false, false},
        {"Adam", "W12", "TV Musterstadt", "R2", 12, {"Weit"}, true, true},
        {"Zeller", "M12", "TV Musterstadt", "R1", 11, {"50m"}, false, false},
        {"Cramer", "W12", "TV Musterstadt", "R1", 12, {"50m"}, false, false},
    };
    // The callback writes the fields appendParticipant does not take as arguments.
    for (const P &p : people)
        testsupport::appendParticipant(
            QString::fromUtf8(p.name), QString::fromLatin1(p.klasse).left(1), p.age, p.codes,
            QString::fromLatin1(p.klasse), [&p](db::Table &t) {
                t.FieldByName(QStringLiteral("Verein")).SetAsString(QString::fromLatin1(p.verein));
                t.FieldByName(QStringLiteral("Riege")).SetAsString(QString::fromLatin1(p.riege));
                t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(p.absent);
                t.FieldByName(QStringLiteral("WG1")).SetAsBoolean(p.wg1);
            });
}

// Reads the Name column of every row from the first to Eof, leaving the cursor at the end.
QStringList namesOf(db::Query &qy)
{
    QStringList out;
    for (qy.First(); !qy.Eof(); qy.Next())
        out << qy.FieldByName(QStringLiteral("Name")).AsString();
    return out;
}

// Empties all five scoring-group names, so that each test names only the groups it checks.
void clearScoringGroups()
{
    for (QString *wg : {&Competition->WG1, &Competition->WG2, &Competition->WG3, &Competition->WG4,
                        &Competition->WG5})
        wg->clear();
}

// Nothing is written unless PISTO_SCREENSHOT_DIR is set; the widget is grabbed as it is drawn at
// this moment.
void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Plain concatenation: no separator is added between TemplateDir() and the subfolder.
QString templatePath(const QString &name)
{
    return Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung/") + name;
}

using Job = void (*)();
// Any name other than the first two maps to the competition list, so both "Wettkampfliste" and
// "Wettkampfliste Einzeldisziplin" run it.
Job jobOf(const QString &list)
{
    if (list == QLatin1String("Meldeliste"))
        return PrintMeldeliste;
    if (list == QLatin1String("Teilnehmerliste"))
        return PrintTeilnehmerliste;
    return PrintWettkampflisteDisziplin;
}

} // namespace

class TestPrintListen : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void init()
    {
        // PrintState is reset before the fixture opens; scoring groups are cleared before the
        // participants are added.
        PrintState.reset();
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        clearScoringGroups();
        addPeople();
    }
    void cleanup()
    {
        // Checked after every test: the print query is closed and no dialog or preview object is
        // left over.
        QVERIFY(!dmData->QYPrint->Active());
        QVERIFY(!frmPrintMeldeliste && !frmPrintTeilnehmerliste && !frmPrintWettkampflisteDisziplin
                && !frmPreviewFR);
        fx.reset();
        ui.reset();
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("controls"); // in their order on the dialog
        QTest::addColumn<QString>("focus");

        QTest::newRow("Meldeliste")
            << "Meldeliste"
            << "frmPrintMeldeliste"
            << QStringList{"cbWettkampfklasse", "cbVerein", "cbWertungsgruppe"}
            << "cbWettkampfklasse";
        QTest::newRow("Teilnehmerliste")
            << "Teilnehmerliste"
            << "frmPrintTeilnehmerliste" << QStringList{"cbWettkampfklasse", "cbVerein",  "cbRiege",
                                                        "cbDisziplin",       "cbTrennWK", "cbSort"}
            << "cbWettkampfklasse";
        QTest::newRow("Wettkampfliste Einzeldisziplin")
            << "Wettkampfliste Einzeldisziplin"
            << "frmPrintWettkampflisteDisziplin"
            << QStringList{"cbDisziplin", "cbWettkampfklasse", "cbVerein",
                           "cbRiege",     "cbJahrgang",        "cbSort"}
            << "cbDisziplin";
    }
    // Each dialog from its job: title, controls, their entries and hints, where the focus starts,
    // on screen; cancelled, the job prints nothing.
    void dialogs()
    {
        QFETCH(QString, list);
        QFETCH(QString, dialog);
        QFETCH(QStringList, controls);
        QFETCH(QString, focus);
        // Only the second and fourth groups are named, so cbWertungsgruppe must show just these
        // two after "<Alle Teilnehmer>".
        Competition->WG2 = QStringLiteral("Klassen 5");
        Competition->WG4 = QStringLiteral("Klassen 7");

        bool ran = false;
        // The handler runs when the named dialog opens; the scope guard clicks Abbrechen on every
        // way out of the lambda, also when a QCOMPARE returns early, so the job never hangs in the
        // dialog.
        ModalDriver::when(dialog, [&](QWidget *w) {
            ran = true;
            const auto cancel =
                qScopeGuard([w] { w->findChild<QPushButton *>("btnAbbrechen")->click(); });
            QCOMPARE(w->windowTitle(), QStringLiteral(" Drucken"));
            QCOMPARE(w->findChild<QLabel *>("lbFormular")->text(), list);
            QStringList found;
            // The "cb" prefix also catches the checkbox cbTrennWK, which is why it is expected
            // among the combo boxes.
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->objectName().startsWith(QLatin1String("cb")))
                    found << c->objectName();
            QCOMPARE(found, controls);
            QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
            // The dialog must fit a 1366 x 768 screen and lie within the available area of its own
            // screen.
            QVERIFY(w->frameGeometry().width() <= 1366 && w->frameGeometry().height() <= 768);
            QVERIFY(w->screen()->availableGeometry().contains(w->geometry()));
            QVERIFY(w->findChild<QPushButton *>("btnWeiter")->isDefault());

            auto cb = [&](const char *name) { return w->findChild<QComboBox *>(name); };
            // Each dialog has only some of these combo boxes; absent ones are skipped.
            if (QComboBox *c = cb("cbWettkampfklasse")) {
                QCOMPARE(items(c), QStringList({"<alle>", "M12", "W12"}));
                QCOMPARE(c->toolTip(), QStringLiteral("Filter \"Wettkampfklasse\"\n\nnur "
                                                      "Teilnehmer der ausgewählten Klasse "
                                                      "auflisten."));
            }
            if (QComboBox *c = cb("cbVerein")) {
                QCOMPARE(items(c), QStringList({"<alle>", "SC Beispiel", "TV Musterstadt"}));
                QCOMPARE(c->toolTip(), QStringLiteral("Filter \"Verein\"\n\nnur Teilnehmer des "
                                                      "ausgewählten Vereins auflisten."));
            }
            if (QComboBox *c = cb("cbRiege")) {
                QCOMPARE(items(c), QStringList({"<alle>", "R1", "R2"}));
                QCOMPARE(c->toolTip(), QStringLiteral("Filter \"Riege\"\n\nnur Teilnehmer der "
                                                      "ausgewählten Riege auflisten."));
            }
            if (QComboBox *c = cb("cbWertungsgruppe")) {
                QCOMPARE(items(c), QStringList({"<Alle Teilnehmer>", "Klassen 5", "Klassen 7"}));
                QCOMPARE(c->toolTip(), QStringLiteral("Wertungsgruppe auswählen\n\n(falls unter "
                                                      "Extras>Einstellungen Gruppen festgelegt "
                                                      "wurden)"));
            }
            if (QComboBox *c = cb("cbJahrgang"))
                QCOMPARE(items(c), QStringList({"<alle>", "2012", "2013"}));
            if (QComboBox *c = cb("cbSort")) {
                QCOMPARE(items(c), QStringList({"Startnummer", "Name", "Wettkampfklasse", "Verein",
                                                "Riege"}));
                QCOMPARE(c->toolTip(), QStringLiteral("Reihenfolge der Teilnehmer"));
            }
            if (QComboBox *c = cb("cbDisziplin")) {
                // The catalogue codes come as one text separated by CRLF; SkipEmptyParts drops the
                // empty piece after the last separator.
                QStringList codes = DisciplineCatalog->ListDCodeStr().split(QStringLiteral("\r\n"),
                                                                            Qt::SkipEmptyParts);
                // Only the participant list offers "<alle>" for the discipline; the competition
                // list starts on the first real discipline.
                if (list == QLatin1String("Teilnehmerliste"))
                    codes.prepend(QStringLiteral("<alle>"));
                QCOMPARE(items(c), codes);
                QCOMPARE(c->currentIndex(), 0);
            }
            // Every combo box is read-only and starts on its first entry.
            for (QComboBox *c : w->findChildren<QComboBox *>())
                QVERIFY2(!c->isEditable() && c->currentIndex() == 0, qPrintable(c->objectName()));
            if (auto *t = w->findChild<QCheckBox *>("cbTrennWK"))
                QCOMPARE(t->text(), QStringLiteral("Wettkampfklassen trennen"));
            screenshot(w, QStringLiteral("dialog_") + w->objectName());
        });
        jobOf(list)();
        QVERIFY(ran);
        QVERIFY(ModalDriver::allDone());
        // A cancelled dialog gives no notice.
        QVERIFY(ui->callsOf(QStringLiteral("task")).isEmpty());
        // The template group is set even when the dialog is cancelled.
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Wettkampfvorbereitung"));
    }

    // What the dialogs hand over: "<alle>" leaves a field empty, a chosen entry is kept, the
    // scoring group is the number of the chosen name, a new run starts empty again.
    void dialogChoices()
    {
        Competition->WG2 = QStringLiteral("Klassen 5");
        Competition->WG4 = QStringLiteral("Klassen 7");
        {
            TfrmPrintMeldeliste dlg;
            ModalDriver drv;
            drv.fill("cbWertungsgruppe", "Klassen 7")
                .fill("cbVerein", "SC Beispiel")
                .press("btnWeiter");
            QVERIFY(dlg.execute());
            QVERIFY2(drv.finished(), qPrintable(drv.error()));
            // "Klassen 7" is the third combo entry (index 2) but names WG4, so the scoring group
            // handed over is 4.
            QCOMPARE(dlg.ScoringGroup(), 4);
            QCOMPARE(dlg.cbVerein->currentText(), QStringLiteral("SC Beispiel"));
            QCOMPARE(dlg.cbWettkampfklasse->currentText(), QStringLiteral("<alle>"));
        }
        {
            TfrmPrintTeilnehmerliste dlg;
            ModalDriver drv;
            drv.fill("cbVerein", "TV Musterstadt").fill("cbSort", "Riege").press("btnWeiter");
            QVERIFY(dlg.execute());
            QVERIFY2(drv.finished(), qPrintable(drv.error()));
            // "<alle>" hands over an empty string for class and squad, while the discipline keeps
            // "<alle>" as its text.
            QCOMPARE(dlg.AuswahlVerein, QStringLiteral("TV Musterstadt"));
            QCOMPARE(dlg.AuswahlWettkampfklasse, QString());
            QCOMPARE(dlg.AuswahlRiege, QString());
            QCOMPARE(dlg.AuswahlDisziplin, QStringLiteral("<alle>"));
            // Riege is the fifth sort entry: Startnummer 0, Name 1, Wettkampfklasse 2, Verein 3,
            // Riege 4.
            QCOMPARE(dlg.SortOrder(), 4);

            // The same dialog object run again and cancelled: the choices of the first run are not
            // kept.
            ModalDriver again;
            again.press("btnAbbrechen");
            QVERIFY(!dlg.execute());
            QCOMPARE(dlg.AuswahlVerein, QString());
            QCOMPARE(dlg.SortOrder(), 0);
        }
        {
            TfrmPrintWettkampflisteDisziplin dlg;
            ModalDriver drv;
            drv.fill("cbDisziplin", "Weit")
                .fill("cbRiege", "R2")
                .fill("cbJahrgang", "2013")
                .press("btnWeiter");
            QVERIFY(dlg.execute());
            QVERIFY2(drv.finished(), qPrintable(drv.error()));
            QCOMPARE(dlg.AuswahlDisziplin, QStringLiteral("Weit"));
            QCOMPARE(dlg.AuswahlRiege, QStringLiteral("R2"));
            QCOMPARE(dlg.AuswahlVerein, QString());
            QCOMPARE(dlg.AuswahlJahrgang, 2013);
        }
    }

    // No scoring group named: only "<Alle Teilnehmer>"; no catalogue: an empty discipline list
    // with nothing chosen, and the competition list then selects nobody.
    void emptyChoices()
    {
        // init cleared all scoring groups, so only "<Alle Teilnehmer>" is offered and the group
        // handed over is 0.
        TfrmPrintMeldeliste meld;
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               QCOMPARE(items(w->findChild<QComboBox *>("cbWertungsgruppe")),
                        QStringList({"<Alle Teilnehmer>"}));
           })
            .press("btnWeiter");
        QVERIFY(meld.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(meld.ScoringGroup(), 0);

        // The catalogue is removed for the rest of this test; the guard puts it back at scope end,
        // also after a failed check.
        TVLDisziplinen *catalogue = DisciplineCatalog;
        DisciplineCatalog = nullptr;
        const auto restore = qScopeGuard([catalogue] { DisciplineCatalog = catalogue; });
        bool ran = false;
        ModalDriver::when("frmPrintWettkampflisteDisziplin", [&](QWidget *w) {
            ran = true;
            // Weiter is pressed with no discipline chosen (index -1), so the job must select
            // nobody and show the notice.
            const auto weiter =
                qScopeGuard([w] { w->findChild<QPushButton *>("btnWeiter")->click(); });
            auto *cb = w->findChild<QComboBox *>("cbDisziplin");
            QCOMPARE(cb->count(), 0);
            QCOMPARE(cb->currentIndex(), -1);
        });
        PrintWettkampflisteDisziplin();
        QVERIFY(ran && ModalDriver::allDone());
        QCOMPARE(ui->last(QStringLiteral("task"))->content, Hinweis);
    }

    void selections_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<TListenAuswahl>("choice");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("filter");

        // Builds a default TListenAuswahl and applies only the fields a row sets.
        auto choice = [](std::function<void(TListenAuswahl &)> set) {
            TListenAuswahl a;
            set(a);
            return a;
        };
        // Registration list: club, class, scoring group; absent participants are listed.
        QTest::newRow("Meldeliste Verein und Klasse") << "Meldeliste" << choice([](auto &a) {
            a.Verein = "TV Musterstadt";
            a.Wettkampfklasse = "M12";
        }) << QStringList{"Bauer", "Zeller"} << "[TV Musterstadt]  [M12]";
        // Group 1 means the WG1 flag: Bauer and Adam have it, and Adam is listed although absent;
        // the filter shows the name "Klassen 5" that selections gives WG1.
        QTest::newRow("Meldeliste Wertungsgruppe")
            << "Meldeliste" << choice([](auto &a) { a.Wertungsgruppe = 1; })
            << QStringList{"Bauer", "Adam"} << "[Klassen 5]";
        QTest::newRow("Meldeliste Wertungsgruppe und Verein")
            << "Meldeliste" << choice([](auto &a) {
                   a.Wertungsgruppe = 1;
                   a.Verein = "TV Musterstadt";
               })
            << QStringList{"Bauer", "Adam"} << "[Klassen 5]  [TV Musterstadt]";
        // With no filter, M12 comes before W12 and names go in German order within each class:
        // Ärmel, Bauer, Zeller, then Adam, Cramer.
        QTest::newRow("Meldeliste alle")
            << "Meldeliste" << TListenAuswahl()
            << QStringList{"Ärmel", "Bauer", "Zeller", "Adam", "Cramer"} << "";

        // Participant list: the order table with and without "Wettkampfklassen trennen";
        // absent participants are left out.
        const struct {
            int sort;
            bool byClass;
            QStringList names;
            const char *filter;
        } orders[] = {
            {0, false, {"Bauer", "Ärmel", "Zeller", "Cramer"}, "nach Start-Nr. "},
            {0, true, {"Bauer", "Ärmel", "Zeller", "Cramer"}, "nach Start-Nr. "},
            {1, false, {"Ärmel", "Bauer", "Cramer", "Zeller"}, "nach Namen "},
            {1, true, {"Ärmel", "Bauer", "Zeller", "Cramer"}, "nach Namen "},
            {2, false, {"Ärmel", "Bauer", "Zeller", "Cramer"}, "nach Wettkampfklassen "},
            {2, true, {"Ärmel", "Bauer", "Zeller", "Cramer"}, "nach Wettkampfklassen "},
            {3, false, {"Ärmel", "Bauer", "Cramer", "Zeller"}, "nach Vereinen "},
            {3, true, {"Ärmel", "Bauer", "Zeller", "Cramer"}, "nach Vereinen "},
            {4, false, {"Bauer", "Cramer", "Zeller", "Ärmel"}, "nach Riegen "},
            {4, true, {"Bauer", "Zeller", "Ärmel", "Cramer"}, "nach Riegen "},
        };
        for (const auto &o : orders)
            QTest::addRow("Teilnehmerliste Reihenfolge %d%s", o.sort, o.byClass ? " getrennt" : "")
                << "Teilnehmerliste" << choice([&o](auto &a) {
                       a.Sortierung = o.sort;
                       a.KlassenTrennen = o.byClass;
                       // Set as the dialog hands it over when no discipline is filtered.
                       a.Disziplin = "<alle>";
                   })
                << o.names << QString::fromUtf8(o.filter);
        // Only Bauer is M12, in TV Musterstadt and R1 and takes Weit; the filter text shows the
        // discipline name "Weitsprung", not its code.
        QTest::newRow("Teilnehmerliste Filter und Disziplin")
            << "Teilnehmerliste" << choice([](auto &a) {
                   a.Sortierung = 3;
                   a.Wettkampfklasse = "M12";
                   a.Verein = "TV Musterstadt";
                   a.Riege = "R1";
                   a.Disziplin = "Weit";
               })
            << QStringList{"Bauer"} << "nach Vereinen  [M12] [TV Musterstadt] [R1] [Weitsprung]";

        // Competition list: one discipline, absent left out, birth year.
        QTest::newRow("Wettkampfliste 50m nach Riegen") << "Wettkampfliste" << choice([](auto &a) {
            a.Disziplin = "50m";
            a.Sortierung = 4;
        }) << QStringList{"Bauer", "Cramer", "Zeller", "Ärmel"}
                                                        << "nach Riegen  [50 m Sprint]";
        // Birth year 2013 leaves Ärmel and Zeller, the two 50 m participants given age 11.
        QTest::newRow("Wettkampfliste Jahrgang") << "Wettkampfliste" << choice([](auto &a) {
            a.Disziplin = "50m";
            a.Jahrgang = 2013;
            a.Sortierung = 1;
        }) << QStringList{"Ärmel", "Zeller"} << "nach Namen  [50 m Sprint]";
        // Adam is the only W12 taking Weit and is absent, so nobody is selected.
        QTest::newRow("Wettkampfliste Weit ohne Abwesende")
            << "Wettkampfliste" << choice([](auto &a) {
                   a.Disziplin = "Weit";
                   a.Wettkampfklasse = "W12";
               })
            << QStringList{} << "nach Start-Nr.  [W12] [Weitsprung]";
    }
    // The rows each statement selects, in their order, and the filter text of the list.
    void selections()
    {
        QFETCH(QString, list);
        QFETCH(TListenAuswahl, choice);
        QFETCH(QStringList, names);
        QFETCH(QString, filter);
        // Names group 1 so that the registration-list filter can show it as "[Klassen 5]".
        Competition->WG1 = QStringLiteral("Klassen 5");

        db::Query &qy = *dmData->QYPrint;
        // Closes the print query on every way out, so the Active check in cleanup holds even after
        // a failed comparison.
        const auto close = qScopeGuard([&qy] { qy.Close(); });
        if (list == QLatin1String("Meldeliste"))
            SelectMeldeliste(qy, choice);
        else if (list == QLatin1String("Teilnehmerliste"))
            SelectTeilnehmerliste(qy, choice);
        else
            SelectWettkampflisteDisziplin(qy, choice);
        qy.Open();
        QCOMPARE(namesOf(qy), names);
        // The competition list has no filter function of its own here; its text is checked with
        // FilterTeilnehmerliste.
        QCOMPARE(list == QLatin1String("Meldeliste") ? FilterMeldeliste(choice)
                                                     : FilterTeilnehmerliste(choice),
                 filter);
    }

    // The participant list takes "Wettkampfklassen trennen" over into the class headers also when
    // cancelled; a competition list that selects nobody shows the notice instead of a report.
    void cancelledAndEmpty()
    {
        ModalDriver drv;
        // cbTrennWK is checked and then the dialog is cancelled.
        drv.check("cbTrennWK", true).press("btnAbbrechen");
        PrintTeilnehmerliste();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The option reaches PrintState although the dialog was cancelled.
        QVERIFY(PrintState.ShowClassHeader);
        QVERIFY(ui->calls.isEmpty());

        ModalDriver none;
        none.fill("cbDisziplin", "Weit").fill("cbWettkampfklasse", "W12").press("btnWeiter");
        PrintWettkampflisteDisziplin();
        QVERIFY2(none.finished(), qPrintable(none.error()));
        // Exactly one "task" call: the notice, and no report.
        QCOMPARE(ui->callsOf(QStringLiteral("task")).size(), 1);
        QCOMPARE(ui->last(QStringLiteral("task"))->content, Hinweis);
    }

    void missingTemplate_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("file");
        QTest::newRow("Meldeliste") << "Meldeliste"
                                    << "Meldeliste.fr3";
        QTest::newRow("Teilnehmerliste") << "Teilnehmerliste"
                                         << "Teilnehmerliste.fr3";
        QTest::newRow("Wettkampfliste") << "Wettkampfliste"
                                        << "Wettkampfliste Einzeldisziplin.fr3";
    }
    // Without its template a list says so and asks nothing.
    void missingTemplate()
    {
        QFETCH(QString, list);
        QFETCH(QString, file);
        // Fails right away if the template is not there to remove.
        QVERIFY(QFile::remove(templatePath(file)));
        jobOf(list)();
        // A single message and no dialog: the template is looked for before anything is asked.
        QCOMPARE(ui->calls.size(), 1);
        QCOMPARE(ui->calls.front().kind, QStringLiteral("message"));
        QCOMPARE(ui->calls.front().instruction,
                 QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Wettkampfvorbereitung"));
    }

    void openError_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("Teilnehmerliste") << "Teilnehmerliste"
                                         << "Fehler beim Drucken der Teilnehmerliste";
        QTest::newRow("Wettkampfliste") << "Wettkampfliste"
                                        << "Fehler bei Auswahl der Druckdaten";
    }
    // A discipline of the catalogue without columns in the table: the selection cannot be opened;
    // the list says so and stops instead of printing an empty list.
    void openError()
    {
        QFETCH(QString, list);
        QFETCH(QString, instruction);
        TVLDisziplinen *catalogue = DisciplineCatalog;
        // A copy of the catalogue with an extra discipline "Neu" that has no columns in the
        // participant table; the real catalogue is left untouched.
        TVLDisziplinen extended = *catalogue;
        extended.AddDisziplin(QStringLiteral("Neu"), QStringLiteral("Neue Disziplin"), true, 0,
                              QStringLiteral("L"), QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0);
        DisciplineCatalog = &extended;
        const auto restore = qScopeGuard([catalogue] { DisciplineCatalog = catalogue; });
        // A template window would mean an empty list printed as if all were well.
        bool previewed = false;
        // Polls for a template window every 20 ms and closes it, so an empty list shown by mistake
        // fails the test instead of blocking it.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w->objectName() == QLatin1String("frmPreviewFR")) {
                previewed = true;
                w->close();
            }
        });
        watch.start();
        ModalDriver drv;
        drv.fill("cbDisziplin", "Neu").press("btnWeiter");
        jobOf(list)();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(!previewed);
        const QList<testsupport::UiCall> tasks = ui->callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.front().instruction, instruction);
        // The one task call must carry the error icon.
        QCOMPARE(tasks.front().icon, ::ui::Icon::Error);
        QVERIFY(!dmData->QYPrint->Active());
    }

    void sampleCompetition_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("fill"); // objectName, text, ...
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("classHeader");
        QTest::addColumn<QStringList>("texts"); // on the first page of the PDF

        // Only the competition list sets a print title, the discipline code "Weit"; it alone
        // leaves ShowClassHeader off.
        QTest::newRow("Meldeliste")
            << "Meldeliste" << QStringList{"cbWertungsgruppe", "Schulmannschaft"}
            << "[Schulmannschaft]"
            << "" << true
            << QStringList{"Sportfest der Goethe-Schule", "[Schulmannschaft]", "Kaiser", "Finn"};
        QTest::newRow("Teilnehmerliste")
            << "Teilnehmerliste"
            << QStringList{"cbVerein", "Goethe-Schule", "cbSort", "Name", "cbTrennWK", "1"}
            << "nach Namen  [Goethe-Schule]"
            << "" << true
            << QStringList{"Teilnehmerliste", "nach Namen [Goethe-Schule]", "Wettkampfklasse M U12",
                           "Kaiser"};
        QTest::newRow("Wettkampfliste")
            << "Wettkampfliste" << QStringList{"cbDisziplin", "Weit", "cbSort", "Riege"}
            << "nach Riegen  [Weitsprung]"
            << "Weit" << false << QStringList{"Weit", "nach Riegen [Weitsprung]", "Kaiser"};
    }
    // Each list on the sample competition from its dialog to the template window, exported as
    // PDF and read back.
    void sampleCompetition()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, fill);
        QFETCH(QString, filter);
        QFETCH(QString, title);
        QFETCH(bool, classHeader);
        QFETCH(QStringList, texts);

        // The fixture is rebuilt after the clock is fixed, so the sample competition is created
        // under that date.
        fx.reset();
        testsupport::FixedClock clock(2025, 6, 12);
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(list + QStringLiteral(".pdf"));
        // The PDF path is scripted before the job starts, ready for when the export asks for it.
        ui->answer(pdf);
        QList<QUrl> opened;
        // Records each URL handed to the shell; exactly one, the written PDF, is expected.
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        // Restores the shell handler on every way out of the test.
        const auto shell = qScopeGuard([] { os::setShellHandler(nullptr); });

        ModalDriver drv;
        // Items are read in pairs of objectName and text; cbTrennWK is checked whatever its paired
        // text says.
        for (int i = 0; i + 1 < fill.size(); i += 2) {
            if (fill[i] == QLatin1String("cbTrennWK"))
                drv.check(fill[i], true);
            else
                drv.fill(fill[i], fill[i + 1]);
        }
        int pages = 0;
        drv.press("btnWeiter").next(QStringLiteral("frmPreviewFR")).inspect([&](QWidget *w) {
            auto *preview = qobject_cast<TfrmPreviewFR *>(w);
            QVERIFY(preview);
            pages = preview->frxPreview1->pageCount();
            // The template window prints from QYPrint, which is still open while the window is
            // shown.
            QCOMPARE(preview->FTable, static_cast<db::DataSet *>(dmData->QYPrint));
            QVERIFY(dmData->QYPrint->Active());
            preview->btnPDF->click();
        });
        jobOf(list)();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(pages > 0);
        QCOMPARE(PrintState.PrintFilter, filter);
        QCOMPARE(PrintState.PrintTitle, title);
        QCOMPARE(PrintState.ShowClassHeader, classHeader);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});

        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        // pdftotext gets at most 30 seconds; its text output goes to standard output because of
        // the "-" argument.
        QVERIFY(text.waitForFinished(30000));
        const QString page = squeezed(QString::fromUtf8(text.readAllStandardOutput()));
        for (const QString &t : texts)
            QVERIFY2(page.contains(t), qPrintable(t + " fehlt in: " + page));

        const QString shots = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QProcess png;
            png.start(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                       QDir(shots).filePath(QStringLiteral("liste_") + list)});
            // pdftoppm must end within 30 seconds, or the test fails.
            QVERIFY(png.waitForFinished(30000));
        }
    }
};

PISTO_TEST_MAIN(TestPrintListen)
#include "test_printlisten.moc"
