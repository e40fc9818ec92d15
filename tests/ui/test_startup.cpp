/*
 * Tests the program start and shutdown: startup::CreateModules builds the main window and returns
 * false when the program password is refused, and startup::FreeModules tears everything down
 * again. Each test creates a FrameFixture and a ScriptedUi before CreateModules, so answers to
 * password prompts and messages are scripted before the start asks for them. WaitBoxSpy records
 * the wait boxes shown while the main window closes. The placement test runs two starts in a row,
 * so the settings the first one saves are read back by the second.
 */
#include "frame/Progini.h"
#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLSplash.h"
#include "frame/VLWaitInfo.h"
#include "ui/Startup.h"
#include "ui/fmain.h"
#include "support/FrameFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QtTest>

// Notes the texts of wait boxes as they are shown.
class WaitBoxSpy : public QObject {
public:
    // Texts in the order the wait boxes were shown; a box shown twice is listed twice.
    QStringList texts;
    // Installed on the application, the filter sees the Show event of every widget; the destructor
    // removes it so no later test is still filtered through a deleted object.
    WaitBoxSpy() { qApp->installEventFilter(this); }
    ~WaitBoxSpy() override { qApp->removeEventFilter(this); }
    // Returns false so every event still reaches its receiver; the spy only watches.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *w = qobject_cast<TfrmVLWaitInfo *>(o))
                texts << w->text();
        return false;
    }
};

class TestStartup : public QObject {
    Q_OBJECT
    static int visibleSplashes()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TVLSplashFRM *>(w))
                ++n;
        return n;
    }
