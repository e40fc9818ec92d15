#pragma once
// The data module: the connection to the open competition database (one SQLite file
// "wettkampfdaten.dat" in the competition's folder below the data folder), the participant
// cursor tbDaten, the shared queries, and opening, closing, creating and the sample
// competition. The row rules, counts and lists of the participant table are added by their
// own units on top of this module.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/DateTime.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Identity of the database kind.
class TVLDBStatus {
public:
    TVLDBStatus();
    QString DBType;
    QString DBTitle;
    QString DBBackupCode;
    QStringList DBFiles;
    quint16 DBMajorVersion = 1;
    quint16 DBMinorVersion = 13;
};

extern TVLDBStatus *DBStatus;

// Distinct values of the participant table, refreshed before a dialog fills its choices.
extern QStringList *ClubList;      // Verein
extern QStringList *SquadList;     // Riege
extern QStringList *ClassList;     // Wettkampfklasse
extern QStringList *AgeGroupList;  // Altersgruppe
extern QStringList *BirthYearList; // Jahrgang

// Unit start and end: DBStatus and the five lists.
void InitDataUnit();
void DoneDataUnit();

// Whether a competition name, typed or read from the stored settings, names one folder directly
// below the data folder: not empty, no "/" or "\", not "." or "..".
bool IsValidCompetitionName(const QString &name);

// Built-in templates unpacked into a competition's template folder: resource, target below
// the template folder.
struct BuiltInTemplate {
    const char *resource;
    const char *target;
};
extern const BuiltInTemplate BuiltInTemplates[7];
inline constexpr const char *CertificatesResource = "ZIP_Urkunden";
// Unpacks the certificate templates of the archive below the template folder, all or nothing;
// a damaged or hostile archive is refused and reported. False when nothing was unpacked.
bool InstallCertificateTemplates(const QString &archiveFile, const QString &templateDir);

// Opens a database file of the program on the connection: a missing file is created where the
// options allow it, a plain file opens without a key, an encrypted one with the session's
// password (TVLProg.Password) or else with what askPassword returns, asked again until a
// password fits. An empty or foreign file, or an empty answer (the user gave up), throws
// db::Error. Returns the key that opened the file (empty for a plain one).
QString OpenDatabaseFile(db::Connection &connection, const QString &file, db::OpenOptions options,
                         const std::function<QString()> &askPassword);

// The checks of an existing competition file before anything reads or writes it, as the open
// applies them: every row of the schema saying what its text makes (db::schemaRowFaults), no
// trigger and no view, the program's own tables in no shape but one the program and its older
// versions leave, no virtual table, no index over an expression or a condition on any other
// table, and every page whole (quick_check). Throws
// db::Error (German, naming what was refused) when the file fails one of them.
void CheckCompetitionFile(db::Connection &c);

// Whether a competition file that a restore is about to put in place would open: the checks of
// the open on the file (probe, CheckCompetitionFile), the participant table with every column the
// open requires once the upgrade of an older version has run, and settings that can be read. An
// encrypted file is tried with the session's password, then the user is asked as at the open;
// the password that fits becomes the session's. Throws db::Error with the German reason when the
// file would not open; false when the user gave up at the password prompt.
bool CheckRestoredCompetition(const QString &file);
// The same checks on a competition file already open on the connection.
void CheckRestoredCompetition(db::Connection &c);

// The folder below the data folder that an engine backup restores into, from the text of its
// description before the first "#": a name usable as a folder name, or "Wiederherstellung" when
// none is left or when it would leave the data folder or hide (".", "..", a leading ".").
QString RestoreFolderName(const QString &description);

class TdmData : public QObject {
    Q_OBJECT
public:
    explicit TdmData(QObject *parent = nullptr);
    ~TdmData() override;

    db::Connection DataBase; // the open competition's file
    db::Table *tbDaten;      // wettkampfdaten, with NameVorname
    db::Query *Qy;           // general query: lists, counts, renumbering, scripts
    db::Query *QYAuswahl;    // result table and results view
    db::Query *QYPrint;      // data set of the list and certificate print jobs

