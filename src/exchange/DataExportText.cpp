#include "exchange/DataExportText.h"

#include <QScopeGuard>

namespace textexport {

namespace {

const char *const Columns[] = {"Name",        "Vorname", "Geschlecht", "Jahrgang", "Verein",
                               "Startnummer", "N1Name",  "N2Name",     "N3Name",   "N4Name"};

} // namespace

QString ParticipantText(db::Table &tb)
{
    QVector<const db::Field *> fields;
    for (const char *c : Columns)
        fields.append(&tb.FieldByName(QLatin1String(c)));
    const qint64 stood = tb.currentRowId();
    QString out;
    tb.DisableControls();
    const auto enable = qScopeGuard([&tb] { tb.EnableControls(); });
    for (tb.First(); !tb.Eof(); tb.Next()) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(';');
            const db::Field &f = *fields.at(i);
            if (f.IsNull())
                continue;
            if (f.DataType() == db::FieldType::String) {
                const QString s = f.AsString();
                if (!s.isEmpty())
                    out += QLatin1Char('"')
                           + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                           + QLatin1Char('"');
            } else {
                out += QString::number(f.AsInteger());
            }
        }
        out += QStringLiteral("\r\n");
    }
    if (const int pos = tb.positionOfRowId(stood); pos >= 0)
        tb.setCurrentRow(pos);
    return out;
}

} // namespace textexport
