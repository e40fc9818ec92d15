/*
 * Builds the import menu and sends each button to one import. Every import except quick entry
 * first clears the participant table's filter through clearFilter. The exchange-file and
 * online-registration imports refresh tbDaten afterwards, so the main table reads the new rows.
 * The dBase and text imports first require a competition date through checkWettkampfdatum, and the
 * dBase import also needs Prog->CheckPWAdmin to pass. The XML row is built but disabled and has no
 * connection. The dBase import carries the last chosen file in LastImportFile from one run to the
 * next.
 */
#include "ui/fDatenimport.h"

#include "competition/vlWettkampf.h"
#include "exchange/DataImportText.h"
#include "exchange/VLKDatenaustausch.h"
#include "exchange/fImportData.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "storage/Data.h"
#include "ui/MenuRows.h"
#include "ui/fSchnelleingabeSchueler.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDatenimport *frmDatenimport = nullptr;

namespace {

// The imports that derive ages need the competition's first day.
bool checkWettkampfdatum()
{
    // 2.0 is 1 January 1900 in day numbers since 30 December 1899.
    if (Competition && Competition->Wettkampfdatum >= 2.0)
        return true;
    // Any date below 2.0, including 0, lands here, and so does a missing Competition object. The
    // caller then returns before touching the filter.
    ui::showTask(
        ProgramName(), QStringLiteral("Zunächst Wettkampfdaten eintragen"),
        QStringLiteral(
            "Bitte tragen Sie vor der Eingabe der Teilnehmerdaten zunächst über den Menüpunkt "
            "<b>Extras>Einstellungen</b> das richtige Veranstaltungsdatum und weitere wichtige "
            "Wettkampfdatn ein."),
        ui::Icon::Information);
    return false;
}

void clearFilter()
{
    dmData->SetDBFilter(QString());
}

} // namespace

TfrmDatenimport::TfrmDatenimport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDatenimport"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    menurows::frame(this, layout, QStringLiteral("Datenimport"));

    QGroupBox *quick = menurows::group(layout, QStringLiteral("Schnelleingabe"), this);
    // The \r\n in the caption splits it over two lines.
    btnSchnelleingabe = menurows::row(
        quick,
        QStringLiteral(
            "Teilnehmerdaten in Tabelle eintragen\r\noder aus Excel-Tabelle hineinkopieren."),
        QStringLiteral("Daten eingeben"), QStringLiteral("btnSchnelleingabe"));

    QGroupBox *data = menurows::group(layout, QStringLiteral("Teilnehmerdaten"), this);
    btnAustauschdatei =
        menurows::row(data, QStringLiteral("Teilnehmerdaten aus VLK-Austauschdatei ............."),
                      QStringLiteral("Importieren"), QStringLiteral("btnAustauschdatei"),
                      QStringLiteral("(Daten aus anderen VLK Programmen)"));
    btnOnlineAnmeldungen = menurows::row(
        data,
        QStringLiteral(
            "Online-Anmeldungen ......................................................."),
        QStringLiteral("Importieren"), QStringLiteral("btnOnlineAnmeldungen"));
    btnXML =
        menurows::row(data, QStringLiteral("Teilnehmerdaten aus XML-Datei ....................."),
                      QStringLiteral("Importieren"), QStringLiteral("btnXML"));
    // The row is shown greyed out, and no slot is connected to btnXML below.
    btnXML->setEnabled(false);
    btnDBF = menurows::row(
        data, QStringLiteral("Teilnehmerdaten aus DBF-Datei ....................................."),
        QStringLiteral("Importieren"), QStringLiteral("btnDBF"));
    btnTXT = menurows::row(
        data, QStringLiteral("Teilnehmerdaten aus TXT- / CSV-Datei ........................"),
        QStringLiteral("Importieren"), QStringLiteral("btnTXT"));
    btnSchliessen = menurows::closeButton(this, layout);

    connect(btnSchnelleingabe, &QPushButton::clicked, this, &TfrmDatenimport::Schnelleingabe);
    connect(btnAustauschdatei, &QPushButton::clicked, this, &TfrmDatenimport::Austauschdatei);
    connect(btnOnlineAnmeldungen, &QPushButton::clicked, this, &TfrmDatenimport::OnlineAnmeldungen);
    connect(btnDBF, &QPushButton::clicked, this, &TfrmDatenimport::DBFImport);
    connect(btnTXT, &QPushButton::clicked, this, &TfrmDatenimport::TXTImport);
}

bool TfrmDatenimport::execute()
{
    return exec() == QDialog::Accepted;
}

void TfrmDatenimport::Schnelleingabe()
{
    // Quick entry skips the date check and leaves the filter as it is.
    widgets::runModal(frmSchnelleingabeSchueler, this);
}

void TfrmDatenimport::Austauschdatei()
{
    clearFilter();
    dmVLKDatenaustausch->DLGImportAustauschdatei();
    // The refresh follows the import so the table reads the rows added while the import dialog
    // ran.
    dmData->tbDaten->Refresh();
}

void TfrmDatenimport::OnlineAnmeldungen()
{
    clearFilter();
    dmVLKDatenaustausch->DLGImportOnlineAnmeldungen();
    dmData->tbDaten->Refresh();
}

void TfrmDatenimport::DBFImport()
{
    // The date check runs first, so without a date CheckPWAdmin is never called.
    if (!checkWettkampfdatum() || !Prog->CheckPWAdmin())
        return;
    clearFilter();
    // The lambda carries the last file name into the dialog and back out, whatever execute
    // returns. The next dBase import then starts from the file used this time.
    widgets::runModal(frmImportData, this, [](TfrmImportData &w) {
        w.ImportFileName = LastImportFile;
        w.execute();
        LastImportFile = w.ImportFileName;
    });
}

void TfrmDatenimport::TXTImport()
{
    if (!checkWettkampfdatum())
        return;
    clearFilter();
    // Unlike the exchange imports, no refresh of tbDaten follows here.
    textimport::DBImportTeilnehmerTXT();
}
