/*
 * Checks the ribbon widget: pages appear as tabs, groups inside pages, and one tool button per
 * action. Tests build a Ribbon, add pages and groups, wire stack-allocated QActions in, and then
 * check order, lookup by name, button naming and layout. Buttons are expected to follow their
 * action's enabled and visible state and to trigger it. The tests also cover switching the current
 * page by call and by tab click, the application menu with its button bar kept last, and the help
 * button that starts hidden.
 */
#include "platform/widgets/Ribbon.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

using widgets::Ribbon;

class TestRibbon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesGroupsAndButtonsKeepTheirOrder()
    {
        Ribbon r;
        auto *p1 = r.addPage(QStringLiteral("Wettkampf"));
        auto *p2 = r.addPage(QStringLiteral("Hilfe"));
        // The second argument becomes the group's object name; the group without one is still
        // found by its title through group().
        auto *g1 = p1->addGroup(QStringLiteral("Wettkampf"), QStringLiteral("grpWettkampf"));
        auto *g2 = p1->addGroup(QStringLiteral("Dateneingabe"));
        QAction a(QStringLiteral("Öffnen")), b(QStringLiteral("Einstellungen")),
            c(QStringLiteral("Teilnehmer"));
        a.setObjectName(QStringLiteral("actOeffnen"));
        a.setToolTip(QStringLiteral("Wettkampf auswählen"));
        g1->addButton(&a);
        g1->addButton(&b);
        g2->addButton(&c);

        QCOMPARE(r.count(), 2);
        QCOMPARE(r.tabBar()->tabText(0), QStringLiteral("Wettkampf"));
        QCOMPARE(r.tabBar()->tabText(1), QStringLiteral("Hilfe"));
        QCOMPARE(r.page(QStringLiteral("Hilfe")), p2);
        QCOMPARE(p1->groups(), (QList<widgets::RibbonGroup *>{g1, g2}));
        QCOMPARE(p1->group(QStringLiteral("Dateneingabe")), g2);
        QCOMPARE(g1->objectName(), QStringLiteral("grpWettkampf"));
        QCOMPARE(g1->buttons().size(), 2);
        QToolButton *btn = g1->buttons().at(0);
        QCOMPARE(btn->text(), QStringLiteral("Öffnen"));
        QCOMPARE(btn->toolTip(), QStringLiteral("Wettkampf auswählen"));
        // A button's object name is "btn" followed by its action's object name.
        QCOMPARE(btn->objectName(), QStringLiteral("btnactOeffnen"));
        QCOMPARE(btn->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // buttonFor only finds buttons of this group: c was added to g2, so g1 gives null for it.
        QCOMPARE(g1->buttonFor(&b), g1->buttons().at(1));
        QCOMPARE(g1->buttonFor(&c), nullptr);
        // The groups appear from left to right as added.
        r.resize(600, 140);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        // Positions only mean something once the widget is shown and laid out, hence the resize
        // and the wait before comparing x.
        QVERIFY(g1->x() < g2->x());
        QVERIFY(g1->buttons().at(0)->x() < g1->buttons().at(1)->x());
    }

    void buttonsFollowTheirActions()
    {
        Ribbon r;
        auto *g = r.addPage(QStringLiteral("P"))->addGroup(QStringLiteral("G"));
        QAction a(QStringLiteral("A"));
        QToolButton *btn = g->addButton(&a);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QVERIFY(btn->isVisible());
        // The button is expected to follow changes made on the action after it was added, not just
        // its state at addButton time.
        a.setEnabled(false);
        QVERIFY(!btn->isEnabled());
        a.setVisible(false);
        QVERIFY(!btn->isVisible());
        a.setVisible(true);
        a.setEnabled(true);
        QVERIFY(btn->isVisible());
        QVERIFY(btn->isEnabled());
        QSignalSpy spy(&a, &QAction::triggered);
        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }

    void actionWithMenuGetsADropDown()
    {
        Ribbon r;
        auto *g = r.addPage(QStringLiteral("P"))->addGroup(QStringLiteral("G"));
        QMenu menu;
        menu.addAction(QStringLiteral("x"));
        QAction a(QStringLiteral("Drop"));
        a.setMenu(&menu);
        QToolButton *btn = g->addButton(&a);
        // An action that carries a menu gets a button that opens the menu at once on click.
        QCOMPARE(btn->popupMode(), QToolButton::InstantPopup);
    }

    void currentPageSwitchesAndSignals()
    {
        Ribbon r;
        auto *p1 = r.addPage(QStringLiteral("A"));
        auto *p2 = r.addPage(QStringLiteral("B"));
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QCOMPARE(r.currentPage(), p1);
        QSignalSpy spy(&r, &Ribbon::currentChanged);
        r.setCurrentPage(p2);
        QCOMPARE(r.currentIndex(), 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(p2->isVisible());
        QVERIFY(!p1->isVisible());
        // A click on the first tab's centre must switch back, so the tab bar drives the same page
        // switch as setCurrentPage.
        QTest::mouseClick(r.tabBar(), Qt::LeftButton, {}, r.tabBar()->tabRect(0).center());
        QCOMPARE(r.currentPage(), p1);
    }

    void applicationMenuKeepsItsButtonBarLast()
    {
        Ribbon r;
        QCOMPARE(r.applicationButton()->text(), QStringLiteral("Datei"));
        QAction quit(QStringLiteral("Beenden"));
        quit.setObjectName(QStringLiteral("actBeenden"));
        QAbstractButton *bar = r.addApplicationMenuButton(&quit);
        QAction open(QStringLiteral("Wettkampf öffnen..."));
        r.applicationMenu()->addAction(&open);
        // aboutToShow is emitted by hand; the ribbon is expected to move its button bar behind
        // actions added to the menu since, so open comes first and the bar entry, marked by the
        // ribbonMenuBar property, last.
        Q_EMIT r.applicationMenu()->aboutToShow();
        const QList<QAction *> acts = r.applicationMenu()->actions();
        QCOMPARE(acts.first(), &open);
        QVERIFY(acts.last()->property("ribbonMenuBar").toBool());
        QSignalSpy spy(&quit, &QAction::triggered);
        bar->click();
        QCOMPARE(spy.count(), 1);
        // The button returned by addApplicationMenuButton tracks its action's enabled state.
        quit.setEnabled(false);
        QVERIFY(!bar->isEnabled());
    }

    void helpButtonIsHiddenUntilShownAndSignals()
    {
        Ribbon r;
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        // The help button stays hidden even after the ribbon is shown until it is made visible
        // explicitly.
        QVERIFY(!r.helpButton()->isVisible());
        r.helpButton()->setVisible(true);
        QSignalSpy spy(&r, &Ribbon::helpRequested);
        r.helpButton()->click();
        QCOMPARE(spy.count(), 1);
    }
};

PISTO_TEST_MAIN(TestRibbon)
#include "test_ribbon.moc"
