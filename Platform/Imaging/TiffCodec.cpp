// TIFF through libtiff. Reading: grey, palette and colour strips of 1 to 8
// bits go straight to the store; everything else libtiff can render (tiles,
// 16-bit samples, YCbCr, CMYK, orientations, alpha) through its RGBA reader.
// Each page is a frame. Writing: 1, 4 and 8-bit grey or palette pictures and
// colour with an optional alpha sample, LZW-compressed unless the codec option
// names another scheme.

#include "Platform/Imaging/Codec.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Moves pictures between libtiff and the image store, with the callbacks below standing in for
// file access. Decoding opens one handle over the source. For each page it selects the directory,
// reads the tags, checks the sizes and then tries the direct strip path before the rendered one.
// Encoding builds the file in memory and passes it to the caller's sink once the handle has closed
// without an error. A TiffState is both the callbacks' client handle and the place where the first
// error is kept, so it must outlive the TIFF handle that points to it.
struct TiffState
{
    // Set for decoding only, as sink is for encoding only; the callbacks use their pointer without
    // a check.
    ByteSource* source = nullptr;
    MemorySink* sink = nullptr;
    std::string error;
};

// Keeps the first message only, since later ones are often consequences of it. Returning 1 tells
// libtiff that the error is dealt with, so its global handler is not called.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* state = static_cast<TiffState*>(user);
    char text[512];
    // A longer message is cut to 511 characters and the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    if (state->error.empty())
        state->error = std::string("TIFF: ") + (module ? std::string(module) + ": " : "") + text;
    return 1;
}

// Drops warnings; the 1 also keeps libtiff's global handler from printing them.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A count smaller than size passes through unchanged, and libtiff takes it as a short read.
tmsize_t SourceRead(thandle_t handle, void* data, tmsize_t size)
{
    auto* state = static_cast<TiffState*>(handle);
    return size <= 0 ? 0 : tmsize_t(state->source->Read(data, size_t(size)));
}

tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return -1; }

// Where a seek of libtiff's lands, from the stream's position and size.
uint64_t SeekTarget(toff_t offset, int whence, uint64_t position, uint64_t size)
{
    // Offsets are unsigned, so a backward seek arrives as a wrapped value and the sum wraps back:
    // position 100 with an offset of 2^64 - 10 gives 90.
    if (whence == SEEK_CUR)
        return position + offset;
    if (whence == SEEK_END)
        return size + offset;
    return offset;
}

// Returns the requested target even when it lies past the end, so libtiff meets the problem at its
// next read and not here.
toff_t SourceSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* state = static_cast<TiffState*>(handle);
    const uint64_t target = SeekTarget(offset, whence, state->source->Tell(), state->source->Size());
    // A seek past the end leaves the position at the end; the next read is short.
    if (!state->source->Seek(target))
        state->source->Seek(state->source->Size());
    return target;
}

// The source and the sink belong to the caller, so closing the TIFF handle leaves them open.
int Close(thandle_t) { return 0; }
toff_t SourceSize(thandle_t handle) { return static_cast<TiffState*>(handle)->source->Size(); }

// libtiff reads a mapped file in place (and reads some tiled files only so).
int SourceMap(thandle_t handle, void** base, toff_t* size)
{
    auto* state = static_cast<TiffState*>(handle);
    // Without a mapping the 0 returned makes libtiff fall back to SourceRead and SourceSeek.
    const uint8_t* data = state->source->Map();
    if (!data)
        return 0;
    *base = const_cast<uint8_t*>(data);
    *size = state->source->Size();
    return 1;
}

int NoMap(thandle_t, void**, toff_t*) { return 0; }
// The mapping belongs to the source, so there is nothing to release here.
void NoUnmap(thandle_t, void*, toff_t) {}

