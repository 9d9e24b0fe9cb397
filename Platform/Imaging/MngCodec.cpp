// MNG (and JNG) through libmng. Reading: the first frame as libmng displays
// it, on a canvas with alpha, as a 24-bit picture with an alpha plane where it
// is not opaque. Writing: one frame in a simple MNG, colour with or without
// alpha at 8 bits per channel.

#include "Platform/Imaging/Codec.h"

// The shared library has the writing and chunk functions; the header shows
// them only when told it is used as one.
#define MNG_USE_SO
#include <libmng.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Deflate expands its input at most about 1032 times.
constexpr uint64_t kDeflateMaxExpansion = 1032;
// Compressed image data goes into chunks of at most this many bytes.
constexpr size_t kIdatChunk = 1 << 20;
const uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kJngSignature[8] = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct MngState
{
    ByteSource* source = nullptr;
    ByteSink* sink = nullptr;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 4;
    std::vector<uint8_t> canvas; // rows from the top
    uint32_t ticks = 0; // a clock of milliseconds that moves on by each frame's delay
    uint32_t delay = 0; // milliseconds until the next frame, as libmng last asked
};

MngState& StateOf(mng_handle handle) { return *static_cast<MngState*>(mng_get_userdata(handle)); }

// libmng expects zeroed memory.
mng_ptr MNG_DECL Allocate(mng_size_t size) { return std::calloc(1, size); }
void MNG_DECL Release(mng_ptr block, mng_size_t) { std::free(block); }
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p read)
{
    *read = mng_uint32(StateOf(handle).source->Read(buffer, length));
    return MNG_TRUE;
}

mng_bool MNG_DECL WriteData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p written)
{
    const bool done = StateOf(handle).sink->Write(buffer, length);
    *written = done ? length : 0;
    return done ? MNG_TRUE : MNG_FALSE;
}

mng_bool MNG_DECL OnError(mng_handle handle, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32,
                          mng_int32, mng_pchar text)
{
    MngState& state = StateOf(handle);
    if (state.error.empty())
        state.error = "MNG: " + (text && *text ? std::string(text) : "error " + std::to_string(code));
    return MNG_FALSE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height)
{
    MngState& state = StateOf(handle);
    // No exception may pass through libmng: a refusal is its error instead.
    try {
        CheckDimensions(width, height, 32);
        CheckExpansion(uint64_t(width) * height * 4, state.source->Size(), kDeflateMaxExpansion);
        state.canvas.assign(size_t(width) * height * 4, 0);
    } catch (const std::exception& error) {
        state.error = error.what();
        return MNG_FALSE;
    }
    state.width = width;
    state.height = height;
    mng_set_canvasstyle(handle, MNG_CANVAS_BGRA8);
    return MNG_TRUE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle handle, mng_uint32 line)
{
    MngState& state = StateOf(handle);
    if (state.canvas.empty())
        return nullptr;
    if (line >= state.height)
        line = state.height - 1;
    return state.canvas.data() + size_t(line) * state.width * state.channels;
}

mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }

mng_uint32 MNG_DECL TickCount(mng_handle handle) { return StateOf(handle).ticks; }
mng_bool MNG_DECL SetTimer(mng_handle handle, mng_uint32 msecs)
{
    StateOf(handle).delay = msecs;
    return MNG_TRUE;
}

struct HandleCleanup
{
    void operator()(mng_handle handle) const
    {
        mng_handle h = handle;
        mng_cleanup(&h);
    }
};
using Handle = std::unique_ptr<std::remove_pointer_t<mng_handle>, HandleCleanup>;

Handle Initialize(MngState& state)
{
    Handle handle(mng_initialize(&state, Allocate, Release, MNG_NULL));
    if (!handle)
        throw CodecError("MNG: not enough memory");
    mng_setcb_openstream(handle.get(), OpenStream);
    mng_setcb_closestream(handle.get(), CloseStream);
    mng_setcb_errorproc(handle.get(), OnError);
    return handle;
}

[[noreturn]] void Throw(const MngState& state, mng_retcode code)
{
    throw CodecError(state.error.empty() ? "MNG: error " + std::to_string(code) : state.error);
}

// Bytes of filtered image data an IHDR image needs: rows with their filter
// byte, for each of the seven passes when interlaced.
uint64_t ExpectedImageData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace)
{
    const uint32_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    const uint64_t bits = uint64_t(channels) * depth;
    auto rows = [bits](uint64_t w, uint64_t h) { return w && h ? h * (1 + (w * bits + 7) / 8) : 0; };
    if (!interlace)
        return rows(width, height);
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const uint64_t w = width > uint32_t(start[p][0]) ? (width - start[p][0] + step[p][0] - 1) / step[p][0] : 0;
        const uint64_t h = height > uint32_t(start[p][1]) ? (height - start[p][1] + step[p][1] - 1) / step[p][1] : 0;
        total += rows(w, h);
    }
    return total;
}

