// PNG through libpng: every colour type and depth on reading (16-bit samples
// are reduced to 8, two-bit pictures kept at four bits), palette, grey and
// colour pictures with their transparency and alpha on writing.
//
// libpng reports errors by longjmp. The functions that call it keep no object
// with a destructor between setjmp and the calls; scratch memory lives in a
// state object made before setjmp.

#include "Platform/Imaging/Codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Deflate expands its input at most about 1032 times.
constexpr uint64_t kDeflateMaxExpansion = 1032;
// Upper limit for the memory libpng may take for one chunk, here 64 MiB.
constexpr png_alloc_size_t kMaxChunkBytes = 64 * 1024 * 1024;

// Shared by the codec and the libpng callbacks, which get it back as error or io pointer. Decode
// and Encode create it before setjmp, so its vectors outlive a longjmp and are freed when the
// CodecError unwinds.
struct PngState
{
    ByteSource* source = nullptr;
    ByteSink* sink = nullptr;
    // Set by setjmp in Decode or Encode, and valid only while that call is still running.
    jmp_buf jump;
    // Text of the CodecError; OnError replaces it with libpng's message.
    char error[256] = "the PNG file is invalid";
    std::vector<uint8_t> scratch;
    // Row pointers for png_read_image, top row first. They point into the image or into scratch
    // and own nothing.
    std::vector<png_bytep> rows;
};

// libpng requires that an error handler does not return, hence the jump. The message is copied
// first, because the codec destroys the png structure before it throws. Longer messages are cut to
// fit.
void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof(state->error), "PNG: %s", message);
    longjmp(state->jump, 1);
}

// Warnings do not stop the work. Passing this handler keeps libpng from printing them to stderr.
void OnWarning(png_structp, png_const_charp) {}

// libpng expects exactly length bytes, so a short read is an error. png_error ends in OnError and
// does not come back here.
void OnRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->source->Read(data, length) != length)
        png_error(png, "the file is truncated");
}

void OnWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (!state->sink->Write(data, length))
        png_error(png, "the file could not be written");
}

// Has nothing to do, but must be given: with a null pointer libpng may fall back to its stdio
// flush and treat the io pointer as a FILE.
void OnFlush(png_structp) {}

// How the rows libpng delivers or takes relate to the rows of the image. Direct needs no copy; the
// others go through the scratch memory.
enum class Layout {
    Direct,    // libpng's rows are the store's rows
    TwoBit,    // unpacked to a byte per pixel, stored at four bits
    GrayAlpha, // grey and alpha bytes
    Rgba       // blue, green, red, alpha bytes
};

// Chosen from the file's colour type and depth; bpp is the depth of the created image, not of the
// file.
struct Plan
{
    Layout layout = Layout::Direct;
    uint32_t bpp = 8;
};

