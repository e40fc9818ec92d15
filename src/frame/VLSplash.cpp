/*
 * Shows a frameless, always-on-top start window with the program icon, title, maker and a start
 * text. When first shown it replaces the global UI services with SplashGivesWay, a wrapper that
 * hides the splash before forwarding any dialog or prompt to the services in force before. The
 * destructor puts those earlier services back if the wrapper is still current. The splash
 * therefore cannot cover a start-up message, and sounds pass through without hiding it.
 */
#include "frame/VLSplash.h"

#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Every message, question and prompt of the start first takes the splash off the screen, then
// goes to the services that were in force before: a window always on top would lie over the
// message, its text and its buttons.
class SplashGivesWay : public ui::UiServices {
public:
    // Holds the earlier services by reference, so they must outlive this wrapper; the splash's
    // destructor hands them back as the current services.
    SplashGivesWay(QWidget *splash, ui::UiServices &inner) : m_splash(splash), m_inner(inner) {}
    ui::UiServices &inner() const { return m_inner; }

    void message(const QString &text, const QString &title) override
    {
        giveWay();
        m_inner.message(text, title);
    }
    int taskDialog(const ui::TaskDialogSpec &dialogRequest) override
    {
        giveWay();
        return m_inner.taskDialog(dialogRequest);
    }
    bool askYesNo(const QString &title, const QString &text) override
    {
        giveWay();
        return m_inner.askYesNo(title, text);
    }
    int askYesNoCancel(const QString &title, const QString &text) override
    {
        giveWay();
        return m_inner.askYesNoCancel(title, text);
    }
    std::optional<QString> promptText(const QString &title, const QString &label,
                                      const QString &initial) override
    {
        giveWay();
        return m_inner.promptText(title, label, initial);
    }
    std::optional<QString> promptPassword(const ui::PasswordRequest &request) override
    {
        giveWay();
        return m_inner.promptPassword(request);
    }
    QString openFileName(const ui::FileDialogSpec &dialogRequest) override
    {
        giveWay();
        return m_inner.openFileName(dialogRequest);
    }
    QStringList openFileNames(const ui::FileDialogSpec &dialogRequest) override
    {
        giveWay();
        return m_inner.openFileNames(dialogRequest);
    }
    QString saveFileName(const ui::FileDialogSpec &dialogRequest) override
    {
        giveWay();
        return m_inner.saveFileName(dialogRequest);
    }
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        giveWay();
        return m_inner.chooseFolder(title, startFolder);
    }
    std::optional<QColor> chooseColor(const QString &title, const QColor &initial) override
    {
        giveWay();
        return m_inner.chooseColor(title, initial);
    }
    // Sounds show nothing; the splash may stay.
    void beep() override { m_inner.beep(); }
    void playSound(const QString &name, bool loop) override { m_inner.playSound(name, loop); }

private:
    // Hiding is enough: the splash stays alive and showNow can show it again.
    void giveWay() { m_splash->hide(); }

    QWidget *m_splash;
    ui::UiServices &m_inner;
};

} // namespace

// A frameless window kept above all others, which is why every dialog during start-up must first
// hide it.
TVLSplashFRM::TVLSplashFRM(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("VLSplashFRM"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    panel->setStyleSheet(
        QStringLiteral("#Panel1 { background: white; border: 1px solid #1f4e99; }"));
    outer->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(24, 20, 32, 20);
    row->setSpacing(20);

    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    Image1->setFixedSize(64, 64);
    row->addWidget(Image1, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    row->addLayout(texts, 1);
    // The application title and icon are taken over when the window is created.
    const QString title = QApplication::applicationDisplayName().isEmpty()
                              ? QApplication::applicationName()
                              : QApplication::applicationDisplayName();
    lbTitle = new QLabel(title, panel);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont f = lbTitle->font();
    f.setBold(true);
    // 1.8 times the label's default size: 9 pt becomes 16.2 pt.
    f.setPointSizeF(f.pointSizeF() * 1.8);
    lbTitle->setFont(f);
    lbTitle->setStyleSheet(QStringLiteral("color: #1f4e99;"));
    lbMaker = new QLabel(QStringLiteral("Velka Software"), panel);
    lbMaker->setObjectName(QStringLiteral("lbMaker"));
    lbInfo = new QLabel(QStringLiteral("Programm wird gestartet...."), panel);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    texts->addWidget(lbTitle);
    texts->addWidget(lbMaker);
    texts->addSpacing(12);
    texts->addWidget(lbInfo);
}

TVLSplashFRM::~TVLSplashFRM()
{
    // The services found at showing are in force again, unless others have been put in place
    // since.
    if (auto *givesWay = static_cast<SplashGivesWay *>(m_givesWay.get());
        givesWay && &ui::Ui() == givesWay)
        ui::setUiServices(&givesWay->inner());
}

void TVLSplashFRM::showNow()
{
    // Installed once; a second showNow would otherwise wrap the wrapper and stack two of them.
    if (!m_givesWay) {
        m_givesWay = std::make_unique<SplashGivesWay>(this, ui::Ui());
        ui::setUiServices(m_givesWay.get());
    }
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // Centres on the primary screen's free area: for a 1920×1040 area the centre is (959,
        // 519), so a 400×150 splash moves to (759, 444).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    // Lets the window system map and paint the splash during start-up without handling clicks or
    // key presses.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TVLSplashFRM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paints at once on showing instead of waiting for a later paint event.
    repaint();
}
