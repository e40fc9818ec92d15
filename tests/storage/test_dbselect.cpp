/*
 * Drives the competition selection dialog, and the data module's DBSelect, over a temporary data
 * folder. The tests cover which folders are listed, the sample competition for an empty folder,
 * choosing a competition, creating one through the nested creation dialog, refused or duplicate
 * names, the password check, a failed creation, and the delete and data folder notices.
 * ModalDriver::when registers a callback that runs when the named dialog becomes modal. A
 * registration made inside such a callback scripts the creation dialog that btnNeu opens.
 * ScriptedUi records messages, tasks and password prompts for the checks. Stored settings are read
 * back through a separate connection to the competition file.
 */
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "storage/DBNew.h"
#include "storage/DBSelect.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// Returns the column-0 texts of tvFormu's top-level items in the order they are shown.
QStringList treeTexts(QWidget *dlg)
{
    auto *tree = child<QTreeWidget>(dlg, QStringLiteral("tvFormu"));
    QStringList l;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        l << tree->topLevelItem(i)->text(0);
    return l;
}

// In the selection dialog: press "Neuer Wettkampf" and answer the creation dialog.
void createFromDialog(QWidget *dlg, const QString &name, bool ok = true)
{
    // Registered before btnNeu is clicked, because the click opens the creation dialog modally and
    // the callback must already be waiting. A null name keeps the dialog's proposed name, while an
    // empty but non-null one would clear it.
    ModalDriver::when(QStringLiteral("frmDBNew"), [name, ok](QWidget *w) {
        auto *ed = child<QLineEdit>(w, QStringLiteral("edName"));
        if (!name.isNull())
            ed->setText(name);
        child<QPushButton>(w, ok ? QStringLiteral("btnOK") : QStringLiteral("btnAbbrechen"))
            ->click();
    });
    child<QPushButton>(dlg, QStringLiteral("btnNeu"))->click();
}

void press(QWidget *dlg, const QString &name)
{
    child<QPushButton>(dlg, name)->click();
}

// Runs the selection dialog over the data folder, creates `typed` in it and cancels; the names
// listed just before cancelling. *chosen tells whether the dialog reported a choice.
QStringList listedAfterCreating(const QString &dataDir, const QString &typed, bool *chosen)
{
    TfrmDBSelect dlg;
    dlg.FaDir = dataDir;
    QStringList after;
    // The tree is read after creating and before cancelling, so it shows any node that creation
    // added.
    ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
        createFromDialog(w, typed);
        after = treeTexts(w);
        press(w, QStringLiteral("btnAbbrechen"));
    });
    *chosen = dlg.execute();
    return after;
}

// Settings of a competition as DBNew stored them.
QVariant setting(const QString &dbFile, const QString &name, const QString &column)
{
    // A separate connection opened with create set to false, after the data module has closed the
    // file. This way the settings come from disk, not from memory.
    db::Connection c;
    db::OpenOptions o;
    o.create = false;
    c.open(dbFile, o);
    db::Query q(&c);
    q.setSQL(
        QStringLiteral("SELECT ") + column
        + QStringLiteral(" AS V FROM Einstellungen WHERE Kategorie = 'WETTKAMPF' AND Name = :N"));
    q.ParamByName(QStringLiteral("N")).SetAsString(name);
    q.Open();
    return q.RecordCount() ? q.FieldByName(QStringLiteral("V")).Value() : QVariant();
}

} // namespace

