// The certificate job over a small competition, driven through its dialog and its preview as a
// user would: which participants get a certificate and the place each one prints (read from
// the installed certificate template's prepared pages), the temporary table gone after every
// way out, a write-protected competition, the template found in the certificate folder first,
// the start-number field's click, and a certificate page as PDF. With PISTO_SCREENSHOT_DIR set,
// the dialog and the first certificate are written there as PNG files.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintFormular.h"
#include "reports/PrintState.h"
#include "reports/PrintUrkunden.h"
#include "reports/VLFormularAuswahlFR.h"
#include "reports/fPrintUrkunden.h"
#include "storage/Data.h"
#include "support/BrokenFiles.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using testsupport::ModalDriver;
using testsupport::secs;

const QString kEinzel = QStringLiteral("Urkunde DIN A4 Einzeldisziplin.fr3");

void set(int nr, const QString &column, const QVariant &v)
{
    dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2 WHERE Startnummer=%3")
                              .arg(column, v.toString())
                              .arg(nr));
}

// One certificate per page: "start number:place" as the page prints them.
QStringList certificates(const report::PreparedReport &prepared)
{
    static const QRegularExpression nr(QStringLiteral("Startnummer (\\d+)"));
    QStringList out;
    for (const report::PreparedPage &page : prepared.pages) {
        QString number, place;
        for (const report::PreparedItem &item : page.items) {
            if (item.name == QLatin1String("Memo9"))
                number = nr.match(item.text).captured(1);
            else if (item.name == QLatin1String("Memo13"))
                place = item.text.section(QLatin1Char('.'), 0, 0);
        }
        out << number + QLatin1Char(':') + place;
    }
    return out;
}

QStringList pageTexts(const report::PreparedReport &prepared, int page)
{
    QStringList texts;
    for (const report::PreparedItem &item : prepared.pages.at(page).items)
        if (item.kind == report::ItemKind::Text)
            texts << item.text;
    return texts;
}

// The choices of one run, made in the dialog.
struct Choice {
    QString disziplin = QStringLiteral("100m");
    bool ohneLeistung = false;
    QString platzVon, platzBis, sidVon, sidBis;
    QString klasse = QStringLiteral("<Alle>");
    QString riege = QStringLiteral("<Alle>");
    QString gruppe = QStringLiteral("<Alle>");
};

void choose(TfrmPrintUrkunden *d, const Choice &c)
{
    d->cbDisziplin->setCurrentText(c.disziplin);
    d->cbmUrkundeOhneLeistung->setChecked(c.ohneLeistung);
    d->ePlatzVon->setText(c.platzVon);
    d->ePlatzBis->setText(c.platzBis);
    d->eSIDVon->setText(c.sidVon);
    d->eSIDBis->setText(c.sidBis);
    d->cbWettkampfklasse->setCurrentText(c.klasse);
    d->cbRiege->setCurrentText(c.riege);
    d->cbWertungsgruppe->setCurrentText(c.gruppe);
}

// Runs the job with the choices; inPreview runs on the preview window when one opens (and is
// then expected), which is closed afterwards.
void runJob(const QString &name, const Choice &c,
            const std::function<void(TfrmPreviewFR *)> &inPreview = {})
{
    ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [c](QWidget *w) {
        auto *d = qobject_cast<TfrmPrintUrkunden *>(w);
        choose(d, c);
        d->btnWeiter->click();
    });
    if (inPreview)
        ModalDriver::when(QStringLiteral("frmPreviewFR"), [inPreview](QWidget *w) {
            auto *p = qobject_cast<TfrmPreviewFR *>(w);
            inPreview(p);
            p->reject();
        });
    PrintUrkunden(name, QString());
}

// The certificates of a run (the preview must open).
QStringList printed(const Choice &c, const QString &name = kEinzel)
{
    QStringList out;
    runJob(name, c, [&](TfrmPreviewFR *p) { out = certificates(p->frxPreview1->report()); });
    return out;
}

