// Windows metafiles, read only, rendered by libwmf: placeable files over the
// rectangle their header gives, others over the extent of what they draw, at
// 96 pixels per inch (the longer side at most 4096 pixels).
//
// libwmf runs in the renderer process (WmfRendering.h), never in ours: the
// header fields it allocates by are checked here first, the file goes to the
// renderer through an anonymous memory file, and the pixels come back through
// a pipe. A renderer that crashes, runs out of its time or memory, or is not
// done within the wait is killed, and the file is refused.

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/WmfRendering.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace KyImaging {

namespace {

using namespace WmfRendering;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kHeaderBytes = 18;
constexpr uint32_t kHeaderWords = kHeaderBytes / 2;
// How often a wait looks at the caller's cancel request.
constexpr auto kEscapeInterval = std::chrono::milliseconds(100);

bool IsMetafileHeader(const uint8_t* head)
{
    // Memory or disk file, nine words of header, version 1 or 3.
    return (Le16(head) == 1 || Le16(head) == 2) && Le16(head + 2) == kHeaderWords &&
           (Le16(head + 4) == 0x0100 || Le16(head + 4) == 0x0300);
}

// libwmf sizes its buffers by the header's file size and largest record (in
// 16-bit words) without looking at the file: neither may exceed what is there.
void CheckSizeFields(const uint8_t* data, size_t size)
{
    const size_t start = size >= 4 && Le32(data) == kPlaceableKey ? kPlaceableBytes : 0;
    if (size < start + kHeaderBytes)
        throw CodecError("WMF: the file is truncated");
    const uint8_t* head = data + start;
    if (!IsMetafileHeader(head))
        throw CodecError("not a Windows metafile");
    const uint64_t words = (size - start) / 2;
    if (Le32(head + 6) > words)
        throw CodecError("WMF: the file is truncated");
    if (Le32(head + 12) > words - kHeaderWords)
        throw CodecError("WMF: the header's largest record is larger than the file");
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::filesystem::path RendererPath()
{
    try {
        const std::wstring folder = KyFolders::ModuleFolder(reinterpret_cast<const void*>(&MakeWmfCodec));
        return folder.empty() ? std::filesystem::path() : KyFolders::ToPath(folder) / kProgramName;
    } catch (const KyText::ConversionError&) {
        return {};
    }
}

// The file as the renderer's standard input: an anonymous memory file.
int MemoryFileOf(const uint8_t* data, size_t size)
{
    Descriptor file(memfd_create("metafile", MFD_CLOEXEC));
    if (file.Get() < 0)
        throw CodecError("WMF: not enough memory");
    while (size > 0) {
        const ssize_t written = ::write(file.Get(), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw CodecError("WMF: not enough memory");
        data += written;
        size -= size_t(written);
    }
    return file.Release();
}

// One run of the renderer on one file. Its reply is read with a deadline; the
// destructor kills and reaps a renderer that is still there.
class Renderer
{
public:
    Renderer(const uint8_t* data, size_t size, const Image& image)
        : m_image(image), m_deadline(Clock::now() + std::chrono::seconds(kWaitSeconds))
    {
        const std::filesystem::path program = RendererPath();
        if (program.empty())
            throw CodecError("WMF: the renderer cannot be found");
        const Descriptor input(MemoryFileOf(data, size));
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw CodecError("WMF: the renderer cannot be started");
        m_reply.Reset(ends[0]);
        const Descriptor replyEnd(ends[1]);
        Spawn(program, input.Get(), replyEnd.Get());
    }

    ~Renderer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Exactly size bytes of the reply; false when the reply ends early or the
    // wait is over (Failure then says why).
    bool Read(void* destination, size_t size)
    {
        auto* bytes = static_cast<uint8_t*>(destination);
        while (size > 0) {
            if (!WaitForReply())
                return false;
            const ssize_t got = ::read(m_reply.Get(), bytes, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            bytes += got;
            size -= size_t(got);
        }
        return true;
    }

    // Waits for the renderer to end (killing it at the deadline); empty when
    // it rendered the file, else why it did not.
    std::string Failure()
    {
        const int status = Reap();
        if (m_timedOut)
            return "WMF: the picture takes too long to draw";
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGXCPU || signal == SIGKILL)
                return "WMF: the picture takes too long to draw";
            return "WMF: the renderer failed on this file (signal " + std::to_string(signal) + ")";
        }
        if (!WIFEXITED(status))
            return "WMF: the renderer failed on this file";
        switch (WEXITSTATUS(status)) {
        case Rendered: return {};
        case Invalid: return "WMF: the file is invalid";
        case NoSize: return "WMF: the picture has no size";
        case NotDrawn: return "WMF: the picture cannot be drawn";
        case NoMemory: return "WMF: not enough memory for the picture";
        default: return "WMF: the renderer failed on this file (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
        }
    }

private:
    void Spawn(const std::filesystem::path& program, int input, int reply)
    {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, reply, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // Nothing the host blocks or ignores may keep the limits from ending it.
        sigset_t none, ended;
        sigemptyset(&none);
        sigemptyset(&ended);
        for (const int signal : {SIGXCPU, SIGPIPE, SIGFPE, SIGSEGV, SIGBUS})
            sigaddset(&ended, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &ended);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string path = program.string();
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        const int error = posix_spawn(&m_pid, path.c_str(), &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            m_pid = -1;
            throw CodecError("WMF: the renderer cannot be started");
        }
    }

    // True once the reply has bytes or has ended, false at the deadline.
    bool WaitForReply()
    {
        for (;;) {
            CheckEscape(m_image);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd reply{m_reply.Get(), POLLIN, 0};
            const int ready = ::poll(&reply, 1, int(std::min(left, kEscapeInterval).count()));
            if (ready > 0 || (ready < 0 && errno != EINTR))
                return true;
        }
    }

    // The renderer's wait status; it is killed at the deadline.
    int Reap()
    {
        int& status = m_status;
        auto pause = std::chrono::milliseconds(1);
        while (m_pid > 0) {
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid || (ended < 0 && errno != EINTR)) {
                m_pid = -1;
                break;
            }
            if (Clock::now() >= m_deadline || m_timedOut) {
                m_timedOut = true;
                ::kill(m_pid, SIGKILL);
                while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
                }
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        return status;
    }

    const Image& m_image;
    const Clock::time_point m_deadline;
    Descriptor m_reply;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_timedOut = false;
};

class WmfCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatWmf; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        if (size >= 4 && Le32(head) == kPlaceableKey)
            return true;
        return size >= kHeaderBytes && IsMetafileHeader(head);
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t head[kProbeBytes] = {};
        const size_t got = source.Read(head, sizeof(head));
        if (!Probe(head, got))
            throw CodecError("not a Windows metafile");
        const uint8_t* data = source.Map();
        if (!data)
            throw CodecError("the file cannot be read");
        const size_t size = size_t(source.Size());
        CheckSizeFields(data, size);
        if (size > kLargestFile)
            throw CodecError("WMF: the file is too large to draw");

        Renderer renderer(data, size, image);
        uint8_t reply[kReplyHeaderBytes];
        if (!renderer.Read(reply, sizeof(reply)))
            throw CodecError(FailureOf(renderer));
        const uint32_t width = Le32(reply + 4);
        const uint32_t height = Le32(reply + 8);
        if (Le32(reply) != kReplyKey || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
            throw CodecError("WMF: the renderer's reply is invalid");
        CreateOrThrow(image, width, height, 24, FormatWmf);
        for (uint32_t y = 0; y < height; ++y) {
            if (!renderer.Read(image.GetBits(height - 1 - y), size_t(width) * 3))
                throw CodecError(FailureOf(renderer));
        }
        if (const std::string failure = renderer.Failure(); !failure.empty())
            throw CodecError(failure);
    }

private:
    // Why a reply ended early; a renderer that claims success is still refused.
    static std::string FailureOf(Renderer& renderer)
    {
        const std::string failure = renderer.Failure();
        return failure.empty() ? "WMF: the renderer's reply is incomplete" : failure;
    }
};

} // namespace

std::unique_ptr<Codec> MakeWmfCodec() { return std::make_unique<WmfCodec>(); }

} // namespace KyImaging
