#pragma once
// What the designer's preview prepares a report against when the opener gave no data: a few rows
// whose every column reads as its own name and the row number, so that the preview shows where
// each field lands and how the rows repeat.

#include "platform/report/Engine.h"

#include <QStringList>

namespace report {

class SampleRows : public DataSource {
public:
    int rowCount() const override { return 3; }
    QVariant field(int row, const QString &column) const override
    {
        return QStringLiteral("%1 %2").arg(column).arg(row + 1);
    }
};

// The offered variables, each reading as the last part of its name and the number of the
// current row of rows (which must outlive the provider).
ValueProvider sampleVariables(const QStringList &names, const DataSource *rows);

} // namespace report
