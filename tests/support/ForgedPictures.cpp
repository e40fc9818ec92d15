#include "support/ForgedPictures.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <map>
#include <vector>

#include <zlib.h>

namespace testsupport {

namespace {

void le16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void le32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void be32(QByteArray &out, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A zlib stream of `bytes` followed by `count` bytes of `fill`, packed as tightly as zlib can (a
// thousand to one for the run), without ever holding the run whole.
QByteArray zlibStream(const QByteArray &bytes, qint64 count, char fill,
                      const QByteArray &tail = QByteArray(), bool gzip = false)
{
    z_stream z{};
    // 15 bits of window, 16 more for a gzip wrapper.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    const QByteArray block(64 * 1024, fill);
    QByteArray out;
    char buffer[64 * 1024];
    const auto pack = [&](const QByteArray &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    pack(bytes, Z_NO_FLUSH);
    for (; count > 0; count -= block.size())
        pack(count >= block.size() ? block : block.left(count), Z_NO_FLUSH);
    pack(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Where each chunk of a PNG begins, by its type (the first of each).
qsizetype chunkAt(const QByteArray &png, const QByteArray &type)
{
    for (qsizetype i = 8; i + 8 <= png.size();) {
        if (png.mid(i + 4, 4) == type)
            return i;
        i += 12 + qFromBigEndian<quint32>(png.constData() + i);
    }
    return -1;
}

} // namespace

QByteArray ForgedPictures::gif(QSize screen, QSize frame, QPoint offset)
{
    // A picture of two colours packs its pixels in codes of 3 bits and more: 0 and 1 stand for
    // the colours, 4 clears the table, 5 ends the data, and from 6 on each code stands for a
    // string the decoder learnt. Every pixel has colour 0, so each code learnt is a run of
    // zeros one longer than the one before, up to the table's end at code 4095.
    std::vector<int> codes{4};
    qint64 left = qint64(frame.width()) * frame.height();
    qint64 longest = 1; // the longest run of zeros a code stands for
    while (left > 0) {
        const qint64 run = std::min(longest, left);
        codes.push_back(run == 1 ? 0 : int(run + 4));
        left -= run;
        if (run == longest && longest + 4 < 4095)
            ++longest;
    }
    codes.push_back(5);

    // Each code is as wide as the decoder's table then needs: it learns one entry for every
    // code after the first data code.
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const qint64 tableSize = i < 2 ? 6 : std::min<qint64>(4096, qint64(i) + 4);
        int width = 3;
        while (width < 12 && tableSize >= (1 << width))
            ++width;
        bits |= quint32(codes[i]) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8)
            data.append(char(bits & 0xff));
    }
    if (count > 0)
        data.append(char(bits & 0xff));

    QByteArray out("GIF89a");
    le16(out, screen.width());
    le16(out, screen.height());
    out.append(char(0x80)); // a colour table of two colours follows
    out.append('\0');
    out.append('\0');
    out.append(QByteArray("\x20\x60\xc0\xff\xff\xff", 6));
    out.append(char(0x2c));
    le16(out, offset.x());
    le16(out, offset.y());
    le16(out, frame.width());
    le16(out, frame.height());
    out.append('\0');
    out.append(char(2)); // the smallest code width, less one
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(char(0x3b));
    return out;
}

QByteArray ForgedPictures::icon(QSize listed, const QByteArray &png)
{
    QByteArray out;
    le16(out, 0);
    le16(out, 1); // an icon
    le16(out, 1); // of one picture
    out.append(char(listed.width() & 0xff));
    out.append(char(listed.height() & 0xff));
    out.append('\0');
    out.append('\0');
    le16(out, 1);
    le16(out, 32);
    le32(out, quint32(png.size()));
    le32(out, 22); // right after the directory
    out.append(png);
    return out;
}

QByteArray ForgedPictures::png(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0x20, 0x60, 0xc0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

QByteArray ForgedPictures::png(QSize size, const QByteArrayList &before,
                               const QByteArrayList &after)
{
    QByteArray bytes = png(size);
    bytes.insert(chunkAt(bytes, "IEND"), after.join());
    bytes.insert(chunkAt(bytes, "IDAT"), before.join());
    return bytes;
}

QByteArray ForgedPictures::chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out;
    be32(out, quint32(data.size()));
    out.append(type);
    out.append(data);
    const QByteArray summed = type + data;
    be32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(summed.constData()),
                            uInt(summed.size()))));
    return out;
}

QByteArray ForgedPictures::withBadCheckSum(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk.at(chunk.size() - 1) ^ 0x5a);
    return chunk;
}

QByteArray ForgedPictures::packedText(const QByteArray &type, qint64 unpacked)
{
    // zTXt: keyword, 0, method 0, packed text. iTXt: keyword, 0, packed (1), method 0, language,
    // 0, translated keyword, 0, packed text.
    static const char zTXt[] = "Comment\0\0";
    static const char iTXt[] = "Comment\0\1\0de\0Kommentar\0";
    const QByteArray head =
        type == "iTXt" ? QByteArray(iTXt, sizeof iTXt - 1) : QByteArray(zTXt, sizeof zTXt - 1);
    return chunk(type, head + zlibStream(QByteArray(), unpacked, 'a'));
}

QByteArray ForgedPictures::packedSvg(qint64 unpacked)
{
    return zlibStream("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                      "<rect width=\"16\" height=\"16\" fill=\"#2060c0\"/><!--",
                      unpacked, 'a', "--></svg>", true);
}

QByteArray ForgedPictures::pngWithData(QSize size, PngPixels pixels, qint64 extra)
{
    static const std::map<int, int> channelsOf{{0, 1}, {2, 3}, {3, 1}, {4, 2}, {6, 4}};
    const int bitsPerPixel = channelsOf.at(pixels.colourType) * pixels.bitDepth;
    // The rows of each pass, found pixel by pixel: an interlaced picture's pixel (x, y) belongs
    // to the pass its place in this 8 x 8 pattern names, a plain picture's all to one.
    static const char adam7[8][9] = {"16462646", "77777777", "56565656", "77777777",
                                     "36463646", "77777777", "56565656", "77777777"};
    QByteArray rows;
    for (char pass = '1'; pass <= (pixels.interlaced ? '7' : '1'); ++pass) {
        QList<int> columns, lines;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!pixels.interlaced || adam7[y % 8][x % 8] == pass) {
                    if (!columns.contains(x))
                        columns << x;
                    if (!lines.contains(y))
                        lines << y;
                }
        // Each row: its filter byte (none), then its pixels in whole bytes, all of colour 0.
        for (qsizetype line = 0; line < lines.size(); ++line)
            rows.append('\0').append(QByteArray((columns.size() * bitsPerPixel + 7) / 8, '\0'));
    }
    if (extra < 0)
        rows.chop(-extra);
    QByteArray ihdr;
    be32(ihdr, quint32(size.width()));
    be32(ihdr, quint32(size.height()));
    ihdr.append(char(pixels.bitDepth)).append(char(pixels.colourType)).append('\0').append('\0');
    ihdr.append(char(pixels.interlaced ? 1 : 0));
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
    if (pixels.colourType == 3)
        out += chunk("PLTE", QByteArray("\x20\x60\xc0\xff\xff\xff", 6));
    return out + chunk("IDAT", zlibStream(rows, qMax<qint64>(0, extra), '\0'))
           + chunk("IEND", QByteArray());
}

} // namespace testsupport