// Everything from the header to the last row; may longjmp through OnError.
void ReadPicture(png_structp png, png_infop info, PngState& state, Image& image)
{
    png_set_read_fn(png, &state, OnRead);
    // Lifts libpng's own limits on width and height to the largest the format allows, which leaves
    // the decision to CheckDimensions.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    const int channels = png_get_channels(png, info);
    // Runs before the multiplication below and before any picture memory is requested. 24 bits is
    // the deepest store any plan uses.
    CheckDimensions(width, height, 24);
    // Raw size in bytes: 100 by 100 pixels with 4 channels of 8 bits make 40000. Channels and
    // depth are those of the file, before any conversion is set.
    CheckExpansion(uint64_t(width) * height * channels * uint64_t(depth) / 8, state.source->Size(),
                   kDeflateMaxExpansion);

    Plan plan;
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    // Palette pictures get one alpha per entry through transAlpha; grey and RGB pictures get one
    // key colour through transColor.
    const bool hasTrns = png_get_tRNS(png, info, &transAlpha, &transCount, &transColor) != 0;
    // Keeps the high byte of each sample, 0x12FF becoming 0x12. The key colours below are shifted
    // by 8 to match.
    if (depth == 16)
        png_set_strip_16(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY:
        if (depth == 2) {
            // Spreads four pixels to a byte into four bytes with values 0 to 3, without scaling
            // them, so they still serve as palette indices.
            png_set_packing(png);
            plan = Plan{Layout::TwoBit, 4};
        } else {
            plan = Plan{Layout::Direct, uint32_t(depth == 16 ? 8 : depth)};
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: plan = Plan{Layout::GrayAlpha, 8}; break;
    case PNG_COLOR_TYPE_RGB:
        // The store keeps blue first, the file red first.
        png_set_bgr(png);
        plan = Plan{Layout::Direct, 24};
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        plan = Plan{Layout::Rgba, 24};
        break;
    default: png_error(png, "unknown colour type");
    }
    // Returns the number of passes, 1 without interlacing and 7 with it. It must be called before
    // the update below.
    const int passes = png_set_interlace_handling(png);
    // Makes the conversions above take effect. Later calls then report the converted row format,
    // which is why rowBytes is fetched only further down.
    png_read_update_info(png, info);

    CreateOrThrow(image, width, height, plan.bpp, FormatPng);
    RGBQUAD* pal = image.GetPalette();
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colors = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &colors, &count))
            png_error(png, "the palette is missing");
        // The file may list more colours than the image's palette holds; the surplus is ignored.
        const int usable = std::min<int>(count, int(image.GetNumColors()));
        for (int i = 0; i < usable; ++i)
            pal[i] = RGBQUAD{colors[i].blue, colors[i].green, colors[i].red, 0};
        if (hasTrns && transAlpha) {
            // Looks for the simple case of one clear entry that ends the list while the rest are
            // opaque. Alphas 255, 255, 0 give transparent = 2 and a count of 3, so index 2 is set.
            // With 0, 128 or 0, 0 the second entry counts as partial, and the whole list goes into
            // the palette.
            int transparent = -1, partial = 0;
            for (int i = 0; i < std::min(transCount, usable); ++i) {
                if (transAlpha[i] == 0 && transparent < 0)
                    transparent = i;
                else if (transAlpha[i] != 255)
                    ++partial;
            }
            if (partial == 0 && transparent >= 0 && transCount == transparent + 1) {
                image.SetTransIndex(transparent);
            } else {
                // Entries beyond the end of the list are opaque by the PNG rules.
                for (int i = 0; i < usable; ++i)
                    pal[i].rgbReserved = i < transCount ? transAlpha[i] : 255;
                image.AlphaPaletteEnable(true);
            }
        }
    } else if (plan.bpp <= 8) {
        // Grey levels spread over 0 to 255 (at two bits: the first four entries).
        const int levels = 1 << (depth == 16 ? 8 : depth);
        for (int i = 0; i < levels; ++i) {
            // At two bits there are 4 levels and the entries become 0, 85, 170 and 255; at four
            // bits they rise in steps of 17.
            const auto v = static_cast<uint8_t>(255 * i / (levels - 1));
            pal[i] = RGBQUAD{v, v, v, 0};
        }
        if (hasTrns && transColor && colorType == PNG_COLOR_TYPE_GRAY) {
            const int gray = depth == 16 ? transColor->gray >> 8 : transColor->gray;
            // The chunk stores a 16-bit number whatever the depth, so it may lie outside the
            // levels; such a key is ignored.
            if (gray < levels)
                image.SetTransIndex(gray);
        }
    } else if (hasTrns && transColor && colorType == PNG_COLOR_TYPE_RGB) {
        auto v = [depth](png_uint_16 c) { return static_cast<uint8_t>(depth == 16 ? c >> 8 : c); };
        image.SetTransColor(RGBQUAD{v(transColor->blue), v(transColor->green), v(transColor->red), 0});
        // A colour picture has no index to name. The value 0 marks the key colour as present, and
        // WritePicture tests for it in the same way.
        image.SetTransIndex(0);
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // The image header counts pixels per metre in signed 32-bit fields. Values in the unknown unit
    // give only a pixel shape and are skipped.
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0 &&
        resX < 0x7FFFFFFF && resY < 0x7FFFFFFF) {
        auto* header = static_cast<BITMAPINFOHEADER*>(image.GetDIB());
        header->biXPelsPerMeter = int32_t(resX);
        header->biYPelsPerMeter = int32_t(resY);
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    // libpng writes straight into the image, the pointers turning the picture upside down.
    // png_read_image runs through the passes itself.
    if (plan.layout == Layout::Direct) {
        state.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            state.rows[y] = image.GetBits(height - 1 - y);
        png_read_image(png, state.rows.data());
    } else {
        // Interlaced passes return to the same rows, so the whole picture must be held before it
        // is unpacked. For 100 RGBA pixels a row takes 400 bytes; without interlacing one such row
        // is enough.
        const bool whole = passes > 1;
        state.scratch.resize(rowBytes * (whole ? height : 1));
        if (plan.layout != Layout::TwoBit && !image.AlphaCreate())
            png_error(png, "not enough memory for the alpha plane");
        if (whole) {
            state.rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y)
                state.rows[y] = state.scratch.data() + rowBytes * y;
            png_read_image(png, state.rows.data());
        }
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = whole ? state.rows[y] : state.scratch.data();
            if (!whole)
                png_read_row(png, row, nullptr);
            const uint32_t stored = height - 1 - y;
            uint8_t* out = image.GetBits(stored);
            // Used only by the two layouts for which an alpha plane was made above.
            uint8_t* alpha = image.AlphaGetPointer(0, int32_t(stored));
            for (png_uint_32 x = 0; x < width; ++x) {
                switch (plan.layout) {
                case Layout::TwoBit: SetIndexAt(out, x, 4, row[x]); break;
                case Layout::GrayAlpha:
                    out[x] = row[2 * x];
                    alpha[x] = row[2 * x + 1];
                    break;
                case Layout::Rgba:
                    // png_set_bgr has already put blue first and left alpha as the fourth byte.
                    std::memcpy(out + 3 * x, row + 4 * x, 3);
                    alpha[x] = row[4 * x + 3];
                    break;
                case Layout::Direct: break;
                }
            }
        }
    }
    // Reads on to the end chunk, so an error there still makes Decode fail although the pixels are
    // complete.
    png_read_end(png, nullptr);
}

