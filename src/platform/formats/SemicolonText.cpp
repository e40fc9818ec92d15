#include "platform/formats/SemicolonText.h"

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

// One record starting at from with its quoted fields. *end is the line break that ends the
// record, *breaks the line breaks inside it. False with *opened and *closed, the line breaks
// before the opening and the closing quotation mark (-1 when none closes), when a quoted field
// is not meant as one: it is not closed before the end of the text, or it runs over a line break
// into text holding a separator and is not closed before a separator, a line break or the end.
bool readQuoted(const QString &t, qsizetype from, QStringList *fields, qsizetype *end, int *breaks,
                int *opened, int *closed)
{
    fields->clear();
    *breaks = 0;
    QString field;
    bool fieldStart = true;
    qsizetype p = from;
    while (p < t.size() && !isBreak(t[p])) {
        const QChar c = t[p];
        if (c == Separator) {
            fields->append(field);
            field.clear();
            fieldStart = true;
            ++p;
            continue;
        }
        if (c == Quote && fieldStart) {
            *opened = *breaks;
            // Text after a line break that holds a separator would be a line of its own.
            bool broken = false;
            bool separatorAfterBreak = false;
            for (++p;; ++p) {
                if (p >= t.size()) {
                    *closed = -1;
                    return false;
                }
                if (t[p] == Quote) {
                    if (p + 1 < t.size() && t[p + 1] == Quote) {
                        field += Quote;
                        ++p;
                        continue;
                    }
                    ++p;
                    if (separatorAfterBreak && p < t.size() && t[p] != Separator
                        && !isBreak(t[p])) {
                        *closed = *breaks;
                        return false;
                    }
                    break;
                }
                // CR LF counts once, at its LF.
                if (t[p] == QLatin1Char('\n')
                    || (t[p] == QLatin1Char('\r')
                        && !(p + 1 < t.size() && t[p + 1] == QLatin1Char('\n'))))
                    ++*breaks;
                if (isBreak(t[p]))
                    broken = true;
                else if (t[p] == Separator && broken)
                    separatorAfterBreak = true;
                field += t[p];
            }
            fieldStart = false;
            continue;
        }
        if (c != Quote)
            field += c;
        fieldStart = false;
        ++p;
    }
    fields->append(field);
    *end = p;
    return true;
}

} // namespace

bool SemicolonReader::next(SemicolonRecord *record)
{
    if (pos >= t.size())
        return false;
    qsizetype end = 0;
    int breaks = 0;
    int opened = 0;
    int closed = 0;
    if (quotedFields && !readQuoted(t, pos, &record->fields, &end, &breaks, &opened, &closed)) {
        quotedFields = false;
        stray.openLine = line + opened;
        stray.closeLine = closed < 0 ? 0 : line + closed;
    }
    if (!quotedFields) {
        end = lineEnd(t, pos);
        record->fields = t.mid(pos, end - pos).remove(Quote).split(Separator);
        breaks = 0;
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