// The encoder writes into memory, where libtiff may seek and read back.
tmsize_t SinkRead(thandle_t handle, void* data, tmsize_t size)
{
    auto* state = static_cast<TiffState*>(handle);
    const uint64_t position = state->sink->Tell();
    if (size <= 0 || position >= state->sink->Size())
        return 0;
    // Cuts the request to what is there: 20 bytes asked for at position 90 of 100 give 10.
    const size_t count = std::min<size_t>(size_t(size), state->sink->Size() - position);
    std::memcpy(data, state->sink->Data() + position, count);
    // The copy bypasses the sink's own position, so it has to be moved by hand.
    state->sink->Seek(position + count);
    return tmsize_t(count);
}

tmsize_t SinkWrite(thandle_t handle, void* data, tmsize_t size)
{
    auto* state = static_cast<TiffState*>(handle);
    // Reports all or nothing: a failed write gives -1, never a partial count.
    return size >= 0 && state->sink->Write(data, size_t(size)) ? size : -1;
}

toff_t SinkSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* state = static_cast<TiffState*>(handle);
    const uint64_t target = SeekTarget(offset, whence, state->sink->Tell(), state->sink->Size());
    // Unlike SourceSeek, this reports a refused position, because a later write would otherwise
    // land in the wrong place.
    return state->sink->Seek(target) ? target : toff_t(-1);
}

toff_t SinkSize(thandle_t handle) { return static_cast<TiffState*>(handle)->sink->Size(); }

// TIFFClose may still write through the callbacks and returns no result, so an error at that point
// shows up only in TiffState::error.
struct TiffCloser
{
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree
{
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Opens the handle for either direction, or throws with libtiff's own reason if it gave one. The
// options are needed only during the open call and are freed on return.
TiffHandle Open(TiffState& state, bool write)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw CodecError("TIFF: not enough memory");
    // The handlers belong to this handle alone, so pictures handled at the same time do not mix
    // their messages.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &state);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &state);
    // Caps each single allocation inside libtiff, so a damaged tag cannot ask for more than the
    // largest image allowed.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxImageBytes));
    // The name "image" is only a label, as all access goes through the callbacks.
    TIFF* tif = write ? TIFFClientOpenExt("image", "w", &state, SinkRead, SinkWrite, SinkSeek, Close, SinkSize,
                                          NoMap, NoUnmap, options.get())
                      : TIFFClientOpenExt("image", "r", &state, SourceRead, SourceWrite, SourceSeek, Close,
                                          SourceSize, SourceMap, NoUnmap, options.get());
    if (!tif)
        throw CodecError(state.error.empty() ? "TIFF: the file cannot be read" : state.error);
    return TiffHandle(tif);
}

// The stored message already carries the "TIFF: " prefix from OnError; only the fallback needs it
// added.
[[noreturn]] void Throw(const TiffState& state, const char* fallback)
{
    throw CodecError(state.error.empty() ? std::string("TIFF: ") + fallback : state.error);
}

// The most a compression scheme can expand its data.
uint64_t MaxExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    // A PackBits run turns two bytes into at most 128, a factor of 64, which is well inside this
    // limit.
    case COMPRESSION_PACKBITS: return 130;
    // Deflate itself cannot exceed about 1032 to 1.
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1500;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return 4096;
    default: return uint64_t(1) << 16; // fax codes, LZMA, ZSTD and the rest
    }
}

// The tags of one page that decide how it is read. ReadLayout fills it anew for each page.
struct Layout
{
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0;
    // Points into libtiff's directory data, so it is valid only while the same page stays
    // selected.
    uint16_t* extra = nullptr;
    bool tiled = false;
};

Layout ReadLayout(TIFF* tif, const TiffState& state)
{
    Layout l;
    // The size has no default to fall back on, so a page without it is refused.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        Throw(state, "the image size is missing");
    // For a missing tag the Defaulted calls supply the value the TIFF standard prescribes, such as
    // one bit and one sample.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extra);
    // This tag has no default, so the sample count decides: three or more are taken as RGB, fewer
    // as grey with 0 as white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    l.tiled = TIFFIsTiled(tif) != 0;
    return l;
}

// Whether the first extra sample is an alpha, associated or not.
bool HasAlphaSample(const Layout& l)
{
    return l.extraCount > 0 && (l.extra[0] == EXTRASAMPLE_ASSOCALPHA || l.extra[0] == EXTRASAMPLE_UNASSALPHA);
}

