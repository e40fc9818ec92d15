/*
 * Builds four modal password dialogs in code. Each execute() clears the fields, gives the first
 * one focus, sizes the dialog, centres it on the main window and runs exec(). Three dialogs return
 * the entered text on acceptance and an empty string otherwise, and record the result in
 * m_accepted, because an accepted empty entry looks the same as a cancel. TfrmVLPasswordSet
 * returns a bool instead and gives the text through password(). Both change dialogs enable their
 * confirming button only while the two fields agree, rechecking on every textChanged.
 */
#include "platform/widgets/PasswordDialogs.h"

#include "platform/widgets/ScreenPlacement.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace widgets {

namespace {
// Label text is bold and 1.2 times the default size; the object name lets the label be found by
// name.
QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

// The field hides what is typed.
QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton *button(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TfrmVLGetKennwort::TfrmVLGetKennwort(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLGetKennwort"));
    setWindowTitle(QStringLiteral("Bitte Kennwort eingeben"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    lbTitel = boldLabel(QStringLiteral("Administratorkennwort"), this, "lbTitel");
    lbText = new QLabel(QStringLiteral("Die gewünschte Funktion ist nur für Personen mit "
                                       "entsprechender Berechtigung verfügbar. Bitte geben Sie "
                                       "das gültige Kennwort ein."),
                        this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    lbText->setMinimumWidth(340);
    ePW = passwordField(this, "ePW");
    btnOK = button(QStringLiteral("&OK"), this, "btnOK");
    btnOK->setDefault(true);
    lay->addWidget(lbTitel);
    lay->addWidget(lbText);
    lay->addWidget(ePW);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOK);
    lay->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// The title is always replaced; the text only when aText is not empty, so an empty aText keeps
// whatever the label already shows.
QString TfrmVLGetKennwort::execute(const QString &aTitel, const QString &aText)
{
    lbTitel->setText(aTitel);
    if (!aText.isEmpty())
        lbText->setText(aText);
    // Cleared on each run, so a dialog that is run again never shows the previous entry.
    ePW->clear();
    ePW->setFocus();
    // Sized after the texts are set, so the centring uses the final size.
    adjustSize();
    centreOnMainWindow(this);
    m_accepted = exec() == QDialog::Accepted;
    return m_accepted ? ePW->text() : QString();
}

TfrmVLPasswordGetDB::TfrmVLPasswordGetDB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLPasswordGetDB"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *lay = new QVBoxLayout(this);
    lbHeading = boldLabel(QStringLiteral("Datenbankkennwort"), this, "lbHeading");
    lay->addWidget(lbHeading);
    gbDatenbank = new QGroupBox(QStringLiteral(" Datenbank öffnen "), this);
    gbDatenbank->setObjectName(QStringLiteral("gbDatenbank"));
    auto *g = new QVBoxLayout(gbDatenbank);
    lbInfo = new QLabel(QStringLiteral("Bitte geben Sie zum Öffnen der Datenbank das "
                                       "\"Datenbankkennwort\" ein, das zum Schutz der Daten "
                                       "vergeben wurde."),
                        gbDatenbank);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    lbInfo->setMinimumWidth(340);
    lbDataBase = new QLabel(gbDatenbank);
    lbDataBase->setObjectName(QStringLiteral("lbDataBase"));
    edPassword = passwordField(gbDatenbank, "edPassword");
    g->addWidget(lbInfo);
    g->addWidget(lbDataBase);
    g->addWidget(edPassword);
    lay->addWidget(gbDatenbank);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnWeiter = button(QStringLiteral("Weiter"), this, "btnWeiter");
    btnAbbrechen = button(QStringLiteral("Abbrechen"), this, "btnAbbrechen");
    btnWeiter->setDefault(true);
    row->addWidget(btnWeiter);
    row->addWidget(btnAbbrechen);
    lay->addLayout(row);
    connect(btnWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmVLPasswordGetDB::execute()
{
    // The program and database names are read on each run, so they must be set before execute().
    setWindowTitle(FProgramName);
    lbDataBase->setText(QStringLiteral("Datenbank: ") + FDataBaseName);
    edPassword->clear();
    edPassword->setFocus();
    adjustSize();
    centreOnMainWindow(this);
    m_accepted = exec() == QDialog::Accepted;
    return m_accepted ? edPassword->text() : QString();
}

TfrmVLKennwortChange::TfrmVLKennwortChange(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLKennwortChange"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *lay = new QVBoxLayout(this);
    lbTitle = boldLabel(QString(), this, "lbTitle");
    lbDataBase = new QLabel(this);
    lbDataBase->setObjectName(QStringLiteral("lbDataBase"));
    lay->addWidget(lbTitle);
    lay->addWidget(lbDataBase);
    gbKennwort = new QGroupBox(QStringLiteral(" Kennwort ändern "), this);
    gbKennwort->setObjectName(QStringLiteral("gbKennwort"));
    auto *form = new QFormLayout(gbKennwort);
    edPassword = passwordField(gbKennwort, "edPassword");
    edPasswordWDH = passwordField(gbKennwort, "edPasswordWDH");
    edPassword->setMinimumWidth(200);
    form->addRow(QStringLiteral("Neues Kennwort"), edPassword);
    form->addRow(QStringLiteral("Neues Kennwort   (Wiederholung)"), edPasswordWDH);
    lay->addWidget(gbKennwort);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnSpeichern = button(QStringLiteral("Speichern"), this, "btnSpeichern");
    btnAbbrechen = button(QStringLiteral("Abbrechen"), this, "btnAbbrechen");
    btnSpeichern->setDefault(true);
    btnSpeichern->setEnabled(false);
    row->addWidget(btnSpeichern);
    row->addWidget(btnAbbrechen);
    lay->addLayout(row);
    connect(edPassword, &QLineEdit::textChanged, this, &TfrmVLKennwortChange::updateSave);
    connect(edPasswordWDH, &QLineEdit::textChanged, this, &TfrmVLKennwortChange::updateSave);
    connect(btnSpeichern, &QPushButton::clicked, this, [this] {
        // Enter in a field presses the default button even while it is disabled in some styles.
        if (btnSpeichern->isEnabled())
            accept();
    });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// Enabled only when both fields agree and are not empty: "abc" and "abc" enables the button, two
// empty fields do not.
void TfrmVLKennwortChange::updateSave()
{
    btnSpeichern->setEnabled(!edPassword->text().isEmpty()
                             && edPassword->text() == edPasswordWDH->text());
}

QString TfrmVLKennwortChange::execute()
{
    // The title starts with a space in front of the program name.
    setWindowTitle(QStringLiteral(" ") + FProgramName);
    edPassword->clear();
    edPasswordWDH->clear();
    // Called explicitly because clear() on fields that are already empty sends no textChanged, and
    // the button state must still match the cleared fields.
    updateSave();
    edPassword->setFocus();
    adjustSize();
    centreOnMainWindow(this);
    m_accepted = exec() == QDialog::Accepted;
    return m_accepted ? edPassword->text() : QString();
}

TfrmVLPasswordSet::TfrmVLPasswordSet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLPasswordSet"));
    setWindowTitle(QStringLiteral("Kennwort ändern"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edPassword = passwordField(this, "edPassword");
    edPasswordWDH = passwordField(this, "edPasswordWDH");
    edPassword->setMinimumWidth(200);
    form->addRow(QStringLiteral("neues Kennwort"), edPassword);
    form->addRow(QStringLiteral("Wiederholung"), edPasswordWDH);
    lay->addLayout(form);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnOK = button(QStringLiteral("&OK"), this, "btnOK");
    btnAbbrechen = button(QStringLiteral("Abbrechen"), this, "btnAbbrechen");
    // Abbrechen is the default button here, so Enter cancels instead of confirming.
    btnAbbrechen->setDefault(true);
    row->addWidget(btnOK);
    row->addWidget(btnAbbrechen);
    lay->addLayout(row);
    connect(edPassword, &QLineEdit::textChanged, this, &TfrmVLPasswordSet::updateOK);
    connect(edPasswordWDH, &QLineEdit::textChanged, this, &TfrmVLPasswordSet::updateOK);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled())
            accept();
    });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmVLPasswordSet::updateOK()
{
    // Checks only that the fields agree, so two empty fields enable OK and an empty password can
    // be accepted.
    btnOK->setEnabled(edPassword->text() == edPasswordWDH->text());
}

QString TfrmVLPasswordSet::password() const
{
    return edPassword->text();
}

// Returns only whether the dialog was accepted; the caller reads the text with password()
// afterwards, since an empty password is a valid result here.
bool TfrmVLPasswordSet::execute()
{
    edPassword->clear();
    edPasswordWDH->clear();
    // Both fields are empty after clearing, so OK starts enabled.
    updateOK();
    edPassword->setFocus();
    adjustSize();
    centreOnMainWindow(this);
    return exec() == QDialog::Accepted;
}

} // namespace widgets
