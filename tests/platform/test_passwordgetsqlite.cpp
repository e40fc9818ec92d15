// The prompt for the password of an encrypted SQLite file, driven as a real window.

#include "platform/widgets/PasswordGetSQLite.h"
#include "support/ModalDriver.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::child;
using testsupport::ModalDriver;

class TestPasswordGetSQLite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weiterGivesEntry();
    void abbrechenGivesCancelMarker();
};

void TestPasswordGetSQLite::weiterGivesEntry()
{
    widgets::TfrmVLPasswordGetSQLite dlg;
    QString caption, file;
    // The handler is registered before execute(), which only returns once the window has been
    // answered, so the handler is what fills in the field and presses the button.
    ModalDriver::when(QStringLiteral("frmVLPasswordGetSQLite"), [&](QWidget *w) {
        // Caption and file name are copied out of the handler and compared after execute()
        // returns.
        caption = w->windowTitle();
        file = child<QLabel>(w, QStringLiteral("lbFileName"))->text();
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("edPassword"))->echoMode(),
                 QLineEdit::Password);
        child<QLineEdit>(w, QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
        child<QPushButton>(w, QStringLiteral("btnWeiter"))->click();
    });
    // The password typed into edPassword comes back unchanged as the result of execute().
    QCOMPARE(dlg.execute(QStringLiteral("VLK Pistomatikum"),
                         QStringLiteral("/tmp/daten/Austausch.vlkdat")),
             QStringLiteral("geheim"));
    QVERIFY(ModalDriver::allDone());
    QCOMPARE(caption, QStringLiteral("VLK Pistomatikum"));
    // Only the last part of the path is shown: "/tmp/daten/Austausch.vlkdat" gives
    // "Austausch.vlkdat".
    QCOMPARE(file, QStringLiteral("Austausch.vlkdat"));
    // Header and title are fixed texts that do not depend on either argument.
    QCOMPARE(dlg.lbHeader->text(), QStringLiteral(" Datei öffnen "));
    QCOMPARE(dlg.lbTitle->text(), QStringLiteral("Dateikennwort"));
}

void TestPasswordGetSQLite::abbrechenGivesCancelMarker()
{
    widgets::TfrmVLPasswordGetSQLite dlg;
    ModalDriver::when(QStringLiteral("frmVLPasswordGetSQLite"), [&](QWidget *w) {
        // A password is typed first, so the test shows that cancelling returns "***Cancel***"
        // rather than what was entered.
        child<QLineEdit>(w, QStringLiteral("edPassword"))->setText(QStringLiteral("egal"));
        child<QPushButton>(w, QStringLiteral("btnAbbrechen"))->click();
    });
    QCOMPARE(dlg.execute(QStringLiteral("P"), QStringLiteral("x.vlkdat")),
             QStringLiteral("***Cancel***"));
    QVERIFY(ModalDriver::allDone());
}

PISTO_TEST_MAIN(TestPasswordGetSQLite)
#include "test_passwordgetsqlite.moc"
