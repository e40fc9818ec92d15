#include "storage/Data.h"

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "frame/VLZipBackup.h"
#include "storage/CompetitionSchema.h"
#include "storage/DataRowRules.h"
#include "storage/SQLiteFiles.h"
#include "storage/Wettkampfdaten.h"
#include "storage/WorkFile.h"
#include "platform/Error.h"
#include "platform/archive/Zip.h"
#include "platform/db/FileProbe.h"
#include "platform/db/Schema.h"
#include "platform/db/Statement.h"
#include "platform/os/Resources.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

TVLDBStatus *DBStatus = nullptr;
QStringList *ClubList = nullptr;
QStringList *SquadList = nullptr;
QStringList *ClassList = nullptr;
QStringList *AgeGroupList = nullptr;
QStringList *BirthYearList = nullptr;
TdmData *dmData = nullptr;

namespace {
// The note the sample competition carries until its points were computed.
const QString SamplePointsPending = QStringLiteral("MusterdatenPunkte");
} // namespace

const BuiltInTemplate BuiltInTemplates[7] = {
    {"FR3_Wettkampfkarte", "Wettkampfvorbereitung/Wettkampfkarte.fr3"},
    {"FR3_WettkampfkarteMKA516", "Wettkampfvorbereitung/Wettkampfkarte Mehrkampf DIN A5 1x6.fr3"},
    {"FR3_WettkampfkarteMKA426", "Wettkampfvorbereitung/Wettkampfkarte Mehrkampf DIN A4 2x6.fr3"},
    {"FR3_WettkampfkarteMKA4110", "Wettkampfvorbereitung/Wettkampfkarte Mehrkampf DIN A4 1x10.fr3"},
    {"FR3_Meldeliste", "Wettkampfvorbereitung/Meldeliste.fr3"},
    {"FR3_Teilnehmerliste", "Wettkampfvorbereitung/Teilnehmerliste.fr3"},
    {"FR3_Wettkampfliste", "Wettkampfvorbereitung/Wettkampfliste Einzeldisziplin.fr3"},
};

TVLDBStatus::TVLDBStatus() : DBType(QStringLiteral("Datenbank"))
{}

namespace {

// SQLite refuses a new row whose counter is spent, or whose table already holds the highest key
// there is, as if the disk were full; the user learns what is wrong and what mends it. A spent
// counter the repair sets back to the highest key in use; past a row holding the highest key
// there is nothing to set it back to, and only a smaller key for that row helps.
QString counterAtEndText(const QString &table, const QString &column, db::KeyAtEnd why)
{
    const bool participants = db::sameName(table, WettkampfdatenTable);
    if (why == db::KeyAtEnd::Row) {
        if (participants)
            return QStringLiteral(
                "Es kann keine neue Startnummer vergeben werden: ein Teilnehmer hat bereits die "
                "höchste Startnummer, die es gibt (9223372036854775807), und über sie hinaus kann "
                "nicht weitergezählt werden. Die Reparatur kann daran nichts ändern. Geben Sie "
                "diesem Teilnehmer eine kleinere Startnummer: Unter Vorbereitung>Zusatz>"
                "\"Startnummern neu verteilen\" erhalten alle Teilnehmer neue, fortlaufende "
                "Startnummern.");
        return QStringLiteral("Der Zähler für %1 der Tabelle %2 kann nicht weiterzählen: ein "
                              "Eintrag hat bereits die höchste Nummer, die es gibt, und es kann "
                              "kein neuer Eintrag mehr angelegt werden. Die Reparatur kann daran "
                              "nichts ändern.")
            .arg(column, table);
    }
    const QString repair =
        QStringLiteral("Die Reparatur unter Datei>Datensicherung>Reparieren (\"Datenbank "
                       "reparieren\") setzt ihn auf die höchste vergebene %1 zurück.");
    if (participants)
        return QStringLiteral("Es kann keine neue Startnummer vergeben werden: der Zähler der "
                              "Startnummern steht an seinem Ende. ")
               + repair.arg(QStringLiteral("Startnummer"));
    return QStringLiteral("Der Zähler für %1 der Tabelle %2 steht an seinem Ende: es kann kein "
                          "neuer Eintrag mehr angelegt werden. ")
               .arg(column, table)
           + repair.arg(QStringLiteral("Nummer"));
}

} // namespace

