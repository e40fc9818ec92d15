/*
 * Lets the user view and edit the current row of the data module's participant table,
 * dmData->tbDaten, for a single participant or a relay team, one row at a time. Each widget is
 * bound to a column by name; a user change first starts an edit (or an insert on an empty table)
 * and then writes that column at once. Saving happens only in PostRow. The table's currentChanged,
 * reset and stateChanged signals reload the widgets, and m_loading stops those reloads from
 * writing back. The discipline checks are read only when the start number changes and are written
 * just before saving. execute() connects the table and installs an application-wide key filter for
 * F4, F9, the page keys and Enter in the member boxes, then undoes both when the dialog closes.
 */
#include "ui/fDatenblatt.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/Error.h"
#include "platform/db/Table.h"
#include "platform/os/DateTime.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"
#include "platform/widgets/SingleLine.h"
#include "reports/PrintFormular.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmDatenblatt *frmDatenblatt = nullptr;

namespace {

// Class text that stands for a class still to be derived. It is the first entry of the class box,
// and resetClass writes it into the Wettkampfklasse column.
const QString kAutomatisch = QStringLiteral("<automatisch>");

// One shared German locale, used to show and parse the start fee and other Float columns with a
// decimal comma, e.g. 12.5 is shown as "12,50".
const QLocale &german()
{
    static const QLocale l(QLocale::German, QLocale::Germany);
    return l;
}

// The column types whose text writeWidget parses with toInt; text that does not parse leaves the
// column unchanged.
bool isNumberType(db::FieldType t)
{
    return t == db::FieldType::Integer || t == db::FieldType::Word || t == db::FieldType::Smallint
           || t == db::FieldType::AutoInc || t == db::FieldType::LargeInt;
}

// A zero date is shown as an empty box; any other date is shown as, e.g., "01.02.2024".
QString dateText(TDateTime v)
{
    return v == 0 ? QString() : os::toQDate(v).toString(QStringLiteral("dd.MM.yyyy"));
}

// While it lives, the engine code of a save the row rules refuse goes into `code`; the rules
// answer it as ever.
class RefusalCode {
public:
    // Keeps the table's previous handler in m_rule and installs a wrapper in its place. The
    // wrapper records the engine code and then calls the kept handler, so the user still sees the
    // same reaction. The lambda captures this, which is why copying is deleted.
    RefusalCode(db::Table &tb, int &code) : m_tb(tb), m_rule(tb.OnPostError)
    {
        // `code` is captured by reference, so the caller's variable must outlive this guard;
        // PostRow declares it before the guard.
        m_tb.OnPostError = [this, &code](db::Table &t, const db::Error &e, db::DataAction &action) {
            code = e.engineCode();
            if (m_rule)
                m_rule(t, e, action);
        };
    }
    // The destructor also runs when Post throws and the stack unwinds, so the previous handler is
    // back in place before any catch block runs.
    ~RefusalCode() { m_tb.OnPostError = m_rule; }
    RefusalCode(const RefusalCode &) = delete;
    RefusalCode &operator=(const RefusalCode &) = delete;

private:
    db::Table &m_tb;
    db::Table::ErrorEvent m_rule;
};

// An entered date ("1.2.2024", "01.02.2024"); invalid QDate when it is none.
QDate parseDate(const QString &text)
{
    // The formats are tried in order on the trimmed text, and the first valid result wins; text
    // that matches none, such as "31.02.2024", gives an invalid date.
    for (const char *fmt : {"d.M.yyyy", "dd.MM.yyyy", "d.M.yy"}) {
        const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(fmt));
        if (d.isValid())
            return d;
    }
    return QDate();
}

} // namespace

// The scoring-group hints are set only here, from whatever Competition holds when the sheet is
// built.
TfrmDatenblatt::TfrmDatenblatt(QWidget *parent) : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmDatenblatt"));
    buildUi();
    // The hints name the competition's scoring groups.
    if (Competition) {
        chkWG[0]->setToolTip(QStringLiteral("Wertungsgruppe 1: ") + Competition->WG1);
        chkWG[1]->setToolTip(QStringLiteral("Wertungsgruppe 2: ") + Competition->WG2);
        chkWG[2]->setToolTip(QStringLiteral("Wertungsgruppe 3: ") + Competition->WG3);
    }
}

TfrmDatenblatt::~TfrmDatenblatt()
{
    // Also removes the application filter if the dialog is destroyed while execute() still has it
    // installed.
    qApp->removeEventFilter(this);
}

// Registers the box as a binding for `field`. The lambda captures the binding by value because
// later appends may reallocate m_bindings, which would leave a reference dangling. textEdited
// fires only for user typing, so setText during loading writes nothing.
QLineEdit *TfrmDatenblatt::addLine(QWidget *parent, const QString &name, const QString &field)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    m_bindings.append({e, field});
    const Binding b = m_bindings.last();
    connect(e, &QLineEdit::textEdited, this, [this, b] {
        if (!m_loading && ensureEdit())
            writeWidget(b);
    });
    return e;
}

// NoInsert keeps Enter from adding typed text to the list; addTextToLists adds new entries when
// the row changes. editTextChanged also fires for setEditText, which is why the m_loading guard
// matters here. A non-editable box writes only through activated.
QComboBox *TfrmDatenblatt::addCombo(QWidget *parent, const QString &name, const QString &field,
                                    bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    m_bindings.append({c, field});
    const Binding b = m_bindings.last();
    if (editable)
        connect(c, &QComboBox::editTextChanged, this, [this, b] {
            if (!m_loading && ensureEdit())
                writeWidget(b);
        });
    // The box also reports a choice when its text merely meets an item, as a club saved a moment
    // ago does when the focus leaves the box; a choice that changes nothing starts no edit.
    connect(c, &QComboBox::activated, this, [this, b, c] {
        if (m_loading || !tb || !tb->Active())
            return;
        const db::Field *f = tb->FindField(b.field);
        if (f && c->currentText() == f->AsString())
            return;
        if (ensureEdit())
            writeWidget(b);
    });
    return c;
}

