/*
 * Holds an INI file in memory as a preamble, meaning the lines before the first section, and a
 * list of sections whose lines stay in file order, so comments, blank lines and spelling survive a
 * rewrite. reload decodes the file and hands the text to setText, which parses it. Lookups ignore
 * case. Every change goes through changed, and save writes toText in the file's encoding with its
 * own line ends.
 */
#include "platform/os/IniFile.h"

#include "platform/os/SafeWrite.h"
#include "platform/os/TextCodec.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

namespace os {

namespace {
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// Reads the file at once; a missing or unreadable file gives an empty store without an error, and
// the first save creates it.
IniFile::IniFile(const QString &fileName, bool autoSave, Encoding encoding)
    : m_fileName(fileName), m_autoSave(autoSave), m_encoding(encoding)
{
    reload();
}

QString IniFile::decodeWindows1252(const QByteArray &bytes)
{
    return os::decodeWindows1252(bytes);
}

QString IniFile::decode(const QByteArray &bytes, bool *legacy)
{
    // A stateless decoder, so hasError covers all of bytes: one invalid sequence sends the whole
    // text to windows-1252 and marks it legacy, while empty input is no error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    const bool bad = utf8.hasError();
    if (legacy)
        *legacy = bad;
    if (bad)
        return decodeWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void IniFile::reload()
{
    m_preamble.clear();
    m_sections.clear();
    m_legacy = false;
    // A new file for the Windows programs gets their line ends.
    m_crlf = m_encoding == Encoding::Windows1252;
    // A store without a file is filled by setText (texts fetched from elsewhere).
    if (m_fileName.isEmpty())
        return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    // Once the file has content its own line ends win over the encoding's default: a file with any
    // CRLF is rewritten with CRLF throughout.
    if (!bytes.isEmpty())
        m_crlf = bytes.contains("\r\n");
    if (m_encoding == Encoding::Windows1252) {
        // In this mode only a leading UTF-8 byte-order mark means UTF-8; text without it is read
        // as windows-1252 even where it would be valid UTF-8, and counts as legacy unless the file
        // is empty.
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        m_legacy = !bom && !bytes.isEmpty();
        setText(bom ? QString::fromUtf8(bytes.mid(3)) : decodeWindows1252(bytes));
        return;
    }
    setText(decode(bytes, &m_legacy));
}

void IniFile::setText(const QString &text)
{
    m_preamble.clear();
    m_sections.clear();
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines.at(i);
        const QString trimmed = raw.trimmed();
        // Text ending in a line break splits into an empty last element; dropping it keeps toText
        // from adding a blank line on each round trip.
        if (i == lines.size() - 1 && trimmed.isEmpty())
            break; // the final line break
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // Section names compare without regard to case, so a later [abc] continues an earlier
            // [ABC], which keeps its spelling; names therefore stay unique.
            if (Section *s = findSection(name)) {
                current = s; // a repeated section continues the first one
            } else {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        Line line;
        const int eq = raw.indexOf(QLatin1Char('='));
        // Blank lines, ';' lines, lines without '=' and, below, lines with an empty key such as
        // "=x" become comment lines kept verbatim, so toText writes them back unchanged.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || eq < 0) {
            line.isComment = true;
            line.value = raw;
        } else {
            // The key is trimmed but the value is not: "k = v" gives key "k" and value " v", and
            // is written back as "k= v".
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1);
            if (line.key.isEmpty()) {
                line.isComment = true;
                line.value = raw;
            } else if (current) {
                // A key already present keeps its first value, as the readers always did.
                if (findKey(current, line.key))
                    continue;
            }
        }
        // Lines before the first section go to the preamble, where no key is ever looked up, so
        // repeated keys there are all kept.
        if (current)
            current->lines.append(line);
        else
            m_preamble.append(line);
    }
}

QString IniFile::toText() const
{
    const QString nl = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    auto emitLines = [&](const QList<Line> &lines) {
        for (const Line &l : lines)
            out += (l.isComment ? l.value : l.key + QLatin1Char('=') + l.value) + nl;
    };
    emitLines(m_preamble);
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1Char(']') + nl;
        emitLines(s.lines);
    }
    return out;
}

