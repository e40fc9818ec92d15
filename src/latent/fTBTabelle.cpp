/*
 * A maximisable table editor for the text modules in TextModuleStore, plus the dialogs for
 * renaming an area, exporting and importing, and the store's entry points that run them. The
 * editor's combo boxes write collection, area and rating into the store's fields, refresh()
 * rebuilds the grid from the store's query QY with those filters, and the module ID of each row is
 * kept on its code cell so every action can load that module through the store. Changes go through
 * the store and are followed by refresh(), and, where collections or areas may change, by
 * reloading the store's lists and refilling the boxes first. Writes are gated by the program's
 * read-only flag and its admin password check; the file dialogs of import and export share one
 * remembered folder.
 */
#include "latent/fTBTabelle.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "latent/fTBDialogs.h"
#include "latent/fTBImportTabelle.h"
#include "latent/vlTextbausteine.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/PanelStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Item role on the text cell holding the module's mark flag; the code cell uses Qt::UserRole for
// the module's ID.
constexpr int MarkedRole = Qt::UserRole + 1;

// Shows a two-button task dialog with no common buttons and returns its result; callers go ahead
// only on ui::ResultCustom1, the yes button.
int confirm(const QString &instruction, const QString &content, const QString &yes, ui::Icon icon)
{
    ui::TaskDialogSpec request;
    request.title = ProgramName();
    request.instruction = instruction;
    request.content = content;
    request.icon = icon;
    request.commonButtons = 0;
    request.customButtons = {yes, QStringLiteral("Abbrechen")};
    return ui::Ui().taskDialog(request);
}

// Trims before parsing, so " 3 " gives 3, while "<alle>" or an empty text gives otherwise.
int asNumber(const QString &text, int otherwise)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : otherwise;
}

// Folder of the last file chosen in the import or export dialog; empty until then, when the
// documents folder is used instead.
QString folderOfNextDialog;

QString startFolder()
{
    return folderOfNextDialog.isEmpty() ? GetMyDocumentsDir() : folderOfNextDialog;
}

// A yellow star at the right end of the text cell of a marked module.
class StarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the cell normally and then, only for marked modules, the star on top of it.
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        if (!index.data(MarkedRole).toBool())
            return;
        // The star's centre is 10 in from the right edge and 10 below the top of the cell, so its
        // outer radius of 7.5 keeps it inside.
        const QPointF c(option.rect.right() - 18 + 8, option.rect.top() + 2 + 8);
        QPolygonF star;
        // Ten points alternate between radius 7.5 and 3.2 in 36-degree steps, starting straight up
        // at -90 degrees, which gives a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.2 : 7.5;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
        // The painter's state is saved and restored so the antialiasing, pen and brush do not leak
        // into later cells.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QColor(160, 120, 0));
        p->setBrush(QColor(255, 215, 0));
        p->drawPolygon(star);
        p->restore();
    }
};

} // namespace

// ---- table editor ----

