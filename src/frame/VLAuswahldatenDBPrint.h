#pragma once
// The print preview of the settings table: the rows of a data set (the settings store's query)
// on the template built into the program, grouped by category, with printing and PDF export.

#include "platform/report/Document.h"
#include "platform/report/Engine.h"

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
}
namespace report {
class DataSetSource;
class Preview;
} // namespace report

class TfrmVLAuswahldatenDBPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLAuswahldatenDBPrint(QWidget *parent = nullptr);
    ~TfrmVLAuswahldatenDBPrint() override;

    // Previews the rows of ADataSet; returns when the window closes, always false. Errors of
    // loading and preparing the template (ReportError) reach the caller.
    bool execute(db::DataSet *ADataSet);
    // Everything execute does before the window is shown.
    void prepareReport(db::DataSet *ADataSet);

    // The report's question for a variable: the program's names, "Titel", "Datenbank"/"Datei"
    // and "Einstellungen.<column>" of the row being printed (an unknown column, or a value that
    // cannot be read, is an empty text); nullopt leaves any other name to the engine, which
    // knows the page numbers and prints nothing for the rest.
    std::optional<QString> frxReport1GetValue(const QString &VarName) const;

    void UpdateStatusBar();
    bool DeleteCurrentPage();

    QString FFormular;
    db::DataSet *FTable = nullptr;
    const report::Band *AMasterData = nullptr;
    bool mEnableEdit = false;

    report::Document frxReport1;
    std::unique_ptr<report::DataSetSource> frxDBDataset1;
    report::Preview *frxPreview1 = nullptr;
    QWidget *pnTop = nullptr;
    QToolButton *btPrint = nullptr;
    QToolButton *btPDF = nullptr;
    QToolButton *btClose = nullptr;
    QToolButton *btZoom100 = nullptr;
    QToolButton *btZoomBreite = nullptr;
    QToolButton *btZoomSeite = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *pnStatus0 = nullptr;
    QLabel *pnStatus1 = nullptr;
    QMenu *pmPreview = nullptr;
    QAction *miDeletePage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString rowValue(const QString &column) const;
};

// The name of the built-in template of this print.
inline constexpr char SettingsPrintTemplate[] = "FR3_Einstellungen";
