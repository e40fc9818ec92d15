/*
 * Exercises the row rules that attachRowRules hooks into a db::Table over a real SQLite file:
 * defaults on insert, values derived on save, refused saves and their dialogs, lock and conflict
 * handling, closing with pending edits, filtering, and the distinct-value and count helpers. Each
 * test builds a fresh Db fixture in a temporary directory, so no state carries over between tests.
 * User dialogs go to a ScriptedUi, which records every call and returns scripted answers, and the
 * tests check those records. Other programs are simulated by a second db::Connection on the same
 * file, which takes locks or writes rows behind the table's back.
 */
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/DataRowRules.h"
#include "storage/Wettkampfdaten.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace rowrules;

namespace {

// A ScriptedUi that runs an action before answering a task dialog (to release a lock while
// the question is on screen).
class ActingUi : public testsupport::ScriptedUi {
public:
    // Optional hook, run on every task dialog before the scripted answer is returned; empty means
    // it behaves like a plain ScriptedUi.
    std::function<void()> beforeAnswer;
    // Running the hook first means that when the answer is "retry", the other connection has
    // already committed, so the retried save finds the lock gone.
    int taskDialog(const ui::TaskDialogSpec &dialogRequest) override
    {
        if (beforeAnswer)
            beforeAnswer();
        return ScriptedUi::taskDialog(dialogRequest);
    }
};

// One test database: the temporary file, its connection, and a table wired with the name calc
// field and the row rules.
struct Db {
    // Declared before conn, so the directory exists when the constructor opens the file and is
    // removed only after the connection and table are destroyed.
    QTemporaryDir dir;
    db::Connection conn;
    // Held by pointer so it can be built after conn is open, and it is destroyed before conn.
    std::unique_ptr<db::Table> tb;
    // Read afresh on each save through the lambda given to attachRowRules, so a test may change
    // these facts after construction, as onlyFamilyName does with zuordnungWK.
    CompetitionFacts facts;

    Db()
    {
        facts.wettkampfjahr = 2025;
        facts.wettkampfdatum = os::fromQDate(QDate(2025, 6, 21));
        facts.zuordnungWK = 1;
        db::OpenOptions o;
        // A short busy timeout keeps the lock tests fast; lockQuestionWaitsBeforeRetry relies on
        // this 200 ms value in its timing check.
        o.busyTimeoutMs = 200;
        conn.open(file(), o);
        CreateCompetitionTable(conn);
        tb = std::make_unique<db::Table>(&conn);
        tb->setTableName(WettkampfdatenTable);
        tb->AddCalcField(NameVornameField());
        tb->OnCalcFields = CalcNameVorname;
        // The lambda captures this and returns facts by value at the moment of each save, not at
        // attach time.
        attachRowRules(*tb, [this] { return facts; });
        tb->Open();
    }
    // Single source for the file name, used both by the fixture connection and by every simulated
    // other program.
    QString file() const { return dir.path() + QStringLiteral("/wettkampfdaten.dat"); }
    // Another program holds the write lock, with a row of its own not yet committed.
    void lockByOtherProgram(db::Connection &other)
    {
        other.open(file());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so any write from d.conn meets a
        // locked database until COMMIT or ROLLBACK.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // This uncommitted row is why a save retried after COMMIT leaves two rows, and why after a
        // ROLLBACK only the fixture's own row counts.
        other.exec(QStringLiteral("INSERT INTO wettkampfdaten (Name) VALUES ('Fremd')"));
    }
    // Shorthand for a field of the current record; used by tests and by the add callbacks.
    db::Field &f(const char *name) { return tb->FieldByName(QLatin1String(name)); }
    // Counts in the file through the fixture connection, independent of the table's cursor or
    // filter, so it shows what was really committed.
    qint64 rows()
    {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toLongLong();
    }
    // Inserts and posts one row; a jahrgang of 0 leaves the birth year null, and `more` sets
    // further fields before the save.
    void add(const QString &name, const QString &sex, int jahrgang,
             const std::function<void(Db &)> &more = {})
    {
        tb->Insert();
        f("Name").SetAsString(name);
        f("Geschlecht").SetAsString(sex);
        if (jahrgang)
            f("Jahrgang").SetAsInteger(jahrgang);
        // Runs after the three standard fields and before Post, so anything it sets passes through
        // the save rule too.
        if (more)
            more(*this);
        tb->Post();
    }
};

} // namespace

class TestDataRowRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newRowDefaults();
    void saveRuleExample();
    void onlyFamilyName_data();
    void onlyFamilyName();
    void relayRow();
    void emptyResults_data();
    void emptyResults();
    void refusedSaves_data();
    void refusedSaves();
    void duplicateStartNumber();
    void futureBirthYearIsNamed();
    void lockedDatabaseRetry();
    void lockedDatabaseNo();
    void lockedDatabaseDeleteRetry();
    void sinkRecordsRefusedRows();
    void sinkPassesLocksOn();
    void sinkTakesRefusalsOfTheSaveRule();
    void refusalLinesAreLimited();
    void deleteInEmptyTable();
    void closePostsPendingEdit();
    void closeWithUntouchedOrRefusedRow();
    void changedByOtherUser();
    void savedByOtherUserMeanwhile();
    void lockQuestionWaitsBeforeRetry();
    void readerAtSaveKeepsTheEdit();
    void filterPointsZero();
    void filterReadsRowsWrittenElsewhere_data();
    void filterReadsRowsWrittenElsewhere();
    void filterErrorKeepsTableUsable();
    void distinctLists();
    void counts();
};

