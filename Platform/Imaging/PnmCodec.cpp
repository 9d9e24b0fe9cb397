// Portable any-maps: bitmaps (P1, P4), grey maps (P2, P5) and pixel maps (P3,
// P6), text or binary, with maximum values up to 65535 scaled to 8 bits.
// Writing: 1-bit pictures as P4, grey pictures as P5, all others as P6.

#include "Platform/Imaging/Codec.h"

#include <vector>

namespace KyImaging {

namespace {

// Converts text and binary any-maps to 1, 8 or 24-bit images and writes the binary kinds. Decode
// draws the file through a Tokens object, whose one byte of put-back lets a number end at the
// character after it without losing that character. The magic digit selects text or binary and the
// sample type; the header numbers are then checked against the file's remaining length before the
// image is created. Encode picks the kind from the depth and the palette.
constexpr uint64_t kMaxNumber = 0x7FFFFFFF;

// Reads the header and text samples: numbers separated by blanks and
// comments that run from '#' to the end of the line.
class Tokens
{
public:
    explicit Tokens(ByteSource& source) : m_source(source) {}

    // Gives out the byte put back, if there is one, before reading on. Returns false at the end of
    // the source.
    bool Next(uint8_t& c)
    {
        if (m_have) {
            m_have = false;
            c = m_last;
            return true;
        }
        return m_source.Read(&c, 1) == 1;
    }
    // Holds a single byte: a second call without a Next in between would overwrite the first.
    void Back(uint8_t c)
    {
        m_last = c;
        m_have = true;
    }

    void SkipBlanks()
    {
        uint8_t c;
        while (Next(c)) {
            if (c == '#') {
                // Stops at either line end character; the line feed of a pair is then skipped as a
                // blank.
                while (Next(c) && c != '\n' && c != '\r') {
                }
                continue;
            }
            if (!IsAsciiSpace(c)) {
                Back(c);
                return;
            }
        }
    }

    // Leaves the first character after the digits to be read next. For binary files that is the
    // blank Decode checks for.
    uint64_t Number()
    {
        SkipBlanks();
        uint8_t c;
        uint64_t value = 0;
        int digits = 0;
        while (Next(c)) {
            if (c < '0' || c > '9') {
                Back(c);
                break;
            }
            value = value * 10 + uint64_t(c - '0');
            // Tested after every digit, so the value never grows far enough to overflow 64 bits.
            if (value > kMaxNumber)
                throw CodecError("PNM: a number is too large");
            ++digits;
        }
        if (digits == 0)
            throw CodecError("PNM: a number is missing or the file is truncated");
        return value;
    }

