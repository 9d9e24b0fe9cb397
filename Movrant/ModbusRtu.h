#pragma once
// Modbus RTU requests of the library: frame building, the one exchange of a
// request and its reply, argument checks and reply decoding shared by every
// operation.

#include "Movrant/Movrant.h"

#include <cstddef>
#include <cstdint>

namespace Movrant {

constexpr uint8_t kBroadcast = 0x80;
constexpr uint8_t kBroadcastFunctionBit = 0x80;
constexpr size_t kBufferSize = 256;

constexpr uint8_t kReadHoldingRegisters = 3;
constexpr uint8_t kReadInputRegisters = 4;
constexpr uint8_t kWriteSingleCoil = 5;
constexpr uint8_t kWriteSingleRegister = 6;
constexpr uint8_t kWriteMultipleRegisters = 16;

constexpr uint16_t kCoilOn = 0xFF00;
constexpr uint16_t kCoilOff = 0x0000;

// Axis codes carried in command bytes.
constexpr uint8_t kAxisCodeX = 1;
constexpr uint8_t kAxisCodeY = 2;
constexpr uint8_t kAxisCodeBoth = 3;

enum Axis : uint8_t { AxisX = 0, AxisY = 1, AxisBoth = 2 };

inline uint8_t SlaveByte(char slave) { return static_cast<uint8_t>(slave); }
inline uint8_t AxisByte(char axis) { return static_cast<uint8_t>(axis); }
inline bool IsSlave(char slave) { return SlaveByte(slave) >= 1 && SlaveByte(slave) <= 16; }
inline bool IsSlaveOrBroadcast(char slave) { return IsSlave(slave) || SlaveByte(slave) == kBroadcast; }
inline bool IsBroadcast(char slave) { return SlaveByte(slave) == kBroadcast; }
inline bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Ranges of the signed 24-bit and the 16-bit fields of requests.
constexpr int kMin24 = -8388608;
constexpr int kMax24 = 8388607;
constexpr int kMaxWord = 65535;
inline bool Is24(int value) { return InRange(value, kMin24, kMax24); }

// What a dispatcher returns of a leaf's result: the transport failures as they
// are, everything else as success.
inline int DispatchResult(int result)
{
    return result == MOVRANT_ERR_IO || result == MOVRANT_ERR_CRC || result == MOVRANT_ERR_NO_REPLY ? result : MOVRANT_OK;
}

// Selector 0 and 1 call their leaf; 2 calls the both-axes leaf.
template <typename LeafX, typename LeafY, typename LeafXY>
int ByAxisOrBoth(char axis, LeafX x, LeafY y, LeafXY xy)
{
    switch (AxisByte(axis)) {
    case AxisX: return DispatchResult(x());
    case AxisY: return DispatchResult(y());
    default: return DispatchResult(xy());
    }
}

// Selector 2 calls the X leaf, then the Y leaf; the Y result decides.
template <typename LeafX, typename LeafY>
int ByAxisInTurn(char axis, LeafX x, LeafY y)
{
    switch (AxisByte(axis)) {
    case AxisX: return DispatchResult(x());
    case AxisY: return DispatchResult(y());
    default:
        x();
        return DispatchResult(y());
    }
}

inline bool IsSelector(char axis) { return AxisByte(axis) <= AxisBoth; }
inline bool IsSingleAxis(char axis) { return AxisByte(axis) <= AxisY; }

inline bool ExchangeFailed(int result) { return DispatchResult(result) != MOVRANT_OK; }

// The function byte of a request: bit 7 set for the broadcast address when the
// operation allows broadcast.
inline uint8_t FunctionFor(char slave, uint8_t function, bool broadcastAllowed)
{
    return broadcastAllowed && IsBroadcast(slave) ? static_cast<uint8_t>(function | kBroadcastFunctionBit) : function;
}

// One request and its reply: sends the frame (CRC filled in), clears buf and
// reads the reply; the result of the read.
int Exchange(int port, uint8_t* frame, int length);

// Function 3 or 4 for count registers from start.
int ReadRegisters(int port, char slave, uint8_t function, uint16_t start, uint16_t count);
// Function 5 or 6 (or their broadcast forms): one coil or register.
int WriteSingle(int port, char slave, uint8_t function, uint16_t address, uint16_t value);
// Function 16 (or 0x90): byteCount data bytes from start (byteCount even).
int WriteMultiple(int port, char slave, uint8_t function, uint16_t start, const uint8_t* data, size_t byteCount);

// Register i of a read reply in buf, high byte first.
inline uint16_t ReplyRegister(size_t index = 0)
{
    return static_cast<uint16_t>((buf[3 + 2 * index] << 8) | buf[4 + 2 * index]);
}
inline int Bit(uint16_t value, int bit) { return (value >> bit) & 1; }

// Big-endian fields of request data.
inline void PutField16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
inline void PutField24(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 16);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value);
}
inline void PutField32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// A 24-bit two's complement value in a 32-bit number, extended to its sign.
inline int SignExtend24(int32_t value)
{
    return value >= 0x800000 ? static_cast<int>(static_cast<int64_t>(value) - 0x1000000) : value;
}

} // namespace Movrant
