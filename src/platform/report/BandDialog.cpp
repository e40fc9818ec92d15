/*
 * Builds the band dialog from a BandSettings value, enables only the fields that matter for the
 * chosen band kind, and reads the fields back into a new BandSettings. The kind combo stores each
 * BandKind as its int item data, so updateEnabled and settings recover the kind from the current
 * item and not from its row. settings() clears the group-only fields for other kinds. It also
 * forces the first-page and last-page flags on for bands that are not page bands, so values left
 * in disabled controls do not reach the result.
 */
#include "platform/report/BandDialog.h"

#include "platform/report/DesignerForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>

namespace report {

namespace {
// The kinds the combo offers, in this order; a kind missing here has no entry.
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
    // Selecting by data keeps the right item whatever the list order; a kind not in
    // kInsertableKinds gives index -1 and leaves the combo without a selection.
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
    // Builds one named checkbox, checked from the given setting and parented to the dialog, so Qt
    // deletes it with the dialog.
    const auto check = [this](const QString &name, const QString &text, bool on) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(name);
        c->setChecked(on);
        return c;
    };
    cbReprint = check(QStringLiteral("cbReprint"),
                      QStringLiteral("Auf jeder neuen Seite wiederholen"), s.reprintOnNewPage);
    cbKeepWithData = check(QStringLiteral("cbKeepWithData"),
                           QStringLiteral("Zusammen mit den Daten drucken"), s.keepWithData);
    cbNewPage =
        check(QStringLiteral("cbNewPage"), QStringLiteral("Neue Seite beginnen"), s.startNewPage);
    ePrintIf = new QLineEdit(s.printIf, this);
    ePrintIf->setObjectName(QStringLiteral("ePrintIf"));
    ePrintIf->setToolTip(
        QStringLiteral("Das Band wird nur gedruckt, wenn dieser Text nicht leer, "
                       "nicht 0 und nicht \"false\" ergibt; ein vorangestelltes ! kehrt die "
                       "Bedingung um."));
    cbStretch =
        check(QStringLiteral("cbStretch"), QStringLiteral("Mit dem Inhalt wachsen"), s.stretch);
    cbFirstPage = check(QStringLiteral("cbFirstPage"),
                        QStringLiteral("Auf der ersten Seite drucken"), s.printOnFirstPage);
    cbLastPage = check(QStringLiteral("cbLastPage"),
                       QStringLiteral("Auf der letzten Seite drucken"), s.printOnLastPage);

    // Rows with an empty label place their checkbox in the field column under the labelled rows.
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Art:"), cbKind);
    form->addRow(QStringLiteral("Name:"), eName);
    form->addRow(QStringLiteral("Höhe:"), eHeight);
    form->addRow(QStringLiteral("Bedingung:"), eCondition);
    form->addRow(QString(), cbReprint);
    form->addRow(QString(), cbKeepWithData);
    form->addRow(QString(), cbNewPage);
    form->addRow(QStringLiteral("Druckbedingung:"), ePrintIf);
    form->addRow(QString(), cbStretch);
    form->addRow(QString(), cbFirstPage);
    form->addRow(QString(), cbLastPage);
    addFormAndButtons(this, form);
    // The explicit call sets the enabling for the initial kind, because the index was set before
    // this connection existed; the connection re-runs it on every later change of kind.
    connect(cbKind, &QComboBox::currentIndexChanged, this, &BandDialog::updateEnabled);
    updateEnabled();
}

void BandDialog::updateEnabled()
{
    const BandKind kind = BandKind(cbKind->currentData().toInt());
    const bool group = kind == BandKind::GroupHeader;
    // Only page headers and footers know the first and the last page.
    const bool pageBand = kind == BandKind::PageHeader || kind == BandKind::PageFooter;
    cbFirstPage->setEnabled(pageBand);
    cbLastPage->setEnabled(pageBand);
    // Condition, reprint and keep-with-data apply only to group headers; for every other kind they
    // stay visible but disabled.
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
    // Group-only values are dropped for other kinds even when the disabled controls still hold
    // them; a group header switched to a master data band, for example, loses its condition.
    s.condition = group ? eCondition->text().trimmed() : QString();
    s.reprintOnNewPage = group && cbReprint->isChecked();
    s.keepWithData = group && cbKeepWithData->isChecked();
    s.startNewPage = cbNewPage->isChecked();
    s.printIf = ePrintIf->text().trimmed();
    s.stretch = cbStretch->isChecked();
    const bool pageBand = s.kind == BandKind::PageHeader || s.kind == BandKind::PageFooter;
    // Bands other than page headers and footers always get true here, whatever the disabled boxes
    // show; a page footer with the last-page box unchecked gives printOnLastPage false.
    s.printOnFirstPage = !pageBand || cbFirstPage->isChecked();
    s.printOnLastPage = !pageBand || cbLastPage->isChecked();
    return s;
}

} // namespace report