// Insert alone presets the sex, the automatic class marker and all flag fields to false, without
// saving anything.
void TestDataRowRules::newRowDefaults()
{
    Db d;
    d.tb->Insert();
    QCOMPARE(d.f("Geschlecht").AsString(), u"M"_qs);
    // The marker asks the save rule to derive the class; saveRuleExample shows it replaced by a
    // real class on Post.
    QCOMPARE(d.f("Wettkampfklasse").AsString(), u"<automatisch>"_qs);
    for (const char *n : {"MStaffel", "MFertig", "MDruck", "MBezahlt", "MAbwesend", "MOhneWertung",
                          "WG1", "WG2", "WG3", "WG4", "WG5"}) {
        // Not null as well as false: the flags must be stored as 0, not left empty.
        QVERIFY2(!d.f(n).IsNull(), n);
        QVERIFY2(!d.f(n).AsBoolean(), n);
    }
    // Nothing else is preset: start number and kind come with the save.
    QVERIFY(d.f("Startnummer").IsNull());
    QVERIFY(d.f("TArt").IsNull());
    QVERIFY(d.f("Vorname").IsNull());
    // Cancel discards the preset row, so no save rule runs and nothing reaches the file.
    d.tb->Cancel();
}

// Traces one save with competition year 2025: birth year 2013 gives age 2025 - 2013 = 12, age
// group "W" + "12" = "W12", and under scheme 1 the derived class.
void TestDataRowRules::saveRuleExample()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.tb->Insert();
    d.f("Name").SetAsString(u"Muster"_qs);
    d.f("Vorname").SetAsString(u"Eva"_qs);
    d.f("Geschlecht").SetAsString(u"W"_qs);
    d.f("Jahrgang").SetAsInteger(2013);
    d.tb->Post();
    // A valid save shows no dialog and no beep.
    QVERIFY(sui.calls.isEmpty());
    QCOMPARE(d.rows(), 1);
    // The first row of an empty table gets start number 1 from the save rule, since none was
    // typed.
    QCOMPARE(d.f("Startnummer").AsInteger(), 1);
    QCOMPARE(d.f("Alter").AsInteger(), 12);
    QCOMPARE(d.f("Altersgruppe").AsString(), u"W12"_qs);
    QCOMPARE(d.f("Wettkampfklasse").AsString(), u"weibl. Jugend U14"_qs);
    QCOMPARE(d.f("WettkampfklasseM").AsString(), u"weibl. Jugend U14"_qs);
    // The competition date comes from the facts, not from the row.
    QCOMPARE(d.f("Wettkampfdatum").AsDateTime(), d.facts.wettkampfdatum);
    QCOMPARE(d.f("TArt").AsInteger(), 0);
    QCOMPARE(d.f("Vorname").AsString(), u"Eva"_qs);
    // Checked in the file as well, so the derived class is really stored and not only held in the
    // table's buffer.
    QCOMPARE(d.conn.scalar(u"SELECT Wettkampfklasse FROM wettkampfdaten"_qs).toString(),
             u"weibl. Jugend U14"_qs);

    // A later birth-year change keeps the class: the marker is gone.
    d.tb->Edit();
    d.f("Jahrgang").SetAsInteger(2009);
    d.tb->Post();
    // 2025 - 2009 = 16, so age and age group follow the new birth year while the class does not.
    QCOMPARE(d.f("Alter").AsInteger(), 16);
    QCOMPARE(d.f("Altersgruppe").AsString(), u"W16"_qs);
    QCOMPARE(d.f("Wettkampfklasse").AsString(), u"weibl. Jugend U14"_qs);

    // "<automatisch>" again derives the class anew; the first class stays.
    d.tb->Edit();
    d.f("Wettkampfklasse").SetAsString(u"<automatisch>"_qs);
    d.tb->Post();
    // The marker now derives from age 16, but WettkampfklasseM keeps the class from the first
    // derivation.
    QCOMPARE(d.f("Wettkampfklasse").AsString(), u"weibl. Jugend U18"_qs);
    QCOMPARE(d.f("WettkampfklasseM").AsString(), u"weibl. Jugend U14"_qs);

    // A typed class stays on every save.
    d.tb->Edit();
    d.f("Wettkampfklasse").SetAsString(u"U14"_qs);
    d.tb->Post();
    d.tb->Edit();
    d.f("Jahrgang").SetAsInteger(2012);
    d.tb->Post();
    // A typed class is kept even after a birth-year change that would derive a different class.
    QCOMPARE(d.f("Wettkampfklasse").AsString(), u"U14"_qs);
}

// With only a family name the row has sex M and no birth year; the expected class depends on the
// scheme: 4 uses the age group, 0 gives none, 1 gives the youngest class.
void TestDataRowRules::onlyFamilyName_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("klasse");
    QTest::newRow("scheme 4") << 4 << "M0";
    QTest::newRow("scheme 0") << 0 << "";
    QTest::newRow("scheme 1") << 1 << u"männl. Kinder U8"_qs;
}

