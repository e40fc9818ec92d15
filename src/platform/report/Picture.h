#pragma once
// Pictures kept inside templates (a school logo, a certificate background): the check that their
// bytes decode, and reading a picture file the user picks, which is hostile until checked.

#include <QByteArray>
#include <QString>

namespace report {

// The largest picture file taken into a template. Its bytes go into the file in base64 (a third
// larger), and a template may hold 8 MB: a logo or a photo at print resolution takes a few
// hundred KB, a full-page background 2-3 MB.
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
// The most pixels a picture may have: an A4 page at 600 dpi. Beyond that a small file may unpack
// into gigabytes each time the page is drawn.
constexpr qint64 kMaxPicturePixels = 35'000'000;

// The most memory all pictures of one template may take once decoded. Every picture is decoded
// for the preview and again for each printed page, so fifty pictures that each pass the pixel
// limit would take gigabytes; a certificate with a school logo of a few megapixels takes tens of MB.
constexpr qint64 kMaxTemplatePictureBytes = 256LL * 1024 * 1024;

// The bytes a picture takes once decoded, read from its header without decoding it; -1 when the
// header does not say (such a picture cannot be bounded before it is unpacked).
qint64 decodedPictureBytes(const QByteArray &bytes);

// True when the bytes decode into an image, read to the end.
bool isReadableImage(const QByteArray &bytes);

// Reads a picture file for a template. PNG and JPEG keep their bytes; any other picture Qt reads
// (BMP, GIF) is kept as PNG. Throws ReportError with a German message naming the file when it
// cannot be read, is empty, larger than kMaxPictureBytes, does not decode in full, or has more
// than kMaxPicturePixels.
QByteArray readPictureFile(const QString &fileName);

} // namespace report
