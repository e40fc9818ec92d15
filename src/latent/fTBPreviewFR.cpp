/*
 * Builds a fixed list template and a maximised preview window that shows the text modules of one
 * collection, optionally narrowed to one area and one rating. The combo boxes write the filters
 * into the shared TextModuleStore, refresh() rebuilds and reopens the store's query QY, wraps it
 * in a DataSetSource and has report::Engine prepare the template against it. The template's
 * square-bracket variables are answered by value(), which reads the current row of that source.
 * The source holds a pointer to QY, so it is always released before QY is closed or reopened. The
 * prepared report can then be printed, saved as PDF or trimmed page by page.
 */
#include "latent/fTBPreviewFR.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "latent/fTBDialogs.h"
#include "latent/vlTextbausteine.h"
#include "platform/os/Shell.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/PanelStatusBar.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a text item with y left at its default; callers set y when the item should not sit at the
// band's top.
report::Item text(const QString &t, double x, double w, double h,
                  report::HAlign align = report::HAlign::Left, bool bold = false, double size = 10)
{
    report::Item it;
    it.kind = report::ItemKind::Text;
    it.text = t;
    it.x = x;
    it.width = w;
    it.height = h;
    it.hAlign = align;
    it.font.bold = bold;
    it.font.pointSize = size;
    return it;
}

// A horizontal rule of width w; height 0 keeps it flat.
report::Item line(double x, double w)
{
    report::Item it;
    it.kind = report::ItemKind::Line;
    it.x = x;
    it.width = w;
    it.height = 0;
    it.lineWidth = 0.3;
    return it;
}

// The list's template: code, text, area and rating per module between vertical rules.
report::Document listTemplate()
{
    using report::HAlign;
    report::Document doc;
    report::Page page;
    page.marginLeft = 15;
    page.marginRight = 10;
    page.marginTop = 10;
    page.marginBottom = 10;
    const double w = page.printableWidth();
    // The text column gets whatever the three fixed columns leave: a printable width of 185 would
    // give 185 - 25 - 35 - 15 = 110.
    const double code = 25, area = 35, rating = 15;
    const double textW = w - code - area - rating;

    report::Band header;
    header.kind = report::BandKind::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 10;
    header.items.push_back(
        text(QStringLiteral("Textbausteine  [TB.ABereich]"), 0, w / 2, 7, HAlign::Left, true, 13));
    header.items.push_back(text(QStringLiteral("[PName]"), w / 2, w / 2, 6, HAlign::Right));
    page.bands.push_back(header);

    report::Band heads;
    heads.kind = report::BandKind::ColumnHeader;
    heads.name = QStringLiteral("ColumnHeader1");
    heads.height = 7;
    heads.items.push_back(text(QStringLiteral("Kürzel"), 0, code, 6, HAlign::Center, true));
    // Inset by 2 on each side so the heading sits clear of the vertical rules of the text column.
    heads.items.push_back(text(QStringLiteral("Text"), code + 2, textW - 4, 6, HAlign::Left, true));
    // The column heading is a variable resolved by value() to the store's group label, so it
    // matches whatever the areas are called.
    heads.items.push_back(text(QStringLiteral("[TBGruppenbezeichnung]"), code + textW, area, 6,
                               HAlign::Center, true));
    // The rule under the headings sits at 6.5, just below the 6-high heading texts and inside the
    // 7-high band.
    report::Item under = line(0, w);
    under.y = 6.5;
    heads.items.push_back(under);
    page.bands.push_back(heads);

    report::Band master;
    master.kind = report::BandKind::MasterData;
    master.name = QStringLiteral("Textbausteine");
    master.height = 6;
    // Band and text item both stretch, so a long module text makes its row taller instead of being
    // cut off.
    master.stretch = true;
    report::Item kz = text(QStringLiteral("[TB.KZ]"), 0, code, 6, HAlign::Center);
    report::Item body = text(QStringLiteral("[TB.Text]"), code, textW, 6);
    body.stretch = true;
    // The left and right frame edges of the text cell draw the vertical rules between code and
    // text and between text and area.
    body.frame.left = body.frame.right = true;
    body.frame.width = 0.2;
    report::Item bereich =
        text(QStringLiteral("[TB.Bereich]"), code + textW, area, 6, HAlign::Center);
    report::Item wertung =
        text(QStringLiteral("[TB.Wertung]"), code + textW + area, rating, 6, HAlign::Center);
    // A left edge on the rating cell draws the rule between area and rating.
    wertung.frame.left = true;
    wertung.frame.width = 0.2;
    for (report::Item *it : {&kz, &body, &bereich, &wertung})
        it->name = QStringLiteral("Memo") + QString::number(master.items.size() + 1);
    master.items = {kz, body, bereich, wertung};
    page.bands.push_back(master);

    // The column footer's rule closes the table at the bottom of each page.
    report::Band colFooter;
    colFooter.kind = report::BandKind::ColumnFooter;
    colFooter.name = QStringLiteral("ColumnFooter1");
    colFooter.height = 2;
    colFooter.items.push_back(line(0, w));
    page.bands.push_back(colFooter);

    report::Band footer;
    footer.kind = report::BandKind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 8;
    footer.items.push_back(
        text(QStringLiteral("Bausteinsammlung Nr. [TBBausteinsammlung]"), 0, w / 2, 6));
    footer.items.push_back(text(QStringLiteral("Seite [Page]"), w / 2, w / 2, 6, HAlign::Right));
    // Both footer texts sit 2 below the band's top edge.
    for (report::Item &it : footer.items)
        it.y = 2;
    page.bands.push_back(footer);
    doc.pages.push_back(page);
    return doc;
}

} // namespace

