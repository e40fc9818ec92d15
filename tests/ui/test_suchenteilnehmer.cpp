/*
 * Tests the participant search: each user edit of edSuche fills dbgAuswahl with rows whose start
 * number equals the text or whose name begins with it, and the first row listed becomes
 * FAuswahlID. The labels show that choice, and OK is enabled only while there is one. execute
 * returns the choice after OK, Enter or a double click and -1 after Cancel or closing. init adds
 * seven participants whose names hold quotes, % and _ to show that typed text is matched
 * literally.
 */
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/SuchenTeilnehmer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// Empty strings are stored as NULL; the values go in as named parameters, never into the SQL text.
void addParticipant(int nr, const QString &name, const QString &vorname, const QString &riege)
{
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Riege) "
                            "VALUES (:Nr, :Name, :Vorname, :Riege)"));
    q.ParamByName(QStringLiteral("Nr")).SetAsInteger(nr);
    q.ParamByName(QStringLiteral("Name")).SetValue(name.isEmpty() ? QVariant() : QVariant(name));
    q.ParamByName(QStringLiteral("Vorname"))
        .SetValue(vorname.isEmpty() ? QVariant() : QVariant(vorname));
    q.ParamByName(QStringLiteral("Riege")).SetValue(riege.isEmpty() ? QVariant() : QVariant(riege));
    q.ExecSQL();
}

// Entry texts of the first column, in the order the dialog lists them.
QStringList listed(TfrmSuchenTeilnehmer &dlg)
{
    QStringList l;
    for (int r = 0; r < dlg.dbgAuswahl->rowCount(); ++r)
        l << dlg.dbgAuswahl->item(r, 0)->text();
    return l;
}

void type(TfrmSuchenTeilnehmer &dlg, const QString &text)
{
    dlg.edSuche->clear();
    dlg.edSuche->setFocus();
    if (text.isEmpty()) {
        // Deleting the last character is an edit too.
        dlg.edSuche->setText(QStringLiteral("x"));
        QTest::keyClick(dlg.edSuche, Qt::Key_Backspace);
    } else {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, dlg.edSuche, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
}

} // namespace

class TestSuchenTeilnehmer : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

