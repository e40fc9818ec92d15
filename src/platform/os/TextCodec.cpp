#include "platform/os/TextCodec.h"

#include "platform/os/CodePages.h"

#include <QStringDecoder>

namespace os {

namespace {

// What a byte windows-1252 leaves undefined, and a bad sequence, decode to.
constexpr char16_t Undefined = 0xFFFD;

bool isTextControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

int lineOf(const QString &text, qsizetype pos)
{
    return int(QStringView(text).left(pos).count(QLatin1Char('\n'))) + 1;
}

// The first character of the text that no text file holds; -1 when there is none.
qsizetype firstForeign(const QString &text, bool replacementIsForeign)
{
    qsizetype end = text.size();
    // An MS-DOS end-of-file mark at the very end is no content.
    if (end > 0 && text.at(end - 1) == QChar(0x1A))
        --end;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if ((c < 0x20 && !isTextControl(c)) || c == 0x7F
            || (replacementIsForeign && c == Undefined))
            return i;
    }
    return -1;
}

DecodedText finish(QString text, TextEncoding encoding, bool replacementIsForeign)
{
    DecodedText d;
    d.encoding = encoding;
    const qsizetype bad = firstForeign(text, replacementIsForeign);
    if (bad >= 0)
        d.badLine = lineOf(text, bad);
    if (text.endsWith(QChar(0x1A)))
        text.chop(1);
    d.text = std::move(text);
    return d;
}

// A decoder of Qt's own that refuses what it cannot read: the text up to the first bad
// sequence is kept to name its line.
DecodedText strictDecode(QStringDecoder::Encoding enc, const QByteArray &body,
                         TextEncoding encoding)
{
    QStringDecoder dec(enc, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(body);
    // A UTF-16 file of an odd length ends in half a character.
    const bool halfCharacter = encoding != TextEncoding::Utf8Bom && body.size() % 2 != 0;
    if (dec.hasError() || halfCharacter) {
        DecodedText d;
        d.encoding = encoding;
        const qsizetype bad = text.indexOf(QChar(Undefined));
        d.badLine = lineOf(text, bad < 0 ? text.size() : bad);
        return d;
    }
    return finish(std::move(text), encoding, false);
}

} // namespace

QString decodeWindows1252(const QByteArray &bytes)
{
    return decode(CodePage::Windows1252, bytes);
}

bool encodeWindows1252(const QString &text, QByteArray *out)
{
    bool lossless = false;
    QByteArray bytes = encode(CodePage::Windows1252, text, &lossless);
    if (!lossless)
        return false;
    if (out)
        *out = std::move(bytes);
    return true;
}

QByteArray encodeTextForExchange(const QString &text, TextEncoding *chosen)
{
    QByteArray bytes;
    if (encodeWindows1252(text, &bytes)) {
        if (chosen)
            *chosen = TextEncoding::Windows1252;
        return bytes;
    }
    if (chosen)
        *chosen = TextEncoding::Utf8Bom;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

DecodedText decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return strictDecode(QStringDecoder::Utf8, bytes.mid(3), TextEncoding::Utf8Bom);
    if (bytes.startsWith("\xFF\xFE"))
        return strictDecode(QStringDecoder::Utf16LE, bytes.mid(2), TextEncoding::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return strictDecode(QStringDecoder::Utf16BE, bytes.mid(2), TextEncoding::Utf16BE);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return finish(std::move(text), TextEncoding::Utf8, false);
    return finish(decodeWindows1252(bytes), TextEncoding::Windows1252, true);
}

QStringList textLines(const QString &text)
{
    QStringList lines;
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace os
