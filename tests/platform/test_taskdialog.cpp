/*
 * Drives the Qt task dialog and the password dialogs through testsupport::ModalDriver, whose steps
 * are queued before the blocking call they then act on. inspect reads the open window, fill types
 * into a named field, press clicks a button found by object name or, as with Abbrechen, by its
 * text, and close shuts the window. The tests check finished() and error() afterwards, so a queued
 * step that never ran does not go unseen. Custom buttons answer 100 and up, and a closed window
 * gives ResultCancel. Links, sounds and prompts go through the shell handler and QtUiServices.
 */
#include "platform/os/Resources.h"
#include "platform/os/Shell.h"
#include "platform/ui/QtUiServices.h"
#include "platform/widgets/PasswordDialogs.h"
#include "platform/widgets/TaskDialog.h"
#include "support/ModalDriver.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestTaskDialog : public QObject {
    Q_OBJECT
    static ui::TaskDialogSpec confirm()
    {
        // With no common buttons the dialog holds only the two custom buttons; the content carries
        // HTML markup.
        ui::TaskDialogSpec dialogRequest;
        dialogRequest.title = "VLK Pistomatikum";
        dialogRequest.instruction = "Daten löschen?";
        dialogRequest.content = "Alle <b>Teilnehmer</b> werden gelöscht.<br>Weiter?";
        dialogRequest.icon = ui::Icon::Question;
        dialogRequest.commonButtons = 0;
        dialogRequest.customButtons = {"Löschen", "Abbrechen"};
        return dialogRequest;
    }