TfrmTBTabelle::TfrmTBTabelle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTBTabelle"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The sample collection is looked for in the program folder; without Prog only the bare file
    // name is used.
    FMusterbausteindatei =
        (Prog ? Prog->ProgDir() : QString()) + QStringLiteral("Mustertextbausteine.vltbs");
    // The store's group label names the area column, the area label and the rename and delete
    // actions.
    const QString g = TextModuleStore->Gruppenbezeichnung;

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    lay->setMenuBar(bar);
    QMenu *mnDatei = bar->addMenu(QStringLiteral("Datei"));
    mnImport = mnDatei->addMenu(QStringLiteral("Textbausteine importieren"));
    acImportDatei =
        mnImport->addAction(QStringLiteral("Textbausteine aus Textbausteindatei importieren..."),
                            this, &TfrmTBTabelle::importDatei);
    acImport = mnImport->addAction(QStringLiteral("Textbausteine aus Tabelle einfügen..."), this,
                                   &TfrmTBTabelle::schnelleingabe);
    mnImport->addAction(QStringLiteral("Textbausteine aus anderen VLK-Programmen"), this, [] {
        ui::showTask(
            ProgramName(), QStringLiteral("Textbausteine aus anderen VLK-Programmen"),
            QStringLiteral(
                "Die Schulprogramme von VLK verwenden ein gemeinsames Format für "
                "Textbausteine.<br><br>Exportieren Sie eine Sammlung über "
                "<i>Textbausteine exportieren</i> in eine Datei \"*.vltbs\" oder \"*.tbs\" "
                "und lesen Sie diese im anderen VLK-Schulprogramm über <i>Textbausteine "
                "importieren</i> ein."),
            ui::Icon::Information);
    });
    // Importing the sample collection may add collections and areas, so the boxes are refilled
    // before the table.
    acMuster = mnImport->addAction(QStringLiteral("Mustertextbausteinsammlung importieren..."),
                                   this, [this] {
                                       TextModuleStore->ImportFile(FMusterbausteindatei);
                                       fillChoices();
                                       refresh();
                                   });
    // Created but kept hidden and left without a handler.
    QAction *download = mnImport->addAction(QStringLiteral("Download aus Internet..."));
    download->setVisible(false);
    mnDatei->addAction(QStringLiteral("Textbausteine exportieren...."), this,
                       [] { TextModuleStore->ExportFile(); });
    acDrucken = mnDatei->addAction(QStringLiteral("Textbausteinliste drucken..."), this,
                                   &TfrmTBTabelle::drucken);
    mnDatei->addSeparator();
    mnDatei->addAction(QStringLiteral("Beenden"), this, &QDialog::close);

    mnBearbeiten = bar->addMenu(QStringLiteral("Bearbeiten"));
    acNeu = mnBearbeiten->addAction(QStringLiteral("Neuen Textbaustein einfügen"), this,
                                    &TfrmTBTabelle::neu);
    acBearbeiten = mnBearbeiten->addAction(QStringLiteral("Textbaustein ändern"), this,
                                           [this] { bearbeiten(false); });
    acKopieren = mnBearbeiten->addAction(QStringLiteral("Textbaustein kopieren"), this,
                                         [this] { bearbeiten(true); });
    acLoeschen = mnBearbeiten->addAction(QStringLiteral("Textbaustein löschen"), this,
                                         [this] { loeschen(true); });
    mnBearbeiten->addSeparator();
    mnBearbeiten->addAction(QStringLiteral("Textbausteine verschieben..."), this,
                            &TfrmTBTabelle::verschieben);
    // Renaming the area picked in the box needs the admin password; the table is rebuilt
    // afterwards.
    mnBearbeiten->addAction(g + QStringLiteral(" umbenennen..."), this, [this] {
        if (!Prog->CheckPWAdmin())
            return;
        TextModuleStore->DLGBereichRename(cbBereich->currentText(), QString(), this);
        refresh();
    });

    mnLoeschen = bar->addMenu(QStringLiteral("Textbausteine löschen"));
    mnLoeschen->addAction(QStringLiteral("Komplette Textbausteinsammlung löschen"), this,
                          &TfrmTBTabelle::sammlungLoeschen);
    acBereichLoeschen = mnLoeschen->addAction(g + QStringLiteral(" löschen..."), this,
                                              &TfrmTBTabelle::bereichLoeschen);
    mnLoeschen->addAction(QStringLiteral("Alle mit gelbem Stern markierten Bausteine löschen"),
                          this, &TfrmTBTabelle::markierteLoeschen);
    // Deleting an area is offered only when a specific area is chosen; index 0 stands for all
    // areas.
    connect(mnLoeschen, &QMenu::aboutToShow, this,
            [this] { acBereichLoeschen->setEnabled(cbBereich->currentIndex() > 0); });
    QMenu *mnHilfe = bar->addMenu(QStringLiteral("Hilfe"));
    mnHilfe->addAction(QStringLiteral("Hilfe"), this, [] {
        ui::showTask(
            QStringLiteral(" Hilfe"), QStringLiteral("Textbausteine"),
            QStringLiteral("Textbausteine sind kurze Texte, die über ihr Kürzel eingefügt "
                           "werden.<br><br>Doppelklick oder Buchstabentaste: Baustein "
                           "bearbeiten<br>Ziffern 0 bis 9: nach Wertung filtern<br>Klick auf "
                           "den gelben Stern: Baustein markieren"),
            ui::Icon::Information);
    });

    auto *top = new QHBoxLayout;
    btnNeu = new QPushButton(QStringLiteral(" Neu"), this);
    btnNeu->setObjectName(QStringLiteral("btnNeu"));
    btnBearbeiten = new QPushButton(QStringLiteral(" Bearbeiten"), this);
    btnBearbeiten->setObjectName(QStringLiteral("btnBearbeiten"));
    btnKopieren = new QPushButton(QStringLiteral("Kopieren"), this);
    btnKopieren->setObjectName(QStringLiteral("btnKopieren"));
    btnKopieren->setToolTip(QStringLiteral("Textbaustein kopieren"));
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    btnLoeschen->setObjectName(QStringLiteral("btnLoeschen"));
    btnLoeschen->setToolTip(QStringLiteral("Textbaustein löschen"));
    btnMarkieren = new QPushButton(QStringLiteral("★"), this);
    btnMarkieren->setObjectName(QStringLiteral("btnMarkieren"));
    btnMarkieren->setToolTip(QStringLiteral("Textbaustein markieren"));
    btnDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
    for (QPushButton *b :
         {btnNeu, btnBearbeiten, btnKopieren, btnLoeschen, btnMarkieren, btnDrucken})
        top->addWidget(b);
    top->addStretch();
    auto *lbSammlung = new QLabel(QStringLiteral("Bausteinsammlung"), this);
    cbSammlung = new QComboBox(this);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    lbBereich = new QLabel(g, this);
    lbBereich->setObjectName(QStringLiteral("lbBereich"));
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    // The area box can be typed into, but NoInsert keeps typed text out of its list; Return and a
    // choice both rebuild the table with the box's text as filter.
    cbBereich->setEditable(true);
    cbBereich->setInsertPolicy(QComboBox::NoInsert);
    cbBereich->setMinimumWidth(160);
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + g);
    auto *lbWertung = new QLabel(QStringLiteral("Wertung"), this);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    top->addWidget(lbSammlung);
    top->addWidget(cbSammlung);
    top->addSpacing(5);
    top->addWidget(lbBereich);
    top->addWidget(cbBereich);
    top->addSpacing(5);
    top->addWidget(lbWertung);
    top->addWidget(cbTBWertung);
    lay->addLayout(top);

    sgTB = new QTableWidget(0, 3, this);
    sgTB->setObjectName(QStringLiteral("sgTB"));
    sgTB->setHorizontalHeaderLabels({QStringLiteral("Kürzel"), QStringLiteral("Text"), g});
    sgTB->verticalHeader()->hide();
    sgTB->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTB->setSelectionMode(QAbstractItemView::SingleSelection);
    // No in-place editing: changes go through the module dialog.
    sgTB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTB->setWordWrap(true);
    sgTB->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The star is drawn only in the text column.
    sgTB->setItemDelegateForColumn(1, new StarDelegate(sgTB));
    // Keys on the table are handled in eventFilter(): Delete, digits and letters.
    sgTB->installEventFilter(this);
    sgTB->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(sgTB, 1);
    sbStatus = new widgets::PanelStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->addPanel(0, Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(sbStatus);

    auto *popup = new QMenu(this);
    popup->addAction(acNeu);
    popup->addAction(acBearbeiten);
    popup->addAction(acKopieren);
    popup->addAction(acLoeschen);
    connect(sgTB, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(sgTB->viewport()->mapToGlobal(p)); });
    // A single click only records the row's module ID in FTBID.
    connect(sgTB, &QTableWidget::cellClicked, this, [this](int, int) { takeSelection(); });
    connect(sgTB, &QTableWidget::cellDoubleClicked, this, [this](int, int) { bearbeiten(false); });
    connect(btnNeu, &QPushButton::clicked, this, &TfrmTBTabelle::neu);
    connect(btnBearbeiten, &QPushButton::clicked, this, [this] { bearbeiten(false); });
    connect(btnKopieren, &QPushButton::clicked, this, [this] { bearbeiten(true); });
    // Ctrl held on release deletes without asking.
    btnLoeschen->installEventFilter(this);
    // The flag is read and reset at once, so a later click without Ctrl asks again.
    connect(btnLoeschen, &QPushButton::clicked, this, [this] {
        const bool ctrl = m_ctrlRelease;
        m_ctrlRelease = false;
        loeschen(!ctrl);
    });
    connect(btnMarkieren, &QPushButton::clicked, this, &TfrmTBTabelle::markieren);
    connect(btnDrucken, &QPushButton::clicked, this, &TfrmTBTabelle::drucken);
    connect(cbSammlung, &QComboBox::activated, this, [this](int) {
        // A non-numeric collection entry falls back to collection 1 before the store's areas are
        // reloaded for it.
        TextModuleStore->ASammlungID = asNumber(cbSammlung->currentText(), 1);
        TextModuleStore->SetFachbereiche();
        fillChoices();
        refresh();
    });
    connect(cbBereich, &QComboBox::activated, this, [this](int) { refresh(); });
    connect(cbBereich->lineEdit(), &QLineEdit::returnPressed, this, [this] { refresh(); });
    connect(cbTBWertung, &QComboBox::activated, this, [this](int) { refresh(); });
    resize(1000, 640);
}

