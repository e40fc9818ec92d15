/*
 * Four modal dialogs over the shared text-module store `TextModuleStore`: one where a user types
 * module codes, one that edits a single module, and a list picker that filters modules by area and
 * rating. The `TVLTextbausteine` entry points at the end each build one of these dialogs, run it
 * and destroy it. Data passes through the store's fields rather than through the dialogs.
 * `ABaustein` carries the module being edited in and out of the edit dialog. `ASammlungID`,
 * `ABereich`, `AWertung` and `TextModuleFontSize` carry the current collection, filters and font
 * size from one dialog use to the next.
 */
#include "latent/fTBDialogs.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "latent/vlTextbausteine.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

#include <memory>

namespace {

// Joins the non-empty parts of a "+"-joined code text.
QString cleanCodes(const QString &text)
{
    // Splitting on "+" and dropping trimmed-empty pieces, "a++ b +" becomes "a+b" and "+ +"
    // becomes "".
    QStringList parts;
    for (const QString &p : text.split(QLatin1Char('+'))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QLatin1Char('+'));
}

// Characters the code dialog turns into "+": Tab, Enter, the blank, "!" to "*" and , - . /
bool joinsCodes(QChar c)
{
    // Code points 9 to 42 take in Tab (9), line feed (10), carriage return (13) and the blank
    // (32), as well as "!" through "*".
    const ushort u = c.unicode();
    return (u >= 9 && u <= 42) || c == QLatin1Char(',') || c == QLatin1Char('-')
           || c == QLatin1Char('.') || c == QLatin1Char('/');
}

// Checks the code field of the edit dialog. It never reports Intermediate, so a keystroke that
// would add any non-code character is refused outright. An empty field is Acceptable.
class CodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input)
            if (!isTBCodeChar(c))
                return Invalid;
        return Acceptable;
    }
};

// The Schüler entries of the variable menu in the edit dialog. A "-" entry becomes a menu
// separator, not an insertable token.
const char *const kSchueler[] = {"<Schülername>",
                                 "<Schülervorname>",
                                 "<Schülervorname1>",
                                 "<Schülernames>",
                                 "<Schülervornames>",
                                 "<SchülerGeburtsjahr>",
                                 "<SchülerGeburtsdatum>",
                                 "<SchülerGeburtsort>",
                                 "<SchülerSchulform>",
                                 "<SchülerStufe>",
                                 "<SchülerNeueStufe>",
                                 "<SchülerKlasse>",
                                 "<SchülerEinschuljahr>",
                                 "<SchülerZugangdatum>",
                                 "<SchülerAbgangdatum>",
                                 "<SchülerAbgangjahr>",
                                 "<SchülerZugangjahr>",
                                 "<SchülerAbschluss>",
                                 "<SchülerAusbildungsberuf>",
                                 "-",
                                 "<Er/Sie>",
                                 "<Sein/Ihr>",
                                 "<Text-Junge/Text-Mädchen>"};
// The Schule entries of the variable menu; "-" again marks a separator.
const char *const kSchule[] = {"<Schuljahr>",
                               "<Halbjahr>",
                               "<DatumZeugniskonferenz>",
                               "<DatumZeugnisausgabe>",
                               "<Unterrichtsbeginn>",
                               "<Elternsprechtag>",
                               "-",
                               "<Schulname1>",
                               "<Schulname2>",
                               "<Schulname3>",
                               "<SchuleStrasse>",
                               "<SchulePLZ>",
                               "<SchuleOrt>",
                               "<SchuleTelefon>",
                               "<SchuleEMail>",
                               "<SchuleInternet>"};
// The Datum entries of the variable menu.
const char *const kDatum[] = {"<Datum>", "<Jahr>", "<Monat>", "<Tag>"};

} // namespace

// True when the module is formatted rather than plain text, either by its format field or by a
// marker inside the text. The picker then shows "[Textblock] " and the code instead of the raw
// text.
bool IsTextBlock(const QString &format, const QString &text)
{
    return format == QLatin1String("RTF") || format == QLatin1String("WPT")
           || text.contains(QLatin1String("<!WPTools_Format"))
           || text.contains(QLatin1String("{\\rtf1"));
}

