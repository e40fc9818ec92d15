/*
 * Builds a print dialog's title bar: a filled frame holding one bold label, both parented to the
 * dialog so that the dialog owns and deletes them.
 */
#include "reports/PrintTitle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

PrintTitle buildPrintTitle(QWidget *dialog)
{
    PrintTitle t;
    t.panel = new QFrame(dialog);
    t.panel->setObjectName(QStringLiteral("pnTitel"));
    // Without automatic filling, the frame would not paint the palette's Window colour.
    t.panel->setAutoFillBackground(true);
    QPalette pal = t.panel->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    t.panel->setPalette(pal);
    auto *layout = new QHBoxLayout(t.panel);
    layout->setContentsMargins(12, 10, 12, 10);
    t.label = new QLabel(t.panel);
    t.label->setObjectName(QStringLiteral("lbFormular"));
    QFont font = t.label->font();
    font.setBold(true);
    font.setPixelSize(16);
    t.label->setFont(font);
    layout->addWidget(t.label);
    return t;
}
