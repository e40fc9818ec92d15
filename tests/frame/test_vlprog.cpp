/*
 * Checks the global program object Prog and some free helpers with Qt Test: text helpers, identity
 * strings, folder getters, data-folder creation, portable mode, the password file and its prompts,
 * coded messages, the read-only guard, the wait window, Escape polling, the desktop icon, the
 * update link, the about box and the splash. Most tests build a FrameFixture first, whose progDir
 * and root appear in the expected paths. ScriptedUi records each dialog call by kind and answers
 * from a queue in call order, so no dialog waits for input; ModalDriver inspects and closes real
 * modal windows.
 */
#include "frame/VLProg.h"
#include "frame/VLPInfo.h"
#include "frame/VLSplash.h"
#include "support/ModalDriver.h"
#include "frame/VLWaitInfo.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "support/FrameFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows that the
// slot of the same name without the suffix fetches with QFETCH.
class TestVLProg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only "1", "x", "X" and "true" in three spellings count as true; the rows below show that any
    // other word, a leading blank, the empty string and "0" all give false.
    void textToBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // Each true row is named after its own text, so a failing row names the input that failed.
        for (const char *t : {"1", "x", "X", "true", "True", "TRUE"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        QTest::newRow("ja") << "ja" << false;
        QTest::newRow("yes") << "yes" << false;
        // A leading blank makes the text false, so TextToBool compares the text as it stands and
        // does not trim it.
        QTest::newRow("blank 1") << " 1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("0") << "0" << false;
    }
    void textToBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(TextToBool(text), expected);
    }

    // IfThenText returns its second argument when the condition is true and its third when it is
    // false.
    void ifThenText()
    {
        QCOMPARE(IfThenText(true, "a", "b"), QString("a"));
        QCOMPARE(IfThenText(false, "a", "b"), QString("b"));
    }

    // The fixture must exist before Prog is read, since the identity values are checked on the
    // frame it sets up.
    void identity()
    {
        testsupport::FrameFixture fx;
        QCOMPARE(Prog->PName, QString("VLK Pistomatikum"));
        QCOMPARE(Prog->PCode, QString("Pistomatikum"));
        // Only the first three parts of the version are fixed, so the last part may be anything.
        QVERIFY(Prog->PVersion.startsWith("1.13.0."));
        // The user key is written with backslashes as separators, in registry form.
        QCOMPARE(Prog->RegKeyUser, QString("Software\\Velka Software\\VLK Pistomatikum"));
        QVERIFY(!Prog->PPortableVersion);
        QCOMPARE(Prog->PBackupCode, QString("VLKDaten"));
        QCOMPARE(Prog->PBackupProgCode, QString("VLK_"));
        QVERIFY(Prog->TMPDir.endsWith("/VLK Pistomatikum"));
    }

    // Folder getters return paths that end in '/', even when set without one: SetDataDir(root +
    // "/Daten") gives root + "/Daten/", and the image folder "_Bilder/" is derived below the data
    // folder.
    void folders()
    {
        testsupport::FrameFixture fx;
        QCOMPARE(Prog->ProgDir(), fx.progDir());
        QCOMPARE(Prog->PWFile(), fx.progDir() + "pistomatikum.vll");
        QCOMPARE(Prog->ProgIniFile(), fx.progDir() + "pistomatikum.ini");
        QCOMPARE(Prog->DefDataDir(), fx.progDir() + "Daten/");
        // Outside portable mode the default data folder lies below the application data folder,
        // not beside the program.
        QCOMPARE(Prog->DefaultDataDir(), os::appDataDir() + "/Velka Software/VLK Pistomatikum/");
        Prog->SetDataDir(fx.root() + "/Daten");
        QCOMPARE(Prog->DataDir(), fx.root() + "/Daten/");
        QCOMPARE(Prog->DefaultImgDir(), fx.root() + "/Daten/_Bilder/");
        // An empty backup folder stays an empty string instead of becoming "/".
        Prog->SetBackupDir("");
        QCOMPARE(Prog->BackupDir(), QString());
        Prog->SetBackupDir(fx.root() + "/Sicherung");
        QCOMPARE(Prog->BackupDir(), fx.root() + "/Sicherung/");
        // ADir falls back to the documents folder when the folder that was set does not exist.
        Prog->SetADir(fx.root() + "/gibtsnicht");
        QCOMPARE(Prog->ADir(), os::documentsDir());
        Prog->SetADir(fx.root());
        QCOMPARE(Prog->ADir(), fx.root() + "/");
        Prog->SetTemplateDir("");
        QCOMPARE(Prog->TemplateDir(), QString());
    }

    void checkDataDirCreatesFolder()
    {
        // CheckDataDir(false) creates a missing folder chain several levels deep and returns true;
        // an empty data folder or one that cannot be created under /proc gives false.
        testsupport::FrameFixture fx(false);
        Prog->SetDataDir(fx.root() + "/neu/tief/Daten");
        QVERIFY(Prog->CheckDataDir(false));
        QVERIFY(QFileInfo(fx.root() + "/neu/tief/Daten").isDir());
        Prog->SetDataDir("");
        QVERIFY(!Prog->CheckDataDir(false));
        Prog->SetDataDir("/proc/kein/Ordner");
        QVERIFY(!Prog->CheckDataDir(false));
    }

    // Writing 1 into the setup INI and rebuilding the frame turns portable mode on, and the
    // default data folder then lies beside the program.
    void portableMode()
    {
        testsupport::FrameFixture fx;
        fx.writeSetupIni(1);
        fx.reinitFrame();
        QVERIFY(Prog->PPortableVersion);
        QCOMPARE(Prog->DefaultDataDir(), fx.progDir() + "Daten/");
        // No rebuild follows this write, so the false result shows that CheckPPortableVersion
        // reads the setup INI again instead of returning the flag set at start.
        fx.writeSetupIni(2);
        QVERIFY(!Prog->CheckPPortableVersion());
    }

    // With no password file both passwords load as empty strings; after PWSave, clearing and
    // PWLoad both values come back unchanged, blank and digits included.
    void passwordFileRoundTrip()
    {
        testsupport::FrameFixture fx;
        Prog->PWLoad();
        QCOMPARE(Prog->PWAdmin, QString());
        QCOMPARE(Prog->PWProg, QString());
        Prog->PWAdmin = "Admin 1";
        Prog->PWProg = "Pr0g";
        Prog->PWSave();
        Prog->PWAdmin.clear();
        Prog->PWProg.clear();
        Prog->PWLoad();
        QCOMPARE(Prog->PWAdmin, QString("Admin 1"));
        QCOMPARE(Prog->PWProg, QString("Pr0g"));
        // Plain text INI beside the program.
        os::IniFile ini(fx.progDir() + "pistomatikum.vll");
        // The stored value can be read directly from the INI, section "kennwort", key "pwprog",
        // without any decoding.
        QCOMPARE(ini.readString("kennwort", "pwprog"), QString("Pr0g"));
    }

    // After one correct entry CheckPWAdmin remembers the success for the rest of the run, so three
    // calls open the password prompt only once.
    void checkPWAdminAsksOncePerRun()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        Prog->PWAdmin = "Geheim";
        sui.answer(QString("Geheim"));
        QVERIFY(Prog->CheckPWAdmin());
        QVERIFY(Prog->CheckPWAdmin());
        QVERIFY(Prog->CheckPWAdmin());
        // Exactly one prompt is recorded, with the administrator heading, no explanation and the
        // generic password kind.
        QCOMPARE(sui.callsOf("password").size(), 1);
        const auto req = sui.callsOf("password")[0].password;
        QCOMPARE(req.heading, QString("Administratorkennwort"));
        QCOMPARE(req.explanation, QString());
        QCOMPARE(req.kind, ui::PasswordKind::Generic);
    }

    // A wrong entry beeps, shows the warning message for code 510 and returns false; a cancelled
    // prompt also returns false, and only a correct entry is remembered for later calls.
    void checkPWAdminWrongAsksAgain()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        Prog->PWAdmin = "Geheim";
        // Answers go in call order: the 510 message takes one as well.
        sui.answers({QString("geheim"), int(ui::ResultOk), QVariant(), int(ui::ResultOk),
                     QString("Geheim")});
        QVERIFY(!Prog->CheckPWAdmin()); // differs only in case
        QCOMPARE(sui.callsOf("beep").size(), 1);
        const testsupport::UiCall *msg = sui.last("task");
        QVERIFY(msg);
        QCOMPARE(msg->instruction, QString("Kennwort ungültig"));
        QCOMPARE(msg->title, QString("VLK Pistomatikum"));
        QCOMPARE(msg->icon, ui::Icon::Warning);
        QVERIFY(msg->content.startsWith("Sie haben ein ungültiges Administratorkennwort"));
        QVERIFY(!Prog->CheckPWAdmin()); // cancelled
        QVERIFY(Prog->CheckPWAdmin());
        QVERIFY(Prog->CheckPWAdmin());
        // Three prompts in all: the wrong entry, the cancelled one and the correct one, while the
        // fourth call passes without asking.
        QCOMPARE(sui.callsOf("password").size(), 3);
    }

    // With no administrator password set the check passes without any dialog, not even a beep.
    void checkPWAdminWithoutPassword()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        QVERIFY(Prog->CheckPWAdmin());
        QVERIFY(sui.calls.isEmpty());
    }

    // Each row gives the stored program password, the scripted answer to the prompt (a null
    // QVariant cancels it), the expected result and how many prompts appear.
    void checkPWProg_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("entry");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("prompts");
        // With no stored password CheckPWProg passes without prompting, so the queued answer is
        // never taken.
        QTest::newRow("no password") << "" << QVariant() << true << 0;
        QTest::newRow("right") << "Start" << QVariant(QString("Start")) << true << 1;
        QTest::newRow("wrong case") << "Start" << QVariant(QString("start")) << false << 1;
        QTest::newRow("cancelled") << "Start" << QVariant() << false << 1;
    }
    void checkPWProg()
    {
        QFETCH(QString, stored);
        QFETCH(QVariant, entry);
        QFETCH(bool, ok);
        QFETCH(int, prompts);
        testsupport::FrameFixture fx;
        fx.writePasswordFile("", stored);
        testsupport::ScriptedUi sui;
        sui.answer(entry);
        QCOMPARE(Prog->CheckPWProg(), ok);
        QCOMPARE(sui.callsOf("password").size(), prompts);
        if (prompts)
            QCOMPARE(sui.callsOf("password")[0].instruction, QString("Programmkennwort"));
        // Every failure, a wrong entry or a cancel, shows the same single message, whose text
        // breaks its line with a bare "\r".
        if (!ok) {
            QCOMPARE(sui.callsOf("message").size(), 1);
            QCOMPARE(sui.callsOf("message")[0].instruction,
                     QString("Sie haben ein ungültiges Kennwort eingegeben\rund dürfen das "
                             "Programm nicht verwenden."));
        }
    }

    // Only an administrator whose argument is exactly "UPDATE" or "/UPDATE" gets the restart;
    // lower case, no argument or a non-administrator all give false.
    void restartAfterUpdate_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("restart");
        QTest::newRow("admin UPDATE") << true << "UPDATE" << true;
        QTest::newRow("admin /UPDATE") << true << "/UPDATE" << true;
        QTest::newRow("admin update") << true << "update" << false;
        QTest::newRow("admin no parameter") << true << "" << false;
        QTest::newRow("user UPDATE") << false << "UPDATE" << false;
    }
    void restartAfterUpdate()
    {
        QFETCH(bool, admin);
        QFETCH(QString, param);
        QFETCH(bool, restart);
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        // The administrator check is forced to the row's value and set back with -1 right after
        // the call, so later tests see the real state.
        os::setAdminOverride(admin ? 1 : 0);
        // The first element stands for the program's own name, so the tested parameter is the
        // second argument.
        QStringList args{"pistomatikum"};
        if (!param.isEmpty())
            args << param;
        QCOMPARE(Prog->RestartAfterUpdate(args), restart);
        os::setAdminOverride(-1);
        // When the restart is taken the program also asks to terminate, so TerminateRequested
        // matches the result in every row.
        QCOMPARE(TerminateRequested(), restart);
        if (restart) {
            // A restart shows exactly one message, naming the installed version; without it no
            // dialog is shown.
            QCOMPARE(sui.calls.size(), 1);
            QCOMPARE(sui.calls[0].instruction,
                     "Programmversion " + Prog->PVersion
                         + " wurde installiert.\r\n\r\nKlicken Sie auf OK, um den Vorgang "
                           "abzuschließen\r\nund starten Sie dann das Progamm unter Ihrem "
                           "gewohnten Windows-Benutzerkonto neu.");
        } else {
            QVERIFY(sui.calls.isEmpty());
        }
    }

    // Known codes give a beep followed by an OK-only task with the code's instruction; an unknown
    // code, here 100, shows nothing at all.
    void messageByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("111") << 111 << "Datenbankupdate erforderlich";
        QTest::newRow("112") << 112 << "Datenbankupdate ausgeführt";
        QTest::newRow("510") << 510 << "Kennwort ungültig";
        QTest::newRow("unknown") << 100 << "";
    }
    void messageByCode()
    {
        QFETCH(int, code);
        QFETCH(QString, instruction);
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        ShowMessageByCode(code);
        if (instruction.isEmpty()) {
            QVERIFY(sui.calls.isEmpty());
            return;
        }
        QCOMPARE(sui.calls.size(), 2);
        QCOMPARE(sui.calls[0].kind, QString("beep"));
        QCOMPARE(sui.calls[1].instruction, instruction);
        // The task offers only the common OK button and no buttons of its own.
        QCOMPARE(sui.calls[1].commonButtons, int(ui::ButtonOk));
        QVERIFY(sui.calls[1].buttons.isEmpty());
    }

    // CheckReadOnly returns the ReadOnly flag; its argument only decides whether a message is
    // shown, and a message appears only when the flag is set.
    void checkReadOnly()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        QVERIFY(!Prog->CheckReadOnly(true));
        QVERIFY(sui.calls.isEmpty());
        Prog->ReadOnly = true;
        QVERIFY(Prog->CheckReadOnly(false));
        QVERIFY(sui.calls.isEmpty());
        QVERIFY(Prog->CheckReadOnly(true));
        QCOMPARE(sui.calls.size(), 1);
        QCOMPARE(sui.calls[0].instruction, QString("Schreibschutz aktiv"));
        QCOMPARE(sui.calls[0].content,
                 QString("Sie haben keine Berechtigung zum Ändern der Daten."));
    }

    // Three queued answers serve three prompts in order: "pw" for the first, a null QVariant that
    // cancels the second and "neu" for the password change.
    void databasePrompts()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        Prog->SetAFileName("Sportfest 2025");
        sui.answers({QString("pw"), QVariant(), QString("neu")});
        // The database name in the prompt comes from SetAFileName, not from the argument, which
        // may be anything.
        QCOMPARE(Prog->GetDBPassword("egal"), QString("pw"));
        auto req = sui.callsOf("password")[0].password;
        QCOMPARE(req.kind, ui::PasswordKind::Database);
        QCOMPARE(req.caption, QString("VLK Pistomatikum"));
        QCOMPARE(req.database, QString("Sportfest 2025"));
        Prog->SetDataBase("Anzeigename");
        // A cancelled prompt gives an empty string, and the shown name now comes from SetDataBase.
        QCOMPARE(Prog->GetDBPassword(""), QString());
        QCOMPARE(sui.callsOf("password")[1].password.database, QString("Anzeigename"));
        // KennwortChange shows its first argument as the database line and its second as the
        // heading, with the new-password kind, and returns the entry.
        QCOMPARE(Prog->KennwortChange("Datenbank: X", "Kennwort ändern"), QString("neu"));
        req = sui.callsOf("password")[2].password;
        QCOMPARE(req.kind, ui::PasswordKind::NewPassword);
        QCOMPARE(req.heading, QString("Kennwort ändern"));
        QCOMPARE(req.database, QString("Datenbank: X"));
    }

    // Before any wait window exists, setting its text and hiding it do nothing and WaitInfo
    // returns null.
    void waitBox()
    {
        testsupport::FrameFixture fx;
        Prog->WaitInfoSetText("vorher"); // nothing to set yet
        QVERIFY(!Prog->WaitInfo());
        Prog->HideWaitInfo();
        // Showing creates one frameless, always-on-top, non-modal window with a fixed caption and
        // the given text.
        Prog->ShowWaitInfo("Daten werden gelesen");
        TfrmVLWaitInfo *w = Prog->WaitInfo();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w->isModal());
        QCOMPARE(w->lbCaption->text(), QString("Bitte warten!"));
        QCOMPARE(w->text(), QString("Daten werden gelesen"));
        // The text can be changed while the window is shown, without opening a new one.
        Prog->WaitInfoSetText("Zeile 10");
        QCOMPARE(w->text(), QString("Zeile 10"));
        Prog->ShowWaitInfo("noch einmal"); // the same single window
        QCOMPARE(Prog->WaitInfo(), w);
        // Hiding drops the window, so WaitInfo returns null; a second hide is harmless and the
        // next show creates a new window.
        Prog->HideWaitInfo();
        QVERIFY(!Prog->WaitInfo());
        Prog->HideWaitInfo();
        Prog->ShowWaitInfo("neu");
        QVERIFY(Prog->WaitInfo());
        Prog->HideWaitInfo();
    }

    // EscapePressed reports whether Escape was pressed since the previous call and then starts
    // afresh; other keys never count.
    void escapeSinceLastPoll()
    {
        testsupport::FrameFixture fx;
        QWidget target;
        target.show();
        QVERIFY(!Prog->EscapePressed());
        // A posted event is delivered only when events are processed, so this passes only because
        // EscapePressed processes pending events before it answers.
        QCoreApplication::postEvent(
            &target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(Prog->EscapePressed());
        QVERIFY(!Prog->EscapePressed());
        QCoreApplication::postEvent(&target,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        QVERIFY(!Prog->EscapePressed());
    }

    // The desktop icon is a ".desktop" file named after the program in the desktop folder, and
    // creating it ends with an information task.
    void desktopIcon()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        Prog->CreateDesktopIcon();
        QVERIFY(QFile::exists(os::desktopDir() + "/VLK Pistomatikum.desktop"));
        const testsupport::UiCall *t = sui.last("task");
        QVERIFY(t);
        QCOMPARE(t->instruction, QString("Programmsymbol angelegt"));
        QCOMPARE(t->icon, ui::Icon::Information);
    }

    void updatesInternet()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        QList<QUrl> opened;
        // The shell handler records every URL that would be opened and reports success, so nothing
        // is launched during the test.
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        // The task offers "OK" and "Abbrechen" as custom buttons; the second, ResultCustom2, opens
        // nothing, while the default answer opens exactly one URL.
        sui.answer(int(ui::ResultCustom2));
        Prog->UpdatesInternet();
        QVERIFY(opened.isEmpty());
        Prog->UpdatesInternet(); // unscripted: the default "OK"
        QCOMPARE(opened.size(), 1);
        QCOMPARE(sui.callsOf("task")[0].buttons, QStringList({"OK", "Abbrechen"}));
        // The handler is removed so later tests use the normal shell again.
        os::setShellHandler(nullptr);
    }

    // An empty title shows the program name and a given title is shown as it is; in portable mode
    // the version line ends in " (P)".
    void aboutBox_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("normal") << false << ""
                                << "VLK Pistomatikum";
        QTest::newRow("portable with title") << true << "Über"
                                             << "Über";
    }
    void aboutBox()
    {
        QFETCH(bool, portable);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        testsupport::FrameFixture fx;
        Prog->PPortableVersion = portable;
        QString version, shown, copyright;
        testsupport::ModalDriver drv;
        // The driver reads the labels of the about window once it is open and then presses OK, so
        // ShowProgInfo returns and drv.finished() becomes true.
        drv.inspect([&](QWidget *w) {
               version = w->findChild<QLabel *>("lbVersion")->text();
               shown = w->findChild<QLabel *>("lbtitle")->text();
               copyright = w->findChild<QLabel *>("lbCopyright")->text();
           })
            .press("btnOK");
        Prog->ShowProgInfo(title);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The window title begins with a blank.
        QCOMPARE(drv.lastTitle(), QString(" Infos zum Programm"));
        QCOMPARE(version, "Version " + Prog->PVersion + (portable ? " (P)" : ""));
        QCOMPARE(shown, shownTitle);
        QCOMPARE(copyright, "(c) " + Prog->PCopyright);
    }

    // The splash needs no fixture; showNow makes it visible at once, frameless and on top, with
    // fixed title, maker and start texts.
    void splash()
    {
        TVLSplashFRM s;
        s.showNow();
        QVERIFY(s.isVisible());
        QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(s.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(s.lbTitle->text(), QString("VLK Pistomatikum"));
        QCOMPARE(s.lbMaker->text(), QString("Velka Software"));
        QCOMPARE(s.lbInfo->text(), QString("Programm wird gestartet...."));
    }
};

PISTO_TEST_MAIN(TestVLProg)
#include "test_vlprog.moc"
