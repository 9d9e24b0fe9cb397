// JPEG 2000 through OpenJPEG, as a JP2 file (type 11) or a bare code stream
// (type 12). Reading: one to four components of any precision, subsampled
// components and sYCC colour, as 8-bit grey or 24-bit colour with alpha.
// Writing: grey or colour (with alpha) at 8 bits; lossless at quality 100,
// else the irreversible transform with a quality-dependent fidelity.

#include "Platform/Imaging/Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Code blocks at a very low rate make a few bytes stand for many samples.
constexpr uint64_t kMaxExpansion = uint64_t(1) << 14;
// OpenJPEG buffers this much, 65536 bytes, between calls of the stream callbacks, both when
// reading and when writing.
constexpr OPJ_SIZE_T kStreamChunk = 1 << 16;
const uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// The user data of every callback below: the codec's message handlers and the stream both get a
// pointer to it. Decode sets only the source, Encode only the sink; neither is owned.
struct OpjState
{
    ByteSource* source = nullptr;
    ByteSink* sink = nullptr;
    std::string error;
};

// Keeps the first message only, so later ones cannot replace it, and strips the trailing line
// breaks and spaces. It records instead of throwing because it runs inside the C library; Throw
// raises the text once the library call has returned.
void OnError(const char* message, void* data)
{
    auto* state = static_cast<OpjState*>(data);
    if (state->error.empty()) {
        state->error = std::string("JPEG 2000: ") + message;
        while (!state->error.empty() && (state->error.back() == '\n' || state->error.back() == ' '))
            state->error.pop_back();
    }
}

void OnQuiet(const char*, void*) {}

// OpenJPEG takes an all-ones count, not 0, as the end of the data. A short read is passed on with
// its real count.
OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T n, void* data)
{
    const size_t count = static_cast<OpjState*>(data)->source->Read(buffer, n);
    return count == 0 ? OPJ_SIZE_T(-1) : count;
}

OPJ_OFF_T SkipIn(OPJ_OFF_T n, void* data)
{
    ByteSource& source = *static_cast<OpjState*>(data)->source;
    // A backward skip is limited to the current position, since the unsigned subtraction would
    // otherwise wrap: from 10, a skip of -30 lands on 0.
    if (n < 0)
        return source.Seek(source.Tell() - std::min<uint64_t>(source.Tell(), uint64_t(-n))) ? n : -1;
    // A forward skip stops at the end and reports the distance really moved: with 100 bytes left,
    // a skip of 250 returns 100.
    const uint64_t step = std::min<uint64_t>(uint64_t(n), source.Remaining());
    source.Seek(source.Tell() + step);
    return OPJ_OFF_T(step);
}

OPJ_BOOL SeekIn(OPJ_OFF_T position, void* data)
{
    // A negative position is refused before the cast, which would turn it into a huge offset.
    return position >= 0 && static_cast<OpjState*>(data)->source->Seek(uint64_t(position));
}

