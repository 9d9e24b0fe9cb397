// Icons and cursors: a directory of pictures, each a device-independent bitmap
// with an AND mask or a PNG. Reading takes the chosen frame (SetFrame); writing
// makes an icon of one picture up to 256 x 256, its transparency (alpha plane
// or transparent index) in the mask, and 32 bits per pixel when it has alpha.

#include "Platform/Imaging/Codec.h"

#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Three 16-bit words: a zero, the kind (1 icon, 2 cursor) and the number of entries.
constexpr uint32_t kDirectorySize = 6;
// Of an entry, reading uses the data's length at byte 8 and its file offset at byte 12.
constexpr uint32_t kEntrySize = 16;
// The directory has one byte for each side, in which 0 stands for 256.
constexpr uint32_t kMaxSide = 256;

class IcoCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatIco; }

    // The format has no signature, so several weak signs are combined: the zero word, a known
    // kind, at least one entry, the zero byte in the first entry, and a data offset that lies
    // behind the header and one entry, 22 bytes or more.
    bool Probe(const uint8_t* head, size_t size) const override
    {
        if (size < kDirectorySize + kEntrySize)
            return false;
        const uint16_t kind = Le16(head + 2);
        const uint16_t count = Le16(head + 4);
        return Le16(head) == 0 && (kind == 1 || kind == 2) && count >= 1 && head[kDirectorySize + 3] == 0 &&
               Le32(head + kDirectorySize + 12) >= kDirectorySize + kEntrySize;
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t directory[kDirectorySize];
        ReadOrThrow(source, directory, sizeof(directory));
        const uint16_t kind = Le16(directory + 2);
        const uint16_t count = Le16(directory + 4);
        if (Le16(directory) != 0 || (kind != 1 && kind != 2) || count == 0)
            throw CodecError("not an icon file");
        // Weighed against the file before the table is allocated, so a wrong count does not cost
        // memory.
        if (uint64_t(count) * kEntrySize > source.Remaining())
            throw CodecError("the file is truncated");
        const int32_t wanted = image.GetFrame();
        // Only the upper end is tested, since SetFrame does not let the number go below 0.
        if (wanted >= count)
            throw CodecError("the icon does not exist");
        std::vector<uint8_t> entries(size_t(count) * kEntrySize);
        ReadOrThrow(source, entries.data(), entries.size());
        DecodeEntry(source, entries, wanted, image);
        image.SetNumFrames(count);
        // The frames can be read in this way after the main picture because DecodeEntry seeks to
        // an absolute offset each time and does not rely on where the source stands.
        FrameCollector(image, FormatIco).ReadAll(image, count, [&](int32_t index, Image& frame) {
            DecodeEntry(source, entries, index, frame);
        });
    }

private:
    // Reads picture index of the directory.
    static void DecodeEntry(ByteSource& source, const std::vector<uint8_t>& entries, int32_t index, Image& image)
    {
        const uint8_t* entry = &entries[size_t(index) * kEntrySize];
        const uint32_t bytes = Le32(entry + 8);
        const uint32_t offset = Le32(entry + 12);
        // The data must start behind the whole directory, end within the file and have the 8 bytes
        // of the signature read below. The sum is made in 64 bits, as offset 0xFFFFFFF0 plus 0x20
        // bytes would wrap to 0x10 in 32.
        if (offset < kDirectorySize + entries.size() || uint64_t(offset) + bytes > source.Size() || bytes < 8)
            throw CodecError("the icon's data lies outside the file");
        if (!source.Seek(offset))
            throw CodecError("the file is truncated");
        uint8_t signature[8];
        ReadOrThrow(source, signature, sizeof(signature));
        // The directory does not say which kind of picture an entry holds, so its first bytes
        // decide. Reading them moved the source, which is why both branches seek back to offset.
        if (CodecFor(FormatPng)->Probe(signature, sizeof(signature))) {
            // Large icons hold a PNG.
            std::vector<uint8_t> png(bytes);
            if (!source.Seek(offset))
                throw CodecError("the file is truncated");
            ReadOrThrow(source, png.data(), png.size());
            // The PNG decoder gets a source of its own that holds just this entry, so its
            // positions count from 0 and it cannot run on into the next picture.
            MemorySource inner(png.data(), png.size());
            CodecFor(FormatPng)->Decode(inner, image);
        } else {
            if (!source.Seek(offset))
                throw CodecError("the file is truncated");
            DecodeDib(source, image, 0, true, FormatIco);
        }
    }