bool tableLeft()
{
    return dmData->DataBase
               .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name=?"),
                       {UrkundenTable})
               .toInt()
           > 0;
}

QByteArray fileHash(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestPrintUrkunden : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;
    // Start numbers of the competition below, in the order the rows are added.
    enum { anna = 1, bert, cora, dirk, emil, fred, gina, hugo, ida };

    // 100m: Anna and Cora tie in 12,5 s, Bert runs 13,1 s, Dirk and Emil have no time; the
    // fastest three are absent (Fred), marked as printed (Gina) or not scored (Hugo). Weit: Bert
    // 4,10 m, Anna 3,80 m; Ida is entered for neither. Points: Bert and Ida tie in 900.
    void competition()
    {
        const QStringList both = {QStringLiteral("100m"), QStringLiteral("Weit")};
        const auto add = [&](const QString &name, const QString &klasse, const QString &riege) {
            return testsupport::appendParticipant(
                name, QStringLiteral("W"), 12, both, klasse,
                [&](db::Table &t) { t.FieldByName(QStringLiteral("Riege")).SetAsString(riege); });
        };
        const struct {
            const char *name, *klasse, *riege;
        } rows[] = {{"Anna", "W12", "R1"}, {"Bert", "W12", "R2"}, {"Cora", "W13", "R1"},
                    {"Dirk", "W12", "R1"}, {"Emil", "W12", "R2"}, {"Fred", "W12", "R1"},
                    {"Gina", "W12", "R1"}, {"Hugo", "W12", "R1"}};
        int expected = anna;
        for (const auto &r : rows)
            QCOMPARE(add(QString::fromUtf8(r.name), QString::fromUtf8(r.klasse),
                         QString::fromUtf8(r.riege)),
                     expected++);
        QCOMPARE(testsupport::appendParticipant(QStringLiteral("Ida"), QStringLiteral("W"), 12, {},
                                                QStringLiteral("W12")),
                 int(ida));
        const auto time = [](int nr, double s) { set(nr, QStringLiteral("D100m_W"), secs(s)); };
        time(anna, 12.5);
        time(cora, 12.5);
        time(bert, 13.1);
        for (int nr : {fred, gina, hugo})
            time(nr, 10.0);
        set(bert, QStringLiteral("DWeit_W"), 4.10);
        set(anna, QStringLiteral("DWeit_W"), 3.80);
        for (int nr : {fred, gina, hugo})
            set(nr, QStringLiteral("DWeit_W"), 6.00);
        set(fred, QStringLiteral("MAbwesend"), 1);
        set(gina, QStringLiteral("MDruck"), 1);
        set(hugo, QStringLiteral("MOhneWertung"), 1);
        set(bert, QStringLiteral("WG1"), 1);
        set(emil, QStringLiteral("WG1"), 1);
        const int points[][2] = {{anna, 700},  {bert, 900},  {cora, 650},  {dirk, 300}, {emil, 0},
                                 {fred, 2000}, {gina, 2000}, {hugo, 2000}, {ida, 900}};
        for (const auto &p : points)
            set(p[0], QStringLiteral("SUMPunkte"), p[1]);
        dmData->tbDaten->Refresh();
        // The certificate dialog offers the squads as the last refresh left them.
        dmData->SetRiegen();
    }

    static QString nrs(std::initializer_list<std::pair<int, int>> rows)
    {
        QStringList out;
        // Place 0: a certificate without a result, which prints no place.
        for (const auto &[nr, place] : rows)
            out << QStringLiteral("%1:%2").arg(nr).arg(place ? QString::number(place) : QString());
        return out.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->Bezeichnung = QStringLiteral("Sportfest der Goethe-Schule");
        Competition->WG1 = QStringLiteral("Schulmannschaft");
        PrintState.reset();
        competition();
    }
    void cleanup()
    {
        QVERIFY(ModalDriver::allDone());
        QVERIFY(!tableLeft());
        QVERIFY(!QFile::exists(fx->competitionDir(QStringLiteral("Sportfest"))
                               + QStringLiteral("Wettkampfergebnisse.dat")));
        fx.reset();
        ui.reset();
    }

    // Which participants get a certificate and the place it prints.
    void selectionAndPlaces_data()
    {
        QTest::addColumn<QString>("disziplin");
        QTest::addColumn<bool>("ohneLeistung");
        QTest::addColumn<QString>("platzVon");
        QTest::addColumn<QString>("platzBis");
        QTest::addColumn<QString>("expected");

        // Ties share the first place of their run; the next time gets its row number.
        QTest::newRow("100m") << "100m" << false << ""
                              << "" << nrs({{anna, 1}, {cora, 1}, {bert, 3}});
        // Without a time: after every time, in start-number order, without a place.
        QTest::newRow("100m ohne Leistung")
            << "100m" << true << ""
            << "" << nrs({{anna, 1}, {cora, 1}, {bert, 3}, {dirk, 0}, {emil, 0}, {ida, 0}});
        QTest::newRow("100m Platz 1-3") << "100m" << true << "1"
                                        << "3" << nrs({{anna, 1}, {cora, 1}, {bert, 3}});
        // A lower bound leaves the certificates without a place out, an upper bound alone not.
        QTest::newRow("100m ab Platz 2") << "100m" << true << "2"
                                         << "" << nrs({{bert, 3}});
        QTest::newRow("100m bis Platz 3")
            << "100m" << true << ""
            << "3" << nrs({{anna, 1}, {cora, 1}, {bert, 3}, {dirk, 0}, {emil, 0}, {ida, 0}});
        QTest::newRow("100m Platz 3-4") << "100m" << true << "3"
                                        << "4" << nrs({{bert, 3}});
        QTest::newRow("100m Platz kein Wert") << "100m" << false << "x"
                                              << "0" << nrs({{anna, 1}, {cora, 1}, {bert, 3}});
        QTest::newRow("Weit") << "Weit" << false << ""
                              << "" << nrs({{bert, 1}, {anna, 2}});
        // Everyone selected, those not entered for the discipline (Ida) too.
        QTest::newRow("Weit ohne Leistung")
            << "Weit" << true << ""
            << "" << nrs({{bert, 1}, {anna, 2}, {cora, 0}, {dirk, 0}, {emil, 0}, {ida, 0}});
        // A points total of 0 (Emil) is no result.
        QTest::newRow("Mehrkampf")
            << "<Mehrkampf>" << false << ""
            << "" << nrs({{bert, 1}, {ida, 1}, {anna, 3}, {cora, 4}, {dirk, 5}});
        QTest::newRow("Mehrkampf ohne Leistung")
            << "<Mehrkampf>" << true << ""
            << "" << nrs({{bert, 1}, {ida, 1}, {anna, 3}, {cora, 4}, {dirk, 5}, {emil, 0}});
    }
    void selectionAndPlaces()
    {
        QFETCH(QString, disziplin);
        QFETCH(bool, ohneLeistung);
        QFETCH(QString, platzVon);
        QFETCH(QString, platzBis);
        QFETCH(QString, expected);
        Choice c;
        c.disziplin = disziplin;
        c.ohneLeistung = ohneLeistung;
        c.platzVon = platzVon;
        c.platzBis = platzBis;
        QCOMPARE(printed(c).join(QLatin1Char(' ')), expected);
        QCOMPARE(PrintState.PrintDisciplineCode, disziplin);
        QCOMPARE(PrintState.PrintWithoutResult, ohneLeistung);
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Urkunden"));
        QVERIFY(ui->callsOf(QStringLiteral("message")).isEmpty());
    }

    // A stored 0 or a status from "n.a" on beside a stored time is no result: without the option
    // no certificate, with it one without a place behind the placed ones; "gültig" keeps its
    // value. Dirk: 9,0 s but disqualified, Emil: 0,00 s, Cora: 12,5 s "gültig".
    void storedZeroOrStatusIsNoValue_data()
    {
        QTest::addColumn<bool>("ohneLeistung");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ohne Option") << false << nrs({{anna, 1}, {cora, 1}, {bert, 3}});
        QTest::newRow("mit Option")
            << true << nrs({{anna, 1}, {cora, 1}, {bert, 3}, {dirk, 0}, {emil, 0}, {ida, 0}});
    }
    void storedZeroOrStatusIsNoValue()
    {
        QFETCH(bool, ohneLeistung);
        QFETCH(QString, expected);
        set(dirk, QStringLiteral("D100m_W"), secs(9.0));
        set(dirk, QStringLiteral("D100m_S"), 7);
        set(emil, QStringLiteral("D100m_W"), 0);
        set(cora, QStringLiteral("D100m_S"), 1);
        Choice c;
        c.ohneLeistung = ohneLeistung;
        QCOMPARE(printed(c).join(QLatin1Char(' ')), expected);
    }

    // A certificate without a result names the discipline and the participant but no result and
    // no place: none of the words that would lead to them is printed, not even the "belegte"
    // that would leave its sentence hanging.
    void certificateWithoutResult_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("disziplin");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left"); // starts of texts no item may print
        QTest::newRow("A4 Einzeldisziplin")
            << kEinzel << "Weit" << QStringList{"Weitsprung", "Vorname Emil"}
            << QStringList{"belegte", "mit einer Leistung von", "den", "0,00"};
        QTest::newRow("A5") << "Urkunde DIN A5.fr3"
                            << "Weit" << QStringList{"Weitsprung", "Vorname Emil"}
                            << QStringList{"belegte", "mit ", "0,00"};
        QTest::newRow("A4 Mehrkampf") << "Urkunde DIN A4 Mehrkampf.fr3"
                                      << "<Mehrkampf>" << QStringList{"Vorname Emil"}
                                      << QStringList{"belegte", "den", "0 Punkten"};
    }
    void certificateWithoutResult()
    {
        QFETCH(QString, name);
        QFETCH(QString, disziplin);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        Competition->VAOrt = QStringLiteral("Musterstadt");
        Choice c;
        c.disziplin = disziplin;
        c.ohneLeistung = true;
        c.sidVon = c.sidBis = QString::number(emil);
        QStringList texts;
        runJob(name, c, [&](TfrmPreviewFR *p) { texts = pageTexts(p->frxPreview1->report(), 0); });
        for (const QString &s : shown)
            QVERIFY2(texts.contains(s),
                     qPrintable(s + QStringLiteral(" fehlt in: ") + texts.join(" / ")));
        for (const QString &t : texts)
            for (const QString &l : left)
                QVERIFY2(!t.startsWith(l) && !t.contains(QStringLiteral("Platz")), qPrintable(t));
        QVERIFY2(texts.filter(QRegularExpression(
                                  QStringLiteral("^Musterstadt, den \\d\\d\\.\\d\\d\\.\\d{4}$")))
                         .size()
                     == 1,
                 qPrintable(texts.join(" / ")));
    }

    // The filters of the dialog, each alone.
    void filters_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("riege");
        QTest::addColumn<QString>("gruppe");
        QTest::addColumn<QString>("sidVon");
        QTest::addColumn<QString>("sidBis");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Klasse") << "W13"
                                << "<Alle>"
                                << "<Alle>"
                                << ""
                                << "" << nrs({{cora, 1}});
        QTest::newRow("Riege") << "<Alle>"
                               << "R2"
                               << "<Alle>"
                               << ""
                               << "" << nrs({{bert, 1}, {emil, 0}});
        QTest::newRow("Wertungsgruppe") << "<Alle>"
                                        << "<Alle>"
                                        << "Schulmannschaft"
                                        << ""
                                        << "" << nrs({{bert, 1}, {emil, 0}});
        QTest::newRow("Start-Nr.") << "<Alle>"
                                   << "<Alle>"
                                   << "<Alle>"
                                   << "2"
                                   << "4" << nrs({{cora, 1}, {bert, 2}, {dirk, 0}});
    }
    void filters()
    {
        QFETCH(QString, klasse);
        QFETCH(QString, riege);
        QFETCH(QString, gruppe);
        QFETCH(QString, sidVon);
        QFETCH(QString, sidBis);
        QFETCH(QString, expected);
        Choice c;
        c.ohneLeistung = true;
        c.klasse = klasse;
        c.riege = riege;
        c.gruppe = gruppe;
        c.sidVon = sidVon;
        c.sidBis = sidBis;
        QCOMPARE(printed(c).join(QLatin1Char(' ')), expected);
    }

    // Every discipline the dialog offers selects without an error (codes such as "50mHü" or
    // "4x100m" name their columns); without values, the run says so.
    void everyDisciplineSelects()
    {
        for (int i = 0; i < DisciplineCatalog->Count(); ++i) {
            const QString code = DisciplineCatalog->Items(i).Code;
            if (code == QLatin1String("100m") || code == QLatin1String("Weit"))
                continue;
            ui->clear();
            Choice c;
            c.disziplin = code;
            runJob(kEinzel, c);
            QVERIFY2(ui->callsOf(QStringLiteral("message")).size() == 1, qPrintable(code));
            QCOMPARE(PrintState.PrintDisciplineCode, code);
        }
    }

    // The dialog opens at the current participant's class, "<Mehrkampf>" and the option of the
    // last run.
    void dialogStartsFromTheLastRun()
    {
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), cora));
        PrintState.PrintWithoutResult = true;
        Choice seen;
        bool option = false;
        ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [&](QWidget *w) {
            auto *d = qobject_cast<TfrmPrintUrkunden *>(w);
            seen.klasse = d->cbWettkampfklasse->currentText();
            seen.disziplin = d->cbDisziplin->currentText();
            seen.gruppe = d->cbWertungsgruppe->currentText();
            option = d->cbmUrkundeOhneLeistung->isChecked();
            QCOMPARE(d->cbWertungsgruppe->count(), 2);
            QCOMPARE(d->cbDisziplin->itemText(1), DisciplineCatalog->Items(0).Code);
            w->close();
        });
        PrintUrkunden(kEinzel, QString());
        QCOMPARE(seen.klasse, QStringLiteral("W13"));
        QCOMPARE(seen.disziplin, QStringLiteral("<Mehrkampf>"));
        QCOMPARE(seen.gruppe, QStringLiteral("<Alle>"));
        QVERIFY(option);
    }

    // Whatever way the run ends, the certificate table is gone (cleanup checks it) and no file
    // is left in the competition folder.
    void tableGoneOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("abgebrochen") << "abgebrochen";
        QTest::newRow("leere Auswahl") << "leer";
        QTest::newRow("Vorschau geschlossen") << "gedruckt";
        QTest::newRow("Fehler in der Vorlage") << "Fehler";
    }
    void tableGoneOnEveryPath()
    {
        QFETCH(QString, path);
        Choice c;
        if (path == QLatin1String("abgebrochen")) {
            ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [](QWidget *w) { w->close(); });
            PrintUrkunden(kEinzel, QString());
            QCOMPARE(PrintState.PrintDisciplineCode, QString());
        } else if (path == QLatin1String("leer")) {
            c.klasse = QStringLiteral("W13");
            c.platzVon = QStringLiteral("2");
            runJob(kEinzel, c);
            QCOMPARE(ui->last(QStringLiteral("message"))->instruction,
                     QStringLiteral("Keine zur Auswahl passenden Teilnehmer vorhanden."));
        } else if (path == QLatin1String("gedruckt")) {
            QCOMPARE(printed(c).size(), 3);
        } else {
            // A template that cannot be read fails while the report is prepared, after the
            // table was written and numbered.
            const QString broken = Prog->TemplateDir() + QStringLiteral("Urkunden/Kaputt.fr3");
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<vlreport version=\"1\"><page><band kind=\"master-data\" name=\"Teilnehmer\"");
            f.close();
            bool threw = false;
            try {
                runJob(QStringLiteral("Kaputt.fr3"), c);
            } catch (const std::exception &) {
                threw = true;
            }
            QVERIFY(threw);
        }
        QVERIFY(!dmData->QYPrint->Active());
    }

    // A write-protected competition prints its certificates: the table lives beside the file,
    // which stays as it was.
    void readOnlyCompetition()
    {
        const QString file = dmData->DBFile();
        dmData->DataBase.close();
        const QByteArray before = fileHash(file);
        db::OpenOptions o;
        o.readOnly = true;
        o.create = false;
        dmData->DataBase.open(file, o);
        dmData->tbDaten->Open();
        QVERIFY(dmData->DataBase.isReadOnly());
        Choice c;
        c.ohneLeistung = true;
        QCOMPARE(printed(c).size(), 6);
        QVERIFY(!tableLeft());
        dmData->DataBase.close();
        QCOMPARE(fileHash(file), before);
        QVERIFY(fx->open(QStringLiteral("Sportfest")));
    }

    // Names the tree hands over: a template in both folders prints with the certificate file,
    // whatever the case of its name; one only in the root folder is found there; none at all is
    // said.
    void templateFolders()
    {
        const QString root = Prog->TemplateDir();
        const auto write = [](const QString &file, const QString &word) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(
                        "<vlreport version=\"1\"><page paper=\"A5\"><band kind=\"master-data\" "
                        "name=\"Teilnehmer\" height=\"20\"><text name=\"Memo1\" x=\"0\" y=\"0\" "
                        "width=\"100\" height=\"10\">%1 [Teilnehmer.Platz]</text></band></page>"
                        "</vlreport>")
                        .arg(word)
                        .toUtf8());
        };
        write(root + QStringLiteral("Wettkampfvorbereitung/Doppelt.fr3"), QStringLiteral("KARTE"));
        write(root + QStringLiteral("Urkunden/doppelt.FR3"), QStringLiteral("URKUNDE"));
        write(root + QStringLiteral("Wurzel.fr3"), QStringLiteral("WURZEL"));

        const auto firstPage = [](const QString &name, QString *formular) {
            QString text;
            runJob(name, Choice(), [&](TfrmPreviewFR *p) {
                text = pageTexts(p->frxPreview1->report(), 0).value(0);
                *formular = p->pnFormular->text();
            });
            return text;
        };
        QString formular;
        QCOMPARE(firstPage(QStringLiteral("Doppelt.fr3"), &formular), QStringLiteral("URKUNDE 1"));
        QCOMPARE(formular, QStringLiteral("Formular:  doppelt.FR3"));
        QCOMPARE(firstPage(QStringLiteral("Wurzel.fr3"), &formular), QStringLiteral("WURZEL 1"));

        PrintUrkunden(QStringLiteral("Fehlt.fr3"), QString());
        QCOMPARE(ui->last(QStringLiteral("message"))->instruction,
                 QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
    }

    // From the report-form tree: a certificate template runs the job, and an error of its
    // report is shown there, the table gone all the same.
    void throughTheDispatcher()
    {
        QString seen;
        ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [&](QWidget *w) {
            seen = qobject_cast<TfrmPrintUrkunden *>(w)->lbFormular->text();
            w->close();
        });
        PrintFormular(kEinzel, true);
        QCOMPARE(seen, QStringLiteral("Urkunden drucken"));

        QFile broken(Prog->TemplateDir() + QStringLiteral("Urkunden/Kaputt.fr3"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<vlreport");
        broken.close();
        ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [](QWidget *w) {
            qobject_cast<TfrmPrintUrkunden *>(w)->btnWeiter->click();
        });
        PrintFormular(QStringLiteral("Kaputt.fr3"), true);
        QCOMPARE(ui->callsOf(QStringLiteral("task")).size(), 1);
    }

    // Only a click into the start-number field "von" fills the range with the current
    // participant; a click into the place field "von" leaves it alone.
    void clickIntoVonField()
    {
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), dirk));
        TfrmPrintUrkunden w;
        QString afterPlatz, afterSID, bisAfterSID, keptBis;
        ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [&](QWidget *) {
            QTest::mouseClick(w.ePlatzVon, Qt::LeftButton);
            afterPlatz = w.eSIDVon->text() + QLatin1Char('-') + w.eSIDBis->text();
            QTest::mouseClick(w.eSIDVon, Qt::LeftButton);
            afterSID = w.eSIDVon->text();
            bisAfterSID = w.eSIDBis->text();
            // A filled "von" stays; an empty "von" keeps a filled "bis".
            w.eSIDVon->setText(QStringLiteral("1"));
            QTest::mouseClick(w.eSIDVon, Qt::LeftButton);
            w.eSIDVon->clear();
            w.eSIDBis->setText(QStringLiteral("99"));
            QTest::mouseClick(w.eSIDVon, Qt::LeftButton);
            keptBis = w.eSIDVon->text() + QLatin1Char('-') + w.eSIDBis->text();
            w.close();
        });
        QVERIFY(!w.execute());
        QCOMPARE(afterPlatz, QStringLiteral("-"));
        QCOMPARE(afterSID, QString::number(dirk));
        QCOMPARE(bisAfterSID, QString::number(dirk));
        QCOMPARE(keptBis, QStringLiteral("%1-99").arg(dirk));
    }

    // " Formulare anpassen..." opens the chooser on the certificate folder, and only behind the
    // administrator password.
    void formulareAnpassen()
    {
        Prog->PWAdmin = QStringLiteral("admin");
        QStringList roots;
        TfrmPrintUrkunden w;
        ui->answer(QStringLiteral("falsch"));
        w.btnFormulareClick();
        ui->clear();
        ui->answer(QStringLiteral("admin"));
        ModalDriver::when(QStringLiteral("frmVLFormularAuswahlFR"), [&roots](QWidget *dlg) {
            roots << QDir::cleanPath(static_cast<TfrmVLFormularAuswahlFR *>(dlg)->RootDir);
            static_cast<QDialog *>(dlg)->reject();
        });
        w.btnFormulareClick();
        QCOMPARE(roots,
                 QStringList{QDir::cleanPath(Prog->TemplateDir() + QStringLiteral("Urkunden"))});
    }

    // The installed certificate as PDF: the text a reader finds on its first page.
    void certificatePdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("urkunde.pdf"));
        bool exported = false;
        runJob(kEinzel, Choice(), [&](TfrmPreviewFR *p) {
            exported = report::exportPdf(p->frxPreview1->report(), pdf, Prog->PName);
        });
        QVERIFY(exported);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("1"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString page =
            QString::fromUtf8(text.readAllStandardOutput())
                .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const QString &part :
             {QStringLiteral("URKUNDE"), QStringLiteral("Sportfest der Goethe-Schule"),
              QStringLiteral("Vorname Anna"), QStringLiteral("12,5 sec"),
              QStringLiteral("1. Platz")})
            QVERIFY2(page.contains(part), qPrintable(part + QStringLiteral(" in ") + page));

        const QString shots = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QProcess png;
            png.start(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                       QDir(shots).filePath(QStringLiteral("urkunde"))});
            QVERIFY(png.waitForFinished(30000));
        }
    }

    void dialogFitsTheScreen()
    {
        TfrmPrintUrkunden w;
        QSize size;
        ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [&](QWidget *dlg) {
            size = testsupport::sizeOnScreen(dlg, QStringLiteral("urkunden-dialog"));
            dlg->close();
        });
        QVERIFY(!w.execute());
        QCOMPARE(w.windowTitle(), QStringLiteral(" Drucken"));
        QCOMPARE(w.lbFormular->text(), QStringLiteral("Urkunden drucken"));
        QVERIFY2(size.isValid() && size.width() <= 1366 && size.height() <= 768 - 70,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
};

PISTO_TEST_MAIN(TestPrintUrkunden)
#include "test_printurkunden.moc"
