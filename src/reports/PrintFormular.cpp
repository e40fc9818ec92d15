#include "reports/PrintFormular.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PrintDLVMehrkampfabzeichen.h"
#include "reports/PrintErgebnislisteGesamt.h"
#include "reports/PrintListen.h"
#include "reports/PrintState.h"
#include "reports/PrintUrkunden.h"
#include "reports/PrintWettkampfkarten.h"
#include "reports/QRErgebnislisten.h"
#include "reports/TemplateFiles.h"
#include "reports/fPrintErgebnisliste.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {

using TPrintJob = void (*)();
using TTemplateJob = void (*)(const QString &name, const QString &resName);

struct TPrintForm {
    const char *name;
    TPrintJob job; // null: the form has no job in the program yet and runs nothing
};

// The built-in print forms, compared letter case included; the first match runs. The three
// template lists stand here too, so that their names never reach the template jobs below.
const TPrintForm PrintForms[] = {
    {"Meldeliste.fr3", PrintMeldeliste},
    {"Teilnehmerliste.fr3", PrintTeilnehmerliste},
    {"Wettkampfliste Einzeldisziplin.fr3", PrintWettkampflisteDisziplin},
    {"Leistungen Einzeldisziplin", PrintLeistungenEinzeldisziplin},
    {"Ergebnisliste", PrintErgebnislisteGesamt},
    {"Ergebnisliste Mehrkampf", PrintErgebnislisteMehrkampf},
    {"Ergebnisliste Mehrkampf (Kurzform)", PrintErgebnislisteMehrkampfKurzform},
    {"Ergebnisliste Einzeldisziplin", PrintErgebnislisteEinzeldisziplin},
    {"Auswertung DLV-Mehrkampfabzeichen", PrintDLVMehrkampfabzeichen},
};

// The jobs of the user's templates: certificates for a template of the folder "Urkunden",
// competition cards for every other one. Null while the job is not part of the program.
const TTemplateJob CertificateJob = PrintUrkunden;
const TTemplateJob CardJob = PrintWettkampfkarten;

const QString Ergebnislisten = QStringLiteral("Ergebnislisten");
const QString KeineTeilnehmer = QStringLiteral("Es sind keine entprechenden Teilnehmer vorhanden.");

// The window the jobs' dialogs and previews belong to: the one the user printed from.
QWidget *printParent()
{
    return QApplication::activeWindow();
}

// "AND (column='value') " for a chosen filter; nothing for none. The value is written into the
// statement as a quoted SQL text.
QString andEquals(const QString &column, const QString &value)
{
    return value.isEmpty() ? QString()
                           : QStringLiteral("AND (%1=%2) ").arg(column, db::quoteText(value));
}

// text followed by "[value]" for each chosen filter, one blank between.
QString withFilters(QString text, const QStringList &values)
{
    for (const QString &v : values)
        if (!v.isEmpty())
            text = JoinNonEmpty(text, QLatin1Char('[') + v + QLatin1Char(']'), QStringLiteral(" "));
    return text;
}

// Runs the choice dialog of a compiled list with its title; false when it was cancelled.
template <typename Dialog, typename Read>
bool askChoices(Dialog *&global, const QString &title, Read &&read)
{
    return widgets::runModal(global, printParent(), [&](Dialog &dlg) {
        dlg.lbFormular->setText(title);
        const bool confirmed = dlg.execute();
        read(dlg);
        return confirmed;
    });
}

// Closes the general query when a job ends, however it ends.
struct CloseQy {
    db::Query &qy;
    ~CloseQy() { qy.Close(); }
};

// Opens the job's selection. A selection that cannot be read is said as such and stops the job:
// an empty list would pass for a competition without such participants.
bool openSelection(db::Query &qy)
{
    try {
        qy.Open();
        return true;
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler bei Auswahl der Druckdaten"), e);
        return false;
    }
}

// The order of "Leistungen Einzeldisziplin" by the position chosen in the dialog.
QString orderBy(int order)
{
    switch (order) {
    case 1: return QStringLiteral("ORDER BY Name COLLATE DE,Vorname COLLATE DE");
    case 2:
        return QStringLiteral(
            "ORDER BY Wettkampfklasse COLLATE DE,Name COLLATE DE,Vorname COLLATE DE");
    case 3: return QStringLiteral("ORDER BY Verein COLLATE DE,Name COLLATE DE,Vorname COLLATE DE");
    case 4: return QStringLiteral("ORDER BY Riege COLLATE DE,Name COLLATE DE,Vorname COLLATE DE");
    default: return QStringLiteral("ORDER BY Startnummer");
    }
}

// The filter choices the result lists share.
struct Choices {
    QString klasse;
    QString verein;
    QString riege;
    QString disziplin;
    int platzMax = 0;
    int order = 0;
    int wertungsgruppe = 0;

    void read(const TfrmPrintErgebnislisteBase &dlg)
    {
        klasse = dlg.AuswahlWettkampfklasse;
        verein = dlg.AuswahlVerein;
        riege = dlg.AuswahlRiege;
        disziplin = dlg.AuswahlDisziplin;
        platzMax = dlg.PlaceLimit();
        order = dlg.SortOrder();
        wertungsgruppe = dlg.ScoringGroup();
    }
    QString conditions() const
    {
        return andEquals(QStringLiteral("Wettkampfklasse"), klasse)
               + andEquals(QStringLiteral("Verein"), verein)
               + andEquals(QStringLiteral("Riege"), riege);
    }
};

