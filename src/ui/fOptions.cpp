/*
 * Edits event and scoring settings in a four-tab dialog. execute calls load, which reloads the
 * competition from storage and fills the controls from it, from the program object and from the
 * options database. It then runs the dialog modally, and only on OK does store copy the controls
 * back and write the remarks, the options and the competition. Drop-down codes are stored as entry
 * indices, so the order of each item list is part of the stored format. User edits of the dates,
 * the class assignment or the scoring tables, and the reset to standard values, set
 * mChangedWertungsbedingungen, which store turns into a recalculation warning when participants
 * already exist.
 */
#include "ui/fOptions.h"

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/Shell.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/VLFormularAuswahlFR.h"
#include "ui/fBerechnungsformeln.h"
#include "storage/Data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmOptions *frmOptions = nullptr;

namespace {

// Category and name under which the remarks are read in load and written in store; both sides must
// use the same pair.
const QString KatWettkampf = QStringLiteral("WETTKAMPF");
const QString NameBemerkungen = QStringLiteral("Bemerkungen");
// Tooltip for both date fields; the CR LF puts the format hint on its own line.
const QString DatumHint = QStringLiteral("Wettkampfdatum\r\n(TT.MM.JJJJ)");
const QString DateFormat = QStringLiteral("dd.mm.yyyy");

// The index of each entry is the code stored in Berechnungsformeln1 and Berechnungsformeln2 (see
// showCode and storeCode). Inserting or reordering entries changes what already stored codes mean.
const QStringList Punktetabellen = {
    QStringLiteral("Internationale IAAF-Tabelle"),
    QStringLiteral("Nationale DLV-Tabelle"),
    QStringLiteral("Swiss Athletics 2010"),
    QStringLiteral("DTB Mehrkampf"),
};

// The small factories below create a child of the given parent and set its object name from a
// Latin-1 C string.
QLineEdit *textField(QWidget *parent, const char *name)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    return ed;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const char *name)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox *dropDown(QWidget *parent, const QStringList &items, const char *name)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QString::fromLatin1(name));
    cb->addItems(items);
    return cb;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Rich text, so the help texts may use tags such as b, i and br; word wrap lets them fit the page
