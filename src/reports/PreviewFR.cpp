/*
 * Builds the print-preview dialog, fills it from a report template and a set of rows, and passes
 * the prepared pages on to printing, PDF export or the designer. The constructor wires the
 * generated toolbar, preview, page menu and status bar to the dialog's commands. prepareReport and
 * prepareRows choose the row source and hand over to prepareWith, which loads the template, binds
 * the participant band and prepares the pages through a variable callback that reads FRow. execute
 * and executePrepared then show the dialog maximised and modal. UpdateStatusBar runs after every
 * change to the pages, and executeEdit works on its own, opening the designer with real
 * participants as sample rows.
 */
#include "reports/PreviewFR.h"

#include "frame/ReportOutput.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Designer.h"
#include "platform/report/Preview.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/FREditTextfeld.h"
#include "reports/PrintState.h"
#include "reports/ReportVariables.h"
#include "storage/Data.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

// The shared instance that the print jobs hand to widgets::runModal; it starts null.
TfrmPreviewFR *frmPreviewFR = nullptr;

namespace {
// How many participants the designer's preview prints: enough to show how rows repeat and a
// page breaks, few enough to open at once.
constexpr int kDesignerPreviewRows = 40;

const char *const kEditHint =
    "Formular-Texte bearbeiten\r\n\r\nWenn dieser Schalter eingedrückt ist, \r\nkönnen Sie Texte "
    "direkt in der Druckvorschau anklicken und ändern.\r\n\r\nDiese Änderung gilt nur für den "
    "nachfolgenden Druck\r\nund wird nicht gespeichert.";
} // namespace

