/*
 * Builds the modal form that collects a new competition's name, event year and date. The form only
 * holds the values: the caller fills its three public controls before execute() and reads them
 * back after OK. Changing the year empties the date field, so a caller that presets both has to
 * set the year first.
 */
#include "storage/DBNew.h"

#include "platform/os/DateTime.h"
#include "platform/widgets/TitleLabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDBNew::TfrmDBNew(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDBNew"));
    setWindowTitle(QStringLiteral("Neue Wettkampfdatenbank anlegen"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Neuen Wettkampf anlegen"), this));

    auto *info = new QLabel(this);
    info->setObjectName(QStringLiteral("lbInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    info->setText(
        QStringLiteral("Für jeden Wettkampf wird eine eigene Wettkampfdatenbank angelegt und "
                       "unter der angegebenen Bezeichung gespeichert. ")
        + QStringLiteral("Sie können beliebig viele Wettkämpfe anlegen.")
        + QStringLiteral("\n\nZwischen den Wettkämpfen wechseln Sie über "
                         "Datei > Wettkampf öffnen..."));
    layout->addWidget(info);

    auto *grid = new QGridLayout;
    auto *lbName = new QLabel(QStringLiteral("Bezeichnung (max. 40 Zeichen):"), this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // The line edit itself enforces the 40-character limit. Nothing else about the name is checked
    // here, so emptiness and folder-name rules are left to whoever reads edName.
    edName->setMaxLength(40);
    lbName->setBuddy(edName);
    grid->addWidget(lbName, 0, 0, 1, 3);
    grid->addWidget(edName, 1, 0, 1, 3);

    auto *lbJahr = new QLabel(QStringLiteral("Jahr der Veranstaltung"), this);
    cbJahr = new QComboBox(this);
    cbJahr->setObjectName(QStringLiteral("cbJahr"));
    cbJahr->setEditable(false);
    cbJahr->setMaxVisibleItems(15);
    // A competition is often prepared in the year before it takes place: the coming year too.
    const int lastYear = os::currentDateTime().date().year() + 1;
    // With the clock at year Y the list holds 2008 through Y+1, that is Y-2006 entries; once that
    // count passes 15 the drop-down scrolls.
    for (int y = 2008; y <= lastYear; ++y)
        cbJahr->addItem(QString::number(y));
    // No year is preselected: index -1 shows an empty box, and currentIndex() stays -1 until the
    // user or the caller picks one. The clearing connection is made further down, so this reset
    // clears nothing.
    cbJahr->setCurrentIndex(-1);
    lbJahr->setBuddy(cbJahr);
    auto *lbAngabe = new QLabel(QStringLiteral("Angabe\nwichtig für Altersberechnung"), this);
    lbAngabe->setObjectName(QStringLiteral("lbAngabe"));
    grid->addWidget(lbJahr, 2, 0);
    grid->addWidget(cbJahr, 3, 0);
    grid->addWidget(lbAngabe, 3, 1, 1, 2);

    auto *lbDatum = new QLabel(QStringLiteral("Wettkampfdatum"), this);
    eWettkampfdatum = new QLineEdit(this);
    eWettkampfdatum->setObjectName(QStringLiteral("eWettkampfdatum"));
    lbDatum->setBuddy(eWettkampfdatum);
    grid->addWidget(lbDatum, 4, 0);
    grid->addWidget(eWettkampfdatum, 5, 0);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A date typed for one year is wrong for another: a new year asks for a new date.
    connect(cbJahr, &QComboBox::currentIndexChanged, this, [this] { eWettkampfdatum->clear(); });
    resize(420, 330);
}

// Puts the cursor in the name field and blocks until OK or Abbrechen closes the dialog; only an
// accepted dialog yields true.
bool TfrmDBNew::execute()
{
    edName->setFocus();
    return exec() == QDialog::Accepted;
}
