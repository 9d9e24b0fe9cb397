// ZSoft PCX: run-length coded scan lines of 1, 2, 4 or 8 bits in one to four
// planes. Reading: monochrome, 16-colour planar and packed, 256-colour with the
// palette at the end of the file, and 24-bit (and 32-bit) colour planes.
// Writing: 1 bit, 4 bits as four planes with the header palette, 8 bits with
// the end palette, and 24 bits as three planes.

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Turns run-length coded files into an Image and back. Probe and Decode share one header test, so
// a header that passes the one passes the same test in the other. Decode checks the sizes, creates
// the image and pulls scan lines through a RunReader, which keeps an unfinished run between calls;
// the palette at the end of the file comes last, because fetching it needs a seek. Encode writes
// the header, the coded lines and, for 8-bit pictures, the end palette. File lines run from the
// top and stored rows from the bottom, so both directions turn the row number round.
constexpr size_t kHeaderSize = 128;
// Must stand in front of the 256 colour triplets; without it Decode falls back to a grey palette.
constexpr uint8_t kEndPaletteMark = 0x0C;
// A run of up to 63 bytes takes two bytes.
constexpr uint64_t kRleMaxExpansion = 32;

// xmax and ymax are inclusive: xmin 0 with xmax 9 is a picture 10 pixels wide.
struct Header
{
    uint8_t version, encoding, bits;
    uint16_t xmin, ymin, xmax, ymax, hdpi, vdpi;
    uint8_t planes;
    // Length of one plane's line with its padding; a whole scan line is this times planes.
    uint16_t bytesPerLine;
};

// Checks nothing itself: h must point to at least 68 bytes, since the last field sits in bytes 66
// and 67.
Header Parse(const uint8_t* h)
{
    return Header{h[1], h[2], h[3], Le16(h + 4), Le16(h + 6), Le16(h + 8), Le16(h + 10), Le16(h + 12),
                  Le16(h + 14), h[65], Le16(h + 66)};
}

bool Consistent(const uint8_t* raw)
{
    const Header h = Parse(raw);
    if (raw[0] != 0x0A || h.version > 5 || h.version == 1 || h.encoding != 1)
        return false;
    // Equal limits mean one pixel. Smaller ones would make the subtraction below negative and wrap
    // to a huge width.
    if (h.xmax < h.xmin || h.ymax < h.ymin)
        return false;
    // These are the pairs of depth and plane count that Decode has a branch for. A new pair also
    // needs a store depth and an unpacking step there.
    const bool known = (h.bits == 1 && h.planes >= 1 && h.planes <= 4) || (h.bits == 2 && h.planes == 1) ||
                       (h.bits == 4 && h.planes == 1) || (h.bits == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
    const uint32_t width = uint32_t(h.xmax - h.xmin) + 1;
    // A line may be longer than its pixels need but not shorter, or Decode would read beyond a
    // plane. At 1 bit a width of 10 needs (10 + 7) / 8 = 2 bytes.
    return known && h.bytesPerLine >= (uint64_t(width) * h.bits + 7) / 8;
}

// Run-length decoding of a stream of scan lines; a run may go on into the next line.
class RunReader
{
public:
    explicit RunReader(ByteSource& source) : m_source(source) {}

    // Fills exactly n bytes or throws. The rest of a run stays in m_left and m_value for the next
    // call, so one reader has to serve the whole picture.
    void Read(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (m_left == 0) {
                uint8_t code;
                ReadOrThrow(m_source, &code, 1);
                // With both top bits set, the low six bits are a count and the value follows: C5
                // 20 gives five bytes of 20. A smaller code stands for itself once. A count of
                // zero uses up its value byte and yields nothing, and the loop fetches the next
                // code.
                if ((code & 0xC0) == 0xC0) {
                    m_left = code & 0x3F;
                    ReadOrThrow(m_source, &m_value, 1);
                } else {
                    m_left = 1;
                    m_value = code;
                }
                continue;
            }
            // Cuts the run at the end of the caller's buffer: with 10 left and 4 wanted, 4 go out
            // and 6 wait.
            const size_t count = std::min<size_t>(m_left, n - i);
            std::memset(out + i, m_value, count);
            i += count;
            m_left -= uint32_t(count);
        }
    }

private:
    ByteSource& m_source;
    uint32_t m_left = 0;
    uint8_t m_value = 0;
};

