/*
 * Edits a TVLSchule record in a modal dialog with five tabs: the main address data, extra data
 * (head of school, authorities, bank), letterhead data, the pick lists for information only, and
 * the school year with its dates. execute binds the record, copies it into the widgets with load
 * and runs the dialog. accept copies the widgets back with store and saves through SaveData; when
 * that fails, the record and the ReportCard copy are restored. The date grid rows come from
 * kDateRows, which pairs each label with a pointer to a TVLSchule date member, so that fillDates
 * and store walk the same table in the same order. Choosing another school year reloads the record
 * for that year and refills only the dates.
 */
#include "latent/fSchuldaten.h"

#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "latent/vlSchule.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"
#include "platform/widgets/TitleLabel.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Starts as nullptr; nothing in this file sets it.
TfrmSchuldaten *frmSchuldaten = nullptr;

namespace {

// The items of cbBundesland in this order; load picks the stored code by exact text, and a code
// not listed leaves the combo without a selection.
const char *const kStates[] = {"BB", "BE", "BW", "BY", "HB", "HE", "HH", "MV", "NI",
                               "NW", "RP", "SH", "SL", "SN", "ST", "TH", "--"};

// The rows of the date grid and the school-year dates they show.
const struct {
    const char *event;
    // A pointer to a TDateTime member of TVLSchule, applied with ->* in fillDates and with .* in
    // store, so that one table drives both the reading and the writing of the twelve rows.
    TDateTime TVLSchule::*date;
} kDateRows[] = {
    {"Erster Schultag 1. HJ", &TVLSchule::DatErsterSchultagHJ1},
    {"Letzter Schultag 1. HJ", &TVLSchule::DatLetzterSchultagHJ1},
    {"Erster Schultag 2. HJ", &TVLSchule::DatErsterSchultagHJ2},
    {"Letzter Schultag 2. HJ", &TVLSchule::DatLetzterSchultagHJ2},
    {"Einschulung", &TVLSchule::DatEinschulung},
    {"Zeugniskonferenz 1. HJ", &TVLSchule::DatZeugniskonferenzHJ1},
    {"Zeugnisausgabe 1. HJ", &TVLSchule::DatZeugnisAusgabeHJ1},
    {"Zeugniskonferenz 2. HJ", &TVLSchule::DatZeugniskonferenzHJ2},
    {"Zeugnisausgabe 2. HJ", &TVLSchule::DatZeugnisAusgabeHJ2},
    {"Zeugnisausgabe Abgänger", &TVLSchule::DatZeugnisausgabeAbgaenger},
    {"Konferenz Schulempfehlungen", &TVLSchule::DatSLEKonferenz},
    {"Ausgabe Schulempfehlungen", &TVLSchule::DatSLEAusgabe},
};

// The date column is edited with a date picker; the cell keeps the date as text.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QDateEdit(parent);
        editor->setObjectName(QStringLiteral("edTerminDatum"));
        editor->setCalendarPopup(true);
        editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Text that does not give a date above 0, such as an empty cell, opens the picker at
        // Date() instead.
        const TDateTime date = TextToDate(index.data().toString());
        static_cast<QDateEdit *>(editor)->setDate(os::toQDate(date > 0 ? date : Date()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The picked date goes back into the cell as text through DateToText; store later reads
        // that text with ParseDateEntry.
        model->setData(index, DateToText(os::fromQDate(static_cast<QDateEdit *>(editor)->date())));
    }
};

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

// A field of few characters: typing stops at the limit, but a longer stored value is shown and
// kept whole.
void setLimitedText(QLineEdit *edit, const QString &text, int limit)
{
    // The limit is set before the text because setText cuts to maxLength: with a limit of 8 and a
    // stored text of 11 characters, the limit becomes 11, all 11 are shown, and no more can be
    // typed.
    edit->setMaxLength(std::max<int>(limit, int(text.size())));
    edit->setText(text);
}

QComboBox *comboBox(QWidget *parent, const char *name, const QStringList &items, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

// An optional heading goes above the content and a stretch below it, so the fields stay at the top
// of a tab that has more room than it needs.
QWidget *page(const QString &heading, QWidget *content)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    if (!heading.isEmpty())
        layout->addWidget(widgets::titleLabel(heading, w));
    layout->addWidget(content);
    layout->addStretch();
    return w;
}

// Text that is not a whole number after trimming, such as "" or "5a", gives def; store passes 1
// and 13.
int numberOr(const QString &text, int def)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : def;
}

} // namespace