void InitDataUnit()
{
    db::setCounterAtEndText(counterAtEndText);
    if (!DBStatus) {
        DBStatus = new TVLDBStatus;
        DBStatus->DBType = QStringLiteral("Wettkampf");
        DBStatus->DBTitle = QStringLiteral("Pistomatikum");
        DBStatus->DBBackupCode = QStringLiteral("VLK Pistomatikum");
        DBStatus->DBMajorVersion = 1;
        DBStatus->DBMinorVersion = 13;
    }
    for (QStringList **l : {&ClubList, &SquadList, &ClassList, &AgeGroupList, &BirthYearList})
        if (!*l)
            *l = new QStringList;
}

void DoneDataUnit()
{
    db::setCounterAtEndText(nullptr);
    delete DBStatus;
    DBStatus = nullptr;
    for (QStringList **l : {&ClubList, &SquadList, &ClassList, &AgeGroupList, &BirthYearList}) {
        delete *l;
        *l = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

TdmData::TdmData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmData"));
    tbDaten = new db::Table(&DataBase, this);
    tbDaten->setObjectName(QStringLiteral("tbDaten"));
    tbDaten->setTableName(WettkampfdatenTable);
    tbDaten->AddCalcField(NameVornameField());
    tbDaten->OnCalcFields = CalcNameVorname;
    // Every row written through tbDaten passes the participant row rules.
    rowrules::attachRowRules(*tbDaten, rowrules::factsFromCompetition);
    Qy = new db::Query(&DataBase, this);
    Qy->setObjectName(QStringLiteral("Qy"));
    QYAuswahl = new db::Query(&DataBase, this);
    QYAuswahl->setObjectName(QStringLiteral("QYAuswahl"));
    QYPrint = new db::Query(&DataBase, this);
    QYPrint->setObjectName(QStringLiteral("QYPrint"));
    RepairStep = [this](const QString &folder) { DBRepair(folder); };
    OptimizeStep = [this](const QString &folder) { DBOptimize(folder); };
}

TdmData::~TdmData()
{
    try {
        DataBase.close();
    } catch (...) {
        // The program block closes the database (DBClose) before the module goes; what is
        // left here at the very end is closed anyway, and no window is left to tell.
    }
}

bool IsValidCompetitionName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && name != u"." && name != u"..";
}

namespace {
// The competition folder must be a real folder of the data folder: a link in its place could
// lead the write-permission repair and every later write anywhere on the system.
bool liesInDataDir(const QString &folder, const QString &dataDir)
{
    const QFileInfo fi(folder);
    if (fi.isSymLink() || !fi.isDir())
        return false;
    const QString data = QFileInfo(dataDir).canonicalFilePath();
    return !data.isEmpty() && QFileInfo(fi.canonicalFilePath()).absolutePath() == data;
}
} // namespace

QString TdmData::DBDir() const
{
    if (!Prog)
        return QString();
    QString d = Prog->DataDir() + Prog->AFileName();
    while (d.endsWith(QLatin1Char('/')) && d.size() > 1)
        d.chop(1);
    return d;
}

QString TdmData::DBFile() const
{
    return JoinPath(DBDir(), WettkampfdatenFile);
}

bool TdmData::NeedsUpgrade(int major, int minor)
{
    const int wantMajor = DBStatus ? DBStatus->DBMajorVersion : 1;
    const int wantMinor = DBStatus ? DBStatus->DBMinorVersion : 13;
    if (major < wantMajor)
        return true;
    return minor < wantMinor;
}

QString OpenDatabaseFile(db::Connection &connection, const QString &file, db::OpenOptions o,
                         const std::function<QString()> &askPassword)
{
    // The probe decides before SQLite sees the file: a missing file becomes a new competition,
    // a plain one opens as it is, only an encrypted one asks for its key. An empty file (what a
    // full disk or a failed copy leaves) or anything else is refused, and left as it is.
    switch (db::probeFile(file, QString(), o.readOnly)) {
    case db::FileKind::Missing:
    case db::FileKind::Plain:
        o.key.clear();
        connection.open(file, o);
        return QString();
    case db::FileKind::Empty:
        throw db::Error(QStringLiteral("Die Datei %1 ist leer.").arg(file), db::NotADatabase);
    case db::FileKind::Encrypted: break;
    default:
        throw db::Error(
            QStringLiteral("Die Datei %1 ist keine Wettkampfdatenbank oder ist beschädigt.")
                .arg(file),
            db::NotADatabase);
    }
    // The session's password first, then ask until one fits or the user gives up (an empty
    // entry or cancel ends the open).
    QString key = Prog ? Prog->Password : QString();
    bool typed = false;
    for (;;) {
        if (!key.isEmpty() && db::probeFile(file, key, o.readOnly) == db::FileKind::Readable) {
            o.key = key;
            connection.open(file, o);
            return key;
        }
        // The same empty prompt again would look as if the entry had not arrived.
        if (typed) {
            ui::Ui().beep();
            ui::showTask(
                ProgramName(), QStringLiteral("Falsches Datenbankkennwort"),
                QStringLiteral("Das eingegebene Kennwort passt nicht zur Datenbank %1. Bitte "
                               "geben Sie das Kennwort erneut ein; Groß- und Kleinschreibung "
                               "werden unterschieden.")
                    .arg(QFileInfo(file).dir().dirName().toHtmlEscaped()),
                ui::Icon::Warning);
        }
        const QString entry = askPassword ? askPassword() : QString();
        typed = true;
        if (entry.isEmpty())
            throw db::Error(QStringLiteral("Kein gültiges Datenbankkennwort"), db::NotADatabase);
        key = entry;
    }
}