void TestDataRowRules::onlyFamilyName()
{
    QFETCH(int, scheme);
    QFETCH(QString, klasse);
    Db d;
    // Changed after the Db was built; this takes effect because the facts lambda reads the member
    // on each save.
    d.facts.zuordnungWK = scheme;
    d.tb->Insert();
    d.f("Name").SetAsString(u"Nurname"_qs);
    d.tb->Post();
    QCOMPARE(d.f("Geschlecht").AsString(), u"M"_qs);
    // A missing birth year is stored as age 0, not as null, and yields age group "M0".
    QCOMPARE(d.f("Alter").AsInteger(), 0);
    QVERIFY(!d.f("Alter").IsNull());
    QCOMPARE(d.f("Altersgruppe").AsString(), u"M0"_qs);
    QCOMPARE(d.f("Wettkampfklasse").AsString(), klasse);
    // The calc field joins name and first name; with no first name the name stands alone, without
    // a separator.
    QCOMPARE(d.f("NameVorname").AsString(), u"Nurname"_qs);
}

// Marking a row as relay sets TArt to 1 and replaces the first name; removing the mark resets TArt
// but leaves the replaced first name.
void TestDataRowRules::relayRow()
{
    Db d;
    // Birth year 0 leaves Jahrgang null; the typed first name "Anna" is overwritten on save.
    d.add(u"TV Nord I"_qs, u"W"_qs, 0, [](Db &x) {
        x.f("Vorname").SetAsString(u"Anna"_qs);
        x.f("MStaffel").SetAsBoolean(true);
    });
    QCOMPARE(d.f("TArt").AsInteger(), 1);
    QCOMPARE(d.f("Vorname").AsString(), u"(Staffel)"_qs);
    d.tb->Edit();
    d.f("MStaffel").SetAsBoolean(false);
    d.tb->Post();
    QCOMPARE(d.f("TArt").AsInteger(), 0);
    QCOMPARE(d.f("Vorname").AsString(), u"(Staffel)"_qs);
}

// Which result values the save rule keeps: zero and negative values are stored as null, positive
// ones are kept.
void TestDataRowRules::emptyResults_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("distance 0") << "DWeit_W" << 0.0 << false;
    QTest::newRow("distance -1") << "DWeit_W" << -1.0 << false;
    QTest::newRow("distance 4.12") << "DWeit_W" << 4.12 << true;
    QTest::newRow("time 0") << "D100m_W" << 0.0 << false;
    // Times are given as fractions of a day, so 12.5 / 86400 is 12.5 seconds.
    QTest::newRow("time 12.5 s") << "D100m_W" << 12.5 / 86400.0 << true;
    // Even a negative value is cleared in a column the rules have no catalogue entry for.
    QTest::newRow("column without catalogue entry") << "D12minLauf_W" << -3.0 << false;
}

void TestDataRowRules::emptyResults()
{
    QFETCH(QString, column);
    QFETCH(double, value);
    QFETCH(bool, kept);
    Db d;
    d.add(u"Läufer"_qs, u"M"_qs, 2010, [&](Db &x) {
        x.tb->FieldByName(column).SetAsFloat(value);
        // A points total of 0 is also stored as null, as the check below the insert shows, while
        // 17 is stored as is.
        x.f("SUMPunkte").SetAsInteger(0);
    });
    const QVariant stored =
        d.conn.scalar(QStringLiteral("SELECT \"%1\" FROM wettkampfdaten").arg(column));
    QCOMPARE(stored.isNull(), !kept);
    QVERIFY(d.conn.scalar(u"SELECT SUMPunkte FROM wettkampfdaten"_qs).isNull());
    d.tb->Edit();
    d.f("SUMPunkte").SetAsInteger(17);
    d.tb->Post();
    QCOMPARE(d.conn.scalar(u"SELECT SUMPunkte FROM wettkampfdaten"_qs).toInt(), 17);
}

// Both cases refuse the save with an error dialog whose text contains messagePart: a birth year
// after the competition year, or an empty name.
void TestDataRowRules::refusedSaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("jahrgang");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("birth year after competition year")
        << "Zukunft" << 2027
        << "Der Jahrgang 2027 liegt nach dem Wettkampfjahr 2025.\nBitte korrigieren Sie das Feld 'Jahrgang'.";
    QTest::newRow("empty Name") << "" << 2013 << "Name";
}

// A refused save throws db::Abort, writes nothing, keeps the insert open with its typed values,
// and shows one error dialog with a beep.
void TestDataRowRules::refusedSaves()
{
    QFETCH(QString, name);
    QFETCH(int, jahrgang);
    QFETCH(QString, messagePart);
    testsupport::ScriptedUi sui;
    Db d;
    d.tb->Insert();
    d.f("Name").SetAsString(name);
    d.f("Jahrgang").SetAsInteger(jahrgang);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(d.rows(), 0);
    // Still in insert state, so the user can correct the buffer and post again without retyping.
    QCOMPARE(d.tb->GetState(), db::DataSet::InsertState);
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    const testsupport::UiCall *c = sui.last(u"task"_qs);
    QCOMPARE(c->icon, ui::Icon::Error);
    QCOMPARE(c->commonButtons, int(ui::ButtonOk));
    QVERIFY2(c->content.contains(messagePart), qPrintable(c->content));
    QCOMPARE(sui.callsOf(u"beep"_qs).size(), 1);
    // The user corrects the row and saves again.
    d.f("Name").SetAsString(u"Richtig"_qs);
    d.f("Jahrgang").SetAsInteger(2013);
    d.tb->Post();
    QCOMPARE(d.rows(), 1);
}

