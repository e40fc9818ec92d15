#pragma once
// Binds a database data set (query or table) to a report: the report walks its rows by moving the
// data set's own cursor, so whoever reads "the current row" of the data set while the report is
// prepared sees the row being printed. SourceRow reads the row any source is printing.

#include "platform/db/Row.h"
#include "platform/report/Engine.h"

namespace db {
class DataSet;
}

namespace report {

class DataSetSource : public DataSource {
public:
    explicit DataSetSource(db::DataSet *dataSet);
    int rowCount() const override;
    QVariant field(int row, const QString &column) const override;
    QStringList columnNames() const override;
    void setCurrentRow(int row) override;

private:
    db::DataSet *m_ds;
};

// The row a source is printing, as a generic row (report texts read it like a data set's row).
class SourceRow final : public db::Row {
public:
    explicit SourceRow(const DataSource &source) : m_source(&source), m_names(source.columnNames())
    {}
    bool Active() const override { return m_source->currentRow() >= 0; }
    int FieldCount() const override { return int(m_names.size()); }
    QString fieldName(int i) const override { return m_names.at(i); }
    QVariant fieldValue(int i) const override
    {
        return m_source->field(m_source->currentRow(), m_names.at(i));
    }

private:
    const DataSource *m_source;
    QStringList m_names;
};

} // namespace report
