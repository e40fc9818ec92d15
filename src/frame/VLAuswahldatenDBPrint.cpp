/*
 * Shows the settings table as a print preview. prepareReport loads the built-in template, binds
 * the band "Einstellungen" to the given data set and has the report engine prepare the pages,
 * answering each variable through frxReport1GetValue. The constructor builds the toolbar, preview
 * and status bar from shared preview parts and wires the print and PDF buttons, which close the
 * dialog with accept only on success. FTable only points to the caller's data set, and the
 * variable callback reads whatever row it is on. The status bar and the page-delete action are
 * refreshed after preparing and whenever the page count changes.
 */
#include "frame/VLAuswahldatenDBPrint.h"

#include "frame/ReportOutput.h"
#include "frame/ReportValues.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Field.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Preview.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

namespace {

// The band name serves both for binding the data set and as the prefix of variables such as
// "Einstellungen.Name"; comparisons with it ignore case.
const QString kBand = QStringLiteral("Einstellungen");

} // namespace

// Without a parent, the window active at that moment becomes the dialog's parent.
TfrmVLAuswahldatenDBPrint::TfrmVLAuswahldatenDBPrint(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("frmVLAuswahldatenDBPrint"));
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(550, 300);
    resize(900, 700);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    const PreviewParts parts =
        PreviewParts::create(this, QStringLiteral("pnStatus0"), QStringLiteral("pnStatus1"));
    pnTop = parts.top;
    btPrint = parts.button(QStringLiteral("btPrint"), QStringLiteral("Drucken"),
                           QStringLiteral("Formular drucken"));
    btPDF = parts.button(QStringLiteral("btPDF"), QStringLiteral("PDF"),
                         QStringLiteral("Formular als PDF-Datei speichern"));
    btClose = parts.button(QStringLiteral("btClose"), QStringLiteral(" Schließen"),
                           QStringLiteral("Fenster schließen [ESC]"));
    btZoom100 = parts.zoom100;
    btZoomBreite = parts.zoomWidth;
    btZoomSeite = parts.zoomPage;
    parts.layOut(this, {btPrint, btPDF, btClose});
    frxPreview1 = parts.preview;
    pmPreview = parts.pageMenu;
    miDeletePage = parts.deletePage;
    connect(miDeletePage, &QAction::triggered, this, &TfrmVLAuswahldatenDBPrint::DeleteCurrentPage);
    StatusBar1 = parts.status;
    pnStatus0 = parts.panel0;
    pnStatus1 = parts.panel1;

    connect(btClose, &QToolButton::clicked, this, &QDialog::reject);
    // Both output buttons close the dialog only when printing or export reports success; a
    // cancelled or failed output leaves the preview open.
    connect(btPrint, &QToolButton::clicked, this, [this] {
        if (PrintPreparedReport(frxPreview1->report(), this, QStringLiteral("Einstellungen")))
            accept();
    });
    connect(btPDF, &QToolButton::clicked, this, [this] {
        if (SavePreparedReportAsPdf(frxPreview1->report(), this,
                                    QStringLiteral("Einstellungen.pdf"), QString(),
                                    QStringLiteral(" Druckvorschau")))
            accept();
    });
    // Page deletions and engine updates change the page count, and the status bar follows through
    // this signal.
    connect(frxPreview1, &report::Preview::pageCountChanged, this,
            &TfrmVLAuswahldatenDBPrint::UpdateStatusBar);
}

TfrmVLAuswahldatenDBPrint::~TfrmVLAuswahldatenDBPrint() = default;

// Gives an empty text when no data set is attached, when it is closed or has no rows, or when the
// column does not exist; otherwise gives the current row's value as text.
QString TfrmVLAuswahldatenDBPrint::rowValue(const QString &column) const
{
    if (!FTable || !FTable->Active() || FTable->IsEmpty())
        return QString();
    const db::Field *f = FTable->FindField(column);
    return f ? f->AsString() : QString();
}

