/*
 * Exercises DesignerModel through its public calls: inserting bands and items, selecting, moving,
 * aligning, copying and pasting, page setup, saving and loading, and undo and redo. Each case
 * builds a fresh model, drives it with a few edits and checks both the resulting document and how
 * many undo steps those edits left behind. Two helpers keep the cases short: bandOf fills a
 * BandSettings value, and bandNames flattens page 0 into the order the model lists its bands. Each
 * data-driven case pairs a _data slot with the slot of the same name, and QTest runs that slot
 * once per row.
 */
#include "platform/report/DesignerModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace report;

namespace {
// Builds the settings that insertBand takes; an empty name leaves the naming to the model, which
// then uses the kind's name with a number, as ReportTitle1 below.
BandSettings bandOf(BandKind kind, const QString &name = QString(), double height = 10)
{
    BandSettings s;
    s.kind = kind;
    s.name = name;
    s.height = height;
    return s;
}

// Collects the names of page 0's bands in the order bandsInOrder gives, which puts a child band
// right after the band it hangs below, so a case can compare a whole layout at once.
QStringList bandNames(const DesignerModel &m)
{
    QStringList out;
    for (const BandPath &p : m.bandsInOrder(0))
        out << m.band(p)->name;
    return out;
}
} // namespace