void TdmData::openConnection(const QString &file, bool readOnly, bool exclusive)
{
    db::OpenOptions o;
    o.readOnly = readOnly;
    o.create = !readOnly;
    o.exclusive = exclusive;
    const QString key = OpenDatabaseFile(DataBase, file, o, [] {
        return Prog->GetDBPassword(Prog->PName + QStringLiteral(" - ") + Prog->AFileName());
    });
    if (!key.isEmpty())
        Prog->Password = key;
}

void CheckCompetitionFile(db::Connection &c)
{
    // Every object as the engine builds it, from its own text: nothing but tables and indexes,
    // each in a row that says what it is. The program creates no triggers and no views, and one
    // that a file brings along, under its own kind or another, would run unseen inside every
    // change (an endless one hangs the recalculation); a table under another table's name would
    // be checked in place of the one the program writes to.
    const QStringList rows = db::schemaRowFaultMessages(c);
    if (!rows.isEmpty())
        throw db::Error(rows.mid(0, 3).join(QLatin1Char(' ')), db::NotADatabase);
    // The program's own tables in no shape but the program's: a default expression, a rule, a
    // sort order or an index of a file's own would run inside every new or changed row.
    const QStringList faults = CompetitionSchemaFaults(c);
    if (!faults.isEmpty())
        throw db::Error(faults.mid(0, 3).join(QLatin1Char(' ')), db::NotADatabase);
    // The check reads every page of the file once. Through the connection's large page cache
    // it would first have to allocate and fill that cache with pages nobody reads again (about
    // a sixth of its time at 100,000 participants); a small cache serves it as well.
    const QString cacheSize = c.scalar(QStringLiteral("PRAGMA cache_size")).toString();
    c.exec(QStringLiteral("PRAGMA cache_size=-1024"));
    QString check;
    QString unreadable;
    try {
        check = c.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        // The page check leaves the rows' own headers alone: a few bad bytes there leave every
        // page whole, but the row cannot be read. Reading each row of the program's tables up to
        // its last column checks every header against the row's length (a tenth of a second
        // at 100,000 participants; the full integrity check would take seconds, and it does not
        // look at those headers either).
        if (check == u"ok")
            unreadable = CompetitionRowFaults(c);
    } catch (...) {
        c.exec(QStringLiteral("PRAGMA cache_size=") + cacheSize);
        throw;
    }
    c.exec(QStringLiteral("PRAGMA cache_size=") + cacheSize);
    // The engine's own words on the damage are English; the repair is what helps.
    if (check != u"ok")
        throw db::Error(
            QStringLiteral(
                "Die Datenbankdatei ist beschädigt: nicht jede ihrer Seiten kann gelesen werden."),
            db::NotADatabase);
    if (!unreadable.isEmpty())
        throw db::Error(unreadable, db::NotADatabase);
}

namespace {

// Escape stops a long statement; asked a few times a second at most, so that short statements
// cost nothing.
bool escapeDuringStatement()
{
    static QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 200)
        return false;
    last.start();
    return Prog && Prog->EscapePressed();
}

} // namespace

void TdmData::failOpen(bool showError200Dialog, const QString &reason)
{
    Prog->DBOpen = false;
    DBClose();
    if (showError200Dialog)
        showError200(reason);
    // The name is forgotten, and at once: a competition that failed to open is not opened
    // again at the next start, even when this run does not end normally.
    Prog->SetAFileName(QString());
    SaveProgSettings();
}

