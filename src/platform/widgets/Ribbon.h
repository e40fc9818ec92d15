#pragma once
// A small office-style ribbon: an application button with its menu at the left of a tab bar,
// one page per tab, each page a row of labelled groups of large tool buttons.
//
// Buttons are driven by QActions: text, icon, hint (tool tip), enabled and visible state all
// follow the action, so a window wires its commands once and only switches actions afterwards.

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QStyle>
#include <QWidget>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace widgets {

// An icon of the desktop's icon theme, or Qt's standard icon where the theme has none.
QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback);

class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    // A large button (icon above text) for the action; added at the right end of the group.
    // An action with a menu gets a drop-down button.
    QToolButton *addButton(QAction *action);
    QList<QToolButton *> buttons() const { return m_buttons; }
    QToolButton *buttonFor(const QAction *action) const;

private:
    QHBoxLayout *m_row = nullptr;
    QLabel *m_caption = nullptr;
    QList<QToolButton *> m_buttons;
};

class RibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit RibbonPage(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    RibbonGroup *addGroup(const QString &caption, const QString &objectName = QString());
    QList<RibbonGroup *> groups() const { return m_groups; }
    RibbonGroup *group(const QString &caption) const;

private:
    QString m_title;
    QHBoxLayout *m_row = nullptr;
    QList<RibbonGroup *> m_groups;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    RibbonPage *addPage(const QString &title, const QString &objectName = QString());
    int count() const { return m_pages.size(); }
    RibbonPage *page(int index) const { return m_pages.value(index); }
    RibbonPage *page(const QString &title) const;
    QList<RibbonPage *> pages() const { return m_pages; }

    int currentIndex() const;
    RibbonPage *currentPage() const { return page(currentIndex()); }
    void setCurrentIndex(int index);
    void setCurrentPage(RibbonPage *page);

    // The application button at the left end of the tab row and the menu it opens.
    QToolButton *applicationButton() const { return m_appButton; }
    QMenu *applicationMenu() const { return m_appMenu; }
    // A button in the bottom bar of the application menu (for example "Beenden").
    QAbstractButton *addApplicationMenuButton(QAction *action);

    // The small help button at the right end of the tab row; hidden until made visible.
    QToolButton *helpButton() const { return m_helpButton; }

    QTabBar *tabBar() const { return m_tabs; }

Q_SIGNALS:
    void currentChanged(int index);
    void helpRequested();

private:
    QToolButton *m_appButton = nullptr;
    QMenu *m_appMenu = nullptr;
    QWidget *m_appMenuBar = nullptr;
    QHBoxLayout *m_appMenuBarLayout = nullptr;
    QTabBar *m_tabs = nullptr;
    QToolButton *m_helpButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<RibbonPage *> m_pages;
};

} // namespace widgets
