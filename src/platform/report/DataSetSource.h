#pragma once
// Binds a database data set (query or table) to a report: the report walks its rows by moving the
// data set's own cursor, so whoever reads "the current row" of the data set while the report is
// prepared sees the row being printed.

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
    void setCurrentRow(int row) override;

private:
    db::DataSet *m_ds;
};

} // namespace report