// width.
QLabel *explanation(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

// The remarks as the settings store keeps them: every line of the memo ended by CR LF, nothing
// for an empty memo.
QString remarksToStore(const QString &memoText)
{
    // An empty memo stores an empty string rather than a lone CR LF, so remarksToMemo gives back
    // an empty memo.
    if (memoText.isEmpty())
        return QString();
    // Example: memo "a\nb" splits into "a" and "b" and is stored as "a\r\nb\r\n". A memo ending in
    // an empty line, "a\n", is stored as "a\r\n\r\n".
    const QStringList lines = memoText.split(QLatin1Char('\n'));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The stored remarks as the memo's lines: the line break that ends the last line is no line of
// its own, so the remarks come back unchanged however often the dialog is confirmed.
QString remarksToMemo(QString stored)
{
    // CR LF becomes LF first, and any lone CR left over also becomes LF, so "a\r\nb\r\n" turns
    // into "a\nb\n".
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one trailing break is chopped: "a\nb\n" gives "a\nb", and "a\n\n" gives "a\n", which is
    // exactly the memo that was stored.
    if (stored.endsWith(QLatin1Char('\n')))
        stored.chop(1);
    return stored;
}

// The drop-down lists show a stored code as their entry of that index. A code that no entry
// stands for (written by another program) shows no entry and stays as it is until the user
// picks one.
void showCode(QComboBox *cb, int code)
{
    // Example: code 7 with four entries gives index -1, so the box shows no selection instead of
    // clamping to the last entry.
    cb->setCurrentIndex(code >= 0 && code < cb->count() ? code : -1);
}

void storeCode(const QComboBox *cb, int &code)
{
    // With no entry selected the stored code is left untouched, so an unknown code from load
    // survives an OK.
    if (cb->currentIndex() >= 0)
        code = cb->currentIndex();
}

// The date field's text: the day, when it lies after the given one (else nothing).
QString dayText(TDateTime day, TDateTime after)
{
    // Used with 1900-01-01 for the first day, so a day on or before it shows an empty field. The
    // second day is compared with the first, so a second day equal to or before the first also
    // shows empty.
    return day > after ? DateToText(day, DateFormat) : QString();
}

} // namespace

TfrmOptions::TfrmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral(" Einstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The build functions run inside addTab, so every control they create exists before the
    // connects below use it.
    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    pgcOptions->addTab(buildVeranstaltung(), QStringLiteral("Veranstaltung"));
    pgcOptions->addTab(buildAuswertung(), QStringLiteral("Auswertung"));
    pgcOptions->addTab(buildUrkundendruck(), QStringLiteral("Urkundendruck"));
    pgcOptions->addTab(buildProgramm(), QStringLiteral("Programm"));

    btStandard = button(this, QStringLiteral("Standardwerte"), "btStandard");
    btStandard->setToolTip(QStringLiteral("Einstellungen auf Standardwerte zurücksetzen"));
    // Icon-only button: the theme's print icon, or the style's file icon when the theme has none.
    btPrintEinstellungen = button(this, QString(), "btPrintEinstellungen");
    btPrintEinstellungen->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                                   style()->standardIcon(QStyle::SP_FileIcon)));
    btPrintEinstellungen->setToolTip(
        QStringLiteral("Übersicht mit Auswahldaten und Programmeinstellungen drucken"));
    btnOK = button(this, QStringLiteral("&OK"), "btnOK");
    // Default button, so Return in a line edit accepts the dialog; the minimum-points filter
    // passes Return on for this reason.
    btnOK->setDefault(true);
    btnCancel = button(this, QStringLiteral("Abbrechen"), "btnCancel");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btStandard);
    buttons->addWidget(btPrintEinstellungen);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcOptions, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btStandard, &QPushButton::clicked, this, &TfrmOptions::Standardwerte);
    connect(btPrintEinstellungen, &QPushButton::clicked, this, &TfrmOptions::EinstellungenDrucken);
    // btHelp, BitBtn1 and btFormularordner are created inside the page builders above; connecting
    // them any earlier would use null pointers.
    connect(btHelp, &QPushButton::clicked, this,
            [this] { widgets::runModal(frmBerechnungsformeln, this); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmOptions::FormulareBearbeiten);
    connect(btFormularordner, &QPushButton::clicked, this, &TfrmOptions::FormularordnerOeffnen);

    // A scoring condition changed by the user asks for a recalculation after OK; filling the
    // controls counts as no change (load() clears the flag afterwards).
    auto changed = [this] { mChangedWertungsbedingungen = true; };
    // textChanged also fires on setText, which is why load has to clear the flag after filling the
    // fields. The combo boxes use activated, which fires only on user choice.
    connect(edWettkampfdatum, &QLineEdit::textChanged, this, changed);
    connect(edWettkampfdatum2, &QLineEdit::textChanged, this, changed);
    connect(cbZuordnungWK, &QComboBox::activated, this, changed);
    connect(cbBerechnungsformeln1, &QComboBox::activated, this, changed);
    connect(cbBerechnungsformeln2, &QComboBox::activated, this, changed);
}

