/*
 * Imports participants from two kinds of foreign database files into the competition's participant
 * table: exchange files of pupils (table Schueler, plus an Einstellungen table describing the
 * file) and online registration files (table Anmeldungen). Each import first opens and reads the
 * whole file into plain structs, refusing it as a whole on a read error; only then does
 * writeRecords build a Target and store each record through an ImportRun in one transaction,
 * matching existing participants by name, given name and birth date or birth year. fillDerived
 * recomputes age, age group and class and resets the marks on every stored row, and ForeignDate
 * turns the file's numbers and date texts into day numbers.
 */
#include "exchange/VLKDatenaustausch.h"

#include "competition/vlKlassen.h"
#include "frame/VLProg.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/ForeignDatabase.h"
#include "storage/ImportRun.h"
#include "storage/Wettkampfdaten.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

TdmVLKDatenaustausch *dmVLKDatenaustausch = nullptr;

namespace {

// 9999-12-31, the last day a TDateTime of the program holds.
constexpr TDateTime LastDate = 2958465.0;

// Keeps only the whole-day part of a positive value up to LastDate: 45000.75 gives 45000, while 0,
// negatives and values beyond LastDate give 0, which the imports treat as no date.
TDateTime dayNumber(double v)
{
    return v > 0 && v <= LastDate ? std::floor(v) : 0;
}

// One row of the Schueler table, with trimmed texts and the birth date already reduced to a day
// number or 0.
struct Pupil {
    QString name, vorname, geschlecht, strasse, plz, ort, telefon, email;
    TDateTime geburtsdatum = 0;
};

// One row of the Anmeldungen table; s holds the relay members S1 to S4, geburtsjahr is 0 when the
// column is no whole number or is negative, and meldedatum is 0 when missing.
struct Registration {
    QString name, vorname, geschlecht, email, verein, wettkampf;
    QString s[4];
    int geburtsjahr = 0;
    TDateTime meldedatum = 0;
};

// Far more than the participants of any school or meet; a larger file is no exchange file, and
// reading its records would only fill the memory.
constexpr qint64 MaxForeignFileBytes = qint64(256) * 1024 * 1024;

// Column names are compared without regard to case, so an optional column is found however the
// file spells it.
bool hasColumn(db::Connection &c, const QString &table, const QString &column)
{
    for (const db::FieldDef &d : c.columns(table))
        if (d.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString textAt(const db::Statement &st, int i)
{
    return st.column(i).toString().trimmed();
}

// The participants by the key of the import: name, given name and the third column (a birth
// date as its day number, or a birth year).
importrun::Matching matchingBy(const QString &thirdColumn)
{
    // A key column named Geburtsdatum makes the third value a whole day number, so an existing row
    // whose stored date carries a time fraction still matches; any other column is read as a whole
    // number.
    const bool date = thirdColumn == u"Geburtsdatum";
    return {thirdColumn, [date](const QString &n, const QString &v, const QVariant &third) {
                return importrun::matchKey(
                    n, v, date ? qint64(dayNumber(third.toDouble())) : third.toLongLong());
            }};
}

// Where the columns the imports write sit in the table, looked up once per run.
struct Columns {
    // The table must already be open, since every index comes from FieldByName; Target opens it
    // before building this.
    explicit Columns(db::Table &tb)
    {
        auto at = [&tb](const char *name) { return tb.FieldByName(QLatin1String(name)).Index(); };
        name = at("Name");
        vorname = at("Vorname");
        geschlecht = at("Geschlecht");
        jahrgang = at("Jahrgang");
        geburtsdatum = at("Geburtsdatum");
        strasse = at("Strasse");
        plz = at("PLZ");
        ort = at("Ort");
        telefon = at("Telefon");
        email = at("EMail");
        verein = at("Verein");
        meldedatum = at("Meldedatum");
        wettkampfdatum = at("Wettkampfdatum");
        alter = at("Alter");
        altersgruppe = at("Altersgruppe");
        wettkampfklasse = at("Wettkampfklasse");
        mStaffel = at("MStaffel");
        tArt = at("TArt");
        // The ten marks that fillDerived clears on every stored row.
        for (const char *flag : {"MFertig", "MDruck", "MAbwesend", "MBezahlt", "MOhneWertung",
                                 "WG1", "WG2", "WG3", "WG4", "WG5"})
            flags.append(at(flag));
        for (const char *n : {"N1Name", "N2Name", "N3Name", "N4Name"})
            members.append(at(n));
    }
    int name, vorname, geschlecht, jahrgang, geburtsdatum, strasse, plz, ort, telefon, email,
        verein, meldedatum, wettkampfdatum, alter, altersgruppe, wettkampfklasse, mStaffel, tArt;
    QVector<int> flags, members;
};

// Age, age group and class as the competition derives them, the competition day, and the marks
// reset: the same for both imports, also on an updated row.
void fillDerived(db::Table &tb, const Columns &col, const rowrules::CompetitionFacts &facts,
                 bool relay)
{
    tb.Fields(col.wettkampfdatum).SetAsDateTime(facts.wettkampfdatum);
    const int jahrgang = tb.Fields(col.jahrgang).AsInteger();
    // Age is the competition year minus the year of birth, so 2024 and 2012 give 12, and the age
    // group joins sex and age, giving "W12"; a year of 0 gives age 0 and "W0".
    const int alter = jahrgang > 0 ? facts.wettkampfjahr - jahrgang : 0;
    const QString geschlecht = tb.Fields(col.geschlecht).AsString();
    const QString altersgruppe = geschlecht + QString::number(alter);
    tb.Fields(col.alter).SetAsInteger(alter);
    tb.Fields(col.altersgruppe).SetAsString(altersgruppe);
    // The class is chosen by the competition's assignment scheme from sex, age and age group.
    tb.Fields(col.wettkampfklasse)
        .SetAsString(WettkampfklasseForScheme(facts.zuordnungWK, geschlecht, alter, altersgruppe,
                                              facts.akUnter8));
    for (int f : col.flags)
        tb.Fields(f).SetAsBoolean(false);
    tb.Fields(col.mStaffel).SetAsBoolean(relay);
    // TArt is 1 for a relay and 0 otherwise, kept in step with MStaffel.
    tb.Fields(col.tArt).SetAsInteger(relay ? 1 : 0);
}

void showResult(const importrun::ImportRun &run)
{
    // The run's refusal note is appended after the inserted and updated counts.
    ui::showTask(
        ProgramName(), QStringLiteral("Teilnehmerdaten eingelesen"),
        QStringLiteral("Aus der ausgewählten Datendatei wurden Teilnehmerdaten eingelesen.<br><br>")
            + QString::number(run.inserted())
            + QStringLiteral(" Teilnehmer wurden neu eingefügt<br>")
            + QString::number(run.updated()) + QStringLiteral(" Teilnehmer wurden aktualsiert")
            + importrun::refusalNote(run.refused()),
        ui::Icon::Information);
}

void showFailure(const std::exception &e)
{
    ui::showError(
        QStringLiteral(
            "Die Teilnehmerdaten wurden nicht eingelesen; die Wettkampfdaten sind unverändert."),
        e);
}

// A refused file is reported with the message its error carries, before anything is written.
void showRefusedFile(const platform::Error &e)
{
    ui::Ui().beep();
    ui::Ui().message(e.message(), ProgramName());
}

// An open competition that may be written.
bool canWrite()
{
    return dmData && dmData->DataBase.isOpen() && !(Prog && Prog->ReadOnly);
}

// Pairs of a registration's Wettkampf text and the discipline it selects; a text not listed
// selects none.
const QString Wettkampf[][2] = {
    {QStringLiteral("Staffel 4x25m"), QStringLiteral("4x25m")},
    {QStringLiteral("Staffel 4x50m"), QStringLiteral("4x50m")},
    {QStringLiteral("Staffel 4x75m"), QStringLiteral("4x75m")},
    {QStringLiteral("Staffel 4x100m"), QStringLiteral("4x100m")},
    {QStringLiteral("Staffel 4x400m"), QStringLiteral("4x400m")},
    {QStringLiteral("Staffel 3x800m"), QStringLiteral("3x800m")},
    {QStringLiteral("Staffel 3x1000m"), QStringLiteral("3x1000m")},
    {QStringLiteral("Dreikampf"), QStringLiteral("Weit")},
};

QString disciplineOfRegistration(const QString &wettkampf)
{
    for (const auto &w : Wettkampf)
        if (w[0] == wettkampf)
            return w[1];
    return QString();
}

// Points the table object at the participant table and opens it, returning it so that it can be
// used inside a member initialiser list.
db::Table &opened(db::Table &tb)
{
    tb.setTableName(WettkampfdatenTable);
    tb.Open();
    return tb;
}

// The participant table as the import writes it: a table object of the import's own on the data
// module's connection (so that the import's transaction holds it), without the row rules; the
// competition values; the wait box; the run, which finds the rows by their key.
struct Target {
    // Members are built in declaration order: tb, then col from the opened table, the competition
    // facts, the wait box, and last the run, which needs the open table.
    Target(const QString &keyColumn, const QString &waitText)
        : tb(&dmData->DataBase), col(opened(tb)), facts(rowrules::factsFromCompetition()),
          wait(waitText), run(tb, matchingBy(keyColumn))
    {}
    db::Table tb;
    const Columns col;
    const rowrules::CompetitionFacts facts;
    WaitBox wait;
    importrun::ImportRun run;
};

// Writes the records of a checked file in one transaction, then shows the result; any error
// rolls it back whole and is shown.
template <class Record>
void writeRecords(const QList<Record> &records, const QString &keyColumn, const QString &waitText,
                  const std::function<void(Target &, const Record &)> &storeOne)
{
    // Target is built inside the try, so a failure to open the table or start the run is shown
    // like any other error.
    try {
        Target target(keyColumn, waitText);
        for (const Record &r : records)
            storeOne(target, r);
        // commit is reached only after every record; an exception from any storeOne skips it.
        target.run.commit();
        // The wait box is closed before the result box appears.
        target.wait.close();
        showResult(target.run);
    } catch (const std::exception &e) {
        showFailure(e);
    }
}
} // namespace

TDateTime ForeignDate(const QVariant &value)
{
    // Numeric values are taken as day numbers through dayNumber; strings are parsed below; null
    // and every other type give 0.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return dayNumber(value.toDouble());
    case QMetaType::QString: break;
    default: return 0;
    }
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    static const QRegularExpression german(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})( \\d{1,2}:\\d{2}(:\\d{2})?)?$"));
    static const QRegularExpression number(QStringLiteral("^\\d+([.,]\\d+)?$"));
    const QString text = value.toString().trimmed();
    // Only the date part of an ISO text counts; a time after "T" or a blank is accepted and
    // dropped.
    if (const auto m = iso.match(text); m.hasMatch())
        return os::fromQDate(
            QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    // German order d.m.yyyy: capture 3 is the year, 2 the month and 1 the day.
    if (const auto m = german.match(text); m.hasMatch())
        return os::fromQDate(
            QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()));
    // A plain number with a comma or point is a day number, so "45000,5" gives 45000; any other
    // text gives 0.
    if (number.match(text).hasMatch())
        return dayNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    return 0;
}

