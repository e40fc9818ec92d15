// The template chooser: the tree it builds from a template folder, folders read as they are
// opened, what a choice answers, the missing root folder and the file manager button. With
// PISTO_SCREENSHOT_DIR set, the dialog is written there as a PNG.

#include "platform/os/Shell.h"
#include "reports/VLFormularAuswahlFR.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

using testsupport::ModalDriver;
using Dlg = TfrmVLFormularAuswahlFR;

// Creates any missing parent folders, then the file with a minimal report body.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<TfrxReport/>");
}

// "text (image)" of each child of parent (the top level when null).
QStringList nodes(QTreeWidget *tree, QTreeWidgetItem *parent = nullptr)
{
    QStringList out;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        // The number in brackets is whatever NodeImageOf reports for the node, so the image is
        // compared alongside the text.
        QTreeWidgetItem *node = parent ? parent->child(i) : tree->topLevelItem(i);
        out << QStringLiteral("%1 (%2)").arg(node->text(0)).arg(Dlg::NodeImageOf(node));
    }
    return out;
}

// Selects the node reached by the texts, selecting (and so opening) each folder on the way.
QTreeWidgetItem *select(QTreeWidget *tree, const QStringList &texts)
{
    QTreeWidgetItem *node = nullptr;
    for (const QString &text : texts) {
        const int n = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem *c = node ? node->child(i) : tree->topLevelItem(i);
            if (c->text(0) == text)
                next = c;
        }
        if (!next)
            return nullptr;
        node = next;
        tree->setCurrentItem(node);
    }
    return node;
}

} // namespace

// The temporary folder lives as long as the test object; every test builds its own tree below
// root().
class TestVLFormularAuswahlFR : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString root() const { return m_dir.path() + QStringLiteral("/Formulare"); }

