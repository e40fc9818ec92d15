/*
 * Table test for centredInside, which places a frame of a given size centred on a rectangle but
 * kept within a 1366 x 728 screen.
 */
#include "platform/widgets/ScreenPlacement.h"
#include "support/TestMain.h"

#include <QtTest>

class TestScreenPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void centredInside_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("around");
        QTest::addColumn<QPoint>("expected");
        // The screen of 1366 x 728 (a task bar of 40 below).
        QTest::newRow("centred, room enough")
            << QSize(400, 300) << QRect(0, 0, 1366, 728) << QPoint(482, 213);
        // Centre x (0 + 1365) / 2 = 682, less 360, gives 322; y 99 - 320 is negative and clamps to
        // 0.
        QTest::newRow("main window at the top")
            << QSize(720, 640) << QRect(0, 0, 1366, 200) << QPoint(322, 0);
        // Centre y (600 + 727) / 2 = 663, less 320, is 343; 343 + 640 passes 728, so it clamps to
        // 728 - 640 = 88.
        QTest::newRow("main window at the bottom")
            << QSize(720, 640) << QRect(0, 600, 1366, 128) << QPoint(322, 88);
        // Centre x (-900 + 99) / 2 = -400, less 360, is -760 and clamps to 0; y 363 - 320 = 43.
        QTest::newRow("main window off to the left")
            << QSize(720, 640) << QRect(-900, 0, 1000, 728) << QPoint(0, 43);
        // Centre x 1599 - 360 = 1239 passes the right edge and clamps to 1366 - 720 = 646.
        QTest::newRow("main window off to the right")
            << QSize(720, 640) << QRect(1200, 0, 800, 728) << QPoint(646, 43);
        // A frame wider and taller than the screen lands at the screen's top left.
        QTest::newRow("larger than the screen")
            << QSize(1500, 900) << QRect(0, 0, 1366, 728) << QPoint(0, 0);
    }
    void centredInside()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, around);
        QFETCH(QPoint, expected);
        QCOMPARE(widgets::centredInside(frame, around, QRect(0, 0, 1366, 728)), expected);
    }
};

PISTO_TEST_MAIN(TestScreenPlacement)
#include "test_screenplacement.moc"
