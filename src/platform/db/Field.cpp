/*
 * Converts values between QVariant and the database layer's column types, and between those types
 * and SQL column declarations. A Field holds no value of its own: reads go through its owner
 * DataSet's fieldValue, and every write passes through normalize (conversion, truncation,
 * rounding) before setFieldValue. validate applies the required and integer-range rules to a value
 * already in stored form. DataSet keeps its fields in order with an index keyed by upper-case
 * name, and FindField adds a small thread-local cache of recent look-ups that is cleared whenever
 * the fields change or the data set is destroyed. Date and time values are doubles, converted
 * through the os:: helpers.
 */
#include "platform/db/Field.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace db {

namespace {

bool isIntegerType(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Word:
    case FieldType::Smallint: return true;
    default: return false;
    }
}

// The date and time kinds are stored as doubles, so they share number parsing, the float range of
// conversions and the rounding in normalize.
bool isFloatType(FieldType t)
{
    return t == FieldType::Float || t == FieldType::Date || t == FieldType::Time
           || t == FieldType::DateTime;
}

bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

// Number typed by a user or taken from a text: German decimal comma or the C point.
bool parseNumber(QString s, double *out)
{
    // Tries three parses in turn: the current locale, the C locale, then the C locale with commas
    // replaced by points. So "3,5" yields 3.5 even when the current locale expects a point.
    // Infinite or NaN results are refused.
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    double v = QLocale().toDouble(s, &ok);
    if (!ok)
        v = QLocale::c().toDouble(s, &ok);
    if (!ok) {
        QString t = s;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = QLocale::c().toDouble(t, &ok);
    }
    if (ok && std::isfinite(v)) {
        *out = v;
        return true;
    }
    return false;
}

double toDouble(const QVariant &v, FieldType target, const QString &fieldName)
{
    // An invalid or null value reads as 0 rather than raising an error.
    if (!v.isValid() || v.isNull())
        return 0.0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::Bool: return v.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return double(v.toLongLong());
    // Native Qt date and time values go through the os:: converters; plain numbers are taken as
    // they are, without any date check.
    case QMetaType::QDate: return os::fromQDate(v.toDate());
    case QMetaType::QTime: return os::fromQTime(v.toTime());
    case QMetaType::QDateTime: return os::fromQDateTime(v.toDateTime());
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return 0.0;
    double d = 0;
    // Text for a Date or DateTime target is tried with day-first dotted formats, the most complete
    // first. A Date target keeps only the date part of a match.
    if (target == FieldType::Date || target == FieldType::DateTime) {
        for (const char *fmt : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "d.M.yyyy"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid())
                return target == FieldType::Date ? os::fromQDate(dt.date()) : os::fromQDateTime(dt);
        }
        const QDate dd = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
        if (dd.isValid())
            return os::fromQDate(dd);
    }
    // A DateTime target also accepts a bare time, which yields only the time value, with no day
    // part.
    if (target == FieldType::Time || target == FieldType::DateTime) {
        for (const char *fmt : {"h:mm:ss.zzz", "h:mm:ss,zzz", "h:mm:ss", "h:mm"}) {
            const QTime t = QTime::fromString(s, QLatin1String(fmt));
            if (t.isValid())
                return os::fromQTime(t);
        }
    }
    // Last resort: a plain number, so numeric text is accepted for any target, date kinds
    // included.
    if (parseNumber(s, &d))
        return d;
    // The error message names the kind the target expects; AsFloat passes Float for String
    // columns, so those get "Gleitkommawert".
    const char *kind = target == FieldType::Date       ? "Datum"
                       : target == FieldType::Time     ? "Zeit"
                       : target == FieldType::DateTime ? "Datum/Zeit"
                                                       : "Gleitkommawert";
    throw Error::inField(fieldName, QStringLiteral("'%1' ist kein gültiger %2 für das Feld '%3'.")
                                        .arg(s, QLatin1String(kind), fieldName));
}

qint64 toInteger(const QVariant &v, const QString &fieldName)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Double:
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case QMetaType::Float: return qint64(std::llround(v.toDouble()));
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    // Text must be a whole number: "3.0" or "3,5" raises an error rather than being rounded.
    const qint64 i = s.toLongLong(&ok);
    if (ok)
        return i;
    throw Error::inField(
        fieldName,
        QStringLiteral("'%1' ist kein gültiger Integer-Wert für das Feld '%2'.").arg(s, fieldName));
}