// The refusal on edit leaves the stored row unchanged, names the typed year in the message, and a
// birth year equal to the competition year saves with age 0.
void TestDataRowRules::futureBirthYearIsNamed()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Muster"_qs, u"W"_qs, 2013, [](Db &db) { db.f("Vorname").SetAsString(u"Eva"_qs); });
    d.tb->Edit();
    d.f("Jahrgang").SetAsInteger(2031);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    // The edit stays open after the refusal, so the same buffer can be corrected below.
    QCOMPARE(d.tb->GetState(), db::DataSet::EditState);
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(sui.last(u"task"_qs)->content,
             u"Der Jahrgang 2031 liegt nach dem Wettkampfjahr 2025.\n"
             "Bitte korrigieren Sie das Feld 'Jahrgang'."_qs);
    // The refused 2031 never reached the file; the stored birth year is still the earlier 2013.
    QCOMPARE(d.conn.scalar(u"SELECT Jahrgang FROM wettkampfdaten"_qs).toInt(), 2013);
    // The birth year of the competition year itself is age 0, not a refusal.
    d.f("Jahrgang").SetAsInteger(2025);
    d.tb->Post();
    QCOMPARE(d.f("Alter").AsInteger(), 0);
}

// A typed start number that already exists is refused with an error dialog naming the field; after
// a change the insert saves.
void TestDataRowRules::duplicateStartNumber()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Erste"_qs, u"W"_qs, 2012);
    d.tb->Insert();
    d.f("Name").SetAsString(u"Zweite"_qs);
    // The first row got start number 1 automatically, so typing 1 collides with it.
    d.f("Startnummer").SetAsInteger(1);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(d.rows(), 1);
    const testsupport::UiCall *c = sui.last(u"task"_qs);
    QVERIFY(c);
    QCOMPARE(c->content, u"Datenbankfehler: Doppelter Eintrag im Feld \"Startnummer\"!\n"
                         "Ein Datensatz mit diesem Eintrag ist bereits vorhanden.\n"
                         "Bitte ändern Sie die Daten und speichern Sie erneut."_qs);
    QCOMPARE(c->icon, ui::Icon::Error);
    QCOMPARE(c->commonButtons, int(ui::ButtonOk));
    QCOMPARE(d.tb->GetState(), db::DataSet::InsertState);
    d.f("Startnummer").SetAsInteger(2);
    d.tb->Post();
    QCOMPARE(d.rows(), 2);
}

// A save against a locked file asks Yes/No; with Yes, the release in beforeAnswer lets the retry
// succeed and the table ends in browse state on the saved row.
void TestDataRowRules::lockedDatabaseRetry()
{
    ActingUi sui;
    Db d;
    db::Connection other;
    d.lockByOtherProgram(other);
    bool released = false;
    // The flag makes the other connection commit only once, even if the question were shown again.
    sui.beforeAnswer = [&] {
        if (!released) {
            other.exec(u"COMMIT"_qs);
            released = true;
        }
    };
    sui.answer(int(ui::ResultYes));
    d.tb->Insert();
    d.f("Name").SetAsString(u"Muster"_qs);
    d.tb->Post(); // the retry after the release saves the row
    QVERIFY(released);
    const testsupport::UiCall *c = sui.last(u"task"_qs);
    QVERIFY(c);
    QCOMPARE(c->content, u"Datenbankfehler:\nDie Tabelle ist zur Zeit gesperrt. "
                         "Möchten Sie es erneut versuchen."_qs);
    QCOMPARE(c->icon, ui::Icon::Warning);
    QCOMPARE(c->commonButtons, int(ui::ButtonYes | ui::ButtonNo));
    // Two rows: the other program's committed row plus this one.
    QCOMPARE(d.rows(), 2);
    QCOMPARE(d.tb->GetState(), db::DataSet::Browse);
    QCOMPARE(d.f("Name").AsString(), u"Muster"_qs);
}

// Answering No ends the save with db::Abort but keeps the insert open; after the other program
// rolls back, a plain Post saves the same row.
void TestDataRowRules::lockedDatabaseNo()
{
    testsupport::ScriptedUi sui;
    Db d;
    db::Connection other;
    d.lockByOtherProgram(other);
    sui.answer(int(ui::ResultNo));
    d.tb->Insert();
    d.f("Name").SetAsString(u"Muster"_qs);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(d.tb->GetState(), db::DataSet::InsertState);
    other.exec(u"ROLLBACK"_qs);
    // The rollback discarded the other program's row, so the file is empty before the second Post.
    QCOMPARE(d.rows(), 0);
    d.tb->Post(); // nothing was lost: the row is still there to save
    QCOMPARE(d.rows(), 1);
}

// Delete meets a write lock held by an uncommitted update; one Yes/No question, then the retry
// after the commit deletes the row.
void TestDataRowRules::lockedDatabaseDeleteRetry()
{
    ActingUi sui;
    Db d;
    d.add(u"Weg"_qs, u"M"_qs, 2000);
    db::Connection other;
    other.open(d.file());
    other.exec(u"BEGIN IMMEDIATE"_qs);
    other.exec(u"UPDATE wettkampfdaten SET Riege='R1'"_qs);
    sui.beforeAnswer = [&] { other.exec(u"COMMIT"_qs); };
    sui.answer(int(ui::ResultYes));
    d.tb->Delete();
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(sui.last(u"task"_qs)->commonButtons, int(ui::ButtonYes | ui::ButtonNo));
    QCOMPARE(d.rows(), 0);
}

