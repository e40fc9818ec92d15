// Importing PISTO_BENCH_N participants (10,000 unless set) into an empty competition, from an exchange file of the
// program family and from a semicolon text file, each beside the same rows written with one
// prepared raw INSERT in one transaction in the same run.

#include "competition/vlWettkampf.h"
#include "exchange/DataImportText.h"
#include "exchange/VLKDatenaustausch.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::msSince;
using Clock = benchsupport::BenchClock;
// Both the generated people and the row check in compare use this one count, so the files and the
// check always agree.
const int Participants = benchsupport::participantCount();
// The ages come from this year: Alter is Year - jahrgang.
constexpr int Year = 2024;

struct Person {
    QString name, vorname, geschlecht, verein;
    int jahrgang;
    QDate geburtstag;
};

// For i = 13: jahrgang is 2024 - 8 - 3 = 2013, sex "W" because 13 is odd, club "TV Süd 13",
// birthday 2013-02-14. Birth years run from 2008 to 2016, and the day is at most 28, so every date
// is valid.
std::vector<Person> people()
{
    std::vector<Person> out;
    for (int i = 0; i < Participants; ++i) {
        const int jahrgang = Year - 8 - i % 10;
        out.push_back({QStringLiteral("Müller%1").arg(i), QStringLiteral("Jörg%1").arg(i % 97),
                       i % 2 ? QStringLiteral("W") : QStringLiteral("M"),
                       QStringLiteral("TV Süd %1").arg(i % 40), jahrgang,
                       QDate(jahrgang, 1 + i % 12, 1 + i % 28)});
    }
    return out;
}

// Builds a separate SQLite file with an empty Einstellungen table and one Schueler row per person.
// Every row gets the same address fields, and the birth date is ISO text. The club and the birth
// year are not written.
QString exchangeFile(const QTemporaryDir &dir, const std::vector<Person> &ps)
{
    const QString path = dir.filePath(QStringLiteral("schule.vlkdat"));
    db::Connection c;
    c.open(path);
    c.exec(QStringLiteral(
        "CREATE TABLE Einstellungen (Kategorie TEXT, Name TEXT, VS TEXT, VDT REAL, VTXT TEXT);"
        "CREATE TABLE Schueler (Name TEXT, Vorname TEXT, Geschlecht TEXT, Strasse TEXT, PLZ TEXT, "
        "Ort TEXT, Telefon TEXT, EMail TEXT, Geburtsdatum TEXT)"));
    // One transaction around all the inserts, so the file is committed once and not once per row.
    db::Transaction t(c);
    db::Statement st(
        c,
        QStringLiteral("INSERT INTO Schueler VALUES (?, ?, ?, 'Seestraße 1', '12345', 'Seeheim', "
                       "'0123 4567', 'a@b.de', ?)"));
    for (const Person &p : ps) {
        st.bind(1, p.name);
        st.bind(2, p.vorname);
        st.bind(3, p.geschlecht);
        st.bind(4, p.geburtstag.toString(Qt::ISODate));
        st.execute();
    }
    t.commit();
    return path;
}

