// The report-form tree and the dispatcher behind it: the groups with the built-in lists and the
// competition's templates, where the tree opens after the last print job, what "&Drucken" hands
// on, that the tree cannot be folded, and where the dispatcher sends each name. With
// PISTO_SCREENSHOT_DIR set, the tree is written there as a PNG.

#include "frame/VLProg.h"
#include "platform/os/Printers.h"
#include "reports/DBPrint.h"
#include "reports/PrintFormular.h"
#include "reports/PrintState.h"
#include "support/FrameFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

using testsupport::ModalDriver;

// Creates the file and any folders above it, writing a short fixed body so the file is not empty;
// if the file cannot be opened, QVERIFY marks the test as failed and returns from this helper
// only, so the caller carries on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<TfrxReport/>");
}

// "text (image)" of each child of parent (the top level when null); a node that cannot be
// chosen is marked "-".
QStringList nodes(QTreeWidget *tree, QTreeWidgetItem *parent = nullptr)
{
    QStringList out;
    // With a parent, its children are listed; without one, the tree's top-level items are listed
    // instead.
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : tree->topLevelItem(i);
        // Gives entries such as "Beide (3)", or "Ergebnisliste (2)-" when the item lacks
        // Qt::ItemIsEnabled.
        out << QStringLiteral("%1 (%2)%3")
                   .arg(node->text(0))
                   .arg(TDBPrintFRM::NodeImageOf(node))
                   .arg(node->flags() & Qt::ItemIsEnabled ? "" : "-");
    }
    return out;
}

// Returns the first top-level item whose column 0 matches the text exactly, or null when there is
// none, because findItems does not search recursively and value(0) on an empty list gives a null
// pointer.
QTreeWidgetItem *group(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
    return found.value(0);
}

// Returns null when the group is missing or none of its children has the text; the g test in the
// loop condition keeps a missing group from being dereferenced.
QTreeWidgetItem *entry(QTreeWidget *tree, const QString &groupText, const QString &text)
{
    QTreeWidgetItem *g = group(tree, groupText);
    for (int i = 0; g && i < g->childCount(); ++i)
        if (g->child(i)->text(0) == text)
            return g->child(i);
    return nullptr;
}

// "Ergebnisliste" is chosen where its job exists; until then the tree passes it.
QString firstResultList()
{
    return PrintFormularAvailable(QStringLiteral("Ergebnisliste"))
               ? QStringLiteral("Ergebnisliste")
               : QStringLiteral("Ergebnisliste Einzeldisziplin");
}

} // namespace

