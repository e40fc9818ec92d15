#include "frame/VLPInfo.h"

#include "frame/VLProg.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmVLPInfoFRM::TfrmVLPInfoFRM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLPInfoFRM"));
    setWindowTitle(QStringLiteral(" Infos zum Programm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(64, 64);
    row->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    row->addLayout(texts, 1);
    // Each label is added to the text column in the order of the calls, so the order below is the
    // order on screen.
    auto label = [this, texts](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        texts->addWidget(l);
        return l;
    };
    lbtitle = label("lbtitle");
    QFont f = lbtitle->font();
    f.setBold(true);
    // The title is drawn bold at 1.6 times the default point size.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    lbtitle->setFont(f);
    lbVersion = label("lbVersion");
    lbMaker = label("lbMaker");
    lbMaker->setText(QStringLiteral("Velka Software"));
    lbCopyright = label("lbCopyright");
    lbInternet = label("lbInternet");
    lbInternet->setText(TVLProg::WebHost());
    lbInternet->setStyleSheet(QStringLiteral("color: #1f4e99; text-decoration: underline;"));
    lbInternet->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter see clicks on the link label.
    lbInternet->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Fenster schließen"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    outer->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmVLPInfoFRM::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on button release. The label turns red to show it was used, and returning true keeps
    // the event from the label.
    if (watched == lbInternet && event->type() == QEvent::MouseButtonRelease) {
        lbInternet->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
        Prog->StartURL(QStringLiteral("https://") + TVLProg::WebHost() + QLatin1Char('/'));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVLPInfoFRM::Execute(const QString &aTitle)
{
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    // An empty title falls back to the program name.
    lbtitle->setText(aTitle.isEmpty() ? Prog->PName : aTitle);
    // " (P)" is appended when the program runs as its portable version.
    lbVersion->setText(QStringLiteral("Version ") + Prog->PVersion
                       + (Prog->PPortableVersion ? QStringLiteral(" (P)") : QString()));
    lbCopyright->setText(QStringLiteral("(c) ") + Prog->PCopyright);
    adjustSize();
    widgets::centreOnMainWindow(this);
    exec();
}
