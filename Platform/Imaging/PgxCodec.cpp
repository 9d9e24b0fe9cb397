// PGX, the one-component test format of JPEG 2000: a text header
// "PG <ML|LM> [+|-]<depth> <width> <height>" and samples of 1, 2 or 4 bytes,
// rows from the top. Read as an 8-bit grey picture (deeper samples scaled);
// written from the picture's grey values at 8 bits.

#include "Platform/Imaging/Codec.h"

#include <string>
#include <vector>

namespace KyImaging {

namespace {

// Reads a short text header followed by raw samples and makes an 8-bit grey picture of them, or
// writes one. Decode takes in a first block, lets ParseHeader find the fields and the header's
// length, then seeks back to the first sample. Samples pass through byte ordering, masking, a
// shift for signed values and scaling, in that order. Encode writes unsigned single bytes, so
// nothing has to be scaled or ordered.
constexpr size_t kMaxHeader = 256;

// Filled by ParseHeader; when that fails, some fields may already be set and must not be used.
struct PgxHeader
{
    bool bigEndian = true;
    bool isSigned = false;
    uint32_t depth = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    size_t length = 0; // bytes up to and including the blank after the height
};

bool ParseHeader(const uint8_t* data, size_t size, PgxHeader& h)
{
    size_t at = 0;
    auto blanks = [&] {
        size_t n = 0;
        while (at < size && (data[at] == ' ' || data[at] == '\t')) {
            ++at;
            ++n;
        }
        return n;
    };
    // Stops after ten digits, so the value cannot overflow 64 bits. An eleventh digit stays unread
    // and then fails the test for a blank that follows the number.
    auto number = [&](uint64_t& value) {
        size_t digits = 0;
        value = 0;
        while (at < size && IsAsciiDigit(data[at]) && digits < 10) {
            value = value * 10 + uint64_t(data[at++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    if (size < 2 || data[0] != 'P' || data[1] != 'G')
        return false;
    at = 2;
    if (blanks() == 0 || at + 2 > size)
        return false;
    if (data[at] == 'M' && data[at + 1] == 'L')
        h.bigEndian = true;
    else if (data[at] == 'L' && data[at + 1] == 'M')
        h.bigEndian = false;
    else
        return false;
    at += 2;
    blanks();
    // The sign is optional and may touch its neighbours, so "ML+8" and "ML + 8" read alike.
    // Without a sign the samples are unsigned.
    if (at < size && (data[at] == '+' || data[at] == '-')) {
        h.isSigned = data[at] == '-';
        ++at;
        blanks();
    }
    uint64_t depth = 0;
    if (!number(depth) || depth < 1 || depth > 32 || blanks() == 0 || !number(h.width) || blanks() == 0 ||
        !number(h.height))
        return false;
    h.depth = uint32_t(depth);
    // One line end (or blank) ends the header.
    if (at >= size || !IsAsciiSpace(data[at]))
        return false;
    // A carriage return and line feed count as one line end; otherwise the line feed would be
    // taken for the first sample.
    if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n')
        ++at;
    // For "PG ML + 8 4 2" and a line feed, at is 13 and the length 14.
    h.length = at + 1;
    return true;
}

class PgxCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatPgx; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 3 && head[0] == 'P' && head[1] == 'G' && (head[2] == ' ' || head[2] == '\t');
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t head[kMaxHeader];
        // A small file may give fewer bytes than the buffer holds; got keeps the parser within
        // what was read.
        const size_t got = source.Read(head, sizeof(head));
        PgxHeader h;
        if (!ParseHeader(head, got, h))
            throw CodecError("not a PGX file");
        // Has to come before the product below: two ten-digit numbers multiplied would not fit in
        // 64 bits.
        CheckDimensions(h.width, h.height, 8);
        // Samples take whole bytes: a depth of 12 uses 2, and a depth of 17 already uses 4.
        const uint32_t sampleBytes = h.depth <= 8 ? 1 : h.depth <= 16 ? 2 : 4;
        // The first read usually ran on into the samples, hence the seek back to the end of the
        // header.
        if (!source.Seek(h.length) || h.width * h.height * sampleBytes > source.Remaining())
            throw CodecError("the file is too short for the image it describes");
        CreateOrThrow(image, uint32_t(h.width), uint32_t(h.height), 8, FormatPgx);
        image.SetGrayPalette();
        const uint32_t width = uint32_t(h.width);
        const uint32_t height = uint32_t(h.height);
        const uint64_t range = (uint64_t(1) << h.depth) - 1;
        std::vector<uint8_t> line(size_t(width) * sampleBytes);
        for (uint32_t y = 0; y < height; ++y) {
            ReadOrThrow(source, line.data(), line.size());
            uint8_t* out = image.GetBits(height - 1 - y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = &line[size_t(x) * sampleBytes];
                uint64_t raw = 0;
                // Puts the most significant byte at the top in either order: 01 02 in an ML file
                // and 02 01 in an LM file both give 0x0102.
                for (uint32_t k = 0; k < sampleBytes; ++k)
                    raw |= uint64_t(p[h.bigEndian ? k : sampleBytes - 1 - k]) << (8 * (sampleBytes - 1 - k));
                // Drops the bits above the depth, such as the copies of the sign bit in a negative
                // sample.
                raw &= range;
                // Signed samples are moved up by half the range.
                if (h.isSigned)
                    raw = (raw + (uint64_t(1) << (h.depth - 1))) & range;
                // Scales with rounding: at depth 12 the range is 4095, and 2048 gives (2048 * 255
                // + 2047) / 4095 = 128. The range is at least 1, because the header allows no
                // depth below 1.
                out[x] = h.depth == 8 ? uint8_t(raw) : uint8_t((raw * 255 + range / 2) / range);
            }
        }
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const std::string header = "PG ML + 8 " + std::to_string(width) + " " + std::to_string(height) + "\n";
        WriteOrThrow(sink, header.data(), header.size());
        const bool gray = image.IsGrayScale();
        std::vector<uint8_t> line(width);
        for (uint32_t y = 0; y < height; ++y) {
            // The file starts with the top row, which is the last one in the store.
            const uint32_t stored = height - 1 - y;
            if (gray)
                std::copy(image.GetBits(stored), image.GetBits(stored) + width, line.begin());
            else
                for (uint32_t x = 0; x < width; ++x)
                    line[x] = image.GetPixelGray(int32_t(x), int32_t(stored));
            WriteOrThrow(sink, line.data(), line.size());
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakePgxCodec() { return std::make_unique<PgxCodec>(); }

} // namespace KyImaging
