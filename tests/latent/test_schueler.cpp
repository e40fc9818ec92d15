/*
 * Checks how a pupil record, a report card and the grade settings turn merge-field names into text
 * through GetFieldText(field, fallback, separator), together with the text-module and
 * learning-field look-ups behind some of them. Each test starts from a fresh school fixture with
 * School->Schuljahr set to 2024/2025. fillPupil puts the global Pupil into a known state so every
 * expected string can be traced to its inputs. A name that matches no rule returns the fallback,
 * given as alt in most tests, and multi-line results are joined with the separator |. Tests that
 * need pick lists or the text-module store replace the fixture with one that has a competition
 * open, and they initialise and shut down the store's unit themselves.
 */
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLUtils.h"
#include "latent/vlSchule.h"
#include "latent/vlTextbausteine.h"
#include "platform/Error.h"
#include "support/SchoolFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Shorthand for a date with no time part.
TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Two guardians of different names, a pupil with every field a merge rule reads.
void fillPupil(TVLSchueler &p)
{
    // Cleared first so that every field not set below has its empty value, whatever an earlier
    // test left in the shared Pupil.
    p.Clear();
    p.ID = 17;
    // With SNR -1 and a nonzero ID, the SNR field prints the ID, 17.
    p.SNR = -1;
    p.Geschlecht = "W";
    p.Name = "Meyer";
    // Two given names: Vorname1 takes Anna, and NameVN abbreviates it to Meyer, A.
    p.Vorname = "Anna Lena";
    p.Klasse = "4b";
    p.Strasse = "Lindenweg 2";
    p.PLZ = "31134";
    p.Ort = "Hildesheim";
    p.Telefon = "05121 99";
    p.Geburtsdatum = D(2016, 3, 9);
    p.Einschuldatum = D(2020, 8, 1);
    // These dates give Geburtsdatum 09.03.2016 and Einschuljahr 2020. Arrival in February 2025
    // gives ZugangHJ 2. within 2024/2025.
    p.Zugangdatum = D(2025, 2, 10);
    p.Stufe = 4;
    p.Muttersprache = "TR";
    // Comma lists are read by position: FS2 is FR, and FS3, past the end, is empty.
    p.Fremdsprachen = "EN,FR";
    // AG codes; without pick lists, AG_BZ prints them joined by a comma and a space.
    p.AG = "FB,CH";
    p.NV = true;
    // Fahrschueler, Schulessen and Notfallhinweis together give ZInfo: Fahrschüler, Schulessen -
    // Allergie.
    p.Fahrschueler = true;
    p.Schulessen = true;
    p.Notfallhinweis = "Allergie";
    p.Schulform = "GS";
    p.EB1Anrede = "Frau";
    p.EB1Vorname = "Petra";
    p.EB1Name = "Meyer";
    // The second guardian has another family name, so the EB fields name both in full.
    // PostanschriftEB and NameVornameEB put Jens Schulz first, while EB puts Petra Meyer first.
    p.EB2Anrede = "Herr";
    p.EB2Vorname = "Jens";
    p.EB2Name = "Schulz";
}

} // namespace