// While a RefusalSink is alive, refused saves show no dialog and are recorded instead; once it
// goes out of scope, dialogs return.
void TestDataRowRules::sinkRecordsRefusedRows()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Erste"_qs, u"W"_qs, 2012);
    {
        // Scoped to the block so the behaviour after its destruction can be checked below.
        RefusalSink sink(*d.tb);
        // A duplicate start number and a negative age: no dialog, the save ends quietly.
        d.tb->Insert();
        d.f("Name").SetAsString(u"Zweite"_qs);
        d.f("Vorname").SetAsString(u"Anna"_qs);
        d.f("Startnummer").SetAsInteger(1);
        QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
        // Cancel leaves insert state so First and Edit can move to the existing row.
        d.tb->Cancel();
        d.tb->First();
        d.tb->Edit();
        d.f("Jahrgang").SetAsInteger(2031);
        QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
        d.tb->Cancel();
        QVERIFY(sui.calls.isEmpty());
        // Recorded in the order of the refusals: first the duplicate start number, then the birth
        // year.
        QCOMPARE(sink.rows().size(), 2);
        const RefusedRow &dup = sink.rows().at(0);
        // The typed start number of the refused insert, not a fresh one.
        QCOMPARE(dup.startnummer, 1);
        // Recorded as "Name, Vorname" when both are set, and as the name alone when there is no
        // first name.
        QCOMPARE(dup.name, u"Zweite, Anna"_qs);
        QCOMPARE(dup.field, u"Startnummer"_qs);
        QVERIFY(dup.message.startsWith(
            u"Datenbankfehler: Doppelter Eintrag im Feld \"Startnummer\"!"_qs));
        const RefusedRow &age = sink.rows().at(1);
        QCOMPARE(age.startnummer, 1);
        QCOMPARE(age.name, u"Erste"_qs);
        QCOMPARE(age.field, u"Jahrgang"_qs);
        QVERIFY(age.message.startsWith(u"Der Jahrgang 2031 liegt nach dem Wettkampfjahr 2025."_qs));
    }
    // Outside the sink a single row gets its dialog again.
    d.tb->Edit();
    d.f("Jahrgang").SetAsInteger(2031);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
}

// A lock is not a per-row refusal: with a sink active the save throws db::Error with the lock
// code, asks nothing and records nothing.
void TestDataRowRules::sinkPassesLocksOn()
{
    testsupport::ScriptedUi sui;
    Db d;
    db::Connection other;
    d.lockByOtherProgram(other);
    RefusalSink sink(*d.tb);
    d.tb->Insert();
    d.f("Name").SetAsString(u"Muster"_qs);
    // No question per row and no refused row: the lock ends the job as a whole.
    try {
        d.tb->Post();
        QFAIL("the save went through a lock");
    } catch (const db::Error &e) {
        QCOMPARE(e.engineCode(), int(db::TableLocked));
    }
    QVERIFY(sui.calls.isEmpty());
    QVERIFY(sink.isEmpty());
    d.tb->Cancel();
    other.exec(u"ROLLBACK"_qs);
}

// An error thrown while the save rule runs is handled like an engine refusal: recorded by a sink,
// otherwise shown as a dialog with its own text.
void TestDataRowRules::sinkTakesRefusalsOfTheSaveRule()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Erste"_qs, u"M"_qs, 2012);
    // A refusal raised by the save rule itself goes the way of the engine's refusals.
    attachRowRules(*d.tb, []() -> CompetitionFacts {
        throw db::Error::inField(u"Jahrgang"_qs, u"Ungültiger Wert für das Feld 'Jahrgang'."_qs);
    });
    {
        RefusalSink sink(*d.tb);
        // Edit and Post without any change still run the save rule, which is enough to trigger the
        // refusal.
        d.tb->Edit();
        QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
        d.tb->Cancel();
        QCOMPARE(sink.rows().size(), 1);
        QCOMPARE(sink.rows().at(0).field, u"Jahrgang"_qs);
        QVERIFY(sui.calls.isEmpty());
    }
    d.tb->Edit();
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(sui.last(u"task"_qs)->content, u"Ungültiger Wert für das Feld 'Jahrgang'."_qs);
    d.tb->Cancel();
}

// Formats refused rows as HTML lines joined by "<br>", limited to 20 rows plus a closing line that
// counts the rest.
void TestDataRowRules::refusalLinesAreLimited()
{
    QList<RefusedRow> rows;
    for (int i = 1; i <= 23; ++i)
        rows.append(
            {i, u"N%1 <x>"_qs.arg(i), u"Name"_qs, u"Feld 'Name' muss einen Wert haben."_qs});
    // Start number 0 is left out of the line, which then starts with the name alone.
    rows[0].startnummer = 0;
    // This row's field differs from the field named in its message, and the line shows it as a
    // quoted prefix; the first row, with field Name, gets none.
    rows[1].field = u"Jahrgang"_qs;
    const QString lines = refusalLines(rows, 20);
    const QStringList l = lines.split(u"<br>"_qs);
    // 23 rows with a limit of 20 give 20 row lines plus one summary line, 21 pieces in all.
    QCOMPARE(l.size(), 21);
    // The name is HTML-escaped, so "<x>" shows as text and cannot act as markup.
    QCOMPARE(l.at(0), u"<b>N1 &lt;x&gt;</b>: Feld 'Name' muss einen Wert haben."_qs);
    QCOMPARE(
        l.at(1),
        u"<b>Startnummer 2 – N2 &lt;x&gt;</b>: Feld &quot;Jahrgang&quot;: Feld 'Name' muss einen Wert haben."_qs);
    // 23 - 20 = 3 rows left out, counted on the last line.
    QCOMPARE(l.at(20), u"… und 3 weitere Datensätze"_qs);
}

