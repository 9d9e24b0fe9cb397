// GIF through giflib. Reading: the chosen frame (SetFrame) painted on the
// logical screen at its offset, with its transparent index; every frame is
// counted. Writing: palette pictures as they are, colour pictures reduced to
// 256 colours (255 and a transparent entry when there is an alpha plane).

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Quantizer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// LZW with 12-bit codes: a code stands for at most 4096 pixels.
constexpr uint64_t kLzwMaxExpansion = 4096;

// Ties giflib's UserData pointer to our streams: Decode fills in source and Encode fills in sink,
// and the other stays null. The object lives on the caller's stack, declared ahead of the giflib
// handle, so it is still there when the handle's closer runs.
struct GifState
{
    ByteSource* source = nullptr;
    ByteSink* sink = nullptr;
};

// A short count goes back to giflib as it is; giflib compares it with the length it asked for and
// raises its read error, which Decode later recognises as a cut file.
int OnRead(GifFileType* gif, GifByteType* data, int length)
{
    auto* state = static_cast<GifState*>(gif->UserData);
    return length <= 0 ? 0 : int(state->source->Read(data, size_t(length)));
}

// All or nothing: a failed write reports 0 bytes, which giflib treats as a write error, since it
// expects the full length back.
int OnWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* state = static_cast<GifState*>(gif->UserData);
    return length >= 0 && state->sink->Write(data, size_t(length)) ? length : 0;
}

// GifErrorString gives null for a code it does not know, and a std::string built from null is
// undefined, hence the fallback text.
std::string GifMessage(int code)
{
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : "the file is invalid");
}

// Closes the reader on each way out of Decode, including a thrown CodecError. The close error is
// dropped because the pixels are already decoded or another error is under way.
struct DecoderCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Serves the failure paths of Encode. On success the handle is released first, so that the result
// of the close can be checked there.
struct EncoderCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

// giflib allocates the colour map together with its colour array, so it has to go back through
// giflib's own function, not delete.
struct MapFree
{
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Rounds up to a depth that Image can store. A GIF map of 8 colours needs 3 bits but gets 4, so
// its picture has a palette of 16 entries.
uint32_t DepthForColors(int colors) { return colors <= 2 ? 1 : colors <= 16 ? 4 : 8; }

// The byte of a row whose every pixel is the index, at 1, 4 or 8 bits.
uint8_t FillByte(uint8_t index, uint32_t bpp)
{
    // At 4 bits the index is repeated in both halves of the byte: 5 * 0x11 = 0x55. At 1 bit eight
    // pixels share the byte, so it is all ones or all zeros.
    switch (bpp) {
    case 1: return (index & 1) ? 0xFF : 0x00;
    case 4: return uint8_t((index & 15) * 0x11);
    default: return index;
    }
}

// Skips the coded data of a frame that is not wanted.
void SkipFrame(GifFileType* gif)
{
    // DGifGetCode and DGifGetCodeNext walk the raw data blocks without unpacking LZW, which is
    // much cheaper than decoding lines. The walk must go on to the null block; stopping earlier
    // would leave giflib in the middle of the picture and the next record type would be read from
    // pixel data.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        throw CodecError(GifMessage(gif->Error));
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            throw CodecError(GifMessage(gif->Error));
    }
}

class GifCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatGif; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        // Both versions of the format pass: GIF87a and GIF89a. The size test comes first because
        // six bytes of head are read.
        return size >= 6 && std::memcmp(head, "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') && head[5] == 'a';
    }

    // Goes through the file's records once, in order. Extensions update control, a picture is
    // decoded or skipped and counted, and the loop runs on after the wanted frame because the
    // number of frames is known only at the end.
    void Decode(ByteSource& source, Image& image) override
    {
        GifState state{&source, nullptr};
        int error = 0;
        std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&state, OnRead, &error));
        if (!gif)
            throw CodecError(GifMessage(error));
        // SetFrame keeps the number from being negative, so a frame that does not exist shows up
        // only as decoded still being false after the loop.
        const int32_t wanted = image.GetFrame();
        int32_t frame = 0;
        // The values that hold for a picture without a graphics control extension: no delay, no
        // transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        GraphicsControlBlock wantedControl = control;
        bool decoded = false;
        std::vector<GifPixelType> line;
        FrameCollector frames(image, FormatGif);
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
                // A file cut after the wanted frame still holds it whole.
                if (decoded && gif->Error == D_GIF_ERR_READ_FAILED)
                    break;
                throw CodecError(GifMessage(gif->Error));
            }
            // Leaves the loop at the file's end mark; bytes after it are not looked at.
            if (record == TERMINATE_RECORD_TYPE)
                break;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                    throw CodecError(GifMessage(gif->Error));
                // block[0] is the length of the block and the data starts after it. A control
                // block has 4 bytes, so a shorter one is passed over and the defaults stay.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                    DGifExtensionToGCB(block[0], block + 1, &control);
                // Reads the extension's remaining blocks up to the null one, whatever its kind, so
                // that giflib stands at the next record.
                while (block) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                        throw CodecError(GifMessage(gif->Error));
                }
                continue;
            }
            if (record != IMAGE_DESC_RECORD_TYPE)
                continue;
            // Reads the position, size, interlace flag and local colour map into gif->Image, which
            // DecodeFrame depends on.
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                throw CodecError(GifMessage(gif->Error));
            if (frame == wanted) {
                // Kept aside because control is reset below and goes on to describe later frames,
                // while the delay and disposal of this one are put on the image after the loop.
                wantedControl = control;
                DecodeFrame(gif.get(), wantedControl, image, line);
                decoded = true;
                // The collected list gets its own copy, with pixels and alpha but no selection,
                // since image itself stays the main picture.
                if (frames.Wanted())
                    frames.Add(TimedFrame(std::make_unique<Image>(image, true, false, true), control));
            } else if (frames.Wanted()) {
                auto piece = std::make_unique<Image>();
                DecodeFrame(gif.get(), control, *piece, line);
                frames.Add(TimedFrame(std::move(piece), control));
            } else {
                SkipFrame(gif.get());
            }
            // A control block governs just the next picture. Without this reset a frame that has
            // none would inherit the delay and transparent index of the frame before it.
            control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            ++frame;
            CheckEscape(image);
        }
        // Tells an empty file from a frame number past the end: frame counts the pictures met so
        // far, so 0 means there were none.
        if (!decoded)
            throw CodecError(frame == 0 ? "GIF: the file holds no picture" : "GIF: the frame does not exist");
        // After the loop frame is the number of pictures, not an index: three pictures leave it at
        // 3.
        image.SetNumFrames(frame);
        TimedFrame(image, wantedControl);
        frames.MoveInto(image);
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        // The picture as palette indexes.
        Image quantized;
        // Points at the caller's image, or at quantized once colours were reduced. quantized is
        // declared outside the branch because it must live until the last row is written.
        const Image* indexed = &image;
        int32_t transparent = image.GetTransIndex();
        const bool alpha = image.AlphaIsValid();
        // An alpha plane forces the reduction even for a palette picture, because all 256 of its
        // entries may be in use and one has to be freed for transparency.
        if (image.GetBpp() > 8 || alpha) {
            Image colour;
            colour.Copy(image, true, false, false);
            // The quantizer is fed 24-bit pixels, so a palette picture that has alpha is raised
            // first. The work is done on a copy and the caller's image keeps its depth.
            if (colour.GetBpp() <= 8 && !colour.IncreaseBpp(24))
                throw CodecError(colour.GetLastError());
            if (!QuantizeTo8Bit(colour, quantized, alpha ? 255 : 256))
                throw CodecError("GIF: the colours cannot be reduced");
            // The old index refers to the old palette and means nothing in the new one.
            transparent = -1;
            if (alpha) {
                // Only 255 colours were asked for, which leaves entry 255 free to stand for
                // transparent pixels.
                transparent = 255;
                quantized.SetPaletteColor(255, RGBQUAD{0, 0, 0, 0});
                for (uint32_t y = 0; y < image.GetHeight(); ++y) {
                    uint8_t* row = quantized.GetBits(y);
                    // The alpha plane counts rows from the same end as GetBits, so the same y
                    // serves both and no flip is needed.
                    const uint8_t* a = image.AlphaGetPointer(0, int32_t(y));
                    // GIF knows only fully transparent or opaque, so alpha is cut in the middle:
                    // 127 becomes transparent, 128 stays opaque.
                    for (uint32_t x = 0; x < image.GetWidth(); ++x)
                        if (a[x] < 128)
                            row[x] = 255;
                }
            }
            indexed = &quantized;
        }
        const uint32_t width = indexed->GetWidth();
        const uint32_t height = indexed->GetHeight();
        // The format stores width and height as 16-bit numbers.
        if (width > 65535 || height > 65535)
            throw CodecError("GIF: the image is too large for the format");
        // giflib accepts only powers of two here. Image::Create gives palettes of 2, 16 or 256
        // entries, which satisfies that.
        const int colors = int(indexed->GetNumColors());
        std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(colors, nullptr));
        if (!map)
            throw CodecError("GIF: not enough memory");
        const RGBQUAD* pal = indexed->GetPalette();
        for (int i = 0; i < colors; ++i)
            map->Colors[i] = GifColorType{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};

        GifState state{nullptr, &sink};
        int error = 0;
        std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&state, OnWrite, &error));
        if (!gif)
            throw CodecError(GifMessage(error));
        // True selects GIF89a, the version that defines the graphics control extension written
        // below.
        EGifSetGifVersion(gif.get(), true);
        if (EGifPutScreenDesc(gif.get(), int(width), int(height), 8, 0, map.get()) == GIF_ERROR)
            throw CodecError(GifMessage(gif->Error));
        // With no transparent index, or one outside the palette, no control extension is written.
        if (transparent >= 0 && transparent < colors) {
            GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, int(image.GetFrameDelay()), transparent};
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            // Has to come directly before the picture it governs, so it is written ahead of the
            // image descriptor.
            if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR)
                throw CodecError(GifMessage(gif->Error));
        }
        // The null map makes the picture use the global map given with the screen descriptor.
        if (EGifPutImageDesc(gif.get(), 0, 0, int(width), int(height), false, nullptr) == GIF_ERROR)
            throw CodecError(GifMessage(gif->Error));
        std::vector<GifPixelType> line(width);
        const uint32_t bpp = indexed->GetBpp();
        for (uint32_t y = 0; y < height; ++y) {
            // Image stores the bottom row first and GIF wants the top row first. With height 3 the
            // stored rows are taken in the order 2, 1, 0.
            const uint8_t* row = indexed->GetBits(height - 1 - y);
            // giflib takes one byte per pixel whatever the depth, so 1-bit and 4-bit rows are
            // unpacked here.
            for (uint32_t x = 0; x < width; ++x)
                line[x] = IndexAt(row, x, bpp);
            if (EGifPutLine(gif.get(), line.data(), int(width)) == GIF_ERROR)
                throw CodecError(GifMessage(gif->Error));
        }
        // Closing writes the end of the file and can fail, so it is done by hand to see the
        // result. The release comes first; otherwise the closer would close the same handle again.
        GifFileType* raw = gif.release();
        if (EGifCloseFile(raw, &error) == GIF_ERROR)
            throw CodecError(GifMessage(error));
    }

