// Photoshop documents, read only: the merged picture at the end of the file,
// raw or PackBits-coded, in bitmap, grey, duotone, multichannel, indexed, RGB
// and CMYK modes at 1, 8, 16 or 32 bits per channel. An extra channel after the
// colour channels is read as alpha.

#include "Platform/Imaging/Codec.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// The part before the first section, big-endian: signature at 0, version at 4, channels at 12,
// height at 14, width at 18, depth at 22, mode at 24.
constexpr size_t kHeaderSize = 26;
constexpr uint64_t kMaxChannels = 56;
// PackBits repeats a byte up to 128 times for two bytes.
constexpr uint64_t kRleMaxExpansion = 64;

// Compared directly with the 16-bit mode from the header. Lab is listed but has no case in Decode,
// so it is refused there along with unknown values.
enum Mode : uint16_t { Bitmap = 0, Gray = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

uint32_t ReadBe32(ByteSource& source)
{
    uint8_t b[4];
    ReadOrThrow(source, b, 4);
    return Be32(b);
}

// The section's 32-bit length does not count its own four bytes. Decode holds no section offsets,
// so each skip must end exactly where the next section starts.
void SkipSection(ByteSource& source)
{
    const uint32_t length = ReadBe32(source);
    if (!source.Skip(length))
        throw CodecError("the file is truncated");
}

// PackBits: a header byte n below 128 copies n + 1 bytes, above 128 repeats the
// next byte 257 - n times; 128 is nothing.
void Unpack(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    // i is the place in the coded row, o the place in the output. The loop ends when the output is
    // full, so surplus coded bytes are ignored. For example 02 0A 0B 0C FE 07 gives 0A 0B 0C, then
    // 07 repeated 257 - 254 = 3 times, six bytes in all.
    size_t i = 0, o = 0;
    while (o < outSize) {
        if (i >= inSize)
            throw CodecError("PSD: a coded row is too short");
        const uint8_t n = in[i++];
        if (n < 128) {
            const size_t count = size_t(n) + 1;
            // Both ends are tested before the copy, so a damaged count throws instead of running
            // past either buffer.
            if (i + count > inSize || o + count > outSize)
                throw CodecError("PSD: a coded row is invalid");
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n > 128) {
            const size_t count = 257 - size_t(n);
            if (i >= inSize || o + count > outSize)
                throw CodecError("PSD: a coded row is invalid");
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
}

class PsdCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatPsd; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        // The size test must come first: the other two read the first six bytes of head.
        return size >= kHeaderSize && std::memcmp(head, "8BPS", 4) == 0 && Be16(head + 4) == 1;
    }

    // Reads the source strictly forwards: header, mode data, two skipped sections, compression
    // word, then the samples. The size checks come before CreateOrThrow, so a short file fails
    // before its picture is allocated.
    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t h[kHeaderSize];
        ReadOrThrow(source, h, sizeof(h));
        if (std::memcmp(h, "8BPS", 4) != 0 || Be16(h + 4) != 1)
            throw CodecError("not a Photoshop document");
        const uint32_t channels = Be16(h + 12);
        const uint32_t height = Be32(h + 14);
        const uint32_t width = Be32(h + 18);
        const uint32_t depth = Be16(h + 22);
        const uint16_t mode = Be16(h + 24);
        if (channels == 0 || channels > kMaxChannels)
            throw CodecError("PSD: the channel count is invalid");
        if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
            throw CodecError("PSD: the depth is not supported");
        // Each implies the other: a bitmap at 8 bits and grey at 1 bit both throw. The later tests
        // of depth == 1 rely on this to mean a bitmap.
        if ((mode == Bitmap) != (depth == 1))
            throw CodecError("PSD: the depth does not fit the mode");
        uint32_t colourChannels = 0;
        switch (mode) {
        case Bitmap:
        case Gray:
        case Duotone:
        case Multichannel:
        // These modes are made from the first channel alone. Duotone and multichannel pictures
        // therefore come out as grey, and their mode data is skipped below.
        case Indexed: colourChannels = 1; break;
        case Rgb: colourChannels = 3; break;
        case Cmyk: colourChannels = 4; break;
        default: throw CodecError("PSD: the colour mode is not supported");
        }
        if (channels < colourChannels)
            throw CodecError("PSD: too few channels for the colour mode");
        // An RGB document with 4 channels has alpha, as has a CMYK one with 5. Channels beyond
        // that one are never decoded.
        const bool alpha = mode != Bitmap && mode != Indexed && mode != Multichannel && channels > colourChannels;
        const uint32_t storeBpp = mode == Bitmap ? 1 : (mode == Rgb || mode == Cmyk) ? 24 : 8;
        CheckDimensions(width, height, storeBpp);

        // Colour mode data: the palette of indexed documents.
        const uint32_t modeLength = ReadBe32(source);
        std::vector<uint8_t> palette;
        if (mode == Indexed) {
            if (modeLength < 768)
                throw CodecError("PSD: the palette is missing");
            palette.resize(768);
            ReadOrThrow(source, palette.data(), palette.size());
            if (!source.Skip(modeLength - 768))
                throw CodecError("the file is truncated");
        } else if (!source.Skip(modeLength)) {
            throw CodecError("the file is truncated");
        }
        SkipSection(source); // image resources
        SkipSection(source); // layers and masks

        uint8_t compressionBytes[2];
        ReadOrThrow(source, compressionBytes, 2);
        const uint16_t compression = Be16(compressionBytes);
        if (compression > 1)
            throw CodecError("PSD: the compression is not supported");
        // Rounded up to whole bytes, in 64 bits so that the product cannot overflow: 10 pixels at
        // 1 bit take 17 / 8 = 2 bytes, 5 pixels at 16 bits take 10.
        const uint64_t rowBytes = (uint64_t(width) * depth + 7) / 8;
        const uint32_t used = colourChannels + (alpha ? 1 : 0);
        std::vector<uint32_t> counts;
        if (compression == 1) {
            // The table has a 16-bit coded length for each row of every channel, even the unused
            // ones, and must be read whole to reach the samples. 4 channels of 100 rows need 800
            // bytes, checked before the vector is allocated.
            if (uint64_t(channels) * height * 2 > source.Remaining())
                throw CodecError("the file is truncated");
            std::vector<uint8_t> table(size_t(channels) * height * 2);
            ReadOrThrow(source, table.data(), table.size());
            counts.resize(size_t(channels) * height);
            uint64_t total = 0;
            for (size_t i = 0; i < counts.size(); ++i) {
                counts[i] = Be16(&table[2 * i]);
                total += counts[i];
            }
            if (total > source.Remaining())
                throw CodecError("the file is too short for the image it describes");
            CheckExpansion(rowBytes * height * used, total, kRleMaxExpansion);
        } else if (rowBytes * height * used > source.Remaining()) {
            throw CodecError("the file is too short for the image it describes");
        }

        CreateOrThrow(image, width, height, storeBpp, FormatPsd);
        RGBQUAD* pal = image.GetPalette();
        if (mode == Bitmap) {
            pal[0] = RGBQUAD{255, 255, 255, 0}; // 1 is black
            pal[1] = RGBQUAD{0, 0, 0, 0};
        } else if (mode == Indexed) {
            // The file stores 256 reds, then 256 greens, then 256 blues, while RGBQUAD starts with
            // blue. Entry 5 thus comes from bytes 517, 261 and 5.
            for (int i = 0; i < 256; ++i)
                pal[i] = RGBQUAD{palette[512 + size_t(i)], palette[256 + size_t(i)], palette[size_t(i)], 0};
        } else if (storeBpp == 8) {
            image.SetGrayPalette();
        }
        if (alpha && !image.AlphaCreate())
            throw CodecError("not enough memory for the alpha plane");

        // Channels one after the other, each all its rows; the colour channels
        // are kept as 8-bit planes until the pixels are made.
        std::vector<std::vector<uint8_t>> planes(used);
        std::vector<uint8_t> coded;
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (uint32_t c = 0; c < used; ++c) {
            planes[c].resize(size_t(width) * height);
            for (uint32_t y = 0; y < height; ++y) {
                if (compression == 1) {
                    // Lengths are stored channel by channel: row 10 of channel 2 in a picture 100
                    // rows high is entry 210.
                    coded.resize(counts[size_t(c) * height + y]);
                    ReadOrThrow(source, coded.data(), coded.size());
                    Unpack(coded.data(), coded.size(), row.data(), row.size());
                } else {
                    ReadOrThrow(source, row.data(), row.size());
                }
                uint8_t* out = &planes[c][size_t(y) * width];
                if (depth == 1) {
                    // The file runs from the top row down and the image from the bottom up, so row
                    // 0 goes to height - 1. Bitmap rows are already packed bits and bypass the
                    // planes.
                    std::memcpy(image.GetBits(height - 1 - y), row.data(), row.size());
                } else {
                    for (uint32_t x = 0; x < width; ++x)
                        out[x] = Sample(row.data(), x, depth);
                }
            }
            CheckEscape(image);
        }
        if (depth == 1)
            return;
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t stored = height - 1 - y;
            uint8_t* out = image.GetBits(stored);
            uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            const size_t at = size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                if (mode == Rgb) {
                    out[3 * x + 2] = planes[0][at + x];
                    out[3 * x + 1] = planes[1][at + x];
                    out[3 * x] = planes[2][at + x];
                } else if (mode == Cmyk) {
                    // Stored as 255 minus the ink.
                    const uint32_t k = planes[3][at + x];
                    // A stored 255 means no ink, so k = 255 leaves the colour as it is and k = 0
                    // makes it black. A stored cyan of 200 with k = 128 gives 25600 / 255 = 100,
                    // rounded down.
                    out[3 * x + 2] = uint8_t(planes[0][at + x] * k / 255);
                    out[3 * x + 1] = uint8_t(planes[1][at + x] * k / 255);
                    out[3 * x] = uint8_t(planes[2][at + x] * k / 255);
                } else {
                    out[x] = planes[0][at + x];
                }
                // Alpha is the plane straight after the colours: planes[3] for RGB, planes[4] for
                // CMYK.
                if (a)
                    a[x] = planes[colourChannels][at + x];
            }
        }
    }

private:
    // One sample of a row as 8 bits.
    static uint8_t Sample(const uint8_t* row, uint32_t x, uint32_t depth)
    {
        if (depth == 8)
            return row[x];
        // Samples are big-endian, so the first byte is the high one: 0x80FF becomes 0x80.
        if (depth == 16)
            return row[2 * size_t(x)];
        uint32_t bits = Be32(row + 4 * size_t(x));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        // Infinities and NaN become 0 before the clamp, so positive infinity does not turn into
        // 255.
        if (!std::isfinite(value))
            return 0;
        // Values outside 0 to 1 are clamped first, which keeps the result within a byte; 0.5 gives
        // 127.5 and rounds to 128.
        return uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, value)) * 255.0f));
    }
};

} // namespace

std::unique_ptr<Codec> MakePsdCodec() { return std::make_unique<PsdCodec>(); }

} // namespace KyImaging
