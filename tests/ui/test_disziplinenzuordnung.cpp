// The discipline assignment windows: the badge passes on participants of several age classes
// (the main window's filter cleared first), a write-protected competition, a refused row, the
// same disciplines for one class or for all typed as a user does, and both windows on a
// 1366 x 768 screen.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fDisziplinenZuordnung.h"
#include "ui/fZuordnungDisziplinen.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using testsupport::ModalDriver;

namespace {

// The ticked codes of a participant, in the order of the table's columns.
QString ticked(const QString &name)
{
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral("SELECT * FROM wettkampfdaten WHERE Name=:n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.Open();
    QStringList codes;
    for (const QString &code : WettkampfdatenDisciplineCodes())
        if (q.FieldByName(DisciplineColumn(code, DisciplineField::Selected)).AsBoolean())
            codes << code;
    return codes.join(QLatin1Char(','));
}

// Anna W14, Bernd M16, Gerd M40, Greta W12, Paul M9 and Wilma W47, in this start-number order,
// each with ticks of its own; Bernd and Gerd of class "U18", the others "U14".
void addParticipants()
{
    using testsupport::appendParticipant;
    appendParticipant(u"Anna"_qs, u"W"_qs, 14, {u"50m"_qs}, u"U14"_qs);
    appendParticipant(u"Bernd"_qs, u"M"_qs, 16, {u"60m"_qs, u"Ball80"_qs}, u"U18"_qs);
    appendParticipant(u"Gerd"_qs, u"M"_qs, 40, {u"Hoch"_qs}, u"U18"_qs);
    appendParticipant(u"Greta"_qs, u"W"_qs, 12, {u"Kugel"_qs}, u"U14"_qs);
    appendParticipant(u"Paul"_qs, u"M"_qs, 9, {u"60m"_qs, u"Weit"_qs}, u"U14"_qs);
    appendParticipant(u"Wilma"_qs, u"W"_qs, 47, {u"Speer"_qs}, u"U14"_qs);
}

const QStringList Names = {u"Anna"_qs,  u"Bernd"_qs, u"Gerd"_qs,
                           u"Greta"_qs, u"Paul"_qs,  u"Wilma"_qs};
const QString Before = u"50m|60m,Ball80|Hoch|Kugel|60m,Weit|Speer"_qs;

QString allTicks()
{
    QStringList t;
    for (const QString &n : Names)
        t << ticked(n);
    return t.join(QLatin1Char('|'));
}

const QString NotAll = u"Die Disziplinen wurden nicht allen Teilnehmern zugeordnet"_qs;

} // namespace

class TestDisziplinenZuordnung : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
        QVERIFY(m_fx->openNew(u"Abzeichen"_qs));
        addParticipants();
        m_ui->clear();
    }
    void cleanup()
    {
        delete m_fx;
        FinalizeCompetitionModel();
        delete m_ui;
        QVERIFY(ModalDriver::allDone());
    }

    // The button, the answer to the confirmation, the question's instruction, and every
    // participant's ticks afterwards (Anna|Bernd|Gerd|Greta|Paul|Wilma). A participant whose age
    // class has no such badge keeps the ticks it had.
    void badgePasses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("after");
        QTest::newRow("3-Kampf, both alternatives ticked")
            << "btn3Kampf" << int(ui::ResultCustom1) << "Disziplinen zuordnen:   3-Kampf "
            << "100m,Weit,Ball200|100m,Weit,Kugel|75m,100m,Hoch,Weit,Kugel|75m,Weit,Ball200|"
               "50m,Weit,Ball80|50m,75m,800m,Hoch,Weit,Kugel";
        QTest::newRow("4/5-Kampf: boy of 16, man of 40, girl of 12; the boy of 9 keeps his")
            << "btn45Kampf" << int(ui::ResultCustom1) << "Disziplinen zuordnen:  4/5-Kampf "
            << "100m,Hoch,Weit,Kugel|100m,400m,Hoch,Weit,Kugel|200m,1500m,Weit,Diskus,Speer|"
               "75m,Hoch,Weit,Ball200|60m,Weit|100m,800m,Hoch,Weit,Kugel";
        QTest::newRow("7/10-Kampf")
            << "btn710Kampf" << int(ui::ResultCustom1) << "Disziplinen zuordnen:  7/10-Kampf "
            << "50m|100m,400m,1500m,110mHü,Hoch,Stab,Weit,Kugel,Diskus,Speer|"
               "100m,400m,1500m,110mHü,Hoch,Stab,Weit,Kugel,Diskus,Speer|Kugel|60m,Weit|Speer";
        QTest::newRow("Abbrechen") << "btn45Kampf" << int(ui::ResultCustom2)
                                   << "Disziplinen zuordnen:  4/5-Kampf " << Before;
    }
    void badgePasses()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QString, instruction);
        QFETCH(QString, after);
        QCOMPARE(allTicks(), Before);
        // A relay team of boys of 16 is no participant of a badge: it keeps its relay.
        testsupport::appendParticipant(
            u"Staffel"_qs, u"M"_qs, 16, {u"4x100m"_qs}, u"U18"_qs,
            [](db::Table &t) { t.FieldByName(u"MStaffel"_qs).SetAsBoolean(true); });
        // Hidden by the main window's filter, assigned all the same.
        dmData->SetDBFilter(u"Geschlecht='W'"_qs);
        TfrmDisziplinenZuordnung w;
        m_ui->answer(answer);
        w.findChild<QPushButton *>(button)->click();
        QCOMPARE(m_ui->pendingAnswers(), 0);
        QCOMPARE(allTicks(), after);
        QCOMPARE(ticked(u"Staffel"_qs), u"4x100m"_qs);
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(u"task"_qs);
        const bool ran = answer == ui::ResultCustom1;
        QCOMPARE(tasks.size(), ran ? 2 : 1);
        QCOMPARE(tasks.first().title, u"VLK Pistomatikum"_qs);
        QCOMPARE(tasks.first().instruction, instruction);
        QCOMPARE(tasks.first().icon, ui::Icon::Question);
        QCOMPARE(tasks.first().buttons, QStringList({u"Ausführen"_qs, u"Abbrechen"_qs}));
        if (button == QLatin1String("btn3Kampf"))
            QVERIFY(tasks.first().content.endsWith(
                u"<br><br>Bei Wahlmöglichkeiten (z.B. Weit/Hoch) werden auf den Wettkampfkarten "
                "beide Disziplinen eingetragen."_qs));
        if (!ran) {
            QCOMPARE(dmData->DBFilter(), u"Geschlecht='W'"_qs);
            return;
        }
        QCOMPARE(tasks.last().instruction, u"Disziplinen zugeordnet"_qs);
        QCOMPARE(tasks.last().icon, ui::Icon::Information);
        QVERIFY(dmData->DBFilter().isEmpty());
        QCOMPARE(dmData->tbDaten->RecordCount(), 7);
        QVERIFY(!Prog->WaitInfo());
        QCOMPARE(dmData->DataBase.transactionDepth(), 0);
    }

    // On a write-protected competition the notice comes first, and nothing is asked or written.
    void writeProtected()
    {
        Prog->ReadOnly = true; // the fixture's Prog ends with the test
        dmData->tbDaten->SetReadOnly(true);
        TfrmDisziplinenZuordnung w;
        w.btn45Kampf->click();
        QCOMPARE(m_ui->callsOf(u"task"_qs).size(), 1);
        const testsupport::UiCall *notice = m_ui->last(u"task"_qs);
        QCOMPARE(notice->instruction, u"Schreibschutz aktiv"_qs);
        QCOMPARE(notice->content, u"Sie haben keine Berechtigung zum Ändern der Daten."_qs);
        QCOMPARE(allTicks(), Before);
    }

    // A row the row rules refuse ends the passes: the rows before it keep their new ticks, it and
    // the rows after it, and the second pass, stay undone; one summary names the row.
    void refusedRowEndsThePasses()
    {
        // A year of birth after the competition year: the row rules refuse the row.
        dmData->DataBase.exec(u"UPDATE wettkampfdaten SET Jahrgang=2030 WHERE Name='Greta'"_qs);
        dmData->tbDaten->Refresh();
        TfrmDisziplinenZuordnung w;
        m_ui->answer(int(ui::ResultCustom1));
        w.btn45Kampf->click();
        QCOMPARE(allTicks(), u"100m,Hoch,Weit,Kugel|60m,Ball80|Hoch|Kugel|60m,Weit|Speer"_qs);
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(u"task"_qs);
        QCOMPARE(tasks.size(), 2); // the question and the one summary
        QCOMPARE(tasks.last().instruction, NotAll);
        QCOMPARE(tasks.last().icon, ui::Icon::Error);
        QVERIFY2(tasks.last().content.contains(u"Greta, Vorname"_qs),
                 qPrintable(tasks.last().content));
        QVERIFY(!tasks.last().content.contains(u"Bernd"_qs));
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        QCOMPARE(dmData->DataBase.transactionDepth(), 0);
        QVERIFY(!Prog->WaitInfo());
    }

    // The per-class window as a user works it: the class of the main window's row is chosen,
    // the codes are ticked, " Ausführen" asks and writes. Results and points of every code and
    // the totals go; statuses stay.
    void perClass_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("count");
        QTest::newRow("class U18") << "U18"
                                   << "50m|Weit,Kugel|Weit,Kugel|Kugel|60m,Weit|Speer"
                                   << "2 Teilnehmer";
        QTest::newRow("<alle>") << "<alle>"
                                << "Weit,Kugel|Weit,Kugel|Weit,Kugel|Weit,Kugel|"
                                   "Weit,Kugel|Weit,Kugel"
                                << "6 Teilnehmer";
    }
    void perClass()
    {
        QFETCH(QString, klasse);
        QFETCH(QString, after);
        QFETCH(QString, count);
        dmData->DataBase.exec(u"UPDATE wettkampfdaten SET D100m_W=0.0001, D100m_P=500, D100m_S=3, "
                              "DWeit_W=4.5, DWeit_P=400, SUMPunkte=900"_qs);
        dmData->tbDaten->Refresh();
        QVERIFY(dmData->tbDaten->Locate(u"Name"_qs, u"Gerd"_qs));
        bool driven = false;
        ModalDriver::when(u"frmZuordnungDisziplinen"_qs, [&](QWidget *dlg) {
            auto *w = static_cast<TfrmZuordnungDisziplinen *>(dlg);
            // The main window's row is of class U18.
            QCOMPARE(w->cbWettkampfklasse->currentText(), u"U18"_qs);
            QCOMPARE(w->cbWettkampfklasse->count(), 3);
            QCOMPARE(w->cbWettkampfklasse->itemText(0), u"<alle>"_qs);
            QCOMPARE(w->clbDisziplinen->count(), DisciplineCatalog->Count());
            QCOMPARE(w->clbDisziplinen->item(0)->text(), u"30m"_qs);
            w->cbWettkampfklasse->setCurrentText(klasse);
            QCOMPARE(w->lbTeilnehmerzahl->text(), count);
            for (const QString &code : {u"Weit"_qs, u"Kugel"_qs}) {
                QListWidgetItem *item =
                    w->clbDisziplinen->findItems(code, Qt::MatchExactly).value(0);
                QVERIFY(item);
                w->clbDisziplinen->setCurrentItem(item);
                item->setCheckState(Qt::Checked);
            }
            QCOMPARE(w->lbBezeichnung->text(), DisciplineCatalog->GetBezeichnung(u"Kugel"_qs));
            // Choosing a class again clears the ticks.
            w->cbWettkampfklasse->setCurrentIndex(w->cbWettkampfklasse->currentIndex() == 0 ? 1
                                                                                            : 0);
            w->cbWettkampfklasse->setCurrentText(klasse);
            QVERIFY(
                w->clbDisziplinen->findItems(u"Weit"_qs, Qt::MatchExactly).value(0)->checkState()
                == Qt::Unchecked);
            for (const QString &code : {u"Weit"_qs, u"Kugel"_qs})
                w->clbDisziplinen->findItems(code, Qt::MatchExactly)
                    .value(0)
                    ->setCheckState(Qt::Checked);
            m_ui->answer(true);
            w->btnAusfuehren->click();
            driven = true;
            w->btnSchliessen->click();
        });
        TfrmDisziplinenZuordnung w;
        w.btnWettkampfklassen->click();
        QVERIFY(driven);
        QVERIFY(!frmZuordnungDisziplinen);
        QCOMPARE(allTicks(), after);
        QCOMPARE(m_ui->last(u"yesno"_qs)->instruction,
                 u"Möchten Sie allen Teilnehmern der Wettkampfklasse \""_qs + klasse
                     + u"\" die ausgewählten Disziplinen zuordnen?\r\nBereits eingegebene "
                       "Leistungen werden gelöscht.\r\n\r\n(Klicken Sie auf NEIN, wenn Sie "
                       "abbrechen möchten)"_qs);
        QCOMPARE(m_ui->last(u"message"_qs)->instruction,
                 u"Disziplinen wurden in die Datenbank eingetragen"_qs);
        const QString where =
            klasse == QLatin1String("<alle>") ? u"1"_qs : u"Wettkampfklasse='U18'"_qs;
        const auto count0 = [&](const QString &condition) {
            return dmData->DataBase
                .scalar(u"SELECT COUNT(*) FROM wettkampfdaten WHERE ("_qs + where + u") AND ("_qs
                        + condition + u")"_qs)
                .toInt();
        };
        QCOMPARE(count0(u"D100m_W IS NOT NULL OR D100m_P IS NOT NULL OR DWeit_W IS NOT NULL "
                        "OR DWeit_P IS NOT NULL OR SUMPunkte IS NOT NULL"_qs),
                 0);
        QCOMPARE(count0(u"D100m_S=3"_qs), count.left(1).toInt());
        // The other class keeps its results; the table shows what was written.
        QCOMPARE(
            dmData->DataBase.scalar(u"SELECT COUNT(*) FROM wettkampfdaten WHERE SUMPunkte=900"_qs)
                .toInt(),
            6 - count.left(1).toInt());
        QVERIFY(dmData->tbDaten->Locate(u"Name"_qs, u"Gerd"_qs));
        QVERIFY(dmData->tbDaten->FieldByName(u"DKugel_M"_qs).AsBoolean());
    }

    // A statement the database refuses changes nothing and says so once; a write-protected
    // competition cannot start it.
    void perClassFailures()
    {
        dmData->DataBase.exec(
            u"CREATE TRIGGER Voll BEFORE UPDATE OF DWeit_M ON wettkampfdaten "
            "WHEN NEW.Name='Paul' BEGIN SELECT RAISE(ABORT, 'kein Platz'); END"_qs);
        bool enabled = false;
        ModalDriver::when(u"frmZuordnungDisziplinen"_qs, [&](QWidget *dlg) {
            auto *w = static_cast<TfrmZuordnungDisziplinen *>(dlg);
            w->cbWettkampfklasse->setCurrentIndex(0);
            w->clbDisziplinen->findItems(u"Weit"_qs, Qt::MatchExactly)
                .value(0)
                ->setCheckState(Qt::Checked);
            m_ui->answer(true);
            w->btnAusfuehren->click();
            Prog->ReadOnly = true; // the fixture's Prog ends with the test
            w->btnAusfuehren->click();
            w->btnSchliessen->click();
        });
        TfrmDisziplinenZuordnung w;
        w.btnWettkampfklassen->click();
        QCOMPARE(allTicks(), Before);
        QCOMPARE(m_ui->callsOf(u"yesno"_qs).size(), 1);
        QCOMPARE(m_ui->callsOf(u"task"_qs).size(), 1);
        QCOMPARE(m_ui->last(u"task"_qs)->instruction,
                 u"Die Disziplinen wurden nicht eingetragen"_qs);
        QVERIFY(m_ui->callsOf(u"message"_qs).isEmpty());
        // Opened write-protected, " Ausführen" cannot be pressed.
        ModalDriver::when(u"frmZuordnungDisziplinen"_qs, [&](QWidget *dlg) {
            auto *w = static_cast<TfrmZuordnungDisziplinen *>(dlg);
            enabled = w->btnAusfuehren->isEnabled();
            w->btnSchliessen->click();
        });
        w.btnWettkampfklassen->click();
        QVERIFY(!enabled);
    }

    void fitTheScreen()
    {
        QSize first, second;
        ModalDriver::when(u"frmDisziplinenZuordnung"_qs, [&](QWidget *dlg) {
            first = testsupport::sizeOnScreen(dlg, u"disziplinen-zuordnung"_qs);
            ModalDriver::when(u"frmZuordnungDisziplinen"_qs, [&](QWidget *inner) {
                auto *w = static_cast<TfrmZuordnungDisziplinen *>(inner);
                w->clbDisziplinen->item(5)->setCheckState(Qt::Checked);
                w->clbDisziplinen->setCurrentRow(5);
                second = testsupport::sizeOnScreen(inner, u"zuordnung-disziplinen"_qs);
                w->btnSchliessen->click();
            });
            dlg->findChild<QPushButton *>(u"btnWettkampfklassen"_qs)->click();
            dlg->findChild<QPushButton *>(u"btnSchliessen"_qs)->click();
        });
        TfrmDisziplinenZuordnung w;
        QVERIFY(w.execute());
        QCOMPARE(w.windowTitle(), u"VLK Pistomatikum"_qs);
        for (const QSize &size : {first, second})
            QVERIFY2(size.isValid() && size.width() <= 1366 && size.height() <= 768 - 70,
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
};

PISTO_TEST_MAIN(TestDisziplinenZuordnung)
#include "test_disziplinenzuordnung.moc"
