/*
 * Checks the guard around event handlers and the scripted UI used by tests. ui::deliverGuarded
 * runs a handler and passes its result through. An exception that escapes becomes one error task
 * dialog and a beep, sent through ui::Ui(). testsupport::ScriptedUi is where ui::Ui() sends those
 * calls while it exists: it records each as a UiCall and answers from the list given to answers().
 */
#include "platform/db/Error.h"
#include "platform/report/Document.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

class TestUiServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever escapes an event handler reaches the user once, in German; the silent
    // exception stays silent; a delivery that goes well passes its result through.
    void escapingErrorsAreShownInGerman_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content"); // empty: nothing shown
        QTest::newRow("engine") << 0 << "Der Datensatz ist gesperrt.";
        QTest::newRow("report") << 1 << "Das Formular ist beschädigt.";
        QTest::newRow("standard library") << 2 << "Ein unerwarteter Fehler ist aufgetreten.";
        QTest::newRow("memory") << 3 << "Nicht genügend Arbeitsspeicher.";
        QTest::newRow("no exception class") << 4 << "Ein unerwarteter Fehler ist aufgetreten.";
        QTest::newRow("silent") << 5 << "";
    }
    void escapingErrorsAreShownInGerman()
    {
        QFETCH(int, kind);
        QFETCH(QString, content);
        testsupport::ScriptedUi sui;
        // Each case leaves by an exception, except the last, which calls db::abort, the silent
        // case.
        const bool delivered = ui::deliverGuarded([kind]() -> bool {
            switch (kind) {
            case 0:
                throw db::Error(QStringLiteral("Der Datensatz ist gesperrt."), db::RecordLocked);
            case 1: throw report::ReportError(QStringLiteral("Das Formular ist beschädigt."));
            // The library's own message never reaches the user; the generic German text is shown
            // instead.
            case 2: throw std::runtime_error("vector::_M_range_check");
            case 3: throw std::bad_alloc();
            case 4: throw 42;
            default: db::abort();
            }
        });
        QVERIFY(!delivered);
        if (content.isEmpty()) {
            // The silent case shows nothing and does not beep either.
            QVERIFY(sui.calls.isEmpty());
            return;
        }
        QCOMPARE(sui.callsOf("task").size(), 1);
        const testsupport::UiCall *task = sui.last("task");
        QCOMPARE(task->title, QStringLiteral("VLK Pistomatikum"));
        QCOMPARE(task->instruction,
                 QStringLiteral("Der Vorgang wurde wegen eines Fehlers abgebrochen"));
        QCOMPARE(task->content, content);
        QCOMPARE(task->icon, ui::Icon::Error);
        QVERIFY(sui.last("beep"));
        // A handler that returns true gets true passed through and adds no dialog.
        QVERIFY(ui::deliverGuarded([] { return true; }));
        QCOMPARE(sui.callsOf("task").size(), 1);
    }
    void scriptedRecordsAndAnswers()
    {
        testsupport::ScriptedUi sui;
        // Answers are used in order: 101 goes to the first task dialog and "geheim" to the first
        // password prompt.
        sui.answers({101, QString("geheim")});
        ui::TaskDialogSpec dialogRequest;
        dialogRequest.title = QStringLiteral("VLK Pistomatikum");
        dialogRequest.instruction = QStringLiteral("Frage");
        dialogRequest.customButtons = {QStringLiteral("Ja"), QStringLiteral("Nein")};
        QCOMPARE(ui::Ui().taskDialog(dialogRequest), 101);
        ui::PasswordRequest req;
        req.heading = QStringLiteral("Administratorkennwort");
        QCOMPARE(ui::Ui().promptPassword(req).value_or(QString()), QStringLiteral("geheim"));
        // An exhausted script answers a two-button confirmation with its cancelling default.
        QCOMPARE(ui::Ui().taskDialog(dialogRequest), int(ui::ResultCustom2));
        QVERIFY(!ui::Ui().promptPassword(req).has_value());
        QCOMPARE(sui.callsOf("task").size(), 2);
        // The prompt's heading is recorded as the call's instruction.
        QCOMPARE(sui.last("password")->instruction, QStringLiteral("Administratorkennwort"));
    }
};

PISTO_TEST_MAIN(TestUiServices)
#include "test_uiservices.moc"
