/*
 * Drives the report designer end to end: opening a template, editing it with mouse, keys, the
 * property panel and dialogs, undo and redo, saving and opening it again, previews, and refusing
 * pictures that are broken or too large. Each test starts from the small template that init writes
 * to m_file, opens it in a Designer and compares the model, the canvas and the saved file.
 * Questions and file dialogs go through testsupport::ScriptedUi: answer() queues what the next one
 * returns, and calls, callsOf and last show which were asked, by kind and with their texts. Modal
 * band, page and preview dialogs are filled by single-shot timers queued before the command that
 * opens them, since that command only returns once the dialog closes. Canvas points come from
 * itemRect and bandBoxes, and millimetre offsets are turned into pixels by multiplying with the
 * canvas zoom.
 */
#include "platform/os/Resources.h"
#include "platform/report/BandDialog.h"
#include "platform/report/Designer.h"
#include "platform/report/PageSetupDialog.h"
#include "platform/report/Picture.h"
#include "platform/report/Renderer.h"
#include "support/BrokenFiles.h"
#include "support/ForgedPictures.h"
#include "platform/report/Preview.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace report;

namespace {
// A small list template as the designer would open it.
Document sampleTemplate()
{
    // The tests rely on these names and places: Memo1 in a 15 mm page header at y 2, and Memo2 at
    // 0, 0, 60 x 5 mm, in the 6 mm master data band "Teilnehmer".
    Document d = Document::createDefault();
    Page &p = d.pages[0];
    Band head;
    head.kind = BandKind::PageHeader;
    head.name = QStringLiteral("PageHeader1");
    head.height = 15;
    Item title;
    title.kind = ItemKind::Text;
    title.name = QStringLiteral("Memo1");
    title.text = QStringLiteral("[Wettkampf.Bezeichnung]");
    title.x = 0;
    title.y = 2;
    title.width = 120;
    title.height = 8;
    title.font.pointSize = 14;
    title.font.bold = true;
    head.items.push_back(title);
    Band data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Teilnehmer");
    data.height = 6;
    // Memo2 starts as a copy of the title and has its font reset, so it differs from Memo1 only in
    // the fields set here.
    Item name = title;
    name.name = QStringLiteral("Memo2");
    name.text = QStringLiteral("[Teilnehmer.Name]");
    name.y = 0;
    name.width = 60;
    name.height = 5;
    name.font = Font();
    data.items.push_back(name);
    // The header goes first and the data band second, so bandBoxes().back() in editSaveReopen is
    // the data band.
    p.bands.push_back(head);
    p.bands.push_back(data);
    return d;
}

QPoint centerOf(const QRectF &r)
{
    // QTest mouse events need whole pixels, so the centre is rounded.
    return r.center().toPoint();
}

// A school logo as a user would pick it.
QByteArray logoPng(int w = 300, int h = 150)
{
    // The default 300 x 150 pixels have the 2:1 shape that restyleCertificate expects back as a 30
    // x 15 mm picture.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 110, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 5, h - 10, h - 10));
    p.setPen(QColor(0, 110, 60));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(h / 3);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(h, 0, w - h, h), Qt::AlignCenter, QStringLiteral("GS"));
    // The painter is ended before the image is saved, so all its drawing is in the image.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// An empty string signals that the file could not be opened or not fully written; callers check
// with isEmpty.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Drags with the left button from one canvas point to another.
void drag(QWidget *c, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
{
    // The move to the midpoint gives the canvas motion before the end point, as a real drag would;
    // the modifiers go with the press and the release.
    QTest::mousePress(c, Qt::LeftButton, mods, from);
    QTest::mouseMove(c, (from + to) / 2);
    QTest::mouseMove(c, to);
    QTest::mouseRelease(c, Qt::LeftButton, mods, to);
}

// Gives null when no box on the canvas belongs to the band.
const DesignerCanvas::BandBox *boxOf(DesignerCanvas *c, const BandPath &band)
{
    for (const auto &box : c->bandBoxes())
        if (box.path == band)
            return &box;
    return nullptr;
}

// Fills in the band dialog the next command opens, and closes it with OK.
void whenBandDialog(QObject *context, const std::function<void(BandDialog *)> &fill)
{
    // A zero timer runs only once control is back in an event loop, which is the dialog's own
    // modal loop; if the active modal widget is no band dialog the lambda does nothing and the
    // dialog stays open.
    QTimer::singleShot(0, context, [fill] {
        if (auto *dlg = qobject_cast<BandDialog *>(QApplication::activeModalWidget())) {
            fill(dlg);
            dlg->accept();
        }
    });
}

// The names the certificate uses, as the program offers them.
const QStringList kCertificateNames{"Wettkampf.Bezeichnung",  "Wettkampf.VAName",
                                    "Wettkampf.Ort",          "Wettkampf.Datum",
                                    "Teilnehmer.Disziplin",   "Teilnehmer.Name",
                                    "Teilnehmer.Vorname",     "Teilnehmer.Jahrgang",
                                    "Teilnehmer.Verein",      "Teilnehmer.Wettkampfklasse",
                                    "Teilnehmer.Startnummer", "Teilnehmer.Leistung",
                                    "Teilnehmer.Platz"};
} // namespace

class TestDesigner : public QObject {
    Q_OBJECT
private:
    // One temporary directory for all tests of the class; files in it stay between tests unless a
    // test removes them.
    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    void init()
    {
        // The file is removed and written anew before every test, so a test that saved changes
        // does not leave them for the next.
        m_file = m_dir.filePath(QStringLiteral("Meldeliste.fr3"));
        QFile::remove(m_file);
        sampleTemplate().save(m_file);
    }