// Both multi-event lists: the scored single participants ranked by their points total.
template <typename List>
void printMehrkampf(List *&global)
{
    PrintState.LastTemplateGroup = Ergebnislisten;
    Choices c;
    if (!askChoices(frmPrintErgebnisliste, QStringLiteral("Ergebnisliste Mehrkampf"),
                    [&c](TfrmPrintErgebnisliste &dlg) { c.read(dlg); }))
        return;
    db::Query &qy = *dmData->Qy;
    CloseQy closeQy{qy};
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("SELECT *"));
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    qy.SQLAdd(QStringLiteral("WHERE (IFNULL(MAbwesend,0)<>1) AND (IFNULL(MOhneWertung,0)<>1) "
                             "AND (IFNULL(MStaffel,0)<>1)"));
    qy.SQLAdd(c.conditions());
    qy.SQLAdd(QStringLiteral("ORDER BY Wettkampfklasse COLLATE DE,SUMPunkte DESC,Name COLLATE DE"));
    if (!openSelection(qy))
        return;
    if (!qy.Active() || qy.IsEmpty()) {
        ui::Ui().message(KeineTeilnehmer);
        return;
    }
    widgets::runModal(global, printParent(), [&](List &list) {
        list.iPlatzMax = c.platzMax;
        list.AWettkampfklasse = c.klasse;
        list.AVerein = c.verein;
        list.ARiege = c.riege;
        list.Execute(&qy);
    });
}

} // namespace

TPrintRoute PrintFormularRoute(const QString &name)
{
    TPrintRoute route;
    for (const TPrintForm &form : PrintForms)
        if (name == QLatin1String(form.name)) {
            route.kind = TPrintRoute::List;
            route.name = name;
            if (form.job)
                route.run = form.job;
            return route;
        }
    // Template files are found whatever the case of their names, ".fr3" included.
    if (!name.contains(QLatin1String(".fr3"), Qt::CaseInsensitive))
        return route;
    route.name = name;
    const bool certificate =
        !FindTemplateFile(Prog->TemplateDir() + QStringLiteral("Urkunden/"), name).isEmpty();
    route.kind = certificate ? TPrintRoute::Certificates : TPrintRoute::Cards;
    if (const TTemplateJob job = certificate ? CertificateJob : CardJob)
        route.run = [job, name] { job(name, QString()); };
    return route;
}

bool PrintFormularAvailable(const QString &name)
{
    return bool(PrintFormularRoute(name).run);
}

void PrintFormular(const QString &name, bool preview)
{
    PrintState.PrintPreview = preview;
    QCoreApplication::processEvents();
    const TPrintRoute route = PrintFormularRoute(name);
    if (!route.run)
        return;
    try {
        route.run();
    } catch (...) {
        // A report that cannot be prepared or printed ends its job, not the program.
        ui::showCurrentError(QString());
    }
}

void PrintLeistungenEinzeldisziplin()
{
    PrintState.LastTemplateGroup = Ergebnislisten;
    const QString title = QStringLiteral("Leistungen Einzeldisziplin");
    Choices c;
    if (!askChoices(frmPrintErgebnislisteDZ, title,
                    [&c](TfrmPrintErgebnislisteDZ &dlg) { c.read(dlg); }))
        return;
    db::Query &qy = *dmData->Qy;
    CloseQy closeQy{qy};
    SelectLeistungenEinzeldisziplin(qy, c.disziplin);
    if (c.wertungsgruppe > 0)
        qy.SQLAdd(QStringLiteral("AND (IFNULL(WG%1,0)=1) ").arg(c.wertungsgruppe));
    qy.SQLAdd(c.conditions());
    qy.SQLAdd(orderBy(c.order));
    if (!openSelection(qy))
        return;
    if (!qy.Active() || qy.IsEmpty()) {
        dmData->HinweisKeinTeilnehmerMitLeistungenVorhanden();
        return;
    }
    widgets::runModal(frmQRErgebnislisteDZ, printParent(), [&](TfrmQRErgebnislisteDZ &list) {
        list.Disziplin = c.disziplin;
        list.Messart = DisciplineCatalog->GetMessart(c.disziplin);
        list.DMask = DisciplineCatalog->GetDMask(c.disziplin);
        list.lbTitle1 = Competition->Bezeichnung;
        list.lbName1 = Competition->VAName;
        list.lbTitle2 = withFilters(QStringLiteral("Leistungen - ")
                                        + DisciplineCatalog->GetBezeichnung(c.disziplin),
                                    {c.klasse, c.verein, c.riege});
        list.Execute(&qy);
    });
}

void PrintErgebnislisteMehrkampf()
{
    printMehrkampf(frmQRErgebnislistePunkte);
}

void PrintErgebnislisteMehrkampfKurzform()
{
    printMehrkampf(frmQRErgebnislistePunkteKF);
}

void PrintErgebnislisteEinzeldisziplin()
{
    PrintState.LastTemplateGroup = Ergebnislisten;
    Choices c;
    if (!askChoices(frmPrintErgebnislisteDisziplin, QStringLiteral("Ergebnisliste Einzeldisziplin"),
                    [&c](TfrmPrintErgebnislisteDisziplin &dlg) { c.read(dlg); }))
        return;
    db::Query &qy = *dmData->Qy;
    CloseQy closeQy{qy};
    SelectErgebnislisteEinzeldisziplin(qy, c.disziplin, c.conditions());
    if (!openSelection(qy))
        return;
    if (!qy.Active() || qy.IsEmpty()) {
        ui::Ui().message(KeineTeilnehmer);
        return;
    }
    widgets::runModal(frmQRErgebnislisteDisziplin, printParent(),
                      [&](TfrmQRErgebnislisteDisziplin &list) {
                          list.iPlatzMax = c.platzMax;
                          list.ADisziplin = c.disziplin;
                          list.AWettkampfklasse = c.klasse;
                          list.AVerein = c.verein;
                          list.ARiege = c.riege;
                          list.Execute(&qy);
                      });
}