// clicked fires only for user clicks, not for setChecked, so loading a row does not write the
// column back.
QCheckBox *TfrmDatenblatt::addCheck(QWidget *parent, const QString &name, const QString &text,
                                    const QString &field)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    m_bindings.append({c, field});
    const Binding b = m_bindings.last();
    connect(c, &QCheckBox::clicked, this, [this, b] {
        if (!m_loading && ensureEdit())
            writeWidget(b);
    });
    return c;
}

void TfrmDatenblatt::buildUi()
{
    // The sheet stays above its parent window while open.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);

    pnKopf = new QFrame(this);
    pnKopf->setObjectName(QStringLiteral("pnKopf"));
    pnKopf->setAutoFillBackground(true);
    pnKopf->setFixedHeight(56);
    auto *kopf = new QHBoxLayout(pnKopf);
    kopf->setSpacing(30);
    QFont big = font();
    big.setPointSize(15);
    big.setBold(true);
    // Bold white header labels sit on pnKopf, whose background colour UpdatePanels sets from the
    // row's state and sex.
    auto headerLabel = [&](const QString &name, int stretch) {
        auto *l = new QLabel(pnKopf);
        l->setObjectName(name);
        l->setFont(big);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        kopf->addWidget(l, stretch);
        return l;
    };
    lbStartnummer = headerLabel(QStringLiteral("lbStartnummer"), 0);
    lbWettkampfklasse = headerLabel(QStringLiteral("lbWettkampfklasse"), 1);
    lbAltersgruppe = headerLabel(QStringLiteral("lbAltersgruppe"), 0);
    lbJahrgang = headerLabel(QStringLiteral("lbJahrgang"), 0);
    root->addWidget(pnKopf);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    pnDaten = new QWidget(this);
    pnDaten->setObjectName(QStringLiteral("pnDaten"));
    auto *daten = new QVBoxLayout(pnDaten);
    daten->setContentsMargins(0, 0, 0, 0);
    chkMStaffel = addCheck(pnDaten, QStringLiteral("chkMStaffel"), QStringLiteral(" Staffel"),
                           QStringLiteral("MStaffel"));
    daten->addWidget(chkMStaffel);

    // Single participant and relay team share one place: only one of them is ever shown, and the
    // sheet is only as high as the taller of the two.
    stPanels = new QStackedWidget(pnDaten);
    stPanels->setObjectName(QStringLiteral("stPanels"));

    // Single participant.
    pnEinzel = new QWidget(stPanels);
    pnEinzel->setObjectName(QStringLiteral("pnEinzel"));
    auto *ge = new QGridLayout(pnEinzel);
    ge->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    // Adds one grid row: the label in column 0 and the widget in column 1. With a second widget
    // the two share column 1 in a 1:3 ratio, e.g. the narrow postcode box next to the wide town
    // box. `rr` is advanced for the next call.
    auto row = [&](QGridLayout *g, int &rr, const QString &label, QWidget *w,
                   QWidget *w2 = nullptr) {
        g->addWidget(new QLabel(label), rr, 0);
        if (w2) {
            auto *h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(w2, 3);
            g->addLayout(h, rr, 1);
        } else {
            g->addWidget(w, rr, 1);
        }
        ++rr;
    };
    edName = addLine(pnEinzel, QStringLiteral("edName"), QStringLiteral("Name"));
    row(ge, r, QStringLiteral("Name"), edName);
    row(ge, r, QStringLiteral("Vorname"),
        addLine(pnEinzel, QStringLiteral("edVorname"), QStringLiteral("Vorname")));
    edJahrgang = addLine(pnEinzel, QStringLiteral("edJahrgang"), QStringLiteral("Jahrgang"));
    // Accepts digits up to 9999; the hint asks for four-digit years.
    edJahrgang->setValidator(new QIntValidator(0, 9999, edJahrgang));
    edJahrgang->setToolTip(QStringLiteral("Jahrgang vierstellig eingeben (z.B. 2012)"));
    row(ge, r, QStringLiteral("Jahrgang"), edJahrgang);
    cbGeschlecht =
        addCombo(pnEinzel, QStringLiteral("cbGeschlecht"), QStringLiteral("Geschlecht"), false);
    cbGeschlecht->addItems({QStringLiteral("M"), QStringLiteral("W")});
    row(ge, r, QStringLiteral("Geschlecht"), cbGeschlecht);
    cbWettkampfklasse = addCombo(pnEinzel, QStringLiteral("cbWettkampfklasse"),
                                 QStringLiteral("Wettkampfklasse"), true);
    row(ge, r, QStringLiteral("Wettkampfklasse"), cbWettkampfklasse);
    cbRiege = addCombo(pnEinzel, QStringLiteral("cbRiege"), QStringLiteral("Riege"), true);
    row(ge, r, QStringLiteral("Riege"), cbRiege);
    row(ge, r, QStringLiteral("Straße"),
        addLine(pnEinzel, QStringLiteral("edStrasse"), QStringLiteral("Strasse")));
    row(ge, r, QStringLiteral("PLZ / Ort"),
        addLine(pnEinzel, QStringLiteral("edPLZ"), QStringLiteral("PLZ")),
        addLine(pnEinzel, QStringLiteral("edOrt"), QStringLiteral("Ort")));
    row(ge, r, QStringLiteral("E-Mail"),
        addLine(pnEinzel, QStringLiteral("edEMail"), QStringLiteral("EMail")));
    stPanels->addWidget(pnEinzel);

    // Relay team.
    pnStaffel = new QWidget(stPanels);
    pnStaffel->setObjectName(QStringLiteral("pnStaffel"));
    auto *gs = new QGridLayout(pnStaffel);
    gs->setContentsMargins(0, 0, 0, 0);
    r = 0;
    edStaffelName = addLine(pnStaffel, QStringLiteral("edStaffelName"), QStringLiteral("Name"));
    edStaffelName->setToolTip(
        QStringLiteral("Bezeichnung der Staffel (z.B. \"TV Musterstadt 1\")"));
    row(gs, r, QStringLiteral("Staffel (Name)"), edStaffelName);
    cbStaffelGeschlecht = addCombo(pnStaffel, QStringLiteral("cbStaffelGeschlecht"),
                                   QStringLiteral("Geschlecht"), false);
    cbStaffelGeschlecht->addItems({QStringLiteral("M"), QStringLiteral("W")});
    row(gs, r, QStringLiteral("Geschlecht"), cbStaffelGeschlecht);
    cbStaffelWettkampfklasse = addCombo(pnStaffel, QStringLiteral("cbStaffelWettkampfklasse"),
                                        QStringLiteral("Wettkampfklasse"), true);
    row(gs, r, QStringLiteral("Wettkampfklasse"), cbStaffelWettkampfklasse);
    edStaffelJahrgang =
        addLine(pnStaffel, QStringLiteral("edStaffelJahrgang"), QStringLiteral("Jahrgang"));
    edStaffelJahrgang->setValidator(new QIntValidator(0, 9999, edStaffelJahrgang));
    row(gs, r, QStringLiteral("Jahrgang"), edStaffelJahrgang);
    // Column captions above the four member rows.
    gs->addWidget(new QLabel(QStringLiteral("Start-Nr.")), r, 1);
    gs->addWidget(new QLabel(QStringLiteral("Teilnehmer (Name)")), r, 2);
    ++r;
    // One row per relay member, bound to columns N1..N4 (start number) and N1Name..N4Name. The
    // event filter lets Enter in a number box trigger LookUpMember.
    for (int n = 0; n < 4; ++n) {
        gs->addWidget(new QLabel(QStringLiteral("%1.").arg(n + 1)), r, 0);
        edN[n] = addLine(pnStaffel, QStringLiteral("edN%1").arg(n + 1),
                         QStringLiteral("N%1").arg(n + 1));
        edN[n]->setValidator(new QIntValidator(0, 2147483647, edN[n]));
        edN[n]->setToolTip(
            QStringLiteral("Ein bereits als Einzelteilnehmer erfasster Teilnehmer kann durch "
                           "Eingabe der Startnummer und ENTER übernommen werden"));
        edN[n]->installEventFilter(this);
        gs->addWidget(edN[n], r, 1);
        edNName[n] = addLine(pnStaffel, QStringLiteral("edN%1Name").arg(n + 1),
                             QStringLiteral("N%1Name").arg(n + 1));
        gs->addWidget(edNName[n], r, 2);
        ++r;
    }
    gs->setColumnStretch(2, 1);
    gs->setRowStretch(r, 1);
    stPanels->addWidget(pnStaffel);
    // Set after both panels exist so the single panel's rows also stay at the top of the shared
    // stack height.
    ge->setRowStretch(ge->rowCount(), 1);
    daten->addWidget(stPanels);

    // Common fields.
    auto *gc = new QGridLayout;
    r = 0;
    cbVerein = addCombo(pnDaten, QStringLiteral("cbVerein"), QStringLiteral("Verein"), true);
    row(gc, r, QStringLiteral("Verein"), cbVerein);
    edMeldedatum = addLine(pnDaten, QStringLiteral("edMeldedatum"), QStringLiteral("Meldedatum"));
    row(gc, r, QStringLiteral(" Meldedatum"), edMeldedatum);
    cbLand = addCombo(pnDaten, QStringLiteral("cbLand"), QStringLiteral("Land"), true);
    row(gc, r, QStringLiteral("Land"), cbLand);
    edStartgeld = addLine(pnDaten, QStringLiteral("edStartgeld"), QStringLiteral("Startgeld"));
    row(gc, r, QStringLiteral("Startgebühr (EUR)"), edStartgeld);
    daten->addLayout(gc);
    auto *marks = new QGridLayout;
    marks->addWidget(addCheck(pnDaten, QStringLiteral("chkMBezahlt"),
                              QStringLiteral(" Startgebühr bezahlt"), QStringLiteral("MBezahlt")),
                     0, 0);
    QCheckBox *ow = addCheck(pnDaten, QStringLiteral("chkMOhneWertung"),
                             QStringLiteral(" ohne Wertung"), QStringLiteral("MOhneWertung"));
    ow->setToolTip(QStringLiteral("Teilnehmer startet außer Konkurrenz und wird nicht gewertet"));
    marks->addWidget(ow, 0, 1);
    QCheckBox *ab = addCheck(pnDaten, QStringLiteral("chkMAbwesend"), QStringLiteral(" Abwesend"),
                             QStringLiteral("MAbwesend"));
    ab->setToolTip(QStringLiteral("Teilnehmer ist nicht erschienen und wird in Wettkampflisten und "
                                  "Wettkampfkarten nicht berücksichtigt"));
    marks->addWidget(ab, 1, 0);
    auto *wg = new QHBoxLayout;
    wg->addWidget(new QLabel(QStringLiteral("Wertungsgruppe (WG): ")));
    // Boxes "1" to "3", bound to columns WG1 to WG3.
    for (int n = 0; n < 3; ++n) {
        chkWG[n] = addCheck(pnDaten, QStringLiteral("chkWG%1").arg(n + 1), QString::number(n + 1),
                            QStringLiteral("WG%1").arg(n + 1));
        wg->addWidget(chkWG[n]);
    }
    wg->addStretch();
    marks->addLayout(wg, 1, 1);
    daten->addLayout(marks);
    daten->addStretch();
    body->addWidget(pnDaten, 1);

    auto *right = new QVBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Disziplinen ankreuzen"), this);
    caption->setObjectName(QStringLiteral("lbDisziplinen"));
    right->addWidget(caption);
    clbDisziplinen = new QListWidget(this);
    clbDisziplinen->setObjectName(QStringLiteral("clbDisziplinen"));
    clbDisziplinen->setFixedWidth(170);
    right->addWidget(clbDisziplinen, 1);
    body->addLayout(right);
    root->addLayout(body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    auto navButton = [&](const QString &name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(navigator);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setFixedHeight(30);
        nav->addWidget(b);
        return b;
    };
    btnPrior = navButton(QStringLiteral("btnPrior"), QStringLiteral("◀"),
                         QStringLiteral("Vorheriger Teilnehmer [Bild Auf]"));
    btnNext = navButton(QStringLiteral("btnNext"), QStringLiteral("▶"),
                        QStringLiteral("Nächster Teilnehmer [Bild Ab]"));
    btnInsert = navButton(QStringLiteral("btnInsert"), QStringLiteral("+"),
                          QStringLiteral("neuen Teilnehmer einfügen F4"));
    btnDelete = navButton(QStringLiteral("btnDelete"), QStringLiteral("−"),
                          QStringLiteral("Teilnehmer löschen"));
    btnPost = navButton(QStringLiteral("btnPost"), QStringLiteral("✓"),
                        QStringLiteral("Daten Speichern F9"));
    btnCancel = navButton(QStringLiteral("btnCancel"), QStringLiteral("✗"),
                          QStringLiteral("Bearbeiten abbrechen"));
    bottom->addWidget(navigator);
    bottom->addStretch();
    btnWettkampfkarte = new QPushButton(QStringLiteral(" Wettkampfkarte"), this);
    btnWettkampfkarte->setObjectName(QStringLiteral("btnWettkampfkarte"));
    btnWettkampfkarte->setToolTip(
        QStringLiteral("Wettkampfkarte mit ausgewählten Disziplinen drucken"));
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    for (QPushButton *b : {btnWettkampfkarte, btnSchliessen}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    // addCheck connected its writer to this box earlier, so Qt writes MStaffel first and only then
    // switches the panel.
    connect(chkMStaffel, &QCheckBox::clicked, this, [this] { UpdatePanels(); });
    // Changing the birth year or sex makes the stored class stale, so resetClass puts the class
    // back to automatic.
    connect(edJahrgang, &QLineEdit::textEdited, this, [this] { resetClass(); });
    connect(edStaffelJahrgang, &QLineEdit::textEdited, this, [this] { resetClass(); });
    connect(cbGeschlecht, &QComboBox::activated, this, [this] { resetClass(); });
    connect(cbStaffelGeschlecht, &QComboBox::activated, this, [this] { resetClass(); });
    // A checked discipline only starts the edit; StoreDisciplineChecks writes all checks at save
    // time. setFlags and setCheckState also emit itemChanged, so the loaders set m_loading around
    // them.
    connect(clbDisziplinen, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (!m_loading)
            ensureEdit();
    });
    connect(btnPrior, &QToolButton::clicked, this, &TfrmDatenblatt::PriorRow);
    connect(btnNext, &QToolButton::clicked, this, &TfrmDatenblatt::NextRow);
    connect(btnInsert, &QToolButton::clicked, this, &TfrmDatenblatt::InsertRow);
    connect(btnPost, &QToolButton::clicked, this, [this] {
        if (tableEditing())
            PostRow();
    });
    // Reloads even after a cancel, so text typed into a widget whose write failed disappears as
    // well.
    connect(btnCancel, &QToolButton::clicked, this, [this] {
        if (tableEditing())
            tb->Cancel();
        loadWidgets();
    });
    // Nothing happens on an empty table or without the user's confirmation. After either outcome
    // the widgets show whatever row is now current.
    connect(btnDelete, &QToolButton::clicked, this, [this] {
        if (!tb || tb->RecordCount() == 0)
            return;
        if (!ui::Ui().askYesNo(QStringLiteral("Datenbank"), QStringLiteral("Datensatz löschen?")))
            return;
        try {
            tb->Delete();
        } catch (const db::Abort &) {
            // The row rules have told the user why the row stays.
        } catch (const std::exception &e) {
            ui::Ui().message(platform::messageOf(e));
        }
        loadWidgets();
    });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnWettkampfkarte, &QPushButton::clicked, this, [this] {
        // The card shows the row as saved: a change that cannot be saved prints nothing.
        if (tableEditing() && !PostRow())
            return;
        PrintFormular(QStringLiteral("Wettkampfkarte.fr3"), true);
    });
    // The size is fixed at the layout's preferred size, but never less than 720 x 560.
    setFixedSize(sizeHint().expandedTo(QSize(720, 560)));
}