// Writes the resolution straight into the DIB header, so the picture must already have been
// created. With missing or unusable values the header stays as it was.
void SetResolution(TIFF* tif, Image& image)
{
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // An inch is 0.0254 m, so 300 per inch becomes 11811 per metre. A file without an absolute
    // unit gives 0 and is skipped below.
    const double perMeter = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 10000.0 / 254.0 : 0.0;
    // Written as !(x > 0) so that NaN is refused too; the upper bound keeps the conversion to
    // int32_t in range.
    if (perMeter <= 0 || !(x > 0) || !(y > 0) || x * perMeter > 1e9 || y * perMeter > 1e9)
        return;
    auto* header = static_cast<BITMAPINFOHEADER*>(image.GetDIB());
    header->biXPelsPerMeter = int32_t(x * perMeter + 0.5);
    header->biYPelsPerMeter = int32_t(y * perMeter + 0.5);
}

// Grey, palette and 8-bit colour strips in the layout of the store.
bool ReadDirect(TIFF* tif, const Layout& l, const TiffState& state, Image& image)
{
    // Returning false before the picture is created hands the page to ReadRendered untouched.
    if (l.tiled || l.planar != PLANARCONFIG_CONTIG || l.orientation != ORIENTATION_TOPLEFT)
        return false;
    const bool gray = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool palette = l.photometric == PHOTOMETRIC_PALETTE;
    const bool rgb = l.photometric == PHOTOMETRIC_RGB && l.bps == 8 && (l.spp == 3 || l.spp == 4);
    if (!((gray || palette) && l.spp == 1 && (l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8)) && !rgb)
        return false;
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    // The three arrays remain libtiff's property and hold one entry for each index.
    if (palette && !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        Throw(state, "the palette is missing");

    // Two-bit samples are widened to four bits; the other depths keep their own.
    const uint32_t bpp = rgb ? 24 : l.bps == 2 ? 4 : l.bps;
    CreateOrThrow(image, l.width, l.height, bpp, FormatTif);
    if (gray || palette) {
        // Counted from the file's depth, not the store's: a 2-bit page fills entries 0 to 3 of its
        // 4-bit palette.
        const uint32_t levels = 1u << l.bps;
        // Some writers store 8-bit palette values; a map without any value above
        // 255 is taken as such.
        bool eightBit = true;
        if (palette)
            for (uint32_t i = 0; i < levels; ++i)
                eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        RGBQUAD* pal = image.GetPalette();
        for (uint32_t i = 0; i < levels; ++i) {
            if (palette) {
                auto v = [eightBit](uint16_t c) { return uint8_t(eightBit ? c : c >> 8); };
                pal[i] = RGBQUAD{v(blue[i]), v(green[i]), v(red[i]), 0};
            } else {
                // Spreads the levels evenly over 0 to 255: two bits give 0, 85, 170 and 255.
                uint8_t v = uint8_t(255 * i / (levels - 1));
                // Inverting the palette instead of the pixels lets the rows be stored unchanged.
                if (l.photometric == PHOTOMETRIC_MINISWHITE)
                    v = uint8_t(255 - v);
                pal[i] = RGBQUAD{v, v, v, 0};
            }
        }
    }
    // A fourth sample that is not declared as alpha is skipped, and the picture stays opaque.
    const bool alpha = rgb && l.spp == 4 && HasAlphaSample(l);
    if (alpha && !image.AlphaCreate())
        throw CodecError("not enough memory for the alpha plane");
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0)
        Throw(state, "the scan line size is invalid");
    std::vector<uint8_t> line(size_t(lineBytes) + 4);
    for (uint32_t y = 0; y < l.height; ++y) {
        // Looked at on every row so that a cancel request need not wait for the whole picture.
        CheckEscape(image);
        // The store keeps its bottom row first: of 10 rows, file row 0 goes to stored row 9.
        const uint32_t stored = l.height - 1 - y;
        uint8_t* out = image.GetBits(stored);
        // Grey and palette lines of 1, 4 or 8 bits are rows of the store.
        const bool inPlace = !rgb && l.bps != 2 && size_t(lineBytes) <= image.GetEffWidth();
        // Rows are asked for in ascending order because compressed strips can only be decoded
        // forwards.
        if (TIFFReadScanline(tif, inPlace ? out : line.data(), y, 0) < 0)
            Throw(state, "a scan line cannot be read");
        if (inPlace) {
            continue;
        } else if (l.bps == 2) {
            // Four samples share a byte, the first in the highest bits: x = 5 is in byte 1,
            // shifted right by 4.
            for (uint32_t x = 0; x < l.width; ++x)
                SetIndexAt(out, x, 4, uint8_t((line[x >> 2] >> (6 - 2 * (x & 3))) & 3));
        } else {
            uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            for (uint32_t x = 0; x < l.width; ++x) {
                const uint8_t* p = &line[size_t(x) * l.spp];
                // The file has red first, the store blue first.
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
                if (a) {
                    a[x] = p[3];
                    // Associated colour was multiplied by alpha and is divided back: 64 at alpha
                    // 128 becomes 127. Alpha 0 has no colour to recover and 255 needs no change;
                    // the minimum catches colours larger than their alpha.
                    if (l.extra[0] == EXTRASAMPLE_ASSOCALPHA && p[3] > 0 && p[3] < 255)
                        for (int k = 0; k < 3; ++k)
                            out[3 * x + k] = uint8_t(std::min(255, out[3 * x + k] * 255 / p[3]));
                }
            }
        }
    }
    return true;
}

