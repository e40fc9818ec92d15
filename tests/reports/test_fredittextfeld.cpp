/*
 * Checks the one-field text edit dialog: its fixed title, label, minimum size and bold memo font,
 * that setTitle feeds both the label and a Title property, and how each way of leaving execute()
 * maps to its boolean result. The execute cases press their buttons and keys from a zero-delay
 * timer. That timer fires only once execute() has entered the dialog's modal loop, so the cases
 * also see where focus and caret stand when the dialog opens.
 */
#include "reports/FREditTextfeld.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

class TestFREditTextfeld : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialState()
    {
        TfrmFREditTextfeld dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral(" Daten ändern"));
        QCOMPARE(dlg.lbTitle->text(), QStringLiteral("Neuer Eintrag:"));
        QCOMPARE(dlg.minimumSize(), QSize(400, 260));
        QVERIFY(dlg.btnOK->isDefault());
        QVERIFY(dlg.eMemo->font().bold());
        QCOMPARE(dlg.eMemo->font().pixelSize(), 13);
        dlg.setTitle(QStringLiteral("Textfeld:  M3"));
        QCOMPARE(dlg.lbTitle->text(), QStringLiteral("Textfeld:  M3"));
        QCOMPARE(dlg.property("Title").toString(), QStringLiteral("Textfeld:  M3"));
    }

    void execute_data()
    {
        QTest::addColumn<int>("how"); // 0 OK button, 1 Cancel button, 2 Escape, 3 Return
        QTest::addColumn<bool>("result");
        QTest::newRow("ok") << 0 << true;
        QTest::newRow("abbrechen") << 1 << false;
        QTest::newRow("escape") << 2 << false;
        QTest::newRow("return in memo adds a line") << 3 << false;
    }
    void execute()
    {
        QFETCH(int, how);
        QFETCH(bool, result);
        TfrmFREditTextfeld dlg;
        dlg.eMemo->setPlainText(QStringLiteral("Alte Zeile"));
        QString typedInto;
        int caretAt = -1;
        // The timer runs inside execute()'s modal loop; focus and caret are read before any key is
        // pressed, so they record the state the dialog opens with.
        QTimer::singleShot(0, &dlg, [&] {
            caretAt = dlg.eMemo->textCursor().position();
            typedInto = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
            switch (how) {
            case 0: dlg.btnOK->click(); break;
            case 1: dlg.btnAbbrechen->click(); break;
            case 2: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case 3:
                // Escape follows so that the modal loop ends; Return alone must not have closed
                // the dialog, which the false result shows.
                QTest::keyClick(dlg.eMemo, Qt::Key_Return);
                QTest::keyClick(&dlg, Qt::Key_Escape);
                break;
            }
        });
        QCOMPARE(dlg.execute(), result);
        QCOMPARE(typedInto, QStringLiteral("eMemo"));
        // 10 is the length of "Alte Zeile", so the caret starts at the end of the existing text,
        // not at its start.
        QCOMPARE(caretAt, 10);
        // Return belongs to the memo (a new line), not to the default button.
        QCOMPARE(dlg.eMemo->toPlainText(),
                 how == 3 ? QStringLiteral("Alte Zeile\n") : QStringLiteral("Alte Zeile"));
    }

    // The dialog knows nothing of the main window: it centres on the window it is given.
    void centresOnTheGivenWindow()
    {
        QWidget owner;
        owner.setGeometry(300, 200, 900, 600);
        owner.show();
        TfrmFREditTextfeld dlg;
        QPoint centre;
        QTimer::singleShot(0, &dlg, [&] {
            centre = dlg.frameGeometry().center();
            dlg.reject();
        });
        dlg.execute(&owner);
        QVERIFY2((centre - owner.frameGeometry().center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }
};

PISTO_TEST_MAIN(TestFREditTextfeld)
#include "test_fredittextfeld.moc"