bool TfrmDatenblatt::tableEditing() const
{
    // True while the current row is being edited or inserted, i.e. holds changes not yet saved.
    return tb
           && (tb->GetState() == db::DataSet::EditState
               || tb->GetState() == db::DataSet::InsertState);
}

bool TfrmDatenblatt::isSinglePanelShown() const
{
    return !chkMStaffel->isChecked();
}

// The filter goes on the whole application so keys reach eventFilter whichever child has the
// focus. Closing the dialog always returns true.
bool TfrmDatenblatt::execute()
{
    prepare();
    widgets::centreOnScreen(this, parentWidget() ? parentWidget()->frameGeometry() : QRect());
    qApp->installEventFilter(this);
    exec();
    qApp->removeEventFilter(this);
    finish();
    return true;
}

void TfrmDatenblatt::finish()
{
    // Drops every table connection made in prepare; with m_active false, a late call to
    // onCurrentChanged does nothing.
    disconnect(tb, nullptr, this, nullptr);
    m_active = false;
}

// The table is taken again on each opening, and its signals are connected only for the time the
// sheet is open.
void TfrmDatenblatt::prepare()
{
    m_active = true;
    tb = dmData->tbDaten;
    connect(tb, &db::Table::currentChanged, this, &TfrmDatenblatt::onCurrentChanged);
    connect(tb, &db::Table::stateChanged, this, &TfrmDatenblatt::onStateChanged);
    connect(tb, &db::Table::reset, this, &TfrmDatenblatt::onCurrentChanged);
    // A text box takes one line and no more than its column holds: the engine would otherwise
    // store a pasted line break, or cut a long name on saving without a word.
    for (const Binding &b : std::as_const(m_bindings)) {
        // Only String columns of an open table get limited; with a closed table the boxes stay
        // unlimited.
        const db::Field *f = tb->Active() ? tb->FindField(b.field) : nullptr;
        if (!f || f->DataType() != db::FieldType::String)
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(b.widget))
            widgets::makeSingleLine(e, f->Size());
        else if (auto *c = qobject_cast<QComboBox *>(b.widget))
            widgets::makeSingleLine(c, f->Size());
    }

    // Clearing and refilling the editable combos changes their edit text and emits
    // editTextChanged, which must not write into the row.
    m_loading = true;
    // With no open database the boxes keep their lists from the last opening.
    if (Prog->DBOpen) {
        dmData->SetVereine();
        cbVerein->clear();
        cbVerein->addItems(*ClubList);
        dmData->SetRiegen();
        cbRiege->clear();
        cbRiege->addItems(*SquadList);
        dmData->SetWettkampfklassen();
        cbWettkampfklasse->clear();
        cbWettkampfklasse->addItem(kAutomatisch);
        cbWettkampfklasse->addItems(*ClassList);
    }
    const bool ro = Prog->ReadOnly;
    pnDaten->setEnabled(!ro);
    clbDisziplinen->setEnabled(!ro);
    for (QToolButton *b : {btnInsert, btnDelete, btnPost, btnCancel})
        b->setVisible(!ro);
    // Read-only shows two buttons of 49 pixels (98 in total); otherwise six buttons of 33 pixels
    // (198 in total).
    navigator->setFixedWidth(ro ? 98 : 198);
    // Two buttons share the narrow navigator, six the wide one.
    for (QToolButton *b : {btnPrior, btnNext, btnInsert, btnDelete, btnPost, btnCancel})
        b->setFixedWidth(ro ? 49 : 33);
    setWindowTitle(ro ? QStringLiteral(" Teilnehmerdaten  (schreibgeschützt)")
                      : QStringLiteral(" Eingabe Teilnehmerdaten"));

    // The discipline list is rebuilt from the catalogue on each opening: one unchecked item per
    // code, split on CRLF, with empty entries skipped.
    clbDisziplinen->clear();
    for (const QString &code :
         DisciplineCatalog->ListDCodeStr().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(code, clbDisziplinen);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    m_loading = false;
    // -1 means no row. Here the checks are loaded explicitly and then tied to the current start
    // number, so the next row change reloads them only if the number differs.
    OldStartNr = -1;
    loadWidgets();
    LoadDisciplineChecks();
    OldStartNr = tb->Active() && !tb->IsEmpty()
                     ? tb->FieldByName(QStringLiteral("Startnummer")).AsInteger()
                     : -1;
    // Recorded so the first stateChanged can tell whether the table has just returned to Browse.
    m_lastState = int(tb->GetState());
    if (!ro)
        (isSinglePanelShown() ? edName : edStaffelName)->setFocus();
}

