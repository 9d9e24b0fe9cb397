// Setting bits of the settings and home-mode registers, signal levels, home
// search steps and the pulse output type.

#include "Movrant/ModbusRtu.h"

namespace Movrant {
namespace {

struct AxisRegisters
{
    uint16_t x;
    uint16_t y;
};

constexpr AxisRegisters kSettings{0x03E8, 0x03E9};
// Bits 0 to 7 hold four enable and direction pairs, bit 8 the HomEndPosClr switch and bits 10 to
// 12 the signal levels. Bit 9 has no accessor here; WriteBit carries it through as it was read.
constexpr AxisRegisters kHomeMode{0x041C, 0x0421};
constexpr uint16_t kPulseType = 0x0475;

constexpr int kNearHomeSignalBit = 10;
constexpr int kHomeSignalBit = 11;
constexpr int kZSignalBit = 12;
constexpr int kInputLevelBit = 8; // input 0; input 1 is the next bit

// Read the register, change one bit, write the whole register back. A failed
// read writes nothing: the other bits would come from no reply.
int WriteBit(int port, char slave, uint16_t reg, int bit, int value)
{
    // The change takes two exchanges, so nothing else may write this register between them: the
    // word sent at the end carries the other bits as they were at the read.
    const int read = ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    if (read != MOVRANT_OK)
        return read;
    uint16_t word = ReplyRegister();
    // A negative bit means no bit was chosen. The word then goes back as it was read, and the
    // shift below is never given a negative count, which C++ leaves undefined.
    if (bit >= 0) {
        const uint16_t mask = static_cast<uint16_t>(1u << bit);
        // Value 1 sets the bit and any other value clears it, so range checks are left to the
        // dispatchers. With 0x0005 in the register, setting bit 1 gives 0x0007 and clearing bit 2
        // gives 0x0001.
        word = value == 1 ? static_cast<uint16_t>(word | mask) : static_cast<uint16_t>(word & ~mask);
    }
    return WriteSingle(port, slave, kWriteSingleRegister, reg, word);
}

// The bit goes to the output whatever the read returned.
int ReadBit(int port, char slave, uint16_t reg, int bit, int* value)
{
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    // With a negative bit the register is still read, but *value keeps what the caller had in it.
    if (bit >= 0)
        *value = Bit(ReplyRegister(), bit);
    return result;
}

// Input 0 gives bit 8, input 1 gives bit 9, and other inputs give -1, which WriteBit and ReadBit
// take as no bit.
int InputLevelBit(int input) { return InRange(input, 0, 1) ? kInputLevelBit + input : -1; }

// Declared ahead because their tables hold the exported step dispatchers, which the macros further
// down create; the definitions therefore come at the end.
int StepEnable(int port, char slave, char axis, int step, int enable);
int StepDirection(int port, char slave, char axis, int step, int direction);

int HomeModeSteps(int port, char slave, char axis, int step, int enable, int direction)
{
    // Step is checked before it is used as step - 1 in the four-entry tables. A step outside 1 to
    // 4 sends nothing and counts as success here; kelmot_SetHomMod reports it as a range error
    // beforehand.
    if (!InRange(step, 1, 4))
        return MOVRANT_OK;
    // Enable and direction are separate bits of one word, so this is two full read and write
    // rounds, with the enable bit written first. The returned code is that of the direction round.
    StepEnable(port, slave, axis, step, enable);
    return StepDirection(port, slave, axis, step, direction);
}

HomModRecord* ReadHomeStep(int port, char slave, int step, HomModRecord* record, int column, uint16_t reg)
{
    if (!InRange(step, 1, 4)) {
        record->Result = MOVRANT_ERR_RANGE;
        return record;
    }
    record->Result = ReadRegisters(port, slave, kReadHoldingRegisters, reg, 1);
    if (ExchangeFailed(record->Result))
        return record;
    const uint16_t word = ReplyRegister();
    // A step owns two neighbouring bits, enable below direction. Step 3 gives 2 * (3 - 1) = 4, so
    // its enable is bit 4 and its direction bit 5, the numbers the Step3 setters use.
    record->Enable[column] = Bit(word, 2 * (step - 1));
    record->Direction[column] = Bit(word, 2 * (step - 1) + 1);
    return record;
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

// These leaves go straight to the register: slave and value are not checked here, and a value
// other than 0 or 1 clears the bit through WriteBit.
#define MOVRANT_BIT_LEAVES(Name, Registers, BitNumber)                                                           \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, int value) { return WriteBit(port, slave, (Registers).x, BitNumber, value); } \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, int value) { return WriteBit(port, slave, (Registers).y, BitNumber, value); }

#define MOVRANT_BIT_READ_LEAVES(Name, Registers, BitNumber)                                                      \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, int* value) { return ReadBit(port, slave, (Registers).x, BitNumber, value); } \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, int* value) { return ReadBit(port, slave, (Registers).y, BitNumber, value); }

// ValueFirst decides which error wins when both slave and value are bad: true reports the range
// error, false the slave error. The value is tested again after the slave, so it is checked in
// both cases. Nothing is sent until slave, value and selector have passed.
#define MOVRANT_BIT_WRITE_DISPATCHER(Name, ValueFirst)                                     \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int value)              \
    {                                                                                      \
        if ((ValueFirst) && !InRange(value, 0, 1))                                         \
            return MOVRANT_ERR_RANGE;                                                      \
        if (!IsSlave(slave))                                                               \
            return MOVRANT_ERR_SLAVE;                                                      \
        if (!InRange(value, 0, 1))                                                         \
            return MOVRANT_ERR_RANGE;                                                      \
        if (!IsSelector(axis))                                                             \
            return MOVRANT_ERR_AXIS;                                                       \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, value); },   \
            [&] { return kelmot_##Name##_Y(port, slave, value); });                        \
    }

#define MOVRANT_BIT_READ_DISPATCHER(Name)                                                  \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int* value)             \
    {                                                                                      \
        if (!IsSlave(slave))                                                               \
            return MOVRANT_ERR_SLAVE;                                                      \
        if (!IsSingleAxis(axis))                                                           \
            return MOVRANT_ERR_AXIS;                                                       \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave, value); },   \
            [&] { return kelmot_##Name##_Y(port, slave, value); });                        \
    }

#define MOVRANT_BIT_WRITER_OF(Name, Registers, BitNumber) \
    MOVRANT_BIT_LEAVES(Name, Registers, BitNumber)        \
    MOVRANT_BIT_WRITE_DISPATCHER(Name, false)

#define MOVRANT_BIT_READER_OF(Name, Registers, BitNumber) \
    MOVRANT_BIT_READ_LEAVES(Name, Registers, BitNumber)   \
    MOVRANT_BIT_READ_DISPATCHER(Name)

// SetLmtStopMod is expanded in two parts because it passes true for ValueFirst: a bad slave with
// value 5 returns MOVRANT_ERR_RANGE here and MOVRANT_ERR_SLAVE from the setters after it. A setter
// and its getter must name the same register pair and bit number.
MOVRANT_BIT_LEAVES(SetLmtStopMod, kSettings, 0)
MOVRANT_BIT_WRITE_DISPATCHER(SetLmtStopMod, true)
MOVRANT_BIT_WRITER_OF(SetLmtActLev, kSettings, 1)
MOVRANT_BIT_WRITER_OF(SetSCurve, kSettings, 2)
MOVRANT_BIT_WRITER_OF(SetEndPEnable, kSettings, 3)
MOVRANT_BIT_WRITER_OF(SetDecValue, kSettings, 4)
MOVRANT_BIT_WRITER_OF(SetSofLmtEnable, kSettings, 5)
MOVRANT_BIT_WRITER_OF(SetPowHomStart, kSettings, 6)
MOVRANT_BIT_WRITER_OF(SetPowPgmStart, kSettings, 7)
MOVRANT_BIT_WRITER_OF(Step1Enable, kHomeMode, 0)
MOVRANT_BIT_WRITER_OF(Step1Direction, kHomeMode, 1)
MOVRANT_BIT_WRITER_OF(Step2Enable, kHomeMode, 2)
MOVRANT_BIT_WRITER_OF(Step2Direction, kHomeMode, 3)
MOVRANT_BIT_WRITER_OF(Step3Enable, kHomeMode, 4)
MOVRANT_BIT_WRITER_OF(Step3Direction, kHomeMode, 5)
MOVRANT_BIT_WRITER_OF(Step4Enable, kHomeMode, 6)
MOVRANT_BIT_WRITER_OF(Step4Direction, kHomeMode, 7)
MOVRANT_BIT_WRITER_OF(SetHomEndPosClr, kHomeMode, 8)

MOVRANT_BIT_READER_OF(GetLmtStopMod, kSettings, 0)
MOVRANT_BIT_READER_OF(GetLmtActLev, kSettings, 1)
MOVRANT_BIT_READER_OF(GetSCurve, kSettings, 2)
MOVRANT_BIT_READER_OF(GetEndPEnable, kSettings, 3)
MOVRANT_BIT_READER_OF(GetDecValue, kSettings, 4)
MOVRANT_BIT_READER_OF(GetSofLmtEnable, kSettings, 5)
MOVRANT_BIT_READER_OF(GetPowHomStart, kSettings, 6)
MOVRANT_BIT_READER_OF(GetPowPgmStart, kSettings, 7)
MOVRANT_BIT_READER_OF(GetHomEndPosClr, kHomeMode, 8)

MOVRANT_BIT_LEAVES(SetNearHomeSignal, kHomeMode, kNearHomeSignalBit)
MOVRANT_BIT_LEAVES(SetHomeSignalLevel, kHomeMode, kHomeSignalBit)
MOVRANT_BIT_LEAVES(SetZSignalLevel, kHomeMode, kZSignalBit)
MOVRANT_BIT_READ_LEAVES(GetNearHomeSignal, kHomeMode, kNearHomeSignalBit)
MOVRANT_BIT_READ_LEAVES(GetHomeSignalLevel, kHomeMode, kHomeSignalBit)
MOVRANT_BIT_READ_LEAVES(GetZSignalLevel, kHomeMode, kZSignalBit)

MOVRANT_API int kelmot_SetInputLev_X(int port, char slave, int input, int level)
{
    return WriteBit(port, slave, kSettings.x, InputLevelBit(input), level);
}

MOVRANT_API int kelmot_SetInputLev_Y(int port, char slave, int input, int level)
{
    return WriteBit(port, slave, kSettings.y, InputLevelBit(input), level);
}

MOVRANT_API int kelmot_SetInputLev(int port, char slave, char axis, int input, int level)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // The leaves accept other inputs without an error, since InputLevelBit turns them into no bit;
    // this test is what makes a caller see MOVRANT_ERR_RANGE.
    if (!InRange(input, 0, 1) || !InRange(level, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_SetInputLev_X(port, slave, input, level); },
        [&] { return kelmot_SetInputLev_Y(port, slave, input, level); });
}

