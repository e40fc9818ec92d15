/*
 * Checks that the status bar lays out fixed and filling panels and reports clicks by index, and
 * that the image list stores icons by index and draws only entries that hold one.
 */
#include "platform/widgets/ImageList.h"
#include "platform/widgets/PanelStatusBar.h"
#include "support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

using widgets::PanelStatusBar;

class TestPanelStatusBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsHaveWidthsAndReportClicks()
    {
        PanelStatusBar bar;
        bar.addPanel(80, Qt::AlignCenter);
        bar.addPanel(100, Qt::AlignCenter);
        // A width of 0 makes this panel fill what the first two leave: about 500 - 80 - 100 = 320
        // pixels, so more than 100 even after borders.
        bar.addPanel(0, Qt::AlignLeft);
        bar.resize(500, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.panelCount(), 3);
        QCOMPARE(bar.panel(0)->width(), 80);
        QCOMPARE(bar.panel(1)->width(), 100);
        QVERIFY(bar.panel(2)->width() > 100); // takes the rest
        QSignalSpy spy(&bar, &PanelStatusBar::panelClicked);
        QTest::mouseClick(bar.panel(1), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // The signal's first argument is the index of the clicked panel, not a pointer to it.
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        bar.panel(1)->setText(QStringLiteral("Filter EIN"));
        bar.panel(1)->setDark(true);
        QCOMPARE(bar.panel(1)->text(), QStringLiteral("Filter EIN"));
        QVERIFY(bar.panel(1)->isDark());
    }

    void imageListDrawsByIndex()
    {
        widgets::ImageList list;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // Setting index 3 on an empty list grows it to four entries; 0 to 2 stay empty, and an
        // index past the end, such as 7, also gives a null icon.
        list.set(3, QIcon(red));
        QCOMPARE(list.count(), 4);
        QVERIFY(list.icon(0).isNull());
        QVERIFY(list.icon(7).isNull());
        QImage img(20, 20, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // The 16 x 16 icon drawn at (2, 2) covers pixels 2 to 17, so (10, 10) turns red while
            // (0, 0) and (1, 1) stay white.
            list.draw(p, 2, 2, 3);
            list.draw(p, 0, 0, 0); // empty entry: nothing
        }
        QCOMPARE(img.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(img.pixelColor(1, 1), QColor(Qt::white));
    }
};

PISTO_TEST_MAIN(TestPanelStatusBar)
#include "test_panelstatusbar.moc"