    // Data folder + current database name, without trailing "/".
    QString DBDir() const;
    // Full path of the database file in DBDir.
    QString DBFile() const;

    bool DBOpen(bool DBExclusiv = false);
    bool DBClose();
    bool DBNew(const QString &NewDataBaseName, int NewJahr, TDateTime NewWettkampdatum);
    bool DBCreateMusterdaten();
    // Lets the user choose or create a competition in the selection dialog and opens the
    // chosen one (storage/DataSelect.cpp).
    void DBSelect();
    // Closes the database, runs the data-backup dialog for the current database and opens the
    // current database again, also when the dialog fails (storage/VLDBBackup.cpp).
    void DBBackup();
    void DBFlushBuffers();

    // Table maintenance of a competition folder (storage/DataMaintenance.cpp). Each closes the
    // open database first and leaves it closed; reopening is the caller's task.
    // Integrity check, index rebuild, the columns an older table lacks, version 1.13; the
    // table's encryption and password stay. Errors of the participant table reach the caller.
    void DBRepair(const QString &sDataBase);
    // Rewrites the file compactly (VACUUM). Errors reach the caller.
    void DBOptimize(const QString &sDataBase);
    // Whether the competition file of the folder is whole after a repair: every check of the
    // open and the full integrity check. Empty when it is, else what is wrong, in German.
    QString DBRepairFault(const QString &sDataBase);
    // Participants of a damaged competition file: how many rows it holds and how many of them
    // can still be read whole.
    struct ReadableRows {
        qint64 total = 0;
        qint64 readable = 0;
    };
    ReadableRows DBReadableRows(const QString &sDataBase);
    // What a rescue wrote, and what it could not read: participants, and rows of the settings
    // table with the category and name of each lost one where the file still tells them.
    struct RescuedRows {
        qint64 participants = 0;
        qint64 participantsLost = 0;
        qint64 settings = 0;
        qint64 settingsLost = 0;
        QList<QPair<QString, QString>> lostSettings;
    };
    // Writes every row that can still be read, the settings and the other tables included,
    // into a new "wettkampfdaten.dat", which is checked whole before it takes the damaged file's
    // place; the damaged file stays in the folder under a name of its own (its name in keptAs).
    // Errors reach the caller, and nothing changes then.
    RescuedRows DBRescueReadableRows(const QString &sDataBase, QString *keptAs);
    // Deletes every participant of the current database, opened exclusively, in one
    // transaction; false when that failed (nothing is deleted then).
    bool DBEmptyTable();
    // Encrypts the current database with the password, changes it, or (empty) removes it: a new
    // file is written, checked and swapped in. Only a change that succeeded becomes the
    // session's password (TVLProg.Password); true then.
    bool DBSetPassword(const QString &NewPassword);
    // The engine backup of the current database's participants into the backup folder; true
    // when the file was written.
    bool DataBaseBackup();
    // Restores an engine backup into the folder its description names; a file that is no such
    // backup is refused and nothing is written. True when restored.
    bool DataBaseRestore(const QString &ABackupFile);
    // Asks, then deletes the competition folder with everything in it.
    void DBDelete(const QString &sDataBase);

    // The upgrade steps of an older participant table (repair twice, then optimise), given the
    // folder: DBRepair and DBOptimize. Tests replace them; while unset, an older table cannot be
    // opened and the open reports error 200.
    std::function<void(const QString &)> RepairStep;
    std::function<void(const QString &)> OptimizeStep;
    // The per-database options (load after opening, save before closing). Start-up sets them,
    // because the options belong to the frame and the competition settings to the model.
    std::function<void()> LoadDBOptions;
    std::function<void()> SaveDBOptions;

    // The participant filter: an SQL condition on the columns of wettkampfdaten (empty = none).
    // It restricts what tbDaten shows and walks through; the queries ignore it. Both names set
    // it through the same routine.
    void SetDBFilter(const QString &expression);
    void DBFilter(const QString &expression) { SetDBFilter(expression); }
    QString DBFilter() const { return FDBFilter; }

    // Refill the distinct-value lists from the whole table, whatever the filter.
    void SetVereine();
    void SetRiegen();
    void SetWettkampfklassen();
    void SetAltersgruppen();
    void SetJahrgangstufen();

