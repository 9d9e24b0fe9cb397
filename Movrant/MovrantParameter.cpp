// Axis parameter registers: one setter and one getter per parameter, each with
// an X and a Y leaf.

#include "Movrant/ModbusRtu.h"

namespace Movrant {
namespace {

// Reads and writes the motion parameters of two axes over Modbus RTU, one pair of register
// addresses per parameter. An exported function without an axis suffix checks its slave, ranges
// and selector, then passes ByAxisInTurn two lambdas that call the _X and _Y leaves. A leaf picks
// the register from an AxisRegisters pair and calls one of the small helpers for a 16-bit, 32-bit
// or low-byte transfer. Replies are decoded from one shared buffer, so a value must be taken out
// before the next request is sent. The leaves are exported too and check neither slave nor value,
// only an index where they have one.
struct AxisRegisters
{
    uint16_t x;
    uint16_t y;
};

// The distance from X to Y is not the same for all pairs: 0x12 here, 1 for the jerk and current
// drive speeds, 5 for the home registers. That is why both addresses are spelled out and Y is not
// computed from X.
constexpr AxisRegisters kStartSpeed{0x0451, 0x0463};
constexpr AxisRegisters kSpeedMultiplier{0x044E, 0x0460};
constexpr AxisRegisters kAccelerationRate{0x044F, 0x0461};
constexpr AxisRegisters kDecelerationRate{0x0450, 0x0462};
// Jerk speed lies outside the two blocks of X and Y parameters, with Y directly after X. Its
// setter is the one 16-bit setter without an index that accepts 0 as a value.
constexpr AxisRegisters kJerkSpeed{0x0472, 0x0473};
// Same address as kStartSpeed, because the four drive speeds follow the start speed: on X, index 1
// gives 0x0452 and index 4 gives 0x0455. Index 0 would address the start speed itself, so the
// lower bound of 1 in the leaves has to stay.
constexpr AxisRegisters kDriveSpeedBase{0x0451, 0x0463};  // plus index 1 to 4
// The base is the register of drive speed 4, so timer indexes also begin at 1: on X they give
// 0x0456 to 0x0458. The next register, 0x0459, already belongs to the first soft limit, which is
// what the upper bound of 3 protects.
constexpr AxisRegisters kProgramTimerBase{0x0455, 0x0467}; // plus index 1 to 3
// Each limit takes two registers: on X, 0x0459 and 0x045A for index 0, then 0x045B and 0x045C for
// index 1.
constexpr AxisRegisters kSoftLimit0{0x0459, 0x046B};       // index 1: two registers on
constexpr AxisRegisters kEndPulseWidth{0x045D, 0x046F};
constexpr AxisRegisters kPulseScaleNumerator{0x045E, 0x0470};
constexpr AxisRegisters kPulseScaleDenominator{0x045F, 0x0471};
// Here index 0 is valid, unlike the drive speeds and timers: the two X speeds sit at 0x041D and
// 0x041E. Index 2 would run into kHomeOffset at 0x041F.
constexpr AxisRegisters kHomeSpeedBase{0x041D, 0x0422};    // plus index 0 or 1
// A 32-bit value over two registers, 0x041F and 0x0420 on X, so it goes through Set32 and Get32
// and not the 16-bit helpers.
constexpr AxisRegisters kHomeOffset{0x041F, 0x0424};
// These two are read with kReadInputRegisters, while the other pairs use holding registers. Input
// registers are read-only in Modbus, so this pair has a getter and no setter.
constexpr AxisRegisters kCurrentDriveSpeed{0x03EC, 0x03ED}; // input registers

// Upper bound shared by the start, drive and home speeds and by the acceleration and deceleration
// rates. Only the functions without an axis suffix apply it; their leaves send what they get.
constexpr int kMaxSpeed = 8000;

// The cast keeps the low 16 bits, so the range has to be checked before this point: 65537 would be
// sent as 1 and -1 as 65535. The functions without an axis suffix do that check, and a direct
// caller of a leaf has to do it for itself.
int Set16(int port, char slave, uint16_t reg, int value)
{
    return WriteSingle(port, slave, kWriteSingleRegister, reg, static_cast<uint16_t>(value));
}

// Writes a value over two neighbouring registers, reg and reg + 1, in one request, so both halves
// travel together. Negative values, which the soft limits allow, go out as two's complement: -1
// becomes 0xFFFFFFFF.
int Set32(int port, char slave, uint16_t reg, int value)
{
    uint8_t data[4];
    PutField32(data, static_cast<uint32_t>(value));
    // The length is given in bytes and not in registers: 4 bytes for the two registers.
    return WriteMultiple(port, slave, kWriteMultipleRegisters, reg, data, sizeof data);
}

// The output takes the decoded value whatever the read returned.
int Get16(int port, char slave, uint8_t function, uint16_t reg, int* value)
{
    // The function code is a parameter because the current drive speed comes from input registers
    // and the rest from holding registers. The pointer must be valid even when the read fails,
    // since it is written in both cases, and a caller has to look at the result before it uses the
    // value. The register is taken as unsigned, so 0xFFFF gives 65535 and not -1.
    const int result = ReadRegisters(port, slave, function, reg, 1);
    *value = ReplyRegister();
    return result;
}

int GetLowByte(int port, char slave, uint16_t reg, int* value)
{
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    *value = buf[4];
    return result;
}

// Two one-register reads, high word first; the second read's result counts.
int Get32(int port, char slave, uint16_t reg, int* value, bool signed24)
{
    ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    // The high word has to be saved here, because the next read replaces the reply it is decoded
    // from. Widening to an unsigned 32-bit type first keeps the shift well defined when the top
    // bit of the register is set.
    uint32_t word = uint32_t{ReplyRegister()} << 16;
    *value = static_cast<int32_t>(word);
    // The low word is at the following address. The cast is needed because adding 1 to a uint16_t
    // gives an int.
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, static_cast<uint16_t>(reg + 1), 1);
    // The low 16 bits of word are still zero, so the OR simply fills them in: a high word of
    // 0x0001 and a low word of 0x86A0 give 0x000186A0, which is 100000. The soft limits can be
    // negative and ask for the 24-bit sign step afterwards; the home offset starts at 0 and takes
    // the 32 bits as they are.
    word |= ReplyRegister();
    *value = signed24 ? SignExtend24(static_cast<int32_t>(word)) : static_cast<int32_t>(word);
    return result;
}

// The factor 2 is the width of a limit in registers: with the X base 0x0459, index 1 gives 0x045B,
// and with the Y base 0x046B it gives 0x046D. Callers must keep the index at 0 or 1, because index
// 2 on X would give 0x045D, the end pulse width.
uint16_t SoftLimitRegister(uint16_t base, int index) { return static_cast<uint16_t>(base + 2 * index); }

} // namespace
} // namespace Movrant