bool TdmData::DBOpen(bool DBExclusiv)
{
    if (!competitionFolderAccepted())
        return false;
    // Whatever is open is closed first, with its settings saved.
    DBClose();
    // A restore cut short while it moved files is finished or undone before anything is read,
    // and said; a participant file that a restore has set aside is not replaced by a new one.
    FinishInterruptedRestores(Prog->DataDir());
    if (participantFileSetAside())
        return false;
    // The session the open belongs to.
    Prog->DBSessionName = QStringLiteral("Session_1");
    // Files left read-only by a copy from a CD or a backup become writable where possible
    MakeFolderWritable(DBDir());
    // Taken now: a failed open forgets the name, and the folder must not become the data folder.
    const QString dbDir = DBDir();
    const bool result = connectCompetition(DBExclusiv);
    // Let pending paint events through before the settings and templates are read.
    QCoreApplication::processEvents();
    // The competition's template folder, created where it is missing.
    Prog->SetTemplateDir(AddPathDelimiter(dbDir) + QStringLiteral("Formulare/"));
    ForceFolder(Prog->TemplateDir());
    // Read-only when the cursor cannot write (a write-protected file or folder).
    Prog->ReadOnly = result && !tbDaten->CanModify();
    if (!result || !loadCompetitionSettings())
        return false;
    restoreSortOrder();
    // The certificate and list templates that the competition's folder lacks.
    installTemplates();
    computeSamplePoints();
    // A write-protected competition is shown, but the user learns that nothing can be saved.
    if (Prog->ReadOnly)
        showReadOnlyNotice();
    return true;
}

bool TdmData::competitionFolderAccepted()
{
    // A missing data folder, name or competition folder ends the open without a word: the
    // selection dialog is where it is reported.
    if (!Prog || !Prog->CheckDataDir(false) || Prog->AFileName().isEmpty()
        || !QDir(DBDir()).exists())
        return false;
    // A stored name passes the check of a new one; a name that leads elsewhere is dropped, so
    // it is neither tried again nor stored back.
    if (!IsValidCompetitionName(Prog->AFileName()) || !liesInDataDir(DBDir(), Prog->DataDir())) {
        Prog->SetAFileName(QString());
        return false;
    }
    return true;
}

bool TdmData::participantFileSetAside()
{
    const QFileInfo file(DBFile());
    if (file.exists() || file.isSymLink())
        return false;
    const QString copy = archive::setAsideCopy(Prog->DataDir(), Prog->AFileName() + QLatin1Char('/')
                                                                    + WettkampfdatenFile);
    if (copy.isEmpty())
        return false;
    // The name stays: once the restore is done, the next start opens the competition again.
    ui::Ui().beep();
    ui::showTask(
        Prog->PName, QStringLiteral("Datenbank konnte nicht geöffnet werden"),
        QStringLiteral("Im Ordner der Datenbank <b>") + Prog->AFileName().toHtmlEscaped()
            + QStringLiteral("</b> fehlt die Datei ") + WettkampfdatenFile
            + QStringLiteral(". Eine Wiederherstellung aus einer Sicherungsdatei hat sie "
                             "beiseitegelegt:<br><br><b>")
            + QDir::toNativeSeparators(copy).toHtmlEscaped()
            + QStringLiteral(
                "</b><br><br>Die Wiederherstellung läuft noch, auch an einem anderen PC, oder "
                "konnte nicht abgeschlossen werden. Damit keine Teilnehmer verloren gehen, wird "
                "keine neue, leere Datenbank angelegt.<br><br>Öffnen Sie die Datenbank erneut, "
                "sobald die Wiederherstellung beendet ist."),
        ui::Icon::Warning);
    return true;
}

bool TdmData::connectCompetition(bool exclusive)
{
    QString refusal;
    const QString file = DBFile();
    try {
        const bool readOnly = connectCheckedFile(file, exclusive, refusal);
        createMissingParticipantTable();
        upgradeOlderParticipantTable(file, readOnly, exclusive);
        // A participant table without the columns every window reads is refused here rather
        // than failing in the first repaint.
        const QString columnFaults = CompetitionColumnFaults(DataBase);
        if (!columnFaults.isEmpty())
            throw db::Error(columnFaults, db::NotADatabase);
        openParticipantCursor(exclusive);
        Prog->DBOpen = true;
        return true;
    } catch (...) {
        // Nothing stays open, the user gets the error 200 dialog, and the name is forgotten so that
        // the next start does not try the same database again.
        failOpen(true, refusal);
        return false;
    }
}