TdmVLKDatenaustausch::TdmVLKDatenaustausch(QObject *parent) : QObject(parent)
{}

TdmVLKDatenaustausch::~TdmVLKDatenaustausch() = default;

void TdmVLKDatenaustausch::DLGImportAustauschdatei()
{
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Datenaustauschdatei öffnen");
    request.directory = FOpenDir;
    request.filter =
        QStringLiteral("VLK Austauschdatei) (*.nq7dat *.vlkdat);;NQ7 Austauschdatei (*.nq7dat);;"
                       "VLK Austauschdatei (*.vlkdat)");
    const QString file = ui::Ui().openFileName(request);
    // Anything else than a regular file is refused by the import itself, with the reason.
    if (file.isEmpty())
        return;
    // The folder of the chosen file becomes the starting folder of the next dialog.
    FOpenDir = QFileInfo(file).absolutePath();
    ImportAustauschdatei(file);
}

void TdmVLKDatenaustausch::DLGImportOnlineAnmeldungen()
{
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Datendatei öffnen");
    request.directory = FOpenDir;
    request.filter = QStringLiteral("Datendatei (*.db)");
    const QString file = ui::Ui().openFileName(request);
    // Anything else than a regular file is refused by the import itself, with the reason.
    if (file.isEmpty())
        return;
    FOpenDir = QFileInfo(file).absolutePath();
    ImportOnlineAnmeldungen(file);
}

