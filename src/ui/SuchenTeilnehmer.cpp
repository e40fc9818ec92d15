/*
 * A modal dialog for finding one participant. Each edit of the search box queries wettkampfdaten
 * again: by start number when the text reads as a whole number of 0 or more, otherwise by name
 * prefix. The hits fill a one-column list, and its first row is taken at once. A click, Enter or a
 * double click takes a row into FAuswahlID and the two bold labels; the double click also accepts.
 * execute resets everything, runs the dialog and hands back the chosen number, and done closes the
 * query however the dialog ends.
 */
#include "ui/SuchenTeilnehmer.h"

#include "platform/db/Query.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Each list item carries the start number (invalid when stored as NULL) and the name for the
// label, beside its visible text; takeRow reads them back.
constexpr int RoleStartnummer = Qt::UserRole;
constexpr int RoleName = Qt::UserRole + 1;
} // namespace

TfrmSuchenTeilnehmer::TfrmSuchenTeilnehmer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSuchenTeilnehmer"));
    setWindowTitle(QStringLiteral("Suchen [F7]"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Teilnehmer suchen"), this));
    auto *prompt = new QLabel(QStringLiteral("Namen oder Startnummer eingeben."), this);
    layout->addWidget(prompt);

    edSuche = new QLineEdit(this);
    edSuche->setObjectName(QStringLiteral("edSuche"));
    prompt->setBuddy(edSuche);
    layout->addWidget(edSuche);

    dbgAuswahl = new QTableWidget(0, 1, this);
    dbgAuswahl->setObjectName(QStringLiteral("dbgAuswahl"));
    dbgAuswahl->setToolTip(QStringLiteral("Schüler durch Anklicken auswählen"));
    dbgAuswahl->horizontalHeader()->hide();
    dbgAuswahl->verticalHeader()->hide();
    dbgAuswahl->horizontalHeader()->setStretchLastSection(true);
    dbgAuswahl->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgAuswahl->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgAuswahl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAuswahl->setVisible(false);
    layout->addWidget(dbgAuswahl, 1);

    lbStartnummer = new QLabel(this);
    lbStartnummer->setObjectName(QStringLiteral("lbStartnummer"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont bf = lbName->font();
    bf.setBold(true);
    lbStartnummer->setFont(bf);
    lbName->setFont(bf);
    layout->addWidget(lbStartnummer);
    layout->addWidget(lbName);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(edSuche, &QLineEdit::textEdited, this, &TfrmSuchenTeilnehmer::Search);
    // A single click only takes the row; OK still has to confirm it.
    connect(dbgAuswahl, &QTableWidget::cellClicked, this, [this](int row, int) { takeRow(row); });
    connect(dbgAuswahl, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        takeRow(row);
        accept();
    });
    // Enter in the search box takes the highlighted row, as a click would; a scanner's typed
    // number ends with Enter and so lands here.
    connect(edSuche, &QLineEdit::returnPressed, this, [this] {
        // With an empty box or an empty list Enter does nothing; otherwise it takes the current
        // row, which is row 0 as Search left it unless the user clicked another.
        if (!edSuche->text().isEmpty() && dbgAuswahl->currentRow() >= 0)
            takeRow(dbgAuswahl->currentRow());
    });
    setFixedSize(380, 400);
}

TfrmSuchenTeilnehmer::~TfrmSuchenTeilnehmer() = default;

void TfrmSuchenTeilnehmer::clearChoice()
{
    // -1 stands for no choice; execute returns it unchanged when the dialog is accepted.
    FAuswahlID = -1;
    lbStartnummer->clear();
    lbName->clear();
}

void TfrmSuchenTeilnehmer::takeRow(int row)
{
    QTableWidgetItem *item = dbgAuswahl->item(row, 0);
    if (!item)
        return;
    const QVariant nr = item->data(RoleStartnummer);
    // A NULL start number and a negative one both clear the choice, so the labels never keep the
    // previous participant.
    const int number = nr.isNull() ? -1 : nr.toInt();
    if (number < 0) {
        clearChoice();
        return;
    }
    FAuswahlID = number;
    lbStartnummer->setText(QStringLiteral("Start-Nr. ") + QString::number(number));
    lbName->setText(item->data(RoleName).toString());
}

void TfrmSuchenTeilnehmer::Search()
{
    // "42" or " 42 " searches start number 42; "-3" reads as a number but stays negative, so it is
    // searched as the name prefix "-3"; "Mü" searches names beginning with Mü.
    const QString text = edSuche->text().trimmed();
    bool isNumber = false;
    int number = text.toInt(&isNumber);
    if (!isNumber)
        number = -1;

    // Every search starts from a cleared choice, a hidden empty list and OK disabled, so a search
    // with no hits leaves nothing to accept.
    clearChoice();
    btnOK->setEnabled(false);
    dbgAuswahl->setVisible(false);
    dbgAuswahl->setRowCount(0);

    if (QYAuswahl)
        QYAuswahl->Close();
    QYAuswahl = std::make_unique<db::Query>(&dmData->DataBase);
    // Empty texts are stored as NULL; without IFNULL one empty squad would blank the whole entry.
    const QString select = QStringLiteral(
        "SELECT Startnummer, Name, Vorname, Riege, "
        "(IFNULL(Name,'')||', '||IFNULL(Vorname,'')||' '||IFNULL(Riege,'')) AS Eintrag "
        "FROM wettkampfdaten WHERE ");
    try {
        if (number >= 0) {
            QYAuswahl->setSQL(select + QStringLiteral("Startnummer = :Nr"));
            QYAuswahl->ParamByName(QStringLiteral("Nr")).SetAsInteger(number);
        } else {
            // The typed text is bound as a parameter, so quotes in names are harmless; "%" and
            // "_" typed by the user are letters of a name, not wildcards.
            QString prefix = text;
            // The backslash is doubled first so that the escapes added for "%" and "_" are not
            // doubled again: "a_b" becomes "a\_b" and is bound as "a\_b%".
            prefix.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            prefix.replace(QLatin1Char('%'), QLatin1String("\\%"));
            prefix.replace(QLatin1Char('_'), QLatin1String("\\_"));
            QYAuswahl->setSQL(select + QStringLiteral("Name LIKE :Name ESCAPE '\\'"));
            QYAuswahl->ParamByName(QStringLiteral("Name")).SetAsString(prefix + QLatin1Char('%'));
        }
        QYAuswahl->Open();
    } catch (const std::exception &) {
        // The typed text is only ever bound as a parameter, so just a database that cannot be
        // read fails here: the list then shows nobody, and nothing is changed or lost.
        QYAuswahl->Close();
    }

    // Empty text ends here even though its query ran: it parses as no number, so LIKE '%' would
    // list everyone, yet the list stays hidden.
    if (!QYAuswahl->Active() || QYAuswahl->RecordCount() == 0 || text.isEmpty())
        return;
    // The row count comes from the query before filling, so the row counter in the loop stays
    // within the list.
    dbgAuswahl->setRowCount(QYAuswahl->RecordCount());
    int row = 0;
    for (QYAuswahl->First(); !QYAuswahl->Eof(); QYAuswahl->Next(), ++row) {
        auto *item =
            new QTableWidgetItem(QYAuswahl->FieldByName(QStringLiteral("Eintrag")).AsString());
        const db::Field &nr = QYAuswahl->FieldByName(QStringLiteral("Startnummer"));
        item->setData(RoleStartnummer, nr.IsNull() ? QVariant() : QVariant(nr.AsInteger()));
        // The label text puts two spaces before the squad, where the list entry has one.
        item->setData(RoleName, QYAuswahl->FieldByName(QStringLiteral("Name")).AsString()
                                    + QStringLiteral(", ")
                                    + QYAuswahl->FieldByName(QStringLiteral("Vorname")).AsString()
                                    + QStringLiteral("  ")
                                    + QYAuswahl->FieldByName(QStringLiteral("Riege")).AsString());
        dbgAuswahl->setItem(row, 0, item);
    }
    QYAuswahl->First();
    dbgAuswahl->setVisible(true);
    // The first hit is preselected and taken; OK is enabled only when that hit has a start number.
    dbgAuswahl->setCurrentCell(0, 0);
    takeRow(0);
    if (FAuswahlID >= 0)
        btnOK->setEnabled(true);
}

int TfrmSuchenTeilnehmer::execute()
{
    edSuche->clear();
    clearChoice();
    btnOK->setEnabled(false);
    dbgAuswahl->setVisible(false);
    dbgAuswahl->setRowCount(0);
    edSuche->setFocus();
    // Cancel, Escape or closing the window gives -1 whatever was chosen.
    return exec() == QDialog::Accepted ? FAuswahlID : -1;
}

void TfrmSuchenTeilnehmer::done(int result)
{
    // done runs for accept and reject alike, so the last query is closed however the dialog ends.
    if (QYAuswahl)
        QYAuswahl->Close();
    QDialog::done(result);
}