private Q_SLOTS:
    // Start number 11 has no squad and 15 no first name; an entry reads "Name, Vorname Riege", so
    // those two end in a blank or carry two blanks.
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        QVERIFY(m_fx->openNew(QStringLiteral("Suche")));
        addParticipant(1, QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("R1"));
        addParticipant(10, QStringLiteral("Meier"), QStringLiteral("Paul"), QStringLiteral("R2"));
        addParticipant(11, QStringLiteral("meister"), QStringLiteral("Eva"), QString());
        addParticipant(12, QStringLiteral("O'Brien"), QStringLiteral("Liam"), QStringLiteral("R1"));
        addParticipant(13, QStringLiteral("'t Hooft"), QStringLiteral("Gerard"),
                       QStringLiteral("R3"));
        addParticipant(14, QStringLiteral("Schulz"), QStringLiteral("Max"), QStringLiteral("R1"));
        addParticipant(15, QStringLiteral("100%_Team"), QString(), QStringLiteral("R4"));
    }
    void cleanup()
    {
        QVERIFY(ModalDriver::allDone());
        delete m_fx;
        delete m_ui;
    }

    void searchFindsByNumberOrNamePrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("chosen");
        // "1" lists number 1 only, not 10 to 15, so numbers must match exactly; blanks around a
        // number are ignored.
        QTest::newRow("exact number, no prefix") << "1" << QStringList{"Müller, Anna R1"} << 1;
        QTest::newRow("number with blanks") << " 10 " << QStringList{"Meier, Paul R2"} << 10;
        QTest::newRow("missing number") << "99" << QStringList{} << -1;
        // Several rows come in the database's order; the first one listed is the choice.
        QTest::newRow("prefix, case as LIKE decides")
            << "Me" << QStringList{"Meier, Paul R2", "meister, Eva "} << -2;
        QTest::newRow("empty squad keeps the entry")
            << "meis" << QStringList{"meister, Eva "} << 11;
        QTest::newRow("quote inside") << "O'B" << QStringList{"O'Brien, Liam R1"} << 12;
        QTest::newRow("leading quote") << "'t" << QStringList{"'t Hooft, Gerard R3"} << 13;
        QTest::newRow("quote injection stays text") << "x' OR '1'='1" << QStringList{} << -1;
        QTest::newRow("no match") << "Zz" << QStringList{} << -1;
        // "%" and "_" are letters like any other, not wildcards.
        QTest::newRow("percent alone") << "%" << QStringList{} << -1;
        QTest::newRow("underscore alone") << "_" << QStringList{} << -1;
        // As a wildcard, "M_" would match Meier, meister and Müller; taken literally it matches
        // none.
        QTest::newRow("underscore after a letter") << "M_" << QStringList{} << -1;
        QTest::newRow("percent inside") << "100%" << QStringList{"100%_Team,  R4"} << 15;
        QTest::newRow("percent and underscore") << "100%_t" << QStringList{"100%_Team,  R4"} << 15;
        QTest::newRow("backslash") << "100\\" << QStringList{} << -1;
    }

    // Both lists are sorted before the comparison because the dialog keeps the database's order;
    // the list is visible only when something matched.
    void searchFindsByNumberOrNamePrefix()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QFETCH(int, chosen);
        TfrmSuchenTeilnehmer dlg;
        dlg.show();
        type(dlg, text);
        QStringList got = listed(dlg);
        got.sort();
        entries.sort();
        QCOMPARE(got, entries);
        QCOMPARE(dlg.dbgAuswahl->isVisible(), !entries.isEmpty());
        // Row 0 carries its start number in Qt::UserRole, which is then the expected choice.
        if (chosen == -2)
            chosen = dlg.dbgAuswahl->item(0, 0)->data(Qt::UserRole).toInt();
        QCOMPARE(dlg.FAuswahlID, chosen);
        QCOMPARE(dlg.btnOK->isEnabled(), chosen >= 0);
        if (chosen < 0) {
            QCOMPARE(dlg.lbStartnummer->text(), QString());
            QCOMPARE(dlg.lbName->text(), QString());
        } else {
            QCOMPARE(dlg.lbStartnummer->text(),
                     QStringLiteral("Start-Nr. ") + QString::number(chosen));
        }
    }

    // The name label puts two blanks before the squad, one more than the list entry.
    void labelsShowTheChoice()
    {
        TfrmSuchenTeilnehmer dlg;
        dlg.show();
        type(dlg, QStringLiteral("meister"));
        QCOMPARE(dlg.lbName->text(), QStringLiteral("meister, Eva  "));
        type(dlg, QStringLiteral("Mü"));
        QCOMPARE(dlg.lbName->text(), QStringLiteral("Müller, Anna  R1"));
        QCOMPARE(dlg.lbStartnummer->text(), QStringLiteral("Start-Nr. 1"));
    }

    // Emptying the box hides the list, disables OK and resets the choice to -1.
    void emptyingTheBoxHidesTheList()
    {
        TfrmSuchenTeilnehmer dlg;
        dlg.show();
        type(dlg, QStringLiteral("M"));
        QVERIFY(dlg.dbgAuswahl->isVisible());
        type(dlg, QString());
        QVERIFY(!dlg.dbgAuswahl->isVisible());
        QVERIFY(!dlg.btnOK->isEnabled());
        QCOMPARE(dlg.FAuswahlID, -1);
    }

    // "Me" lists Meier and meister; a click in the middle of the second row moves the choice and
    // its label to that row.
    void clickingARowChoosesIt()
    {
        TfrmSuchenTeilnehmer dlg;
        dlg.show();
        type(dlg, QStringLiteral("Me"));
        const int first = dlg.dbgAuswahl->item(0, 0)->data(Qt::UserRole).toInt();
        const int second = dlg.dbgAuswahl->item(1, 0)->data(Qt::UserRole).toInt();
        QCOMPARE(dlg.FAuswahlID, first);
        const QRect r = dlg.dbgAuswahl->visualRect(dlg.dbgAuswahl->model()->index(1, 0));
        QTest::mouseClick(dlg.dbgAuswahl->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dlg.FAuswahlID, second);
        QCOMPARE(dlg.lbStartnummer->text(), QStringLiteral("Start-Nr. ") + QString::number(second));
    }

    // "Schu" matches Schulz only, start number 14.
    void executeReturnsTheChoiceOnlyOnOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "ok" << 14;
        QTest::newRow("enter") << "enter" << 14;
        QTest::newRow("double click") << "double" << 14;
        QTest::newRow("cancel") << "cancel" << -1;
        QTest::newRow("close box") << "close" << -1;
    }

    // The handler runs while the dialog is modal; it checks that the box is empty, nothing is
    // chosen and the focus is in the box, then ends the dialog in the way the row names.
    void executeReturnsTheChoiceOnlyOnOk()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        TfrmSuchenTeilnehmer dlg;
        bool emptyAtStart = false, focused = false;
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *w) {
            emptyAtStart =
                dlg.edSuche->text().isEmpty() && dlg.FAuswahlID == -1 && !dlg.btnOK->isEnabled();
            focused = w->focusWidget() == dlg.edSuche;
            QTest::keyClicks(dlg.edSuche, QStringLiteral("Schu"));
            if (how == QLatin1String("ok"))
                dlg.btnOK->click();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(dlg.edSuche, Qt::Key_Return);
            else if (how == QLatin1String("double"))
                Q_EMIT dlg.dbgAuswahl->cellDoubleClicked(0, 0);
            else if (how == QLatin1String("cancel"))
                dlg.btnAbbrechen->click();
            else
                w->close();
        });
        QCOMPARE(dlg.execute(), result);
        QVERIFY(emptyAtStart);
        QVERIFY(focused);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Suchen [F7]"));
    }

    // A first run returns 1 through OK; the second run must start with OK disabled and an empty
    // number label, so the earlier choice is not carried over.
    void aSecondRunStartsEmpty()
    {
        TfrmSuchenTeilnehmer dlg;
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *) {
            QTest::keyClicks(dlg.edSuche, QStringLiteral("1"));
            dlg.btnOK->click();
        });
        QCOMPARE(dlg.execute(), 1);
        bool okDisabled = false;
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *) {
            okDisabled = !dlg.btnOK->isEnabled() && dlg.lbStartnummer->text().isEmpty();
            dlg.btnAbbrechen->click();
        });
        QCOMPARE(dlg.execute(), -1);
        QVERIFY(okDisabled);
    }
};

PISTO_TEST_MAIN(TestSuchenTeilnehmer)
#include "test_suchenteilnehmer.moc"
