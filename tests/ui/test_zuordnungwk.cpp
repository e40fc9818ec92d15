// The class assignment window: all three ways on a small competition with the fields typed as a
// user types them, the questions word for word, the filter and sort order of the main window,
// a refused row and a failing write, a write-protected competition, and the window on a
// 1366 x 768 screen.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fZuordnungWK.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// "Adam=...,Berta=..." in name order; no class reads as empty.
QString classes()
{
    return dmData->DataBase
        .scalar(
            QStringLiteral("SELECT group_concat(Name || '=' || IFNULL(Wettkampfklasse, '')) FROM "
                           "(SELECT Name, Wettkampfklasse FROM wettkampfdaten ORDER BY Name)"))
        .toString();
}

// Six rows numbered in name order, each of class "alt"; the last one a relay team.
void addSix()
{
    const QString alt = QStringLiteral("alt");
    testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12, {}, alt);
    testsupport::appendParticipant(QStringLiteral("Berta"), QStringLiteral("W"), 16, {}, alt);
    testsupport::appendParticipant(QStringLiteral("Carl"), QStringLiteral("M"), 13, {}, alt);
    testsupport::appendParticipant(QStringLiteral("Dora"), QStringLiteral("W"), 12, {}, alt);
    testsupport::appendParticipant(QStringLiteral("Emil"), QStringLiteral("M"), 15, {}, alt);
    testsupport::appendParticipant(
        QStringLiteral("Staffel"), QStringLiteral("M"), 13, {}, alt,
        [](db::Table &t) { t.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true); });
}

const QString Unchanged =
    QStringLiteral("Adam=alt,Berta=alt,Carl=alt,Dora=alt,Emil=alt,Staffel=alt");
const QString Closing =
    QStringLiteral("\r\n\r\n(Klicken Sie auf NEIN, wenn Sie abbrechen möchten)");

} // namespace