bool toBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0.0;
    default: break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return false;
    // Only the first character matters, in upper case: "ja", "true", "yes" and "1" are true, while
    // "0", "nein" and "2" are false.
    const QChar c = s.at(0).toUpper();
    return c == QLatin1Char('T') || c == QLatin1Char('Y') || c == QLatin1Char('J')
           || c == QLatin1Char('1');
}

} // namespace

// Only the 16- and 32-bit integer kinds have a range; for every other kind validate does not check
// the range.
std::optional<ValueRange> valueRange(FieldType type)
{
    switch (type) {
    case FieldType::Word: return ValueRange{0, 65535};
    case FieldType::Smallint: return ValueRange{-32768, 32767};
    case FieldType::Integer:
    case FieldType::AutoInc:
        return ValueRange{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default: return std::nullopt;
    }
}

QString sqlColumnDefinition(const FieldDef &d)
{
    QString t;
    switch (d.type) {
    // Boolean and AutoInc return early with complete definitions, so the required flag never adds
    // NOT NULL to them.
    case FieldType::Boolean: return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer: t = QStringLiteral("INTEGER"); break;
    case FieldType::LargeInt: t = QStringLiteral("BIGINT"); break;
    case FieldType::Word: t = QStringLiteral("WORD"); break;
    case FieldType::Smallint: t = QStringLiteral("SMALLINT"); break;
    case FieldType::Float: t = QStringLiteral("FLOAT"); break;
    case FieldType::Date: t = QStringLiteral("DATE"); break;
    case FieldType::Time: t = QStringLiteral("TIME"); break;
    case FieldType::DateTime: t = QStringLiteral("TIMESTAMP"); break;
    case FieldType::String: t = QStringLiteral("VARCHAR(%1)").arg(d.size); break;
    case FieldType::Memo: t = QStringLiteral("MEMO"); break;
    case FieldType::Blob: t = QStringLiteral("BLOB"); break;
    }
    if (d.required)
        t += QStringLiteral(" NOT NULL");
    return t;
}

FieldType fieldTypeFromDecl(const QString &declIn, int *size)
{
    // Upper-cases the declaration and reads the leading word plus an optional "(n)". The exact
    // names are checked before the contains("INT") test, so "SMALLINT" becomes Smallint and
    // "BIGINT" becomes LargeInt, while "MEDIUMINT" falls to Integer.
    const QString decl = declIn.trimmed().toUpper();
    if (size)
        *size = 0;
    static const QRegularExpression re(QStringLiteral("^(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?"));
    const auto m = re.match(decl);
    const QString base = m.hasMatch() ? m.captured(1) : decl;
    if (base == u"BOOLEAN" || base == u"BOOL" || base == u"BIT")
        return FieldType::Boolean;
    if (base == u"AUTOINC")
        return FieldType::AutoInc;
    if (base == u"WORD")
        return FieldType::Word;
    if (base == u"SMALLINT")
        return FieldType::Smallint;
    if (base == u"BIGINT" || base == u"LARGEINT")
        return FieldType::LargeInt;
    if (base.contains(u"INT"))
        return FieldType::Integer;
    if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE" || base == u"NUMERIC"
        || base == u"DECIMAL" || base == u"MONEY" || base == u"BCD")
        return FieldType::Float;
    if (base == u"DATE")
        return FieldType::Date;
    if (base == u"TIME")
        return FieldType::Time;
    if (base == u"TIMESTAMP" || base == u"DATETIME")
        return FieldType::DateTime;
    // A character type with a size becomes String of that size; without one it becomes Memo. So
    // "VARCHAR(40)" is String 40 and "VARCHAR" is Memo.
    if (base.contains(u"CHAR") || base == u"STRING") {
        if (size)
            *size = m.captured(2).toInt();
        return m.captured(2).isEmpty() ? FieldType::Memo : FieldType::String;
    }
    if (base == u"MEMO" || base == u"TEXT" || base.contains(u"CLOB"))
        return FieldType::Memo;
    // An empty declaration gives Blob; any declaration not recognised above reads as Float.
    if (base == u"BLOB" || base == u"GRAPHIC" || base.isEmpty())
        return FieldType::Blob;
    return FieldType::Float;
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Word: return QStringLiteral("Word");
    case FieldType::Smallint: return QStringLiteral("Smallint");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------

Field::Field(DataSet *owner, int index, const FieldDef &def, bool calculated)
    : m_owner(owner), m_index(index), m_def(def), m_calculated(calculated)
{}

QVariant Field::Value() const
{
    // Each read goes to the owner, so the field always shows the owner's current row.
    return m_owner->fieldValue(m_index);
}

bool Field::IsNull() const
{
    return m_owner->fieldIsNull(m_index);
}

QString Field::displayText(const QVariant &v, FieldType type)
{
    // Null shows as empty text for every type.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (type) {
    // Boolean text is the fixed English "True" or "False", independent of the locale.
    case FieldType::Boolean: return toBool(v) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Word:
    case FieldType::Smallint: return QString::number(v.toLongLong());
    case FieldType::Float: {
        QLocale loc;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        // Current locale without group separators, up to 15 significant digits in 'g' form.
        return loc.toString(v.toDouble(), 'g', 15);
    }
    case FieldType::Date: return os::toQDate(v.toDouble()).toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::Time: return os::toQTime(v.toDouble()).toString(QStringLiteral("hh:mm:ss"));
    case FieldType::DateTime: {
        const double d = v.toDouble();
        const QDateTime dt = os::toQDateTime(d);
        // A date-time at exactly midnight shows the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case FieldType::String:
    case FieldType::Memo: return v.toString();
    // Blob bytes are read as Latin-1, one character per byte.
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray());
    }
    return v.toString();
}

