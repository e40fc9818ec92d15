/*
 * Tests the text-module store TVLTextbausteine: finding modules by code within a collection,
 * saving and merging, marks, the recent list, placeholder expansion from pupil, school and clock
 * values, the TBS byte layout, and export and import through tbs, SQLite, dBase with memo, csv and
 * xlsx files. Import tests feed damaged, endless, virtual-table, oversized and special files and
 * require an exact error message and an unchanged table. Each test slot runs between init and
 * cleanup, so every test and data row gets a fresh scripted UI, a new data set and a store that
 * has passed Setup. refusal captures the error text, and tableRows takes the before-and-after
 * snapshots.
 */
#include "frame/VLProg.h"
#include "frame/VLDate.h"
#include "latent/vlSchule.h"
#include "latent/vlTextbausteine.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/formats/Dbase.h"
#include "platform/os/CodePages.h"
#include "storage/Data.h"
#include "support/BrokenFiles.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/HostileSchema.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// The message of the error the call throws; empty when it throws none.
template <class F>
QString refusal(F &&f)
{
    // Only platform::Error is caught. Any other exception leaves the call and fails the test, so
    // an empty result means f returned normally.
    try {
        f();
    } catch (const platform::Error &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Gives an empty array when the file cannot be opened, so comparing against a missing file fails
// the check rather than crashing.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns only from this helper, not from the calling test, so a failed open is reported
// but the caller carries on.
void writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // Truncate lets shorter content replace a longer file, as when memoPastTheMemoFileRefused cuts
    // the memo file down to 512 bytes.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every module of the table as "collection|code|text|area|rating", ordered by code.
QStringList tableRows()
{
    // The query sorts by SammlungID first and then KZ, so the snapshot does not depend on insert
    // order and can be compared before and after an import.
    db::Query q(&dmData->DataBase);
    q.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine ORDER BY SammlungID, KZ"));
    q.Open();
    QStringList rows;
    // Each row joins five fields with '|'. An empty area therefore shows as "||", which roundTrips
    // relies on for the dBase case.
    for (; !q.Eof(); q.Next())
        rows << QStringList{q.FieldByName("SammlungID").AsString(), q.FieldByName("KZ").AsString(),
                            q.FieldByName("Text").AsString(),
                            q.FieldByName("Fachbereich").AsString(),
                            q.FieldByName("Wertung").AsString()}
                    .join('|');
    return rows;
}

// A dBase table "gross.dbf" of `records` modules whose memo fields all name block 1, and beside
// it a memo file holding one memo of memoBytes there: dBase IV with its length, or dBase III up
// to its end mark. Its path.
QString memoTable(const QString &dir, int records, qint64 memoBytes, bool dBase4)
{
    // Each record stores 1 in the numeric TEXT field. After the patch below, that value is read as
    // memo block number 1.
    formats::DbaseWriter w({{QStringLiteral("KZ"), 'C', 20}, {QStringLiteral("TEXT"), 'N', 10}},
                           0x10);
    for (int i = 0; i < records; ++i)
        w.append({QStringLiteral("K%1").arg(i), 1});
    QByteArray table = w.finish();
    // Offset 75 is the 32-byte table header plus the first 32-byte field descriptor, plus 11 to
    // reach that descriptor's type byte.
    table[32 + 32 + 11] = 'M'; // the second field becomes the memo field
    const QString path = QDir(dir).filePath(QStringLiteral("gross.dbf"));
    writeAll(path, table);
    // Block 0 is the memo file's 512-byte header, so the memo in block 1 starts at byte 512.
    QByteArray memo(512, '\0');
    // The header starts with the next free block. For 20 MB in dBase III this is 2 + (20971520 +
    // 8) / 512 = 2 + 40960 = 40962.
    qToLittleEndian<quint32>(quint32(2 + (memoBytes + 8) / 512), memo.data());
    if (dBase4) {
        // The dBase IV layout places the block size, 512, at offset 20 of the header.
        qToLittleEndian<quint16>(512, memo.data() + 20);
        memo += QByteArray("\xFF\xFF\x08\x00", 4);
        char length[4];
        // The stored length counts the 8 bytes ahead of the text. For 64 MB + 1 this gives
        // 67108865 + 8 = 67108873.
        qToLittleEndian<quint32>(quint32(memoBytes + 8), length);
        memo.append(length, 4);
    }
    memo += QByteArray(memoBytes, 'x');
    // A dBase III memo carries no length, so its end mark must follow the text for the reader to
    // find where it stops.
    if (!dBase4)
        memo += '\x1A';
    writeAll(QDir(dir).filePath(QStringLiteral("gross.dbt")), memo);
    return path;
}

// kText1 holds a CRLF and a ';', which is the csv separator; csvAndExcel expects the ';' to be
// written as ','. kText2 carries an umlaut through each encoding.
const QString kText1 = QStringLiteral("Er hat im Sport gut mitgearbeitet.\r\nWeiter so; danke.");
const QString kText2 = QStringLiteral("Übungen mit Ausdauer");

} // namespace

// The members are recreated by init and released by cleanup for every test function and every data
// row, so no state carries over between tests.
class TestTextbausteine : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;
    TVLTextbausteine *tb = nullptr;

    // Adds three modules to collection 1 and one to collection 2. ASammlungID is set before each
    // AddTBString and chooses the collection; it is left at 1, so the lookups in
    // codesGiveTheirTexts do not see "X".
    void fill()
    {
        tb->ASammlungID = 1;
        tb->AddTBString("5", "Fünf", "Sport", 2);
        tb->AddTBString("12", "Zwölf", "Sport", 0);
        tb->AddTBString("AB", "Groß geschrieben", "Deutsch", 1);
        tb->ASammlungID = 2;
        tb->AddTBString("X", "Aus der zweiten", "Sport", 0);
        tb->ASammlungID = 1;
    }
    // Two modules for the exchange files: a text of two lines with ";" and one with an umlaut.
    void fillExchange()
    {
        tb->ASammlungID = 1;
        tb->AddTBString("LOB", kText1, "Sport", 3);
        tb->AddTBString("AUS", kText2, "Sport", 0);
    }
    // Exports every module of collection 0 and area "<alle>". The extension of name picks the
    // format, as the files checked by the tests show. Gives an empty string when the export
    // reports failure, so callers can check it with QVERIFY.
    QString exportAll(const QString &name)
    {
        const QString file = QDir(m_fx->dataDir()).filePath(name);
        if (!tb->ExportFileWith(file, 0, "<alle>", 0, false))
            return QString();
        return file;
    }

private slots:
    // The scripted UI exists before the store, so answers and calls can be scripted and counted.
    // Setup must succeed on the new, empty "Sportfest" data set before any test touches tb.
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        QVERIFY(m_fx->openNew("Sportfest"));
        tb = new TVLTextbausteine;
        QVERIFY(tb->Setup());
    }
    void cleanup()
    {
        // Deletes in reverse order of creation: the store goes before the fixture whose database
        // it uses.
        delete tb;
        delete m_fx;
        delete m_ui;
    }

    // Codes are joined by '+' and their texts by one blank. An unknown code adds neither text nor
    // blank ("12+99+5" gives "Zwölf Fünf"), and matching ignores case.
    void codesGiveTheirTexts_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << "5"
                             << "Fünf";
        QTest::newRow("two joined by a blank") << "12+5"
                                               << "Zwölf Fünf";
        QTest::newRow("unknown adds nothing") << "12+99+5"
                                              << "Zwölf Fünf";
        QTest::newRow("lower case finds upper") << "ab"
                                                << "Groß geschrieben";
        QTest::newRow("other collection unseen") << "X"
                                                 << "";
    }
    void codesGiveTheirTexts()
    {
        QFETCH(QString, codes);
        QFETCH(QString, text);
        fill();
        QCOMPARE(tb->GetTBTexte(codes), text);
    }

    void codeLookUpKeepsToItsCollection()
    {
        fill();
        // Collection -1 searches all collections. "x" is found in collection 2 only, whatever its
        // case.
        QVERIFY(tb->GetBausteinIDFromCode("x", -1) > 0);
        QCOMPARE(tb->GetBausteinIDFromCode("x", 1), -1);
        QVERIFY(tb->GetBausteinIDFromCode("x", 2) > 0);
        // The exact code of another collection is not found either.
        QCOMPARE(tb->GetBausteinIDFromCode("X", 1), -1);
        QVERIFY(tb->TBExists("ab"));
        QCOMPARE(tb->TBAnzahl(), 4);
        // Sammlungen stays empty until SetSammlungen fills it. Bereiche comes out distinct and
        // alphabetical, "Deutsch" before "Sport", although "Sport" was added first.
        QCOMPARE(tb->Sammlungen, QStringList());
        tb->SetSammlungen();
        tb->SetFachbereiche();
        QCOMPARE(tb->Sammlungen, QStringList({"1", "2"}));
        QCOMPARE(tb->Bereiche, QStringList({"Deutsch", "Sport"}));
    }

    void saveUpdatesByCodeAndSkipsEmptyText()
    {
        fill();
        // Loading id -1 gives an empty record. With a code but no text, the save is refused and
        // nothing is added.
        tb->ABausteinLoadID(-1);
        tb->ABaustein.Code = "neu";
        QVERIFY(!tb->ABausteinSaveID(-1));
        QCOMPARE(tb->TBAnzahl(), 4);

        // A new record under an existing code (other case) updates that module.
        tb->ABaustein.Code = "ab";
        tb->ABaustein.Text = "Neuer Text";
        tb->ABaustein.Bereich = "Kunst";
        QVERIFY(tb->ABausteinSaveID(-1));
        QCOMPARE(tb->TBAnzahl(), 4);
        QCOMPARE(tb->GetTBText("AB"), "Neuer Text");
        // The new area appears in Bereiche right after the save, with no call to SetFachbereiche.
        QVERIFY(tb->Bereiche.contains("Kunst"));

        // Loaded, changed and saved by its id.
        const int id = tb->GetBausteinIDFromCode("5", 1);
        tb->ABausteinLoadID(id);
        QCOMPARE(tb->ABaustein.Text, "Fünf");
        QCOMPARE(tb->ABereich, "Sport");
        QCOMPARE(tb->AWertung, 2);
        tb->ABaustein.Text = "Fünfe";
        QVERIFY(tb->ABausteinSaveID(id));
        QCOMPARE(tb->GetTBText("5"), "Fünfe");

        // Without a code an equal text is the module to update.
        tb->ABaustein.Clear();
        tb->ABaustein.Text = "Zwölf";
        tb->ABaustein.Wertung = 7;
        // With no code, the text "Zwölf" matches the existing module "12". That module is updated
        // and 1 is returned, so the count stays 4.
        QCOMPARE(tb->AddTBABaustein(), 1);
        QCOMPARE(tb->TBAnzahl(), 4);

        QCOMPARE(tb->DeleteBaustein(id), 1);
        // DeleteBaustein removes module "5" and DeleteAll(2) removes the single module of
        // collection 2, which leaves 4 - 2 = 2.
        QCOMPARE(tb->DeleteAll(2), 1);
        QCOMPARE(tb->TBAnzahl(), 2);
    }

    void marksMoveAndDelete()
    {
        fill();
        // The marks span two collections. Both marked modules are moved to "Kunst", and both are
        // removed by DeleteBausteinAllMark.
        tb->BausteinMarkID(tb->GetBausteinIDFromCode("5", 1), true);
        tb->BausteinMarkID(tb->GetBausteinIDFromCode("X", 2), true);
        tb->BausteinMoveFachbereichMark("Kunst");
        QVERIFY(tb->Bereiche.contains("Kunst"));
        QCOMPARE(tb->DeleteBausteinAllMark(), 2);
        QCOMPARE(tb->TBAnzahl(), 2);
    }

    void recentListHoldsTwentyNewestFirst()
    {
        // After 21 adds, 20 entries remain with the newest first, so "Text 1" has dropped off the
        // end.
        for (int i = 1; i <= 21; ++i)
            tb->ListeLetzteBausteineAdd(QStringLiteral("Text %1").arg(i));
        QCOMPARE(tb->ListeLetzteBausteine.size(), 20);
        QCOMPARE(tb->ListeLetzteBausteine.first(), "Text 21");
        QCOMPARE(tb->ListeLetzteBausteine.last(), "Text 2");
        // "TEXT 5" replaces "Text 5" without regard to case and moves to the front, so the size
        // stays 20. An empty string is ignored.
        tb->ListeLetzteBausteineAdd("TEXT 5");
        QCOMPARE(tb->ListeLetzteBausteine.size(), 20);
        QCOMPARE(tb->ListeLetzteBausteine.first(), "TEXT 5");
        QVERIFY(!tb->ListeLetzteBausteine.contains("Text 5"));
        tb->ListeLetzteBausteineAdd(QString());
        QCOMPARE(tb->ListeLetzteBausteine.first(), "TEXT 5");
    }

    void expansion_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        const QString rtf = "{\\rtf1 <Er/Sie> <Schülername>}";
        // Each case runs for "W" and lower-case "m". "m" still picks the first form of a pair and
        // "W" the second.
        for (const QString sex : {"W", "m"}) {
            const bool m = sex == "m";
            const QByteArray s = sex.toLatin1();
            QTest::newRow(s + " pair")
                << sex << "<Er/Sie> läuft." << (m ? "Er läuft." : "Sie läuft.");
            QTest::newRow(s + " every occurrence")
                << sex << "<Er/Sie> springt, <Er/Sie> wirft."
                << (m ? "Er springt, Er wirft." : "Sie springt, Sie wirft.");
            QTest::newRow(s + " token without slash stays")
                << sex << "<Fach> und <Er/Sie>" << (m ? "<Fach> und Er" : "<Fach> und Sie");
            // A '>' before any '<' does not open a token, and hyphens inside a pair's forms are
            // kept.
            QTest::newRow(s + " > before the first <")
                << sex << "3 > 2, <Text-Junge/Text-Mädchen>"
                << (m ? "3 > 2, Text-Junge" : "3 > 2, Text-Mädchen");
            QTest::newRow(s + " < before a pair")
                << sex << "a < b <ihm/ihr>" << (m ? "a < b ihm" : "a < b ihr");
            // Both sexes give the same output here. The unmatched "<y" stays, the CRLF becomes LF
            // and the trailing CR is dropped.
            QTest::newRow(s + " lone <") << sex << "x <y\r\nz\r"
                                         << "x <y\nz";
            QTest::newRow(s + " pupil values") << sex << "<Schülervornames> Lauf, <Schülername>"
                                               << "Max’ Lauf, Muster";
            // The date values come from the FixedClock set to 5 March 2026, which is a Thursday.
            QTest::newRow(s + " date") << sex << "am <Tag>, <Datum> (<Monat> <Jahr>)"
                                       << "am Donnerstag, 05.03.2026 (März 2026)";
            QTest::newRow(s + " formatted unchanged") << sex << rtf << rtf;
        }
    }
    void expansion()
    {
        QFETCH(QString, sex);
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        testsupport::FixedClock clock(2026, 3, 5);
        // The lambda captures sex by value. TrimTBString gets the sex and the literal placeholder
        // values through MergeValues.
        tb->MergeValues = [sex] {
            TBMergeValues v;
            v.Geschlecht = sex;
            v.values = {{"<Schülername>", "Muster"}, {"<Schülervornames>", "Max’"}};
            return v;
        };
        QCOMPARE(tb->TrimTBString(text), expanded);
    }

    // The values come from the pupil and the school in hand; "<Schülernames>" and
    // "<Schulname3>" are offered by the edit dialog and must expand too.
    void pupilAndSchoolPlaceholders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        // Genitives as the rows expect: "Voß" becomes "Voß’", while "Berg" and "Anna Lena" take an
        // appended s.
        QTest::newRow("genitives ending in s") << "Voß"
                                               << "W"
                                               << "<Schülernames> und <Schülervornames> Heft"
                                               << "Voß’ und Anna Lenas Heft";
        QTest::newRow("genitive of a plain name") << "Berg"
                                                  << "M"
                                                  << "Familie <Schülernames>"
                                                  << "Familie Bergs";
        QTest::newRow("first given name") << "Berg"
                                          << "M"
                                          << "<Schülervorname1> <Schülername>"
                                          << "Anna Berg";
        // The pupil has no access date, so both the date and its year expand to empty strings.
        QTest::newRow("dates, missing date empty")
            << "Berg"
            << "W"
            << "<SchülerGeburtsdatum>|<SchülerGeburtsjahr>|<SchülerZugangdatum>|<SchülerZugangjahr>"
            << "07.04.2012|2012||";
        // The new grade is the pupil's Stufe plus one, 6 becoming 7, under both placeholder names.
        QTest::newRow("grades and class")
            << "Berg"
            << "W"
            << "<SchülerStufe> <SchülerNeueStufe> <NeueStufe> <SchülerKlasse>"
            << "6 7 7 6b";
        QTest::newRow("qualification without a label is its code")
            << "Berg"
            << "W"
            << "<SchülerAbschlussKZ>=<SchülerAbschluss>"
            << "HA=HA";
        QTest::newRow("school") << "Berg"
                                << "W"
                                << "<Schulname1>, <Schulname3>, <SchulePLZ> <SchuleOrt>"
                                << "Grundschule am Park, Außenstelle Nord, 12345 Musterstadt";
        // Konferenzdatum is not set on the school, so it expands to an empty string.
        QTest::newRow("school year and report dates")
            << "Berg"
            << "M"
            << "<Schuljahr> <Halbjahr>. Hj., <DatumZeugnisausgabe>, <Konferenzdatum>"
            << "2025/2026 2. Hj., 10.07.2026, ";
        // <Schülervorname> gives the full "Anna Lena", while <Schülervorname1> gives only its
        // first word. The pair is resolved by the pupil's sex.
        QTest::newRow("pair after values, by the pupil's sex")
            << "Berg"
            << "M"
            << "<Er/Sie> (<Schülervorname>) läuft."
            << "Er (Anna Lena) läuft.";
    }
    void pupilAndSchoolPlaceholders()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        TVLSchueler pupil;
        pupil.Name = name;
        pupil.Vorname = "Anna Lena";
        pupil.Geschlecht = sex;
        pupil.Geburtsdatum = EncodeDate(2012, 4, 7);
        pupil.Stufe = 6;
        pupil.Klasse = "6b";
        pupil.Abschluss = "HA";
        TVLSchule school;
        school.schulname1 = "Grundschule am Park";
        school.schulname3 = "Außenstelle Nord";
        school.plz = "12345";
        school.ort = "Musterstadt";
        school.Schuljahr = "2025/2026";
        school.Halbjahr = 2;
        school.DatZeugnisausgabe = EncodeDate(2026, 7, 10);
        // The lambda captures pupil and school by reference. Both outlive the comparison in the
        // same scope.
        tb->MergeValues = [&] { return TextModuleMergeValues(pupil, school); };
        QCOMPARE(tb->TrimTBString(text), expanded);
    }

    // The store the program creates at start reads the global pupil at each expansion.
    void unitStoreReadsThePupilInHand()
    {
        // The units are started in dependency order, school first, and ended in reverse.
        InitSchuleUnit();
        InitTextbausteineUnit();
        Pupil->Vorname = "Lea";
        Pupil->Geschlecht = "W";
        QCOMPARE(TextModuleStore->TrimTBString("<Schülervorname>: <Er/Sie>"), "Lea: Sie");
        Pupil->Vorname = "Tom";
        Pupil->Geschlecht = "M";
        // The same store gives new output after Pupil changes, so the pupil is read at each
        // expansion rather than kept from the first.
        QCOMPARE(TextModuleStore->TrimTBString("<Schülervorname>: <Er/Sie>"), "Tom: Er");
        DoneTextbausteineUnit();
        DoneSchuleUnit();
    }

    void tbsStreamLayout()
    {
        std::vector<std::unique_ptr<TVLTextbaustein>> items;
        auto b = std::make_unique<TVLTextbaustein>();
        b->Code = "A1";
        b->Text = "€ab";
        b->Bereich = "€a";
        b->Wertung = 3;
        b->GruppeVon = 200;
        b->GruppeBis = 70000;
        items.push_back(std::move(b));
        auto deleted = std::make_unique<TVLTextbaustein>();
        deleted->Code = "WEG";
        deleted->Text = "gelöscht";
        deleted->Bereich = "*DEL*";
        // The module with area "*DEL*" is not written to the stream. The expected bytes end after
        // one module, and reading them back gives one module.
        items.push_back(std::move(deleted));

        const QByteArray expected = QByteArray("\x06\x12Textbausteine - V1", 20)
                                    + QByteArray("\x01", 1)
                                    + QByteArray("\x06\x02"
                                                 "A1",
                                                 4) // ASCII
                                    + QByteArray("\x14\x05\x00\x00\x00\xE2\x82\xAC"
                                                 "ab",
                                                 10) // UTF-8
                                    + QByteArray("\x12\x02\x00\x00\x00\xAC\x20"
                                                 "a\x00",
                                                 9) // UTF-16
                                    + QByteArray("\x02\x03", 2) + QByteArray("\x03\xC8\x00", 3)
                                    + QByteArray("\x04\x70\x11\x01\x00", 5) + QByteArray("\x00", 1)
                                    + QByteArray("\x06\x04"
                                                 "ENDE",
                                                 6);
        // Comparing spaced hex makes a failure show the differing bytes.
        QCOMPARE(TBS_Stream(items).toHex(' '), expected.toHex(' '));

        // Parsing the expected bytes checks the layout in the other direction too, including a
        // GruppeBis of 70000 that does not fit in 16 bits.
        const auto back = TBS_Read(expected);
        QCOMPARE(back.size(), size_t(1));
        QCOMPARE(back[0].Text, "€ab");
        QCOMPARE(back[0].Bereich, "€a");
        QCOMPARE(back[0].GruppeBis, 70000);

        // The empty text is a UTF-16 text of no characters; ASCII from 256 bytes a long text.
        items.clear();
        auto e = std::make_unique<TVLTextbaustein>();
        e->Text = QString(300, 'x');
        items.push_back(std::move(e));
        const QByteArray s = TBS_Stream(items);
        // Offset 21 is where the first module's first text begins.
        QCOMPARE(s.mid(21, 5).toHex(), QByteArray("1200000000"));
        QCOMPARE(s.mid(26, 5).toHex(), QByteArray("0c2c010000"));
    }

    void hostileTbsRefused_data()
    {
        // addRows supplies the damage column and its rows of general damage. The three rows added
        // here are built by hand in the test body and told apart by their tags.
        testsupport::BrokenFiles::addRows();
        QTest::newRow("length past the end") << testsupport::Damage::Empty;
        QTest::newRow("UTF-16 count past the end") << testsupport::Damage::Empty;
        QTest::newRow("other head") << testsupport::Damage::Empty;
    }
    void hostileTbsRefused()
    {
        QFETCH(testsupport::Damage, damage);
        fillExchange();
        const QString good = exportAll("gut.tbs");
        QVERIFY(!good.isEmpty());
        testsupport::BrokenFiles broken;
        QString file;
        const QByteArray tag = QTest::currentDataTag();
        QByteArray bytes = readAll(good);
        if (tag.startsWith("length")) {
            // The first text of the first module claims 16 MB.
            bytes = bytes.left(21) + QByteArray("\x0C\x00\x00\x00\x01", 5) + bytes.mid(21);
            file = broken.dir() + "lang.tbs";
            writeAll(file, bytes);
        } else if (tag.startsWith("UTF-16")) {
            bytes = bytes.left(21) + QByteArray("\x12\xFF\xFF\xFF\x7F", 5) + bytes.mid(21);
            file = broken.dir() + "lang16.tbs";
            writeAll(file, bytes);
        } else if (tag.startsWith("other")) {
            // Byte 5 lies within the head string, so the head no longer matches.
            bytes[5] = 'X';
            file = broken.dir() + "kopf.tbs";
            writeAll(file, bytes);
        } else {
            file = broken.from(good, damage);
        }
        // The table is emptied and given one module that must survive, so any partial import shows
        // up as a changed snapshot.
        tb->DeleteAll(-1);
        tb->AddTBString("BLEIBT", "Schon da", "Sport", 0);
        const QStringList before = tableRows();
        const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
        QCOMPARE(
            refusal([&] { tb->ImportFileWith(file, 0, "<Angaben aus Datei übernehmen>", true); }),
            "Ungültiges Format der Textbausteindatei");
        QCOMPARE(tableRows(), before);
        // The refused file must be left byte for byte as it was.
        QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
    }

    void hostileFilesRefused_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<testsupport::Damage>("damage");
        // Every kind of damage is applied to both an SQLite export and a dBase export.
        for (const QString ext : {"vltbs", "dbf"})
            for (const auto d : testsupport::BrokenFiles::all())
                QTest::newRow(qPrintable(ext + " " + testsupport::BrokenFiles::name(d)))
                    << ext << d;
    }
    void hostileFilesRefused()
    {
        QFETCH(QString, ext);
        QFETCH(testsupport::Damage, damage);
        fillExchange();
        const QString good = exportAll("gut." + ext);
        QVERIFY(!good.isEmpty());
        testsupport::BrokenFiles broken;
        const QString file = broken.from(good, damage);
        tb->DeleteAll(-1);
        tb->AddTBString("BLEIBT", "Schon da", "Sport", 0);
        const QStringList before = tableRows();
        // Random bytes look like an encrypted file: a wrong password is tried on them.
        m_ui->answer(QString("falsch"));
        const QString message = refusal([&] { tb->ImportFileWith(file, 0, "", true); });
        // A damaged dBase file may also fail on its memo file, hence either opening of the
        // message.
        QVERIFY2(message.startsWith("Die Datei") || message.startsWith("Die Memodatei"),
                 qPrintable(message));
        QCOMPARE(tableRows(), before);
    }

    // A file whose table yields rows without end is read no further than the file can hold.
    void endlessFilesRefused_data()
    {
        QTest::addColumn<testsupport::Endless>("endless");
        QTest::addColumn<QString>("says");
        QTest::newRow("endless view in a row of a table")
            << testsupport::Endless::ViewAsTable
            << QString("Die Datenbank enthält die Sicht Textbausteine, eingetragen als Tabelle "
                       "Textbausteine");
        QTest::newRow("rows beside the file")
            << testsupport::Endless::RowsBesideTheFile
            << QString("Die Datei \"fremd.vltbs\" liefert mehr Datensätze, als eine Datei ihrer "
                       "Größe enthalten kann");
    }
    void endlessFilesRefused()
    {
        QFETCH(testsupport::Endless, endless);
        QFETCH(QString, says);
        testsupport::BrokenFiles broken;
        // The file holds a Textbausteine table with columns KZ and Text that yields more rows than
        // its size allows.
        const QString file =
            broken.endless("fremd.vltbs", endless, "Textbausteine", {"KZ", "Text"});
        tb->AddTBString("BLEIBT", "Schon da", "Sport", 0);
        const QStringList before = tableRows();
        const QString message = refusal([&] { tb->ImportFileWith(file, 0, "", false); });
        QVERIFY2(message.contains(says), qPrintable(message));
        // The refusal leaves the module added beforehand as the only content.
        QCOMPARE(tableRows(), before);
    }

    // A collection whose table is an R*Tree or a full-text table, or that holds one beside it, is
    // refused before anything of it is read, the virtual table named.
    void virtualTablesRefused_data()
    {
        // Supplies the virtualKind and named columns for each kind of virtual table.
        testsupport::HostileSchema::addVirtualRows("Textbausteine");
    }
    void virtualTablesRefused()
    {
        QFETCH(testsupport::HostileSchema::Virtual, virtualKind);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString file = dir.filePath("fremd.vltbs");
        testsupport::HostileSchema::writeVirtual(file, virtualKind, "Textbausteine",
                                                 {"KZ", "Text"});
        tb->AddTBString("BLEIBT", "Schon da", "Sport", 0);
        const QStringList before = tableRows();
        const QString message = refusal([&] { tb->ImportFileWith(file, 0, "", true); });
        // The message names both the file and the virtual table it found.
        QCOMPARE(message, "Die Datei \"fremd.vltbs\" enthält keine verwendbaren Textbausteine. "
                          "Die Datenbank enthält die virtuelle Tabelle "
                              + named + ", die nicht von diesem Programm stammt.");
        QCOMPARE(tableRows(), before);
    }

    void memoPastTheMemoFileRefused()
    {
        fillExchange();
        const QString good = exportAll("gut.dbf");
        const QString dbt = QDir(m_fx->dataDir()).filePath("gut.dbt");
        QVERIFY(QFile::exists(dbt));
        // The memo file keeps its header block only: both memos point past its end.
        writeAll(dbt, readAll(dbt).left(512));
        tb->DeleteAll(-1);
        QVERIFY(refusal([&] {
                    tb->ImportFileWith(good, 0, "", false);
                }).startsWith("Die Memodatei \"gut.dbt\""));
        // The first failing memo stops the whole import, so none of the dBase modules arrive.
        QCOMPARE(tb->TBAnzahl(), 0);
        // A memo whose length runs past the end of the file.
        fillExchange();
        // Exporting again rewrites both gut.dbf and gut.dbt, restoring the memos cut off above.
        exportAll("gut.dbf");
        QByteArray bytes = readAll(dbt);
        // Byte 517 lies in the first block after the header. Changing it must be refused with a
        // message about a memo's length.
        bytes[512 + 5] = '\x7F';
        writeAll(dbt, bytes);
        tb->DeleteAll(-1);
        QVERIFY(
            refusal([&] { tb->ImportFileWith(good, 0, "", false); }).contains("Länge eines Memos"));
        QCOMPARE(tb->TBAnzahl(), 0);
    }

    // A memo over 64 MB, and memos that together pass 64 MB (many records naming one large
    // memo), are refused by the record that passes the limit; nothing is imported.
    void memoLimits_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<qint64>("memoBytes");
        QTest::addColumn<bool>("dBase4");
        QTest::addColumn<QString>("message");
        constexpr qint64 MB = 1024 * 1024;
        // 64 MB + 1 = 67108865 bytes, one byte past the limit.
        QTest::newRow("one memo over 64 MB")
            << 1 << 64 * MB + 1 << true
            << "Der Datensatz 1 der Datei \"gross.dbf\" hat ein Memo von mehr als 64 MB; so lange "
               "Texte werden nicht eingelesen.";
        // Five records name the same 20 MB memo. The running total is 20, 40, 60 and then 80 MB,
        // so the fourth record passes 64 MB.
        QTest::newRow("five records naming one memo of 20 MB")
            << 5 << 20 * MB << false
            << "Die Texte der Datei \"gross.dbf\" sind zusammen länger als 64 MB (beim Datensatz 4); "
               "so große Textbausteinsammlungen werden nicht eingelesen.";
    }
    void memoLimits()
    {
        QFETCH(int, records);
        QFETCH(qint64, memoBytes);
        QFETCH(bool, dBase4);
        QFETCH(QString, message);
        const QString file = memoTable(m_fx->dataDir(), records, memoBytes, dBase4);
        // The modules added after the file is written make the snapshot non-empty, so a partial
        // import would show.
        fillExchange();
        const QStringList before = tableRows();
        QCOMPARE(refusal([&] { tb->ImportFileWith(file, 0, "", false); }), message);
        QCOMPARE(tableRows(), before);
    }

    // Names that are no regular file are refused by every format, before a byte is read.
    void specialFilesRefused_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<testsupport::Special>("special");
        // Each kind of special file is tried under all three import formats.
        for (const QString ext : {"tbs", "dbf", "vltbs"})
            for (const auto kind : testsupport::BrokenFiles::allSpecial())
                QTest::newRow(qPrintable(ext + " " + testsupport::BrokenFiles::name(kind)))
                    << ext << kind;
    }
    void specialFilesRefused()
    {
        QFETCH(QString, ext);
        QFETCH(testsupport::Special, special);
        fillExchange();
        const QStringList before = tableRows();
        testsupport::BrokenFiles broken;
        const QString file = broken.special("module." + ext, special);
        const QString message = refusal([&] { tb->ImportFileWith(file, 0, "", true); });
        // The message is the same for every format, and nothing is read from the special file.
        QCOMPARE(message,
                 "Die Datei \"module." + ext
                     + "\" ist keine gewöhnliche Datei (sondern ein Ordner, ein Gerät oder "
                       "eine Pipe) und wird nicht eingelesen.");
        QCOMPARE(tableRows(), before);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("keepsArea");
        // dBase keeps no area, so its expected rows turn "|Sport|" into "||".
        QTest::newRow("tbs") << "runde.tbs" << true;
        QTest::newRow("sqlite") << "runde.vltbs" << true;
        QTest::newRow("dbase with memo") << "runde.dbf" << false;
    }
    void roundTrips()
    {
        QFETCH(QString, file);
        QFETCH(bool, keepsArea);
        fillExchange();
        const QStringList before = tableRows();
        const QString path = exportAll(file);
        QVERIFY(!path.isEmpty());
        tb->DeleteAll(-1);
        // Empty collection field: the file's collection, or collection 1.
        tb->ImportFileWith(path, 0, "<Angaben aus Datei übernehmen>", false);
        QStringList expected = before;
        if (!keepsArea)
            expected.replaceInStrings("|Sport|", "||");
        QCOMPARE(tableRows(), expected);
        // A second import matches by code: nothing doubles.
        tb->ImportFileWith(path, 0, "", false);
        QCOMPARE(tableRows(), expected);
        // Each of the three successful operations beeps once.
        QCOMPARE(m_ui->callsOf("beep").size(), 3); // export, two imports
    }

    void csvAndExcel()
    {
        fillExchange();
        const QString csv = exportAll("liste.csv");
        // Fields are separated by ';' and rows end with CRLF, sorted with AUS before LOB. The ';'
        // inside kText1 is written as ',', its CRLF stays, and the whole file is Windows-1252.
        const QString expected = QStringLiteral(
            "Kürzel;Text;Gruppe;Wertung\r\n"
            "AUS;Übungen mit Ausdauer;Sport;0\r\n"
            "LOB;Er hat im Sport gut mitgearbeitet.\r\nWeiter so, danke.;Sport;3\r\n");
        QCOMPARE(readAll(csv), os::encode(os::CodePage::Windows1252, expected));
        for (const QString name : {"liste.xlsx", "liste.XLS"}) {
            const QString x = exportAll(name);
            // Both names, the upper-case .XLS included, produce a file that starts with the ZIP
            // signature.
            QVERIFY(readAll(x).startsWith("PK\x03\x04"));
        }
    }

    void emptySelectionSaysSo()
    {
        fillExchange();
        const QString file = QDir(m_fx->dataDir()).filePath("leer.tbs");
        // No module has area "Kunst". The export fails, creates no file, shows exactly one message
        // and does not beep.
        QVERIFY(!tb->ExportFileWith(file, 0, "Kunst", 0, false));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_ui->callsOf("message").size(), 1);
        QCOMPARE(m_ui->callsOf("message")[0].instruction,
                 "Keine Textbausteine für den Export ausgewählt.");
        QVERIFY(m_ui->callsOf("beep").isEmpty());
    }

    void sqliteWithoutCollectionsAndEncrypted()
    {
        // The temporary folder and the file in it are removed when the test ends.
        QTemporaryDir dir;
        // A foreign file without collection columns, encrypted.
        const QString file = dir.filePath("fremd.vltbs");
        {
            // The inner scope closes the connection before the import opens the same file.
            db::Connection c;
            db::OpenOptions o;
            o.key = "geheim";
            c.open(file, o);
            db::Query q(&c);
            // The table has no SammlungID or Fachbereich column, and its second row has an empty
            // text.
            q.setSQL("CREATE TABLE Textbausteine (KZ TEXT, Text TEXT, Wertung INTEGER);"
                     "INSERT INTO Textbausteine VALUES ('f1', 'Fremd eins', 4);"
                     "INSERT INTO Textbausteine VALUES ('F2', '', 0)");
            q.ExecSQL();
        }
        m_ui->answer(QString("geheim"));
        QVERIFY(tb->ImportSQLite(file, 0, 0, QString()));
        // The row with empty text is skipped. The other row goes to collection 1 with an empty
        // area.
        QCOMPARE(tableRows(), QStringList({"1|f1|Fremd eins||4"}));
        m_ui->answer(QString("geheim"));
        QVERIFY(tb->ImportSQLite(file, 0, 0, "Kunst"));
        // The second import updates the same module by its code and sets area "Kunst", adding no
        // row.
        QCOMPARE(tableRows(), QStringList({"1|f1|Fremd eins|Kunst|4"}));
        // A cancelled password imports nothing.
        m_ui->answer(QVariant());
        QVERIFY(!tb->ImportSQLite(file, 3, 0, QString()));
        QCOMPARE(tb->TBAnzahl(), 1);
    }

    void setupTakesTheDataFoldersFile()
    {
        fillExchange();
        exportAll("Textbausteine.tbs");
        // With the table emptied, Setup of a new store fills it from Textbausteine.tbs in the data
        // folder.
        tb->DeleteAll(-1);
        TVLTextbausteine fresh;
        QVERIFY(fresh.Setup());
        QCOMPARE(fresh.TBAnzahl(), 2);
        QCOMPARE(fresh.Sammlungen, QStringList({"1"}));
        // A lower-case lookup finds "LOB", and the text comes back with its CRLF and ';' intact.
        QCOMPARE(fresh.GetTBText("lob"), kText1);
    }
};

PISTO_TEST_MAIN(TestTextbausteine)
#include "test_textbausteine.moc"