class TestDBSelect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test: every modal callback registered must have been used. Otherwise a
    // dialog the test expected never appeared.
    void cleanup() { QVERIFY(ModalDriver::allDone()); }

    void listsOnlyCompetitionFolders()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        for (const char *d : {"Kreissportfest", "_Backup", "Formulare", "backup", "Intern",
                              "allgemeine Daten", "abc"})
            QDir().mkpath(fx.dataDir() + QLatin1String(d));
        // A link to a folder elsewhere is not one of the data folder's competitions.
        QVERIFY(QDir().mkpath(fx.root() + QStringLiteral("/Fremd")));
        // A link inside the data folder pointing outside it must not be listed; it is also left
        // out of slDirs.
        QVERIFY(QFile::link(fx.root() + QStringLiteral("/Fremd"),
                            fx.dataDir() + QStringLiteral("Verweis")));
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        QStringList shown;
        bool okEnabledAtStart = true, dataFolderVisible = true;
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            shown = treeTexts(w);
            okEnabledAtStart = child<QPushButton>(w, QStringLiteral("btnOK"))->isEnabled();
            dataFolderVisible =
                child<QPushButton>(w, QStringLiteral("btnDatenordner"))->isVisible();
            press(w, QStringLiteral("btnAbbrechen"));
        });
        QVERIFY(!dlg.execute());
        // Only the two ordinary folders are shown. "abc" comes before "Kreissportfest" although a
        // plain code-point order would put the capital K first.
        QCOMPARE(shown, QStringList({"abc", "Kreissportfest"}));
        QVERIFY(!okEnabledAtStart);
        // The data folder button stays hidden while there is something to list.
        QVERIFY(!dataFolderVisible);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Wettkampfdatenbank auswählen"));
        // The reserved folders are known, though not shown.
        QCOMPARE(dlg.slDirs.size(), 7);
        QVERIFY(dlg.FaDBName.isEmpty());
    }

    void emptyDataFolderGetsTheSampleCompetition()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        QStringList shown;
        // An empty data folder gets Musterdaten written into it before the list is filled, so it
        // is the only entry.
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            shown = treeTexts(w);
            auto *tree = child<QTreeWidget>(w, QStringLiteral("tvFormu"));
            tree->setCurrentItem(tree->topLevelItem(0));
            press(w, QStringLiteral("btnOK"));
        });
        QVERIFY(dlg.execute());
        QCOMPARE(shown, QStringList({"Musterdaten"}));
        QCOMPARE(dlg.FaDBName, QStringLiteral("Musterdaten"));
        QVERIFY(QFileInfo::exists(fx.dataDir() + QStringLiteral("Musterdaten/wettkampfdaten.dat")));
    }

    void selectingEnablesOkAndDoubleClickChooses()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + QStringLiteral("A"));
        QDir().mkpath(fx.dataDir() + QStringLiteral("B"));
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        bool okAfterSelect = false, selectAction = false, deleteAction = false;
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            auto *tree = child<QTreeWidget>(w, QStringLiteral("tvFormu"));
            // Selects B, the second entry of A and B. This enables OK and both actions, and the
            // double click then chooses B and closes the dialog.
            tree->setCurrentItem(tree->topLevelItem(1));
            okAfterSelect = child<QPushButton>(w, QStringLiteral("btnOK"))->isEnabled();
            selectAction = dlg.actAuswaehlen->isEnabled();
            deleteAction = dlg.actLoeschen->isEnabled();
            Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1), 0);
        });
        QVERIFY(dlg.execute());
        QVERIFY(okAfterSelect && selectAction && deleteAction);
        QCOMPARE(dlg.FaDBName, QStringLiteral("B"));
    }

    // Fixes the date at 14 June 2025, which sets the proposals: name "Sportfest 2025", date
    // 14.06.2025 and year 2025. The new node is made current after creation, and OK through
    // dmData->DBSelect opens that competition.
    void createSportfestThenChooseItOpensIt()
    {
        testsupport::FixedClock clock(2025, 6, 14);
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + QStringLiteral("Altes Sportfest"));
        QString proposedName, proposedDate, proposedYear;
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            // Nested registration: the creation dialog opens only inside the selection dialog's
            // modal loop, when btnNeu is pressed below.
            ModalDriver::when(QStringLiteral("frmDBNew"), [&](QWidget *n) {
                proposedName = child<QLineEdit>(n, QStringLiteral("edName"))->text();
                proposedDate = child<QLineEdit>(n, QStringLiteral("eWettkampfdatum"))->text();
                proposedYear = child<QComboBox>(n, QStringLiteral("cbJahr"))->currentText();
                child<QPushButton>(n, QStringLiteral("btnOK"))->click();
            });
            press(w, QStringLiteral("btnNeu"));
            auto *tree = child<QTreeWidget>(w, QStringLiteral("tvFormu"));
            QVERIFY(tree->currentItem());
            QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Sportfest 2025"));
            press(w, QStringLiteral("btnOK"));
        });
        dmData->DBSelect();
        QCOMPARE(proposedName, QStringLiteral("Sportfest 2025"));
        QCOMPARE(proposedDate, QStringLiteral("14.06.2025"));
        QCOMPARE(proposedYear, QStringLiteral("2025"));
        QVERIFY(Prog->DBOpen);
        QCOMPARE(Prog->AFileName(), QStringLiteral("Sportfest 2025"));
        const QString file = fx.dataDir() + QStringLiteral("Sportfest 2025/wettkampfdaten.dat");
        // Closes the competition first, so the settings are read from the file.
        dmData->DBClose();
        // The year left as proposed: the current year.
        QCOMPARE(setting(file, QStringLiteral("Wettkampfjahr"), QStringLiteral("VI")).toInt(),
                 2025);
        // The date is stored as the double that os::fromQDate gives for the same day.
        QCOMPARE(setting(file, QStringLiteral("Wettkampftag1"), QStringLiteral("VDT")).toDouble(),
                 os::fromQDate(QDate(2025, 6, 14)));
    }

    void pickedYearAndTypedDateAreStored_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QDate>("typed");
        // Picks the year before today's year, with a typed date in that year.
        QTest::newRow("last year") << QDate(2023, 3, 1) << 2022 << QDate(2022, 9, 21);
        // In December the coming year can already be picked, as the list reaches one year past
        // today.
        QTest::newRow("the coming year in December")
            << QDate(2026, 12, 13) << 2027 << QDate(2027, 6, 12);
    }

    void pickedYearAndTypedDateAreStored()
    {
        QFETCH(QDate, today);
        QFETCH(int, picked);
        QFETCH(QDate, typed);
        testsupport::FixedClock clock(today.year(), today.month(), today.day());
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + QStringLiteral("X"));
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            ModalDriver::when(QStringLiteral("frmDBNew"), [&](QWidget *n) {
                auto *year = child<QComboBox>(n, QStringLiteral("cbJahr"));
                // Today's year is preselected and the date field is empty, so only what the script
                // types is stored.
                QCOMPARE(year->currentText(), QString::number(today.year()));
                year->setCurrentIndex(year->findText(QString::number(picked)));
                QCOMPARE(year->currentText(), QString::number(picked));
                QCOMPARE(child<QLineEdit>(n, QStringLiteral("eWettkampfdatum"))->text(), QString());
                child<QLineEdit>(n, QStringLiteral("eWettkampfdatum"))
                    ->setText(typed.toString(QStringLiteral("dd.MM.yyyy")));
                child<QLineEdit>(n, QStringLiteral("edName"))->setText(QStringLiteral("Herbst"));
                child<QPushButton>(n, QStringLiteral("btnOK"))->click();
            });
            press(w, QStringLiteral("btnNeu"));
            // Cancels after creating: execute returns false, yet the folder and its settings stay
            // on disk.
            press(w, QStringLiteral("btnAbbrechen"));
        });
        QVERIFY(!dlg.execute());
        const QString file = fx.dataDir() + QStringLiteral("Herbst/wettkampfdaten.dat");
        QCOMPARE(setting(file, QStringLiteral("Wettkampfjahr"), QStringLiteral("VI")).toInt(),
                 picked);
        QCOMPARE(setting(file, QStringLiteral("Wettkampftag1"), QStringLiteral("VDT")).toDouble(),
                 os::fromQDate(typed));
    }

    void existingNameInAnyCaseIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        // Names are compared with existing folders without regard to case, umlauts included.
        QTest::newRow("other case") << "sportfest 2025"
                                    << "Sportfest 2025";
        QTest::newRow("umlaut case") << "STADTLÄUFE"
                                     << "Stadtläufe";
        // A reserved folder that exists is matched too, although it is not listed.
        QTest::newRow("reserved folder, not listed") << "_backup"
                                                     << "_Backup";
    }

    void existingNameInAnyCaseIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + existing);
        QDir().mkpath(fx.dataDir() + QStringLiteral("Anderes"));
        bool chosen = true;
        const QStringList after = listedAfterCreating(fx.dataDir(), typed, &chosen);
        QVERIFY(!chosen);
        // Exactly one message, quoting the name as typed, not the folder's spelling.
        QCOMPARE(sui.callsOf("message").size(), 1);
        QCOMPARE(
            sui.last("message")->instruction,
            QStringLiteral("Datenbank \"") + typed
                + QStringLiteral("\" existiert bereits.\nKlicken Sie auf OK um sie zu öffnen"));
        // No folder was created: only the existing folder and Anderes are there.
        QCOMPARE(QDir(fx.dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        // A reserved folder is not listed, so the tree then holds only Anderes.
        QCOMPARE(after.size(), existing.startsWith(QLatin1Char('_')) ? 1 : 2);
    }

    // Names no competition folder can have are refused before anything is closed or created.
    void refusedNameCreatesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString chars =
            QStringLiteral("\" enthält Zeichen, die ein Ordnername nicht enthalten kann "
                           "(\\ / : * ? \" < > |).\nBitte wählen Sie eine andere Bezeichnung.");
        const QString reserved =
            QStringLiteral("\" ist für einen Ordner des Programms reserviert.\n"
                           "Bitte wählen Sie eine andere Bezeichnung.");
        QTest::newRow("slash") << "Klasse 5/6" << chars;
        QTest::newRow("backslash") << "Klasse 5\\6" << chars;
        QTest::newRow("colon") << "Lauf: Herbst" << chars;
        QTest::newRow("question mark") << "Wer gewinnt?" << chars;
        QTest::newRow("quote") << "Der \"Große\" Lauf" << chars;
        // Two dots alone get the same message as forbidden characters.
        QTest::newRow("dots only") << ".." << chars;
        // Reserved names are refused in any letter case.
        for (const char *r : {"BACKUP", "_Backup", "Programmdaten", "GEMEINSAME DATEN",
                              "allgemeine Daten", "Intern", "formulare"})
            QTest::newRow(r) << QString::fromUtf8(r) << reserved;
    }

    void refusedNameCreatesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Offen")));
        bool chosen = true;
        const QStringList after = listedAfterCreating(fx.dataDir(), typed, &chosen);
        QVERIFY(!chosen);
        QCOMPARE(sui.callsOf("message").size(), 1);
        QCOMPARE(sui.last("message")->instruction,
                 QStringLiteral("Die Bezeichnung \"") + typed + expected);
        // The name is refused before creation starts, so no creation error task appears.
        QVERIFY(sui.callsOf("task").isEmpty()); // no error 100
        QCOMPARE(after, QStringList({"Offen"}));
        QCOMPARE(QDir(fx.dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({"Offen"}));
        QVERIFY(Prog->DBOpen); // the open competition stays open
    }

    // Creating from within DBSelect and then cancelling closes the competition that was open, yet
    // the new competition's file exists on disk.
    void cancellingAfterCreatingLeavesNoDatabaseOpen()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Offen")));
        QVERIFY(Prog->DBOpen);
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            createFromDialog(w, QStringLiteral("Neu"));
            press(w, QStringLiteral("btnAbbrechen"));
        });
        dmData->DBSelect();
        QVERIFY(!Prog->DBOpen);
        QVERIFY(QFileInfo::exists(fx.dataDir() + QStringLiteral("Neu/wettkampfdaten.dat")));
    }

    void creationNeedsTheAdministratorPassword()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        // A password file with an administrator password. The scripted answer to the password
        // prompt below is a different word, so creating is refused.
        fx.writePasswordFile(QStringLiteral("chef"), QString());
        Prog->PWLoad();
        QDir().mkpath(fx.dataDir() + QStringLiteral("A"));
        sui.answer(QStringLiteral("falsch"));
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            press(w, QStringLiteral("btnNeu")); // refused: no creation dialog appears
            press(w, QStringLiteral("btnAbbrechen"));
        });
        QVERIFY(!dlg.execute());
        // One password prompt and no new folder.
        QCOMPARE(sui.callsOf("password").size(), 1);
        QCOMPARE(QDir(fx.dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({"A"}));
    }

    // A plain file named Datei makes creating that folder fail. The creation error task is shown
    // and no node is added.
    void failedCreationAddsNoNode()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + QStringLiteral("A"));
        // a plain file of that name keeps the folder from being made
        QFile blocker(fx.dataDir() + QStringLiteral("Datei"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        bool chosen = true;
        const QStringList after =
            listedAfterCreating(fx.dataDir(), QStringLiteral("Datei"), &chosen);
        QVERIFY(!chosen);
        QCOMPARE(after, QStringList({"A"}));
        QCOMPARE(sui.last("task")->instruction,
                 QStringLiteral("Datenbank konnte nicht angelegt werden (Fehler 100)"));
    }

    // Deleting only shows where to delete the folder by hand; the folder stays.
    void deleteOnlyExplains()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QDir().mkpath(fx.dataDir() + QStringLiteral("Alt"));
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            auto *tree = child<QTreeWidget>(w, QStringLiteral("tvFormu"));
            tree->setCurrentItem(tree->topLevelItem(0));
            dlg.actLoeschen->trigger();
            press(w, QStringLiteral("btnAbbrechen"));
        });
        QVERIFY(!dlg.execute());
        QCOMPARE(
            sui.last("message")->instruction,
            QStringLiteral(
                "Datenbank löschen:\nLöschen Sie im Dateimanager den entsprechenden Datenordner.\n\n")
                + fx.dataDir() + QStringLiteral("Alt"));
        QVERIFY(QDir(fx.dataDir() + QStringLiteral("Alt")).exists());
    }

    // A plain file where the sample folder would go leaves nothing to list. The data folder button
    // is then visible and shows the current data folder.
    void dataFolderButtonExplainsWhenNothingCanBeListed()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        // A plain file where the sample folder would go: the sample cannot be written.
        QFile f(fx.dataDir() + QStringLiteral("Musterdaten"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TfrmDBSelect dlg;
        dlg.FaDir = fx.dataDir();
        bool visible = false;
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            visible = child<QPushButton>(w, QStringLiteral("btnDatenordner"))->isVisible();
            press(w, QStringLiteral("btnDatenordner"));
            press(w, QStringLiteral("btnAbbrechen"));
        });
        QVERIFY(!dlg.execute());
        QVERIFY(visible);
        const testsupport::UiCall *t = sui.last("task");
        QVERIFY(t);
        QCOMPARE(t->instruction, QStringLiteral("Aktueller Datenordner"));
        QCOMPARE(t->title, Prog->PName);
        QCOMPARE(
            t->content,
            QStringLiteral("<B>") + fx.dataDir()
                + QStringLiteral(
                    "</B><BR><BR>In diesem Ordner werden die Datenbankdateien auf der Festplatte "
                    "gespeichert.<BR><BR>Über  <i>Datei>Datensicherung>Speichern</i>  können Sie bei "
                    "Bedarf einen anderen Datenordner festlegen."));
    }

    void missingDataFolderIsReported()
    {
        testsupport::ScriptedUi sui;
        // Constructed with false; DBSelect then reports the missing data folder in one message and
        // opens nothing.
        testsupport::DataFixture fx(false);
        dmData->DBSelect();
        QCOMPARE(sui.callsOf("message").size(), 1);
        QCOMPARE(sui.last("message")->instruction,
                 QStringLiteral(
                     "Der ausgewählte Datenordner ist nicht vorhanden.\n\nKontrollieren Sie die "
                     "Einstellungen unter \"Datei>Datensicherung>Speichern>Datenordner\""));
        QVERIFY(!Prog->DBOpen);
    }
};

PISTO_TEST_MAIN(TestDBSelect)
#include "test_dbselect.moc"
