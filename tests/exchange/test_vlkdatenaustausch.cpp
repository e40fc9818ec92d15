// Imports from SQLite files of other programs: the family's exchange files (plain and
// encrypted) and the online registrations, with their counts and result texts, re-imports that
// update, and hostile files refused before anything is written.

#include "competition/vlWettkampf.h"
#include "exchange/VLKDatenaustausch.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "storage/Data.h"
#include "support/BrokenFiles.h"
#include "support/DataFixture.h"
#include "support/HostileSchema.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Geburtsdatum has no declared type, so SQLite keeps each value as given, and the rows put ISO
// text, German text and an integer day number into it. PLZ has TEXT affinity, so Schmidt's integer
// 12345 is stored as the text '12345'.
const QString Pupils = QStringLiteral(
    "CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name TEXT, Vorname TEXT, Geschlecht TEXT, Strasse TEXT, "
    "PLZ TEXT, Ort TEXT, Telefon TEXT, EMail TEXT, Geburtsdatum);");
// The settings table's 'Erstellername' row is what LastFileInfo().erstellername reports after an
// import. A file without this table is refused in the "nosettings" row.
const QString Settings = QStringLiteral(
    "CREATE TABLE Einstellungen (ID INTEGER PRIMARY KEY, Kategorie TEXT, Name TEXT, VS TEXT, VDT REAL, VTXT TEXT);"
    "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('datei', 'Erstellername', 'Schule am See');"
    "INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('PROGRAMM', 'Programm', 'VLK Schulverwaltung');");

// An SQLite file made by another program: the statements, with a key when it is encrypted.
QString makeFile(const QTemporaryDir &dir, const QString &name, const QString &sql,
                 const QString &key = QString())
{
    // The file is made in the fixture's temporary directory. The "plain" row passes an empty key
    // and the "AES-256" row passes a password.
    const QString path = dir.filePath(name);
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(path, o);
    // The whole script, with its statements joined by semicolons, is run by one exec. The file is
    // closed before any import opens it.
    c.exec(sql);
    c.close();
    return path;
}

// Five pupils: three usable (dates as ISO text, German text and a day number), one without a
// given name, one with a text that is no date.
QString pupilRows()
{
    // Klein's day number 40909 falls in 2012, which the Jahrgang check reads back. Ohne, with an
    // empty Vorname, and Später, with a word as its date, are the two records the result lists as
    // left out.
    return QStringLiteral(
        "INSERT INTO Schueler (Name, Vorname, Geschlecht, PLZ, Ort, Geburtsdatum) VALUES "
        "('Müller', 'Anna', 'W', '12345', 'Seeheim', '2012-05-03'),"
        "('Schmidt', 'Ben', 'M', 12345, 'Seeheim', '3.5.2011'),"
        "('Klein', 'Carl', 'M', NULL, NULL, 40909),"
        "('Ohne', '', 'W', NULL, NULL, '2012-01-01'),"
        "('Später', 'Dora', 'W', NULL, NULL, 'gestern');");
}