// Whatever libtiff can render, as 8-bit RGBA, rows from the bottom.
void ReadRendered(TIFF* tif, const Layout& l, const TiffState& state, Image& image)
{
    char message[1024] = "";
    // Asks first whether libtiff can render this kind of page, which also yields a readable reason
    // for refusing it.
    if (!TIFFRGBAImageOK(tif, message))
        throw CodecError(std::string("TIFF: ") + message);
    // The raster takes four bytes a pixel, more than the 24 bits ReadPage checked, so the size is
    // checked again before it is allocated.
    CheckDimensions(l.width, l.height, 32);
    std::vector<uint32_t> raster(size_t(l.width) * l.height);
    // Asking for a bottom-left origin makes raster row 0 the bottom row, so no flip is needed
    // below. The final 1 stops at the first error instead of returning a partly drawn picture.
    if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, raster.data(), ORIENTATION_BOTLEFT, 1))
        Throw(state, "the image cannot be read");
    CreateOrThrow(image, l.width, l.height, 24, FormatTif);
    const bool alpha = HasAlphaSample(l);
    if (alpha && !image.AlphaCreate())
        throw CodecError("not enough memory for the alpha plane");
    for (uint32_t y = 0; y < l.height; ++y) {
        uint8_t* out = image.GetBits(y);
        uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(y)) : nullptr;
        const uint32_t* in = &raster[size_t(y) * l.width];
        for (uint32_t x = 0; x < l.width; ++x) {
            uint32_t b = TIFFGetB(in[x]), g = TIFFGetG(in[x]), r = TIFFGetR(in[x]);
            if (a) {
                // libtiff's raster has the colour multiplied by alpha.
                const uint32_t level = TIFFGetA(in[x]);
                a[x] = uint8_t(level);
                // Excludes 0, which would divide by zero, and 255, where the division changes
                // nothing.
                if (level > 0 && level < 255) {
                    const auto divide = [level](uint32_t c) {
                        // Adding half of level rounds to nearest: 64 at level 128 becomes 128.
                        return std::min<uint32_t>(255, (c * 255 + level / 2) / level);
                    };
                    b = divide(b);
                    g = divide(g);
                    r = divide(r);
                }
            }
            out[3 * x] = uint8_t(b);
            out[3 * x + 1] = uint8_t(g);
            out[3 * x + 2] = uint8_t(r);
        }
    }
}

