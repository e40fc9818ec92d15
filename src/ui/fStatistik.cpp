/*
 * Gathers the competition statistics through one shared query. Each count is a SELECT run by
 * readRows on dmData->Qy, which is reset before and closed after each use, so the reads can follow
 * each other in any order. prepare first refreshes the class and club lists and fills the class
 * combo while FFilling is set. It then fills the single figures, the three count grids and the
 * entry-fee line. Changing the combo afterwards recounts only the discipline grid, restricted to
 * the chosen class. Errors inside the combo handler are shown there; errors in prepare reach
 * execute.
 */
#include "ui/fStatistik.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TfrmStatistik *frmStatistik = nullptr;

namespace {

// First combo entry, meaning no class filter; SetDisziplinen compares the combo text with it.
const QString kAlle = QStringLiteral("<alle>");

QTableWidget *countGrid(const QString &name, const QString &caption, QWidget *parent)
{
    auto *g = new QTableWidget(0, 2, parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels({caption, QStringLiteral("Anzahl")});
    g->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    g->verticalHeader()->hide();
    // Rows are a little taller than the font; the vertical header with the row numbers is hidden.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The name column takes all spare width, while the count column stays 60 pixels wide.
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    g->setColumnWidth(1, 60);
    g->setMinimumWidth(200);
    return g;
}

// Names left, counts centred; one empty row when there is nothing to list.
void fillGrid(QTableWidget *g, const QList<QPair<QString, int>> &rows)
{
    // clearContents keeps the old row count, so setRowCount must follow. With no rows the grid
    // gets one blank row; three rows give three.
    g->clearContents();
    g->setRowCount(qMax(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        auto *name = new QTableWidgetItem(rows[r].first);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *count = new QTableWidgetItem(QString::number(rows[r].second));
        count->setTextAlignment(Qt::AlignCenter);
        g->setItem(r, 0, name);
        g->setItem(r, 1, count);
    }
}

// Runs a select on the general query and hands over its rows; the query is closed afterwards,
// also when it fails.
template <typename Read>
void readRows(const QStringList &lines, const QString &klasse, Read &&read)
{
    // All reads share dmData->Qy. Closing it and clearing its text and parameters first drops
    // whatever the previous caller left in it.
    db::Query &qy = *dmData->Qy;
    qy.Close();
    qy.SQLClear();
    qy.ClearParams();
    for (const QString &line : lines)
        qy.SQLAdd(line);
    // A null klasse means no parameter. SetDisziplinen passes QString() when "<alle>" is chosen,
    // and its SQL then has no :Wettkampfklasse either.
    if (!klasse.isNull())
        qy.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(klasse);
    // The guard is created before Open, so a throwing Open or read still closes the query while
    // the stack unwinds.
    struct Close {
        db::Query &q;
        ~Close() { q.Close(); }
    } close{qy};
    qy.Open();
    // read is called once per result row, with the query positioned on that row.
    for (qy.First(); !qy.Eof(); qy.Next())
        read(qy);
}

int countOf(const QStringList &lines)
{
    int n = 0;
    readRows(lines, QString(),
             [&n](db::Query &q) { n = q.FieldByName(QStringLiteral("Anzahl")).AsInteger(); });
    return n;
}

// Values of a column with their number of rows, most first; an empty and a missing value are
// one row.
QList<QPair<QString, int>> groupCounts(const QString &column)
{
    QList<QPair<QString, int>> rows;
    // COUNT(Startnummer) counts only rows whose Startnummer is not NULL. The column name is pasted
    // into the SQL text, so it must be a real column name. For example, clubs TSV, TSV, TSV, NULL
    // and '' give ("TSV", 3) and then ("", 2).
    readRows(
        {QStringLiteral(
             "SELECT COALESCE(%1,'') AS Wert, COUNT(Startnummer) AS Anzahl FROM wettkampfdaten")
             .arg(column),
         QStringLiteral("GROUP BY COALESCE(%1,'')").arg(column),
         QStringLiteral("ORDER BY Anzahl DESC, Wert COLLATE DE")},
        QString(), [&rows](db::Query &q) {
            rows.append({q.FieldByName(QStringLiteral("Wert")).AsString(),
                         q.FieldByName(QStringLiteral("Anzahl")).AsInteger()});
        });
    return rows;
}

// A sum of money as the currency type holds it: four decimals.
double currency(double v)
{
    // For example, 12.345678 becomes 123456.78 after scaling, 123457 after rounding, and 12.3457
    // in the end.
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

QString TfrmStatistik::MoneyText(double amount)
{
    // Uses the default locale's decimal separator and currency symbol, with one space before the
    // symbol.
    const QLocale locale;
    return locale.toString(amount, 'f', 2) + QLatin1Char(' ') + locale.currencySymbol();
}

TfrmStatistik::TfrmStatistik(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStatistik"));
    setWindowTitle(QStringLiteral(" Statistik"));
    resize(980, 560);
    setMinimumSize(820, 400);

    auto *root = new QVBoxLayout(this);
    lbBezeichnung = new QLabel(this);
    lbBezeichnung->setObjectName(QStringLiteral("lbBezeichnung"));
    QFont big = lbBezeichnung->font();
    big.setPointSize(14);
    big.setBold(true);
    lbBezeichnung->setFont(big);
    root->addWidget(lbBezeichnung);

    auto *body = new QHBoxLayout;
    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(8);
    figures->setVerticalSpacing(6);
    // Every figure label starts as a bold "0" until prepare fills it.
    const auto value = [this](const QString &name) {
        auto *l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // row is shared by single, pair and gap, and each of them advances it, so the order of the
    // calls below is the order on screen.
    int row = 0;
    // A single figure spans columns 1 to 3, the same width as a male / female pair.
    const auto single = [&](const QString &caption, QLabel *&label, const QString &name) {
        figures->addWidget(new QLabel(caption, this), row, 0);
        label = value(name);
        figures->addWidget(label, row++, 1, 1, 3);
    };
    const auto pair = [&](const QString &caption, QLabel *&m, const QString &nameM, QLabel *&w,
                          const QString &nameW) {
        figures->addWidget(new QLabel(caption, this), row, 0);
        m = value(nameM);
        w = value(nameW);
        figures->addWidget(m, row, 1);
        figures->addWidget(new QLabel(QStringLiteral("/"), this), row, 2);
        figures->addWidget(w, row++, 3);
    };
    // An empty row at least 10 pixels high separates the groups.
    const auto gap = [&] { figures->setRowMinimumHeight(row++, 10); };
    single(QStringLiteral("Teilnehmer Gesamt:"), lbTN, QStringLiteral("lbTN"));
    single(QStringLiteral(" - Männlich:"), lbTNM, QStringLiteral("lbTNM"));
    single(QStringLiteral(" - Weiblich:"), lbTNW, QStringLiteral("lbTNW"));
    gap();
    pair(QStringLiteral("Schüler M / W:"), lbSchuelerM, QStringLiteral("lbSchuelerM"), lbSchuelerW,
         QStringLiteral("lbSchuelerW"));
    pair(QStringLiteral("Jugend M / W:"), lbJugendM, QStringLiteral("lbJugendM"), lbJugendW,
         QStringLiteral("lbJugendW"));
    pair(QStringLiteral("Männer/Frauen:"), lbMen, QStringLiteral("lbMen"), lbWomen,
         QStringLiteral("lbWomen"));
    pair(QStringLiteral("Senioren M / W"), lbSenM, QStringLiteral("lbSenM"), lbSenW,
         QStringLiteral("lbSenW"));
    gap();
    single(QStringLiteral("Vereine:"), lbVereine, QStringLiteral("lbVereine"));
    single(QStringLiteral("Staffeln:"), lbStaffeln, QStringLiteral("lbStaffeln"));
    gap();
    single(QStringLiteral("Startgebühr:"), lbStartgeld, QStringLiteral("lbStartgeld"));
    lbStartgeld->setToolTip(QStringLiteral("Gesamtsumme (Summe bezahlt)"));
    // The stretch row below the last figure and the stretching column 4 keep the figures packed at
    // the top left.
    figures->setRowStretch(row, 1);
    figures->setColumnStretch(4, 1);
    auto *figureBox = new QWidget(this);
    figureBox->setLayout(figures);
    figureBox->setMinimumWidth(250);
    body->addWidget(figureBox);

    sgVereine = countGrid(QStringLiteral("sgVereine"), QStringLiteral(" Vereine"), this);
    sgWettkampfklassen =
        countGrid(QStringLiteral("sgWettkampfklassen"), QStringLiteral(" Wettkampfklassen"), this);
    sgDisziplinen =
        countGrid(QStringLiteral("sgDisziplinen"), QStringLiteral(" Disziplinen"), this);
    body->addWidget(sgVereine, 1);
    body->addWidget(sgWettkampfklassen, 1);
    auto *discBox = new QVBoxLayout;
    cbWettkampfklasse = new QComboBox(this);
    cbWettkampfklasse->setObjectName(QStringLiteral("cbWettkampfklasse"));
    cbWettkampfklasse->setToolTip(QStringLiteral(
        "Filter \"Wettkampfklasse\"\r\n\r\nnur Disziplinen der ausgewählten Wettkampfklasse auflisten."));
    discBox->addWidget(cbWettkampfklasse);
    discBox->addWidget(sgDisziplinen, 1);
    body->addLayout(discBox, 1);
    root->addLayout(body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    btnSchliessen->setDefault(true);
    bottom->addWidget(btnSchliessen);
    root->addLayout(bottom);

    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // clear and addItem in prepare fire this signal. FFilling stops the count during that fill,
    // and prepare then calls SetDisziplinen once itself.
    connect(cbWettkampfklasse, &QComboBox::currentIndexChanged, this, [this] {
        if (FFilling)
            return;
        // Errors after a later combo change are shown here, because the signal has no caller that
        // could handle them.
        try {
            SetDisziplinen();
        } catch (const std::exception &e) {
            ui::showError(QStringLiteral("Die Statistik konnte nicht gelesen werden"), e);
        }
    });
}

void TfrmStatistik::prepare()
{
    // Without a competition the heading stays empty.
    lbBezeichnung->setText(Competition ? Competition->Bezeichnung : QString());
    FFilling = true;
    // The class list is refreshed before the combo copies ClassList.
    dmData->SetWettkampfklassen();
    cbWettkampfklasse->clear();
    cbWettkampfklasse->addItem(kAlle);
    cbWettkampfklasse->addItems(*ClassList);
    // The combo always starts on "<alle>", so the first discipline count covers every class.
    cbWettkampfklasse->setCurrentIndex(0);
    FFilling = false;
    // dmData->SetVereine runs before SetFigures, which reads the size of ClubList.
    dmData->SetVereine();
    SetFigures();
    SetWettkampfklassen();
    SetVereine();
    SetDisziplinen();
    SetStartgeld();
    btnSchliessen->setFocus();
}

bool TfrmStatistik::execute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        prepare();
    } catch (const std::exception &e) {
        // The wait cursor is removed before the error message, so the message is not shown under
        // it.
        QApplication::restoreOverrideCursor();
        ui::showError(QStringLiteral("Die Statistik konnte nicht gelesen werden"), e);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return exec() == QDialog::Accepted;
}

void TfrmStatistik::SetFigures()
{
    const auto sex = [](const char *code) {
        return countOf(
            {QStringLiteral("SELECT COUNT(Startnummer) AS Anzahl FROM wettkampfdaten"),
             QStringLiteral("WHERE (Geschlecht='%1') AND (MStaffel=0)").arg(QLatin1String(code))});
    };
    const int m = sex("M");
    const int w = sex("W");
    lbTNM->setNum(m);
    lbTNW->setNum(w);
    lbTN->setNum(m + w);
    const auto band = [](QLabel *male, QLabel *female, int from, int to) {
        male->setNum(dmData->GetTeilnehmerzahlAlter(QStringLiteral("M"), from, to));
        female->setNum(dmData->GetTeilnehmerzahlAlter(QStringLiteral("W"), from, to));
    };
    // Four bands, each asked for M and W separately: eight calls to GetTeilnehmerzahlAlter in all.
    band(lbSchuelerM, lbSchuelerW, 1, 15);
    band(lbJugendM, lbJugendW, 16, 19);
    band(lbMen, lbWomen, 20, 29);
    band(lbSenM, lbSenW, 30, 150);
    // A missing club list counts as 0 clubs.
    lbVereine->setNum(int(ClubList ? ClubList->size() : 0));
    lbStaffeln->setNum(dmData->GetAnzahlStaffeln());
}

void TfrmStatistik::SetWettkampfklassen()
{
    fillGrid(sgWettkampfklassen, groupCounts(QStringLiteral("Wettkampfklasse")));
}

void TfrmStatistik::SetVereine()
{
    fillGrid(sgVereine, groupCounts(QStringLiteral("Verein")));
}

void TfrmStatistik::SetDisziplinen()
{
    // One pass over the table counts every discipline of the catalogue that has columns.
    QStringList codes;
    QStringList sums;
    const QStringList &withColumns = WettkampfdatenDisciplineCodes();
    for (int i = 0; i < DisciplineCatalog->Count(); ++i) {
        const QString code = DisciplineCatalog->Items(i).Code;
        // Catalogue codes that have no columns in the participant table are skipped, so they never
        // appear in the grid.
        if (!withColumns.contains(code))
            continue;
        // Each discipline adds one SUM over the rows where its Selected column equals 1. It is
        // named c0, c1 and so on after its place in codes, so the result column ck belongs to
        // codes[k]; two codes give "SELECT SUM(...) AS c0,SUM(...) AS c1".
        sums << QStringLiteral("SUM(\"%1\"=1) AS c%2")
                    .arg(DisciplineColumn(code, DisciplineField::Selected))
                    .arg(codes.size());
        codes << code;
    }
    QList<QPair<QString, int>> rows;
    if (!codes.isEmpty()) {
        const QString klasse = cbWettkampfklasse->currentText();
        QStringList lines = {QStringLiteral("SELECT ") + sums.join(QLatin1Char(',')),
                             QStringLiteral("FROM wettkampfdaten")};
        // Only a chosen class other than "<alle>" adds the WHERE clause, and only then is the
        // class bound.
        const bool oneClass = klasse != kAlle;
        if (oneClass)
            lines << QStringLiteral("WHERE Wettkampfklasse=:Wettkampfklasse");
        readRows(lines, oneClass ? klasse : QString(), [&](db::Query &q) {
            for (int k = 0; k < codes.size(); ++k) {
                const int n = q.FieldByName(QStringLiteral("c%1").arg(k)).AsInteger();
                // Disciplines that nobody chose are left out. The rest keep catalogue order rather
                // than being sorted by count.
                if (n > 0)
                    rows.append({DisciplineCatalog->GetBezeichnung(codes[k]), n});
            }
        });
    }
    // With no code at all, or every count 0, the grid shows one blank row.
    fillGrid(sgDisziplinen, rows);
}

void TfrmStatistik::SetStartgeld()
{
    double total = 0;
    double paid = 0;
    // into keeps its value when the query returns no row.
    const auto sum = [](const QString &where, double &into) {
        QStringList lines = {
            QStringLiteral("SELECT SUM(Startgeld) AS SUMStartgeld FROM wettkampfdaten")};
        if (!where.isEmpty())
            lines << where;
        readRows(lines, QString(), [&into](db::Query &q) {
            // The sum is rounded to four decimals before it is shown.
            into = currency(q.FieldByName(QStringLiteral("SUMStartgeld")).AsFloat());
        });
    };
    sum(QString(), total);
    // MBezahlt=1 restricts the second sum to paid entries. The label shows the total first, then
    // the paid sum in brackets.
    sum(QStringLiteral("WHERE (MBezahlt=1)"), paid);
    lbStartgeld->setText(MoneyText(total) + QStringLiteral("  (") + MoneyText(paid)
                         + QLatin1Char(')'));
}
