#pragma once
// The exchange data module: participants from the SQLite files of other programs, the exchange
// files of the program family (pupil records, plain or AES-256-encrypted) and the files of the
// online registration. A file the user picks is hostile until checked: it is opened for
// reading only, never created, its tables and columns are checked and every record is read
// before anything is written; the rows then go in through a table object of the module's own
// (the row rules of the data module do not run: the import derives age, age group and class
// itself) in one transaction.

#include "platform/os/DateTime.h"

#include <QObject>
#include <QString>

class TdmVLKDatenaustausch : public QObject {
    Q_OBJECT
public:
    explicit TdmVLKDatenaustausch(QObject *parent = nullptr);
    ~TdmVLKDatenaustausch() override;

    // Asks for an exchange file (and its password when it is encrypted) and imports it.
    void DLGImportAustauschdatei();
    // Asks for a registration file and imports it.
    void DLGImportOnlineAnmeldungen();

    // The imports of a chosen file, each ending with its result dialog or its failure message.
    void ImportAustauschdatei(const QString &fileName);
    void ImportOnlineAnmeldungen(const QString &fileName);

    // The description an exchange file carries in its settings table (read, not used).
    struct FileInfo {
        QString datenbank, erstellername, dateiinfo, bemerkungen, programm, version;
        TDateTime datum = 0;
    };
    const FileInfo &LastFileInfo() const { return FFileInfo; }

private:
    // Start folder of the open dialog, kept for the run.
    QString FOpenDir;
    FileInfo FFileInfo;
};

extern TdmVLKDatenaustausch *dmVLKDatenaustausch;

// A date as other programs store it in SQLite: ISO text ("2012-05-03", optionally with a time),
// German text ("3.5.2012"), or a number of days since 30.12.1899 (also as text); 0 for anything
// else.
TDateTime ForeignDate(const QVariant &value);