private Q_SLOTS:
    // The fixture writes no password file, so the start must not ask for a password.
    void startsWithMainWindow()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        QVERIFY(startup::CreateModules());
        QVERIFY(frmMain);
        QVERIFY(frmMain->isVisible());
        // Without a last database the caption asks for one.
        QCOMPARE(frmMain->windowTitle(), QString("VLK Pistomatikum [Datenbank auswählen]"));
        QCOMPARE(frmMain->objectName(), QString("frmMain"));
        QCOMPARE(visibleSplashes(), 0); // released after creation
        QVERIFY(sui.callsOf("password").isEmpty());
        // FreeModules also resets the global frmMain to null, which the next line checks.
        startup::FreeModules();
        QVERIFY(!frmMain);
    }

    // A wrong answer to the program password stops the start: the main window already exists but
    // stays hidden, no database is opened, and exactly one prompt and one message are shown.
    void wrongProgramPasswordEndsBeforeTheWindow()
    {
        testsupport::FrameFixture fx;
        fx.writePasswordFile("", "Start!");
        testsupport::ScriptedUi sui;
        sui.answer(QString("falsch"));
        QVERIFY(!startup::CreateModules());
        QVERIFY(TerminateRequested());
        QVERIFY(frmMain && !frmMain->isVisible());
        QVERIFY(!Prog->DBOpen);
        QCOMPARE(visibleSplashes(), 0);
        QCOMPARE(sui.callsOf("password").size(), 1);
        QCOMPARE(sui.callsOf("message").size(), 1);
        // A window that never started closes without the shutdown sequence.
        WaitBoxSpy spy;
        startup::FreeModules();
        QVERIFY(spy.texts.isEmpty());
    }

    void rightProgramPasswordStarts()
    {
        testsupport::FrameFixture fx;
        fx.writePasswordFile("", "Start!");
        testsupport::ScriptedUi sui;
        sui.answer(QString("Start!"));
        QVERIFY(startup::CreateModules());
        QVERIFY(!TerminateRequested());
        QVERIFY(frmMain->isVisible());
        startup::FreeModules();
    }

    // The splash stays on top of every window; a message of the start under it could be neither
    // read nor answered.
    void startMessagesLieUnderNoSplash_data()
    {
        // cause selects how the start is disturbed; kind is the ScriptedUi call kind that must be
        // recorded exactly once.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("kind"); // what the start shows
        QTest::newRow("program password") << "password"
                                          << "password";
        QTest::newRow("last competition cannot be opened") << "damaged"
                                                           << "task";
    }
    void startMessagesLieUnderNoSplash()
    {
        QFETCH(QString, cause);
        QFETCH(QString, kind);
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        if (cause == u"password") {
            fx.writePasswordFile("", "Start!");
            sui.answer(QString("Start!"));
        } else {
            // 8192 bytes of 'x' form a file that cannot be opened as a competition; the settings
            // then name folder Kaputt in data directory A as the last competition, and
            // SaveProgSettings writes them so that CreateModules reads them.
            const QString folder = fx.dataDir() + QStringLiteral("Kaputt/");
            QVERIFY(QDir().mkpath(folder));
            QFile file(folder + QStringLiteral("wettkampfdaten.dat"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
            file.close();
            Prog->DataDirCode = QStringLiteral("A");
            Prog->SetDataDirA(fx.dataDir());
            Prog->SetAFileName(QStringLiteral("Kaputt"));
            SaveProgSettings();
        }
        QVERIFY(startup::CreateModules());
        QCOMPARE(sui.callsOf(kind).size(), 1);
        // Every call recorded by the scripted UI, not only the expected one, must have come while
        // no splash was shown.
        for (const testsupport::UiCall &c : std::as_const(sui.calls))
            QVERIFY2(!c.splashShown, qPrintable(c.kind + QStringLiteral(": ") + c.instruction));
        QCOMPARE(visibleSplashes(), 0);
        startup::FreeModules();
    }

    // Closing runs the shutdown with a single wait box, leaves no wait box open, and stores the
    // window placement under the key Ansicht/frmMain in the application's QSettings; the second
    // start reads that key back and gets the 800 x 500 size.
    void closeRunsShutdownAndKeepsPlacement()
    {
        testsupport::FrameFixture fx;
        testsupport::ScriptedUi sui;
        QVERIFY(startup::CreateModules());
        frmMain->setGeometry(60, 70, 800, 500);
        WaitBoxSpy spy;
        QVERIFY(frmMain->close());
        QCOMPARE(spy.texts, QStringList({"Programm wird beendet"}));
        QVERIFY(!Prog->WaitInfo());
        QSettings s("Velka Software", "VLK Pistomatikum");
        QVERIFY(s.contains("Ansicht/frmMain"));
        startup::FreeModules();

        // The next start restores the placement.
        QVERIFY(startup::CreateModules());
        QCOMPARE(frmMain->size(), QSize(800, 500));
        startup::FreeModules();
    }

    // PrepareApplication sets the application and organisation names, the window icon and the
    // German Qt translation, which the translated Cancel button proves.
    void applicationSpeaksGermanWithIcon()
    {
        startup::PrepareApplication(*qApp);
        QCOMPARE(QCoreApplication::applicationName(), QString("VLK Pistomatikum"));
        QCOMPARE(QCoreApplication::organizationName(), QString("Velka Software"));
        QVERIFY(!QApplication::windowIcon().pixmap(64, 64).isNull());
        // Qt's own buttons come from qtbase_de.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
        TVLSplashFRM splash;
        QVERIFY(!splash.Image1->pixmap().isNull());
    }

    // InitUnits creates Prog and sets the date format; DoneUnits deletes Prog and sets it back to
    // null.
    void unitsInitialiseInOrder()
    {
        startup::InitUnits();
        QVERIFY(Prog);
        QCOMPARE(Prog->PName, QString("VLK Pistomatikum"));
        // The format is kept with lowercase mm, exactly as the program stores it.
        QCOMPARE(ShortDateFormat, QString("dd.mm.yyyy"));
        startup::DoneUnits();
        QVERIFY(!Prog);
    }
};

PISTO_TEST_MAIN(TestStartup)
#include "test_startup.moc"