TfrmTBPreviewFR::TfrmTBPreviewFR(QWidget *parent)
    : QDialog(parent), FTemplate(std::make_unique<report::Document>(listTemplate()))
{
    setObjectName(QStringLiteral("frmTBPreviewFR"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral(" Schließen"), this);
    close->setObjectName(QStringLiteral("btnSchliessen"));
    close->setToolTip(QStringLiteral("Fenster schließen [ESC]"));
    auto *print = new QPushButton(QStringLiteral("Drucken"), this);
    print->setObjectName(QStringLiteral("btnDrucken"));
    print->setToolTip(QStringLiteral("Formular drucken"));
    auto *pdfButton = new QPushButton(QStringLiteral("PDF"), this);
    pdfButton->setObjectName(QStringLiteral("btnPDF"));
    pdfButton->setToolTip(QStringLiteral("Formular als PDF-Datei speichern"));
    top->addWidget(close);
    top->addWidget(print);
    top->addWidget(pdfButton);
    top->addStretch();
    auto *lbSammlung = new QLabel(QStringLiteral("Bausteinsammlung"), this);
    cbSammlung = new QComboBox(this);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    cbSammlung->setToolTip(QStringLiteral("Auswahl Bausteinsammlung (Nr)"));
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    cbBereich->setMinimumWidth(160);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    cbTBWertung->setToolTip(QStringLiteral("Auswahl Wertung"));
    // The rating box lists 0 to 9, so an item's index equals its rating; 0 stands for no rating
    // filter.
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    top->addWidget(lbSammlung);
    top->addWidget(cbSammlung);
    top->addSpacing(5);
    top->addWidget(cbBereich);
    top->addSpacing(2);
    top->addWidget(cbTBWertung);
    top->addSpacing(20);
    auto *z100 = new QPushButton(QStringLiteral("Zoom 100%"), this);
    z100->setObjectName(QStringLiteral("btnZoom100"));
    auto *zWidth = new QPushButton(QStringLiteral("Zoom Seitenbreite"), this);
    zWidth->setObjectName(QStringLiteral("btnZoomSeitenbreite"));
    auto *zPage = new QPushButton(QStringLiteral("Zoom ganze Seite"), this);
    zPage->setObjectName(QStringLiteral("btnZoomSeite"));
    top->addWidget(z100);
    top->addSpacing(2);
    top->addWidget(zWidth);
    top->addSpacing(2);
    top->addWidget(zPage);
    lay->addLayout(top);
    frxPreview = new report::Preview(this);
    frxPreview->setObjectName(QStringLiteral("frxPreview"));
    frxPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(frxPreview, 1);
    sbStatus = new widgets::PanelStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->addPanel(200, Qt::AlignLeft | Qt::AlignVCenter);
    sbStatus->addPanel(0, Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(sbStatus);
    // At least 700 by 300, and never so narrow that the top row's buttons are cut off when the
    // maximised window is restored.
    setMinimumSize(qMax(700, lay->minimumSize().width()), 300);

    auto *popup = new QMenu(this);
    // After a page is deleted the status is recomputed, which disables this action once only one
    // page is left.
    acSeiteLoeschen = popup->addAction(QStringLiteral("aktuelle Seite löschen"), this, [this] {
        frxPreview->deleteCurrentPage();
        updateStatus();
    });
    connect(frxPreview, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) {
        popup->popup(frxPreview->viewport()->mapToGlobal(p));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this] {
        // The window closes only when printing went through; cancelling the print dialog keeps the
        // preview open.
        if (report::printWithDialog(frxPreview->report(), this, QStringLiteral("Textbausteine")))
            accept();
    });
    connect(pdfButton, &QPushButton::clicked, this, &TfrmTBPreviewFR::pdf);
    connect(z100, &QPushButton::clicked, this, [this] {
        frxPreview->setZoomMode(report::Preview::ZoomMode::Factor);
        frxPreview->setZoomFactor(1.0);
    });
    connect(zWidth, &QPushButton::clicked, this,
            [this] { frxPreview->setZoomMode(report::Preview::ZoomMode::PageWidth); });
    connect(zPage, &QPushButton::clicked, this,
            [this] { frxPreview->setZoomMode(report::Preview::ZoomMode::WholePage); });
    // Switching the collection reloads the store's areas for it before the boxes are refilled and
    // the list rebuilt; a non-numeric entry falls back to collection 1.
    connect(cbSammlung, &QComboBox::activated, this, [this](int) {
        bool ok = false;
        const int n = cbSammlung->currentText().toInt(&ok);
        TextModuleStore->ASammlungID = ok ? n : 1;
        TextModuleStore->SetFachbereiche();
        fillChoices();
        refresh();
    });
    connect(cbBereich, &QComboBox::activated, this, [this](int) { refresh(); });
    connect(cbTBWertung, &QComboBox::activated, this, [this](int) { refresh(); });
}

TfrmTBPreviewFR::~TfrmTBPreviewFR()
{
    // The store's query is the list's data source while the window is shown.
    m_source.reset();
    // The source is released first because it was built on QY; closing the query while the source
    // still refers to it is avoided by this order.
    if (TextModuleStore)
        TextModuleStore->QY.Close();
}

void TfrmTBPreviewFR::fillChoices()
{
    FillTBChoices(cbSammlung, cbBereich);
}

bool TfrmTBPreviewFR::execute()
{
    TVLTextbausteine &tb = *TextModuleStore;
    setWindowTitle(QStringLiteral(" Textbausteinliste Druckvorschau"));
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + tb.Gruppenbezeichnung);
    FFormular.clear();
    // A stored rating outside 0..9 shows as 0, which means no rating filter.
    cbTBWertung->setCurrentIndex(tb.AWertung >= 0 && tb.AWertung <= 9 ? tb.AWertung : 0);
    fillChoices();
    refresh();
    setWindowState(windowState() | Qt::WindowMaximized);
    frxPreview->setFocus();
    exec();
    // Returns false whether the list was printed, exported or just closed.
    return false;
}