// libmng shows an image whose data ends early without a word; so each IHDR
// image's data is inflated here first and must hold every row, and the chunks
// must lie within the file up to MEND.
void CheckImageData(ByteSource& source)
{
    const uint8_t* data = source.Map();
    const uint64_t size = source.Size();
    if (!data)
        throw CodecError("the file cannot be read");
    uint64_t at = 8;
    bool inImage = false;
    uint64_t expected = 0, inflated = 0;
    z_stream zip{};
    bool zipOpen = false;
    std::vector<uint8_t> sink(1 << 16);
    auto finish = [&] {
        if (zipOpen)
            inflateEnd(&zip);
        zipOpen = false;
    };
    try {
        for (;;) {
            if (at + 12 > size)
                throw CodecError("MNG: the file is truncated");
            const uint32_t length = Be32(data + at);
            const uint8_t* type = data + at + 4;
            if (length > size - at - 12)
                throw CodecError("MNG: the file is truncated");
            const uint8_t* body = data + at + 8;
            if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
                expected = ExpectedImageData(Be32(body), Be32(body + 4), body[8], body[9], body[12]);
                inflated = 0;
                inImage = true;
                finish();
                if (inflateInit(&zip) != Z_OK)
                    throw CodecError("MNG: not enough memory");
                zipOpen = true;
            } else if (std::memcmp(type, "IDAT", 4) == 0 && inImage && zipOpen) {
                zip.next_in = const_cast<Bytef*>(body);
                zip.avail_in = length;
                while (zip.avail_in > 0 && inflated < expected) {
                    zip.next_out = sink.data();
                    zip.avail_out = uInt(sink.size());
                    const int code = inflate(&zip, Z_NO_FLUSH);
                    inflated += sink.size() - zip.avail_out;
                    if (code == Z_STREAM_END)
                        break;
                    if (code != Z_OK)
                        throw CodecError("MNG: the image data is damaged");
                }
            } else if (std::memcmp(type, "IEND", 4) == 0 && inImage) {
                if (inflated < expected)
                    throw CodecError("MNG: the image data ends before the picture does");
                inImage = false;
                finish();
            } else if (std::memcmp(type, "MEND", 4) == 0) {
                break;
            }
            at += 12 + uint64_t(length);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void Deflate(const MngState& state, std::vector<uint8_t>& out)
{
    const size_t rowBytes = size_t(state.width) * state.channels;
    std::vector<uint8_t> filtered((rowBytes + 1) * state.height);
    for (uint32_t y = 0; y < state.height; ++y) {
        filtered[y * (rowBytes + 1)] = 0;
        std::memcpy(&filtered[y * (rowBytes + 1) + 1], &state.canvas[y * rowBytes], rowBytes);
    }
    uLongf size = compressBound(uLong(filtered.size()));
    out.resize(size);
    if (compress2(out.data(), &size, filtered.data(), uLong(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw CodecError("MNG: the image data cannot be compressed");
    out.resize(size);
}

// The canvas as a 24-bit picture, with an alpha plane where it is not opaque,
// and the delay libmng asked for after it.
void CanvasToImage(const MngState& state, Image& image)
{
    CreateOrThrow(image, state.width, state.height, 24, FormatMng);
    bool translucent = false;
    for (size_t i = 3; i < state.canvas.size() && !translucent; i += 4)
        translucent = state.canvas[i] != 255;
    if (translucent && !image.AlphaCreate())
        throw CodecError("not enough memory for the alpha plane");
    for (uint32_t y = 0; y < state.height; ++y) {
        const uint32_t stored = state.height - 1 - y;
        const uint8_t* in = &state.canvas[size_t(y) * state.width * 4];
        uint8_t* out = image.GetBits(stored);
        uint8_t* a = translucent ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
        for (uint32_t x = 0; x < state.width; ++x) {
            std::memcpy(out + 3 * x, in + 4 * x, 3);
            if (a)
                a[x] = in[4 * x + 3];
        }
    }
    // Delays count hundredths of a second, as in GIF.
    image.SetFrameDelay((state.delay + 5) / 10);
}

class MngCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatMng; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 8 && (std::memcmp(head, kMngSignature, 8) == 0 || std::memcmp(head, kJngSignature, 8) == 0);
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t signature[8];
        ReadOrThrow(source, signature, 8);
        if (std::memcmp(signature, kMngSignature, 8) == 0)
            CheckImageData(source);
        if (!source.Seek(0))
            throw CodecError("the file cannot be read");
        MngState state;
        state.source = &source;
        Handle handle = Initialize(state);
        mng_setcb_readdata(handle.get(), ReadData);
        mng_setcb_processheader(handle.get(), ProcessHeader);
        mng_setcb_getcanvasline(handle.get(), CanvasLine);
        mng_setcb_refresh(handle.get(), Refresh);
        mng_setcb_gettickcount(handle.get(), TickCount);
        mng_setcb_settimer(handle.get(), SetTimer);
        // The whole stream first; then the display, which stops after each
        // frame and waits for its timer. The clock moves on by each wait.
        mng_retcode code = mng_read(handle.get());
        if (code != MNG_NOERROR || !state.error.empty())
            Throw(state, code);
        const uint32_t layers = mng_get_totallayers(handle.get());
        code = mng_display(handle.get());
        if ((code != MNG_NOERROR && code != MNG_NEEDTIMERWAIT) || !state.error.empty() || state.canvas.empty())
            Throw(state, code);
        CanvasToImage(state, image);
        FrameCollector all(image, FormatMng);
        if (all.Wanted())
            all.AddCopy(image);
        // One pass over the file's layers counts the frames (and keeps them
        // when asked); a looping animation goes on at a higher layer.
        int32_t frames = 1;
        uint32_t layer = mng_get_currentlayer(handle.get());
        while (code == MNG_NEEDTIMERWAIT && uint32_t(frames) < layers) {
            CheckEscape(image);
            state.ticks += state.delay;
            code = mng_display_resume(handle.get());
            if ((code != MNG_NOERROR && code != MNG_NEEDTIMERWAIT) || !state.error.empty())
                Throw(state, code);
            const uint32_t next = mng_get_currentlayer(handle.get());
            if (next <= layer || next > layers)
                break;
            layer = next;
            ++frames;
            if (all.Wanted()) {
                auto frame = std::make_unique<Image>();
                CanvasToImage(state, *frame);
                all.Add(std::move(frame));
            }
        }
        image.SetNumFrames(frames);
        all.MoveInto(image);
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        MngState state;
        state.sink = &sink;
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const bool alpha = image.AlphaIsValid();
        state.width = width;
        state.height = height;
        state.channels = alpha ? 4 : 3;
        // The picture as red, green, blue (and alpha) rows from the top.
        state.canvas.resize(size_t(width) * height * state.channels);
        std::vector<uint8_t> bgr(size_t(width) * 3);
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t stored = height - 1 - y;
            ExpandRowToBgr(image, stored, bgr.data());
            const uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            uint8_t* out = &state.canvas[size_t(y) * width * state.channels];
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* p = out + size_t(x) * state.channels;
                p[0] = bgr[3 * x + 2];
                p[1] = bgr[3 * x + 1];
                p[2] = bgr[3 * x];
                if (a)
                    p[3] = a[x];
            }
        }
        Handle handle = Initialize(state);
        mng_setcb_writedata(handle.get(), WriteData);
        const mng_uint8 colorType = alpha ? MNG_COLORTYPE_RGBA : MNG_COLORTYPE_RGB;
        mng_retcode code = mng_create(handle.get());
        if (code == MNG_NOERROR)
            code = mng_putchunk_mhdr(handle.get(), width, height, 1000, 1, 1, 0,
                                     MNG_SIMPLICITY_VALID | MNG_SIMPLICITY_SIMPLEFEATURES |
                                         (alpha ? MNG_SIMPLICITY_TRANSPARENCY : 0));
        if (code == MNG_NOERROR)
            code = mng_putchunk_ihdr(handle.get(), width, height, 8, colorType, 0, 0, 0);
        // libmng cannot code image data itself: the rows, each after a filter
        // byte of 0, deflated as in PNG.
        std::vector<uint8_t> compressed;
        if (code == MNG_NOERROR)
            Deflate(state, compressed);
        for (size_t at = 0; code == MNG_NOERROR && at < compressed.size(); at += kIdatChunk)
            code = mng_putchunk_idat(handle.get(), mng_uint32(std::min(kIdatChunk, compressed.size() - at)),
                                     compressed.data() + at);
        if (code == MNG_NOERROR)
            code = mng_putchunk_iend(handle.get());
        if (code == MNG_NOERROR)
            code = mng_putchunk_mend(handle.get());
        if (code == MNG_NOERROR)
            code = mng_write(handle.get());
        if (code != MNG_NOERROR || !state.error.empty())
            Throw(state, code);
    }
};

} // namespace

std::unique_ptr<Codec> MakeMngCodec() { return std::make_unique<MngCodec>(); }

} // namespace KyImaging
