#include "frame/ReportOutput.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/Printers.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Shell.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

PreviewParts PreviewParts::create(QDialog *window, const QString &panel0Name,
                                  const QString &panel1Name)
{
    PreviewParts p;
    p.top = new QWidget(window);
    p.top->setObjectName(QStringLiteral("pnTop"));
    p.zoom100 = p.button(QStringLiteral("btnZoom100"), QStringLiteral("Zoom 100%"),
                         QStringLiteral("Zoom 100%"));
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
    QObject::connect(
        preview, &QWidget::customContextMenuRequested, window,
        [preview, menu](const QPoint &pos) { menu->popup(preview->mapToGlobal(pos)); });
    QObject::connect(p.zoom100, &QToolButton::clicked, window,
                     [preview] { preview->setZoomFactor(1.0); });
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

QToolButton *PreviewParts::button(const QString &name, const QString &text,
                                  const QString &hint) const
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

void PreviewParts::layOut(QDialog *window, std::initializer_list<QToolButton *> left,
                          QToolButton *extra) const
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

namespace {

QString noPrinterText()
{
    return QStringLiteral(
        "Es ist kein Drucker eingerichtet. Richten Sie zuerst in den Einstellungen des "
        "Systems einen Drucker ein.");
}

QString serviceSilentText()
{
    return QStringLiteral("Der Druckdienst des Systems antwortet nicht. Es kann zurzeit nichts "
                          "gedruckt werden; prüfen Sie, ob der Druckdienst läuft.");
}

// What stands in the way of printing before the print dialog: no queue, or a service that does
// not answer; empty when a printer can be chosen.
QString noPrintingText(os::PrintServiceWait &wait)
{
    const std::optional<QStringList> queues = os::printService().queues(wait);
    if (!queues)
        return serviceSilentText();
    return queues->isEmpty() ? noPrinterText() : QString();
}

void sayNotAccepting(const QString &queue)
{
    ui::Ui().beep();
    ui::showTask(ProgramName(), QStringLiteral("Der Drucker nimmt keine Druckaufträge an"),
                 QStringLiteral(
                     "Der Drucker <b>%1</b> nimmt zurzeit keine Druckaufträge an. Es wurde nichts "
                     "gedruckt.<br><br>Der Drucker wurde vermutlich vom Administrator gesperrt. "
                     "Wählen Sie einen anderen Drucker oder drucken Sie später noch einmal.")
                     .arg(queue.toHtmlEscaped()),
                 ui::Icon::Warning);
}

void sayStopped(const QString &queue)
{
    ui::showTask(
        ProgramName(), QStringLiteral("Der Drucker ist angehalten"),
        QStringLiteral("Der Drucker <b>%1</b> ist angehalten (zum Beispiel nach einem Papierstau). "
                       "Der Druckauftrag wartet in seiner Warteschlange und wird gedruckt, sobald "
                       "der Drucker wieder freigegeben ist.")
            .arg(queue.toHtmlEscaped()),
        ui::Icon::Warning);
}

void sayQueueGone(const QString &queue)
{
    ui::Ui().beep();
    ui::showTask(ProgramName(), QStringLiteral("Der Drucker ist nicht mehr eingerichtet"),
                 QStringLiteral("Den Drucker <b>%1</b> gibt es beim Druckdienst des Systems nicht "
                                "mehr. Es wurde nichts gedruckt.<br><br>Wählen Sie einen anderen "
                                "Drucker.")
                     .arg(queue.toHtmlEscaped()),
                 ui::Icon::Warning);
}

enum class Sent { No, Maybe };

// Whether anything came out is unknown once the job went on its way: the user has to look at
// the printer before printing again, or may get it twice.
void saySilent(const QString &queue, Sent sent)
{
    ui::Ui().beep();
    const QString content =
        sent == Sent::No
            ? QStringLiteral("Der Druckdienst des Systems antwortet nicht. Der Ausdruck wurde "
                             "nicht an den Drucker <b>%1</b> gesendet, es wurde nichts "
                             "gedruckt.<br><br>Prüfen Sie, ob der Druckdienst läuft, und drucken "
                             "Sie dann noch einmal.")
            : QStringLiteral("Der Ausdruck wurde an den Drucker <b>%1</b> gesendet, aber der "
                             "Druckdienst des Systems antwortet nicht mehr. Möglicherweise wurde "
                             "nichts gedruckt.<br><br>Prüfen Sie am Drucker, ob der Ausdruck "
                             "vollständig ist, bevor Sie noch einmal drucken.");
    ui::showTask(ProgramName(), QStringLiteral("Der Druckdienst antwortet nicht"),
                 content.arg(queue.toHtmlEscaped()), ui::Icon::Warning);
}

// What became of a job some time after it was sent; nothing while it waits in a queue that runs,
// prints or is done. A job halted in a queue already said to be stopped is not said again.
void sayWhatBecameOf(const QString &queue, const QString &document, const os::PrintJobState &job,
                     bool saidStopped)
{
    using Phase = os::PrintJobState::Phase;
    if (!job.answered) {
        saySilent(queue, Sent::Maybe);
        return;
    }
    const QString name =
        document.isEmpty() ? QString() : QStringLiteral(" „%1“").arg(document.toHtmlEscaped());
    const QString notPrinted = QStringLiteral(" Er wurde nicht oder nicht vollständig gedruckt.");
    QString instruction;
    QString content;
    switch (job.phase) {
    case Phase::Aborted:
        instruction = QStringLiteral("Der Druckauftrag ist fehlgeschlagen");
        content = QStringLiteral("Der Drucker <b>%1</b> hat den Druckauftrag%2 abgebrochen.")
                  + notPrinted;
        break;
    case Phase::Canceled:
        instruction = QStringLiteral("Der Druckauftrag wurde gelöscht");
        content = QStringLiteral("Der Druckauftrag%2 wurde aus der Warteschlange des Druckers "
                                 "<b>%1</b> gelöscht.")
                  + notPrinted;
        break;
    case Phase::Held:
        instruction = QStringLiteral("Der Druckauftrag wird zurückgehalten");
        content = QStringLiteral("Der Druckauftrag%2 wartet in der Warteschlange des Druckers "
                                 "<b>%1</b> und wird erst gedruckt, wenn er dort freigegeben "
                                 "wird.");
        break;
    case Phase::Retrying:
        // Printing it once more would bring it out twice when the service's own try succeeds.
        instruction = QStringLiteral("Der Druckauftrag wird später noch einmal versucht");
        content = QStringLiteral(
            "Der Drucker <b>%1</b> konnte den Druckauftrag%2 nicht drucken. Der Druckdienst des "
            "Systems versucht es nach einer Weile von selbst noch einmal; bis dahin wartet der "
            "Auftrag in der Warteschlange. Drucken Sie ihn nicht noch einmal, sonst kommt er "
            "womöglich zweimal heraus.");
        break;
    case Phase::Waiting:
        // A printer that fails may stop its queue and leave the job waiting in it, which looks
        // like a queue with work before it.
        if (!job.queueStopped || saidStopped)
            return;
        instruction = QStringLiteral("Der Drucker wurde angehalten");
        content = QStringLiteral(
            "Der Drucker <b>%1</b> wurde angehalten, der Druckauftrag%2 wurde nicht gedruckt. Er "
            "wartet in der Warteschlange und wird erst gedruckt, wenn der Drucker in den "
            "Druckereinstellungen des Systems wieder freigegeben wird.");
        break;
    case Phase::Stopped:
        if (saidStopped)
            return;
        instruction = QStringLiteral("Der Druckauftrag ist angehalten");
        content = QStringLiteral("Der Druckauftrag%2 wurde auf dem Drucker <b>%1</b> angehalten. "
                                 "Er wird weitergedruckt, sobald der Drucker wieder freigegeben "
                                 "ist.");
        break;
    default: return;
    }
    content = content.arg(queue.toHtmlEscaped(), name);
    // Appended, not filled in: the names above may hold a % of their own.
    if (!job.reason.isEmpty())
        content += QStringLiteral("<br><br>Der Drucker meldet: <i>") + job.reason.toHtmlEscaped()
                   + QStringLiteral("</i>");
    if (job.phase == Phase::Aborted || job.phase == Phase::Canceled || job.phase == Phase::Waiting)
        ui::Ui().beep();
    ui::showTask(ProgramName(), instruction, content, ui::Icon::Warning);
}

// A job's fate shows only after the service has handed it on, and the window that printed must
// not wait for it: the job is looked at once more a little later. By then the preview has closed
// and is freed, and so may be every window the print was started from: the look belongs to the
// application, and goes with it when the program ends. It shares what is left of the print's wait
// for the service.
void lookAtJobLater(const QString &queue, int job, const QString &document, bool saidStopped,
                    const os::PrintServiceWait &wait)
{
    os::PrintService &service = os::printService();
    const std::uint64_t serial = service.serial();
    QTimer::singleShot(service.jobSettleTime(), QCoreApplication::instance(),
                       [queue, job, document, saidStopped, wait, serial] {
                           // A job's id means something only to the service that took it.
                           os::PrintService &now = os::printService();
                           if (now.serial() != serial)
                               return;
                           os::PrintServiceWait left = wait;
                           sayWhatBecameOf(queue, document, now.job(queue, job, left), saidStopped);
                       });
}

// A file name for the PDF offered in place of a print: the document's name without the
// characters no file name may hold.
QString pdfNameFor(const QString &documentName)
{
    QString name = documentName.simplified();
    static const QRegularExpression forbidden(QStringLiteral("[\\/:*?\"<>|]"));
    name.replace(forbidden, QStringLiteral("_"));
    return (name.isEmpty() ? QStringLiteral("Formular") : name) + QStringLiteral(".pdf");
}

} // namespace

namespace {

// Without a printer, or without a print service that answers, the print dialog offers only a
// file, and "Drucken" pressed out of habit would write a PDF somewhere in the home folder: say so
// first and offer the PDF export.
bool offerPdfInstead(const QString &why, const report::PreparedReport &prepared, QWidget *parent,
                     const QString &documentName)
{
    if (!ui::Ui().askYesNo(ProgramName(),
                           why
                               + QStringLiteral("\n\nMöchten Sie den Ausdruck stattdessen als "
                                                "PDF-Datei speichern?")))
        return false;
    return SavePreparedReportAsPdf(prepared, parent, pdfNameFor(documentName), documentName,
                                   QStringLiteral(" Druckvorschau"));
}

// Qt hands the job over and reports success whatever the queue does with it: the queue's state
// is asked before, the job looked for after, and looked at once more later. A service that does
// not answer leaves the print in doubt, which is said rather than taken for a good print.
PrintOutcome sendToQueue(QPrinter &printer, const std::function<bool(QPrinter &)> &print,
                         os::PrintServiceWait &wait)
{
    os::PrintService &service = os::printService();
    const QString queue = service.queueOf(printer);
    if (queue.isEmpty())
        return print(printer) ? PrintOutcome::Printed : PrintOutcome::Failed;
    const os::PrintQueueState state = service.state(queue, wait);
    if (!state.answered) {
        saySilent(queue, Sent::No);
        return PrintOutcome::Declined;
    }
    if (!state.known) {
        sayQueueGone(queue);
        return PrintOutcome::Declined;
    }
    if (!state.accepting) {
        sayNotAccepting(queue);
        return PrintOutcome::Declined;
    }
    const int before = service.newestJob(queue, wait);
    if (before < 0) {
        saySilent(queue, Sent::No);
        return PrintOutcome::Declined;
    }
    if (!print(printer))
        return PrintOutcome::Failed;
    const int after = service.newestJob(queue, wait);
    if (after < 0) {
        saySilent(queue, Sent::Maybe);
        return PrintOutcome::Declined;
    }
    if (after <= before) {
        sayNotAccepting(queue);
        return PrintOutcome::Declined;
    }
    if (state.stopped)
        sayStopped(queue);
    lookAtJobLater(queue, after, printer.docName(), state.stopped, wait);
    return PrintOutcome::Printed;
}

// The program's default printer (chosen in the options) comes first; empty = the system's.
void choosePreferredPrinter(QPrinter &printer, const QString &documentName)
{
    const QString preferred = os::programDefaultPrinter();
    if (!preferred.isEmpty())
        printer.setPrinterName(preferred);
    printer.setDocName(documentName);
}

} // namespace

bool PrintPreparedReport(const report::PreparedReport &prepared, QWidget *parent,
                         const QString &documentName)
{
    if (prepared.pageCount() == 0)
        return false;
    os::PrintServiceWait wait;
    if (const QString why = noPrintingText(wait); !why.isEmpty())
        return offerPdfInstead(why, prepared, parent, documentName);
    // The printer, the print dialog and the print ask the service through Qt as well.
    const os::QtQuestionsWithin qtAsks(wait);
    QPrinter printer(QPrinter::HighResolution);
    choosePreferredPrinter(printer, documentName);
    printer.setFromTo(1, prepared.pageCount());
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, prepared.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return sendToQueue(
               printer, [&prepared](QPrinter &p) { return report::printReport(prepared, p); }, wait)
           == PrintOutcome::Printed;
}

PrintOutcome PrintPreparedReportDirectly(const report::PreparedReport &prepared, QWidget *parent,
                                         const QString &documentName)
{
    if (prepared.pageCount() == 0)
        return PrintOutcome::Failed;
    os::PrintServiceWait wait;
    if (const QString why = noPrintingText(wait); !why.isEmpty()) {
        offerPdfInstead(why, prepared, parent, documentName);
        return PrintOutcome::Declined;
    }
    const os::QtQuestionsWithin qtAsks(wait);
    QPrinter printer(QPrinter::HighResolution);
    choosePreferredPrinter(printer, documentName);
    return sendToQueue(
        printer, [&prepared](QPrinter &p) { return report::printReport(prepared, p); }, wait);
}

bool PrintDocumentWithDialog(QWidget *parent, const QString &documentName,
                             const std::function<bool(QPrinter &)> &print)
{
    os::PrintServiceWait wait;
    if (const QString why = noPrintingText(wait); !why.isEmpty()) {
        ui::Ui().message(why);
        return false;
    }
    const os::QtQuestionsWithin qtAsks(wait);
    QPrinter printer(QPrinter::HighResolution);
    choosePreferredPrinter(printer, documentName);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return sendToQueue(printer, print, wait) == PrintOutcome::Printed;
}

namespace {

// The PDF file that could not be saved, and why where the cause is known.
void showPdfNotSaved(const QString &fileName, const QString &reason)
{
    ui::Ui().beep();
    ui::showTask(ProgramName(), QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden."),
                 os::writeErrorMessage(QDir::toNativeSeparators(fileName), reason).toHtmlEscaped(),
                 ui::Icon::Warning);
}

} // namespace

bool SavePreparedReportAsPdf(const report::PreparedReport &prepared, QWidget *parent,
                             const QString &suggestedName, const QString &title,
                             const QString &progressCaption)
{
    ui::FileDialogSpec dialogRequest;
    dialogRequest.title = QStringLiteral("PDF-Datei speichern");
    dialogRequest.directory = QDir(GetMyDocumentsDir()).filePath(suggestedName);
    dialogRequest.filter = QStringLiteral("PDF-Dateien (*.pdf)");
    dialogRequest.defaultSuffix = QStringLiteral("pdf");
    QString fileName = ui::Ui().saveFileName(dialogRequest);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");

    // The file is written beside itself and renamed: a write-protected file would otherwise be
    // replaced, and a missing or write-protected folder would fail only after all the pages.
    const QFileInfo target(fileName);
    if (const QString refusal = os::writeRefusal(fileName); !refusal.isEmpty()) {
        showPdfNotSaved(fileName, refusal);
        return false;
    }

    QProgressDialog progress(QStringLiteral("PDF-Datei wird erstellt ..."),
                             QStringLiteral("Abbrechen"), 0, prepared.pageCount(), parent);
    progress.setWindowTitle(progressCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool stopped = false;
    const QByteArray pdf = report::renderPdf(
        prepared, ProgramName(), title,
        [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &stopped);
    progress.reset();
    // A stopped export keeps the window open without a message.
    if (stopped)
        return false;
    QString reason;
    if (pdf.isEmpty() || !os::writeFileSafely(fileName, pdf, &reason, os::FileOwner::User)) {
        showPdfNotSaved(fileName, reason);
        return false;
    }
    // Without a program to show PDF files the user would not learn where the file went.
    const QString saved = QDir::toNativeSeparators(target.absoluteFilePath());
    if (!os::openUrl(QUrl::fromLocalFile(target.absoluteFilePath())))
        ui::showTask(
            ProgramName(), QStringLiteral("Die PDF-Datei wurde gespeichert"),
            QStringLiteral("Die PDF-Datei konnte nicht geöffnet werden, weil kein Programm zum "
                           "Anzeigen von PDF-Dateien gestartet werden konnte.<br><br>Sie wurde "
                           "gespeichert unter:<br><br><b>%1</b>")
                .arg(saved.toHtmlEscaped()),
            ui::Icon::Information);
    return true;
}