QWidget *TfrmOptions::buildVeranstaltung()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsVeranstaltung"));
    auto *grid = new QGridLayout(page);
    int row = 0;
    // Captures row by reference: each call puts a label and its field on the next grid row, and
    // the label becomes the field's buddy.
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *l = new QLabel(label, page);
        l->setBuddy(field);
        grid->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(field, row, 1);
        ++row;
    };

    edBezeichnung = textField(page, "edBezeichnung");
    addRow(QStringLiteral("Bezeichnung der Veranstaltung"), edBezeichnung);

    edWettkampfdatum = textField(page, "edWettkampfdatum");
    edWettkampfdatum2 = textField(page, "edWettkampfdatum2");
    auto *days = new QWidget(page);
    auto *daysRow = new QHBoxLayout(days);
    daysRow->setContentsMargins(0, 0, 0, 0);
    // The date fields were created on the page and are moved into the days container so they sit
    // on one line with "bis" between them.
    for (QLineEdit *ed : {edWettkampfdatum, edWettkampfdatum2}) {
        ed->setParent(days);
        ed->setToolTip(DatumHint);
        ed->setFixedWidth(110);
    }
    daysRow->addWidget(edWettkampfdatum);
    auto *bis = new QLabel(QStringLiteral("bis"), days);
    bis->setBuddy(edWettkampfdatum2);
    daysRow->addWidget(bis);
    daysRow->addWidget(edWettkampfdatum2);
    daysRow->addStretch(1);
    addRow(QStringLiteral("Veranstaltungsdatum"), days);

    edOrt = textField(page, "edOrt");
    addRow(QStringLiteral("Veranstaltungsort"), edOrt);
    edName = textField(page, "edName");
    addRow(QStringLiteral("Veranstalter"), edName);
    edWettkampfleiter = textField(page, "edWettkampfleiter");
    addRow(QStringLiteral("Wettkampfleiter"), edWettkampfleiter);

    eBemerkung = new QPlainTextEdit(page);
    eBemerkung->setObjectName(QStringLiteral("eBemerkung"));
    eBemerkung->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    eBemerkung->setTabChangesFocus(true);
    addRow(QStringLiteral("Bemerkungen"), eBemerkung);
    // row has already been advanced past the remarks, so row - 1 is the remarks row; it takes all
    // extra height.
    grid->setRowStretch(row - 1, 1);
    grid->setColumnStretch(1, 1);

    // Kept for the settings they hold; the user does not see them.
    edPLZ = textField(page, "edPLZ");
    edPLZ->setMaxLength(8);
    edPLZ->hide();
    edBundesland = textField(page, "edBundesland");
    edBundesland->hide();
    cbBarcode = checkBox(page, QStringLiteral(" Wettkampfkarten mit Barcode"), "cbBarcode");
    cbBarcode->hide();
    return page;
}

