// The options dialog: every setting from the dialog into the settings store and back into the
// dialog, an untouched dialog confirmed, the remarks' line breaks, "Standardwerte", the
// recalculation warning, the minimum-points keys, the template buttons, the command of the
// main window, and a picture of each tab.

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/PrintQueues.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/VLFormularAuswahlFR.h"
#include "ui/fOptions.h"
#include "ui/fmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTableWidget>
#include <QtTest>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// Drives the options dialog through ModalDriver and checks what it leaves in the Einstellungen
// table, in the program's and competition's in-memory fields, and in the calls recorded by
// ScriptedUi. Each test starts from init(), which opens a new competition and writes every key
// once, so a snapshot from storedSettings() taken before and after one OK, compared by
// changedKeys(), shows exactly what that OK rewrote. runOptions() queues the steps to run inside
// the dialog, then the press of OK or Abbrechen, and runs the dialog modally. setControl() and
// controlValue() use one string form per control, so a value set in one run can be compared with
// what the next run shows.
const QString Wettkampf = QStringLiteral("WETTKAMPF");
// The instruction text of the recalculation warning; warnings() counts recorded "task" calls whose
// instruction equals it, so other task messages such as print outcomes are not counted.
const QString Warning = QStringLiteral("Achtung: Neuberechnung erforderlich!");

// The settings the dialog touches, "category/name" = the value column its type names ("S:text",
// "I:3", "B:1", "D:45422"), as the database holds them.
QMap<QString, QString> storedSettings()
{
    // Each row becomes one string whose prefix names the type column it came from, so the
    // comparisons check the type as well as the value. For example, TYP 1 with VI = 3 gives "I:3",
    // and a NULL VS gives "S:". Dates are printed with printf's %g, which gives six significant
    // digits like QString::number, so a whole day number matches "D:" +
    // QString::number(EncodeDate(...)) in the data rows. Only the two competition categories and
    // DATEI/PWAdmin are read.
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral(
        "SELECT Kategorie, Name, CASE TYP WHEN 0 THEN 'S:' || IFNULL(VS, '') "
        "WHEN 1 THEN 'I:' || IFNULL(VI, '') WHEN 2 THEN 'B:' || VB "
        "WHEN 4 THEN 'D:' || IFNULL(printf('%g', VDT), '') ELSE '?' END AS V FROM Einstellungen "
        "WHERE Kategorie IN ('WETTKAMPF', 'WETTKAMPFGRUPPE') "
        "OR (Kategorie = 'DATEI' AND Name = 'PWAdmin')"));
    q.Open();
    // The keys have the form "Kategorie/Name", the same form as the "key" column of the data rows.
    QMap<QString, QString> m;
    for (; !q.Eof(); q.Next())
        m.insert(q.FieldByName(QStringLiteral("Kategorie")).AsString() + QLatin1Char('/')
                     + q.FieldByName(QStringLiteral("Name")).AsString(),
                 q.FieldByName(QStringLiteral("V")).AsString());
    // The query is closed before returning, so the dialog run that follows does not meet an open
    // cursor from the test.
    q.Close();
    return m;
}

// The keys whose stored values differ between two snapshots.
QStringList changedKeys(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    // Only keys present in `after` are walked, so a key deleted by the dialog is not reported. A
    // key that first appears in `after` is compared with "<fehlt>" and so counts as changed. The
    // result is in QMap key order, which is sorted.
    QStringList keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key(), QStringLiteral("<fehlt>")) != it.value())
            keys << it.key();
    return keys;
}

// Sets a control as the user would: text typed into a field (a grid cell "sgWettkampfgruppen:<row>"),
// a box ticked or cleared ("1"/"0"), a list entry picked by its index with the arrow keys.
void setControl(QWidget *dialog, const QString &control, const QString &value)
{
    // "sgWettkampfgruppen:<row>" addresses column 1 of that grid row. For example,
    // "sgWettkampfgruppen:3" writes row 3, which the data rows map to WETTKAMPFGRUPPE/WG4.
    if (control.startsWith(QLatin1String("sgWettkampfgruppen:"))) {
        auto *grid = child<QTableWidget>(dialog, QStringLiteral("sgWettkampfgruppen"));
        testsupport::typeIntoCell(grid, control.section(QLatin1Char(':'), 1).toInt(), 1, value);
        return;
    }
    // Controls are found by object name. QVERIFY2 returns from this void function on failure, so
    // no later branch runs with a null widget.
    QWidget *w = ModalDriver::find(dialog, control);
    QVERIFY2(w, qPrintable(control));
    if (auto *ed = qobject_cast<QLineEdit *>(w)) {
        // selectAll() followed by del() empties the field the way a user would, so typed text
        // replaces the old value instead of being appended to it.
        ed->selectAll();
        ed->del();
        // A visible field gets real key clicks, so any key filter on it applies. A field that is
        // not visible, for example on a tab page that is not shown, cannot take key events and
        // gets setText() instead.
        if (ed->isVisible())
            QTest::keyClicks(ed, value);
        else
            ed->setText(value);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        // Set directly; "\n" separates lines, and controlValue() reads the same form back.
        memo->setPlainText(value);
    } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        // A radio button can only be selected by a click, never cleared by one, so "1" is the only
        // value this branch accepts.
        QVERIFY(value == QLatin1String("1"));
        radio->click();
    } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
        // The box is clicked only when its state differs from the one asked for, so its click
        // handlers run just as they do on user input, and a box already in the wanted state stays
        // untouched.
        if (box->isChecked() != (value == QLatin1String("1")))
            box->click();
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        // The arrow keys move the index one step per press. For example, going from index 0 to "3"
        // presses Down three times, and going from 3 to "1" presses Up twice.
        const int target = value.toInt();
        cb->setFocus();
        while (cb->currentIndex() < target)
            QTest::keyClick(cb, Qt::Key_Down);
        while (cb->currentIndex() > target)
            QTest::keyClick(cb, Qt::Key_Up);
    } else {
        // Any other widget type fails the test and names the control.
        QFAIL(qPrintable(QStringLiteral("no setter for ") + control));
    }
}