bool TfrmTBTabelle::guarded() const
{
    // Writing is allowed only when the program is not read-only and the admin password check
    // passes.
    return !Prog->ReadOnly && Prog->CheckPWAdmin();
}

bool TfrmTBTabelle::execute()
{
    TVLTextbausteine &tb = *TextModuleStore;
    setWindowTitle(QStringLiteral("Textbausteinsammlung bearbeiten")
                   + (Prog->ReadOnly ? QStringLiteral("  (schreibgeschützt)") : QString()));
    // The sample import is shown only while its file exists in the program folder.
    acMuster->setVisible(QFileInfo::exists(FMusterbausteindatei));
    // Collections and areas are reloaded into the store before the boxes are filled from them.
    tb.SetSammlungen();
    tb.SetFachbereiche();
    fillChoices();
    refresh();
    // In read-only mode the editing buttons, actions and menus are disabled after refresh(), which
    // itself keeps them off there; marking and printing stay available.
    if (Prog->ReadOnly) {
        for (QPushButton *b : {btnNeu, btnBearbeiten, btnLoeschen, btnKopieren})
            b->setEnabled(false);
        for (QAction *a : {acNeu, acBearbeiten, acKopieren, acLoeschen, acImportDatei})
            a->setEnabled(false);
        mnLoeschen->setEnabled(false);
        mnImport->setEnabled(false);
        mnBearbeiten->setEnabled(false);
    }
    exec();
    // Returns false however the window was closed.
    return false;
}

void TfrmTBTabelle::fillChoices()
{
    TVLTextbausteine &tb = *TextModuleStore;
    FillTBChoices(cbSammlung, cbBereich);
    // A red area label signals that the table is narrowed to one area.
    lbBereich->setStyleSheet(cbBereich->currentIndex() > 0 ? QStringLiteral("color: red")
                                                           : QString());
    // A stored rating outside 0..9 shows as 0, no rating filter.
    cbTBWertung->setCurrentIndex(tb.AWertung >= 0 && tb.AWertung <= 9 ? tb.AWertung : 0);
}