// Counts every participant row in the competition.
int rows()
{
    return dmData->DataBase.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

QVariant value(const QString &column, const QString &name)
{
    // The column name is quoted as an identifier and the name is bound to :n. The first matching
    // row's value is returned.
    return dmData->DataBase.scalar(
        QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE Name=:n").arg(column), {name});
}

QString resultText(int inserted, int updated)
{
    // Builds the result text with HTML breaks and the inserted and updated counts. Tests compare
    // it as a prefix, since a list of skipped records may follow.
    return QStringLiteral(
               "Aus der ausgewählten Datendatei wurden Teilnehmerdaten eingelesen.<br><br>%1 Teilnehmer "
               "wurden neu eingefügt<br>%2 Teilnehmer wurden aktualsiert")
        .arg(inserted)
        .arg(updated);
}

// One Fixture per test: the scripted UI, a new competition, the import module, and a temporary
// directory for the made files, all created in declaration order.
struct Fixture {
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    TdmVLKDatenaustausch module;
    QTemporaryDir dir;
    Fixture()
    {
        // Without an open competition no test can run, so qFatal stops the whole run.
        if (!fx.openNew(QStringLiteral("Austausch")))
            qFatal("no competition");
        Competition->ZuordnungWK = 4; // class = age group
        // Clearing here drops the calls made while opening, so the checks see only the import's
        // own calls.
        ui.clear();
    }
    // Results come as a "task" call, while refusals come as a "message" call, so a null result
    // means no result was shown.
    const testsupport::UiCall *result() const { return ui.last(QStringLiteral("task")); }
    // The import of that kind, the file picked in its file dialog.
    void importPicked(bool registrations, const QString &file)
    {
        // The path is queued as the answer of the file dialog that the DLG functions open, so the
        // import goes through the same route as a user's pick.
        ui.answer(file);
        if (registrations)
            module.DLGImportOnlineAnmeldungen();
        else
            module.DLGImportAustauschdatei();
    }
};

// The columns each import reads.
const QStringList RegistrationColumns = {
    u"Name"_qs, u"Vorname"_qs, u"Geburtsjahr"_qs, u"Geschlecht"_qs, u"EMail"_qs,    u"Verein"_qs,
    u"S1"_qs,   u"S2"_qs,      u"S3"_qs,          u"S4"_qs,         u"Wettkampf"_qs};
// These column lists are handed to BrokenFiles::endless and HostileSchema::writeVirtual, so the
// hostile files carry exactly the columns each import reads.
const QStringList PupilColumns = {u"Name"_qs,    u"Vorname"_qs, u"Geschlecht"_qs,
                                  u"Strasse"_qs, u"PLZ"_qs,     u"Ort"_qs,
                                  u"Telefon"_qs, u"EMail"_qs,   u"Geburtsdatum"_qs};

} // namespace

class TestVLKDatenaustausch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The model is initialized once for all tests and kept, and each Fixture opens its own
        // competition on it.
        if (!Competition)
            InitializeCompetitionModel();
    }
    void foreignDates_data();
    void foreignDates();
    void exchangeFileImportsAndUpdates_data();
    void exchangeFileImportsAndUpdates();
    void hostileExchangeFilesRefused_data();
    void hostileExchangeFilesRefused();
    void cancelledPasswordImportsNothing();
    void registrationsImportAndUpdate_data();
    void registrationsImportAndUpdate();
    void hostileRegistrationFilesRefused_data();
    void hostileRegistrationFilesRefused();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void filesYieldingMoreRowsThanTheyHoldRefused_data();
    void filesYieldingMoreRowsThanTheyHoldRefused();
    void virtualTablesRefused_data();
    void virtualTablesRefused();
    void largeFilesImportWhole_data();
    void largeFilesImportWhole();
};

void TestVLKDatenaustausch::foreignDates_data()
{
    // Accepted forms are ISO with or without a time, German d.m.yyyy, and day numbers as a number
    // or as text, with any fraction of a day dropped. An impossible day, words, a negative number,
    // null and a blob, even one holding ISO text, give no date.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDate>("date");
    QTest::newRow("ISO") << QVariant(u"2012-05-03"_qs) << QDate(2012, 5, 3);
    QTest::newRow("ISO with time") << QVariant(u"2012-05-03T10:20:30.5"_qs) << QDate(2012, 5, 3);
    QTest::newRow("German") << QVariant(u"3.5.2012"_qs) << QDate(2012, 5, 3);
    QTest::newRow("day number") << QVariant(41032.0) << QDate(2012, 5, 3);
    QTest::newRow("day number with time") << QVariant(41032.75) << QDate(2012, 5, 3);
    QTest::newRow("day number as text") << QVariant(u"41032"_qs) << QDate(2012, 5, 3);
    QTest::newRow("no such day") << QVariant(u"2012-02-30"_qs) << QDate();
    QTest::newRow("words") << QVariant(u"gestern"_qs) << QDate();
    QTest::newRow("negative") << QVariant(-5) << QDate();
    QTest::newRow("null") << QVariant() << QDate();
    QTest::newRow("blob") << QVariant(QByteArray("2012-05-03")) << QDate();
}

void TestVLKDatenaustausch::foreignDates()
{
    QFETCH(QVariant, value);
    QFETCH(QDate, date);
    const TDateTime d = ForeignDate(value);
    // ForeignDate gives zero or less for no date, so only positive results are turned into a
    // QDate.
    QCOMPARE(d > 0 ? os::toQDate(d) : QDate(), date);
}