    void editSaveReopen()
    {
        testsupport::ScriptedUi ui;
        {
            // The inner scope destroys this designer before the file is opened again in a second
            // one.
            Designer d;
            d.setVariableNames({QStringLiteral("Teilnehmer.Name"),
                                QStringLiteral("Teilnehmer.Vorname"),
                                QStringLiteral("Wettkampf.Bezeichnung")});
            QVERIFY(d.openFile(m_file));
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY(d.windowTitle().contains(QStringLiteral("Meldeliste.fr3")));
            DesignerCanvas *c = d.canvas();
            // zoom is canvas pixels per millimetre: 10 mm right is qRound(10 * z) pixels, as in
            // the drag below.
            const double z = c->zoom();

            // Drag Memo2 10 mm right and 2 mm down.
            const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
            const QPoint from = centerOf(c->itemRect(memo2));
            QTest::mousePress(c, Qt::LeftButton, {}, from);
            QTest::mouseMove(c, from + QPoint(qRound(10 * z), qRound(2 * z)));
            QTest::mouseRelease(c, Qt::LeftButton, {},
                                from + QPoint(qRound(10 * z), qRound(2 * z)));
            // Memo2 started at 0, 0, so the drag leaves it at exactly 10, 2 mm; the X field in the
            // panel shows the same.
            QCOMPARE(d.model()->item(memo2)->x, 10.0);
            QCOMPARE(d.model()->item(memo2)->y, 2.0);
            QCOMPARE(d.pX->value(), 10.0);
            QVERIFY(d.isWindowModified());

            // Arrow keys nudge by a millimetre.
            QTest::keyClick(c, Qt::Key_Left);
            // A plain arrow moves by 1 mm, 10 to 9; with Ctrl it moves by 0.1 mm, 2 to 1.9.
            QCOMPARE(d.model()->item(memo2)->x, 9.0);
            QTest::keyClick(c, Qt::Key_Up, Qt::ControlModifier);
            QCOMPARE(d.model()->item(memo2)->y, 1.9);

            // A new text in the data band with a variable from the picker.
            const QRectF area = c->bandBoxes().back().area;
            // A click in the empty lower right of the data band clears the selection but makes
            // that band current, which is where actText puts the new text.
            QTest::mouseClick(c, Qt::LeftButton, {},
                              QPoint(int(area.right()) - 5, int(area.bottom()) - 3));
            QVERIFY(d.model()->selection().isEmpty());
            QCOMPARE(d.model()->currentBand(), memo2.band);
            d.actText->trigger();
            QCOMPARE(d.model()->selection().size(), 1);
            const ItemRef added = d.model()->selection().front();
            // The new text is named after the highest existing number, Memo1 and Memo2, so Memo3.
            QCOMPARE(d.model()->item(added)->name, QStringLiteral("Memo3"));
            d.pText->setPlainText(QStringLiteral("Vorname: "));
            d.pText->moveCursor(QTextCursor::End);
            QListWidgetItem *var =
                d.pVariables->findItems(QStringLiteral("Teilnehmer.Vorname"), Qt::MatchExactly)
                    .value(0);
            QVERIFY(var);
            // Activating an entry in the variable list inserts the name in brackets at the text
            // cursor, here at the end after "Vorname: ".
            Q_EMIT d.pVariables->itemActivated(var);
            QCOMPARE(d.model()->item(added)->text, QStringLiteral("Vorname: [Teilnehmer.Vorname]"));

            // Typing into the text field and picking into it is one step for undo.
            d.actUndo->trigger();
            // One undo takes back both the typing and the inserted variable; the second removes
            // the new item itself.
            QCOMPARE(d.model()->item(added)->text, QString());
            QCOMPARE(d.pText->toPlainText(), QString());
            d.actUndo->trigger();
            QVERIFY(!d.model()->findItem(QStringLiteral("Memo3")).isValid());
            // The current band is set again before the text is inserted anew; the re-added item
            // sits at the same place, so the earlier ItemRef added refers to it again.
            d.model()->setCurrentBand(memo2.band);
            d.actText->trigger();
            // This time the text is typed at the cursor rather than set as a whole; the result
            // must be the same.
            d.pText->insertPlainText(QStringLiteral("Vorname: "));
            Q_EMIT d.pVariables->itemActivated(var);
            QCOMPARE(d.model()->item(added)->text, QStringLiteral("Vorname: [Teilnehmer.Vorname]"));

            d.actSave->trigger();
            QVERIFY(!d.isWindowModified());
            // A file with a name is saved under it; ScriptedUi recorded no call, so neither a
            // question nor a file dialog.
            QVERIFY(ui.calls.isEmpty()); // saved under its own name without a question
            d.close();
            QVERIFY(ui.calls.isEmpty()); // nothing unsaved, no question
        }
        Designer again;
        QVERIFY(again.openFile(m_file));
        const ItemRef memo2 = again.model()->findItem(QStringLiteral("Memo2"));
        // The keyboard nudges survive saving: 9 and 1.9 mm.
        QCOMPARE(again.model()->item(memo2)->x, 9.0);
        QCOMPARE(again.model()->item(memo2)->y, 1.9);
        const ItemRef memo3 = again.model()->findItem(QStringLiteral("Memo3"));
        QVERIFY(memo3.isValid());
        QCOMPARE(again.model()->band(memo3.band)->name, QStringLiteral("Teilnehmer"));
        QCOMPARE(again.model()->item(memo3)->text, QStringLiteral("Vorname: [Teilnehmer.Vorname]"));
    }

    void builtInTemplateEditSaveReopen()
    {
        testsupport::ScriptedUi ui;
        const QString res = os::findResource(QStringLiteral("FR3_Meldeliste"));
        QVERIFY(!res.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("Formulare/Meldeliste.fr3"));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile::remove(file);
        QVERIFY(QFile::copy(res, file));
        // A file copied out of Qt's resources is read-only, so it is made writable before the
        // designer saves over it.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const Document original = Document::load(file);
        // The data band's item count is kept to check later that saving added exactly one item and
        // lost none.
        const std::size_t dataItems = original.findBand(QStringLiteral("Teilnehmer"))->items.size();
        {
            Designer d;
            // Every name the list uses is known, so saving asks nothing.
            d.setVariableNames(
                {QStringLiteral("Teilnehmer.Name"), QStringLiteral("Teilnehmer.Riege"),
                 QStringLiteral("Teilnehmer.Startnummer"), QStringLiteral("Teilnehmer.Vorname"),
                 QStringLiteral("Teilnehmer.Jahrgang"), QStringLiteral("Teilnehmer.Verein"),
                 QStringLiteral("Teilnehmer.Wettkampfklasse"),
                 QStringLiteral("Teilnehmer.Disziplinen"), QStringLiteral("Wettkampf.VAName"),
                 QStringLiteral("Wettkampf.Ort"), QStringLiteral("Wettkampf.Datum"),
                 QStringLiteral("Wettkampf.Bezeichnung"), QStringLiteral("Auswahl.Filter")});
            QVERIFY(d.openFile(file));
            d.resize(1300, 900);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            DesignerCanvas *c = d.canvas();
            const double z = c->zoom();
            // Move the name column 10 mm to the right and 1 mm down.
            const ItemRef name = d.model()->findItem(QStringLiteral("Memo14"));
            QCOMPARE(d.model()->item(name)->text, QStringLiteral("[Teilnehmer.Name]"));
            const QPoint from = centerOf(c->itemRect(name));
            const QPoint to = from + QPoint(qRound(10 * z), qRound(1 * z));
            QTest::mousePress(c, Qt::LeftButton, {}, from);
            QTest::mouseMove(c, to);
            QTest::mouseRelease(c, Qt::LeftButton, {}, to);
            // Expected 24 and 1 mm after a 10 mm and 1 mm move mean the name column starts at 14,
            // 0.
            QCOMPARE(d.model()->item(name)->x, 24.0);
            QCOMPARE(d.model()->item(name)->y, 1.0);
            // A new text in the data band (chosen by its label) with a variable.
            const BandPath data = d.model()->findBand(QStringLiteral("Teilnehmer"));
            // Clicking a band's label makes it the current band without selecting an item in it.
            for (const auto &box : c->bandBoxes())
                if (box.path == data)
                    QTest::mouseClick(c, Qt::LeftButton, {}, box.label.center().toPoint());
            QCOMPARE(d.model()->currentBand(), data);
            d.actText->trigger();
            const ItemRef added = d.model()->selection().value(0);
            QCOMPARE(d.model()->item(added)->name, QStringLiteral("Memo22"));
            d.pText->insertPlainText(QStringLiteral("Riege "));
            // Entry 1 is Teilnehmer.Riege, the second of the given names, so the list keeps the
            // order setVariableNames got.
            Q_EMIT d.pVariables->itemActivated(d.pVariables->item(1));
            d.pX->setValue(150);
            d.actSave->trigger();
            QVERIFY(!d.model()->isModified());
            // Every name the template uses is among the given ones, so saving asks no question.
            QVERIFY(ui.calls.isEmpty());
        }
        Designer again;
        QVERIFY(again.openFile(file));
        const Document &doc = again.model()->document();
        const Item *moved =
            doc.findBand(QStringLiteral("Teilnehmer"))->findItem(QStringLiteral("Memo14"));
        QVERIFY(moved);
        QCOMPARE(moved->x, 24.0);
        QCOMPARE(moved->y, 1.0);
        const Item *added =
            doc.findBand(QStringLiteral("Teilnehmer"))->findItem(QStringLiteral("Memo22"));
        QVERIFY(added);
        QCOMPARE(added->text, QStringLiteral("Riege [Teilnehmer.Riege]"));
        QCOMPARE(added->x, 150.0);
        QCOMPARE(doc.findBand(QStringLiteral("Teilnehmer"))->items.size(), dataItems + 1);
        // Everything else is as it was.
        QCOMPARE(doc.findBand(QStringLiteral("HeaderWettkampfklasse"))->condition,
                 original.findBand(QStringLiteral("HeaderWettkampfklasse"))->condition);
        // The count of object names in the document grows by just the one new text, so nothing
        // else was added or dropped.
        QCOMPARE(doc.objectNames().size(), original.objectNames().size() + 1);
    }

