/*
 * Shows a page setup's paper, orientation, margins, column count and column gap in a form dialog,
 * and reads the edited values back as a new PageSetup. The constructor fills each control from the
 * given setup; setup() builds the result from the controls' current values whenever it is called.
 */
#include "platform/report/PageSetupDialog.h"

#include "platform/report/DesignerForms.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace report {

PageSetupDialog::PageSetupDialog(const PageSetup &s, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Seite einrichten"));
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    // Each entry carries its enum value as item data, so both selection and reading back go by
    // value rather than by list position.
    for (PaperSize p : {PaperSize::A4, PaperSize::A5, PaperSize::Letter})
        cbPaper->addItem(paperKey(p), int(p));
    cbPaper->setCurrentIndex(cbPaper->findData(int(s.paper)));
    cbOrientation = new QComboBox(this);
    cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
    cbOrientation->addItem(QStringLiteral("Hochformat"), int(Orientation::Portrait));
    cbOrientation->addItem(QStringLiteral("Querformat"), int(Orientation::Landscape));
    cbOrientation->setCurrentIndex(cbOrientation->findData(int(s.orientation)));
    // Margins are set after the spin boxes are made, so a stored value outside their range is
    // clamped by QDoubleSpinBox.
    eLeft = mmSpin(this, 100);
    eTop = mmSpin(this, 100);
    eRight = mmSpin(this, 100);
    eBottom = mmSpin(this, 100);
    eLeft->setValue(s.marginLeft);
    eTop->setValue(s.marginTop);
    eRight->setValue(s.marginRight);
    eBottom->setValue(s.marginBottom);
    eColumns = new QSpinBox(this);
    eColumns->setObjectName(QStringLiteral("eColumns"));
    // Only one or two columns are offered; a stored count outside that range is clamped by
    // setValue.
    eColumns->setRange(1, 2);
    eColumns->setValue(s.columns);
    eColumnGap = mmSpin(this, 100);
    eColumnGap->setValue(s.columnGap);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Papier:"), cbPaper);
    form->addRow(QStringLiteral("Ausrichtung:"), cbOrientation);
    form->addRow(QStringLiteral("Rand links:"), eLeft);
    form->addRow(QStringLiteral("Rand oben:"), eTop);
    form->addRow(QStringLiteral("Rand rechts:"), eRight);
    form->addRow(QStringLiteral("Rand unten:"), eBottom);
    form->addRow(QStringLiteral("Spalten:"), eColumns);
    form->addRow(QStringLiteral("Spaltenabstand:"), eColumnGap);
    addFormAndButtons(this, form);
}

PageSetup PageSetupDialog::setup() const
{
    // Starts from a default PageSetup, so any field the dialog does not show keeps its default,
    // not the value passed to the constructor.
    PageSetup s;
    s.paper = PaperSize(cbPaper->currentData().toInt());
    s.orientation = Orientation(cbOrientation->currentData().toInt());
    s.marginLeft = eLeft->value();
    s.marginTop = eTop->value();
    s.marginRight = eRight->value();
    s.marginBottom = eBottom->value();
    s.columns = eColumns->value();
    s.columnGap = eColumnGap->value();
    return s;
}

} // namespace report
