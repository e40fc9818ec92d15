/*
 * Shows a built-in HTML text from a resource in a read-only viewer, with a print button and a
 * close button. The viewer's text is loaded in execute and cleared again in done, so it is held
 * only while the box is open. Escape and " Schließen" both accept, and ShowRTFMessage makes a box
 * on the stack, runs it modally and frees it.
 */
#include "frame/VLRTFMessageWPT.h"

#include "frame/ReportOutput.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextFrame>
#include <QVBoxLayout>

TfrmVLRTFMessageWPT::TfrmVLRTFMessageWPT(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLRTFMessageWPT"));
    setWindowTitle(QStringLiteral(" Hinweis"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(640, 520);

    wpt1 = new QTextBrowser(this);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    // A text to read: no caret, no selection; the text wraps at the window's width.
    wpt1->setTextInteractionFlags(Qt::NoTextInteraction);
    wpt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wpt1->setLineWrapMode(QTextEdit::WidgetWidth);
    wpt1->setOpenLinks(false);
    wpt1->clear();

    btPrint = new QPushButton(this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                      style()->standardIcon(QStyle::SP_FileIcon)));
    btPrint->setToolTip(QStringLiteral("Hilfethema drucken"));
    // Neither button becomes the default, so Enter in the dialog presses none of them.
    btPrint->setAutoDefault(false);
    btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btPrint);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wpt1, 1);
    layout->addLayout(bottom);

    connect(btPrint, &QPushButton::clicked, this, &TfrmVLRTFMessageWPT::Drucken);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmVLRTFMessageWPT::~TfrmVLRTFMessageWPT() = default;

bool TfrmVLRTFMessageWPT::execute(const QString &aResName, const QString &aTitle)
{
    if (!aTitle.isEmpty())
        setWindowTitle(aTitle);
    // The caption is the given title, or the " Hinweis" set in the constructor, with the program
    // name in front; Prog must exist here.
    setWindowTitle(Prog->PName + QStringLiteral(" - ") + windowTitle());
    wpt1->clear();
    wpt1->setHtml(QString::fromUtf8(ReadResource(aResName)));
    // The text starts a little below the viewer's top edge.
    QTextFrameFormat root = wpt1->document()->rootFrame()->frameFormat();
    root.setTopMargin(root.topMargin() + 7);
    wpt1->document()->rootFrame()->setFrameFormat(root);
    wpt1->setFocus();
    widgets::centreOnMainWindow(this);
    return exec() == QDialog::Accepted;
}

bool TfrmVLRTFMessageWPT::Drucken()
{
    return PrintDocumentWithDialog(this, windowTitle(), [this](QPrinter &printer) {
        wpt1->document()->print(&printer);
        return true;
    });
}

void TfrmVLRTFMessageWPT::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the box as " Schließen" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // accept() instead of QDialog's usual reject(), so Escape also yields the OK result.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmVLRTFMessageWPT::done(int result)
{
    QDialog::done(result);
    // Empties the viewer once the box has closed, whether by button, Escape or the window's close
    // button.
    wpt1->clear();
}

void ShowRTFMessage(const QString &aResName, const QString &aTitle)
{
    // Parented to the active window and freed when it goes out of scope after the modal run.
    TfrmVLRTFMessageWPT box(QApplication::activeWindow());
    box.execute(aResName, aTitle);
}