std::optional<QString> TfrmVLAuswahldatenDBPrint::frxReport1GetValue(const QString &VarName) const
{
    // For "Einstellungen.Name", prefix is "Einstellungen" and member is "Name". For a name without
    // a dot, member is empty and only the plain-name branches below apply.
    const QString prefix = VarName.section(QLatin1Char('.'), 0, 0);
    const QString member = VarName.section(QLatin1Char('.'), 1);
    try {
        if (VarName.contains(QLatin1Char('.'))) {
            // A dotted name with another prefix, or with no readable row, yields an empty text
            // rather than nullopt, so the engine never answers dotted names itself.
            if (prefix.compare(kBand, Qt::CaseInsensitive) != 0 || !FTable || !FTable->Active()
                || FTable->IsEmpty())
                return QString();
            if (member.compare(QLatin1String("Kategorie"), Qt::CaseInsensitive) == 0
                || member.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                return rowValue(member);
            // Any member other than Kategorie, Name and Bezeichnung prints empty.
            if (member.compare(QLatin1String("Bezeichnung"), Qt::CaseInsensitive) != 0)
                return QString();
            // The value in the column its type names; a NULL type reads as 0, the text.
            const db::Field *typ = FTable->FindField(QStringLiteral("TYP"));
            // Example: TYP 2 prints "X" when VB is true and nothing otherwise. TYP 4 prints VDT
            // only when its date is not zero. TYP 6 always prints "X". TYP 5, or any other
            // unlisted value, falls to the default and prints the Bezeichnung column itself.
            switch (typ ? typ->AsInteger() : 0) {
            case 0: return rowValue(QStringLiteral("VS"));
            case 1: return rowValue(QStringLiteral("VI"));
            case 2: {
                const db::Field *vb = FTable->FindField(QStringLiteral("VB"));
                return vb && vb->AsBoolean() ? QStringLiteral("X") : QString();
            }
            case 3: return rowValue(QStringLiteral("VF"));
            case 4: {
                const db::Field *vdt = FTable->FindField(QStringLiteral("VDT"));
                return vdt && vdt->AsDateTime() != 0 ? vdt->AsString() : QString();
            }
            case 6: return QStringLiteral("X");
            default: return rowValue(QStringLiteral("Bezeichnung"));
            }
        }
        // Program-wide names are tried first, so they win over the names checked below.
        if (const std::optional<QString> v = ProgramReportValue(VarName))
            return *v;
        // Only the file name of the program's file is printed, without its folder; without Prog
        // the field is empty.
        if (VarName.compare(QLatin1String("Datenbank"), Qt::CaseInsensitive) == 0
            || VarName.compare(QLatin1String("Datei"), Qt::CaseInsensitive) == 0)
            return Prog ? QFileInfo(Prog->AFileName()).fileName() : QString();
        if (VarName.compare(QLatin1String("Titel"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Einstellungen ") + (ProgramName());
    } catch (const std::exception &) {
        // a value that cannot be read prints as an empty field; the report goes on
        return QString();
    }
    // the page numbers are the engine's; any other name prints empty
    return std::nullopt;
}

// Resets the title and FFormular, loads the template anew and rebuilds the data source, so a
// repeated call starts from scratch.
void TfrmVLAuswahldatenDBPrint::prepareReport(db::DataSet *ADataSet)
{
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    FFormular.clear();
    FTable = ADataSet;
    frxReport1 = report::Document::fromResource(QString::fromLatin1(SettingsPrintTemplate));
    AMasterData = report::Engine::boundBand(frxReport1, {kBand});
    // A data source is created only when the template has the bound band and a data set was given;
    // otherwise the engine prepares with a null source.
    frxDBDataset1 =
        AMasterData && FTable ? std::make_unique<report::DataSetSource>(FTable) : nullptr;
    // Puts the data set on its first row before the engine reads it.
    if (FTable && FTable->Active())
        FTable->First();
    report::PrepareOptions options;
    options.dataBandNames = QStringList{kBand};
    {
        WaitCursor wait;
        // The callback captures this, so each variable is answered from the row FTable is on at
        // that moment; the wait cursor lasts only for the preparation.
        frxPreview1->setReport(report::Engine::prepare(
            frxReport1, frxDBDataset1.get(),
            [this](const QString &name) { return frxReport1GetValue(name); }, options));
    }
    UpdateStatusBar();
}

bool TfrmVLAuswahldatenDBPrint::execute(db::DataSet *ADataSet)
{
    prepareReport(ADataSet);
    exec();
    return false;
}

void TfrmVLAuswahldatenDBPrint::UpdateStatusBar()
{
    // Deleting is offered only while at least two pages exist, the same guard DeleteCurrentPage
    // applies, so the last page cannot be removed.
    miDeletePage->setEnabled(frxPreview1->pageCount() > 1);
    pnStatus0->clear();
    // A closed or missing data set counts as 0 rows and shows "0 Einträge".
    const int rows = FTable && FTable->Active() ? FTable->RecordCount() : 0;
    pnStatus1->setText(QStringLiteral("%1 Einträge").arg(rows));
}

bool TfrmVLAuswahldatenDBPrint::DeleteCurrentPage()
{
    // Refuses when one page is left or the preview cannot delete; the status bar is refreshed only
    // after an actual deletion.
    if (frxPreview1->pageCount() <= 1 || !frxPreview1->deleteCurrentPage())
        return false;
    UpdateStatusBar();
    return true;
}

void TfrmVLAuswahldatenDBPrint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus moves to the preview after the base show handling, so keyboard input goes there rather
    // than to the toolbar buttons.
    frxPreview1->setFocus();
}