// A missing column, a closed table or a NULL value gives an empty box or an unchecked box. Dates
// use dateText and Float values use two German decimals, e.g. 7 becomes "7,00".
void TfrmDatenblatt::loadWidget(const Binding &b)
{
    const db::Field *f = tb && tb->Active() ? tb->FindField(b.field) : nullptr;
    if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
        QString text;
        if (f && !f->IsNull()) {
            if (f->DataType() == db::FieldType::Date)
                text = dateText(f->AsDateTime());
            else if (f->DataType() == db::FieldType::Float)
                text = german().toString(f->AsFloat(), 'f', 2);
            else
                text = f->AsString();
        }
        // Only a differing text is set, so the box is left untouched when the row has not changed
        // it.
        if (e->text() != text)
            e->setText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(b.widget)) {
        const QString text = f ? f->AsString() : QString();
        if (c->isEditable()) {
            if (c->currentText() != text)
                c->setEditText(text);
        } else {
            // A value the fixed list does not hold gives index -1, so the box shows nothing.
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto *k = qobject_cast<QCheckBox *>(b.widget)) {
        k->setChecked(f && f->AsBoolean());
    }
}

void TfrmDatenblatt::loadWidgets()
{
    // Every bound widget is refilled under m_loading, then the header and the visible panel follow
    // the row.
    m_loading = true;
    for (const Binding &b : m_bindings)
        loadWidget(b);
    m_loading = false;
    updateHeader();
    UpdatePanels();
}

