// The codec table and the checks shared by the decoders.

#include "Platform/Imaging/Codec.h"

#include <array>
#include <string>

namespace KyImaging {

// This fallback decodes the whole picture into a throwaway Image, so it costs as much as a real
// read and leaves the source wherever Decode stopped. Any standard exception, running out of
// memory included, gives false.
bool Codec::CheckHeader(ByteSource& source)
{
    Image probe;
    try {
        Decode(source, probe);
        return probe.IsValid();
    } catch (const std::exception&) {
        return false;
    }
}

void Codec::Encode(Image&, ByteSink&) { throw CodecError("this format can only be read"); }

namespace {

// Owns one codec per type id. recognition only borrows the pointers in byType, which stay good
// because the one table is static and const. A maker that returns null leaves an empty slot, which
// recognition skips.
struct CodecTable
{
    std::array<std::unique_ptr<Codec>, FormatMax> byType;
    std::vector<Codec*> recognition;

    CodecTable()
    {
        byType[FormatBmp] = MakeBmpCodec();
        byType[FormatGif] = MakeGifCodec();
        byType[FormatJpg] = MakeJpegCodec();
        byType[FormatPng] = MakePngCodec();
        byType[FormatIco] = MakeIcoCodec();
        byType[FormatTif] = MakeTiffCodec();
        byType[FormatTga] = MakeTgaCodec();
        byType[FormatPcx] = MakePcxCodec();
        byType[FormatWbmp] = MakeWbmpCodec();
        byType[FormatWmf] = MakeWmfCodec();
        byType[FormatJp2] = MakeJpeg2000Codec(FormatJp2);
        byType[FormatJ2c] = MakeJpeg2000Codec(FormatJ2c);
        byType[FormatPgx] = MakePgxCodec();
        byType[FormatPnm] = MakePnmCodec();
        byType[FormatRas] = MakeRasCodec();
        byType[FormatMng] = MakeMngCodec();
        byType[FormatRaw] = MakeRawCodec();
        byType[FormatPsd] = MakePsdCodec();
        // Formats with a signature first; those recognised only by the
        // consistency of their header last, camera raw (the costliest) at the end.
        for (uint32_t type : {FormatBmp, FormatGif, FormatJpg, FormatPng, FormatTif, FormatJp2, FormatJ2c, FormatPgx,
                              FormatPnm, FormatRas, FormatMng, FormatPsd, FormatIco, FormatPcx, FormatWmf, FormatTga,
                              FormatWbmp, FormatRaw})
            if (byType[type])
                recognition.push_back(byType[type].get());
    }
};

// Built on the first call; the language makes that initialisation thread-safe.
const CodecTable& Table()
{
    static const CodecTable table;
    return table;
}

} // namespace

Codec* CodecFor(uint32_t type)
{
    if (type >= FormatMax)
        return nullptr;
    return Table().byType[type].get();
}

const std::vector<Codec*>& RecognitionOrder() { return Table().recognition; }

void CheckDimensions(uint64_t width, uint64_t height, uint32_t bitsPerPixel)
{
    if (width == 0 || height == 0)
        throw CodecError("the image has no pixels");
    // The order matters: capping both sides at INT32_MAX keeps width * height within 64 bits, and
    // the pixel count is capped before bitsPerPixel multiplies it. 1000 by 1000 at 24 bits counts
    // as 3,000,000 bytes; row padding is not included.
    if (width > INT32_MAX || height > INT32_MAX || width * height > kMaxImageBytes * 8 ||
        width * height * bitsPerPixel / 8 > kMaxImageBytes)
        throw CodecError("the image is too large");
}

// With 1000 input bytes and a ratio of 100, up to 165536 raw bytes pass.
void CheckExpansion(uint64_t rawBytes, uint64_t inputBytes, uint64_t maxExpansion)
{
    // A little slack covers headers and tiny pictures.
    if (rawBytes > inputBytes * maxExpansion + 65536)
        throw CodecError("the file is too short for the image it describes");
}

void CreateOrThrow(Image& image, uint32_t width, uint32_t height, uint32_t bpp, uint32_t type)
{
    CheckDimensions(width, height, bpp);
    if (!image.Create(width, height, bpp, type))
        throw CodecError(image.GetLastError());
}

void CheckEscape(const Image& image)
{
    if (image.GetEscape() != 0)
        throw CodecError("cancelled");
}

// The frame is counted before it is kept, valid alpha at one byte per pixel; a frame that breaks
// the budget is freed as the exception leaves.
void FrameCollector::Add(std::unique_ptr<Image> frame)
{
    m_bytes += uint64_t(frame->GetHeight()) * frame->GetEffWidth();
    if (frame->AlphaIsValid())
        m_bytes += uint64_t(frame->GetWidth()) * frame->GetHeight();
    if (m_bytes > m_budget)
        throw CodecError("the frames together are too large");
    m_frames.push_back(std::move(frame));
}

void FrameCollector::AddCopy(const Image& image)
{
    auto frame = std::make_unique<Image>(image, true, false, true);
    if (!frame->IsValid())
        throw CodecError("not enough memory for the frames");
    Add(std::move(frame));
}

void FrameCollector::MoveInto(Image& image)
{
    const int32_t count = int32_t(m_frames.size());
    for (int32_t i = 0; i < count; ++i) {
        // A reference into m_frames: the settings must be made before the move below, which leaves
        // a null pointer in the slot.
        Image& frame = *m_frames[size_t(i)];
        frame.SetNumFrames(count);
        frame.SetFrame(i);
        frame.SetRetreiveAllFrames(false);
        frame.SetType(m_type);
        image.AppendFrame(std::move(m_frames[size_t(i)]));
    }
    m_frames.clear();
}

// With count 3 and the image's own frame 1, this reads 0, copies 1 and reads 2. Frames are
// appended only after all have succeeded, so an exception midway hands over none.
void FrameCollector::ReadAll(Image& image, int32_t count, const std::function<void(int32_t, Image&)>& read)
{
    if (!m_wanted)
        return;
    for (int32_t number = 0; number < count; ++number) {
        CheckEscape(image);
        if (number == image.GetFrame()) {
            AddCopy(image);
            continue;
        }
        auto frame = std::make_unique<Image>();
        read(number, *frame);
        Add(std::move(frame));
    }
    MoveInto(image);
}

// A read error gives the same message as a short file, since ReadExact reports both as false.
void ReadOrThrow(ByteSource& source, void* destination, size_t n)
{
    if (!source.ReadExact(destination, n))
        throw CodecError("the file is truncated");
}

// Success may only mean that a FileSink buffered the bytes; a disk error can surface at a later
// write, Flush or Close.
void WriteOrThrow(ByteSink& sink, const void* data, size_t n)
{
    if (!sink.Write(data, n))
        throw CodecError("the file could not be written");
}

} // namespace KyImaging