void TestVLKDatenaustausch::exchangeFileImportsAndUpdates_data()
{
    QTest::addColumn<QString>("key");
    // The same test runs on an unencrypted file and on one made with a key.
    QTest::newRow("plain") << QString();
    QTest::newRow("AES-256") << QStringLiteral("geheim");
}

void TestVLKDatenaustausch::exchangeFileImportsAndUpdates()
{
    QFETCH(QString, key);
    Fixture f;
    const QString file =
        makeFile(f.dir, QStringLiteral("klasse5.vlkdat"), Pupils + Settings + pupilRows(), key);
    // The key is queued as the answer to the password prompt. The prompt must come exactly once
    // for the encrypted file and never for the plain one.
    if (!key.isEmpty())
        f.ui.answer(key);
    f.module.ImportAustauschdatei(file);
    QCOMPARE(f.ui.callsOf(QStringLiteral("password")).size(), key.isEmpty() ? 0 : 1);
    QVERIFY(f.result());
    QVERIFY(!f.result()->waitBoxShown); // the wait box is gone before the result shows
    QCOMPARE(f.result()->instruction, QStringLiteral("Teilnehmerdaten eingelesen"));
    // Three of the five pupils are inserted. Each skipped one is listed in bold, as "Name,
    // Vorname" when both are present.
    QCOMPARE(
        f.result()->content,
        resultText(3, 0)
            + QStringLiteral("<br><br>2 Datensätze wurden nicht übernommen:<br>"
                             "<b>Ohne</b>: Name oder Vorname fehlt.<br>"
                             "<b>Später, Dora</b>: Das Geburtsdatum fehlt oder ist ungültig."));
    QCOMPARE(f.module.LastFileInfo().erstellername, QStringLiteral("Schule am See"));
    QCOMPARE(rows(), 3);
    // Klein's Jahrgang comes from the integer day number.
    QCOMPARE(value(QStringLiteral("Jahrgang"), QStringLiteral("Klein")).toInt(), 2012);
    QCOMPARE(value(QStringLiteral("Altersgruppe"), QStringLiteral("Schmidt")).toString(),
             QStringLiteral("M13"));
    // With ZuordnungWK 4, the Wettkampfklasse equals the age group, which is W12 for Müller, born
    // in 2012.
    QCOMPARE(value(QStringLiteral("Wettkampfklasse"), QStringLiteral("Müller")).toString(),
             QStringLiteral("W12"));
    // The PLZ inserted as an integer comes back as text.
    QCOMPARE(value(QStringLiteral("PLZ"), QStringLiteral("Schmidt")).toString(),
             QStringLiteral("12345"));

    // Marks set meanwhile are reset, and a name in other letter case with the same birth date
    // is the same participant.
    dmData->DataBase.exec(u"UPDATE wettkampfdaten SET MAbwesend=1, MBezahlt=1, WG3=1, "
                          "Name=CASE Name WHEN 'Müller' THEN 'MÜLLER' ELSE Name END"_qs);
    // The key is queued again because the second import asks for the password again.
    f.ui.clear();
    if (!key.isEmpty())
        f.ui.answer(key);
    f.module.ImportAustauschdatei(file);
    // All three are found again, so 0 are inserted and 3 updated. The content is printed on
    // failure.
    QVERIFY2(f.result()->content.startsWith(resultText(0, 3)), qPrintable(f.result()->content));
    QCOMPARE(rows(), 3);
    // Absent, paid and WG3 marks set between the imports are all back to zero.
    QCOMPARE(
        dmData->DataBase
            .scalar(u"SELECT COUNT(*) FROM wettkampfdaten WHERE MAbwesend OR MBezahlt OR WG3"_qs)
            .toInt(),
        0);
    // The row renamed MÜLLER is found again under the file's spelling Müller, with its given name
    // intact.
    QCOMPARE(value(QStringLiteral("Vorname"), QStringLiteral("Müller")).toString(),
             QStringLiteral("Anna"));
    QCOMPARE(dmData->tbDaten->RecordCount(), 0); // the caller refreshes the data module's table
}

