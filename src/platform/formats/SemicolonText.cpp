#include "platform/formats/SemicolonText.h"

#include <QVarLengthArray>

#include <optional>

namespace formats {

namespace {

const QChar Quote = QLatin1Char('"');
const QChar Separator = QLatin1Char(';');

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The index of the line break ending the line that starts at from (the end of the text when
// there is none).
qsizetype lineEnd(const QString &t, qsizetype from)
{
    qsizetype i = from;
    while (i < t.size() && !isBreak(t[i]))
        ++i;
    return i;
}

// Where the next line starts after the line break at end.
qsizetype afterBreak(const QString &t, qsizetype end)
{
    if (end >= t.size())
        return end;
    if (t[end] == QLatin1Char('\r') && end + 1 < t.size() && t[end + 1] == QLatin1Char('\n'))
        return end + 2;
    return end + 1;
}

// The fields of the line that starts at from, read on its own with its quotation marks dropped.
int plainFieldCount(const QString &t, qsizetype from)
{
    return 1 + int(QStringView(t).sliced(from, lineEnd(t, from) - from).count(Separator));
}

// Whether the text from `from` to `end` holds nothing but blanks: an empty line is nobody's
// neighbour.
bool isBlank(const QString &t, qsizetype from, qsizetype end)
{
    return QStringView(t).sliced(from, end - from).trimmed().isEmpty();
}

// A quoted field that takes in a ";" or a line break: the line breaks of its record before its
// opening and its closing quotation mark (-1 when none closes it), and where those lines start.
struct Span {
    int openBreaks = 0;
    int closeBreaks = -1;
    qsizetype openLineStart = 0;
    qsizetype closeLineStart = 0;
};

// A record as read with its quoted fields.
struct Shape {
    qsizetype end = 0; // the line break that ends it
    int breaks = 0;    // line breaks inside it
    int fields = 0;
    std::optional<Span> span;  // its first quoted field that takes in ";" or a line break
    std::optional<Span> stray; // its first quoted field that cannot be meant as one
};

// The record starting at from, its fields into *fields unless that is null. A field reported
// stray ends the reading there.
Shape readQuoted(const QString &t, qsizetype from, QStringList *fields)
{
    Shape s;
    if (fields)
        fields->clear();
    QString field;
    bool fieldStart = true;
    qsizetype lineStart = from;
    // Fields over line breaks, checked once the record's field count is known.
    QVarLengthArray<Span, 2> overBreaks;
    const auto endField = [&] {
        ++s.fields;
        if (fields)
            fields->append(field);
        field.clear();
    };
    qsizetype p = from;
    while (p < t.size() && !isBreak(t[p])) {
        const QChar c = t[p];
        if (c == Separator) {
            endField();
            fieldStart = true;
            ++p;
            continue;
        }
        if (c == Quote && fieldStart) {
            Span span;
            span.openBreaks = s.breaks;
            span.openLineStart = lineStart;
            bool takesIn = false;
            for (++p;; ++p) {
                if (p >= t.size()) {
                    s.stray = span;
                    s.end = p;
                    return s;
                }
                if (t[p] == Quote) {
                    if (p + 1 < t.size() && t[p + 1] == Quote) {
                        if (fields)
                            field += Quote;
                        ++p;
                        continue;
                    }
                    break;
                }
                if (isBreak(t[p])) {
                    takesIn = true;
                    // CR LF counts once, at its LF.
                    if (t[p] == QLatin1Char('\n')
                        || !(p + 1 < t.size() && t[p + 1] == QLatin1Char('\n'))) {
                        ++s.breaks;
                        lineStart = p + 1;
                    }
                } else if (t[p] == Separator) {
                    takesIn = true;
                }
                if (fields)
                    field += t[p];
            }
            span.closeBreaks = s.breaks;
            span.closeLineStart = lineStart;
            ++p;
            if (takesIn) {
                if (!s.span)
                    s.span = span;
                if (p < t.size() && t[p] != Separator && !isBreak(t[p])) {
                    s.stray = span;
                    s.end = p;
                    return s;
                }
                if (span.closeBreaks > span.openBreaks)
                    overBreaks.append(span);
            }
            fieldStart = false;
            continue;
        }
        if (c != Quote && fields)
            field += c;
        fieldStart = false;
        ++p;
    }
    endField();
    s.end = p;
    for (const Span &span : overBreaks) {
        if (plainFieldCount(t, span.openLineStart) == s.fields
            && plainFieldCount(t, span.closeLineStart) == s.fields) {
            s.stray = span;
            break;
        }
    }
    return s;
}

} // namespace

SemicolonReader::SemicolonReader(const QString &text) : t(text), plainFrom(text.size())
{
    findStrayQuote();
}

void SemicolonReader::findStrayQuote()
{
    // Records with a quoted field over ";" or a line break wait here for the next record without
    // one, their neighbour after them.
    struct Waiting {
        qsizetype start;
        int line;
        int fields;
        Span span;
        int widthBefore; // the field count of the neighbour before it; -1 when none
    };
    QList<Waiting> waiting;
    const auto strayAt = [this](qsizetype start, int recordLine, const Span &span) {
        plainFrom = start;
        stray.openLine = recordLine + span.openBreaks;
        stray.closeLine = span.closeBreaks < 0 ? 0 : recordLine + span.closeBreaks;
    };
    // The first waiting record whose field count is none of its neighbours'; false when there
    // is none, and none waits any more.
    const auto settle = [&](int widthAfter) {
        for (const Waiting &w : std::as_const(waiting)) {
            if ((w.widthBefore >= 0 || widthAfter >= 0) && w.fields != w.widthBefore
                && w.fields != widthAfter) {
                strayAt(w.start, w.line, w.span);
                return true;
            }
        }
        waiting.clear();
        return false;
    };
    int widthBefore = -1;
    qsizetype p = 0;
    int l = 1;
    while (p < t.size()) {
        const Shape s = readQuoted(t, p, nullptr);
        if (s.stray) {
            if (!settle(-1))
                strayAt(p, l, *s.stray);
            return;
        }
        if (s.span) {
            waiting.append({p, l, s.fields, *s.span, widthBefore});
        } else if (!isBlank(t, p, s.end)) {
            if (settle(s.fields))
                return;
            widthBefore = s.fields;
        }
        l += 1 + s.breaks;
        p = afterBreak(t, s.end);
    }
    settle(-1);
}

bool SemicolonReader::next(SemicolonRecord *record)
{
    if (pos >= t.size())
        return false;
    qsizetype end = 0;
    int breaks = 0;
    if (pos < plainFrom) {
        const Shape s = readQuoted(t, pos, &record->fields);
        end = s.end;
        breaks = s.breaks;
    } else {
        end = lineEnd(t, pos);
        record->fields = t.mid(pos, end - pos).remove(Quote).split(Separator);
    }
    record->line = line;
    record->text = t.mid(pos, end - pos);
    line += 1 + breaks;
    pos = afterBreak(t, end);
    return true;
}

void SemicolonWriter::separate()
{
    if (recordStarted)
        out += Separator;
    recordStarted = true;
}

void SemicolonWriter::text(const QString &value)
{
    separate();
    if (value.isEmpty())
        return;
    if (mode == Texts::Quoted)
        out += Quote + QString(value).replace(Quote, QStringLiteral("\"\"")) + Quote;
    else
        out += QString(value).replace(Separator, QLatin1Char(','));
}

void SemicolonWriter::number(qint64 value)
{
    separate();
    out += QString::number(value);
}

void SemicolonWriter::endRecord()
{
    out += QStringLiteral("\r\n");
    recordStarted = false;
}

} // namespace formats
