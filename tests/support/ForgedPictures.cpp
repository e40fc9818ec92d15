#include "support/ForgedPictures.h"

#include <QBuffer>
#include <QImage>

#include <vector>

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

} // namespace testsupport