// Without a parent, the active window becomes the parent, and EditText centres its dialog on that
// parentWidget().
TfrmPreviewFR::TfrmPreviewFR(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("frmPreviewFR"));
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(550, 300);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    // PreviewParts creates the toolbar, preview, page menu and status bar with its two panels,
    // named as given; the fields below only keep pointers to them.
    const PreviewParts parts =
        PreviewParts::create(this, QStringLiteral("pnSeite"), QStringLiteral("pnFormular"));
    pnTop = parts.top;
    btnSchliessen = parts.button(QStringLiteral("btnSchliessen"), QStringLiteral("Schließen"),
                                 QStringLiteral("Fenster schließen [ESC]"));
    btnDrucken = parts.button(QStringLiteral("btnDrucken"), QStringLiteral("Drucken"),
                              QStringLiteral("Formular drucken"));
    btnPDF = parts.button(QStringLiteral("btnPDF"), QStringLiteral("PDF"),
                          QStringLiteral("Formular als PDF-Datei speichern"));
    // The hint is written with CRLF breaks and converted to plain LF before it becomes the
    // button's hint text.
    btnEdit = parts.button(
        QStringLiteral("btnEdit"), QStringLiteral("\u270E"),
        QString::fromUtf8(kEditHint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Checkable so that toggled reports both the down and the up state to editToggled.
    btnEdit->setCheckable(true);
    btnZoom100 = parts.zoom100;
    btnZoomBreite = parts.zoomWidth;
    btnZoomSeite = parts.zoomPage;
    parts.layOut(this, {btnSchliessen, btnDrucken, btnPDF}, btnEdit);

    frxPreview1 = parts.preview;
    // The preview asks this callback whenever a text is clicked for editing; a true result
    // together with the new string replaces that text in the prepared pages.
    frxPreview1->setTextEditor(
        [this](const report::PreparedItem &item, QString *text) { return EditText(item, text); });
    pmPreview = parts.pageMenu;
    miDeletePage = parts.deletePage;
    // The page menu's delete entry goes through the same page-count guard as any other caller.
    connect(miDeletePage, &QAction::triggered, this, &TfrmPreviewFR::DeleteCurrentPage);
    StatusBar1 = parts.status;
    pnSeite = parts.panel0;
    pnSeite->setText(QStringLiteral("Seite"));
    pnFormular = parts.panel1;
    pnFormular->setText(QStringLiteral("Formular"));

    connect(btnSchliessen, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnDrucken, &QToolButton::clicked, this, &TfrmPreviewFR::Drucken);
    connect(btnPDF, &QToolButton::clicked, this, &TfrmPreviewFR::PDF);
    connect(btnEdit, &QToolButton::toggled, this, &TfrmPreviewFR::editToggled);
}

TfrmPreviewFR::~TfrmPreviewFR() = default;

// FRow is null after showPrepared or when no rows were given, so ReportVariables has to cope
// without a row; nullopt means the name is left to the engine.
std::optional<QString> TfrmPreviewFR::frxReport1GetValue(const QString &VarName)
{
    return ReportVariables(VarName, FRow.get());
}

// The adapter stays in frxDBDataset1 until the next prepare, and replacing it destroys the
// previous one. Even with a null ADataSet an adapter is made, so prepareWith then builds a
// SourceRow over it instead of a DataSetRow.
bool TfrmPreviewFR::prepareReport(const QString &aFileName, const QString &AResName,
                                  db::DataSet *ADataSet)
{
    frxDBDataset1 = std::make_unique<report::DataSetSource>(ADataSet);
    return prepareWith(aFileName, AResName, ADataSet, frxDBDataset1.get());
}

// The caller owns rows and must keep them alive while the pages are prepared; the owned adapter
// from an earlier prepareReport is dropped.
bool TfrmPreviewFR::prepareRows(const QString &aFileName, const QString &AResName,
                                report::DataSource *rows)
{
    frxDBDataset1.reset();
    return prepareWith(aFileName, AResName, nullptr, rows);
}

// FRow is set before Engine::prepare runs because the variable callback reads it for every row.
bool TfrmPreviewFR::prepareWith(const QString &aFileName, const QString &AResName,
                                db::DataSet *table, report::DataSource *rows)
{
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    FFormular = aFileName;
    FTable = table;
    AMasterData = nullptr;
    // The variables read the row being printed: the data set's own current row (its fields
    // know their types), or the row a code-built source is at.
    if (table)
        FRow = std::make_unique<db::DataSetRow>(*table);
    else if (rows)
        FRow = std::make_unique<report::SourceRow>(*rows);
    else
        FRow.reset();

    // An existing file takes precedence over the built-in name. When neither is available the
    // function returns false before touching the preview, so the previously prepared pages stay in
    // it.
    if (!aFileName.isEmpty() && QFileInfo(aFileName).isFile()) {
        frxReport1 = report::Document::load(aFileName);
    } else {
        if (AResName.isEmpty())
            return false;
        frxReport1 = report::Document::fromResource(AResName);
    }

    // The participant band: an object of that name must be a master-data band (boundBand throws
    // otherwise); the engine binds it to the rows.
    AMasterData = report::Engine::boundBand(frxReport1, {QStringLiteral("Teilnehmer")});
    // Only a template with a "Teilnehmer" master-data band counts as a list of participants.
    FormularArt = AMasterData ? faSchuelerliste : faFormular;

    // Shown or hidden per print run according to PrintState; a template without this group header
    // is left as it is.
    if (report::Band *h = frxReport1.findBand(QStringLiteral("HeaderWettkampfklasse"));
        h && h->kind == report::BandKind::GroupHeader) {
        h->visible = PrintState.ShowClassHeader;
        ui::Ui().beep();
    }

    {
        WaitCursor wait;
        // With rows to walk, what a row's variables share is worked out once per row.
        ReportRowValues values;
        frxPreview1->setReport(
            report::Engine::prepare(frxReport1, rows, [this, rows, &values](const QString &name) {
                if (!rows)
                    return frxReport1GetValue(name);
                values.setRow(rows->currentRow());
                return ReportVariables(name, FRow.get(), &values);
            }));
    }
    // The new pages change the page count and the state of the delete entry.
    UpdateStatusBar();
    return true;
}

void TfrmPreviewFR::execute(const QString &Title, const QString &aFileName, const QString &AResName,
                            db::DataSet *ADataSet)
{
    Q_UNUSED(Title); // the caption is always the same
    if (!prepareReport(aFileName, AResName, ADataSet))
        return;
    // A false prepare means there is nothing to show, so no window opens.
    showMaximisedModal();
}

// Clears every trace of an earlier template so that variables, band and kind refer to nothing. The
// title stands in FFormular, so the status bar shows its file-name part.
void TfrmPreviewFR::showPrepared(report::PreparedReport pages, const QString &Title,
                                 report::Preview::ZoomMode zoom)
{
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    FFormular = Title;
    FTitle = Title;
    FTable = nullptr;
    FRow.reset();
    AMasterData = nullptr;
    FormularArt = faFormular;
    frxPreview1->setReport(std::move(pages));
    frxPreview1->setZoomMode(zoom);
    UpdateStatusBar();
}

void TfrmPreviewFR::executePrepared(report::PreparedReport pages, const QString &Title,
                                    report::Preview::ZoomMode zoom)
{
    showPrepared(std::move(pages), Title, zoom);
    showMaximisedModal();
}

void TfrmPreviewFR::showMaximisedModal()
{
    // Maximised where a window manager does it, and the screen's free area where none does:
    // the pages need the room.
    widgets::fillAvailableArea(this);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Blocks until the dialog is closed by Close, a print or a PDF.
    exec();
}

void TfrmPreviewFR::UpdateStatusBar()
{
    // Deleting is offered only with at least two pages, so the last page cannot be removed. The
    // panel texts are skipped while the status bar is hidden.
    const int pages = frxPreview1->pageCount();
    miDeletePage->setEnabled(pages > 1);
    if (StatusBar1->isHidden())
        return;
    pnSeite->setText(QLatin1Char(' ')
                     + PluralText(pages, QStringLiteral(" Seite"), QStringLiteral(" Seiten")));
    // For example, "C:/Vorlagen/Liste.fr3" shows as "Formular:  Liste.fr3".
    pnFormular->setText(QStringLiteral("Formular:  ") + QFileInfo(FFormular).fileName());
}

void TfrmPreviewFR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the pages rather than to a toolbar button.
    frxPreview1->setFocus();
}

