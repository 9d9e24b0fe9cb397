#include "Engine/Video/AviVideoWriter.h"

#include "Engine/Draw/FrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The source picture: top-down rows of blue, green and red bytes, the camera's
// own order, so that a 24-bit frame is copied row by row. libswscale reads a
// pixel beyond the end of a row (and, with SIMD, some bytes more), so the rows
// live in an FFmpeg buffer with room after each of them, never in the caller's.
constexpr AVPixelFormat kSourceFormat = AV_PIX_FMT_BGR24;
constexpr AVPixelFormat kCodecFormat = AV_PIX_FMT_YUV420P;
constexpr int kConversionFlags = SWS_LANCZOS | SWS_ACCURATE_RND;

// Five bits to eight, the top bits repeated in the low ones (as the draw
// manager shows 5-5-5 frames).
unsigned char Expand5(unsigned value)
{
    return static_cast<unsigned char>((value << 3) | (value >> 2));
}

void CopyBgrRow(const unsigned char* source, unsigned char* target, int width)
{
    std::memcpy(target, source, static_cast<size_t>(width) * 3);
}

void CopyBgraRow(const unsigned char* source, unsigned char* target, int width)
{
    for (int x = 0; x < width; ++x, source += 4, target += 3) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
}

void CopyGreyRow(const unsigned char* source, unsigned char* target, int width)
{
    for (int x = 0; x < width; ++x, target += 3)
        target[0] = target[1] = target[2] = source[x];
}

void CopyBgr555Row(const unsigned char* source, unsigned char* target, int width)
{
    for (int x = 0; x < width; ++x, source += 2, target += 3) {
        const unsigned v = source[0] | (static_cast<unsigned>(source[1]) << 8);
        target[0] = Expand5(v & 31u);
        target[1] = Expand5((v >> 5) & 31u);
        target[2] = Expand5((v >> 10) & 31u);
    }
}

using RowCopy = void (*)(const unsigned char*, unsigned char*, int);

RowCopy RowCopyOf(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return CopyGreyRow;
    case 16:
        return CopyBgr555Row;
    case 24:
        return CopyBgrRow;
    case 32:
        return CopyBgraRow;
    default:
        return nullptr;
    }
}

// The file behind the muxer. FFmpeg's own file output takes a short write for
// a whole one and loses the rest (a disk that fills up in the middle of a
// buffer); here a write either completes or fails, and the failure stays in
// the context's error.
class OutputFile
{
public:
    static constexpr int kBufferSize = 1 << 16;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Release(); }

    // False when the file cannot be created or the context not be made.
    bool Open(const char* name)
    {
        m_fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return false;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (buffer)
            m_context = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &OutputFile::Write, &OutputFile::Seek);
        if (!m_context) {
            av_free(buffer);
            return false;
        }
        return true;
    }

    AVIOContext* Context() const { return m_context; }
    bool Failed() const { return m_context && m_context->error < 0; }

    // Writes what the buffer holds and closes the file; false when anything
    // written since the open failed to reach it.
    bool Finish()
    {
        avio_flush(m_context);
        bool written = !Failed();
        if (::close(m_fd) != 0)
            written = false;
        m_fd = -1;
        Release();
        return written;
    }

