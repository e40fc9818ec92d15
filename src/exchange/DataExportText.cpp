/*
 * Walks the cursor from its first row and writes each row it passes as one semicolon record, with
 * the ten columns of Columns in that order, then puts the cursor back where it stood.
 */
#include "exchange/DataExportText.h"

#include "platform/formats/SemicolonText.h"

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
    // The row is remembered by id, not position; if it no longer appears, the cursor stays where
    // the walk ended.
    const qint64 stood = tb.currentRowId();
    formats::SemicolonWriter out(formats::SemicolonWriter::Texts::Quoted);
    const db::ControlsOff off(tb);
    for (tb.First(); !tb.Eof(); tb.Next()) {
        for (const db::Field *f : fields) {
            // A null field becomes an empty value, a string a quoted text, and any other type its
            // integer value.
            if (f->IsNull())
                out.text(QString());
            else if (f->DataType() == db::FieldType::String)
                out.text(f->AsString());
            else
                out.number(f->AsInteger());
        }
        out.endRecord();
    }
    if (const int pos = tb.positionOfRowId(stood); pos >= 0)
        tb.setCurrentRow(pos);
    return out.result();
}

} // namespace textexport