void TestVLKDatenaustausch::hostileExchangeFilesRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("empty") << "empty";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("no pupil table") << "nopupils";
    QTest::newRow("no settings table") << "nosettings";
    QTest::newRow("pupil table without birth date") << "nodate";
    QTest::newRow("wrong password") << "wrongkey";
}

void TestVLKDatenaustausch::hostileExchangeFilesRefused()
{
    QFETCH(QString, kind);
    Fixture f;
    testsupport::BrokenFiles broken;
    const QString name = QStringLiteral("schule.vlkdat");
    QString file;
    if (kind == u"random") {
        // Random bytes in whole pages look like an encrypted file: the password is asked.
        file = broken.make(name, testsupport::Damage::RandomBytes);
        f.ui.answer(QStringLiteral("geheim"));
    } else if (kind == u"empty")
        file = broken.make(name, testsupport::Damage::Empty);
    else if (kind == u"truncated")
        file = broken.from(makeFile(f.dir, name, Pupils + Settings + pupilRows()),
                           testsupport::Damage::Truncated);
    else if (kind == u"nopupils")
        file = makeFile(f.dir, name, Settings);
    else if (kind == u"nosettings")
        file = makeFile(f.dir, name, Pupils + pupilRows());
    else if (kind == u"nodate")
        file =
            makeFile(f.dir, name,
                     Settings
                         + u"CREATE TABLE Schueler (Name, Vorname, Geschlecht, Strasse, PLZ, Ort, "
                           "Telefon, EMail); INSERT INTO Schueler (Name) VALUES ('A');"_qs);
    else {
        // The file is encrypted with one password, and the prompt is answered with another.
        file = makeFile(f.dir, name, Pupils + Settings + pupilRows(), QStringLiteral("richtig"));
        f.ui.answer(QStringLiteral("falsch"));
    }
    // The hash taken beforehand proves that the refused file stays as it was.
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    f.module.ImportAustauschdatei(file);
    const testsupport::UiCall *m = f.ui.last(QStringLiteral("message"));
    QVERIFY(m);
    // The refusal is a message naming the file. No result is shown, no rows are written, and the
    // file still exists unchanged.
    QCOMPARE(m->instruction,
             QStringLiteral("Die Datei \"schule.vlkdat\" kann nicht geöffnet werden."));
    QVERIFY(!f.result());
    QCOMPARE(rows(), 0);
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
    QVERIFY(QFileInfo::exists(file));
}

void TestVLKDatenaustausch::cancelledPasswordImportsNothing()
{
    Fixture f;
    const QString file =
        makeFile(f.dir, QStringLiteral("a.nq7dat"), Pupils + Settings + pupilRows(), u"k"_qs);
    // An invalid QVariant answers the password prompt as cancelled.
    f.ui.answer(QVariant()); // cancel
    f.module.ImportAustauschdatei(file);
    // The password prompt is the only UI call, so cancelling shows neither a message nor a result.
    QCOMPARE(f.ui.calls.size(), 1);
    QCOMPARE(rows(), 0);
}

void TestVLKDatenaustausch::registrationsImportAndUpdate_data()
{
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<int>("scheme");
    QTest::newRow("with registration dates, class = age group") << true << 4;
    QTest::newRow("without registration dates, no classes") << false << 0;
}

