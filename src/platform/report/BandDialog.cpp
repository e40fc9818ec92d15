#include "platform/report/BandDialog.h"

#include "platform/report/DesignerForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>

namespace report {

namespace {
const BandKind kInsertableKinds[] = {
    BandKind::ReportTitle,   BandKind::PageHeader, BandKind::ColumnHeader, BandKind::GroupHeader,
    BandKind::MasterData,    BandKind::Child,      BandKind::GroupFooter,  BandKind::ColumnFooter,
    BandKind::ReportSummary, BandKind::PageFooter, BandKind::Overlay,
};
} // namespace

BandDialog::BandDialog(const BandSettings &s, bool editing, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BandDialog"));
    setWindowTitle(editing ? QStringLiteral("Band bearbeiten") : QStringLiteral("Band einfügen"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    for (BandKind k : kInsertableKinds)
        cbKind->addItem(bandKindTitle(k), int(k));
    cbKind->setCurrentIndex(cbKind->findData(int(s.kind)));
    // A band keeps its level: a child band stays a child band, a top-level band stays on top.
    if (editing && s.kind == BandKind::Child)
        cbKind->setEnabled(false);
    else if (editing)
        cbKind->removeItem(cbKind->findData(int(BandKind::Child)));
    eName = new QLineEdit(s.name, this);
    eName->setObjectName(QStringLiteral("eName"));
    eHeight = mmSpin(this);
    eHeight->setObjectName(QStringLiteral("eHeight"));
    eHeight->setValue(s.height);
    eCondition = new QLineEdit(s.condition, this);
    eCondition->setObjectName(QStringLiteral("eCondition"));
    eCondition->setPlaceholderText(QStringLiteral("[Teilnehmer.Wettkampfklasse]"));
    cbReprint = new QCheckBox(QStringLiteral("Auf jeder neuen Seite wiederholen"), this);
    cbReprint->setObjectName(QStringLiteral("cbReprint"));
    cbReprint->setChecked(s.reprintOnNewPage);
    cbKeepWithData = new QCheckBox(QStringLiteral("Zusammen mit den Daten drucken"), this);
    cbKeepWithData->setObjectName(QStringLiteral("cbKeepWithData"));
    cbKeepWithData->setChecked(s.keepWithData);
    cbNewPage = new QCheckBox(QStringLiteral("Neue Seite beginnen"), this);
    cbNewPage->setObjectName(QStringLiteral("cbNewPage"));
    cbNewPage->setChecked(s.startNewPage);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Art:"), cbKind);
    form->addRow(QStringLiteral("Name:"), eName);
    form->addRow(QStringLiteral("Höhe:"), eHeight);
    form->addRow(QStringLiteral("Bedingung:"), eCondition);
    form->addRow(QString(), cbReprint);
    form->addRow(QString(), cbKeepWithData);
    form->addRow(QString(), cbNewPage);
    addFormAndButtons(this, form);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &BandDialog::updateEnabled);
    updateEnabled();
}

void BandDialog::updateEnabled()
{
    const bool group = BandKind(cbKind->currentData().toInt()) == BandKind::GroupHeader;
    eCondition->setEnabled(group);
    cbReprint->setEnabled(group);
    cbKeepWithData->setEnabled(group);
}

BandSettings BandDialog::settings() const
{
    BandSettings s;
    s.kind = BandKind(cbKind->currentData().toInt());
    s.name = eName->text().trimmed();
    s.height = eHeight->value();
    const bool group = s.kind == BandKind::GroupHeader;
    s.condition = group ? eCondition->text().trimmed() : QString();
    s.reprintOnNewPage = group && cbReprint->isChecked();
    s.keepWithData = group && cbKeepWithData->isChecked();
    s.startNewPage = cbNewPage->isChecked();
    return s;
}

} // namespace report