// Deleting in an empty table aborts quietly, with no dialog.
void TestDataRowRules::deleteInEmptyTable()
{
    testsupport::ScriptedUi sui;
    Db d;
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Delete());
    QVERIFY(sui.calls.isEmpty());
}

// Close saves a pending edit or insert instead of discarding it, and the save rule runs on that
// save.
void TestDataRowRules::closePostsPendingEdit()
{
    Db d;
    d.add(u"Offen"_qs, u"M"_qs, 2000);
    d.tb->Edit();
    d.f("Verein").SetAsString(u"LG Süd"_qs);
    d.tb->Close();
    QCOMPARE(d.conn.scalar(u"SELECT Verein FROM wettkampfdaten"_qs).toString(), u"LG Süd"_qs);
    // A pending insert is saved as well, with the save rule applied.
    d.tb->Open();
    d.tb->Insert();
    d.f("Name").SetAsString(u"Neu"_qs);
    // The pending insert had only a name, so the stored age group "M0" proves the rule ran during
    // Close.
    d.tb->Close();
    QCOMPARE(
        d.conn.scalar(u"SELECT Altersgruppe FROM wettkampfdaten WHERE Name='Neu'"_qs).toString(),
        u"M0"_qs);
}

// An insert with nothing typed is dropped on Close without a dialog; a refused pending row shows
// its error, but the table closes all the same.
void TestDataRowRules::closeWithUntouchedOrRefusedRow()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.tb->Insert(); // opened, nothing typed
    d.tb->Close();
    QVERIFY(!d.tb->Active());
    QCOMPARE(d.rows(), 0);
    QVERIFY(sui.calls.isEmpty());

    d.tb->Open();
    d.tb->Insert();
    d.f("Name").SetAsString(u"Zukunft"_qs);
    d.f("Jahrgang").SetAsInteger(2030);
    d.tb->Close(); // the refusal is shown, the table closes all the same
    QVERIFY(!d.tb->Active());
    // Nothing was written: the refused row is lost with the close.
    QCOMPARE(d.rows(), 0);
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(sui.last(u"task"_qs)->icon, ui::Icon::Error);
}

// The row is deleted beneath the table through its own connection; Edit then finds it gone, warns,
// and re-reads the data.
void TestDataRowRules::changedByOtherUser()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Weg"_qs, u"M"_qs, 2000);
    d.conn.exec(u"DELETE FROM wettkampfdaten"_qs); // as another program would
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Edit());
    const testsupport::UiCall *c = sui.last(u"task"_qs);
    QVERIFY(c);
    QCOMPARE(c->content, u"Der Datensatz wurde von einem anderen Benutzer geändert. "
                         "Die Daten werden jetzt aktualisiert."_qs);
    QCOMPARE(c->icon, ui::Icon::Warning);
    // After the re-read the table no longer holds the deleted row.
    QCOMPARE(d.tb->RecordCount(), 0); // re-read
}

// Another program saves the same row while an edit is pending; Post refuses, drops the local
// change and shows the stored values; a new edit then saves.
void TestDataRowRules::savedByOtherUserMeanwhile()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Meier"_qs, u"M"_qs, 2010);
    d.tb->Edit();
    d.f("Vorname").SetAsString(u"Hans"_qs);
    db::Connection other;
    other.open(d.file());
    // No transaction is held, so this commits at once and changes the row under the pending edit.
    other.exec(u"UPDATE wettkampfdaten SET Riege = 'R2', Vorname = 'Karl'"_qs);
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    const testsupport::UiCall *c = sui.last(u"task"_qs);
    QVERIFY(c);
    QCOMPARE(c->content, u"Der Datensatz wurde von einem anderen Benutzer geändert. "
                         "Die Daten werden jetzt aktualisiert."_qs);
    QCOMPARE(c->icon, ui::Icon::Warning);
    // The other user's save stands and is shown.
    QCOMPARE(d.tb->GetState(), db::DataSet::Browse);
    QCOMPARE(d.f("Riege").AsString(), u"R2"_qs);
    QCOMPARE(d.f("Vorname").AsString(), u"Karl"_qs);
    QCOMPARE(other.scalar(u"SELECT Vorname FROM wettkampfdaten"_qs).toString(), u"Karl"_qs);
    // Edited again from what is stored, the row saves.
    d.tb->Edit();
    d.f("Vorname").SetAsString(u"Hans"_qs);
    d.tb->Post();
    QCOMPARE(other.scalar(u"SELECT Vorname || Riege FROM wettkampfdaten"_qs).toString(),
             u"HansR2"_qs);
}