bool TdmData::connectCheckedFile(const QString &file, bool exclusive, QString &refusal)
{
    // A folder or file that stays write-protected is opened for reading.
    const bool fileExists = QFile::exists(file);
    const bool folderWritable = TestFolderWritable(DBDir(), false);
    // Why the folder takes no file is asked at once, while the disk is as the test found it.
    m_fullDisk = !folderWritable && os::diskFull(DBDir());
    const bool readOnly = !folderWritable || (fileExists && !QFileInfo(file).isWritable());
    try {
        openConnection(file, readOnly, exclusive);
    } catch (const db::Error &e) {
        // a schema the engine dies on is named like every other refused schema
        if (e.engineCode() == db::SchemaKillsEngine)
            refusal = e.message();
        throw;
    }
    // Only statements of many steps look for Escape: a poll lets queued window events
    // through, and the short statements of one saved row stay clear of that.
    DataBase.setCancelCheck(escapeDuringStatement, 1000000);
    Prog->DBDataBaseName = QStringLiteral("Data");
    if (fileExists) {
        try {
            CheckCompetitionFile(DataBase);
        } catch (const db::Error &e) {
            // what the check refused is named in the dialog
            refusal = e.message();
            throw;
        }
    }
    return readOnly;
}

void TdmData::createMissingParticipantTable()
{
    if (DataBase.tableExists(WettkampfdatenTable))
        return;
    if (DataBase.isReadOnly())
        throw db::Error(QStringLiteral("Die Tabelle wettkampfdaten fehlt und kann in einer "
                                       "schreibgeschützten Datenbank nicht angelegt werden."),
                        db::CannotOpen);
    CreateCompetitionTable(DataBase);
}

void TdmData::upgradeOlderParticipantTable(const QString &file, bool readOnly, bool exclusive)
{
    // Message 112 only after every upgrade step succeeded.
    const db::TableMeta meta = DataBase.tableMeta(WettkampfdatenTable);
    const int major = meta.present ? meta.majorVersion : 0;
    const int minor = meta.present ? meta.minorVersion : 0;
    if (!NeedsUpgrade(major, minor))
        return;
    ShowMessageByCode(111);
    if (!RepairStep || !OptimizeStep || DataBase.isReadOnly())
        throw db::Error(QStringLiteral("Die Teilnehmertabelle hat die Version %1.%2 und muss auf "
                                       "%3.%4 aktualisiert werden.")
                            .arg(major)
                            .arg(minor)
                            .arg(DBStatus->DBMajorVersion)
                            .arg(DBStatus->DBMinorVersion));
    DataBase.close();
    try {
        Prog->ShowWaitInfo(QStringLiteral("Datenbankreparatur: Schritt 1 von 3"));
        RepairStep(DBDir());
        Prog->WaitInfoSetText(QStringLiteral("Datenbankreparatur: Schritt 2 von 3"));
        RepairStep(DBDir());
        Prog->WaitInfoSetText(QStringLiteral("Datenbankreparatur: Schritt 3 von 3"));
        OptimizeStep(DBDir());
    } catch (...) {
        Prog->HideWaitInfo();
        throw;
    }
    Prog->HideWaitInfo();
    PlayResourceSound(QStringLiteral("signal"));
    ShowMessageByCode(112);
    openConnection(file, readOnly, exclusive);
}

void TdmData::openParticipantCursor(bool exclusive)
{
    // In start-number order until the stored order is known.
    tbDaten->SetReadOnly(false);
    tbDaten->SetExclusive(exclusive);
    tbDaten->SetIndexName(QString()); // the stored order is chosen after the settings are read
    tbDaten->Open();
}

bool TdmData::loadCompetitionSettings()
{
    // Without its settings the competition does not open: defaults in their place would be
    // written back over the stored name, points tables, organiser and passwords. Another user
    // writing for longer than the busy timeout is asked about; anything else ends the open.
    FOptionsLoaded = false;
    while (!FOptionsLoaded) {
        try {
            Options->Setup(&DataBase);
            if (LoadDBOptions)
                LoadDBOptions();
            FOptionsLoaded = true;
        } catch (const db::Error &e) {
            if (e.engineCode() == db::TableLocked && rowrules::lockRetry(e.engineCode()))
                continue;
            if (e.engineCode() != db::TableLocked)
                ui::showError(
                    QStringLiteral("Die Einstellungen des Wettkampfs konnten nicht gelesen werden"),
                    e);
            failOpen(false);
            return false;
        } catch (const std::exception &e) {
            ui::showError(
                QStringLiteral("Die Einstellungen des Wettkampfs konnten nicht gelesen werden"), e);
            failOpen(false);
            return false;
        }
    }
    return true;
}