// What a control shows, in the terms setControl takes.
QString controlValue(QWidget *dialog, const QString &control)
{
    // Reads the same column 1 that setControl() types into.
    if (control.startsWith(QLatin1String("sgWettkampfgruppen:")))
        return child<QTableWidget>(dialog, QStringLiteral("sgWettkampfgruppen"))
            ->item(control.section(QLatin1Char(':'), 1).toInt(), 1)
            ->text();
    QWidget *w = ModalDriver::find(dialog, control);
    if (auto *ed = qobject_cast<QLineEdit *>(w))
        return ed->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    // QAbstractButton covers both check boxes and radio buttons, giving "1" or "0" in the form
    // setControl() takes.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return QString::number(cb->currentIndex());
    // An unknown control type returns a marker text, so the comparison fails and shows that text.
    return QStringLiteral("<unbekannt>");
}

// Runs the dialog with the steps before "OK" (or "Abbrechen"); what execute() answered.
bool runOptions(const std::function<void(QWidget *)> &steps, bool ok = true)
{
    // The driver first runs `steps` inside the open dialog, then presses the named button.
    ModalDriver drv;
    drv.inspect(steps).press(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"));
    TfrmOptions *dlg = nullptr;
    // runModal creates the dialog into `dlg` with no parent and returns what execute() answered:
    // true for OK, false for Abbrechen.
    const bool result = widgets::runModal(dlg, nullptr);
    // If the driver did not finish, a step or the button press never happened; the error is logged
    // and the function returns false.
    if (!drv.finished())
        qWarning("%s", qPrintable(drv.error()));
    // The result is true only when the dialog was accepted and the whole script ran, so Abbrechen
    // runs are expected to return false.
    return result && drv.finished();
}

// Counts only recorded "task" calls whose instruction is the recalculation text; other task calls
// are ignored.
int warnings(const testsupport::ScriptedUi &ui)
{
    int n = 0;
    for (const testsupport::UiCall &c : ui.callsOf(QStringLiteral("task")))
        if (c.instruction == Warning)
            ++n;
    return n;
}

} // namespace

// Qt test class. init() and cleanup() run around every test function and every data row, so each
// row works on a new competition with an empty log of UI calls. m_ui records each message,
// question and password prompt and answers them with whatever a test queued through answer().
class TestOptions : public QObject {
    Q_OBJECT
    testsupport::FixedClock *m_clock = nullptr;
    // Its `calls` list is read by index in standardValues, which relies on init() having cleared
    // it.
    testsupport::ScriptedUi *m_ui = nullptr;
    // Owns the competition's data folder and database. It is deleted in cleanup() before the model
    // is finalized.
    testsupport::DataFixture *m_fx = nullptr;

    // Every key written once, as a competition that was closed before has them.
    void saveAll()
    {
        // Writes the program options and then the competition data, so every key exists before a
        // snapshot is taken. Without this, a key that the first OK writes would show as changed
        // against "<fehlt>".
        SaveDBOptions();
        Competition->SaveData();
    }

private Q_SLOTS:
    // Creates the fixed clock, the scripted UI and the fixture, opens a new competition named
    // "Sportfest", writes every key once, and then sets the remarks to an empty string so that key
    // is present in every snapshot with a known value.
    void init()
    {
        m_clock = new testsupport::FixedClock(2025, 6, 14);
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
        QVERIFY(m_fx->openNew(QStringLiteral("Sportfest")));
        saveAll();
        Options->WriteDBString(Wettkampf, QStringLiteral("Bemerkungen"), QString());
        // Calls made while setting up are cleared, so warnings() and the indexed checks of `calls`
        // see only what the test itself caused.
        m_ui->clear();
    }
    void cleanup()
    {
        // The main window exists only after mainWindowCommand. AutoBackup is switched off before
        // it is closed, and the global pointer is reset so the next test starts without it.
        if (frmMain) {
            Prog->AutoBackup = false;
            frmMain->close();
            delete frmMain;
            frmMain = nullptr;
        }
        delete m_fx;
        FinalizeCompetitionModel();
        delete m_ui;
        delete m_clock;
        // Checked last, after every window and the fixture are gone.
        QVERIFY(ModalDriver::allDone());
    }

