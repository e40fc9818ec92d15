#include "frame/VLSplash.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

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

void TVLSplashFRM::showNow()
{
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TVLSplashFRM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    repaint();
}
