// Step writers of the single-area kinds (absolute, incremental, home, input,
// output, jump, repeat, end, timer, no-operation) and the linear
// interpolation step.

#include "Movrant/ProgramMemory.h"

namespace Movrant {
namespace {

// Packs program steps into a code byte and its arguments and writes them to the X or Y program
// area. Each exported writer without an axis suffix checks its arguments and gives
// SingleAreaWriter two lambdas that call the _X and _Y leaves, which build the step and write it.
// Moves and home steps go through WriteStep with a code and a 32-bit value, the other single-area
// kinds through WriteStepRecord with four byte values. Linear interpolation differs: it fills the
// same step number in both areas, X first. The leaves check nothing themselves, so the packing
// relies on the ranges tested by the writers.
constexpr uint8_t kHomeCode = 0x01;
constexpr uint8_t kInputJumpCode = 0x02;
constexpr uint8_t kOutputCode = 0x03;
constexpr uint8_t kTimedOutputCode = 0x04;
constexpr uint8_t kJumpCode = 0x05;
constexpr uint8_t kRepeatCode = 0x06;
constexpr uint8_t kRepeatEndCode = 0x07;
constexpr uint8_t kEndCode = 0x08;
constexpr uint8_t kTimerCode = 0x09;
constexpr uint8_t kInputWaitCode = 0x0A;
constexpr uint8_t kNoOperationCode = 0x0B;
// Bit 7 marks a move and bit 0 tells absolute from incremental, which leaves bits 1 to 6 for the
// fields that MoveCode adds.
constexpr uint8_t kIncrementalCode = 0x80;
constexpr uint8_t kAbsoluteCode = 0x81;
// Bit 6 alone, with bits 0 to 5 left for the fields that LinearCode adds.
constexpr uint8_t kLinearCode = 0x40;

// The signed 24-bit range, -2^23 to 2^23 - 1, applied to the positions of moves and linear steps.
constexpr int kMin24 = -8388608;
constexpr int kMax24 = 8388607;
constexpr int kMaxInput = 14;
constexpr int kMaxOutput = 3;
constexpr int kMaxWord = 65535;
// The count is stored in a single byte, so 255 is the most it can hold; 256 would be stored as 0.
constexpr int kMaxRepeat = 255;

bool IsFlag(int value) { return InRange(value, 0, 1); }
bool Is24(int value) { return InRange(value, kMin24, kMax24); }
// Numbered from 1 by callers but packed as speed - 1, so that 1 to 4 fit in two bits as 0 to 3.
bool IsSpeedNumber(int value) { return InRange(value, 1, 4); }
// The option also has two bits, and a larger value would spill into the flag bits next to it.
bool IsOption(int value) { return InRange(value, 0, 3); }

// Arguments go into their bits as they are; the writers check the ranges.
uint8_t Bits(int value, int shift) { return static_cast<uint8_t>(static_cast<unsigned>(value) << shift); }

// Bits 1 and 2 hold the speed less one, bits 3 and 4 the option, and bits 5 and 6 the two flags.
// An absolute move with speed 3, option 2, bit5 set and bit6 clear gives 0x81 | 0x20 | 0x10 | 0x04
// = 0xB5. The speed must be at least 1: a 0 would become -1 and set bits 1 to 7.
uint8_t MoveCode(uint8_t base, int speed, int option, int bit5, int bit6)
{
    return static_cast<uint8_t>(base | Bits(bit6, 6) | Bits(bit5, 5) | Bits(option, 3) | Bits(speed - 1, 1));
}

// The layout is not that of MoveCode: the speed less one is in bits 0 and 1, the option in bits 2
// and 3, then the two flags. Speed 4, option 1, bit5 clear and bit4 set give 0x40 | 0x10 | 0x04 |
// 0x03 = 0x57.
uint8_t LinearCode(int bit5, int speed, int option, int bit4)
{
    return static_cast<uint8_t>(kLinearCode | Bits(bit5, 5) | Bits(bit4, 4) | Bits(option, 2) | Bits(speed - 1, 0));
}

// The state goes to bit 7 and the output number to the bits below: output 3 switched to 1 gives
// 0x83, switched to 0 it gives 0x03. Only the lowest bit of state is used.
uint8_t OutputByte(int output, int state)
{
    return static_cast<uint8_t>(static_cast<uint8_t>(output) | Bits(state & 1, 7));
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

// Absolute and incremental steps.
#define MOVRANT_MOVE_STEP(Name, Code)                                                                               \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, char, int step, int value, int speed, int option, int bit5, int bit6) \
    {                                                                                                               \
        return WriteStep(port, slave, Area::X, step, MoveCode(Code, speed, option, bit5, bit6), static_cast<uint32_t>(value)); \
    }                                                                                                               \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, char, int step, int value, int speed, int option, int bit5, int) \
    {                                                                                                               \
        return WriteStep(port, slave, Area::Y, step, MoveCode(Code, speed, option, bit5, 0), static_cast<uint32_t>(value)); \
    }                                                                                                               \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int step, int value, int speed, int option, int bit5, int bit6) \
    {                                                                                                               \
        if (!IsSlave(slave))                                                                                        \
            return MOVRANT_ERR_SLAVE;                                                                               \
        if (!IsStep(step) || !Is24(value) || !IsSpeedNumber(speed) || !IsOption(option) || !IsFlag(bit5) || !IsFlag(bit6)) \
            return MOVRANT_ERR_RANGE;                                                                               \
        if (!IsSelector(axis))                                                                                      \
            return MOVRANT_ERR_AXIS;                                                                                \
        return SingleAreaWriter(port, slave, axis, step,                                                            \
            [&] { return kelmot_##Name##_X(port, slave, axis, step, value, speed, option, bit5, bit6); },           \
            [&] { return kelmot_##Name##_Y(port, slave, axis, step, value, speed, option, bit5, bit6); });          \
    }

// The Y leaf writes bit 6 as 0 whatever the caller passes, although the writer still checks that
// bit6 is 0 or 1. These writers test the slave before the values, so a call with both wrong gets
// MOVRANT_ERR_SLAVE. Negative positions are passed on as two's complement.
MOVRANT_MOVE_STEP(PgmABS, kAbsoluteCode)
MOVRANT_MOVE_STEP(PgmINC, kIncrementalCode)

MOVRANT_API int kelmot_PgmHOM_X(int port, char slave, char, int step, int bit5, int bit4)
{
    // Both flags set give 0x31. A home step has no position, so its value is 0.
    return WriteStep(port, slave, Area::X, step, static_cast<uint8_t>(kHomeCode | Bits(bit5, 5) | Bits(bit4, 4)), 0);
}

MOVRANT_API int kelmot_PgmHOM_Y(int port, char slave, char, int step, int bit5, int)
{
    // The last flag is ignored for Y, so the code here is either 0x01 or 0x21.
    return WriteStep(port, slave, Area::Y, step, static_cast<uint8_t>(kHomeCode | Bits(bit5, 5)), 0);
}

MOVRANT_API int kelmot_PgmHOM(int port, char slave, char axis, int step, int bit5, int bit4)
{
    // The slave is tested before the values here as well, unlike in the writers that use
    // MOVRANT_VALUES_FIRST. The order decides which error a caller sees when several arguments are
    // wrong.
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsStep(step) || !IsFlag(bit5) || !IsFlag(bit4))
        return MOVRANT_ERR_RANGE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmHOM_X(port, slave, axis, step, bit5, bit4); },
        [&] { return kelmot_PgmHOM_Y(port, slave, axis, step, bit5, bit4); });
}

// The writers below check their values before the slave, and their
// selector last.
#define MOVRANT_VALUES_FIRST(ValuesOk)        \
    if (!(ValuesOk))                          \
        return MOVRANT_ERR_RANGE;             \
    if (!IsSlave(slave))                      \
        return MOVRANT_ERR_SLAVE;             \
    if (!IsSelector(axis))                    \
        return MOVRANT_ERR_AXIS;

// Parameters is pasted directly after "int step", so it must be empty or begin with a comma.
// Record supplies the last four arguments of WriteStepRecord: the code, one byte argument, then
// the high and low byte of a 16-bit argument, with 0 for those a kind does not use.
#define MOVRANT_STEP_LEAVES(Name, Parameters, Record)                                                \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave, char, int step Parameters)              \
    {                                                                                                \
        return WriteStepRecord(port, slave, Area::X, step, Record);                                  \
    }                                                                                                \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave, char, int step Parameters)              \
    {                                                                                                \
        return WriteStepRecord(port, slave, Area::Y, step, Record);                                  \
    }