// Fills a collection combo and an area combo from the store. Collection "1" is always offered and
// is put first when the store lacks it. Each qMax(0, ...) turns a -1 from findText into the first
// entry, so an unknown collection ID selects the first collection, and an empty or unknown area
// selects "<alle>".
void FillTBChoices(QComboBox *sammlung, QComboBox *bereich)
{
    const TVLTextbausteine &tb = *TextModuleStore;
    QStringList collections = tb.Sammlungen;
    if (!collections.contains(QStringLiteral("1")))
        collections.prepend(QStringLiteral("1"));
    sammlung->clear();
    sammlung->addItems(collections);
    sammlung->setCurrentIndex(qMax(0, sammlung->findText(QString::number(tb.ASammlungID))));
    bereich->clear();
    bereich->addItem(QStringLiteral("<alle>"));
    bereich->addItems(tb.Bereiche);
    bereich->setCurrentIndex(tb.ABereich.isEmpty() ? 0 : qMax(0, bereich->findText(tb.ABereich)));
}

bool isTBCodeChar(QChar c)
{
    // Accepts ASCII digits, letters and "_", plus code points 196–220, 223 and 228–252, which take
    // in the German umlauts and ß.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_'
           || (u >= 196 && u <= 220) || u == 223 || (u >= 228 && u <= 252);
}

// ---- code dialog ----

TfrmTBNummer::TfrmTBNummer(QWidget *parent) : QDialog(parent)
{
    // The code dialog is a single line edit whose key presses are filtered. OK stays enabled only
    // while the cleaned code is non-empty.
    setObjectName(QStringLiteral("frmTBNummer"));
    setWindowTitle(QStringLiteral("Textbaustein einfügen"));
    auto *lay = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("Bitte Textbaustein-Kürzel eingeben"), this);
    prompt->setObjectName(QStringLiteral("lbEingabe"));
    lay->addWidget(prompt);
    edTBCode = new QLineEdit(this);
    edTBCode->setObjectName(QStringLiteral("edTBCode"));
    // The filter lets eventFilter turn separator keys into "+" before the line edit sees them.
    edTBCode->installEventFilter(this);
    lay->addWidget(edTBCode);
    lbHinweis = new QLabel(QStringLiteral("(mehrere Textbausteine durch \"+\"  verbinden)"), this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    lay->addWidget(lbHinweis);
    lbSammlungID = new QLabel(this);
    lbSammlungID->setObjectName(QStringLiteral("lbSammlungID"));
    lay->addWidget(lbSammlungID);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit, including the "+" inserted by the filter, re-evaluates OK.
    connect(edTBCode, &QLineEdit::textChanged, this, &TfrmTBNummer::updateOK);
    resize(360, sizeHint().height());
}

QString TfrmTBNummer::code() const
{
    // The text is cleaned, so stray or doubled "+" signs never reach the caller.
    return cleanCodes(edTBCode->text());
}

void TfrmTBNummer::updateOK()
{
    // Because the check uses the cleaned code, input made only of "+" signs keeps OK disabled.
    btnOK->setEnabled(!code().isEmpty());
}

