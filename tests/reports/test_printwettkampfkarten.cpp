// The competition cards: whose card each choice of the card dialog prints (relay teams and absent
// participants never), the notice when nobody is chosen, where the template is found, the failures
// the job reports, the discipline slots of a real card, and the dialog's options. The job runs as
// the program runs it; the driven preview hands over the prepared cards. With
// PISTO_SCREENSHOT_DIR set, the dialog and the first card are written there as PNG and PDF.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/PrintWettkampfkarten.h"
#include "reports/VLFormularAuswahlFR.h"
#include "reports/fPrintWettkampfkarten.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

namespace {

using testsupport::ModalDriver;

const QString kCard = QStringLiteral("Wettkampfkarte.fr3");
const QString kNotice =
    QStringLiteral("Es sind keine Teilnehmer mit entsprechenden Eigenschaften vorhanden.");

// What one run of the job printed: the start numbers of its cards, in their order, and the
// prepared pages; printed is false when no preview opened.
struct Printed {
    bool printed = false;
    QStringList numbers;
    report::PreparedReport pages;
};

// The texts of the items so named, page by page.
QStringList itemTexts(const report::PreparedReport &pages, const QString &name)
{
    QStringList texts;
    for (const report::PreparedPage &page : pages.pages)
        for (const report::PreparedItem &item : page.items)
            if (item.name == name)
                texts << item.text;
    return texts;
}

// Acts on each modal window of the given names once, as it comes up, while it lives; a window
// that never comes leaves nothing waiting for a later test.
class WindowWatch {
public:
    explicit WindowWatch(std::map<QString, std::function<void(QWidget *)>> actions)
        : m_actions(std::move(actions))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || m_seen.contains(w->objectName()))
                return;
            const auto it = m_actions.find(w->objectName());
            if (it == m_actions.end())
                return;
            m_seen << w->objectName();
            it->second(w);
        });
        m_timer.start();
    }
    bool seen(const QString &name) const { return m_seen.contains(name); }

private:
    std::map<QString, std::function<void(QWidget *)>> m_actions;
    QStringList m_seen;
    QTimer m_timer;
};

// Runs the job for the template name; dialog drives the card dialog and ends it. The preview is
// read and closed.
Printed runJob(const QString &name, const std::function<void(QWidget *)> &dialog,
               const QString &resName = QString())
{
    Printed out;
    WindowWatch watch({{QStringLiteral("frmPrintWettkampfkarten"), dialog},
                       {QStringLiteral("frmPreviewFR"), [&out](QWidget *w) {
                            auto *preview = static_cast<TfrmPreviewFR *>(w);
                            out.pages = preview->frxPreview1->report();
                            // Memo4 is the start number at the card's top right.
                            out.numbers = itemTexts(out.pages, QStringLiteral("Memo4"));
                            preview->reject();
                        }}});
    PrintWettkampfkarten(name, resName);
    out.printed = watch.seen(QStringLiteral("frmPreviewFR"));
    return out;
}

// A dialog callback: selects the option, fills the named controls, presses Weiter.
std::function<void(QWidget *)> choose(const QString &option, const QStringList &fills,
                                      const QString &sort = QString())
{
    return [=](QWidget *w) {
        const auto weiter = qScopeGuard([w] { w->findChild<QPushButton *>("btnWeiter")->click(); });
        w->findChild<QRadioButton *>(option)->setChecked(true);
        for (int i = 0; i + 1 < fills.size(); i += 2) {
            QWidget *c = ModalDriver::find(w, fills[i]);
            if (auto *cb = qobject_cast<QComboBox *>(c))
                cb->setCurrentIndex(cb->findText(fills[i + 1]));
            else if (auto *ed = qobject_cast<QLineEdit *>(c))
                ed->setText(fills[i + 1]);
        }
        if (!sort.isEmpty())
            w->findChild<QComboBox *>("cbSort")->setCurrentText(sort);
    };
}

QStringList numbers(std::initializer_list<int> list)
{
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out;
}