void TfrmTBTabelle::refresh()
{
    TVLTextbausteine &tb = *TextModuleStore;
    // The filters are read from the boxes into the store first, so printing and the store's other
    // methods see the same selection.
    tb.ASammlungID = asNumber(cbSammlung->currentText(), 1);
    tb.AWertung = qMax(0, cbTBWertung->currentIndex());
    const QString area = cbBereich->currentText();
    // "<alle>" in the area box means no area filter.
    tb.ABereich = area == QLatin1String("<alle>") ? QString() : area;

    sgTB->setRowCount(0);
    {
        db::Query &q = tb.QY;
        // Closes QY when the block is left, also when an exception ends it early, so the grid
        // holds copies and no open query.
        struct Closing {
            db::Query &q;
            ~Closing() { q.Close(); }
        } closing{q};
        q.SQLClear();
        // The always-true first condition lets every optional filter start with AND.
        q.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine WHERE (ID IS Not Null)"));
        // A collection of 0 or less lists modules of all collections.
        if (tb.ASammlungID > 0) {
            q.SQLAdd(QStringLiteral("AND SammlungID = :Sammlung"));
            q.ParamByName(QStringLiteral("Sammlung")).SetAsInteger(tb.ASammlungID);
        }
        if (!tb.ABereich.isEmpty()) {
            q.SQLAdd(QStringLiteral("AND Fachbereich = :Fachbereich"));
            q.ParamByName(QStringLiteral("Fachbereich")).SetAsString(tb.ABereich);
        }
        if (tb.AWertung > 0) {
            q.SQLAdd(QStringLiteral("AND Wertung =:Wertung"));
            q.ParamByName(QStringLiteral("Wertung")).SetAsInteger(tb.AWertung);
        }
        q.SQLAdd(QStringLiteral("ORDER BY Fachbereich,KZ,\"Pos\""));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int row = sgTB->rowCount();
            sgTB->insertRow(row);
            const QString code = q.FieldByName(QStringLiteral("KZ")).AsString();
            const QString text = q.FieldByName(QStringLiteral("Text")).AsString();
            const int rating = q.FieldByName(QStringLiteral("Wertung")).AsInteger();
            QString areaText = q.FieldByName(QStringLiteral("Fachbereich")).AsString();
            // The area cell carries the rating after a dot, so area "Kunst" with rating 3 shows
            // "Kunst.3"; rating 0 shows the area alone.
            if (rating != 0)
                areaText += QLatin1Char('.') + QString::number(rating);
            auto *codeItem = new QTableWidgetItem(code);
            // The module ID is kept on the code cell, where takeSelection() reads it.
            codeItem->setData(Qt::UserRole, q.FieldByName(QStringLiteral("ID")).AsInteger());
            // Modules that IsTextBlock recognises show "[Textblock]" and their code instead of
            // their content.
            auto *textItem = new QTableWidgetItem(
                IsTextBlock(q.FieldByName(QStringLiteral("Format")).AsString(), text)
                    ? QStringLiteral("[Textblock]  ") + code
                    : text);
            // The mark flag from field M decides whether the delegate draws the star.
            textItem->setData(MarkedRole, q.FieldByName(QStringLiteral("M")).AsBoolean());
            auto *areaItem = new QTableWidgetItem(areaText);
            areaItem->setTextAlignment(Qt::AlignCenter);
            sgTB->setItem(row, 0, codeItem);
            sgTB->setItem(row, 1, textItem);
            sgTB->setItem(row, 2, areaItem);
        }
    }
    const int n = sgTB->rowCount();
    const bool any = n > 0;
    // Editing and deleting need rows and write access; printing needs only rows.
    for (QAction *a : {acBearbeiten, acLoeschen, acDrucken})
        a->setEnabled(any && (a == acDrucken || !Prog->ReadOnly));
    for (QPushButton *b : {btnLoeschen, btnKopieren})
        b->setEnabled(any && !Prog->ReadOnly);
    btnDrucken->setEnabled(any);
    btnMarkieren->setEnabled(any);
    sgTB->setFocus();
    // Refilling the boxes after the table keeps them in step with the store's fields just set.
    fillChoices();
    // The status line reads, for example, "5 Textbausteine     [Bausteinsammlung Nr. 2]   "
    // followed by the program name.
    sbStatus->panel(0)->setText(
        PluralText(n, QStringLiteral(" Textbaustein"), QStringLiteral(" Textbausteine"))
        + QStringLiteral("     [Bausteinsammlung Nr. ") + QString::number(tb.ASammlungID)
        + QStringLiteral("]   ") + ProgramName());
    // Code and area columns fit their contents; the text column takes the rest and rows grow to
    // the wrapped text.
    sgTB->resizeColumnToContents(0);
    sgTB->resizeColumnToContents(2);
    sgTB->resizeRowsToContents();
}

void TfrmTBTabelle::takeSelection()
{
    const int row = sgTB->currentRow();
    const QTableWidgetItem *item = row >= 0 ? sgTB->item(row, 0) : nullptr;
    // Without a current row or code cell FTBID becomes -1.
    FTBID = item ? item->data(Qt::UserRole).toInt() : -1;
}

bool TfrmTBTabelle::selectRow()
{
    takeSelection();
    // True only for a row whose stored ID is above 0.
    return FTBID > 0;
}

void TfrmTBTabelle::afterEdit(bool saved)
{
    TVLTextbausteine &tb = *TextModuleStore;
    // When the saved module's collection number is not yet in the store's list, the collections
    // are reloaded and the boxes refilled so the new number can be picked.
    if (saved && !tb.Sammlungen.contains(QString::number(tb.ABaustein.SammlungID))) {
        tb.SetSammlungen();
        fillChoices();
    }
    refresh();
}

void TfrmTBTabelle::neu()
{
    if (!guarded())
        return;
    // The selected module, if any, is loaded as a template, then code, text and ID are cleared so
    // the dialog starts a new module with the rest of its settings.
    takeSelection();
    TVLTextbausteine &tb = *TextModuleStore;
    tb.ABausteinLoadID(FTBID);
    tb.ABaustein.Code.clear();
    tb.ABaustein.Text.clear();
    tb.ABaustein.ID = -1;
    TfrmTBEditEx dlg(this);
    // The table is rebuilt only when the dialog reports a save.
    if (dlg.Execute(-1, false))
        refresh();
}

void TfrmTBTabelle::bearbeiten(bool copy)
{
    if (!selectRow() || !guarded())
        return;
    TVLTextbausteine &tb = *TextModuleStore;
    tb.ABausteinLoadID(FTBID);
    TfrmTBEditEx dlg(this);
    // Passes -99 when copying and the module's ID when editing; the table is rebuilt whether or
    // not the dialog saved.
    afterEdit(dlg.Execute(copy ? -99 : FTBID, false));
}

