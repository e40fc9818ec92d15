#include "platform/report/PngStream.h"

#include <QtEndian>

#include <array>
#include <limits>

#include <zlib.h>

namespace report {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = sizeof kSignature - 1;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The ancillary chunks kept: each is read into the image, and none takes more than a few bytes.
// tRNS holds at most one entry for each of the 256 colours of a palette.
bool keptAncillary(const QByteArray &type, quint32 length)
{
    if (type == "tRNS")
        return length <= 256;
    if (type == "gAMA")
        return length == 4;
    if (type == "cHRM")
        return length == 32;
    if (type == "sRGB")
        return length == 1;
    if (type == "pHYs")
        return length == 9;
    return false;
}

// Channels of a colour type at the bit depths it allows; 0 where the pair is not a PNG's.
int channels(int colourType, int bitDepth)
{
    const bool eightOrSixteen = bitDepth == 8 || bitDepth == 16;
    switch (colourType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || eightOrSixteen ? 1 : 0;
    case 2: return eightOrSixteen ? 3 : 0;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ? 1 : 0;
    case 4: return eightOrSixteen ? 2 : 0;
    case 6: return eightOrSixteen ? 4 : 0;
    default: return 0;
    }
}

// a * b + c, held at the largest value where it would not fit.
quint64 mulAdd(quint64 a, quint64 b, quint64 c)
{
    quint64 r = 0;
    if (qMulOverflow(a, b, &r) || qAddOverflow(r, c, &r))
        return std::numeric_limits<quint64>::max();
    return r;
}

} // namespace

bool looksLikePng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView(kSignature, kSignatureSize));
}

PngStream::PngStream(const QByteArray &bytes) : m_bytes(bytes)
{
    if (!looksLikePng(bytes))
        return;
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    enum class Stage { Header, BeforeData, Data, AfterData, End } stage = Stage::Header;
    bool palette = false;
    QSize size;
    for (qsizetype i = kSignatureSize; i < n;) {
        // Nothing may follow the end: the decoder never looks there, so it would only ride along.
        if (stage == Stage::End || n - i < 12)
            return;
        const quint32 length = qFromBigEndian<quint32>(b + i);
        if (length > 0x7fffffffu || qsizetype(length) > n - i - 12)
            return;
        const QByteArray type = bytes.mid(i + 4, 4);
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return;
        if (crc32(0, b + i + 4, uInt(length) + 4) != qFromBigEndian<quint32>(b + i + 8 + length))
            return;
        const uchar *data = b + i + 8;
        bool keep = true;
        if (stage == Stage::Header) {
            if (type != "IHDR" || length != 13)
                return;
            const quint32 width = qFromBigEndian<quint32>(data);
            const quint32 height = qFromBigEndian<quint32>(data + 4);
            m_bitDepth = data[8];
            m_colourType = data[9];
            if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu
                || channels(m_colourType, m_bitDepth) == 0 || data[10] != 0 || data[11] != 0
                || data[12] > 1)
                return;
            size = QSize(int(width), int(height));
            m_interlaced = data[12] == 1;
            stage = Stage::BeforeData;
        } else if (type == "IDAT") {
            // The pixel data is one run of chunks.
            if (stage == Stage::AfterData || (m_colourType == 3 && !palette))
                return;
            stage = Stage::Data;
            m_data.emplace_back(i + 8, qsizetype(length));
        } else {
            if (stage == Stage::Data)
                stage = Stage::AfterData;
            if (type == "IEND") {
                if (length != 0 || stage != Stage::AfterData)
                    return;
                stage = Stage::End;
            } else if (type == "IHDR") {
                return;
            } else if (type == "PLTE") {
                if (palette || stage != Stage::BeforeData)
                    return;
                palette = true;
            } else if (type[0] >= 'A' && type[0] <= 'Z') {
                // A critical chunk the decoder does not know makes it give up.
                return;
            } else {
                keep = stage == Stage::BeforeData && keptAncillary(type, length);
            }
        }
        if (keep)
            m_kept.emplace_back(i, qsizetype(length) + 12);
        else
            m_leftOut = true;
        i += qsizetype(length) + 12;
    }
    if (stage != Stage::End)
        return;
    m_size = size;
    m_intact = true;
}

QByteArray PngStream::decodable() const
{
    if (!m_intact || !m_leftOut)
        return m_bytes;
    qsizetype size = kSignatureSize;
    for (const auto &[offset, length] : m_kept)
        size += length;
    QByteArray out;
    out.reserve(size);
    out.append(kSignature, kSignatureSize);
    for (const auto &[offset, length] : m_kept)
        out.append(m_bytes.constData() + offset, length);
    return out;
}

bool PngStream::dataFitsHeader() const
{
    if (!m_intact)
        return false;
    // Each row is a filter byte and its pixels, whole bytes a row; an interlaced picture is
    // seven smaller pictures, of which an empty one has no rows at all.
    const quint64 bitsPerPixel = quint64(channels(m_colourType, m_bitDepth)) * m_bitDepth;
    const auto rows = [bitsPerPixel](quint64 width, quint64 height) -> quint64 {
        if (width == 0 || height == 0)
            return 0;
        return mulAdd(height, (width * bitsPerPixel + 7) / 8, height);
    };
    const quint64 width = quint64(m_size.width()), height = quint64(m_size.height());
    quint64 expected = 0;
    if (!m_interlaced) {
        expected = rows(width, height);
    } else {
        struct Pass {
            quint64 x, y, dx, dy;
        };
        constexpr std::array<Pass, 7> passes{{{0, 0, 8, 8},
                                              {4, 0, 8, 8},
                                              {0, 4, 4, 8},
                                              {2, 0, 4, 4},
                                              {0, 2, 2, 4},
                                              {1, 0, 2, 2},
                                              {0, 1, 1, 2}}};
        for (const Pass &p : passes) {
            const quint64 w = width > p.x ? (width - p.x + p.dx - 1) / p.dx : 0;
            const quint64 h = height > p.y ? (height - p.y + p.dy - 1) / p.dy : 0;
            expected = mulAdd(1, expected, rows(w, h));
        }
    }

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::array<Bytef, 64 * 1024> out;
    quint64 total = 0;
    bool ended = false, broken = false;
    for (const auto &[offset, length] : m_data) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_bytes.constData() + offset));
        z.avail_in = uInt(length);
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            total += out.size() - z.avail_out;
            if (r == Z_STREAM_END)
                ended = true;
            else if (r != Z_OK && r != Z_BUF_ERROR)
                broken = true;
        } while (!ended && !broken && total <= expected && (z.avail_in > 0 || z.avail_out == 0));
        if (ended || broken || total > expected)
            break;
    }
    inflateEnd(&z);
    // What follows the stream's end inside the data is never unpacked; a stream cut short
    // after its last row is still whole for the decoder.
    return !broken && total == expected;
}

} // namespace report