TfrmSchuldaten::TfrmSchuldaten(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchuldaten"));
    setWindowTitle(QStringLiteral(" Schuldaten"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    pcSchuldaten = new QTabWidget(this);
    pcSchuldaten->setObjectName(QStringLiteral("pcSchuldaten"));
    pcSchuldaten->addTab(mainTab(), QStringLiteral("Hauptdaten"));
    pcSchuldaten->addTab(extraTab(), QStringLiteral("Zusatzdaten"));
    pcSchuldaten->addTab(letterTab(), QStringLiteral("Briefe"));
    pcSchuldaten->addTab(pickListTab(), QStringLiteral("Auswahldaten"));
    pcSchuldaten->addTab(datesTab(), QStringLiteral("Termine"));
    layout->addWidget(pcSchuldaten);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSchuldaten::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmSchuldaten::reject);
    layout->addWidget(buttons);
    // Comes after all tabs are added, because the height is taken from their combined sizeHint;
    // the width is at least 620 pixels, and the user cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(620, 0)));
}

QWidget *TfrmSchuldaten::mainTab()
{
    auto *box = new QWidget;
    auto *form = new QFormLayout(box);
    edName1 = lineEdit(box, "edName1");
    edname2 = lineEdit(box, "edname2");
    edName3 = lineEdit(box, "edName3");
    auto *names = new QVBoxLayout;
    names->addWidget(edName1);
    names->addWidget(edname2);
    names->addWidget(edName3);
    form->addRow(QStringLiteral("Schulname"), names);
    edstrasse = lineEdit(box, "edstrasse");
    form->addRow(QStringLiteral("Straße"), edstrasse);
    edPLZ = lineEdit(box, "edPLZ");
    edPLZ->setMaxLength(8);
    edPLZ->setFixedWidth(80);
    edOrt = lineEdit(box, "edOrt");
    auto *plzOrt = new QHBoxLayout;
    plzOrt->addWidget(edPLZ);
    plzOrt->addWidget(edOrt);
    form->addRow(QStringLiteral("PLZ / Ort"), plzOrt);
    edOrtsteil = lineEdit(box, "edOrtsteil");
    form->addRow(QStringLiteral("Ortsteil"), edOrtsteil);
    edTelefon = lineEdit(box, "edTelefon");
    form->addRow(QStringLiteral("Telefon"), edTelefon);
    edFAx = lineEdit(box, "edFAx");
    form->addRow(QStringLiteral("Fax"), edFAx);
    edEMail = lineEdit(box, "edEMail");
    form->addRow(QStringLiteral("E-Mail"), edEMail);
    edInternet = lineEdit(box, "edInternet");
    form->addRow(QStringLiteral("Internet"), edInternet);
    edSchulNummer = lineEdit(box, "edSchulNummer");
    form->addRow(QStringLiteral("Schulnummer"), edSchulNummer);

    QStringList states;
    for (const char *s : kStates)
        states << QString::fromLatin1(s);
    cbBundesland = comboBox(box, "cbBundesland", states, false);
    lbLand = new QLabel(box);
    lbLand->setObjectName(QStringLiteral("lbLand"));
    auto *land = new QHBoxLayout;
    land->addWidget(cbBundesland);
    land->addWidget(lbLand, 1);
    form->addRow(QStringLiteral("Bundesland"), land);
    // lbLand follows every change of the chosen code; load also sets it directly, since the signal
    // does not fire when the text stays the same.
    connect(cbBundesland, &QComboBox::currentTextChanged, this,
            [this](const QString &code) { lbLand->setText(StateNameText(code)); });

    edSchulformen = lineEdit(box, "edSchulformen");
    edSchulformen->setMaxLength(8);
    btnSchulformen =
        new QPushButton(QIcon::fromTheme(QStringLiteral("view-list-details")), QString(), box);
    btnSchulformen->setObjectName(QStringLiteral("btnSchulformen"));
    btnSchulformen->setToolTip(QStringLiteral("Schulformen auswählen"));
    // When the theme has no such icon, "..." is shown so that the button is not blank.
    if (btnSchulformen->icon().isNull())
        btnSchulformen->setText(QStringLiteral("..."));
    connect(btnSchulformen, &QPushButton::clicked, this, [this] {
        // Several forms may be chosen; an empty pick list answers "{EMPTY}" and leaves the
        // stored forms shown.
        const QString stored = m_school ? m_school->schulformen : QString();
        const QString chosen =
            Options->DLGAuswahldatenToString(QStringLiteral("SCHULFORM"), stored, true);
        // setLimitedText lets a choice of several forms that is longer than 8 characters appear
        // whole.
        setLimitedText(edSchulformen, chosen == QLatin1String("{EMPTY}") ? stored : chosen, 8);
    });
    auto *forms = new QHBoxLayout;
    forms->addWidget(edSchulformen);
    forms->addWidget(btnSchulformen);
    form->addRow(QStringLiteral("Schulform"), forms);

    edStufeVon = lineEdit(box, "edStufeVon");
    edStufeBis = lineEdit(box, "edStufeBis");
    for (QLineEdit *e : {edStufeVon, edStufeBis}) {
        e->setMaxLength(8);
        e->setFixedWidth(60);
    }
    // The combo is editable: a designation that is not in the list can be typed in, and store
    // takes currentText.
    cbGruppenbezeichnung = comboBox(
        box, "cbGruppenbezeichnung",
        {QStringLiteral("Klasse"), QStringLiteral("Gruppe"), QStringLiteral("Lerngruppe")}, true);
    cbGruppenbezeichnung->setToolTip(QStringLiteral("Gruppenbezeichnung"));
    auto *grades = new QHBoxLayout;
    grades->addWidget(edStufeVon);
    grades->addWidget(new QLabel(QStringLiteral("-"), box));
    grades->addWidget(edStufeBis);
    grades->addSpacing(12);
    grades->addWidget(cbGruppenbezeichnung);
    grades->addStretch();
    form->addRow(QStringLiteral("Jahrgangsstufen"), grades);
    return page(QStringLiteral("Schule - Hauptdaten"), box);
}

QWidget *TfrmSchuldaten::extraTab()
{
    auto *box = new QWidget;
    auto *form = new QFormLayout(box);
    cbLeitung = comboBox(box, "cbLeitung", {QStringLiteral("Frau"), QStringLiteral("Herr")}, true);
    cbLeitung->setFixedWidth(80);
    edLeitungName = lineEdit(box, "edLeitungName", QStringLiteral("Name Schulleiter(in)"));
    edLeitungName->setMaxLength(50);
    auto *head = new QHBoxLayout;
    head->addWidget(cbLeitung);
    head->addWidget(edLeitungName);
    form->addRow(QStringLiteral("Schulleitung"), head);
    edSchultraeger = lineEdit(box, "edSchultraeger");
    form->addRow(QStringLiteral("Schulträger"), edSchultraeger);
    edLandkreis = lineEdit(box, "edLandkreis");
    form->addRow(QStringLiteral("Landkreis"), edLandkreis);
    edBezReg = lineEdit(box, "edBezReg", QStringLiteral("Landesschulbehörde"));
    // The label is written with "\r\n" and turned into "\n", so it breaks into two lines in the
    // form.
    form->addRow(QStringLiteral("Aufsichts-/\r\nSchulbehörde")
                     .replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 edBezReg);
    edUnfallverband = lineEdit(box, "edUnfallverband");
    form->addRow(QStringLiteral("Unfallverband"), edUnfallverband);
    edUnfallverbandMitgliedsNr =
        lineEdit(box, "edUnfallverbandMitgliedsNr",
                 QStringLiteral("Unternehmens-Nr des Unfallversicherungsträgers"));
    form->addRow(QStringLiteral("Nr."), edUnfallverbandMitgliedsNr);
    eKontoinhaber = lineEdit(box, "eKontoinhaber");
    form->addRow(QStringLiteral("Kontoinhaber"), eKontoinhaber);
    eKontoNr = lineEdit(box, "eKontoNr");
    form->addRow(QStringLiteral("Konto-Nr."), eKontoNr);
    eBLZ = lineEdit(box, "eBLZ");
    form->addRow(QStringLiteral("BLZ"), eBLZ);
    eBank = lineEdit(box, "eBank");
    form->addRow(QStringLiteral("Bank"), eBank);
    eIBAN = lineEdit(box, "eIBAN");
    form->addRow(QStringLiteral("IBAN"), eIBAN);
    eBIC = lineEdit(box, "eBIC");
    form->addRow(QStringLiteral("BIC"), eBIC);
    return page(QStringLiteral("Schule - Zusatzdaten"), box);
}

QWidget *TfrmSchuldaten::letterTab()
{
    auto *box = new QWidget;
    auto *form = new QFormLayout(box);
    edBriefkopfZ1 = lineEdit(box, "edBriefkopfZ1");
    edBriefkopfZ2 = lineEdit(box, "edBriefkopfZ2");
    edBriefkopfZ3 = lineEdit(box, "edBriefkopfZ3");
    auto *note =
        new QLabel(QStringLiteral("Tragen Sie hier den Schulnamen ein, wie er in der Kopfzeile von "
                                  "Briefen und Formularen erscheinen soll."),
                   box);
    note->setObjectName(QStringLiteral("lbBriefkopfHinweis"));
    note->setWordWrap(true);
    form->addRow(QStringLiteral("Briefkopf"), note);
    form->addRow(QStringLiteral("Zeile 1"), edBriefkopfZ1);
    form->addRow(QStringLiteral("Zeile 2"), edBriefkopfZ2);
    form->addRow(QStringLiteral("Zeile 3"), edBriefkopfZ3);
    edAdresszeile = lineEdit(box, "edAdresszeile", QStringLiteral("Adresszeile im Fensterbrief"));
    form->addRow(QStringLiteral("Adresszeile"), edAdresszeile);
    edPostanschrift = new QPlainTextEdit(box);
    edPostanschrift->setObjectName(QStringLiteral("edPostanschrift"));
    edPostanschrift->setFixedHeight(100);
    form->addRow(QStringLiteral("Postanschrift"), edPostanschrift);
    cbBriefUnterschrift =
        comboBox(box, "cbBriefUnterschrift",
                 {QStringLiteral("Die Schulleiterin"), QStringLiteral("Der Schulleiter"),
                  QStringLiteral("Die Rektorin"), QStringLiteral("Der Rektor")},
                 true);
    form->addRow(QStringLiteral("Unterschrift"), cbBriefUnterschrift);
    return page(QStringLiteral("Daten für Briefe und Formulare"), box);
}

QWidget *TfrmSchuldaten::pickListTab()
{
    // For information: the pick lists a school keeps. They are edited in the school programs,
    // so the buttons stay without function here.
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    const char *const kinds[] = {
        "Pflichtfächer (PF)",
        "Wahlpflichtfächer (WPF)",
        "Wahlfächer (WF)",
        "Fremdsprachen (FS)",
        "Herkunftssprachen (HS)",
        "Förderunterricht (FU)",
        "Arbeitsgemeinschaften (AG)",
        "Religionsunterricht (RU)",
        "Abschlüsse",
        "Kursniveaus (K)",
        "Ganztagsangebote (GTA)",
        "Schulformen",
    };
    int row = 0;
    for (const char *kind : kinds) {
        grid->addWidget(new QLabel(QString::fromUtf8(kind), box), row, 0);
        auto *edit = new QPushButton(QStringLiteral("Bearbeiten"), box);
        edit->setObjectName(QStringLiteral("btnAuswahldaten%1").arg(row + 1));
        edit->setEnabled(false);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    return page(QStringLiteral("Auswahldaten"), box);
}

QWidget *TfrmSchuldaten::datesTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *top = new QFormLayout;
    // The year combo is filled before the connection below is made, so filling it calls no
    // chooseSchoolYear.
    eSchuljahr = comboBox(box, "eSchuljahr", SchoolYears(), false);
    top->addRow(QStringLiteral("Aktuelles Schuljahr"), eSchuljahr);
    eHalbjahr = comboBox(box, "eHalbjahr",
                         {QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")}, false);
    top->addRow(QString(), eHalbjahr);
    layout->addLayout(top);
    // Only a real selection reloads; index -1, which is left when a stored year is not in the
    // list, does nothing.
    connect(eSchuljahr, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            chooseSchoolYear(eSchuljahr->itemText(index));
    });

    auto *caption = new QLabel(QStringLiteral("Termine"), box);
    caption->setObjectName(QStringLiteral("lbTermine"));
    layout->addWidget(caption);
    sgTermine = new QTableWidget(int(std::size(kDateRows)), 2, box);
    sgTermine->setObjectName(QStringLiteral("sgTermine"));
    sgTermine->setHorizontalHeaderLabels({QStringLiteral("Ereignis"), QStringLiteral("Datum")});
    sgTermine->verticalHeader()->hide();
    sgTermine->verticalHeader()->setDefaultSectionSize(24);
    // All twelve dates at once.
    sgTermine->setMinimumHeight(24 * int(std::size(kDateRows))
                                + sgTermine->horizontalHeader()->sizeHint().height() + 6);
    sgTermine->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sgTermine->setColumnWidth(1, 140);
    sgTermine->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a date cell open the date picker straight away.
    sgTermine->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    sgTermine->setItemDelegateForColumn(1, new DateDelegate(sgTermine));
    for (int r = 0; r < sgTermine->rowCount(); ++r) {
        auto *event = new QTableWidgetItem(QString::fromUtf8(kDateRows[r].event));
        // Without ItemIsEditable the event names cannot be edited; only the date column takes
        // input.
        event->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sgTermine->setItem(r, 0, event);
        auto *date = new QTableWidgetItem;
        date->setTextAlignment(Qt::AlignCenter);
        sgTermine->setItem(r, 1, date);
    }
    // Lets eventFilter clear a date on Delete or Backspace.
    sgTermine->installEventFilter(this);
    auto *clearAction = new QAction(QStringLiteral("Datum Löschen"), sgTermine);
    clearAction->setObjectName(QStringLiteral("miDatumLoeschen"));
    connect(clearAction, &QAction::triggered, this, &TfrmSchuldaten::clearCurrentDate);
    sgTermine->addAction(clearAction);
    // A right click shows the grid's actions as a menu, here only "Datum Löschen".
    sgTermine->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(sgTermine);

    btnTerminPlus = new QPushButton(QStringLiteral("+"), box);
    btnTerminPlus->setObjectName(QStringLiteral("btnTerminPlus"));
    btnTerminPlus->setToolTip(QStringLiteral("Neuen Termine einfügen"));
    connect(btnTerminPlus, &QPushButton::clicked, this, [] {
        ui::Ui().message(QStringLiteral(
            "Das Einfügen von eigenen Terminen ist in dieser Programmversion nicht vorgesehen."));
    });
    btnTerminMinus = new QPushButton(QStringLiteral("-"), box);
    btnTerminMinus->setObjectName(QStringLiteral("btnTerminMinus"));
    btnTerminMinus->setToolTip(QStringLiteral("Aktuellen Termin löschen"));
    connect(btnTerminMinus, &QPushButton::clicked, this, &TfrmSchuldaten::clearCurrentDate);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnTerminPlus, btnTerminMinus})
        b->setFixedWidth(36);
    buttons->addWidget(btnTerminPlus);
    buttons->addWidget(btnTerminMinus);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page(QString(), box);
}