// Each private slot is one QtTest case and starts from its own DesignerModel, so no state carries
// over from one case to the next.
class TestDesignerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newReportDefaults()
    {
        DesignerModel m;
        // newDocument resets the model to one default page, and the checks below show that this
        // reset is neither a change nor an undo step.
        m.newDocument();
        const Page &p = m.document().pages.at(0);
        QCOMPARE(m.document().pages.size(), std::size_t(1));
        QCOMPARE(p.paper, PaperSize::A4);
        QCOMPARE(p.orientation, Orientation::Portrait);
        QCOMPARE(p.marginLeft, 10.0);
        QCOMPARE(p.marginTop, 10.0);
        QCOMPARE(p.marginRight, 10.0);
        QCOMPARE(p.marginBottom, 10.0);
        QVERIFY(!m.isModified());
        QVERIFY(!m.canUndo());
        QVERIFY(m.fileName().isEmpty());
        // New texts start in Arial 10 pt.
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        // insertItem returns a reference that item() turns back into a pointer; the last argument
        // becomes the item's text.
        const Item *t = m.item(m.insertItem(ItemKind::Text, b, QPointF(1, 1), QStringLiteral("x")));
        QCOMPARE(t->font.family, QStringLiteral("Arial"));
        QCOMPARE(t->font.pointSize, 10.0);
    }

    void bandsStandInKindOrder()
    {
        DesignerModel m;
        // Bands go in out of kind order on purpose; the model sorts them by kind, not by when they
        // were inserted.
        m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        m.insertBand(bandOf(BandKind::PageFooter, QStringLiteral("Fuss")));
        m.insertBand(bandOf(BandKind::PageHeader, QStringLiteral("Kopf")));
        m.insertBand(bandOf(BandKind::GroupHeader, QStringLiteral("HeaderWettkampfklasse")));
        // Given no name, the band is named after its kind with a number, ReportTitle1.
        m.insertBand(bandOf(BandKind::ReportTitle));
        QCOMPARE(bandNames(m), (QStringList{QStringLiteral("ReportTitle1"), QStringLiteral("Kopf"),
                                            QStringLiteral("HeaderWettkampfklasse"),
                                            QStringLiteral("Teilnehmer"), QStringLiteral("Fuss")}));
        // A child band goes below the band given (or the current one) and is listed after it.
        const BandPath data = m.findBand(QStringLiteral("Teilnehmer"));
        const BandPath child =
            m.insertBand(bandOf(BandKind::Child, QStringLiteral("Staffel")), data);
        QVERIFY(child.isValid());
        // The path {3, 0} means the fourth top-level band, Teilnehmer, which follows ReportTitle1,
        // Kopf and the group header, and then its first child.
        QCOMPARE(child.path, (std::vector<int>{3, 0}));
        // Position 4 is right after Teilnehmer at 3 and before Fuss, which moves down to 5.
        QCOMPARE(bandNames(m).at(4), QStringLiteral("Staffel"));
        // A taken name is replaced by a fresh one.
        m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        // The second master data band is named MasterData1, the kind's name with a number, because
        // Teilnehmer is already taken.
        QVERIFY(bandNames(m).contains(QStringLiteral("MasterData1")));
    }

    void childBandNeedsAParent()
    {
        DesignerModel m;
        // There is no band yet to hang the child below, so the insert returns an invalid path and
        // leaves neither an undo step nor a changed mark.
        QVERIFY(!m.insertBand(bandOf(BandKind::Child)).isValid());
        QVERIFY(!m.canUndo());
        QVERIFY(!m.isModified());
    }

    // A child deeper than a template may nest would make a file that no longer opens.
    void childBandsNestOnlyAsDeepAsAFileMay()
    {
        DesignerModel m;
        BandPath b = m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        // Each pass hangs a new child below the one made before, so after the loop the chain is
        // kMaxChildBandDepth levels deep below Teilnehmer.
        for (int depth = 1; depth <= kMaxChildBandDepth; ++depth) {
            b = m.insertBand(bandOf(BandKind::Child), b);
            QVERIFY(b.isValid());
        }
        // One level more is refused.
        QVERIFY(!m.insertBand(bandOf(BandKind::Child), b).isValid());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tief.fr3"));
        // Saving and then loading the deepest chain the model allows must give back the same
        // object names.
        m.save(file);
        DesignerModel again;
        again.load(file);
        QCOMPARE(again.document().objectNames(), m.document().objectNames());
    }

    void insertMoveUndo()
    {
        DesignerModel m;
        // The spy counts modifiedChanged signals; the three edits below raise it once, because the
        // mark only flips from unchanged to changed on the first.
        QSignalSpy modified(&m, &DesignerModel::modifiedChanged);
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef a =
            m.insertItem(ItemKind::Text, b, QPointF(5, 2), QStringLiteral("[Teilnehmer.Name]"));
        const ItemRef c = m.insertItem(ItemKind::Text, b, QPointF(50, 2));
        // Text items are named Memo with a running number.
        QCOMPARE(m.item(a)->name, QStringLiteral("Memo1"));
        QCOMPARE(m.item(c)->name, QStringLiteral("Memo2"));
        // After an insert, the new item alone is selected.
        QCOMPARE(m.selection(), QList<ItemRef>{c});
        QVERIFY(m.isModified());
        QCOMPARE(modified.count(), 1);

        m.setSelection({a, c});
        // Every selected item moves by the same offset: a goes from (5, 2) to (6.5, 1.5), and c
        // from x 50 to 51.5.
        QVERIFY(m.moveSelection(1.5, -0.5));
        QCOMPARE(m.item(a)->x, 6.5);
        QCOMPARE(m.item(a)->y, 1.5);
        QCOMPARE(m.item(c)->x, 51.5);
        QVERIFY(!m.moveSelection(0, 0)); // no step for no change

        // Four edits were made (the band, two items and the move), so four undos lead back to the
        // empty start; this first undo takes back only the move.
        QVERIFY(m.undo());
        QCOMPARE(m.item(a)->x, 5.0);
        QCOMPARE(m.item(c)->x, 50.0);
        QVERIFY(m.undo());
        // Undoing the second insert removes c, so its reference no longer finds an item.
        QVERIFY(!m.item(c));
        QVERIFY(m.undo());
        QVERIFY(m.undo());
        QVERIFY(!m.canUndo());
        QVERIFY(!m.isModified()); // back where the document was opened
        QVERIFY(m.bandsInOrder(0).empty());
    }

    // Each row gives the rectangle asked for and the one the model keeps: a text is held to at
    // least 1 by 1 mm at the same corner, while a line keeps a zero or negative extent.
    void geometryKeepsASize_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("asked");
        QTest::addColumn<QRectF>("result");
        QTest::newRow("text too small")
            << int(ItemKind::Text) << QRectF(1, 2, 0, -3) << QRectF(1, 2, 1, 1);
        QTest::newRow("text") << int(ItemKind::Text) << QRectF(1, 2, 30, 6) << QRectF(1, 2, 30, 6);
        QTest::newRow("flat line")
            << int(ItemKind::Line) << QRectF(0, 3, 80, 0) << QRectF(0, 3, 80, 0);
        QTest::newRow("line upwards")
            << int(ItemKind::Line) << QRectF(0, 3, 20, -3) << QRectF(0, 3, 20, -3);
    }
    void geometryKeepsASize()
    {
        QFETCH(int, kind);
        QFETCH(QRectF, asked);
        QFETCH(QRectF, result);
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef r = m.insertItem(ItemKind(kind), b, QPointF(0, 0));
        // The model may adjust the asked-for rectangle according to the item's kind before storing
        // it.
        m.setItemGeometry(r, asked);
        const Item *it = m.item(r);
        QCOMPARE(QRectF(it->x, it->y, it->width, it->height), result);
    }

    void copyPasteGivesFreshNames()
    {
        DesignerModel m;
        const BandPath b1 = m.insertBand(bandOf(BandKind::PageHeader, QStringLiteral("Kopf")));
        const BandPath b2 =
            m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        const ItemRef a =
            m.insertItem(ItemKind::Text, b1, QPointF(10, 1), QStringLiteral("[Datum]"));
        const ItemRef l = m.insertItem(ItemKind::Line, b1, QPointF(0, 8));
        // Nothing has been copied yet, so paste is not offered.
        QVERIFY(!m.canPaste());
        m.setSelection({a, l});
        QVERIFY(m.copySelection());
        // Without a band argument, paste goes back into the band the items came from, shifted by 2
        // mm: the text at x 10 lands at 12 and takes the next free name, Memo2, and the line takes
        // Line2.
        const QList<ItemRef> first = m.paste();
        QCOMPARE(first.size(), 2);
        QCOMPARE(m.item(first[0])->name, QStringLiteral("Memo2"));
        QCOMPARE(m.item(first[0])->text, QStringLiteral("[Datum]"));
        QCOMPARE(m.item(first[0])->x, 12.0);
        QCOMPARE(m.item(first[1])->name, QStringLiteral("Line2"));
        // The pasted copies become the selection.
        QCOMPARE(m.selection(), first);
        // Pasting the same clipboard again, this time into b2, puts the text at x 14, 2 mm further
        // than the first paste, and names it Memo3.
        const QList<ItemRef> second = m.paste(b2);
        QCOMPARE(second[0].band, b2);
        QCOMPARE(m.item(second[0])->x, 14.0);
        QCOMPARE(m.item(second[0])->name, QStringLiteral("Memo3"));
        // b1 now holds the two originals and their first copies.
        QCOMPARE(m.band(b1)->items.size(), std::size_t(4));
        QCOMPARE(m.band(b2)->items.size(), std::size_t(2));
        // One undo removes the whole second paste, both items at once.
        QVERIFY(m.undo());
        QCOMPARE(m.band(b2)->items.size(), std::size_t(0));
    }

    void deleteSeveral()
    {
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        // Adds four texts whose text is their index, 0 to 3, at x 0, 10, 20 and 30.
        for (int i = 0; i < 4; ++i)
            m.insertItem(ItemKind::Text, b, QPointF(i * 10, 0), QString::number(i));
        // ItemRef pairs a band with an item's index in it; this selects the first and third items.
        m.setSelection({ItemRef{b, 0}, ItemRef{b, 2}});
        // Both items go in one step, and the items after them close up, so texts 1 and 3 now sit
        // at index 0 and 1.
        QVERIFY(m.deleteSelection());
        QCOMPARE(m.band(b)->items.size(), std::size_t(2));
        QCOMPARE(m.band(b)->items[0].text, QStringLiteral("1"));
        QCOMPARE(m.band(b)->items[1].text, QStringLiteral("3"));
        QVERIFY(m.selection().isEmpty());
        // With nothing selected there is nothing to delete, and no step is made.
        QVERIFY(!m.deleteSelection());
        m.undo();
        QCOMPARE(m.band(b)->items.size(), std::size_t(4));
        // Undo restores the items and also the two-item selection as it stood before the delete.
        QCOMPARE(m.selection().size(), 2);
    }

    void typingIsOneUndoStep()
    {
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef r = m.insertItem(ItemKind::Text, b, QPointF(0, 0), QStringLiteral("A"));
        const ItemRef s = m.insertItem(ItemKind::Text, b, QPointF(0, 6), QStringLiteral("B"));
        // Three changes to r with the key "text" merge into one undo step, as typing would.
        for (const QString &t :
             {QStringLiteral("Ab"), QStringLiteral("Abc"), QStringLiteral("Abcd")})
            m.changeItem(
                r, [t](Item &i) { i.text = t; }, QStringLiteral("text"));
        // The same key on another item is a step of its own.
        m.changeItem(
            s, [](Item &i) { i.text = QStringLiteral("Bx"); }, QStringLiteral("text"));
        // This change has no key and becomes a step of its own here.
        m.changeItem(r, [](Item &i) { i.font.bold = true; });
        // Undo order: first the bold change, then s's text, then all of r's typing at once, back
        // to A.
        QVERIFY(m.undo());
        QVERIFY(!m.item(r)->font.bold);
        QVERIFY(m.undo());
        QCOMPARE(m.item(s)->text, QStringLiteral("B"));
        QCOMPARE(m.item(r)->text, QStringLiteral("Abcd"));
        QVERIFY(m.undo());
        QCOMPARE(m.item(r)->text, QStringLiteral("A"));
        // A change never turns the item into another kind.
        m.changeItem(r, [](Item &i) { i.kind = ItemKind::Line; });
        QCOMPARE(m.item(r)->kind, ItemKind::Text);
        // Only a line may lose its width or height.
        m.changeItem(r, [](Item &i) {
            i.width = -4;
            i.height = 0;
        });
        // A text's width of -4 and height of 0 are each raised to 1 mm.
        QCOMPARE(m.item(r)->width, 1.0);
        QCOMPARE(m.item(r)->height, 1.0);
        const ItemRef line = m.insertItem(ItemKind::Line, b, QPointF(0, 0));
        // A line keeps its width of -20, as in geometryKeepsASize.
        m.changeItem(line, [](Item &i) { i.width = -20; });
        QCOMPARE(m.item(line)->width, -20.0);
    }

    void moveIntoAnotherBand()
    {
        DesignerModel m;
        const BandPath head = m.insertBand(bandOf(BandKind::PageHeader));
        const BandPath data = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef r = m.insertItem(ItemKind::Text, head, QPointF(3, 3), QStringLiteral("x"));
        // Moving returns a new reference because the item now lives in another band, at (7, 1).
        const ItemRef moved = m.moveItemToBand(r, data, QPointF(7, 1));
        QCOMPARE(moved.band, data);
        QVERIFY(m.band(head)->items.empty());
        QCOMPARE(m.item(moved)->x, 7.0);
        // The item keeps its name when it changes band.
        QCOMPARE(m.item(moved)->name, QStringLiteral("Memo1"));
        QCOMPARE(m.selection(), QList<ItemRef>{moved});
        // One undo puts the item back into the header.
        m.undo();
        QCOMPARE(m.band(head)->items.size(), std::size_t(1));
        QVERIFY(m.band(data)->items.empty());
    }

    void bandEditAndDelete()
    {
        DesignerModel m;
        const BandPath g =
            m.insertBand(bandOf(BandKind::GroupHeader, QStringLiteral("HeaderWettkampfklasse")));
        const BandPath d = m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        m.insertItem(ItemKind::Text, d, QPointF(0, 0), QStringLiteral("x"));
        // BandSettings::of copies the band's editable values, so only the fields set below differ
        // from the band.
        BandSettings s = BandSettings::of(*m.band(g));
        s.condition = QStringLiteral("[Teilnehmer.Wettkampfklasse]");
        s.reprintOnNewPage = true;
        s.height = 8;
        // changeBand returns true once the new settings are applied.
        QVERIFY(m.changeBand(g, s));
        QCOMPARE(m.band(g)->condition, QStringLiteral("[Teilnehmer.Wettkampfklasse]"));
        QVERIFY(m.band(g)->reprintOnNewPage);
        QCOMPARE(m.band(g)->height, 8.0);
        // A name another object carries is not taken; a top-level band does not become a child.
        s.name = QStringLiteral("Teilnehmer");
        s.kind = BandKind::Child;
        // The call still returns true, while the checks below find the name and kind as they were.
        QVERIFY(m.changeBand(g, s));
        QCOMPARE(m.band(g)->name, QStringLiteral("HeaderWettkampfklasse"));
        QCOMPARE(m.band(g)->kind, BandKind::GroupHeader);
        // Selecting an item inside d lets the case check that deleting a band also drops any
        // selection inside it.
        m.select(ItemRef{d, 0});
        QVERIFY(m.deleteBand(d));
        QCOMPARE(m.bandsInOrder(0).size(), std::size_t(1));
        QVERIFY(m.selection().isEmpty());
        m.undo();
        // Undo brings d back together with its item.
        QCOMPARE(m.band(d)->items.size(), std::size_t(1));
    }

    // Undone steps come back with redo until a new change is made; a run of typing stays one
    // step either way, and the changed mark follows the file.
    void redoAfterUndo()
    {
        QTemporaryDir dir;
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef r = m.insertItem(ItemKind::Text, b, QPointF(0, 0), QStringLiteral("A"));
        // Saving marks this state as the one the file holds, and later undo and redo steps are
        // compared against it.
        m.save(dir.filePath(QStringLiteral("x.fr3")));
        for (const QString &t : {QStringLiteral("Ab"), QStringLiteral("Abc")})
            m.changeItem(
                r, [t](Item &i) { i.text = t; }, QStringLiteral("text"));
        m.setSelection({r});
        // The move is a step after the merged typing step, and the redo list stays empty.
        QVERIFY(m.moveSelection(5, 0));
        QVERIFY(!m.canRedo());
        // The two undos take back the move and then the whole typing run.
        QVERIFY(m.undo());
        QVERIFY(m.undo());
        QCOMPARE(m.item(r)->text, QStringLiteral("A"));
        QVERIFY(!m.isModified()); // as saved
        // The first redo reapplies the whole typing run at once, back to Abc, but not the move.
        QVERIFY(m.redo());
        QCOMPARE(m.item(r)->text, QStringLiteral("Abc"));
        QCOMPARE(m.item(r)->x, 0.0);
        QVERIFY(m.isModified());
        QVERIFY(m.redo());
        QCOMPARE(m.item(r)->x, 5.0);
        QVERIFY(!m.redo());
        // Typing after an undo is a step of its own, and it ends what could be redone.
        QVERIFY(m.undo());
        m.changeItem(
            r, [](Item &i) { i.text = QStringLiteral("Abcd"); }, QStringLiteral("text"));
        QVERIFY(!m.canRedo());
        // Undo returns to Abc, not A, because the new typing did not merge with the run made
        // before the undo.
        QVERIFY(m.undo());
        QCOMPARE(m.item(r)->text, QStringLiteral("Abc"));
        // A new document has nothing to redo.
        m.newDocument();
        QVERIFY(!m.canRedo());
    }

    void align_data()
    {
        // Three items: a text at (10,5) 40x6 first, a text at (30,12) 20x4, a line from (5,20)
        // 30 mm to the left (x 35, width -30).
        QTest::addColumn<int>("how");
        QTest::addColumn<QRectF>("second");
        QTest::addColumn<QRectF>("line");
        // Rows hold the expected rectangles of the second text and the line after each alignment
        // to the first text, which spans (10, 5) to (50, 11). For Left, the line spans x 5 to 35,
        // so its left end moves to 10 and its stored x moves from 35 to 40.
        QTest::newRow("links") << int(Alignment::Left) << QRectF(10, 12, 20, 4)
                               << QRectF(40, 20, -30, 0);
        // Right: the second text already ends at 50 and stays put, while the line's right end
        // moves from 35 to 50.
        QTest::newRow("rechts") << int(Alignment::Right) << QRectF(30, 12, 20, 4)
                                << QRectF(50, 20, -30, 0);
        QTest::newRow("oben") << int(Alignment::Top) << QRectF(30, 5, 20, 4)
                              << QRectF(35, 5, -30, 0);
        // Bottom: the first text ends at y 11, so the 4 mm text starts at 7 and the flat line sits
        // at 11.
        QTest::newRow("unten") << int(Alignment::Bottom) << QRectF(30, 7, 20, 4)
                               << QRectF(35, 11, -30, 0);
        // The first text's centre is x 30, y 8. Horizontally, the 20 mm text starts at 20 and the
        // line spanning 5 to 35 shifts by 10 to x 45; vertically, the 4 mm text starts at y 6.
        QTest::newRow("mitte waagerecht")
            << int(Alignment::HCenter) << QRectF(20, 12, 20, 4) << QRectF(45, 20, -30, 0);
        QTest::newRow("mitte senkrecht")
            << int(Alignment::VCenter) << QRectF(30, 6, 20, 4) << QRectF(35, 8, -30, 0);
        // Same width: both take 40 mm, and the line grows leftwards from its stored x 35 as width
        // -40.
        QTest::newRow("gleiche breite")
            << int(Alignment::SameWidth) << QRectF(30, 12, 40, 4) << QRectF(35, 20, -40, 0);
        // A line keeps its direction and takes the height too.
        QTest::newRow("gleiche hoehe")
            << int(Alignment::SameHeight) << QRectF(30, 12, 20, 6) << QRectF(35, 20, -30, 6);
    }
    void align()
    {
        QFETCH(int, how);
        QFETCH(QRectF, second);
        QFETCH(QRectF, line);
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData));
        const ItemRef a = m.insertItem(ItemKind::Text, b, QPointF(10, 5));
        // Geometry is set separately from insertion, so each item has exactly the rectangle the
        // rows assume.
        m.setItemGeometry(a, QRectF(10, 5, 40, 6));
        const ItemRef t = m.insertItem(ItemKind::Text, b, QPointF(30, 12));
        m.setItemGeometry(t, QRectF(30, 12, 20, 4));
        const ItemRef l = m.insertItem(ItemKind::Line, b, QPointF(35, 20));
        m.setItemGeometry(l, QRectF(35, 20, -30, 0));
        // Reads back the stored rectangle, with width and height signed as the model keeps them.
        auto rect = [&m](const ItemRef &r) {
            const Item *i = m.item(r);
            return QRectF(i->x, i->y, i->width, i->height);
        };
        m.setSelection({a});
        QVERIFY(!m.alignSelection(Alignment(how))); // one item lines up with nothing
        m.setSelection({a, t, l});
        // The first item in the selection is the one the others line up with.
        QVERIFY(m.alignSelection(Alignment(how)));
        QCOMPARE(rect(a), QRectF(10, 5, 40, 6)); // the first one stays
        QCOMPARE(rect(t), second);
        QCOMPARE(rect(l), line);
        QVERIFY(!m.alignSelection(Alignment(how))); // nothing left to move: no step
        QVERIFY(m.undo());
        QCOMPARE(rect(t), QRectF(30, 12, 20, 4));
        QCOMPARE(rect(l), QRectF(35, 20, -30, 0));
    }

    void unknownVariables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("unknown");
        // Every bracketed name here is in the vocabulary, so nothing is reported.
        QTest::newRow("bekannt") << "[Wettkampf.Bezeichnung] [Auswahl.Titel] [Teilnehmer.Name]"
                                 << QStringList();
        // The member after the dot matches regardless of case.
        QTest::newRow("Mitglied ohne Rücksicht auf Groß/klein")
            << "[Teilnehmer.vorNAME]" << QStringList();
        // Each unknown name is reported once, in the order it first appears.
        QTest::newRow("Tippfehler") << "[Teilnehmer.Nmae], [Wettkampf.Ortt] [Teilnehmer.Nmae]"
                                    << QStringList{"Teilnehmer.Nmae", "Wettkampf.Ortt"};
        // Spaces inside the brackets are dropped, and Sortierung is unknown under the known group
        // Auswahl.
        QTest::newRow("unbekannte Auswahl")
            << "[ Auswahl.Sortierung ]" << QStringList{"Auswahl.Sortierung"};
        // A group written in lower case is not checked at all, even with a misspelled member.
        QTest::newRow("Gruppe klein geschrieben") << "[teilnehmer.Nmae]" << QStringList();
        // The report's own page and line values are never reported.
        QTest::newRow("eigene Werte der Maschine")
            << "Seite [Page] von [TotalPages] [PAGE#] [LINE#]" << QStringList();
        // Names without a group, and groups that are not in the vocabulary, are not checked.
        QTest::newRow("Datenfeld und Namen ohne Gruppe")
            << "[Name] [frxDBDataset1.Name] [Datum]" << QStringList();
        // Disziplin_12 counts as known even though only Disziplin_1 is listed, while Disziplin_
        // with no number is reported.
        QTest::newRow("Disziplin über 10") << "[Teilnehmer.Disziplin_12] [Teilnehmer.Disziplin_]"
                                           << QStringList{"Teilnehmer.Disziplin_"};
        // A doubled opening bracket marks literal text, so the misspelling after it is not read.
        QTest::newRow("doppelte Klammer ist Text") << "[[Teilnehmer.Nmae]" << QStringList();
        // Without a closing bracket there is no variable to check.
        QTest::newRow("offene Klammer") << "[Teilnehmer.Nmae" << QStringList();
    }
    void unknownVariables()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, unknown);
        const QStringList vocabulary{
            "Wettkampf.Bezeichnung", "Wettkampf.Ort",          "Auswahl.Titel", "Teilnehmer.Name",
            "Teilnehmer.Vorname",    "Teilnehmer.Disziplin_1", "Datum"};
        // The document is built by hand because unknownVariables reads a Document directly,
        // without a DesignerModel.
        Document doc = Document::createDefault();
        Band b;
        b.kind = BandKind::MasterData;
        b.name = QStringLiteral("Teilnehmer");
        Item it;
        it.name = QStringLiteral("Memo1");
        it.text = text;
        b.items.push_back(it);
        doc.pages[0].bands.push_back(b);
        QCOMPARE(report::unknownVariables(doc, vocabulary), unknown);
        // Band conditions, print conditions and child bands on a later page are read too.
        Document other = Document::createDefault();
        // The second, empty page holds the group header whose condition carries the row's text.
        other.pages.emplace_back();
        Band g;
        g.kind = BandKind::GroupHeader;
        g.name = QStringLiteral("Kopf");
        g.condition = text;
        Band child;
        child.kind = BandKind::Child;
        child.printIf = QStringLiteral("[Teilnehmer.Urkunde]");
        g.children.push_back(child);
        other.pages[1].bands.push_back(g);
        // The child's print condition is read after its parent's condition, so its name comes
        // last.
        QCOMPARE(report::unknownVariables(other, vocabulary),
                 unknown + QStringList{"Teilnehmer.Urkunde"});
        // Without a vocabulary nothing is unknown.
        QVERIFY(report::unknownVariables(doc, {}).isEmpty());
    }

    void pagesAndBandHeight()
    {
        DesignerModel m;
        // PageSetup::of copies the page's current setup, so only the paper changes.
        PageSetup a5 = PageSetup::of(m.document().pages[0]);
        a5.paper = PaperSize::A5;
        m.setPageSetup(a5);
        const BandPath first =
            m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        QVERIFY(!m.deleteCurrentPage()); // the only page stays
        // addPage returns the new page's index and makes that page current.
        QCOMPARE(m.addPage(), 1);
        QCOMPARE(m.currentPage(), 1);
        QCOMPARE(m.document().pages.size(), std::size_t(2));
        QCOMPARE(m.document().pages[1].paper, PaperSize::A5); // set up like the page before
        QVERIFY(m.document().pages[1].bands.empty());
        const BandPath second =
            m.insertBand(bandOf(BandKind::ReportSummary, QStringLiteral("Ende")));
        // With page 1 current, the new band goes onto that page.
        QCOMPARE(second.page, 1);
        // Heights as a file may hold them.
        QVERIFY(m.setBandHeight(first, 25.5));
        QCOMPARE(m.band(first)->height, 25.5);
        // Setting the same height again changes nothing and makes no step.
        QVERIFY(!m.setBandHeight(first, 25.5));
        // Heights are clamped to the range 0 to 1000, so 5000 becomes 1000 and -3 becomes 0.
        QVERIFY(m.setBandHeight(second, 5000));
        QCOMPARE(m.band(second)->height, 1000.0);
        QVERIFY(m.setBandHeight(second, -3));
        QCOMPARE(m.band(second)->height, 0.0);
        // Deleting page 1 moves back to page 0 and makes its band current.
        QVERIFY(m.deleteCurrentPage());
        QCOMPARE(m.document().pages.size(), std::size_t(1));
        QCOMPARE(m.currentPage(), 0);
        QCOMPARE(m.currentBand(), first);
        QVERIFY(m.undo());
        QCOMPARE(m.document().pages.size(), std::size_t(2));
        QCOMPARE(m.band(second)->name, QStringLiteral("Ende"));
        // Undoing every step, the paper change included, ends with one page and no changed mark.
        while (m.undo()) {
        }
        QCOMPARE(m.document().pages.size(), std::size_t(1));
        QVERIFY(!m.isModified());
    }

    void pageSetup()
    {
        DesignerModel m;
        PageSetup s = PageSetup::of(m.document().pages[0]);
        // Applying the unchanged setup returns false: nothing changed, and no step is made.
        QVERIFY(!m.setPageSetup(s));
        s.paper = PaperSize::A5;
        s.orientation = Orientation::Landscape;
        s.marginLeft = 15;
        s.columns = 5;
        s.columnGap = 4;
        QVERIFY(m.setPageSetup(s));
        const Page &p = m.document().pages[0];
        QCOMPARE(p.paper, PaperSize::A5);
        // A5 in landscape measures 210 by 148 mm.
        QCOMPARE(p.sizeMm(), QSizeF(210, 148));
        QCOMPARE(p.marginLeft, 15.0);
        // The model stores 2 columns where 5 were asked for, while the 4 mm gap is kept.
        QCOMPARE(p.columns, 2);
        QCOMPARE(p.columnGap, 4.0);
        // One undo takes back the whole setup change.
        m.undo();
        QCOMPARE(m.document().pages[0].paper, PaperSize::A4);
    }

    void saveAndReopen()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Liste.fr3"));
        DesignerModel m;
        const BandPath b =
            m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer"), 6));
        m.insertItem(ItemKind::Text, b, QPointF(12, 1),
                     QStringLiteral("[Teilnehmer.Name], [Teilnehmer.Vorname]"));
        // save writes the file and records its name, after which the document counts as unchanged.
        m.save(file);
        QVERIFY(!m.isModified());
        QCOMPARE(m.fileName(), file);
        // Undoing after saving makes the document differ from the file again.
        QVERIFY(m.undo());
        QVERIFY(m.isModified());

        DesignerModel again;
        // A freshly loaded file counts as unchanged, and its only band becomes the current band.
        again.load(file);
        QVERIFY(!again.isModified());
        const ItemRef r = again.findItem(QStringLiteral("Memo1"));
        QVERIFY(r.isValid());
        QCOMPARE(again.item(r)->text, QStringLiteral("[Teilnehmer.Name], [Teilnehmer.Vorname]"));
        QCOMPARE(again.item(r)->x, 12.0);
        QCOMPARE(again.band(r.band)->name, QStringLiteral("Teilnehmer"));
        QCOMPARE(again.currentBand(), r.band);
    }

    // Pictures can make a template larger than a file may be to open again: it is not written.
    void tooLargeToReopenIsNotSaved()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Urkunde.fr3"));
        DesignerModel m;
        const BandPath b = m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        // The picture is three quarters of kMaxTemplateBytes plus 10 bytes, which the case expects
        // to push the written template past the limit.
        m.insertPicture(b, QPointF(0, 0), QByteArray(int(kMaxTemplateBytes * 3 / 4) + 10, 'x'));
        try {
            // save throws ReportError instead of writing, so no file appears and the document
            // stays marked as changed.
            m.save(file);
            QFAIL("saved");
        } catch (const ReportError &e) {
            QCOMPARE(e.message(), tooLargeMessage(file));
        }
        QVERIFY(!QFile::exists(file));
        QVERIFY(m.isModified());
    }

    void loadErrorKeepsDocument()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fremd.fr3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes a small XML file that the loader rejects as an unknown format.
        f.write("<?xml version=\"1.0\"?><TfrxReport Version=\"4\"/>");
        f.close();
        DesignerModel m;
        m.insertBand(bandOf(BandKind::MasterData, QStringLiteral("Teilnehmer")));
        try {
            // load throws, and the model keeps the document it had before.
            m.load(file);
            QFAIL("no error");
        } catch (const ReportError &e) {
            QCOMPARE(e.message(), unknownFormatMessage());
        }
        QCOMPARE(bandNames(m), QStringList{QStringLiteral("Teilnehmer")});
    }
};

PISTO_TEST_MAIN(TestDesignerModel)
#include "test_designermodel.moc"