// A bare comma would end the macro argument. This name is replaced only after the arguments have
// been separated, so a whole parameter list can pass as one argument.
#define MOVRANT_COMMA ,

// The record does not follow the parameter order: input comes before target. With input 5 and
// target 300, which is 0x012C, the bytes are 0x02, 0x05, 0x01, 0x2C.
MOVRANT_STEP_LEAVES(PgmICJ, MOVRANT_COMMA int target MOVRANT_COMMA int input,
    kInputJumpCode MOVRANT_COMMA static_cast<uint8_t>(input) MOVRANT_COMMA static_cast<uint8_t>(target >> 8) MOVRANT_COMMA static_cast<uint8_t>(target))
MOVRANT_STEP_LEAVES(PgmIRD, MOVRANT_COMMA int input,
    kInputWaitCode MOVRANT_COMMA static_cast<uint8_t>(input) MOVRANT_COMMA 0 MOVRANT_COMMA 0)
MOVRANT_STEP_LEAVES(PgmOPC, MOVRANT_COMMA int output MOVRANT_COMMA int state,
    kOutputCode MOVRANT_COMMA OutputByte(output, state) MOVRANT_COMMA 0 MOVRANT_COMMA 0)
MOVRANT_STEP_LEAVES(PgmOPT, MOVRANT_COMMA int time MOVRANT_COMMA int output MOVRANT_COMMA int state,
    kTimedOutputCode MOVRANT_COMMA OutputByte(output, state) MOVRANT_COMMA static_cast<uint8_t>(time >> 8) MOVRANT_COMMA static_cast<uint8_t>(time))
