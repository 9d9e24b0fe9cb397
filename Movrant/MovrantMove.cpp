// Positioning and interpolated moves: one motion block written from register
// 0x0001 on.

#include "Movrant/ModbusRtu.h"

namespace Movrant {
namespace {

// Turns the arguments of a move into a command byte, a second byte holding an axis code or flag,
// and packed number fields, then sends them in a single write. The general functions, such as
// kelmot_ABSMove, check the values, then the slave, then the axis or flag, and pass on to a
// variant for that choice. The variants check nothing themselves but can be called directly, so
// their callers must keep the ranges. No state is held between calls.
constexpr uint16_t kMotionBlock = 0x0001;

constexpr uint8_t kAbsoluteMove = 0x71;
constexpr uint8_t kIncrementalMove = 0x72;
constexpr uint8_t kLinearInterpolation = 0x73;
constexpr uint8_t kInterpolation81 = 0x81;
constexpr uint8_t kInterpolation91 = 0x91;
constexpr uint8_t kInterpolation92 = 0x92;

// The second byte of the interpolated moves, where positioning moves carry an axis code.
constexpr uint8_t kFlagOn = 0x01;
constexpr uint8_t kFlagOff = 0x00;

// This is 2^28 - 1, the upper limit of the last value in the commands that end in a 32-bit field;
// that value may not be negative.
constexpr int kMax28 = 268435455;

// The byte count must be even, since a register holds two bytes: the blocks of 8, 10 and 18 bytes
// fill 4, 5 and 9 registers.
int SendBlock(int port, char slave, const uint8_t* data, size_t byteCount)
{
    // Moves take no broadcast: the function byte stays 0x10.
    return WriteMultiple(port, slave, kWriteMultipleRegisters, kMotionBlock, data, byteCount);
}

// Commands 0x71 to 0x73: two 24-bit fields.
int TwoFieldMove(int port, char slave, uint8_t command, uint8_t second, int first, int secondValue)
{
    // Two leading bytes and two fields of three bytes fill the block exactly. Negative values go
    // out in two's complement, so -1 becomes 0xFFFFFF.
    uint8_t data[8] = {command, second};
    PutField24(data + 2, static_cast<uint32_t>(first));
    PutField24(data + 5, static_cast<uint32_t>(secondValue));
    return SendBlock(port, slave, data, sizeof data);
}

// The fields end after nine bytes: two leading bytes, three for value1 and four for value2. The
// tenth stays 0 from the initializer and completes the fifth register.
int Move81(int port, char slave, uint8_t flag, int value1, int value2)
{
    uint8_t data[10] = {kInterpolation81, flag};
    PutField24(data + 2, static_cast<uint32_t>(value1));
    PutField32(data + 5, static_cast<uint32_t>(value2));
    return SendBlock(port, slave, data, sizeof data);
}

// Four 24-bit fields at offsets 2, 5, 8 and 11 and a 32-bit field at 14 add up to exactly 18
// bytes, so no padding is needed. Inserting or widening a field shifts the offsets after it.
int FiveValueMove(int port, char slave, uint8_t command, uint8_t flag, int v1, int v2, int v3, int v4, int v5)
{
    uint8_t data[18] = {command, flag};
    PutField24(data + 2, static_cast<uint32_t>(v1));
    PutField24(data + 5, static_cast<uint32_t>(v2));
    PutField24(data + 8, static_cast<uint32_t>(v3));
    PutField24(data + 11, static_cast<uint32_t>(v4));
    PutField32(data + 14, static_cast<uint32_t>(v5));
    return SendBlock(port, slave, data, sizeof data);
}

// Runs exactly one of the two callables and converts its result; any flag other than 0 or 1 sends
// nothing. The flag is tested last, so a bad slave is reported before a bad flag.
template <typename LeafOff, typename LeafOn>
int ByFlag(int flag, LeafOff off, LeafOn on)
{
    if (flag == 0)
        return DispatchResult(off());
    if (flag == 1)
        return DispatchResult(on());
    return MOVRANT_ERR_RANGE;
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

// The first field belongs to X and the second to Y; the axis that is not addressed gets 0.
MOVRANT_API int kelmot_ABSMove_X(int port, char slave, int target) { return TwoFieldMove(port, slave, kAbsoluteMove, kAxisCodeX, target, 0); }
MOVRANT_API int kelmot_ABSMove_Y(int port, char slave, int target) { return TwoFieldMove(port, slave, kAbsoluteMove, kAxisCodeY, 0, target); }
// Both axes receive the same target; two different targets cannot be given here.
MOVRANT_API int kelmot_ABSMove_X_Y(int port, char slave, int target) { return TwoFieldMove(port, slave, kAbsoluteMove, kAxisCodeBoth, target, target); }

// The order of the checks decides which error a call with several bad arguments returns: range
// first, then slave, then axis.
MOVRANT_API int kelmot_ABSMove(int port, char slave, char axis, int target)
{
    if (!Is24(target))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisOrBoth(axis, [&] { return kelmot_ABSMove_X(port, slave, target); },
        [&] { return kelmot_ABSMove_Y(port, slave, target); }, [&] { return kelmot_ABSMove_X_Y(port, slave, target); });
}

// Same layout as the absolute moves, with only the command byte changed; the sign of the distance
// is kept in the 24-bit field.
MOVRANT_API int kelmot_INCMove_X(int port, char slave, int distance) { return TwoFieldMove(port, slave, kIncrementalMove, kAxisCodeX, distance, 0); }
MOVRANT_API int kelmot_INCMove_Y(int port, char slave, int distance) { return TwoFieldMove(port, slave, kIncrementalMove, kAxisCodeY, 0, distance); }
MOVRANT_API int kelmot_INCMove_X_Y(int port, char slave, int distance) { return TwoFieldMove(port, slave, kIncrementalMove, kAxisCodeBoth, distance, distance); }

MOVRANT_API int kelmot_INCMove(int port, char slave, char axis, int distance)
{
    if (!Is24(distance))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisOrBoth(axis, [&] { return kelmot_INCMove_X(port, slave, distance); },
        [&] { return kelmot_INCMove_Y(port, slave, distance); }, [&] { return kelmot_INCMove_X_Y(port, slave, distance); });
}

// Unlike the positioning moves, both fields carry independent values here.
MOVRANT_API int kelmot_LIDMove_ON(int port, char slave, int value1, int value2) { return TwoFieldMove(port, slave, kLinearInterpolation, kFlagOn, value1, value2); }
MOVRANT_API int kelmot_LIDMove_OFF(int port, char slave, int value1, int value2) { return TwoFieldMove(port, slave, kLinearInterpolation, kFlagOff, value1, value2); }

MOVRANT_API int kelmot_LIDMove(int port, char slave, int flag, int value1, int value2)
{
    if (!Is24(value1) || !Is24(value2))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    return ByFlag(flag, [&] { return kelmot_LIDMove_OFF(port, slave, value1, value2); },
        [&] { return kelmot_LIDMove_ON(port, slave, value1, value2); });
}

MOVRANT_API int kelmot_CIDMove_ON(int port, char slave, int value1, int value2) { return Move81(port, slave, kFlagOn, value1, value2); }
MOVRANT_API int kelmot_CIDMove_OFF(int port, char slave, int value1, int value2) { return Move81(port, slave, kFlagOff, value1, value2); }

// The two values have different limits: value1 is a signed 24-bit number, while value2 runs from 0
// to 268435455.
MOVRANT_API int kelmot_CIDMove(int port, char slave, int flag, int value1, int value2)
{
    if (!Is24(value1) || !InRange(value2, 0, kMax28))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    return ByFlag(flag, [&] { return kelmot_CIDMove_OFF(port, slave, value1, value2); },
        [&] { return kelmot_CIDMove_ON(port, slave, value1, value2); });
}

// Generates the ON and OFF variants and the checking function that chooses between them, so each
// command gets three exported names with the same rules.
#define MOVRANT_FIVE_VALUE_MOVE(Name, CommandByte)                                                                   \
    MOVRANT_API int kelmot_##Name##_ON(int port, char slave, int v1, int v2, int v3, int v4, int v5)                \
    {                                                                                                                \
        return FiveValueMove(port, slave, CommandByte, kFlagOn, v1, v2, v3, v4, v5);                                 \
    }                                                                                                                \
    MOVRANT_API int kelmot_##Name##_OFF(int port, char slave, int v1, int v2, int v3, int v4, int v5)               \
    {                                                                                                                \
        return FiveValueMove(port, slave, CommandByte, kFlagOff, v1, v2, v3, v4, v5);                                \
    }                                                                                                                \
    MOVRANT_API int kelmot_##Name(int port, char slave, int flag, int v1, int v2, int v3, int v4, int v5)           \
    {                                                                                                                \
        /* The third and fourth values go out as their low 24 bits, unchecked. */                                   \
        if (!Is24(v1) || !Is24(v2) || !InRange(v5, 0, kMax28))                                                       \
            return MOVRANT_ERR_RANGE;                                                                                \
        if (!IsSlave(slave))                                                                                         \
            return MOVRANT_ERR_SLAVE;                                                                                \
        return ByFlag(flag, [&] { return kelmot_##Name##_OFF(port, slave, v1, v2, v3, v4, v5); },                    \
            [&] { return kelmot_##Name##_ON(port, slave, v1, v2, v3, v4, v5); });                                    \
    }

// The two families differ only in the command byte, 0x91 or 0x92.
MOVRANT_FIVE_VALUE_MOVE(FIDMove, kInterpolation91)
MOVRANT_FIVE_VALUE_MOVE(RIDMove, kInterpolation92)

} // extern "C"