void WritePicture(png_structp png, png_infop info, PngState& state, Image& image)
{
    png_set_write_fn(png, &state, OnWrite, OnFlush);
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    const uint32_t bpp = image.GetBpp();
    const bool alphaPlane = image.AlphaIsValid();
    // An alpha plane decides first: even a grey or palette picture is then written as RGBA.
    const bool gray = image.IsGrayScale() && !alphaPlane;
    int colorType;
    int depth = 8;
    Layout layout = Layout::Direct;
    if (alphaPlane) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        layout = Layout::Rgba;
    } else if (gray) {
        colorType = PNG_COLOR_TYPE_GRAY;
    } else if (bpp <= 8) {
        colorType = PNG_COLOR_TYPE_PALETTE;
        depth = int(bpp);
    } else {
        colorType = PNG_COLOR_TYPE_RGB;
    }
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Plain arrays, so a longjmp out of this function skips no destructor.
    png_color palette[256];
    png_byte alphas[256];
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        const RGBQUAD* pal = image.GetPalette();
        const int count = int(image.GetNumColors());
        for (int i = 0; i < count; ++i)
            palette[i] = png_color{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
        png_set_PLTE(png, info, palette, count);
        if (image.AlphaPaletteIsEnabled() && image.AlphaPaletteIsValid()) {
            for (int i = 0; i < count; ++i)
                alphas[i] = pal[i].rgbReserved;
            png_set_tRNS(png, info, alphas, count, nullptr);
        } else if (image.GetTransIndex() >= 0 && image.GetTransIndex() < count) {
            const int index = image.GetTransIndex();
            // The list can stop at the clear entry: index 2 gives 255, 255, 0. ReadPicture turns
            // this pattern back into a transparent index.
            for (int i = 0; i <= index; ++i)
                alphas[i] = i == index ? 0 : 255;
            png_set_tRNS(png, info, alphas, index + 1, nullptr);
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY && image.GetTransIndex() >= 0) {
        png_color_16 trans{};
        trans.gray = png_uint_16(image.GetTransIndex() & 255);
        png_set_tRNS(png, info, nullptr, 0, &trans);
    } else if (colorType == PNG_COLOR_TYPE_RGB && image.GetTransIndex() >= 0) {
        const RGBQUAD c = image.GetTransColor();
        png_color_16 trans{};
        trans.red = c.rgbRed;
        trans.green = c.rgbGreen;
        trans.blue = c.rgbBlue;
        png_set_tRNS(png, info, nullptr, 0, &trans);
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(image.GetDIB());
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0)
        png_set_pHYs(png, info, png_uint_32(header->biXPelsPerMeter), png_uint_32(header->biYPelsPerMeter),
                     PNG_RESOLUTION_METER);
    // Writes the chunks that come before the pixels, so palette, transparency and resolution must
    // be set by now.
    png_write_info(png, info);
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(png);
    // An RGBA row, then for palette pictures the row expanded to colour.
    if (layout == Layout::Rgba)
        state.scratch.resize(size_t(width) * (bpp <= 8 ? 7 : 4));
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t stored = height - 1 - y;
        if (layout == Layout::Direct) {
            png_write_row(png, image.GetBits(stored));
            continue;
        }
        const uint8_t* bgr = image.GetBits(stored);
        if (bpp <= 8) {
            // For palette pictures scratch holds 7 bytes per pixel: the finished RGBA row in the
            // first 4 and the expanded colours behind it. At a width of 10 the colours start at
            // byte 40, so the two do not overlap.
            uint8_t* expanded = state.scratch.data() + size_t(width) * 4;
            ExpandRowToBgr(image, stored, expanded);
            bgr = expanded;
        }
        const uint8_t* alpha = image.AlphaGetPointer(0, int32_t(stored));
        uint8_t* out = state.scratch.data();
        for (uint32_t x = 0; x < width; ++x) {
            std::memcpy(out + 4 * x, bgr + 3 * x, 3);
            out[4 * x + 3] = alpha[x];
        }
        png_write_row(png, out);
    }
    png_write_end(png, info);
}

