#pragma once
// Text modules: short stored texts behind a code, kept in the table "Textbausteine" of the open
// competition. TextModuleStore holds the current selection (collection, subject area, rating),
// the working record ABaustein and the lists of known collections and areas; every statement
// runs through its query QY, which is closed again before an operation returns.

#include "platform/db/Query.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QWidget;

struct TTBCodeText {
    QString Code;
    QString Text;
};

// One module as held in memory.
class TVLTextbaustein {
public:
    TVLTextbaustein() { Clear(); }
    virtual ~TVLTextbaustein() = default;

    bool M = false;
    int ID = -1;
    int SammlungID = 1;
    int GruppeID = 0;
    QString Code;
    QString Text;
    QString Format; // "RTF", "WPT" or empty (plain text)
    QString Bereich;
    int Wertung = 0;
    // School years the module is meant for (0 = all); kept only in the TBS stream.
    int GruppeVon = 0;
    int GruppeBis = 0;

    void Clear();
};

// The values the placeholder expansion puts in: pupil and school fields in the order they are
// replaced, and the pupil's sex for the two-form pass.
struct TBMergeValues {
    QString Geschlecht;
    QList<QPair<QString, QString>> values;
};

class TVLSchueler;
class TVLSchule;

// The placeholders of a pupil and a school with their values, as the store expands them; a
// missing date gives an empty text rather than the zero date.
TBMergeValues TextModuleMergeValues(const TVLSchueler &pupil, const TVLSchule &school);

class TVLTextbausteine {
public:
    TVLTextbausteine();
    ~TVLTextbausteine();
    TVLTextbausteine(const TVLTextbausteine &) = delete;
    TVLTextbausteine &operator=(const TVLTextbausteine &) = delete;

    // Modules collected for the TBS stream.
    std::vector<std::unique_ptr<TVLTextbaustein>> Items;

    db::Query QY;
    int ASammlungID = 1;
    int AGruppeID = 0;
    int ABausteinID = 0;
    TVLTextbaustein ABaustein;
    QString ABausteinsammlung;
    QString AFormat;
    QString ABereich;
    int AWertung = 0;
    QStringList Sammlungen;
    QStringList Bereiche;
    QStringList ListeLetzteBausteine;
    QString Gruppenbezeichnung = QStringLiteral("Fachbereich");

    // Where TrimTBString gets the pupil's and the school's values; without it only the date
    // placeholders expand and the two-form pass takes the pupil as not male.
    std::function<TBMergeValues()> MergeValues;

    // Lookups and texts.
    int TBAnzahl();
    bool TBExists(const QString &aTBCode);
    int GetBausteinIDFromCode(const QString &aTBCode, int aSammlungID);
    QString GetTBText(const QString &aTBCode);
    QString GetTBTexte(const QString &codes);
    QString TrimTBString(const QString &text) const;
    QString GetTBFromCode(const QString &aTBCode);

    // Working record, rows and marks.
    void ABausteinLoadID(int ATBID);
    bool ABausteinSaveID(int ATBID);
    int AddTBABaustein();
    void AddTBString(const QString &aCode, const QString &aText, const QString &aBereich,
                     int aWertung);
    void BausteinMarkID(int ATBID, bool aM);
    void BausteinMoveFachbereichMark(const QString &ANewFachbereich);
    int DeleteBaustein(int aBausteinID);
    int DeleteBausteinAllMark();
    int DeleteBausteinFachbereich(int ASammlung, const QString &AFachbereich);
    int DeleteAll(int ADelSammlung);
    int DeleteBausteineSammlung(int aSammlungID, bool DeleteSammlung);
    int DeleteBausteineGruppe(int aGruppeID, bool DeleteGruppe);
    void SetSammlungen();
    void SetFachbereiche();
    void ListeLetzteBausteineAdd(const QString &aBaustein);

