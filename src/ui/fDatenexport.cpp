/*
 * Builds the export menu and runs the export behind each button. The constructor lays out one row
 * per export in two groups and connects each button to its slot. Every slot hands its work to
 * runExport, so a failed export ends in one error message instead of leaving the slot by an
 * exception. Only the text export asks for a file name here. It first checks that a database and
 * the participant table are open, then writes the file through writeFileSafely.
 */
#include "ui/fDatenexport.h"

#include "exchange/DataExport.h"
#include "exchange/DataExportText.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "ui/MenuRows.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

// Starts null; nothing in this file creates the window.
TfrmDatenexport *frmDatenexport = nullptr;

namespace {

// An export that fails says why; an older file of that name stays as it was.
void runExport(const std::function<void()> &job)
{
    // Only std::exception and types derived from it are caught; the exception is passed to
    // showError under one fixed heading for every export.
    try {
        job();
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Die Daten wurden nicht exportiert"), e);
    }
}

} // namespace

TfrmDatenexport::TfrmDatenexport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDatenexport"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    menurows::frame(this, layout, QStringLiteral("Datenexport"));

    QGroupBox *participants = menurows::group(layout, QStringLiteral("Teilnehmerdaten"), this);
    btnDBF = menurows::row(
        participants,
        QStringLiteral(
            "Teilnehmerdaten in DBF-Datei ..............................................."),
        QStringLiteral("Exportieren"), QStringLiteral("btnDBF"));
    btnTXT = menurows::row(
        participants, QStringLiteral("Teilnehmerdaten in TXT- / CSV-Datei ...................."),
        QStringLiteral("Exportieren"), QStringLiteral("btnTXT"));
    btnXMLTeilnehmer = menurows::row(
        participants, QStringLiteral("Teilnehmerdaten in XML-Datei ........................"),
        QStringLiteral("Exportieren"), QStringLiteral("btnXMLTeilnehmer"));
    QGroupBox *competition = menurows::group(layout, QStringLiteral("Wettkampfdaten"), this);
    btnXMLWettkampf = menurows::row(
        competition, QStringLiteral("Wettkampfdaten in XML-Datei ......................."),
        QStringLiteral("Exportieren"), QStringLiteral("btnXMLWettkampf"));
    btnSchliessen = menurows::closeButton(this, layout);

    connect(btnDBF, &QPushButton::clicked, this, &TfrmDatenexport::DBFExport);
    connect(btnTXT, &QPushButton::clicked, this, &TfrmDatenexport::TXTExport);
    connect(btnXMLTeilnehmer, &QPushButton::clicked, this, &TfrmDatenexport::XMLTeilnehmer);
    connect(btnXMLWettkampf, &QPushButton::clicked, this, &TfrmDatenexport::XMLWettkampf);
}

// exec blocks until the dialog is closed and returns its result code.
bool TfrmDatenexport::execute()
{
    return exec() == QDialog::Accepted;
}

void TfrmDatenexport::DBFExport()
{
    // The lambda captures nothing; the dBase export gets everything it needs by itself.
    runExport([] { dataexport::DBExportTeilnehmerdatenDBF(); });
}

void TfrmDatenexport::XMLTeilnehmer()
{
    // The two XML exports differ only in base name and flag: false here, true in XMLWettkampf.
    runExport([] {
        dataexport::DBExportTeilnehmerdatenXML(QStringLiteral("PMK_Teilnehmerdaten"), false);
    });
}

void TfrmDatenexport::XMLWettkampf()
{
    runExport(
        [] { dataexport::DBExportTeilnehmerdatenXML(QStringLiteral("PMK_Wettkampfdaten"), true); });
}

void TfrmDatenexport::TXTExport()
{
    // Without an open database or an active participant table the click does nothing and shows no
    // message.
    if (!Prog->DBOpen || !dmData->tbDaten->Active())
        return;
    // The dialog starts from Teilnehmer.txt in the user's documents folder and offers both text
    // and CSV.
    const QString file = ui::Ui().saveFileName(
        {QStringLiteral("Teilnehmerdaten speichern unter..."),
         GetMyDocumentsDir() + QStringLiteral("/Teilnehmer.txt"),
         QStringLiteral("Textdatei (*.TXT);;CSV-Datei (*.csv)"), QStringLiteral("txt")});
    // An empty name means no file was chosen: nothing is written and no message is shown.
    if (file.isEmpty())
        return;
    // Capturing file by reference holds because runExport calls the job before it returns.
    runExport([&file] {
        const QByteArray bytes =
            os::encodeTextForExchange(textexport::ParticipantText(*dmData->tbDaten));
        QString reason;
        // A failed write becomes a platform::Error carrying the file name and reason, which
        // runExport reports. It reaches that catch only if platform::Error derives from
        // std::exception.
        if (!os::writeFileSafely(file, bytes, &reason, os::FileOwner::User))
            throw platform::Error(os::writeErrorMessage(file, reason));
        // Reached only after a successful write, since the throw above skips it.
        ui::showTask(
            Prog->PName, QStringLiteral("Teilnehmerdatei erstellt"),
            QStringLiteral(
                "Die Teilnehmerdaten (Name,Vorname,Jahrgang,Verein) wurden in die Datei<br><br><b>")
                + file
                + QStringLiteral(
                    "</b><br><br>gespeichert.<br><br>(Über den Menüpunkt <i>Teilnehmerdaten aus "
                    "Textdatei einlesen</i> können Sie bei späteren Wettkämpfen die Daten aus der "
                    "Teilnehmerdatei direkt einlesen.)"),
            ui::Icon::Information);
    });
}
