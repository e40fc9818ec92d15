/*
 * Builds the small widgets and layout that the designer's settings forms reuse: a spin box for
 * millimetre lengths, and a dialog frame that stacks a form above OK and Cancel buttons wired to
 * accept and reject.
 */
#include "platform/report/DesignerForms.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace report {

QDoubleSpinBox *mmSpin(QWidget *parent, double max)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setDecimals(1);
    // The range starts at 0, so no negative length can be entered.
    s->setRange(0, max);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

void addFormAndButtons(QDialog *dialog, QLayout *form)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Only Cancel gets a German label; OK keeps Qt's own text.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace report