    // Dialogs: each is created, run modally and freed, also on an error.
    TTBCodeText GetTB();
    QString GetTBString();
    TTBCodeText GetTBFromTable(bool aTBTrim);
    QString GetTBCodeFromTable();
    QString GetTBTextFromTable(bool aTBTrim);
    bool DLGTBEdit(int FTBID, bool aOnlyTextChange, QWidget *Sender = nullptr);
    bool DLGTBNewFromText(const QString &ACode, const QString &AText, const QString &ABereich,
                          int aWertung, bool aOnlyTextChange, QWidget *ASender = nullptr);
    bool DLGTBEditProgrammBaustein(const QString &ACode, QWidget *ASender = nullptr);
    // The table editor over SenderForm (the main window when none); empty text.
    QString ShowTBTable(QWidget *SenderForm = nullptr);
    void DLGBereichRename(const QString &ABezeichnungAlt, const QString &ABezeichnungNeu,
                          QWidget *ASender = nullptr);
    // The import and export dialogs, then the exchange by the file's extension.
    void ImportFile(const QString &AFile);
    void ExportFile();
    // The print preview of the current collection, area and rating.
    void PrintTBListe();
    // The quick entry placed over Sender; false.
    bool DLGImportTabelle(QWidget *Sender = nullptr);

    // Binds QY to the open competition, creates the table when missing and fills an empty one
    // from "Textbausteine.tbs" in the data folder or the sample collection in the program folder.
    bool Setup();

    // Exchange formats. The imports check the whole file before they write anything and throw
    // platform::Error with a German message for a file they refuse; the store is then unchanged.
    // aSammlungID > 0, aGruppeID > 0 and a non-empty aFachbereich override the file's values.
    void ImportTBS(const QString &aFilename, int aSammlungID, int aGruppeID,
                   const QString &aFachbereich);
    // False when the user cancelled the password of an encrypted file.
    bool ImportSQLite(const QString &aFilename, int aSammlungID, int aGruppeID,
                      const QString &aFachbereich);
    void ImportDBF(const QString &aFilename, int aSammlungID, int aGruppeID,
                   const QString &aFachbereich);
    // The import dialog's outcome: the format by the file's extension, the collection field as
    // a number, the area ("<...>" keeps the file's areas), the tick to empty the collection first.
    void ImportFileWith(const QString &AFile, int aSammlungID, const QString &aBereich,
                        bool deleteOwnFirst);

    // Opens the export selection on QY (collection 0 = all, area empty or "<alle>" = all,
    // rating 0 = all); the number of rows selected.
    int SelectForExport(int aSammlungID, const QString &aBereich, int aWertung, bool onlyMarked);
    // The export dialog's outcome: selects, then writes by the file's extension. An empty
    // selection writes nothing and says so. False when nothing was written.
    bool ExportFileWith(const QString &AExportFile, int aSammlungID, const QString &aBereich,
                        int aWertung, bool onlyMarked);
    // Write the rows of the open selection on QY.
    void ExportTBS(const QString &AExportFile);
    void ExportSQLite(const QString &AExportFile);
    void ExportDBF(const QString &AExportFile);
    void ExportCSV(const QString &AExportFile);
    void ExportXLS(const QString &AExportFile);
    // Writes Items as a TBS stream (modules of the area "*DEL*" left out).
    void TBS_SaveToFile(const QString &aFileName);

private:
    void bindModule(db::Query &q, bool withMark, bool withFormat) const;
    int writeABaustein(int targetId, bool withMark, bool withFormat);
    // Updates the module of ABaustein's code (its text when it has no code) in its collection
    // or inserts it.
    int addByCode(bool withMark, bool withFormat);
    // Writes checked modules in one transaction with the import's overrides.
    void importModules(std::vector<TVLTextbaustein> modules, int aSammlungID, int aGruppeID,
                       const QString &aFachbereich, bool withMark, bool withFormat);
};

// The TBS stream of a list of modules, and its reading; a stream that is not sound throws
// platform::Error "Ungültiges Format der Textbausteindatei".
QByteArray TBS_Stream(const std::vector<std::unique_ptr<TVLTextbaustein>> &items);
std::vector<TVLTextbaustein> TBS_Read(const QByteArray &bytes);

// Upper-cases only the letters a to z, as the code look-ups compare.
QString UpperAZ(const QString &text);

extern TVLTextbausteine *TextModuleStore;
// Font size of the edit dialog's text field, remembered for the run (0 = the default).
extern int TextModuleFontSize;

void InitTextbausteineUnit();
void DoneTextbausteineUnit();
