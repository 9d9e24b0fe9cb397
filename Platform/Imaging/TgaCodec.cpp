// Truevision Targa: colour-mapped, true-colour and grey pictures, plain or
// run-length coded, at 8, 15, 16, 24 and 32 bits, in any of the four row and
// column orders on reading; colour-mapped or grey 8-bit, 24-bit and 32-bit
// (with alpha) pictures, bottom row first, on writing.

#include "Platform/Imaging/Codec.h"

#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Reads and writes Targa pictures one row at a time. Parse turns the 18 header bytes into a
// Header, and Consistent decides whether they make sense together; Probe and Decode both rely on
// that pair. Decode then follows the order of the file: header, identification field, colour map,
// pixels, with the size checks made before the picture is created. Encode picks a colour-mapped,
// grey, 24-bit or 32-bit layout from the image and writes it without run-length coding.
constexpr size_t kHeaderSize = 18;
// A run packet repeats one pixel up to 128 times.
constexpr uint64_t kRleMaxExpansion = 128;
// An array and not a pointer, so that sizeof counts the closing zero byte, which belongs to the
// footer.
const char kFooter[] = "TRUEVISION-XFILE.";

// The run-length types are the plain ones plus 8, so type & 7 gives the kind and type & 8 the
// coding: 10 is 2 with runs.
enum TgaType : uint8_t { Mapped = 1, TrueColor = 2, Gray = 3, MappedRle = 9, TrueColorRle = 10, GrayRle = 11 };

struct Header
{
    // Parse fills these by position, so their order has to match its initialiser list.
    uint8_t idLength, mapType, type;
    uint16_t mapFirst, mapLength;
    uint8_t mapEntryBits;
    uint16_t width, height;
    uint8_t depth, descriptor;
};

Header Parse(const uint8_t* h)
{
    // Needs 18 readable bytes. Bytes 8 to 11, the picture's position on the screen, are passed
    // over.
    return Header{h[0], h[1], h[2], Le16(h + 3), Le16(h + 5), h[7], Le16(h + 12), Le16(h + 14), h[16], h[17]};
}

bool Consistent(const Header& h)
{
    // The header carries no signature, so this strictness is what tells a Targa file from other
    // data. The mask 0x0B leaves only types 1, 2, 3, 9, 10 and 11 once the kind is known to be one
    // of the three.
    const uint8_t base = h.type & 7;
    if (h.mapType > 1 || (base != Mapped && base != TrueColor && base != Gray) || (h.type & ~0x0B) != 0)
        return false;
    if (h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0)
        return false;
    // A true-colour or grey file may carry a map as well, so the map is checked whatever the type.
    if (h.mapType == 1 && (h.mapLength == 0 || (h.mapEntryBits != 15 && h.mapEntryBits != 16 &&
                                                 h.mapEntryBits != 24 && h.mapEntryBits != 32)))
        return false;
    switch (base) {
    case Mapped: return h.mapType == 1 && h.depth == 8;
    case TrueColor: return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default: return h.depth == 8;
    }
}

// A 15 or 16-bit pixel (5 bits each of red, green, blue) as blue, green, red.
void Expand16(uint16_t v, uint8_t* bgr)
{
    // Bit 15 is dropped.
    const uint8_t b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
    // Repeating the top bits below fills the whole range: 31 becomes 248 | 7 = 255, and 16 becomes
    // 128 | 4 = 132. A plain shift would stop at 248.
    bgr[0] = uint8_t((b << 3) | (b >> 2));
    bgr[1] = uint8_t((g << 3) | (g >> 2));
    bgr[2] = uint8_t((r << 3) | (r >> 2));
}

class TgaCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatTga; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        // The size test has to come first, because Parse reads all 18 bytes.
        return size >= kHeaderSize && Consistent(Parse(head));
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t raw[kHeaderSize];
        ReadOrThrow(source, raw, sizeof(raw));
        const Header h = Parse(raw);
        if (!Consistent(h))
            throw CodecError("not a Targa file");
        const uint8_t base = h.type & 7;
        const bool rle = (h.type & 8) != 0;
        // Rounds up to whole bytes, so 15 bits take 2 bytes just as 16 do.
        const uint32_t bytesPerPixel = (h.depth + 7) / 8;
        if (!source.Skip(h.idLength))
            throw CodecError("the file is truncated");

        std::vector<RGBQUAD> map;
        // The map is read even when the pixels do not use it, as the pixel data starts right after
        // it.
        if (h.mapType == 1) {
            const uint32_t entryBytes = (h.mapEntryBits + 7) / 8;
            std::vector<uint8_t> entries(size_t(h.mapLength) * entryBytes);
            ReadOrThrow(source, entries.data(), entries.size());
            map.resize(h.mapLength);
            for (size_t i = 0; i < h.mapLength; ++i) {
                const uint8_t* e = &entries[i * entryBytes];
                uint8_t bgr[3];
                if (entryBytes == 2)
                    Expand16(Le16(e), bgr);
                else
                    std::memcpy(bgr, e, 3);
                // The fourth byte of a 32-bit entry is not carried over.
                map[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
            }
        }

        const uint64_t pixels = uint64_t(h.width) * h.height;
        const uint32_t storeBpp = base == TrueColor ? 24 : 8;
        CheckDimensions(h.width, h.height, storeBpp);
        // A run packet makes 128 bytes from 2 at 8 bits and 512 from 5 at 32 bits, about 102 to 1,
        // so well-formed data stays under the limit. Plain data has to be there in full.
        if (rle)
            CheckExpansion(pixels * bytesPerPixel, source.Remaining(), kRleMaxExpansion);
        else if (pixels * bytesPerPixel > source.Remaining())
            throw CodecError("the file is too short for the image it describes");

        CreateOrThrow(image, h.width, h.height, storeBpp, FormatTga);
        if (base == Gray) {
            image.SetGrayPalette();
        } else if (base == Mapped) {
            RGBQUAD* pal = image.GetPalette();
            // The map may start at a later index: with mapFirst 16 its first entry colours index
            // 16. Entries past 255 are dropped, since an 8-bit pixel cannot name them.
            for (uint32_t i = 0; i < h.mapLength && h.mapFirst + i < 256; ++i)
                pal[h.mapFirst + i] = map[i];
        }
        // With no alpha bits declared in the descriptor, the fourth byte is ignored and the
        // picture stays opaque.
        const bool alpha = h.depth == 32 && (h.descriptor & 15) != 0;
        if (alpha && !image.AlphaCreate())
            throw CodecError("not enough memory for the alpha plane");

        // The file's pixel stream, decoded into rows in file order.
        std::vector<uint8_t> row(size_t(h.width) * bytesPerPixel);
        // The packet state lives outside the row loop because a packet may run on past the end of
        // a row; resetting it for each row would lose the place in the stream.
        uint8_t packetPixel[4] = {};
        uint32_t packetLeft = 0;
        bool packetRun = false;
        const bool topFirst = (h.descriptor & 0x20) != 0;
        const bool rightFirst = (h.descriptor & 0x10) != 0;
        for (uint32_t y = 0; y < h.height; ++y) {
            if (!rle) {
                ReadOrThrow(source, row.data(), row.size());
            } else {
                for (uint32_t x = 0; x < h.width; ++x) {
                    if (packetLeft == 0) {
                        uint8_t code;
                        ReadOrThrow(source, &code, 1);
                        packetRun = (code & 0x80) != 0;
                        // The low seven bits hold the count less one: 0x85 is a run of 6 pixels,
                        // 0x02 is followed by 3 separate ones.
                        packetLeft = (code & 0x7F) + 1u;
                        if (packetRun)
                            ReadOrThrow(source, packetPixel, bytesPerPixel);
                    }
                    uint8_t* out = &row[size_t(x) * bytesPerPixel];
                    if (packetRun)
                        std::memcpy(out, packetPixel, bytesPerPixel);
                    else
                        ReadOrThrow(source, out, bytesPerPixel);
                    --packetLeft;
                }
            }
            // Stored rows start at the bottom, so a file with the top row first is turned over: in
            // a height of 4, file row 0 goes to stored row 3.
            const uint32_t stored = topFirst ? h.height - 1 - y : y;
            uint8_t* out = image.GetBits(stored);
            uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            for (uint32_t x = 0; x < h.width; ++x) {
                const uint32_t column = rightFirst ? h.width - 1 - x : x;
                const uint8_t* p = &row[size_t(x) * bytesPerPixel];
                if (storeBpp == 8) {
                    out[column] = p[0];
                } else if (bytesPerPixel == 2) {
                    Expand16(Le16(p), out + 3 * column);
                } else {
                    std::memcpy(out + 3 * column, p, 3);
                    if (a)
                        a[column] = p[3];
                }
            }
        }
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        // The header has 16 bits for each side.
        if (width > 65535 || height > 65535)
            throw CodecError("the image is too large for a Targa file");
        // Alpha outranks the other forms: a grey or palette picture with an alpha plane is written
        // as 32-bit colour, the only layout here with room for it.
        const bool alpha = image.AlphaIsValid();
        const bool gray = image.IsGrayScale() && !alpha;
        const bool mapped = !gray && !alpha && image.GetBpp() <= 8;
        uint8_t header[kHeaderSize] = {};
        header[1] = mapped ? 1 : 0;
        header[2] = mapped ? Mapped : gray ? Gray : TrueColor;
        if (mapped) {
            // The map starts at index 0, as the header was zeroed, with three bytes an entry to
            // match the loop below.
            PutLe16(header + 5, image.GetNumColors());
            header[7] = 24;
        }
        PutLe16(header + 12, width);
        PutLe16(header + 14, height);
        header[16] = uint8_t(mapped || gray ? 8 : alpha ? 32 : 24);
        header[17] = alpha ? 8 : 0; // rows from the bottom, alpha bits
        WriteOrThrow(sink, header, sizeof(header));
        if (mapped) {
            std::vector<uint8_t> entries;
            const RGBQUAD* pal = image.GetPalette();
            for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
                entries.push_back(pal[i].rgbBlue);
                entries.push_back(pal[i].rgbGreen);
                entries.push_back(pal[i].rgbRed);
            }
            WriteOrThrow(sink, entries.data(), entries.size());
        }
        const uint32_t bpp = image.GetBpp();
        // Sized for the widest layout, 4 bytes a pixel; length tells how much of it each row
        // really uses, and no padding is written.
        std::vector<uint8_t> row(size_t(width) * 4);
        std::vector<uint8_t> bgr(size_t(width) * 3);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows go out in stored order, which matches the clear top-first bit in the
            // descriptor.
            const uint8_t* bits = image.GetBits(y);
            size_t length = 0;
            if (mapped || gray) {
                // Depths below 8 bits are widened to one byte an index, the only mapped depth
                // written here.
                for (uint32_t x = 0; x < width; ++x)
                    row[x] = IndexAt(bits, x, bpp);
                length = width;
            } else if (!alpha) {
                ExpandRowToBgr(image, y, row.data());
                length = size_t(width) * 3;
            } else {
                ExpandRowToBgr(image, y, bgr.data());
                const uint8_t* a = image.AlphaGetPointer(0, int32_t(y));
                for (uint32_t x = 0; x < width; ++x) {
                    std::memcpy(&row[4 * x], &bgr[3 * x], 3);
                    row[4 * x + 3] = a[x];
                }
                length = size_t(width) * 4;
            }
            WriteOrThrow(sink, row.data(), length);
        }
        // The footer of version 2 files: no extension area, no developer area.
        uint8_t footer[26] = {};
        // The first 8 bytes stay zero as the two offsets, and the 17 characters with their closing
        // zero fill the other 18 of the 26.
        std::memcpy(footer + 8, kFooter, sizeof(kFooter));
        WriteOrThrow(sink, footer, sizeof(footer));
    }
};

} // namespace

std::unique_ptr<Codec> MakeTgaCodec() { return std::make_unique<TgaCodec>(); }

} // namespace KyImaging