public:
    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        if (width > kMaxSide || height > kMaxSide)
            throw CodecError("an icon is at most 256 x 256 pixels");
        const bool alpha = image.AlphaIsValid();
        // Image keeps no 32-bit pixels; with alpha the rows are put together below from colour and
        // alpha plane.
        const uint32_t bpp = alpha ? 32 : image.GetBpp();
        const uint32_t colors = bpp <= 8 ? (1u << bpp) : 0;
        const uint32_t xorRow = uint32_t(PaddedRowBytes(width, bpp));
        const uint32_t andRow = uint32_t(PaddedRowBytes(width, 1));
        // Info header, palette, then colour rows and mask rows. A 16 x 16 icon at 24 bits has rows
        // of 48 and 4 bytes: 40 + 0 + 52 * 16 = 872.
        const uint32_t dataSize = 40 + colors * 4 + (xorRow + andRow) * height;

        uint8_t head[kDirectorySize + kEntrySize] = {};
        PutLe16(head + 2, 1);
        PutLe16(head + 4, 1);
        uint8_t* entry = head + kDirectorySize;
        // 256 does not fit the byte and is written as 0, as the format defines; the colour count
        // below does the same.
        entry[0] = uint8_t(width == kMaxSide ? 0 : width);
        entry[1] = uint8_t(height == kMaxSide ? 0 : height);
        entry[2] = uint8_t(colors < 256 ? colors : 0);
        PutLe16(entry + 4, 1);
        PutLe16(entry + 6, bpp);
        PutLe32(entry + 8, dataSize);
        // The picture follows the directory at once, so its offset is the 22 bytes of head.
        PutLe32(entry + 12, sizeof(head));
        WriteOrThrow(sink, head, sizeof(head));

        uint8_t info[40] = {};
        PutLe32(info, 40);
        PutLe32(info + 4, width);
        // An icon's bitmap states twice its height, because the colour rows and the mask rows
        // count as one picture.
        PutLe32(info + 8, height * 2);
        PutLe16(info + 12, 1);
        PutLe16(info + 14, bpp);
        PutLe32(info + 20, (xorRow + andRow) * height);
        WriteOrThrow(sink, info, sizeof(info));
        // Image palettes have exactly 1 << bpp entries in the file's own blue, green, red,
        // reserved order, so they go out unchanged. The zero colour count in the info header means
        // a full palette.
        if (colors)
            WriteOrThrow(sink, image.GetPalette(), colors * 4);

        // Serves both the colour rows with alpha and the mask rows, hence the larger of the two.
        std::vector<uint8_t> row(std::max(xorRow, andRow));
        // Stored rows and icon rows both run from the bottom up and have the same padding, so
        // there is no flip and rows without alpha are written straight from the store.
        for (uint32_t y = 0; y < height; ++y) {
            if (!alpha) {
                WriteOrThrow(sink, image.GetBits(y), xorRow);
                continue;
            }
            std::vector<uint8_t> bgr(size_t(width) * 3);
            ExpandRowToBgr(image, y, bgr.data());
            const uint8_t* a = image.AlphaGetPointer(0, int32_t(y));
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(&row[4 * x], &bgr[3 * x], 3);
                row[4 * x + 3] = a[x];
            }
            WriteOrThrow(sink, row.data(), xorRow);
        }
        // The AND mask: set where the icon is transparent.
        for (uint32_t y = 0; y < height; ++y) {
            // The mask loop only sets bits, so what the previous row left has to be cleared first.
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < width; ++x)
                if (image.IsTransparent(int32_t(x), int32_t(y)))
                    SetIndexAt(row.data(), x, 1, 1);
            WriteOrThrow(sink, row.data(), andRow);
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeIcoCodec() { return std::make_unique<IcoCodec>(); }

} // namespace KyImaging
