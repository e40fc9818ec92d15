/*
 * Builds the row and appends it to layout. Only Schließen is connected here, so the caller
 * connects Ausführen's clicked signal.
 */
#include "ui/AssignmentButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

AssignmentButtons addAssignmentButtons(QDialog *dialog, QBoxLayout *layout, const QString &hint)
{
    AssignmentButtons b;
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    b.ausfuehren = new QPushButton(QStringLiteral(" Ausführen"), dialog);
    b.ausfuehren->setObjectName(QStringLiteral("btnAusfuehren"));
    b.ausfuehren->setToolTip(hint);
    // Off so that Enter does not trigger it; Schließen is the default button instead.
    b.ausfuehren->setAutoDefault(false);
    b.schliessen = new QPushButton(QStringLiteral("&Schließen"), dialog);
    b.schliessen->setObjectName(QStringLiteral("btnSchliessen"));
    b.schliessen->setDefault(true);
    row->addWidget(b.ausfuehren);
    row->addWidget(b.schliessen);
    layout->addLayout(row);
    QObject::connect(b.schliessen, &QPushButton::clicked, dialog, &QDialog::accept);
    return b;
}