void TfrmTBPreviewFR::refresh()
{
    TVLTextbausteine &tb = *TextModuleStore;
    // Index 0, or no selection at all, means no area filter and leaves ABereich empty.
    tb.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
    // currentIndex() is -1 with no selection; clamping turns that into 0, no rating filter.
    tb.AWertung = qMax(0, cbTBWertung->currentIndex());
    // Dropped before q.Close() so no source points at a query being closed and rebuilt.
    m_source.reset();
    db::Query &q = tb.QY;
    q.Close();
    q.SQLClear();
    q.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung"));
    // Each optional condition is added under the same test that later binds its parameter, so the
    // SQL and the bound names always match.
    if (!tb.ABereich.isEmpty())
        q.SQLAdd(QStringLiteral("AND Fachbereich = :AFachbereich"));
    if (tb.AWertung > 0)
        q.SQLAdd(QStringLiteral("AND Wertung = :AWertung"));
    q.SQLAdd(QStringLiteral("ORDER BY Fachbereich,KZ,\"Pos\""));
    q.ParamByName(QStringLiteral("ASammlung")).SetAsInteger(tb.ASammlungID);
    if (!tb.ABereich.isEmpty())
        q.ParamByName(QStringLiteral("AFachbereich")).SetAsString(tb.ABereich);
    if (tb.AWertung > 0)
        q.ParamByName(QStringLiteral("AWertung")).SetAsInteger(tb.AWertung);
    q.Open();
    // The row count drives both the choice below and the status text.
    m_rows = q.RecordCount();
    // With no matching rows no source is built and an empty report is shown, so value() then sees
    // no row.
    if (m_rows > 0) {
        m_source = std::make_unique<report::DataSetSource>(&q);
        report::PrepareOptions options;
        // This name must match the master band's name in listTemplate() for the rows to be
        // repeated.
        options.dataBandNames = {QStringLiteral("Textbausteine")};
        frxPreview->setReport(report::Engine::prepare(
            *FTemplate, m_source.get(), [this](const QString &name) { return value(name); },
            options));
    } else {
        frxPreview->setReport(report::PreparedReport());
    }
    updateStatus();
}