QWidget *TfrmOptions::buildAuswertung()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAuswertung"));
    auto *columns = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // Left column to right column width ratio of 3 to 2.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto *classes = new QGroupBox(QStringLiteral("Zuordnung Wettkampfklassen"), page);
    auto *classesBox = new QVBoxLayout(classes);
    // As with Punktetabellen, the entry index is the ZuordnungWK code; index 0 stands for no
    // automatic assignment.
    cbZuordnungWK = dropDown(
        classes,
        {QStringLiteral("<keine automatische Zuordnung>"), QStringLiteral("DLV-Wettkampfklassen"),
         QStringLiteral("DLV-Wettkampfklassen M"), QStringLiteral("IAAF-Wettkampfklassen"),
         QStringLiteral("Wettkampfklasse = Altersklasse AK")},
        "cbZuordnungWK");
    rbAKUnter8 = checkBox(classes, QStringLiteral(" Altersklassen unter 8 Jahre"), "rbAKUnter8");
    rbGewichteDLV =
        checkBox(classes, QStringLiteral(" Gerätegewichte nach DLV-Tabelle"), "rbGewichteDLV");
    classesBox->addWidget(cbZuordnungWK);
    classesBox->addWidget(rbAKUnter8);
    classesBox->addWidget(rbGewichteDLV);
    left->addWidget(classes);

    auto *scoring = new QGroupBox(QStringLiteral("Punkteberechnung Mehrkampf"), page);
    auto *scoringGrid = new QGridLayout(scoring);
    cbBerechnungsformeln1 = dropDown(scoring, Punktetabellen, "cbBerechnungsformeln1");
    cbBerechnungsformeln2 = dropDown(scoring, Punktetabellen, "cbBerechnungsformeln2");
    scoringGrid->addWidget(new QLabel(QStringLiteral("Schüler"), scoring), 0, 0);
    scoringGrid->addWidget(cbBerechnungsformeln1, 0, 1);
    scoringGrid->addWidget(new QLabel(QStringLiteral("Jgd-Sen"), scoring), 1, 0);
    scoringGrid->addWidget(cbBerechnungsformeln2, 1, 1);
    btHelp = button(scoring, QStringLiteral("?"), "btHelp");
    btHelp->setToolTip(QStringLiteral("Berechnungsformeln anzeigen"));
    // The width is set to the button's height, which makes the "?" button square.
    btHelp->setFixedWidth(btHelp->sizeHint().height());
    scoringGrid->addWidget(btHelp, 0, 2);
    scoringGrid->setColumnStretch(1, 1);
    cbAKF = checkBox(scoring, QStringLiteral(" Altersfaktoren berücksichtigen\n(Seniorenklassen)"),
                     "cbAKF");
    scoringGrid->addWidget(cbAKF, 2, 0, 1, 3);
    left->addWidget(scoring);

    auto *timing = new QGroupBox(QStringLiteral("Zeitmessung"), page);
    auto *timingBox = new QVBoxLayout(timing);
    // The two radio buttons share the timing group box, so Qt keeps them mutually exclusive.
    rbHMessung = new QRadioButton(QStringLiteral(" Handmessung 1/10s"), timing);
    rbHMessung->setObjectName(QStringLiteral("rbHMessung"));
    rbEMessung = new QRadioButton(QStringLiteral(" Elektronische Zeitmessanlage"), timing);
    rbEMessung->setObjectName(QStringLiteral("rbEMessung"));
    timingBox->addWidget(rbHMessung);
    timingBox->addWidget(rbEMessung);
    left->addWidget(timing);
    left->addStretch(1);

    auto *groups = new QGroupBox(QStringLiteral(" Wertungsgruppen (WG)"), page);
    auto *groupsBox = new QVBoxLayout(groups);
    // Four groups WG1 to WG4, one per row: column 0 holds the row number, column 1 the name.
    sgWettkampfgruppen = new QTableWidget(4, 2, groups);
    sgWettkampfgruppen->setObjectName(QStringLiteral("sgWettkampfgruppen"));
    sgWettkampfgruppen->horizontalHeader()->hide();
    sgWettkampfgruppen->verticalHeader()->hide();
    sgWettkampfgruppen->horizontalHeader()->setStretchLastSection(true);
    sgWettkampfgruppen->setColumnWidth(0, 30);
    sgWettkampfgruppen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgWettkampfgruppen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < 4; ++r) {
        auto *nr = new QTableWidgetItem(QString::number(r + 1));
        // Enabled only, without the editable or selectable flags, so the numbers cannot be
        // changed; column 1 items keep default flags and are editable.
        nr->setFlags(Qt::ItemIsEnabled);
        nr->setTextAlignment(Qt::AlignCenter);
        sgWettkampfgruppen->setItem(r, 0, nr);
        sgWettkampfgruppen->setItem(r, 1, new QTableWidgetItem);
    }
    const int rowHeight = sgWettkampfgruppen->verticalHeader()->defaultSectionSize();
    // Height of exactly four default rows plus the frame on both sides; with both scrollbars off
    // the whole table stays visible.
    sgWettkampfgruppen->setFixedHeight(4 * rowHeight + 2 * sgWettkampfgruppen->frameWidth());
    groupsBox->addWidget(sgWettkampfgruppen);
    right->addWidget(groups);

    auto *minimum = new QGroupBox(QStringLiteral("Mindestpunktzahl Urkunde"), page);
    auto *minimumBox = new QVBoxLayout(minimum);
    eMindestpunktzahlTU = textField(minimum, "eMindestpunktzahlTU");
    eMindestpunktzahlTU->setToolTip(
        QStringLiteral("Nur Teilnehmer mit Mindestpunktzahl erhalten eine Urkunde"));
    eMindestpunktzahlTU->setFixedWidth(90);
    // Routes this field's key presses through eventFilter, which limits the characters typed.
    eMindestpunktzahlTU->installEventFilter(this);
    minimumBox->addWidget(eMindestpunktzahlTU);
    right->addWidget(minimum);

    auto *entry = new QGroupBox(QStringLiteral("Eingabe Leistungen"), page);
    auto *entryBox = new QVBoxLayout(entry);
    cbVersucheAnzeigen = checkBox(entry, QStringLiteral(" Anzahl Versuche [V] berücksichtigen"),
                                  "cbVersucheAnzeigen");
    entryBox->addWidget(cbVersucheAnzeigen);
    right->addWidget(entry);
    right->addStretch(1);
    return page;
}