void TfrmTBTabelle::loeschen(bool ask)
{
    if (!selectRow() || !guarded())
        return;
    TVLTextbausteine &tb = *TextModuleStore;
    // The module is loaded only to show its code in the question; with ask false it is deleted
    // straight away.
    if (ask) {
        ui::Ui().beep();
        tb.ABausteinLoadID(FTBID);
        const int answer = confirm(
            QStringLiteral("Textbaustein löschen?"),
            QStringLiteral("Baustein <B>\"") + tb.ABaustein.Code + QStringLiteral("\"</B><BR>")
                + QStringLiteral("wird aus der Bausteinsammlung Nr. ")
                + QString::number(tb.ASammlungID) + QStringLiteral(" gelöscht."),
            QStringLiteral("Textbaustein löschen"), ui::Icon::Warning);
        // Anything but the delete button, including closing the dialog, cancels.
        if (answer != ui::ResultCustom1)
            return;
    }
    tb.DeleteBaustein(FTBID);
    refresh();
}

void TfrmTBTabelle::markieren()
{
    if (!selectRow())
        return;
    QTableWidgetItem *textItem = sgTB->item(sgTB->currentRow(), 1);
    // Toggles the mark, stores it through the store and updates the cell, then repaints so the
    // star appears or vanishes without a rebuild.
    const bool marked = !textItem->data(MarkedRole).toBool();
    TextModuleStore->BausteinMarkID(FTBID, marked);
    textItem->setData(MarkedRole, marked);
    sgTB->viewport()->update();
}