QStringList TfrmSchuldaten::SchoolYears()
{
    // The first four characters of the current school-year text are its starting year. For a
    // starting year Y the list runs from 2000/2001 to (Y+1)/(Y+2); when the text does not begin
    // with a number, toInt gives 0 and the list ends at 2019/2020.
    const int current = SchoolYearText(QStringLiteral("/"), Date()).left(4).toInt();
    QStringList years;
    for (int y = 2000; y <= std::max(current + 1, 2019); ++y)
        years << QString::number(y) + QLatin1Char('/') + QString::number(y + 1);
    return years;
}

bool TfrmSchuldaten::eventFilter(QObject *watched, QEvent *event)
{
    // Not while a date is being edited: the keys then belong to the editor.
    if (watched == sgTermine && event->type() == QEvent::KeyRelease
        && !sgTermine->viewport()->findChild<QDateEdit *>()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            clearCurrentDate();
    }
    // The event is never swallowed: it always goes on to the base class, so the grid sees the key
    // as well.
    return QDialog::eventFilter(watched, event);
}

void TfrmSchuldaten::clearCurrentDate()
{
    const int row = sgTermine->currentRow();
    // currentRow is -1 when no cell is current; the check skips that case.
    if (row >= 0 && row < sgTermine->rowCount())
        sgTermine->item(row, 1)->setText(QString());
}

