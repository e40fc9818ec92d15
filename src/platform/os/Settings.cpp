/*
 * Reads and writes the INI text layout that QSettings uses, and offers registry-like keys on top
 * of it. SettingsText::parse splits file bytes into logical lines with readLine and decodes keys
 * and values with unescapedKey, unescapedStringList and stringToVariant; toBytes reverses this
 * with escapedKey, variantToString and escapedString, grouping keys by section in first-seen
 * order. RegistryKey finds the file QSettings would use for an organisation and application and
 * holds it as a SettingsText. Each write or delete goes both into that copy and into a
 * process-wide list of pending changes for the file, so other keys of the same file see it on
 * reload. sync re-reads the file under a lock file, replays the pending changes on top of it and
 * saves the result through writeFileSafely; the destructor does this when its own changes are
 * still pending.
 */
#include "platform/os/Settings.h"

#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>

namespace os {

// The organisation a RegistryKey falls back to when its path names none, and the one userSettings
// uses.
QString organisationName()
{
    return QStringLiteral("Velka Software");
}

// Native format in user scope, the same store that settingsFile asks QSettings about; the caller
// owns the returned object.
std::unique_ptr<QSettings> userSettings(const QString &application)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       organisationName(), application);
}

// ---- The INI layout of QSettings --------------------------------------------------------------
// Read and written as QSettings does, so that a file of either side reads the same on the other.

namespace {

// Used by escapedString to tell whether a character right after a \0 or \x escape would be read as
// more digits of that escape.
bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Returns -1 for a non-digit, so callers end a hex run on a negative result.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Only the low four bits count: 0x2F gives 'F'.
char hexUpper(uint v)
{
    return "0123456789ABCDEF"[v & 0xF];
}

// Appends key in escaped form: a slash becomes a backslash, letters, digits, '_', '-' and '.'
// stay, any other Latin-1 character becomes %XX and anything above becomes %UXXXX. Example: "a
// b/c" gives "a%20b\c". Each UTF-16 unit is handled on its own, so a surrogate pair becomes two %U
// escapes.
void escapedKey(const QString &key, QByteArray &out)
{
    for (const QChar qc : key) {
        uint ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexUpper(ch / 16);
            out += hexUpper(ch % 16);
        } else {
            out += "%U";
            QByteArray code;
            // Takes the lowest hex digit four times, prepending each, so 0x20AC comes out as
            // "20AC".
            for (int j = 0; j < 4; ++j) {
                code.prepend(hexUpper(ch % 16));
                ch >>= 4;
            }
            out += code;
        }
    }
}

