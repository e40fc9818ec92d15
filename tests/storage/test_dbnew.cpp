/*
 * Checks the dialog that creates a new competition database. It checks the title and the
 * 40-character name limit, the year list from 2008 to the year after the clock's year, and that
 * choosing another year clears a typed date. It also checks that execute answers true for OK and
 * false for cancel, with the name field focused when the dialog opens. A FixedClock sets the
 * current date for the year list, and ModalDriver presses the button while the dialog runs
 * modally.
 */
#include "storage/DBNew.h"
#include "support/Clock.h"
#include "support/ModalDriver.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using testsupport::ModalDriver;

class TestDBNew : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsAndTexts_data()
    {
        QTest::addColumn<int>("thisYear");
        QTest::newRow("2024") << 2024;
        QTest::newRow("December 2026 prepares 2027") << 2026;
    }

    void controlsAndTexts()
    {
        QFETCH(int, thisYear);
        // The date is fixed at 13 December. With 2024 the list runs from 2008 to 2025, which is 18
        // entries; with 2026 it reaches 2027.
        testsupport::FixedClock clock(thisYear, 12, 13);
        TfrmDBNew dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Neue Wettkampfdatenbank anlegen"));
        QCOMPARE(dlg.edName->maxLength(), 40);
        // From 2008 to the coming year.
        QCOMPARE(dlg.cbJahr->count(), thisYear + 1 - 2008 + 1);
        QCOMPARE(dlg.cbJahr->itemText(0), QStringLiteral("2008"));
        QCOMPARE(dlg.cbJahr->itemText(dlg.cbJahr->count() - 1), QString::number(thisYear + 1));
        QVERIFY(!dlg.cbJahr->isEditable());
        QCOMPARE(dlg.cbJahr->maxVisibleItems(), 15);
        // Text set in code is also cut to the maximum length: 60 characters become 40.
        dlg.edName->setText(QString(60, QLatin1Char('x')));
        QCOMPARE(dlg.edName->text().size(), 40);
    }

    void changingTheYearEmptiesTheDate()
    {
        TfrmDBNew dlg;
        // A date typed under 2020 is emptied when the year becomes 2021.
        dlg.cbJahr->setCurrentIndex(dlg.cbJahr->findText(QStringLiteral("2020")));
        dlg.eWettkampfdatum->setText(QStringLiteral("12.06.2020"));
        dlg.cbJahr->setCurrentIndex(dlg.cbJahr->findText(QStringLiteral("2021")));
        QCOMPARE(dlg.eWettkampfdatum->text(), QString());
    }

    void executeReportsTheButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("result");
        QTest::newRow("ok") << "btnOK" << true;
        QTest::newRow("cancel") << "btnAbbrechen" << false;
    }

    void executeReportsTheButton()
    {
        QFETCH(QString, button);
        QFETCH(bool, result);
        TfrmDBNew dlg;
        bool nameFocused = false;
        // The callback runs once the frmDBNew dialog is shown modally. It records whether edName
        // had the focus at that moment, then clicks the chosen button.
        ModalDriver::when(QStringLiteral("frmDBNew"), [&](QWidget *w) {
            nameFocused = w->focusWidget() == dlg.edName;
            testsupport::child<QPushButton>(w, button)->click();
        });
        QCOMPARE(dlg.execute(), result);
        // allDone confirms that the registered callback actually ran.
        QVERIFY(ModalDriver::allDone());
        QVERIFY(nameFocused);
    }
};

PISTO_TEST_MAIN(TestDBNew)
#include "test_dbnew.moc"
