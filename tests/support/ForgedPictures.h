#pragma once
// Pictures whose header says less than their pixels hold, written byte by byte: each passes a
// bound set by its header, yet decoding it unpacks far more.
//
//   // 16 x 16 pixels by its header, a frame of 1000 x 1000 inside: 1.7 KB
//   const QByteArray gif = testsupport::ForgedPictures::gif({16, 16}, {1000, 1000});

#include <QByteArray>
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
};

} // namespace testsupport