bool IniFile::save()
{
    // m_legacy follows the encoding that encodeTextForExchange reports through chosen; a failed
    // write returns false and leaves m_legacy as it was.
    if (m_encoding == Encoding::Windows1252) {
        TextEncoding chosen = TextEncoding::Windows1252;
        if (!writeFileSafely(m_fileName, encodeTextForExchange(toText(), &chosen)))
            return false;
        m_legacy = chosen == TextEncoding::Windows1252;
        return true;
    }
    if (!writeFileSafely(m_fileName, toText().toUtf8()))
        return false;
    m_legacy = false;
    return true;
}

bool IniFile::changed()
{
    // Without autoSave, changes stay in memory until save is called, and every writer reports
    // success.
    return m_autoSave ? save() : true;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Line *IniFile::findKey(Section *s, const QString &key)
{
    for (Line &l : s->lines)
        if (!l.isComment && sameName(l.key, key))
            return &l;
    return nullptr;
}

const IniFile::Line *IniFile::findKey(const Section *s, const QString &key) const
{
    for (const Line &l : s->lines)
        if (!l.isComment && sameName(l.key, key))
            return &l;
    return nullptr;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findKey(s, key);
}

QStringList IniFile::sections() const
{
    QStringList r;
    for (const Section &s : m_sections)
        r << s.name;
    return r;
}

QStringList IniFile::sectionKeys(const QString &section) const
{
    QStringList r;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.isComment)
                r << l.key;
    return r;
}

QStringList IniFile::sectionValues(const QString &section) const
{
    QStringList r;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.isComment)
                r << l.key + QLatin1Char('=') + l.value;
    return r;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const Line *l = s ? findKey(s, key) : nullptr;
    return l ? l->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    // Decimal, or hexadecimal after 0x or $: "0x1F" and "$1F" both give 31, while text that does
    // not parse, such as "12abc", gives def.
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    bool ok = false;
    int i = 0;
    if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        i = v.mid(2).toInt(&ok, 16);
    else if (v.startsWith(QLatin1Char('$')))
        i = v.mid(1).toInt(&ok, 16);
    else
        i = v.toInt(&ok);
    return ok ? i : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString v = readString(section, key).trimmed();
    // true and false in any case; otherwise an integer, where any non-zero value is true; other
    // text such as "yes" gives def.
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (v.isEmpty())
        return def;
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i != 0 : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    // Line breaks would split the entry; they are kept out of the raw value.
    QString v = value;
    // A CRLF pair is replaced first so that it becomes one space, not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (Line *l = findKey(s, key)) {
        l->value = v;
    } else {
        // New keys go after the last entry, before trailing blank lines.
        int pos = s->lines.size();
        // Lines k=1, blank, blank give pos 1, so the new key follows k=1 and the blank lines stay
        // at the section's end.
        while (pos > 0 && s->lines.at(pos - 1).isComment
               && s->lines.at(pos - 1).value.trimmed().isEmpty())
            --pos;
        s->lines.insert(pos, Line{key, v, false});
    }
    return changed();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    QString s = QString::number(value, 'g', 15);
    // Fifteen significant digits with the default locale's decimal point, which readFloat turns
    // back into a period.
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return writeString(section, key, s);
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return true;
    // Keys are unique within a section, as setText and writeString keep them, so the first match
    // is the only one; a missing section or key changes nothing and returns true without saving.
    for (int i = 0; i < s->lines.size(); ++i)
        if (!s->lines.at(i).isComment && sameName(s->lines.at(i).key, key)) {
            s->lines.removeAt(i);
            return changed();
        }
    return true;
}

bool IniFile::eraseSection(const QString &section)
{
    for (int i = 0; i < m_sections.size(); ++i)
        if (sameName(m_sections.at(i).name, section)) {
            m_sections.removeAt(i);
            return changed();
        }
    return true;
}

} // namespace os
