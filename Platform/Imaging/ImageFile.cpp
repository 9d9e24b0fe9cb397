// Reading and writing files and buffers: the typed attempt, content recognition
// and the safe replacement of a saved file.

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Image.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace KyImaging {

namespace {

// One attempt by one codec. Exceptions end here: a failure destroys what was read so far, leaves
// its text as the image's last error and returns false, so that Decode can go on to the next
// codec.
bool TryDecode(Codec& codec, ByteSource& source, Image& image)
{
    // An earlier attempt or probe may have left the source anywhere, so each attempt rewinds it.
    if (!source.Seek(0)) {
        image.SetLastError("the file cannot be read");
        return false;
    }
    try {
        codec.Decode(source, image);
        // A codec that returns without a picture is treated like one that threw, through the same
        // cleanup.
        if (!image.IsValid())
            throw CodecError("no image was read");
        image.SetType(codec.Type());
        return true;
    } catch (const CodecError& error) {
        image.Destroy();
        image.SetLastError(error.what());
    } catch (const std::bad_alloc&) {
        image.Destroy();
        image.SetLastError("not enough memory for the image");
    } catch (const std::exception& error) {
        image.Destroy();
        image.SetLastError(error.what());
    }
    return false;
}

// A name beside the target for the file being written: ".<name>.<n>.tmp".
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target, unsigned attempt)
{
    // The process id keeps processes apart and the atomic counter keeps threads apart. For
    // photo.jpg in process 812 the first name is ".photo.jpg.812-0-0.tmp". It shares the target's
    // directory because rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    const unsigned serial = counter.fetch_add(1);
    std::string leaf = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(serial) + "-" + std::to_string(attempt) + ".tmp";
    return target.parent_path() / leaf;
}

} // namespace

bool Image::CanRead(uint32_t imagetype) { return CodecFor(imagetype) != nullptr; }

bool Image::CanWrite(uint32_t imagetype)
{
    const Codec* codec = CodecFor(imagetype);
    return codec && codec->CanEncode();
}

bool Image::Load(const std::filesystem::path& filename, uint32_t imagetype)
{
    FileSource source;
    if (!source.Open(filename)) {
        // A failed load also drops the previous picture, so the caller does not mistake it for the
        // new one.
        Destroy();
        return Fail("the file cannot be opened");
    }
    return Decode(source, imagetype);
}