void TdmData::restoreSortOrder()
{
    // The sort order of the last session; an order the table no longer knows falls back to the
    // start numbers.
    Prog->DBIndex =
        Options->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("DBIndex"), QString());
    try {
        // The cursor was just opened in start-number order: that order is not read again.
        if (Prog->DBIndex.compare(tbDaten->IndexName(), Qt::CaseInsensitive) != 0)
            tbDaten->SetIndexName(Prog->DBIndex);
    } catch (const db::Error &) {
        Prog->DBIndex.clear();
        tbDaten->SetIndexName(QString());
    }
}

void TdmData::showReadOnlyNotice()
{
    const QString lead = QStringLiteral(
        "<b>Die ausgewählte Datenbank ist schreibgeschützt.<br>Sie können die vorhandenen Daten "
        "anzeigen aber keine neuen Daten eingeben und speichern.</b><br><br>");
    // A full disk takes every file for reading only as well; no administrator and no rights
    // are to blame then, and another data folder is not what helps first.
    if (m_fullDisk) {
        ui::showTask(
            Prog->PName, QStringLiteral("Datenbank schreibgeschützt!"),
            lead
                + QStringLiteral(
                    "Der Datenträger, auf dem die Datenbank liegt, ist voll: Es kann keine Datei "
                    "mehr gespeichert werden.<br><br>Schaffen Sie auf dem Datenträger Platz, zum "
                    "Beispiel indem Sie nicht mehr benötigte Dateien löschen, und öffnen Sie die "
                    "Datenbank anschließend erneut. Sie können auch unter "
                    "<i>Datei>Datensicherung>Speichern</i> einen anderen <i>Datenordner</i> "
                    "auswählen."),
            ui::Icon::Warning);
        return;
    }
    ui::showTask(
        Prog->PName, QStringLiteral("Datenbank schreibgeschützt!"),
        lead
            + QStringLiteral(
                "Ein Schreibschutz kann "
                "entstehen, weil der Administrator die Eingabe absichtlich gesperrt hat oder weil Sie unter "
                "einem Benutzerkonto mit eingeschränkten Rechten arbeiten und keine Zugriffsrechte für dem "
                "aktuellen Datenordner besitzen. In diesem Fall können Sie unter "
                "<i>Datei>Datensicherung>Speichern</i> einen anderen <i>Datenordner</i> auswählen."),
        ui::Icon::Shield);
}

bool InstallCertificateTemplates(const QString &archiveFile, const QString &templateDir)
{
    try {
        archive::ZipReader(archiveFile).extractAll(templateDir);
        ForceFolder(templateDir + QStringLiteral("Urkunden/"));
        return true;
    } catch (const archive::Error &e) {
        // A folder the user may not write to has the read-only notice of its own; anything else
        // is said. Nothing was unpacked, so the next open tries again.
        if (e.kind() == archive::Error::Io && Prog->ReadOnly)
            return false;
        ui::showTask(Prog->PName,
                     QStringLiteral("Die Urkundenvorlagen konnten nicht entpackt werden"),
                     e.message().toHtmlEscaped()
                         + QStringLiteral(
                             "<br><br>Es wurde nichts entpackt. Die Vorlagen werden beim nächsten "
                             "Öffnen des Wettkampfs erneut entpackt."),
                     ui::Icon::Warning);
        return false;
    }
}

void TdmData::installTemplates()
{
    const QString templateDir = Prog->TemplateDir();
    // The certificate templates come as one archive, unpacked while their folder is missing.
    if (!QDir(templateDir + QStringLiteral("Urkunden/")).exists()) {
        const QString archiveFile = os::findResource(QString::fromLatin1(CertificatesResource));
        InstallCertificateTemplates(archiveFile, templateDir);
    }
    // Each missing template; edited ones stay as they are
    ForceFolder(templateDir);
    for (const BuiltInTemplate &t : BuiltInTemplates) {
        const QString target = templateDir + QString::fromUtf8(t.target);
        if (QFile::exists(target))
            continue;
        try {
            ExtractResourceToFile(QString::fromLatin1(t.resource), target);
        } catch (const std::exception &) {
            // a write-protected folder keeps what it has
        }
    }
}

