/*
 * Builds and shows the wait box: a frameless top-level window that stays on top, holding a boxed
 * panel with a bold, enlarged caption and a word-wrapped text label. showNow sizes the window to
 * its content and centres it on the first visible main window, or else on the primary screen's
 * free area. It then shows and raises the window and paints it through paintNow, which first lets
 * pending non-input events run so that the window is mapped before repaint draws it.
 */
#include "frame/VLWaitInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Returns the first visible QMainWindow in the order topLevelWidgets gives, or nullptr when none
// is shown.
QWidget *visibleMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}
} // namespace

TfrmVLWaitInfo::TfrmVLWaitInfo(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmVLWaitInfo"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    outer->addWidget(panel);
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(24, 16, 24, 20);
    lbCaption = new QLabel(QStringLiteral("Bitte warten!"), panel);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QFont f = lbCaption->font();
    f.setBold(true);
    // The caption is 1.3 times the label's default size: a 9-point font becomes 11.7 points.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbCaption->setFont(f);
    lbCaption->setAlignment(Qt::AlignCenter);
    lbText = new QLabel(panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    lbText->setWordWrap(true);
    // Keeps wrapped text from collapsing into a narrow column; adjustSize grows the window from
    // this width.
    lbText->setMinimumWidth(300);
    lay->addWidget(lbCaption);
    lay->addSpacing(8);
    lay->addWidget(lbText);
}

void TfrmVLWaitInfo::setText(const QString &s)
{
    lbText->setText(s);
}

QString TfrmVLWaitInfo::text() const
{
    return lbText->text();
}

void TfrmVLWaitInfo::showNow()
{
    // The size must be settled first, because the centring below uses width() and height().
    adjustSize();
    const QWidget *main = visibleMainWindow();
    // Without a main window this is an invalid QRect, so the primary screen's free area is used;
    // when that is missing too, the window keeps its position.
    QRect area = main ? main->frameGeometry() : QRect();
    if (!area.isValid()) {
        if (QScreen *s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
    }
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    paintNow();
}

void TfrmVLWaitInfo::paintNow()
{
    // Sizes the window again, since setText may have changed how many lines the text wraps to.
    adjustSize();
    // Let the window system map the window, then paint it; user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}