// Each test slot gets a fresh fixture and scripted UI from init, and templates is the
// "/Formulare/" folder under the fixture's root, ending in a slash so names can be appended
// directly.
class TestDBPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::FrameFixture> fx;
    QString templates;

    // Certificate templates go into the "Urkunden" subfolder and preparation templates into
    // "Wettkampfvorbereitung", which are the two folders the tree reads.
    void addTemplates(const QStringList &urkunden, const QStringList &vorbereitung)
    {
        for (const QString &n : urkunden)
            touch(templates + QStringLiteral("Urkunden/") + n);
        for (const QString &n : vorbereitung)
            touch(templates + QStringLiteral("Wettkampfvorbereitung/") + n);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        // The fixture must exist before the template path is built from its root.
        fx = std::make_unique<testsupport::FrameFixture>();
        templates = fx->root() + QStringLiteral("/Formulare/");
        QDir().mkpath(templates);
        // Points the program at the new folder, so no test sees templates from an earlier test.
        Prog->SetTemplateDir(templates);
        // Clears the remembered print state, so the start node chosen by prepare does not depend
        // on an earlier test.
        PrintState.reset();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init.
        fx.reset();
        ui.reset();
    }

    // The fixed groups and lists, and the templates of both folders in their groups, whatever
    // the case of their ".fr3" and sorted without case; other files are left out.
    void treeOfACompetitionWithExtraTemplates()
    {
        // "notiz.txt" must not appear, "Beide.FR3" must be found despite its capital extension,
        // and "urkunde Sieger.zwei.fr3" must lose only its last extension.
        addTemplates({"Urkunde DIN A5.fr3", "urkunde Sieger.zwei.fr3", "Beide.FR3", "notiz.txt"},
                     {"Wettkampfkarte.fr3", "Meldeliste.fr3", "Aa eigene Liste.fr3", "Beide.fr3"});
        TDBPrintFRM dlg;
        dlg.prepare(QString());
        QTreeWidget *tree = dlg.tvFormulare;
        // Groups carry image 0, built-in lists image 2 and templates image 3, as the expected
        // strings below show.
        QCOMPARE(nodes(tree), (QStringList{"Wettkampfvorbereitung (0)", "Ergebnislisten (0)",
                                           "Urkunden (0)", "Zusatz (0)"}));
        // Sorted without regard to case, "Aa eigene Liste" comes before "Beide", and the
        // lower-case "urkunde Sieger.zwei" comes after "Urkunde DIN A5" below.
        QCOMPARE(nodes(tree, group(tree, "Wettkampfvorbereitung")),
                 (QStringList{"Aa eigene Liste (3)", "Beide (3)", "Meldeliste (3)",
                              "Wettkampfkarte (3)"}));
        // The overall list is shown but marked not choosable ("-") while its print job is not
        // available.
        const QString gesamt = PrintFormularAvailable("Ergebnisliste") ? "" : "-";
        QCOMPARE(
            nodes(tree, group(tree, "Ergebnislisten")),
            (QStringList{"Ergebnisliste (2)" + gesamt, "Ergebnisliste Einzeldisziplin (2)",
                         "Ergebnisliste Mehrkampf (2)", "Ergebnisliste Mehrkampf (Kurzform) (2)",
                         "Leistungen Einzeldisziplin (2)"}));
        QCOMPARE(nodes(tree, group(tree, "Urkunden")),
                 (QStringList{"Beide (3)", "Urkunde DIN A5 (3)", "urkunde Sieger.zwei (3)"}));
        const QString badge =
            PrintFormularAvailable("Auswertung DLV-Mehrkampfabzeichen") ? "" : "-";
        QCOMPARE(nodes(tree, group(tree, "Zusatz")),
                 QStringList{"Auswertung DLV-Mehrkampfabzeichen (2)" + badge});
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i)->isExpanded());

        // A second run reads the folders anew instead of adding them twice.
        QFile::remove(templates + "Urkunden/Beide.FR3");
        // If prepare appended to the old nodes, "Beide" would still be listed, or listed twice.
        dlg.prepare(QString());
        QCOMPARE(nodes(tree, group(tree, "Urkunden")),
                 (QStringList{"Urkunde DIN A5 (3)", "urkunde Sieger.zwei (3)"}));

        // Without a template folder there are only the fixed nodes.
        Prog->SetTemplateDir(fx->root() + "/fehlt/");
        dlg.prepare(QString());
        // The groups themselves remain, but they are empty.
        QCOMPARE(group(tree, "Urkunden")->childCount(), 0);
        QCOMPARE(group(tree, "Wettkampfvorbereitung")->childCount(), 0);
    }

    void startNode_data()
    {
        QTest::addColumn<QString>("lastGroup");
        QTest::addColumn<bool>("withCertificates");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("formular");

        // With the result lists last used, the tree opens on the first choosable list, and that
        // list's name is also the form.
        QTest::newRow("after the result lists")
            << "Ergebnislisten" << true << firstResultList() << firstResultList();
        QTest::newRow("no group yet: the first preparation template") << "" << true << "Meldeliste"
                                                                      << "Meldeliste.fr3";
        QTest::newRow("after the certificates") << "Urkunden" << true << "Urkunde DIN A5"
                                                << "Urkunde DIN A5.fr3";
        // With no certificate template, the tree falls back to the group "Zusatz", which has no
        // form, so the print button stays disabled.
        QTest::newRow("certificates without a template: the group Zusatz, not printable")
            << "Urkunden" << false << "Zusatz"
            << "";
    }
    void startNode()
    {
        QFETCH(QString, lastGroup);
        QFETCH(bool, withCertificates);
        QFETCH(QString, selected);
        QFETCH(QString, formular);
        // The preparation folder holds two templates; sorted, "Meldeliste" comes first, which is
        // why the empty-group row expects it.
        addTemplates(withCertificates ? QStringList{"Urkunde DIN A5.fr3"} : QStringList(),
                     {"Meldeliste.fr3", "Wettkampfkarte.fr3"});
        TDBPrintFRM dlg;
        dlg.prepare(lastGroup);
        QVERIFY(dlg.tvFormulare->currentItem());
        QCOMPARE(dlg.tvFormulare->currentItem()->text(0), selected);
        QCOMPARE(dlg.Formular(), formular);
        // The print button is enabled exactly when the selected node yields a form name.
        QCOMPARE(dlg.btnDrucken->isEnabled(), !formular.isEmpty());
    }

    // "&Drucken" on the node chosen: an entry or an empty group closes the dialog with its
    // name; a group with entries does nothing, and the dialog ends as cancelled.
    void drucken_data()
    {
        QTest::addColumn<bool>("withTemplates");
        QTest::addColumn<QString>("groupText");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("formular");

        // An empty entryText means the group node itself is selected rather than one of its
        // children.
        QTest::newRow("a template with a point before its extension")
            << true << "Urkunden"
            << "urkunde Sieger.zwei" << true << "urkunde Sieger.zwei.fr3";
        QTest::newRow("a template with its extension in capitals")
            << true << "Wettkampfvorbereitung"
            << "Eigene" << true << "Eigene.FR3";
        QTest::newRow("a built-in list")
            << true << "Ergebnislisten"
            << "Ergebnisliste Mehrkampf" << true << "Ergebnisliste Mehrkampf";
        // Without templates, "Urkunden" has no children, and its group name is handed on as the
        // form.
        QTest::newRow("a group without entries") << false << "Urkunden"
                                                 << "" << true << "Urkunden";
        QTest::newRow("a group with entries") << true << "Ergebnislisten"
                                              << "" << false << "";
    }
    void drucken()
    {
        QFETCH(bool, withTemplates);
        QFETCH(QString, groupText);
        QFETCH(QString, entryText);
        QFETCH(bool, printed);
        QFETCH(QString, formular);
        if (withTemplates)
            addTemplates({"urkunde Sieger.zwei.fr3"}, {"Eigene.FR3"});
        TDBPrintFRM dlg;
        ModalDriver drv;
        // The callback runs while execute shows the dialog modally, so the tree is already filled
        // by then.
        drv.inspect([&](QWidget *) {
            QTreeWidget *tree = dlg.tvFormulare;
            QTreeWidgetItem *node =
                entryText.isEmpty() ? group(tree, groupText) : entry(tree, groupText, entryText);
            QVERIFY(node);
            tree->setCurrentItem(node);
            QCOMPARE(dlg.btnDrucken->isEnabled(), !formular.isEmpty());
            // A group with entries is not printed even when the button's signal comes.
            Q_EMIT dlg.btnDrucken->clicked();
            // A dialog that is still visible afterwards means the node was refused.
            QCOMPARE(dlg.isVisible(), !printed);
            // It is closed through "Schliessen", so execute returns and the modal loop does not
            // hang.
            if (dlg.isVisible())
                dlg.btnSchliessen->click();
        });
        // The return value of execute reports whether something was handed on for printing.
        QCOMPARE(dlg.execute(QString()), printed);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(dlg.Formular(), formular);
        // Preview is set exactly in the cases where the dialog printed.
        QCOMPARE(dlg.Preview, printed);
    }

    // Neither the keyboard, a double click nor a call folds a group away.
    void collapseRefused()
    {
        addTemplates({"Urkunde DIN A5.fr3"}, {"Meldeliste.fr3"});
        TDBPrintFRM dlg;
        dlg.prepare(QString());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget *tree = dlg.tvFormulare;
        QTreeWidgetItem *lists = group(tree, "Ergebnislisten");
        tree->setCurrentItem(lists);
        // In a QTreeView, Left and Minus would normally fold an expanded item, and a double click
        // would toggle it.
        QTest::keyClick(tree, Qt::Key_Left);
        QTest::keyClick(tree, Qt::Key_Minus);
        const QPoint at = tree->visualItemRect(lists).center();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        tree->collapseItem(group(tree, "Urkunden"));
        lists->setExpanded(false);
        // The failure message names the group that was folded.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QVERIFY2(tree->topLevelItem(i)->isExpanded(),
                     qPrintable(tree->topLevelItem(i)->text(0)));
    }

    // Where each name goes: the built-in forms by their exact names, the templates by the
    // folder that holds them, certificates first; anything else runs nothing.
    void routing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // 1 runs a job, 0 runs nothing, -1 runs the template job once it is part of the program.
        QTest::addColumn<int>("runs");

        // The route kinds are stored as ints, so they fit the int column of the data table.
        const int none = TPrintRoute::None, list = TPrintRoute::List,
                  certificates = TPrintRoute::Certificates, cards = TPrintRoute::Cards;
        QTest::newRow("multi-event list") << "Ergebnisliste Mehrkampf" << list << 1;
        QTest::newRow("short form") << "Ergebnisliste Mehrkampf (Kurzform)" << list << 1;
        QTest::newRow("single discipline") << "Ergebnisliste Einzeldisziplin" << list << 1;
        QTest::newRow("entered values") << "Leistungen Einzeldisziplin" << list << 1;
        // Names are matched with their exact case, so a lower-case form name reaches no job.
        QTest::newRow("lower case runs nothing") << "ergebnisliste" << none << 0;
        QTest::newRow("lower-case list runs nothing") << "ergebnisliste mehrkampf" << none << 0;
        QTest::newRow("registration list without .fr3") << "Meldeliste" << none << 0;
        QTest::newRow("a group's name") << "Urkunden" << none << 0;
        // "Meldeliste.fr3" is written to neither folder here, yet it is expected to go to the list
        // route and not the card route.
        QTest::newRow("registration list is no card") << "Meldeliste.fr3" << list << 1;
        QTest::newRow("participant list") << "Teilnehmerliste.fr3" << list << 1;
        QTest::newRow("competition list") << "Wettkampfliste Einzeldisziplin.fr3" << list << 1;
        QTest::newRow("certificate") << "Urkunde Sieger.fr3" << certificates << 1;
        // A template in both folders goes to the certificate route, because the certificate folder
        // is checked first.
        QTest::newRow("in both folders: certificate") << "Beide.fr3" << certificates << 1;
        // Template names are matched against the folders without regard to case.
        QTest::newRow("certificate in another case") << "BEIDE.FR3" << certificates << 1;
        QTest::newRow("card") << "Wettkampfkarte.fr3" << cards << 1;
        // A ".fr3" name found in neither folder still ends up in the card route.
        QTest::newRow("a template nowhere: card") << "Fehlt.fr3" << cards << 1;
    }
    void routing()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(int, runs);
        addTemplates({"Urkunde Sieger.fr3", "Beide.fr3"}, {"Beide.fr3", "Wettkampfkarte.fr3"});
        // Only the route is computed here; nothing is printed at this point.
        const TPrintRoute route = PrintFormularRoute(name);
        QCOMPARE(int(route.kind), kind);
        // Rows marked -1 skip the run check; the table shown has none.
        if (runs >= 0)
            QCOMPARE(bool(route.run), runs == 1);
        // For a real route the name is passed on unchanged; for None it is not checked.
        if (kind != TPrintRoute::None)
            QCOMPARE(route.name, name);

        // A name that runs nothing opens no window; the preview flag is taken all the same.
        if (!route.run) {
            PrintState.PrintPreview = true;
            PrintFormular(name, false);
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(PrintState.PrintPreview, false);
        }
    }

    // "Drucker...": the printer confirmed in the printer dialog becomes the program's default
    // printer for this run; a cancelled dialog leaves it alone.
    void printerChoice_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void printerChoice()
    {
        QFETCH(bool, confirm);
        // Sets a previous default so the test can tell a kept default from a replaced one.
        os::setProgramDefaultPrinter(QStringLiteral("Früherer Drucker"));
        TDBPrintFRM dlg;
        QString chosen;
        QStringList buttons;
        // Handles the print dialog as soon as it opens modally from the "Drucker..." button.
        ModalDriver::when(QStringLiteral("PrintDialog"), [&](QWidget *w) {
            auto *d = static_cast<QPrintDialog *>(w);
            // The dialog only chooses the printer: its button says so.
            for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            if (confirm) {
                d->accept();
                // The printer name is read after accept, so it is the one that was confirmed.
                chosen = d->printer()->printerName();
            } else {
                d->reject();
            }
        });
        dlg.btnDrucker->click();
        QVERIFY(ModalDriver::allDone());
        QVERIFY2(buttons.contains(QStringLiteral("OK"))
                     && !buttons.contains(QStringLiteral("Drucken")),
                 qPrintable(buttons.join(QLatin1Char(','))));
        // A confirmed printer counts only if the system lists it; for example, a name missing from
        // os::printerNames() results in an empty default.
        const QString expected = !confirm ? QStringLiteral("Früherer Drucker")
                                 : os::printerNames().contains(chosen) ? chosen
                                                                       : QString();
        QCOMPARE(os::programDefaultPrinter(), expected);
        // Clears the default so later tests do not inherit the chosen printer.
        os::setProgramDefaultPrinter(QString());
    }

    void windowOnScreen()
    {
        addTemplates(
            {"Urkunde DIN A4 Einzeldisziplin.fr3", "Urkunde DIN A5.fr3", "Teilnehmerurkunde.fr3"},
            {"Meldeliste.fr3", "Teilnehmerliste.fr3", "Wettkampfkarte.fr3",
             "Wettkampfliste Einzeldisziplin.fr3"});
        QWidget main;
        // The main window fills the available screen area minus small margins, giving the dialog a
        // realistic parent.
        main.setGeometry(
            QApplication::primaryScreen()->availableGeometry().adjusted(10, 30, -10, -10));
        main.show();
        TDBPrintFRM dlg(&main);
        ModalDriver drv;
        QSize size;
        // While the dialog is open, its size and font are recorded, and then "Schliessen" is
        // pressed to end it.
        drv.inspect([&](QWidget *w) {
               size = testsupport::sizeOnScreen(w, QStringLiteral("dbprint"));
               QCOMPARE(w->font().family(), QStringLiteral("Arial"));
               QCOMPARE(w->font().pixelSize(), 12);
           })
            .press("btnSchliessen");
        // Closing through "Schliessen" makes execute return false.
        QVERIFY(!dlg.execute(QStringLiteral("Ergebnislisten")));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(size.isValid());
        // The dialog must fit on a 1366 x 768 screen.
        QVERIFY(size.width() <= 1366 && size.height() <= 768);
    }
};

PISTO_TEST_MAIN(TestDBPrint)
#include "test_dbprint.moc"
