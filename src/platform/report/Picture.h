#pragma once
// Pictures kept inside templates (a school logo, a certificate background): the check that their
// bytes decode into what their header says, and reading a picture file the user picks, which is
// hostile until checked.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace report {

// The largest picture file taken into a template. Its bytes go into the file in base64 (a third
// larger), and a template may hold 8 MB: a logo or a photo at print resolution takes a few
// hundred KB, a full-page background 2-3 MB.
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
// The most pixels a picture may have: an A4 page at 600 dpi. Beyond that a small file may unpack
// into gigabytes each time the page is drawn.
constexpr qint64 kMaxPicturePixels = 35'000'000;

// The most memory all pictures of one template may take once decoded. A template keeps its
// pictures decoded while it is open, so fifty pictures that each pass the pixel limit would take
// gigabytes; a certificate with a school logo of a few megapixels takes tens of MB.
constexpr qint64 kMaxTemplatePictureBytes = 256LL * 1024 * 1024;

// A picture's bytes read in two steps: what its header says, without unpacking anything, then the
// pixels, once. Every bound is set by the header, so a picture whose pixels are not those its
// header announces is refused: a GIF whose frame is larger than the logical screen its header
// gives (the decoder walks the whole frame and keeps the screen's part: a file of 16 KB costs a
// fifth of a second each time it is decoded), an icon whose picture is larger than its
// directory says.
class PictureReader {
public:
    explicit PictureReader(const QByteArray &bytes);
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;

    // The format by the bytes ("png", "jpeg", "gif"...); empty when Qt knows none.
    QByteArray format() const { return m_format; }
    // The size the header gives; invalid when it gives none.
    QSize size() const { return m_size; }
    // The bytes the picture takes once decoded, by its header; -1 when the header does not say
    // (such a picture cannot be bounded before it is unpacked).
    qint64 decodedBytes() const;

    enum class Outcome { Decoded, Unreadable, SizeDiffers };
    // The picture decoded, read to the end; a null image when it does not decode, or when its
    // pixels differ from the size its header gives (checked before they are unpacked where the
    // format allows).
    QImage read(Outcome *outcome);

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    QByteArray m_format;
    QSize m_size;
};

// The bytes a picture takes once decoded, read from its header without decoding it; -1 when the
// header does not say.
qint64 decodedPictureBytes(const QByteArray &bytes);

// Reads a picture file for a template. PNG and JPEG keep their bytes; any other picture Qt reads
// (BMP, GIF) is kept as PNG. Throws ReportError with a German message naming the file when it
// cannot be read, is empty, larger than kMaxPictureBytes, does not decode in full, decodes into
// another size than its header gives, or has more than kMaxPicturePixels.
QByteArray readPictureFile(const QString &fileName);

} // namespace report