void TfrmTBPreviewFR::updateStatus()
{
    sbStatus->panel(0)->setText(QString());
    sbStatus->panel(1)->setText(QString::number(m_rows) + QStringLiteral(" Textbausteine"));
    // Deleting a page is offered only while more than one page is left.
    acSeiteLoeschen->setEnabled(frxPreview->pageCount() > 1);
}

std::optional<QString> TfrmTBPreviewFR::value(const QString &name) const
{
    const TVLTextbausteine &tb = *TextModuleStore;
    // Variable names are compared in upper case, so [TB.Kz] and [TB.KZ] give the same answer.
    const QString n = name.toUpper();
    const QDate today = QDate::currentDate();
    if (n == QLatin1String("DATUM"))
        return today.toString(QStringLiteral("dd.MM.yyyy"));
    if (n == QLatin1String("JAHR"))
        return today.toString(QStringLiteral("yyyy"));
    if (n == QLatin1String("MONAT"))
        return today.toString(QStringLiteral("MM"));
    if (n == QLatin1String("PNAME"))
        return ProgramName();
    if (n == QLatin1String("PVERSION"))
        return Prog ? Prog->PVersion : QString();
    if (n == QLatin1String("TBGRUPPENBEZEICHNUNG"))
        return tb.Gruppenbezeichnung;
    if (n == QLatin1String("TBBAUSTEINSAMMLUNG"))
        return QString::number(tb.ASammlungID);
    if (n == QLatin1String("TB.ABEREICH"))
        return tb.ABereich;
    // Names that are neither listed above nor start with "TB." get no value here.
    if (!n.startsWith(QLatin1String("TB.")))
        return std::nullopt;
    // Row fields come from the source's current row; without a source, row is -1 and every field
    // reads as empty.
    const int row = m_source ? m_source->currentRow() : -1;
    auto field = [&](const char *column) {
        return row < 0 ? QString() : m_source->field(row, QString::fromLatin1(column)).toString();
    };
    if (n == QLatin1String("TB.KZ"))
        return field("KZ");
    if (n == QLatin1String("TB.TEXT")) {
        const QString text = field("Text");
        // Modules that IsTextBlock recognises print as "[Textblock] " plus their code instead of
        // their content.
        return IsTextBlock(field("Format"), text) ? QStringLiteral("[Textblock] ") + field("KZ")
                                                  : text;
    }
    if (n == QLatin1String("TB.BEREICH"))
        return field("Fachbereich");
    if (n == QLatin1String("TB.WERTUNG")) {
        const int rating = field("Wertung").toInt();
        // Rating 0 prints as a blank cell rather than "0".
        return rating > 0 ? QString::number(rating) : QString();
    }
    // Answered with an empty string so the name counts as known.
    if (n == QLatin1String("TB.DATAFILE"))
        return QString();
    return std::nullopt;
}

bool TfrmTBPreviewFR::pdf()
{
    ui::FileDialogSpec request;
    request.title = QStringLiteral("PDF-Datei speichern");
    // The proposed directory already carries the file name, so the dialog opens on
    // "Textbausteine.pdf" in the documents folder.
    request.directory = GetMyDocumentsDir() + QStringLiteral("/Textbausteine.pdf");
    request.filter = QStringLiteral("PDF-Datei (*.pdf)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString file = ui::Ui().saveFileName(request);
    // An empty name means the save dialog was cancelled; nothing is written.
    if (file.isEmpty())
        return false;
    QString error;
    // The two strings and the empty braces go to exportPdf as its further arguments; on failure
    // its error text is appended to the message after a blank line.
    if (!report::exportPdf(frxPreview->report(), file, QStringLiteral("VLK Textbausteine"),
                           QStringLiteral("Textbausteine"), {}, &error)) {
        ui::Ui().message(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden.")
                         + (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error));
        return false;
    }
    // The written file is opened with the desktop's handler before the preview closes.
    os::openUrl(QUrl::fromLocalFile(file));
    accept();
    return true;
}

void TVLTextbausteine::PrintTBListe()
{
    // A local, modal window: execute() returns only after it closes, and the destructor then
    // closes QY.
    TfrmTBPreviewFR dlg;
    dlg.execute();
}