void TfrmDatenblatt::writeWidget(const Binding &b)
{
    // A column the table lacks is skipped silently.
    db::Field *f = tb->FindField(b.field);
    if (!f)
        return;
    try {
        if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
            const QString text = e->text().trimmed();
            // Text of spaces only clears the column to NULL. Other string text is stored as typed,
            // spaces included, while numbers and dates are parsed from the trimmed text.
            if (text.isEmpty()) {
                f->Clear();
            } else if (isNumberType(f->DataType())) {
                bool ok = false;
                const int v = text.toInt(&ok);
                if (ok)
                    f->SetAsInteger(v);
            } else if (f->DataType() == db::FieldType::Float) {
                bool ok = false;
                // E.g. "12,50" becomes 12.5. Text that does not parse leaves the old value in
                // place, which is why checkTexts tests the fee before saving.
                const double v = german().toDouble(text, &ok);
                if (ok)
                    f->SetAsFloat(v);
            } else if (f->DataType() == db::FieldType::Date) {
                const QDate d = parseDate(text);
                if (d.isValid())
                    f->SetAsDateTime(os::fromQDate(d));
            } else {
                f->SetAsString(e->text());
            }
        } else if (auto *c = qobject_cast<QComboBox *>(b.widget)) {
            f->SetAsString(c->currentText());
        } else if (auto *k = qobject_cast<QCheckBox *>(b.widget)) {
            f->SetAsBoolean(k->isChecked());
        }
    } catch (const std::exception &) {
        // A value the column cannot hold is refused when the row is saved.
    }
}

