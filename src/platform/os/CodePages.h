#pragma once
// The 8-bit code pages that older exchange files are written in. Qt's own converters know UTF-8,
// UTF-16 and Latin-1 only, so the three tables live here: IBM437 and IBM850 (the DOS code pages of
// dBase files and of old ZIP entry names) and windows-1252 (the Windows "ANSI" page of German
// systems, which the text codec falls back to). Bytes below 0x80 are ASCII in all three.

#include <QByteArray>
#include <QString>

namespace os {

enum class CodePage { Ibm437, Ibm850, Windows1252 };

// The text of bytes in the code page. Bytes that windows-1252 leaves unassigned give U+FFFD.
QString decode(CodePage page, const QByteArray &bytes);

// The bytes of a text in the code page, one byte per character: a character the page cannot
// hold becomes "?" (a character outside the Basic Multilingual Plane counts as one). *lossless,
// when given, tells whether every character fitted.
QByteArray encode(CodePage page, QStringView text, bool *lossless = nullptr);

// Whether every character of the text fits the code page.
bool canEncode(CodePage page, QStringView text);

} // namespace os