void TestVLKDatenaustausch::registrationsImportAndUpdate()
{
    QFETCH(bool, withDate);
    QFETCH(int, scheme);
    Fixture f;
    // The row's scheme replaces the 4 the Fixture set. With 0, no classes are assigned and
    // Wettkampfklasse stays empty.
    Competition->ZuordnungWK = scheme;
    // When withDate is set, %1 and %2 add Meldedatum to the two column lists and %3 adds its value
    // to every row. Otherwise the table has no Meldedatum column at all.
    const QString sql =
        QStringLiteral(
            "CREATE TABLE Anmeldungen (ID INTEGER PRIMARY KEY, Name TEXT, Vorname TEXT, Geburtsjahr INTEGER, "
            "Geschlecht TEXT, EMail TEXT, Verein TEXT, %1 S1 TEXT, S2 TEXT, S3 TEXT, S4 TEXT, Wettkampf TEXT);"
            "INSERT INTO Anmeldungen (Name, Vorname, Geburtsjahr, Geschlecht, Verein, %2 S1, S2, Wettkampf) VALUES "
            "('TV Blau', 'Staffel', NULL, 'W', 'TV Blau', %3 'Anna', 'Berta', 'Staffel 4x50m'),"
            "('Wolf', 'Eva', 2011, 'W', 'TV Blau', %3 NULL, NULL, 'Dreikampf'),"
            "('Wolf', 'Eva', 2011, 'W', 'TV Blau', %3 NULL, NULL, 'Staffel 4x100m'),"
            "('', 'Leer', 2011, 'W', NULL, %3 NULL, NULL, NULL),"
            "('Weit', 'Lang', 2030, 'M', NULL, %3 NULL, NULL, NULL);")
            .arg(withDate ? u"Meldedatum,"_qs : QString(), withDate ? u"Meldedatum,"_qs : QString(),
                 withDate ? u"'2024-04-30',"_qs : QString());
    const QString file = makeFile(f.dir, QStringLiteral("anmeldungen.db"), sql);
    f.module.ImportOnlineAnmeldungen(file);
    QVERIFY(f.result());
    QVERIFY(!f.result()->waitBoxShown);
    // Two participants are inserted and one is updated: Wolf's second registration updates the row
    // her first registration made within the same import.
    QCOMPARE(f.result()->content.left(resultText(2, 1).size()), resultText(2, 1));
    // The empty name is skipped. The birth year 2030 gives the age -6, which the Alter field
    // rejects.
    QVERIFY(f.result()->content.contains(
        u"2 Datensätze wurden nicht übernommen:<br><b>Leer</b>: Name oder Vorname fehlt.<br>"
        "<b>Weit, Lang</b>: -6 ist kein gültiger Wert für das Feld 'Alter'"_qs));
    QCOMPARE(rows(), 2);
    // The relay row keeps the club as its Name and gets "(Staffel)" as its Vorname, with relay
    // marks set. S2 becomes its second member's name, it gets age group W0 without a birth year,
    // and it is entered for the 4×50 m that its Wettkampf names.
    QCOMPARE(value(QStringLiteral("Vorname"), QStringLiteral("TV Blau")).toString(),
             QStringLiteral("(Staffel)"));
    QCOMPARE(value(QStringLiteral("MStaffel"), QStringLiteral("TV Blau")).toInt(), 1);
    QCOMPARE(value(QStringLiteral("TArt"), QStringLiteral("TV Blau")).toInt(), 1);
    QCOMPARE(value(QStringLiteral("N2Name"), QStringLiteral("TV Blau")).toString(),
             QStringLiteral("Berta"));
    QCOMPARE(value(QStringLiteral("Altersgruppe"), QStringLiteral("TV Blau")).toString(),
             QStringLiteral("W0"));
    QCOMPARE(value(QStringLiteral("D4x50m_M"), QStringLiteral("TV Blau")).toInt(), 1);
    // "Dreikampf" enters the long jump only; a later registration adds to the entries.
    QCOMPARE(value(QStringLiteral("DWeit_M"), QStringLiteral("Wolf")).toInt(), 1);
    QCOMPARE(value(QStringLiteral("D4x100m_M"), QStringLiteral("Wolf")).toInt(), 1);
    QCOMPARE(value(QStringLiteral("D50m_M"), QStringLiteral("Wolf")).toInt(), 0);
    QCOMPARE(value(QStringLiteral("Wettkampfklasse"), QStringLiteral("Wolf")).toString(),
             scheme == 4 ? QStringLiteral("W13") : QString());
    // Meldedatum is NULL exactly when the file has no such column.
    QCOMPARE(value(QStringLiteral("Meldedatum"), QStringLiteral("Wolf")).isNull(), !withDate);

    f.ui.clear();
    f.module.ImportOnlineAnmeldungen(file);
    // Importing the same file again updates once for each of the three usable registrations and
    // adds no rows.
    QVERIFY(f.result()->content.startsWith(resultText(0, 3)));
    QCOMPARE(rows(), 2);
}