// Writes one CRLF-ended UTF-8 line per person, with five empty fields at the end. For i = 13 the
// line is "Müller13";"Jörg13";W;2013;"TV Süd 13";;;;; — this file has no birth date.
QString textFile(const QTemporaryDir &dir, const std::vector<Person> &ps)
{
    const QString path = dir.filePath(QStringLiteral("teilnehmer.txt"));
    QString text;
    for (const Person &p : ps)
        text += QStringLiteral("\"%1\";\"%2\";%3;%4;\"%5\";;;;;\r\n")
                    .arg(p.name, p.vorname, p.geschlecht)
                    .arg(p.jahrgang)
                    .arg(p.verein);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// The same rows with one prepared INSERT in one transaction, the derived columns included.
double rawInsert(db::Connection &conn, const std::vector<Person> &ps, bool exchange)
{
    sqlite3 *h = conn.handle();
    // Each column list matches what its import fills. The exchange rows carry the address and the
    // birth date; the text rows carry the club instead.
    const char *sql =
        exchange
            ? "INSERT INTO wettkampfdaten (Name, Vorname, Geschlecht, Jahrgang, Geburtsdatum, Strasse, "
              "PLZ, Ort, Telefon, EMail, Wettkampfdatum, \"Alter\", Altersgruppe, Wettkampfklasse, "
              "MStaffel, TArt) VALUES (?, ?, ?, ?, ?, 'Seestraße 1', '12345', 'Seeheim', '0123 4567', "
              "'a@b.de', 45422, ?, ?, ?, 0, 0)"
            : "INSERT INTO wettkampfdaten (Name, Vorname, Geschlecht, Jahrgang, Verein, Wettkampfdatum, "
              "\"Alter\", Altersgruppe, Wettkampfklasse, MStaffel, TArt) VALUES (?, ?, ?, ?, ?, 45422, "
              "?, ?, ?, 0, 0)";
    const auto t0 = Clock::now();
    // BEGIN IMMEDIATE takes the write lock at the start. The timing includes the begin, the commit
    // and the UTF-8 conversions done in the loop.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    for (const Person &p : ps) {
        const QByteArray name = p.name.toUtf8(), vorname = p.vorname.toUtf8(),
                         sex = p.geschlecht.toUtf8(), verein = p.verein.toUtf8();
        // This is the sex followed by the age, for example "W11" for a girl born in 2013. It is
        // bound both as Altersgruppe and as Wettkampfklasse.
        const QByteArray ag = (p.geschlecht + QString::number(Year - p.jahrgang)).toUtf8();
        int i = 1;
        sqlite3_bind_text(st, i++, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, i++, vorname.constData(), int(vorname.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, i++, sex.constData(), int(sex.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, i++, p.jahrgang);
        // The birth date is bound as a number of days since 1899-12-30, so 1900-01-01 becomes 2.
        if (exchange)
            sqlite3_bind_double(st, i++, QDate(1899, 12, 30).daysTo(p.geburtstag));
        else
            sqlite3_bind_text(st, i++, verein.constData(), int(verein.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, i++, Year - p.jahrgang);
        sqlite3_bind_text(st, i++, ag.constData(), int(ag.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, i++, ag.constData(), int(ag.size()), SQLITE_TRANSIENT);
        // reset lets the one prepared statement be reused. The next person's bind calls replace
        // the previous values.
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return msSince(t0);
}

int rows(db::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

void empty()
{
    // The table object is refreshed after the raw DELETE, so the data module does not keep showing
    // the deleted rows.
    dmData->DataBase.exec(QStringLiteral("DELETE FROM wettkampfdaten"));
    dmData->tbDaten->Refresh();
}

// Times one import against the raw INSERT over several rounds; false when a round did not import
// every participant.
bool compare(const char *what, const std::function<void()> &import, const std::vector<Person> &ps,
             bool exchange)
{
    std::vector<double> ours, raw;
    for (int round = 0; round < 4; ++round) {
        // The table is emptied before the import and again before the raw insert, so both start
        // from an empty table.
        empty();
        const auto t0 = Clock::now();
        import();
        const double ms = msSince(t0);
        // Only the import is checked for a full row count; the raw insert is not checked.
        if (rows(dmData->DataBase) != Participants) {
            std::fprintf(stderr, "%s: %d rows instead of %d\n", what, rows(dmData->DataBase),
                         Participants);
            return false;
        }
        empty();
        const double rawMs = rawInsert(dmData->DataBase, ps, exchange);
        // Of the four rounds, round 0 is dropped, which leaves three samples for each median.
        if (round == 0)
            continue; // warms caches
        ours.push_back(ms);
        raw.push_back(rawMs);
    }
    const double m = median(ours), r = median(raw);
    std::printf(
        "%s, %d participants: median %.0f ms, max %.0f ms; raw prepared INSERT median %.0f ms; "
        "ratio %.2f (goal under %d ms and within 4x: %s)\n",
        what, Participants, m, *std::max_element(ours.begin(), ours.end()), r, m / r,
        benchsupport::scaled(1500),
        m < benchsupport::scaled(1500) && m <= 4 * r ? "met" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    InitializeCompetitionModel();
    bool ok = true;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Import")))
            return 1;
        Competition->ZuordnungWK = 4;
        QTemporaryDir dir;
        const std::vector<Person> ps = people();
        const QString exchange = exchangeFile(dir, ps);
        const QString text = textFile(dir, ps);
        // One import module serves all four rounds of the exchange import.
        TdmVLKDatenaustausch module;
        ok = compare(
                 "exchange file import", [&] { module.ImportAustauschdatei(exchange); }, ps, true)
             && ok;
        ok = compare(
                 "text file import",
                 [&] {
                     // The answers are queued again in every round, because each call of the text
                     // import asks for them afresh: first the confirmation, then the file path.
                     ui.answers({int(ui::ResultOk), text});
                     textimport::DBImportTeilnehmerTXT();
                 },
                 ps, false)
             && ok;
    }
    FinalizeCompetitionModel();
    // The exit status is 1 only when a round imported the wrong number of rows. Missed time goals
    // never fail the run.
    return ok ? 0 : 1;
}