bool Image::Decode(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
{
    if (!buffer || size == 0) {
        Destroy();
        return Fail("the buffer is empty");
    }
    MemorySource source(buffer, size);
    return Decode(source, imagetype);
}

// The type given is tried first but is no more than a hint: when it fails, the codecs that
// recognise the first bytes get their turn. A PNG named .jpg thus still loads, and its type
// becomes that of the codec that read it.
bool Image::Decode(ByteSource& source, uint32_t imagetype)
{
    if (!Destroy())
        return Fail("a frame of another image cannot be replaced");
    // What a file sets afresh; the reading options (quality, scale, frame) stay.
    m_info.backgroundIndex = -1;
    m_info.backgroundColor = RGBQUAD{255, 255, 255, 0};
    m_info.alphaPaletteEnabled = false;
    m_info.xOffset = m_info.yOffset = 0;
    m_info.numFrames = 0;
    m_info.frameDelay = 0;
    m_info.disposal = 0;
    m_info.exif = EXIFINFO{};
    m_info.lastError.clear();

    Codec* typed = CodecFor(imagetype);
    std::string firstError;
    if (typed) {
        if (TryDecode(*typed, source, *this))
            return true;
        // Kept aside because each later attempt overwrites the last error.
        firstError = m_info.lastError;
    } else if (imagetype != FormatUnknown) {
        firstError = "the image type is not supported";
    }

    uint8_t head[kProbeBytes] = {};
    size_t headSize = 0;
    if (source.Seek(0))
        headSize = source.Read(head, sizeof(head));
    std::string recognitionError = "the file holds no known image format";
    for (Codec* codec : RecognitionOrder()) {
        // The typed codec has had its attempt, and a second would fail in the same way.
        if (codec == typed || !codec->Probe(head, headSize))
            continue;
        if (TryDecode(*codec, source, *this))
            return true;
        recognitionError = m_info.lastError;
    }
    Destroy();
    m_info.type = imagetype;
    // The error for the requested type wins over those of the recognised codecs. Without a
    // requested type, the last codec that recognised the file supplies the text.
    return Fail(firstError.empty() ? recognitionError.c_str() : firstError.c_str());
}

// Tests the header without decoding and leaves the image and its last error alone. Unlike Decode,
// it holds to a given type and does not try the others.
bool Image::CheckFormat(const uint8_t* buffer, uint32_t size, uint32_t imagetype)
{
    if (!buffer || size == 0)
        return false;
    MemorySource source(buffer, size);
    const size_t headSize = std::min<size_t>(size, kProbeBytes);
    auto check = [&](Codec* codec) {
        // The rewind is needed for each codec, as the header check before it moved the source.
        return codec && codec->Probe(buffer, headSize) && source.Seek(0) && codec->CheckHeader(source);
    };
    if (imagetype != FormatUnknown)
        return check(CodecFor(imagetype));
    for (Codec* codec : RecognitionOrder())
        if (check(codec))
            return true;
    return false;
}

// Shared by all Encode forms and Save. Codec exceptions become a last error and false. The sink
// may then hold part of the output, which the caller has to discard.
bool Image::EncodeChecked(ByteSink& sink, uint32_t imagetype)
{
    Codec* codec = CodecFor(imagetype);
    if (!codec || !codec->CanEncode())
        return Fail("the image type cannot be written");
    if (!m_dib)
        return Fail("there is no image to write");
    try {
        codec->Encode(*this, sink);
        // Flushed inside the try block, so that buffered bytes that cannot be written count as a
        // failed encode.
        if (!sink.Flush())
            throw CodecError("the file could not be written");
        return true;
    } catch (const CodecError& error) {
        return Fail(error.what());
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to write the image");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

bool Image::Encode(ByteSink& sink, uint32_t imagetype) { return EncodeChecked(sink, imagetype); }

bool Image::Encode(uint8_t*& buffer, int32_t& size, uint32_t imagetype)
{
    buffer = nullptr;
    size = 0;
    MemorySink sink;
    if (!EncodeChecked(sink, imagetype))
        return false;
    // Tested before Release, so that on this failure no memory passes to the caller and the
    // outputs stay null and 0. On success the caller owns the buffer.
    if (sink.Size() > size_t(INT32_MAX))
        return Fail("the encoded image is too large for a buffer");
    size = static_cast<int32_t>(sink.Size());
    buffer = sink.Release();
    return true;
}

bool Image::Encode(std::vector<uint8_t>& buffer, uint32_t imagetype)
{
    MemorySink sink;
    if (!EncodeChecked(sink, imagetype))
        return false;
    // Copied after the encode has succeeded; on failure the vector keeps its earlier contents.
    buffer.assign(sink.Data(), sink.Data() + sink.Size());
    return true;
}

// The counterpart for buffers handed out by this class: Encode2RGBA takes its memory from malloc,
// so it must go back through free, not delete.
void Image::FreeMemory(void* memblock) { std::free(memblock); }

bool Image::Encode2RGBA(uint8_t*& buffer, int32_t& size, bool bFlipY)
{
    buffer = nullptr;
    size = 0;
    if (!m_dib)
        return Fail("there is no image to write");
    const uint32_t width = GetWidth(), height = GetHeight();
    // Four bytes per pixel, counted in 64 bits because size is a signed 32-bit number: 23170 x
    // 23170 (2147395600 bytes) still fits, 23171 x 23171 does not.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (bytes > uint64_t(INT32_MAX))
        return Fail("the image is too large for a buffer");
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
    if (!out)
        return Fail("not enough memory for the buffer");
    uint8_t* p = out;
    for (uint32_t row = 0; row < height; ++row) {
        // Flipping reverses the row order: for a height of 3 the rows are taken as 2, 1, 0.
        const int32_t y = int32_t(bFlipY ? height - 1 - row : row);
        for (uint32_t x = 0; x < width; ++x) {
            const RGBQUAD c = GetPixelColorWithOverflow(int32_t(x), y, OM_REPEAT);
            *p++ = c.rgbRed;
            *p++ = c.rgbGreen;
            *p++ = c.rgbBlue;
            *p++ = c.rgbReserved;
        }
    }
    buffer = out;
    size = int32_t(bytes);
    return true;
}

// Writes a temporary file through the callback and renames it over the target once it is complete,
// so a failure leaves the old file in place. Pass error in empty: a text already there would be
// kept over the general one at the end.
bool ReplaceFile(const std::filesystem::path& filename, const std::function<bool(ByteSink&)>& write,
                 std::string& error)
{
    if (filename.empty() || !filename.has_filename()) {
        error = "the file cannot be created";
        return false;
    }
    // Write beside the file itself when the name is a link to it.
    std::error_code code;
    std::filesystem::path target = filename;
    // Renaming onto a link would replace the link and leave the file behind it unchanged. A link
    // whose target is missing cannot be resolved and is refused.
    if (std::filesystem::is_symlink(target, code)) {
        const auto resolved = std::filesystem::canonical(target, code);
        if (code) {
            error = "the file cannot be created";
            return false;
        }
        target = resolved;
    }
    struct stat existing{};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // Rename asks for write permission on the directory, not on the file, so a write-protected
    // file would be replaced without this test. Directories and devices are refused too.
    if (exists && (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        error = "the file cannot be created";
        return false;
    }

    std::filesystem::path temporary;
    FileSink sink;
    for (unsigned attempt = 0;; ++attempt) {
        temporary = TemporaryNameBeside(target, attempt);
        if (sink.Create(temporary))
            break;
        // errno must be read straight after Create, before another call changes it. A name already
        // taken leads to a new one, 101 names at most; other errors end the search at once.
        if (errno != EEXIST || attempt >= 100) {
            error = "the file cannot be created";
            return false;
        }
    }
    bool written = write(sink);
    // The old file's permissions are copied before the rename, so the new file appears under its
    // name with them already set. The mask drops the file type bits: 0100644 becomes 0644.
    if (written && exists)
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
    // Close stands first in the condition so that it also runs after a failed write. Its failure
    // counts, since the last bytes may be lost at that point, and it must come before the rename.
    if (!sink.Close() && written) {
        written = false;
        error = "the file could not be written";
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = "the file could not be replaced";
    }
    if (!written) {
        // The callback may have given no reason of its own.
        if (error.empty())
            error = "the file could not be written";
        ::unlink(temporary.c_str());
    }
    return written;
}

bool Image::Save(const std::filesystem::path& filename, uint32_t imagetype)
{
    // Refuse before touching the file system, so that a picture already saved
    // under that name stays.
    const Codec* codec = CodecFor(imagetype);
    if (!codec || !codec->CanEncode())
        return Fail("the image type cannot be written");
    if (!m_dib)
        return Fail("there is no image to write");
    std::string error;
    // These tell where a failure arose. Not attempted: no temporary file could be made. Encoded:
    // closing or renaming failed. In both cases ReplaceFile's text is reported; otherwise
    // EncodeChecked has already set the last error.
    bool attempted = false, encoded = false;
    const bool saved = ReplaceFile(
        filename,
        [&](ByteSink& sink) {
            attempted = true;
            encoded = EncodeChecked(sink, imagetype);
            return encoded;
        },
        error);
    // An encoding error keeps the encoder's own text.
    if (!saved && (!attempted || encoded))
        return Fail(error.c_str());
    return saved;
}

} // namespace KyImaging