void TestVLKDatenaustausch::hostileRegistrationFilesRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("encrypted") << "encrypted";
    QTest::newRow("no registration table") << "notable";
    QTest::newRow("registration table without Wettkampf") << "nocolumn";
}

void TestVLKDatenaustausch::hostileRegistrationFilesRefused()
{
    QFETCH(QString, kind);
    Fixture f;
    testsupport::BrokenFiles broken;
    const QString name = QStringLiteral("anmeldung.db");
    // This well-formed table is used only for the encrypted row.
    const QString good = QStringLiteral(
        "CREATE TABLE Anmeldungen (Name, Vorname, Geburtsjahr, Geschlecht, EMail, Verein, "
        "S1, S2, S3, S4, Wettkampf); INSERT INTO Anmeldungen (Name, Vorname) VALUES ('A', 'B');");
    QString file;
    if (kind == u"random")
        file = broken.make(name, testsupport::Damage::RandomBytes);
    else if (kind == u"encrypted")
        file = makeFile(f.dir, name, good, QStringLiteral("k"));
    else if (kind == u"notable")
        file = makeFile(f.dir, name, Pupils);
    else
        file = makeFile(
            f.dir, name,
            u"CREATE TABLE Anmeldungen (Name, Vorname, Geburtsjahr, Geschlecht, EMail, Verein, "
            "S1, S2, S3, S4); INSERT INTO Anmeldungen (Name, Vorname) VALUES ('A', 'B');"_qs);
    f.module.ImportOnlineAnmeldungen(file);
    const testsupport::UiCall *m = f.ui.last(QStringLiteral("message"));
    QVERIFY(m);
    // Registration refusals use a general message without the file name, and no row asks for a
    // password.
    QCOMPARE(m->instruction,
             QStringLiteral("Die ausgewählte Datendatei kann nicht geöffnet werden."));
    QCOMPARE(f.ui.callsOf(QStringLiteral("password")).size(), 0);
    QVERIFY(!f.result());
    QCOMPARE(rows(), 0);
}

void TestVLKDatenaustausch::specialFilesRefused_data()
{
    QTest::addColumn<bool>("registrations");
    QTest::addColumn<testsupport::Special>("special");
    // There is one row for each of the two imports combined with each kind of special path.
    for (const bool registrations : {false, true})
        for (const auto kind : testsupport::BrokenFiles::allSpecial())
            QTest::newRow(qPrintable((registrations ? u"registrations "_qs : u"exchange file "_qs)
                                     + testsupport::BrokenFiles::name(kind)))
                << registrations << kind;
}

// A name the file dialog hands over that is no regular file is refused with the reason.
void TestVLKDatenaustausch::specialFilesRefused()
{
    QFETCH(bool, registrations);
    QFETCH(testsupport::Special, special);
    Fixture f;
    testsupport::BrokenFiles broken;
    const QString name = registrations ? u"anmeldung.db"_qs : u"schule.vlkdat"_qs;
    // The special path is what the file dialog hands over.
    f.importPicked(registrations, broken.special(name, special));
    const testsupport::UiCall *m = f.ui.last(QStringLiteral("message"));
    QVERIFY(m);
    QCOMPARE(m->instruction, u"Die Datei \""_qs + name
                                 + u"\" ist keine gewöhnliche Datei (sondern ein Ordner, ein Gerät "
                                   "oder eine Pipe) und wird nicht eingelesen."_qs);
    QVERIFY(!f.result());
    QCOMPARE(rows(), 0);
}

void TestVLKDatenaustausch::filesYieldingMoreRowsThanTheyHoldRefused_data()
{
    QTest::addColumn<bool>("registrations");
    QTest::addColumn<testsupport::Endless>("endless");
    QTest::addColumn<QString>("says");
    for (const bool registrations : {false, true}) {
        const QString table = registrations ? u"Anmeldungen"_qs : u"Schueler"_qs;
        const QString name = registrations ? u"anmeldung.db"_qs : u"schule.vlkdat"_qs;
        // Each row pairs an import with one kind of endless table.
        for (const auto kind : testsupport::BrokenFiles::allEndless())
            QTest::newRow(qPrintable((registrations ? u"registrations "_qs : u"exchange file "_qs)
                                     + testsupport::BrokenFiles::name(kind)))
                << registrations << kind
                << (kind == testsupport::Endless::ViewAsTable
                        ? u"Die Datenbank enthält die Sicht "_qs + table
                              + u", eingetragen als Tabelle "_qs + table
                        : u"Die Datei \""_qs + name
                              + u"\" liefert mehr Datensätze, als eine Datei ihrer Größe "
                                "enthalten kann; sie wird nicht eingelesen."_qs);
    }
}

