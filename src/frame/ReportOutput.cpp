#include "frame/ReportOutput.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/Printers.h"
#include "platform/os/Shell.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "platform/ui/UiServices.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

PreviewParts PreviewParts::create(QDialog *window, const QString &panel0Name, const QString &panel1Name)
{
    PreviewParts p;
    p.top = new QWidget(window);
    p.top->setObjectName(QStringLiteral("pnTop"));
    p.zoom100 = p.button(QStringLiteral("btnZoom100"), QStringLiteral("Zoom 100%"), QStringLiteral("Zoom 100%"));
    p.zoomWidth = p.button(QStringLiteral("btnZoomBreite"), QStringLiteral("Zoom Seitenbreite"),
                           QStringLiteral("Zoom Seitenbreite"));
    p.zoomPage = p.button(QStringLiteral("btnZoomSeite"), QStringLiteral("Zoom ganze Seite"),
                          QStringLiteral("Zoom ganze Seite"));

    report::Preview *preview = new report::Preview(window);
    p.preview = preview;
    preview->setObjectName(QStringLiteral("frxPreview1"));
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu *menu = new QMenu(window);
    p.pageMenu = menu;
    menu->setObjectName(QStringLiteral("pmPreview"));
    p.deletePage = menu->addAction(QStringLiteral("aktuelle Seite löschen"));
    p.deletePage->setObjectName(QStringLiteral("miDeletePage"));
    QObject::connect(preview, &QWidget::customContextMenuRequested, window,
                     [preview, menu](const QPoint &pos) { menu->popup(preview->mapToGlobal(pos)); });
    QObject::connect(p.zoom100, &QToolButton::clicked, window, [preview] { preview->setZoomFactor(1.0); });
    QObject::connect(p.zoomWidth, &QToolButton::clicked, window,
                     [preview] { preview->setZoomMode(report::Preview::ZoomMode::PageWidth); });
    QObject::connect(p.zoomPage, &QToolButton::clicked, window,
                     [preview] { preview->setZoomMode(report::Preview::ZoomMode::WholePage); });

    p.status = new QStatusBar(window);
    p.status->setObjectName(QStringLiteral("StatusBar1"));
    p.status->setSizeGripEnabled(false);
    p.panel0 = new QLabel(p.status);
    p.panel0->setObjectName(panel0Name);
    p.panel0->setFixedWidth(110);
    p.panel1 = new QLabel(p.status);
    p.panel1->setObjectName(panel1Name);
    p.panel1->setMinimumWidth(50);
    p.status->addWidget(p.panel0);
    p.status->addWidget(p.panel1, 1);
    return p;
}

QToolButton *PreviewParts::button(const QString &name, const QString &text, const QString &hint) const
{
    auto *b = new QToolButton(top);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void PreviewParts::layOut(QDialog *window, std::initializer_list<QToolButton *> left, QToolButton *extra) const
{
    auto *bar = new QHBoxLayout(top);
    // The right-hand buttons stay at the right edge: 5 px from it, 2 px between the zoom
    // buttons, 5 px before the extra button.
    bar->setContentsMargins(2, 2, 5, 2);
    bar->setSpacing(2);
    for (QToolButton *b : left)
        bar->addWidget(b);
    bar->addStretch(1);
    if (extra) {
        bar->addWidget(extra);
        bar->addSpacing(5 - bar->spacing());
    }
    bar->addWidget(zoom100);
    bar->addWidget(zoomWidth);
    bar->addWidget(zoomPage);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(preview, 1);
    layout->addWidget(status);
}

bool PrintPreparedReport(const report::PreparedReport &prepared, QWidget *parent,
                         const QString &documentName)
{
    if (prepared.pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // The program's default printer (chosen in the options) comes first; empty = the system's.
    const QString preferred = os::programDefaultPrinter();
    if (!preferred.isEmpty())
        printer.setPrinterName(preferred);
    printer.setDocName(documentName);
    printer.setFromTo(1, prepared.pageCount());
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, prepared.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return report::printReport(prepared, printer);
}

bool SavePreparedReportAsPdf(const report::PreparedReport &prepared, QWidget *parent,
                             const QString &suggestedName, const QString &title,
                             const QString &progressCaption)
{
    ui::FileDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("PDF-Datei speichern");
    dialogSpec.directory = QDir(GetMyDocumentsDir()).filePath(suggestedName);
    dialogSpec.filter = QStringLiteral("PDF-Dateien (*.pdf)");
    dialogSpec.defaultSuffix = QStringLiteral("pdf");
    QString fileName = ui::Ui().saveFileName(dialogSpec);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");

    const QString failed = QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden.");
    // The file is written beside itself and renamed; a write-protected file would otherwise be
    // replaced, and a missing or read-only folder fails only at the end.
    const QFileInfo target(fileName);
    const QFileInfo folder(target.absolutePath());
    if ((target.exists() && (!target.isFile() || !target.isWritable())) || !folder.isDir()
        || !folder.isWritable()) {
        ui::Ui().message(failed);
        return false;
    }

    QProgressDialog progress(QStringLiteral("PDF-Datei wird erstellt ..."),
                             QStringLiteral("Abbrechen"), 0, prepared.pageCount(), parent);
    progress.setWindowTitle(progressCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString error;
    const bool ok = report::exportPdf(
        prepared, fileName, Prog ? Prog->PName : QString(), title,
        [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &error);
    progress.reset();
    if (!ok) {
        // A stopped export keeps the window open without a message.
        if (!progress.wasCanceled())
            ui::Ui().message(failed);
        return false;
    }
    os::openUrl(QUrl::fromLocalFile(target.absoluteFilePath()));
    return true;
}
