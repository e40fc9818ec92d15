// The small windows of the frame as the frame object opens them: the about box's link, the
// three password prompts ended every way they can end, and the information box with its
// caption, keys, print and a missing text; a picture of each.

#include "frame/VLProg.h"
#include "frame/VLPInfo.h"
#include "frame/VLRTFMessageWPT.h"
#include "frame/VLUtils.h"
#include "platform/os/Shell.h"
#include "support/FrameFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/PrintQueues.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

enum Prompt { Kennwort, Datenbank, NeuesKennwort };

// The prompt as the frame object opens it; what it answered.
QString openPrompt(Prompt prompt)
{
    switch (prompt) {
    case Kennwort:
        return Prog->VLGetKennwort(QStringLiteral("Programmkennwort"),
                                   QStringLiteral("Bitte geben Sie das Kennwort der Schule ein."));
    case Datenbank:
        Prog->SetDataBase(QString());
        Prog->SetAFileName(QStringLiteral("/daten/Sportfest 2024/"));
        return Prog->GetDBPassword(QStringLiteral("nicht gezeigt"));
    case NeuesKennwort:
        return Prog->KennwortChange(QStringLiteral("Sportfest 2024"),
                                    QStringLiteral("Datenbankkennwort ändern"));
    }
    return QString();
}

} // namespace

class TestFrameDialogs : public QObject {
    Q_OBJECT
    testsupport::FrameFixture *m_fx = nullptr;

private Q_SLOTS:
    // Runs before every test function and every data row, so each case starts from a new fixture
    // and the frame object it sets up.
    void init() { m_fx = new testsupport::FrameFixture; }
    // The shell handler is removed before the fixture is deleted, so no later test calls into the
    // lambda of aboutBoxLink after the list it captured has gone. The last check fails the test if
    // any ModalDriver still has steps it never ran.
    void cleanup()
    {
        os::setShellHandler(nullptr);
        delete m_fx;
        QVERIFY(ModalDriver::allDone());
    }