MOVRANT_STEP_LEAVES(PgmJMP, MOVRANT_COMMA int target,
    kJumpCode MOVRANT_COMMA 0 MOVRANT_COMMA static_cast<uint8_t>(target >> 8) MOVRANT_COMMA static_cast<uint8_t>(target))
MOVRANT_STEP_LEAVES(PgmREP, MOVRANT_COMMA int count,
    kRepeatCode MOVRANT_COMMA static_cast<uint8_t>(count) MOVRANT_COMMA 0 MOVRANT_COMMA 0)
MOVRANT_STEP_LEAVES(PgmTIM, MOVRANT_COMMA int timer,
    kTimerCode MOVRANT_COMMA 0 MOVRANT_COMMA static_cast<uint8_t>(timer >> 8) MOVRANT_COMMA static_cast<uint8_t>(timer))
MOVRANT_STEP_LEAVES(PgmRPE, , kRepeatEndCode MOVRANT_COMMA 0 MOVRANT_COMMA 0 MOVRANT_COMMA 0)
MOVRANT_STEP_LEAVES(PgmEND, , kEndCode MOVRANT_COMMA 0 MOVRANT_COMMA 0 MOVRANT_COMMA 0)
MOVRANT_STEP_LEAVES(PgmNOP, , kNoOperationCode MOVRANT_COMMA 0 MOVRANT_COMMA 0 MOVRANT_COMMA 0)

MOVRANT_API int kelmot_PgmICJ(int port, char slave, char axis, int step, int target, int input)
{
    // The macro expands to statements that return from this function, and it uses slave and axis
    // by name, so both must exist under those names wherever it is used. The jump target has to
    // pass the same test as the step itself.
    MOVRANT_VALUES_FIRST(IsStep(step) && IsStep(target) && InRange(input, 0, kMaxInput))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmICJ_X(port, slave, axis, step, target, input); },
        [&] { return kelmot_PgmICJ_Y(port, slave, axis, step, target, input); });
}

MOVRANT_API int kelmot_PgmIRD(int port, char slave, char axis, int step, int input)
{
    MOVRANT_VALUES_FIRST(IsStep(step) && InRange(input, 0, kMaxInput))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmIRD_X(port, slave, axis, step, input); },
        [&] { return kelmot_PgmIRD_Y(port, slave, axis, step, input); });
}

MOVRANT_API int kelmot_PgmOPC(int port, char slave, char axis, int step, int output, int state)
{
    // These bounds keep the two fields of OutputByte apart: the output needs only bits 0 and 1,
    // and the state has bit 7.
    MOVRANT_VALUES_FIRST(IsStep(step) && InRange(output, 0, kMaxOutput) && IsFlag(state))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmOPC_X(port, slave, axis, step, output, state); },
        [&] { return kelmot_PgmOPC_Y(port, slave, axis, step, output, state); });
}

