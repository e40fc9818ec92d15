/*
 * Builds the ribbon in three layers. Ribbon owns a tab bar and a QStackedWidget, and each
 * addPage() appends a RibbonPage to both. Each page holds RibbonGroups in a row, and each group
 * holds QToolButtons bound to QActions. Tab index, stack index and position in m_pages stay equal
 * because all three are only ever appended to. Switching tabs flips the stack and re-emits
 * currentChanged. The application menu gets a bottom bar of push buttons that trigger actions and
 * is moved back to the end of the menu each time it opens.
 */
#include "platform/widgets/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace widgets {

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    // Without a desktop session Qt knows no theme; the Adwaita theme of the system still has
    // the classic full-colour icons, so look there before falling back to Qt's own set.
    static const bool themeChecked = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themeChecked);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // When neither the current theme nor the fallback theme has the name, Qt's style icon is used.
    return QApplication::style()->standardIcon(fallback);
}

// ---------------------------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(4, 2, 4, 1);
    body->setSpacing(1);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    // Stretch 1 gives the button row all spare height; the caption keeps only its own.
    body->addLayout(m_row, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignCenter);
    QPalette pal = m_caption->palette();
    // The caption takes the greyed text colour of disabled widgets while it stays enabled.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
    m_caption->setPalette(pal);
    body->addWidget(m_caption);
    outer->addLayout(body);

    // A thin separator line closes the group to the right, as on office ribbons.
    auto *sep = new QFrame(this);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    outer->addWidget(sep);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton *RibbonGroup::addButton(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setMinimumWidth(58);
    // Because it expands vertically, each button fills the row's height down to the caption.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (!action->objectName().isEmpty())
        button->setObjectName(QStringLiteral("btn") + action->objectName());
    button->setDefaultAction(action);
    if (action->menu())
        button->setPopupMode(QToolButton::InstantPopup);
    // QToolButton follows text, icon, hint and enabled state of its action, but not its
    // visibility; the ribbon hides a button together with its action.
    button->setVisible(action->isVisible());
    // The button is the context object, so this connection ends when the button is destroyed.
    connect(action, &QAction::changed, button,
            [button, action] { button->setVisible(action->isVisible()); });
    m_row->addWidget(button);
    m_buttons.append(button);
    return button;
}

QToolButton *RibbonGroup::buttonFor(const QAction *action) const
{
    // Linear search: the first button whose default action matches wins, and nullptr comes back
    // when none does.
    for (QToolButton *b : m_buttons)
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

RibbonPage::RibbonPage(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(2);
    // This stretch is kept as the last item so that groups pack to the left.
    m_row->addStretch(1);
}

RibbonGroup *RibbonPage::addGroup(const QString &caption, const QString &objectName)
{
    auto *g = new RibbonGroup(caption, this);
    if (!objectName.isEmpty())
        g->setObjectName(objectName);
    // Groups stand left to right in the order they were added; the stretch stays last.
    m_row->insertWidget(m_row->count() - 1, g);
    m_groups.append(g);
    return g;
}

RibbonGroup *RibbonPage::group(const QString &caption) const
{
    // Captions need not be unique; the earliest added group with a matching caption is returned.
    for (RibbonGroup *g : m_groups)
        if (g->caption() == caption)
            return g;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

Ribbon::Ribbon(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 2, 0);
    tabRow->setSpacing(4);

    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("btnApplication"));
    m_appButton->setText(QStringLiteral("Datei"));
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setAutoRaise(false);
    m_appButton->setMinimumWidth(64);
    // The menu indicator is hidden, so the button shows only "Datei" on its blue background.
    m_appButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: #2b5797; color: white; border: none; padding: 3px 12px;"
        " font-weight: bold; }"
        "QToolButton:hover { background: #3a6fbf; }"
        "QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_appMenu = new QMenu(m_appButton);
    m_appMenu->setObjectName(QStringLiteral("mnuApplication"));
    m_appButton->setMenu(m_appMenu);
    tabRow->addWidget(m_appButton);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);

    m_helpButton = new QToolButton(this);
    m_helpButton->setObjectName(QStringLiteral("btnRibbonHelp"));
    m_helpButton->setAutoRaise(true);
    m_helpButton->setIcon(
        themeIcon(QStringLiteral("help-browser"), QStyle::SP_TitleBarContextHelpButton));
    m_helpButton->setVisible(false);
    connect(m_helpButton, &QToolButton::clicked, this, &Ribbon::helpRequested);
    tabRow->addWidget(m_helpButton);
    layout->addLayout(tabRow);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ribbonPages"));
    m_stack->setFrameShape(QFrame::StyledPanel);
    // The fixed height keeps the ribbon the same size whichever page is shown.
    m_stack->setFixedHeight(88);
    layout->addWidget(m_stack);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar reports -1 when it has no current tab; the stack then keeps its page, but
        // the signal is still passed on.
        if (index >= 0 && index < m_stack->count())
            m_stack->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });

    // The bottom bar of the application menu stays below every entry, however late the
    // entries are added.
    connect(m_appMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction *> acts = m_appMenu->actions();
        // Every flagged action (the separator and the bar) is taken out and appended again in its
        // current order, so both end up after any entries added since.
        for (QAction *a : acts) {
            if (a->property("ribbonMenuBar").toBool()) {
                m_appMenu->removeAction(a);
                m_appMenu->addAction(a);
            }
        }
    });
}