QWidget *TfrmOptions::buildUrkundendruck()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsUrkundendruck"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(explanation(
        page,
        QStringLiteral(
            "<b>Formulare für Urkunden, Listen und Wettkampfkarten</b><br><br>"
            "Mit <i>Formulare bearbeiten</i> wählen Sie ein Formular aus und öffnen es im "
            "Formulardesigner. Dort können Sie Texte, Schriften, Bilder und die Anordnung ändern.<br><br>"
            "Die Formulare dieses Wettkampfs liegen im Formularordner. Eigene Formulare speichern Sie "
            "dort unter einem neuen Namen, damit die mitgelieferten Formulare erhalten bleiben.")));
    BitBtn1 = button(page, QStringLiteral("  Formulare bearbeiten"), "BitBtn1");
    BitBtn1->setIcon(QIcon::fromTheme(QStringLiteral("document-properties"),
                                      style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    btFormularordner =
        button(page, QStringLiteral("     Formularordner öffnen"), "btFormularordner");
    btFormularordner->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btFormularordner->setToolTip(
        QStringLiteral("In diesem Ordner sind die Formulare auf der Festplatte gespeichert"));
    // Both buttons get the same minimum width and each sits in its own row with a trailing
    // stretch, so they line up on the left.
    for (QPushButton *b : {BitBtn1, btFormularordner}) {
        b->setMinimumWidth(240);
        auto *row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch(1);
        box->addLayout(row);
    }
    box->addStretch(1);
    return page;
}

QWidget *TfrmOptions::buildProgramm()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsProgramm"));
    auto *box = new QVBoxLayout(page);
    auto *admin = new QGroupBox(QStringLiteral("Administratorkennwort"), page);
    auto *adminBox = new QVBoxLayout(admin);
    edPWAdmin = textField(admin, "edPWAdmin");
    // Admin password limited to 10 characters; load and store pass it to and from Prog->PWAdmin
    // unchanged.
    edPWAdmin->setMaxLength(10);
    edPWAdmin->setFixedWidth(160);
    adminBox->addWidget(edPWAdmin);
    adminBox->addWidget(explanation(
        admin,
        QStringLiteral(
            "Das Administratorkennwort schützt die Einstellungen, die Wettkampfvorbereitung "
            "(Disziplinen, Klassen, Riegen), Import und Export, die Zusatzfunktionen und die Updates "
            "dieses Wettkampfs. Ohne Kennwort (leeres Feld) sind alle Funktionen frei.")));
    box->addWidget(admin);
    auto *database = new QGroupBox(QStringLiteral("Datenbankkennwort"), page);
    auto *databaseBox = new QVBoxLayout(database);
    databaseBox->addWidget(explanation(
        database,
        QStringLiteral(
            "Das Datenbankkennwort verschlüsselt die Wettkampfdaten auf der Festplatte; ohne das "
            "Kennwort lässt sich der Wettkampf nicht öffnen.<br><br>"
            "Sie vergeben, ändern oder entfernen es unter <b>Datei>Datensicherung>Kennwort</b>.")));
    box->addWidget(database);
    box->addStretch(1);
    return page;
}

