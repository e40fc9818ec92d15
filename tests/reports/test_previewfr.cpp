/*
 * Drives the print preview window end to end. Templates are built in code as Documents, saved into
 * a temporary folder, filled from an in-memory table or a database query and prepared; the
 * window's status bar, page menu, click editing, PDF export and printing are then checked.
 * Questions, dialogs, notices and beeps go through a ScriptedUi that records each call and hands
 * back answers queued before the click. PrintQueues, PrintServer, SmallDisk and a replaceable
 * shell handler take the place of the system. Global state such as PrintState.ShowClassHeader,
 * Prog and the shell handler is set and put back around each test.
 */
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Folders.h"
#include "platform/os/Shell.h"
#include "platform/report/Designer.h"
#include "platform/report/Preview.h"
#include "reports/FREditTextfeld.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/ReportVariables.h"
#include "support/FailingWriter.h"
#include "support/PrintQueues.h"
#include "support/PrintServer.h"
#include "support/ReportItems.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace report;

namespace {
// Reorders the arguments of testsupport::textItem to name, content, position; width and height
// default to 60 by 6.
Item text(const QString &name, const QString &content, double x, double y, double w = 60,
          double h = 6)
{
    return testsupport::textItem(name, x, y, w, h, content);
}

// A list whose data band fills a page per row, a page header with Memo12 and a class header.
Document listTemplate(double rowHeight = 250)
{
    // The default rowHeight of 250 makes each row take a page, so rows(3) gives three pages; tests
    // that need every row on one page pass 20.
    Document d = Document::createDefault();
    Band head;
    head.kind = BandKind::PageHeader;
    head.name = QStringLiteral("PageHeader1");
    head.height = 12;
    head.items.push_back(
        text(QStringLiteral("Memo12"), QStringLiteral("Meldeliste\r\nSportfest"), 10, 1, 80, 10));
    Band group;
    group.kind = BandKind::GroupHeader;
    group.name = QStringLiteral("HeaderWettkampfklasse");
    // Groups rows by class; tests look this band up by its name to see whether ShowClassHeader
    // reached it.
    group.condition = QStringLiteral("[Teilnehmer.Wettkampfklasse]");
    group.height = 6;
    Item klasse = text(QStringLiteral("Memo3"), QString(), 0, 0);
    klasse.field = QStringLiteral("Klasse");
    group.items.push_back(klasse);
    Band data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Teilnehmer");
    data.height = rowHeight;
    Item name = text(QStringLiteral("Memo2"), QString(), 0, 0);
    name.field = QStringLiteral("Name");
    data.items.push_back(name);
    // The band order is page header, group header, master data, and tests depend on it: pop_back
    // removes the data band and erase(begin() + 1) removes the group header.
    d.pages[0].bands = {head, group, data};
    return d;
}

std::unique_ptr<TableSource> rows(int n)
{
    // The columns match the fields bound in listTemplate. Rows are numbered from 1 ("Läufer 1",
    // "Läufer 2", …) and all share class M12, so a single group header covers them.
    auto t = std::make_unique<TableSource>(
        QStringList{QStringLiteral("Name"), QStringLiteral("Klasse")});
    for (int i = 0; i < n; ++i)
        t->addRow({QStringLiteral("Läufer %1").arg(i + 1), QStringLiteral("M12")});
    return t;
}

// The centre of an item of the first page in the preview's viewport.
QPoint itemPoint(Preview *pv, const QString &name)
{
    // Scales the item's centre from page units to pixels with z = page rectangle width over page
    // width in millimetres. With Memo12 centred at (50, 6) and a 210 mm page shown 840 px wide, z
    // is 4, so the point lies 200, 24 px from the page's top-left. Returns (-1, -1) when no item
    // has the name, which the tests' viewport-contains check then rejects.
    const PreparedPage &page = pv->report().pages.at(std::size_t(pv->currentPage()));
    for (const PreparedItem &it : page.items)
        if (it.name == name) {
            const QRect pr = pv->pageRect(pv->currentPage());
            const double z = pr.width() / page.sizeMm.width();
            return (QPointF(pr.topLeft()) + it.rect.center() * z).toPoint();
        }
    return QPoint(-1, -1);
}

QString itemText(const PreparedReport &r, int page, const QString &name)
{
    // Returns the placeholder "<fehlt>" when the page has no item of that name, so a test can tell
    // an item of a hidden band from one with empty text.
    for (const PreparedItem &it : r.pages.at(std::size_t(page)).items)
        if (it.name == name)
            return it.text;
    return QStringLiteral("<fehlt>");
}
} // namespace

class TestPreviewFR : public QObject {
    Q_OBJECT
private:
    // One temporary folder for the whole run; writeTemplate deletes an older file of the same name
    // first, so tests reuse names such as Meldeliste.fr3.
    QTemporaryDir m_dir;
    std::unique_ptr<TVLProg> m_prog;
    // Holds ShowClassHeader as found before any test changes it; classHeaderIsOffAtStart checks
    // this value.
    bool m_classHeaderAtStart = true;

    QString writeTemplate(const Document &d, const QString &name = QStringLiteral("Meldeliste.fr3"))
    {
        const QString f = m_dir.filePath(name);
        // Removed first so that save never meets an older file of that name.
        QFile::remove(f);
        d.save(f);
        return f;
    }

    // A three-page list in the preview, saved with "PDF" under the name the save dialog is
    // answered with; whether the window stayed open.
    bool savePdf(testsupport::ScriptedUi &ui, const QString &pdf)
    {
        const QString file = writeTemplate(listTemplate());
        auto data = rows(3);
        TfrmPreviewFR w;
        // A template that fails to prepare counts as true, the same answer as a window that stayed
        // open.
        if (!w.prepareRows(file, QString(), data.get()))
            return true;
        w.show();
        // The file name is queued before the click, because the save dialog takes its answer from
        // the ScriptedUi queue while btnPDF's handler runs.
        ui.answer(pdf);
        w.btnPDF->click();
        // Still visible means the save did not complete: callers expect true for each failing
        // place and false once the PDF is written.
        return w.isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_classHeaderAtStart = PrintState.ShowClassHeader; // before init() sets it for each test
        // Prog is the global program object the preview reads, for instance PName for the PDF's
        // Creator and for task titles; it points into m_prog for the whole run and is cleared in
        // cleanupTestCase.
        m_prog = std::make_unique<TVLProg>();
        Prog = m_prog.get();
    }
    void cleanupTestCase() { Prog = nullptr; }
    // Each test starts with the class header on; classHeaderFollowsTheSwitch then sets it to its
    // data value.
    void init() { PrintState.ShowClassHeader = true; }