// Settles the scheme before any output is started, so an unsuitable option fails early. An option
// of 0 means LZW.
uint16_t CompressionFor(const Image& image)
{
    const uint32_t option = image.GetCodecOption(FormatTif);
    const uint16_t requested = option ? uint16_t(option) : COMPRESSION_LZW;
    // Which schemes exist depends on how the libtiff in use was built.
    if (!TIFFIsCODECConfigured(requested))
        throw CodecError("TIFF: the compression scheme is not available");
    const bool bilevel = image.GetBpp() == 1;
    const bool fax = requested == COMPRESSION_CCITTRLE || requested == COMPRESSION_CCITTFAX3 ||
                     requested == COMPRESSION_CCITTFAX4 || requested == COMPRESSION_CCITTRLEW;
    if (fax && !bilevel)
        throw CodecError("TIFF: fax compression takes 1-bit pictures only");
    // JPEG is lossy, and a slightly changed palette index would be an entirely different colour.
    if (requested == COMPRESSION_JPEG && image.GetBpp() != 24 && !image.IsGrayScale())
        throw CodecError("TIFF: JPEG compression takes grey or colour pictures only");
    return requested;
}

class TiffCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatTif; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        // The first two bytes give the byte order, II for little and MM for big endian, and the
        // number after them is read in that order: 42 is classic TIFF, 43 is BigTIFF.
        return size >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                              (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
    }

    void Decode(ByteSource& source, Image& image) override
    {
        // Declared before the handle so that it is destroyed after it.
        TiffState state;
        state.source = &source;
        TiffHandle tif = Open(state, false);
        const int32_t pages = int32_t(TIFFNumberOfDirectories(tif.get()));
        const int32_t wanted = image.GetFrame();
        if (wanted >= pages)
            Throw(state, "the page does not exist");
        ReadPage(tif.get(), state, source, wanted, image);
        image.SetNumFrames(pages);
        // Pages may be asked for in any order on the one handle, since ReadPage selects its
        // directory each time.
        FrameCollector(image, FormatTif).ReadAll(image, pages, [&](int32_t page, Image& frame) {
            ReadPage(tif.get(), state, source, page, frame);
        });
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        MemorySink memory;
        TiffState state;
        state.sink = &memory;
        const uint16_t compression = CompressionFor(image);
        {
            // The inner scope closes the handle before the memory is read, because closing can
            // still write to it.
            TiffHandle tif = Open(state, true);
            WritePage(tif.get(), state, image, compression);
            // Flushing here gives a result that can be checked, which TIFFClose does not.
            if (!TIFFFlush(tif.get()))
                Throw(state, "the file could not be written");
        }
        // Catches errors libtiff reported without a failing return value, including those raised
        // while closing.
        if (!state.error.empty())
            throw CodecError(state.error);
        WriteOrThrow(sink, memory.Data(), memory.Size());
    }