// A file of a few KB whose table yields rows without end is read no further than the file can
// hold, and refused with a word naming it.
void TestVLKDatenaustausch::filesYieldingMoreRowsThanTheyHoldRefused()
{
    QFETCH(bool, registrations);
    QFETCH(testsupport::Endless, endless);
    QFETCH(QString, says);
    Fixture f;
    testsupport::BrokenFiles broken;
    if (registrations) {
        const QString file =
            broken.endless(u"anmeldung.db"_qs, endless, u"Anmeldungen"_qs, RegistrationColumns);
        f.module.ImportOnlineAnmeldungen(file);
    } else {
        // The exchange file also gets the settings table, so only its Schueler table is hostile.
        const QString file =
            broken.endless(u"schule.vlkdat"_qs, endless, u"Schueler"_qs, PupilColumns, Settings);
        f.module.ImportAustauschdatei(file);
    }
    const testsupport::UiCall *m = f.ui.last(QStringLiteral("message"));
    QVERIFY(m);
    // The check uses contains(), because the refusal may carry more text around the expected
    // words.
    QVERIFY2(m->instruction.contains(says), qPrintable(m->instruction));
    QVERIFY(!f.result());
    QCOMPARE(rows(), 0);
}

void TestVLKDatenaustausch::virtualTablesRefused_data()
{
    QTest::addColumn<bool>("registrations");
    QTest::addColumn<testsupport::HostileSchema::Virtual>("virtualKind");
    QTest::addColumn<QString>("named");
    // With RTreeBeside, the virtual table Orte sits beside the real table and is the one named.
    // The other kinds make the import's own table virtual.
    for (const bool registrations : {false, true})
        for (const auto kind : testsupport::HostileSchema::allVirtual())
            QTest::newRow(qPrintable((registrations ? u"registrations "_qs : u"exchange file "_qs)
                                     + testsupport::HostileSchema::name(kind)))
                << registrations << kind
                << (kind == testsupport::HostileSchema::Virtual::RTreeBeside
                        ? u"Orte"_qs
                        : (registrations ? u"Anmeldungen"_qs : u"Schueler"_qs));
}

// A file whose table is an R*Tree or a full-text table, or that holds one beside its table, is
// refused before anything of it is read, the virtual table named: the R*Tree would walk empty
// nodes without end, the full-text table unpack each cell into a blob as large as the number in
// it says.
void TestVLKDatenaustausch::virtualTablesRefused()
{
    QFETCH(bool, registrations);
    QFETCH(testsupport::HostileSchema::Virtual, virtualKind);
    QFETCH(QString, named);
    Fixture f;
    const QString name = registrations ? u"anmeldung.db"_qs : u"schule.vlkdat"_qs;
    // The hostile file is written straight into the fixture's directory instead of through
    // makeFile.
    const QString file = f.dir.filePath(name);
    if (registrations)
        testsupport::HostileSchema::writeVirtual(file, virtualKind, u"Anmeldungen"_qs,
                                                 RegistrationColumns);
    else
        testsupport::HostileSchema::writeVirtual(file, virtualKind, u"Schueler"_qs, PupilColumns,
                                                 Settings);
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    f.importPicked(registrations, file);
    const testsupport::UiCall *m = f.ui.last(QStringLiteral("message"));
    QVERIFY(m);
    // The instruction is the import's usual refusal, generic for registrations and naming the file
    // for the exchange file, followed by a sentence naming the virtual table.
    QCOMPARE(m->instruction,
             (registrations ? u"Die ausgewählte Datendatei kann nicht geöffnet werden."_qs
                            : u"Die Datei \""_qs + name + u"\" kann nicht geöffnet werden."_qs)
                 + u" Die Datenbank enthält die virtuelle Tabelle "_qs + named
                 + u", die nicht von diesem Programm stammt."_qs);
    QVERIFY(!f.result());
    QCOMPARE(rows(), 0);
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
}