    void freshWindow()
    {
        // Before anything is prepared, the window shows the plain form kind faFormular and the
        // bare panel texts "Seite" and "Formular".
        TfrmPreviewFR w;
        QCOMPARE(w.windowTitle(), QStringLiteral(" Druckvorschau"));
        QCOMPARE(w.FormularArt, faFormular);
        QCOMPARE(w.pnSeite->text(), QStringLiteral("Seite"));
        QCOMPARE(w.pnFormular->text(), QStringLiteral("Formular"));
        QCOMPARE(w.pnSeite->width(), 110);
        QCOMPARE(w.minimumSize(), QSize(550, 300));
        QCOMPARE(w.btnSchliessen->toolTip(), QStringLiteral("Fenster schließen [ESC]"));
        QCOMPARE(w.btnDrucken->toolTip(), QStringLiteral("Formular drucken"));
        QCOMPARE(w.btnPDF->toolTip(), QStringLiteral("Formular als PDF-Datei speichern"));
        QVERIFY(w.btnEdit->isCheckable());
        QCOMPARE(w.miDeletePage->text(), QStringLiteral("aktuelle Seite löschen"));
    }

    void statusBarAndPageMenu_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("menu");
        QTest::newRow("eine Seite") << 1 << QStringLiteral(" 1  Seite") << false;
        QTest::newRow("drei Seiten") << 3 << QStringLiteral(" 3  Seiten") << true;
    }
    void statusBarAndPageMenu()
    {
        QFETCH(int, rowCount);
        QFETCH(QString, pages);
        QFETCH(bool, menu);
        testsupport::ScriptedUi ui;
        const QString file = writeTemplate(listTemplate());
        auto data = rows(rowCount);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        // A master-data band named Teilnehmer makes the form a list, and AMasterData then points
        // at that band.
        QCOMPARE(w.FormularArt, faSchuelerliste);
        QVERIFY(w.AMasterData);
        QCOMPARE(w.AMasterData->name, QStringLiteral("Teilnehmer"));
        QCOMPARE(w.pnSeite->text(), pages);
        QCOMPARE(w.pnFormular->text(), QStringLiteral("Formular:  Meldeliste.fr3"));
        // Deleting a page is offered only when there is more than one page.
        QCOMPARE(w.miDeletePage->isEnabled(), menu);
        // The frame around the current page is navy for a single page and red once there are
        // several.
        QCOMPARE(w.frxPreview1->currentFrameColor(),
                 rowCount == 1 ? QColor(0, 0, 128) : QColor(Qt::red));
        // Screenshots are taken only when the environment variable names a folder, and only in the
        // several-page case.
        const QString shots = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!shots.isEmpty() && rowCount > 1) {
            w.resize(900, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.btnZoomSeite->click();
            w.grab().save(QDir(shots).filePath(QStringLiteral("preview-pages.png")));
        }
        // DeleteCurrentPage reports whether a page went; with one page it returns false and the
        // count stays at 1.
        QCOMPARE(w.DeleteCurrentPage(), menu);
        // Deleting pages down to one disables the entry again.
        while (w.frxPreview1->pageCount() > 1)
            w.miDeletePage->trigger();
        QCOMPARE(w.pnSeite->text(), QStringLiteral(" 1  Seite"));
        QVERIFY(!w.miDeletePage->isEnabled());
        QVERIFY(!w.DeleteCurrentPage());
        QCOMPARE(w.frxPreview1->pageCount(), 1);
    }

    void templateWithoutParticipantBand()
    {
        testsupport::ScriptedUi ui;
        Document d = listTemplate();
        // Dropping the data band leaves no Teilnehmer band, so the form stays faFormular and four
        // rows still give one page.
        d.pages[0].bands.pop_back();
        const QString file = writeTemplate(d, QStringLiteral("Urkunde.fr3"));
        auto data = rows(4);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        QCOMPARE(w.FormularArt, faFormular);
        QVERIFY(!w.AMasterData);
        QCOMPARE(w.pnSeite->text(), QStringLiteral(" 1  Seite"));
        QCOMPARE(w.pnFormular->text(), QStringLiteral("Formular:  Urkunde.fr3"));
    }

    void participantObjectOfWrongKind()
    {
        testsupport::ScriptedUi ui;
        Document d = listTemplate();
        d.pages[0].bands.pop_back();
        // An item named Teilnehmer, where a band of that name is expected, makes prepareRows throw
        // ReportError. The override cursor set during preparation must still be restored.
        d.pages[0].bands[0].items[0].name = QStringLiteral("Teilnehmer");
        const QString file = writeTemplate(d, QStringLiteral("Falsch.fr3"));
        TfrmPreviewFR w;
        QVERIFY_THROWS_EXCEPTION(ReportError, w.prepareRows(file, QString(), nullptr));
        QCOMPARE(QApplication::overrideCursor(), nullptr); // the cursor is back
    }

    void missingFileAndResource()
    {
        testsupport::ScriptedUi ui;
        TfrmPreviewFR w;
        const QString missing = m_dir.filePath(QStringLiteral("gibtsnicht.fr3"));
        // No file and no resource name: nothing happens, nothing is said.
        QVERIFY(!w.prepareRows(missing, QString(), nullptr));
        // execute with the same missing file shows no window and makes no UI call.
        w.execute(QStringLiteral("Formular "), missing, QString(), nullptr);
        QVERIFY(!w.isVisible());
        QVERIFY(ui.calls.isEmpty());
        // An unknown resource is an error for the caller.
        QVERIFY_THROWS_EXCEPTION(
            ReportError, w.prepareRows(missing, QStringLiteral("FR3_GibtEsNicht"), nullptr));
    }

    void builtInTemplateWhenTheFileIsMissing()
    {
        testsupport::ScriptedUi ui;
        TfrmPreviewFR w;
        const QString missing = m_dir.filePath(QStringLiteral("Formulare/Meldeliste.fr3"));
        // The file does not exist, so the built-in FR3_Meldeliste template is used; the panel
        // still names the file. The beep matches the one any template with the
        // HeaderWettkampfklasse band gives (see classHeaderFollowsTheSwitch).
        QVERIFY(w.prepareRows(missing, QStringLiteral("FR3_Meldeliste"), rows(2).get()));
        QCOMPARE(w.FormularArt, faSchuelerliste);
        QCOMPARE(w.pnFormular->text(), QStringLiteral("Formular:  Meldeliste.fr3"));
        // Two rows fit on one page of the built-in template, unlike listTemplate's page-per-row
        // data band.
        QCOMPARE(w.pnSeite->text(), QStringLiteral(" 1  Seite"));
        QVERIFY(w.frxReport1.findBand(QStringLiteral("HeaderWettkampfklasse")));
        QCOMPARE(ui.callsOf(QStringLiteral("beep")).size(), 1);
    }

    void databaseRowsAreBound()
    {
        testsupport::ScriptedUi ui;
        db::Connection c;
        // A real database file in the temporary folder. The query is opened before prepareReport,
        // which keeps it as FTable and builds frxDBDataset1 over it.
        c.open(m_dir.filePath(QStringLiteral("rows.db")));
        db::Query q(&c);
        q.setSQL(QStringLiteral("CREATE TABLE t (Name TEXT, Klasse TEXT)"));
        q.ExecSQL();
        q.setSQL(QStringLiteral("INSERT INTO t VALUES ('Adler', 'M10'), ('Berger', 'M11')"));
        q.ExecSQL();
        q.setSQL(QStringLiteral("SELECT * FROM t ORDER BY Name"));
        q.Open();
        // Row height 20 keeps both rows on page 0. Memo2's texts are collected there in query
        // order, and ORDER BY Name gives Adler, then Berger.
        const QString file = writeTemplate(listTemplate(20), QStringLiteral("Datenbank.fr3"));
        TfrmPreviewFR w;
        QVERIFY(w.prepareReport(file, QString(), &q));
        QCOMPARE(w.FTable, &q);
        QVERIFY(w.frxDBDataset1);
        QCOMPARE(w.FormularArt, faSchuelerliste);
        QStringList names;
        for (const PreparedItem &it : w.frxPreview1->report().pages[0].items)
            if (it.name == QLatin1String("Memo2"))
                names << it.text;
        QCOMPARE(names, (QStringList{QStringLiteral("Adler"), QStringLiteral("Berger")}));
    }

    // Only the print jobs that want the class header switch it on.
    void classHeaderIsOffAtStart() { QVERIFY(!m_classHeaderAtStart); }

    void classHeaderFollowsTheSwitch_data()
    {
        QTest::addColumn<bool>("show");
        QTest::newRow("an") << true;
        QTest::newRow("aus") << false;
    }
    void classHeaderFollowsTheSwitch()
    {
        QFETCH(bool, show);
        testsupport::ScriptedUi ui;
        // The switch is read during prepareRows. With it off, the group header band is hidden, so
        // its Memo3 is absent from page 0 and itemText returns the placeholder.
        PrintState.ShowClassHeader = show;
        const QString file = writeTemplate(listTemplate(20));
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        QCOMPARE(w.frxReport1.findBand(QStringLiteral("HeaderWettkampfklasse"))->visible, show);
        // One beep whichever way the switch stands; the second half shows the beep comes only from
        // the template having the HeaderWettkampfklasse band.
        QCOMPARE(ui.callsOf(QStringLiteral("beep")).size(), 1);
        QCOMPARE(itemText(w.frxPreview1->report(), 0, QStringLiteral("Memo3")),
                 show ? QStringLiteral("M12") : QStringLiteral("<fehlt>"));
        // No beep for a template without that group header.
        ui.clear();
        Document d = listTemplate(20);
        // Removing element 1 drops the group header and keeps the page header and the data band.
        d.pages[0].bands.erase(d.pages[0].bands.begin() + 1);
        TfrmPreviewFR w2;
        // The same rows object is prepared again into a second window.
        QVERIFY(w2.prepareRows(writeTemplate(d, QStringLiteral("OhneKlasse.fr3")), QString(),
                               data.get()));
        QVERIFY(ui.callsOf(QStringLiteral("beep")).isEmpty());
    }

    void ctrlClickEditsText()
    {
        testsupport::ScriptedUi ui;
        const QString file = writeTemplate(listTemplate());
        // The template's bytes before any edit, compared at the end to show that edits stay in the
        // prepared report.
        const QByteArray before = [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto data = rows(1);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Preview *pv = w.frxPreview1;
        // The click point must lie inside the visible viewport, or the clicks below would miss
        // Memo12.
        const QPoint at = itemPoint(pv, QStringLiteral("Memo12"));
        QVERIFY(pv->viewport()->rect().contains(at));

        QString title, memo;
        int dialogs = 0;
        // Queues a handler for the next edit dialog. It runs from a zero-delay timer inside the
        // dialog's modal loop, records title and memo, then cancels on a null text or writes the
        // new text and presses OK. If no edit dialog is modal when it fires, it does nothing,
        // which is how the no-dialog cases show up as dialogs staying 0.
        auto answer = [&](const QString &newText) {
            QTimer::singleShot(0, &w, [&, newText] {
                auto *dlg = qobject_cast<TfrmFREditTextfeld *>(QApplication::activeModalWidget());
                if (!dlg)
                    return;
                ++dialogs;
                title = dlg->lbTitle->text();
                memo = dlg->eMemo->toPlainText();
                if (newText.isNull()) {
                    dlg->btnAbbrechen->click();
                } else {
                    dlg->eMemo->setPlainText(newText);
                    dlg->btnOK->click();
                }
            });
        };
        // Ctrl and Shift together: no dialog.
        answer(QString());
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                          at);
        // Lets the queued timer run, so a dialog would have been counted had one opened.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs, 0);
        // A plain click: no dialog either.
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs, 0);

        answer(QStringLiteral("Startliste Sportfest"));
        // mouseClick returns only after the modal edit dialog closed, so dialogs is already 1 on
        // the next line.
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QCOMPARE(dialogs, 1);
        QCOMPARE(title, QStringLiteral("Textfeld:  M12"));
        QCOMPARE(memo, QStringLiteral("MeldelisteSportfest"));
        // The new text replaces the item's text on the prepared page and marks the report
        // modified, while the template file keeps its bytes.
        QCOMPARE(itemText(pv->report(), 0, QStringLiteral("Memo12")),
                 QStringLiteral("Startliste Sportfest"));
        QVERIFY(pv->report().modified);
        // The template file is not touched.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // With the editing toggle down a plain click edits, after the notice.
        answer(QString());
        // The null answer queued above is used by the dialog the later click opens: it cancels,
        // which is why Memo12 keeps the text set before.
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialogs, 1);
        // Pressing the toggle shows a task notice titled Druckvorschau; releasing it further down
        // adds no task.
        w.btnEdit->click();
        QVERIFY(w.btnEdit->isChecked());
        const auto *task = ui.last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->title, QStringLiteral("Druckvorschau"));
        QCOMPARE(task->instruction, QStringLiteral("Ausdruck anpassen"));
        QVERIFY(task->content.startsWith(
            QStringLiteral("<b>Der Bearbeitungsmodus wurde aktiviert.</b>")));
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialogs, 2);
        QCOMPARE(itemText(pv->report(), 0, QStringLiteral("Memo12")),
                 QStringLiteral("Startliste Sportfest"));
        // Releasing the toggle shows nothing.
        const int tasks = ui.callsOf(QStringLiteral("task")).size();
        w.btnEdit->click();
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), tasks);

        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w.grab().save(QDir(dir).filePath(QStringLiteral("preview.png")));
    }

    void checkBoxesOfAGroup()
    {
        testsupport::ScriptedUi ui;
        Document d = listTemplate(20);
        Band &data = d.pages[0].bands.back();
        // Two boxes on the data band sharing tag 3. The name's ninth character chooses the place
        // and state: CheckBox1 starts unchecked at x 100, CheckBox2 checked at x 120.
        for (const char *name : {"CheckBox1", "CheckBox2"}) {
            Item box;
            box.kind = ItemKind::CheckBox;
            box.name = QString::fromLatin1(name);
            box.x = name[8] == '1' ? 100 : 120;
            box.width = 5;
            box.height = 5;
            box.tag = 3;
            box.checked = name[8] == '2';
            data.items.push_back(box);
        }
        const QString file = writeTemplate(d, QStringLiteral("Kreuze.fr3"));
        auto data1 = rows(1);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data1.get()));
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Preview *pv = w.frxPreview1;
        auto checked = [pv](const QString &name) {
            for (const PreparedItem &it : pv->report().pages[0].items)
                if (it.name == name)
                    return it.checked;
            return false;
        };
        // A plain click on CheckBox1 checks it and clears CheckBox2, so boxes sharing a tag act as
        // one group; a second click leaves both unchecked.
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, {},
                          itemPoint(pv, QStringLiteral("CheckBox1")));
        QVERIFY(checked(QStringLiteral("CheckBox1")));
        QVERIFY(!checked(QStringLiteral("CheckBox2")));
        QTest::mouseClick(pv->viewport(), Qt::LeftButton, {},
                          itemPoint(pv, QStringLiteral("CheckBox1")));
        QVERIFY(!checked(QStringLiteral("CheckBox1")));
        QVERIFY(!checked(QStringLiteral("CheckBox2")));
        QVERIFY(pv->report().modified);
        QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty()); // no dialog for a check box
    }

    void pdfExport()
    {
        testsupport::ScriptedUi ui;
        QList<QUrl> opened;
        // Opening the saved file is replaced by recording its URL, so no viewer starts; the
        // handler is reset at the end.
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        const QString file = writeTemplate(listTemplate());
        auto data = rows(3);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();

        // Cancelled: the window stays.
        ui.answer(QVariant());
        w.btnPDF->click();
        QVERIFY(w.isVisible());
        const auto *save = ui.last(QStringLiteral("save"));
        QVERIFY(save);
        QCOMPARE(QFileInfo(save->instruction).fileName(), QStringLiteral("Formular.pdf"));
        QCOMPARE(save->content, QStringLiteral("PDF-Dateien (*.pdf)"));

        // A folder that does not exist: the message, and the window stays.
        ui.answer(m_dir.filePath(QStringLiteral("fehlt/Liste.pdf")));
        w.btnPDF->click();
        QVERIFY(w.isVisible());
        QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden."));
        // A name that is taken by a folder is not replaced.
        const QString folder = m_dir.filePath(QStringLiteral("Ordner.pdf"));
        QVERIFY(QDir().mkpath(folder));
        ui.answer(folder);
        w.btnPDF->click();
        QVERIFY(w.isVisible());
        // Two task messages so far, one for each failed save: the missing folder and the name
        // taken by a folder.
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 2);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(opened.isEmpty());

        const QString pdf = m_dir.filePath(QStringLiteral("Formular.pdf"));
        ui.answer(pdf);
        w.btnPDF->click();
        // A successful save closes the window as Accepted and hands the file to the shell handler
        // exactly once.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // The external pdfinfo tool reads the PDF's metadata: Creator must be the program name,
        // and the page count must match the three rows.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Creator:\\s+")
                                                  + QRegularExpression::escape(Prog->PName))),
                 qPrintable(meta));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
        os::setShellHandler(nullptr);
    }

    // A PDF that cannot be saved says why, with the warning icon; the window stays and an old file
    // of that name is left as it was.
    void pdfNotSavedSaysWhy_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing"
                                        << "Der Ordner ist nicht vorhanden.";
        QTest::newRow("name taken by a folder") << "folder"
                                                << "Unter diesem Namen gibt es einen Ordner.";
        QTest::newRow("write-protected folder") << "protected"
                                                << "Es fehlt die Berechtigung zum Schreiben.";
        QTest::newRow("full disk") << "full"
                                   << "Auf dem Datenträger ist nicht genug Platz.";
    }
    void pdfNotSavedSaysWhy()
    {
        QFETCH(QString, place);
        QFETCH(QString, reason);
        testsupport::ScriptedUi ui;
        QList<QUrl> opened;
        os::setShellHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        const auto shell = qScopeGuard([] { os::setShellHandler(nullptr); });
        QTemporaryDir dir;
        QString pdf = dir.filePath(QStringLiteral("Liste.pdf"));
        // Write protection and the small disk are held until the test ends. Immutable reports
        // through set whether it could protect the folder, and the row is skipped otherwise.
        std::unique_ptr<testsupport::Immutable> protect;
        std::unique_ptr<testsupport::SmallDisk> disk;
        if (place == u"missing") {
            pdf = dir.filePath(QStringLiteral("fehlt/Liste.pdf"));
        } else if (place == u"folder") {
            QVERIFY(QDir().mkpath(pdf));
        } else if (place == u"protected") {
            protect = std::make_unique<testsupport::Immutable>(dir.path());
            if (!protect->set)
                QSKIP("the folder cannot be write-protected here");
        } else {
            // A 256 KiB (262144 byte) disk at the folder's path, filled before the save so that
            // writing the PDF runs out of space.
            disk = std::make_unique<testsupport::SmallDisk>(256 * 1024, dir.path());
            if (!disk->valid())
                QSKIP(qPrintable(disk->whyNot()));
            disk->fill();
        }
        // savePdf returns true because the window stays open after the failure.
        QVERIFY(savePdf(ui, pdf));
        QVERIFY(opened.isEmpty());
        QVERIFY(ui.callsOf(QStringLiteral("message")).isEmpty());
        const QList<testsupport::UiCall> tasks = ui.callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.at(0).title, Prog->PName);
        QCOMPARE(tasks.at(0).instruction,
                 QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden."));
        QCOMPARE(tasks.at(0).icon, ui::Icon::Warning);
        // The content is the HTML-escaped sentence with the native path and the reason from the
        // data row.
        QCOMPARE(tasks.at(0).content,
                 QStringLiteral("Die Datei \"%1\" konnte nicht gespeichert werden. %2")
                     .arg(QDir::toNativeSeparators(pdf), reason)
                     .toHtmlEscaped());
        // The folder that took the name is still a folder; in every other row no file of that name
        // exists afterwards.
        QVERIFY(place != u"folder" || QFileInfo(pdf).isDir());
        QVERIFY(place == u"folder" || !QFileInfo::exists(pdf));
    }

    // A PDF the user saves over an older one keeps that file's mode; a new one gets the mode the
    // user's umask gives new files, as any program's would; also in the program's own data
    // folder, whose files the program keeps to the user alone.
    void savedPdfKeepsTheModeOfTheFileItReplaces_data()
    {
        QTest::addColumn<bool>("dataFolder");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("oldMode"); // -1: no file of that name yet
        QTest::addColumn<int>("mode");
        // A replaced file keeps its mode whatever the umask. A new one gets 0666 less the umask
        // bits, for example 0666 & ~027 = 0640 and 0666 & ~022 = 0644, in the data folder as
        // elsewhere.
        QTest::newRow("replaces 0644, umask 027") << false << 027 << 0644 << 0644;
        QTest::newRow("replaces 0664, umask 077") << false << 077 << 0664 << 0664;
        QTest::newRow("replaces 0600, umask 022") << false << 022 << 0600 << 0600;
        QTest::newRow("new, umask 022") << false << 022 << -1 << 0644;
        QTest::newRow("new, umask 027") << false << 027 << -1 << 0640;
        QTest::newRow("data folder: replaces 0644") << true << 027 << 0644 << 0644;
        QTest::newRow("data folder: new, umask 022") << true << 022 << -1 << 0644;
    }
    void savedPdfKeepsTheModeOfTheFileItReplaces()
    {
        QFETCH(bool, dataFolder);
        QFETCH(int, umask);
        QFETCH(int, oldMode);
        QFETCH(int, mode);
        testsupport::ScriptedUi ui;
        os::setShellHandler([](const QUrl &) { return true; });
        QTemporaryDir dir;
        if (dataFolder)
            os::setPrivateDataFolder(dir.path());
        // umask is process-wide, so the scope guard puts it back, together with the data folder
        // and shell handler, even when a QVERIFY returns early.
        const mode_t before = ::umask(mode_t(umask));
        const auto restore = qScopeGuard([before] {
            ::umask(before);
            os::setPrivateDataFolder(QString());
            os::setShellHandler(nullptr);
        });
        const QString pdf = dir.filePath(QStringLiteral("Liste.pdf"));
        // isPrivatePath must agree with the row, so the data-folder rows really save inside the
        // private folder.
        QCOMPARE(os::isPrivatePath(pdf), dataFolder);
        if (oldMode >= 0) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old file holds three bytes, so the size check over 1000 below shows it was
            // replaced.
            old.write("alt");
            old.close();
            QVERIFY(::chmod(QFile::encodeName(pdf).constData(), mode_t(oldMode)) == 0);
        }
        // A successful save closes the window, so savePdf returns false.
        QVERIFY(!savePdf(ui, pdf));
        QVERIFY(QFileInfo(pdf).size() > 1000);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(pdf).constData(), &st) == 0);
        // Only the permission bits are compared, as octal text, so a mismatch prints readable
        // modes.
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
    }

    void printDialogCancelKeepsWindow()
    {
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(testsupport::PrintQueues::Queue::Accepting);
        const QString file = writeTemplate(listTemplate());
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        // answerPrintDialog answers the print dialog when it appears and sets the flag it returns.
        // An empty file name cancels the dialog; a file name prints into that file.
        const auto sawDialog = testsupport::answerPrintDialog(&w, QString());
        // Drucken returns false on cancel, and the window stays for another try.
        QVERIFY(!w.Drucken());
        QVERIFY(*sawDialog);
        QVERIFY(w.isVisible());
    }

    void printingClosesTheWindow()
    {
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(testsupport::PrintQueues::Queue::Accepting);
        const QString file = writeTemplate(listTemplate());
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        const QString out = m_dir.filePath(QStringLiteral("Druck.pdf"));
        testsupport::answerPrintDialog(&w, out);
        // Two rows print as two pages into the output file, and the window closes as Accepted.
        QVERIFY(w.Drucken());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {out});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
    }

    // What the queue does with the job decides what the user is told and whether the preview
    // stays for another try. A service that stops answering on the way leaves the print in doubt.
    void printerStates_data()
    {
        using Queue = testsupport::PrintQueues::Queue;
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<QString>("said");   // the instruction shown, empty for none
        QTest::addColumn<QString>("detail"); // a part of what is said
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("sent");
        const QString refused = QStringLiteral("Der Drucker nimmt keine Druckaufträge an");
        const QString takesNone = QStringLiteral("nimmt zurzeit keine Druckaufträge an");
        const QString silent = QStringLiteral("Der Druckdienst antwortet nicht");
        // In every row the window stays exactly when the job was not received; a stopped queue
        // still takes the job, so that window closes.
        QTest::newRow("accepting") << Queue::Accepting << QString() << QString() << false << true;
        QTest::newRow("refusing") << Queue::Refusing << refused << takesNone << true << false;
        QTest::newRow("stopped") << Queue::Stopped << QStringLiteral("Der Drucker ist angehalten")
                                 << QStringLiteral("wartet in seiner Warteschlange") << false
                                 << true;
        // A lost job is told with the same words as a refused one.
        QTest::newRow("job lost") << Queue::Losing << refused << takesNone << true << false;
        QTest::newRow("queue deleted")
            << Queue::Deleted << QStringLiteral("Der Drucker ist nicht mehr eingerichtet")
            << QStringLiteral("Es wurde nichts gedruckt.") << true << false;
        QTest::newRow("service stops before sending")
            << Queue::DownBeforeSend << silent
            << QStringLiteral("wurde nicht an den Drucker <b>Schulkopierer</b> gesendet") << true
            << false;
        QTest::newRow("service stops while sending")
            << Queue::DownOnSend << silent
            << QStringLiteral("Möglicherweise wurde nichts gedruckt.") << true << false;
    }
    void printerStates()
    {
        QFETCH(testsupport::PrintQueues::Queue, queue);
        QFETCH(QString, said);
        QFETCH(QString, detail);
        QFETCH(bool, stays);
        QFETCH(bool, sent);
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(queue);
        const QString file = writeTemplate(listTemplate());
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        const QString out = m_dir.filePath(QStringLiteral("Warteschlange.pdf"));
        QFile::remove(out);
        const auto sawDialog = testsupport::answerPrintDialog(&w, out);
        w.btnDrucken->click();
        QVERIFY(*sawDialog);
        // The queue's state is asked exactly once per print.
        QCOMPARE(queues.stateAsked, 1);
        QCOMPARE(queues.received(), sent);
        QCOMPARE(w.isVisible(), stays);
        const auto *task = ui.last(QStringLiteral("task"));
        // An accepting queue gives no task. Every other row names the printer Schulkopierer in
        // bold with a warning icon.
        QCOMPARE(task ? task->instruction : QString(), said);
        if (task) {
            QVERIFY(task->content.contains(QStringLiteral("<b>Schulkopierer</b>")));
            QVERIFY2(task->content.contains(detail), qPrintable(task->content));
            QCOMPARE(task->icon, ui::Icon::Warning);
        }
        // No yes/no question and no plain message in any of these cases.
        QVERIFY(ui.callsOf(QStringLiteral("yesno")).isEmpty());
        QVERIFY(ui.callsOf(QStringLiteral("message")).isEmpty());
        // A refused job is never sent: nothing waits to come out later.
        if (queue == testsupport::PrintQueues::Queue::Refusing)
            QVERIFY(!QFile::exists(out));
    }

    // A few seconds after the print the job is looked at once more: what became of it is said
    // although the preview has closed and is gone by then, with the queue's own words.
    void jobLookedAtAfterThePrint_data()
    {
        using Queue = testsupport::PrintQueues::Queue;
        using Job = testsupport::PrintQueues::Job;
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<Job>("job");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said"); // the instruction said after the look, empty for none
        QTest::addColumn<QString>("detail");
        QTest::newRow("printed") << Queue::Accepting << Job::Prints << QString() << QString()
                                 << QString();
        QTest::newRow("aborted") << Queue::Accepting << Job::Aborted
                                 << QStringLiteral("Filter failed")
                                 << QStringLiteral("Der Druckauftrag ist fehlgeschlagen")
                                 << QStringLiteral(
                                        "hat den Druckauftrag „Meldeliste“ abgebrochen.");
        QTest::newRow("canceled without a reason")
            << Queue::Accepting << Job::Canceled << QString()
            << QStringLiteral("Der Druckauftrag wurde gelöscht")
            << QStringLiteral("nicht oder nicht vollständig gedruckt.");
        // The queue's reason is HTML-escaped and set in italics, so <PIN> shows as &lt;PIN&gt;.
        QTest::newRow("held") << Queue::Accepting << Job::Held
                              << QStringLiteral("Freigabe am Gerät mit <PIN>")
                              << QStringLiteral("Der Druckauftrag wird zurückgehalten")
                              << QStringLiteral("<i>Freigabe am Gerät mit &lt;PIN&gt;</i>");
        QTest::newRow("stopped") << Queue::Accepting << Job::Stopped
                                 << QStringLiteral("Papierstau in Fach 2")
                                 << QStringLiteral("Der Druckauftrag ist angehalten")
                                 << QStringLiteral("<i>Papierstau in Fach 2</i>");
        // A queue already said to be stopped is not said again for its job.
        QTest::newRow("stopped queue")
            << Queue::Stopped << Job::Stopped << QStringLiteral("Papierstau in Fach 2") << QString()
            << QString();
        // A failing printer under the policy "stop-printer" leaves the job waiting in its queue
        // and stops the queue; under "retry-job" the service sends the job again by itself.
        QTest::newRow("printer stopped after the job")
            << Queue::Accepting << Job::PrinterStopped << QStringLiteral("Drucker antwortet nicht")
            << QStringLiteral("Der Drucker wurde angehalten")
            << QStringLiteral("wird erst gedruckt, wenn der Drucker in den Druckereinstellungen "
                              "des Systems wieder freigegeben wird.");
        QTest::newRow("sent again later")
            << Queue::Accepting << Job::Retried
            << QStringLiteral("Job held for 300 seconds since it could not be sent.")
            << QStringLiteral("Der Druckauftrag wird später noch einmal versucht")
            << QStringLiteral("Der Druckdienst des Systems versucht es nach einer Weile von "
                              "selbst noch einmal");
        QTest::newRow("printer stopped in a queue said stopped")
            << Queue::Stopped << Job::PrinterStopped << QStringLiteral("Papierstau") << QString()
            << QString();
        // The service goes down after the job was sent, so the later look gets no answer.
        QTest::newRow("service gone by then")
            << Queue::DownAfterSend << Job::Prints << QString()
            << QStringLiteral("Der Druckdienst antwortet nicht")
            << QStringLiteral("Möglicherweise wurde nichts gedruckt.");
    }
    void jobLookedAtAfterThePrint()
    {
        QFETCH(testsupport::PrintQueues::Queue, queue);
        QFETCH(testsupport::PrintQueues::Job, job);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        QFETCH(QString, detail);
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(queue);
        // jobEnds and jobReason decide what the later look at the job reports.
        queues.jobEnds = job;
        queues.jobReason = reason;
        const QString file = writeTemplate(listTemplate());
        auto data = rows(1);
        // The preview opened from a dialog over the main window; both are gone before the look.
        QWidget main;
        main.show();
        // The preview is a child of a dialog over main. Deleting the dialog below deletes the
        // preview too, so the later look cannot rely on the window.
        auto *dialog = new QDialog(&main);
        auto *w = new TfrmPreviewFR(dialog);
        QVERIFY(w->prepareRows(file, QString(), data.get()));
        w->show();
        const QString out = m_dir.filePath(QStringLiteral("Spaeter.pdf"));
        QFile::remove(out);
        testsupport::answerPrintDialog(w, out);
        w->btnDrucken->click();
        QVERIFY(!w->isVisible());
        QVERIFY(queues.received());
        // The print does not wait for the look.
        QCOMPARE(queues.jobAsked, 0);
        // Tasks said at print time are counted, so only what the later look adds is compared.
        const qsizetype saidAtOnce = ui.callsOf(QStringLiteral("task")).size();
        delete dialog;
        // QTRY_COMPARE spins the event loop until the look has happened, which is after the dialog
        // and the preview are destroyed.
        QTRY_COMPARE(queues.jobAsked, 1);
        const QList<testsupport::UiCall> tasks = ui.callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), saidAtOnce + (said.isEmpty() ? 0 : 1));
        if (said.isEmpty())
            return;
        const testsupport::UiCall &task = tasks.last();
        QCOMPARE(task.instruction, said);
        QVERIFY2(task.content.contains(detail), qPrintable(task.content));
        QVERIFY(task.content.contains(QStringLiteral("<b>Schulkopierer</b>")));
        // "Der Drucker meldet" introduces the printer's own words only when the row gives a
        // reason.
        QCOMPARE(task.content.contains(QStringLiteral("Der Drucker meldet")), !reason.isEmpty());
        QCOMPARE(task.icon, ui::Icon::Warning);
    }

    // Without a printer, or without a print service that answers, the print dialog is not
    // shown: the user is told which of the two it is and may save a PDF.
    void noPrinterOffersThePdf_data()
    {
        using Queue = testsupport::PrintQueues::Queue;
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("savePdf");
        const QString none = QStringLiteral("Es ist kein Drucker eingerichtet. ");
        const QString silent = QStringLiteral("Der Druckdienst des Systems antwortet nicht. ");
        QTest::newRow("declined") << Queue::None << none << false;
        QTest::newRow("PDF saved") << Queue::None << none << true;
        QTest::newRow("service down, declined") << Queue::Down << silent << false;
        QTest::newRow("service down, PDF saved") << Queue::Down << silent << true;
    }
    void noPrinterOffersThePdf()
    {
        QFETCH(testsupport::PrintQueues::Queue, queue);
        QFETCH(QString, said);
        QFETCH(bool, savePdf);
        testsupport::ScriptedUi ui;
        testsupport::PrintQueues queues(queue);
        QList<QUrl> opened;
        os::setShellHandler([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        const QString file = writeTemplate(listTemplate());
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        const auto sawDialog = testsupport::answerPrintDialog(&w, QString());
        const QString pdf = m_dir.filePath(QStringLiteral("Ohne Drucker.pdf"));
        QFile::remove(pdf);
        // Two answers are queued: first the yes/no on saving a PDF, then, for yes, the save
        // dialog's file name.
        ui.answer(savePdf);
        if (savePdf)
            ui.answer(pdf);
        w.btnDrucken->click();
        os::setShellHandler(nullptr);
        // The print dialog never opens and the queue state is never asked; a saved PDF closes the
        // window and is opened once.
        QVERIFY(!*sawDialog);
        const auto *question = ui.last(QStringLiteral("yesno"));
        QVERIFY(question);
        QVERIFY2(question->instruction.startsWith(said), qPrintable(question->instruction));
        QCOMPARE(question->instruction.contains(QStringLiteral("kein Drucker")),
                 queue == testsupport::PrintQueues::Queue::None);
        QVERIFY(question->instruction.contains(QStringLiteral("PDF-Datei speichern")));
        QCOMPARE(queues.stateAsked, 0);
        QCOMPARE(w.isVisible(), !savePdf);
        QCOMPARE(QFileInfo(pdf).size() > 1000, savePdf);
        QCOMPARE(opened.size(), savePdf ? 1 : 0);
    }

    // A print service that is alive but does not answer (stopped by a signal, hung) costs the
    // print one short wait, whichever question it stops answering at: then it is said, and the
    // PDF is offered. The real print service code asks a stand-in service.
    void silentServiceIsSaid_data()
    {
        QTest::addColumn<int>("silentFrom"); // the first question left unanswered
        QTest::addColumn<int>("unanswered");
        QTest::newRow("silent from the start") << 0 << 1;
        // The library, listing the queues in one call, asks for the default printer once more
        // after the queues went unanswered; the program asks nothing after that.
        QTest::newRow("silent after naming its default printer") << 1 << 2;
    }
    void silentServiceIsSaid()
    {
        QFETCH(int, silentFrom);
        QFETCH(int, unanswered);
        testsupport::ScriptedUi ui;
        // A local print service that answers questions before the one numbered silentFrom and is
        // silent from there on.
        testsupport::PrintServer service;
        QVERIFY(service.start());
        service.setQueue(QStringLiteral("Schulkopierer"));
        service.silentFrom(silentFrom);
        const QString file = writeTemplate(listTemplate());
        auto data = rows(2);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        const auto sawDialog = testsupport::answerPrintDialog(&w, QString());
        ui.answer(false); // no PDF
        QElapsedTimer waited;
        waited.start();
        w.btnDrucken->click();
        // The wait and the question counts are logged for reading by hand; no time limit is
        // asserted.
        qInfo("Der Druck wartete %lld ms auf den Druckdienst (%lld Fragen, %d ohne Antwort).",
              waited.elapsed(), qlonglong(service.questions().size()), service.unanswered());
        QVERIFY(!*sawDialog);
        const auto *question = ui.last(QStringLiteral("yesno"));
        QVERIFY(question);
        QVERIFY2(question->instruction.startsWith(
                     QStringLiteral("Der Druckdienst des Systems antwortet nicht. ")),
                 qPrintable(question->instruction));
        // Once a question went unanswered, the print asked no more.
        QCOMPARE(service.unanswered(), unanswered);
        // Answered questions plus unanswered ones: silent from 1 with 2 unanswered gives 3
        // questions in all.
        QCOMPARE(service.questions().size(), silentFrom + unanswered);
        QVERIFY(w.isVisible());
    }

    // Where no program shows PDF files, the user learns where the file was saved.
    void pdfWithoutViewerSaysWhere()
    {
        testsupport::ScriptedUi ui;
        // A handler returning false acts as if no program can open the PDF, so a task names where
        // it was saved; the path in the content is HTML-escaped.
        os::setShellHandler([](const QUrl &) { return false; });
        const QString file = writeTemplate(listTemplate());
        auto data = rows(1);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        w.show();
        const QString pdf = m_dir.filePath(QStringLiteral("Ohne Anzeige.pdf"));
        ui.answer(pdf);
        w.btnPDF->click();
        os::setShellHandler(nullptr);
        QVERIFY(QFileInfo(pdf).size() > 1000);
        // The window closes even though the file could not be shown.
        QVERIFY(!w.isVisible());
        const auto *task = ui.last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Die PDF-Datei wurde gespeichert"));
        QVERIFY2(task->content.contains(pdf.toHtmlEscaped()), qPrintable(task->content));
    }

    // Maximised where a window manager does it; where none does, its normal size is the screen's
    // free area all the same, never its minimum size.
    void opensOverTheScreen()
    {
        testsupport::ScriptedUi ui;
        const QString file = writeTemplate(listTemplate());
        auto data = rows(1);
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), data.get()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QRect normal;
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        // The timer fires inside executePrepared's modal loop, reads the normal geometry and
        // rejects. With a screenshot folder set it waits 500 ms first, so the window has settled
        // before the grab.
        QTimer::singleShot(dir.isEmpty() ? 0 : 500, &w, [&] {
            normal = w.normalGeometry();
            // The whole screen, to be looked at by hand.
            if (!dir.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QDir(dir).filePath(QStringLiteral("preview-screen.png")));
            w.reject();
        });
        w.executePrepared(w.frxPreview1->report(), QStringLiteral("Liste"),
                          Preview::ZoomMode::WholePage);
        QVERIFY2(area.contains(normal), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(normal.x())
                                                       .arg(normal.y())
                                                       .arg(normal.width())
                                                       .arg(normal.height())));
        // The normal geometry spans the free area's whole width and all but at most 40 px of its
        // height.
        QCOMPARE(normal.width(), area.width());
        QVERIFY(normal.height() >= area.height() - 40);
    }

    void escapeCloses()
    {
        testsupport::ScriptedUi ui;
        const QString file = writeTemplate(listTemplate());
        TfrmPreviewFR w;
        QVERIFY(w.prepareRows(file, QString(), nullptr));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Escape pressed inside the preview widget closes the whole window.
        QTest::keyClick(w.frxPreview1, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void executeEditOpensDesigner()
    {
        testsupport::ScriptedUi ui;
        const QString file = writeTemplate(listTemplate());
        TfrmPreviewFR w;
        QString opened;
        QStringList offered;
        // executeEdit runs until the designer closes. The timer finds the visible Designer among
        // the top-level widgets, records its file and offered variable names, and closes it so
        // executeEdit returns.
        QTimer::singleShot(0, &w, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<Designer *>(top); d && d->isVisible()) {
                    opened = d->model()->fileName();
                    offered = d->variableNames();
                    d->close();
                }
        });
        w.executeEdit(file);
        QCOMPARE(opened, file);
        // The designer offers the report variables' whole vocabulary.
        QCOMPARE(offered, ReportVariableNames());
        QVERIFY(offered.contains(QStringLiteral("Teilnehmer.Leistung")));
        QVERIFY(!w.isVisible());
        // FFormular keeps the file name, although the preview window itself never shows.
        QCOMPARE(w.FFormular, file);
        // A missing file opens nothing.
        opened.clear();
        w.executeEdit(m_dir.filePath(QStringLiteral("fehlt.fr3")));
        QVERIFY(opened.isEmpty());
    }
};

// PISTO_TEST_MAIN supplies main for this test class; the moc include supplies the meta-object code
// its Q_OBJECT needs.
PISTO_TEST_MAIN(TestPreviewFR)
#include "test_previewfr.moc"