    // Counts over the whole table. "<ALLE>" (any case) or an empty text counts all rows.
    int GetTeilnehmerzahlAlter(const QString &aGeschlecht, int aAlterVon, int aAlterBis);
    int GetAnzahlStaffeln();
    int GetTeilnehmerzahlWK(const QString &aWettkampfklasse);
    int GetTeilnehmerzahlAG(const QString &aAltersgruppe);
    int GetTeilnehmerzahlDisziplin(const QString &aDisziplin);

    // Points recalculation, start numbers and the helper texts of the reports
    // (storage/DataCalc.cpp). The recalculation is all or nothing: when the row rules refuse
    // rows, everything is rolled back, one summary names those rows, and db::Abort tells the
    // caller that the job did not complete (nothing more to report). The renumbering skips the
    // rows the row rules refuse (they keep their numbers), numbers the others and names the
    // skipped ones in one summary; only a refusal in its second pass rolls it back with
    // db::Abort as above. Other errors reach the caller after the roll-back.
    void DBCalcNew();
    bool UpdatePunkte();
    // Returns how many participants have new numbers (the others are named in a summary).
    int SetStartNummern(int aStartNr);
    QString GetStaffelTNDaten(int aStartNr);
    int GetPunkteDisziplinen(const db::DataSet *DataSet, const QString &DisziplinenStr);
    QString GetListeLeistungen(const db::DataSet *ADataSet, const QString &ATrennzeichen);
    QString GetListeDisziplinen(const db::DataSet *ADataSet, const QString &ATrennzeichen);
    QString GetListeDisziplinenKZ(const db::DataSet *ADataSet, const QString &ATrennzeichen);
    QString GetListeStaffelteilnehmer(const db::DataSet *ADataSet, const QString &ATrennzeichen);
    void HinweisKeinTeilnehmerMitEigenschaftenVorhanden();
    void HinweisKeinTeilnehmerMitLeistungenVorhanden();

    // Whether a stored version needs the upgrade: major below the current one, or (major not
    // below) minor below the current one.
    static bool NeedsUpgrade(int major, int minor);

private:
    QString FDBFilter;
    // Whether the open database's settings were read; unread ones are not saved at closing.
    bool FOptionsLoaded = false;
    void openConnection(const QString &file, bool readOnly, bool exclusive);
    // The parts of DBOpen in their order. Whether the named folder may be opened at all (a name
    // that leads elsewhere is forgotten).
    bool competitionFolderAccepted();
    // Whether the participant file is missing because a restore set it aside (still at work, or
    // cut short and not yet undone); said, and then no new file is created in its place.
    bool participantFileSetAside();
    // The file connected, checked, upgraded and the participant cursor open; a failure ends in
    // failOpen with the error 200 dialog, and false.
    bool connectCompetition(bool exclusive);
    // Connects the file (for reading only where it or its folder is write-protected; the result
    // says so) and applies the file checks to an existing one; what they refused goes to refusal.
    bool connectCheckedFile(const QString &file, bool exclusive, QString &refusal);
    void createMissingParticipantTable();
    // Repairs twice and optimises a participant table of an older version between messages 111
    // and 112, then connects the file again.
    void upgradeOlderParticipantTable(const QString &file, bool readOnly, bool exclusive);
    void openParticipantCursor(bool exclusive);
    // The competition's settings; false after failOpen when they cannot be read.
    bool loadCompetitionSettings();
    void restoreSortOrder();
    void showReadOnlyNotice();
    // The error 200 dialog; a reason the file checks gave is named in it.
    void showError200(const QString &reason = QString());
    // Ends a failed open: nothing stays open, the error 200 dialog where asked, and the
    // competition's name is forgotten.
    void failOpen(bool showError200Dialog, const QString &reason = QString());
    void installTemplates();
    // The sample competition's points, on its first open (its settings are read by then).
    void computeSamplePoints();
};

extern TdmData *dmData;

// The choices of the result table at its last close in this run (storage/DataCalc.cpp).
extern QString ResultTableDiscipline;
extern QString ResultTableClass;
extern QString ResultTableSquad;
