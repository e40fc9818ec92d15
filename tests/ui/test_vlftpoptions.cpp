/*
 * Tests the FTP options dialog and its publishing step through Qt Test. `init` builds a frame
 * fixture, initialises the web unit and installs the dialog, and `cleanup` undoes these in reverse
 * order, so each test starts with the global `Ftp` and `Prog` fresh. The dialog tests run it
 * modally through `Ftp->DLGFTPOptions`, with a `ModalDriver` that inspects, fills and closes the
 * widgets. They then check what `Ftp` holds and what the "FTP" registry key under the user's key
 * stores. `Publish` is called directly on a window pointed at a local `FtpServer` fixture, while a
 * `ScriptedUi` records every message and beep it produces.
 */
#include "frame/VLProg.h"
#include "latent/vlWeb.h"
#include "platform/os/Settings.h"
#include "support/FrameFixture.h"
#include "support/FtpServer.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/VLFTPOptions.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// `User` and `Password` are the only credentials the `FtpServer` fixture in `publishing` accepts;
// the other tests type the same values so stored and typed data match.
const QString User = QStringLiteral("verein");
const QString Password = QStringLiteral("geheim");

// Returns the instruction text of each "message" call the scripted UI recorded, in call order, so
// a test can compare the whole sequence of messages at once.
QStringList messages(const testsupport::ScriptedUi &ui)
{
    QStringList l;
    for (const testsupport::UiCall &c : ui.callsOf("message"))
        l << c.instruction;
    return l;
}

} // namespace

class TestVLFTPOptions : public QObject {
    Q_OBJECT
    testsupport::FrameFixture *m_fx = nullptr;

private Q_SLOTS:
    // The fixture must exist before the web unit is initialised, and the dialog is installed last;
    // `cleanup` tears down the web unit before deleting the fixture.
    void init()
    {
        m_fx = new testsupport::FrameFixture;
        InitWebUnit();
        InstallFTPOptionsDialog();
    }
    void cleanup()
    {
        DoneWebUnit();
        delete m_fx;
    }

    void closingKeepsTheSettings()
    {
        ModalDriver drv;
        drv.inspect([](QWidget *w) {
               QCOMPARE(w->objectName(), QString("frmVLFTPOptions"));
               QCOMPARE(w->windowTitle(), QString("Bilder veröffentlichen"));
               // Nothing stored yet: passive mode is ticked.
               QVERIFY(child<QCheckBox>(w, "eFTPPassive")->isChecked());
               QCOMPARE(child<QLineEdit>(w, "eFTPPassword")->echoMode(), QLineEdit::Password);
           })
            .fill("eFTPHost", "ftp.example.org")
            .fill("eFTPSubDir", "bilder")
            .fill("eFTPUserID", User)
            .fill("eFTPPassword", Password)
            .check("eFTPPassive", false)
            .press("btClose");
        // Pressing `btClose` makes `DLGFTPOptions` return true; the close box further down makes
        // it return false.
        QVERIFY(Ftp->DLGFTPOptions(QString()));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The typed "bilder" comes back as "/bilder/": a slash is added on both sides, and that
        // form is also what gets stored.
        QCOMPARE(Ftp->FTPSubDir, QString("/bilder/"));
        QCOMPARE(Ftp->FTPPassword, Password); // for the run
        const os::RegistryKey key(Prog->RegKeyUser + "\\FTP");
        QCOMPARE(key.readString("FTPHOST"), QString("ftp.example.org"));
        QCOMPARE(key.readString("FTPSUBDIR"), QString("/bilder/"));
        QCOMPARE(key.readString("FTPPASSIV"), QString("0"));
        // Exactly three values are expected under the key: host, subdirectory and the passive flag
        // as "0" or "1". The user ID and password typed above are therefore not written there.
        QCOMPARE(key.valueNames().size(), 3);

        // The close box keeps nothing; the next run shows what was kept.
        ModalDriver again;
        again
            .inspect([](QWidget *w) {
                QCOMPARE(child<QLineEdit>(w, "eFTPHost")->text(), QString("ftp.example.org"));
                QVERIFY(!child<QCheckBox>(w, "eFTPPassive")->isChecked());
            })
            .fill("eFTPHost", "anders.example.org")
            .close();
        // Closing through the close box returns false and keeps neither the newly typed host in
        // the registry nor in `Ftp`.
        QVERIFY(!Ftp->DLGFTPOptions(QString()));
        QVERIFY2(again.finished(), qPrintable(again.error()));
        QCOMPARE(key.readString("FTPHOST"), QString("ftp.example.org"));
        QCOMPARE(Ftp->FTPHost, QString("ftp.example.org"));
    }

