// Windows bitmaps: every header form (core, info, v2 to v5), 1, 2, 4, 8, 16, 24
// and 32 bits per pixel, run-length coding and bit fields on reading; 1, 4, 8
// and 24 bits (32 with an alpha plane) on writing. The device-independent
// bitmap reader is shared with the icon codec.

#include "Platform/Imaging/Codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kMaxHeaderSize = 124;

enum Compression : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6 };

// A run-length coded row takes at least two bytes per 255 pixels.
constexpr uint64_t kRleMaxExpansion = 128;

// The fields of all header versions in one form. Width and height have 64 bits so that the most
// negative 32-bit height, -2147483648, can be negated.
struct DibHeader
{
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows top first
    uint32_t bpp = 0;
    uint32_t compression = BiRgb;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool hasMasks = false;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    bool core = false;
};

// Reads the header at the source's position and leaves the source behind it, or behind the masks
// that follow a 40-byte header. The first four bytes give the header's size, which chooses the
// layout; more than kMaxHeaderSize bytes are skipped, not kept.
DibHeader ReadDibHeader(ByteSource& source)
{
    uint8_t raw[kMaxHeaderSize] = {};
    ReadOrThrow(source, raw, 4);
    DibHeader h;
    h.headerSize = Le32(raw);
    if (h.headerSize == kCoreHeaderSize) {
        ReadOrThrow(source, raw + 4, kCoreHeaderSize - 4);
        h.core = true;
        h.width = Le16(raw + 4);
        h.height = Le16(raw + 6);
        if (Le16(raw + 8) != 1)
            throw CodecError("the bitmap header is invalid");
        h.bpp = Le16(raw + 10);
        return h;
    }
    if (h.headerSize < kInfoHeaderSize || h.headerSize > 4096)
        throw CodecError("the bitmap header is invalid");
    const uint32_t kept = std::min(h.headerSize, kMaxHeaderSize);
    ReadOrThrow(source, raw + 4, kept - 4);
    if (!source.Skip(h.headerSize - kept))
        throw CodecError("the file is truncated");
    h.width = int32_t(Le32(raw + 4));
    h.height = int32_t(Le32(raw + 8));
    h.bpp = Le16(raw + 14);
    h.compression = Le32(raw + 16);
    h.xPelsPerMeter = int32_t(Le32(raw + 24));
    h.yPelsPerMeter = int32_t(Le32(raw + 28));
    h.colorsUsed = Le32(raw + 32);
    // From 52 bytes on the header itself holds the colour masks at byte 40, from 56 bytes also the
    // alpha mask at byte 52. The colour masks count only with a bit-field compression; otherwise
    // DecodeDib puts the standard ones in their place.
    if (h.headerSize >= 52) {
        for (int i = 0; i < 3; ++i)
            h.masks[i] = Le32(raw + 40 + 4 * i);
        h.hasMasks = h.compression == BiBitfields || h.compression == BiAlphaBitfields;
    }
    if (h.headerSize >= 56)
        h.masks[3] = Le32(raw + 52);
    if ((h.compression == BiBitfields || h.compression == BiAlphaBitfields) && h.headerSize == kInfoHeaderSize) {
        // The masks follow a plain information header.
        uint8_t masks[16];
        const size_t count = h.compression == BiAlphaBitfields ? 16 : 12;
        ReadOrThrow(source, masks, count);
        for (size_t i = 0; i < count / 4; ++i)
            h.masks[i] = Le32(masks + 4 * i);
        h.hasMasks = true;
    }
    if (Le16(raw + 12) != 1)
        throw CodecError("the bitmap header is invalid");
    return h;
}

// One channel of a bit-field pixel scaled to 8 bits.
struct Field
{
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Field(uint32_t m) : mask(m)
    {
        if (!mask)
            return;
        // The shift is the number of zero bits below the mask: 0x03E0 gives shift 5 and max 31. A
        // zero mask has left above, as this loop would find no bit to stop at.
        while (!((mask >> shift) & 1))
            ++shift;
        max = mask >> shift;
    }
    uint8_t Get(uint32_t pixel) const
    {
        if (!mask)
            return 0;
        // Scales to 0 to 255 with rounding: with max 31, the value 16 gives (16 * 255 + 15) / 31 =
        // 132, and 31 gives 255. 64 bits hold the product even for a mask as wide as the pixel.
        const uint64_t value = (pixel & mask) >> shift;
        return static_cast<uint8_t>(max == 255 ? value : (value * 255 + max / 2) / max);
    }
};

