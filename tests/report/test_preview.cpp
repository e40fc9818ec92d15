/*
 * Tests the report preview at two levels. The first is the free function handleClick, which
 * applies one click to a PreparedReport: it edits text through a TextEditor callback, or toggles
 * check boxes, some of which act as a group by their tag. The second is the Preview widget,
 * covering page count, current page, frame colour, deleting pages, zoom modes, and mouse clicks
 * that map viewport pixels back to millimetres on the page. Every test builds its report with
 * pages(), whose item positions the click points depend on.
 */
#include "platform/report/Preview.h"
#include "support/TestMain.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace report;

namespace {

// Pages of A4 with two grouped check boxes (tag 3), one free box and a text.
PreparedReport pages(int count)
{
    PreparedReport r;
    for (int i = 0; i < count; ++i) {
        PreparedPage p;
        // Every page is 210 × 297 mm, so the click points below are given in millimetres.
        p.sizeMm = QSizeF(210, 297);
        for (int b = 0; b < 3; ++b) {
            PreparedItem cb;
            cb.kind = ItemKind::CheckBox;
            cb.name = QStringLiteral("CheckBox%1").arg(b + 1);
            // The boxes sit at x = 20, 40 and 60, each 10 wide, at y = 20 to 30. So (25,25) hits
            // the first, (45,25) the second and (65,25) the third.
            cb.rect = QRectF(20 + 20 * b, 20, 10, 10);
            // The first two boxes share tag 3 and form a group. The third has tag 0 and is treated
            // as a free box in groupedCheckBoxes.
            cb.tag = b < 2 ? 3 : 0;
            cb.bandInstance = 1;
            p.items.push_back(cb);
        }
        PreparedItem t;
        t.kind = ItemKind::Text;
        t.name = QStringLiteral("Memo12");
        // The text spans x 20–120 and y 50–70, so (30,55) hits it. It is item index 3, after the
        // three boxes.
        t.rect = QRectF(20, 50, 100, 20);
        t.text = QStringLiteral("Seite %1\r\nzweite Zeile").arg(i + 1);
        t.bandInstance = 2;
        p.items.push_back(t);
        r.pages.push_back(p);
    }
    return r;
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows state when a click on text opens the editor: Ctrl alone does, and so does any click
    // in edit mode, including Ctrl+Shift. A plain click, Ctrl+Shift outside edit mode and Alt do
    // not.
    void clicks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<bool>("edited");
        QTest::newRow("plain click") << int(Qt::NoModifier) << false << false;
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << false << true;
        QTest::newRow("ctrl shift")
            << int(Qt::ControlModifier | Qt::ShiftModifier) << false << false;
        QTest::newRow("ctrl shift in edit mode")
            << int(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
        QTest::newRow("edit mode") << int(Qt::NoModifier) << true << true;
        QTest::newRow("alt") << int(Qt::AltModifier) << false << false;
    }
    void clicks()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, editMode);
        QFETCH(bool, edited);
        PreparedReport r = pages(1);
        QStringList asked;
        // The editor records which item it was asked about and accepts the new text by returning
        // true.
        const TextEditor editor = [&asked](const PreparedItem &item, QString *text) {
            asked << item.name;
            *text = QStringLiteral("geändert");
            return true;
        };
        const ClickAction a =
            handleClick(r, 0, QPointF(30, 55), Qt::KeyboardModifiers(modifiers), editMode, editor);
        // Whether the editor ran, the text changed and the report was marked modified must all
        // agree with the single edited flag.
        QCOMPARE(a, edited ? ClickAction::TextEdited : ClickAction::None);
        QCOMPARE(r.pages[0].items[3].text,
                 edited ? QStringLiteral("geändert") : QStringLiteral("Seite 1\r\nzweite Zeile"));
        QCOMPARE(asked.size(), edited ? 1 : 0);
        QCOMPARE(r.modified, edited);
    }

    void cancelledEditChangesNothing()
    {
        PreparedReport r = pages(1);
        // The editor writes "x" but returns false. The text must stay and the report must stay
        // unmodified, so handleClick drops the text of a cancelled edit.
        const ClickAction a = handleClick(r, 0, QPointF(30, 55), Qt::ControlModifier, false,
                                          [](const PreparedItem &, QString *t) {
                                              *t = QStringLiteral("x");
                                              return false;
                                          });
        QCOMPARE(a, ClickAction::TextEditCancelled);
        QCOMPARE(r.pages[0].items[3].text, QStringLiteral("Seite 1\r\nzweite Zeile"));
        QVERIFY(!r.modified);
    }

    void groupedCheckBoxes()
    {
        PreparedReport r = pages(1);
        auto &items = r.pages[0].items;
        // Unchecked box of the group: it gets checked, its partner cleared.
        items[0].checked = true;
        QCOMPARE(handleClick(r, 0, QPointF(45, 25), Qt::NoModifier, false, {}),
                 ClickAction::CheckBoxToggled);
        QVERIFY(!items[0].checked);
        QVERIFY(items[1].checked);
        // Clicking it again leaves both cleared.
        handleClick(r, 0, QPointF(45, 25), Qt::NoModifier, false, {});
        QVERIFY(!items[0].checked && !items[1].checked);
        // The free box does not touch the group.
        items[0].checked = true;
        // Toggling the free box leaves the grouped box 1 as it was.
        handleClick(r, 0, QPointF(65, 25), Qt::NoModifier, false, {});
        QVERIFY(items[2].checked && items[0].checked);
        // (200,290) lies on the page but hits no item, so nothing happens.
        QCOMPARE(handleClick(r, 0, QPointF(200, 290), Qt::NoModifier, false, {}),
                 ClickAction::None);
    }

    void frameColourAndDeleting()
    {
        Preview view;
        view.resize(600, 800);
        view.show();
        // The spy counts pageCountChanged over setReport and the deletions that follow.
        QSignalSpy count(&view, &Preview::pageCountChanged);
        view.setReport(pages(3));
        QCOMPARE(view.pageCount(), 3);
        QCOMPARE(view.currentPage(), 0);
        // The first page's frame is expected red, (255,0,0). Once only one page is left, it is
        // expected to be (0,0,128).
        QCOMPARE(view.currentFrameColor(), QColor(255, 0, 0));
        view.setCurrentPage(2);
        QCOMPARE(view.currentPage(), 2);
        QVERIFY(view.deleteCurrentPage());
        QCOMPARE(view.pageCount(), 2);
        // Deleting the last of three pages moves the current page to the new last index, 1.
        QCOMPARE(view.currentPage(), 1);
        QVERIFY(view.report().modified);
        QVERIFY(view.deleteCurrentPage());
        QCOMPARE(view.pageCount(), 1);
        // The page left is the first one, with its original text.
        QCOMPARE(view.report().pages[0].items[3].text, QStringLiteral("Seite 1\r\nzweite Zeile"));
        QCOMPARE(view.currentFrameColor(), QColor(0, 0, 0x80));
        // 3 signals: one from setReport and one from each of the two deletions so far.
        QCOMPARE(count.size(), 3);
        QVERIFY(view.deleteCurrentPage());
        // With no pages left, the current page is -1, and a further delete returns false.
        QCOMPARE(view.currentPage(), -1);
        QVERIFY(!view.deleteCurrentPage());
    }

    void zoomModes()
    {
        Preview view;
        view.resize(500, 400);
        view.show();
        view.setReport(pages(2));
        view.setZoomFactor(1.0);
        QCOMPARE(view.zoomMode(), Preview::ZoomMode::Factor);
        QCOMPARE(view.effectiveZoom(), 1.0);
        const int w100 = view.pageRect(0).width();
        // At factor 1.0 the page is shown at physical size: 210 mm × logical DPI / 25.4. At 96 DPI
        // that is about 794 px.
        QCOMPARE(w100, qRound(210 * view.logicalDpiX() / 25.4));
        view.setZoomMode(Preview::ZoomMode::PageWidth);
        // PageWidth fits the page to the viewport width, with up to 30 px left for margins.
        // WholePage does the same for the height.
        QVERIFY(view.pageRect(0).width() <= view.viewport()->width());
        QVERIFY(view.pageRect(0).width() >= view.viewport()->width() - 30);
        view.setZoomMode(Preview::ZoomMode::WholePage);
        QVERIFY(view.pageRect(0).height() <= view.viewport()->height());
        QVERIFY(view.pageRect(0).height() >= view.viewport()->height() - 30);
        // Jumping to the second page scrolls there.
        view.setCurrentPage(1);
        // After setCurrentPage(1), the second page's top must be 0 to 19 px from the top of the
        // viewport.
        QVERIFY(view.pageRect(1).top() >= 0 && view.pageRect(1).top() < 20);
    }

    void mouseClicksOnTheWidget()
    {
        Preview view;
        view.resize(800, 1000);
        view.show();
        view.setReport(pages(2));
        view.setZoomFactor(1.0);
        QStringList titles;
        view.setTextEditor([&titles](const PreparedItem &item, QString *text) {
            titles << item.name;
            *text = QStringLiteral("neu");
            return true;
        });
        QSignalSpy modified(&view, &Preview::reportModified);
        const QRect r = view.pageRect(0);
        // Turns millimetres on page 0 into viewport pixels, scaling by the page rectangle against
        // 210 × 297 mm.
        auto at = [&](double xmm, double ymm) {
            return QPoint(r.left() + qRound(xmm * r.width() / 210.0),
                          r.top() + qRound(ymm * r.height() / 297.0));
        };
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(25, 25));
        // A plain click on the first box checks it.
        QVERIFY(view.report().pages[0].items[0].checked);
        // A plain click on text outside edit mode must not call the editor.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(30, 55));
        QVERIFY(titles.isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at(30, 55));
        QCOMPARE(titles, QStringList{QStringLiteral("Memo12")});
        QCOMPARE(view.report().pages[0].items[3].text, QStringLiteral("neu"));
        // Only the clicked page's text changes. Page 2 keeps its own text.
        QCOMPARE(view.report().pages[1].items[3].text, QStringLiteral("Seite 2\r\nzweite Zeile"));
        // 2 reportModified signals: one from the box toggle and one from the text edit.
        QCOMPARE(modified.size(), 2);
        view.setEditMode(true);
        // In edit mode a plain click also opens the editor, which raises the count of calls to 2.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(30, 55));
        QCOMPARE(titles.size(), 2);
    }
};

PISTO_TEST_MAIN(TestPreview)
#include "test_preview.moc"