bool TfrmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // The minimum points take digits, "-", "." and backspace; every other typed character is
    // swallowed (navigation and the dialog's own keys still work).
    if (watched == eMindestpunktzahlTU && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        // These keys go on unfiltered even though some carry text, for example Return carries
        // "\r", which would otherwise fail the character test.
        case Qt::Key_Backspace: return QDialog::eventFilter(watched, event);
        default: break;
        }
        const QString typed = key->text();
        // Keys with no text, such as arrows, Home or modifier keys, are not characters and pass.
        if (typed.isEmpty())
            return QDialog::eventFilter(watched, event);
        // Exactly one character from the set passes; anything else typed is swallowed. A text that
        // passes here can still fail the number test in store: "-" or "1.5" is stored as 0.
        const bool allowed =
            typed.size() == 1 && QStringLiteral("0123456789-.").contains(typed.at(0));
        if (!allowed)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmOptions::load()
{
    // The password comes from the program object, the other settings from the competition and the
    // options database.
    edPWAdmin->setText(Prog->PWAdmin);
    // What is stored counts, not what the program holds in memory.
    Competition->LoadData();
    const TVLWettkampf &c = *Competition;
    rbEMessung->setChecked(c.EMessung);
    // Both radio buttons are set explicitly, so exactly one is checked even when no button was
    // checked before.
    rbHMessung->setChecked(!c.EMessung);
    rbAKUnter8->setChecked(c.AKUnter8);
    rbGewichteDLV->setChecked(c.GewichteDLV);
    cbAKF->setChecked(c.Altersfaktoren);
    cbVersucheAnzeigen->setChecked(ShowAttempts);
    edBezeichnung->setText(c.Bezeichnung);
    edName->setText(c.VAName);
    edPLZ->setText(c.VAPLZ);
    edOrt->setText(c.VAOrt);
    edBundesland->setText(c.VABundesland);
    edWettkampfleiter->setText(c.Wettkampfleiter);
    // A stored first day on or before 1900-01-01 appears as an empty field; see dayText.
    edWettkampfdatum->setText(dayText(c.Wettkampfdatum, EncodeDate(1900, 1, 1)));
    edWettkampfdatum2->setText(dayText(c.Wettkampfdatum2, c.Wettkampfdatum));
    eMindestpunktzahlTU->setText(QString::number(c.MindestpunktzahlTU));
    showCode(cbZuordnungWK, c.ZuordnungWK);
    showCode(cbBerechnungsformeln1, c.Berechnungsformeln1);
    showCode(cbBerechnungsformeln2, c.Berechnungsformeln2);
    const QString groups[4] = {c.WG1, c.WG2, c.WG3, c.WG4};
    for (int r = 0; r < 4; ++r) {
        // Rewrites the fixed numbers in column 0 on every load.
        sgWettkampfgruppen->item(r, 0)->setText(QString::number(r + 1));
        sgWettkampfgruppen->item(r, 1)->setText(groups[r]);
    }
    eBemerkung->setPlainText(
        remarksToMemo(Options->ReadDBString(KatWettkampf, NameBemerkungen, QString())));
    // The data directory read here is written back by store through SetDataDir.
    aDataDir = Prog->DataDir();
    // Must come last: the setText calls above fired textChanged on the date fields and set the
    // flag.
    mChangedWertungsbedingungen = false;
}

void TfrmOptions::store()
{
    Prog->SetDataDir(aDataDir);
    Prog->PWAdmin = edPWAdmin->text();
    // ShowAttempts is written as soon as OK is pressed, before any database write of this save.
    ShowAttempts = cbVersucheAnzeigen->isChecked();
    TVLWettkampf &c = *Competition;
    c.EMessung = rbEMessung->isChecked();
    c.AKUnter8 = rbAKUnter8->isChecked();
    c.GewichteDLV = rbGewichteDLV->isChecked();
    c.Altersfaktoren = cbAKF->isChecked();
    c.Barcode = cbBarcode->isChecked();
    c.Wettkampfdatum = TextToDate(edWettkampfdatum->text());
    c.Wettkampfdatum2 = TextToDate(edWettkampfdatum2->text());
    bool isNumber = false;
    const int minimum = eMindestpunktzahlTU->text().toInt(&isNumber);
    // Example: "15" stores 15, while an empty field, "-" or "1.5" fails toInt and stores 0.
    c.MindestpunktzahlTU = isNumber ? minimum : 0;
    c.Bezeichnung = edBezeichnung->text();
    c.VAName = edName->text();
    c.VAPLZ = edPLZ->text();
    c.VAOrt = edOrt->text();
    c.VABundesland = edBundesland->text();
    c.Wettkampfleiter = edWettkampfleiter->text();
    // storeCode leaves each code as it is when its box shows no entry.
    storeCode(cbZuordnungWK, c.ZuordnungWK);
    storeCode(cbBerechnungsformeln1, c.Berechnungsformeln1);
    storeCode(cbBerechnungsformeln2, c.Berechnungsformeln2);
    QString *groups[4] = {&c.WG1, &c.WG2, &c.WG3, &c.WG4};
    for (int r = 0; r < 4; ++r)
        *groups[r] = sgWettkampfgruppen->item(r, 1)->text();

    // As at closing, only what this instance changed is written: a setting another user
    // changed while the dialog was open stays theirs unless it was changed here too.
    const int writes = Options->WriteCount();
    Options->WriteDBString(KatWettkampf, NameBemerkungen,
                           remarksToStore(eBemerkung->toPlainText()));
    SaveDBOptions();
    Competition->SaveData();
    StampDBOptions(writes);

    // The points already stored were computed under the old conditions. A filter that hides
    // every participant does not make the table empty.
    if (mChangedWertungsbedingungen && Prog->DBOpen && dmData && dmData->tbDaten->Active()
        && dmData->GetTeilnehmerzahlWK(QString()) > 0) {
        ui::showTask(
            Prog->PName, QStringLiteral("Achtung: Neuberechnung erforderlich!"),
            QStringLiteral("Sie haben die Wertungsbedingungen geändert.<br><br>Falls bereits "
                           "Wettkampfdaten eingetragen wurden, ist jetzt eine Neuberechnung der "
                           "Punkte erforderlich.<br><br>Wählen Sie dazu im Hauptfenster die "
                           "Funktion <b>Extras>Spezialfunktionen>Neuberechnung Punkte</b>."),
            ui::Icon::Warning);
    }
}