class TestZuordnungWK : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
        QVERIFY(m_fx->openNew(QStringLiteral("Klassen")));
        addSix();
        m_ui->clear();
    }
    void cleanup()
    {
        delete m_fx;
        FinalizeCompetitionModel();
        delete m_ui;
        QVERIFY(testsupport::ModalDriver::allDone());
    }

    // way: the radio button; sex, from and to as typed ("" = not typed); the answer.
    void ways_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("after");
        const QString dlvQuestion =
            QStringLiteral("Möchten Sie alle Teilnehmern den DLV-Wettkampfklassen zuordnen?");
        const QString akQuestion = QStringLiteral(
            "Möchten Sie bei allen Teilnehmern als Wettkampfklasse die Altersgruppe (Feld AG) "
            "eintragen?");
        QTest::newRow("federation classes, relay included")
            << "rbDLV"
            << ""
            << ""
            << ""
            << "" << true << dlvQuestion
            << "Adam=männl. Jugend U14,Berta=weibl. Jugend U18,Carl=männl. Jugend U14,"
               "Dora=weibl. Jugend U14,Emil=männl. Jugend U16,Staffel=männl. Jugend U14";
        QTest::newRow("federation classes: Nein") << "rbDLV"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "" << false << dlvQuestion << Unchanged;
        QTest::newRow("age group as class")
            << "rbAK"
            << ""
            << ""
            << ""
            << "" << true << akQuestion
            << "Adam=M12,Berta=W16,Carl=M13,Dora=W12,Emil=M15,Staffel=M13";
        QTest::newRow("age group: Nein") << "rbAK"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << false << akQuestion << Unchanged;
        QTest::newRow("own class M 12 to 13, relay included")
            << "rbEigene"
            << "M"
            << "12"
            << "13"
            << "U14" << true
            << "Möchten Sie alle Teilnehmern der Altersgruppen \"M12 - M13\"\r\n"
               "der Wettkampfklasse \"U14 zuordnen?"
            << "Adam=U14,Berta=alt,Carl=U14,Dora=alt,Emil=alt,Staffel=U14";
        QTest::newRow("own class, one age typed, apostrophe")
            << "rbEigene"
            << "W"
            << "12"
            << ""
            << "O'Neill" << true
            << "Möchten Sie alle Teilnehmern der Altersgruppen \"W12 - W12\"\r\n"
               "der Wettkampfklasse \"O'Neill zuordnen?"
            << "Adam=alt,Berta=alt,Carl=alt,Dora=O'Neill,Emil=alt,Staffel=alt";
        QTest::newRow("own class, empty name empties the class")
            << "rbEigene"
            << "M"
            << "12"
            << "15"
            << "" << true
            << "Möchten Sie alle Teilnehmern der Altersgruppen \"M12 - M15\"\r\n"
               "der Wettkampfklasse \" zuordnen?"
            << "Adam=,Berta=alt,Carl=,Dora=alt,Emil=,Staffel=";
        QTest::newRow("own class, ages no number: 0 to 0")
            << "rbEigene"
            << "M"
            << "zw"
            << ""
            << "X" << true
            << "Möchten Sie alle Teilnehmern der Altersgruppen \"M0 - M0\"\r\n"
               "der Wettkampfklasse \"X zuordnen?"
            << Unchanged;
        QTest::newRow("own class: Nein")
            << "rbEigene"
            << "M"
            << "12"
            << ""
            << "U14" << false
            << "Möchten Sie alle Teilnehmern der Altersgruppen \"M12 - M12\"\r\n"
               "der Wettkampfklasse \"U14 zuordnen?"
            << Unchanged;
    }
    void ways()
    {
        QFETCH(QString, way);
        QFETCH(QString, sex);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, after);
        TfrmZuordnungWK w;
        w.findChild<QRadioButton *>(way)->setChecked(true);
        if (!sex.isEmpty())
            w.cbGeschlecht->setCurrentText(sex);
        // Typed as a user types: the first age is copied into the second box.
        QTest::keyClicks(w.edAlterVon, from);
        if (!to.isEmpty()) {
            w.edAlterBis->clear();
            QTest::keyClicks(w.edAlterBis, to);
        }
        QTest::keyClicks(w.edWettkampfklasse, name);
        QVERIFY(w.findChild<QRadioButton *>(way)->isChecked());
        m_ui->answer(yes);
        w.btnAusfuehren->click();
        QCOMPARE(m_ui->pendingAnswers(), 0);
        QCOMPARE(classes(), after);
        const testsupport::UiCall *asked = m_ui->last(QStringLiteral("yesno"));
        QCOMPARE(asked->title, QStringLiteral("VLK Pistomatikum"));
        QCOMPARE(asked->instruction, question + Closing);
        // The two statements report their success; the federation classes say nothing.
        const bool reported = yes && way != QLatin1String("rbDLV");
        QCOMPARE(m_ui->callsOf(QStringLiteral("message")).size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(m_ui->last(QStringLiteral("message"))->instruction,
                     QStringLiteral("Wettkampfklassen wurden in die Datenbank eingetragen"));
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
        // The participant table shows what was written.
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Name"), QStringLiteral("Adam")));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Wettkampfklasse")).AsString(),
                 after.section(QLatin1Char(','), 0, 0).section(QLatin1Char('='), 1));
    }

    void typingChoosesTheOwnClass()
    {
        TfrmZuordnungWK w;
        w.show();
        QVERIFY(w.rbDLV->isChecked());
        QTest::keyClick(w.edWettkampfklasse, Qt::Key_Tab);
        QVERIFY(w.rbDLV->isChecked());
        QTest::keyClick(w.cbGeschlecht, Qt::Key_Down);
        QVERIFY(w.rbEigene->isChecked());
        w.rbAK->setChecked(true);
        QTest::keyClicks(w.edAlterVon, QStringLiteral("14"));
        QVERIFY(w.rbEigene->isChecked());
        QCOMPARE(w.edAlterBis->text(), QStringLiteral("14"));
        // Choosing the sex goes on to the first age.
        w.cbGeschlecht->setFocus();
        Q_EMIT w.cbGeschlecht->activated(1);
        QCOMPARE(w.focusWidget(), w.edAlterVon);
        // The class column holds 20 characters; so does the box and so does the statement.
        QTest::keyClicks(w.edWettkampfklasse, QStringLiteral("Mannschaft der Grundschulen"));
        QCOMPARE(w.edWettkampfklasse->text(), QStringLiteral("Mannschaft der Grund"));
        dataassign::AssignOwnClass(*dmData->Qy, QStringLiteral("M"), 12, 12,
                                   QStringLiteral("x'); DELETE FROM wettkampfdaten; --"));
        QCOMPARE(classes(), QStringLiteral("Adam=x'); DELETE FROM wet,Berta=alt,Carl=alt,Dora=alt,"
                                           "Emil=alt,Staffel=alt"));
    }

    // The main window's filter and sort order: every row gets its class, also those hidden and
    // those a new class moves elsewhere in the order.
    void federationClassesForEveryRow()
    {
        db::Table &t = *dmData->tbDaten;
        t.SetIndexName(QStringLiteral("ixWettkampfklasse"));
        dmData->SetDBFilter(QStringLiteral("Geschlecht='M'"));
        TfrmZuordnungWK w;
        m_ui->answer(true);
        w.btnAusfuehren->click();
        QCOMPARE(classes(), QStringLiteral("Adam=männl. Jugend U14,Berta=weibl. Jugend U18,"
                                           "Carl=männl. Jugend U14,Dora=weibl. Jugend U14,"
                                           "Emil=männl. Jugend U16,Staffel=männl. Jugend U14"));
        QVERIFY(dmData->DBFilter().isEmpty());
        QCOMPARE(t.RecordCount(), 6);
    }

    // A refused row ends the walk: the rows before it keep their new class, the others their
    // old one, and one summary names the row; a write the engine refuses is such a row too.
    // Another program's write lock ends it before any row; a failing statement changes
    // nothing. Each time one dialog.
    void failures_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("after");
        const QString notAll =
            QStringLiteral("Die Wettkampfklassen wurden nicht allen Teilnehmern zugeordnet");
        QTest::newRow("refused row")
            << "rbDLV"
            << "birth year" << notAll << "Berta, Vorname"
            << "Adam=männl. Jugend U14,Berta=alt,Carl=alt,Dora=alt,Emil=alt,Staffel=alt";
        QTest::newRow("write refused by the engine")
            << "rbDLV"
            << "trigger" << notAll << "Carl, Vorname"
            << "Adam=männl. Jugend U14,Berta=weibl. Jugend U18,Carl=alt,Dora=alt,Emil=alt,"
               "Staffel=alt";
        QTest::newRow("another program's write lock")
            << "rbDLV"
            << "lock" << notAll << "gesperrt" << Unchanged;
        QTest::newRow("failing statement") << "rbAK"
                                           << "trigger"
                                           << "Die Wettkampfklassen wurden nicht eingetragen"
                                           << "Regel" << Unchanged;
    }
    void failures()
    {
        QFETCH(QString, way);
        QFETCH(QString, cause);
        QFETCH(QString, instruction);
        QFETCH(QString, named);
        QFETCH(QString, after);
        db::Connection other;
        if (cause == QLatin1String("birth year")) {
            // After the competition year: the row rules refuse the row.
            dmData->DataBase.exec(
                QStringLiteral("UPDATE wettkampfdaten SET Jahrgang=2030 WHERE Name='Berta'"));
        } else if (cause == QLatin1String("trigger")) {
            dmData->DataBase.exec(QStringLiteral(
                "CREATE TRIGGER Voll BEFORE UPDATE OF Wettkampfklasse ON wettkampfdaten "
                "WHEN NEW.Name='Carl' BEGIN SELECT RAISE(ABORT, 'kein Platz'); END"));
        } else {
            other.open(dmData->DBFile());
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        dmData->tbDaten->Refresh();
        TfrmZuordnungWK w;
        w.findChild<QRadioButton *>(way)->setChecked(true);
        m_ui->answer(true);
        w.btnAusfuehren->click();
        if (other.isOpen())
            other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(classes(), after);
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.first().instruction, instruction);
        QCOMPARE(tasks.first().icon, ui::Icon::Error);
        QVERIFY2(tasks.first().content.contains(named), qPrintable(tasks.first().content));
        QVERIFY(m_ui->callsOf(QStringLiteral("message")).isEmpty());
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        QCOMPARE(dmData->DataBase.transactionDepth(), 0);
    }

    void writeProtected()
    {
        Prog->ReadOnly = true; // the fixture's Prog ends with the test
        TfrmZuordnungWK w;
        bool enabled = true;
        testsupport::ModalDriver::when(QStringLiteral("frmZuordnungWK"), [&](QWidget *dlg) {
            enabled = w.btnAusfuehren->isEnabled();
            // The window's own focus: the application's waits for the window system to activate
            // the window, which a loaded machine may not have done yet.
            QCOMPARE(dlg->focusWidget(), w.rbDLV);
            w.Ausfuehren();
            dlg->findChild<QPushButton *>(QStringLiteral("btnSchliessen"))->click();
        });
        QVERIFY(w.execute());
        QVERIFY(!enabled);
        QVERIFY(m_ui->calls.isEmpty());
        QCOMPARE(classes(), Unchanged);
    }

    void fitsTheScreen()
    {
        TfrmZuordnungWK w;
        QSize size;
        testsupport::ModalDriver::when(QStringLiteral("frmZuordnungWK"), [&](QWidget *dlg) {
            size = testsupport::sizeOnScreen(dlg, QStringLiteral("zuordnung-wk"));
            dlg->findChild<QPushButton *>(QStringLiteral("btnSchliessen"))->click();
        });
        QVERIFY(w.execute());
        QCOMPARE(w.windowTitle(), QStringLiteral(" VLK Pistomatikum"));
        // Room for a title bar and a task bar on a 1366 x 768 screen.
        QVERIFY2(size.isValid() && size.width() <= 1366 && size.height() <= 768 - 70,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
};

PISTO_TEST_MAIN(TestZuordnungWK)
#include "test_zuordnungwk.moc"
