/*
 * Answers only the listed variable names, ignoring case, with the name's last dot-separated part
 * and the one-based number of the current row; any other name gets no value.
 */
#include "platform/report/SampleRows.h"

#include <algorithm>

namespace report {

ValueProvider sampleVariables(const QStringList &names, const DataSource *rows)
{
    return [names, rows](const QString &name) -> std::optional<QString> {
        for (const QString &n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                // A current row below zero counts as row 0, so the number shown is 1.
                const int row = std::max(0, rows->currentRow());
                return name.section(QLatin1Char('.'), -1) + QLatin1Char(' ')
                       + QString::number(row + 1);
            }
        return std::nullopt;
    };
}

} // namespace report