// Decodes palette indexes into an image already created, until an end-of-bitmap code comes or the
// last row is passed. Pixels that deltas and short lines skip keep the index 0 from Clear.
void DecodeRle(ByteSource& source, Image& image, uint32_t bpp, bool topDown)
{
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    image.Clear(0);
    uint32_t x = 0;
    uint32_t y = 0; // rows in file order
    // Pixels beyond the right edge are dropped but still move x, so an overlong run neither wraps
    // into the next row nor writes outside the store. Only an end-of-line code or a delta changes
    // y.
    auto put = [&](uint8_t index) {
        if (x < width && y < height) {
            const uint32_t row = topDown ? height - 1 - y : y;
            SetIndexAt(image.GetBits(row), x, image.GetBpp(), index);
        }
        ++x;
    };
    uint8_t pair[2];
    for (;;) {
        if (!source.ReadExact(pair, 2))
            throw CodecError("the file is truncated");
        // A run is a count and a value. At 4 bits the two halves of the value alternate, high half
        // first, so the bytes 05 12 give 1 2 1 2 1.
        if (pair[0] > 0) {
            for (uint32_t i = 0; i < pair[0]; ++i) {
                const uint8_t index =
                    bpp == 8 ? pair[1] : static_cast<uint8_t>((i & 1) ? (pair[1] & 15) : (pair[1] >> 4));
                put(index);
            }
            continue;
        }
        switch (pair[1]) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return;
        case 2: { // delta
            uint8_t delta[2];
            ReadOrThrow(source, delta, 2);
            x += delta[0];
            y += delta[1];
            break;
        }
        default: { // absolute run
            const uint32_t count = pair[1];
            // Literal pixels are padded to an even number of bytes: five 4-bit pixels take 3
            // bytes, and 4 are read. The largest count, 255 at 8 bits, reads 256 bytes, just the
            // size of data.
            const uint32_t bytes = bpp == 8 ? count : (count + 1) / 2;
            uint8_t data[256];
            ReadOrThrow(source, data, (bytes + 1) & ~1u);
            for (uint32_t i = 0; i < count; ++i)
                put(bpp == 8 ? data[i] : static_cast<uint8_t>((i & 1) ? (data[i / 2] & 15) : (data[i / 2] >> 4)));
            break;
        }
        }
        if (y >= height)
            return;
    }
}

// Turns an icon's mask into an alpha plane of 0 and 255. The source must stand right behind the
// colour rows. A mask without a transparent pixel creates no plane.
void ReadMask(ByteSource& source, Image& image, bool topDown)
{
    // The AND mask of an icon: 1 bit per pixel, set where the icon is transparent.
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    const size_t rowBytes = PaddedRowBytes(width, 1);
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> mask(size_t(width) * height);
    bool any = false;
    for (uint32_t y = 0; y < height; ++y) {
        if (!source.ReadExact(row.data(), rowBytes))
            return; // icons without a whole mask are drawn opaque
        const uint32_t stored = topDown ? height - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x) {
            const bool transparent = IndexAt(row.data(), x, 1) != 0;
            mask[size_t(stored) * width + x] = transparent ? 0 : 255;
            any = any || transparent;
        }
    }
    if (!any)
        return;
    if (!image.AlphaIsValid()) {
        if (!image.AlphaCreate())
            throw CodecError("not enough memory for the image");
        std::memcpy(image.AlphaGetPointer(), mask.data(), mask.size());
    }
}

} // namespace

