/*
 * Opens Linux serial devices, sets their line parameters and moves bytes under time limits. The
 * free functions work on a plain descriptor; SerialPort adds ownership of one. OpenDevice makes
 * the descriptor non-blocking, exclusive and raw, and SetLine then sets framing, flow control and
 * speed. The timed transfer functions wait in poll and turn their overall time-out into one fixed
 * deadline at the start, so signals and partial transfers do not lengthen it.
 */
#include "Platform/Serial/KySerialPort.h"

#include "Platform/Serial/KySerialBaudRate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace KySerial {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative.
int MillisecondsLeft(Clock::time_point deadline)
{
    // Rounded up, so 0.3 ms left gives 1, not 0: a wait does not end early, and callers do not
    // spin through zero-length polls.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// A negative time-out counts as 0 here, so it means one immediate check rather than an endless
// wait.
Clock::time_point DeadlineAfter(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

// poll on one descriptor, restarted after signals until the deadline; the
// revents, 0 on time-out, -1 on error.
int PollUntil(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = poll(&entry, 1, MillisecondsLeft(deadline));
        if (result > 0)
            return entry.revents;
        if (result == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

tcflag_t DataBitsFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

int DataBitsOf(tcflag_t flags)
{
    switch (flags & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

} // namespace

// Port 3 gives the value of the environment variable COM3 when that is set and not empty, else
// /dev/ttyS2, as the device names count from 0. Numbers below 1 give an empty path.
std::string DevicePathForPort(int portNumber)
{
    if (portNumber < 1)
        return {};
    const std::string variable = "COM" + std::to_string(portNumber);
    if (const char* path = std::getenv(variable.c_str()); path && *path)
        return path;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

int OpenDevice(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier and write from blocking on a full buffer, which Write relies on.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // flock binds the open file description, so a second open of the same
    // device fails here even for root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno; a device locked elsewhere is reported as EBUSY.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (!SetRaw(fd)) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int OpenPort(int portNumber)
{
    const std::string path = DevicePathForPort(portNumber);
    if (path.empty()) {
        errno = EINVAL;
        return -1;
    }
    return OpenDevice(path);
}

void CloseDevice(int fd)
{
    if (fd < 0)
        return;
    // The lock belongs to the open file description, which a duplicated or inherited descriptor
    // keeps alive; without this it would outlast the close.
    flock(fd, LOCK_UN);
    close(fd);
}

bool SetRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN);
    settings.c_cflag |= CREAD | CLOCAL;
    // With both at 0 a read returns at once even when nothing has arrived, so the readers poll
    // first and take a read of 0 bytes after that as a line that has gone.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool SetLine(int fd, const LineSettings& settings)
{
    // One and a half stop bits go only with five data bits, two only with six to eight; 5 data
    // bits with StopBits::Two is refused before the device is touched.
    const bool validStopBits = settings.stopBits == StopBits::One
        || (settings.stopBits == StopBits::OnePointFive && settings.dataBits == 5)
        || (settings.stopBits == StopBits::Two && settings.dataBits != 5);
    if (settings.dataBits < 5 || settings.dataBits > 8 || !validStopBits || settings.baudRate == 0) {
        errno = EINVAL;
        return false;
    }
    termios line{};
    if (tcgetattr(fd, &line) != 0)
        return false;
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= DataBitsFlag(settings.dataBits);
    // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without it. These
    // flags were all cleared above, so None has nothing to do.
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: line.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: line.c_cflag |= PARENB; break;
    case Parity::Mark: line.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: line.c_cflag |= PARENB | CMSPAR; break;
    }
    // A UART sends one and a half stop bits when asked for two with five data bits.
    if (settings.stopBits != StopBits::One)
        line.c_cflag |= CSTOPB;
    if (settings.hardwareFlowControl)
        line.c_cflag |= CRTSCTS;
    line.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (settings.softwareFlowControl)
        line.c_iflag |= IXON | IXOFF;
    if (tcsetattr(fd, TCSANOW, &line) != 0)
        return false;
    // Drivers quietly drop what they cannot do (a pty keeps eight bits without
    // parity): what did not stick is a failure.
    termios kept{};
    if (tcgetattr(fd, &kept) != 0)
        return false;
    const tcflag_t lineFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    const tcflag_t flowFlags = IXON | IXOFF | IXANY;
    if ((kept.c_cflag & lineFlags) != (line.c_cflag & lineFlags) || (kept.c_iflag & flowFlags) != (line.c_iflag & flowFlags)) {
        errno = EINVAL;
        return false;
    }
    // The speed comes last: Set reads the settings back and changes only the speed fields, which
    // keeps the framing just checked.
    return BaudRate::Set(fd, settings.baudRate);
}

bool GetLine(int fd, LineSettings& settings)
{
    termios line{};
    if (tcgetattr(fd, &line) != 0)
        return false;
    uint32_t rate = 0;
    if (!BaudRate::Get(fd, rate))
        return false;
    // The caller's settings are written only from here on, so a failed call leaves them as they
    // were.
    settings.baudRate = rate;
    settings.dataBits = DataBitsOf(line.c_cflag);
    if (!(line.c_cflag & PARENB))
        settings.parity = Parity::None;
    else if (line.c_cflag & CMSPAR)
        settings.parity = (line.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
        settings.parity = (line.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    if (!(line.c_cflag & CSTOPB))
        settings.stopBits = StopBits::One;
    else
        settings.stopBits = settings.dataBits == 5 ? StopBits::OnePointFive : StopBits::Two;
    settings.hardwareFlowControl = (line.c_cflag & CRTSCTS) != 0;
    settings.softwareFlowControl = (line.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
    return true;
}

// Returns how many bytes the driver took, fewer than size after a time-out or an error. Writing
// comes before waiting, so even a time-out of 0 sends what fits: if 600 of 1000 bytes are taken
// and no room appears in time, the result is 600.
size_t Write(int fd, const void* data, size_t size, int timeoutMs)
{
    const auto deadline = DeadlineAfter(timeoutMs);
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t result = write(fd, bytes + written, size - written);
        if (result > 0) {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        const int events = PollUntil(fd, POLLOUT, deadline);
        if (events <= 0 || (events & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return written;
}

// Blocks with no time limit until the driver has sent its output; a signal only restarts the wait.
bool Drain(int fd)
{
    for (;;) {
        if (tcdrain(fd) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

int WaitReadable(int fd, int timeoutMs)
{
    const int events = PollUntil(fd, POLLIN, DeadlineAfter(timeoutMs));
    if (events < 0)
        return -1;
    // Bytes that came before a hang-up are still handed out; a hung-up line
    // reports itself readable with nothing to read.
    if ((events & POLLIN) && (!(events & (POLLHUP | POLLERR)) || BytesWaiting(fd) > 0))
        return 1;
    if (events & (POLLERR | POLLHUP | POLLNVAL))
        return -1;
    return 0;
}

long ReadSome(int fd, void* data, size_t size, int timeoutMs)
{
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        const int ready = WaitReadable(fd, MillisecondsLeft(deadline));
        if (ready <= 0)
            return ready;
        const ssize_t result = read(fd, data, size);
        if (result > 0)
            return static_cast<long>(result);
        // End of file: the other side has gone.
        if (result == 0 && size > 0)
            return -1;
        if (result == 0)
            return 0;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (MillisecondsLeft(deadline) == 0)
            return 0;
    }
}

long ReadGap(int fd, void* data, size_t size, int gapMs, int totalMs)
{
    return ReadGapUntil(fd, data, size, gapMs, totalMs, nullptr, nullptr);
}

// Collects bytes until the buffer is full, complete returns true, the line stays silent for gapMs
// after a first byte, or totalMs has passed. A negative totalMs sets no overall limit, a gapMs of
// 0 or less no gap limit. A time-out returns what has come, possibly 0; a failure returns -1 only
// when nothing has.
long ReadGapUntil(int fd, void* data, size_t size, int gapMs, int totalMs, ReadComplete complete, const void* context)
{
    const bool bounded = totalMs >= 0;
    const auto deadline = DeadlineAfter(totalMs);
    auto* bytes = static_cast<unsigned char*>(data);
    size_t got = 0;
    while (got < size) {
        // With totalMs 500 and gapMs 20 the first byte may take 500 ms; after it each wait is at
        // most 20 ms, or 8 when only 8 remain. Without an overall limit the first wait is -1,
        // which poll takes as endless.
        int wait = bounded ? MillisecondsLeft(deadline) : -1;
        if (got > 0 && gapMs > 0)
            wait = wait < 0 ? gapMs : std::min(wait, gapMs);
        pollfd entry{fd, POLLIN, 0};
        const int polled = poll(&entry, 1, wait);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            break;
        if (polled < 0 || !(entry.revents & POLLIN))
            return got > 0 ? static_cast<long>(got) : -1;
        const ssize_t result = read(fd, bytes + got, size - got);
        if (result > 0) {
            got += static_cast<size_t>(result);
            if (complete && complete(context, got))
                break;
            continue;
        }
        if (result < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return got > 0 ? static_cast<long>(got) : -1;
    }
    return static_cast<long>(got);
}

// A failed query reads as 0, which makes WaitReadable treat a hung-up line as having nothing left.
size_t BytesWaiting(int fd)
{
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<size_t>(count);
}

bool Purge(int fd, bool input, bool output)
{
    if (!input && !output)
        return true;
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    return tcflush(fd, queue) == 0;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    // Without this test a self-move would close the port's own descriptor.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

bool SerialPort::Open(const std::string& path)
{
    // Closing first drops the port's own lock; reopening the same device would otherwise fail with
    // EBUSY.
    Close();
    m_fd = OpenDevice(path);
    return m_fd >= 0;
}

void SerialPort::Close()
{
    CloseDevice(m_fd);
    m_fd = -1;
}

// Hands the descriptor over still open and locked; closing it is now the caller's task, and this
// port counts as closed.
int SerialPort::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace KySerial