// Returns true once the row is in edit or insert state. An empty table gets Insert because there
// is no row to edit. When the edit cannot start, the widgets are reloaded so the user's change
// vanishes.
bool TfrmDatenblatt::ensureEdit()
{
    if (!tb || !tb->Active() || Prog->ReadOnly)
        return false;
    if (tableEditing())
        return true;
    try {
        if (tb->IsEmpty())
            tb->Insert();
        else
            tb->Edit();
        return true;
    } catch (const db::Abort &) {
        // The row rules have told the user why the row cannot be edited.
    } catch (const std::exception &e) {
        ui::Ui().message(platform::messageOf(e));
    }
    loadWidgets();
    return false;
}

void TfrmDatenblatt::resetClass()
{
    // Loading, read-only mode and a refused edit all leave the class as it is.
    if (m_loading || Prog->ReadOnly || !ensureEdit())
        return;
    // A new birth year or sex asks for the class to be derived again on saving.
    tb->FieldByName(QStringLiteral("Wettkampfklasse")).SetAsString(kAutomatisch);
    // Both class boxes show the automatic text, the relay one included; m_loading keeps
    // editTextChanged from writing it a second time.
    m_loading = true;
    cbWettkampfklasse->setEditText(kAutomatisch);
    cbStaffelWettkampfklasse->setEditText(kAutomatisch);
    m_loading = false;
}

void TfrmDatenblatt::updateHeader()
{
    // The header is empty when there is no row. During an insert it shows the new row's values.
    const bool has = tb && tb->Active() && (tableEditing() || !tb->IsEmpty());
    auto text = [&](const char *name) {
        return has ? tb->FieldByName(QString::fromLatin1(name)).AsString() : QString();
    };
    lbStartnummer->setText(text("Startnummer"));
    lbWettkampfklasse->setText(text("Wettkampfklasse"));
    lbAltersgruppe->setText(text("Altersgruppe"));
    lbJahrgang->setText(text("Jahrgang"));
}

void TfrmDatenblatt::UpdatePanels()
{
    try {
        QPalette p = pnKopf->palette();
        // Navy for a stored row, grey while inserting, red for sex "W". An insert stays grey
        // whatever its sex.
        QColor colour(0, 0, 128);
        if (tb && tb->GetState() == db::DataSet::InsertState)
            colour = QColor(128, 128, 128);
        else if (tb && tb->Active() && !tb->IsEmpty()
                 && tb->FieldByName(QStringLiteral("Geschlecht")).AsString() == QLatin1String("W"))
            colour = QColor(Qt::red);
        p.setColor(QPalette::Window, colour);
        pnKopf->setPalette(p);
        const bool relay = chkMStaffel->isChecked();
        stPanels->setCurrentWidget(relay ? pnStaffel : pnEinzel);
        // Relay disciplines ("4x100m") only for relays, the others only for single participants.
        for (int i = 0; i < clbDisziplinen->count(); ++i) {
            QListWidgetItem *item = clbDisziplinen->item(i);
            // A code counts as a relay code when it contains an 'x'. Such codes are enabled only
            // on a relay row; all others only on a single participant row.
            const bool relayCode = item->text().contains(QLatin1Char('x'));
            Qt::ItemFlags flags = item->flags();
            flags.setFlag(Qt::ItemIsEnabled, relayCode == relay);
            // setFlags emits itemChanged. The old flag is saved and restored so that calls nested
            // inside loadWidgets leave its m_loading in place.
            const bool old = m_loading;
            m_loading = true;
            item->setFlags(flags);
            m_loading = old;
        }
        clbDisziplinen->viewport()->update();
    } catch (const std::exception &) {
        // Only the look depends on the row here: a row that cannot be read (deleted by another
        // user meanwhile) keeps the last colour until the next row is shown.
    }
}

