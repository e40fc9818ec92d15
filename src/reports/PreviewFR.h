#pragma once
// The report window: loads a template (file or built-in), binds the rows to its participant band,
// prepares the report and shows it for printing, PDF export, zooming, deleting pages and
// changing single texts for this one print. It also opens a template in the designer.

#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"
#include "reports/ReportVariables.h"

#include <QDialog>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

namespace db {
class DataSet;
class Row;
} // namespace db
namespace report {
class DataSetSource;
class Preview;
} // namespace report

// The kind of report shown.
enum TFormularArt {
    faFormular = 0,      // template without a participant band; nothing is bound
    faSchuelerliste = 1, // master-data band "Teilnehmer" bound to the caller's rows
    faDokumente = 2,     // never set by the program
};

class TfrmPreviewFR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreviewFR(QWidget *parent = nullptr);
    ~TfrmPreviewFR() override;

    // Shows the report of the template file aFileName, or of the built-in template AResName when
    // the file does not exist (nothing at all when AResName is empty too), with the rows of
    // ADataSet (may be null); returns when the window closes. Title is not shown. Errors of
    // loading and preparing (ReportError) reach the caller.
    void execute(const QString &Title, const QString &aFileName, const QString &AResName,
                 db::DataSet *ADataSet);
    // Shows pages prepared elsewhere (the compiled result lists), named Title in the status bar
    // and in a PDF, at the given zoom; returns when the window closes.
    void executePrepared(report::PreparedReport pages, const QString &Title,
                         report::Preview::ZoomMode zoom);
    // Everything executePrepared does before the window is shown.
    void showPrepared(report::PreparedReport pages, const QString &Title,
                      report::Preview::ZoomMode zoom);
    // Opens the template file in the designer, modally; does nothing when the file is missing.
    void executeEdit(const QString &aFileName);

    // Everything execute does before the window is shown (tests use it to look at the window
    // without the modal loop). False when there is nothing to show.
    bool prepareReport(const QString &aFileName, const QString &AResName, db::DataSet *ADataSet);
    // The same with rows that do not come from the database (code-built lists); FTable stays
    // empty.
    bool prepareRows(const QString &aFileName, const QString &AResName, report::DataSource *rows);

    // The report engine's question for a variable's value; nullopt leaves it to the engine.
    std::optional<QString> frxReport1GetValue(const QString &VarName);

    // Updates the page count and template name in the status bar and the page menu.
    void UpdateStatusBar();

    // Commands of the window; each answers whether it printed, exported or deleted.
    bool Drucken();
    bool PDF();
    bool DeleteCurrentPage();

    // The text dialog for a text of the prepared report (a Ctrl+click, or any click while the
    // editing toggle is down): true and the new text when confirmed.
    bool EditText(const report::PreparedItem &item, QString *text);

    TFormularArt FormularArt = faFormular;
    QString FFormular;
    // The title a PDF export carries (the compiled lists' names); empty for templates.
    QString FTitle;
    db::DataSet *FTable = nullptr;
    // The adapter through which the report walks FTable's rows.
    std::unique_ptr<report::DataSetSource> frxDBDataset1;
    const report::Band *AMasterData = nullptr;
    // The row the report variables read (FTable's current row, or the rows' current one).
    std::unique_ptr<db::Row> FRow;
    // The report variable names offered in the designer.
    QStringList VariableNames = ReportVariableNames();

    report::Document frxReport1;
    report::Preview *frxPreview1 = nullptr;
    QWidget *pnTop = nullptr;
    QToolButton *btnSchliessen = nullptr;
    QToolButton *btnDrucken = nullptr;
    QToolButton *btnPDF = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnZoom100 = nullptr;
    QToolButton *btnZoomBreite = nullptr;
    QToolButton *btnZoomSeite = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *pnSeite = nullptr;
    QLabel *pnFormular = nullptr;
    QMenu *pmPreview = nullptr;
    QAction *miDeletePage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool prepareWith(const QString &aFileName, const QString &AResName, db::DataSet *table,
                     report::DataSource *rows);
    void editToggled(bool down);
    void showMaximisedModal();
};

extern TfrmPreviewFR *frmPreviewFR;
