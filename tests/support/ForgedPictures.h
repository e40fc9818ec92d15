#pragma once
// Pictures whose header says less than their pixels hold, written byte by byte: each passes a
// bound set by its header, yet decoding it unpacks far more.
//
//   // 16 x 16 pixels by its header, a frame of 1000 x 1000 inside: 1.7 KB
//   const QByteArray gif = testsupport::ForgedPictures::gif({16, 16}, {1000, 1000});

#include <QByteArray>
#include <QByteArrayList>
#include <QPoint>
#include <QSize>

namespace testsupport {

class ForgedPictures {
public:
    // A GIF of one colour: its header gives the logical screen `screen`, its one frame is `frame`
    // at `offset`. The frame's pixels are packed as tightly as LZW allows (a 6000 x 6000 frame
    // takes 16 KB), so a small file makes the decoder walk every pixel of the frame, though
    // only those within the screen are kept.
    static QByteArray gif(QSize screen, QSize frame, QPoint offset = QPoint());

    // An icon file whose directory gives `listed` for its one picture, which is the PNG `png`:
    // decoded, the picture has the PNG's own size.
    static QByteArray icon(QSize listed, const QByteArray &png);

    // A PNG of one colour.
    static QByteArray png(QSize size);

    // A PNG of one colour and of an honest size, with `before` put between its header and its
    // data and `after` between its data and its end: chunks (see chunk()) or any bytes.
    static QByteArray png(QSize size, const QByteArrayList &before,
                          const QByteArrayList &after = {});
    // One PNG chunk of `type` ("tEXt", "IDAT"...) holding `data`, with its length and check sum.
    static QByteArray chunk(const QByteArray &type, const QByteArray &data);
    // The chunk with a check sum that does not match it.
    static QByteArray withBadCheckSum(QByteArray chunk);
    // A compressed text chunk ("zTXt" or "iTXt") whose text is a few KB packed and `unpacked`
    // letters once unpacked: the decoder unpacks it as soon as the picture's size is asked, and
    // keeps it with the image.
    static QByteArray packedText(const QByteArray &type, qint64 unpacked);
    // A drawing of 16 x 16 in SVG, packed with gzip as an .svgz file is, whose comment takes
    // `unpacked` letters once unpacked (the decoder unpacks all of it to find its size).
    static QByteArray packedSvg(qint64 unpacked);
    // How a PNG's pixels are stored: its colour type (0 grey, 2 RGB, 3 palette, 4 grey and
    // alpha, 6 RGBA), bits a channel, and whether the picture is interlaced.
    struct PngPixels {
        int colourType = 0;
        int bitDepth = 8;
        bool interlaced = false;
    };
    // A PNG of `size` with an honest header, of one colour, whose packed pixel data unpacks into
    // `extra` bytes more than its rows take (fewer, where it is negative). With surplus data the
    // decoder unpacks all of it to find the data's end, however much that is.
    static QByteArray pngWithData(QSize size, PngPixels pixels, qint64 extra = 0);
};

} // namespace testsupport
