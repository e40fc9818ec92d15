/*
 * Builds the import and export menu dialogs from small helpers. group adds a titled box holding a
 * grid layout to a vertical layout, and row appends a label and a button as the next line of that
 * grid. frame sets the caption and title label, and closeButton adds the final button row. row
 * depends on the grid that group installed, so group must come first.
 */
#include "ui/MenuRows.h"

#include "frame/VLProg.h"
#include "platform/widgets/TitleLabel.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace menurows {

QGroupBox *group(QVBoxLayout *layout, const QString &heading, QWidget *parent)
{
    auto *box = new QGroupBox(heading, parent);
    new QGridLayout(box);
    layout->addWidget(box);
    return box;
}

QPushButton *row(QGroupBox *group, const QString &label, const QString &buttonText,
                 const QString &buttonName, const QString &note)
{
    // The cast relies on the box having been made by group, which installed a QGridLayout;
    // rowCount is taken as the next free row, so each call appends below the earlier rows.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    const int r = grid->rowCount();
    auto *text = new QLabel(note.isEmpty() ? label : label + QStringLiteral("\n") + note, group);
    grid->addWidget(text, r, 0);
    auto *button = new QPushButton(buttonText, group);
    button->setObjectName(buttonName);
    // A row button never becomes the default when focused, so Return goes to the close button,
    // which is the dialog's default.
    button->setAutoDefault(false);
    button->setMinimumWidth(110);
    grid->addWidget(button, r, 1, Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 takes all spare width, which keeps the buttons at the right edge.
    grid->setColumnStretch(0, 1);
    return button;
}

void frame(QWidget *dialog, QVBoxLayout *layout, const QString &title)
{
    dialog->setWindowTitle(ProgramName());
    layout->addWidget(widgets::titleLabel(title, dialog));
}

QPushButton *closeButton(QWidget *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("Schließen"), dialog);
    close->setObjectName(QStringLiteral("btnSchliessen"));
    close->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Only a QDialog gets accept connected; for any other widget the button is returned
    // unconnected.
    if (auto *d = qobject_cast<QDialog *>(dialog))
        QObject::connect(close, &QPushButton::clicked, d, &QDialog::accept);
    return close;
}

} // namespace menurows