// All or nothing: a failed write is reported as an all-ones count, never as a partial one.
OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T n, void* data)
{
    return static_cast<OpjState*>(data)->sink->Write(buffer, n) ? n : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipOut(OPJ_OFF_T n, void* data)
{
    ByteSink& sink = *static_cast<OpjState*>(data)->sink;
    return n >= 0 && sink.Seek(sink.Tell() + uint64_t(n)) ? n : -1;
}

// The JP2 writer skips the header of the code stream box and comes back to fill in its length once
// that is known, so the sink has to support seeking.
OPJ_BOOL SeekOut(OPJ_OFF_T position, void* data)
{
    return position >= 0 && static_cast<OpjState*>(data)->sink->Seek(uint64_t(position));
}

// The three deleters let unique_ptr release OpenJPEG's objects on each way out, including the many
// throws in Decode and Encode.
struct CodecDestroy
{
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDestroy
{
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDestroy
{
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Prefers the library's own message. That one already carries the "JPEG 2000: " prefix from
// OnError, so only the fallback gets it here.
[[noreturn]] void Throw(const OpjState& state, const char* fallback)
{
    throw CodecError(state.error.empty() ? std::string("JPEG 2000: ") + fallback : state.error);
}

// Component c at picture position (x, y) of the first component's grid, as 8 bits.
struct Component
{
    // Borrowed from the decoded picture, which must outlive this object. Convert has checked that
    // data, w and h are not zero, which At relies on.
    const opj_image_comp_t* comp;
    // How many samples of the first component share one of this component, 2 in each direction for
    // chroma stored at half size. Both are divisors and at least 1.
    uint32_t stepX, stepY;

    uint8_t At(uint32_t x, uint32_t y) const
    {
        // The clamp repeats the last column where the division runs past the plane: with x = 4,
        // step 2 and a plane 2 wide, 4 / 2 = 2 becomes 1.
        const uint32_t cx = std::min(x / stepX, comp->w - 1);
        const uint32_t cy = std::min(y / stepY, comp->h - 1);
        int64_t v = comp->data[size_t(cy) * comp->w + cx];
        const uint32_t precision = std::clamp<uint32_t>(comp->prec, 1, 31);
        // Signed samples are moved up by half the range, so that -128 at 8 bits becomes 0. The sum
        // is made in 64 bits because high precisions would overflow 32.
        if (comp->sgnd)
            v += int64_t(1) << (precision - 1);
        const int64_t top = (int64_t(1) << precision) - 1;
        v = std::clamp<int64_t>(v, 0, top);
        if (precision == 8)
            return uint8_t(v);
        // Scales to 0..255 with rounding. At 12 bits top is 4095, and 2048 gives (522240 + 2047) /
        // 4095 = 128; at 1 bit, 1 gives 255.
        return uint8_t((v * 255 + top / 2) / top);
    }
};

// The code stream of a JP2 file: the contents of its "jp2c" box.
bool FindCodestream(const uint8_t* data, uint64_t size, uint64_t& start, uint64_t& length)
{
    // Walks the top-level boxes, each beginning with a 4-byte length, which includes the header,
    // and a 4-byte type.
    uint64_t at = 0;
    while (at + 8 <= size) {
        uint64_t box = Be32(data + at);
        uint64_t header = 8;
        if (box == 1) {
            if (at + 16 > size)
                return false;
            // A length of 1 announces a 64-bit length after the type, which makes the header 16
            // bytes long.
            box = uint64_t(Be32(data + at + 8)) << 32 | Be32(data + at + 12);
            header = 16;
        } else if (box == 0) {
            // A length of 0 means that the box runs to the end of the file.
            box = size - at;
        }
        // A box shorter than its header could leave the walk standing still. Comparing with size -
        // at, not adding to at, keeps a huge 64-bit length from wrapping.
        if (box < header || box > size - at)
            return false;
        if (std::memcmp(data + at + 4, "jp2c", 4) == 0) {
            start = at + header;
            length = box - header;
            return true;
        }
        at += box;
    }
    return false;
}

// OpenJPEG decodes a code stream that ends early, or lacks tiles, without a
// word: the tile-parts are walked here first, and every tile of the picture's
// grid must have one that lies within the file.
void CheckTiles(ByteSource& source, uint32_t type)
{
    const uint8_t* file = source.Map();
    if (!file)
        throw CodecError("the file cannot be read");
    // A bare code stream fills the whole file; for a JP2 file both values are replaced by the
    // extent of the box.
    uint64_t start = 0, size = source.Size();
    if (type == FormatJp2 && !FindCodestream(file, source.Size(), start, size))
        throw CodecError("JPEG 2000: the file holds no code stream");
    const uint8_t* data = file + start;
    auto fail = [] { throw CodecError("JPEG 2000: the code stream is truncated or lacks tiles"); };
    if (size < 4 || Be16(data) != 0xFF4F)
        fail();
    // The main header: marker segments up to the first tile-part.
    uint64_t at = 2;
    // Stays 0 until the size segment (FF51) has been read, so a main header without one is refused
    // after the loop.
    uint64_t tiles = 0;
    while (true) {
        if (at + 4 > size)
            fail();
        const uint16_t marker = Be16(data + at);
        // FF90 starts the first tile-part and so ends the main header.
        if (marker == 0xFF90)
            break;
        const uint16_t length = Be16(data + at + 2);
        // A segment's length counts its own two bytes but not the marker, hence the minimum of 2
        // and the extra 2 in the step.
        if ((marker >> 8) != 0xFF || length < 2 || at + 2 + length > size)
            fail();
        // A length of 38 leaves 36 bytes after the length field, enough for the reads below, which
        // end at byte 34.
        if (marker == 0xFF51 && length >= 38) {
            // Rsiz, then the picture's size, its offset, the tile size and the tile offset.
            const uint8_t* siz = data + at + 4;
            const uint64_t width = Be32(siz + 2), height = Be32(siz + 6);
            const uint64_t tileWidth = Be32(siz + 18), tileHeight = Be32(siz + 22);
            // This is the origin of the tile grid, not the picture's own offset; the tiles are
            // counted from here.
            const uint64_t x0 = Be32(siz + 26), y0 = Be32(siz + 30);
            // Besides refusing empty sizes, this keeps the divisions and the unsigned subtractions
            // below valid.
            if (tileWidth == 0 || tileHeight == 0 || width <= x0 || height <= y0)
                fail();
            // Both quotients are rounded up: 1000 x 700 with tiles of 256 x 256 gives 4 x 3 = 12
            // tiles.
            tiles = ((width - x0 + tileWidth - 1) / tileWidth) * ((height - y0 + tileHeight - 1) / tileHeight);
            // Tile numbers have 16 bits in the stream. The limit also bounds the vector allocated
            // below.
            if (tiles > 65535)
                fail();
        }
        at += 2 + length;
    }
    if (tiles == 0)
        fail();
    std::vector<bool> seen(tiles, false);
    // Tile-parts: SOT with its tile and length (0: up to the end of the stream).
    while (at + 12 <= size && Be16(data + at) == 0xFF90) {
        // The 12-byte segment holds marker, segment length, tile number at 4, tile-part length at
        // 6, then two bytes not needed here.
        const uint16_t tile = Be16(data + at + 4);
        const uint64_t length = Be32(data + at + 6);
        if (tile >= tiles)
            fail();
        if (length == 0) {
            seen[tile] = true;
            at = size;
            break;
        }
        // The length counts from the FF90 marker, so it covers at least the 12-byte segment and
        // the 2-byte marker that starts the data.
        if (length < 14 || at + length > size)
            fail();
        // A tile may be split into several tile-parts; one of them is enough to mark it.
        seen[tile] = true;
        at += length;
    }
    for (bool present : seen)
        if (!present)
            fail();
}

// One object serves one type id and holds nothing else. All state of a run lives in locals of
// Decode or Encode, so nothing carries over from one picture to the next.
class Jpeg2000Codec final : public Codec
{
public:
    explicit Jpeg2000Codec(uint32_t type) : m_type(type) {}

    uint32_t Type() const override { return m_type; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        if (m_type == FormatJp2)
            return size >= sizeof(kJp2Signature) && std::memcmp(head, kJp2Signature, sizeof(kJp2Signature)) == 0;
        return size >= sizeof(kCodestreamSignature) &&
               std::memcmp(head, kCodestreamSignature, sizeof(kCodestreamSignature)) == 0;
    }

    void Decode(ByteSource& source, Image& image) override
    {
        // Declared before the codec and the stream, so it is destroyed after them; both keep its
        // address.
        OpjState state;
        state.source = &source;
        std::unique_ptr<opj_codec_t, CodecDestroy> codec(
            opj_create_decompress(m_type == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            throw CodecError("JPEG 2000: not enough memory");
        // Installed before the setup call so that its failure already has a message.
        opj_set_error_handler(codec.get(), OnError, &state);
        opj_set_warning_handler(codec.get(), OnQuiet, &state);
        opj_set_info_handler(codec.get(), OnQuiet, &state);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            Throw(state, "the decoder cannot be set up");
        std::unique_ptr<opj_stream_t, StreamDestroy> stream(opj_stream_create(kStreamChunk, OPJ_TRUE));
        if (!stream)
            throw CodecError("JPEG 2000: not enough memory");
        // No free function is given, because the state lives on the stack and is not the stream's
        // to release.
        opj_stream_set_user_data(stream.get(), &state, nullptr);
        // OpenJPEG works out from this how many bytes are left to read.
        opj_stream_set_user_data_length(stream.get(), source.Size());
        opj_stream_set_read_function(stream.get(), Read);
        opj_stream_set_skip_function(stream.get(), SkipIn);
        opj_stream_set_seek_function(stream.get(), SeekIn);

        // Works on the mapped bytes, not through the stream, and rejects an incomplete file before
        // OpenJPEG parses it.
        CheckTiles(source, m_type);
        opj_image_t* header = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &header))
            Throw(state, "the header cannot be read");
        std::unique_ptr<opj_image_t, ImageDestroy> picture(header);
        // Makes sure that the unsigned differences below cannot wrap.
        if (picture->numcomps == 0 || picture->x1 <= picture->x0 || picture->y1 <= picture->y0)
            throw CodecError("JPEG 2000: the image has no pixels");
        const uint64_t width = picture->x1 - picture->x0;
        const uint64_t height = picture->y1 - picture->y0;
        // 24 bits is the widest pixel Convert creates, so a grey picture is checked by the same
        // measure.
        CheckDimensions(width, height, 24);
        // The decoder keeps every sample in 32 bits.
        uint64_t samples = 0;
        for (uint32_t c = 0; c < picture->numcomps; ++c) {
            const opj_image_comp_t& comp = picture->comps[c];
            if (comp.dx == 0 || comp.dy == 0)
                throw CodecError("JPEG 2000: a component's sampling is invalid");
            // Each component counts at its own sampling, rounded up: 1000 x 600 with two chroma
            // planes at half size is 600000 + 2 x 150000 = 900000 samples, or 3600000 bytes. The
            // limits are applied before opj_decode does the expensive work.
            samples += ((width + comp.dx - 1) / comp.dx) * ((height + comp.dy - 1) / comp.dy);
        }
        if (samples * 4 > kMaxImageBytes)
            throw CodecError("the image is too large");
        CheckExpansion(samples, source.Size(), kMaxExpansion);
        if (!opj_decode(codec.get(), stream.get(), picture.get()) || !opj_end_decompress(codec.get(), stream.get()))
            Throw(state, "the image cannot be decoded");
        CheckEscape(image);
        Convert(*picture, image);
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        const uint32_t width = image.GetWidth();
        const uint32_t height = image.GetHeight();
        const bool gray = image.IsGrayScale();
        const bool alpha = image.AlphaIsValid();
        // Also the index of the alpha component, which follows the colour ones: 1 for grey, 3 for
        // colour.
        const uint32_t colour = gray ? 1 : 3;
        const uint32_t count = colour + (alpha ? 1 : 0);
        opj_image_cmptparm_t parameters[4];
        std::memset(parameters, 0, sizeof(parameters));
        for (uint32_t c = 0; c < count; ++c) {
            parameters[c].dx = parameters[c].dy = 1;
            parameters[c].w = width;
            parameters[c].h = height;
            parameters[c].prec = 8;
            parameters[c].sgnd = 0;
        }
        std::unique_ptr<opj_image_t, ImageDestroy> picture(
            opj_image_create(count, parameters, gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
        if (!picture)
            throw CodecError("JPEG 2000: not enough memory");
        // The encoder takes the picture's area from these four values; with a sampling step of 1
        // it has to match each component's w and h.
        picture->x0 = picture->y0 = 0;
        picture->x1 = width;
        picture->y1 = height;
        // Marks the component as opacity, which the JP2 writer records in the file's channel
        // definitions.
        if (alpha)
            picture->comps[colour].alpha = 1;
        std::vector<uint8_t> bgr(size_t(width) * 3);
        for (uint32_t y = 0; y < height; ++y) {
            // Image rows are stored bottom up while OpenJPEG's planes run from the top, so picture
            // row 0 comes from stored row height - 1.
            const uint32_t stored = height - 1 - y;
            const size_t at = size_t(y) * width;
            if (gray) {
                // Grey bytes go in as they are, without a palette lookup; the palette must
                // therefore map each index to its own grey level.
                const uint8_t* row = image.GetBits(stored);
                for (uint32_t x = 0; x < width; ++x)
                    picture->comps[0].data[at + x] = row[x];
            } else {
                ExpandRowToBgr(image, stored, bgr.data());
                // The index 2 - c turns blue, green, red into the component order red, green,
                // blue.
                for (uint32_t x = 0; x < width; ++x)
                    for (uint32_t c = 0; c < 3; ++c)
                        picture->comps[c].data[at + x] = bgr[3 * x + 2 - c];
            }
            if (alpha) {
                const uint8_t* a = image.AlphaGetPointer(0, int32_t(stored));
                for (uint32_t x = 0; x < width; ++x)
                    picture->comps[colour].data[at + x] = a[x];
            }
        }

        opj_cparameters_t setup;
        opj_set_default_encoder_parameters(&setup);
        setup.tcp_numlayers = 1;
        const float quality = image.GetJpegQualityF();
        if (quality >= 100.0f) {
            // 0 selects the reversible wavelet, without which a rate of 0 (no size limit) would
            // still not give back the exact samples.
            setup.irreversible = 0;
            setup.cp_disto_alloc = 1;
            setup.tcp_rates[0] = 0; // lossless
        } else {
            // Fidelity in decibels of peak signal to noise, from 25 up to about 55.
            setup.irreversible = 1;
            setup.cp_fixed_quality = 1;
            // Quality 75 gives 25 + 22.5 = 47.5 dB; qualities below 1 count as 1 and give 25.3.
            setup.tcp_distoratio[0] = 25.0f + 0.3f * std::max(quality, 1.0f);
        }
        // Each resolution level halves the picture; the smallest keeps a pixel.
        int levels = 1;
        // The count includes the full size. For a shorter side of 20, the shifts give 10, 5, 2, 1,
        // 0, so the loop ends at 5 levels, the smallest 20 >> 4 = 1 pixel across.
        while (levels < 6 && (std::min(width, height) >> levels) > 0)
            ++levels;
        setup.numresolution = levels;
        // The colour transform works on the first three components together, so grey has to go
        // without; alpha is left out of it.
        setup.tcp_mct = colour == 3 ? 1 : 0;

        OpjState state;
        state.sink = &sink;
        std::unique_ptr<opj_codec_t, CodecDestroy> codec(
            opj_create_compress(m_type == FormatJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            throw CodecError("JPEG 2000: not enough memory");
        opj_set_error_handler(codec.get(), OnError, &state);
        opj_set_warning_handler(codec.get(), OnQuiet, &state);
        opj_set_info_handler(codec.get(), OnQuiet, &state);
        if (!opj_setup_encoder(codec.get(), &setup, picture.get()))
            Throw(state, "the encoder cannot be set up");
        std::unique_ptr<opj_stream_t, StreamDestroy> stream(opj_stream_create(kStreamChunk, OPJ_FALSE));
        if (!stream)
            throw CodecError("JPEG 2000: not enough memory");
        opj_stream_set_user_data(stream.get(), &state, nullptr);
        opj_stream_set_write_function(stream.get(), Write);
        opj_stream_set_skip_function(stream.get(), SkipOut);
        opj_stream_set_seek_function(stream.get(), SeekOut);
        // The three calls must run in this order, and the first failure stops the chain. The last
        // one writes out what is still buffered and completes the file.
        if (!opj_start_compress(codec.get(), picture.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
            !opj_end_compress(codec.get(), stream.get()))
            Throw(state, "the image cannot be encoded");
    }

private:
    // Builds the image on the first component's grid and fetches the other components through
    // Component::At, which evens out sampling and precision. Components after the fourth are
    // ignored.
    void Convert(const opj_image_t& picture, Image& image) const
    {
        const opj_image_comp_t& first = picture.comps[0];
        const uint32_t width = first.w;
        const uint32_t height = first.h;
        if (width == 0 || height == 0 || !first.data)
            throw CodecError("JPEG 2000: the image has no pixels");
        const uint32_t count = picture.numcomps;
        std::vector<Component> comps;
        for (uint32_t c = 0; c < std::min<uint32_t>(count, 4); ++c) {
            const opj_image_comp_t& comp = picture.comps[c];
            if (!comp.data || comp.w == 0 || comp.h == 0)
                throw CodecError("JPEG 2000: a component is missing");
            // Steps are relative to the first component: dx 2 against 1 gives 2. The inner maximum
            // avoids dividing by zero, the outer one keeps the step at 1 when a component is finer
            // than the first.
            comps.push_back(Component{&comp, std::max<uint32_t>(1, comp.dx / std::max<uint32_t>(1, first.dx)),
                                      std::max<uint32_t>(1, comp.dy / std::max<uint32_t>(1, first.dy))});
        }
        const bool colour = count >= 3;
        // The meaning follows from the count alone: 1 is grey, 2 grey with alpha, 3 colour, 4 or
        // more colour with alpha.
        const bool alpha = colour ? count >= 4 : count == 2;
        const bool ycc = colour && picture.color_space == OPJ_CLRSPC_SYCC;
        CreateOrThrow(image, width, height, colour ? 24 : 8, m_type);
        if (!colour)
            image.SetGrayPalette();
        if (alpha && !image.AlphaCreate())
            throw CodecError("not enough memory for the alpha plane");
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t stored = height - 1 - y;
            uint8_t* out = image.GetBits(stored);
            uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(stored)) : nullptr;
            for (uint32_t x = 0; x < width; ++x) {
                if (!colour) {
                    out[x] = comps[0].At(x, y);
                } else {
                    int r = comps[0].At(x, y), g = comps[1].At(x, y), b = comps[2].At(x, y);
                    if (ycc) {
                        // Chroma is centred on 128. With Y 100, cb byte 128 and cr byte 228, red
                        // is 240.2, green 28.6 and blue 100, stored as 240, 29 and 100. Clamping
                        // before rounding keeps the results within a byte.
                        const double Y = r, cb = g - 128.0, cr = b - 128.0;
                        r = int(std::lround(std::clamp(Y + 1.402 * cr, 0.0, 255.0)));
                        g = int(std::lround(std::clamp(Y - 0.344136 * cb - 0.714136 * cr, 0.0, 255.0)));
                        b = int(std::lround(std::clamp(Y + 1.772 * cb, 0.0, 255.0)));
                    }
                    out[3 * x] = uint8_t(b);
                    out[3 * x + 1] = uint8_t(g);
                    out[3 * x + 2] = uint8_t(r);
                }
                // Alpha passes through the same scaling as colour, so a 1-bit mask becomes 0 or
                // 255.
                if (a)
                    a[x] = comps[colour ? 3 : 1].At(x, y);
            }
        }
    }

    uint32_t m_type;
};

} // namespace

// Every type other than FormatJp2 gives a codec for bare code streams.
std::unique_ptr<Codec> MakeJpeg2000Codec(uint32_t type) { return std::make_unique<Jpeg2000Codec>(type); }

} // namespace KyImaging
