/*
 * Shows the current ranking of one discipline or of the points total, read from the wettkampfdaten
 * table. prepare fills both filter lists while FFilling is set, so their change signals do not
 * each start a read, and then calls FillGrid and AdjustLook once. Each later filter change runs
 * both again, while F5 runs only FillGrid. FillGrid stores the raw place, start number and value
 * of each cell under NumberRole, and records in FKind and FCode what the value column holds.
 * WriteExcel relies on both, so the export follows the last successful fill rather than the
 * current text of the lists.
 */
#include "ui/fRangliste.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/DateTime.h"
#include "platform/ui/UiServices.h"
#include "platform/xlsx/Workbook.h"
#include "reports/SharedPlaces.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TfrmRangliste *frmRangliste = nullptr;

namespace {

// Shown as the first class entry and also compared in FillGrid: choosing it means no class filter.
// A class named exactly like it would be read the same way.
const QString kAlle = QStringLiteral("<alle>");
// First discipline entry. FillGrid compares it to pick the SUMPunkte column instead of a
// discipline column.
const QString kGesamt = QStringLiteral("Gesamtpunktzahl");

// Cells are enabled and selectable but lack ItemIsEditable, so the grid stays read-only even apart
// from its edit triggers.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The digits behind the comma that a time of the discipline shows.
int fractionDigits(const QString &mask)
{
    // Masks without "zx" show whole seconds. Otherwise a set EMessung gives 2 digits and anything
    // else gives 1, including when there is no Competition.
    if (!mask.contains(QLatin1String("zx")))
        return 0;
    return Competition && Competition->EMessung ? 2 : 1;
}

// The display mask that a time actually uses: one that is too short for it grows by the
// minutes or hours it reaches, as the time text does.
QString effectiveMask(const QString &mask, double days)
{
    // Example: the mask "ss,zx" with a time whose minutes part is 1 and hours part is 0 keeps the
    // tail ",zx" and becomes "n:ss,zx". The tail includes the comma itself.
    const timeentry::TimeParts p = timeentry::decodeTime(days);
    const int comma = mask.indexOf(QLatin1Char(','));
    const QString tail = comma >= 0 ? mask.mid(comma) : QString();
    const bool hasHours = mask.contains(QLatin1Char('h'), Qt::CaseInsensitive);
    const bool hasMinutes = mask.contains(QLatin1Char('n'), Qt::CaseInsensitive);
    if (!hasHours && p.hours > 0)
        return QStringLiteral("h:nn:ss") + tail;
    if (!hasMinutes && !hasHours && p.minutes > 0)
        return QStringLiteral("n:ss") + tail;
    return mask;
}

} // namespace

double ShownTime(const QString &code, double days)
{
    // Only the part of the day is used, so whole days in the value are dropped.
    const double fraction = std::fabs(days - std::floor(days));
    long long ms = std::llround(fraction * 86400000.0);
    const int digits = fractionDigits(DisciplineCatalog->GetDMask(code));
    const long long step = digits == 2 ? 10 : digits == 1 ? 100 : 1000;
    // Truncates rather than rounds, as the shown digits do. Example: 12.345 s gives ms 12345; with
    // one digit the step is 100, leaving 12300, i.e. 12.3 s.
    ms -= ms % step;
    return double(ms) / 86400000.0;
}

QString ExcelTimeFormat(const QString &code, double days)
{
    const QString dmask = DisciplineCatalog->GetDMask(code);
    // Lowercased so that 'H', 'N' and 'S' runs are handled like their small letters.
    const QString mask = effectiveMask(dmask, days).toLower();
    QString format;
    bool first = true;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        int n = 1;
        // n counts the run of one character. Example: "ss" is one step with n = 2.
        while (i + n < mask.size() && mask.at(i + n) == c)
            ++n;
        // Only h, n, s, comma and colon produce output. Other mask characters, such as the single
        // 'z' and 'x' after the comma, are dropped; the comma alone stands for the fraction.
        if (c == QLatin1Char('h') || c == QLatin1Char('n') || c == QLatin1Char('s')) {
            // The mask letter n becomes m, Excel's minutes.
            const QString letters = QString(n, c == QLatin1Char('n') ? QLatin1Char('m') : c);
            // The leading part counts on past its clock limit: 75 minutes stay 75, not 1:15.
            format += first ? QString(QLatin1Char('[') + letters + QLatin1Char(']')) : letters;
            first = false;
        } else if (c == QLatin1Char(',')) {
            const int digits = fractionDigits(dmask);
            // Uses the digits of the discipline's own mask, not of the grown mask; the tail is the
            // same in both.
            if (digits > 0)
                format += QLatin1Char('.') + QString(digits, QLatin1Char('0'));
        } else if (c == QLatin1Char(':')) {
            format += QLatin1Char(':');
        }
        i += n;
    }
    // Example: "n:ss,zx" with one digit gives "[m]:ss.0" followed by two spaces and the unit,
    // quoted as literal text.
    return format + QStringLiteral("\"  ") + DisciplineCatalog->GetEinheit(code) + QLatin1Char('"');
}