// Each Yes waits the busy timeout before trying again; three Yes answers and a final No give four
// questions, and the edit stays open.
void TestDataRowRules::lockQuestionWaitsBeforeRetry()
{
    testsupport::ScriptedUi sui;
    Db d;
    d.add(u"Meier"_qs, u"M"_qs, 2010);
    db::Connection other;
    d.lockByOtherProgram(other);
    // Within a transaction that reads already, SQLite refuses the write at once: each "Ja"
    // waits the busy timeout before the next try instead of asking again at once.
    db::Transaction tr(d.conn);
    // Three retries, then No ends the save with db::Abort.
    sui.answers({int(ui::ResultYes), int(ui::ResultYes), int(ui::ResultYes), int(ui::ResultNo)});
    d.tb->Edit();
    d.f("Vorname").SetAsString(u"Hans"_qs);
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(db::Abort, d.tb->Post());
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 4);
    // Three waits of 200 ms give at least 600 ms; 30 ms of slack allows for timer granularity.
    QVERIFY2(timer.elapsed() >= 3 * 200 - 30, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(d.tb->GetState(), db::DataSet::EditState);
}

// A plain reader on another connection blocks the write; one question, the release before the
// answer, and the retry saves the edited first name.
void TestDataRowRules::readerAtSaveKeepsTheEdit()
{
    ActingUi sui;
    Db d;
    d.add(u"Meier"_qs, u"M"_qs, 2010);
    db::Connection reader;
    reader.open(d.file());
    // BEGIN followed by a SELECT keeps a read transaction open on the other connection until its
    // COMMIT.
    reader.exec(u"BEGIN; SELECT count(*) FROM wettkampfdaten;"_qs);
    // The save cannot write the file while the other program reads; the edit survives the
    // question and is saved by the retry.
    sui.beforeAnswer = [&] { reader.exec(u"COMMIT"_qs); };
    sui.answer(int(ui::ResultYes));
    d.tb->Edit();
    d.f("Vorname").SetAsString(u"Hans"_qs);
    d.tb->Post();
    QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
    QCOMPARE(d.tb->GetState(), db::DataSet::Browse);
    QCOMPARE(reader.scalar(u"SELECT Vorname FROM wettkampfdaten"_qs).toString(), u"Hans"_qs);
}

// A points filter treats a null total as 0: the 0..0 range matches both A (0) and C (no points),
// and an empty filter text turns filtering off.
void TestDataRowRules::filterPointsZero()
{
    Db d;
    d.add(u"A"_qs, u"M"_qs, 2010, [](Db &x) { x.f("SUMPunkte").SetAsInteger(0); });
    d.add(u"B"_qs, u"M"_qs, 2010, [](Db &x) { x.f("SUMPunkte").SetAsInteger(120); });
    d.add(u"C"_qs, u"W"_qs, 2010);
    // A, with points 0, and C, whose points are null, both match this range.
    applyFilter(*d.tb, u"(SUMPunkte>=0) AND (SUMPunkte<=0)"_qs);
    QCOMPARE(d.tb->RecordCount(), 2);
    QVERIFY(d.tb->Filtered());
    // After filtering, the cursor sits on the first record.
    QCOMPARE(d.tb->RecNo(), 1);
    applyFilter(*d.tb, u"(SUMPunkte>=100) AND (SUMPunkte<=200)"_qs);
    QCOMPARE(d.tb->RecordCount(), 1);
    QCOMPARE(d.f("Name").AsString(), u"B"_qs);
    // An empty string clears the filter rather than applying an empty condition.
    applyFilter(*d.tb, QString());
    QVERIFY(!d.tb->Filtered());
    QCOMPARE(d.tb->RecordCount(), 3);
    // The table's controls are enabled again after filtering.
    QVERIFY(!d.tb->ControlsDisabled());
}

// Whatever the filter before and after, applying a filter re-reads the file, so rows written by
// another program appear; girls are C and Fremd, so 2, and all rows are 3.
void TestDataRowRules::filterReadsRowsWrittenElsewhere_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("expected");
    const QString girls = u"Geschlecht='W'"_qs, boys = u"Geschlecht='M'"_qs;
    // Even with no filter before and after, the call re-reads rather than keeping the old rows.
    QTest::newRow("off, off again") << QString() << QString() << 3;
    QTest::newRow("off, on") << QString() << girls << 2;
    QTest::newRow("on, another") << boys << girls << 2;
    // The same filter text again still re-reads.
    QTest::newRow("on, the same") << girls << girls << 2;
    QTest::newRow("on, off") << girls << QString() << 3;
}

void TestDataRowRules::filterReadsRowsWrittenElsewhere()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, expected);
    Db d;
    d.add(u"A"_qs, u"M"_qs, 2010);
    d.add(u"C"_qs, u"W"_qs, 2010);
    applyFilter(*d.tb, before);
    // Another program adds a girl and renames the first one.
    db::Connection other;
    other.open(d.file());
    other.exec(u"INSERT INTO wettkampfdaten (Name, Geschlecht) VALUES ('Fremd', 'W')"_qs);
    other.exec(u"UPDATE wettkampfdaten SET Vorname = 'Neu' WHERE Name = 'C'"_qs);
    applyFilter(*d.tb, after);
    QCOMPARE(d.tb->RecordCount(), expected);
    // Fremd and C are girls, so both can be found under every filter in the data.
    QVERIFY(d.tb->Locate(u"Name"_qs, u"Fremd"_qs));
    QVERIFY(d.tb->Locate(u"Name"_qs, u"C"_qs));
    // Locate left the cursor on C, whose first name was changed by the other program.
    QCOMPARE(d.f("Vorname").AsString(), u"Neu"_qs);
}