void TdmVLKDatenaustausch::ImportAustauschdatei(const QString &fileName)
{
    if (!canWrite())
        return;
    // The refusal message names only the file name, not its folder.
    const QString failMessage = QStringLiteral("Die Datei \"") + QFileInfo(fileName).fileName()
                                + QStringLiteral("\" kann nicht geöffnet werden.");
    // Reading: the whole file is checked and read before anything is written.
    QList<Pupil> pupils;
    try {
        const QStringList pupilColumns = {
            QStringLiteral("Name"),    QStringLiteral("Vorname"), QStringLiteral("Geschlecht"),
            QStringLiteral("Strasse"), QStringLiteral("PLZ"),     QStringLiteral("Ort"),
            QStringLiteral("Telefon"), QStringLiteral("EMail"),   QStringLiteral("Geburtsdatum")};
        ForeignFileRules rules;
        rules.maxBytes = MaxForeignFileBytes;
        // Exchange files may be encrypted; the Einstellungen table must have Kategorie and Name,
        // and the Schueler table every pupil column read below.
        rules.mayBeEncrypted = true;
        rules.tables = {{QStringLiteral("Einstellungen"),
                         {QStringLiteral("Kategorie"), QStringLiteral("Name")}},
                        {QStringLiteral("Schueler"), pupilColumns}};
        rules.refusal = failMessage;
        db::Connection src;
        // When the file cannot be opened under these rules, the command ends without writing.
        if (!OpenForeignDatabase(src, fileName, rules))
            return;
        // Every row read from the file, in both tables, is counted against this bound.
        ForeignRowBound bound(fileName);
        try {
            // The file's description, looked up by category and name without regard to case.
            FFileInfo = FileInfo();
            QStringList values;
            // VS, VDT and VTXT are optional; a missing one is selected as NULL, so the statement
            // still has columns 2, 3 and 4.
            for (const char *c : {"VS", "VDT", "VTXT"})
                values << (hasColumn(src, QStringLiteral("Einstellungen"), QLatin1String(c))
                               ? QLatin1String(c)
                               : QLatin1String("NULL"));
            db::Statement info(src, QStringLiteral("SELECT Kategorie, Name, %1 FROM Einstellungen")
                                        .arg(values.join(u',')));
            db::Statement::Resetter infoReset(info);
            while (info.step()) {
                bound.count();
                // Category and name are upper-cased, so "Datei" and "datum" match "DATEI" and
                // "DATUM".
                const QString kategorie = info.column(0).toString().toUpper();
                const QString name = info.column(1).toString().toUpper();
                // Short values come from column 2 (VS), the date from column 3 (VDT) through
                // ForeignDate, and the info and remarks texts from column 4 (VTXT); other
                // categories and names are ignored.
                if (kategorie == u"DATEI") {
                    if (name == u"DATENBANK")
                        FFileInfo.datenbank = info.column(2).toString();
                    else if (name == u"ERSTELLERNAME")
                        FFileInfo.erstellername = info.column(2).toString();
                    else if (name == u"DATUM")
                        FFileInfo.datum = ForeignDate(info.column(3));
                    else if (name == u"DATEIINFO")
                        FFileInfo.dateiinfo = info.column(4).toString();
                    else if (name == u"BEMERKUNGEN")
                        FFileInfo.bemerkungen = info.column(4).toString();
                } else if (kategorie == u"PROGRAMM") {
                    if (name == u"PROGRAMM")
                        FFileInfo.programm = info.column(2).toString();
                    else if (name == u"VERSION")
                        FFileInfo.version = info.column(2).toString();
                }
            }
            db::Statement st(src, QStringLiteral("SELECT ") + pupilColumns.join(u',')
                                      + QStringLiteral(" FROM Schueler"));
            db::Statement::Resetter reset(st);
            while (st.step()) {
                bound.count();
                Pupil p;
                p.name = textAt(st, 0);
                p.vorname = textAt(st, 1);
                p.geschlecht = textAt(st, 2);
                p.strasse = textAt(st, 3);
                p.plz = textAt(st, 4);
                p.ort = textAt(st, 5);
                p.telefon = textAt(st, 6);
                p.email = textAt(st, 7);
                // The birth date may be stored as a number or as text; ForeignDate reduces either
                // to a day number or 0.
                p.geburtsdatum = ForeignDate(st.column(8));
                pupils.append(p);
            }
        } catch (const db::Error &e) {
            // A damaged page found while reading, or the bound on the engine's work reached: the
            // file is refused as a whole.
            throw ForeignReadRefusal(e, failMessage);
        }
    } catch (const platform::Error &e) {
        showRefusedFile(e);
        return;
    }

    // Writing: one transaction through the import's own table object.
    writeRecords<Pupil>(
        pupils, QStringLiteral("Geburtsdatum"), QStringLiteral("Schülerdaten einlesen"),
        [](Target &to, const Pupil &p) {
            // The wait box shows each pupil, skipped ones included.
            to.wait.follow(p.name + QStringLiteral(", ") + p.vorname);
            // A pupil needs a name, a given name and a birth date of day number 2 or more;
            // unreadable dates are 0 and so skipped, with a reason telling which case applied.
            if (p.name.isEmpty() || p.vorname.isEmpty() || p.geburtsdatum < 2) {
                to.run.skip(NameVorname(p.name, p.vorname),
                            p.name.isEmpty() || p.vorname.isEmpty()
                                ? QStringLiteral("Name oder Vorname fehlt.")
                                : QStringLiteral("Das Geburtsdatum fehlt oder ist ungültig."));
                return;
            }
            to.run.store(
                importrun::matchKey(p.name, p.vorname, qint64(p.geburtsdatum)), [&](db::Table &t) {
                    const Columns &col = to.col;
                    t.Fields(col.name).SetAsString(p.name);
                    t.Fields(col.vorname).SetAsString(p.vorname);
                    t.Fields(col.geschlecht).SetAsString(p.geschlecht);
                    t.Fields(col.geburtsdatum).SetAsDateTime(p.geburtsdatum);
                    // Jahrgang is derived from the birth date, since the pupil columns read
                    // include no year.
                    t.Fields(col.jahrgang).SetAsInteger(os::toQDate(p.geburtsdatum).year());
                    t.Fields(col.strasse).SetAsString(p.strasse);
                    t.Fields(col.plz).SetAsString(p.plz);
                    t.Fields(col.ort).SetAsString(p.ort);
                    t.Fields(col.telefon).SetAsString(p.telefon);
                    t.Fields(col.email).SetAsString(p.email);
                    // fillDerived then reads back the Jahrgang and Geschlecht just written to
                    // compute age, group and class.
                    fillDerived(t, col, to.facts, false);
                });
        });
}