void TdmData::showError200(const QString &reason)
{
    ui::Ui().beep();
    ui::showTask(
        Prog->PName, QStringLiteral("Datenbank konnte nicht geöffnet werden (Fehler 200)"),
        QStringLiteral("Die ausgewählte Datenbank <b>") + Prog->AFileName()
            + QStringLiteral(
                "</b> wurde nicht gefunden, ist beschädigt, durch ein Kennwort geschützt "
                "oder konnte aus anderen Gründen nicht geöffnet werden.<br><br>")
            + (reason.isEmpty() ? QString()
                                : QStringLiteral("<b>Grund:</b> ") + reason.toHtmlEscaped()
                                      + QStringLiteral("<br><br>"))
            + QStringLiteral("Abhilfe:<br><br>")
            + QStringLiteral("•<b> Führen Sie die eingebaute Reparaturfunktion aus<br>  "
                             "(<i>Datei>Datensicherung>Reparieren</i>)</b><br><br>")
            + QStringLiteral(
                "• Wählen Sie eine andere Datenbank<br>  (<i>Datei>Wettkampf auswählen</i>)<br><br>")
            + QStringLiteral("• Geben Sie ein gültiges Datenbankkennwort ein<br><br>")
            + QStringLiteral("• Kontrollieren Sie die Netzwerkverbindungen<br><br>")
            + QStringLiteral(
                "• Ändern Sie den Datenordner<br>  (<i>Datei>Datensicherung>Speichern</i>)<br><br>")
            + QStringLiteral("aktueller Datenordner:<br><br>") + Prog->DataDir(),
        ui::Icon::Error);
}

bool TdmData::DBClose()
{
    // Remember the sort order and the options of an open database
    if (Prog && Prog->DBOpen) {
        try {
            Options->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("DBIndex"),
                                   tbDaten->IndexName());
            if (SaveDBOptions && FOptionsLoaded)
                SaveDBOptions();
        } catch (const std::exception &e) {
            ui::showError(
                QStringLiteral("Die Einstellungen des Wettkampfs konnten nicht gespeichert werden"),
                e);
        }
    }
    // Pending events and buffered writes go out before the connection closes.
    QCoreApplication::processEvents();
    DBFlushBuffers();
    if (Prog)
        Prog->DBOpen = false;
    // Closing the connection closes tbDaten, whose before-close rule posts a pending edit
    try {
        DataBase.close();
        QDir::setCurrent(GetMyDocumentsDir());
        return true;
    } catch (const std::exception &) {
        // The result says it: the file is closed all the same, and a pending edit that could
        // not be saved has been reported by the row rules' before-close rule.
        return false;
    }
}

void TdmData::DBFlushBuffers()
{
    // every post is written through at once; a pending failure is still reported
    try {
        if (tbDaten->Active())
            tbDaten->FlushBuffers();
    } catch (const std::exception &) {
        ui::Ui().message(QStringLiteral("Datenfehler beim Schreiben auf Festplatte"));
    }
}