// The output number and state of a timed output go into the output byte unchecked.
MOVRANT_API int kelmot_PgmOPT(int port, char slave, char axis, int step, int time, int output, int state)
{
    // The time is split over two bytes, hence the limit of 65535: 1500 is 0x05DC and is stored as
    // 0x05, 0xDC.
    MOVRANT_VALUES_FIRST(IsStep(step) && InRange(time, 0, kMaxWord))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmOPT_X(port, slave, axis, step, time, output, state); },
        [&] { return kelmot_PgmOPT_Y(port, slave, axis, step, time, output, state); });
}

MOVRANT_API int kelmot_PgmJMP(int port, char slave, char axis, int step, int target)
{
    // IsStep is given only the number, so this says nothing about what the target step holds.
    MOVRANT_VALUES_FIRST(IsStep(step) && IsStep(target))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmJMP_X(port, slave, axis, step, target); },
        [&] { return kelmot_PgmJMP_Y(port, slave, axis, step, target); });
}

MOVRANT_API int kelmot_PgmREP(int port, char slave, char axis, int step, int count)
{
    // A count of 0 is refused; 1 to 255 fit the single byte the record has for it.
    MOVRANT_VALUES_FIRST(IsStep(step) && InRange(count, 1, kMaxRepeat))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmREP_X(port, slave, axis, step, count); },
        [&] { return kelmot_PgmREP_Y(port, slave, axis, step, count); });
}

MOVRANT_API int kelmot_PgmTIM(int port, char slave, char axis, int step, int timer)
{
    // The timer value fills the two last bytes of the record, high byte first: 1000 is 0x03E8 and
    // is stored as 0x03, 0xE8.
    MOVRANT_VALUES_FIRST(IsStep(step) && InRange(timer, 0, kMaxWord))
    return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_PgmTIM_X(port, slave, axis, step, timer); },
        [&] { return kelmot_PgmTIM_Y(port, slave, axis, step, timer); });
}

// For the kinds whose record is a code and three zeros. The step number is the only value to
// check, and the leaves of the same name must already be defined above.
#define MOVRANT_PLAIN_STEP_WRITER(Name)                                                                          \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis, int step)                                     \
    {                                                                                                            \
        MOVRANT_VALUES_FIRST(IsStep(step))                                                                       \
        return SingleAreaWriter(port, slave, axis, step, [&] { return kelmot_##Name##_X(port, slave, axis, step); }, \
            [&] { return kelmot_##Name##_Y(port, slave, axis, step); });                                         \
    }

MOVRANT_PLAIN_STEP_WRITER(PgmRPE)
MOVRANT_PLAIN_STEP_WRITER(PgmEND)
MOVRANT_PLAIN_STEP_WRITER(PgmNOP)

// Linear interpolation: one step number in both areas.
MOVRANT_API int kelmot_PgmLID_X(int port, char slave, int step, int xValue, int, int bit5, int speed, int option, int bit4)
{
    // The X step carries the code with speed, option and flags for the whole instruction, and only
    // the X position. The unnamed parameter is the Y position.
    return WriteStep(port, slave, Area::X, step, LinearCode(bit5, speed, option, bit4), static_cast<uint32_t>(xValue));
}

MOVRANT_API int kelmot_PgmLID_Y(int port, char slave, int step, int, int yValue, int, int, int, int)
{
    // In place of a code, Y gets kLinearMarker, the marker by which the deletion of a step knows
    // that one step in each area has to be cleared. The speed, option and flags are not repeated
    // here.
    return WriteStep(port, slave, Area::Y, step, kLinearMarker, static_cast<uint32_t>(yValue));
}

// There is no axis parameter, since both areas are written. Values are tested before the slave,
// and all tests come before the first request.
MOVRANT_API int kelmot_PgmLID(int port, char slave, int step, int xValue, int yValue, int bit5, int speed, int option, int bit4)
{
    if (!IsStep(step) || !Is24(xValue) || !Is24(yValue) || !IsFlag(bit5) || !IsSpeedNumber(speed) || !IsOption(option) || !IsFlag(bit4))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    // Both areas are checked before either is written, so a refusal for Y cannot come after the X
    // half is already in place.
    const int check = CheckBothAreas(port, slave, step);
    if (Failed(check))
        return DispatchResult(check);
    // Half an instruction is no success: a failed X write ends the writer.
    const int x = kelmot_PgmLID_X(port, slave, step, xValue, yValue, bit5, speed, option, bit4);
    if (Failed(x))
        return DispatchResult(x);
    // Reached only after the X write succeeded, so the result of the Y write stands for the whole
    // instruction.
    return DispatchResult(kelmot_PgmLID_Y(port, slave, step, xValue, yValue, bit5, speed, option, bit4));
}

} // extern "C"