void TestVLKDatenaustausch::largeFilesImportWhole_data()
{
    QTest::addColumn<bool>("registrations");
    QTest::newRow("exchange file of 10,000 pupils") << false;
    QTest::newRow("registrations of 10,000 people") << true;
}

// The bound on the engine's work, sized from the file, never cuts a real file short.
void TestVLKDatenaustausch::largeFilesImportWhole()
{
    QFETCH(bool, registrations);
    Fixture f;
    const int people = 10000;
    QString sql = registrations ? u"CREATE TABLE Anmeldungen (ID INTEGER PRIMARY KEY, Name TEXT, "
                                  "Vorname TEXT, Geburtsjahr INTEGER, Geschlecht TEXT, EMail TEXT, "
                                  "Verein TEXT, Meldedatum TEXT, S1 TEXT, S2 TEXT, S3 TEXT, "
                                  "S4 TEXT, Wettkampf TEXT);"_qs
                                : Pupils + Settings;
    QString file;
    {
        file = makeFile(f.dir, registrations ? u"anmeldung.db"_qs : u"schule.vlkdat"_qs, sql);
        db::Connection c;
        c.open(file);
        // All 10,000 inserts run in one transaction, which is committed at the end of the block.
        db::Transaction tr(c);
        // The Meldedatum date is written into the SQL itself, so the registration statement has 11
        // placeholders and the pupil statement 9, matching the value lists below.
        db::Statement insert(
            c, registrations
                   ? u"INSERT INTO Anmeldungen (Name, Vorname, Geburtsjahr, Geschlecht, EMail, "
                     "Verein, Meldedatum, S1, S2, S3, S4, Wettkampf) VALUES (?, ?, ?, ?, ?, ?, "
                     "'2024-04-01', ?, ?, ?, ?, ?)"_qs
                   : u"INSERT INTO Schueler (Name, Vorname, Geschlecht, Strasse, PLZ, Ort, "
                     "Telefon, EMail, Geburtsdatum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs);
        for (int i = 0; i < people; ++i) {
            // Every name is distinct, from Name0 to Name9999, so each row must become a new
            // participant.
            const QString name = u"Name%1"_qs.arg(i);
            const QString vorname = i % 2 ? u"Anna"_qs : u"Ben"_qs;
            const QString sex = i % 2 ? u"W"_qs : u"M"_qs;
            const QString mail = u"n%1@example.org"_qs.arg(i);
            // Registration birth years cycle from 2008 to 2015 across 40 clubs. Wettkampf is
            // 'Dreikampf' except on every third row, where i % 3 is 0 and it stays empty. All
            // pupils are born on 2012-05-03.
            const QVariantList values = registrations
                                            ? QVariantList{name,
                                                           vorname,
                                                           2008 + i % 8,
                                                           sex,
                                                           mail,
                                                           u"TV Verein %1"_qs.arg(i % 40),
                                                           QString(),
                                                           QString(),
                                                           QString(),
                                                           QString(),
                                                           i % 3 ? u"Dreikampf"_qs : QString()}
                                            : QVariantList{name,
                                                           vorname,
                                                           sex,
                                                           u"Seestraße %1"_qs.arg(i % 100),
                                                           u"12345"_qs,
                                                           u"Seeheim"_qs,
                                                           u"0123 %1"_qs.arg(i),
                                                           mail,
                                                           u"2012-05-03"_qs};
            // Placeholder positions start at 1, hence k + 1.
            for (int k = 0; k < values.size(); ++k)
                insert.bind(k + 1, values.at(k));
            insert.execute();
        }
        tr.commit();
    }
    f.importPicked(registrations, file);
    QVERIFY(f.result());
    // All 10,000 must be inserted and none updated, which shows that the size bound cut nothing
    // short.
    QVERIFY2(f.result()->content.startsWith(resultText(people, 0)),
             qPrintable(f.result()->content));
    QCOMPARE(rows(), people);
}

PISTO_TEST_MAIN(TestVLKDatenaustausch)
#include "test_vlkdatenaustausch.moc"