QString Field::AsString() const
{
    return displayText(Value(), m_def.type);
}

int Field::AsInteger() const
{
    return int(AsLargeInt());
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    // The date and time kinds are parsed as doubles and rounded to the nearest integer; the other
    // kinds go through integer parsing, which rejects text with a fraction.
    if (isFloatType(m_def.type))
        return qint64(std::llround(toDouble(v, m_def.type, m_def.name)));
    return toInteger(v, m_def.name);
}

double Field::AsFloat() const
{
    // A String column is parsed as a plain number; other columns use their own type, so a Date
    // column also accepts dotted date text.
    return toDouble(Value(), m_def.type == FieldType::String ? FieldType::Float : m_def.type,
                    m_def.name);
}

bool Field::AsBoolean() const
{
    return m_owner->fieldAsBoolean(m_index);
}

TDateTime Field::AsDateTime() const
{
    FieldType t = m_def.type;
    // Columns of non-date type are parsed as DateTime, so their text may be a date, a date-time, a
    // time or a number.
    if (!isFloatType(t))
        t = FieldType::DateTime;
    return toDouble(Value(), t, m_def.name);
}

QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Values that are not bytes are turned into text through AsString and then encoded in the
    // local 8-bit encoding.
    return AsString().toLocal8Bit();
}

