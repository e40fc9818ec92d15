// The generic row: the current row of a query, values put together in code and the row a
// report source is printing all read alike (names without case, select order, NULL rules).

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Row.h"
#include "platform/report/DataSetSource.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace db;

// Each test reads the same two rows through three different row classes and expects identical
// answers from all of them.
class TestDbRow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Connection m_conn;
    // Opened once in initTestCase and shared by every test; rows() moves its cursor, so any row
    // built over it reads whatever record the cursor is on.
    Query m_qy;

    // The same two rows as a query, as value rows and as a report source.
    const QStringList m_names{QStringLiteral("Name"),    QStringLiteral("Weite"),
                              QStringLiteral("Zeit"),    QStringLiteral("Geburtsdatum"),
                              QStringLiteral("DWeit_M"), QStringLiteral("Jahrgang")};
    // The Zeit value is 0.5 × 27.25 = 13.625 seconds, written as a fraction of a day. The second
    // row is NULL everywhere except DWeit_M, which holds false rather than NULL.
    QList<QVariantList> values() const
    {
        return {{QStringLiteral("Kunz"), 4.5, 0.5 / 86400.0 * 27.25, QDate(2012, 6, 3), true, 2012},
                {QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant()}};
    }

    // Each kind of row over row r.
    std::vector<std::unique_ptr<Row>> rows(int r, report::TableSource &source)
    {
        std::vector<std::unique_ptr<Row>> result;
        // First and then r calls to Next land on record r. Because of the query's descending order
        // on Jahrgang, that record matches values().at(r).
        m_qy.First();
        for (int i = 0; i < r; ++i)
            m_qy.Next();
        result.push_back(std::make_unique<DataSetRow>(m_qy));
        result.push_back(std::make_unique<ValueRow>(m_names, values().at(r)));
        // The source must be moved to row r before its SourceRow is built, just as the query
        // cursor is moved above.
        source.setCurrentRow(r);
        result.push_back(std::make_unique<report::SourceRow>(source));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_conn.open(m_dir.filePath(QStringLiteral("t.dat")));
        m_conn.createTable(QStringLiteral("t"),
                           {{QStringLiteral("Name"), FieldType::String, 40},
                            {QStringLiteral("Weite"), FieldType::Float},
                            {QStringLiteral("Zeit"), FieldType::Time},
                            {QStringLiteral("Geburtsdatum"), FieldType::Date},
                            {QStringLiteral("DWeit_M"), FieldType::Boolean},
                            {QStringLiteral("Jahrgang"), FieldType::Word}},
                           {}, {QStringLiteral("t"), 1031, 1, 0, true});
        for (const QVariantList &v : values()) {
            Query ins(&m_conn);
            ins.setSQL(QStringLiteral("INSERT INTO t VALUES (:n, :w, :z, :g, :m, :j)"));
            const QStringList params{QStringLiteral("n"), QStringLiteral("w"), QStringLiteral("z"),
                                     QStringLiteral("g"), QStringLiteral("m"), QStringLiteral("j")};
            for (int i = 0; i < params.size(); ++i) {
                QVariant value = v.at(i);
                // Dates are bound in the os form rather than as a QDate, so AsDateTime can hand
                // them back and os::toQDate can turn them into a QDate again.
                if (value.typeId() == QMetaType::QDate)
                    value = os::fromQDate(value.toDate());
                ins.ParamByName(params.at(i)).SetValue(value);
            }
            ins.ExecSQL();
        }
        m_qy.setConnection(&m_conn);
        // SQLite sorts NULL below every number, so the descending order puts the 2012 row first
        // and the all-NULL row second.
        m_qy.setSQL(QStringLiteral("SELECT * FROM t ORDER BY Jahrgang DESC"));
        m_qy.Open();
    }

    void readsAlike()
    {
        report::TableSource source(m_names);
        for (const QVariantList &v : values())
            source.addRow(v);

        for (const auto &row : rows(0, source)) {
            QVERIFY(row->Active());
            QCOMPARE(row->FieldCount(), 6);
            QCOMPARE(row->Fields(4).FieldName(), QStringLiteral("DWeit_M"));
            // Lookup ignores case and yields the select position, so geburtsDATUM gives 3.
            QCOMPARE(row->indexOf(QStringLiteral("geburtsDATUM")), 3);
            QCOMPARE(row->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Kunz"));
            QCOMPARE(row->FieldByName(QStringLiteral("Weite")).AsFloat(), 4.5);
            // Float text is written with a decimal comma.
            QCOMPARE(row->FieldByName(QStringLiteral("Weite")).AsString(), QStringLiteral("4,5"));
            QCOMPARE(os::toQDate(row->FieldByName(QStringLiteral("Geburtsdatum")).AsDateTime()),
                     QDate(2012, 6, 3));
            // 13.625 seconds as a day fraction, multiplied by 86,400,000 ms per day, gives 13625
            // ms.
            QCOMPARE(qRound(row->FieldByName(QStringLiteral("Zeit")).AsDateTime() * 86400000.0),
                     13625);
            QVERIFY(row->FieldByName(QStringLiteral("DWeit_M")).AsBoolean());
            QCOMPARE(row->FieldByName(QStringLiteral("Jahrgang")).AsInteger(), 2012);
            // An unknown name gives a null pointer from FindField but throws db::Error from
            // FieldByName.
            QVERIFY(!row->FindField(QStringLiteral("Platz")));
            QVERIFY_THROWS_EXCEPTION(db::Error, row->FieldByName(QStringLiteral("Platz")));
        }
        // NULL fields report IsNull and read as an empty string, 0 or 0.0; DWeit_M stays false
        // because it holds false, not NULL.
        for (const auto &row : rows(1, source)) {
            QVERIFY(row->FieldByName(QStringLiteral("Name")).IsNull());
            QCOMPARE(row->FieldByName(QStringLiteral("Name")).AsString(), QString());
            QCOMPARE(row->FieldByName(QStringLiteral("Weite")).AsFloat(), 0.0);
            QCOMPARE(row->FieldByName(QStringLiteral("Jahrgang")).AsInteger(), 0);
            QVERIFY(!row->FieldByName(QStringLiteral("DWeit_M")).AsBoolean());
        }
    }

    void closedDataSetHasNoRow()
    {
        Query closed(&m_conn);
        // A query that was never opened has no current row.
        QVERIFY(!DataSetRow(closed).Active());
        report::TableSource source(m_names);
        // A source with no rows added and no current row set is not active either.
        QVERIFY(!report::SourceRow(source).Active());
    }
};

PISTO_TEST_MAIN(TestDbRow)
#include "test_dbrow.moc"
