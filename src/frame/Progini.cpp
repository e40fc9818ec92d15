#include "frame/Progini.h"

#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/DateTime.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Settings.h"

#include <exception>

QString LastImportFile;
bool ShowAttempts = false;

namespace {

QString regKey(const QString &section)
{
    return Prog->RegKeyUser + QLatin1Char('\\') + section;
}

} // namespace

QString DataDirForCode(const QString &code)
{
    if (code == QLatin1String("P"))
        return Prog->DefDataDir();
    if (code == QLatin1String("E"))
        return AddPathDelimiter(AddPathDelimiter(GetMyDocumentsDir()) + Prog->PName);
    if (code == QLatin1String("A"))
        return AddPathDelimiter(Prog->DataDirA());
    // Empty, "S" and any code we do not know (only reachable by editing the stored settings)
    // all mean the standard folder, so the program always has a sensible place for its data.
    return Prog->DefaultDataDir();
}

void LoadProgSettings()
{
    {
        os::RegistryKey programm(regKey(QStringLiteral("Programm")));
        Prog->AutoBackup = programm.readBool(QStringLiteral("AutoBackup"), true);
        os::RegistryKey datei(regKey(QStringLiteral("Datei")));
        Prog->DataDirCode = datei.readString(QStringLiteral("DO"));
        Prog->SetDataDirA(datei.readString(QStringLiteral("DatenordnerA")));
        Prog->SetAFileName(datei.readString(QStringLiteral("Datenbank")));
        Prog->SetBackupDir(datei.readString(QStringLiteral("Backupordner")));
    }

    if (Prog->PPortableVersion) {
        // On a stick or a network share the data always sit beside the program, and the
        // program INI file there holds the few settings that travel with it.
        Prog->DataDirCode = QStringLiteral("P");
        try {
            os::IniFile ini(Prog->ProgIniFile());
            Prog->SetAFileName(
                ini.readString(QStringLiteral("Datei"), QStringLiteral("Datenbank")));
            Prog->AutoBackup =
                ini.readBool(QStringLiteral("Programm"), QStringLiteral("AutoBackup"), true);
            Prog->SetBackupDir(
                ini.readString(QStringLiteral("Datei"), QStringLiteral("Backupordner")));
        } catch (const std::exception &) {
            // An unreadable INI file leaves the defaults.
        }
    }

    Prog->SetDataDir(DataDirForCode(Prog->DataDirCode));
    // A folder that cannot be created is found missing later by CheckDataDir, which keeps
    // every database operation away from it.
    if (!Prog->DataDir().isEmpty())
        ForceFolder(Prog->DataDir());

    Prog->SetADir(Prog->DataDir());
    Prog->PBackupCode = QStringLiteral("VLK Pistomatikum");
    Prog->PBackupProgCode = QStringLiteral("PM_");
}

void SaveProgSettings()
{
    if (Prog->PPortableVersion) {
        try {
            os::IniFile ini(Prog->ProgIniFile());
            ini.writeString(QStringLiteral("Datei"), QStringLiteral("Datenbank"),
                            Prog->AFileName());
            ini.writeString(QStringLiteral("Datei"), QStringLiteral("Backupordner"),
                            Prog->BackupDir());
        } catch (const std::exception &) {
            // A program folder without write access keeps the settings of this run only.
        }
        return;
    }
    os::RegistryKey datei(regKey(QStringLiteral("Datei")));
    datei.writeString(QStringLiteral("DO"), Prog->DataDirCode);
    datei.writeString(QStringLiteral("DatenordnerA"), Prog->DataDirA());
    datei.writeString(QStringLiteral("Datenbank"), Prog->AFileName());
    datei.writeString(QStringLiteral("Backupordner"), Prog->BackupDir());
    QString reason;
    ReportSettingsSaved(datei.sync(&reason), reason);
}

void LoadDBOptions()
{
    if (!Options)
        return;
    // The administrator password in force is the one of the open database, also when that
    // database has none: the password file's entry no longer counts.
    Prog->PWAdmin =
        Options->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString());
    LastImportFile =
        Options->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("Importdatei"), QString());
    Prog->AutoBackup =
        Options->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("Backupmeldung"), true);
    Prog->ProgFarbID =
        Options->ReadDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Farbmuster"), 0);
    // Both entries are always saved alike; the second one decides.
    Prog->AutoBackup =
        Options->ReadDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("Datensicherung"), true);
    ShowAttempts =
        Options->ReadDBBool(QStringLiteral("WETTKAMPF"), QStringLiteral("Versuche"), true);
    // What was just loaded is what this instance holds: only a later change of it is saved.
    Options->RememberAsRead([] { SaveDBOptions(); });
}

void SaveDBOptions()
{
    if (!Options)
        return;
    // Each of these is written only where this instance changed it (see RememberAsRead).
    Options->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), Prog->PWAdmin);
    Options->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("Importdatei"), LastImportFile);
    Options->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("Backupmeldung"),
                         Prog->AutoBackup);
    Options->WriteDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Farbmuster"),
                            Prog->ProgFarbID);
    Options->WriteDBBool(QStringLiteral("PROGRAMM"), QStringLiteral("Datensicherung"),
                         Prog->AutoBackup);
    Options->WriteDBBool(QStringLiteral("WETTKAMPF"), QStringLiteral("Versuche"), ShowAttempts);
}

void StampDBOptions(int writesBefore)
{
    // Which program saved last, and when: said only by a save that changed something.
    if (!Options || Options->WriteCount() == writesBefore)
        return;
    Options->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("Programm"), Prog->PName);
    Options->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("Programmversion"),
                           Prog->PVersion);
    Options->WriteDBDateTime(QStringLiteral("DATEI"), QStringLiteral("Datum"), Date());
}
