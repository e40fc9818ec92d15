/*
 * Implements the name lookup and typed reading shared by all rows, plus the two row kinds.
 * DataSetRow hands every read to the data set's field of that index, so it reads as the field
 * does. The base Row, which ValueRow uses, reads a plain QVariant through plainNumber and the
 * rules below. RowField keeps only a pointer to its row and a column index, and each of its reads
 * calls the row's virtual methods at that moment, so the row must outlive it.
 */
#include "platform/db/Row.h"

#include "platform/db/Error.h"
#include "platform/db/Field.h"

#include <QLocale>
#include <cmath>

namespace db {

namespace {

bool isNullValue(const QVariant &v)
{
    // Both an invalid QVariant count as NULL here (ValueRow gives one past its last value) and a
    // typed but null one.
    return !v.isValid() || v.isNull();
}

// A number from a value put together in code: numbers as they are, dates and times as days,
// texts with the user's or the C decimal separator; anything unreadable counts as 0.
double plainNumber(const QVariant &v)
{
    if (isNullValue(v))
        return 0.0;
    const int type = v.typeId();
    // A QDate reads through toDateTime, so it counts as the start of its day.
    if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return os::fromQDateTime(v.toDateTime());
    if (type == QMetaType::QTime)
        return os::fromQTime(v.toTime());
    if (type == QMetaType::QString) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        // The user's locale comes first, so "1,5" reads 1.5 where the comma is the decimal
        // separator; the C locale then takes "1.5". A text neither accepts, or one giving infinity
        // or NaN, reads 0.
        double d = QLocale().toDouble(s, &ok);
        if (!ok)
            d = QLocale::c().toDouble(s, &ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    // Integers, booleans and the like use QVariant's own conversion, which gives 0 where there is
    // none.
    return v.toDouble();
}

} // namespace

QString RowField::FieldName() const
{
    return m_row->fieldName(m_index);
}
QVariant RowField::Value() const
{
    return m_row->fieldValue(m_index);
}
bool RowField::IsNull() const
{
    return isNullValue(Value());
}
QString RowField::AsString() const
{
    return m_row->asString(m_index);
}
int RowField::AsInteger() const
{
    return m_row->asInteger(m_index);
}
double RowField::AsFloat() const
{
    return m_row->asFloat(m_index);
}
bool RowField::AsBoolean() const
{
    return m_row->asBoolean(m_index);
}
TDateTime RowField::AsDateTime() const
{
    return m_row->asDateTime(m_index);
}

int Row::indexOf(const QString &name) const
{
    // A linear scan in which the first match wins, so of two names differing only in case the
    // earlier column is found.
    for (int i = 0; i < FieldCount(); ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

RowField Row::FieldByName(const QString &name) const
{
    const int i = indexOf(name);
    // FieldByName throws where FindField gives nullopt.
    if (i < 0)
        throw Error::inField(name, QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return Fields(i);
}

std::optional<RowField> Row::FindField(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return std::nullopt;
    return Fields(i);
}

QString Row::asString(int i) const
{
    const QVariant v = fieldValue(i);
    if (isNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // No group separator and up to 15 significant digits: 1234.5 reads "1234,5" under a
        // comma-decimal locale, never "1.234,5".
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(v.toDouble(), 'g', 15);
    }
    // Only a QDate gets the fixed day.month.year form; a QDateTime falls to QVariant's own text.
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default: return v.toString();
    }
}

int Row::asInteger(int i) const
{
    // llround rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::llround(plainNumber(fieldValue(i))));
}

double Row::asFloat(int i) const
{
    return plainNumber(fieldValue(i));
}

bool Row::asBoolean(int i) const
{
    const QVariant v = fieldValue(i);
    if (isNullValue(v))
        return false;
    // After trimming, a text is true only when it starts with '1' or with 't' in either case:
    // "True" and "10" are true, "yes" and "0" are false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().startsWith(QLatin1Char('1'))
               || v.toString().trimmed().startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
    return plainNumber(v) != 0.0;
}

TDateTime Row::asDateTime(int i) const
{
    // The day count from plainNumber becomes the TDateTime. A text is read as a number, not parsed
    // as a date.
    return plainNumber(fieldValue(i));
}

bool DataSetRow::Active() const
{
    return m_ds->Active();
}
int DataSetRow::FieldCount() const
{
    return m_ds->FieldCount();
}
QString DataSetRow::fieldName(int i) const
{
    return m_ds->Fields(i).FieldName();
}
QVariant DataSetRow::fieldValue(int i) const
{
    return m_ds->Fields(i).Value();
}

int DataSetRow::indexOf(const QString &name) const
{
    // The data set's own lookup decides here, not the base scan by name.
    const Field *f = m_ds->FindField(name);
    return f ? f->Index() : -1;
}

QString DataSetRow::asString(int i) const
{
    return m_ds->Fields(i).AsString();
}
int DataSetRow::asInteger(int i) const
{
    return m_ds->Fields(i).AsInteger();
}
double DataSetRow::asFloat(int i) const
{
    return m_ds->Fields(i).AsFloat();
}
bool DataSetRow::asBoolean(int i) const
{
    return m_ds->Fields(i).AsBoolean();
}
TDateTime DataSetRow::asDateTime(int i) const
{
    return m_ds->Fields(i).AsDateTime();
}

void ValueRow::set(const QString &name, const QVariant &value)
{
    // An unknown name is appended. The values are then padded with invalid QVariants up to the
    // index, because the constructor accepts fewer values than names.
    int i = indexOf(name);
    if (i < 0) {
        m_names.append(name);
        i = int(m_names.size()) - 1;
    }
    while (m_values.size() <= i)
        m_values.append(QVariant());
    m_values[i] = value;
}

} // namespace db