MOVRANT_API int kelmot_GetInputLev_X(int port, char slave, int input, int* level)
{
    return ReadBit(port, slave, kSettings.x, InputLevelBit(input), level);
}

MOVRANT_API int kelmot_GetInputLev_Y(int port, char slave, int input, int* level)
{
    return ReadBit(port, slave, kSettings.y, InputLevelBit(input), level);
}

MOVRANT_API int kelmot_GetInputLev(int port, char slave, char axis, int input, int* level)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!InRange(input, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSingleAxis(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_GetInputLev_X(port, slave, input, level); },
        [&] { return kelmot_GetInputLev_Y(port, slave, input, level); });
}

MOVRANT_API int kelmot_SetHomSigLev(int port, char slave, char axis, int signal, int level)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // Signal is used as an index into the three-entry tables below, so this test must stay ahead
    // of the call.
    if (!InRange(signal, 0, 2) || !InRange(level, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    using Leaf = int (*)(int, char, int);
    // The table order is the meaning of signal: 0 is bit 10, 1 is bit 11 and 2 is bit 12 of the
    // home-mode register. The Y table and the tables in kelmot_GetHomSigLev must keep this order.
    static constexpr Leaf xLeaves[] = {kelmot_SetNearHomeSignal_X, kelmot_SetHomeSignalLevel_X, kelmot_SetZSignalLevel_X};
    static constexpr Leaf yLeaves[] = {kelmot_SetNearHomeSignal_Y, kelmot_SetHomeSignalLevel_Y, kelmot_SetZSignalLevel_Y};
    return ByAxisInTurn(axis, [&] { return xLeaves[signal](port, slave, level); },
        [&] { return yLeaves[signal](port, slave, level); });
}

MOVRANT_API int kelmot_GetHomSigLev(int port, char slave, char axis, int signal, int* level)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!InRange(signal, 0, 2))
        return MOVRANT_ERR_RANGE;
    if (!IsSingleAxis(axis))
        return MOVRANT_ERR_AXIS;
    using Leaf = int (*)(int, char, int*);
    static constexpr Leaf xLeaves[] = {kelmot_GetNearHomeSignal_X, kelmot_GetHomeSignalLevel_X, kelmot_GetZSignalLevel_X};
    static constexpr Leaf yLeaves[] = {kelmot_GetNearHomeSignal_Y, kelmot_GetHomeSignalLevel_Y, kelmot_GetZSignalLevel_Y};
    return ByAxisInTurn(axis, [&] { return xLeaves[signal](port, slave, level); },
        [&] { return yLeaves[signal](port, slave, level); });
}

