#include "platform/report/Picture.h"

#include "platform/report/Document.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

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
} // namespace

qint64 decodedPictureBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return -1;
    // Pictures of more than 8 bits a channel decode into 64-bit pixels; every other one into 32.
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid
                         ? 32
                         : qMax(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return qint64(size.width()) * size.height() * (bits / 8);
}

bool isReadableImage(const QByteArray &bytes)
{
    // Decoded in full: a valid header followed by broken data prints nothing either. Qt's image
    // allocation limit refuses pictures too large to print as well.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return !reader.read().isNull();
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

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
    const QImage image = reader.read();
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