    // Spaces, dots and slashes all become underscores, whether typed, pasted or set in code, as
    // the three checks show.
    void folderNameIsCleanedHoweverItComes()
    {
        TfrmVLFTPOptions w;
        QTest::keyClicks(w.eUploadDir, "Fotos Mai.2024");
        QCOMPARE(w.eUploadDir->text(), QString("Fotos_Mai_2024"));
        // Pasted text never went through the keys.
        w.eUploadDir->clear();
        QGuiApplication::clipboard()->setText("../../www/index");
        w.eUploadDir->paste();
        // "../../www/index": the six characters of "../../" become six underscores, and the slash
        // before "index" one more.
        QCOMPARE(w.eUploadDir->text(), QString("______www_index"));
        // `setText` is cleaned as well, so the cleaning runs on every text change, not only on
        // keystrokes.
        w.eUploadDir->setText("a/b");
        QCOMPARE(w.eUploadDir->text(), QString("a_b"));
    }

    void publishing()
    {
        testsupport::FtpServer server(User, Password);
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The server listens on its own port, so `Ftp` must be pointed at it before any `Publish`.
        Ftp->FTPPort = server.port();
        QTemporaryDir pictures;
        testsupport::makePictures(pictures.path());
        QTemporaryDir empty;
        testsupport::ScriptedUi ui;
        TfrmVLFTPOptions w;
        // `FUploadDir` is the local folder whose files `Publish` sends.
        w.FUploadDir = pictures.path();

        // Missing access data or folder name: a word, and nothing sent.
        w.Publish();
        w.eFTPHost->setText("ftp://127.0.0.1/");
        w.Publish();
        QCOMPARE(
            messages(ui),
            (QStringList{"Bitte kontrollieren Sie die Zugangsdaten.",
                         "Bitte geben Sie zunächst einen Namen für den neuen Bilderordner ein."}));

        // No files: said so, and no "completed".
        ui.clear();
        w.eFTPSubDir->setText("bilder");
        w.eFTPUserID->setText(User);
        w.eFTPPassword->setText(Password);
        // The server later holds this folder as "Sportfest_2026", cleaned like any other folder
        // name.
        w.eUploadDir->setText("Sportfest 2026");
        w.FUploadDir = empty.path();
        w.Publish();
        QCOMPARE(messages(ui), QStringList{"Keine Dateien zum Übertragen ausgewählt."});

        // A wrong password: only the error.
        ui.clear();
        w.FUploadDir = pictures.path();
        w.eFTPPassword->setText("falsch");
        w.Publish();
        QCOMPARE(messages(ui),
                 QStringList{
                     "Fehler beim Verbindungsaufbau. Bitte kontrollieren Sie die Zugangsdaten."});
        // A failed login beeps and creates no folder on the server.
        QVERIFY(!ui.callsOf("beep").isEmpty());
        QVERIFY(!QFileInfo::exists(server.root() + "/bilder"));

        // Right: the three pictures in the new folder, then the notice.
        ui.clear();
        w.eFTPPassword->setText(Password);
        w.Publish();
        QCOMPARE(messages(ui), QStringList{"Datenübertragung abgeschlossen."});
        // The three files written by `makePictures`, listed by name.
        QCOMPARE(QDir(server.root() + "/bilder/Sportfest_2026").entryList(QDir::Files, QDir::Name),
                 (QStringList{"Ehrung.png", "Start.png", "Ziel.jpg"}));
        QCOMPARE(Ftp->FTPSubDir, QString("/bilder/"));
    }

    void windowOnScreen()
    {
        Ftp->FTPHost = "ftp.example.org";
        Ftp->FTPSubDir = "/bilder/";
        Ftp->FTPUserID = User;
        Ftp->FTPPassword = Password;
        Ftp->FTPPassive = true;
        // `SaveData` stores the values so that the dialog opened next reads them back, as the host
        // field then shows.
        Ftp->SaveData(); // the window starts from what is kept
        ModalDriver drv;
        drv.fill("eUploadDir", "Sportfest 2026")
            .inspect([](QWidget *w) {
                const QRect screen = w->screen()->availableGeometry();
                // The window must fit a 1366 x 768 screen, and its frame must lie inside the
                // screen's available area.
                QVERIFY(w->width() <= 1366 && w->height() <= 768);
                QVERIFY2(screen.contains(w->frameGeometry()), "window leaves the screen");
                QVERIFY(
                    child<QLabel>(w, "lbTitle")->text().contains("Bilder auf Homepage hochladen"));
                QCOMPARE(child<QPushButton>(w, "btPublish")->toolTip(),
                         QString("Datenübertragung starten"));
                QCOMPARE(child<QLineEdit>(w, "eFTPHost")->text(), QString("ftp.example.org"));
                testsupport::screenshot(w, "ftp_options");
            })
            .press("btClose");
        QVERIFY(Ftp->DLGFTPOptions(QString()));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }
};

PISTO_TEST_MAIN(TestVLFTPOptions)
#include "test_vlftpoptions.moc"