// The two leaves are one operation on the axes the selector names.
MOVRANT_API int kelmot_SetHomMod_X(int port, char slave, char axis, int step, int enable, int direction)
{
    return HomeModeSteps(port, slave, axis, step, enable, direction);
}

MOVRANT_API int kelmot_SetHomMod_Y(int port, char slave, char axis, int step, int enable, int direction)
{
    return HomeModeSteps(port, slave, axis, step, enable, direction);
}

MOVRANT_API int kelmot_SetHomMod(int port, char slave, char axis, int step, int enable, int direction)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // Tested here because the step path answers MOVRANT_OK for a bad step and would send the
    // enable bit before finding a bad direction.
    if (!InRange(step, 1, 4) || !InRange(enable, 0, 1) || !InRange(direction, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return ByAxisInTurn(axis, [&] { return kelmot_SetHomMod_X(port, slave, axis, step, enable, direction); },
        [&] { return kelmot_SetHomMod_Y(port, slave, axis, step, enable, direction); });
}

MOVRANT_API HomModRecord* kelmot_GetHomMod_X(int port, char slave, int step, HomModRecord* record)
{
    return ReadHomeStep(port, slave, step, record, 0, kHomeMode.x);
}

MOVRANT_API HomModRecord* kelmot_GetHomMod_Y(int port, char slave, int step, HomModRecord* record)
{
    return ReadHomeStep(port, slave, step, record, 1, kHomeMode.y);
}

MOVRANT_API HomModRecord* kelmot_GetHomMod(int port, char slave, char axis, int step, HomModRecord* record)
{
    record->Result = MOVRANT_OK;
    if (!IsSlave(slave)) {
        record->Result = MOVRANT_ERR_SLAVE;
        return record;
    }
    // Slave and step are tested before the record is cleared, so on these two errors just Result
    // changes and older columns survive.
    if (!InRange(step, 1, 4)) {
        record->Result = MOVRANT_ERR_RANGE;
        return record;
    }
    *record = {};
    switch (AxisByte(axis)) {
    case AxisX: return kelmot_GetHomMod_X(port, slave, step, record);
    case AxisY: return kelmot_GetHomMod_Y(port, slave, step, record);
    // X fills column 0 and Y column 1 of the same record. Both write Result, which ends up holding
    // the outcome of the Y read.
    case AxisBoth:
        kelmot_GetHomMod_X(port, slave, step, record);
        return kelmot_GetHomMod_Y(port, slave, step, record);
    default:
        record->Result = MOVRANT_ERR_AXIS;
        return record;
    }
}

MOVRANT_API int kelmot_SetPulseType(int port, char slave, int type)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!InRange(type, 1, 2))
        return MOVRANT_ERR_RANGE;
    return DispatchResult(WriteSingle(port, slave, kWriteSingleRegister, kPulseType, static_cast<uint16_t>(type)));
}