    // One row per control: the value set as setControl() takes it, the key it belongs to, and the
    // string storedSettings() must show after OK.
    void roundTripsEverySetting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // The date rows compute their stored form from EncodeDate, so "D:" plus QString::number
        // matches the %g printing in storedSettings().
        const QString day1 = QString::number(EncodeDate(2025, 6, 14));
        const QString day2 = QString::number(EncodeDate(2025, 6, 15));
        QTest::newRow("Bezeichnung") << "edBezeichnung"
                                     << "Kreissportfest"
                                     << "WETTKAMPF/Bezeichnung"
                                     << "S:Kreissportfest";
        QTest::newRow("erster Tag") << "edWettkampfdatum"
                                    << "14.06.2025"
                                    << "WETTKAMPF/Wettkampftag1"
                                    << "D:" + day1;
        QTest::newRow("zweiter Tag") << "edWettkampfdatum2"
                                     << "15.06.2025"
                                     << "WETTKAMPF/Wettkampftag2"
                                     << "D:" + day2;
        QTest::newRow("Ort") << "edOrt"
                             << "Lahr"
                             << "WETTKAMPF/Ort"
                             << "S:Lahr";
        QTest::newRow("Veranstalter") << "edName"
                                      << "TV Lahr"
                                      << "WETTKAMPF/Veranstalter"
                                      << "S:TV Lahr";
        QTest::newRow("Wettkampfleiter") << "edWettkampfleiter"
                                         << "Eva Muster"
                                         << "WETTKAMPF/Wettkampfleiter"
                                         << "S:Eva Muster";
        // Typed with "\n" but stored with "\r\n" line ends and one closing "\r\n"; shown back
        // without the closing break (see remarksEndWithOneLineBreak).
        QTest::newRow("Bemerkungen") << "eBemerkung"
                                     << "Zeile 1\nZeile 2"
                                     << "WETTKAMPF/Bemerkungen"
                                     << "S:Zeile 1\r\nZeile 2\r\n";
        QTest::newRow("PLZ") << "edPLZ"
                             << "77933"
                             << "WETTKAMPF/PLZ"
                             << "S:77933";
        QTest::newRow("Bundesland") << "edBundesland"
                                    << "BW"
                                    << "WETTKAMPF/Bundesland"
                                    << "S:BW";
        QTest::newRow("Klassen") << "cbZuordnungWK"
                                 << "3"
                                 << "WETTKAMPF/ZuordnungWK"
                                 << "I:3";
        QTest::newRow("unter 8") << "rbAKUnter8"
                                 << "1"
                                 << "WETTKAMPF/AKUnter8"
                                 << "B:1";
        QTest::newRow("Gewichte") << "rbGewichteDLV"
                                  << "0"
                                  << "WETTKAMPF/GewichteDLV"
                                  << "B:0";
        QTest::newRow("Schüler") << "cbBerechnungsformeln1"
                                 << "2"
                                 << "WETTKAMPF/Punkteberechnung1"
                                 << "I:2";
        QTest::newRow("Jgd-Sen") << "cbBerechnungsformeln2"
                                 << "3"
                                 << "WETTKAMPF/Punkteberechnung2"
                                 << "I:3";
        QTest::newRow("Altersfaktoren") << "cbAKF"
                                        << "1"
                                        << "WETTKAMPF/Altersfaktoren"
                                        << "B:1";
        QTest::newRow("elektronisch") << "rbEMessung"
                                      << "1"
                                      << "WETTKAMPF/EMessung"
                                      << "B:1";
        // Grid row 0 is WG1 and row 3 is WG4, so the cell row plus one gives the group number.
        QTest::newRow("WG1") << "sgWettkampfgruppen:0"
                             << "Schule"
                             << "WETTKAMPFGRUPPE/WG1"
                             << "S:Schule";
        QTest::newRow("WG4") << "sgWettkampfgruppen:3"
                             << "Verein"
                             << "WETTKAMPFGRUPPE/WG4"
                             << "S:Verein";
        QTest::newRow("Mindestpunkte") << "eMindestpunktzahlTU"
                                       << "250"
                                       << "WETTKAMPF/MindestpunktzahlTU"
                                       << "I:250";
        QTest::newRow("Versuche") << "cbVersucheAnzeigen"
                                  << "0"
                                  << "WETTKAMPF/Versuche"
                                  << "B:0";
        // The administrator password is kept under DATEI, not WETTKAMPF, which is why
        // storedSettings() also reads that one key.
        QTest::newRow("Administratorkennwort") << "edPWAdmin"
                                               << "chef"
                                               << "DATEI/PWAdmin"
                                               << "S:chef";
    }
    void roundTripsEverySetting()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // The snapshot is taken after init() has written every key, so only what this OK rewrote
        // differs.
        const QMap<QString, QString> before = storedSettings();
        QVERIFY(runOptions([&](QWidget *w) { setControl(w, control, value); }));
        const QMap<QString, QString> after = storedSettings();
        QCOMPARE(after.value(key), stored);
        // Nothing else changed; the hidden barcode box was never ticked.
        QStringList others = changedKeys(before, after);
        others.removeAll(key);
        // Barcode is dropped from the list whether or not it changed, and its value is then
        // checked separately as B:0.
        others.removeAll(QStringLiteral("WETTKAMPF/Barcode"));
        QCOMPARE(others, QStringList());
        QCOMPARE(after.value(QStringLiteral("WETTKAMPF/Barcode")), QStringLiteral("B:0"));
        // The new competition has no participants, so even rows that change scoring rules, such as
        // "Klassen", show no warning.
        QCOMPARE(warnings(*m_ui), 0); // no participants yet

        // And back: the dialog shows what was stored.
        QString shown;
        // The second run only reads the control and is cancelled, so it returns false and stores
        // nothing more.
        QVERIFY(!runOptions([&](QWidget *w) { shown = controlValue(w, control); }, false));
        // The control must show exactly the value typed in. For "Bemerkungen", the stored closing
        // "\r\n" is gone again when the value is shown.
        QCOMPARE(shown, value);
    }

    // In memory too: the administrator password, the attempts column and the competition.
    void okSetsTheProgramsValues()
    {
        // Three settings in one run; after OK the in-memory program and competition values must
        // match without reopening anything.
        QVERIFY(runOptions([](QWidget *w) {
            setControl(w, QStringLiteral("edPWAdmin"), QStringLiteral("chef"));
            setControl(w, QStringLiteral("cbVersucheAnzeigen"), QStringLiteral("0"));
            setControl(w, QStringLiteral("cbBerechnungsformeln1"), QStringLiteral("3"));
        }));
        QCOMPARE(Prog->PWAdmin, QStringLiteral("chef"));
        QVERIFY(!ShowAttempts);
        QCOMPARE(Competition->Berechnungsformeln1, 3);
        // OK leaves the program's data folder on the fixture's folder.
        QCOMPARE(Prog->DataDir(), m_fx->dataDir());
    }

    // day1 and day2 are written before the dialog opens, shown1 and shown2 are the texts the date
    // fields must show, and stored1 and stored2 are what an untouched OK must leave in memory and
    // in the table.
    void untouchedDialogKeepsTheSettings_data()
    {
        QTest::addColumn<TDateTime>("day1");
        QTest::addColumn<TDateTime>("day2");
        QTest::addColumn<QString>("shown1");
        QTest::addColumn<QString>("shown2");
        QTest::addColumn<TDateTime>("stored1");
        QTest::addColumn<TDateTime>("stored2");
        const TDateTime may10 = EncodeDate(2024, 5, 10);
        const TDateTime may11 = EncodeDate(2024, 5, 11);
        QTest::newRow("zwei Tage") << may10 << may11 << "10.05.2024"
                                   << "11.05.2024" << may10 << may11;
        // A second day equal to the first is shown empty and stored as 0.
        QTest::newRow("zweiter Tag gleich") << may10 << may10 << "10.05.2024"
                                            << "" << may10 << 0.0;
        // A second day before the first is treated the same way: shown empty and stored as 0.
        QTest::newRow("zweiter Tag davor") << may10 << EncodeDate(2024, 5, 9) << "10.05.2024"
                                           << "" << may10 << 0.0;
        // A first day of 1.1.1900 counts as no date: it is shown empty and stored as 0. The next
        // day, in the following row, is kept.
        QTest::newRow("1.1.1900") << EncodeDate(1900, 1, 1) << 0.0 << ""
                                  << "" << 0.0 << 0.0;
        QTest::newRow("2.1.1900") << EncodeDate(1900, 1, 2) << 0.0 << "02.01.1900"
                                  << "" << EncodeDate(1900, 1, 2) << 0.0;
    }
    void untouchedDialogKeepsTheSettings()
    {
        QFETCH(TDateTime, day1);
        QFETCH(TDateTime, day2);
        QFETCH(QString, shown1);
        QFETCH(QString, shown2);
        QFETCH(TDateTime, stored1);
        QFETCH(TDateTime, stored2);
        Competition->Wettkampfdatum = day1;
        Competition->Wettkampfdatum2 = day2;
        // These values differ from the ones init() wrote, so the test also checks that an
        // untouched OK keeps non-default settings.
        Competition->Barcode = true;
        Competition->WG2 = QStringLiteral("Gäste");
        Competition->ZuordnungWK = 4;
        Competition->EMessung = true;
        Prog->PWAdmin = QStringLiteral("chef");
        saveAll();
        Options->WriteDBString(Wettkampf, QStringLiteral("Bemerkungen"),
                               QStringLiteral("Start 9 Uhr"));
        // Participants are there: a warning would be shown if the dialog thought anything changed.
        testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12, {},
                                       QString());
        // Taken after the participant is added, so only the dialog's own writes can differ.
        const QMap<QString, QString> before = storedSettings();

        QString text1, text2;
        QVERIFY(runOptions([&](QWidget *w) {
            text1 = controlValue(w, QStringLiteral("edWettkampfdatum"));
            text2 = controlValue(w, QStringLiteral("edWettkampfdatum2"));
        }));
        QCOMPARE(text1, shown1);
        QCOMPARE(text2, shown2);
        QCOMPARE(warnings(*m_ui), 0);
        QCOMPARE(Competition->Wettkampfdatum, stored1);
        QCOMPARE(Competition->Wettkampfdatum2, stored2);
        // The default -1 keeps a missing key apart from a stored 0.
        QCOMPARE(Options->ReadDBDateTime(Wettkampf, QStringLiteral("Wettkampftag1"), -1), stored1);
        QCOMPARE(Options->ReadDBDateTime(Wettkampf, QStringLiteral("Wettkampftag2"), -1), stored2);

        // Only what the rules say changes: the days just checked, the barcode flag and the
        // line break after the remarks.
        const QMap<QString, QString> after = storedSettings();
        // Barcode and Bemerkungen change in every row: Barcode goes to B:0 and the remarks get a
        // closing "\r\n". A day key is added only when the dialog replaced the day. For example,
        // "zweiter Tag davor" stores 0 instead of 9 May, so Wettkampftag2 is expected, while "zwei
        // Tage" expects only the two base keys.
        QStringList expected = {"WETTKAMPF/Barcode", "WETTKAMPF/Bemerkungen"};
        if (stored1 != day1)
            expected << "WETTKAMPF/Wettkampftag1";
        if (stored2 != day2)
            expected << "WETTKAMPF/Wettkampftag2";
        QStringList changed = changedKeys(before, after);
        // changedKeys() returns the keys in map order, and the expected list is built in another
        // order, so both are sorted before the comparison.
        changed.sort();
        expected.sort();
        QCOMPARE(changed, expected);
        QCOMPARE(after.value("WETTKAMPF/Barcode"), QStringLiteral("B:0"));
        QCOMPARE(after.value("WETTKAMPF/Bemerkungen"), QStringLiteral("S:Start 9 Uhr\r\n"));
    }

    // stored is the raw table value, shown is the memo's text, and afterOk is what an untouched OK
    // writes. The memo shows "\n" line ends without the closing break. OK stores "\r\n" line ends
    // with one closing "\r\n", and an empty text stays empty. For example, "A\r\n\r\n" shows "A\n"
    // and is stored back unchanged.
    void remarksEndWithOneLineBreak_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("afterOk");
        QTest::newRow("leer") << ""
                              << ""
                              << "";
        QTest::newRow("eine Zeile") << "Start 9 Uhr"
                                    << "Start 9 Uhr"
                                    << "Start 9 Uhr\r\n";
        QTest::newRow("zwei Zeilen") << "A\r\nB"
                                     << "A\nB"
                                     << "A\r\nB\r\n";
        QTest::newRow("mit Zeilenende") << "A\r\nB\r\n"
                                        << "A\nB"
                                        << "A\r\nB\r\n";
        QTest::newRow("leere letzte Zeile") << "A\r\n\r\n"
                                            << "A\n"
                                            << "A\r\n\r\n";
        // Bare "\n" line ends are stored back as "\r\n".
        QTest::newRow("nur LF") << "A\nB"
                                << "A\nB"
                                << "A\r\nB\r\n";
        const QString longText = QString(300, QLatin1Char('x'));
        // 300 characters pass through unshortened; only the closing line break is added.
        QTest::newRow("300 Zeichen") << longText << longText << longText + "\r\n";
    }
    void remarksEndWithOneLineBreak()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, afterOk);
        Options->WriteDBString(Wettkampf, QStringLiteral("Bemerkungen"), stored);
        // The second round starts from what the first OK stored and must give the same result, so
        // the form stored once stays stable on further OKs.
        for (int round = 1; round <= 2; ++round) {
            QString memo;
            QVERIFY(runOptions(
                [&](QWidget *w) { memo = controlValue(w, QStringLiteral("eBemerkung")); }));
            QCOMPARE(memo, shown);
            QCOMPARE(Options->ReadDBString(Wettkampf, QStringLiteral("Bemerkungen"),
                                           QStringLiteral("<fehlt>")),
                     afterOk);
            // From the second round on, what the first OK stored.
            shown = afterOk;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            shown.chop(shown.endsWith(QLatin1Char('\n')) ? 1 : 0);
        }
    }

    // yes is the answer to the question asked by "Standardwerte", and ok chooses OK or Abbrechen
    // afterwards.
    void standardValues_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ja, OK") << true << true;
        QTest::newRow("Ja, Abbrechen") << true << false;
        QTest::newRow("Nein, OK") << false << true;
    }
    void standardValues()
    {
        QFETCH(bool, yes);
        QFETCH(bool, ok);
        // Every value set here differs from the default written by "Standardwerte", so each key
        // the button resets shows up in changedKeys().
        Prog->PWAdmin = QStringLiteral("chef");
        ShowAttempts = false;
        Competition->Bezeichnung = QStringLiteral("Kreissportfest");
        Competition->MindestpunktzahlTU = 500;
        Competition->ZuordnungWK = 3;
        Competition->Berechnungsformeln1 = 0;
        Competition->Berechnungsformeln2 = 2;
        Competition->GewichteDLV = false;
        Competition->EMessung = true;
        Competition->Altersfaktoren = true;
        Competition->AKUnter8 = true;
        Competition->WG1 = QStringLiteral("Schule");
        Competition->Wettkampfdatum2 = EncodeDate(2024, 5, 11);
        saveAll();
        // Stored with its closing "\r\n" already, so an OK does not change the remarks key.
        Options->WriteDBString(Wettkampf, QStringLiteral("Bemerkungen"),
                               QStringLiteral("Start 9 Uhr\r\n"));
        testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12, {},
                                       QString());
        const QMap<QString, QString> before = storedSettings();
        // Queues the answer for the yes/no question asked by the button.
        m_ui->answer(yes);

        // runOptions() returns true only for an accepted run, so it must equal `ok`.
        QVERIFY(
            runOptions(
                [](QWidget *w) { child<QPushButton>(w, QStringLiteral("btStandard"))->click(); },
                ok)
            == ok);
        // The beep comes first and the question second; the indices hold because init() cleared
        // the log.
        QCOMPARE(m_ui->calls.value(0).kind, QStringLiteral("beep"));
        QCOMPARE(m_ui->calls.value(1).kind, QStringLiteral("yesno"));
        QCOMPARE(m_ui->calls.value(1).title, QStringLiteral("Einstellungen"));
        QCOMPARE(
            m_ui->calls.value(1).instruction,
            QStringLiteral(
                "Möchten Sie die Einstellungen auf die vorgegebenen Standardwerte zurücksetzen?"));

        const QMap<QString, QString> after = storedSettings();
        QStringList changed = changedKeys(before, after);
        changed.sort();
        // After "Ja" and OK, exactly these eight keys change, to the values checked below.
        // Bezeichnung, EMessung, Altersfaktoren, AKUnter8, WG1, the second day and the remarks
        // keep their values.
        if (yes && ok) {
            QCOMPARE(changed,
                     QStringList({"DATEI/PWAdmin", "WETTKAMPF/Barcode", "WETTKAMPF/GewichteDLV",
                                  "WETTKAMPF/MindestpunktzahlTU", "WETTKAMPF/Punkteberechnung1",
                                  "WETTKAMPF/Punkteberechnung2", "WETTKAMPF/Versuche",
                                  "WETTKAMPF/ZuordnungWK"}));
            QCOMPARE(after.value("DATEI/PWAdmin"), QStringLiteral("S:"));
            QCOMPARE(after.value("WETTKAMPF/Barcode"), QStringLiteral("B:0"));
            QCOMPARE(after.value("WETTKAMPF/GewichteDLV"), QStringLiteral("B:1"));
            QCOMPARE(after.value("WETTKAMPF/MindestpunktzahlTU"), QStringLiteral("I:1"));
            QCOMPARE(after.value("WETTKAMPF/ZuordnungWK"), QStringLiteral("I:1"));
            QCOMPARE(after.value("WETTKAMPF/Punkteberechnung1"), QStringLiteral("I:1"));
            QCOMPARE(after.value("WETTKAMPF/Punkteberechnung2"), QStringLiteral("I:0"));
            QCOMPARE(after.value("WETTKAMPF/Versuche"), QStringLiteral("B:1"));
            QCOMPARE(Prog->PWAdmin, QString());
            QVERIFY(ShowAttempts);
            // Scoring rules changed while a participant exists, so exactly one warning is shown.
            QCOMPARE(warnings(*m_ui), 1);
        } else if (ok) {
            // "Nein": the dialog confirmed as it was.
            QCOMPARE(changed, QStringList({"WETTKAMPF/Barcode"}));
            QCOMPARE(warnings(*m_ui), 0);
        } else {
            // "Ja" followed by Abbrechen stores nothing and keeps the in-memory password, so the
            // defaults only reached the controls.
            QCOMPARE(changed, QStringList());
            QCOMPARE(Prog->PWAdmin, QStringLiteral("chef"));
            QCOMPARE(warnings(*m_ui), 0);
        }
    }

    // participants: 1 adds one participant, 0 adds none, and -1 adds one and then sets a filter
    // that hides it. expected is the number of recalculation warnings. Only the two days, the
    // class assignment and the two formula lists warn; timing, age factors, under-8 classes,
    // weights, group names and minimum points do not.
    void recalculationWarning_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("participants"); // -1: one, hidden by the filter
        QTest::addColumn<int>("expected");
        QTest::newRow("erster Tag") << "edWettkampfdatum"
                                    << "11.05.2024" << 1 << 1;
        QTest::newRow("zweiter Tag") << "edWettkampfdatum2"
                                     << "11.05.2024" << 1 << 1;
        QTest::newRow("Klassen") << "cbZuordnungWK"
                                 << "2" << 1 << 1;
        QTest::newRow("Schüler") << "cbBerechnungsformeln1"
                                 << "0" << 1 << 1;
        QTest::newRow("Jgd-Sen") << "cbBerechnungsformeln2"
                                 << "2" << 1 << 1;
        QTest::newRow("Jgd-Sen ohne Teilnehmer") << "cbBerechnungsformeln2"
                                                 << "2" << 0 << 0;
        // A participant hidden by the filter still makes the warning appear.
        QTest::newRow("Jgd-Sen, Filter verbirgt alle") << "cbBerechnungsformeln2"
                                                       << "2" << -1 << 1;
        QTest::newRow("Zeitmessung") << "rbEMessung"
                                     << "1" << 1 << 0;
        QTest::newRow("Altersfaktoren") << "cbAKF"
                                        << "1" << 1 << 0;
        QTest::newRow("unter 8") << "rbAKUnter8"
                                 << "1" << 1 << 0;
        QTest::newRow("Gewichte") << "rbGewichteDLV"
                                  << "0" << 1 << 0;
        QTest::newRow("Wertungsgruppe") << "sgWettkampfgruppen:1"
                                        << "Gast" << 1 << 0;
        QTest::newRow("Mindestpunkte") << "eMindestpunktzahlTU"
                                       << "300" << 1 << 0;
    }
    void recalculationWarning()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(int, participants);
        QFETCH(int, expected);
        if (participants != 0)
            testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12, {},
                                           QString());
        if (participants < 0)
            dmData->SetDBFilter(QStringLiteral("Name = 'Niemand'"));
        QVERIFY(runOptions([&](QWidget *w) { setControl(w, control, value); }));
        QCOMPARE(warnings(*m_ui), expected);
        if (expected) {
            // last() returns the most recent task call, which is the warning counted above.
            const testsupport::UiCall *c = m_ui->last(QStringLiteral("task"));
            QCOMPARE(c->title, Prog->PName);
            QCOMPARE(c->icon, ui::Icon::Warning);
            QCOMPARE(c->commonButtons, int(ui::ButtonOk));
            QCOMPARE(c->content,
                     QStringLiteral(
                         "Sie haben die Wertungsbedingungen geändert.<br><br>Falls bereits "
                         "Wettkampfdaten eingetragen wurden, ist jetzt eine Neuberechnung der "
                         "Punkte erforderlich.<br><br>Wählen Sie dazu im Hauptfenster die Funktion "
                         "<b>Extras>Spezialfunktionen>Neuberechnung Punkte</b>."));
        }
    }

    // Each row starts from "12" with the cursor at the end and presses one key. Digits, minus, the
    // full stop and Backspace take effect. Letters, comma, space, plus and Ctrl+V with letters on
    // the clipboard are rejected.
    void minimumPointsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        const int none = Qt::NoModifier;
        QTest::newRow("Ziffer") << int(Qt::Key_7) << none << "127";
        QTest::newRow("Minus") << int(Qt::Key_Minus) << none << "12-";
        QTest::newRow("Punkt") << int(Qt::Key_Period) << none << "12.";
        QTest::newRow("Rücktaste") << int(Qt::Key_Backspace) << none << "1";
        QTest::newRow("Buchstabe") << int(Qt::Key_A) << none << "12";
        QTest::newRow("Komma") << int(Qt::Key_Comma) << none << "12";
        QTest::newRow("Leerzeichen") << int(Qt::Key_Space) << none << "12";
        QTest::newRow("Plus") << int(Qt::Key_Plus) << none << "12";
        QTest::newRow("Strg+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << "12";
        // The Left arrow moves the cursor between "1" and "2", and the test body then types 9,
        // giving "192": digits go in at the cursor, not at the end.
        QTest::newRow("Pfeil links, Ziffer") << int(Qt::Key_Left) << none << "192";
    }
    void minimumPointsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        // Built directly instead of run modally, and shown so that key events reach the field.
        TfrmOptions dlg;
        dlg.show();
        QLineEdit *ed = dlg.eMindestpunktzahlTU;
        ed->setText(QStringLiteral("12"));
        ed->setFocus();
        // Letters on the clipboard; if Ctrl+V pasted them, the field would read "12abc".
        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        QTest::keyClick(ed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (key == Qt::Key_Left)
            QTest::keyClick(ed, Qt::Key_9);
        QCOMPARE(ed->text(), expected);
    }

    // What a typed text becomes in MindestpunktzahlTU. "-", an empty text and "1.5" all store 0.
    void minimumPointsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("Zahl") << "250" << 250;
        QTest::newRow("negativ") << "-20" << -20;
        QTest::newRow("nur Minus") << "-" << 0;
        QTest::newRow("leer") << "" << 0;
        QTest::newRow("Dezimalpunkt") << "1.5" << 0;
    }
    void minimumPointsStored()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        // 77 is stored first, so a result of 0 must have been written by the OK.
        Competition->MindestpunktzahlTU = 77;
        saveAll();
        QVERIFY(runOptions(
            [&](QWidget *w) { setControl(w, QStringLiteral("eMindestpunktzahlTU"), typed); }));
        // The default 99 keeps a missing key apart from a stored 0.
        QCOMPARE(Options->ReadDBInteger(Wettkampf, QStringLiteral("MindestpunktzahlTU"), 99),
                 stored);
    }

    void templateButtons()
    {
        // "Formulare bearbeiten" opens the chooser on the template folder.
        QString root;
        // Registers what to do when the chooser opens: record its root folder, then cancel it.
        ModalDriver::when(QStringLiteral("frmVLFormularAuswahlFR"), [&root](QWidget *w) {
            root = static_cast<TfrmVLFormularAuswahlFR *>(w)->RootDir;
            child<QPushButton>(w, QStringLiteral("btnAbbrechen"))->click();
        });
        QVERIFY(!runOptions(
            [](QWidget *w) { child<QPushButton>(w, QStringLiteral("BitBtn1"))->click(); }, false));
        QCOMPARE(root, Prog->TemplateDir());
        // The global pointer is reset once the chooser has closed.
        QVERIFY(!frmVLFormularAuswahlFR);

        // A template folder that is not there opens nothing.
        Prog->SetTemplateDir(m_fx->dataDir() + QStringLiteral("fehlt/"));
        bool shown = false;
        QVERIFY(!runOptions(
            [&shown](QWidget *w) {
                child<QPushButton>(w, QStringLiteral("BitBtn1"))->click();
                // If a chooser had opened, another modal widget would be active instead of the
                // options dialog.
                shown = QApplication::activeModalWidget() != w;
            },
            false));
        QVERIFY(!shown);
    }

    // The print button and "?" open the settings print and the coefficient view.
    void printAndCoefficientButtons_data()
    {
        // The button to click and the object name of the window it must open; the handler only
        // records that it opened and closes it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("Einstellungen drucken") << "btPrintEinstellungen"
                                               << "frmVLAuswahldatenDBPrint";
        QTest::newRow("Berechnungsformeln") << "btHelp"
                                            << "frmBerechnungsformeln";
    }
    void printAndCoefficientButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        bool opened = false;
        ModalDriver::when(window, [&opened](QWidget *w) {
            opened = true;
            w->close();
        });
        QVERIFY(
            !runOptions([&button](QWidget *w) { child<QPushButton>(w, button)->click(); }, false));
        QVERIFY(opened);
    }

    // The settings print from the window's own button, with the options window over the main
    // window: a few seconds after the print, what became of the job is said with the printer's
    // own words, a job its printer stopped and one the service sends again included.
    void settingsPrintSaysWhatBecameOfTheJob_data()
    {
        using Job = testsupport::PrintQueues::Job;
        // job is how the queue ends the job, reason is the printer's own text, and said is the
        // instruction the program must show for that outcome.
        QTest::addColumn<Job>("job");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said");
        QTest::newRow("abgebrochen") << Job::Aborted << QStringLiteral("Drucker antwortet nicht")
                                     << QStringLiteral("Der Druckauftrag ist fehlgeschlagen");
        QTest::newRow("Drucker angehalten")
            << Job::PrinterStopped << QStringLiteral("Drucker antwortet nicht")
            << QStringLiteral("Der Drucker wurde angehalten");
        QTest::newRow("später noch einmal")
            << Job::Retried
            << QStringLiteral("Job held for 300 seconds since it could not be sent.")
            << QStringLiteral("Der Druckauftrag wird später noch einmal versucht");
    }
    void settingsPrintSaysWhatBecameOfTheJob()
    {
        QFETCH(testsupport::PrintQueues::Job, job);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        testsupport::PrintQueues queues(testsupport::PrintQueues::Queue::Accepting);
        // The queue settles 400 ms after a job arrives and then ends the job as set, giving
        // `reason`.
        queues.settle = std::chrono::milliseconds(400);
        queues.jobEnds = job;
        queues.jobReason = reason;
        // A plain widget, shown and made active, is the parent of the options window.
        QWidget main;
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTemporaryDir dir;
        // When the print window opens, its print dialog gets a PDF path in a temporary folder and
        // its own print button is clicked.
        ModalDriver::when(QStringLiteral("frmVLAuswahldatenDBPrint"), [&dir](QWidget *w) {
            testsupport::answerPrintDialog(w, dir.filePath(QStringLiteral("Einstellungen.pdf")));
            child<QToolButton>(w, QStringLiteral("btPrint"))->click();
        });
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               child<QPushButton>(w, QStringLiteral("btPrintEinstellungen"))->click();
           })
            .press(QStringLiteral("btnCancel"));
        TfrmOptions *dlg = nullptr;
        // The dialog runs with `main` as its parent, so it sits over that window.
        widgets::runModal(dlg, &main);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(queues.received());
        // Waits until the job's state has been asked for once.
        QTRY_COMPARE(queues.jobAsked, 1);
        // 800 ms is two settle periods; the count must still be 1, so the state is asked for only
        // once.
        QTest::qWait(800);
        QCOMPARE(queues.jobAsked, 1);
        QList<testsupport::UiCall> fates;
        for (const testsupport::UiCall &task : m_ui->callsOf(QStringLiteral("task")))
            if (task.instruction == said)
                fates << task;
        // Exactly one task call names the outcome.
        QCOMPARE(fates.size(), 1);
        // The printer's reason is shown after "Der Drucker meldet: <i>", HTML-escaped.
        QVERIFY2(fates.first().content.contains(QStringLiteral("Der Drucker meldet: <i>")
                                                + reason.toHtmlEscaped()),
                 qPrintable(fates.first().content));
    }

    // password is the administrator password set beforehand, typed is the answer to the prompt,
    // and opened tells whether the template folder must be opened.
    void templateFolderBehindTheAdministratorPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opened");
        QTest::newRow("kein Kennwort") << ""
                                       << "" << true;
        QTest::newRow("richtig") << "chef"
                                 << "chef" << true;
        // "Chef" differs from "chef" only in case and is refused, so the comparison is
        // case-sensitive.
        QTest::newRow("falsch") << "chef"
                                << "Chef" << false;
    }
    void templateFolderBehindTheAdministratorPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, opened);
        QList<QUrl> urls;
        // Shell requests are recorded instead of being carried out.
        os::setShellHandler([&urls](const QUrl &u) {
            urls << u;
            return true;
        });
        Prog->PWAdmin = password;
        Prog->PWAdminTMP.clear();
        // An answer is queued only when a password is set, since the prompt appears only then
        // (checked below).
        if (!password.isEmpty())
            m_ui->answer(typed);
        QVERIFY(!runOptions(
            [](QWidget *w) { child<QPushButton>(w, QStringLiteral("btFormularordner"))->click(); },
            false));
        // The handler is removed before the checks, so a failing QCOMPARE returning early does not
        // leave it installed.
        os::setShellHandler(nullptr);
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), password.isEmpty() ? 0 : 1);
        // With access allowed, the template folder is opened once as a local file URL; otherwise
        // nothing is opened.
        QCOMPARE(urls,
                 opened ? QList<QUrl>{QUrl::fromLocalFile(Prog->TemplateDir())} : QList<QUrl>{});
    }

    // OK writes what was changed in the dialog; what another user changed while it was open
    // stays theirs.
    void okKeepsAnotherUsersChanges()
    {
        Competition->Bezeichnung = QStringLiteral("Sportfest");
        Prog->PWAdmin = QStringLiteral("chef");
        saveAll();
        QVERIFY(runOptions([](QWidget *w) {
            // A second connection changes the name and the password while the dialog is open; the
            // dialog's controls still show the old values.
            db::Connection other;
            other.open(dmData->DBFile());
            other.scalar(QStringLiteral(
                "UPDATE Einstellungen SET VS = 'Kreissportfest' WHERE Kategorie = 'WETTKAMPF' "
                "AND Name = 'Bezeichnung'"));
            other.scalar(
                QStringLiteral("UPDATE Einstellungen SET VS = 'boss' WHERE Kategorie = 'DATEI' "
                               "AND Name = 'PWAdmin'"));
            other.close();
            // Only Ort is edited in the dialog.
            setControl(w, QStringLiteral("edOrt"), QStringLiteral("Lahr"));
        }));
        // The other connection's values survive OK, so OK writes only what was edited in the
        // dialog.
        QCOMPARE(Options->ReadDBString(Wettkampf, QStringLiteral("Bezeichnung"), QString()),
                 QStringLiteral("Kreissportfest"));
        QCOMPARE(
            Options->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString()),
            QStringLiteral("boss"));
        QCOMPARE(Options->ReadDBString(Wettkampf, QStringLiteral("Ort"), QString()),
                 QStringLiteral("Lahr"));
    }

    // "Einstellungen" in the main window: behind the administrator password; after OK the
    // competition is closed and opened again, so the window shows the new settings.
    void mainWindowCommand()
    {
        // Points the main window's start at the fixture's data folder and competition database.
        os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        datei.writeString(QStringLiteral("DO"), QStringLiteral("A"));
        datei.writeString(QStringLiteral("DatenordnerA"), m_fx->dataDir());
        datei.writeString(QStringLiteral("Datenbank"), QStringLiteral("Sportfest"));
        // Created here and freed in cleanup(), which resets frmMain.
        frmMain = new TfrmMain;
        QVERIFY(frmMain->Created());
        frmMain->show();
        QVERIFY(frmMain->actEinstellungen->isEnabled() && frmMain->actEinstellungen->isVisible());

        Prog->PWAdmin = QStringLiteral("chef");
        Prog->PWAdminTMP.clear();
        // A wrong password: the dialog must not open, and exactly one prompt is shown.
        m_ui->answer(QStringLiteral("falsch"));
        frmMain->actEinstellungen->trigger();
        QVERIFY(!frmOptions);
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), 1);

        // Closing and opening the competition reads the participant table anew.
        int resets = 0;
        // Each reset of the participant table is counted; a reset shows that the competition was
        // reopened.
        connect(dmData->tbDaten, &db::Table::reset, this, [&resets] { ++resets; });
        m_ui->answer(QStringLiteral("chef"));
        // Runs when the options window opens: it changes the name and presses OK.
        ModalDriver::when(QStringLiteral("frmOptions"), [](QWidget *w) {
            setControl(w, QStringLiteral("edBezeichnung"), QStringLiteral("Kreissportfest"));
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        frmMain->actEinstellungen->trigger();
        QVERIFY(!frmOptions);
        // After OK the competition is open again and the main window's label shows the new name.
        QVERIFY(Prog->DBOpen);
        QVERIFY(resets > 0);
        QCOMPARE(frmMain->lbWettkampfName->text(), QStringLiteral("Kreissportfest"));

        // "Abbrechen" leaves the competition open as it was.
        resets = 0;
        ModalDriver::when(QStringLiteral("frmOptions"), [](QWidget *w) {
            child<QPushButton>(w, QStringLiteral("btnCancel"))->click();
        });
        frmMain->actEinstellungen->trigger();
        QVERIFY(Prog->DBOpen);
        QCOMPARE(resets, 0);
        // Every handler registered in this test has run.
        QVERIFY(ModalDriver::allDone());
    }

    void windowOnScreen()
    {
        // A participant and long values fill the fields, so each tab is pictured with realistic
        // content.
        testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12, {},
                                       QString());
        Competition->Bezeichnung = QStringLiteral("Kreissportfest Lahr 2024");
        Competition->VAOrt = QStringLiteral("Lahr");
        Competition->VAName = QStringLiteral("TV Lahr 1846 e.V.");
        Competition->Wettkampfleiter = QStringLiteral("Eva Muster");
        Competition->Wettkampfdatum2 = EncodeDate(2024, 5, 11);
        Competition->WG1 = QStringLiteral("Grundschulen");
        Competition->WG2 = QStringLiteral("Gäste");
        saveAll();
        Options->WriteDBString(
            Wettkampf, QStringLiteral("Bemerkungen"),
            QStringLiteral("Meldeschluss 30.04.\r\nStart 9 Uhr am Sportplatz\r\n"));
        QSize size;
        QStringList tabs;
        // Abbrechen, so nothing is stored; runOptions() returns false.
        QVERIFY(!runOptions(
            [&](QWidget *w) {
                auto *pages = child<QTabWidget>(w, QStringLiteral("pgcOptions"));
                for (int i = 0; i < pages->count(); ++i) {
                    pages->setCurrentIndex(i);
                    tabs << pages->tabText(i);
                    // Lets the new tab lay out before it is measured and pictured.
                    QCoreApplication::processEvents();
                    // Takes a picture named "options-<tab number>". An invalid size means the
                    // window extends past the screen.
                    const QSize s =
                        testsupport::sizeOnScreen(w, QStringLiteral("options-%1").arg(i + 1));
                    QVERIFY2(s.isValid(), "the window leaves the screen");
                    size = size.expandedTo(s);
                }
            },
            false));
        // The four tab titles, in order.
        QCOMPARE(tabs, QStringList({"Veranstaltung", "Auswertung", "Urkundendruck", "Programm"}));
        // The largest size of all tabs must fit 1366 by 768.
        QVERIFY(size.width() <= 1366 && size.height() <= 768);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output included on the next line
// must come after it.
PISTO_TEST_MAIN(TestOptions)
#include "test_options.moc"