// Reverses escapedKey on the UTF-8 decoded key: a backslash becomes a slash, and %XX or %UXXXX
// becomes that character.
QString unescapedKey(const QByteArray &key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    qsizetype i = 0;
    const qsizetype size = decoded.size();
    while (i < size) {
        const char16_t ch = decoded.at(i).unicode();
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        // A '%' that is the last character is kept as it is.
        if (ch != '%' || i == size - 1) {
            result += QChar(ch);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(first) == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        // Too few characters left, or digits that are not hex, keep the '%' literally and go on
        // with the character after it; "%4" at the end stays "%4".
        bool ok = first + digits <= size;
        const ushort code = ok ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Appends str as one INI value. After a \0 or \x escape, every following hex-digit character is
// also written as \x, since it would otherwise be read as part of that escape: code 1 followed by
// 'A' gives \x1\x41.
void escapedString(const QString &str, QByteArray &out)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // Marked values keep their bytes as Latin-1 with escapes; plain texts are UTF-8.
    const bool utf8 = !(str.startsWith(QLatin1String("@ByteArray("))
                        || str.startsWith(QLatin1String("@Variant(")));
    const qsizetype start = out.size();
    for (qsizetype i = 0; i < str.size(); ++i) {
        const uint ch = str.at(i).unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(char16_t(ch))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Control characters are always escaped; in marked values every character from 0x7F up
            // is too, so their Latin-1 bytes come through as byte values.
            if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8 && ch >= 0x80) {
                // A surrogate pair goes out as one character.
                qsizetype len = 1;
                // A high surrogate without a low one after it is passed to toUtf8 alone.
                if (QChar::isHighSurrogate(ch) && i + 1 < str.size()
                    && str.at(i + 1).isLowSurrogate())
                    len = 2;
                out += QStringView(str).sliced(i, len).toUtf8();
                i += len - 1;
            } else {
                out += char(ch);
            }
        }
    }
    // Only this value's bytes, from start on, are checked; an empty value gets no quotes. Quotes
    // guard ';', ',' and '=' and keep a leading or trailing space from being trimmed on reading.
    if (needsQuotes
        || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Removes trailing spaces and tabs, but never below limit: with "ab\t " and limit 2 the result is
// "ab", with limit 3 it is "ab\t".
void chopTrailingSpaces(QString &s, qsizetype limit)
{
    qsizetype n = s.size();
    while (n > limit && (s.at(n - 1) == QLatin1Char(' ') || s.at(n - 1) == QLatin1Char('\t')))
        --n;
    s.truncate(n);
}

// One value: a text, or a list where unquoted commas separate its items.
bool unescapedStringList(const QByteArray &str, QString &text, QStringList &list)
{
    // Each pair is the letter after a backslash and the character it stands for.
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // quoted means the current item contained a quote, and its trailing spaces are then not
    // chopped; inQuotes tracks whether the scan is between quotes.
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype n = str.size();
    auto skipSpaces = [&] {
        while (i < n && (str.at(i) == ' ' || str.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    // Characters text already held before the call are never chopped.
    qsizetype chopLimit = text.size();
    while (i < n) {
        const char ch = str.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= n)
                break;
            const char e = str.at(i++);
            bool done = false;
            for (const auto &code : escapes) {
                if (e == code[0]) {
                    text += QLatin1Char(code[1]);
                    done = true;
                    break;
                }
            }
            if (!done) {
                // An octal escape starts with the digit e itself and takes every further octal
                // digit: "\101" gives 1, 8, then 65, which is 'A'. Hex digits are taken the same
                // way; the value is cut to 16 bits.
                if (e == 'x' || octValue(e) >= 0) {
                    const bool hex = e == 'x';
                    uint v = hex ? 0 : uint(octValue(e));
                    // "\x" without a digit stands for nothing.
                    const bool any = !hex || (i < n && hexValue(str.at(i)) >= 0);
                    while (any && i < n) {
                        const int d = hex ? hexValue(str.at(i)) : octValue(str.at(i));
                        if (d < 0)
                            break;
                        v = hex ? (v << 4) + uint(d) : (v << 3) + uint(d);
                        ++i;
                    }
                    if (any)
                        text += QChar(char16_t(v));
                } else if (e == '\n' || e == '\r') {
                    if (i < n && (str.at(i) == '\n' || str.at(i) == '\r') && str.at(i) != e)
                        ++i;
                }
            }
            // Raising the limit here keeps an escaped space or tab, such as the \t that
            // escapedString writes, from being chopped as trailing space.
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Spaces after a closing quote are skipped, and the quoted content is protected
                // from chopping.
                skipSpaces();
                chopLimit = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // Copies a plain run up to the next backslash, quote or comma, as UTF-8. A comma
            // inside quotes reaches this branch and is copied with the run after it.
            qsizetype j = i + 1;
            while (j < n && str.at(j) != '\\' && str.at(j) != '"' && str.at(j) != ',')
                ++j;
            text += QString::fromUtf8(str.constData() + i, j - i);
            i = j;
        }
    }
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    if (isList)
        list.append(text);
    // "a, b" gives the list {"a", "b"} and true; "a," gives {"a", ""}; "\"a, b\"" gives the text
    // "a, b" and false.
    return isList;
}

// Turns one decoded text back into a value by its marker. An unknown marker, a missing ')' or a
// wrong count of numbers leaves the whole text as a string: "@Size(3)" stays "@Size(3)". "@@x"
// loses one '@' and gives "@x".
QVariant stringToVariant(const QString &s)
{
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(QStringView(s).sliced(8).chopped(1).toString());
            if (s.startsWith(QLatin1String("@Variant("))
                || s.startsWith(QLatin1String("@DateTime("))) {
                // The second character tells the two markers apart; each is read with its own
                // stream version.
                const bool dateTime = s.at(1) == QLatin1Char('D');
                QByteArray a = QStringView(s).sliced(dateTime ? 10 : 9).chopped(1).toLatin1();
                QDataStream stream(&a, QIODevice::ReadOnly);
                stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                QVariant v;
                stream >> v;
                return v;
            }
            // Splits the content between the parentheses at spaces: "@Size(640 480)" gives {640,
            // 480}. A part that is not a number gives 0.
            auto numbers = [&](qsizetype from) {
                QList<int> l;
                for (const auto part :
                     QStringView(s).sliced(from).chopped(1).split(QLatin1Char(' ')))
                    l.append(part.toInt());
                return l;
            };
            if (s.startsWith(QLatin1String("@Rect("))) {
                const QList<int> l = numbers(6);
                if (l.size() == 4)
                    return QVariant(QRect(l[0], l[1], l[2], l[3]));
            } else if (s.startsWith(QLatin1String("@Size("))) {
                const QList<int> l = numbers(6);
                if (l.size() == 2)
                    return QVariant(QSize(l[0], l[1]));
            } else if (s.startsWith(QLatin1String("@Point("))) {
                const QList<int> l = numbers(7);
                if (l.size() == 2)
                    return QVariant(QPoint(l[0], l[1]));
            } else if (s == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.sliced(1));
    }
    return QVariant(s);
}

// Numbers and booleans are written as plain text, so they read back as strings; readInteger and
// readBool parse them. A text containing a NUL goes into @String(...), and a text starting with
// '@' gets a second '@' so it is not taken for a marker. Every other type is serialised with
// QDataStream into @Variant(...).
QString variantToString(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(v.toByteArray())
               + QLatin1Char(')');
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString s = v.toString();
        if (s.contains(QChar::Null))
            return QStringLiteral("@String(") + s + QLatin1Char(')');
        if (s.startsWith(QLatin1Char('@')))
            s.prepend(QLatin1Char('@'));
        return s;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        QByteArray a;
        QDataStream stream(&a, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << v;
        return QStringLiteral("@Variant(") + QString::fromLatin1(a) + QLatin1Char(')');
    }
    }
}

// A list of exactly one item is not treated as a list, since without a comma it would read back as
// a single text; it goes through the serialised @Variant form instead.
bool isList(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QStringList
           || (v.metaType().id() == QMetaType::QVariantList && v.toList().size() != 1);
}

// One logical line of the file as QSettings reads it: a ";" outside quotes starts a comment, a
// line break inside quotes or after a backslash continues the line.
bool readLine(const QByteArray &data, qsizetype &pos, qsizetype &start, qsizetype &len,
              qsizetype &equals)
{
    // Finds the next logical line from pos: start and len give its extent, equals the first '='
    // outside quotes or -1, and pos is moved past it. Returns false when nothing is left.
    const qsizetype n = data.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto isSpecial = [](char c) {
        return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
    };
    bool inQuotes = false;
    equals = -1;
    start = pos;
    // Leading whitespace, including blank lines, is skipped.
    while (start < n && isSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < n) {
        char ch = data.at(i);
        // Runs fast over ordinary characters up to the next one that needs handling.
        while (!isSpecial(ch)) {
            if (++i == n)
                goto done;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A break right at the start is skipped by moving start past it.
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Outside quotes a break ends the line; stepping back leaves it out of len, and
                // the next call skips it as leading whitespace.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // The character after a backslash is taken as it is, so an escaped quote does not
            // toggle quoting and an escaped break does not end the line; a \r\n or \n\r pair after
            // it counts as one break.
            if (i < n) {
                const char c = data.at(i++);
                if (i < n) {
                    const char c2 = data.at(i);
                    if ((c == '\n' && c2 == '\r') || (c == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' at the start skips the whole comment line and the whitespace after it, and
            // scanning goes on from the next line. Elsewhere outside quotes it ends the line, and
            // the next call then meets the ';' at its start and skips the rest as a comment.
            if (i == start + 1) {
                while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < n && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    len = i - start;
    return len > 0;
}

} // namespace

SettingsText SettingsText::parse(const QByteArray &input)
{
    SettingsText t;
    QByteArray data = input;
    // A leading three-byte marker is dropped before parsing.
    if (data.startsWith("\xef\xbb\xbf"))
        data.remove(0, 3);
    QString section; // with a trailing "/" unless General
    qsizetype pos = 0, start = 0, len = 0, equals = -1;
    while (readLine(data, pos, start, len, equals)) {
        const QByteArray line = data.mid(start, len);
        // A header's name runs up to ']', or to the end of the line when there is none. "general"
        // in any case means the top level; "%general" is how toBytes writes a real section with
        // that name.
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArray name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                section = name.compare("%general", Qt::CaseInsensitive) == 0
                              ? QString::fromLatin1(name.mid(1))
                              : unescapedKey(name);
                section += QLatin1Char('/');
            }
            continue;
        }
        // Lines without an '=' outside quotes are ignored.
        if (equals < 0)
            continue;
        // Spaces and tabs before the '=' are not part of the key; readLine has already skipped
        // those at the start.
        qsizetype keyEnd = equals;
        while (keyEnd > start && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = section + unescapedKey(data.mid(start, keyEnd - start));
        QString text;
        QStringList list;
        QVariant value;
        // The value is everything after the '=' up to the end of the logical line.
        if (unescapedStringList(data.mid(equals + 1, start + len - equals - 1), text, list)) {
            // A list of plain texts stays a string list; one marked item makes it a list of values.
            QStringList texts = list;
            bool marked = false;
            // An item starting with "@@" loses one '@' in the plain string list. Any item with a
            // single '@' marks the list, and then every original item goes through
            // stringToVariant: "1, @Invalid()" gives {"1", invalid}.
            for (QString &s : texts) {
                if (s.startsWith(QLatin1Char('@'))) {
                    if (s.size() < 2 || s.at(1) != QLatin1Char('@')) {
                        marked = true;
                        break;
                    }
                    s.remove(0, 1);
                }
            }
            if (marked) {
                QVariantList items;
                for (const QString &s : std::as_const(list))
                    items.append(stringToVariant(s));
                value = items;
            } else {
                value = texts;
            }
        } else {
            value = stringToVariant(text);
        }
        // A repeated key keeps its first position and takes the last value.
        t.setValue(key, value);
    }
    return t;
}

QByteArray SettingsText::toBytes() const
{
    // Sections in the order they first appear, each with its keys in file order.
    QStringList order;
    // Maps each section to the indices of its entries, in file order.
    QHash<QString, QList<qsizetype>> members;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString &key = m_entries.at(i).first;
        // The section is the text before the first slash, so "a/b/c" lies in section "a" under key
        // "b/c", which is written as "b\c".
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : key.left(slash);
        if (!members.contains(section))
            order.append(section);
        members[section].append(i);
    }
    QByteArray out;
    for (qsizetype s = 0; s < order.size(); ++s) {
        const QString &section = order.at(s);
        QByteArray header;
        escapedKey(section, header);
        // The empty section becomes [General]. A real section whose escaped name reads as
        // "general" in any case becomes [%General], which parse maps back to that name.
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        // A blank line separates each section from the one before it.
        if (s != 0)
            out += '\n';
        out += header + '\n';
        for (const qsizetype i : members.value(section)) {
            const QString &key = m_entries.at(i).first;
            const QVariant &value = m_entries.at(i).second;
            escapedKey(section.isEmpty() ? key : key.mid(section.size() + 1), out);
            out += '=';
            if (isList(value)) {
                const QVariantList items = value.toList();
                // An empty list is written as "@Invalid()" and therefore reads back as an invalid
                // value, not as an empty list.
                if (items.isEmpty())
                    out += "@Invalid()";
                for (qsizetype k = 0; k < items.size(); ++k) {
                    if (k != 0)
                        out += ", ";
                    escapedString(variantToString(items.at(k)), out);
                }
            } else {
                escapedString(variantToString(value), out);
            }
            out += '\n';
        }
    }
    return out;
}

// m_entries is an ordered list of key and value pairs; each lookup is a linear search, which keeps
// file order for toBytes.
bool SettingsText::contains(const QString &key) const
{
    for (const auto &e : m_entries)
        if (e.first == key)
            return true;
    return false;
}

// A missing key gives an invalid value, the same as a stored "@Invalid()"; RegistryKey::read uses
// contains to tell the two apart.
QVariant SettingsText::value(const QString &key) const
{
    for (const auto &e : m_entries)
        if (e.first == key)
            return e.second;
    return QVariant();
}

// An existing key keeps its place; a new one is appended, so toBytes writes it last in its
// section.
void SettingsText::setValue(const QString &key, const QVariant &value)
{
    for (auto &e : m_entries) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

void SettingsText::remove(const QString &key)
{
    // A key and everything below it, as QSettings removes a group.
    const QString group = key + QLatin1Char('/');
    m_entries.removeIf([&](const QPair<QString, QVariant> &e) {
        // The '/' added to the group keeps key "a" from removing "ab".
        return e.first == key || e.first.startsWith(group);
    });
}

QStringList SettingsText::keys() const
{
    QStringList k;
    for (const auto &e : m_entries)
        k.append(e.first);
    return k;
}

// ---- RegistryKey --------------------------------------------------------------------------------

namespace {

// The file QSettings uses for the application, so both always meet in the same place.
QString settingsFile(const QString &org, const QString &app)
{
    // QSettings is asked only once for each organisation and application pair; the newline between
    // them keeps "a"+"bc" apart from "ab"+"c".
    static QHash<QString, QString> known;
    const QString id = org + QLatin1Char('\n') + app;
    auto it = known.constFind(id);
    if (it != known.constEnd())
        return *it;
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app).fileName();
    known.insert(id, file);
    return file;
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file gives empty bytes, which parse as no entries.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Changes not yet on disk, by file: every key of the process sees them at once, as with
// QSettings, and the next sync of any key of that file saves them.
struct Change {
    // The full key, section included, as built by fullName.
    QString key;
    QVariant value;
    // True for a deletion; value is then unused.
    bool remove = false;
};
QHash<QString, QList<Change>> &pendingByFile()
{
    // Keyed by file path. A file's list grows in the order changes are made and is dropped only by
    // a successful sync.
    static QHash<QString, QList<Change>> pending;
    return pending;
}

void apply(SettingsText &text, const QList<Change> &changes)
{
    // Changes are replayed in order, so of a write and a delete of the same key the later one
    // wins.
    for (const Change &c : changes) {
        if (c.remove)
            text.remove(c.key);
        else
            text.setValue(c.key, c.value);
    }
}

} // namespace

RegistryKey::RegistryKey(const QString &keyPath)
{
    // Backslashes and slashes both separate parts. A leading "Software" is dropped; the next part
    // is the organisation, the next the application, and the rest the section:
    // "Software\Org\Tool\Window\Main" gives "Org", "Tool" and "Window/Main". Missing parts fall
    // back to organisationName and the application name.
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()
        && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    m_org = parts.isEmpty() ? organisationName() : parts.takeFirst();
    m_app = parts.isEmpty() ? QCoreApplication::applicationName() : parts.takeFirst();
    m_section = parts.join(QLatin1Char('/'));
    m_file = settingsFile(m_org, m_app);
    reload();
}

RegistryKey::~RegistryKey()
{
    // sync saves the file's whole pending list, so changes made by other keys of the same file are
    // saved here too.
    if (m_changed && !pendingByFile().value(m_file).isEmpty())
        sync();
}

void RegistryKey::reload()
{
    m_text = SettingsText::parse(readAll(m_file));
    // Pending changes of any key for this file go on top of what the disk holds, so unsaved writes
    // show up.
    apply(m_text, pendingByFile().value(m_file));
}

QString RegistryKey::fullName(const QString &section, const QString &name) const
{
    // A slash inside a value name would open a sub-group; values never contain one on purpose.
    QString n = name;
    // A value named "a/b" is stored as "a_b".
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return section.isEmpty() ? n : section + QLatin1Char('/') + n;
}

bool RegistryKey::exists() const
{
    // At the top level the key exists when the file holds any entry at all.
    if (m_section.isEmpty())
        return !m_text.keys().isEmpty();
    const QString group = m_section + QLatin1Char('/');
    for (const QString &k : m_text.keys())
        if (k.startsWith(group))
            return true;
    return false;
}

bool RegistryKey::valueExists(const QString &name) const
{
    return m_text.contains(fullName(m_section, name));
}

QStringList RegistryKey::valueNames() const
{
    // Only direct values are listed; names with a further slash lie in deeper groups.
    const QString group = m_section.isEmpty() ? QString() : m_section + QLatin1Char('/');
    QStringList names;
    for (const QString &k : m_text.keys()) {
        if (!k.startsWith(group))
            continue;
        const QString rest = k.mid(group.size());
        if (!rest.contains(QLatin1Char('/')))
            names.append(rest);
    }
    return names;
}

QVariant RegistryKey::read(const QString &name, const QVariant &def) const
{
    const QString key = fullName(m_section, name);
    // The default is used only when the key is absent; a stored invalid value is returned as it
    // is.
    return m_text.contains(key) ? m_text.value(key) : def;
}

QString RegistryKey::readString(const QString &name, const QString &def) const
{
    const QVariant v = read(name);
    // An absent value and a stored "@Invalid()" both give def.
    return v.isValid() ? v.toString() : def;
}

int RegistryKey::readInteger(const QString &name, int def) const
{
    const QVariant v = read(name);
    if (!v.isValid())
        return def;
    bool ok = false;
    // Values read from the file are text, so the text is parsed: " 42 " gives 42, "4x" gives def.
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : def;
}

bool RegistryKey::readBool(const QString &name, bool def) const
{
    const QVariant v = read(name);
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed();
    // "true" and "false" in any case count first, then any integer with non-zero as true: "2"
    // gives true, "yes" gives def.
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int i = s.toInt(&ok);
    return ok ? i != 0 : def;
}

QByteArray RegistryKey::readBinary(const QString &name) const
{
    // An absent value gives an empty byte array.
    return read(name).toByteArray();
}

void RegistryKey::write(const QString &name, const QVariant &value)
{
    writeIn(m_section, name, value);
}

// The change goes into this key's copy and into the file's pending list, so other keys of the file
// see it on reload; nothing reaches the disk before sync.
void RegistryKey::writeIn(const QString &section, const QString &name, const QVariant &value)
{
    const QString key = fullName(section, name);
    m_text.setValue(key, value);
    pendingByFile()[m_file].append({key, value, false});
    m_changed = true;
}

void RegistryKey::deleteValue(const QString &name)
{
    // Removes the value and everything stored below it as a group, as SettingsText::remove does.
    const QString key = fullName(m_section, name);
    m_text.remove(key);
    pendingByFile()[m_file].append({key, QVariant(), true});
    m_changed = true;
}

bool RegistryKey::sync(QString *reason)
{
    if (reason)
        reason->clear();
    const QList<Change> pending = pendingByFile().value(m_file);
    // With nothing pending a sync only re-reads the file, picking up changes made by other
    // programs, and succeeds.
    if (pending.isEmpty()) {
        reload();
        return true;
    }
    // The folder and the file hold the user's own data: for the user alone.
    const QString folder = QFileInfo(m_file).absolutePath();
    addPrivateFolder(folder);
    if (!makeFolder(folder)) {
        if (reason)
            *reason = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder);
        return false;
    }
    // Another program of ours may be saving the same file (QSettings takes the same lock). A
    // lock that cannot be made at all (a full disk) does not stop the save: the write below
    // says what is wrong.
    QLockFile lock(m_file + QStringLiteral(".lock"));
    // A lock older than 30 seconds counts as stale; the wait for it lasts at most 5 seconds.
    lock.setStaleLockTime(30000);
    const bool locked = lock.tryLock(5000);
    if (!locked && lock.error() == QLockFile::LockFailedError) {
        if (reason)
            *reason =
                QStringLiteral("Die Datei wird gerade von einem anderen Programm gespeichert.");
        return false;
    }
    // What is on disk now, with this key's changes on top: another program's changes to other
    // values stay.
    const QByteArray before = readAll(m_file);
    SettingsText merged = SettingsText::parse(before);
    apply(merged, pending);
    const QByteArray bytes = merged.toBytes();
    bool ok = true;
    // The file is rewritten only when its bytes would change or it does not exist yet.
    if (bytes != before || !QFileInfo::exists(m_file)) {
        QString why;
        ok = writeFileSafely(m_file, bytes, &why);
        if (!ok && reason)
            *reason = why;
    } else {
        narrowPrivate(m_file);
    }
    if (locked)
        lock.unlock();
    // On failure the pending list stays, so m_text keeps the changes and a later sync or the
    // destructor tries again.
    if (!ok)
        return false;
    // The list is dropped for the whole file, since merged holds every key's changes; m_text also
    // takes in other programs' values.
    pendingByFile().remove(m_file);
    m_changed = false;
    m_text = merged;
    return true;
}

} // namespace os