    // One digit of a text bitmap; blanks between digits are optional.
    uint8_t Bit()
    {
        // Takes one character only, so "0110" is four pixels, where Number would read a single
        // value.
        SkipBlanks();
        uint8_t c;
        if (!Next(c) || (c != '0' && c != '1'))
            throw CodecError("PNM: a pixel is missing or the file is truncated");
        return uint8_t(c - '0');
    }

private:
    ByteSource& m_source;
    uint8_t m_last = 0;
    bool m_have = false;
};

// Rounds to the nearest level: with a maximum of 15, a value of 7 gives (7 * 255 + 7) / 15 = 119.
// maxValue must not be 0, which Decode has ruled out.
uint8_t Scale(uint32_t value, uint32_t maxValue)
{
    if (value > maxValue)
        value = maxValue;
    return maxValue == 255 ? uint8_t(value) : uint8_t((uint64_t(value) * 255 + maxValue / 2) / maxValue);
}

class PnmCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatPnm; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && IsAsciiSpace(head[2]);
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t magic[2];
        ReadOrThrow(source, magic, 2);
        if (magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
            throw CodecError("not a portable any-map");
        const int kind = magic[1] - '0';
        const bool text = kind <= 3;
        const bool bitmap = kind == 1 || kind == 4;
        const bool colour = kind == 3 || kind == 6;
        Tokens tokens(source);
        const uint64_t width = tokens.Number();
        const uint64_t height = tokens.Number();
        // Bitmaps have no maximum in their header; reading one would swallow pixels.
        const uint32_t maxValue = bitmap ? 1 : uint32_t(tokens.Number());
        if (maxValue == 0 || maxValue > 65535)
            throw CodecError("PNM: the maximum value is invalid");
        // One blank separates the header from binary data.
        if (!text) {
            uint8_t c;
            // Takes exactly one byte and does not skip blanks, because the first sample may itself
            // have the value of a blank or of '#'.
            if (!tokens.Next(c) || !IsAsciiSpace(c))
                throw CodecError("PNM: the header is invalid");
        }
        const uint32_t storeBpp = bitmap ? 1 : colour ? 24 : 8;
        // Comes before the products below, which could overflow with unchecked sizes.
        CheckDimensions(width, height, storeBpp);
        const uint64_t samples = width * height * (colour ? 3 : 1);
        const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
        // The least number of bytes that can hold the pixels. Text samples need a digit and a
        // separator except after the last: 6 grey values take at least 11 bytes. Text bitmaps need
        // one byte per pixel, and binary ones pack 10 pixels into 2 bytes.
        const uint64_t needed = bitmap ? (text ? samples : (width + 7) / 8 * height)
                                       : (text ? 2 * samples - 1 : samples * sampleBytes);
        if (needed > source.Remaining())
            throw CodecError("the file is too short for the image it describes");
        CreateOrThrow(image, uint32_t(width), uint32_t(height), storeBpp, FormatPnm);
        if (bitmap) {
            image.SetPaletteColor(0, 0, 0, 0);
            image.SetPaletteColor(1, 255, 255, 255);
        } else if (!colour) {
            image.SetGrayPalette();
        }

        const uint32_t w = uint32_t(width);
        const uint32_t channels = colour ? 3 : 1;
        std::vector<uint8_t> line(bitmap ? size_t((width + 7) / 8) : size_t(width * channels * sampleBytes));
        for (uint32_t y = 0; y < uint32_t(height); ++y) {
            CheckEscape(image);
            uint8_t* out = image.GetBits(uint32_t(height) - 1 - y);
            if (bitmap) {
                // 1 is black in the file, white is entry 1 of the palette.
                if (text)
                    for (uint32_t x = 0; x < w; ++x)
                        SetIndexAt(out, x, 1, uint8_t(1 - tokens.Bit()));
                else {
                    ReadBinary(tokens, line.data(), line.size());
                    for (size_t i = 0; i < line.size(); ++i)
                        out[i] = uint8_t(~line[i]);
                }
                continue;
            }
            for (uint32_t x = 0; x < w; ++x) {
                for (uint32_t c = 0; c < channels; ++c) {
                    uint32_t value;
                    if (text) {
                        value = uint32_t(std::min<uint64_t>(tokens.Number(), 65535));
                    } else {
                        uint8_t bytes[2];
                        ReadBinary(tokens, bytes, sampleBytes);
                        // Samples of two bytes have the high one first: 01 2C is 300.
                        value = sampleBytes == 2 ? uint32_t(bytes[0] << 8 | bytes[1]) : bytes[0];
                    }
                    const uint8_t v = Scale(value, maxValue);
                    if (colour)
                        out[3 * x + (2 - c)] = v;
                    else
                        out[x] = v;
                }
            }
        }
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const uint32_t bpp = image.GetBpp();
        // Stays true only if every palette entry has equal red, green and blue; a 4-bit picture
        // with such a palette is also written as P5.
        bool grayPalette = bpp <= 8;
        for (uint32_t i = 0; grayPalette && i < image.GetNumColors(); ++i) {
            const RGBQUAD c = image.GetPalette()[i];
            grayPalette = c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue;
        }
        const char kind = bpp == 1 ? '4' : grayPalette ? '5' : '6';
        std::string header = std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) +
                             "\n" + (kind == '4' ? "" : "255\n");
        WriteOrThrow(sink, header.data(), header.size());
        // Sized for the widest kind, three bytes per pixel; length says how much of it a row uses.
        std::vector<uint8_t> line(size_t(width) * 3);
        for (uint32_t y = 0; y < height; ++y) {
            const int32_t stored = int32_t(height - 1 - y);
            size_t length = 0;
            if (kind == '4') {
                length = (width + 7) / 8;
                // Only dark pixels are set below, so without clearing, bits of the row before
                // would remain. A grey value under 128 becomes 1, which is black in the file.
                std::fill(line.begin(), line.begin() + long(length), 0);
                for (uint32_t x = 0; x < width; ++x)
                    if (image.GetPixelGray(int32_t(x), stored) < 128)
                        SetIndexAt(line.data(), x, 1, 1);
            } else if (kind == '5') {
                length = width;
                for (uint32_t x = 0; x < width; ++x)
                    line[x] = image.GetPixelColor(int32_t(x), stored, false).rgbRed;
            } else {
                length = size_t(width) * 3;
                for (uint32_t x = 0; x < width; ++x) {
                    const RGBQUAD c = image.GetPixelColor(int32_t(x), stored, false);
                    line[3 * x] = c.rgbRed;
                    line[3 * x + 1] = c.rgbGreen;
                    line[3 * x + 2] = c.rgbBlue;
                }
            }
            WriteOrThrow(sink, line.data(), length);
        }
    }

private:
    // Goes through Tokens instead of the source, so that a byte put back would not be skipped.
    // Throws if the file ends before n bytes.
    static void ReadBinary(Tokens& tokens, uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (!tokens.Next(out[i]))
                throw CodecError("the file is truncated");
    }
};

} // namespace

std::unique_ptr<Codec> MakePnmCodec() { return std::make_unique<PnmCodec>(); }

} // namespace KyImaging
