// Sun raster files: 1, 8, 24 and 32 bits, standard or run-length coded, in
// blue-green-red or red-green-blue order, with an optional colour map; rows are
// padded to 16 bits. Writing: black-and-white 1-bit pictures at 1 bit, other
// palette pictures at 8 bits with their map, colour at 24 bits.

#include "Platform/Imaging/Codec.h"

#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr size_t kHeaderSize = 32;
// A run of up to 256 bytes takes three bytes.
constexpr uint64_t kRleMaxExpansion = 86;

enum RasType : uint32_t { Old = 0, Standard = 1, ByteEncoded = 2, RgbFormat = 3 };
enum MapType : uint32_t { NoMap = 0, EqualRgb = 1, RawMap = 2 };

// Expands the run-length coding across calls. A run may go on past the end of a row, so one
// decoder must serve the whole picture, with its rows read in order.
class RunDecoder
{
public:
    explicit RunDecoder(ByteSource& source) : m_source(source) {}

    // Fills exactly n bytes or throws when the source ends. Plain bytes stand for themselves and
    // 0x80 introduces a run: 41 80 03 07 gives 41, then 07 four times.
    void Read(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (m_left > 0) {
                // Takes no more of the run than the request has room for; the rest stays in m_left
                // for the next call. With 10 left and 4 bytes to fill, 6 carry over.
                const size_t count = std::min<size_t>(m_left, n - i);
                std::memset(out + i, m_value, count);
                i += count;
                m_left -= uint32_t(count);
                continue;
            }
            uint8_t code;
            ReadOrThrow(m_source, &code, 1);
            if (code != 0x80) {
                out[i++] = code;
                continue;
            }
            uint8_t count;
            ReadOrThrow(m_source, &count, 1);
            // A zero count is how a literal 0x80 is coded. No value byte follows, so reading one
            // would put the decoder out of step.
            if (count == 0) {
                out[i++] = 0x80;
                continue;
            }
            ReadOrThrow(m_source, &m_value, 1);
            m_left = uint32_t(count) + 1;
        }
    }

private:
    ByteSource& m_source;
    // Bytes of the current run still to be delivered, each equal to m_value.
    uint32_t m_left = 0;
    uint8_t m_value = 0;
};

// Accepts either order of pure black and pure white. A 1-bit picture with other colours fails, and
// Encode then writes it at 8 bits with a map to keep them.
bool IsBlackAndWhite(const Image& image)
{
    if (image.GetBpp() != 1)
        return false;
    const RGBQUAD a = image.GetPaletteColor(0), b = image.GetPaletteColor(1);
    auto is = [](RGBQUAD c, uint8_t v) { return c.rgbRed == v && c.rgbGreen == v && c.rgbBlue == v; };
    return (is(a, 0) && is(b, 255)) || (is(a, 255) && is(b, 0));
}

class RasCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatRas; }

    bool Probe(const uint8_t* head, size_t size) const override { return size >= 4 && Be32(head) == kMagic; }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t h[kHeaderSize];
        ReadOrThrow(source, h, sizeof(h));
        if (Be32(h) != kMagic)
            throw CodecError("not a Sun raster file");
        const uint32_t width = Be32(h + 4), height = Be32(h + 8), depth = Be32(h + 12);
        const uint32_t type = Be32(h + 20), mapType = Be32(h + 24), mapLength = Be32(h + 28);
        if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
            throw CodecError("the raster's depth is not supported");
        if (type > RgbFormat || mapType > RawMap)
            throw CodecError("the raster's type is not supported");
        const uint32_t storeBpp = depth == 1 ? 1 : depth == 8 ? 8 : 24;
        CheckDimensions(width, height, storeBpp);
        // Bounds the allocation below by both the bytes present and a fixed limit of 12288.
        if (mapLength > source.Remaining() || mapLength > 3 * 256 * 16)
            throw CodecError("the colour map is invalid");
        std::vector<uint8_t> map(mapLength);
        // The map is read whatever its type, even when its colours are not used, because the
        // pixels begin right after it.
        ReadOrThrow(source, map.data(), map.size());
        // Rows are padded to 16 bits: 3 pixels at 24 bits are 72 bits, and 87 / 16 * 2 = 10 bytes,
        // one of them padding.
        const uint64_t rowBytes = ((uint64_t(width) * depth + 15) / 16) * 2;
        if (type == ByteEncoded)
            CheckExpansion(rowBytes * height, source.Remaining(), kRleMaxExpansion);
        else if (rowBytes * height > source.Remaining())
            throw CodecError("the file is too short for the image it describes");

        CreateOrThrow(image, width, height, storeBpp, FormatRas);
        RGBQUAD* pal = image.GetPalette();
        // Only an EqualRgb map supplies colours; a raw map counts as none. Division rounds down,
        // so a length that is not a multiple of 3 still keeps the three planes inside the map.
        const uint32_t mapColors = mapType == EqualRgb ? mapLength / 3 : 0;
        if (depth == 1 && mapColors < 2) {
            pal[0] = RGBQUAD{255, 255, 255, 0}; // 0 is white, 1 black
            pal[1] = RGBQUAD{0, 0, 0, 0};
        } else if (storeBpp <= 8) {
            if (mapColors == 0)
                image.SetGrayPalette();
            // The map holds all reds, then all greens, then all blues. The smaller count limits
            // the loop, so a map larger than the palette is cut off.
            for (uint32_t i = 0; i < std::min(mapColors, image.GetNumColors()); ++i)
                pal[i] = RGBQUAD{map[2 * mapColors + i], map[mapColors + i], map[i], 0};
        }

        RunDecoder runs(source);
        std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
        const bool rgbOrder = type == RgbFormat;
        for (uint32_t y = 0; y < height; ++y) {
            if (type == ByteEncoded)
                runs.Read(line.data(), line.size());
            else
                ReadOrThrow(source, line.data(), line.size());
            // The file starts at the top row, the image at the bottom one.
            uint8_t* out = image.GetBits(height - 1 - y);
            if (storeBpp <= 8) {
                // File rows and image rows may be padded differently, so the shorter length is
                // copied and neither buffer is overrun.
                std::memcpy(out, line.data(), std::min<size_t>(line.size(), image.GetEffWidth()));
                continue;
            }
            const uint32_t step = depth / 8;
            for (uint32_t x = 0; x < width; ++x) {
                // 32-bit pixels lead with a pad byte.
                const uint8_t* p = &line[size_t(x) * step + (step == 4 ? 1 : 0)];
                // The image keeps blue first, so only RgbFormat rows need red and blue exchanged;
                // green is in the middle either way.
                out[3 * x] = rgbOrder ? p[2] : p[0];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = rgbOrder ? p[0] : p[2];
            }
        }
    }

    bool CanEncode() const override { return true; }

    // Writes the header, then the map if there is one, then uncompressed rows from the top down.
    // Pixels go out blue first, which is the order the Standard type means to Decode.
    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const bool bilevel = IsBlackAndWhite(image);
        const uint32_t depth = bilevel ? 1 : image.GetBpp() <= 8 ? 8 : 24;
        const uint32_t rowBytes = ((width * depth + 15) / 16) * 2;
        const uint32_t mapColors = depth == 8 ? image.GetNumColors() : 0;
        uint8_t h[kHeaderSize];
        PutBe32(h, kMagic);
        PutBe32(h + 4, width);
        PutBe32(h + 8, height);
        PutBe32(h + 12, depth);
        // Multiplied in 64 bits and capped, so an oversized picture does not wrap to a small
        // length. Decode does not read this field.
        PutBe32(h + 16, uint32_t(std::min<uint64_t>(uint64_t(rowBytes) * height, UINT32_MAX)));
        PutBe32(h + 20, Standard);
        PutBe32(h + 24, mapColors ? EqualRgb : NoMap);
        PutBe32(h + 28, mapColors * 3);
        WriteOrThrow(sink, h, sizeof(h));
        if (mapColors) {
            std::vector<uint8_t> map(size_t(mapColors) * 3);
            for (uint32_t i = 0; i < mapColors; ++i) {
                const RGBQUAD c = image.GetPaletteColor(uint8_t(i));
                // Stored in three planes as Decode expects: with 16 colours, entry 2 goes to bytes
                // 2, 18 and 34.
                map[i] = c.rgbRed;
                map[mapColors + i] = c.rgbGreen;
                map[2 * mapColors + i] = c.rgbBlue;
            }
            WriteOrThrow(sink, map.data(), map.size());
        }
        std::vector<uint8_t> line(rowBytes);
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t stored = height - 1 - y;
            const uint8_t* bits = image.GetBits(stored);
            // The buffer is reused, so clearing it leaves the padding at the end of a row zero.
            std::fill(line.begin(), line.end(), 0);
            if (depth == 1) {
                // 1 is black.
                const bool invert = image.GetPaletteColor(0).rgbRed == 0;
                for (size_t i = 0; i < (width + 7) / 8; ++i)
                    line[i] = invert ? uint8_t(~bits[i]) : bits[i];
                // Clears the bits past the last pixel, which inversion may have set. For width 10
                // the shift is 6, the mask 0xC0, and byte 1 keeps its top two bits.
                if (width % 8)
                    line[(width - 1) / 8] &= uint8_t(0xFF << (8 - width % 8));
            } else if (depth == 8) {
                // Widens each index to a byte, so palette pictures of fewer than 8 bits share this
                // path.
                for (uint32_t x = 0; x < width; ++x)
                    line[x] = IndexAt(bits, x, image.GetBpp());
            } else {
                std::memcpy(line.data(), bits, size_t(width) * 3);
            }
            WriteOrThrow(sink, line.data(), line.size());
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeRasCodec() { return std::make_unique<RasCodec>(); }

} // namespace KyImaging