TfrmRangliste::TfrmRangliste(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRangliste"));
    // Adds the maximize button, which a QDialog lacks by default.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(560, 360);
    resize(900, 620);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnTop = new QFrame(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    {
        QPalette p = pnTop->palette();
        // A dark blue title band with white text, filled because autoFillBackground is set.
        p.setColor(QPalette::Window, QColor(0, 0, 128));
        p.setColor(QPalette::WindowText, Qt::white);
        pnTop->setPalette(p);
    }
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(10, 8, 10, 8);
    lbTitel = new QLabel(pnTop);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont big = lbTitel->font();
    big.setPointSize(14);
    big.setBold(true);
    lbTitel->setFont(big);
    lbTitel2 = new QLabel(pnTop);
    lbTitel2->setObjectName(QStringLiteral("lbTitel2"));
    lbTitel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbTitel2->setToolTip(QStringLiteral("Ergebnisliste aktualisieren durch Drücken der F5-Taste"));
    top->addWidget(lbTitel, 1);
    top->addWidget(lbTitel2);
    root->addWidget(pnTop);

    sg = new QTableWidget(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setColumnCount(ColCount);
    sg->setHorizontalHeaderLabels({QStringLiteral("Platz"), QStringLiteral("Name  (JG)"),
                                   QStringLiteral("Verein"), QStringLiteral("Start-Nr."),
                                   QStringLiteral("Punkte")});
    sg->verticalHeader()->hide();
    // Fixed rows take their height from the default section size that AdjustLook sets.
    sg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setAlternatingRowColors(true);
    sg->horizontalHeader()->setStretchLastSection(false);
    root->addWidget(sg, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 8);
    cbDisziplin = new QComboBox(this);
    cbDisziplin->setObjectName(QStringLiteral("cbDisziplin"));
    cbDisziplin->setMinimumWidth(150);
    cbDisziplin->setToolTip(QStringLiteral(
        "Filter \"Disziplin\"\r\n\r\nnur Teilnehmer der ausgewählten Disziplin auflisten"));
    cbWettkampfklasse = new QComboBox(this);
    cbWettkampfklasse->setObjectName(QStringLiteral("cbWettkampfklasse"));
    cbWettkampfklasse->setMinimumWidth(130);
    cbWettkampfklasse->setToolTip(QStringLiteral(
        "Filter \"Wettkampfklasse\"\r\n\r\nnur Teilnehmer der ausgewählten Wettkampfklasse auflisten."));
    lbZoom = new QLabel(this);
    lbZoom->setObjectName(QStringLiteral("lbZoom"));
    tbZoom = new QSlider(Qt::Horizontal, this);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    tbZoom->setRange(1, 8);
    tbZoom->setValue(1);
    tbZoom->setPageStep(1);
    tbZoom->setFixedWidth(110);
    tbZoom->setToolTip(QStringLiteral("Schriftgröße ändern"));
    lbZoom->setText(QStringLiteral("Zoom: %1").arg(tbZoom->value()));
    btnExcel = new QPushButton(QStringLiteral("Ergebnisse in Excel-Tabelle speichern"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    // Without auto-default, neither button becomes default on focus, so Enter does not press the
    // export or the close button.
    for (QPushButton *b : {btnExcel, btnSchliessen})
        b->setAutoDefault(false);
    bottom->addWidget(cbDisziplin);
    bottom->addWidget(cbWettkampfklasse);
    bottom->addSpacing(12);
    bottom->addWidget(lbZoom);
    bottom->addWidget(tbZoom);
    bottom->addStretch(1);
    bottom->addWidget(btnExcel);
    bottom->addWidget(btnSchliessen);
    root->addLayout(bottom);

    connect(cbDisziplin, &QComboBox::currentIndexChanged, this, &TfrmRangliste::choiceChanged);
    connect(cbWettkampfklasse, &QComboBox::currentIndexChanged, this,
            &TfrmRangliste::choiceChanged);
    connect(tbZoom, &QSlider::valueChanged, this, [this](int v) {
        lbZoom->setText(QStringLiteral("Zoom: %1").arg(v));
        AdjustLook();
    });
    connect(btnExcel, &QPushButton::clicked, this, &TfrmRangliste::SaveExcel);
    // Closing through the button accepts the dialog, which is what makes execute return true.
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmRangliste::keyPressEvent(QKeyEvent *event)
{
    // The controls leave F5 alone, so it arrives here from wherever the focus is.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        FillGrid();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmRangliste::prepare()
{
    setWindowTitle(QStringLiteral("Wettkampfergebnisse - ")
                   + (Competition ? Competition->Bezeichnung : QString()));
    // Clearing and refilling the lists fires currentIndexChanged many times; choiceChanged ignores
    // those while this is set.
    FFilling = true;
    {
        // The class of the participant the main window stands on, when it is among the classes.
        QString current;
        // The class is read from the current row of tbDaten before SetWettkampfklassen runs and
        // the list is rebuilt.
        db::Table *t = dmData->tbDaten;
        if (t && t->Active() && t->RecordCount() > 0)
            current = t->FieldByName(QStringLiteral("Wettkampfklasse")).AsString();
        dmData->SetWettkampfklassen();
        cbWettkampfklasse->clear();
        cbWettkampfklasse->addItem(kAlle);
        cbWettkampfklasse->addItems(*ClassList);
        const int i = current.isEmpty() ? -1
                                        : cbWettkampfklasse->findText(
                                            current, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // Index 0 is kAlle. A class that is not found (-1), or no current class at all, falls back
        // to it.
        cbWettkampfklasse->setCurrentIndex(i > 0 ? i : 0);
    }
    cbDisziplin->clear();
    cbDisziplin->addItem(kGesamt);
    for (int i = 0; i < DisciplineCatalog->Count(); ++i)
        cbDisziplin->addItem(DisciplineCatalog->Items(i).Code);
    cbDisziplin->setCurrentIndex(0);
    FFilling = false;
    FillGrid();
    AdjustLook();
}

bool TfrmRangliste::execute()
{
    prepare();
    return exec() == QDialog::Accepted;
}

void TfrmRangliste::choiceChanged()
{
    if (FFilling)
        return;
    FillGrid();
    AdjustLook();
}

void TfrmRangliste::FillGrid()
{
    const QString choice = cbDisziplin->currentText();
    const bool total = choice == kGesamt;
    const QString column =
        total ? QStringLiteral("SUMPunkte") : DisciplineColumn(choice, DisciplineField::Value);
    db::Table *t = dmData->tbDaten;
    // Without an active table or the column, the grid keeps its previous content, title and FKind.
    if (!t || !t->Active() || !t->FindField(column))
        return;
    const bool time = !total && DisciplineCatalog->IsTime(choice);
    const QString klasse = cbWettkampfklasse->currentText();

    db::Query &q = *dmData->QYAuswahl;
    q.Close();
    q.SQLClear();
    q.ClearParams();
    // The column name is quoted because it is spliced into the SQL text rather than bound.
    const QString quoted = QLatin1Char('"') + column + QLatin1Char('"');
    q.SQLAdd(QStringLiteral(
                 "SELECT Startnummer,Name,Vorname,Verein,Jahrgang,Altersgruppe,Wettkampfklasse,")
             + quoted);
    q.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    if (total)
        q.SQLAdd(QStringLiteral("WHERE (MOhneWertung=0) AND (MStaffel=0)"));
    else
        // A stored 0 or a status row is no result: it stays out like a row without a value.
        q.SQLAdd(QStringLiteral("WHERE (") + RankingValueSql(choice)
                 + QStringLiteral(" IS NOT NULL) AND (MOhneWertung=0)"));
    if (klasse != kAlle) {
        // The class is bound as a parameter, so its text is never part of the SQL.
        q.SQLAdd(QStringLiteral("AND (Wettkampfklasse=:Wettkampfklasse)"));
        q.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(klasse);
    }
    q.SQLAdd(QStringLiteral("ORDER BY ") + quoted
             + (time ? QStringLiteral(" ,Startnummer") : QStringLiteral(" DESC,Startnummer")));
    try {
        q.Open();
    } catch (const std::exception &e) {
        // The ranking stays as it was; the user must learn that it is not up to date.
        q.Close();
        ui::showError(QStringLiteral("Die Ergebnisse konnten nicht gelesen werden"), e);
        return;
    }

    // Set only after a successful open, so a failed read leaves the export consistent with the
    // grid still shown.
    FKind = total ? Kind::Points : time ? Kind::Time : Kind::Distance;
    FCode = total ? QString() : choice;
    sg->setUpdatesEnabled(false);
    // Blocks the grid's signals while its contents are replaced.
    const QSignalBlocker blocker(sg);
    sg->clearContents();
    const int n = q.RecordCount();
    // An empty result still leaves one blank row.
    sg->setRowCount(qMax(1, n));
    const db::Field &fNr = q.FieldByName(QStringLiteral("Startnummer"));
    const db::Field &fName = q.FieldByName(QStringLiteral("Name"));
    const db::Field &fVorname = q.FieldByName(QStringLiteral("Vorname"));
    const db::Field &fVerein = q.FieldByName(QStringLiteral("Verein"));
    const db::Field &fJahrgang = q.FieldByName(QStringLiteral("Jahrgang"));
    const db::Field &fWert = q.FieldByName(column);
    // Before the first row the previous value is 0: leading rows without a value get no place.
    double previous = 0;
    int row = 0;
    for (q.First(); !q.Eof(); q.Next(), ++row) {
        // Totals are read as integers, discipline values as floats; both are compared as doubles
        // below.
        const double value = total ? double(fWert.AsInteger()) : fWert.AsFloat();
        QTableWidgetItem *platz = cell(QString(), Qt::AlignCenter);
        // A total of 0 or less is no result and gets no place, wherever it stands.
        if (value != previous && (!total || RanksAsPoints(value))) {
            platz->setText(QString::number(row + 1) + QLatin1Char('.'));
            platz->setData(NumberRole, row + 1);
            previous = value;
        }
        sg->setItem(row, ColPlatz, platz);
        sg->setItem(row, ColName,
                    cell(fName.AsString() + QStringLiteral(", ") + fVorname.AsString()
                             + QStringLiteral("   (") + fJahrgang.AsString() + QLatin1Char(')'),
                         Qt::AlignLeft));
        sg->setItem(row, ColVerein, cell(fVerein.AsString(), Qt::AlignLeft));
        QTableWidgetItem *nr = cell(fNr.AsString(), Qt::AlignCenter);
        nr->setData(NumberRole, fNr.AsInteger());
        sg->setItem(row, ColStartNr, nr);
        QString text;
        if (FKind == Kind::Time)
            text = DisciplineCatalog->GetDTimeEinheitString(choice, value);
        else if (FKind == Kind::Distance)
            text = datacalc::FormatDistance(value);
        else
            text = QString::number(qint64(value));
        // The two spaces keep the right-aligned value off the cell border. NumberRole keeps the
        // unformatted value for the export.
        QTableWidgetItem *wert = cell(text + QStringLiteral("  "), Qt::AlignRight);
        wert->setData(NumberRole, value);
        sg->setItem(row, ColWert, wert);
    }
    q.Close();

    lbTitel->setText(cbWettkampfklasse->currentText() + QStringLiteral("  -  ")
                     + (total ? kGesamt : DisciplineCatalog->GetBezeichnung(choice)));
    // The time of this read, so the user can see how old the ranking is.
    lbTitel2->setText(QStringLiteral("Stand: ")
                      + os::currentDateTime().time().toString(QStringLiteral("H:mm"))
                      + QStringLiteral(" Uhr  [F5]"));
    sg->horizontalHeaderItem(ColWert)->setText(total ? QStringLiteral("Punkte")
                                                     : QStringLiteral("Leistung"));
    sg->setUpdatesEnabled(true);
    sg->setFocus();
}

void TfrmRangliste::AdjustLook()
{
    Prog->ShowWaitInfo(QStringLiteral("Anzeige anpassen"));
    struct Hide {
        // The destructor hides the wait info on every way out of the method, exceptions included.
        ~Hide() { Prog->HideWaitInfo(); }
    } hide;
    sg->setUpdatesEnabled(false);
    // An open cell widget is closed before the font and sizes change under it.
    if (QWidget *editor = sg->indexWidget(sg->currentIndex()))
        editor->close();
    // The zoom bar adds two points per step to the grid's 10 points.
    QFont f = sg->font();
    // Example: zoom 3 gives 10 + 2 × 2 = 14 points; the range 1 to 8 gives 10 to 24.
    f.setPointSize(10 + 2 * (tbZoom->value() - 1));
    sg->setFont(f);
    sg->horizontalHeader()->setFont(f);
    // All rows hold one line of one font: one height fits them all.
    sg->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 8);
    sg->resizeColumnsToContents();
    for (int c = 0; c < sg->columnCount(); ++c)
        sg->setColumnWidth(c, sg->columnWidth(c) + 12);
    sg->setUpdatesEnabled(true);
}

void TfrmRangliste::SaveExcel()
{
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Speichern unter...");
    // The first save starts in the documents folder, later ones in the folder of the last chosen
    // file.
    const QString dir = FExportDir.isEmpty() ? GetMyDocumentsDir() : FExportDir;
    request.directory = QDir(dir).filePath(QStringLiteral("Wettkampfergebnisse.xlsx"));
    request.filter = QStringLiteral("Excel-Tabelle (*.xlsx)");
    request.defaultSuffix = QStringLiteral("xlsx");
    QString fileName = ui::Ui().saveFileName(request);
    if (fileName.isEmpty())
        return;
    // A name typed without any suffix still gets .xlsx; other suffixes are kept.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xlsx");
    // Remembered before writing, so the folder is kept even if the save then fails.
    FExportDir = QFileInfo(fileName).absolutePath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteExcel(fileName);
        // The cursor is restored on both paths, before any error box is shown.
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ui::showError(QStringLiteral("Die Ergebnisse konnten nicht gespeichert werden"), e);
    }
}

void TfrmRangliste::WriteExcel(const QString &fileName) const
{
    // The sheet is named after the chosen class, kAlle included.
    xlsx::SheetWriter w(cbWettkampfklasse->currentText());
    for (int c = 0; c < sg->columnCount(); ++c) {
        w.text(0, c, sg->horizontalHeaderItem(c)->text(), true);
        // Excel's width unit is about one digit of its standard font.
        w.columnWidth(c, qMax(8.0, sg->columnWidth(c) / 7.0));
    }
    // Grid row r goes to sheet row r + 1, below the header row.
    for (int r = 0; r < sg->rowCount(); ++r) {
        for (int c = 0; c < sg->columnCount(); ++c) {
            const QTableWidgetItem *item = sg->item(r, c);
            if (!item)
                continue;
            const QVariant number = item->data(NumberRole);
            // Cells without NumberRole (name, club, blank places) are written as text, without the
            // padding spaces.
            if (!number.isValid()) {
                w.text(r + 1, c, item->text().trimmed());
            } else if (c == ColPlatz) {
                // The place stays a number but displays with its dot, as in the grid.
                w.number(r + 1, c, number.toDouble(), QStringLiteral("0\".\""));
            } else if (c != ColWert || FKind == Kind::Points) {
                w.number(r + 1, c, number.toDouble());
            } else if (FKind == Kind::Distance) {
                w.number(r + 1, c, number.toDouble(), QStringLiteral("0.00"));
            } else {
                // The time is cut to its shown digits and gets a format grown for this very time,
                // so Excel shows what the grid shows.
                const double days = number.toDouble();
                w.number(r + 1, c, ShownTime(FCode, days), ExcelTimeFormat(FCode, days));
            }
        }
    }
    w.save(fileName);
}
