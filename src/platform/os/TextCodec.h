#pragma once
// Text files that come from other programs: decoding by their byte-order mark or, without one,
// strict UTF-8 and else windows-1252 (what Windows programs of the 8-bit era wrote), and the
// choice of encoding for a text file we write for such programs.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct DecodedText {
    QString text; // without the byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
    // 0 when the bytes are a text; otherwise the 1-based line of the first byte that no text
    // holds (a control character, an invalid sequence after a byte-order mark, a byte that
    // windows-1252 leaves undefined).
    int badLine = 0;
    bool ok() const { return badLine == 0; }
};

// With a byte-order mark UTF-8 or UTF-16 (little or big endian); without one strict UTF-8, and
// windows-1252 when the bytes are no valid UTF-8. Tab, line feed, carriage return, form feed and
// a trailing end-of-file mark (0x1A) are text; any other control character is not.
DecodedText decodeText(const QByteArray &bytes);

// windows-1252 byte by byte; the five bytes it leaves undefined become U+FFFD.
QString decodeWindows1252(const QByteArray &bytes);
// True and the bytes when every character has a windows-1252 byte.
bool encodeWindows1252(const QString &text, QByteArray *out);
// windows-1252 when every character fits, so that older programs read the file; otherwise UTF-8
// with a byte-order mark, so that no letter turns into "?".
QByteArray encodeTextForExchange(const QString &text, TextEncoding *chosen = nullptr);

// The lines of a text, split at CR LF, LF or a lone CR; the empty piece after a final line
// break is no line.
QStringList textLines(const QString &text);

} // namespace os