    // The link turns red and opens the maker's site; the hand shows over it only.
    void aboutBoxLink()
    {
        // Every URL handed to the shell is collected here instead of being opened. Returning true
        // reports the opening as successful.
        QList<QUrl> opened;
        os::setShellHandler([&opened](const QUrl &u) {
            opened << u;
            return true;
        });
        Prog->PPortableVersion = true;
        QString style;
        ModalDriver drv;
        // The lambda runs once the modal about box is up. These steps are queued before
        // ShowProgInfo, which blocks until the box is closed.
        drv.inspect([&](QWidget *w) {
               auto *link = child<QLabel>(w, QStringLiteral("lbInternet"));
               QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
               QCOMPARE(child<QLabel>(w, QStringLiteral("lbVersion"))->cursor().shape(),
                        Qt::ArrowCursor);
               QCOMPARE(child<QLabel>(w, QStringLiteral("lbMaker"))->text(),
                        QStringLiteral("Velka Software"));
               QCOMPARE(child<QPushButton>(w, QStringLiteral("btnOK"))->toolTip(),
                        QStringLiteral("Fenster schließen"));
               QVERIFY(testsupport::sizeOnScreen(w, QStringLiteral("about-box")).isValid());
               // The click should both restyle the link and call the shell handler. The style
               // sheet is read straight after, while the box is still open.
               QTest::mouseClick(link, Qt::LeftButton);
               style = link->styleSheet();
           })
            .press(QStringLiteral("btnOK"));
        // Returns only after the queued steps have pressed OK and the box has closed.
        Prog->ShowProgInfo(QString());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(style.contains(QLatin1String("color: red")));
        // Exactly one URL is expected: the https address of the web host with a trailing slash. A
        // second call or any other path makes the lists unequal.
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://") + TVLProg::WebHost()
                                           + QLatin1Char('/'))}));
    }

    void passwordPrompts_data()
    {
        // Each row gives the prompt, how it is ended and what the frame method must answer.
        // Endings starting with "btn" name a button to press. "enter", "escape", "close" and
        // "mismatch" are handled by their own branches in passwordPrompts.
        QTest::addColumn<int>("prompt");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Kennwort, OK") << int(Kennwort) << "btnOK"
                                      << "Geheim1";
        QTest::newRow("Kennwort, Enter") << int(Kennwort) << "enter"
                                         << "Geheim1";
        // Any ending that cancels, whether Escape, Abbrechen or the close box, must answer an
        // empty string rather than the typed text.
        QTest::newRow("Kennwort, Escape") << int(Kennwort) << "escape"
                                          << "";
        QTest::newRow("Kennwort, Schließfeld") << int(Kennwort) << "close"
                                               << "";
        QTest::newRow("Datenbank, Weiter") << int(Datenbank) << "btnWeiter"
                                           << "Geheim1";
        QTest::newRow("Datenbank, Enter") << int(Datenbank) << "enter"
                                          << "Geheim1";
        QTest::newRow("Datenbank, Abbrechen") << int(Datenbank) << "btnAbbrechen"
                                              << "";
        QTest::newRow("Datenbank, Schließfeld") << int(Datenbank) << "close"
                                                << "";
        QTest::newRow("neues Kennwort, Speichern") << int(NeuesKennwort) << "btnSpeichern"
                                                   << "Geheim1";
        QTest::newRow("neues Kennwort, Abbrechen") << int(NeuesKennwort) << "btnAbbrechen"
                                                   << "";
        QTest::newRow("neues Kennwort, Schließfeld") << int(NeuesKennwort) << "close"
                                                     << "";
        // Enter with the two entries different presses nothing.
        QTest::newRow("neues Kennwort, ungleich") << int(NeuesKennwort) << "mismatch"
                                                  << "";
    }
    void passwordPrompts()
    {
        QFETCH(int, prompt);
        QFETCH(QString, ending);
        QFETCH(QString, expected);
        // Indexed by the Prompt value. Kennwort uses ePW, and the other two prompts use
        // edPassword.
        const char *fieldNames[] = {"ePW", "edPassword", "edPassword"};
        const QString field = QString::fromLatin1(fieldNames[prompt]);
        // Label texts and the group title are copied here while the dialog is open, because the
        // widgets are gone once openPrompt returns. They are compared only after it returns.
        QMap<QString, QString> seen;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
            // The entry field has the focus and hides what is typed.
            auto *ed = child<QLineEdit>(w, field);
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(ed));
            QCOMPARE(ed->echoMode(), QLineEdit::Password);
            // The list covers the labels of all three prompts. findChild gives null for those the
            // current prompt lacks, so they are skipped, and seen.value later yields an empty
            // string for them.
            for (const char *name :
                 {"lbTitel", "lbText", "lbHeading", "lbInfo", "lbTitle", "lbDataBase"})
                if (auto *l = w->findChild<QLabel *>(QString::fromLatin1(name)))
                    seen.insert(QString::fromLatin1(name), l->text());
            // Only the first group box found is recorded, under the key "group".
            if (auto *group = w->findChild<QGroupBox *>())
                seen.insert(QStringLiteral("group"), group->title());
            QTest::keyClicks(ed, QStringLiteral("Geheim1"));
            // The new-password prompt has a repeat field. The "mismatch" row types a different
            // value there, so its Enter is refused.
            if (prompt == NeuesKennwort)
                QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("edPasswordWDH")),
                                 ending == QLatin1String("mismatch") ? QStringLiteral("Geheim2")
                                                                     : QStringLiteral("Geheim1"));
            // Only rows ending with a confirming button take a picture, one per prompt: OK, Weiter
            // and Speichern. For example, Datenbank has value 1, so its picture is "password-2".
            if (ending.startsWith(QLatin1String("btn")) && ending != QLatin1String("btnAbbrechen"))
                QVERIFY(testsupport::sizeOnScreen(w, QStringLiteral("password-%1").arg(prompt + 1))
                            .isValid());
        });
        // The ending is queued as a second step after the inspection, all before openPrompt opens
        // the dialog.
        if (ending == QLatin1String("close")) {
            drv.close();
        } else if (ending == QLatin1String("escape")) {
            // Escape goes to the focused widget, which the inspection has checked is the password
            // field.
            drv.inspect([](QWidget *w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); });
        } else if (ending == QLatin1String("enter") || ending == QLatin1String("mismatch")) {
            drv.inspect([ending](QWidget *w) {
                QTest::keyClick(w->focusWidget(), Qt::Key_Return);
                // Still open after a refused Enter: cancelled by the close box.
                if (ending == QLatin1String("mismatch")) {
                    // After the refused Enter the dialog must still be visible. Closing it through
                    // the window then counts as a cancel, so the row expects an empty answer.
                    QVERIFY(w->isVisible());
                    w->close();
                }
            });
        } else {
            drv.press(ending);
        }
        // openPrompt blocks while the driver works through the queued steps. The result is
        // compared before the driver's own success is checked.
        QCOMPARE(openPrompt(Prompt(prompt)), expected);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        switch (prompt) {
        case Kennwort:
            QCOMPARE(drv.lastTitle(), QStringLiteral("Bitte Kennwort eingeben"));
            QCOMPARE(seen.value("lbTitel"), QStringLiteral("Programmkennwort"));
            QCOMPARE(seen.value("lbText"),
                     QStringLiteral("Bitte geben Sie das Kennwort der Schule ein."));
            break;
        case Datenbank:
            // The database prompt's caption is the bare program name, while the new-password
            // prompt puts a space before it.
            QCOMPARE(drv.lastTitle(), Prog->PName);
            QCOMPARE(seen.value("lbHeading"), QStringLiteral("Datenbankkennwort"));
            QCOMPARE(seen.value("group"), QStringLiteral(" Datenbank öffnen "));
            QCOMPARE(
                seen.value("lbInfo"),
                QStringLiteral("Bitte geben Sie zum Öffnen der Datenbank das \"Datenbankkennwort\" "
                               "ein, das zum Schutz der Daten vergeben wurde."));
            // The label shows the last folder of the file name set in openPrompt, without the
            // trailing slash.
            QCOMPARE(seen.value("lbDataBase"), QStringLiteral("Datenbank: Sportfest 2024"));
            break;
        case NeuesKennwort:
            QCOMPARE(drv.lastTitle(), QStringLiteral(" ") + Prog->PName);
            QCOMPARE(seen.value("lbTitle"), QStringLiteral("Datenbankkennwort ändern"));
            QCOMPARE(seen.value("lbDataBase"), QStringLiteral("Sportfest 2024"));
            QCOMPARE(seen.value("group"), QStringLiteral(" Kennwort ändern "));
            break;
        }
    }

    void informationBox_data()
    {
        // The columns are the title passed to execute, how the box is ended, the window caption
        // expected, and what execute must return.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("result");
        const QString name = QStringLiteral("VLK Pistomatikum");
        // The caption is the program name, " - " and the title as given. The leading space of "
        // Hilfe" therefore yields two spaces, and an empty title falls back to " Hinweis".
        QTest::newRow("Schließen") << " Hilfe"
                                   << "btClose" << name + " -  Hilfe" << true;
        QTest::newRow("Escape") << " Hilfe"
                                << "escape" << name + " -  Hilfe" << true;
        // Closing through the window frame makes execute return false. The close button and Escape
        // both return true.
        QTest::newRow("Schließfeld") << " Hilfe"
                                     << "close" << name + " -  Hilfe" << false;
        QTest::newRow("ohne Titel") << ""
                                    << "btClose" << name + " -  Hinweis" << true;
    }
    void informationBox()
    {
        QFETCH(QString, title);
        QFETCH(QString, ending);
        QFETCH(QString, caption);
        QFETCH(bool, result);
        // The expected captions are built from this name, so the fixture's name is checked first.
        QCOMPARE(Prog->PName, QStringLiteral("VLK Pistomatikum"));
        QString text;
        bool readOnly = false;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
            auto *viewer = child<QTextBrowser>(w, QStringLiteral("wpt1"));
            text = viewer->toPlainText();
            // Counted as read-only only if the viewer refuses editing and also allows no text
            // interaction at all.
            readOnly =
                viewer->isReadOnly() && viewer->textInteractionFlags() == Qt::NoTextInteraction;
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(viewer));
            QCOMPARE(child<QPushButton>(w, QStringLiteral("btPrint"))->toolTip(),
                     QStringLiteral("Hilfethema drucken"));
            QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
            // Only the first row, closed by the button and with a title, takes a picture.
            if (ending == QLatin1String("btClose") && !title.isEmpty())
                QVERIFY(testsupport::sizeOnScreen(w, QStringLiteral("information-box")).isValid());
            // Escape is sent to the viewer, which holds the focus. No further step is queued for
            // this ending.
            if (ending == QLatin1String("escape"))
                QTest::keyClick(viewer, Qt::Key_Escape);
        });
        if (ending == QLatin1String("close"))
            drv.close();
        else if (ending != QLatin1String("escape"))
            drv.press(ending);
        // The box is built directly rather than through ShowRTFMessage, so its viewer can still be
        // examined after execute returns.
        TfrmVLRTFMessageWPT box;
        QCOMPARE(box.execute(QStringLiteral("HLP_Testhilfe"), title), result);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(drv.lastTitle(), caption);
        QVERIFY(
            text.startsWith(QStringLiteral("Textbausteine\nEin Textbaustein ist ein kurzer Text")));
        QVERIFY(readOnly);
        // Closed, the viewer holds nothing any more.
        QVERIFY(box.wpt1->document()->isEmpty());
    }

    void informationBoxPrints()
    {
        // An accepting queue lets the job through, and the dialog answer below sends it to a PDF
        // file in the temporary directory.
        testsupport::PrintQueues queues(testsupport::PrintQueues::Queue::Accepting);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("Hilfe.pdf"));
        bool printed = false;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               // Prepares the answer to the print dialog that Drucken opens, naming out as the
               // target file.
               testsupport::answerPrintDialog(w, out);
               // Drucken is called on the box while it is still modal. Its return value says
               // whether printing succeeded.
               printed = static_cast<TfrmVLRTFMessageWPT *>(w)->Drucken();
           })
            .press(QStringLiteral("btClose"));
        ShowRTFMessage(QStringLiteral("HLP_Testhilfe"), QStringLiteral(" Hilfe"));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(printed);
        QProcess text;
        // With "-" as its second argument, pdftotext writes the extracted text to standard output.
        // The test needs that tool to be installed.
        text.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Änderungen speichert das Programm sofort.")));
    }

    // The information box prints through the same checks as every report: a queue that takes
    // no jobs, no printer at all, or a print service that does not answer, is said instead of
    // looking printed.
    void informationBoxSaysWhatTheQueueDid_data()
    {
        using Queue = testsupport::PrintQueues::Queue;
        // The columns are the simulated print system's state, the kind of output ScriptedUi must
        // have recorded ("task" or "message"), the start of its instruction, and whether the print
        // dialog appeared.
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("dialog");
        // A refusing queue and a service that stops while sending both come after the print
        // dialog. With no printer, or with the service down, the message appears instead of any
        // dialog.
        QTest::newRow("refusing") << Queue::Refusing << "task"
                                  << "Der Drucker nimmt keine Druckaufträge an" << true;
        QTest::newRow("no printer") << Queue::None << "message"
                                    << "Es ist kein Drucker eingerichtet. " << false;
        QTest::newRow("service down") << Queue::Down << "message"
                                      << "Der Druckdienst des Systems antwortet nicht. " << false;
        QTest::newRow("service stops while sending") << Queue::DownOnSend << "task"
                                                     << "Der Druckdienst antwortet nicht" << true;
    }
    void informationBoxSaysWhatTheQueueDid()
    {
        QFETCH(testsupport::PrintQueues::Queue, queue);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(bool, dialog);
        // Records what the frame shows. ui.last(kind) later gives the most recent item of that
        // kind, or null.
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(queue);
        QTemporaryDir dir;
        // Starts as true, so the check below fails both when Drucken reports success and when
        // Drucken never ran.
        bool printed = true;
        // Set by answerPrintDialog during the inspection. It is dereferenced only after
        // drv.finished() has confirmed that the inspection ran.
        std::shared_ptr<bool> sawDialog;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               sawDialog =
                   testsupport::answerPrintDialog(w, dir.filePath(QStringLiteral("Hilfe.pdf")));
               printed = static_cast<TfrmVLRTFMessageWPT *>(w)->Drucken();
           })
            .press(QStringLiteral("btClose"));
        ShowRTFMessage(QStringLiteral("HLP_Testhilfe"), QStringLiteral(" Hilfe"));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(!printed);
        QCOMPARE(*sawDialog, dialog);
        // In every row, no job may reach the queue.
        QVERIFY(!queues.received());
        const auto *shown = ui.last(kind);
        QVERIFY(shown);
        // Only the start of the instruction is compared. On failure, the full text is printed.
        QVERIFY2(shown->instruction.startsWith(said), qPrintable(shown->instruction));
    }

    void missingTextIsAnError()
    {
        bool shown = false;
        // Any modal widget that is active when the timer fires after 200 ms is recorded and
        // closed. A missing text must end in an error before any box is opened.
        QTimer::singleShot(200, [&shown] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown = true;
                w->close();
            }
        });
        // A text name that does not exist must throw EVLError out of ShowRTFMessage.
        QVERIFY_THROWS_EXCEPTION(
            EVLError, ShowRTFMessage(QStringLiteral("RFT_GibtEsNicht"), QStringLiteral(" Hilfe")));
        // Waiting past the timer lets it fire, so the false result proves that no modal window was
        // open when it ran.
        QTest::qWait(300);
        QVERIFY(!shown);
    }
};

PISTO_TEST_MAIN(TestFrameDialogs)
#include "test_framedialogs.moc"