private:
    static Image& TimedFrame(Image& image, const GraphicsControlBlock& control)
    {
        image.SetFrameDelay(uint32_t(std::max(0, control.DelayTime)));
        image.SetDisposalMethod(uint8_t(control.DisposalMode));
        return image;
    }

    // Lets Decode stamp a frame and hand it to the collector in one expression; ownership passes
    // in and out again.
    static std::unique_ptr<Image> TimedFrame(std::unique_ptr<Image> image, const GraphicsControlBlock& control)
    {
        TimedFrame(*image, control);
        return image;
    }

    // Expects that the image descriptor has just been read. It reads exactly desc.Height lines,
    // which uses up the picture's data and leaves giflib at the next record. line is a scratch
    // buffer that the caller reuses between frames.
    static void DecodeFrame(GifFileType* gif, const GraphicsControlBlock& control, Image& image,
                            std::vector<GifPixelType>& line)
    {
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            throw CodecError("GIF: the frame has no pixels");
        // The canvas is the logical screen, widened when a frame lies beyond it.
        // Every pixel of it is weighed against the file, since the frames are
        // all the file can fill it with: a tiny file cannot describe a huge canvas.
        const uint64_t width = std::max<uint64_t>(uint64_t(std::max(gif->SWidth, 0)), uint64_t(desc.Left) + desc.Width);
        // For a screen 100 rows high and a frame of 40 rows at top 80, the canvas becomes 120 rows
        // high.
        const uint64_t height =
            std::max<uint64_t>(uint64_t(std::max(gif->SHeight, 0)), uint64_t(desc.Top) + desc.Height);
        CheckDimensions(width, height, 8);
        CheckExpansion(width * height, static_cast<GifState*>(gif->UserData)->source->Size(), kLzwMaxExpansion);
        // The frame's own colour map takes precedence over the global one. With neither, the
        // picture gets 256 entries and the grey ramp set below.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const int colors = map ? std::clamp(map->ColorCount, 2, 256) : 256;
        const uint32_t bpp = DepthForColors(colors);
        CreateOrThrow(image, uint32_t(width), uint32_t(height), bpp, FormatGif);
        RGBQUAD* pal = image.GetPalette();
        if (map) {
            // The map can be smaller than the palette: 8 colours fill half of a 16-entry palette,
            // and the rest keep the black that Create put there.
            for (int i = 0; i < std::min(map->ColorCount, int(image.GetNumColors())); ++i)
                pal[i] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        } else {
            image.SetGrayPalette();
        }
        const int transparent = control.TransparentColor;
        // Pixels outside the frame become transparent if the frame has a transparent index, else
        // the screen's background colour.
        const int background = transparent >= 0 ? transparent : gif->SBackGroundColor;
        // An index outside the palette would be cut to other bits by FillByte, so entry 0 is used
        // instead.
        const uint8_t fill = uint8_t(background >= 0 && background < int(image.GetNumColors()) ? background : 0);
        const uint8_t fillByte = FillByte(fill, bpp);
        for (uint32_t y = 0; y < image.GetHeight(); ++y)
            std::memset(image.GetBits(y), fillByte, image.GetEffWidth());
        if (transparent >= 0 && transparent < int(image.GetNumColors()))
            image.SetTransIndex(transparent);
        image.SetOffset(desc.Left, desc.Top);

        line.resize(size_t(desc.Width));
        // Interlaced frames come in four passes of rows.
        static const int starts[4] = {0, 4, 2, 1};
        // For a frame 10 rows high the passes deliver rows 0 and 8, then 4, then 2 and 6, then 1,
        // 3, 5, 7 and 9.
        static const int steps[4] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? starts[pass] : 0;
            const int step = desc.Interlace ? steps[pass] : 1;
            for (int row = start; row < desc.Height; row += step) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    throw CodecError(GifMessage(gif->Error));
                // Turns a row counted from the top of the frame into a stored row counted from the
                // bottom. With height 120 and Top 80, row 0 goes to 39 and row 39 to 0. The canvas
                // covers Top + Height, so the result cannot fall below 0.
                const uint32_t stored = uint32_t(height - 1 - uint64_t(desc.Top + row));
                uint8_t* out = image.GetBits(stored);
                for (int x = 0; x < desc.Width; ++x)
                    SetIndexAt(out, uint32_t(desc.Left + x), bpp, line[size_t(x)]);
            }
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeGifCodec() { return std::make_unique<GifCodec>(); }

} // namespace KyImaging
