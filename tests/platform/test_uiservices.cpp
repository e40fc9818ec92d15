#include "platform/ui/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

class TestUiServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scriptedRecordsAndAnswers()
    {
        testsupport::ScriptedUi sui;
        sui.answers({101, QString("geheim")});
        ui::TaskDialogSpec dialogSpec;
        dialogSpec.title = QStringLiteral("VLK Pistomatikum");
        dialogSpec.instruction = QStringLiteral("Frage");
        dialogSpec.customButtons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
        QCOMPARE(ui::Ui().taskDialog(dialogSpec), 101);
        ui::PasswordRequest req;
        req.heading = QStringLiteral("Administratorkennwort");
        QCOMPARE(ui::Ui().promptPassword(req).value_or(QString()), QStringLiteral("geheim"));
        // An exhausted script answers a two-button confirmation with its cancelling default.
        QCOMPARE(ui::Ui().taskDialog(dialogSpec), int(ui::ResultCustom2));
        QVERIFY(!ui::Ui().promptPassword(req).has_value());
        QCOMPARE(sui.callsOf("task").size(), 2);
        QCOMPARE(sui.last("password")->instruction, QStringLiteral("Administratorkennwort"));
    }
};

PISTO_TEST_MAIN(TestUiServices)
#include "test_uiservices.moc"
