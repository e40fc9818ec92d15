#include "platform/os/Resources.h"
#include "platform/report/BandDialog.h"
#include "platform/report/Designer.h"
#include "platform/report/PageSetupDialog.h"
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
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

using namespace report;

namespace {
// A small list template as the designer would open it.
Document sampleTemplate()
{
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
    Item name = title;
    name.name = QStringLiteral("Memo2");
    name.text = QStringLiteral("[Teilnehmer.Name]");
    name.y = 0;
    name.width = 60;
    name.height = 5;
    name.font = Font();
    data.items.push_back(name);
    p.bands.push_back(head);
    p.bands.push_back(data);
    return d;
}

QPoint centerOf(const QRectF &r)
{
    return r.center().toPoint();
}
} // namespace

class TestDesigner : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    void init()
    {
        m_file = m_dir.filePath(QStringLiteral("Meldeliste.fr3"));
        QFile::remove(m_file);
        sampleTemplate().save(m_file);
    }

    void editSaveReopen()
    {
        testsupport::ScriptedUi ui;
        {
            Designer d;
            d.setVariableNames({QStringLiteral("Teilnehmer.Name"), QStringLiteral("Teilnehmer.Vorname"),
                                QStringLiteral("Wettkampf.Bezeichnung")});
            QVERIFY(d.openFile(m_file));
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY(d.windowTitle().contains(QStringLiteral("Meldeliste.fr3")));
            DesignerCanvas *c = d.canvas();
            const double z = c->zoom();

            // Drag Memo2 10 mm right and 2 mm down.
            const ItemRef memo2 = d.model()->findItem(QStringLiteral("Memo2"));
            const QPoint from = centerOf(c->itemRect(memo2));
            QTest::mousePress(c, Qt::LeftButton, {}, from);
            QTest::mouseMove(c, from + QPoint(qRound(10 * z), qRound(2 * z)));
            QTest::mouseRelease(c, Qt::LeftButton, {}, from + QPoint(qRound(10 * z), qRound(2 * z)));
            QCOMPARE(d.model()->item(memo2)->x, 10.0);
            QCOMPARE(d.model()->item(memo2)->y, 2.0);
            QCOMPARE(d.pX->value(), 10.0);
            QVERIFY(d.isWindowModified());

            // Arrow keys nudge by a millimetre.
            QTest::keyClick(c, Qt::Key_Left);
            QCOMPARE(d.model()->item(memo2)->x, 9.0);
            QTest::keyClick(c, Qt::Key_Up, Qt::ControlModifier);
            QCOMPARE(d.model()->item(memo2)->y, 1.9);

            // A new text in the data band with a variable from the picker.
            const QRectF area = c->bandBoxes().back().area;
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(int(area.right()) - 5, int(area.bottom()) - 3));
            QVERIFY(d.model()->selection().isEmpty());
            QCOMPARE(d.model()->currentBand(), memo2.band);
            d.actText->trigger();
            QCOMPARE(d.model()->selection().size(), 1);
            const ItemRef added = d.model()->selection().front();
            QCOMPARE(d.model()->item(added)->name, QStringLiteral("Memo3"));
            d.pText->setPlainText(QStringLiteral("Vorname: "));
            d.pText->moveCursor(QTextCursor::End);
            QListWidgetItem *var = d.pVariables->findItems(QStringLiteral("Teilnehmer.Vorname"), Qt::MatchExactly).value(0);
            QVERIFY(var);
            Q_EMIT d.pVariables->itemActivated(var);
            QCOMPARE(d.model()->item(added)->text, QStringLiteral("Vorname: [Teilnehmer.Vorname]"));

            // Typing into the text field and picking into it is one step for undo.
            d.actUndo->trigger();
            QCOMPARE(d.model()->item(added)->text, QString());
            QCOMPARE(d.pText->toPlainText(), QString());
            d.actUndo->trigger();
            QVERIFY(!d.model()->findItem(QStringLiteral("Memo3")).isValid());
            d.model()->setCurrentBand(memo2.band);
            d.actText->trigger();
            d.pText->insertPlainText(QStringLiteral("Vorname: "));
            Q_EMIT d.pVariables->itemActivated(var);
            QCOMPARE(d.model()->item(added)->text, QStringLiteral("Vorname: [Teilnehmer.Vorname]"));

            d.actSave->trigger();
            QVERIFY(!d.isWindowModified());
            QVERIFY(ui.calls.isEmpty()); // saved under its own name without a question
            d.close();
            QVERIFY(ui.calls.isEmpty()); // nothing unsaved, no question
        }
        Designer again;
        QVERIFY(again.openFile(m_file));
        const ItemRef memo2 = again.model()->findItem(QStringLiteral("Memo2"));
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
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const Document original = Document::load(file);
        const std::size_t dataItems = original.findBand(QStringLiteral("Teilnehmer"))->items.size();
        {
            Designer d;
            d.setVariableNames({QStringLiteral("Teilnehmer.Name"), QStringLiteral("Teilnehmer.Riege")});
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
            QCOMPARE(d.model()->item(name)->x, 24.0);
            QCOMPARE(d.model()->item(name)->y, 1.0);
            // A new text in the data band (chosen by its label) with a variable.
            const BandPath data = d.model()->findBand(QStringLiteral("Teilnehmer"));
            for (const auto &box : c->bandBoxes())
                if (box.path == data)
                    QTest::mouseClick(c, Qt::LeftButton, {}, box.label.center().toPoint());
            QCOMPARE(d.model()->currentBand(), data);
            d.actText->trigger();
            const ItemRef added = d.model()->selection().value(0);
            QCOMPARE(d.model()->item(added)->name, QStringLiteral("Memo21"));
            d.pText->insertPlainText(QStringLiteral("Riege "));
            Q_EMIT d.pVariables->itemActivated(d.pVariables->item(1));
            d.pX->setValue(150);
            d.actSave->trigger();
            QVERIFY(!d.model()->isModified());
            QVERIFY(ui.calls.isEmpty());
        }
        Designer again;
        QVERIFY(again.openFile(file));
        const Document &doc = again.model()->document();
        const Item *moved = doc.findBand(QStringLiteral("Teilnehmer"))->findItem(QStringLiteral("Memo14"));
        QVERIFY(moved);
        QCOMPARE(moved->x, 24.0);
        QCOMPARE(moved->y, 1.0);
        const Item *added = doc.findBand(QStringLiteral("Teilnehmer"))->findItem(QStringLiteral("Memo21"));
        QVERIFY(added);
        QCOMPARE(added->text, QStringLiteral("Riege [Teilnehmer.Riege]"));
        QCOMPARE(added->x, 150.0);
        QCOMPARE(doc.findBand(QStringLiteral("Teilnehmer"))->items.size(), dataItems + 1);
        // Everything else is as it was.
        QCOMPARE(doc.findBand(QStringLiteral("HeaderWettkampfklasse"))->condition,
                 original.findBand(QStringLiteral("HeaderWettkampfklasse"))->condition);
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
        QCOMPARE(d.model()->selection(), QList<ItemRef>{memo1});
        QCOMPARE(d.lbSelection->text(), QStringLiteral("Text: Memo1"));
        d.actCopy->trigger();
        d.actPaste->trigger();
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(2));
        QCOMPARE(d.model()->item(d.model()->selection().front())->name, QStringLiteral("Memo3"));
        // Delete in the property panel edits the field, not the report.
        d.activateWindow();
        d.pName->setFocus();
        QTest::keyClick(d.pName, Qt::Key_Home);
        QTest::keyClick(d.pName, Qt::Key_Delete);
        QCOMPARE(d.model()->band(memo1.band)->items.size(), std::size_t(2));
        QCOMPARE(d.pName->text(), QStringLiteral("emo3"));
        d.pX->setFocus();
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
        QTest::mouseClick(c, Qt::LeftButton, {}, centerOf(c->itemRect(memo2)));
        const QPoint corner = c->itemRect(memo2).bottomRight().toPoint();
        QTest::mousePress(c, Qt::LeftButton, {}, corner);
        QTest::mouseMove(c, corner + QPoint(qRound(5 * z), qRound(1 * z)));
        QTest::mouseRelease(c, Qt::LeftButton, {}, corner + QPoint(qRound(5 * z), qRound(1 * z)));
        QCOMPARE(d.model()->item(memo2)->width, 65.0);
        QCOMPARE(d.model()->item(memo2)->height, 6.0);
        QCOMPARE(d.model()->item(memo2)->x, 0.0);
    }

    void closingWithUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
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
        d.model()->setSelection({d.model()->findItem(QStringLiteral("Memo1"))});
        d.model()->moveSelection(3, 0);
        QCOMPARE(d.close(), closed);
        QCOMPARE(d.isVisible(), !closed);
        QCOMPARE(ui.callsOf(QStringLiteral("yesnocancel")).size(), 1);
        QVERIFY(ui.last(QStringLiteral("yesnocancel"))->instruction.contains(QStringLiteral("Meldeliste.fr3")));
        QCOMPARE(Document::load(m_file).findItem(QStringLiteral("Memo1"))->x, saved ? 3.0 : 0.0);
    }

    void newReportAndSaveAs()
    {
        testsupport::ScriptedUi ui;
        Designer d;
        d.setOpenDir(m_dir.path());
        d.actNew->trigger();
        const Page &p = d.model()->document().pages.at(0);
        QCOMPARE(p.paper, PaperSize::A4);
        QCOMPARE(p.marginTop, 10.0);
        QVERIFY(!d.actText->isEnabled()); // no band yet to put a text into
        BandSettings s;
        s.kind = BandKind::ReportTitle;
        d.model()->insertBand(s);
        QVERIFY(d.actText->isEnabled());
        d.actBarcode->trigger();
        const QString target = m_dir.filePath(QStringLiteral("Neu"));
        ui.answer(target); // the dialog's answer without the extension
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
            d.pShrink->setChecked(true);
            QVERIFY(d.model()->item(memo2)->shrinkToFit);
            d.actUndo->trigger();
            QVERIFY(!d.model()->item(memo2)->shrinkToFit);
            QVERIFY(!d.pShrink->isChecked());
            d.pShrink->setChecked(true);
            const ItemRef line = d.model()->insertItem(ItemKind::Line, memo2.band, QPointF(70, 1));
            d.model()->select(line);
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
        for (int depth = 1; depth <= kMaxChildBandDepth; ++depth)
            b = d.model()->insertBand(child, b);
        d.model()->setCurrentBand(b);
        QTimer::singleShot(0, &d, [] {
            if (auto *dlg = qobject_cast<BandDialog *>(QApplication::activeModalWidget())) {
                dlg->cbKind->setCurrentIndex(dlg->cbKind->findData(int(BandKind::Child)));
                dlg->accept();
            }
        });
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
        QVERIFY(!d.openFile(bad));
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 1);
        QCOMPARE(ui.last(QStringLiteral("message"))->instruction, unknownFormatMessage());
    }

    void samplePreview()
    {
        Designer d;
        d.setVariableNames({QStringLiteral("Teilnehmer.Name"), QStringLiteral("Wettkampf.Bezeichnung")});
        QVERIFY(d.openFile(m_file));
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
            if (!dlg || dlg->objectName() != QLatin1String("DesignerPreview"))
                return;
            if (auto *pv = dlg->findChild<Preview *>())
                pages = pv->pageCount();
            const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                dlg->grab().save(QDir(dir).filePath(QStringLiteral("designer-preview.png")));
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
        QCOMPARE(ui.last(QStringLiteral("open"))->instruction, m_dir.path());
        const ItemRef r = d.model()->selection().front();
        QCOMPARE(d.model()->item(r)->kind, ItemKind::Picture);
        QCOMPARE(QImage::fromData(d.model()->item(r)->picture).size(), QSize(40, 20));
        // Something that is no picture is refused with a message.
        const QString txt = m_dir.filePath(QStringLiteral("kein.png"));
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
        f.close();
        ui.answer(txt);
        QVERIFY(!d.insertPictureFromFile());
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 1);
    }

    void reportWithTwoPages()
    {
        testsupport::ScriptedUi ui;
        Document doc = sampleTemplate();
        doc.pages.push_back(doc.pages[0]);
        doc.pages[1].bands.pop_back();
        doc.pages[1].bands[0].items[0].name = QStringLiteral("Memo9");
        doc.save(m_file);
        Designer d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(!d.cbPage->isVisible());
        QVERIFY(d.openFile(m_file));
        QTRY_VERIFY(d.cbPage->isVisible());
        QCOMPARE(d.cbPage->count(), 2);
        QCOMPARE(d.canvas()->bandBoxes().size(), std::size_t(2));
        d.cbPage->setCurrentIndex(1);
        Q_EMIT d.cbPage->activated(1);
        QCOMPARE(d.model()->currentPage(), 1);
        QCOMPARE(d.canvas()->bandBoxes().size(), std::size_t(1));
        QVERIFY(d.canvas()->itemAt(d.canvas()->itemRect(d.model()->findItem(QStringLiteral("Memo9"))).center()).isValid());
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
        const QString file = qEnvironmentVariable("PISTO_SCREENSHOT_TEMPLATE", m_file);
        QVERIFY(d.openFile(file));
        d.resize(1300, 900);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const auto bands = d.model()->bandsInOrder(0);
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