QVariant Field::normalize(const QVariant &v) const
{
    const bool isNull = !v.isValid() || v.isNull();
    const FieldType t = m_def.type;
    // Boolean is never null: null or unreadable text is stored as false.
    if (t == FieldType::Boolean)
        return QVariant(toBool(v));
    if (isNull)
        return QVariant();
    if (isIntegerType(t)) {
        // Blank text clears an integer or float column instead of raising a conversion error.
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant(toInteger(v, m_def.name));
    }
    if (isFloatType(t)) {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        double d = toDouble(v, t, m_def.name);
        if (!std::isfinite(d))
            throw Error::inField(
                m_def.name, QStringLiteral("Ungültiger Wert für das Feld '%1'.").arg(m_def.name));
        // Date keeps whole days by truncation toward zero. Time is rounded to milliseconds and
        // then keeps only the fraction of a day: -0.25 becomes 0.75, because floor(-0.25) is -1.
        // It is rounded again because the subtraction can leave a tiny binary remainder.
        if (t == FieldType::Date)
            d = std::trunc(d);
        else if (t == FieldType::Time) {
            d = os::roundToMilliseconds(d);
            d -= std::floor(d);
            d = os::roundToMilliseconds(d);
        } else if (t == FieldType::DateTime)
            d = os::roundToMilliseconds(d);
        return QVariant(d);
    }
    if (isTextType(t)) {
        // Text is taken as it is; other values go through toString, except doubles, which use the
        // Float display so they get locale formatting.
        QString s =
            v.typeId() == QMetaType::QString ? v.toString() : displayText(v, FieldType::Memo);
        if (v.typeId() == QMetaType::Double)
            s = displayText(v, FieldType::Float);
        // The length counts UTF-16 units. With size 5 and a surrogate pair at units 4 and 5, unit
        // 4 is a high surrogate, so the text is cut to 4 units.
        if (t == FieldType::String && m_def.size > 0 && s.size() > m_def.size) {
            // Never between the halves of a surrogate pair: a lone half is stored as "?".
            const bool splitsPair = s.at(m_def.size - 1).isHighSurrogate();
            s.truncate(splitsPair ? m_def.size - 1 : m_def.size);
        }
        // Empty text is stored as null, so an empty string and null are the same to the database.
        if (s.isEmpty())
            return QVariant();
        return QVariant(s);
    }
    // Blob
    QByteArray b =
        v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toLocal8Bit();
    if (b.isEmpty())
        return QVariant();
    return QVariant(b);
}

void Field::validate(const QVariant &stored) const
{
    const bool isNull = !stored.isValid() || stored.isNull();
    // A null value only has to pass the required check; ranges apply to non-null values alone.
    if (isNull) {
        if (m_def.required)
            throw Error::inField(
                m_def.name, QStringLiteral("Feld '%1' muss einen Wert haben.").arg(m_def.name));
        return;
    }
    const std::optional<ValueRange> range = valueRange(m_def.type);
    if (!range)
        return;
    // Example: 70000 in a Word column is rejected with the range 0 to 65535 in the message.
    const qint64 v = stored.toLongLong();
    if (!range->contains(v))
        throw Error::inField(
            m_def.name,
            QStringLiteral("%1 ist kein gültiger Wert für das Feld '%2'. Erlaubt ist der "
                           "Bereich %3 bis %4.")
                .arg(v)
                .arg(m_def.name)
                .arg(range->min)
                .arg(range->max));
}

void Field::SetValue(const QVariant &v)
{
    // Every setter ends up here, so conversion and truncation always apply; validate is not called
    // on this path.
    m_owner->setFieldValue(m_index, normalize(v));
}

void Field::SetAsString(const QString &v)
{
    SetValue(QVariant(v));
}

void Field::SetAsInteger(qint64 v)
{
    SetValue(QVariant(v));
}

void Field::SetAsFloat(double v)
{
    SetValue(QVariant(v));
}

void Field::SetAsBoolean(bool v)
{
    SetValue(QVariant(v));
}

void Field::SetAsDateTime(TDateTime v)
{
    SetValue(QVariant(double(v)));
}

void Field::SetAsBytes(const QByteArray &v)
{
    SetValue(QVariant(v));
}

void Field::Clear()
{
    // Clearing stores null, which normalize turns into false for a Boolean column.
    SetValue(QVariant());
}

// ---------------------------------------------------------------------------------------------

DataSet::DataSet(QObject *parent) : QObject(parent)
{}

namespace {

// The last few look-ups of a field by name in this thread (see FindField).
struct RecentLookup {
    // The cache compares the address of a string's characters, not its contents, so a name literal
    // reused on every row of a walk matches.
    const DataSet *dataSet;
    const QChar *chars;
    qsizetype size;
    int index;
};
constexpr int RecentLookupCount = 8;
// Eight entries per thread, overwritten in turn at nextRecentLookup.
thread_local RecentLookup recentLookups[RecentLookupCount] = {};
thread_local int nextRecentLookup = 0;

void forgetRecentLookups(const DataSet *dataSet)
{
    // Drops this data set's entries so that a stale index or a reused object address cannot
    // produce a false hit. Called on destruction and whenever the fields change.
    for (RecentLookup &r : recentLookups)
        if (r.dataSet == dataSet)
            r = RecentLookup{};
}

} // namespace