private Q_SLOTS:
    void defaultIsSecondCustomButton_data()
    {
        QTest::addColumn<int>("defaultResult");
        QTest::addColumn<QString>("button");
        QTest::newRow("cancelling second") << -1 << "btnCustom2";
        QTest::newRow("caller's choice") << 100 << "btnCustom1";
    }
    void defaultIsSecondCustomButton()
    {
        QFETCH(int, defaultResult);
        QFETCH(QString, button);
        auto dialogRequest = confirm();
        // defaultResult picks the default button: 100 names the first custom button, while -1
        // leaves the second, cancelling one as default.
        dialogRequest.defaultResult = defaultResult;
        widgets::TaskDialog dlg(dialogRequest);
        QVERIFY(dlg.defaultButton());
        QCOMPARE(dlg.defaultButton()->objectName(), button);
        QCOMPARE(dlg.windowTitle(), QString("VLK Pistomatikum"));
    }

    void customButtonsReturn100And101_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("first") << "btnCustom1" << 100;
        QTest::newRow("second") << "Abbrechen" << 101;
        // An empty name means the window is closed instead of a button pressed, which yields
        // ResultCancel rather than a custom result.
        QTest::newRow("closed") << "" << int(ui::ResultCancel);
    }
    void customButtonsReturn100And101()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        // The driver is set up before execute, because execute blocks until the window is closed.
        testsupport::ModalDriver drv;
        QString instruction;
        // The label is read from inside the running dialog, so the checked text is the one shown
        // on screen.
        drv.inspect(
            [&](QWidget *w) { instruction = w->findChild<QLabel *>("lbInstruction")->text(); });
        if (press.isEmpty())
            drv.close();
        else
            drv.press(press);
        widgets::TaskDialog dlg(confirm());
        QCOMPARE(dlg.execute(), result);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(instruction, QString("Daten löschen?"));
    }

    void commonButtonsThroughServices()
    {
        ui::QtUiServices services;
        ui::TaskDialogSpec dialogRequest;
        dialogRequest.title = "T";
        dialogRequest.instruction = "Frage";
        // Common buttons are bit flags; pressing btnNo must come back through QtUiServices as
        // ResultNo.
        dialogRequest.commonButtons = ui::ButtonYes | ui::ButtonNo;
        testsupport::ModalDriver drv;
        drv.press("btnNo");
        QCOMPARE(services.taskDialog(dialogRequest), int(ui::ResultNo));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }

    void linksOpenThroughShell()
    {
        QList<QUrl> opened;
        // For this test the handler takes over the opening of links and returns true, as if the
        // link had opened.
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        ui::TaskDialogSpec dialogRequest;
        dialogRequest.content = "Siehe <a href=\"https://www.example.org\">Seite</a>";
        widgets::TaskDialog dlg(dialogRequest);
        // Emitting the label's linkActivated signal directly drives the same path a click on the
        // link would.
        Q_EMIT dlg.contentLabel()->linkActivated("https://www.example.org");
        QCOMPARE(opened, QList<QUrl>({QUrl("https://www.example.org")}));
        // Resetting the handler keeps later tests from recording into this test's list.
        os::setShellHandler(nullptr);
    }

    void soundsWithoutAudioDeviceStaySilent()
    {
        // No audio device here: playing must neither fail nor block.
        QCOMPARE(os::findResource("Fehler"), QString(":/sounds/FEHLER.wav"));
        ui::QtUiServices services;
        // A known name, an unknown one and an empty one must all return without throwing.
        services.playSound("Fehler");
        services.playSound("OK", true);
        services.playSound("GIBTESNICHT");
        services.playSound(QString());
    }

    void genericPasswordPrompt()
    {
        ui::QtUiServices services;
        ui::PasswordRequest req;
        req.caption = "Bitte Kennwort eingeben";
        req.heading = "Programmkennwort";
        QString explanation;
        testsupport::ModalDriver drv;
        drv.inspect([&](QWidget *w) { explanation = w->findChild<QLabel *>("lbText")->text(); })
            .fill("ePW", "Geheim")
            .press("btnOK");
        QCOMPARE(services.promptPassword(req).value_or("<none>"), QString("Geheim"));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // An empty explanation keeps the standard text.
        QVERIFY(explanation.startsWith("Die gewünschte Funktion ist nur für Personen"));
        // The request's caption becomes the window title.
        QCOMPARE(drv.lastTitle(), QString("Bitte Kennwort eingeben"));

        testsupport::ModalDriver cancel;
        // Closing the window after typing discards the text, so the prompt gives no value.
        cancel.fill("ePW", "x").close();
        QVERIFY(!services.promptPassword(req).has_value());
        QVERIFY2(cancel.finished(), qPrintable(cancel.error()));
    }

    void databasePasswordPrompt()
    {
        ui::QtUiServices services;
        ui::PasswordRequest req;
        // The database kind uses another dialog, with the field edPassword, the label lbDataBase
        // and the buttons Weiter and btnAbbrechen. The database name appears behind "Datenbank: ".
        req.kind = ui::PasswordKind::Database;
        req.caption = "VLK Pistomatikum";
        req.database = "Sportfest 2025";
        QString line;
        testsupport::ModalDriver drv;
        drv.inspect([&](QWidget *w) { line = w->findChild<QLabel *>("lbDataBase")->text(); })
            .fill("edPassword", "abc")
            .press("Weiter");
        QCOMPARE(services.promptPassword(req).value_or("<none>"), QString("abc"));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(line, QString("Datenbank: Sportfest 2025"));
        QCOMPARE(drv.lastTitle(), QString("VLK Pistomatikum"));
        testsupport::ModalDriver cancel;
        cancel.fill("edPassword", "abc").press("btnAbbrechen");
        QVERIFY(!services.promptPassword(req).has_value());
    }

    void newPasswordNeedsTwoEqualEntries()
    {
        widgets::TfrmVLKennwortChange dlg;
        dlg.FProgramName = "VLK Pistomatikum";
        dlg.lbTitle->setText("Kennwort ändern");
        QList<bool> states;
        testsupport::ModalDriver drv;
        // Each inspect records whether the save button is enabled at that moment.
        auto state = [&](QWidget *w) {
            states << w->findChild<QPushButton *>("btnSpeichern")->isEnabled();
        };
        drv.inspect(state)
            .fill("edPassword", "Geheim1")
            .inspect(state)
            .fill("edPasswordWDH", "Geheim2")
            .inspect(state)
            .fill("edPasswordWDH", "Geheim1")
            .inspect(state)
            .press("btnSpeichern");
        QCOMPARE(dlg.execute(), QString("Geheim1"));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // Trace: both fields empty gives false; only the first filled gives false; Geheim1 against
        // Geheim2 gives false; equal entries give true. So two empty fields do not count as a
        // match.
        QCOMPARE(states, QList<bool>({false, false, false, true}));
        // The expected title has a space before the program name.
        QCOMPARE(drv.lastTitle(), QString(" VLK Pistomatikum"));
    }
};

PISTO_TEST_MAIN(TestTaskDialog)
#include "test_taskdialog.moc"