void TfrmSchuldaten::fillDates()
{
    for (int r = 0; r < sgTermine->rowCount(); ++r)
        sgTermine->item(r, 1)->setText(DateToText(m_school->*kDateRows[r].date));
}

void TfrmSchuldaten::chooseSchoolYear(const QString &year)
{
    if (!m_school)
        return;
    // The year is set on the record before LoadData reads that year's section; FSchuljahr keeps it
    // for store, for the case that the combo has no selection.
    m_school->Schuljahr = year;
    FSchuljahr = year;
    // Everything comes again from the INI file, the dates from that year's section; the other
    // tabs keep what they show.
    m_school->LoadData(year);
    fillDates();
}

void TfrmSchuldaten::load()
{
    const TVLSchule &s = *m_school;
    FSchuljahr = s.Schuljahr;
    edName1->setText(s.schulname1);
    edname2->setText(s.schulname2);
    edName3->setText(s.schulname3);
    edstrasse->setText(s.strasse);
    setLimitedText(edPLZ, s.plz, 8);
    edOrt->setText(s.ort);
    edOrtsteil->setText(s.ortsteil);
    edTelefon->setText(s.telefon);
    edFAx->setText(s.fax);
    edEMail->setText(s.email);
    edInternet->setText(s.internet);
    edSchulNummer->setText(s.schulnummer);
    // findText matches exactly; when nothing matches it returns -1, and setCurrentIndex(-1) clears
    // the selection.
    cbBundesland->setCurrentIndex(cbBundesland->findText(s.bundesland));
    lbLand->setText(StateNameText(cbBundesland->currentText()));
    setLimitedText(edSchulformen, s.schulformen, 8);
    setLimitedText(edStufeVon, QString::number(s.StufeVon), 8);
    setLimitedText(edStufeBis, QString::number(s.StufeBis), 8);
    cbGruppenbezeichnung->setEditText(s.Gruppenbezeichnung);

    // A stored name that begins with "Frau " or "Herr " is split: "Herr Name" shows "Herr" in the
    // combo and "Name" in the field. The rest is cut to 50 characters, the field's limit set in
    // extraTab.
    const QString title = s.LeitungName.left(5);
    if (title == QLatin1String("Herr ") || title == QLatin1String("Frau ")) {
        cbLeitung->setEditText(title.trimmed());
        edLeitungName->setText(s.LeitungName.mid(5, 50));
    } else {
        cbLeitung->setEditText(QString());
        // Without a known title the whole name goes into the field and is kept whole even beyond
        // 50 characters.
        setLimitedText(edLeitungName, s.LeitungName, 50);
    }
    edSchultraeger->setText(s.schultraeger);
    edLandkreis->setText(s.Landkreis);
    edBezReg->setText(s.bezirksregierung);
    edUnfallverband->setText(s.Unfallverband);
    edUnfallverbandMitgliedsNr->setText(s.UnfallverbandMitgliedsNr);
    eKontoinhaber->setText(s.KontoInhaber);
    eKontoNr->setText(s.KontoNr);
    eBLZ->setText(s.KontoBLZ);
    eBank->setText(s.KontoBank);
    eIBAN->setText(s.KontoIBAN);
    eBIC->setText(s.KontoBIC);

    edBriefkopfZ1->setText(s.BriefkopfZ1);
    edBriefkopfZ2->setText(s.BriefkopfZ2);
    edBriefkopfZ3->setText(s.BriefkopfZ3);
    edAdresszeile->setText(s.BriefAdresszeile);
    QString address = s.BriefPostanschrift;
    // The address is stored with "\r\n" line breaks; the editor works with "\n", and store turns
    // them back into "\r\n".
    edPostanschrift->setPlainText(address.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    cbBriefUnterschrift->setEditText(s.BriefUnterschrift);

    {
        // Blocks currentIndexChanged, so that showing the stored year does not run
        // chooseSchoolYear and reload the record from the INI file.
        const QSignalBlocker block(eSchuljahr);
        eSchuljahr->setCurrentIndex(eSchuljahr->findText(s.Schuljahr));
    }
    // Halbjahr 1 or 2 becomes index 0 or 1; any other value leaves no selection, and store then
    // keeps the stored value.
    eHalbjahr->setCurrentIndex(s.Halbjahr == 1 || s.Halbjahr == 2 ? s.Halbjahr - 1 : -1);
    fillDates();
}

void TfrmSchuldaten::store()
{
    TVLSchule &s = *m_school;
    s.schulname1 = edName1->text();
    s.schulname2 = edname2->text();
    s.schulname3 = edName3->text();
    s.strasse = edstrasse->text();
    s.plz = edPLZ->text();
    s.ort = edOrt->text();
    s.ortsteil = edOrtsteil->text();
    s.telefon = edTelefon->text();
    s.fax = edFAx->text();
    s.email = edEMail->text();
    s.internet = edInternet->text();
    s.schulnummer = edSchulNummer->text();
    s.bundesland = cbBundesland->currentText();
    s.schulformen = edSchulformen->text();
    // Empty or non-numeric grade fields become 1 and 13.
    s.StufeVon = numberOr(edStufeVon->text(), 1);
    s.StufeBis = numberOr(edStufeBis->text(), 13);
    s.Gruppenbezeichnung = cbGruppenbezeichnung->currentText();

    const QString title = cbLeitung->currentText().trimmed();
    // The title and the name are joined with one blank, the form that load splits again at five
    // characters.
    s.LeitungName =
        title.isEmpty() ? edLeitungName->text() : title + QLatin1Char(' ') + edLeitungName->text();
    s.schultraeger = edSchultraeger->text();
    s.Landkreis = edLandkreis->text();
    s.bezirksregierung = edBezReg->text();
    s.Unfallverband = edUnfallverband->text();
    s.UnfallverbandMitgliedsNr = edUnfallverbandMitgliedsNr->text();
    s.KontoInhaber = eKontoinhaber->text();
    s.KontoNr = eKontoNr->text();
    s.KontoBLZ = eBLZ->text();
    s.KontoBank = eBank->text();
    s.KontoIBAN = eIBAN->text();
    s.KontoBIC = eBIC->text();

    s.BriefkopfZ1 = edBriefkopfZ1->text();
    s.BriefkopfZ2 = edBriefkopfZ2->text();
    s.BriefkopfZ3 = edBriefkopfZ3->text();
    s.BriefAdresszeile = edAdresszeile->text();
    s.BriefPostanschrift =
        edPostanschrift->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    s.BriefUnterschrift = cbBriefUnterschrift->currentText();

    // A school year or half-year the lists do not offer stays as it was stored.
    s.Schuljahr = eSchuljahr->currentIndex() >= 0 ? eSchuljahr->currentText() : FSchuljahr;
    if (eHalbjahr->currentIndex() >= 0)
        s.Halbjahr = eHalbjahr->currentIndex() + 1;
    for (int r = 0; r < sgTermine->rowCount(); ++r)
        s.*kDateRows[r].date = ParseDateEntry(sgTermine->item(r, 1)->text());
    // Runs after Halbjahr and all twelve dates are stored, and before ReportCard copies
    // DatZeugnisausgabe and DatZeugniskonferenz.
    s.SetCurrentHalfYearDates();

    // When ReportCard is null, only the school record changes.
    if (ReportCard) {
        ReportCard->Ausstellungsort = s.ort;
        ReportCard->Ausstellungsdatum = s.DatZeugnisausgabe;
        ReportCard->Konferenzdatum = s.DatZeugniskonferenz;
    }
}

void TfrmSchuldaten::accept()
{
    // On a failed save the school and the report card stay as they were, so that Abbrechen
    // leaves nothing half-stored behind.
    const TVLSchule school = *m_school;
    const TVLZeugnis card = ReportCard ? *ReportCard : TVLZeugnis();
    store();
    // When the save fails, both copies are put back and a message is shown, and the dialog stays
    // open so that the user can try again or cancel.
    if (!m_school->SaveData()) {
        *m_school = school;
        if (ReportCard)
            *ReportCard = card;
        ui::Ui().beep();
        ui::Ui().message(QStringLiteral("Die Schuldaten konnten nicht gespeichert werden."));
        return;
    }
    QDialog::accept();
}

bool TfrmSchuldaten::execute(TVLSchule *school)
{
    m_school = school;
    // A null record returns false without showing the dialog.
    if (!m_school)
        return false;
    load();
    // The dialog always opens on the main-data tab, whichever tab was shown last.
    pcSchuldaten->setCurrentIndex(0);
    QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    adjustSize();
    // The dialog is centred against the frame of the parent's window, or against an empty QRect
    // when there is no parent.
    widgets::centreOnScreen(this, anchor ? anchor->frameGeometry() : QRect());
    // True only when OK led to a successful save, since accept returns early and leaves the dialog
    // open otherwise.
    return exec() == QDialog::Accepted;
}