private Q_SLOTS:
    // removeRecursively also succeeds on a folder that does not exist, so the first test starts
    // the same way as the later ones: with an empty root.
    void init()
    {
        QVERIFY(QDir(root()).removeRecursively());
        QVERIFY(QDir().mkpath(root()));
    }

    void onlySubFoldersShowClosedWithPlaceholders()
    {
        QDir().mkpath(root() + QStringLiteral("/Urkunden"));
        QDir().mkpath(root() + QStringLiteral("/leer"));
        QDir().mkpath(root() + QStringLiteral("/Urkunden/Alt"));
        Dlg w;
        w.RootDir = root();
        w.FillTree();
        // FillTree adds the trailing slash to RootDir.
        QVERIFY(w.RootDir.endsWith(QLatin1Char('/')));
        // Sorted without regard to letter case, each closed with a placeholder.
        QCOMPARE(nodes(w.tvFormulare), QStringList({"leer (0)", "Urkunden (0)"}));
        // "leer" comes first because case is ignored. Compared by code, "Urkunden" would come
        // first, since "U" sorts before "l".
        QTreeWidgetItem *leer = w.tvFormulare->topLevelItem(0);
        QVERIFY(!leer->isExpanded());
        QCOMPARE(nodes(w.tvFormulare, leer), QStringList({"kein Formular installiert (4)"}));
        // Opened, an empty folder shows the placeholder again; a folder with a sub-folder gives
        // that one the placeholder of a folder not opened yet.
        leer->setExpanded(true);
        QCOMPARE(nodes(w.tvFormulare, leer), QStringList({"kein Formular installiert (4)"}));
        QTreeWidgetItem *urkunden = w.tvFormulare->topLevelItem(1);
        urkunden->setExpanded(true);
        QCOMPARE(nodes(w.tvFormulare, urkunden), QStringList({"Alt (0)"}));
        QCOMPARE(nodes(w.tvFormulare, urkunden->child(0)),
                 QStringList({"kein Formular installiert (3)"}));
        // A placeholder cannot be confirmed.
        w.tvFormulare->setCurrentItem(leer->child(0));
        QVERIFY(!w.btnOK->isEnabled());
    }

    // Only names ending in ".fr3", in any case, become templates, and only the last extension is
    // removed. "notiz.txt" and the file named just "fr3" are not shown.
    void templatesAreFoundWhateverTheirCase()
    {
        touch(root() + QStringLiteral("/b.fr3"));
        touch(root() + QStringLiteral("/A.FR3"));
        touch(root() + QStringLiteral("/Urkunde.alt.Fr3"));
        touch(root() + QStringLiteral("/notiz.txt"));
        touch(root() + QStringLiteral("/fr3"));
        Dlg w;
        w.RootDir = root();
        w.FillTree();
        QCOMPARE(nodes(w.tvFormulare), QStringList({"A (5)", "b (5)", "Urkunde.alt (5)"}));
        // A folder's content is read anew every time it is opened.
        QDir().mkpath(root() + QStringLiteral("/Sub"));
        // Folders come before templates, so after the tree is refilled "Sub" is the first
        // top-level node.
        w.FillTree();
        QTreeWidgetItem *sub = w.tvFormulare->topLevelItem(0);
        // The file is created after FillTree but before the folder is opened, so it can only
        // appear if the folder is read when it is opened.
        touch(root() + QStringLiteral("/Sub/neu.fr3"));
        sub->setExpanded(true);
        QCOMPARE(nodes(w.tvFormulare, sub), QStringList({"neu (5)"}));
        sub->setExpanded(false);
        // The file is removed while the folder is closed; reopening the folder brings back the
        // placeholder.
        QVERIFY(QFile::remove(root() + QStringLiteral("/Sub/neu.fr3")));
        sub->setExpanded(true);
        QCOMPARE(nodes(w.tvFormulare, sub), QStringList({"kein Formular installiert (4)"}));
    }

    // Each row: the template's path below the root, the node texts that reach it.
    void choosingAnswersTheRealFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("point before the extension")
            << "Urkunde.alt.fr3" << QStringList({"Urkunde.alt"});
        QTest::newRow("upper-case extension")
            << "Urkunden/DIN A4.FR3" << QStringList({"Urkunden", "DIN A4"});
        QTest::newRow("deep sub-folders")
            << "a/b/c/d/e/Karte.fr3" << QStringList({"a", "b", "c", "d", "e", "Karte"});
    }
    void choosingAnswersTheRealFile()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, path);
        touch(root() + QLatin1Char('/') + file);
        // A second file, "Urkunde.fr3", sits next to each template, so the node "Urkunde.alt" has
        // to lead to its own file and not this one.
        touch(root() + QStringLiteral("/Urkunde.fr3"));
        Dlg w;
        w.RootDir = root();
        // The inspection runs while the dialog is shown, before btnOK is pressed.
        ModalDriver drv;
        drv.inspect([&](QWidget *) {
               QVERIFY(!w.btnOK->isEnabled());
               QVERIFY(select(w.tvFormulare, path));
               QVERIFY(w.btnOK->isEnabled());
           })
            .press(QStringLiteral("btnOK"));
        QVERIFY(w.Execute(QString()));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The answer is the file as it is stored on disk: "Urkunden/DIN A4.FR3" yields
        // root/Urkunden/DIN A4.FR3, with its upper-case extension, and not a name rebuilt from the
        // node's text.
        QCOMPARE(w.FileName, QDir(root()).filePath(file));
        QVERIFY(QFileInfo(w.FileName).isFile());
    }

    void templateThenFolderThenCancelAnswersNothing()
    {
        touch(root() + QStringLiteral("/Urkunde.fr3"));
        QDir().mkpath(root() + QStringLiteral("/Urkunden"));
        Dlg w;
        w.RootDir = root();
        ModalDriver drv;
        drv.inspect([&](QWidget *) {
               QVERIFY(select(w.tvFormulare, {"Urkunde"}));
               // Selecting a folder after a template disables OK again, so a cancel afterwards
               // leaves FileName empty.
               QVERIFY(select(w.tvFormulare, {"Urkunden"}));
               QVERIFY(!w.btnOK->isEnabled());
           })
            .press(QStringLiteral("btnAbbrechen"));
        QVERIFY(!w.Execute(QString()));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(w.FileName, QString());
    }

    // Folders open with the mouse and the keyboard as in any file dialog: the arrows show, a
    // click opens a folder, a double-click leaves it open, Return opens a folder; a double-click
    // or Return on a template chooses it.
    void mouseAndKeysOpenAndChoose_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("click on a folder") << "click" << QStringList{"Urkunden"} << false;
        QTest::newRow("double-click on a folder") << "dclick" << QStringList{"Urkunden"} << false;
        QTest::newRow("Return on a folder") << "return" << QStringList{"Urkunden"} << false;
        QTest::newRow("double-click on a template")
            << "dclick" << QStringList{"Urkunden", "DIN A5"} << true;
        QTest::newRow("Return on a template")
            << "return" << QStringList{"Urkunden", "DIN A5"} << true;
    }
    void mouseAndKeysOpenAndChoose()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, path);
        QFETCH(bool, chosen);
        touch(root() + QStringLiteral("/Urkunden/DIN A5.fr3"));
        touch(root() + QStringLiteral("/Liste.fr3"));
        Dlg w;
        w.RootDir = root();
        bool decorated = false;
        bool expanded = false;
        // Acts on the dialog found by its object name once it is shown.
        ModalDriver::when(QStringLiteral("frmVLFormularAuswahlFR"), [&](QWidget *dlg) {
            QTreeWidget *tree = w.tvFormulare;
            decorated = tree->rootIsDecorated();
            QTreeWidgetItem *folder = tree->topLevelItem(0);
            QTreeWidgetItem *node = folder;
            if (path.size() > 1) {
                folder->setExpanded(true);
                node = folder->child(0);
            }
            if (gesture == QLatin1String("return")) {
                // Made current by the keyboard's arrows, which do not open it.
                tree->setCurrentItem(node);
                // For Return on a folder this closes the folder again after selecting it has
                // opened it, so only Return can leave it open. For a template the folder stays
                // open.
                folder->setExpanded(path.size() > 1);
                QTest::keyClick(dlg->windowHandle(), Qt::Key_Return, Qt::NoModifier, 20);
            } else {
                const QPoint at = tree->visualItemRect(node).center();
                if (gesture == QLatin1String("click"))
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                else {
                    // The first click of a double-click arrives as a click of its own.
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
                }
            }
            // Gives the events time to be handled before the folder's state is read.
            QTest::qWait(50);
            expanded = folder->isExpanded();
            // A chosen template has already closed the dialog; any other gesture leaves it open,
            // and it is rejected here.
            if (dlg->isVisible())
                static_cast<QDialog *>(dlg)->reject();
        });
        const bool confirmed = w.Execute(QString());
        QVERIFY(ModalDriver::allDone());
        // In every row the folder ends up open, whether it was opened by the gesture or on the way
        // to a template.
        QVERIFY(expanded);
        QCOMPARE(confirmed, chosen);
        QCOMPARE(w.FileName, chosen ? root() + QStringLiteral("/Urkunden/DIN A5.fr3") : QString());
        QVERIFY(decorated);
    }

    void presetNodeIsSelectedAndOpened()
    {
        touch(root() + QStringLiteral("/Urkunden/DIN A5.fr3"));
        Dlg w;
        w.RootDir = root();
        ModalDriver drv;
        drv.inspect([&](QWidget *) {
               QTreeWidgetItem *node = w.tvFormulare->currentItem();
               QVERIFY(node && node->text(0) == QStringLiteral("Urkunden"));
               QVERIFY(node->isExpanded());
               QCOMPARE(nodes(w.tvFormulare, node), QStringList({"DIN A5 (5)"}));
           })
            .close();
        // The preset names a folder; the dialog is closed without a choice, so Execute answers
        // false.
        QVERIFY(!w.Execute(QStringLiteral("Urkunden")));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }

    void missingRootSaysSoAndShowsAnEmptyTree()
    {
        // Records the beep and the message that the missing root brings up.
        testsupport::ScriptedUi ui;
        Dlg w;
        w.RootDir = m_dir.path() + QStringLiteral("/fehlt");
        ModalDriver drv;
        drv.inspect([&](QWidget *) {
               QCOMPARE(w.tvFormulare->topLevelItemCount(), 0);
               QVERIFY(!w.btnOK->isEnabled());
           })
            .press(QStringLiteral("btnAbbrechen"));
        QVERIFY(!w.Execute(QString()));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(ui.callsOf("beep").size(), 1);
        QCOMPARE(ui.callsOf("message").size(), 1);
        QCOMPARE(
            ui.last("message")->instruction,
            QStringLiteral("Fehler 202:\nDer ausgewählte Formularordner wurde nicht gefunden.\n"
                           "Bitte kontrollieren Sie die Eintragungen unter "
                           "\"Programmeinstellungen\" oder die Netzwerkverbindung."));
        QCOMPARE(w.FileName, QString());
    }

    void folderButtonOpensTheRootInTheFileManager()
    {
        QUrl opened;
        os::setShellHandler([&](const QUrl &url) {
            opened = url;
            return true;
        });
        Dlg w;
        w.RootDir = root();
        w.FillTree();
        w.btFormularordner->click();
        // The handler is removed before the checks, so a failing comparison cannot leave it
        // installed while it still refers to the local variable opened.
        os::setShellHandler(nullptr);
        // Both sides are cleaned because RootDir gains a trailing slash.
        QCOMPARE(QDir::cleanPath(opened.toLocalFile()), QDir::cleanPath(root()));
        QVERIFY(w.btFormularordner->toolTip().startsWith(
            QStringLiteral("Formularordner im Dateimanager öffnen\n")));
    }

    void dialogFitsTheScreen()
    {
        touch(root() + QStringLiteral("/Teilnehmerurkunde.fr3"));
        touch(root() + QStringLiteral("/Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"));
        touch(root() + QStringLiteral("/Urkunden/Urkunde DIN A5.fr3"));
        QDir().mkpath(root() + QStringLiteral("/Wettkampfvorbereitung"));
        Dlg w;
        w.RootDir = root();
        ModalDriver drv;
        drv.inspect([&](QWidget *d) {
               // A node two levels deep is selected, so the tree is shown with a folder open when
               // the dialog's size is checked.
               select(w.tvFormulare, {"Urkunden", "Urkunde DIN A5"});
               QVERIFY(d->width() >= 500 && d->width() <= 508);
               QVERIFY(d->height() >= 400);
               QVERIFY(testsupport::sizeOnScreen(d, QStringLiteral("formularauswahl")).isValid());
           })
            .press(QStringLiteral("btnAbbrechen"));
        w.Execute(QString());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }
};

PISTO_TEST_MAIN(TestVLFormularAuswahlFR)
#include "test_vlformularauswahlfr.moc"