void TdmVLKDatenaustausch::ImportOnlineAnmeldungen(const QString &fileName)
{
    if (!canWrite())
        return;
    const QString failMessage =
        QStringLiteral("Die ausgewählte Datendatei kann nicht geöffnet werden.");
    QList<Registration> registrations;
    try {
        // Not const: the optional Meldedatum, or NULL, is appended as column 11 once the file is
        // open.
        QStringList columns = {
            QStringLiteral("Name"),       QStringLiteral("Vorname"),  QStringLiteral("Geburtsjahr"),
            QStringLiteral("Geschlecht"), QStringLiteral("EMail"),    QStringLiteral("Verein"),
            QStringLiteral("S1"),         QStringLiteral("S2"),       QStringLiteral("S3"),
            QStringLiteral("S4"),         QStringLiteral("Wettkampf")};
        // Registration files are never encrypted.
        ForeignFileRules rules;
        rules.maxBytes = MaxForeignFileBytes;
        rules.tables = {{QStringLiteral("Anmeldungen"), columns}};
        rules.refusal = failMessage;
        db::Connection src;
        OpenForeignDatabase(src, fileName, rules);
        ForeignRowBound bound(fileName);
        const bool withDate =
            hasColumn(src, QStringLiteral("Anmeldungen"), QStringLiteral("Meldedatum"));
        columns << (withDate ? QStringLiteral("Meldedatum") : QStringLiteral("NULL"));
        try {
            db::Statement st(src, QStringLiteral("SELECT ") + columns.join(u',')
                                      + QStringLiteral(" FROM Anmeldungen"));
            db::Statement::Resetter reset(st);
            while (st.step()) {
                bound.count();
                Registration r;
                r.name = textAt(st, 0);
                r.vorname = textAt(st, 1);
                bool ok = false;
                r.geburtsjahr = st.column(2).toString().trimmed().toInt(&ok);
                // A non-numeric or negative year is stored as 0, which fillDerived turns into age
                // 0.
                if (!ok || r.geburtsjahr < 0)
                    r.geburtsjahr = 0;
                r.geschlecht = textAt(st, 3);
                r.email = textAt(st, 4);
                r.verein = textAt(st, 5);
                for (int i = 0; i < 4; ++i)
                    r.s[i] = textAt(st, 6 + i);
                r.wettkampf = textAt(st, 10);
                r.meldedatum = ForeignDate(st.column(11));
                registrations.append(r);
            }
        } catch (const db::Error &e) {
            // A database error while reading becomes a refusal of the whole file carrying
            // failMessage; no registration is written.
            throw ForeignReadRefusal(e, failMessage);
        }
    } catch (const platform::Error &e) {
        showRefusedFile(e);
        return;
    }

    writeRecords<Registration>(
        registrations, QStringLiteral("Jahrgang"), QStringLiteral("Anmeldungen einlesen"),
        [](Target &to, const Registration &r) {
            // A given name of exactly "Staffel" becomes "(Staffel)" before the key is built, so it
            // matches relay rows stored under that name.
            const QString vorname =
                r.vorname == u"Staffel" ? QStringLiteral("(Staffel)") : r.vorname;
            to.wait.follow(r.name + QStringLiteral(", ") + vorname);
            if (r.name.isEmpty() || vorname.isEmpty()) {
                to.run.skip(NameVorname(r.name, vorname),
                            QStringLiteral("Name oder Vorname fehlt."));
                return;
            }
            // Looked up once outside the store callback; an unknown competition gives an empty
            // name, and no discipline is selected.
            const QString discipline = disciplineOfRegistration(r.wettkampf);
            to.run.store(importrun::matchKey(r.name, vorname, r.geburtsjahr), [&](db::Table &t) {
                const Columns &col = to.col;
                t.Fields(col.name).SetAsString(r.name);
                t.Fields(col.vorname).SetAsString(vorname);
                t.Fields(col.geschlecht).SetAsString(r.geschlecht);
                t.Fields(col.jahrgang).SetAsInteger(r.geburtsjahr);
                t.Fields(col.email).SetAsString(r.email);
                t.Fields(col.verein).SetAsString(r.verein);
                // A registration date below 2 is treated as absent and leaves the stored date
                // unchanged.
                if (r.meldedatum >= 2)
                    t.Fields(col.meldedatum).SetAsDateTime(r.meldedatum);
                for (int i = 0; i < 4; ++i)
                    t.Fields(col.members.at(i)).SetAsString(r.s[i]);
                // A registration is a relay when S1 is not empty.
                fillDerived(t, col, to.facts, !r.s[0].isEmpty());
                if (!discipline.isEmpty())
                    if (db::Field *f =
                            t.FindField(DisciplineColumn(discipline, DisciplineField::Selected)))
                        f->SetAsBoolean(true);
            });
        });
}