    void copyPasteDeleteThroughKeys()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        DesignerCanvas *c = d.canvas();
        const ItemRef memo1 = d.model()->findItem(QStringLiteral("Memo1"));
        QTest::mouseClick(c, Qt::LeftButton, {}, centerOf(c->itemRect(memo1)));
        // A single click on an item selects just that item, and the label in the status area shows
        // kind and name.
        QCOMPARE(d.model()->selection(), QList<ItemRef>{memo1});
        QCOMPARE(d.lbSelection->text(), QStringLiteral("Text: Memo1"));
        d.actCopy->trigger();
        d.actPaste->trigger();
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(2));
        // Copy and paste of Memo1 puts a copy into the same band, named Memo3, and selects it.
        QCOMPARE(d.model()->item(d.model()->selection().front())->name, QStringLiteral("Memo3"));
        // Delete in the property panel edits the field, not the report.
        d.activateWindow();
        d.pName->setFocus();
        QTest::keyClick(d.pName, Qt::Key_Home);
        // Delete with the name field focused removes the character after the cursor, the "M" of
        // Memo3, and leaves the item.
        QTest::keyClick(d.pName, Qt::Key_Delete);
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(2));
        QCOMPARE(d.pName->text(), QStringLiteral("emo3"));
        d.pX->setFocus();
        // Delete in the X spin box does not delete the item either; only with the canvas focused
        // does it remove the selected one.
        QTest::keyClick(d.pX, Qt::Key_Delete);
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(2));
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(1));
    }

    void resizeWithHandle()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        DesignerCanvas *c = d.canvas();
        const double z = c->zoom();
        const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
        // The first click selects Memo2, so that a handle is at its bottom right corner for the
        // press that follows.
        QTest::mouseClick(c, Qt::LeftButton, {}, centerOf(c->itemRect(memo2)));
        const QPoint corner = c->itemRect(memo2).bottomRight().toPoint();
        QTest::mousePress(c, Qt::LeftButton, {}, corner);
        QTest::mouseMove(c, corner + QPoint(qRound(5 * z), qRound(1 * z)));
        QTest::mouseRelease(c, Qt::LeftButton, {}, corner + QPoint(qRound(5 * z), qRound(1 * z)));
        // The corner drag grows 60 x 5 mm by 5 and 1 mm to 65 x 6 while x stays 0, so it resizes
        // rather than moves.
        QCOMPARE(d.model()->item(memo2)->width, 65.0);
        QCOMPARE(d.model()->item(memo2)->height, 6.0);
        QCOMPARE(d.model()->item(memo2)->x, 0.0);
    }

    void closingWithUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        // Yes saves and closes, No closes without saving, Cancel keeps the window open and the
        // file as it was.
        QTest::newRow("ja") << int(ui::ResultYes) << true << true;
        QTest::newRow("nein") << int(ui::ResultNo) << true << false;
        QTest::newRow("abbrechen") << int(ui::ResultCancel) << false << false;
    }
    void closingWithUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        testsupport::ScriptedUi ui;
        ui.answer(answer);
        Designer d;
        QVERIFY(d.openFile(m_file));
        d.show();
        // The change is made through the model, without events; moveSelection shifts Memo1 3 mm
        // right.
        d.model()->setSelection({d.model()->findItem(QStringLiteral("Memo1"))});
        d.model()->moveSelection(3, 0);
        QCOMPARE(d.close(), closed);
        QCOMPARE(d.isVisible(), !closed);
        // Each answer is given to exactly one question, and that question names the file.
        QCOMPARE(ui.callsOf(QStringLiteral("yesnocancel")).size(), 1);
        QVERIFY(ui.last(QStringLiteral("yesnocancel"))
                    ->instruction.contains(QStringLiteral("Meldeliste.fr3")));
        // The file on disk holds 3 mm only if the answer was Yes; otherwise Memo1 is still at 0.
        QCOMPARE(Document::load(m_file).findItem(QStringLiteral("Memo1"))->x, saved ? 3.0 : 0.0);
    }

    void newReportAndSaveAs()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        d.setOpenDir(m_dir.path());
        d.actNew->trigger();
        const Page &p = d.model()->document().pages.at(0);
        // A new report starts on A4 with a 10 mm top margin and no band.
        QCOMPARE(p.paper, PaperSize::A4);
        QCOMPARE(p.marginTop, 10.0);
        // Texts can only go into a band, so the command waits until the report title band exists.
        QVERIFY(!d.actText->isEnabled()); // no band yet to put a text into
        BandSettings s;
        s.kind = BandKind::ReportTitle;
        d.model()->insertBand(s);
        QVERIFY(d.actText->isEnabled());
        d.actBarcode->trigger();
        const QString target = m_dir.filePath(QStringLiteral("Neu"));
        // The queued answer lacks the extension; the designer adds ".fr3", as the checks below on
        // the file and window title show.
        ui.answer(target);    // the dialog's answer without the extension
        // Save on a report without a file opens the save dialog titled "Speichern unter" instead.
        d.actSave->trigger(); // no file yet: "Speichern unter"
        const auto *call = ui.last(QStringLiteral("save"));
        QVERIFY(call);
        QCOMPARE(call->title, QStringLiteral("Speichern unter"));
        QVERIFY(QFile::exists(target + QStringLiteral(".fr3")));
        QVERIFY(d.windowTitle().contains(QStringLiteral("Neu.fr3")));
        QCOMPARE(Document::load(target + QStringLiteral(".fr3")).pages[0].bands[0].items[0].kind,
                 ItemKind::Barcode);
        // Cancelling the dialog keeps the document unsaved.
        d.actLine->trigger();
        // An empty QVariant answers the file dialog as cancelled: saveAs returns false and the
        // document stays modified.
        ui.answer(QVariant());
        QVERIFY(!d.saveAs());
        QVERIFY(d.model()->isModified());
    }

    // The panel offers shrinking for texts only; it is one undo step and is saved.
    void shrinkToFitFromThePanel()
    {
        testsupport::ScriptedUi ui;
        {
            Designer d;
            QVERIFY(d.openFile(m_file));
            const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
            d.model()->select(memo2);
            QVERIFY(d.pShrink->isEnabled());
            QVERIFY(!d.pShrink->isChecked());
            // Checking the box writes shrinkToFit into the item as one undo step, and undo also
            // unchecks the box.
            d.pShrink->setChecked(true);
            QVERIFY(d.model()->item(memo2)->shrinkToFit);
            d.actUndo->trigger();
            QVERIFY(!d.model()->item(memo2)->shrinkToFit);
            QVERIFY(!d.pShrink->isChecked());
            d.pShrink->setChecked(true);
            const ItemRef line = d.model()->insertItem(ItemKind::Line, memo2.band, QPointF(70, 1));
            d.model()->select(line);
            // The option is disabled while a line, not a text, is selected.
            QVERIFY(!d.pShrink->isEnabled());
            d.actSave->trigger();
        }
        Designer again;
        QVERIFY(again.openFile(m_file));
        QVERIFY(again.model()->item(again.model()->findItem(QStringLiteral("Memo2")))->shrinkToFit);
    }

    // A child band deeper than a template may nest is refused with a word why.
    void childBandsTooDeepAreExplained()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        BandPath b = d.model()->findBand(QStringLiteral("Teilnehmer"));
        BandSettings child;
        child.kind = BandKind::Child;
        // Each insertBand call nests a new child band under the one before and returns its path,
        // so b ends kMaxChildBandDepth levels deep.
        for (int depth = 1; depth <= kMaxChildBandDepth; ++depth)
            b = d.model()->insertBand(child, b);
        d.model()->setCurrentBand(b);
        QTimer::singleShot(0, &d, [] {
            if (auto *dlg = qobject_cast<BandDialog *>(QApplication::activeModalWidget())) {
                dlg->cbKind->setCurrentIndex(dlg->cbKind->findData(int(BandKind::Child)));
                dlg->accept();
            }
        });
        // The dialog asks for one child band more under the deepest one; insertBandDialog returns
        // false and shows the message instead.
        QVERIFY(!d.insertBandDialog());
        QCOMPARE(ui.last(QStringLiteral("message"))->instruction,
                 QStringLiteral("Unterbänder lassen sich höchstens 16 Ebenen tief schachteln."));
    }

    void unreadableFileIsReported()
    {
        testsupport::ScriptedUi ui;
        const QString bad = m_dir.filePath(QStringLiteral("kaputt.fr3"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("nicht xml");
        f.close();
        Designer d;
        // A file that is not XML fails to open with exactly one message, the text
        // unknownFormatMessage gives.
        QVERIFY(!d.openFile(bad));
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 1);
        QCOMPARE(ui.last(QStringLiteral("message"))->instruction, unknownFormatMessage());
    }

    void samplePreview()
    {
        Designer d;
        d.setVariableNames(
            {QStringLiteral("Teilnehmer.Name"), QStringLiteral("Wettkampf.Bezeichnung")});
        QVERIFY(d.openFile(m_file));
        // prepareSample fills each known variable with the last part of its name and the row
        // number, as "Name 1" to "Name 3" show.
        const PreparedReport r = d.prepareSample();
        QCOMPARE(r.pageCount(), 1);
        QStringList texts;
        for (const PreparedItem &it : r.pages[0].items)
            texts << it.text;
        QVERIFY(texts.contains(QStringLiteral("Bezeichnung 1")));
        QVERIFY(texts.contains(QStringLiteral("Name 1")));
        QVERIFY(texts.contains(QStringLiteral("Name 3")));
    }

    void previewDialog()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        d.setVariableNames({QStringLiteral("Teilnehmer.Name")});
        QVERIFY(d.openFile(m_file));
        d.show();
        int pages = -1;
        QTimer::singleShot(0, &d, [&] {
            QWidget *dlg = QApplication::activeModalWidget();
            // Only the preview dialog, recognised by its object name, is handled; if it never
            // opens pages stays -1 and the check fails.
            if (!dlg || dlg->objectName() != QLatin1String("DesignerPreview"))
                return;
            if (auto *pv = dlg->findChild<Preview *>())
                pages = pv->pageCount();
            const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                dlg->grab().save(QDir(dir).filePath(QStringLiteral("designer-preview.png")));
            // The dialog is rejected so that the preview command returns and the test can go on.
            static_cast<QDialog *>(dlg)->reject();
        });
        d.actPreview->trigger();
        QCOMPARE(pages, 1);
    }

    void bandAndPageDialogs()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        d.show();
        // Insert a group header through the band dialog.
        QTimer::singleShot(0, &d, [] {
            auto *dlg = qobject_cast<BandDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->cbKind->setCurrentIndex(dlg->cbKind->findData(int(BandKind::GroupHeader)));
            dlg->eName->setText(QStringLiteral("HeaderWettkampfklasse"));
            dlg->eHeight->setValue(7);
            dlg->eCondition->setText(QStringLiteral("[Teilnehmer.Wettkampfklasse]"));
            dlg->cbReprint->setChecked(true);
            dlg->accept();
        });
        d.actBandInsert->trigger();
        const BandPath g = d.model()->findBand(QStringLiteral("HeaderWettkampfklasse"));
        QVERIFY(g.isValid());
        // The group header goes in at index 1, between the page header at 0 and the data band,
        // which moves to 2.
        QCOMPARE(g.path.front(), 1); // between the page header and the data band
        QCOMPARE(d.model()->band(g)->condition, QStringLiteral("[Teilnehmer.Wettkampfklasse]"));
        QVERIFY(d.model()->band(g)->reprintOnNewPage);
        QCOMPARE(d.model()->band(g)->height, 7.0);
        // The canvas labels the band with kind, name and condition.
        QCOMPARE(d.canvas()->bandBoxes().size(), std::size_t(3));

        // Double-clicking a band's label edits it; cancelling changes nothing.
        const QRectF label = d.canvas()->bandBoxes()[1].label;
        QTimer::singleShot(0, &d, [] {
            if (auto *dlg = qobject_cast<BandDialog *>(QApplication::activeModalWidget())) {
                QCOMPARE(dlg->eName->text(), QStringLiteral("HeaderWettkampfklasse"));
                dlg->eHeight->setValue(20);
                dlg->reject();
            }
        });
        // A double click on the band's label opens the band dialog for it; the timer rejects it,
        // so the height of 20 is not taken and stays 7.
        QTest::mouseDClick(d.canvas(), Qt::LeftButton, {}, label.center().toPoint());
        QCOMPARE(d.model()->band(g)->height, 7.0);

        // Page set-up: landscape A5 with wider margins.
        QTimer::singleShot(0, &d, [] {
            auto *dlg = qobject_cast<PageSetupDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->cbPaper->setCurrentIndex(dlg->cbPaper->findData(int(PaperSize::A5)));
            dlg->cbOrientation->setCurrentIndex(1);
            dlg->eLeft->setValue(20);
            dlg->accept();
        });
        d.actPageSetup->trigger();
        const Page &p = d.model()->document().pages[0];
        QCOMPARE(p.paper, PaperSize::A5);
        QCOMPARE(p.orientation, Orientation::Landscape);
        QCOMPARE(p.marginLeft, 20.0);
        // A5 in landscape is 210 mm wide; the band area spans it less the 20 mm left and 10 mm
        // right margin, times the zoom.
        QCOMPARE(d.canvas()->bandBoxes()[0].area.width(), (210 - 20 - 10) * d.canvas()->zoom());
    }

    void insertPicture()
    {
        testsupport::ScriptedUi ui;
        const QString png = m_dir.filePath(QStringLiteral("logo.png"));
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(png));
        Designer d;
        QVERIFY(d.openFile(m_file));
        ui.answer(png);
        QVERIFY(d.insertPictureFromFile());
        // The open dialog is recorded with the directory it starts in, the directory of the open
        // template.
        QCOMPARE(ui.last(QStringLiteral("open"))->instruction, m_dir.path());
        const ItemRef r = d.model()->selection().front();
        QCOMPARE(d.model()->item(r)->kind, ItemKind::Picture);
        // The item keeps the file's picture, which still decodes to 40 x 20 pixels.
        QCOMPARE(QImage::fromData(d.model()->item(r)->picture).size(), QSize(40, 20));
        // Something that is no picture is refused with a message.
        const QString txt = m_dir.filePath(QStringLiteral("kein.png"));
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
        f.close();
        ui.answer(txt);
        // A file that does not decode as a picture is refused with one message, and
        // insertPictureFromFile returns false.
        QVERIFY(!d.insertPictureFromFile());
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 1);
    }

    void reportWithTwoPages()
    {
        testsupport::ScriptedUi ui;
        Document doc = sampleTemplate();
        doc.pages.push_back(doc.pages[0]);
        doc.pages[1].bands.pop_back();
        // The copied page's header text is renamed so that Memo9 is found only on the second page.
        doc.pages[1].bands[0].items[0].name = QStringLiteral("Memo9");
        doc.save(m_file);
        Designer d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The page chooser is hidden while the open report has only one page.
        QVERIFY(!d.cbPage->isVisible());
        QVERIFY(d.openFile(m_file));
        // QTRY_VERIFY waits, since the chooser is checked as visible only after the event loop has
        // run.
        QTRY_VERIFY(d.cbPage->isVisible());
        QCOMPARE(d.cbPage->count(), 2);
        QCOMPARE(d.canvas()->bandBoxes().size(), std::size_t(2));
        d.cbPage->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, which only a user's choice does, so the
        // signal is emitted by hand to switch the page.
        Q_EMIT d.cbPage->activated(1);
        QCOMPARE(d.model()->currentPage(), 1);
        QCOMPARE(d.canvas()->bandBoxes().size(), std::size_t(1));
        // After the switch the canvas shows only the second page's header, and the item at Memo9's
        // centre is found there.
        QVERIFY(d.canvas()
                    ->itemAt(
                        d.canvas()->itemRect(d.model()->findItem(QStringLiteral("Memo9"))).center())
                    .isValid());
    }

    // A teacher restyles a certificate: colours, the school's logo, room for a footer, a
    // signature line lined up; every step by mouse, panel and keys, undone and redone, saved and
    // opened again.
    void restyleCertificate()
    {
        testsupport::ScriptedUi ui;
        const QString file = m_dir.filePath(QStringLiteral("Urkunde DIN A4 Einzeldisziplin.fr3"));
        QFile::remove(file);
        QVERIFY(QFile::copy(
            QStringLiteral(":/templates/Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray logo = logoPng();
        const QString logoFile = writeFile(m_dir.filePath(QStringLiteral("Schullogo.png")), logo);
        QVERIFY(!logoFile.isEmpty());

        Designer d;
        d.setVariableNames(kCertificateNames);
        QVERIFY(d.openFile(file));
        d.resize(1366, 768);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        // Key shortcuts reach the canvas only in the active window, so the test waits until it is.
        QTRY_VERIFY(d.isActiveWindow());
        DesignerCanvas *c = d.canvas();
        DesignerModel *m = d.model();
        const double z = c->zoom();
        const BandPath data = m->findBand(QStringLiteral("Teilnehmer"));

        // The title in dark red through the colour dialog.
        const ItemRef title = m->findItem(QStringLiteral("Memo1"));
        QTest::mouseClick(c, Qt::LeftButton, {}, centerOf(c->itemRect(title)));
        QCOMPARE(m->selection(), QList<ItemRef>{title});
        ui.answer(QColor(0x8b, 0, 0));
        d.pColor->click();
        // The colour dialog opens at the text's present colour and returns the queued dark red.
        QCOMPARE(ui.last(QStringLiteral("color"))->instruction,
                 QStringLiteral("#1f3864")); // starts at its colour
        QCOMPARE(m->item(title)->color, QColor(0x8b, 0, 0));
        // The place on a light ground in a red frame; a cancelled dialog changes nothing.
        const ItemRef place = m->findItem(QStringLiteral("Memo13"));
        QTest::mouseClick(c, Qt::LeftButton, {}, centerOf(c->itemRect(place)));
        ui.answer(QColor(0xff, 0xf4, 0xd6));
        d.pFill->click();
        for (QCheckBox *side : {d.pFrameLeft, d.pFrameTop, d.pFrameRight, d.pFrameBottom})
            side->click();
        // A cancelled colour dialog leaves the frame black; only the next, answered with dark red,
        // changes it.
        ui.answer(QVariant());
        d.pFrameColor->click();
        QCOMPARE(m->item(place)->frame.color, QColor(0, 0, 0));
        ui.answer(QColor(0x8b, 0, 0));
        d.pFrameColor->click();
        QCOMPARE(m->item(place)->fill, QColor(0xff, 0xf4, 0xd6));
        QVERIFY(m->item(place)->frame.any());
        QCOMPARE(m->item(place)->frame.color, QColor(0x8b, 0, 0));

        // The logo into the participant band (chosen by its label), top left, in proportion.
        QTest::mouseClick(c, Qt::LeftButton, {}, boxOf(c, data)->label.center().toPoint());
        QVERIFY(m->selection().isEmpty());
        ui.answer(logoFile);
        d.actPicture->trigger();
        QCOMPARE(m->selection().size(), 1);
        const ItemRef pic = m->selection().front();
        QCOMPARE(pic.band, data);
        QCOMPARE(m->item(pic)->picture, logo);
        // The 300 x 150 pixel logo comes in at 30 x 15 mm, in its own proportion.
        QCOMPARE(m->item(pic)->width, 30.0);
        QCOMPARE(m->item(pic)->height, 15.0);
        d.pX->setValue(6);
        d.pY->setValue(5);
        // Copied, pasted and deleted by keys; arrows nudge it.
        const std::size_t items = m->band(data)->items.size();
        QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m->band(data)->items.size(), items + 1);
        QCOMPARE(m->item(m->selection().value(0))->picture, logo);
        // Paste selects the copy, so Delete removes the copy and leaves the band with the items it
        // had before.
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(m->band(data)->items.size(), items);
        m->select(pic);
        QTest::keyClick(c, Qt::Key_Right);
        QTest::keyClick(c, Qt::Key_Right);
        // The logo was put at x 6; two Right presses give 8 mm.
        QCOMPARE(m->item(pic)->x, 8.0);

        // Room for a footer: the participant band's lower edge up to 252 mm, a page footer whose
        // edge is dragged down from 6 to 18 mm, a line of thanks in it.
        QPoint edge(int(boxOf(c, data)->area.center().x()), qRound(boxOf(c, data)->area.bottom()));
        drag(c, edge, edge - QPoint(0, qRound(21 * z)));
        QCOMPARE(m->band(data)->height, 252.0);
        whenBandDialog(&d, [](BandDialog *dlg) {
            dlg->cbKind->setCurrentIndex(dlg->cbKind->findData(int(BandKind::PageFooter)));
            dlg->eName->setText(QStringLiteral("Fuss"));
            dlg->eHeight->setValue(6);
        });
        d.actBandInsert->trigger();
        const BandPath footer = m->findBand(QStringLiteral("Fuss"));
        QVERIFY(footer.isValid());
        edge = QPoint(int(boxOf(c, footer)->area.center().x()),
                      qRound(boxOf(c, footer)->area.bottom()));
        // The footer's lower edge is dragged 12 mm down, from 6 to 18 mm.
        drag(c, edge, edge + QPoint(0, qRound(12 * z)));
        QCOMPARE(m->band(footer)->height, 18.0);
        d.actText->trigger();
        const ItemRef thanks = m->selection().value(0);
        // The band just inserted through the dialog is current, so the new text goes into the
        // footer.
        QCOMPARE(thanks.band, footer);
        d.pText->setPlainText(QStringLiteral("Mit freundlicher Unterstützung des Fördervereins"));
        d.pWidth->setValue(186);
        // Index 1 of the alignment choice is centred, as the saved hAlign checks below.
        d.pHAlign->setCurrentIndex(1);
        d.pY->setValue(2);

        // Place and date (and the date alone, printed instead when no place is set), the signature
        // line and its caption: a rectangle drawn around them selects the four, which then line up
        // on the centre of the first.
        const QPoint from =
            boxOf(c, data)->area.topLeft().toPoint() + QPoint(qRound(10 * z), qRound(218 * z));
        const QPoint to =
            boxOf(c, data)->area.topLeft().toPoint() + QPoint(qRound(98 * z), qRound(251 * z));
        // The drag starts on empty band space, so it draws a rectangle and selects the items
        // inside it instead of moving one.
        drag(c, from, to);
        const ItemRef date = m->findItem(QStringLiteral("Memo14"));
        const ItemRef line = m->findItem(QStringLiteral("Line1"));
        const ItemRef caption = m->findItem(QStringLiteral("Memo15"));
        const ItemRef dateAlone = m->findItem(QStringLiteral("Memo17"));
        QCOMPARE(m->selection(), (QList<ItemRef>{date, dateAlone, line, caption}));
        QVERIFY(d.actAlignHCenter->isEnabled());
        // The four line up on the first selected, the date: line and caption move to x 20 while
        // both dates stay at 15.
        d.actAlignHCenter->trigger();
        QCOMPARE(m->item(line)->x, 20.0);
        QCOMPARE(m->item(caption)->x, 20.0);
        QCOMPARE(m->item(date)->x, 15.0);
        QCOMPARE(m->item(dateAlone)->x, 15.0);
        // Shift+click takes the right-hand line into the selection, and out again.
        const ItemRef line2 = m->findItem(QStringLiteral("Line2"));
        // A Shift click adds an unselected item to the selection and removes a selected one.
        QTest::mouseClick(c, Qt::LeftButton, Qt::ShiftModifier, centerOf(c->itemRect(line2)));
        QCOMPARE(m->selection().size(), 5);
        QTest::mouseClick(c, Qt::LeftButton, Qt::ShiftModifier, centerOf(c->itemRect(line2)));
        QCOMPARE(m->selection().size(), 4);

        // Ctrl+Z and Ctrl+Y (the window is active again after the band dialog).
        d.activateWindow();
        QTRY_VERIFY(d.isActiveWindow());
        // The first undo takes back the alignment, the second the footer text's y of 2 set before
        // it; selections make no undo steps.
        QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->item(line)->x, 15.0);
        QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->item(thanks)->y, 0.0);
        QTest::keyClick(c, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m->item(thanks)->y, 2.0);
        QCOMPARE(m->item(line)->x, 20.0);
        // After two redos both steps are back and there is nothing left to redo.
        QVERIFY(!d.actRedo->isEnabled());

        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            m->select(pic);
            // The participant band at the top of the view.
            auto *scroll = d.findChild<QScrollArea *>(QStringLiteral("DesignerScroll"));
            QVERIFY(scroll);
            // Scrolled so the data band's label is 10 pixels below the top of the view in the
            // screenshot.
            scroll->verticalScrollBar()->setValue(int(boxOf(c, data)->label.top()) - 10);
            QTest::qWait(50);
            QVERIFY(d.grab().save(QDir(dir).filePath(QStringLiteral("designer-window.png"))));
        }
        QTest::keyClick(c, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!m->isModified());
        // Every name in the certificate is known, so saving asks no question and shows no message.
        QVERIFY(ui.callsOf(QStringLiteral("yesno")).isEmpty()); // every name is known
        QVERIFY(ui.callsOf(QStringLiteral("message")).isEmpty());

        // Everything is in the file.
        const Document again = Document::load(file);
        const Band *band = again.findBand(QStringLiteral("Teilnehmer"));
        QCOMPARE(band->height, 252.0);
        QCOMPARE(band->findItem(QStringLiteral("Memo1"))->color, QColor(0x8b, 0, 0));
        const Item *placeAgain = band->findItem(QStringLiteral("Memo13"));
        QCOMPARE(placeAgain->fill, QColor(0xff, 0xf4, 0xd6));
        QCOMPARE(placeAgain->frame.color, QColor(0x8b, 0, 0));
        QVERIFY(placeAgain->frame.left && placeAgain->frame.top && placeAgain->frame.right
                && placeAgain->frame.bottom);
        const Item *logoAgain = band->findItem(m->item(pic)->name);
        QVERIFY(logoAgain);
        QCOMPARE(logoAgain->picture, logo);
        // The logo is saved where it was put and nudged, 8, 5, at its 30 x 15 mm size.
        QCOMPARE(QRectF(logoAgain->x, logoAgain->y, logoAgain->width, logoAgain->height),
                 QRectF(8, 5, 30, 15));
        QCOMPARE(band->findItem(QStringLiteral("Line1"))->x, 20.0);
        QCOMPARE(band->findItem(QStringLiteral("Memo15"))->x, 20.0);
        const Band *footerAgain = again.findBand(QStringLiteral("Fuss"));
        QCOMPARE(footerAgain->kind, BandKind::PageFooter);
        QCOMPARE(footerAgain->height, 18.0);
        QCOMPARE(footerAgain->items.at(0).text,
                 QStringLiteral("Mit freundlicher Unterstützung des Fördervereins"));
        QCOMPARE(footerAgain->items.at(0).hAlign, HAlign::Center);

        // It prints on one page with everything in place.
        const PreparedReport r = d.prepareSample();
        // The sample has three rows and each row prints a certificate of its own.
        QCOMPARE(r.pageCount(), 3); // one certificate per sample row
        bool logoPrinted = false, thanksPrinted = false;
        for (const PreparedItem &it : r.pages[0].items) {
            // The printed picture item must hold a decoded, non-null image, not just the bytes.
            logoPrinted |= it.kind == ItemKind::Picture && it.picture && !it.picture->isNull();
            thanksPrinted |= it.text.startsWith(QStringLiteral("Mit freundlicher"));
        }
        QVERIFY(logoPrinted);
        QVERIFY(thanksPrinted);
        if (!dir.isEmpty()) {
            const PreparedPage &page = r.pages.front();
            // The page is drawn at four pixels per millimetre.
            QImage image(QSize(int(page.sizeMm.width() * 4), int(page.sizeMm.height() * 4)),
                         QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            Renderer::paintPage(painter, page, QRectF(QPointF(0, 0), image.size()), true);
            painter.end();
            QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("designer-certificate.png"))));
        }
    }

    // Saving a text that names a variable the program does not know asks first; the engine's
    // own values and data fields never do.
    void saveWarnsOfUnknownVariables()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        d.setVariableNames(
            {QStringLiteral("Teilnehmer.Name"), QStringLiteral("Wettkampf.Bezeichnung")});
        QVERIFY(d.openFile(m_file));
        const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
        d.model()->changeItem(memo2, [](Item &i) {
            // NAME differs from the known Teilnehmer.Name only in case, and Page and TotalPages
            // are the engine's own values, so this text must not cause a question.
            i.text = QStringLiteral("[Teilnehmer.NAME] Seite [Page]/[TotalPages]");
        });
        // A data field name is not checked against the variable names either.
        d.model()->changeItem(memo2, [](Item &i) { i.field = QStringLiteral("Vorname"); });
        QVERIFY(d.save());
        QVERIFY(ui.callsOf(QStringLiteral("yesno")).isEmpty());

        d.model()->changeItem(memo2, [](Item &i) {
            i.text = QStringLiteral("[Teilnehmer.Nmae] [Wettkampf.Bezeichnung]");
        });
        // The question lists only the misspelt name; answering No leaves the save undone and the
        // file as it was.
        ui.answer(false);
        QVERIFY(!d.save());
        const auto *ask = ui.last(QStringLiteral("yesno"));
        QVERIFY(ask);
        QCOMPARE(
            ask->instruction,
            QStringLiteral(
                "Das Formular verwendet Variablen, die das Programm nicht kennt:\n\n[Teilnehmer.Nmae]\n\n"
                "Sie bleiben beim Drucken leer. Bitte prüfen Sie die Schreibweise.\n\n"
                "Möchten Sie das Formular trotzdem speichern?"));
        QVERIFY(d.model()->isModified());
        QCOMPARE(Document::load(m_file).findItem(QStringLiteral("Memo2"))->text,
                 QStringLiteral("[Teilnehmer.NAME] Seite [Page]/[TotalPages]"));
        // "Speichern unter" asks as well, before the file dialog.
        ui.answer(false);
        // With No to the same question the save dialog is never opened.
        QVERIFY(!d.saveAs());
        QVERIFY(ui.callsOf(QStringLiteral("save")).isEmpty());
        ui.answer(true);
        QVERIFY(d.save());
        QCOMPARE(Document::load(m_file).findItem(QStringLiteral("Memo2"))->text,
                 QStringLiteral("[Teilnehmer.Nmae] [Wettkampf.Bezeichnung]"));
    }

    // The band settings the templates use go through the band dialog into the file.
    void bandSettingsThroughTheDialog()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        d.show();
        bool firstPageOffered = true, firstPageOfFooter = false;
        whenBandDialog(&d, [&](BandDialog *dlg) {
            // Only page headers and footers know the first and the last page.
            firstPageOffered = dlg->cbFirstPage->isEnabled();
            dlg->cbKind->setCurrentIndex(dlg->cbKind->findData(int(BandKind::PageFooter)));
            firstPageOfFooter = dlg->cbFirstPage->isEnabled();
            dlg->cbFirstPage->setChecked(false);
            dlg->cbLastPage->setChecked(false);
            dlg->eName->setText(QStringLiteral("Fuss"));
        });
        d.actBandInsert->trigger();
        QVERIFY(!firstPageOffered);
        QVERIFY(firstPageOfFooter);
        whenBandDialog(&d, [](BandDialog *dlg) {
            dlg->ePrintIf->setText(QStringLiteral("[Teilnehmer.Name]"));
            dlg->cbStretch->setChecked(true);
        });
        QVERIFY(d.editBandDialog(d.model()->findBand(QStringLiteral("Teilnehmer"))));
        QVERIFY(d.save());
        const Document again = Document::load(m_file);
        const Band *footer = again.findBand(QStringLiteral("Fuss"));
        QVERIFY(!footer->printOnFirstPage);
        QVERIFY(!footer->printOnLastPage);
        const Band *data = again.findBand(QStringLiteral("Teilnehmer"));
        QCOMPARE(data->printIf, QStringLiteral("[Teilnehmer.Name]"));
        QVERIFY(data->stretch);
        // Print on first page was left as the data band had it and is saved as true.
        QVERIFY(data->printOnFirstPage);
        // Editing a band keeps what the dialog does not show.
        whenBandDialog(&d, [](BandDialog *) {});
        // Accepting the dialog for the footer unchanged keeps printOnLastPage false.
        QVERIFY(d.editBandDialog(d.model()->findBand(QStringLiteral("Fuss"))));
        QVERIFY(!d.model()->band(d.model()->findBand(QStringLiteral("Fuss")))->printOnLastPage);
    }

    // A picture file is probed before it goes into the template: broken files, files too large
    // and pictures with too many pixels are refused with the reason, and nothing changes.
    void hostilePictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(QColor(200, 30, 30));
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        // The JPEG is made in memory from a filled photo, as a second format next to the PNG logo.
        QVERIFY(photo.save(&buf, "JPEG"));
        const QString broken = QStringLiteral("Die Datei ist beschädigt oder unvollständig.");
        const QString unknown =
            QStringLiteral("Die Datei ist kein Bild in einem bekannten Format (PNG, JPEG, BMP).");
        for (const auto &[kind, good] :
             {std::pair{QStringLiteral("PNG"), logoPng()}, std::pair{QStringLiteral("JPEG"), jpeg}})
            for (testsupport::Damage damage : testsupport::BrokenFiles::all()) {
                // An empty file and a cut-off one have reasons of their own; every other damage
                // makes the file no picture of a known format.
                const QString reason = damage == testsupport::Damage::Empty
                                           ? QStringLiteral("Die Datei ist leer.")
                                       : damage == testsupport::Damage::Truncated ? broken
                                                                                  : unknown;
                QTest::addRow("%s %s", qPrintable(kind),
                              qPrintable(testsupport::BrokenFiles::name(damage)))
                    << testsupport::BrokenFiles::damaged(good, damage) << reason;
            }
        // The logo plus kMaxPictureBytes zero bytes passes the limit by the logo's size.
        QTest::newRow("zu groß") << logoPng() + QByteArray(int(kMaxPictureBytes), '\0')
                                 << QStringLiteral("Die Datei ist größer als 4 MB.");
        // A bitmap header that claims 10000 x 10000 pixels, without the pixels.
        QByteArray bomb("BM");
        auto le32 = [&bomb](quint32 v) {
            for (int i = 0; i < 4; ++i)
                bomb.append(char((v >> (8 * i)) & 0xff));
        };
        // The fields follow the BMP layout: file size, a reserved word, pixel data at byte 54, a
        // 40 byte info header, width and height 10000, one plane, 24 bits a pixel, then six zero
        // fields; 54 + 3 × 10000 × 10000 still fits in 32 bits.
        le32(54 + 3 * 10000 * 10000u); // file size as claimed
        le32(0);
        le32(54);
        le32(40);
        le32(10000);
        le32(10000);
        bomb.append(char(1)).append(char(0)).append(char(24)).append(char(0));
        for (int i = 0; i < 6; ++i)
            le32(0);
        // Only 64 bytes of pixels follow, far fewer than the header claims.
        bomb.append(QByteArray(64, '\x7f'));
        // 16 x 16 pixels by its header, a frame of 1000 x 1000 inside.
        QTest::newRow("GIF größer als angegeben")
            << testsupport::ForgedPictures::gif(QSize(16, 16), QSize(1000, 1000))
            << QStringLiteral("Die Datei ist beschädigt: Die Größe des Bildes stimmt nicht mit "
                              "der Angabe in seinem Dateikopf überein.");
        // PNGs whose chunks are not built as a PNG's must be, and one whose packed pixel data
        // unpacks into more than its header's rows.
        const QByteArray remark =
            testsupport::ForgedPictures::chunk("tEXt", QByteArray("Comment\0Logo", 12));
        // A PNG with a chunk after its end is refused as broken.
        QTest::newRow("PNG mit Daten nach dem Ende")
            << testsupport::ForgedPictures::png(QSize(16, 16)) + remark << broken;
        QTest::newRow("PNG mit falscher Prüfsumme") << testsupport::ForgedPictures::png(
            QSize(16, 16), {testsupport::ForgedPictures::withBadCheckSum(remark)})
                                                    << broken;
        QTest::newRow("PNG mit mehr Bilddaten als angegeben")
            << testsupport::ForgedPictures::pngWithData(QSize(16, 16), {}, 4'000'000)
            << QStringLiteral("Die Datei ist beschädigt: Die Größe des Bildes stimmt nicht mit "
                              "der Angabe in seinem Dateikopf überein.");
        // SVG is refused as of unknown format; only PNG, JPEG and BMP are named.
        QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                                           "height=\"16\"><rect width=\"16\" height=\"16\"/></svg>")
                             << unknown;
        // 10000 × 10000 is 100 million pixels, above the 35 million allowed.
        QTest::newRow("zu viele Bildpunkte")
            << bomb
            << QStringLiteral(
                   "Das Bild hat 10000 × 10000 Bildpunkte, höchstens 35 Millionen sind möglich.");
    }
    void hostilePictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        testsupport::ScriptedUi ui;
        // Every row is written under the name logo.png, which the message names.
        const QString picture = writeFile(m_dir.filePath(QStringLiteral("logo.png")), bytes);
        QVERIFY(!picture.isEmpty());
        Designer d;
        QVERIFY(d.openFile(m_file));
        const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
        ui.answer(picture);
        QVERIFY(!d.insertPictureFromFile());
        QCOMPARE(ui.last(QStringLiteral("message"))->instruction,
                 QStringLiteral("Das Bild \"logo.png\" kann nicht eingefügt werden: ") + reason);
        // After a refusal the model is unmodified and the band still holds only Memo2.
        QVERIFY(!d.model()->isModified());
        QCOMPARE(d.model()->band(memo2.band)->items.size(), std::size_t(1));
        // Loading it into a picture already there leaves that picture as it was.
        const QByteArray logo = logoPng(40, 40);
        const ItemRef pic = d.model()->insertPicture(memo2.band, QPointF(70, 0), logo);
        d.model()->select(pic);
        ui.answer(picture);
        // Loading the same file into a selected picture is refused too and leaves its bytes; the
        // second message is counted with the first.
        QVERIFY(!d.loadPictureIntoSelection());
        QCOMPARE(d.model()->item(pic)->picture, logo);
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 2);
        // The file itself is not touched.
        QCOMPARE(testsupport::BrokenFiles::hashOf(picture),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }

    // A PNG's packed text is unpacked by the decoder as soon as the picture's size is asked, and
    // kept twice more with the image: a template of 100 KB took 437 MB. Opened with the
    // designer's "Öffnen", or picked with "Bild einfügen", such a picture is kept without its
    // text chunks, draws as before, and is saved without them.
    void picturesKeptWithoutTheirText()
    {
        using testsupport::ForgedPictures;
        testsupport::ScriptedUi ui;
        const QSize size(16, 16);
        const QByteArray plain = ForgedPictures::png(size);
        const QByteArray packed =
            ForgedPictures::png(size,
                                {ForgedPictures::packedText("zTXt", 7'000'000),
                                 ForgedPictures::packedText("iTXt", 7'000'000)},
                                {ForgedPictures::packedText("zTXt", 7'000'000)});
        Document doc = sampleTemplate();
        Item logo;
        logo.kind = ItemKind::Picture;
        logo.name = QStringLiteral("Logo");
        logo.width = 16;
        logo.height = 16;
        logo.picture = packed;
        doc.pages[0].bands[0].items.push_back(logo);
        const QString withLogo = m_dir.filePath(QStringLiteral("Urkunde Logo.fr3"));
        QFile::remove(withLogo);
        doc.save(withLogo);
        // The saved template is larger than the packed PNG, so its text chunks went in.
        QVERIFY(QFileInfo(withLogo).size() > packed.size());

        Designer d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        ui.answer(withLogo);
        // Ctrl+O goes to the window handle, so the designer's own shortcut opens the queued file.
        QTest::keyClick(d.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(d.windowTitle().contains(QStringLiteral("Urkunde Logo.fr3")));
        const ItemRef ref = d.model()->findItem(QStringLiteral("Logo"));
        QVERIFY(d.model()->item(ref));
        // Opening keeps the PNG without its text chunks, byte for byte the plain PNG of the same
        // size.
        QCOMPARE(d.model()->item(ref)->picture.size(), plain.size());
        QCOMPARE(d.model()->item(ref)->picture, plain);
        const auto drawn = d.model()->item(ref)->decodedPicture();
        QVERIFY(drawn);
        QCOMPARE(drawn->textKeys(), QStringList());
        // Both are converted to one format so that pixels are compared and not the formats the
        // decoder chose.
        QCOMPARE(drawn->convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(plain).convertToFormat(QImage::Format_RGB32));

        // Picked from a file, it goes in without its text as well.
        const QString file = writeFile(m_dir.filePath(QStringLiteral("wappen.png")), packed);
        QVERIFY(!file.isEmpty());
        d.model()->setCurrentBand(ref.band);
        ui.answer(file);
        QVERIFY(d.insertPictureFromFile());
        const Item *inserted = d.model()->item(d.model()->selection().front());
        QCOMPARE(inserted->picture, plain);
        QVERIFY(ui.callsOf(QStringLiteral("message")).isEmpty());

        QVERIFY(d.save());
        // Saved without the text, the template drops below a quarter of the packed picture's size.
        QVERIFY(QFileInfo(withLogo).size() < packed.size() / 4);
        Document saved = Document::load(withLogo);
        QCOMPARE(saved.findItem(QStringLiteral("Logo"))->picture, plain);
    }

    // Other pictures Qt reads are kept as PNG; a picture that would make the template too
    // large to open again is refused.
    void pictureKeptAsPngAndTemplateLimit()
    {
        testsupport::ScriptedUi ui;
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString bmp = m_dir.filePath(QStringLiteral("logo.bmp"));
        QVERIFY(img.save(bmp, "BMP"));
        const QByteArray kept = readPictureFile(bmp);
        // A BMP is read and kept as PNG bytes, which start with the PNG signature.
        QVERIFY(kept.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(kept).pixelColor(3, 3), QColor(Qt::blue));

        Designer d;
        QVERIFY(d.openFile(m_file));
        const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
        // Two big photos fill a template.
        QImage noise(1300, 1000, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                // Each pixel gets the next value of a linear congruential step, noise PNG hardly
                // compresses, so the file passes 3 MB.
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed);
            }
        const QString photo = m_dir.filePath(QStringLiteral("foto.png"));
        QVERIFY(noise.save(photo, "PNG"));
        QVERIFY(QFileInfo(photo).size() > 3 * 1024 * 1024
                && QFileInfo(photo).size() <= kMaxPictureBytes);
        d.model()->setCurrentBand(memo2.band);
        ui.answer(photo);
        QVERIFY(d.insertPictureFromFile());
        ui.answer(photo);
        // The first photo fits; with the second also in, the template would pass 8 MB, so it is
        // refused, and the band holds Memo2 and one photo.
        QVERIFY(!d.insertPictureFromFile());
        QCOMPARE(
            ui.last(QStringLiteral("message"))->instruction,
            QStringLiteral(
                "Das Bild \"foto.png\" kann nicht eingefügt werden: Mit ihm wäre das Formular größer als 8 MB."));
        QCOMPARE(d.model()->band(memo2.band)->items.size(), std::size_t(2));

        // Small files that unpack large: the third would make a template that does not open again.
        QImage plain(5000, 5000, QImage::Format_RGB32);
        plain.fill(Qt::white);
        const QString big = m_dir.filePath(QStringLiteral("gross.png"));
        QVERIFY(plain.save(big, "PNG"));
        // The 5000 × 5000 image is freed once saved, as only the file is needed.
        plain = QImage();
        Designer e;
        QVERIFY(e.openFile(m_file));
        e.model()->setCurrentBand(memo2.band);
        for (int i = 0; i < 2; ++i) {
            ui.answer(big);
            // The white image compresses to a small file; at four bytes a pixel each unpacks to
            // 100 MB, so two stay under 256 MB and the third would pass it.
            QVERIFY(e.insertPictureFromFile());
        }
        ui.answer(big);
        QVERIFY(!e.insertPictureFromFile());
        QCOMPARE(ui.last(QStringLiteral("message"))->instruction,
                 QStringLiteral(
                     "Das Bild \"gross.png\" kann nicht eingefügt werden: Mit ihm bräuchten die "
                     "Bilder des Formulars entpackt mehr als 256 MB Speicher."));
        QCOMPARE(e.model()->band(memo2.band)->items.size(), std::size_t(3));
    }

    // Maximised where a window manager does it; without one it takes the screen's free area
    // instead of a size of its own that reaches past the screen's edges.
    void opensWithinTheScreen()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        QVERIFY(d.openFile(m_file));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        QRect normal;
        // With screenshots asked for, the timer waits 500 ms so the window has settled before the
        // screen is grabbed.
        QTimer::singleShot(dir.isEmpty() ? 0 : 500, &d, [&] {
            normal = d.normalGeometry();
            // The whole screen, to be looked at by hand.
            if (!dir.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QDir(dir).filePath(QStringLiteral("designer-screen.png")));
            d.close();
        });
        // exec shows the designer modally until the timer closes it; normalGeometry was read while
        // it was open.
        d.exec();
        QVERIFY2(area.contains(normal), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(normal.x())
                                                       .arg(normal.y())
                                                       .arg(normal.width())
                                                       .arg(normal.height())));
    }

    void screenshot()
    {
        // Written only when asked for (looked at by hand).
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("PISTO_SCREENSHOT_DIR not set");
        Designer d;
        d.setVariableNames({QStringLiteral("Teilnehmer.Name"), QStringLiteral("Teilnehmer.Vorname"),
                            QStringLiteral("Wettkampf.Bezeichnung"), QStringLiteral("Datum")});
        // PISTO_SCREENSHOT_TEMPLATE can name another template; otherwise the sample in m_file is
        // used.
        const QString file = qEnvironmentVariable("PISTO_SCREENSHOT_TEMPLATE", m_file);
        QVERIFY(d.openFile(file));
        d.resize(1300, 900);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const auto bands = d.model()->bandsInOrder(0);
        // Selects the first item of each band that has items in turn and stops at the first master
        // data band, so that one's item stays selected if it has any.
        for (const BandPath &b : bands)
            if (!d.model()->band(b)->items.empty()) {
                d.model()->select(ItemRef{b, 0});
                if (d.model()->band(b)->kind == BandKind::MasterData)
                    break;
            }
        QTest::qWait(50);
        QVERIFY(d.grab().save(QDir(dir).filePath(QStringLiteral("designer.png"))));
    }
};

PISTO_TEST_MAIN(TestDesigner)
#include "test_designer.moc"
