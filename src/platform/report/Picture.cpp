#include "platform/report/Picture.h"

#include "platform/report/Document.h"

#include <QFile>
#include <QFileInfo>

namespace report {

namespace {
// A JPEG cut short still decodes (the missing part comes out grey); only its end marker tells.
bool jpegIsWhole(const QByteArray &bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    return end >= 4 && uchar(bytes[end - 2]) == 0xFF && uchar(bytes[end - 1]) == 0xD9;
}

// Whether every frame of a GIF lies within the logical screen its header gives. Qt's decoder
// keeps only the part of a frame within the screen, yet unpacks all of it first. The blocks are
// walked without decoding; where the file ends early, the decoder finds out for itself.
bool gifFramesWithinScreen(const QByteArray &b)
{
    const auto byte = [&b](qsizetype i) { return i < b.size() ? int(uchar(b[i])) : 0; };
    const auto word = [&byte](qsizetype i) { return byte(i) | (byte(i + 1) << 8); };
    // Skips a chain of data blocks (a length byte, then as many bytes; a zero length ends it).
    const auto skipBlocks = [&b, &byte](qsizetype i) {
        while (i < b.size()) {
            const int n = byte(i);
            i += 1 + n;
            if (n == 0)
                break;
        }
        return i;
    };
    const int screenWidth = word(6), screenHeight = word(8);
    const auto colourTable = [](int flags) { return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0; };
    qsizetype i = 13 + colourTable(byte(10));
    while (i < b.size()) {
        if (byte(i) == 0x21) { // an extension: its label, then data blocks
            i = skipBlocks(i + 2);
        } else if (byte(i) == 0x2C) { // a frame: its place and size, colours, then data blocks
            if (i + 10 > b.size())
                return true;
            if (word(i + 1) + word(i + 5) > screenWidth || word(i + 3) + word(i + 7) > screenHeight)
                return false;
            i = skipBlocks(i + 10 + colourTable(byte(i + 9)) + 1);
        } else { // the trailer, or what the decoder stops at as well
            break;
        }
    }
    return true;
}
} // namespace

PictureReader::PictureReader(const QByteArray &bytes) : m_bytes(bytes)
{
    m_buffer.setData(m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    // Asked first: once the header has been read, the reader no longer recognises the format.
    m_format = m_reader.format();
    m_size = m_reader.size();
    if (m_size.isEmpty())
        m_size = QSize();
}

qint64 PictureReader::decodedBytes() const
{
    if (!m_size.isValid())
        return -1;
    // Pictures of more than 8 bits a channel decode into 64-bit pixels; every other one into 32.
    const QImage::Format format = m_reader.imageFormat();
    const int bits = format == QImage::Format_Invalid
                         ? 32
                         : qMax(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return qint64(m_size.width()) * m_size.height() * (bits / 8);
}

QImage PictureReader::read(Outcome *outcome)
{
    *outcome = Outcome::SizeDiffers;
    if (m_format == "gif" && !gifFramesWithinScreen(m_bytes))
        return QImage();
    QImage image = m_reader.read();
    if (image.isNull()) {
        *outcome = Outcome::Unreadable;
        return QImage();
    }
    if (m_size.isValid() && image.size() != m_size)
        return QImage();
    *outcome = Outcome::Decoded;
    return image;
}

qint64 decodedPictureBytes(const QByteArray &bytes)
{
    return PictureReader(bytes).decodedBytes();
}

QByteArray readPictureFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const auto refuse = [&name](const QString &why) {
        throw ReportError(
            QStringLiteral("Das Bild \"%1\" kann nicht eingefügt werden: %2").arg(name, why));
    };
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("Die Datei lässt sich nicht lesen."));
    if (file.size() == 0)
        refuse(QStringLiteral("Die Datei ist leer."));
    if (file.size() > kMaxPictureBytes)
        refuse(QStringLiteral("Die Datei ist größer als %1 MB.")
                   .arg(kMaxPictureBytes / (1024 * 1024)));
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
        refuse(QStringLiteral("Die Datei lässt sich nicht lesen."));

    PictureReader reader(bytes);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        refuse(
            QStringLiteral("Die Datei ist kein Bild in einem bekannten Format (PNG, JPEG, BMP)."));
    // The size from the header is checked before anything is unpacked, the decoded one after.
    const auto checkPixels = [&refuse](QSize size) {
        if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
            refuse(QStringLiteral("Das Bild hat %1 × %2 Bildpunkte, höchstens %3 Millionen sind "
                                  "möglich.")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kMaxPicturePixels / 1'000'000));
    };
    checkPixels(reader.size());
    PictureReader::Outcome outcome;
    const QImage image = reader.read(&outcome);
    if (outcome == PictureReader::Outcome::SizeDiffers)
        refuse(QStringLiteral("Die Datei ist beschädigt: Die Größe des Bildes stimmt nicht mit "
                              "der Angabe in seinem Dateikopf überein."));
    if (image.isNull() || (format == "jpeg" && !jpegIsWhole(bytes)))
        refuse(QStringLiteral("Die Datei ist beschädigt oder unvollständig."));
    checkPixels(image.size());
    if (format == "png" || format == "jpeg")
        return bytes;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        refuse(QStringLiteral("Das Bild lässt sich nicht umwandeln."));
    return png;
}

} // namespace report