private:
    static void ReadPage(TIFF* tif, const TiffState& state, ByteSource& source, int32_t page, Image& image)
    {
        // Must come before any tag is read; it also ends the life of the previous page's
        // Layout::extra.
        if (!TIFFSetDirectory(tif, tdir_t(page)))
            Throw(state, "the page does not exist");
        const Layout l = ReadLayout(tif, state);
        // Both checks come before any pixel memory is taken, since the tags can claim any size.
        CheckDimensions(l.width, l.height, 24);
        const uint64_t bits = std::max<uint64_t>(1, uint64_t(l.bps) * l.spp);
        // Works with the decoded size in bytes: 1000 by 1000 pixels of three 8-bit samples are
        // 3,000,000, to be weighed against the file's length and the scheme's factor.
        CheckExpansion(uint64_t(l.width) * l.height * bits / 8, source.Size(), MaxExpansion(l.compression));
        if (!ReadDirect(tif, l, state, image))
            ReadRendered(tif, l, state, image);
        SetResolution(tif, image);
    }

    // Picks the simplest form that keeps the colours, sets the tags and then writes the rows. The
    // tags have to be complete before the first row, because libtiff fixes the layout at that
    // point.
    static void WritePage(TIFF* tif, const TiffState& state, Image& image, uint16_t compression)
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const uint32_t bpp = image.GetBpp();
        const RGBQUAD* pal = image.GetPalette();
        const bool alpha = image.AlphaIsValid();
        // The picture's form in the file.
        enum class Form { Gray, Inverted, Palette, Rgb } form = Form::Rgb;
        // A picture with alpha is written as colour even at 8 bits or fewer, its palette resolved
        // row by row.
        if (!alpha && bpp <= 8) {
            const uint32_t levels = 1u << bpp;
            bool ramp = true, inverted = true;
            for (uint32_t i = 0; i < levels; ++i) {
                // The same ramp ReadDirect builds, so a grey picture comes back with an identical
                // palette.
                const uint8_t v = uint8_t(255 * i / (levels - 1));
                ramp = ramp && pal[i].rgbRed == v && pal[i].rgbGreen == v && pal[i].rgbBlue == v;
                inverted = inverted && pal[i].rgbRed == 255 - v && pal[i].rgbGreen == 255 - v && pal[i].rgbBlue == 255 - v;
            }
            // An exact ramp needs no colour map. A reversed one is recognised at 1 bit only; at
            // other depths it is written with its palette.
            form = ramp ? Form::Gray : (inverted && bpp == 1) ? Form::Inverted : Form::Palette;
        }
        const uint16_t samples = form == Form::Rgb ? (alpha ? 4 : 3) : 1;
        const uint16_t bits = form == Form::Rgb ? 8 : uint16_t(bpp);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        // The quality setting exists only once the JPEG scheme has been selected, so it follows
        // the compression tag.
        if (compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(image.GetJpegQuality()));
        switch (form) {
        case Form::Gray: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
        case Form::Inverted: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); break;
        case Form::Palette: {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            // The map holds all reds, then all greens, then all blues.
            std::vector<uint16_t> map(3 * size_t(1u << bpp));
            const size_t n = size_t(1u << bpp);
            for (size_t i = 0; i < n; ++i) {
                // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes
                // 32896, which ReadDirect's shift by 8 turns back into 128.
                map[i] = uint16_t(pal[i].rgbRed * 257);
                map[n + i] = uint16_t(pal[i].rgbGreen * 257);
                map[2 * n + i] = uint16_t(pal[i].rgbBlue * 257);
            }
            // libtiff copies the three arrays, so the map may go out of scope here.
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
            break;
        }
        case Form::Rgb:
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            if (alpha) {
                // The colours are written without being multiplied by alpha, and the tag has to
                // say so.
                const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
                TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
            }
            break;
        }
        // The default is worked out from the row size, so it comes after the width, depth and
        // sample tags.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.GetXDPI()));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.GetYDPI()));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

        std::vector<uint8_t> line(size_t(width) * 4 + 4);
        std::vector<uint8_t> bgr(bpp <= 8 ? size_t(width) * 3 : 0);
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t stored = height - 1 - y;
            // Grey and palette rows are written straight from the store; only colour rows go
            // through the line buffer.
            void* data = image.GetBits(stored);
            if (form == Form::Rgb) {
                const uint8_t* in = image.GetBits(stored);
                // Reached for palette pictures with alpha, whose indices must become colours
                // first.
                if (bpp <= 8) {
                    ExpandRowToBgr(image, stored, bgr.data());
                    in = bgr.data();
                }
                const uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
                for (uint32_t x = 0; x < width; ++x) {
                    // Pixels are three or four bytes apart, depending on whether alpha follows.
                    uint8_t* p = &line[size_t(x) * samples];
                    p[0] = in[3 * x + 2];
                    p[1] = in[3 * x + 1];
                    p[2] = in[3 * x];
                    if (a)
                        p[3] = a[x];
                }
                data = line.data();
            }
            if (TIFFWriteScanline(tif, data, y, 0) < 0)
                Throw(state, "a scan line could not be written");
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeTiffCodec() { return std::make_unique<TiffCodec>(); }

} // namespace KyImaging
