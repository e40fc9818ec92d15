#pragma once
// The settings store of a competition database: the table Einstellungen with typed values by
// category and name, and the pick lists (all rows of one category: code in Name, label in VS,
// order by POS then Name). One global instance, Options, lives for the whole run; it follows
// the database that the data module opened last.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/DateTime.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QString>
#include <QStringList>

#include <functional>

class TVLOptions {
public:
    TVLOptions();
    ~TVLOptions();
    TVLOptions(const TVLOptions &) = delete;
    TVLOptions &operator=(const TVLOptions &) = delete;

    db::Query QY;
    QString TableName = QStringLiteral("Einstellungen");

    // Binds the store to the open database and creates the settings table when it is missing
    // (nothing is created in a read-only database). True.
    bool Setup(db::Connection *connection);
    // Whether the store has a settings table to work on (besides an open database).
    bool Ready() const;

    // Typed writes: nothing happens while no database is open or the database is write-protected.
    void WriteDBString(const QString &AKategorie, const QString &AName, const QString &AValue);
    void WriteDBInteger(const QString &AKategorie, const QString &AName, int AValue);
    void WriteDBBool(const QString &AKategorie, const QString &AName, bool AValue);
    void WriteDBFloat(const QString &AKategorie, const QString &AName, double AValue);
    void WriteDBDateTime(const QString &AKategorie, const QString &AName, TDateTime AValue);
    void WriteDBTXT(const QString &AKategorie, const QString &AName, const QString &AValue);
    void WriteDBBLB(const QString &AKategorie, const QString &AName, const QString &AValue);

    // Runs writes (the save routine of settings just loaded) without writing anything: each
    // value is noted as the one this instance read. A later typed write of a setting whose value
    // is still the one this instance last read or wrote is left out, so that another user's
    // change meanwhile is never reverted; a setting that was missing is only added while it is
    // still missing. Typed reads note their values the same way.
    void RememberAsRead(const std::function<void()> &writes);
    // How many typed writes have reached the table so far.
    int WriteCount() const { return m_writes; }

    // Typed reads: the default while no database is open or no row exists; a NULL column of an
    // existing row reads as "", 0, false or 0.0.
    QString ReadDBString(const QString &AKategorie, const QString &AName,
                         const QString &ADefaultValue);
    int ReadDBInteger(const QString &AKategorie, const QString &AName, int ADefaultValue);
    bool ReadDBBool(const QString &AKategorie, const QString &AName, bool ADefaultValue);
    double ReadDBFloat(const QString &AKategorie, const QString &AName, double ADefaultValue);
    TDateTime ReadDBDateTime(const QString &AKategorie, const QString &AName,
                             TDateTime ADefaultValue);
    QString ReadDBTXT(const QString &AKategorie, const QString &AName,
                      const QString &ADefaultValue);
    QString ReadDBBLB(const QString &AKategorie, const QString &AName,
                      const QString &ADefaultValue);

    int GetIDFromName(const QString &AKategorie, const QString &AName);
    // "<ALLE>" counts every row; other categories are compared without case.
    int CountEinstellungenKategorie(const QString &AKategorie);
    bool DeleteEinstellung(const QString &AKategorie, const QString &AName);
    // "<ALLE>" (exactly) deletes every row.
    void DeleteEinstellungenKategorie(const QString &AKategorie);
    QString GetBezeichnungFromName(const QString &AKategorie, const QString &AName);
    QString GetNameFromBezeichnung(const QString &AKategorie, const QString &ABezeichnung);

    // Pick-list fillers; ALeerString "<Kein Leerstring>" adds nothing.
    bool AuswahldatenSetStringsKZ(QStringList &AStrings, const QString &AKategorie,
                                  const QString &ALeerString);
    bool AuswahldatenSetStringsName(QStringList &AStrings, const QString &AKategorie,
                                    const QString &ALeerString);
    bool AuswahldatenSetStringsKZName(QStringList &AStrings, const QString &AKategorie,
                                      const QString &ALeerString);

    // Replace a pick list by the lines of a text resource ("code;label#text#statistic") or of a
    // string list ("code=label").
    void AuswahldatenImportFromResTXT(const QString &AResName, const QString &AKategorie,
                                      int AMaxLengthKZ);
    // The resource import's work on the resource's text (one entry per line).
    void AuswahldatenImportFromText(const QString &AText, const QString &AKategorie,
                                    int AMaxLengthKZ);
    void AuswahldatenImportFromStringList(const QStringList &AStringList, const QString &AKategorie,
                                          int AMaxLengthKZ);

    // The pick-list editor on the category, under the heading ABezeichung.
    void DLGAuswahldatenEdit(const QString &AKategorie, const QString &ABezeichung);
    // The check-box picker on the category with the preset codes (comma-separated): the ticked
    // codes joined by ",", only the first one unless AEinzelauswahl is true (the flag lets
    // several entries be ticked, as its callers have always used it), "{EMPTY}" when the list
    // has no entries, the preset unchanged when the user cancels.
    QString DLGAuswahldatenToString(const QString &AKategorie, const QString &AVorgabeKZ,
                                    bool AEinzelauswahl);

    // The print preview of the settings of one category, or of every category but "DATEI" when
    // AKategorie is empty (nothing is shown when there is no row). False only when the rows
    // could not be read (an older table without POS: the repair adds it).
    bool AuswahldatenPrint(const QString &AKategorie);

private:
    template <class Bind>
    void writeValue(const QString &kat, const QString &name, int typ, const char *column,
                    const QVariant &value, Bind bind);
    void remember(const QString &kat, const QString &name, int typ, const QVariant &value,
                  bool exists);
    bool readValue(const QString &kat, const QString &name, const char *column);
    template <class T, class Get>
    T readTyped(const QString &kat, const QString &name, const char *column, T def, Get get);
    // Starts a new statement on QY; with bindKatName the parameters Kategorie and Name are set.
    void prepare(const QString &sql);
    void bindKatName(const QString &kat, const QString &name);
    // Runs work on QY; a failure closes QY before it is passed on.
    template <class Work>
    void guarded(Work work);
    bool databaseOpen() const;
    void fill(QStringList &list, const QString &sql, const QString &kat,
              const std::function<QString(db::Query &)> &line);

    db::Connection *m_conn = nullptr;
    // What this instance last read or wrote of each setting, by category and name.
    struct Known {
        int typ = 0;
        QVariant value;
        bool exists = false;
    };
    QHash<QString, Known> m_known;
    bool m_remembering = false;
    int m_writes = 0;
};

extern TVLOptions *Options;

// Unit start and end: create and free Options (errors while freeing are ignored).
void InitOptionsUnit();
void DoneOptionsUnit();