bool TdmData::DBNew(const QString &NewDataBaseName, int NewJahr, TDateTime NewWettkampdatum)
{
    // The open competition is closed first.
    DBClose();
    const QString folder = AddPathDelimiter(Prog->DataDir() + NewDataBaseName);
    try {
        // a name must stay one folder below the data folder
        // (a new name also has to suit every system the data folder may be carried to)
        if (!IsValidFolderName(NewDataBaseName))
            throw db::Error(QStringLiteral("Ungültiger Datenbankname: %1").arg(NewDataBaseName));
        // Folder, participant table, and the settings table with the competition year and date.
        if (!ForceFolder(folder))
            throw db::Error(
                QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
        db::Connection c;
        c.open(JoinPath(folder, WettkampfdatenFile));
        CreateCompetitionTable(c);
        db::Query q(&c);
        RunSQLResource(q, QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"));
        // written here directly: the settings store writes only while a database is open
        db::Transaction tr(c);
        q.SQLClear();
        q.SQLAdd(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, Typ, VI) VALUES (:Kategorie, :Name, :Typ, :VI)"));
        q.ParamByName(QStringLiteral("Kategorie")).SetAsString(QStringLiteral("WETTKAMPF"));
        q.ParamByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Wettkampfjahr"));
        q.ParamByName(QStringLiteral("Typ")).SetAsInteger(1);
        q.ParamByName(QStringLiteral("VI")).SetAsInteger(NewJahr);
        q.ExecSQL();
        q.SQLClear();
        q.SQLAdd(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, Typ, VDT) VALUES (:Kategorie, :Name, :Typ, :VDT)"));
        q.ParamByName(QStringLiteral("Kategorie")).SetAsString(QStringLiteral("WETTKAMPF"));
        q.ParamByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Wettkampftag1"));
        q.ParamByName(QStringLiteral("Typ")).SetAsInteger(4);
        q.ParamByName(QStringLiteral("VDT"))
            .SetAsDateTime(NewWettkampdatum < 1 ? Date() : NewWettkampdatum);
        q.ExecSQL();
        tr.commit();
        return true;
    } catch (const std::exception &) {
        // Whatever failed, the folder could not take the new competition: error 100.
        ui::showTask(
            Prog->PName, QStringLiteral("Datenbank konnte nicht angelegt werden (Fehler 100)"),
            QStringLiteral(
                "Die Datenbank konnte nicht angelegt werden<br>Sie haben keine Berechtigung "
                "zum Speichern von Daten im aktuellen Datenordner.<br><br>")
                + Prog->DataDir()
                + QStringLiteral("<br><br>Wenden Sie sich an den Administrator<br><br>")
                + QStringLiteral("oder<br>")
                + QStringLiteral(
                    "Wählen Sie unter  <i>Datei>Datensicherung>Speichern</i>  einen anderen "
                    "Datenordner<br>")
                + QStringLiteral("(z.B. den vom Programm vorgegebenen Standardordner)"),
            ui::Icon::Error);
        return false;
    }
}

void TdmData::computeSamplePoints()
{
    // Without the discipline catalogue nothing can be scored; the note waits for an open that has it.
    if (Prog->ReadOnly || !DisciplineCatalog || !Competition
        || !Options->ReadDBBool(QStringLiteral("DATEI"), SamplePointsPending, false))
        return;
    try {
        WaitBox wait(QStringLiteral("Punkte werden neu berechnet"));
        DBCalcNew();
        Options->DeleteEinstellung(QStringLiteral("DATEI"), SamplePointsPending);
    } catch (const db::Abort &) {
        // The refused rows were named in one summary; the next open tries again.
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Die Punkte wurden nicht neu berechnet"), e);
    }
}

bool TdmData::DBCreateMusterdaten()
{
    const QString folder = AddPathDelimiter(Prog->DataDir()) + QStringLiteral("Musterdaten/");
    const QString target = folder + WettkampfdatenFile;
    const QString fresh = target + QStringLiteral(".neu");
    try {
        if (!ForceFolder(folder))
            throw EVLError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
        // The participants are written into a work file that replaces the old one when complete.
        // One found there belongs to another PC creating the sample right now, unless an hour
        // old: then a killed run left it.
        const WorkFile work(fresh);
        {
            db::Connection c;
            c.open(fresh);
            CreateCompetitionTable(c);
            db::Transaction tr(c);
            db::Query q(&c);
            RunSQLResource(q, QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"));
            RunSQLResource(q, QStringLiteral("SQL_Musterdaten"));
            // The points need the sample's scoring settings, which are read from its
            // wettkampf.ini only when it is opened: until then the settings in memory are those
            // of the competition open before. The open computes them and removes this note.
            q.setSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VB) VALUES "
                                    "('DATEI', '%1', 2, 1)")
                         .arg(SamplePointsPending));
            q.ExecSQL();
            tr.commit();
        }
        if (Prog->DBOpen && QFileInfo(DBFile()) == QFileInfo(target))
            DBClose();
        // The new file takes the old one's place in one step: however the run ends, the folder
        // holds the old sample or the new one, never none.
        const bool replacing = QFile::exists(target);
        QString reason;
        if (!os::replaceFile(work.path(), target, &reason))
            throw EVLError(os::withReason(
                (replacing ? QStringLiteral("Die Datei %1 kann nicht ersetzt werden.")
                           : QStringLiteral("Die Datei %1 kann nicht geschrieben werden."))
                    .arg(target),
                reason));
        ExtractResourceToFile(QStringLiteral("MWettkampfINI"),
                              folder + QStringLiteral("wettkampf.ini"));
        return true;
    } catch (const std::exception &e) {
        ui::Ui().beep();
        ui::showTask(Prog->PName, QStringLiteral("Die Musterdaten konnten nicht angelegt werden"),
                     platform::messageOf(e).toHtmlEscaped()
                         + QStringLiteral("<br><br>aktueller Datenordner:<br><br>")
                         + Prog->DataDir(),
                     ui::Icon::Error);
        return false;
    }
}