RibbonPage *Ribbon::addPage(const QString &title, const QString &objectName)
{
    auto *p = new RibbonPage(title, m_stack);
    if (!objectName.isEmpty())
        p->setObjectName(objectName);
    m_stack->addWidget(p);
    m_pages.append(p);
    // The first tab added becomes current, and through currentChanged the stack then shows page 0.
    m_tabs->addTab(title);
    return p;
}

RibbonPage *Ribbon::page(const QString &title) const
{
    for (RibbonPage *p : m_pages)
        if (p->title() == title)
            return p;
    return nullptr;
}

int Ribbon::currentIndex() const
{
    return m_tabs->currentIndex();
}

void Ribbon::setCurrentIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

void Ribbon::setCurrentPage(RibbonPage *p)
{
    // A page that is not in this ribbon gives -1 and is ignored.
    const int i = m_pages.indexOf(p);
    if (i >= 0)
        setCurrentIndex(i);
}

QAbstractButton *Ribbon::addApplicationMenuButton(QAction *action)
{
    // The bar is created on the first call only: a separator and a QWidgetAction holding the bar,
    // both flagged for the reordering in aboutToShow.
    if (!m_appMenuBar) {
        m_appMenuBar = new QWidget(m_appMenu);
        m_appMenuBar->setObjectName(QStringLiteral("mnuApplicationBar"));
        m_appMenuBarLayout = new QHBoxLayout(m_appMenuBar);
        m_appMenuBarLayout->setContentsMargins(6, 6, 6, 4);
        // The leading stretch pushes all bar buttons to the right edge.
        m_appMenuBarLayout->addStretch(1);
        auto *wa = new QWidgetAction(m_appMenu);
        wa->setDefaultWidget(m_appMenuBar);
        wa->setProperty("ribbonMenuBar", true);
        m_appMenu->addSeparator()->setProperty("ribbonMenuBar", true);
        m_appMenu->addAction(wa);
    }
    // The icon is copied once; later changes of the action update only the enabled state and the
    // text.
    auto *button = new QPushButton(action->icon(), action->text(), m_appMenuBar);
    if (!action->objectName().isEmpty())
        button->setObjectName(QStringLiteral("btn") + action->objectName());
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
    });
    connect(button, &QPushButton::clicked, this, [this, action] {
        // The menu is closed first, so it is already gone when the action's handlers run.
        m_appMenu->close();
        action->trigger();
    });
    m_appMenuBarLayout->addWidget(button);
    return button;
}

} // namespace widgets