// m_fx lives from init to cleanup and is replaced inside the tests that need a competition open.
class TestSchueler : public QObject {
    Q_OBJECT
    testsupport::SchoolFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        m_fx = new testsupport::SchoolFixture;
        // The school year that ZugangSJ and the card fields are checked against.
        School->Schuljahr = "2024/2025";
    }
    void cleanup() { delete m_fx; }

    void pupilFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Name") << "Name"
                              << "Meyer";
        // Field names match case-sensitively here: name is not Name, so it falls back.
        QTest::newRow("names keep their case") << "name"
                                               << "alt";
        QTest::newRow("Vorname1") << "Vorname1"
                                  << "Anna";
        QTest::newRow("NameVN") << "NameVN"
                                << "Meyer, A.";
        QTest::newRow("NameVorname") << "NameVorname"
                                     << "Meyer, Anna Lena";
        QTest::newRow("SNR from ID") << "SNR"
                                     << "17";
        QTest::newRow("MSP") << "MSP"
                             << "TR";
        QTest::newRow("FS2") << "FS2"
                             << "FR";
        QTest::newRow("FS3 beyond the list") << "FS3"
                                             << "";
        QTest::newRow("AG_BZ without pick lists") << "AG_BZ"
                                                  << "FB, CH";
        QTest::newRow("Geburtsdatum") << "Geburtsdatum"
                                      << "09.03.2016";
        QTest::newRow("GeburtsdatumMMMM") << "GeburtsdatumMMMM"
                                          << "März";
        QTest::newRow("GeburtsdatumT") << "GeburtsdatumT"
                                       << "9";
        QTest::newRow("Alter") << "Alter"
                               << "10 Jahre";
        QTest::newRow("Einschuljahr") << "Einschuljahr"
                                      << "2020";
        QTest::newRow("Schulbesuchsjahr") << "Schulbesuchsjahr"
                                          << "5";
        QTest::newRow("Stufe") << "Stufe"
                               << "4";
        // Zugangstufe prints empty while no entry stage is set, which after Clear it is not.
        QTest::newRow("Zugangstufe 0") << "Zugangstufe"
                                       << "";
        QTest::newRow("ZugangHJ") << "ZugangHJ"
                                  << "2.";
        QTest::newRow("ZugangSJ") << "ZugangSJ"
                                  << "2024/2025";
        // Schulzweig spells out the Schulform code GS.
        QTest::newRow("Schulzweig") << "Schulzweig"
                                    << "Grundschulzweig";
        QTest::newRow("Anschrift") << "Anschrift"
                                   << "Lindenweg 2, 31134 Hildesheim";
        QTest::newRow("Postanschrift") << "Postanschrift"
                                       << "Anna Lena Meyer|Lindenweg 2|31134 Hildesheim";
        QTest::newRow("AnschriftTelefonEB_1Z") << "AnschriftTelefonEB_1Z"
                                               << "Lindenweg 2, 31134 Hildesheim, Tel. 05121 99";
        QTest::newRow("NichtVersetzt") << "NichtVersetzt"
                                       << "NV";
        QTest::newRow("Fahrschüler") << "Fahrschüler"
                                     << "Fahrschüler";
        // A flag that is false gives the fallback, unlike MVJ below, which prints empty for a
        // child.
        QTest::newRow("flag not set") << "Nichtschwimmer"
                                      << "alt";
        QTest::newRow("ZInfo") << "ZInfo"
                               << "Fahrschüler, Schulessen - Allergie";
        QTest::newRow("MVJ of a child") << "MVJ"
                                        << "";
        QTest::newRow("DerDieSchuelerIn") << "DerDieSchuelerIn"
                                          << "Die Schülerin";
        QTest::newRow("derdieSchuelerIn") << "derdieSchuelerIn"
                                          << "die Schülerin";
        QTest::newRow("Schüler/Schülerin") << "Schüler/Schülerin"
                                           << "Schülerin";
        // The field name, with its ü read as two Latin-1 characters, still matches the same rule.
        QTest::newRow("mangled umlaut") << QString::fromUtf8("SchÃ¼ler/SchÃ¼lerin") << "Schülerin";
        // The guardians: the second one first.
        QTest::newRow("PostanschriftEB, names differ")
            << "PostanschriftEB"
            << "Jens Schulz und Petra Meyer|Lindenweg 2|31134 Hildesheim";
        QTest::newRow("AnredeEB, both") << "AnredeEB"
                                        << "Sehr geehrter Herr Schulz,|sehr geehrte Frau Meyer";
        QTest::newRow("NameVornameEB") << "NameVornameEB"
                                       << "Schulz, Jens und Meyer, Petra";
        QTest::newRow("EB") << "EB"
                            << "Frau Petra Meyer u. Herr Jens Schulz";
        // EB2Art has no value set and prints empty rather than the fallback.
        QTest::newRow("EB2Art") << "EB2Art"
                                << "";
        QTest::newRow("unknown") << "Lieblingsfach"
                                 << "alt";
    }
    void pupilFields()
    {
        QFETCH(QString, field);
        fillPupil(*Pupil);
        // QTEST compares against the expected column of the current row.
        QTEST(Pupil->GetFieldText(field, "alt", "|"), "expected");
    }

    // Rows vary the first guardian's salutation and family name and whether a second guardian
    // exists. Each row checks the salutation, the postal address and the name list together.
    void guardianLines_data()
    {
        QTest::addColumn<bool>("mvj");
        QTest::addColumn<QString>("eb1Anrede");
        QTest::addColumn<QString>("eb1Name");
        QTest::addColumn<QString>("eb2Name");
        QTest::addColumn<QString>("anrede");
        QTest::addColumn<QString>("anschrift");
        QTest::addColumn<QString>("namen");
        QTest::newRow("first guardian only") << false << "Frau"
                                             << "Meyer"
                                             << ""
                                             << "Sehr geehrte Frau Meyer"
                                             << "Petra Meyer|Lindenweg 2|31134 Hildesheim"
                                             << "Meyer, Petra";
        // Equal family names merge into one surname after both given names, with the second
        // guardian first.
        QTest::newRow("same family name") << false << "Frau"
                                          << "Meyer"
                                          << "Meyer"
                                          << "Sehr geehrter Herr Meyer,|sehr geehrte Frau Meyer"
                                          << "Jens und Petra Meyer|Lindenweg 2|31134 Hildesheim"
                                          << "Meyer, Jens und Petra";
        // The salutation Dr. is neither Frau nor Herr, so the neutral Sehr geehrte(r) Frau/Herr
        // form is used.
        QTest::newRow("form of address unknown") << false << "Dr."
                                                 << "Meyer"
                                                 << ""
                                                 << "Sehr geehrte(r) Frau/Herr Meyer"
                                                 << "Petra Meyer|Lindenweg 2|31134 Hildesheim"
                                                 << "Meyer, Petra";
        // With no guardian names, the letter goes to the guardians of the pupil. The name list
        // still shows Petra because only the family name was cleared.
        QTest::newRow("no guardians")
            << false << ""
            << ""
            << ""
            << "Sehr geehrte Erziehungsberechtigte"
            << "An die Erziehungsberechtigten von|Anna Lena Meyer|Lindenweg 2|31134 Hildesheim"
            << "Petra";
        // A pupil of age is addressed and written to directly: the salutation follows the pupil's
        // own sex and surname, as the newPupilAndMissingDates check with M shows. The name list
        // still gives both guardians.
        QTest::newRow("pupil of age") << true << "Frau"
                                      << "Meyer"
                                      << "Schulz"
                                      << "Sehr geehrte Frau Meyer"
                                      << "Anna Lena Meyer|Lindenweg 2|31134 Hildesheim"
                                      << "Schulz, Jens und Meyer, Petra";
    }
    void guardianLines()
    {
        QFETCH(bool, mvj);
        fillPupil(*Pupil);
        Pupil->MVJ = mvj;
        QFETCH(QString, eb1Anrede);
        QFETCH(QString, eb1Name);
        QFETCH(QString, eb2Name);
        Pupil->EB1Anrede = eb1Anrede;
        Pupil->EB1Name = eb1Name;
        Pupil->EB2Name = eb2Name;
        // The second given name is removed only for single-guardian rows, so Jens stays in the
        // rows with two guardians.
        if (eb2Name.isEmpty())
            Pupil->EB2Vorname.clear();
        QTEST(Pupil->GetFieldText("AnredeEB", "", "|"), "anrede");
        QTEST(Pupil->GetFieldText("PostanschriftEB", "", "|"), "anschrift");
        QTEST(Pupil->GetFieldText("NameVornameEB", "", "|"), "namen");
    }

    // Only "M" is male here: a new pupil ("m") gets the female forms.
    void newPupilAndMissingDates()
    {
        // A default-constructed record, not the shared Pupil.
        TVLSchueler p;
        QCOMPARE(p.GetFieldText("Er/Sie", "", "|"), QString("Sie"));
        QCOMPARE(p.GetFieldText("DerDieSchuelerIn", "", "|"), QString("Die Schülerin"));
        // An unset birth date prints empty rather than the fallback. Its year and day, however,
        // come out as those of the zero date, 30.12.1899.
        QCOMPARE(p.GetFieldText("Geburtsdatum", "x", "|"), QString());
        QCOMPARE(p.GetFieldText("Geburtsjahr", "x", "|"), QString("1899"));
        QCOMPARE(p.GetFieldText("GeburtsdatumTT", "x", "|"), QString("30"));
        // ZugangHJ keeps its point with no half-year number before it, while Schulbesuchsjahr
        // falls back.
        QCOMPARE(p.GetFieldText("ZugangHJ", "x", "|"), QString("."));
        QCOMPARE(p.GetFieldText("Schulbesuchsjahr", "x", "|"), QString("x"));
        p.Geschlecht = "M";
        QCOMPARE(p.GetFieldText("Schüler/Schülerin", "", "|"), QString("Schüler"));
        p.SNR = -1;
        p.ID = 0;
        // With ID 0, the SNR itself is printed, -1 included.
        QCOMPARE(p.GetFieldText("SNR", "", "|"), QString("-1"));
        p.MVJ = true;
        p.Name = "Meyer";
        // MVJ switches AnredeEB to the pupil, Herr Meyer, and makes the MVJ field print X.
        QCOMPARE(p.GetFieldText("AnredeEB", "", "|"), QString("Sehr geehrter Herr Meyer"));
        QCOMPARE(p.GetFieldText("MVJ", "", "|"), QString("X"));
    }

    // With a competition open the codes become the labels of its pick lists.
    void pickListLabels()
    {
        // The plain fixture is replaced by one with a competition open; the pick lists imported
        // below belong to it.
        delete m_fx;
        m_fx = testsupport::SchoolFixture::withCompetition("Schule");
        QVERIFY(m_fx);
        Options->AuswahldatenImportFromStringList({"FB=Fußball"}, "AG", 10);
        Options->AuswahldatenImportFromStringList({"ELE=Elektroniker/Elektronikerin"}, "BERUF", 10);
        Options->AuswahldatenImportFromStringList({"R=Realschulabschluss"}, "ABSCHLUSS", 10);
        fillPupil(*Pupil);
        Pupil->AusbildungsberufKZ = "ELE";
        Pupil->Abschluss = "R";
        // Codes that have a label are replaced; CH has none and stays as it is.
        QCOMPARE(Pupil->GetFieldText("AG_BZ", "", "|"), QString("Fußball, CH"));
        // The label Elektroniker/Elektronikerin is split at the slash, and the female pupil gets
        // the second part.
        QCOMPARE(Pupil->GetFieldText("Ausbildungsberuf", "", "|"), QString("Elektronikerin"));
        QCOMPARE(Pupil->GetFieldText("Abschluss_BZ", "", "|"), QString("Realschulabschluss"));
        QCOMPARE(QualificationLabel("R"), QString("Realschulabschluss"));
        // An unknown code is returned unchanged.
        QCOMPARE(QualificationLabel("H"), QString("H"));
    }

    // The learning fields come from an INI text written into the program's own temporary
    // folder, never into a fixed name of the shared one.
    void learningFields()
    {
        fillPupil(*Pupil);
        Pupil->AusbildungsberufKZ = "ELE";
        QStringList lines{"alt"};
        // The lines are replaced by the entries of the section Ausbildung- plus the pupil's
        // occupation code, so the earlier alt entry is gone.
        QVERIFY(Pupil->GetLernfelder(
            lines, "[Ausbildung-KFZ]\nLF1=Motor\n[Ausbildung-ELE]\nLF1=Grundlagen\nLF2=Anlagen\n"));
        QCOMPARE(lines, (QStringList{"LF1=Grundlagen", "LF2=Anlagen"}));
        // Any record asks for the occupation of the pupil in hand.
        TVLSchueler other;
        other.AusbildungsberufKZ = "KFZ";
        // other has KFZ but still gets the ELE entries, the occupation of the shared Pupil.
        QVERIFY(other.GetLernfelder(
            lines, "[Ausbildung-KFZ]\nLF1=Motor\n[Ausbildung-ELE]\nLF1=Grundlagen\n"));
        QCOMPARE(lines, QStringList{"LF1=Grundlagen"});
        // The INI text was written to VLK_Lernfelder.ini inside the unit's own folder, a subfolder
        // of the temporary folder rather than the temporary folder itself.
        const QString file = SchuleTempDir() + "VLK_Lernfelder.ini";
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(QFileInfo(file).absolutePath() != QFileInfo(GetTempDir()).absoluteFilePath());
        QVERIFY(
            QFileInfo(file).absolutePath().startsWith(QFileInfo(GetTempDir()).absoluteFilePath()));
        const QString folder = SchuleTempDir();
        // Shutting the unit down removes that folder; InitSchuleUnit brings the unit back before
        // the test ends.
        DoneSchuleUnit();
        QVERIFY(!QDir(folder).exists());
        InitSchuleUnit();
    }

    // Rows give the half-year and the field; cardFields fills the card the same way for every row.
    void cardFields_data()
    {
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // In half-year 2, the new stage is Stufe 4 plus 1. In half-year 1 there is none and four
        // dashes print, and neuestufe in lower case still matches.
        QTest::newRow("NeueStufe HJ2") << 2 << "NeueStufe"
                                       << "5";
        QTest::newRow("NeueStufe HJ1") << 1 << "neuestufe"
                                       << "----";
        // The school year after 2024/2025.
        QTest::newRow("NeuesSchuljahr") << 1 << "NeuesSchuljahr"
                                        << "2025/2026";
        // FTGE 2 and FTGUE 1 give FTG 3.
        QTest::newRow("FTG") << 1 << "FTG"
                             << "3";
        QTest::newRow("FSTE none") << 1 << "FSTE"
                                   << "";
        QTest::newRow("VSP 0") << 1 << "VSP"
                               << "";
        // Half-year 3 stands for both halves.
        QTest::newRow("Halbjahr 3") << 3 << "Halbjahr"
                                    << "1. und 2.";
        QTest::newRow("Jahr") << 1 << "Jahr"
                              << "2025";
        // Place and issue date, once numeric and once with the month written out.
        QTest::newRow("AusstellungsOrtDatum") << 1 << "AusstellungsOrtDatum"
                                              << "Hildesheim, den 29.01.2025";
        QTest::newRow("OrtDatum") << 1 << "OrtDatum"
                                  << "Hildesheim, den 29. Januar 2025";
        // Text_Abgangsdatum with no leaving date gives the fallback, whatever the case of the
        // name.
        QTest::newRow("Text_Abgangsdatum unset") << 1 << "Text_Abgangsdatum"
                                                 << "alt";
        QTest::newRow("Text_Abgangsdatum case") << 1 << "TEXT_ABGANGSDATUM"
                                                << "alt";
        // Einschuljahr and Schulartempfehlung match only in their exact case, unlike neuestufe
        // above.
        QTest::newRow("Einschuljahr") << 1 << "Einschuljahr"
                                      << "2020";
        QTest::newRow("einschuljahr") << 1 << "einschuljahr"
                                      << "alt";
        // The recommendation code GY comes out in the genitive, Gymnasiums.
        QTest::newRow("Schulartempfehlung") << 1 << "Schulartempfehlung"
                                            << "Gymnasiums";
        QTest::newRow("schulartempfehlung") << 1 << "schulartempfehlung"
                                            << "alt";
        QTest::newRow("UnterschriftKL empty") << 1 << "UnterschriftKL"
                                              << "alt";
        // In half-year 2, HJ1SJ names the school year. #HJ1SJ prints both choices as RTF and
        // strikes out the one that does not apply.
        QTest::newRow("Halbjahr12") << 2 << "Halbjahr12"
                                    << "1. und 2.";
        QTest::newRow("HJ1SJ") << 2 << "HJ1SJ"
                               << "Schuljahr";
        QTest::newRow("#HJ1SJ HJ1") << 1 << "#HJ1SJ"
                                    << "{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }";
        QTest::newRow("#HJ1SJ HJ2 balanced")
            << 2 << "#HJ1SJ"
            << "{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }";
        // The female forms follow Pupil->Geschlecht w. VS_BE_Z2 names the new stage in half-year 2
        // and the class in half-year 1.
        QTest::newRow("VS_BE_Z1") << 1 << "VS_BE_Z1"
                                  << "Sie ist im Schuljahr 2024/2025";
        QTest::newRow("VS_BE_Z2 HJ2") << 2 << "VS_BE_Z2"
                                      << "Schülerin der Jahrgangsstufe 5.";
        QTest::newRow("VS_BE_Z2 HJ1") << 1 << "VS_BE_Z2"
                                      << "Schülerin der Klasse 4b.";
        // A slash pair picks its first word in half-year 1 and its second in half-year 2.
        QTest::newRow("two words HJ1") << 1 << "versetzt/nicht versetzt"
                                       << "versetzt";
        QTest::newRow("two words HJ2") << 2 << "versetzt/nicht versetzt"
                                       << "nicht versetzt";
        QTest::newRow("unknown") << 1 << "Zeugnisnote"
                                 << "alt";
    }
    void cardFields()
    {
        QFETCH(int, halbjahr);
        QFETCH(QString, field);
        // Lower-case w: any value but M gives the female forms.
        Pupil->Geschlecht = "w";
        TVLZeugnis &z = *ReportCard;
        z.Clear();
        z.Halbjahr = halbjahr;
        z.Schuljahr = "2024/2025";
        z.Stufe = 4;
        z.Klasse = "4b";
        z.FTGE = 2;
        z.FTGUE = 1;
        z.Einschuljahr = 2020;
        z.Schulartempfehlung = "GY";
        z.Ausstellungsort = "Hildesheim";
        z.Ausstellungsdatum = D(2025, 1, 29);
        QTEST(z.GetFieldText(field, "alt", "|"), "expected");
    }

    // The promotion note is the text module of the card's code in the store's current
    // collection, found as the code look-ups find it, expanded and remembered as used.
    void promotionNote_data()
    {
        // Rows choose the store's current collection and the card's code.
        QTest::addColumn<int>("sammlung");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // The code matches regardless of case, and <Er/Sie> in the module expands to Sie for the
        // female pupil.
        QTest::newRow("code in lower case") << 1 << "vs"
                                            << "Sie wird versetzt.";
        QTest::newRow("other collection") << 2 << "VS"
                                          << "Versetzt (Sammlung 2).";
        // NV exists only in collection 2, so in collection 1 the note is empty.
        QTest::newRow("code only in the other collection") << 1 << "NV"
                                                           << "";
        // Codes joined with + give their texts joined by a space.
        QTest::newRow("two codes") << 2 << "VS+NV"
                                   << "Versetzt (Sammlung 2). Nicht versetzt.";
        // An empty code yields no note, even though a module with an empty code exists.
        QTest::newRow("no code") << 1 << ""
                                 << "";
    }
    void promotionNote()
    {
        QFETCH(int, sammlung);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        delete m_fx;
        m_fx = testsupport::SchoolFixture::withCompetition("Schule");
        QVERIFY(m_fx);
        InitTextbausteineUnit();
        // Shuts the text-module unit down when the test leaves, including an early return from a
        // failed check.
        struct Done {
            ~Done() { DoneTextbausteineUnit(); }
        } done;
        TVLTextbausteine &store = *TextModuleStore;
        QVERIFY(store.Setup());
        // Modules go into collection 1 and then 2; AddTBString stores each into the store's
        // current collection.
        store.ASammlungID = 1;
        store.AddTBString("VS", "<Er/Sie> wird versetzt.", "Zeugnis", 0);
        store.AddTBString("", "Ohne Kürzel", "Zeugnis", 0);
        store.ASammlungID = 2;
        store.AddTBString("VS", "Versetzt (Sammlung 2).", "Zeugnis", 0);
        store.AddTBString("NV", "Nicht versetzt.", "Zeugnis", 0);
        // The collection for the look-up is chosen only after both are filled.
        store.ASammlungID = sammlung;
        // Emptied so that the size check below counts only this look-up.
        store.ListeLetzteBausteine.clear();

        Pupil->Geschlecht = "W";
        ReportCard->Clear();
        ReportCard->VersetzungsvermerkKZ = code;
        QCOMPARE(ReportCard->GetFieldText("versetzungsvermerk", "alt", "|"), expected);
        QCOMPARE(ReportCard->GetFieldText("VersetzungsvermerkKZ", "alt", "|"), code);
        // One entry per note found, also when two codes were combined.
        QCOMPARE(store.ListeLetzteBausteine.size(), expected.isEmpty() ? 0 : 1);
    }

    // Without a competition the store cannot look, and says so rather than printing no note.
    void promotionNoteWithoutCompetition()
    {
        InitTextbausteineUnit();
        struct Done {
            ~Done() { DoneTextbausteineUnit(); }
        } done;
        ReportCard->VersetzungsvermerkKZ = "VS";
        // The plain fixture has no competition open, so the look-up throws platform::Error.
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 ReportCard->GetFieldText("Versetzungsvermerk", "alt", "|"));
    }

    // Grades as the 32-bit values the card holds them: the shortest decimal is what counts, so
    // 2,3 cut to one place stays 2,3 and 2,35 cut to two places stays 2,35.
    void averageGrades_data()
    {
        // method 0 rounds and 1 cuts; -1 in both places takes the settings, here one place with
        // rounding.
        QTest::addColumn<float>("grade");
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2,3 rounded") << 2.3f << 1 << 0 << "2,3";
        QTest::newRow("2,3 cut") << 2.3f << 1 << 1 << "2,3";
        QTest::newRow("2,35 cut to two") << 2.35f << 2 << 1 << "2,35";
        QTest::newRow("2,35 rounded to one") << 2.35f << 1 << 0 << "2,4";
        // 2,25 lies exactly half-way at one place and rounds up to 2,3.
        QTest::newRow("2,25 rounded: half away from zero") << 2.25f << 1 << 0 << "2,3";
        QTest::newRow("2,26 rounded") << 2.26f << 1 << 0 << "2,3";
        QTest::newRow("2,26 cut") << 2.26f << 1 << 1 << "2,2";
        // Cut to no places, a grade is the whole number alone: "2", never "2,".
        QTest::newRow("cut to no places") << 2.26f << 0 << 1 << "2";
        QTest::newRow("2,0 cut to no places") << 2.0f << 0 << 1 << "2";
        // A negative value cut to 0 gives 0, with no minus sign.
        QTest::newRow("-0,4 cut to no places") << -0.4f << 0 << 1 << "0";
        QTest::newRow("rounded to no places") << 2.5f << 0 << 0 << "3";
        // Rounding 1,96 to one place carries into the whole number, giving 2,0.
        QTest::newRow("carry") << 1.96f << 1 << 0 << "2,0";
        // Cutting pads to the requested number of places.
        QTest::newRow("padded") << 3.0f << 2 << 1 << "3,00";
        QTest::newRow("settings: 1 place, rounding") << 2.26f << -1 << -1 << "2,3";
    }
    void averageGrades()
    {
        QFETCH(float, grade);
        QFETCH(int, places);
        QFETCH(int, method);
        QTEST(GradeSettings->VLFormatDNote(grade, places, method), "expected");
    }

    void gradesInWords()
    {
        // Each digit is written as a word and the two are joined with -Komma-; a point is accepted
        // in place of the comma.
        QCOMPARE(GradeSettings->VLDNoteStrInWorten("2,3"), QString("Zwei-Komma-Drei"));
        QCOMPARE(GradeSettings->VLDNoteStrInWorten("1,0"), QString("Eins-Komma-Null"));
        QCOMPARE(GradeSettings->VLDNoteStrInWorten("5.5"), QString("Fünf-Komma-Fünf"));
        // Switches the settings to cutting, which VLFormatDNote then uses when called without
        // places or method: 2,3 stays 2,3.
        GradeSettings->DNotenBerechnungsmethode = 1;
        QCOMPARE(GradeSettings->VLDNoteStrInWorten(GradeSettings->VLFormatDNote(2.3f)),
                 QString("Zwei-Komma-Drei"));
    }
};

PISTO_TEST_MAIN(TestSchueler)
#include "test_schueler.moc"
