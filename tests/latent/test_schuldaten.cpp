/*
 * Drives the school-data dialog through ModalDriver: each test queues inspections, field fills and
 * button presses, then calls School->ShowDialog(), and the queued steps run while the modal window
 * is open. Afterwards the test checks the result and what School, ReportCard and the INI file
 * hold. init gives every test a fresh SchoolFixture with a filled-in, saved school in half-year 1,
 * and cleanup deletes it. Where a ScriptedUi is created, it records the message and beep calls the
 * dialog makes so they can be counted. drv.finished() and drv.error() tell whether every queued
 * step actually ran.
 */
#include "frame/DLGAuswahldatenDBSelect.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "latent/fSchuldaten.h"
#include "latent/vlSchule.h"
#include "support/SchoolFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// Shorthand that turns year, month and day into the TDateTime the school's date fields hold, so
// expected dates read as plain numbers.
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Text of the date column (column 1) of the Termine grid at the given row; column 0 holds the
// row's label.
QString cell(QWidget *w, int row)
{
    return child<QTableWidget>(w, "sgTermine")->item(row, 1)->text();
}

} // namespace

class TestSchuldaten : public QObject {
    Q_OBJECT
    testsupport::SchoolFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        // A new fixture per test keeps one test's saved school from leaking into the next.
        m_fx = new testsupport::SchoolFixture;
        TVLSchule &s = *School;
        s.schulname1 = "Grundschule Am Teich";
        s.ort = "Hildesheim";
        s.bundesland = "TH";
        s.schulformen = "GS,HS,RS,OBS"; // longer than can be typed
        s.StufeVon = 1;
        s.StufeBis = 4;
        s.Gruppenbezeichnung = "Lerngruppe";
        s.LeitungName = "Frau Jänicke";
        s.KontoIBAN = "DE02";
        // The stored address uses CRLF; the dialog is expected to show plain newlines and store
        // CRLF again on OK.
        s.BriefPostanschrift = "Grundschule\r\nSchulweg 3";
        s.BriefUnterschrift = "Die Rektorin";
        s.Schuljahr = "2024/2025";
        // Half-year 1, so the current dates and the report card follow the HJ1 fields until a test
        // switches the half-year.
        s.Halbjahr = 1;
        s.DatErsterSchultagHJ1 = D(2024, 8, 15);
        s.DatLetzterSchultagHJ1 = D(2025, 1, 31);
        s.DatErsterSchultagHJ2 = D(2025, 2, 3);
        s.DatLetzterSchultagHJ2 = D(2025, 7, 2);
        s.DatEinschulung = D(2024, 8, 17);
        s.DatZeugniskonferenzHJ2 = D(2025, 6, 20);
        s.DatZeugnisAusgabeHJ2 = D(2025, 7, 2);
        // Derives the current half-year fields from Halbjahr before saving, so the dialog and the
        // report card start from consistent values.
        s.SetCurrentHalfYearDates();
        // The school is written to its INI file so that reloads and school-year switches inside
        // the dialog find these values.
        QVERIFY(s.SaveData());
    }
    void cleanup() { delete m_fx; }

    // Each tab shows the school's data, and what is typed there comes back into the school,
    // the report card and the INI file on OK.
    void everyTabLoadsAndStores()
    {
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               QCOMPARE(w->windowTitle(), QString(" Schuldaten"));
               QCOMPARE(child<QLineEdit>(w, "edName1")->text(), QString("Grundschule Am Teich"));
               QCOMPARE(child<QComboBox>(w, "cbBundesland")->currentText(), QString("TH"));
               // lbLand shows the state name for the code in cbBundesland and follows it when the
               // code changes, which the inspect after the MV fill checks.
               QCOMPARE(child<QLabel>(w, "lbLand")->text(), QString("Thüringen"));
               QCOMPARE(child<QLineEdit>(w, "edSchulformen")->text(), QString("GS,HS,RS,OBS"));
               QCOMPARE(child<QComboBox>(w, "cbGruppenbezeichnung")->currentText(),
                        QString("Lerngruppe"));
               // A leading title of the stored LeitungName goes into the combo and the rest into
               // the line edit; headTeacher covers the variants.
               QCOMPARE(child<QComboBox>(w, "cbLeitung")->currentText(), QString("Frau"));
               QCOMPARE(child<QLineEdit>(w, "edLeitungName")->text(), QString("Jänicke"));
               QCOMPARE(child<QLineEdit>(w, "eIBAN")->text(), QString("DE02"));
               QCOMPARE(child<QPlainTextEdit>(w, "edPostanschrift")->toPlainText(),
                        QString("Grundschule\nSchulweg 3"));
               QCOMPARE(child<QComboBox>(w, "cbBriefUnterschrift")->currentText(),
                        QString("Die Rektorin"));
               QCOMPARE(child<QComboBox>(w, "eSchuljahr")->currentText(), QString("2024/2025"));
               QCOMPARE(child<QComboBox>(w, "eHalbjahr")->currentText(), QString("1. Halbjahr"));
               auto *grid = child<QTableWidget>(w, "sgTermine");
               // Twelve fixed date rows. Row 4 is Einschulung, and row 5 is empty because init
               // sets no HJ1 conference date. Rows 5 and 6 are edited here and read back after OK
               // as the HJ1 conference and HJ1 report-card dates.
               QCOMPARE(grid->rowCount(), 12);
               QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Datum"));
               QCOMPARE(grid->item(4, 0)->text(), QString("Einschulung"));
               // Row labels must not be editable, only the date column.
               QVERIFY(!(grid->item(4, 0)->flags() & Qt::ItemIsEditable));
               QCOMPARE(cell(w, 4), QString("17.08.2024"));
               QCOMPARE(cell(w, 5), QString());
               grid->item(6, 1)->setText("29.01.2025");
               // Commas instead of dots: the check after OK shows this entry is still read as a
               // date.
               grid->item(5, 1)->setText("20,1,2025");
           })
            .fill("edName1", "GS Am Teich")
            .fill("cbBundesland", "MV")
            .inspect([](QWidget *w) {
                QCOMPARE(child<QLabel>(w, "lbLand")->text(), QString("Mecklenburg-Vorpommern"));
            })
            .fill("edStufeVon", "x")
            .fill("edStufeBis", "10")
            .fill("cbGruppenbezeichnung", "Gruppe")
            .fill("edSchultraeger", "Stadt")
            .fill("eBIC", "SPKHDE2H")
            .fill("edBriefkopfZ2", "Kopf")
            .fill("edPostanschrift", "Schule\nWeg 3\n31134 Hildesheim")
            .fill("cbBriefUnterschrift", "Der Schulleiter")
            .press("btnOK");
        // ShowDialog blocks until the queued steps close the window and returns true for a
        // successful OK.
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        const TVLSchule &s = *School;
        QCOMPARE(s.schulname1, QString("GS Am Teich"));
        QCOMPARE(s.bundesland, QString("MV"));
        QCOMPARE(s.schulformen, QString("GS,HS,RS,OBS"));
        QCOMPARE(s.StufeVon, 1); // not a number
        QCOMPARE(s.StufeBis, 10);
        QCOMPARE(s.Gruppenbezeichnung, QString("Gruppe"));
        QCOMPARE(s.LeitungName, QString("Frau Jänicke"));
        QCOMPARE(s.schultraeger, QString("Stadt"));
        QCOMPARE(s.KontoBIC, QString("SPKHDE2H"));
        QCOMPARE(s.BriefkopfZ2, QString("Kopf"));
        // Plain newlines typed into the address come back as CRLF in the record.
        QCOMPARE(s.BriefPostanschrift, QString("Schule\r\nWeg 3\r\n31134 Hildesheim"));
        QCOMPARE(s.BriefUnterschrift, QString("Der Schulleiter"));
        QCOMPARE(s.DatZeugnisAusgabeHJ1, D(2025, 1, 29));
        QCOMPARE(s.DatZeugniskonferenzHJ1, D(2025, 1, 20));
        // Because Halbjahr is 1, the current report-card date takes the HJ1 value typed into row
        // 6.
        QCOMPARE(s.DatZeugnisausgabe, D(2025, 1, 29));
        // On OK, ReportCard takes its place from the school's ort and its dates from the current
        // half-year.
        QCOMPARE(ReportCard->Ausstellungsort, QString("Hildesheim"));
        QCOMPARE(ReportCard->Ausstellungsdatum, D(2025, 1, 29));
        QCOMPARE(ReportCard->Konferenzdatum, D(2025, 1, 20));

        // A separate record loading the same file proves the values reached disk and are not only
        // in the global School.
        TVLSchule saved;
        saved.datafile = s.datafile;
        saved.LoadData();
        QCOMPARE(saved.schulname1, QString("GS Am Teich"));
        QCOMPARE(saved.BriefPostanschrift, s.BriefPostanschrift);
        QCOMPARE(saved.DatZeugnisAusgabeHJ1, D(2025, 1, 29));
    }

    void headTeacher_data()
    {
        // stored is the LeitungName before the dialog opens; title and name are what the combo and
        // the line edit must show. A name without a known title leaves the combo empty and keeps
        // the whole text in the name.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("Frau") << "Frau Jänicke"
                              << "Frau"
                              << "Jänicke";
        QTest::newRow("Herr") << "Herr Dr. Ott"
                              << "Herr"
                              << "Dr. Ott";
        QTest::newRow("no title") << "Dr. Weiß"
                                  << ""
                                  << "Dr. Weiß";
    }
    void headTeacher()
    {
        QFETCH(QString, stored);
        School->LeitungName = stored;
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               QFETCH(QString, title);
               QFETCH(QString, name);
               QCOMPARE(child<QComboBox>(w, "cbLeitung")->currentText(), title);
               QCOMPARE(child<QLineEdit>(w, "edLeitungName")->text(), name);
           })
            .press("btnOK");
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // OK without edits joins title and name back into exactly the stored text, including the
        // case with no title.
        QCOMPARE(School->LeitungName, stored);
    }

    // The current dates follow the half-year chosen, the last school day included; a date
    // emptied in the grid is stored as none.
    void halfYearAndEmptiedDate()
    {
        // Catches the message shown by btnTerminPlus so it can be counted and read at the end.
        testsupport::ScriptedUi ui;
        ModalDriver drv;
        // The half-year is switched first, so on OK the current dates are derived from HJ2.
        drv.fill("eHalbjahr", "2. Halbjahr")
            .inspect([](QWidget *w) {
                auto *grid = child<QTableWidget>(w, "sgTermine");
                // btnTerminMinus clears the date of the current row; the row itself stays, since
                // the later rowCount check still sees 12.
                grid->setCurrentCell(4, 1);
                child<QPushButton>(w, "btnTerminMinus")->click();
                QCOMPARE(cell(w, 4), QString());
                grid->setCurrentCell(0, 1);
                // The Delete key clears row 0, the first school day of HJ1, in the same way.
                QTest::keyClick(grid, Qt::Key_Delete);
                QCOMPARE(cell(w, 0), QString());
                // btnTerminPlus adds no row; it only shows the one message checked at the end.
                child<QPushButton>(w, "btnTerminPlus")->click();
                QCOMPARE(grid->rowCount(), 12);
            })
            .press("btnOK");
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(School->Halbjahr, 2);
        // Emptied dates are stored as 0.0, the value for no date.
        QCOMPARE(School->DatEinschulung, 0.0);
        QCOMPARE(School->DatErsterSchultagHJ1, 0.0);
        // The current first and last school days and the report-card date now come from the HJ2
        // fields set in init.
        QCOMPARE(School->DatErsterSchultagHJ, D(2025, 2, 3));
        QCOMPARE(School->DatLetzterSchultagHJ, D(2025, 7, 2));
        QCOMPARE(School->DatZeugnisausgabe, D(2025, 7, 2));
        QCOMPARE(ReportCard->Konferenzdatum, D(2025, 6, 20));
        QCOMPARE(ui.callsOf("message").size(), 1);
        QCOMPARE(
            ui.callsOf("message").first().instruction,
            QString(
                "Das Einfügen von eigenen Terminen ist in dieser Programmversion nicht vorgesehen."));
    }

    // The years offered reach the one after today's; a year or half-year the lists do not hold
    // is kept as stored.
    void schoolYearsOfferedAndKept()
    {
        // SchoolYears is static. It runs from 2000/2001 to the year after the current one, so with
        // the fixture's current year 2026/2027 it ends at 2027/2028.
        const QStringList years = TfrmSchuldaten::SchoolYears();
        QCOMPARE(years.first(), QString("2000/2001"));
        QCOMPARE(years.last(), QString("2027/2028"));
        // Both values lie outside the combo lists: the year is before 2000/2001, and there are
        // only two half-years.
        School->Schuljahr = "1999/2000";
        School->Halbjahr = 3;
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               // A value the combo does not hold leaves nothing selected (index -1) instead of
               // picking a replacement.
               QCOMPARE(child<QComboBox>(w, "eSchuljahr")->currentIndex(), -1);
               QCOMPARE(child<QComboBox>(w, "eHalbjahr")->currentIndex(), -1);
           })
            .press("btnOK");
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // OK with nothing selected does not overwrite the stored year or half-year.
        QCOMPARE(School->Schuljahr, QString("1999/2000"));
        QCOMPARE(School->Halbjahr, 3);
    }

    // Choosing a school year shows the dates of its section in the INI file; the other tabs
    // keep what they show.
    void choosingASchoolYearReadsItsDates()
    {
        // Saving under 2025/2026 writes that year's date section. The school is then set back to
        // 2024/2025 and reloaded from its own section, so the file holds two year sections.
        School->Schuljahr = "2025/2026";
        School->DatEinschulung = D(2025, 8, 16);
        QVERIFY(School->SaveData());
        School->Schuljahr = "2024/2025";
        School->LoadData("2024/2025");
        ModalDriver drv;
        // The name is typed before the year switch, so the next inspect proves that switching the
        // year reloads only the dates.
        drv.fill("edName1", "Neu")
            .fill("eSchuljahr", "2025/2026")
            .inspect([](QWidget *w) {
                QCOMPARE(cell(w, 4), QString("16.08.2025"));
                QCOMPARE(child<QLineEdit>(w, "edName1")->text(), QString("Neu"));
            })
            .fill("eSchuljahr", "2023/2024")
            .inspect([](QWidget *w) { QCOMPARE(cell(w, 4), QString()); })
            .fill("eSchuljahr", "2024/2025")
            .inspect([](QWidget *w) { QCOMPARE(cell(w, 4), QString("17.08.2024")); })
            .press("btnOK");
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // Back at the stored year before OK, the year stays and the name typed earlier is kept.
        QCOMPARE(School->Schuljahr, QString("2024/2025"));
        QCOMPARE(School->schulname1, QString("Neu"));
    }

    // A save that fails is said once, the window stays open, and Abbrechen leaves the school
    // as it was.
    void failedSaveIsReported()
    {
        testsupport::ScriptedUi ui;
        // The data file lies under /proc, where no folder can be made, so SaveData fails on OK.
        School->datafile = "/proc/keine-schule/schule.ini";
        ModalDriver drv;
        drv.fill("edName1", "Verloren")
            .press("btnOK")
            .inspect([&ui](QWidget *w) {
                // After the failed OK the window is still open, so the dialog can be fixed or
                // cancelled.
                QVERIFY(w->isVisible());
                QCOMPARE(ui.callsOf("message").size(), 1);
                QCOMPARE(ui.callsOf("message").first().instruction,
                         QString("Die Schuldaten konnten nicht gespeichert werden."));
                // A failed save gives exactly one beep as well as the one message.
                QCOMPARE(ui.callsOf("beep").size(), 1);
            })
            .press("btnCancel");
        // Cancel makes ShowDialog return false.
        QVERIFY(!School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(School->schulname1, QString("Grundschule Am Teich"));
        // Cancel adds no second message.
        QCOMPARE(ui.callsOf("message").size(), 1);
    }

    // The school-form button: the forms ticked in the pick list replace what the field shows;
    // a cancelled picker or an empty pick list shows the stored forms again.
    void schoolFormPicker_data()
    {
        // entries fills the SCHULFORM pick list before the dialog opens; cancel makes the picker
        // close with Escape instead of its OK button.
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("shown");
        QTest::newRow("several chosen") << true << false << "GS,HS,RS";
        QTest::newRow("cancelled") << true << true << "GS";
        QTest::newRow("empty pick list") << false << false << "GS";
    }
    void schoolFormPicker()
    {
        QFETCH(bool, entries);
        QFETCH(bool, cancel);
        // This test needs a fixture built by withCompetition, so the one from init is deleted and
        // replaced; cleanup deletes the new one.
        delete m_fx;
        m_fx = testsupport::SchoolFixture::withCompetition("Schule");
        QVERIFY(m_fx);
        if (entries)
            Options->AuswahldatenImportFromStringList(
                {"GS=Grundschule", "HS=Hauptschule", "RS=Realschule", "OBS=Oberschule"},
                "SCHULFORM", 10);
        School->schulformen = "GS";
        // Registers a handler for the window with this object name. It runs when btnSchulformen
        // opens the picker, and it must close the picker itself.
        ModalDriver::when("frmDLGAuswahldatenDBSelect", [entries, cancel](QWidget *w) {
            auto *picker = qobject_cast<TfrmDLGAuswahldatenDBSelect *>(w);
            QVERIFY(picker);
            if (entries) {
                QVERIFY(picker->Ticked(0)); // the stored form is the preset
                picker->SetTicked(1, true);
                picker->SetTicked(2, true);
            }
            if (cancel)
                QTest::keyClick(picker->sg, Qt::Key_Escape);
            else
                picker->BitBtn1->click();
        });
        ModalDriver drv;
        // XY is typed first so the check shows the field's text is replaced by the picker result,
        // or by the stored GS after a cancel or an empty list.
        drv.fill("edSchulformen", "XY")
            .press("btnSchulformen")
            .inspect(
                [](QWidget *w) { QTEST(child<QLineEdit>(w, "edSchulformen")->text(), "shown"); })
            .press("btnOK");
        QVERIFY(School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // allDone confirms the registered picker handler actually ran.
        QVERIFY(testsupport::ModalDriver::allDone());
        // What the field shows is also what OK stores.
        QTEST(School->schulformen, "shown");
    }

    void tabsOnScreen()
    {
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               const QRect screen = w->screen()->availableGeometry();
               // The whole dialog must fit a 1366x768 screen.
               QVERIFY(w->width() <= 1366 && w->height() <= 768);
               // frameGeometry includes the window frame, so the framed window, not just its
               // client area, must lie inside the available area.
               QVERIFY2(screen.contains(w->frameGeometry()), "window leaves the screen");
               auto *tabs = child<QTabWidget>(w, "pcSchuldaten");
               const QStringList names{"hauptdaten", "zusatzdaten", "briefe", "auswahldaten",
                                       "termine"};
               QCOMPARE(tabs->count(), 5);
               for (int i = 0; i < tabs->count(); ++i) {
                   tabs->setCurrentIndex(i);
                   // Tab captions are compared in lower case against the expected order.
                   QCOMPARE(tabs->tabText(i).toLower(), names.at(i));
                   // One screenshot per tab, named after the tab, after it has been made current.
                   testsupport::screenshot(w, "schuldaten_" + names.at(i));
               }
           })
            .press("btnCancel");
        // Cancel returns false, so nothing of the school is saved.
        QVERIFY(!School->ShowDialog());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }
};

PISTO_TEST_MAIN(TestSchuldaten)
#include "test_schuldaten.moc"