void TfrmDatenblatt::LoadDisciplineChecks()
{
    // The column for each code comes from DisciplineColumn(code, Selected); with no such column,
    // or no row, the item is unchecked.
    const bool old = m_loading;
    m_loading = true;
    try {
        const bool has = tb && tb->Active() && (tableEditing() || !tb->IsEmpty());
        for (int i = 0; i < clbDisziplinen->count(); ++i) {
            QListWidgetItem *item = clbDisziplinen->item(i);
            const db::Field *f =
                has ? tb->FindField(DisciplineColumn(item->text(), DisciplineField::Selected))
                    : nullptr;
            item->setCheckState(f && f->AsBoolean() ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const std::exception &e) {
        // Saving would write checks that belong to another row: the user must know.
        ui::Ui().message(platform::messageOf(e));
    }
    m_loading = old;
    // The enabled state depends on the relay box, so it is refreshed after the checks change.
    UpdatePanels();
}

// Starts an edit if needed and writes each check to its column. A code without a column is
// reported but does not stop the save, so the method still returns true. It returns false only
// when the edit or a write throws.
bool TfrmDatenblatt::StoreDisciplineChecks()
{
    try {
        if (!tableEditing())
            tb->Edit();
        for (int i = 0; i < clbDisziplinen->count(); ++i) {
            QListWidgetItem *item = clbDisziplinen->item(i);
            if (db::Field *f =
                    tb->FindField(DisciplineColumn(item->text(), DisciplineField::Selected)))
                f->SetAsBoolean(item->checkState() == Qt::Checked);
            else
                ui::Ui().message(QStringLiteral("Disziplin ") + item->text()
                                 + QStringLiteral(" kann nicht gespeichert werden"));
        }
        return true;
    } catch (const db::Abort &) {
        // The row rules have told the user why the row cannot be edited.
    } catch (const std::exception &e) {
        ui::Ui().message(platform::messageOf(e));
    }
    return false;
}

// Checks the two texts that writeWidget silently leaves unwritten when they do not parse. Without
// this check the row would be saved with an older date or fee than the one shown. The box at fault
// gets the focus.
bool TfrmDatenblatt::checkTexts()
{
    const QString date = edMeldedatum->text().trimmed();
    if (!date.isEmpty() && !parseDate(date).isValid()) {
        ui::Ui().message(QStringLiteral("\"") + date
                         + QStringLiteral("\" ist kein gültiges Datum."));
        edMeldedatum->setFocus();
        return false;
    }
    const QString fee = edStartgeld->text().trimmed();
    bool ok = true;
    if (!fee.isEmpty())
        german().toDouble(fee, &ok);
    if (!ok) {
        ui::Ui().message(QStringLiteral("\"") + fee + QStringLiteral("\" ist keine gültige Zahl."));
        edStartgeld->setFocus();
        return false;
    }
    return true;
}

// Not editing counts as success, so navigation and printing go ahead. The steps run in order:
// check the texts, store the discipline checks, then post.
bool TfrmDatenblatt::PostRow()
{
    if (!tableEditing())
        return true;
    if (!checkTexts())
        return false;
    if (!StoreDisciplineChecks())
        return false;
    // That no start number is left for a new row stays said for that row (dropRowWithoutNumber).
    const bool inserting = tb->GetState() == db::DataSet::InsertState;
    int refused = 0;
    try {
        const RefusalCode refusal(*tb, refused);
        tb->Post();
    } catch (const db::Abort &) {
        // The row rules have said why.
        m_noNumberSaid = m_noNumberSaid || (inserting && refused == db::CounterAtEnd);
        return false;
    } catch (const std::exception &e) {
        ui::Ui().message(platform::messageOf(e));
        const auto *engine = dynamic_cast<const db::Error *>(&e);
        m_noNumberSaid =
            m_noNumberSaid || (inserting && engine && engine->engineCode() == db::CounterAtEnd);
        return false;
    }
    loadWidgets();
    LoadDisciplineChecks();
    // Posting may have assigned the start number; recording it keeps onCurrentChanged from
    // reloading checks that were just saved.
    OldStartNr = tb->FieldByName(QStringLiteral("Startnummer")).AsInteger();
    return true;
}

void TfrmDatenblatt::InsertRow()
{
    if (Prog->ReadOnly || !tb || !tb->Active())
        return;
    // Read before PostRow, which reloads the relay box from the saved row.
    const bool single = isSinglePanelShown();
    if (tableEditing() && !PostRow())
        return;
    try {
        tb->Insert();
        // A relay row is marked from the start, so loadWidgets shows the relay panel for it.
        if (!single)
            tb->FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
    } catch (const std::exception &e) {
        ui::Ui().message(platform::messageOf(e));
        return;
    }
    loadWidgets();
    LoadDisciplineChecks();
    UpdatePanels();
    (single ? edName : edStaffelName)->setFocus();
}

// A pending edit that cannot be saved keeps the user on that row.
void TfrmDatenblatt::NextRow()
{
    if (tableEditing() && !PostRow())
        return;
    tb->Next();
    // Called directly as well. If the table has already signalled the change, the start number
    // matches and the checks are not read twice.
    onCurrentChanged();
}

void TfrmDatenblatt::PriorRow()
{
    if (tableEditing() && !PostRow())
        return;
    tb->Prior();
    onCurrentChanged();
}

// n is 1-based (1..4); other values and read-only mode do nothing.
void TfrmDatenblatt::LookUpMember(int n)
{
    if (n < 1 || n > 4 || Prog->ReadOnly)
        return;
    bool ok = false;
    int number = edN[n - 1]->text().trimmed().toInt(&ok);
    // Text that is not a number counts as -1, and the member column is set to NULL for any number
    // of 0 or less.
    if (!ok)
        number = -1;
    if (!ensureEdit())
        return;
    try {
        tb->FieldByName(QStringLiteral("N%1").arg(n))
            .SetValue(number > 0 ? QVariant(number) : QVariant());
        // The looked-up name goes into both the column and its box.
        const QString name = dmData->GetStaffelTNDaten(number);
        tb->FieldByName(QStringLiteral("N%1Name").arg(n)).SetAsString(name);
        m_loading = true;
        edNName[n - 1]->setText(name);
        m_loading = false;
    } catch (const std::exception &e) {
        // The rest of the row stays as typed; only the member's name could not be looked up.
        ui::Ui().message(platform::messageOf(e));
    }
}

// Text typed into a box but missing from its list is added, so it is offered for the next rows,
// e.g. a new club name.
void TfrmDatenblatt::addTextToLists()
{
    for (QComboBox *c : {cbVerein, cbRiege, cbWettkampfklasse, cbLand}) {
        const QString text = c->currentText();
        if (!text.isEmpty() && c->findText(text) < 0) {
            m_loading = true;
            c->addItem(text);
            c->setEditText(text);
            m_loading = false;
        }
    }
}

// Ignored while the sheet is closed.
void TfrmDatenblatt::onCurrentChanged()
{
    if (!m_active || !tb)
        return;
    addTextToLists();
    // While editing, the widgets hold the user's unsaved input and must not be overwritten.
    if (tableEditing())
        return;
    loadWidgets();
    const int nr = tb->Active() && !tb->IsEmpty()
                       ? tb->FieldByName(QStringLiteral("Startnummer")).AsInteger()
                       : -1;
    // The checks are read again only for a different start number, e.g. after Next moves from 12
    // to 13.
    if (nr != OldStartNr) {
        LoadDisciplineChecks();
        OldStartNr = nr;
    }
}

void TfrmDatenblatt::onStateChanged()
{
    if (!tb)
        return;
    const int state = int(tb->GetState());
    const int previous = m_lastState;
    m_lastState = state;
    // Any return to Browse ends the insert, so the "no number left" message may be shown again
    // next time.
    if (state == int(db::DataSet::Browse))
        m_noNumberSaid = false;
    // A cancelled edit shows the stored row again, checks included.
    if (state == int(db::DataSet::Browse) && previous != state && m_active) {
        loadWidgets();
        LoadDisciplineChecks();
    }
    UpdatePanels();
}

// The filter runs for every object in the application.
bool TfrmDatenblatt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        for (int n = 0; n < 4; ++n) {
            // Enter in a member number box fetches that member's name and is swallowed, so it
            // neither reaches the box nor presses a button.
            if (watched == edN[n] && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
                LookUpMember(n + 1);
                return true;
            }
        }
        auto *w = qobject_cast<QWidget *>(watched);
        // The other keys count only for this visible dialog or its children.
        if (w && (w == this || isAncestorOf(w)) && isVisible()) {
            switch (ke->key()) {
            case Qt::Key_F4:
                if (Prog->ReadOnly)
                    return true;
                // On a single participant sheet a pending edit is saved first. A new row follows
                // only if the save succeeded, which leaves the table in Browse.
                if (isSinglePanelShown()) {
                    edName->setFocus();
                    if (tableEditing() && !PostRow())
                        return true;
                    if (!tableEditing())
                        InsertRow();
                } else {
                    // On a relay the key works like the navigator's insert: a new relay row.
                    InsertRow();
                }
                return true;
            case Qt::Key_F9:
                // Only an edit of an existing row in EditState is saved by this key; any other
                // state leaves the row as it is.
                if (tb && tb->GetState() == db::DataSet::EditState)
                    PostRow();
                return true;
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                // A combo box, or the line edit inside an editable one, keeps the page keys for
                // its own list.
                if (qobject_cast<QComboBox *>(QApplication::focusWidget())
                    || (QApplication::focusWidget()
                        && qobject_cast<QComboBox *>(QApplication::focusWidget()->parentWidget())))
                    return false;
                ke->key() == Qt::Key_PageDown ? NextRow() : PriorRow();
                return true;
            default: break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmDatenblatt::dropRowWithoutNumber()
{
    // Applies only to a changed new row on a table with a connection. An empty refusal from
    // newKeyRefusal means numbers can still be assigned, and the usual save question follows.
    if (tb->GetState() != db::DataSet::InsertState || !tb->Modified() || !tb->connection())
        return false;
    const QString why = tb->connection()->newKeyRefusal(tb->TableName());
    if (why.isEmpty())
        return false;
    const bool relay = tb->FieldByName(QStringLiteral("MStaffel")).AsBoolean();
    const QString name = tb->FieldByName(QStringLiteral("Name")).AsString().trimmed();
    // A relay is named by its Name; a participant by NameVorname of name and first name.
    const QString who =
        relay ? name
              : NameVorname(name, tb->FieldByName(QStringLiteral("Vorname")).AsString().trimmed());
    // The reason is left out when PostRow has already shown it for this row. The name is
    // HTML-escaped because the text is shown as markup.
    QString content = m_noNumberSaid ? QString() : why + QStringLiteral("<br><br>");
    content += (who.isEmpty() ? QStringLiteral("Die Eingaben werden")
                              : QStringLiteral("Die Eingaben für <b>") + who.toHtmlEscaped()
                                    + QStringLiteral("</b> werden"))
               + QStringLiteral(" beim Schließen verworfen und müssen neu eingegeben werden, "
                                "sobald wieder Startnummern vergeben werden können.");
    ui::Ui().beep();
    ui::showTask(ProgramName(),
                 relay ? QStringLiteral("Die neue Staffel kann nicht gespeichert werden")
                       : QStringLiteral("Der neue Teilnehmer kann nicht gespeichert werden"),
                 content, ui::Icon::Warning);
    // Discards the new row; returning true lets the dialog close without the save question.
    tb->Cancel();
    return true;
}

bool TfrmDatenblatt::closeQuery()
{
    // A pending edit is either discarded or saved. A save that fails returns false and keeps the
    // dialog open, so the input is not lost.
    if (tableEditing()) {
        if (dropRowWithoutNumber())
            return true;
        ui::Ui().beep();
        if (ui::Ui().askYesNo(QStringLiteral("Datenbank"),
                              QStringLiteral("Möchten Sie die geänderten Daten speichern?"))) {
            if (!PostRow())
                return false;
        } else {
            tb->Cancel();
        }
    }
    return true;
}
