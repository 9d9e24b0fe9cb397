// Wireless bitmaps, type 0: a 1-bit picture, 1 white and 0 black, rows from
// the top padded to bytes. Pictures of other depths are written as white where
// their grey value is at least 128.

#include "Platform/Imaging/Codec.h"

#include <vector>

namespace KyImaging {

namespace {

// Sizes are written seven bits a byte, the high bit set on all but the last.
bool ReadNumber(const uint8_t* data, size_t size, size_t& at, uint32_t& value)
{
    // Both outputs change even on failure: value is cleared, and at moves past the bytes consumed.
    value = 0;
    // Five groups of seven bits are enough for any 32-bit number.
    for (int i = 0; i < 5; ++i) {
        if (at >= size)
            return false;
        const uint8_t byte = data[at++];
        // The shift below would push out the top seven bits, so they must still be zero.
        if (value > (UINT32_MAX >> 7))
            return false;
        // The bytes 0x81 0x00 give 1, then 1 * 128 + 0 = 128.
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Collects the groups lowest first, then writes them in reverse: 300 is 2 * 128 + 44 and becomes
// 0x82 0x2C.
void PutNumber(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[5];
    int count = 0;
    // Runs at least once, so zero still produces a byte.
    do {
        bytes[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 0) {
        --count;
        out.push_back(uint8_t(bytes[count] | (count ? 0x80 : 0)));
    }
}

class WbmpCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatWbmp; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        size_t at = 2;
        uint32_t width = 0, height = 0;
        return size >= 4 && head[0] == 0 && head[1] == 0 && ReadNumber(head, size, at, width) &&
               ReadNumber(head, size, at, height) && width > 0 && height > 0;
    }

    void Decode(ByteSource& source, Image& image) override
    {
        // Room for the two leading zero bytes and two numbers of at most five bytes each.
        uint8_t head[12] = {};
        const size_t got = source.Read(head, sizeof(head));
        size_t at = 2;
        uint32_t width = 0, height = 0;
        if (got < 4 || head[0] != 0 || head[1] != 0 || !ReadNumber(head, got, at, width) ||
            !ReadNumber(head, got, at, height))
            throw CodecError("not a wireless bitmap");
        CheckDimensions(width, height, 1);
        const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
        // The first read may have taken pixel bytes too, so the position returns to the end of the
        // numbers. The length is checked before the picture is created.
        if (!source.Seek(at) || rowBytes * height > source.Remaining())
            throw CodecError("the file is too short for the image it describes");
        CreateOrThrow(image, width, height, 1, FormatWbmp);
        // With 0 as black and 1 as white the file's bits are already palette indices, and rows can
        // be read straight into the store.
        image.SetPaletteColor(0, 0, 0, 0);
        image.SetPaletteColor(1, 255, 255, 255);
        for (uint32_t y = 0; y < height; ++y)
            ReadOrThrow(source, image.GetBits(height - 1 - y), size_t(rowBytes));
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        // The type and the fixed header byte, both zero, as Probe and Decode expect.
        std::vector<uint8_t> out = {0, 0};
        PutNumber(out, width);
        PutNumber(out, height);
        WriteOrThrow(sink, out.data(), out.size());
        std::vector<uint8_t> row((width + 7) / 8);
        for (uint32_t y = 0; y < height; ++y) {
            // Only white pixels are set below, so the previous row's bits must be cleared.
            std::fill(row.begin(), row.end(), 0);
            const int32_t stored = int32_t(height - 1 - y);
            for (uint32_t x = 0; x < width; ++x)
                if (image.GetPixelGray(int32_t(x), stored) >= 128)
                    SetIndexAt(row.data(), x, 1, 1);
            WriteOrThrow(sink, row.data(), row.size());
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeWbmpCodec() { return std::make_unique<WbmpCodec>(); }

} // namespace KyImaging