bool TfrmTBTabelle::eventFilter(QObject *watched, QEvent *event)
{
    // Only records whether Ctrl was held; the event passes on, so the button's clicked signal
    // still follows and reads the flag.
    if (watched == btnLoeschen && event->type() == QEvent::MouseButtonRelease)
        m_ctrlRelease = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier;
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString t = key->text();
        // Delete always asks before deleting the current row's module.
        if (key->key() == Qt::Key_Delete) {
            loeschen(true);
            return true;
        }
        // An ASCII digit sets the rating filter to that digit, since index equals rating: '3'
        // lists only rating 3 and '0' drops the filter. This test comes before the next one
        // because digits are printable too.
        if (t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128) {
            cbTBWertung->setCurrentIndex(t.at(0).unicode() - '0');
            refresh();
            return true;
        }
        // Any other printable, non-space character opens the current module for editing; the
        // character itself is not passed on.
        if (t.size() == 1 && t.at(0).isPrint() && !t.at(0).isSpace()) {
            bearbeiten(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTBTabelle::importDatei()
{
    if (!Prog->CheckPWAdmin())
        return;
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Textbausteindatei importieren");
    request.directory = startFolder();
    request.filter =
        QStringLiteral("Textbausteine (*.vltbs *.tbs *.db *.dbf);;VLK Textbausteindatei (*.vltbs);;"
                       "Textbausteindatei (*.tbs);;DBF-Datei (*.dbf);;SQLite-Datei (*.db);;"
                       "Alle Dateien (*)");
    const QString file = ui::Ui().openFileName(request);
    if (file.isEmpty())
        return;
    // The folder is remembered even when the chosen file then turns out not to exist.
    folderOfNextDialog = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(file))
        return;
    // ImportFile() asks for target collection and area before reading the file; the boxes are
    // refilled because new collections or areas may appear.
    TextModuleStore->ImportFile(file);
    fillChoices();
    refresh();
}

void TfrmTBTabelle::schnelleingabe()
{
    if (!Prog->CheckPWAdmin())
        return;
    // After the grid entry the store's areas are reloaded, since pasted rows may bring new ones.
    TextModuleStore->DLGImportTabelle(this);
    TextModuleStore->SetFachbereiche();
    refresh();
}

void TfrmTBTabelle::verschieben()
{
    if (!Prog->CheckPWAdmin())
        return;
    ui::TaskDialogSpec request;
    request.title = ProgramName();
    request.instruction = QStringLiteral("Textbausteine in anderen Fachbereich verschieben?");
    request.content = QStringLiteral(
        "<b>Möchten Sie alle mit einem gelben Stern markierten Bausteine einem anderen Fachbereich "
        "zuordnen?</b><br><br>Hinweis:<br>In der Textbausteintabelle können Sie beliebige Bausteine "
        "durch Klick auf den gelben Stern markieren.");
    request.icon = ui::Icon::Question;
    request.commonButtons = 0;
    request.customButtons = {QStringLiteral("Markierte Textbausteine verschieben"),
                             QStringLiteral("Abbrechen")};
    if (ui::Ui().taskDialog(request) != ui::ResultCustom1)
        return;
    const auto area =
        ui::Ui().promptText(QStringLiteral("Textbausteine in anderen Fachbereich verschieben"),
                            QStringLiteral("Neuer Fachbereich (Kürzel)"));
    // Cancelling the prompt or leaving it empty stops here.
    if (!area || area->isEmpty())
        return;
    TextModuleStore->BausteinMoveFachbereichMark(*area);
    refresh();
}

namespace {

// Shared ending of both confirmations that delete a whole collection.
const QString kKeepHint = QStringLiteral(
    "Sie können danach neue Bausteine eingeben oder über \"Datei>Textbausteine importieren\" Bausteine "
    "aus einer Textbausteindatei einlesen.<br><br>Wenn Sie die aktuelle Bausteinsammlung erhalten "
    "möchten, können Sie diese vorher über \"Datei>Textbausteine exportieren\" in eine eigene "
    "Textbausteindatei speichern.");

} // namespace

void TfrmTBTabelle::sammlungLoeschen()
{
    if (!Prog->CheckPWAdmin())
        return;
    TVLTextbausteine &tb = *TextModuleStore;
    ui::Ui().beep();
    const QString n = QString::number(tb.ASammlungID);
    const int answer = confirm(
        QStringLiteral("Alle Textbausteine wirklich löschen ?"),
        QStringLiteral("<b>Bausteinsammlung Nr. ") + n + QStringLiteral("</b><br><br>")
            + QStringLiteral(
                "<b>Durch Ausführen dieser Funktion wird die komplette Bausteinsammlung Nr. ")
            + n + QStringLiteral(" gelöscht.</b><br><br>") + kKeepHint,
        QStringLiteral("Alle Textbausteine löschen"), ui::Icon::Warning);
    if (answer != ui::ResultCustom1)
        return;
    // After the deletion the areas are reloaded and the boxes refilled, then the collection is
    // read back from the box because the deleted number may no longer be listed; a non-number
    // falls back to 1.
    tb.DeleteAll(tb.ASammlungID);
    tb.SetFachbereiche();
    fillChoices();
    tb.ASammlungID = asNumber(cbSammlung->currentText(), 1);
    refresh();
}

void TfrmTBTabelle::bereichLoeschen()
{
    if (!Prog->CheckPWAdmin())
        return;
    TVLTextbausteine &tb = *TextModuleStore;
    ui::Ui().beep();
    // Index 0 stands for all areas and leaves area empty, which turns this into deleting the whole
    // collection with its own question.
    const QString area = cbBereich->currentIndex() > 0 ? cbBereich->currentText() : QString();
    if (!area.isEmpty()) {
        if (confirm(QStringLiteral("Textbausteine der ausgewählten Gruppe löschen ?"),
                    QStringLiteral("Alle Textbausteine der Gruppe <B>\"") + area
                        + QStringLiteral("\"</B> werden gelöscht."),
                    QStringLiteral("Textbausteine löschen"), ui::Icon::Warning)
            != ui::ResultCustom1)
            return;
        // Only modules of the current collection in that area are deleted.
        tb.DeleteBausteinFachbereich(tb.ASammlungID, area);
    } else {
        if (confirm(QStringLiteral("Alle Textbausteine wirklich löschen ?"),
                    QStringLiteral("Durch Ausführen dieser Funktion wird die komplette "
                                   "Textbausteinsammlung gelöscht.<br><br>")
                        + kKeepHint,
                    QStringLiteral("Alle Textbausteine löschen"), ui::Icon::Warning)
            != ui::ResultCustom1)
            return;
        tb.DeleteAll(tb.ASammlungID);
    }
    refresh();
}

void TfrmTBTabelle::markierteLoeschen()
{
    if (!Prog->CheckPWAdmin())
        return;
    const int answer =
        confirm(QStringLiteral("Markierte Textbausteine löschen?"),
                QStringLiteral(
                    "<b>Möchten Sie alle mit einem gelben Stern markierten Bausteine löschen?</b>"
                    "<br><br>Hinweis:<br>In der Textbausteintabelle können Sie beliebige Bausteine "
                    "durch Klick auf den gelben Stern markieren."),
                QStringLiteral("Textbausteine löschen"), ui::Icon::Question);
    // The table is rebuilt only when the store reports at least one deleted module.
    if (answer == ui::ResultCustom1 && TextModuleStore->DeleteBausteinAllMark() > 0)
        refresh();
}

void TfrmTBTabelle::drucken()
{
    const QString area = cbBereich->currentText();
    // Only the area is passed here; collection and rating are those refresh() last stored.
    TextModuleStore->ABereich = area == QLatin1String("<alle>") ? QString() : area;
    TextModuleStore->PrintTBListe();
}

// ---- rename ----

TfrmBereichRename::TfrmBereichRename(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBereichRename"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *lay = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<b>") + TextModuleStore->Gruppenbezeichnung
                                 + QStringLiteral(" umbenennen</b>"),
                             this);
    title->setObjectName(QStringLiteral("lbTitel"));
    lay->addWidget(title);
    auto *form = new QFormLayout;
    cbAlt = new QComboBox(this);
    cbAlt->setObjectName(QStringLiteral("cbAlt"));
    edNeu = new QLineEdit(this);
    edNeu->setObjectName(QStringLiteral("edNeu"));
    form->addRow(QStringLiteral("Bisherige Bezeichnung"), cbAlt);
    form->addRow(QStringLiteral("Neue Bezeichnung"), edNeu);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("Ausführen"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The OK button follows every keystroke in the new name.
    connect(edNeu, &QLineEdit::textChanged, this, &TfrmBereichRename::update);
    // Choosing another old name clears the new one and moves the cursor there.
    connect(cbAlt, &QComboBox::activated, this, [this](int) {
        edNeu->clear();
        edNeu->setFocus();
        update();
    });
}

void TfrmBereichRename::update()
{
    const QString alt = cbAlt->currentText().trimmed();
    const QString neu = edNeu->text().trimmed();
    // After trimming, OK needs a real old name, a non-empty new one and a difference: " Bio "
    // against "Bio" keeps it disabled.
    btnOK->setEnabled(alt != QLatin1String("<alle>") && !neu.isEmpty() && neu != alt);
}

bool TfrmBereichRename::execute(const QString &ABezeichnungAlt)
{
    cbAlt->clear();
    cbAlt->addItems(TextModuleStore->Bereiche);
    // A name not in the store's list, such as an empty one, is put first and selected so the box
    // shows what was asked for.
    const int at = cbAlt->findText(ABezeichnungAlt);
    if (at >= 0)
        cbAlt->setCurrentIndex(at);
    else {
        cbAlt->insertItem(0, ABezeichnungAlt);
        cbAlt->setCurrentIndex(0);
    }
    // Disabled until a new name is typed.
    btnOK->setEnabled(false);
    edNeu->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    // Both names are read, trimmed, even after cancelling; callers check the result first.
    BezeichnungAlt = cbAlt->currentText().trimmed();
    BezeichnungNeu = edNeu->text().trimmed();
    return ok;
}

// ---- export ----

TfrmDLGTBExport::TfrmDLGTBExport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGTBExport"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("<b>Textbausteine exportieren</b>"), this));
    auto *explain = new QLabel(
        QStringLiteral(
            "Die ausgewählten Bausteine werden in einer Textbausteindatei gespeichert, die von den anderen "
            "VLK-Programmen eingelesen werden kann. So lassen sich Bausteinsammlungen austauschen."),
        this);
    explain->setWordWrap(true);
    lay->addWidget(explain);
    auto *group = new QGroupBox(QStringLiteral(" Bausteine auswählen "), this);
    auto *form = new QFormLayout(group);
    cbSammlung = new QComboBox(group);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    cbFachbereich = new QComboBox(group);
    cbFachbereich->setObjectName(QStringLiteral("cbFachbereich"));
    cbFachbereich->setEditable(true);
    cbWertung = new QComboBox(group);
    cbWertung->setObjectName(QStringLiteral("cbWertung"));
    // Index 0 is "<alle>" and index n is rating n, so the index is passed on as the rating level.
    cbWertung->addItem(QStringLiteral("<alle>"));
    for (int i = 1; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    cbNurMarkierte =
        new QCheckBox(QStringLiteral("  Nur markierte Bausteine (gelber Stern)"), group);
    cbNurMarkierte->setObjectName(QStringLiteral("cbNurMarkierte"));
    form->addRow(QStringLiteral("Bausteinsammlung"), cbSammlung);
    form->addRow(TextModuleStore->Gruppenbezeichnung, cbFachbereich);
    form->addRow(QStringLiteral("Wertungsstufe"), cbWertung);
    form->addRow(cbNurMarkierte);
    lay->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral(" Speichern"), this);
    save->setObjectName(QStringLiteral("btnSpeichern"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TfrmDLGTBExport::speichern);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmDLGTBExport::chosenSammlung() const
{
    // "<alle>" at index 0 gives 0, meaning all collections; a text that is not a number also gives
    // 0.
    return cbSammlung->currentIndex() <= 0 ? 0 : asNumber(cbSammlung->currentText(), 0);
}

void TfrmDLGTBExport::speichern()
{
    SammlungID = chosenSammlung();
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Textbausteindatei speichern unter...");
    // The proposed name carries the collection: 0 gives "VLK_Textbausteine.vltbs", 3 gives
    // "VLK_Textbausteine-3.vltbs".
    const QString name = SammlungID <= 0
                             ? QStringLiteral("VLK_Textbausteine.vltbs")
                             : QStringLiteral("VLK_Textbausteine-") + QString::number(SammlungID)
                                   + QStringLiteral(".vltbs");
    // A slash is inserted only when the folder does not already end with one.
    request.directory =
        startFolder() + (startFolder().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + name;
    request.defaultSuffix = QStringLiteral("tbs");
    request.filter = QStringLiteral("VLK Textbausteindatei (*.vltbs);;Textbausteindatei (*.tbs);;"
                                    "Exceldatei (*.xlsx);;CSV-Datei (*.csv);;DBF-Datei (*.dbf);;"
                                    "SQLite-Datei (*.db)");
    const QString file = ui::Ui().saveFileName(request);
    if (file.isEmpty())
        return;
    // The chosen file and its folder are kept before the dialog closes as accepted; cancelling the
    // save dialog leaves the export dialog open.
    ExportFile = file;
    folderOfNextDialog = QFileInfo(file).absolutePath();
    accept();
}

bool TfrmDLGTBExport::execute(const QString &AFachbereich)
{
    TVLTextbausteine &tb = *TextModuleStore;
    QStringList collections = tb.Sammlungen;
    // Collection 1 is always offered, even when the store lists no modules for it.
    if (!collections.contains(QStringLiteral("1")))
        collections.prepend(QStringLiteral("1"));
    cbSammlung->addItem(QStringLiteral("<alle>"));
    cbSammlung->addItems(collections);
    // The current collection is preselected; when it is not listed, "<alle>" at index 0 is.
    cbSammlung->setCurrentIndex(qMax(0, cbSammlung->findText(QString::number(tb.ASammlungID))));
    cbFachbereich->addItem(QStringLiteral("<alle>"));
    cbFachbereich->addItems(tb.Bereiche);
    // An empty or unknown area preselects "<alle>".
    cbFachbereich->setCurrentIndex(
        AFachbereich.isEmpty() ? 0 : qMax(0, cbFachbereich->findText(AFachbereich)));
    cbFachbereich->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    // Read only after acceptance; on cancel the fields stay untouched.
    SammlungID = chosenSammlung();
    Fachbereich = cbFachbereich->currentText().trimmed();
    Wertungsstufe = cbWertung->currentIndex();
    NurMarkierte = cbNurMarkierte->isChecked();
    return true;
}

// ---- import ----

TfrmDLGTBImport::TfrmDLGTBImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGTBImport"));
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("<b>Textbausteine importieren</b>"), this));
    auto *explain = new QLabel(
        QStringLiteral(
            "Alle in der ausgewählten Datei enthaltenen Bausteine werden eingelesen und in die eigene "
            "Bausteinsammlung übernommen. Vorhandene Bausteine mit gleichen Kürzeln werden aktualisiert "
            "und durch die Version aus der Datei ersetzt."),
        this);
    explain->setWordWrap(true);
    lay->addWidget(explain);
    lbDatei = new QLabel(this);
    lbDatei->setObjectName(QStringLiteral("lbDatei"));
    lay->addWidget(lbDatei);
    auto *group = new QGroupBox(QStringLiteral(" Einfügen in: "), this);
    auto *form = new QFormLayout(group);
    eBausteinsammlungID = new QLineEdit(group);
    eBausteinsammlungID->setObjectName(QStringLiteral("eBausteinsammlungID"));
    cbFachbereich = new QComboBox(group);
    cbFachbereich->setObjectName(QStringLiteral("cbFachbereich"));
    cbFachbereich->setToolTip(
        QStringLiteral("Die Bausteine werden genau dem angegebenen Fachbereich "
                       "zugeordnet, unabhängig von den Angaben in der Datei"));
    cbDeleteEigeneBausteine =
        new QCheckBox(QStringLiteral(" Alle eigenen Bausteine vorher löschen"), group);
    cbDeleteEigeneBausteine->setObjectName(QStringLiteral("cbDeleteEigeneBausteine"));
    form->addRow(QStringLiteral("Bausteinsammlung Nr."), eBausteinsammlungID);
    form->addRow(TextModuleStore->Gruppenbezeichnung, cbFachbereich);
    form->addRow(cbDeleteEigeneBausteine);
    lay->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *next = new QPushButton(QStringLiteral("Weiter"), this);
    next->setObjectName(QStringLiteral("btnWeiter"));
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmDLGTBImport::execute(const QString &AFile)
{
    TVLTextbausteine &tb = *TextModuleStore;
    lbDatei->setText(QStringLiteral("aus Datei: ") + QFileInfo(AFile).fileName());
    // Collections below 2 are proposed as 1.
    eBausteinsammlungID->setText(tb.ASammlungID < 2 ? QStringLiteral("1")
                                                    : QString::number(tb.ASammlungID));
    // Such a file keeps its own collection numbers.
    if (QFileInfo(AFile).suffix().toUpper() == QLatin1String("VLTBS"))
        eBausteinsammlungID->clear();
    // The first entry keeps the areas stored in the file; ImportFile() maps it to an empty area.
    cbFachbereich->addItem(QStringLiteral("<Angaben aus Datei übernehmen>"));
    cbFachbereich->addItems(tb.Bereiche);
    cbFachbereich->setCurrentIndex(0);
    return exec() == QDialog::Accepted;
}

// ---- the store's entry points ----

QString TVLTextbausteine::ShowTBTable(QWidget *SenderForm)
{
    // Without a sender the active window becomes parent, and the editor takes over its size and
    // position.
    QWidget *over = SenderForm ? SenderForm : QApplication::activeWindow();
    TfrmTBTabelle dlg(over);
    if (over)
        dlg.setGeometry(over->geometry());
    dlg.execute();
    // Always returns an empty string.
    return QString();
}

void TVLTextbausteine::DLGBereichRename(const QString &ABezeichnungAlt, const QString &,
                                        QWidget *ASender)
{
    TfrmBereichRename dlg(ASender);
    dlg.execute(ABezeichnungAlt);
    // The UPDATE runs only on acceptance with a non-empty new name and renames the area within the
    // current collection only.
    if (dlg.result() == QDialog::Accepted && !dlg.BezeichnungNeu.isEmpty()) {
        // Closes QY when the block is left, also on an exception.
        struct Closing {
            db::Query &q;
            ~Closing() { q.Close(); }
        } closing{QY};
        QY.SQLClear();
        QY.SQLAdd(QStringLiteral("UPDATE Textbausteine SET Fachbereich=:FachbereichNeu WHERE "
                                 "SammlungID=:SammlungID AND Fachbereich=:FachbereichAlt"));
        QY.ParamByName(QStringLiteral("FachbereichNeu")).SetAsString(dlg.BezeichnungNeu);
        QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(ASammlungID);
        QY.ParamByName(QStringLiteral("FachbereichAlt")).SetAsString(dlg.BezeichnungAlt);
        QY.ExecSQL();
    }
    // The area list is reloaded either way; ABereich becomes the new name on acceptance and empty
    // otherwise.
    SetFachbereiche();
    ABereich = dlg.result() == QDialog::Accepted ? dlg.BezeichnungNeu : QString();
}

void TVLTextbausteine::ImportFile(const QString &AFile)
{
    TfrmDLGTBImport dlg;
    if (!dlg.execute(AFile))
        return;
    // Index 0 yields an empty area, which keeps the file's own areas; an empty or non-numeric
    // collection field yields 0.
    const QString area =
        dlg.cbFachbereich->currentIndex() <= 0 ? QString() : dlg.cbFachbereich->currentText();
    ImportFileWith(AFile, asNumber(dlg.eBausteinsammlungID->text(), 0), area,
                   dlg.cbDeleteEigeneBausteine->isChecked());
}

void TVLTextbausteine::ExportFile()
{
    TfrmDLGTBExport dlg;
    // The store's area filter preselects the area; the export runs only when the dialog was
    // accepted with a file.
    if (dlg.execute(ABereich))
        ExportFileWith(dlg.ExportFile, dlg.SammlungID, dlg.Fachbereich, dlg.Wertungsstufe,
                       dlg.NurMarkierte);
}
