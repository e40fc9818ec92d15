#pragma once
// The results view: the current ranking of one discipline or of the points total, for all
// participants or one competition class, with places. It stays open while results come in, F5
// reads the ranking anew, and the table can be saved as an Excel workbook. It changes no data.

#include <QDialog>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;

class TfrmRangliste : public QDialog {
    Q_OBJECT
public:
    enum Column { ColPlatz = 0, ColName, ColVerein, ColStartNr, ColWert, ColCount };
    // What a cell holds for the Excel export beside its text: the place, the start number or
    // the ranking value as a number.
    static constexpr int NumberRole = Qt::UserRole + 1;

    explicit TfrmRangliste(QWidget *parent = nullptr);

    // Fills the lists and the grid, shows the window modally; true when closed with
    // " Schließen".
    bool execute();
    // What execute does before the window is shown.
    void prepare();

    // Reads the ranking of the chosen discipline and class into the grid.
    void FillGrid();
    // Font, zoom, row heights and column widths.
    void AdjustLook();
    // Asks for a file and saves the grid in it; failures are reported.
    void SaveExcel();
    // Writes the grid as one sheet into fileName. Throws platform::Error (German); an existing
    // file stays as it was then.
    void WriteExcel(const QString &fileName) const;

    QFrame *pnTop = nullptr;
    QLabel *lbTitel = nullptr;
    QLabel *lbTitel2 = nullptr;
    QTableWidget *sg = nullptr;
    QComboBox *cbDisziplin = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QLabel *lbZoom = nullptr;
    QSlider *tbZoom = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnSchliessen = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choiceChanged();

    // What the value column of the grid holds now.
    enum class Kind { Points, Time, Distance };
    Kind FKind = Kind::Points;
    QString FCode;
    // The folder the save dialog starts in; the folder of the last file saved.
    QString FExportDir;
    bool FFilling = false;
};

extern TfrmRangliste *frmRangliste;

// The number format under which Excel shows a time of the discipline (in days) as the results
// view does: hours or minutes only where the time reaches them, the fraction digits of the
// timing, the unit behind.
QString ExcelTimeFormat(const QString &code, double days);
// The time as the results view shows it (the time of day, cut to its shown digits), in days.
double ShownTime(const QString &code, double days);