// Reads header, palette and pixels from the source's position into a new image. pixelOffset counts
// from the start of the source, not from the header; 0 means that the pixels follow the palette
// directly. With iconMask set, only half the declared height is colour rows: 64 means 32.
void DecodeDib(ByteSource& source, Image& image, uint64_t pixelOffset, bool iconMask, uint32_t type)
{
    const uint64_t headerStart = source.Tell();
    DibHeader h = ReadDibHeader(source);
    const bool topDown = h.height < 0;
    uint64_t height = static_cast<uint64_t>(topDown ? -h.height : h.height);
    if (iconMask) {
        // An icon's bitmap is twice its height: the colours, then the mask.
        if (topDown)
            throw CodecError("the icon's bitmap header is invalid");
        height /= 2;
    }
    if (h.width <= 0 || height == 0)
        throw CodecError("the image has no pixels");
    const uint64_t width = static_cast<uint64_t>(h.width);

    // The image is kept at 1, 4, 8 or 24 bits: 2-bit pixels widen to 4, while 16-bit and 32-bit
    // ones become 24 bits, with alpha in a separate plane.
    uint32_t storeBpp = 0;
    switch (h.bpp) {
    case 1: storeBpp = 1; break;
    case 2:
    case 4: storeBpp = 4; break;
    case 8: storeBpp = 8; break;
    case 16:
    case 24:
    case 32: storeBpp = 24; break;
    default: throw CodecError("the bitmap's bits per pixel are not supported");
    }
    const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
    if (h.compression == BiRle8 && h.bpp != 8)
        throw CodecError("the bitmap header is inconsistent");
    if (h.compression == BiRle4 && h.bpp != 4)
        throw CodecError("the bitmap header is inconsistent");
    if (h.compression != BiRgb && !rle && h.compression != BiBitfields && h.compression != BiAlphaBitfields)
        throw CodecError("the bitmap's compression is not supported");
    if (rle && topDown)
        throw CodecError("the bitmap header is inconsistent");
    if (h.hasMasks && h.bpp != 16 && h.bpp != 32)
        throw CodecError("the bitmap header is inconsistent");
    CheckDimensions(width, height, storeBpp);

    const uint64_t fileRowBytes = PaddedRowBytes(width, h.bpp);
    // What the file can still supply is compared with what the header claims before the image is
    // created, so a short file with huge dimensions is refused first. Run-length rows have no
    // fixed length and are measured by expansion: a two-byte pair gives up to 255 pixels, rounded
    // up to 128 per byte.
    const uint64_t available = source.Size() - std::min(source.Size(), pixelOffset ? pixelOffset : source.Tell());
    if (rle)
        CheckExpansion(width * height, available, kRleMaxExpansion);
    else if (fileRowBytes * height > available)
        throw CodecError("the file is too short for the image it describes");

    CreateOrThrow(image, uint32_t(width), uint32_t(height), storeBpp, type);
    if (h.xPelsPerMeter > 0 && h.yPelsPerMeter > 0) {
        auto* header = static_cast<BITMAPINFOHEADER*>(image.GetDIB());
        header->biXPelsPerMeter = h.xPelsPerMeter;
        header->biYPelsPerMeter = h.yPelsPerMeter;
    }

    if (h.bpp <= 8) {
        const uint32_t maxColors = 1u << h.bpp;
        // Zero means the full palette. One longer than the depth can use is read whole but cut: 20
        // colours at 4 bits are 80 bytes, of which 16 entries are kept. Reading it all leaves the
        // source at the pixels when pixelOffset is 0.
        uint32_t colors = h.colorsUsed == 0 ? maxColors : h.colorsUsed;
        if (colors > 65536)
            throw CodecError("the bitmap header is invalid");
        const uint32_t entrySize = h.core ? 3 : 4;
        std::vector<uint8_t> raw(size_t(colors) * entrySize);
        ReadOrThrow(source, raw.data(), raw.size());
        RGBQUAD* pal = image.GetPalette();
        for (uint32_t i = 0; i < std::min(colors, maxColors); ++i)
            pal[i] = RGBQUAD{raw[i * entrySize], raw[i * entrySize + 1], raw[i * entrySize + 2], 0};
    }
    if (pixelOffset) {
        if (pixelOffset < headerStart + h.headerSize || !source.Seek(pixelOffset))
            throw CodecError("the bitmap's pixel offset is invalid");
    }

    if (rle) {
        DecodeRle(source, image, h.bpp, topDown);
        return;
    }

    const uint32_t h32 = uint32_t(height);
    const uint32_t w32 = uint32_t(width);
    if (h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 24) {
        // The rows of the file have the layout of the store.
        if (!topDown) {
            ReadOrThrow(source, image.GetBits(0), size_t(fileRowBytes) * h32);
        } else {
            // Row 0 of the store is the bottom row, so top-down rows go in from the end: of three,
            // file rows 0, 1, 2 become rows 2, 1, 0.
            for (uint32_t y = 0; y < h32; ++y)
                ReadOrThrow(source, image.GetBits(h32 - 1 - y), size_t(fileRowBytes));
        }
    } else {
        std::vector<uint8_t> row(static_cast<size_t>(fileRowBytes));
        const bool wide = h.bpp == 32;
        uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
        // Without declared masks the standard layouts apply: blue, green, red and a fourth byte at
        // 32 bits, five bits for each colour at 16.
        if (!h.hasMasks) {
            if (wide) {
                masks[0] = 0x00FF0000;
                masks[1] = 0x0000FF00;
                masks[2] = 0x000000FF;
                masks[3] = 0xFF000000;
            } else if (h.bpp == 16) {
                masks[0] = 0x7C00;
                masks[1] = 0x03E0;
                masks[2] = 0x001F;
            }
        }
        const Field red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        // A plain 32-bit bitmap's fourth byte is alpha only when some pixel uses it.
        const bool alphaUsed = masks[3] != 0 && h.bpp != 2;
        std::vector<uint8_t> alphaPlane;
        // A declared alpha mask keeps the plane even when all its values are 0. Without one a
        // nonzero value has to turn up, or an unused fourth byte would make the whole picture
        // transparent.
        bool anyAlpha = h.hasMasks && masks[3] != 0;
        if (alphaUsed)
            alphaPlane.resize(size_t(w32) * h32);
        for (uint32_t y = 0; y < h32; ++y) {
            ReadOrThrow(source, row.data(), row.size());
            const uint32_t stored = topDown ? h32 - 1 - y : y;
            uint8_t* out = image.GetBits(stored);
            if (h.bpp == 2) {
                // Four pixels share a byte, the leftmost in the top bits: pixel 5 lies in byte 1
                // and is shifted down by 4.
                for (uint32_t x = 0; x < w32; ++x)
                    SetIndexAt(out, x, 4, static_cast<uint8_t>((row[x >> 2] >> (6 - 2 * (x & 3))) & 3));
                continue;
            }
            for (uint32_t x = 0; x < w32; ++x) {
                // With the standard 16-bit masks, 0x4210 holds 16 in each colour and comes out as
                // the grey 132, 132, 132.
                const uint32_t pixel = wide ? Le32(&row[4 * x]) : Le16(&row[2 * x]);
                out[3 * x] = blue.Get(pixel);
                out[3 * x + 1] = green.Get(pixel);
                out[3 * x + 2] = red.Get(pixel);
                if (alphaUsed) {
                    const uint8_t a = alpha.Get(pixel);
                    alphaPlane[size_t(stored) * w32 + x] = a;
                    anyAlpha = anyAlpha || a != 0;
                }
            }
        }
        if (alphaUsed && anyAlpha) {
            if (!image.AlphaCreate())
                throw CodecError("not enough memory for the image");
            std::memcpy(image.AlphaGetPointer(), alphaPlane.data(), alphaPlane.size());
        }
    }
    if (h.bpp == 2) {
        // Two-bit pictures are kept at four bits; their palette has four entries.
        RGBQUAD* pal = image.GetPalette();
        for (int i = 4; i < 16; ++i)
            pal[i] = RGBQUAD{0, 0, 0, 0};
    }
    // A 32-bit icon carries its alpha in the pixels; others use the mask.
    if (iconMask && !image.AlphaIsValid())
        ReadMask(source, image, topDown);
}

