#include "support/HostileSchema.h"

#include "support/CompetitionGenerator.h"
#include "storage/Wettkampfdaten.h"
#include "platform/db/Connection.h"
#include "platform/os/Resources.h"

#include <QFile>
#include <QtTest>

namespace testsupport::HostileSchema {

void addRows()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("named");
    const QString participants = QStringLiteral(
        "UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') WHERE name = 'wettkampfdaten'");
    QTest::newRow("default expression")
        << ""
        << participants.arg(
               QStringLiteral("\"Vorname\" VARCHAR(40)"),
               QStringLiteral("\"Vorname\" VARCHAR(40) DEFAULT (hex(zeroblob(400000000)))"))
        << "Vorname";
    QTest::newRow("index on an unknown function")
        << "CREATE INDEX boese ON wettkampfdaten (lower(Name))"
        << "UPDATE sqlite_master SET sql = replace(sql, 'lower', 'evil_fn') WHERE name = 'boese'"
        << "boese";
    QTest::newRow("rule of a column")
        << ""
        << participants.arg(
               QStringLiteral("\"Name\" VARCHAR(40) NOT NULL"),
               QStringLiteral("\"Name\" VARCHAR(40) NOT NULL CHECK (\"Name\" = ''nie'')"))
        << "Name";
    QTest::newRow("rule of the table")
        << ""
        << "UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', CHECK (length(Name) < 0))' WHERE name = 'wettkampfdaten'"
        << "CHECK";
    QTest::newRow("partial index")
        << "CREATE INDEX gross ON wettkampfdaten (Name) WHERE length(zeroblob(1000)) > 0"
        << ""
        << "gross";
    QTest::newRow("sort order") << ""
                                << participants.arg(
                                       QStringLiteral("\"Verein\" VARCHAR(60)"),
                                       QStringLiteral("\"Verein\" VARCHAR(60) COLLATE NOCASE"))
                                << "Verein";
    QTest::newRow("reference")
        << ""
        << participants.arg(QStringLiteral("\"Riege\" VARCHAR(8)"),
                            QStringLiteral("\"Riege\" VARCHAR(8) REFERENCES Riegen(Name)"))
        << "Riege";
    QTest::newRow("unique index under the program's name")
        << "DELETE FROM wettkampfdaten WHERE rowid NOT IN (SELECT min(rowid) FROM wettkampfdaten GROUP BY Name, Vorname); "
           "DROP INDEX ixName; CREATE UNIQUE INDEX ixName ON wettkampfdaten (Name COLLATE DE, Vorname COLLATE DE)"
        << ""
        << "ixName";
    QTest::newRow("foreign index of the settings") << "CREATE INDEX fremd ON Einstellungen (VS)"
                                                   << ""
                                                   << "fremd";
    QTest::newRow("default of a setting")
        << ""
        << "UPDATE sqlite_master SET sql = replace(sql, 'VS VARCHAR(250)', 'VS VARCHAR(250) DEFAULT (zeroblob(1000))') WHERE name = 'Einstellungen'"
        << "VS";
    QTest::newRow("foreign index of the table versions")
        << "CREATE INDEX ixBeschreibung ON Tabelleninfo (Description)"
        << ""
        << "ixBeschreibung";
    QTest::newRow("rule of the text modules")
        << "CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY AUTOINCREMENT, SammlungID INTEGER CHECK (SammlungID < 0), "
           "GruppeID INTEGER, Nummer INTEGER, M BOOLEAN NOT NULL DEFAULT 0, Fachbereich VARCHAR(100), KZ VARCHAR(40), "
           "Text TEXT, Format VARCHAR(8), Wertung INTEGER, \"Pos\" INTEGER, Titel VARCHAR(200))"
        << ""
        << "SammlungID";
    QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE suche USING fts4(Name)"
                                   << ""
                                   << "suche";
}

void createSettingsTable(db::Connection &c)
{
    QFile f(os::findResource(QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    c.exec(QString::fromUtf8(f.readAll()));
}

void change(const QString &file, const QString &sql, const QString &edit)
{
    db::Connection c;
    c.open(file);
    if (!sql.isEmpty())
        c.exec(sql);
    if (!edit.isEmpty())
        c.exec(QStringLiteral("PRAGMA writable_schema = 1; ") + edit
               + QStringLiteral("; PRAGMA writable_schema = 0"));
}

QString write(const QString &folder, const QString &sql, const QString &edit, int participants)
{
    GenerateCompetition(folder, participants);
    const QString file = folder + QLatin1Char('/') + WettkampfdatenFile;
    {
        db::Connection c;
        c.open(file);
        createSettingsTable(c);
    }
    change(file, sql, edit);
    return file;
}

} // namespace testsupport::HostileSchema
