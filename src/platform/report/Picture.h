#pragma once
// Pictures kept inside templates (a school logo, a certificate background): the check that their
// bytes decode into what their header says, and reading a picture file the user picks, which is
// hostile until checked.

#include "platform/report/PngStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <optional>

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
// directory says, a PNG whose packed pixel data unpacks into more than its header's rows.
//
// Only the formats whose reading is bounded this way are read, told by their first bytes (never
// by the decoders installed, which would let any plugin added later read template pictures):
// PNG, JPEG, GIF, BMP and icons. What the decoder unpacks besides the pixels is left out before
// it sees the bytes: a PNG's text chunks and the other chunks the program does not use, and the
// same inside an icon whose picture is a PNG. A JPEG's comments, Exif and profile segments and a
// GIF's comment and application blocks are stored as they are, not packed: the decoders skip or
// copy them at a few times their bytes at most, which the file's bound caps (a template of 8 MB
// that is nothing but comments opens in a third of a second). Refused are SVG, whose drawing is
// not bounded by its size and which, packed, is unpacked whole to find its size (1 MB took 7 s
// and 3 GB), and every format the program never keeps in a template (PBM, XPM, cursors...).
class PictureReader {
public:
    explicit PictureReader(const QByteArray &bytes);
    PictureReader(const PictureReader &) = delete;
    PictureReader &operator=(const PictureReader &) = delete;

    // The format by the first bytes ("png", "jpeg", "gif", "bmp", "ico"); empty for any other.
    QByteArray format() const { return m_format; }
    // False when the picture's build is broken (a PNG's chunks: their lengths, check sums and
    // order), found before anything is unpacked.
    bool intact() const { return m_intact; }
    // The bytes the decoder is given and the program keeps: those given, less what is left out.
    QByteArray bytes() const { return m_bytes; }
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
    QByteArray m_format;
    bool m_intact = false;
    // The PNG, alone or inside an icon, whose pixel data is bounded before it is decoded.
    std::optional<PngStream> m_png;
    QBuffer m_buffer;
    QImageReader m_reader;
    QSize m_size;
};

// The bytes a picture takes once decoded, read from its header without decoding it; -1 when the
// header does not say.
qint64 decodedPictureBytes(const QByteArray &bytes);

// Reads a picture file for a template. PNG and JPEG keep their bytes (a PNG without the chunks
// left out); BMP, GIF and icons are kept as PNG. Throws ReportError with a German message naming
// the file when it is no picture of those formats, cannot be read, is empty, larger than
// kMaxPictureBytes, broken in its build, does not decode in full, decodes into another size than
// its header gives, or has more than kMaxPicturePixels.
QByteArray readPictureFile(const QString &fileName);

} // namespace report
