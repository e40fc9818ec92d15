#pragma once
// What the compiled result lists share. Each list is a report built in code on the report
// engine over the rows its print job selected into the data module's general query: the job
// fills and opens the query, sets the list's fields and runs it; the list only reads the query.
// A run reads every row once (cells, places, groups, relay members), then lays out the pages:
// the title band with the filter line, the group header and footer, one detail band per row
// with its relay member lines, and the page footer with the program's version and the page
// number. The result goes to the preview, straight to the printer, or into a PDF file.

#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace db {
class DataSet;
class Field;
} // namespace db

// One row of a compiled list as it prints.
struct TQRZeile {
    QString group;        // the rows of one group share it; a change starts a group
    QString groupCaption; // the group header's text
    bool shown = true;    // false: placed after the place limit (counted, not printed)
    QStringList cells;    // the detail row, left to right
    QString disciplines;  // the discipline line under the row (multi-event list)
    bool relay = false;   // a relay team: its member lines follow the row
    QStringList members;  // "1: " + the first member's name, up to "4: "
};
using TQRZeilen = std::vector<TQRZeile>;

class TQRListe {
public:
    explicit TQRListe(QWidget *parent = nullptr);
    virtual ~TQRListe();
    TQRListe(const TQRListe &) = delete;
    TQRListe &operator=(const TQRListe &) = delete;

    // The title band: competition (bold, left), organiser (right), subtitle (left).
    QString lbTitle1;
    QString lbName1;
    QString lbTitle2;
    // The filter band under it, printed while QRFilter is on.
    QString lbFilter;
    bool QRFilter = false;
    // The footer's left text: the program and its version.
    QString lbProgrammversion;

    // The name of the list: the PDF's title and the preview's status bar.
    virtual QString Title() const = 0;

    // The rows of the query as the list prints them. Every run counts the places afresh.
    TQRZeilen Rows(db::DataSet *Qy);
    // The whole report over the rows of the query.
    report::PreparedReport Prepare(db::DataSet *Qy);

    // What the print job calls once the query is open: the preview when the run's print choice
    // says so, else straight to the printer.
    void Execute(db::DataSet *Qy);
    // The preview window (modal), opened at the list's zoom.
    void Preview(db::DataSet *Qy);
    // Prints on the program's default printer without asking; a failure is reported.
    bool Print(db::DataSet *Qy);
    bool Print(db::DataSet *Qy, QPrinter &printer);
    // Writes the report as a PDF file with the program as creator and the list's name as title.
    bool ExportPdf(db::DataSet *Qy, const QString &fileName, QString *error = nullptr);

    virtual report::Preview::ZoomMode Zoom() const { return report::Preview::ZoomMode::PageWidth; }

    // The titles the lists with places take from the competition settings: the competition's
    // name, the organiser, and the date ("d.m.yyyy") with the place when there is one.
    void SetCompetitionTitles();

protected:
    // Called at the start of every run, before the rows are read.
    virtual void QRBeforePrint() {}
    // Turns the query's rows into printed rows (the query is open and at its first row).
    virtual void ReadRows(db::DataSet &qy, TQRZeilen &rows) = 0;
    // The report's page with its bands; the rows outlive the preparing.
    virtual report::Page Layout(const TQRZeilen &rows) const = 0;

    // Building blocks of the layouts (mm on an A4 portrait page with 10 mm margins).
    static constexpr double kWidth = 190.0;
    using CellText = std::function<QString(const TQRZeile &)>;
    static report::Page a4Page(int columns);
    // A text item computed from the row being printed.
    static report::Item cell(const TQRZeilen &rows, const QString &name, double x, double y,
                             double w, double h, const CellText &text,
                             report::HAlign align = report::HAlign::Left, double pointSize = 9,
                             bool bold = false);
    // A fixed text.
    static report::Item label(const QString &name, double x, double y, double w, double h,
                              const QString &text, report::HAlign align = report::HAlign::Left,
                              double pointSize = 9, bool bold = false);
    static report::Item line(const QString &name, double x, double y, double w);
    // The cells of the detail row, left to right: cell n shows the row's cells[n].
    struct Spalte {
        double x;
        double w;
        report::HAlign align = report::HAlign::Left;
        QString name = {};   // "lbCell" + n when empty
        bool shrink = false; // a text too wide prints in a smaller font
    };
    static void addCells(report::Band &band, const TQRZeilen &rows,
                         const std::vector<Spalte> &columns, double y, double h);
    // TitleBand1 (a page header, or the report title of a list that prints it once) with the
    // filter line when QRFilter is on.
    report::Band titleBand(report::BandKind kind) const;
    report::Band footerBand() const;
    // QRGroupKlasse with the row's group caption (and a column caption at the right) and the
    // thin footer QRKlasseFooter that ends each group.
    static report::Band groupHeader(const TQRZeilen &rows, double width,
                                    const QString &rightCaption = QString());
    static report::Band groupFooter();
    // DetailBand1: hidden for the rows after the place limit.
    static report::Band detailBand(const TQRZeilen &rows, double height);
    // QRStaffel: the four members of a relay row in italics, two columns of two.
    static report::Band relayBand(const TQRZeilen &rows, double x, double width);

    // Text of the cell "(2V)  4,50  m": the number of attempts before a value when above 1.
    static QString withAttempts(int attempts, const QString &value);
    // "1: " + N1Name up to "4: " + N4Name of the current row.
    static QStringList relayMembers(db::DataSet &qy);
    static QString placeText(int place) { return QString::number(place) + QLatin1Char('.'); }

    QWidget *m_parent;
};

// A column of the query as the lists read it; a column the selection lacks reads as empty.
class TQRSpalte {
public:
    TQRSpalte(const db::DataSet &qy, const QString &name);
    QString text() const;
    int integer() const;
    double number() const;
    bool flag() const;

private:
    db::Field *m_field;
};