// Codes n bytes as runs of at most 63, the largest count six bits hold. 70 equal bytes of 05
// become FF 05 C7 05. Scratch is passed in so that its memory is reused from line to line.
void WriteRuns(ByteSink& sink, const uint8_t* data, size_t n, std::vector<uint8_t>& scratch)
{
    scratch.clear();
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && data[i + run] == data[i])
            ++run;
        // A single byte of C0 or more would be read as a count, so it also gets a prefix: C5 is
        // written as C1 C5. Other single bytes go out bare.
        if (run > 1 || (data[i] & 0xC0) == 0xC0)
            scratch.push_back(uint8_t(0xC0 | run));
        scratch.push_back(data[i]);
        i += run;
    }
    WriteOrThrow(sink, scratch.data(), scratch.size());
}

class PcxCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatPcx; }

    bool Probe(const uint8_t* head, size_t size) const override { return size >= kHeaderSize && Consistent(head); }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t raw[kHeaderSize];
        ReadOrThrow(source, raw, sizeof(raw));
        if (!Consistent(raw))
            throw CodecError("not a PCX file");
        const Header h = Parse(raw);
        const uint32_t width = uint32_t(h.xmax - h.xmin) + 1;
        const uint32_t height = uint32_t(h.ymax - h.ymin) + 1;
        const uint32_t planes = h.planes;
        const bool colour = h.bits == 8 && planes >= 3;
        // Two to four 1-bit planes, 2-bit and 4-bit pixels all end up as 4-bit indices; 32-bit
        // colour keeps 24 bits here and puts its fourth plane in the alpha plane.
        const uint32_t storeBpp = colour ? 24 : (h.bits == 8 ? 8 : (h.bits == 1 && planes == 1) ? 1 : 4);
        CheckDimensions(width, height, storeBpp);
        const uint64_t lineBytes = uint64_t(h.bytesPerLine) * planes;
        // Weighs the decoded size against the bytes left in the file before any picture memory is
        // requested. The factor 32 is 63 / 2 rounded up.
        CheckExpansion(lineBytes * height, source.Remaining(), kRleMaxExpansion);
        CreateOrThrow(image, width, height, storeBpp, FormatPcx);
        if (h.hdpi > 0 && h.vdpi > 0) {
            image.SetXDPI(h.hdpi);
            image.SetYDPI(h.vdpi);
        }

        RGBQUAD* pal = image.GetPalette();
        if (storeBpp == 1) {
            // Monochrome is black and white unless the header gives two colours.
            const bool given = h.version >= 2 && std::any_of(raw + 16, raw + 22, [](uint8_t v) { return v != 0; });
            pal[0] = given ? RGBQUAD{raw[18], raw[17], raw[16], 0} : RGBQUAD{0, 0, 0, 0};
            pal[1] = given ? RGBQUAD{raw[21], raw[20], raw[19], 0} : RGBQUAD{255, 255, 255, 0};
        } else if (storeBpp == 4) {
            for (int i = 0; i < 16; ++i)
                pal[i] = RGBQUAD{raw[16 + 3 * i + 2], raw[16 + 3 * i + 1], raw[16 + 3 * i], 0};
        }
        const bool alpha = colour && planes == 4;
        if (alpha && !image.AlphaCreate())
            throw CodecError("not enough memory for the alpha plane");

        RunReader runs(source);
        std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
        for (uint32_t y = 0; y < height; ++y) {
            runs.Read(line.data(), line.size());
            const uint32_t stored = height - 1 - y;
            uint8_t* out = image.GetBits(stored);
            const uint8_t* plane0 = line.data();
            if (colour) {
                uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
                for (uint32_t x = 0; x < width; ++x) {
                    // The planes follow one another as red, green, blue and perhaps alpha, while
                    // the store keeps blue, green, red side by side.
                    out[3 * x + 2] = plane0[x];
                    out[3 * x + 1] = plane0[h.bytesPerLine + x];
                    out[3 * x] = plane0[2 * size_t(h.bytesPerLine) + x];
                    if (a)
                        a[x] = plane0[3 * size_t(h.bytesPerLine) + x];
                }
            } else if (h.bits == 8 || (h.bits == 1 && planes == 1)) {
                // File and store pack these pixels alike, so bytes are copied unchanged, leaving
                // out the padding at the end of the file's line.
                std::memcpy(out, plane0, (size_t(width) * h.bits + 7) / 8);
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t index = 0;
                    if (h.bits == 1) {
                        // Plane p supplies bit p of the index: bits 1, 0, 1 in planes 0 to 2 give
                        // 1 + 4 = 5.
                        for (uint32_t p = 0; p < planes; ++p)
                            index |= uint8_t(IndexAt(plane0 + size_t(p) * h.bytesPerLine, x, 1) << p);
                    } else if (h.bits == 2) {
                        // Four pixels share a byte, the leftmost in the top bits: x = 5 lies in
                        // byte 1 and is shifted down by 6 - 2 = 4.
                        index = uint8_t((plane0[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                    } else {
                        index = IndexAt(plane0, x, 4);
                    }
                    SetIndexAt(out, x, 4, index);
                }
            }
        }
        if (storeBpp == 8) {
            // Version 5 files keep a 256-colour palette at their end; others are grey.
            uint8_t end[769];
            const uint64_t size = source.Size();
            // The seek moves the source away from the scan lines, so this has to follow the last
            // row. A file too short, a failed seek or read, or a missing mark leads to the grey
            // palette.
            if (h.version == 5 && size >= kHeaderSize + sizeof(end) && source.Seek(size - sizeof(end)) &&
                source.ReadExact(end, sizeof(end)) && end[0] == kEndPaletteMark) {
                for (int i = 0; i < 256; ++i)
                    pal[i] = RGBQUAD{end[1 + 3 * i + 2], end[1 + 3 * i + 1], end[1 + 3 * i], 0};
            } else {
                image.SetGrayPalette();
            }
        }
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        if (width > 65535 || height > 65535)
            throw CodecError("the image is too large for a PCX file");
        const uint32_t bpp = image.GetBpp();
        // bits per plane and planes of each depth
        const uint8_t bits = bpp == 24 ? 8 : bpp == 4 ? 1 : uint8_t(bpp);
        const uint8_t planes = bpp == 24 ? 3 : bpp == 4 ? 4 : 1;
        uint32_t bytesPerLine = (width * bits + 7) / 8;
        // Rounds up to an even length: 17 pixels at 1 bit need 3 bytes and get 4.
        bytesPerLine += bytesPerLine & 1;
        uint8_t header[kHeaderSize] = {};
        header[0] = 0x0A;
        header[1] = 5;
        header[2] = 1;
        header[3] = bits;
        PutLe16(header + 8, width - 1);
        PutLe16(header + 10, height - 1);
        PutLe16(header + 12, uint32_t(image.GetXDPI()));
        PutLe16(header + 14, uint32_t(image.GetYDPI()));
        const RGBQUAD* pal = image.GetPalette();
        if (bpp <= 4)
            for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
                header[16 + 3 * i] = pal[i].rgbRed;
                header[16 + 3 * i + 1] = pal[i].rgbGreen;
                header[16 + 3 * i + 2] = pal[i].rgbBlue;
            }
        header[65] = planes;
        PutLe16(header + 66, bytesPerLine);
        // Palette kind: 1 for colour, 2 for grey.
        header[68] = image.IsGrayScale() ? 2 : 1;
        WriteOrThrow(sink, header, sizeof(header));

        std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
        std::vector<uint8_t> scratch;
        for (uint32_t y = 0; y < height; ++y) {
            // Within this loop the name means the stored row, not the bits per plane set above.
            const uint8_t* bits = image.GetBits(height - 1 - y);
            // The byte that may pad a line to an even length goes out as zero.
            std::fill(line.begin(), line.end(), 0);
            if (bpp == 24) {
                for (uint32_t x = 0; x < width; ++x) {
                    line[x] = bits[3 * x + 2];
                    line[bytesPerLine + x] = bits[3 * x + 1];
                    line[2 * size_t(bytesPerLine) + x] = bits[3 * x];
                }
            } else if (bpp == 4) {
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t index = IndexAt(bits, x, 4);
                    // The reverse of the planar branch in Decode: index 5 sets the pixel's bit in
                    // planes 0 and 2 and clears it in planes 1 and 3.
                    for (uint32_t p = 0; p < 4; ++p)
                        SetIndexAt(line.data() + size_t(p) * bytesPerLine, x, 1, (index >> p) & 1);
                }
            } else {
                std::memcpy(line.data(), bits, (size_t(width) * bpp + 7) / 8);
            }
            // Each plane's line is coded on its own.
            for (uint32_t p = 0; p < planes; ++p)
                WriteRuns(sink, line.data() + size_t(p) * bytesPerLine, bytesPerLine, scratch);
        }
        if (bpp == 8) {
            uint8_t end[769];
            // These 769 bytes, the mark and 256 triplets, must be the last ones written, because
            // Decode finds them by counting back from the end of the file.
            end[0] = kEndPaletteMark;
            for (int i = 0; i < 256; ++i) {
                end[1 + 3 * i] = pal[i].rgbRed;
                end[1 + 3 * i + 1] = pal[i].rgbGreen;
                end[1 + 3 * i + 2] = pal[i].rgbBlue;
            }
            WriteOrThrow(sink, end, sizeof(end));
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakePcxCodec() { return std::make_unique<PcxCodec>(); }

} // namespace KyImaging
