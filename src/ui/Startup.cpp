#include "ui/Startup.h"

#include "competition/vlWettkampf.h"
#include "exchange/VLKDatenaustausch.h"
#include "frame/Progini.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLSplash.h"
#include "frame/VLUtils.h"
#include "latent/vlBrief.h"
#include "latent/vlSchule.h"
#include "latent/vlTextbausteine.h"
#include "latent/vlWeb.h"
#include "latent/vlbundesjugendspiele.h"
#include "platform/os/Version.h"
#include "reports/PrintState.h"
#include "storage/Data.h"
#include "ui/VLFTPOptions.h"
#include "ui/fmain.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace startup {

void PrepareApplication(QApplication &app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velka Software"));
    // The application title.
    QCoreApplication::setApplicationName(os::productName());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pistomatikum.svg")));
    // Qt's own dialogs (file dialogs, standard buttons) speak German.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void InitUnits(const QString &progFile)
{
    // Signal sounds are on.
    SoundOn = true;
    // Frame unit: Prog with identity and portable mode.
    InitProgUnit(progFile);
    // Date routines: the remembered date of the date entry is today.
    InitDateUnit();
    // The school records: grade settings, report card, school and pupil.
    InitSchuleUnit();
    // The settings store Options (before any database is open).
    InitOptionsUnit();
    // Competition model: Competition, DisciplineCatalog, BadgeTable, AgeFactorTable.
    InitializeCompetitionModel();
    // Data unit's share: German date settings, whatever the system says; DBStatus and the
    // distinct-value lists.
    ApplyGermanFormatDefaults();
    InitDataUnit();
    // The letter record, the youth-games settings with their layouts and rule tables, the
    // picture upload with its options window.
    InitBriefUnit();
    InitBundesjugendspieleUnit();
    InitWebUnit();
    InstallFTPOptionsDialog();
    InitTextbausteineUnit();
}

void DoneUnits()
{
    // The print choices of the run end with it.
    PrintState.reset();
    DoneTextbausteineUnit();
    DoneWebUnit();
    DoneBundesjugendspieleUnit();
    DoneBriefUnit();
    DoneDataUnit();
    // The competition model: AgeFactorTable, BadgeTable, DisciplineCatalog, Competition.
    FinalizeCompetitionModel();
    DoneOptionsUnit();
    DoneSchuleUnit();
    // The date unit clears its default format.
    DoneDateUnit();
    // The frame unit frees Prog (and with it a wait box still up).
    DoneProgUnit();
}

void InstallDBOptionHooks(TdmData &data)
{
    data.LoadDBOptions = [&data] {
        // Without the settings store there are no options, and the competition keeps its
        // settings as they are.
        if (!Options)
            return;
        LoadDBOptions();
        const QString folder = AddPathDelimiter(data.DBDir());
        if (Competition) {
            Competition->DataFile = folder + QStringLiteral("wettkampf.ini");
            Competition->LoadData();
        }
        if (AgeFactorTable) {
            AgeFactorTable->DataFileAltersfaktoren =
                folder + QString::fromLatin1(AgeFactorFileName);
            AgeFactorTable->LoadData();
        }
    };
    data.SaveDBOptions = [] {
        if (!Options)
            return;
        const int writes = Options->WriteCount();
        SaveDBOptions();
        if (Competition)
            Competition->SaveData();
        StampDBOptions(writes);
    };
}

bool CreateModules()
{
    // The splash, while the modules are created.
    auto *splash = new TVLSplashFRM;
    splash->showNow();
    bool ok = false;
    try {
        // The data module, with the hooks that load and save each competition's settings.
        dmData = new TdmData;
        InstallDBOptionHooks(*dmData);
        // The main window; its creation asks for the program password.
        frmMain = new TfrmMain;
        ok = frmMain->Created() && !TerminateRequested();
        // The exchange module, for the whole run.
        if (ok)
            dmVLKDatenaustausch = new TdmVLKDatenaustausch;
    } catch (...) {
        // The splash goes whatever happened.
        delete splash;
        throw;
    }
    // Release the splash before the main window shows.
    delete splash;
    if (ok)
        frmMain->show();
    return ok;
}

void FreeModules()
{
    delete dmVLKDatenaustausch;
    dmVLKDatenaustausch = nullptr;
    delete frmMain;
    frmMain = nullptr;
    if (dmData) {
        dmData->DBClose();
        delete dmData;
        dmData = nullptr;
    }
}

} // namespace startup