// Twelve participants, start numbers 1 to 12; number 3 is a relay team and 4 is absent, both in
// squad R1, class M14 and club TV Musterstadt with others.
void addParticipants()
{
    const char *names[] = {"Zander", "Abel",  "Staffel", "Krank", "Meier", "Bauer",
                           "Otto",   "Fuchs", "Lang",    "Ernst", "Huber", "Cremer"};
    for (int i = 0; i < 12; ++i) {
        const bool m = i % 2 == 0;
        testsupport::appendParticipant(
            QString::fromLatin1(names[i]), m ? "M" : "W", m ? 14 : 12, {"Weit", "50m"},
            m ? "M14" : "W12", [i](db::Table &t) {
                t.FieldByName(QStringLiteral("Riege")).SetAsString(i < 6 ? "R1" : "R2");
                t.FieldByName(QStringLiteral("Verein"))
                    .SetAsString(i % 3 == 0 ? "SC Beispiel" : "TV Musterstadt");
                if (i == 2) {
                    t.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
                    t.FieldByName(QStringLiteral("Verein")).SetAsString("TV Musterstadt");
                }
                if (i == 3) {
                    t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(true);
                    t.FieldByName(QStringLiteral("Verein")).SetAsString("TV Musterstadt");
                }
            });
    }
}

void locate(int nr)
{
    QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
}

} // namespace

