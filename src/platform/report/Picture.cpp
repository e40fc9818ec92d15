#include "platform/report/Picture.h"

#include "platform/report/Document.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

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

// The format by the picture's first bytes, among those read at all.
QByteArray formatOf(const QByteArray &b)
{
    if (looksLikePng(b))
        return "png";
    if (b.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "gif";
    if (b.startsWith("BM"))
        return "bmp";
    if (b.startsWith(QByteArrayView("\0\0\1\0", 4)))
        return "ico";
    return QByteArray();
}

// An icon's first picture, the one the decoder reads, as (offset, length) within the file; an
// empty range where the directory does not point into the file.
std::pair<qsizetype, qsizetype> firstIconPicture(const QByteArray &b)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData());
    if (b.size() < 22 || qFromLittleEndian<quint16>(u + 4) == 0)
        return {0, 0};
    const quint32 length = qFromLittleEndian<quint32>(u + 14);
    const quint32 offset = qFromLittleEndian<quint32>(u + 18);
    if (offset < 22 || offset > quint64(b.size()) || length > quint64(b.size()) - offset)
        return {0, 0};
    return {qsizetype(offset), qsizetype(length)};
}

// The icon with its first picture alone, which is `png`: the directory's entry for it is kept as
// it was but for where the picture lies and its length.
QByteArray iconOfOne(const QByteArray &icon, const QByteArray &png)
{
    QByteArray out = icon.left(22);
    qToLittleEndian<quint16>(1, out.data() + 4);
    qToLittleEndian<quint32>(quint32(png.size()), out.data() + 14);
    qToLittleEndian<quint32>(22, out.data() + 18);
    return out + png;
}
} // namespace

PictureReader::PictureReader(const QByteArray &bytes) : m_bytes(bytes), m_format(formatOf(bytes))
{
    if (m_format.isEmpty())
        return;
    if (m_format == "png") {
        m_png.emplace(bytes);
        if (!m_png->intact())
            return;
        m_bytes = m_png->decodable();
    } else if (m_format == "ico") {
        const auto [offset, length] = firstIconPicture(bytes);
        const QByteArray first = bytes.mid(offset, length);
        if (looksLikePng(first)) {
            m_png.emplace(first);
            if (!m_png->intact())
                return;
            const QByteArray png = m_png->decodable();
            if (png.size() != first.size())
                m_bytes = iconOfOne(bytes, png);
        }
    }
    m_intact = true;
    m_buffer.setData(m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    // The decoder of the format alone: no other gets a try at the bytes.
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setFormat(m_format);
    m_reader.setDevice(&m_buffer);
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
    *outcome = Outcome::Unreadable;
    if (!m_intact)
        return QImage();
    *outcome = Outcome::SizeDiffers;
    if (m_format == "gif" && !gifFramesWithinScreen(m_bytes))
        return QImage();
    if (m_png && !m_png->dataFitsHeader())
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
    if (!reader.intact())
        refuse(QStringLiteral("Die Datei ist beschädigt oder unvollständig."));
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
        return reader.bytes();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        refuse(QStringLiteral("Das Bild lässt sich nicht umwandeln."));
    return png;
}

} // namespace report