namespace {

// Puts the 14-byte file header around the shared bitmap code. Decode reads that header and leaves
// the source at the next one, where DecodeDib starts; Encode chooses between two layouts by depth
// and alpha plane.
class BmpCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatBmp; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 18 && head[0] == 'B' && head[1] == 'M';
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t header[kFileHeaderSize];
        ReadOrThrow(source, header, sizeof(header));
        if (header[0] != 'B' || header[1] != 'M')
            throw CodecError("not a bitmap file");
        const uint32_t pixelOffset = Le32(header + 10);
        DecodeDib(source, image, pixelOffset, false, FormatBmp);
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const bool withAlpha = image.AlphaIsValid() && image.GetBpp() == 24;
        if (withAlpha) {
            EncodeWithAlpha(image, sink);
            return;
        }
        // The store is a device-independent bitmap already: file header, then the
        // whole block as it is.
        const uint32_t dibSize = image.GetSize();
        // The pixels start behind both headers and the palette: with 256 palette entries of 4
        // bytes, at 14 + 40 + 1024 = 1078.
        const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + image.GetPaletteSize();
        uint8_t header[kFileHeaderSize] = {'B', 'M'};
        PutLe32(header + 2, kFileHeaderSize + dibSize);
        PutLe32(header + 10, pixelOffset);
        WriteOrThrow(sink, header, sizeof(header));
        WriteOrThrow(sink, image.GetDIB(), dibSize);
    }