using namespace Movrant;

// Leaves: X and Y differ only in the register.
#define MOVRANT_LEAVES(Name, Signature, Call, Registers)                               \
    MOVRANT_API int kelmot_##Name##_X Signature { const uint16_t reg = (Registers).x; return Call; } \
    MOVRANT_API int kelmot_##Name##_Y Signature { const uint16_t reg = (Registers).y; return Call; }

extern "C" {

// Each use makes two exported functions. The Call argument is pasted in after reg is declared, so
// it may name reg as well as the parameters in Signature, and its commas must stay inside
// parentheses or the preprocessor would split it. A leaf returns the helper's result as it is, or
// MOVRANT_OK without sending when its index is out of range. The functions without a suffix reject
// such an index with MOVRANT_ERR_RANGE before they reach the leaf. Their macros paste _X and _Y
// onto the name, so the leaves have to be defined first.
MOVRANT_LEAVES(SetStrSpd, (int port, char slave, int value), Set16(port, slave, reg, value), kStartSpeed)
MOVRANT_LEAVES(SetSpdMul, (int port, char slave, int value), Set16(port, slave, reg, value), kSpeedMultiplier)
MOVRANT_LEAVES(SetAccSpdRate, (int port, char slave, int value), Set16(port, slave, reg, value), kAccelerationRate)
MOVRANT_LEAVES(SetDecSpdRate, (int port, char slave, int value), Set16(port, slave, reg, value), kDecelerationRate)
MOVRANT_LEAVES(SetJrkSpd, (int port, char slave, int value), Set16(port, slave, reg, value), kJerkSpeed)
MOVRANT_LEAVES(SetEndPWidth, (int port, char slave, int value), Set16(port, slave, reg, value), kEndPulseWidth)
MOVRANT_LEAVES(SetPulSclNum, (int port, char slave, int value), Set16(port, slave, reg, value), kPulseScaleNumerator)
MOVRANT_LEAVES(SetPulSclDen, (int port, char slave, int value), Set16(port, slave, reg, value), kPulseScaleDenominator)
MOVRANT_LEAVES(SetHomOffset, (int port, char slave, int value), Set32(port, slave, reg, value), kHomeOffset)

// An index out of range sends nothing.
MOVRANT_LEAVES(SetDrvSpdPgm, (int port, char slave, int index, int value),
    InRange(index, 1, 4) ? Set16(port, slave, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kDriveSpeedBase)
MOVRANT_LEAVES(SetTimPgm, (int port, char slave, int index, int value),
    InRange(index, 1, 3) ? Set16(port, slave, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kProgramTimerBase)
MOVRANT_LEAVES(SetHomSpd, (int port, char slave, int index, int value),
    InRange(index, 0, 1) ? Set16(port, slave, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kHomeSpeedBase)
MOVRANT_LEAVES(SetSofLmt, (int port, char slave, int index, int value),
    InRange(index, 0, 1) ? Set32(port, slave, SoftLimitRegister(reg, index), value) : MOVRANT_OK, kSoftLimit0)

MOVRANT_LEAVES(GetStrSpd, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kStartSpeed)
MOVRANT_LEAVES(GetSpdMul, (int port, char slave, int* value), GetLowByte(port, slave, reg, value), kSpeedMultiplier)
MOVRANT_LEAVES(GetAccSpdRate, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kAccelerationRate)
MOVRANT_LEAVES(GetDecSpdRate, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kDecelerationRate)
MOVRANT_LEAVES(GetJrkSpd, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kJerkSpeed)
MOVRANT_LEAVES(GetEndPWidth, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kEndPulseWidth)
MOVRANT_LEAVES(GetPulSclNum, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kPulseScaleNumerator)
MOVRANT_LEAVES(GetPulSclDen, (int port, char slave, int* value), Get16(port, slave, kReadHoldingRegisters, reg, value), kPulseScaleDenominator)
MOVRANT_LEAVES(GetHomOffset, (int port, char slave, int* value), Get32(port, slave, reg, value, false), kHomeOffset)
MOVRANT_LEAVES(GetCurDrvSpd, (int port, char slave, int* value), Get16(port, slave, kReadInputRegisters, reg, value), kCurrentDriveSpeed)

MOVRANT_LEAVES(GetDrvSpdPgm, (int port, char slave, int index, int* value),
    InRange(index, 1, 4) ? Get16(port, slave, kReadHoldingRegisters, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kDriveSpeedBase)
MOVRANT_LEAVES(GetTimPgm, (int port, char slave, int index, int* value),
    InRange(index, 1, 3) ? Get16(port, slave, kReadHoldingRegisters, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kProgramTimerBase)
MOVRANT_LEAVES(GetHomSpd, (int port, char slave, int index, int* value),
    InRange(index, 0, 1) ? Get16(port, slave, kReadHoldingRegisters, static_cast<uint16_t>(reg + index), value) : MOVRANT_OK, kHomeSpeedBase)
MOVRANT_LEAVES(GetSofLmt, (int port, char slave, int index, int* value),
    InRange(index, 0, 1) ? Get32(port, slave, SoftLimitRegister(reg, index), value, true) : MOVRANT_OK, kSoftLimit0)

// Setters whose value is checked before the slave.
#define MOVRANT_SETTER_VALUE_FIRST(Name, Low, High)                                      \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int value)            \
    {                                                                                    \
        if (!InRange(value, Low, High))                                                  \
            return MOVRANT_ERR_RANGE;                                                    \
        if (!IsSlave(slave))                                                             \
            return MOVRANT_ERR_SLAVE;                                                    \
        if (!IsSelector(axis))                                                           \
            return MOVRANT_ERR_AXIS;                                                     \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, value); }, \
            [&] { return kelmot_##Name##_Y(port, slave, value); });                      \
    }

// Setters whose slave is checked before the value.
#define MOVRANT_SETTER_SLAVE_FIRST(Name, Low, High)                                      \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int value)            \
    {                                                                                    \
        if (!IsSlave(slave))                                                             \
            return MOVRANT_ERR_SLAVE;                                                    \
        if (!InRange(value, Low, High))                                                  \
            return MOVRANT_ERR_RANGE;                                                    \
        if (!IsSelector(axis))                                                           \
            return MOVRANT_ERR_AXIS;                                                     \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, value); }, \
            [&] { return kelmot_##Name##_Y(port, slave, value); });                      \
    }

// Indexed setters; ValueFirst puts the value and index check before the slave.
#define MOVRANT_INDEXED_SETTER(Name, IndexLow, IndexHigh, Low, High, ValueFirst)                 \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int index, int value)         \
    {                                                                                            \
        const bool valueOk = InRange(value, Low, High) && InRange(index, IndexLow, IndexHigh);   \
        if ((ValueFirst) && !valueOk)                                                            \
            return MOVRANT_ERR_RANGE;                                                            \
        if (!IsSlave(slave))                                                                     \
            return MOVRANT_ERR_SLAVE;                                                            \
        if (!valueOk)                                                                            \
            return MOVRANT_ERR_RANGE;                                                            \
        if (!IsSelector(axis))                                                                   \
            return MOVRANT_ERR_AXIS;                                                             \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, index, value); },  \
            [&] { return kelmot_##Name##_Y(port, slave, index, value); });                       \
    }

// Getters of one axis at a time (AllowBoth: selector 2 reads X, then Y into
// the same output).
#define MOVRANT_GETTER(Name, AllowBoth)                                                           \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int* value)                    \
    {                                                                                             \
        if (!IsSlave(slave))                                                                      \
            return MOVRANT_ERR_SLAVE;                                                             \
        if (!((AllowBoth) ? IsSelector(axis) : IsSingleAxis(axis)))                               \
            return MOVRANT_ERR_AXIS;                                                              \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, value); },          \
            [&] { return kelmot_##Name##_Y(port, slave, value); });                               \
    }

#define MOVRANT_INDEXED_GETTER(Name, IndexLow, IndexHigh, IndexFirst)                                \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int index, int* value)            \
    {                                                                                                \
        const bool indexOk = InRange(index, IndexLow, IndexHigh);                                    \
        if ((IndexFirst) && !indexOk)                                                                \
            return MOVRANT_ERR_RANGE;                                                                \
        if (!IsSlave(slave))                                                                         \
            return MOVRANT_ERR_SLAVE;                                                                \
        if (!indexOk)                                                                                \
            return MOVRANT_ERR_RANGE;                                                                \
        if (!IsSingleAxis(axis))                                                                     \
            return MOVRANT_ERR_AXIS;                                                                 \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, index, value); },      \
            [&] { return kelmot_##Name##_Y(port, slave, index, value); });                           \
    }

MOVRANT_SETTER_VALUE_FIRST(SetStrSpd, 1, kMaxSpeed)
MOVRANT_SETTER_VALUE_FIRST(SetSpdMul, 1, 500)
MOVRANT_SETTER_VALUE_FIRST(SetAccSpdRate, 1, kMaxSpeed)
MOVRANT_SETTER_VALUE_FIRST(SetDecSpdRate, 1, kMaxSpeed)
MOVRANT_SETTER_VALUE_FIRST(SetJrkSpd, 0, kMaxWord)
MOVRANT_INDEXED_SETTER(SetDrvSpdPgm, 1, 4, 1, kMaxSpeed, true)
MOVRANT_SETTER_SLAVE_FIRST(SetEndPWidth, 1, kMaxWord)
MOVRANT_SETTER_SLAVE_FIRST(SetPulSclNum, 1, kMaxWord)
MOVRANT_SETTER_SLAVE_FIRST(SetPulSclDen, 1, kMaxWord)
MOVRANT_SETTER_SLAVE_FIRST(SetHomOffset, 0, kMax24)
MOVRANT_INDEXED_SETTER(SetSofLmt, 0, 1, kMin24, kMax24, false)
MOVRANT_INDEXED_SETTER(SetHomSpd, 0, 1, 1, kMaxSpeed, false)
MOVRANT_INDEXED_SETTER(SetTimPgm, 1, 3, 1, kMaxWord, false)

MOVRANT_GETTER(GetStrSpd, false)
MOVRANT_GETTER(GetSpdMul, false)
MOVRANT_GETTER(GetAccSpdRate, true)
MOVRANT_GETTER(GetDecSpdRate, false)
MOVRANT_GETTER(GetJrkSpd, false)
MOVRANT_GETTER(GetEndPWidth, false)
MOVRANT_GETTER(GetPulSclNum, false)
MOVRANT_GETTER(GetPulSclDen, false)
MOVRANT_GETTER(GetHomOffset, false)
MOVRANT_GETTER(GetCurDrvSpd, false)
MOVRANT_INDEXED_GETTER(GetDrvSpdPgm, 1, 4, false)
MOVRANT_INDEXED_GETTER(GetSofLmt, 0, 1, false)
MOVRANT_INDEXED_GETTER(GetTimPgm, 1, 3, false)
MOVRANT_INDEXED_GETTER(GetHomSpd, 0, 1, true)

} // extern "C"
