/*
 * A modal dialog with a heading, a bold multi-line text box and a note next to OK and Abbrechen.
 * Title reads and writes the heading label. execute places the dialog, puts the caret at the end
 * of eMemo and answers true only when the dialog is closed with OK.
 */
#include "reports/FREditTextfeld.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmFREditTextfeld::TfrmFREditTextfeld(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("frmFREditTextfeld"));
    setWindowTitle(QStringLiteral(" Daten ändern"));
    setMinimumSize(400, 260);
    resize(420, 260);

    lbTitle = new QLabel(QStringLiteral("Neuer Eintrag:"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));

    eMemo = new QPlainTextEdit(this);
    eMemo->setObjectName(QStringLiteral("eMemo"));
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    eMemo->setFont(memoFont);
    // Tab leaves the memo for the buttons instead of typing a tab into the text.
    eMemo->setTabChangesFocus(true);

    // The "\r\n" in the note is replaced by "\n", so the label shows the note as two lines.
    lbHinweis =
        new QLabel(QStringLiteral("Änderung gilt nur für den folgenden Druck\r\nund wird nicht "
                                  "gespeichert")
                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                   this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbHinweis, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addWidget(eMemo, 1);
    layout->addLayout(buttons);
}

QString TfrmFREditTextfeld::Title() const
{
    return lbTitle->text();
}

void TfrmFREditTextfeld::setTitle(const QString &title)
{
    lbTitle->setText(title);
}

bool TfrmFREditTextfeld::execute(QWidget *centreOn)
{
    // Without centreOn or a parent, the dialog keeps its current position.
    QWidget *owner = centreOn ? centreOn : parentWidget();
    if (owner) {
        const QRect r = owner->window()->frameGeometry();
        // The top left corner is the window's centre minus half the dialog's size: a centre of
        // (800, 500) and a 420×260 dialog give (590, 370).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    eMemo->setFocus();
    QTextCursor c = eMemo->textCursor();
    c.movePosition(QTextCursor::End);
    eMemo->setTextCursor(c);
    return exec() == QDialog::Accepted;
}