private:
    // 32 bits per pixel with bit fields and an alpha mask in a version 4 header.
    static void EncodeWithAlpha(Image& image, ByteSink& sink)
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        // The size field of the file has 32 bits, so the sum is made in 64 and tested: 32768 by
        // 32768 pixels alone take 4294967296 bytes and are refused.
        const uint64_t imageBytes = uint64_t(width) * height * 4;
        const uint64_t pixelOffset = kFileHeaderSize + kV4HeaderSize;
        if (pixelOffset + imageBytes > UINT32_MAX)
            throw CodecError("the image is too large for a bitmap file");
        uint8_t header[kFileHeaderSize + kV4HeaderSize] = {'B', 'M'};
        PutLe32(header + 2, uint32_t(pixelOffset + imageBytes));
        PutLe32(header + 10, uint32_t(pixelOffset));
        uint8_t* info = header + kFileHeaderSize;
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(image.GetDIB());
        PutLe32(info, kV4HeaderSize);
        PutLe32(info + 4, width);
        PutLe32(info + 8, height);
        PutLe16(info + 12, 1);
        PutLe16(info + 14, 32);
        PutLe32(info + 16, BiBitfields);
        PutLe32(info + 20, uint32_t(imageBytes));
        PutLe32(info + 24, uint32_t(dib->biXPelsPerMeter));
        PutLe32(info + 28, uint32_t(dib->biYPelsPerMeter));
        // Pixels are little-endian, so these masks mean the byte order blue, green, red, alpha,
        // which the loop below writes; the two must change together. On reading they count as
        // declared, so even an all-zero alpha plane comes back.
        PutLe32(info + 40, 0x00FF0000);
        PutLe32(info + 44, 0x0000FF00);
        PutLe32(info + 48, 0x000000FF);
        PutLe32(info + 52, 0xFF000000);
        PutLe32(info + 56, 0x73524742); // colour space "sRGB"
        WriteOrThrow(sink, header, sizeof(header));
        // Four bytes per pixel make each row's length a multiple of four, so no padding is needed.
        // Rows go out in store order, bottom first, as the positive height says.
        std::vector<uint8_t> row(size_t(width) * 4);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* bgr = image.GetBits(y);
            const uint8_t* alpha = image.AlphaGetPointer(0, int32_t(y));
            for (uint32_t x = 0; x < width; ++x) {
                row[4 * x] = bgr[3 * x];
                row[4 * x + 1] = bgr[3 * x + 1];
                row[4 * x + 2] = bgr[3 * x + 2];
                row[4 * x + 3] = alpha[x];
            }
            WriteOrThrow(sink, row.data(), row.size());
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeBmpCodec() { return std::make_unique<BmpCodec>(); }

} // namespace KyImaging
