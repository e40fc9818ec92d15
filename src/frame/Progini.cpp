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

const QString Datei = QStringLiteral("Datei");

// The entries of "Datei" that a save writes, with this instance's values: in portable mode the
// two the program's INI file keeps, otherwise the four of the settings store.
QList<QPair<QString, QString>> progSettings()
{
    QList<QPair<QString, QString>> s;
    if (!Prog->PPortableVersion) {
        s.append({QStringLiteral("DO"), Prog->DataDirCode});
        s.append({QStringLiteral("DatenordnerA"), Prog->DataDirA()});
    }
    s.append({QStringLiteral("Datenbank"), Prog->AFileName()});
    s.append({QStringLiteral("Backupordner"), Prog->BackupDir()});
    return s;
}

void remember(const QString &name, const QString &value)
{
    Prog->ProgSettingsKnown.insert(name, value);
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
        os::RegistryKey datei(regKey(Datei));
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
            Prog->SetAFileName(ini.readString(Datei, QStringLiteral("Datenbank")));
            Prog->AutoBackup =
                ini.readBool(QStringLiteral("Programm"), QStringLiteral("AutoBackup"), true);
            Prog->SetBackupDir(ini.readString(Datei, QStringLiteral("Backupordner")));
        } catch (const std::exception &) {
            // An unreadable INI file leaves the defaults.
        }
    }

    // What was just read is what this instance holds: only a later change of it is saved.
    for (const auto &[name, value] : progSettings())
        remember(name, value);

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
    // Only what this instance changed since it last read or wrote it: another instance may have
    // saved a choice of its own meanwhile (a data folder, a backup folder), and that stays. Each
    // write leaves the file's other entries as they are on disk.
    QList<QPair<QString, QString>> changed;
    for (const auto &[name, value] : progSettings()) {
        const auto known = Prog->ProgSettingsKnown.constFind(name);
        if (known == Prog->ProgSettingsKnown.constEnd() || *known != value)
            changed.append({name, value});
    }
    if (changed.isEmpty())
        return;
    if (Prog->PPortableVersion) {
        try {
            os::IniFile ini(Prog->ProgIniFile());
            for (const auto &[name, value] : changed)
                if (ini.writeString(Datei, name, value))
                    remember(name, value);
        } catch (const std::exception &) {
            // A program folder without write access keeps the settings of this run only.
        }
        return;
    }
    os::RegistryKey datei(regKey(Datei));
    for (const auto &[name, value] : changed)
        datei.writeString(name, value);
    QString reason;
    const bool saved = datei.sync(&reason);
    // What could not be saved stays a change, for the next save to try again.
    if (saved)
        for (const auto &[name, value] : changed)
            remember(name, value);
    ReportSettingsSaved(saved, reason);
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
