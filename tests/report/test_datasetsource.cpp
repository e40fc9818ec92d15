/*
 * Checks that a DataSetSource over an open query gives row count and fields by name, and that the
 * report engine, when it prints a group header and master data band from it, moves the query's own
 * cursor. The test builds a small SQLite table in a temporary directory, wraps the sorted query,
 * and reads the printed texts back in order.
 */
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/DataSetSource.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

using namespace report;

class TestDataSetSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The report walks the query's own cursor, so a provider reading the query's current row sees
    // the row being printed.
    void reportWalksTheQuery()
    {
        QTemporaryDir dir;
        db::Connection c;
        db::OpenOptions o;
        o.create = true;
        c.open(dir.filePath(QStringLiteral("t.db")), o);
        db::Query q(&c);
        q.setSQL(QStringLiteral("CREATE TABLE t (Name TEXT, Wettkampfklasse TEXT)"));
        q.ExecSQL();
        for (const char *r : {"A|M10", "B|M10", "C|W10"}) {
            const QStringList p = QString::fromLatin1(r).split(QLatin1Char('|'));
            q.setSQL(QStringLiteral("INSERT INTO t VALUES ('%1', '%2')").arg(p[0], p[1]));
            q.ExecSQL();
        }
        q.setSQL(QStringLiteral("SELECT * FROM t ORDER BY Name"));
        q.Open();
        DataSetSource src(&q);
        QCOMPARE(src.rowCount(), 3);
        // Field names match regardless of case: "name" finds the Name column, here in the third
        // row, C.
        QCOMPARE(src.field(2, QStringLiteral("name")).toString(), QStringLiteral("C"));
        // A field the query does not have gives an invalid variant rather than an error.
        QVERIFY(!src.field(0, QStringLiteral("Platz")).isValid());

        Document d = Document::createDefault();
        Band g;
        g.kind = BandKind::GroupHeader;
        g.name = QStringLiteral("HeaderWettkampfklasse");
        // The group header prints again each time the value of the Wettkampfklasse field changes
        // between rows.
        g.condition = QStringLiteral("Wettkampfklasse");
        Item gi;
        gi.name = QStringLiteral("K");
        gi.width = 50;
        gi.height = 5;
        gi.field = QStringLiteral("Wettkampfklasse");
        g.items.push_back(gi);
        d.pages[0].bands.push_back(g);
        Band m;
        m.kind = BandKind::MasterData;
        m.name = QStringLiteral("Teilnehmer");
        Item mi;
        mi.name = QStringLiteral("N");
        mi.width = 50;
        mi.height = 5;
        mi.text = QStringLiteral("[Teilnehmer.Name]");
        m.items.push_back(mi);
        d.pages[0].bands.push_back(m);
        // The provider reads the query directly, not the source, so it only gives the right name
        // if printing a row moved the query's cursor to it.
        const ValueProvider provider = [&q](const QString &name) -> std::optional<QString> {
            if (name == QLatin1String("Teilnehmer.Name"))
                return q.FieldByName(QStringLiteral("Name")).AsString();
            return std::nullopt;
        };
        const PreparedReport r = Engine::prepare(d, &src, provider);
        QStringList texts;
        for (const auto &it : r.pages[0].items)
            texts << it.text;
        // Sorted by Name the rows are A, B, C with classes M10, M10, W10, so the header prints
        // before A and again before C.
        QCOMPARE(texts, (QStringList{"M10", "A", "B", "W10", "C"}));
    }
};

PISTO_TEST_MAIN(TestDataSetSource)
#include "test_datasetsource.moc"