private:
    static int Write(void* opaque, uint8_t* bytes, int size)
    {
        const int fd = static_cast<OutputFile*>(opaque)->m_fd;
        for (int done = 0; done < size;) {
            const ssize_t wrote = ::write(fd, bytes + done, static_cast<size_t>(size - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return wrote < 0 ? AVERROR(errno) : AVERROR(EIO);
            done += static_cast<int>(wrote);
        }
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        const int fd = static_cast<OutputFile*>(opaque)->m_fd;
        if (whence == AVSEEK_SIZE) {
            struct stat status{};
            return ::fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }

    void Release()
    {
        if (m_context) {
            av_freep(&m_context->buffer);
            avio_context_free(&m_context);
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    AVIOContext* m_context = nullptr;
};

} // namespace

struct AviVideoWriter::Session
{
    AVFormatContext* format = nullptr;
    std::unique_ptr<OutputFile> file;   // null for a format that writes no file
    AVStream* stream = nullptr;   // owned by format
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;     // the encoder's input, in the codec's format
    AVFrame* source = nullptr;    // the source picture
    AVPacket* packet = nullptr;
    SwsContext* conversion = nullptr;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        sws_freeContext(conversion);
        av_packet_free(&packet);
        av_frame_free(&source);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format)
            format->pb = nullptr;
        file.reset();
        avformat_free_context(format);
    }

    bool NeedsFile() const { return !(format->oformat->flags & AVFMT_NOFILE); }

    // Gives the picture its planes for the size and format; false when they
    // cannot be allocated. An odd width gets one pixel more of row room, which
    // the row copy fills.
    static bool AllocatePlanes(AVFrame* picture, AVPixelFormat pixelFormat, int width, int height)
    {
        picture->format = pixelFormat;
        picture->width = width + (width & 1);
        picture->height = height;
        const bool allocated = width > 0 && height > 0 && av_frame_get_buffer(picture, 0) >= 0;
        picture->width = width;
        return allocated;
    }
};

AviVideoWriter::AviVideoWriter(int threads) : m_nThreads(threads < 0 ? 0 : threads) {}

AviVideoWriter::~AviVideoWriter()
{
    Close();
}

bool AviVideoWriter::IsOpen() const
{
    return m_session != nullptr;
}

int AviVideoWriter::GetFrameCount() const
{
    return m_nFrameCount;
}

int AviVideoWriter::GetFrameRate() const
{
    return m_nFrameRate;
}

int AviVideoWriter::GetBitRate() const
{
    return m_nBitRate;
}

int AviVideoWriter::Open(const std::string& fileName, int width, int height, int frameRate, int bitRate)
{
    if (IsOpen())
        return kAlreadyOpen;
    m_strFileName = fileName;
    m_nWidth = width;
    m_nHeight = height;
    m_nFrameRate = frameRate;
    m_nBitRate = bitRate;
    m_nFrameCount = 0;

    auto session = std::make_unique<Session>();
    const char* name = m_strFileName.c_str();
    if (avformat_alloc_output_context2(&session->format, nullptr, nullptr, name) < 0 || !session->format) {
        session->format = nullptr;
        if (avformat_alloc_output_context2(&session->format, nullptr, "avi", name) < 0 || !session->format)
            return kNoOutputContext;
    }

    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return kNoEncoder;
    session->stream = avformat_new_stream(session->format, nullptr);
    session->codec = avcodec_alloc_context3(encoder);
    if (!session->stream || !session->codec)
        return kNoVideoStream;
    session->stream->id = static_cast<int>(session->format->nb_streams) - 1;

    AVCodecContext* codec = session->codec;
    codec->codec_id = AV_CODEC_ID_MPEG4;
    codec->bit_rate = bitRate;
    codec->width = width;
    codec->height = height;
    codec->time_base = AVRational{1, frameRate};
    codec->framerate = AVRational{frameRate, 1};
    codec->gop_size = kGopSize;
    codec->pix_fmt = kCodecFormat;
    codec->thread_count = m_nThreads;
    if (session->format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (frameRate <= 0 || avcodec_open2(codec, encoder, nullptr) < 0 ||
        avcodec_parameters_from_context(session->stream->codecpar, codec) < 0)
        return kEncoderNotOpened;
    session->stream->time_base = codec->time_base;
    session->stream->avg_frame_rate = codec->framerate;

    session->frame = av_frame_alloc();
    session->packet = av_packet_alloc();
    if (!session->frame || !session->packet)
        return kNoEncoderFrame;
    session->source = av_frame_alloc();
    if (!session->source || !Session::AllocatePlanes(session->frame, kCodecFormat, width, height) ||
        !Session::AllocatePlanes(session->source, kSourceFormat, width, height))
        return kNoPicture;
    // Black until the first frame, also for a first frame of an unknown depth.
    std::memset(session->source->buf[0]->data, 0, session->source->buf[0]->size);

    av_dump_format(session->format, 0, name, 1);
    if (session->NeedsFile()) {
        session->file = std::make_unique<OutputFile>();
        if (!session->file->Open(name)) {
            session->file.reset();
            return kFileNotOpened;
        }
        session->format->pb = session->file->Context();
    }
    if (avformat_write_header(session->format, nullptr) < 0 || (session->file && session->file->Failed())) {
        // The file holds no header a reader could use.
        if (session->file) {
            session->format->pb = nullptr;
            session->file.reset();
            std::remove(m_strFileName.c_str());
        }
        return kHeaderNotWritten;
    }
    m_session = std::move(session);
    return kSuccess;
}

int AviVideoWriter::InputFrame(int bitsPerPixel, const unsigned char* pixels, int width, int height)
{
    if (!IsOpen())
        return kNotOpen;
    const RowCopy copyRow = RowCopyOf(bitsPerPixel);
    if (copyRow) {
        if (!pixels || width != m_nWidth || height != m_nHeight)
            return kEncodeFailed;
        const int64_t stride = FrameConverter::RowStride(width, bitsPerPixel);
        AVFrame* source = m_session->source;
        for (int y = 0; y < height; ++y) {
            unsigned char* target = source->data[0] + static_cast<int64_t>(y) * source->linesize[0];
            copyRow(pixels + static_cast<int64_t>(height - 1 - y) * stride, target, width);
            // The pixel libswscale reads past an odd row is the row's last one.
            if (width & 1)
                std::memcpy(target + 3 * static_cast<int64_t>(width), target + 3 * static_cast<int64_t>(width - 1), 3);
        }
    }
    return Encode();
}

int AviVideoWriter::Encode()
{
    if (!IsOpen())
        return kNotOpen;
    Session& session = *m_session;
    if (!session.conversion) {
        SwsContext* conversion = sws_alloc_context();
        if (!conversion)
            return kNoConversionContext;
        av_opt_set_int(conversion, "srcw", m_nWidth, 0);
        av_opt_set_int(conversion, "srch", m_nHeight, 0);
        av_opt_set_int(conversion, "src_format", kSourceFormat, 0);
        av_opt_set_int(conversion, "dstw", m_nWidth, 0);
        av_opt_set_int(conversion, "dsth", m_nHeight, 0);
        av_opt_set_int(conversion, "dst_format", kCodecFormat, 0);
        av_opt_set_int(conversion, "sws_flags", kConversionFlags, 0);
        av_opt_set_int(conversion, "threads", m_nThreads, 0);
        if (sws_init_context(conversion, nullptr, nullptr) < 0) {
            sws_freeContext(conversion);
            return kNoConversionContext;
        }
        session.conversion = conversion;
    }

    // The encoder may still hold the last picture; it gets a copy then.
    if (av_frame_make_writable(session.frame) < 0)
        return kEncodeFailed;
    if (sws_scale_frame(session.conversion, session.frame, session.source) < 0)
        return kNoConversionContext;
    session.frame->pts = m_nFrameCount;
    if (avcodec_send_frame(session.codec, session.frame) < 0)
        return kEncodeFailed;
    const int written = WritePackets();
    if (written != kSuccess)
        return written;
    ++m_nFrameCount;
    return kSuccess;
}

// Writes every packet the encoder has ready; the first failure is returned,
// but the encoder is drained all the same.
int AviVideoWriter::WritePackets()
{
    Session& session = *m_session;
    int result = kSuccess;
    for (;;) {
        const int received = avcodec_receive_packet(session.codec, session.packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return result;
        if (received < 0)
            return result != kSuccess ? result : kEncodeFailed;
        if (session.packet->size == 0) {
            av_packet_unref(session.packet);
            continue;
        }
        av_packet_rescale_ts(session.packet, session.codec->time_base, session.stream->time_base);
        session.packet->stream_index = session.stream->index;
        // The muxer takes the packet's data and leaves it empty. A file that
        // failed keeps its error, which the muxer does not report itself.
        if ((av_interleaved_write_frame(session.format, session.packet) != 0 || (session.file && session.file->Failed())) &&
            result == kSuccess)
            result = kPacketNotWritten;
    }
}

int AviVideoWriter::Close()
{
    if (!IsOpen())
        return kNotOpen;
    Session& session = *m_session;
    // What the encoder still holds goes into the file before the trailer.
    int result = avcodec_send_frame(session.codec, nullptr) < 0 ? kEncodeFailed : WritePackets();
    if (av_write_trailer(session.format) != 0 && result == kSuccess)
        result = kPacketNotWritten;
    if (session.file) {
        session.format->pb = nullptr;
        if (!session.file->Finish() && result == kSuccess)
            result = kPacketNotWritten;
        session.file.reset();
    }
    m_session.reset();
    return result;
}