DataSet::~DataSet()
{
    forgetRecentLookups(this);
}

bool DataSet::fieldIsNull(int index) const
{
    const QVariant v = fieldValue(index);
    return !v.isValid() || v.isNull();
}

bool DataSet::fieldAsBoolean(int index) const
{
    return toBool(fieldValue(index));
}

Field &DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    // FindField returns null for an unknown name; this wrapper throws instead, with NoEngineCode
    // and the name as the error's field.
    if (!f)
        throw Error::inField(name, QStringLiteral("Feld '%1' nicht gefunden").arg(name),
                             NoEngineCode);
    return *f;
}

namespace {

// Whether a field's name is the given upper-case ASCII name, without regard to letter case.
bool sameName(const QString &fieldName, const char16_t *upper, qsizetype n)
{
    // Uses ASCII-only upper-casing, the same as FindField's stack buffer; other characters must
    // match exactly.
    if (fieldName.size() != n)
        return false;
    const QChar *p = fieldName.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = p[i].unicode();
        if ((ch >= u'a' && ch <= u'z' ? char16_t(ch - (u'a' - u'A')) : ch) != upper[i])
            return false;
    }
    return true;
}

} // namespace

Field *DataSet::FindField(const QString &name) const
{
    // Field names are ASCII: their upper case is put together on the stack, so that a look-up
    // allocates nothing; other names take the general upper case.
    constexpr qsizetype Short = 64;
    // Names longer than 64 characters or with non-ASCII characters take the general toUpper path
    // instead.
    char16_t upper[Short];
    const qsizetype n = name.size();
    bool ascii = n <= Short;
    for (qsizetype i = 0; ascii && i < n; ++i) {
        const char16_t ch = name.at(i).unicode();
        if (ch >= 0x80)
            ascii = false;
        else
            upper[i] = ch >= u'a' && ch <= u'z' ? char16_t(ch - (u'a' - u'A')) : ch;
    }
    if (!ascii) {
        // The index holds toUpper of each field's name (see addField), so non-ASCII names are
        // found too, just without the cache.
        const auto it = m_fieldIndex.constFind(name.toUpper());
        return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
    }
    // The last few look-ups, by data set and the characters of the name asked for: a calculated
    // field or a loop asks for the same names with the same literals on every row of a walk,
    // which then costs no hashing. They are forgotten when the data set's fields change, and a
    // hit counts only while the field at the remembered place still has the name.
    for (const RecentLookup &r : recentLookups)
        if (r.dataSet == this && r.chars == name.constData() && r.size == n
            && r.index < int(m_fields.size())
            && sameName(m_fields[size_t(r.index)]->FieldName(), upper, n))
            return m_fields[size_t(r.index)].get();
    const auto it =
        m_fieldIndex.constFind(QString::fromRawData(reinterpret_cast<const QChar *>(upper), n));
    if (it == m_fieldIndex.constEnd())
        return nullptr;
    // Only successful ASCII look-ups are remembered; misses are not.
    recentLookups[nextRecentLookup] = {this, name.constData(), n, *it};
    nextRecentLookup = (nextRecentLookup + 1) % RecentLookupCount;
    return m_fields[size_t(*it)].get();
}

QStringList DataSet::FieldNames() const
{
    QStringList r;
    for (const auto &f : m_fields)
        r << f->FieldName();
    return r;
}

void DataSet::clearFields()
{
    forgetRecentLookups(this);
    m_fields.clear();
    m_fieldIndex.clear();
}

Field &DataSet::addField(const FieldDef &def, bool calculated)
{
    forgetRecentLookups(this);
    const int idx = int(m_fields.size());
    m_fields.push_back(std::make_unique<Field>(this, idx, def, calculated));
    const QString key = def.name.toUpper();
    // With duplicate names the first field keeps the index entry; later fields of that name can be
    // reached only by position.
    if (!m_fieldIndex.contains(key))
        m_fieldIndex.insert(key, idx);
    return *m_fields.back();
}

void DataSet::setState(State s)
{
    // The hook runs only on an actual change of state.
    if (m_state == s)
        return;
    m_state = s;
    stateChangedHook();
}

} // namespace db