class TestPrintWettkampfkarten : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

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
        addParticipants();
        PrintState.reset();
    }
    void cleanup()
    {
        QVERIFY(ModalDriver::allDone());
        // Whatever the job did, its query is closed afterwards.
        QVERIFY(!dmData->QYPrint->Active());
        fx.reset();
        ui.reset();
    }

    void cards_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("fills");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");

        const QStringList everybody = numbers({1, 2, 5, 6, 7, 8, 9, 10, 11, 12});
        QTest::newRow("alle") << "rbAlle" << QStringList() << QString() << everybody;
        QTest::newRow("Riege R1") << "rbRiege" << QStringList{"cbRiegen", "R1"} << QString()
                                  << numbers({1, 2, 5, 6});
        QTest::newRow("Riege <alle>")
            << "rbRiege" << QStringList{"cbRiegen", "<alle>"} << QString() << everybody;
        QTest::newRow("Klasse M14")
            << "rbWettkampfklasse" << QStringList{"cbWettkampfklassen", "M14"} << QString()
            << numbers({1, 5, 7, 9, 11});
        QTest::newRow("Verein") << "rbVerein" << QStringList{"cbVereine", "SC Beispiel"}
                                << QString() << numbers({1, 7, 10});
        QTest::newRow("Start-Nr. 2-6")
            << "rbStartNr" << QStringList{"edStartNrVon", "2", "edStartNrBis", "6"} << QString()
            << numbers({2, 5, 6});
        QTest::newRow("Start-Nr. 10-5")
            << "rbStartNr" << QStringList{"edStartNrVon", "10", "edStartNrBis", "5"} << QString()
            << numbers({10});
        QTest::newRow("Start-Nr. 10-leer")
            << "rbStartNr" << QStringList{"edStartNrVon", "10"} << QString() << numbers({10});
        QTest::newRow("Start-Nr. leer-5")
            << "rbStartNr" << QStringList{"edStartNrBis", "5"} << QString() << everybody;
        // Names in German order: Abel, Bauer, Cremer, Ernst, Fuchs, Huber, Lang, Meier, Otto,
        // Zander.
        QTest::newRow("alle nach Name")
            << "rbAlle" << QStringList() << "Name" << numbers({2, 6, 12, 10, 8, 11, 9, 5, 7, 1});
        QTest::newRow("Riege R1 nach Verein")
            << "rbRiege" << QStringList{"cbRiegen", "R1"} << "Verein" << numbers({1, 2, 6, 5});
        QTest::newRow("Teilnehmer") << "rbTeilnehmer" << QStringList() << QString() << numbers({7});
    }
    // Each choice prints one card per chosen participant in the chosen order; relay team 3 and
    // absent 4 never get one.
    void cards()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, fills);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        locate(7);
        const Printed p = runJob(kCard, choose(option, fills, sort));
        QVERIFY(p.printed);
        QCOMPARE(p.numbers, expected);
        QCOMPARE(p.pages.pageCount(), expected.size());
        QVERIFY(ui->callsOf("task").isEmpty());
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Wettkampfvorbereitung"));
    }

    void nobodyChosen_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("fills");
        QTest::newRow("Staffel") << 3 << "rbTeilnehmer" << QStringList();
        QTest::newRow("abwesend") << 4 << "rbTeilnehmer" << QStringList();
        QTest::newRow("Start-Nr. 3-4")
            << 1 << "rbStartNr" << QStringList{"edStartNrVon", "3", "edStartNrBis", "4"};
        QTest::newRow("Start-Nr. 50") << 1 << "rbStartNr" << QStringList{"edStartNrVon", "50"};
    }
    // A current participant who is a relay team or absent, or a range of nobody else, prints
    // nothing and gives the notice.
    void nobodyChosen()
    {
        QFETCH(int, current);
        QFETCH(QString, option);
        QFETCH(QStringList, fills);
        locate(current);
        QString caption;
        const Printed p = runJob(kCard, [&](QWidget *w) {
            caption = w->findChild<QRadioButton *>("rbTeilnehmer")->text();
            choose(option, fills)(w);
        });
        QVERIFY(!p.printed);
        QCOMPARE(caption,
                 QLatin1Char(' ') + dmData->tbDaten->FieldByName("NameVorname").AsString());
        const testsupport::UiCall *task = ui->last("task");
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Hinweis"));
        QCOMPARE(task->content, kNotice);
    }

    void templateFound_data()
    {
        QTest::addColumn<QString>("place"); // where the only card template lies
        QTest::addColumn<QString>("name");  // the name the job is given
        QTest::addColumn<QString>("resName");
        QTest::addColumn<bool>("printed");
        QTest::newRow("Wettkampfvorbereitung") << "Wettkampfvorbereitung/Karte.fr3"
                                               << "Karte.fr3" << QString() << true;
        QTest::newRow("nur im Formularordner") << "Karte.fr3"
                                               << "Karte.fr3" << QString() << true;
        QTest::newRow("Endung groß") << "Wettkampfvorbereitung/Karte.FR3"
                                     << "Karte.fr3" << QString() << true;
        QTest::newRow("Name anders geschrieben") << "KARTE.fr3"
                                                 << "Karte.fr3" << QString() << true;
        QTest::newRow("nirgends") << QString() << "Karte.fr3" << QString() << false;
        QTest::newRow("nirgends, eingebaut") << QString() << "Karte.fr3"
                                             << "FR3_Wettkampfkarte" << true;
    }
    // The template is looked for in "Wettkampfvorbereitung", then in the template folder, its
    // name in any case; found nowhere, the built-in one prints when given, else the message.
    void templateFound()
    {
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, resName);
        QFETCH(bool, printed);
        const QString root = Prog->TemplateDir();
        if (!place.isEmpty())
            QVERIFY(QFile::copy(root + "Wettkampfvorbereitung/" + kCard, root + place));
        bool asked = false;
        const Printed p = runJob(
            name,
            [&](QWidget *w) {
                asked = true;
                choose("rbStartNr", {"edStartNrVon", "5", "edStartNrBis", "6"})(w);
            },
            resName);
        QCOMPARE(p.printed, printed);
        QCOMPARE(asked, printed);
        if (printed)
            QCOMPARE(p.numbers, numbers({5, 6}));
        else
            QCOMPARE(ui->last("message")->instruction,
                     QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("Auswahl") << "select"
                                 << "Fehler bei Auswahl der Druckdaten";
        QTest::newRow("Formular beschädigt") << "template"
                                             << "Das Formular konnte nicht gedruckt werden";
    }
    // A selection that cannot be read and a damaged template each end the job with their error,
    // print nothing and leave the query closed.
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, instruction);
        const QString file = Prog->TemplateDir() + "Wettkampfvorbereitung/" + kCard;
        if (fault == QLatin1String("template")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<vlreport version=\"1\"><page><band kind=");
        }
        const Printed p = runJob(kCard, [&](QWidget *w) {
            // The table disappears while the dialog is open.
            if (fault == QLatin1String("select"))
                dmData->DataBase.exec(
                    QStringLiteral("ALTER TABLE wettkampfdaten RENAME TO wettkampfdaten_weg"));
            choose("rbAlle", {})(w);
        });
        if (fault == QLatin1String("select"))
            dmData->DataBase.exec(
                QStringLiteral("ALTER TABLE wettkampfdaten_weg RENAME TO wettkampfdaten"));
        QVERIFY(!p.printed);
        const testsupport::UiCall *task = ui->last("task");
        QVERIFY(task);
        QCOMPARE(task->instruction, instruction);
    }

    // Cancelled, by the button or by Escape, the dialog prints nothing and says nothing.
    void cancelled()
    {
        for (const char *how : {"Abbrechen", "Escape"}) {
            const Printed p = runJob(kCard, [how](QWidget *w) {
                w->findChild<QRadioButton *>("rbAlle")->setChecked(true);
                if (QLatin1String(how) == QLatin1String("Escape"))
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    w->findChild<QPushButton *>("btnAbbrechen")->click();
            });
            QVERIFY2(!p.printed, how);
        }
        QVERIFY(ui->callsOf("task").isEmpty());
        QVERIFY(ui->callsOf("message").isEmpty());
    }

    // The card's slots list the ticked disciplines in the participant table's column order: the
    // 12-minute run's flag follows the steeplechase, and the later disciplines (30 m) come after
    // all others, whatever order the catalogue names them in. On the 1x10 card the fifth slot
    // stays empty. Each card has its own participant's slots, not those of the card before.
    void disciplineSlots()
    {
        const int nr = testsupport::appendParticipant("Slot", "M", 14,
                                                      {"30m", "Weit", "12minLauf", "50m"}, "M14");
        const int next = testsupport::appendParticipant("Zwei", "W", 13, {"Hoch", "75m"}, "W13");
        const Printed p = runJob(QStringLiteral("Wettkampfkarte Mehrkampf DIN A4 1x10.fr3"),
                                 choose("rbStartNr", {"edStartNrVon", QString::number(nr),
                                                      "edStartNrBis", QString::number(next)}));
        QVERIFY(p.printed);
        QCOMPARE(p.numbers, numbers({nr, next}));
        auto slot = [](const QString &code) {
            return DisciplineCatalog->GetBezeichnung(code) + QStringLiteral(" [")
                   + DisciplineCatalog->GetEinheit(code) + QLatin1Char(']');
        };
        const QStringList slotItems = {"Memo22", "Memo29", "Memo36", "Memo43", "Memo50"};
        auto filled = [&](int card) {
            QStringList texts;
            for (const QString &memo : slotItems)
                texts << itemTexts(p.pages, memo).value(card);
            return texts;
        };
        QCOMPARE(filled(0), QStringList({slot("50m"), slot("12minLauf"), slot("Weit"), slot("30m"),
                                         QString()}));
        QCOMPARE(filled(1),
                 QStringList({slot("75m"), slot("Hoch"), QString(), QString(), QString()}));

        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(report::exportPdf(p.pages, QDir(dir).filePath("Wettkampfkarte_1x10.pdf"),
                                      Prog->PName));
        }
    }

    // The general card of one participant: what it prints, and a PDF of it to look at.
    void generalCard()
    {
        Competition->Bezeichnung = QStringLiteral("Sportfest 2024");
        Competition->VAName = QStringLiteral("Goethe-Schule");
        locate(5);
        const Printed p = runJob(kCard, choose("rbTeilnehmer", {}));
        QVERIFY(p.printed);
        QCOMPARE(p.pages.pageCount(), 1);
        QCOMPARE(itemTexts(p.pages, "Memo4"), numbers({5}));
        QCOMPARE(itemTexts(p.pages, "Memo6"), QStringList{"Meier, Vorname"});
        QCOMPARE(itemTexts(p.pages, "Memo12"), QStringList{"M14"});
        QCOMPARE(itemTexts(p.pages, "Memo14"), QStringList{"R1"});
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(
                report::exportPdf(p.pages, QDir(dir).filePath("Wettkampfkarte.pdf"), Prog->PName));
        }
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Wettkampfklasse")
            << QStringList{"rbWettkampfklasse"} << QStringList{"cbWettkampfklassen"}
            << "cbWettkampfklassen";
        QTest::newRow("Riege") << QStringList{"rbRiege"} << QStringList{"cbRiegen"} << "cbRiegen";
        QTest::newRow("Verein") << QStringList{"rbVerein"} << QStringList{"cbVereine"}
                                << "cbVereine";
        QTest::newRow("Start-Nr.")
            << QStringList{"rbStartNr"} << QStringList{"edStartNrVon", "lbBis", "edStartNrBis"}
            << "edStartNrVon";
        QTest::newRow("Start-Nr., dann alle")
            << QStringList{"rbStartNr", "rbAlle"} << QStringList() << QString();
        QTest::newRow("Riege, dann Verein")
            << QStringList{"rbRiege", "rbVerein"} << QStringList{"cbVereine"} << "cbVereine";
        QTest::newRow("Verein, dann Teilnehmer")
            << QStringList{"rbVerein", "rbTeilnehmer"} << QStringList() << QString();
    }
    // Each option shows only its own controls and focuses the first; the others are hidden.
    void options()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, visible);
        QFETCH(QString, focus);
        TfrmPrintWettkampfkarten dlg;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               const QStringList all = {"cbWettkampfklassen", "cbRiegen", "cbVereine",
                                        "edStartNrVon",       "lbBis",    "edStartNrBis"};
               for (const QString &name : all)
                   QVERIFY2(!ModalDriver::find(w, name)->isVisible(), qPrintable(name));
               // Clicked on the round button itself, where a click always lands.
               for (const QString &name : clicks) {
                   auto *rb = w->findChild<QRadioButton *>(name);
                   QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(6, rb->height() / 2));
               }
               for (const QString &name : all)
                   QVERIFY2(ModalDriver::find(w, name)->isVisible() == visible.contains(name),
                            qPrintable(name));
               // The window's own focus child: the window need not be active for it.
               if (!focus.isEmpty())
                   QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
           })
            .press("btnAbbrechen");
        QVERIFY(!dlg.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }

    // The dialog as it opens: its lists, texts and hints, on the screen; with
    // PISTO_SCREENSHOT_DIR set, a picture of it with the start-number fields shown.
    void dialog()
    {
        locate(5);
        const Printed p = runJob(kCard, [](QWidget *w) {
            const auto cancel =
                qScopeGuard([w] { w->findChild<QPushButton *>("btnAbbrechen")->click(); });
            auto items = [](const QComboBox *cb) {
                QStringList out;
                for (int i = 0; i < cb->count(); ++i)
                    out << cb->itemText(i);
                return out;
            };
            QCOMPARE(w->windowTitle(), QStringLiteral(" Drucken"));
            QCOMPARE(w->findChild<QLabel *>("lbFormular")->text(),
                     QStringLiteral("Wettkampfkarten"));
            QCOMPARE(w->findChild<QRadioButton *>("rbTeilnehmer")->text(),
                     QStringLiteral(" Meier, Vorname"));
            QVERIFY(w->findChild<QRadioButton *>("rbTeilnehmer")->isChecked());
            QCOMPARE(items(w->findChild<QComboBox *>("cbRiegen")),
                     QStringList({"<alle>", "R1", "R2"}));
            QCOMPARE(items(w->findChild<QComboBox *>("cbWettkampfklassen")),
                     QStringList({"<alle>", "M14", "W12"}));
            QCOMPARE(items(w->findChild<QComboBox *>("cbVereine")),
                     QStringList({"<alle>", "SC Beispiel", "TV Musterstadt"}));
            QCOMPARE(items(w->findChild<QComboBox *>("cbSort")),
                     QStringList({"Startnummer", "Name", "Wettkampfklasse", "Verein", "Riege"}));
            QCOMPARE(w->findChild<QComboBox *>("cbRiegen")->toolTip(),
                     QStringLiteral("Formular für alle Teilnehmer der ausgewählten Riege drucken"));
            QCOMPARE(w->findChild<QPushButton *>("btnWeiter")->toolTip(),
                     QStringLiteral("Druck starten"));
            QCOMPARE(w->findChild<QPushButton *>("btnAbbrechen")->toolTip(),
                     QStringLiteral("Druck abbrechen"));
            QCOMPARE(w->findChild<QPushButton *>("btnFormulare")->text(),
                     QStringLiteral(" Formulare anpassen..."));
            QVERIFY(w->frameGeometry().width() <= 1366 && w->frameGeometry().height() <= 768);
            QVERIFY(w->screen()->availableGeometry().contains(w->geometry()));
            const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                w->findChild<QRadioButton *>("rbStartNr")->setChecked(true);
                w->findChild<QLineEdit *>("edStartNrVon")->setText("10");
                QDir().mkpath(dir);
                w->grab().save(QDir(dir).filePath("dialog_frmPrintWettkampfkarten.png"));
            }
        });
        QVERIFY(!p.printed);
    }

    // " Formulare anpassen...": a refused administrator password opens nothing; accepted, the
    // chooser opens on the card templates' folder.
    void formulareAnpassen()
    {
        Prog->PWAdmin = QStringLiteral("admin");
        for (const char *typed : {"falsch", "admin"}) {
            ui->answer(QString::fromLatin1(typed));
            QString root;
            TfrmPrintWettkampfkarten dlg;
            if (QLatin1String(typed) == QLatin1String("admin"))
                ModalDriver::when(QStringLiteral("frmVLFormularAuswahlFR"), [&root](QWidget *w) {
                    root = static_cast<TfrmVLFormularAuswahlFR *>(w)->RootDir;
                    static_cast<QDialog *>(w)->reject();
                });
            dlg.FormulareAnpassen();
            QCOMPARE(QDir::cleanPath(root),
                     QLatin1String(typed) == QLatin1String("admin") ? QDir::cleanPath(
                         Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung"))
                                                                    : QString());
        }
    }
};

PISTO_TEST_MAIN(TestPrintWettkampfkarten)
#include "test_printwettkampfkarten.moc"
