#pragma once
// Serial ports on POSIX termios in place of the Windows COM ports. Port number
// N (N >= 1) is the path in the environment variable "COM<N>" when set, else
// /dev/ttyS<N-1>. A port is used exclusively: flock on the descriptor, which
// holds also for root. Only the standard library and POSIX are used here.

#include <cstddef>
#include <cstdint>
#include <string>

namespace KySerial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

struct LineSettings
{
    uint32_t baudRate = 9600;   // any rate; non-standard rates go through termios2
    int dataBits = 8;           // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool hardwareFlowControl = false; // RTS/CTS
    bool softwareFlowControl = false; // XON/XOFF both ways
};

// The device path of a port number; empty for numbers below 1.
std::string DevicePathForPort(int portNumber);

// Opens the device for reading and writing, non-blocking, without making it
// the controlling terminal, locks it exclusively and puts it in raw mode.
// Returns the descriptor, or -1 with errno set (EBUSY when another handle
// holds the port).
int OpenDevice(const std::string& path);
int OpenPort(int portNumber);

// Releases the lock and closes the descriptor; -1 is ignored.
void CloseDevice(int fd);

// Raw 8-bit mode: no echo, no line editing, no character translation, no
// signals; reads return what is there.
bool SetRaw(int fd);
bool SetLine(int fd, const LineSettings& settings);
bool GetLine(int fd, LineSettings& settings);

// Writes all bytes, waiting up to timeoutMs in all for room; returns the
// number of bytes written (less than size on time-out or error).
size_t Write(int fd, const void* data, size_t size, int timeoutMs);
// Waits until every written byte has left the port (tcdrain).
bool Drain(int fd);

// Waits up to timeoutMs for the first byte, then returns what is there, up to
// size bytes; 0 on time-out, -1 on error or hang-up.
long ReadSome(int fd, void* data, size_t size, int timeoutMs);
// Reads until size bytes have come, no byte has come for gapMs after the
// last one, or totalMs have passed since the call; returns the count, or -1
// on error or hang-up before any byte came. gapMs 0 or less: no gap rule;
// totalMs below 0: no total bound.
long ReadGap(int fd, void* data, size_t size, int gapMs, int totalMs);
// As ReadGap, and also ends as soon as complete(context, count) holds after a
// read, count being the bytes read so far; a null complete never holds.
using ReadComplete = bool (*)(const void* context, size_t count);
long ReadGapUntil(int fd, void* data, size_t size, int gapMs, int totalMs, ReadComplete complete, const void* context);

// Waits up to timeoutMs until the port can be read: 1 readable, 0 time-out,
// -1 error or hang-up (POLLHUP, POLLERR).
int WaitReadable(int fd, int timeoutMs);

// Bytes waiting in the input queue.
size_t BytesWaiting(int fd);

// Discards pending input, output or both.
bool Purge(int fd, bool input, bool output);

// Owns one open port; closes it when destroyed.
class SerialPort
{
public:
    SerialPort() = default;
    explicit SerialPort(int fd) : m_fd(fd) {}
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    SerialPort(SerialPort&& other) noexcept : m_fd(other.Release()) {}
    SerialPort& operator=(SerialPort&& other) noexcept;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    int Release();

private:
    int m_fd = -1;
};

} // namespace KySerial
