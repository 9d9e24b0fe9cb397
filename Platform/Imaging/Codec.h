#pragma once
// The codec interface of the imaging layer and the checks every decoder makes
// before it allocates. A codec reads one format into an Image or writes an Image
// in that format; it reports failure by throwing CodecError, which Image turns
// into its result and error text.

#include "Platform/Imaging/ByteStream.h"
#include "Platform/Imaging/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace KyImaging {

class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Codec
{
public:
    virtual ~Codec() = default;
    virtual uint32_t Type() const = 0;
    // True when the first bytes of a file (as many as there are, up to
    // kProbeBytes) look like this format.
    virtual bool Probe(const uint8_t* head, size_t size) const = 0;
    // Reads the picture (frame info.frame) into image, which is empty on entry.
    virtual void Decode(ByteSource& source, Image& image) = 0;
    // Reads only the header; false when it is not this format.
    virtual bool CheckHeader(ByteSource& source);
    virtual bool CanEncode() const { return false; }
    // Writes a valid image.
    virtual void Encode(Image& image, ByteSink& sink);
};

inline constexpr size_t kProbeBytes = 128;

// The codec of a type id, null for ids without one.
Codec* CodecFor(uint32_t type);
// Every codec, in the order content recognition tries them.
const std::vector<Codec*>& RecognitionOrder();

// --- checks shared by the decoders -----------------------------------------

// Throws unless width and height are positive and the picture fits the limit.
void CheckDimensions(uint64_t width, uint64_t height, uint32_t bitsPerPixel);
// Throws when a picture of rawBytes could not come from the input that is left:
// the most a format's coding can expand its input is maxExpansion : 1.
void CheckExpansion(uint64_t rawBytes, uint64_t inputBytes, uint64_t maxExpansion);
// Creates the store or throws with the image's error text.
void CreateOrThrow(Image& image, uint32_t width, uint32_t height, uint32_t bpp, uint32_t type);
// Throws when the caller asked the work to stop.
void CheckEscape(const Image& image);

// The frames of a file read with SetRetreiveAllFrames: each frame an image of
// its own, all of them together within kMaxImageBytes.
class FrameCollector
{
public:
    FrameCollector(const Image& image, uint32_t type, uint64_t budget = kMaxImageBytes)
        : m_wanted(image.GetRetreiveAllFrames()), m_type(type), m_budget(budget)
    {
    }
    bool Wanted() const { return m_wanted; }
    // Keeps a decoded frame; throws when the frames together grow too large.
    void Add(std::unique_ptr<Image> frame);
    // A copy of the image as the next frame.
    void AddCopy(const Image& image);
    // Hands the frames, numbered in file order, to the image, which must hold
    // its picture already.
    void MoveInto(Image& image);
    // For files that read any frame by its number: when frames are wanted,
    // keeps all count of them, the image's own (its GetFrame, read already)
    // and the others by read(number, frame), and hands them to the image.
    void ReadAll(Image& image, int32_t count, const std::function<void(int32_t, Image&)>& read);

private:
    bool m_wanted;
    uint32_t m_type;
    uint64_t m_budget;
    uint64_t m_bytes = 0;
    std::vector<std::unique_ptr<Image>> m_frames;
};

// Bytes in a row of width pixels at bpp bits, padded to 4 bytes.
inline uint64_t PaddedRowBytes(uint64_t width, uint64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// Little- and big-endian fields of headers.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
inline void PutLe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }
inline void PutBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }

// ASCII classes of header text, whatever the process's locale.
inline bool IsAsciiSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Writes a file through a temporary file beside it that replaces it only when
// write succeeded, so that a failure leaves an existing file as it was; the
// target's permissions are kept and a link is written through. False with the
// reason in error.
bool ReplaceFile(const std::filesystem::path& filename, const std::function<bool(ByteSink&)>& write,
                 std::string& error);

// Reads exactly n bytes or throws a truncation error.
void ReadOrThrow(ByteSource& source, void* destination, size_t n);
void WriteOrThrow(ByteSink& sink, const void* data, size_t n);

// The colour of pixel x of a stored row at 1, 4, 8 bits (a palette index) and
// the same for writing.
inline uint8_t IndexAt(const uint8_t* row, uint32_t x, uint32_t bpp)
{
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
    }
}
inline void SetIndexAt(uint8_t* row, uint32_t x, uint32_t bpp, uint8_t value)
{
    switch (bpp) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (value & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(15 << shift)) | ((value & 15) << shift));
        break;
    }
    default: row[x] = value;
    }
}

// Fills a row of 24-bit blue, green, red pixels from any stored row.
void ExpandRowToBgr(const Image& image, uint32_t row, uint8_t* bgr);

// The codecs of this folder.
std::unique_ptr<Codec> MakeBmpCodec();
std::unique_ptr<Codec> MakeGifCodec();
std::unique_ptr<Codec> MakeJpegCodec();
std::unique_ptr<Codec> MakePngCodec();
std::unique_ptr<Codec> MakeIcoCodec();
std::unique_ptr<Codec> MakeTiffCodec();
std::unique_ptr<Codec> MakeTgaCodec();
std::unique_ptr<Codec> MakePcxCodec();
std::unique_ptr<Codec> MakeWbmpCodec();
std::unique_ptr<Codec> MakeWmfCodec();
std::unique_ptr<Codec> MakeJpeg2000Codec(uint32_t type);
std::unique_ptr<Codec> MakePgxCodec();
std::unique_ptr<Codec> MakePnmCodec();
std::unique_ptr<Codec> MakeRasCodec();
std::unique_ptr<Codec> MakeMngCodec();
std::unique_ptr<Codec> MakeRawCodec();
std::unique_ptr<Codec> MakePsdCodec();

// Shared by BMP and ICO: reads a device-independent bitmap (info header,
// palette, rows) that starts at the source's position; pixelOffset is where the
// rows start, 0 when they follow the palette. iconMask: the height is doubled
// and an AND mask follows.
void DecodeDib(ByteSource& source, Image& image, uint64_t pixelOffset, bool iconMask, uint32_t type);

} // namespace KyImaging
