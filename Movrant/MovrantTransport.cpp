// The port table, opening and closing, the Windows-style time-outs, sending a
// request and reading and checking its reply.

#include "Movrant/ModbusRtu.h"

#include "Platform/Serial/KySerialPort.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
MOVRANT_API int hComm[256] = {
#define MOVRANT_CLOSED8 -1, -1, -1, -1, -1, -1, -1, -1
#define MOVRANT_CLOSED64 MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8, MOVRANT_CLOSED8
    MOVRANT_CLOSED64, MOVRANT_CLOSED64, MOVRANT_CLOSED64, MOVRANT_CLOSED64
#undef MOVRANT_CLOSED64
#undef MOVRANT_CLOSED8
};
MOVRANT_API unsigned char buf[256] = {};
}

namespace Movrant {
namespace {

constexpr int kPortCount = 256;
constexpr uint32_t kMaxDword = 0xFFFFFFFF;
constexpr size_t kFirstReadSize = 255;
constexpr int kClosed = -1;

// The five COMMTIMEOUTS values, in milliseconds.
struct CommTimeouts
{
    uint32_t readInterval = 20;
    uint32_t readTotalMultiplier = 350;
    uint32_t readTotalConstant = 10;
    uint32_t writeTotalMultiplier = 1000;
    uint32_t writeTotalConstant = 10;
};

// What the last request on a port asks of its reply, for the reply check.
struct ExpectedReply
{
    bool known = false;
    uint8_t slave = 0;
    uint8_t function = 0;
    uint8_t fields[4] = {}; // echoed by functions 5, 6 and 16 (16: start and count)
    uint16_t byteCount = 0;  // functions 3 and 4
};

// What the serial driver would keep per open handle.
struct PortState
{
    CommTimeouts timeouts;
    ExpectedReply expected;
};

std::array<PortState, kPortCount> g_ports;

constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        uint16_t crc = static_cast<uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[value] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

uint16_t ModbusCrc(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

bool IsPortNumber(int port) { return port >= 0 && port < kPortCount; }
int Descriptor(int port) { return IsPortNumber(port) ? hComm[port] : kClosed; }

int ClampToInt(uint64_t milliseconds)
{
    return static_cast<int>(std::min<uint64_t>(milliseconds, std::numeric_limits<int>::max()));
}

// The reply length that the function byte announces, 0 when it announces none
// (exception replies: 5).
size_t AnnouncedLength(const uint8_t* reply, size_t count)
{
    if (count < 2)
        return 0;
    switch (reply[1]) {
    case kReadHoldingRegisters:
    case kReadInputRegisters:
        return count < 3 ? 0 : 5 + static_cast<size_t>(reply[2]);
    case kWriteSingleCoil:
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
        return 8;
    default:
        return (reply[1] & 0x80) ? 5 : 0;
    }
}

// A read may end early once a whole reply with a good CRC is in buf.
bool ReplyComplete(const void* context, size_t count)
{
    const size_t offset = *static_cast<const size_t*>(context);
    const size_t have = offset + count;
    const size_t length = AnnouncedLength(buf, have);
    return length != 0 && length <= kBufferSize && have >= length && ModbusCrc(buf, length) == 0;
}

// ReadFile of up to size bytes into buf at offset under the port's time-outs;
// the count, or -1 when the read failed.
long ReadLikeReadFile(int fd, const CommTimeouts& timeouts, size_t offset, size_t size)
{
    uint8_t* into = buf + offset;
    if (timeouts.readInterval == kMaxDword && timeouts.readTotalMultiplier == 0 && timeouts.readTotalConstant == 0)
        return KySerial::ReadGap(fd, into, size, 0, 0);
    if (timeouts.readInterval == kMaxDword && timeouts.readTotalMultiplier == kMaxDword
        && timeouts.readTotalConstant != 0 && timeouts.readTotalConstant != kMaxDword)
        return KySerial::ReadSome(fd, into, size, ClampToInt(timeouts.readTotalConstant));
    const bool bounded = timeouts.readTotalMultiplier != 0 || timeouts.readTotalConstant != 0;
    const int total = bounded
        ? ClampToInt(uint64_t{timeouts.readTotalMultiplier} * size + timeouts.readTotalConstant)
        : -1;
    const int gap = ClampToInt(timeouts.readInterval);
    return KySerial::ReadGapUntil(fd, into, size, gap, total, &ReplyComplete, &offset);
}

void RememberRequest(ExpectedReply& expected, const uint8_t* frame, int length)
{
    expected = {};
    if (length < 8)
        return;
    const uint8_t function = frame[1] & 0x7F;
    expected.slave = frame[0];
    expected.function = function;
    std::memcpy(expected.fields, frame + 2, 4);
    if (function == kReadHoldingRegisters || function == kReadInputRegisters) {
        const uint32_t count = (uint32_t{frame[4]} << 8) | frame[5];
        expected.byteCount = static_cast<uint16_t>(std::min<uint32_t>(count * 2, 0xFFFF));
        expected.known = true;
    } else if (function == kWriteSingleCoil || function == kWriteSingleRegister || function == kWriteMultipleRegisters) {
        expected.known = true;
    }
}

// A reply with a good CRC must also answer the request that was sent.
bool ReplyFitsRequest(const ExpectedReply& expected)
{
    if (!expected.known)
        return true;
    if (expected.slave != kBroadcast && buf[0] != expected.slave)
        return false;
    if (buf[1] != expected.function)
        return false;
    if (expected.function == kReadHoldingRegisters || expected.function == kReadInputRegisters)
        return buf[2] == expected.byteCount;
    // 5 and 6 echo their four field bytes, 16 its start and count.
    return std::memcmp(buf + 2, expected.fields, sizeof expected.fields) == 0;
}

// The reply length that buf's function byte gives, 0 for none.
size_t ExpectedLength()
{
    switch (buf[1]) {
    case kReadHoldingRegisters:
    case kReadInputRegisters:
        return 5 + static_cast<size_t>(buf[2]);
    case kWriteSingleCoil:
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
        return 8;
    default:
        return 0;
    }
}

} // namespace

int Exchange(int port, uint8_t* frame, int length)
{
    kelmot_Send(port, frame, length);
    std::memset(buf, 0, sizeof buf);
    return kelmot_Read(port);
}

int ReadRegisters(int port, char slave, uint8_t function, uint16_t start, uint16_t count)
{
    uint8_t frame[8] = {SlaveByte(slave), function};
    PutField16(frame + 2, start);
    PutField16(frame + 4, count);
    return Exchange(port, frame, sizeof frame);
}

int WriteSingle(int port, char slave, uint8_t function, uint16_t address, uint16_t value)
{
    uint8_t frame[8] = {SlaveByte(slave), function};
    PutField16(frame + 2, address);
    PutField16(frame + 4, value);
    return Exchange(port, frame, sizeof frame);
}

int WriteMultiple(int port, char slave, uint8_t function, uint16_t start, const uint8_t* data, size_t byteCount)
{
    constexpr size_t kMaxData = kBufferSize - 9;
    if (byteCount > kMaxData || byteCount % 2 != 0)
        return MOVRANT_ERR_RANGE;
    uint8_t frame[kBufferSize] = {SlaveByte(slave), function};
    PutField16(frame + 2, start);
    PutField16(frame + 4, static_cast<uint32_t>(byteCount / 2));
    frame[6] = static_cast<uint8_t>(byteCount);
    std::memcpy(frame + 7, data, byteCount);
    return Exchange(port, frame, static_cast<int>(9 + byteCount));
}

} // namespace Movrant

using namespace Movrant;

extern "C" {

MOVRANT_API int CRC16(const unsigned char* data, int length)
{
    const uint16_t crc = length > 0 && data ? ModbusCrc(data, static_cast<size_t>(length)) : 0xFFFF;
    return ((crc & 0xFF) << 8) | (crc >> 8);
}

MOVRANT_API int kelmot_Open(int port, int baudRate)
{
    if (!IsPortNumber(port))
        return MOVRANT_ERR_PORT;
    // An open entry stays as it is: its port is held exclusively, and
    // overwriting it would lose the descriptor.
    if (hComm[port] != kClosed)
        return MOVRANT_ERR_PORT;
    const int fd = KySerial::OpenPort(port);
    hComm[port] = fd;
    g_ports[port] = {};
    if (fd < 0)
        return MOVRANT_ERR_PORT;
    KySerial::LineSettings line;
    if (!KySerial::GetLine(fd, line))
        return MOVRANT_ERR_PORT;
    KySerial::Purge(fd, true, true);
    switch (baudRate) {
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200:
        break;
    default:
        return MOVRANT_ERR_BAUDRATE;
    }
    // Flow control stays as the driver had it.
    line.baudRate = static_cast<uint32_t>(baudRate);
    line.dataBits = 8;
    line.parity = KySerial::Parity::None;
    line.stopBits = KySerial::StopBits::One;
    return KySerial::SetLine(fd, line) ? MOVRANT_OK : MOVRANT_ERR_PORT;
}

MOVRANT_API int kelmot_Timeout(int port, int readIntervalTimeout, int readTotalTimeoutMultiplier,
    int readTotalTimeoutConstant, int writeTotalTimeoutMultiplier, int writeTotalTimeoutConstant)
{
    if (Descriptor(port) < 0)
        return MOVRANT_ERR_PORT;
    // The values are the driver's unsigned milliseconds: -1 is MAXDWORD.
    CommTimeouts& timeouts = g_ports[port].timeouts;
    timeouts.readInterval = static_cast<uint32_t>(readIntervalTimeout);
    timeouts.readTotalMultiplier = static_cast<uint32_t>(readTotalTimeoutMultiplier);
    timeouts.readTotalConstant = static_cast<uint32_t>(readTotalTimeoutConstant);
    timeouts.writeTotalMultiplier = static_cast<uint32_t>(writeTotalTimeoutMultiplier);
    timeouts.writeTotalConstant = static_cast<uint32_t>(writeTotalTimeoutConstant);
    return MOVRANT_OK;
}

MOVRANT_API int kelmot_Close(int port)
{
    const int fd = Descriptor(port);
    if (fd < 0)
        return MOVRANT_ERR_PORT;
    KySerial::CloseDevice(fd);
    hComm[port] = kClosed;
    g_ports[port] = {};
    return MOVRANT_OK;
}

MOVRANT_API int kelmot_Send(int port, unsigned char* frame, int length)
{
    const int fd = Descriptor(port);
    if (fd < 0 || !frame || length < 3)
        return MOVRANT_ERR_IO;
    PortState& state = g_ports[port];
    // A late byte of an earlier reply must not be taken for the next reply.
    KySerial::Purge(fd, true, true);
    const int crc = CRC16(frame, length - 2);
    frame[length - 2] = static_cast<uint8_t>(crc >> 8);
    frame[length - 1] = static_cast<uint8_t>(crc);
    RememberRequest(state.expected, frame, length);
    const CommTimeouts& timeouts = state.timeouts;
    const bool bounded = timeouts.writeTotalMultiplier != 0 || timeouts.writeTotalConstant != 0;
    const int total = bounded
        ? ClampToInt(uint64_t{timeouts.writeTotalMultiplier} * static_cast<uint64_t>(length) + timeouts.writeTotalConstant)
        : std::numeric_limits<int>::max();
    const size_t size = static_cast<size_t>(length);
    if (KySerial::Write(fd, frame, size, total) != size)
        return MOVRANT_ERR_IO;
    // The reply's time-out runs from the end of the request, not from the write call.
    return KySerial::Drain(fd) ? MOVRANT_OK : MOVRANT_ERR_IO;
}

MOVRANT_API int kelmot_Read(int port)
{
    const int fd = Descriptor(port);
    if (fd < 0)
        return MOVRANT_ERR_IO;
    const PortState& state = g_ports[port];
    const long first = ReadLikeReadFile(fd, state.timeouts, 0, kFirstReadSize);
    if (first < 0)
        return MOVRANT_ERR_IO;
    size_t count = static_cast<size_t>(first);
    // The function byte or the byte count may still be missing.
    if (count <= 2) {
        const long more = ReadLikeReadFile(fd, state.timeouts, count, kBufferSize - count);
        if (more > 0)
            count += static_cast<size_t>(more);
    }
    size_t length = ExpectedLength();
    if (length == 0)
        return buf[0] == 0 && buf[1] == 0 && buf[2] == 0 ? MOVRANT_ERR_NO_REPLY : MOVRANT_ERR_IO;
    if (count < length && count < kBufferSize) {
        const long more = ReadLikeReadFile(fd, state.timeouts, count, kBufferSize - count);
        if (more > 0)
            count += static_cast<size_t>(more);
        // The byte count may have come only with this read.
        length = ExpectedLength();
    }
    // A byte count that runs past buf cannot be a reply to any request here.
    if (length > kBufferSize)
        return MOVRANT_ERR_IO;
    if (ModbusCrc(buf, length) != 0)
        return MOVRANT_ERR_CRC;
    return ReplyFitsRequest(state.expected) ? MOVRANT_OK : MOVRANT_ERR_IO;
}

} // extern "C"