bool TfrmTBNummer::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key, so the line edit never receives the original character.
    if (watched == edTBCode && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter only confirms; it never adds a separator of its own.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (btnOK->isEnabled())
                accept();
            // Enter is consumed even while OK is disabled, so it never leaks to a default button.
            return true;
        }
        // Tab is caught here because it normally moves focus and produces no text for the check
        // below.
        if (key->key() == Qt::Key_Tab) {
            edTBCode->insert(QStringLiteral("+"));
            return true;
        }
        const QString t = key->text();
        // Typed separators such as a blank, a comma or a slash are replaced by "+".
        if (t.size() == 1 && joinsCodes(t.at(0))) {
            edTBCode->insert(QStringLiteral("+"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmTBNummer::execute()
{
    // Disabled explicitly because clear() on an already empty field emits no textChanged, and
    // updateOK would not run.
    btnOK->setEnabled(false);
    edTBCode->clear();
    // Shows the current collection, since codes are looked up in that collection.
    lbSammlungID->setText(QStringLiteral("Bausteinsammlung Nr. ")
                          + QString::number(TextModuleStore->ASammlungID));
    edTBCode->setFocus();
    return exec() == QDialog::Accepted;
}

// ---- edit dialog ----

TfrmTBEditEx::TfrmTBEditEx(QWidget *parent) : QDialog(parent)
{
    // The edit dialog holds code, area, rating and collection in a top row, the text below, and
    // the variable menu, font size and save buttons at the bottom.
    setObjectName(QStringLiteral("frmTBEditEx"));
    setWindowTitle(QStringLiteral("Textbaustein bearbeiten"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    auto *lbCode = new QLabel(QStringLiteral("Kürzel"), this);
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    // The validator is parented to the line edit, so the line edit owns and deletes it.
    edCode->setValidator(new CodeValidator(edCode));
    lbGruppe = new QLabel(this);
    lbGruppe->setObjectName(QStringLiteral("lbGruppe"));
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    cbBereich->setEditable(true);
    // The area is editable, but a typed area is not added to the list; save() still reads it
    // through currentText().
    cbBereich->setInsertPolicy(QComboBox::NoInsert);
    cbBereich->setMinimumWidth(180);
    auto *lbWertung = new QLabel(QStringLiteral("Wertung"), this);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    // The items are the numbers 0 to 9, so a combo index equals the rating it shows. save() relies
    // on this.
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    auto *lbSammlung = new QLabel(QStringLiteral("Bausteinsammlung"), this);
    edSammlungID = new QLineEdit(this);
    edSammlungID->setObjectName(QStringLiteral("edSammlungID"));
    edSammlungID->setToolTip(QStringLiteral("Nr. der Bausteinsammlung (1...9999)"));
    edSammlungID->setMaximumWidth(70);
    top->addWidget(lbCode, 0, 0);
    top->addWidget(lbGruppe, 0, 1);
    top->addWidget(lbWertung, 0, 2);
    top->addWidget(lbSammlung, 0, 3);
    top->addWidget(edCode, 1, 0);
    top->addWidget(cbBereich, 1, 1);
    top->addWidget(cbTBWertung, 1, 2);
    top->addWidget(edSammlungID, 1, 3);
    top->setColumnStretch(1, 1);
    lay->addLayout(top);
    edText = new QPlainTextEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    lay->addWidget(edText, 1);
    auto *bottom = new QHBoxLayout;
    btnVariable = new QPushButton(QStringLiteral("Textvariable einfügen"), this);
    btnVariable->setObjectName(QStringLiteral("btnVariable"));
    bottom->addWidget(btnVariable);
    auto *lbSize = new QLabel(QStringLiteral("Schriftgröße"), this);
    eFontSize = new QSpinBox(this);
    eFontSize->setObjectName(QStringLiteral("eFontSize"));
    // Execute narrows this wider range when it loads a size: only 11–29 are kept.
    eFontSize->setRange(8, 30);
    bottom->addWidget(lbSize);
    bottom->addWidget(eFontSize);
    bottom->addStretch();
    btnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnSpeichern->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    bottom->addWidget(btnSpeichern);
    bottom->addWidget(btnAbbrechen);
    lay->addLayout(bottom);

    pmVariablen = new QMenu(this);
    pmVariablen->setObjectName(QStringLiteral("pmVariablen"));
    // tokens binds to a whole C array by reference, so the range-for sees every element of each
    // table.
    auto addGroup = [this](const QString &title, auto &tokens) {
        QMenu *sub = pmVariablen->addMenu(title);
        for (const char *t : tokens) {
            const QString token = QString::fromUtf8(t);
            if (token == QLatin1String("-"))
                sub->addSeparator();
            else
                sub->addAction(token, this, [this, token] { insertVariable(token); });
        }
    };
    addGroup(QStringLiteral("Schüler"), kSchueler);
    addGroup(QStringLiteral("Schule"), kSchule);
    addGroup(QStringLiteral("Datum"), kDatum);

    connect(btnVariable, &QPushButton::clicked, this, [this] {
        // The menu opens 120 px left of and 40 px above the button's top-left corner.
        const QPoint below = btnVariable->mapToGlobal(QPoint(-120, -40));
        pmVariablen->popup(below);
    });
    // Saving goes through save(), which closes the dialog only when the store accepts the module.
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmTBEditEx::save);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(edCode, &QLineEdit::textChanged, this, &TfrmTBEditEx::updateSave);
    connect(edText, &QPlainTextEdit::textChanged, this, &TfrmTBEditEx::updateSave);
    // A change of area is not connected, because the area does not affect whether saving is
    // allowed.
    connect(cbTBWertung, &QComboBox::currentIndexChanged, this, &TfrmTBEditEx::updateSave);
    // A size picked by the user is applied at once and remembered globally through setFontSize.
    connect(eFontSize, &QSpinBox::valueChanged, this, &TfrmTBEditEx::setFontSize);
    resize(640, 420);
}

void TfrmTBEditEx::setFontSize(int size)
{
    QFont f = edText->font();
    f.setPointSize(size);
    edText->setFont(f);
    // Stored in the global, so the next Execute of any edit dialog starts with this size.
    TextModuleFontSize = size;
}

void TfrmTBEditEx::updateSave()
{
    // Saving needs both a code and a text; area and rating always have a value.
    btnSpeichern->setEnabled(!edCode->text().isEmpty() && !edText->toPlainText().isEmpty());
}

void TfrmTBEditEx::insertVariable(const QString &token)
{
    edText->insertPlainText(token);
    // Marks the document modified, since the text was changed by code and not by typing.
    edText->document()->setModified(true);
    edText->setFocus();
    updateSave();
}

// The edit dialog reads the module from tb.ABaustein, which the caller fills beforehand. A
// negative aTBID means a new module; -99 also empties the code. OnlyTextChange locks the code and
// hides area, group label and rating. The result is true only when the dialog was saved and both
// code and text are non-empty.
bool TfrmTBEditEx::Execute(int aTBID, bool OnlyTextChange)
{
    TVLTextbausteine &tb = *TextModuleStore;
    FTBID = aTBID;
    setWindowTitle((aTBID < 0 ? QStringLiteral("Neuen Textbaustein anlegen")
                              : QStringLiteral("Textbaustein ") + QString::number(aTBID)
                                    + QStringLiteral(" ändern"))
                   + QStringLiteral("   [Bausteinsammlung Nr. ") + QString::number(tb.ASammlungID)
                   + QLatin1Char(']'));
    lbGruppe->setText(tb.Gruppenbezeichnung);
    edCode->setReadOnly(OnlyTextChange);
    cbBereich->setVisible(!OnlyTextChange);
    lbGruppe->setVisible(!OnlyTextChange);
    cbTBWertung->setVisible(!OnlyTextChange);

    // Sizes outside 11–29 fall back to 10. For example, a stored 9 or 30 opens at 10, even though
    // the spin box itself allows 8 to 30.
    const int size = TextModuleFontSize >= 11 && TextModuleFontSize <= 29 ? TextModuleFontSize : 10;
    {
        // Blocking signals keeps setFontSize from running here and overwriting TextModuleFontSize
        // with the fallback value.
        const QSignalBlocker block(eFontSize);
        eFontSize->setValue(size);
    }
    QFont f = edText->font();
    f.setPointSize(size);
    edText->setFont(f);

    edSammlungID->setText(QString::number(tb.ABaustein.SammlungID));
    cbBereich->clear();
    cbBereich->addItems(tb.Bereiche);
    // The -99 path, used by DLGTBNewFromText, clears the code that was handed in, so the field
    // starts empty.
    if (aTBID == -99)
        tb.ABaustein.Code.clear();
    edCode->setText(tb.ABaustein.Code);
    edText->setPlainText(tb.ABaustein.Text);
    // A new module takes the current area unless it was given one (a copy, a module from text).
    const QString area =
        aTBID >= 0 || !tb.ABaustein.Bereich.isEmpty() ? tb.ABaustein.Bereich : tb.ABereich;
    // A new module (negative ID) takes the rating last chosen in the picker instead of its own.
    const int rating = aTBID >= 0 ? tb.ABaustein.Wertung : tb.AWertung;
    // The area stays visible and is saved back even when the list does not hold it.
    const int listed = cbBereich->findText(area);
    // findText may return -1, which leaves no item selected. The setEditText call below then still
    // shows the area.
    cbBereich->setCurrentIndex(listed);
    cbBereich->setEditText(area);
    // An out-of-range rating selects 0 instead of leaving the combo without a selection.
    cbTBWertung->setCurrentIndex(rating >= 0 && rating <= 9 ? rating : 0);
    updateSave();
    edText->setFocus();

    const bool saved = exec() == QDialog::Accepted;
    // The font size is written back whether the dialog was saved or cancelled.
    TextModuleFontSize = edText->font().pointSize();
    // Even a saved dialog reports false when the code or text is empty at this point.
    if (edCode->text().isEmpty() || edText->toPlainText().isEmpty())
        return false;
    return saved;
}

void TfrmTBEditEx::save()
{
    TVLTextbausteine &tb = *TextModuleStore;
    bool ok = false;
    // A non-number, such as an empty field, falls back to collection 1. Other numbers are taken as
    // they are.
    const int sammlung = edSammlungID->text().trimmed().toInt(&ok);
    tb.ABaustein.SammlungID = ok ? sammlung : 1;
    tb.ABaustein.Code = edCode->text();
    tb.ABaustein.Text = edText->toPlainText();
    tb.ABaustein.Bereich = cbBereich->currentText();
    // The index is the rating, because the combo lists 0 to 9 in order.
    tb.ABaustein.Wertung = cbTBWertung->currentIndex();
    tb.ABaustein.Format =
        tb.ABaustein.Text.contains(QLatin1String("{\\rtf1")) ? QStringLiteral("RTF") : QString();
    // When the store rejects the save, the dialog stays open with the user's input.
    if (tb.ABausteinSaveID(FTBID))
        accept();
}

// ---- the store's dialog entry points ----

namespace {

// Creates the dialog, passes it to run, and deletes it as soon as run returns. The return type
// follows run: void for the code-entry paths, and a value for the rest. Deleting the picker runs
// its destructor, which keeps the window's edges.
template <class Dialog, class Run>
auto runDialog(QWidget *parent, Run &&run)
{
    std::unique_ptr<Dialog> dlg(new Dialog(parent));
    return run(*dlg);
}

} // namespace

// Returns an empty TTBCodeText when the user cancels. The looked-up text is added to the recent
// list before it is trimmed.
TTBCodeText TVLTextbausteine::GetTB()
{
    TTBCodeText result;
    runDialog<TfrmTBNummer>(nullptr, [&](TfrmTBNummer &dlg) {
        if (!dlg.execute())
            return;
        result.Code = dlg.code();
        result.Text = GetTBTexte(result.Code);
        ListeLetzteBausteineAdd(result.Text);
        result.Text = TrimTBString(result.Text);
    });
    return result;
}

// The hint about "+" is hidden in this variant. Unlike GetTB, the recent list receives the trimmed
// text.
QString TVLTextbausteine::GetTBString()
{
    QString result;
    runDialog<TfrmTBNummer>(nullptr, [&](TfrmTBNummer &dlg) {
        dlg.lbHinweis->clear();
        if (!dlg.execute())
            return;
        result = TrimTBString(GetTBTexte(dlg.code()));
        ListeLetzteBausteineAdd(result);
    });
    return result;
}

bool TVLTextbausteine::DLGTBEdit(int FTBID, bool aOnlyTextChange, QWidget *Sender)
{
    return runDialog<TfrmTBEditEx>(Sender, [&](TfrmTBEditEx &dlg) {
        // Loads the module into ABaustein first, because Execute reads its fields from there.
        ABausteinLoadID(FTBID);
        return dlg.Execute(FTBID, aOnlyTextChange);
    });
}

// Prepares ABaustein from the arguments, in the current collection and group, and opens it as a
// new module with ID -99.
bool TVLTextbausteine::DLGTBNewFromText(const QString &ACode, const QString &AText,
                                        const QString &ABereich_, int aWertung,
                                        bool aOnlyTextChange, QWidget *ASender)
{
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Code = ACode;
    ABaustein.Text = AText;
    ABaustein.Bereich = ABereich_;
    ABaustein.Wertung = aWertung;
    return runDialog<TfrmTBEditEx>(
        ASender, [&](TfrmTBEditEx &dlg) { return dlg.Execute(-99, aOnlyTextChange); });
}

// The module is looked up by code and then forced into collection 1, group 1 and rating 0.
// ABereich, the store's current area, is set to "PROGRAMM" and keeps that value after the dialog
// closes. The dialog edits whatever ID ABaustein holds after the lookup.
bool TVLTextbausteine::DLGTBEditProgrammBaustein(const QString &ACode, QWidget *ASender)
{
    ABausteinLoadID(GetBausteinIDFromCode(ACode, -1));
    ABaustein.Code = ACode;
    ABaustein.SammlungID = 1;
    ABaustein.GruppeID = 1;
    ABaustein.Wertung = 0;
    ABereich = QStringLiteral("PROGRAMM");
    return runDialog<TfrmTBEditEx>(
        ASender, [&](TfrmTBEditEx &dlg) { return dlg.Execute(ABaustein.ID, false); });
}

// ---- picker ----

namespace {

// The picker's edges, kept from one use to the next within the run.
QRect rememberedPicker;

// Shows an information dialog under the program's name with a heading and HTML content.
void setInfo(const QString &instruction, const QString &content)
{
    ui::showTask(ProgramName(), instruction, content, ui::Icon::Information);
}

} // namespace

// The picker lists the modules of the current collection in four columns: a check box, the code,
// the text, and the area with its rating. It filters by area and rating, and it stores both
// choices back into the store.
TfrmTBSelect::TfrmTBSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTBSelect"));
    setWindowTitle(QStringLiteral("Textbausteine auswählen"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The collection number is a flat button; clicking it explains collections instead of changing
    // one.
    lbSammlungID = new QPushButton(this);
    lbSammlungID->setObjectName(QStringLiteral("lbSammlungID"));
    lbSammlungID->setFlat(true);
    top->addWidget(lbSammlungID);
    top->addStretch();
    lbBereich = new QLabel(this);
    lbBereich->setObjectName(QStringLiteral("lbBereich"));
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    cbBereich->setMinimumWidth(160);
    auto *lbWertung = new QLabel(QStringLiteral("Wertungsstufe"), this);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    // Index 0 is "<alle>" and indices 1–9 are the levels, so the index equals the rating and 0
    // means no rating filter.
    cbTBWertung->addItem(QStringLiteral("<alle>"));
    for (int i = 1; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    top->addWidget(lbBereich);
    top->addSpacing(5);
    top->addWidget(cbBereich);
    top->addSpacing(5);
    top->addWidget(lbWertung);
    top->addWidget(cbTBWertung);
    lay->addLayout(top);

    sgTB = new QTableWidget(0, 4, this);
    sgTB->setObjectName(QStringLiteral("sgTB"));
    sgTB->verticalHeader()->hide();
    sgTB->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTB->setSelectionMode(QAbstractItemView::SingleSelection);
    sgTB->setWordWrap(true);
    sgTB->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    sgTB->installEventFilter(this);
    lay->addWidget(sgTB, 1);

    auto *bottom = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Hilfe"), this);
    help->setObjectName(QStringLiteral("btnHilfe"));
    bottom->addWidget(help);
    bottom->addStretch();
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnUebernehmen->setObjectName(QStringLiteral("btnUebernehmen"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    bottom->addWidget(btnUebernehmen);
    bottom->addSpacing(5);
    bottom->addWidget(cancel);
    lay->addLayout(bottom);

    connect(btnUebernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sgTB, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { takeRow(row); });
    // activated fires only on user choice, not on the programmatic changes fill() makes. Index 0
    // ("<alle>") clears the area filter.
    connect(cbBereich, &QComboBox::activated, this, [this](int) {
        TextModuleStore->ABereich =
            cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
        fill();
    });
    connect(cbTBWertung, &QComboBox::activated, this, [this](int i) { chooseRating(i); });
    connect(lbSammlungID, &QPushButton::clicked, this, [] {
        setInfo(QStringLiteral("Bausteinsammlung auswählen"),
                QStringLiteral("Sie können mehrere getrennte Sammlungen mit Textbausteinen anlegen."
                               "<br><br>Die jeweils aktuelle Sammlung können Sie im "
                               "Textbausteinbearbeitungsfenster auswählen."));
    });
    connect(help, &QPushButton::clicked, this, [] {
        setInfo(
            QStringLiteral("Textbausteine aus Liste auswählen"),
            QStringLiteral(
                "<b>Einzelbaustein einfügen:</b><br><br>Auswahl durch Doppelklick auf den "
                "gewünschten Textbaustein<br><br><b>Mehrere Bausteine gleichzeitig einfügen:</b>"
                "<br><br>Gewünschte Textbausteine in der Spalte <B>M</B> ankreuzen und auf den "
                "Schalter <i>Übernehmen</i> klicken<br><br><br>Über die Auswahlfelder "
                "<i>Fachbereich</i> und <i>Wertungsstufe</i> lässt sich die Liste auf bestimmte "
                "Bausteingruppen einschränken.<br><br>(Das Textbausteinfenster lässt sich mit "
                "der Maus vergrößern und verschieben)"));
    });
    // The digits select a rating level wherever the focus is.
    for (QWidget *w : {static_cast<QWidget *>(cbBereich), static_cast<QWidget *>(cbTBWertung),
                       static_cast<QWidget *>(btnUebernehmen), static_cast<QWidget *>(cancel),
                       static_cast<QWidget *>(help), static_cast<QWidget *>(lbSammlungID)})
        w->installEventFilter(this);

    // A default QRect has right() == -1, which marks the first use in this run. The window then
    // sits at the right of the primary screen: on a 1920×1080 screen, 720 px wide at x = 1194 and
    // 980 px high.
    if (rememberedPicker.right() < 1) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int width = qMin(720, screen.width());
        setGeometry(screen.right() - 5 - width, screen.top(), width, screen.height() - 100);
    } else {
        setGeometry(rememberedPicker);
    }
    cbTBWertung->setCurrentIndex(0);
    TextModuleStore->SetFachbereiche();
    lbBereich->setText(TextModuleStore->Gruppenbezeichnung);
}

TfrmTBSelect::~TfrmTBSelect()
{
    // Keeps the edges for the next picker, which is built fresh on every call.
    rememberedPicker = geometry();
}

// Level 0 removes the rating filter. The choice is written to the store before the list is
// rebuilt.
void TfrmTBSelect::chooseRating(int level)
{
    cbTBWertung->setCurrentIndex(level);
    TextModuleStore->AWertung = level;
    fill();
}

// Rebuilds the combos and the table from the store. It first normalizes the store's filters, then
// queries the matching modules, then fills the rows.
void TfrmTBSelect::fill()
{
    TVLTextbausteine &tb = *TextModuleStore;
    sgTB->setRowCount(0);
    sgTB->setHorizontalHeaderLabels({QStringLiteral("M"), QStringLiteral("Kürzel"),
                                     QStringLiteral("Text"), tb.Gruppenbezeichnung});
    // A negative collection ID is replaced by 1 in the store itself.
    if (tb.ASammlungID < 0)
        tb.ASammlungID = 1;
    lbSammlungID->setText(QStringLiteral("Bausteinsammlung Nr. ")
                          + QString::number(tb.ASammlungID));

    cbBereich->clear();
    cbBereich->addItem(QStringLiteral("<alle>"));
    cbBereich->addItems(tb.Bereiche);
    if (!tb.ABereich.isEmpty()) {
        // A remembered area missing from the list is appended, so the filter still shows and stays
        // active.
        if (cbBereich->findText(tb.ABereich) < 0)
            cbBereich->addItem(tb.ABereich);
        cbBereich->setCurrentIndex(cbBereich->findText(tb.ABereich));
        // A red label signals that an area filter is in effect.
        lbBereich->setStyleSheet(QStringLiteral("color: red"));
    } else {
        cbBereich->setCurrentIndex(0);
        lbBereich->setStyleSheet(QString());
    }
    // An out-of-range rating keeps the combo's current index. The next line then writes that index
    // back into the store.
    if (tb.AWertung >= 0 && tb.AWertung <= 9)
        cbTBWertung->setCurrentIndex(tb.AWertung);
    tb.AWertung = cbTBWertung->currentIndex();
    tb.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();

    struct Row {
        int id;
        QString code, text, area;
    };
    QList<Row> rows;
    {
        db::Query &q = tb.QY;
        q.SQLClear();
        // The collection number is concatenated into the SQL text as an integer, while the area
        // and rating filters are bound as parameters.
        q.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine WHERE SammlungID=")
                 + QString::number(tb.ASammlungID));
        if (!tb.ABereich.isEmpty())
            q.SQLAdd(QStringLiteral("AND Fachbereich = :Fachbereich"));
        // Rating 0 adds no filter, so every rating is listed.
        if (tb.AWertung > 0)
            q.SQLAdd(QStringLiteral("AND Wertung = :Wertung"));
        q.SQLAdd(QStringLiteral("ORDER BY Fachbereich,KZ,\"Pos\""));
        if (!tb.ABereich.isEmpty())
            q.ParamByName(QStringLiteral("Fachbereich")).SetAsString(tb.ABereich);
        if (tb.AWertung > 0)
            q.ParamByName(QStringLiteral("Wertung")).SetAsInteger(tb.AWertung);
        // The guard closes the query on every way out of this block, including an exception from
        // Open or a field read.
        struct Closing {
            db::Query &q;
            ~Closing() { q.Close(); }
        } closing{q};
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString code = q.FieldByName(QStringLiteral("KZ")).AsString();
            const QString text = q.FieldByName(QStringLiteral("Text")).AsString();
            const QString format = q.FieldByName(QStringLiteral("Format")).AsString();
            const int rating = q.FieldByName(QStringLiteral("Wertung")).AsInteger();
            QString area = q.FieldByName(QStringLiteral("Fachbereich")).AsString();
            // A rated module shows its area with the rating appended, for example "Deutsch.3";
            // rating 0 shows the area alone.
            if (rating != 0)
                area += QLatin1Char('.') + QString::number(rating);
            rows.append({q.FieldByName(QStringLiteral("ID")).AsInteger(), code,
                         IsTextBlock(format, text) ? QStringLiteral("[Textblock] ") + code : text,
                         area});
        }
    }
    sgTB->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        box->setCheckState(Qt::Unchecked);
        // The module ID rides on the check-box item, hidden from view.
        box->setData(Qt::UserRole, rows.at(r).id);
        sgTB->setItem(r, 0, box);
        const QStringList cells{rows.at(r).code, rows.at(r).text, rows.at(r).area};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The code and the area are centred; only the text column is left-aligned.
            if (c != 1)
                item->setTextAlignment(Qt::AlignCenter);
            else
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            sgTB->setItem(r, c + 1, item);
        }
    }
    // An empty result hides the header and disables Übernehmen, so there is nothing to take.
    sgTB->horizontalHeader()->setVisible(!rows.isEmpty());
    btnUebernehmen->setEnabled(!rows.isEmpty());
    sgTB->resizeColumnToContents(0);
    sgTB->resizeColumnToContents(1);
    sgTB->resizeColumnToContents(3);
    sgTB->resizeRowsToContents();
    setWindowTitle(QStringLiteral("Textbausteine auswählen  [Bausteinsammlung Nr. ")
                   + QString::number(tb.ASammlungID) + QLatin1Char(']'));
}

// Joins the codes of every checked row with "+", in table order. Each taken row's shown text goes
// to the recent list; for a text block, that is the "[Textblock] " label, not the content.
QString TfrmTBSelect::GetTBCode()
{
    QString codes;
    for (int r = 0; r < sgTB->rowCount(); ++r) {
        if (sgTB->item(r, 0)->checkState() != Qt::Checked)
            continue;
        codes = JoinNonEmpty(codes, sgTB->item(r, 1)->text(), QStringLiteral("+"));
        TextModuleStore->ListeLetzteBausteineAdd(sgTB->item(r, 2)->text());
    }
    return codes;
}

void TfrmTBSelect::takeRow(int row)
{
    if (row < 0 || row >= sgTB->rowCount())
        return;
    // The row is checked rather than taken alone, so a double-click also takes every row checked
    // before it.
    sgTB->item(row, 0)->setCheckState(Qt::Checked);
    accept();
}

bool TfrmTBSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Digits are handled before the table check, so 0–9 change the rating filter from any
        // watched widget, the table included.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            chooseRating(key - Qt::Key_0);
            return true;
        }
    }
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current row, currentRow() is -1 and takeRow does nothing, so the picker
            // stays open.
            takeRow(sgTB->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmTBSelect::execute()
{
    // The list is rebuilt from the store's filters each time the picker is run.
    fill();
    aTBCode.clear();
    if (exec() == QDialog::Accepted)
        aTBCode = GetTBCode();
    // True only when the picker was accepted with at least one checked row.
    return !aTBCode.isEmpty();
}

TTBCodeText TVLTextbausteine::GetTBFromTable(bool aTBTrim)
{
    TTBCodeText result;
    runDialog<TfrmTBSelect>(nullptr, [&](TfrmTBSelect &dlg) {
        if (!dlg.execute())
            return;
        // Text is looked up for all chosen codes together. Trimming happens only when aTBTrim is
        // set, after the untrimmed text went to the recent list.
        result.Code = dlg.aTBCode;
        result.Text = GetTBTexte(result.Code);
        ListeLetzteBausteineAdd(result.Text);
        if (aTBTrim)
            result.Text = TrimTBString(result.Text);
    });
    return result;
}

QString TVLTextbausteine::GetTBCodeFromTable()
{
    // Returns the joined codes only; no text is looked up.
    return runDialog<TfrmTBSelect>(
        nullptr, [](TfrmTBSelect &dlg) { return dlg.execute() ? dlg.aTBCode : QString(); });
}

QString TVLTextbausteine::GetTBTextFromTable(bool aTBTrim)
{
    // Looks up and optionally trims the text. The recent list gets only the row texts that
    // GetTBCode already added.
    return runDialog<TfrmTBSelect>(nullptr, [&](TfrmTBSelect &dlg) {
        if (!dlg.execute())
            return QString();
        const QString text = GetTBTexte(dlg.aTBCode);
        return aTBTrim ? TrimTBString(text) : text;
    });
}