MOVRANT_API int kelmot_GetPulseType(int port, char slave, int* type)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // buf holds the raw reply: slave, function and byte count, then the data from buf[3]. The low
    // byte of the one register is therefore buf[4], and it is copied out whatever the read
    // returned.
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, kPulseType, 1);
    *type = buf[4];
    return DispatchResult(result);
}

} // extern "C"

namespace Movrant {
namespace {

// The caller guarantees step 1 to 4. Going through the dispatcher means slave, value and selector
// are tested again, so an enable of 2 is refused before any exchange.
int StepEnable(int port, char slave, char axis, int step, int enable)
{
    using Dispatcher = int (*)(int, char, char, int);
    static constexpr Dispatcher enables[] = {kelmot_Step1Enable, kelmot_Step2Enable, kelmot_Step3Enable, kelmot_Step4Enable};
    return enables[step - 1](port, slave, axis, enable);
}

int StepDirection(int port, char slave, char axis, int step, int direction)
{
    using Dispatcher = int (*)(int, char, char, int);
    // Entry step - 1 belongs to the step: step 2 picks kelmot_Step2Direction, which changes bit 3.
    // The order must match the enables table in StepEnable.
    static constexpr Dispatcher directions[] = {kelmot_Step1Direction, kelmot_Step2Direction, kelmot_Step3Direction, kelmot_Step4Direction};
    return directions[step - 1](port, slave, axis, direction);
}

} // namespace
} // namespace Movrant