// Decode and Encode own their png structures and destroy them on three paths: after a libpng
// error, after a C++ exception, and at the normal end. An early exit added to either needs the
// same call.
class PngCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatPng; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 8 && png_sig_cmp(const_cast<png_bytep>(head), 0, 8) == 0;
    }

    void Decode(ByteSource& source, Image& image) override
    {
        auto state = std::make_unique<PngState>();
        state->source = &source;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
        if (!png)
            throw CodecError("PNG: not enough memory");
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw CodecError("PNG: not enough memory");
        }
        // Returns 0 at first and 1 when OnError jumps here. png and info are not changed after
        // this point, so their values still hold after the jump. The throw then starts from an
        // ordinary C++ frame, with libpng's calls already left behind.
        if (setjmp(state->jump)) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw CodecError(state->error);
        }
        // Catches C++ exceptions such as those of CreateOrThrow, which do not pass through the
        // jump.
        try {
            ReadPicture(png, info, *state, image);
        } catch (...) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw;
        }
        png_destroy_read_struct(&png, &info, nullptr);
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        auto state = std::make_unique<PngState>();
        state->sink = &sink;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), OnError, OnWarning);
        if (!png)
            throw CodecError("PNG: not enough memory");
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw CodecError("PNG: not enough memory");
        }
        // Must be set before WritePicture, since a failed write in OnWrite ends here by way of
        // OnError.
        if (setjmp(state->jump)) {
            png_destroy_write_struct(&png, &info);
            throw CodecError(state->error);
        }
        try {
            WritePicture(png, info, *state, image);
        } catch (...) {
            png_destroy_write_struct(&png, &info);
            throw;
        }
        png_destroy_write_struct(&png, &info);
    }
};

} // namespace

std::unique_ptr<Codec> MakePngCodec() { return std::make_unique<PngCodec>(); }

} // namespace KyImaging
