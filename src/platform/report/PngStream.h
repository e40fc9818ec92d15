#pragma once
// A PNG's chunks, walked before the decoder sees any of them. The decoder unpacks every text
// chunk as soon as a picture's size is asked (up to 8 MB a chunk) and keeps two more copies of
// it with the image, so a 16 x 16 logo of 100 KB took 437 MB and a second; and it unpacks all of
// the packed pixel data to find its end, however far beyond the header's size that lies. The
// walk checks the stream's build, leaves out what the program never uses, and bounds the pixel
// data by the header before anything is unpacked by the decoder.

#include <QByteArray>
#include <QSize>

#include <utility>
#include <vector>

namespace report {

// Whether the bytes begin with the PNG signature.
bool looksLikePng(const QByteArray &bytes);

class PngStream {
public:
    // Walks the chunks: each one's length, type and check sum, IHDR first, one run of IDAT after
    // PLTE, IEND last with nothing after it. Kept are the chunks that make the pixels and those
    // of a small fixed size that say how they are shown (transparency, gamma, primaries, sRGB,
    // resolution); text, profiles, Exif data, animation and every other chunk are left out.
    explicit PngStream(const QByteArray &bytes);

    // False when the stream is broken: any check above fails, or a critical chunk is unknown.
    bool intact() const { return m_intact; }
    // The size the header gives; invalid when the stream is not intact.
    QSize size() const { return m_size; }
    // The stream without the chunks left out: the very bytes given when nothing is left out.
    QByteArray decodable() const;
    // Whether the packed pixel data unpacks into exactly the rows the header's size takes (with
    // their filter bytes). Unpacks it in small pieces and stops once it runs past them, so a
    // stream that would unpack into gigabytes costs no more than an honest one of its size.
    bool dataFitsHeader() const;

private:
    QByteArray m_bytes;
    bool m_intact = false;
    QSize m_size;
    int m_bitDepth = 0;
    int m_colourType = 0;
    bool m_interlaced = false;
    // The chunks kept, as (offset, length) of each whole chunk, and the IDAT data within them.
    std::vector<std::pair<qsizetype, qsizetype>> m_kept;
    std::vector<std::pair<qsizetype, qsizetype>> m_data;
    bool m_leftOut = false;
};

} // namespace report