// A filter with an unknown column throws db::Error, re-enables the controls and keeps the earlier
// rows.
void TestDataRowRules::filterErrorKeepsTableUsable()
{
    Db d;
    d.add(u"A"_qs, u"M"_qs, 2010);
    QVERIFY_THROWS_EXCEPTION(db::Error, applyFilter(*d.tb, u"NoSuchColumn=1"_qs));
    QVERIFY(!d.tb->ControlsDisabled());
    QCOMPARE(d.tb->RecordCount(), 1);
}

// Distinct lists skip empty values, replace the list's old content and close the query; they
// ignore the table's filter.
void TestDataRowRules::distinctLists()
{
    Db d;
    const QStringList clubs{u"Berg"_qs,    u"Ärzte"_qs, u"Adler"_qs, u"TV Nord"_qs,
                            u"tv Nord"_qs, QString(),   u"Berg"_qs};
    // Birth years count down from 2010 to 2004 for the seven rows; the extra row below has none.
    int year = 2010;
    for (const QString &club : clubs)
        d.add(u"X"_qs, u"M"_qs, year--, [&](Db &x) { x.f("Verein").SetAsString(club); });
    // No club and no birth year: neither shows up in the lists, but its age group "W0" does.
    d.add(u"Ohne"_qs, u"W"_qs, 0);
    db::Query qy(&d.conn);
    QStringList list{u"alt"_qs};
    fillDistinctList(qy, u"Verein"_qs, list);
    // Seven clubs minus one empty and one repeated "Berg" leave five; "TV Nord" and "tv Nord"
    // count as two.
    QCOMPARE(list.size(), 5);
    // Sorted with "Ärzte" between "Adler" and "Berg".
    QCOMPARE(list.mid(0, 3), (QStringList{u"Adler"_qs, u"Ärzte"_qs, u"Berg"_qs}));
    QVERIFY(list.contains(u"TV Nord"_qs));
    QVERIFY(list.contains(u"tv Nord"_qs));
    QVERIFY(!list.contains(QString()));
    QVERIFY(!qy.Active());

    // The null birth year of the extra row is left out, and the years come in ascending order.
    fillDistinctList(qy, u"Jahrgang"_qs, list);
    QCOMPARE(list, (QStringList{u"2004"_qs, u"2005"_qs, u"2006"_qs, u"2007"_qs, u"2008"_qs,
                                u"2009"_qs, u"2010"_qs}));
    fillDistinctList(qy, u"Altersgruppe"_qs, list);
    QVERIFY(list.contains(u"W0"_qs));
    // 2025 - 2010 = 15 for the first row, a boy.
    QVERIFY(list.contains(u"M15"_qs));

    // The lists ignore the participant filter.
    applyFilter(*d.tb, u"Verein='Berg'"_qs);
    fillDistinctList(qy, u"Verein"_qs, list);
    // Still five clubs although the table shows only Berg rows.
    QCOMPARE(list.size(), 5);
}

// Count helpers over four rows: A (M, age 12, Weit), B (M, 13), C (W, 12, Weit), and a relay row
// O'Brien (M, 12) with its own class.
void TestDataRowRules::counts()
{
    Db d;
    d.add(u"A"_qs, u"M"_qs, 2013, [](Db &x) { x.f("DWeit_M").SetAsBoolean(true); });
    d.add(u"B"_qs, u"M"_qs, 2012);
    d.add(u"C"_qs, u"W"_qs, 2013, [](Db &x) { x.f("DWeit_M").SetAsBoolean(true); });
    d.add(u"O'Brien"_qs, u"M"_qs, 2013, [](Db &x) {
        x.f("MStaffel").SetAsBoolean(true);
        x.f("Wettkampfklasse").SetAsString(u"Staffel O'Brien"_qs);
    });
    db::Query qy(&d.conn);
    // A and B; the relay row, also M and aged 12, is not counted here.
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlAlter(u"M"_qs, 12, 13)), 2);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlAlter(u"M"_qs, 13, 13)), 1);
    QCOMPARE(runCount(qy, sqlAnzahlStaffeln()), 1);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlWK(u"<alle>"_qs)), 4);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlWK(QString())), 4);
    // A and B fall into this class; the relay row has a typed class of its own.
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlWK(u"männl. Jugend U14"_qs)), 2);
    // The quote in the class name is escaped in the statement, so the count works.
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlWK(u"Staffel O'Brien"_qs)), 1);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlAG(u"W12"_qs)), 1);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlAG(u"<ALLE>"_qs)), 4);
    // Counts the rows with DWeit_M set, A and C, whatever their sex.
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlDisziplin(u"Weit"_qs)), 2);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlDisziplin(QString())), 4);
    QCOMPARE(runCount(qy, sqlTeilnehmerzahlDisziplin(u"<Alle>"_qs)), 4);
    // Errors reach the caller, the query is closed.
    QVERIFY_THROWS_EXCEPTION(db::Error, runCount(qy, sqlTeilnehmerzahlDisziplin(u"Gibtsnicht"_qs)));
    // The query is closed after the error as well as after success.
    QVERIFY(!qy.Active());
}

PISTO_TEST_MAIN(TestDataRowRules)
#include "test_datarowrules.moc"