bool TfrmOptions::execute()
{
    // load runs even if the dialog is then cancelled, so Competition->LoadData has replaced the
    // in-memory competition with the stored one either way.
    load();
    // Cancel returns false and writes nothing.
    if (exec() != QDialog::Accepted)
        return false;
    store();
    return true;
}

void TfrmOptions::Standardwerte()
{
    ui::Ui().beep();
    if (!ui::Ui().askYesNo(
            QStringLiteral("Einstellungen"),
            QStringLiteral(
                "Möchten Sie die Einstellungen auf die vorgegebenen Standardwerte zurücksetzen?")))
        return;
    // Only these controls are reset; texts, dates, remarks, timing, age factors and the groups
    // stay. Nothing is stored until OK.
    cbBarcode->setChecked(false);
    rbGewichteDLV->setChecked(true);
    edPWAdmin->clear();
    eMindestpunktzahlTU->setText(QStringLiteral("1"));
    // Index 1 is "DLV-Wettkampfklassen" and, for the first scoring box, "Nationale DLV-Tabelle";
    // index 0 of the second box is the IAAF table.
    cbZuordnungWK->setCurrentIndex(1);
    cbBerechnungsformeln1->setCurrentIndex(1);
    cbBerechnungsformeln2->setCurrentIndex(0);
    cbVersucheAnzeigen->setChecked(true);
    // setCurrentIndex does not emit activated, so the flag is set here by hand to get the
    // recalculation warning after OK.
    mChangedWertungsbedingungen = true;
}

void TfrmOptions::FormulareBearbeiten()
{
    const QString folder = Prog->TemplateDir();
    // Nothing opens when the template folder fails the writable test.
    if (!TestFolderWritable(folder, true))
        return;
    ChooseAndEditTemplate(this, folder);
}

void TfrmOptions::EinstellungenDrucken()
{
    // A settings table the print cannot read points at a damaged database: the repair is the
    // user's way out.
    if (Options->AuswahldatenPrint(QString()))
        return;
    ui::Ui().beep();
    ui::showTask(Prog->PName, QStringLiteral("Einige wichtige Daten fehlen"),
                 QStringLiteral("Bitte führen Sie die Datenbankreparaturfunktion aus <BR><BR>"
                                "(Datei>Datensicherung>Reparieren)"),
                 ui::Icon::Warning);
}

void TfrmOptions::FormularordnerOeffnen()
{
    // Unlike editing forms, opening the folder first requires the admin password check to pass.
    if (!Prog->CheckPWAdmin())
        return;
    os::openFolder(Prog->TemplateDir());
}