void TfrmPreviewFR::editToggled(bool down)
{
    // The mode follows the button in both directions, but the notice appears only when it is
    // switched on.
    frxPreview1->setEditMode(down);
    if (!down)
        return;
    ui::showTask(
        QStringLiteral("Druckvorschau"), QStringLiteral("Ausdruck anpassen"),
        QStringLiteral(
            "<b>Der Bearbeitungsmodus wurde aktiviert.</b><br><br>Sie können jetzt kleine "
            "Änderungen am Ausdruckergebnis vornehmen, indem Sie direkt in der Druckvorschau "
            "Texte anklicken und ändern.<br><br>Diese Änderung gilt nur für den nachfolgenden "
            "Druck und wird nicht gespeichert."),
        ui::Icon::Information);
}

// The item's name with "Memo" shortened to "M" titles the dialog, so "Memo12" becomes "M12". Line
// breaks are removed so the text is edited as one line. On cancel, *text is left untouched.
bool TfrmPreviewFR::EditText(const report::PreparedItem &item, QString *text)
{
    TfrmFREditTextfeld dlg(this);
    dlg.setTitle(QStringLiteral("Textfeld:  ")
                 + QString(item.name).replace(QStringLiteral("Memo"), QStringLiteral("M")));
    QString oneLine = item.text;
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    dlg.eMemo->setPlainText(oneLine);
    // Centred on the window that opened the preview (the main window), as the other small
    // dialogs are; on the preview itself when it stands alone.
    if (!dlg.execute(parentWidget()))
        return false;
    *text = dlg.eMemo->toPlainText();
    return true;
}

bool TfrmPreviewFR::DeleteCurrentPage()
{
    // A refused delete leaves the pages and the status bar as they were.
    if (frxPreview1->pageCount() <= 1 || !frxPreview1->deleteCurrentPage())
        return false;
    UpdateStatusBar();
    return true;
}

bool TfrmPreviewFR::Drucken()
{
    // The print job is named after the template's base name, so "Liste.fr3" becomes "Liste". Only
    // a completed print closes the dialog.
    if (!PrintPreparedReport(frxPreview1->report(), this, QFileInfo(FFormular).completeBaseName()))
        return false;
    accept();
    return true;
}

bool TfrmPreviewFR::PDF()
{
    // FTitle is empty for templates. A cancelled or failed export keeps the preview open.
    if (!SavePreparedReportAsPdf(frxPreview1->report(), this, QStringLiteral("Formular.pdf"),
                                 FTitle, QStringLiteral(" Druckvorschau")))
        return false;
    accept();
    return true;
}

void TfrmPreviewFR::executeEdit(const QString &aFileName)
{
    // FFormular is set even when the file is missing and nothing opens.
    FFormular = aFileName;
    if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile())
        return;
    report::Designer frxDesigner1(QApplication::activeWindow());
    frxDesigner1.setTemplateDir(Prog->TemplateDir());
    frxDesigner1.setOpenDir(QFileInfo(aFileName).absolutePath());
    frxDesigner1.setVariableNames(VariableNames);
    // The designer's preview shows what the template will print: the competition's settings,
    // the run's print choices and the first participants of the open competition.
    std::shared_ptr<report::DataSource> rows;
    std::unique_ptr<db::Query> participants;
    // With no open database there are no participants, and the designer uses its sample rows.
    if (dmData && dmData->DataBase.isOpen()) {
        participants = std::make_unique<db::Query>(&dmData->DataBase);
        participants->setSQL(
            QStringLiteral("SELECT * FROM wettkampfdaten ORDER BY Startnummer LIMIT %1")
                .arg(kDesignerPreviewRows));
        try {
            participants->Open();
        } catch (const std::exception &) {
            // The preview then shows sample rows; designing the template does not need them.
            participants->Close();
        }
        // A competition without participants previews with sample rows as well.
        if (participants->Active() && participants->RecordCount() > 0)
            rows = std::make_shared<report::DataSetSource>(participants.get());
        else
            participants.reset();
    }
    // The variables read the participants' current row only when real rows exist, and a null row
    // otherwise.
    std::unique_ptr<db::Row> row;
    if (participants)
        row = std::make_unique<db::DataSetRow>(*participants);
    // The callback captures row by reference; row and participants live until exec below returns.
    frxDesigner1.setSampleData(
        rows, [&row](const QString &name) { return ReportVariables(name, row.get()); });
    // A template the designer cannot open shows no designer.
    if (!frxDesigner1.openFile(aFileName))
        return;
    frxDesigner1.exec();
}
