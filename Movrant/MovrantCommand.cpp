// Commands written into the command register, the program starts and the
// emergency stop.

#include "Movrant/ModbusRtu.h"

namespace Movrant {
namespace {

// Takes one 16-bit word per command: the command code in the high byte, its argument in the low
// byte.
constexpr uint16_t kCommandRegister = 0x0000;
// First of two consecutive registers. The four data bytes of a program start fill registers 1 and
// 2.
constexpr uint16_t kProgramStartBlock = 0x0001;
// A coil address. Modbus numbers coils separately from registers, so this does not collide with a
// register 0x000B.
constexpr uint16_t kEmergencyStopCoil = 0x000B;

constexpr uint8_t kContinuousMove = 0x01;
constexpr uint8_t kClearIncrementalPosition = 0x02;
constexpr uint8_t kClearAbsolutePosition = 0x03;
constexpr uint8_t kSelectDriveSpeed = 0x04;
constexpr uint8_t kDeceleratingStop = 0x05;
constexpr uint8_t kHomeSearchStart = 0x06;
constexpr uint8_t kHomeSearchStop = 0x07;
constexpr uint8_t kProgramPause = 0x08;
constexpr uint8_t kProgramStop = 0x09;
constexpr uint8_t kProgramResume = 0x0A;
constexpr uint8_t kSetBaudRate = 0x0B;
constexpr uint8_t kReset = 0x0C;
constexpr uint8_t kInitialise = 0x0D;
// Low byte of both the reset and the initialise command, giving the words 0x0C01 and 0x0D01.
constexpr uint8_t kResetAndInitialiseCode = 0x01;

// These two codes go into the first byte of the program start block, not into the command
// register.
constexpr uint8_t kProgramRun = 0x51;
constexpr uint8_t kProgramStepRun = 0x52;
// The highest step still fits the single byte that ProgramStart gives it.
constexpr int kLastStep = 199;

// Sends one command word: home search on X is 0x06 and 0x01, so 0x0601. With broadcastAllowed
// false the function byte stays 6 whatever the slave is. The slave itself is not checked here,
// which is left to the dispatchers.
int Command(int port, char slave, uint8_t command, uint8_t low, bool broadcastAllowed)
{
    return WriteSingle(port, slave, FunctionFor(slave, kWriteSingleRegister, broadcastAllowed), kCommandRegister,
        static_cast<uint16_t>((command << 8) | low));
}

// Uses function 16, or 0x90 for the broadcast address, because a start needs two registers and
// must arrive in one frame.
int ProgramStart(int port, char slave, uint8_t command, uint8_t axisCode, int step)
{
    const uint8_t stepByte = static_cast<uint8_t>(step);
    // The step fills both bytes of the second register. Starting both axes at step 10 sends 51 03
    // 0A 0A, so register 1 holds 0x5103 and register 2 holds 0x0A0A. The length stays even, as
    // WriteMultiple requires.
    const uint8_t data[4] = {command, axisCode, stepByte, stepByte};
    return WriteMultiple(port, slave, FunctionFor(slave, kWriteMultipleRegisters, true), kProgramStartBlock, data, sizeof data);
}

// Zero is not a valid code and marks a rate that is not supported, which kelmot_SetBaudrate relies
// on.
int BaudRateCode(int baudRate)
{
    switch (baudRate) {
    case 9600: return 1;
    case 19200: return 2;
    case 38400: return 3;
    case 57600: return 4;
    case 115200: return 5;
    default: return 0;
    }
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

MOVRANT_API int kelmot_ContMove_X(int port, char slave, int direction)
{
    // The X direction sits in the high four bits and the Y direction in the low four, so each leaf
    // leaves the other axis's half at zero. A direction other than 0 or 1 sends zero in both
    // halves, which can only happen when the leaf is called directly.
    const uint8_t low = direction == 0 ? 0x10 : direction == 1 ? 0x20 : 0x00;
    return Command(port, slave, kContinuousMove, low, true);
}

MOVRANT_API int kelmot_ContMove_Y(int port, char slave, int direction)
{
    const uint8_t low = direction == 0 ? 0x01 : direction == 1 ? 0x02 : 0x00;
    return Command(port, slave, kContinuousMove, low, true);
}

MOVRANT_API int kelmot_ContMove(int port, char slave, char axis, int direction)
{
    // The value is checked first, then the slave, then the axis. The order decides which code a
    // call with several bad arguments gets.
    if (!InRange(direction, 0, 1))
        return MOVRANT_ERR_RANGE;
    if (!IsSlaveOrBroadcast(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    // Selector 2 with direction 0 sends 0x0110 and then 0x0101. The Y request goes out even if the
    // X request failed, and the X result is dropped.
    return ByAxisInTurn(axis, [&] { return kelmot_ContMove_X(port, slave, direction); },
        [&] { return kelmot_ContMove_Y(port, slave, direction); });
}

// Defines the two one-axis leaves, which differ only in the axis code of the low byte.
#define MOVRANT_AXIS_CODE_COMMAND(Name, CommandByte, Broadcast)                                              \
    MOVRANT_API int kelmot_##Name##_X(int port, char slave) { return Command(port, slave, CommandByte, kAxisCodeX, Broadcast); } \
    MOVRANT_API int kelmot_##Name##_Y(int port, char slave) { return Command(port, slave, CommandByte, kAxisCodeY, Broadcast); }

// The Broadcast argument feeds both the slave check and the choice of function byte, so the two
// cannot disagree. For selector 2 one word does the work: a SlowStop on both axes is 0x0503.
#define MOVRANT_BOTH_AXES_COMMAND(Name, CommandByte, Broadcast)                                                \
    MOVRANT_AXIS_CODE_COMMAND(Name, CommandByte, Broadcast)                                                    \
    MOVRANT_API int kelmot_##Name##_X_Y(int port, char slave) { return Command(port, slave, CommandByte, kAxisCodeBoth, Broadcast); } \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis)                                             \
    {                                                                                                          \
        if (!((Broadcast) ? IsSlaveOrBroadcast(slave) : IsSlave(slave)))                                       \
            return MOVRANT_ERR_SLAVE;                                                                          \
        if (!IsSelector(axis))                                                                                 \
            return MOVRANT_ERR_AXIS;                                                                           \
        return ByAxisOrBoth(axis, [&] { return kelmot_##Name##_X(port, slave); },                              \
            [&] { return kelmot_##Name##_Y(port, slave); }, [&] { return kelmot_##Name##_X_Y(port, slave); }); \
    }

// Program pause, stop and resume address one axis per request.
#define MOVRANT_PROGRAM_COMMAND(Name, CommandByte)                                                             \
    MOVRANT_AXIS_CODE_COMMAND(Name, CommandByte, true)                                                         \
    MOVRANT_API int kelmot_##Name(int port, char slave, char axis)                                             \
    {                                                                                                          \
        if (!IsSlaveOrBroadcast(slave))                                                                        \
            return MOVRANT_ERR_SLAVE;                                                                          \
        if (!IsSelector(axis))                                                                                 \
            return MOVRANT_ERR_AXIS;                                                                           \
        return ByAxisInTurn(axis, [&] { return kelmot_##Name##_X(port, slave); },                              \
            [&] { return kelmot_##Name##_Y(port, slave); });                                                   \
    }

// The last argument tells whether slave 0x80 is accepted: the position clears and SlowStop refuse
// it, and the home search commands take it.
MOVRANT_BOTH_AXES_COMMAND(ClrINCPos, kClearIncrementalPosition, false)
MOVRANT_BOTH_AXES_COMMAND(ClrABSPos, kClearAbsolutePosition, false)
MOVRANT_BOTH_AXES_COMMAND(SlowStop, kDeceleratingStop, false)
MOVRANT_BOTH_AXES_COMMAND(HomRun, kHomeSearchStart, true)
MOVRANT_BOTH_AXES_COMMAND(HomStop, kHomeSearchStop, true)
MOVRANT_PROGRAM_COMMAND(PgmPause, kProgramPause)
MOVRANT_PROGRAM_COMMAND(PgmStop, kProgramStop)
MOVRANT_PROGRAM_COMMAND(PgmReRun, kProgramResume)

MOVRANT_API int kelmot_SetDrvSpd_X(int port, char slave, int speed)
{
    // Moves the number into the high four bits, so speed 3 becomes 0x30 for X, while the Y leaf
    // sends 0x03. Values outside 1 to 4 become 0 and cannot spill into the other axis's half.
    const uint8_t low = InRange(speed, 1, 4) ? static_cast<uint8_t>(speed * 0x10) : 0;
    return Command(port, slave, kSelectDriveSpeed, low, false);
}

MOVRANT_API int kelmot_SetDrvSpd_Y(int port, char slave, int speed)
{
    const uint8_t low = InRange(speed, 1, 4) ? static_cast<uint8_t>(speed) : 0;
    return Command(port, slave, kSelectDriveSpeed, low, false);
}

MOVRANT_API int kelmot_SetDrvSpd(int port, char slave, char axis, int speed)
{
    if (!InRange(speed, 1, 4))
        return MOVRANT_ERR_RANGE;
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    // Since each leaf carries only its own half, both axes take two words: speed 2 goes out as
    // 0x0420, then 0x0402.
    return ByAxisInTurn(axis, [&] { return kelmot_SetDrvSpd_X(port, slave, speed); },
        [&] { return kelmot_SetDrvSpd_Y(port, slave, speed); });
}

MOVRANT_API int kelmot_PgmRun_X(int port, char slave, int step) { return ProgramStart(port, slave, kProgramRun, kAxisCodeX, step); }
MOVRANT_API int kelmot_PgmRun_Y(int port, char slave, int step) { return ProgramStart(port, slave, kProgramRun, kAxisCodeY, step); }
MOVRANT_API int kelmot_PgmRun_X_Y(int port, char slave, int step) { return ProgramStart(port, slave, kProgramRun, kAxisCodeBoth, step); }

MOVRANT_API int kelmot_PgmRun(int port, char slave, char axis, int step)
{
    if (!InRange(step, 0, kLastStep))
        return MOVRANT_ERR_RANGE;
    if (!IsSlaveOrBroadcast(slave))
        return MOVRANT_ERR_SLAVE;
    if (!IsSelector(axis))
        return MOVRANT_ERR_AXIS;
    // Unlike the commands sent axis by axis, selector 2 uses axis code 3 in a single frame, so one
    // request starts both programs at the same step.
    return ByAxisOrBoth(axis, [&] { return kelmot_PgmRun_X(port, slave, step); },
        [&] { return kelmot_PgmRun_Y(port, slave, step); }, [&] { return kelmot_PgmRun_X_Y(port, slave, step); });
}

MOVRANT_API int kelmot_PgmStepRun_X(int port, char slave, int step) { return ProgramStart(port, slave, kProgramStepRun, kAxisCodeX, step); }
MOVRANT_API int kelmot_PgmStepRun_Y(int port, char slave, int step) { return ProgramStart(port, slave, kProgramStepRun, kAxisCodeY, step); }
MOVRANT_API int kelmot_PgmStepRun_X_Y(int port, char slave, int step) { return ProgramStart(port, slave, kProgramStepRun, kAxisCodeBoth, step); }

MOVRANT_API int kelmot_PgmStepRun(int port, char slave, char axis, int step)
{
    if (!InRange(step, 0, kLastStep))
        return MOVRANT_ERR_RANGE;
    if (!IsSlaveOrBroadcast(slave))
        return MOVRANT_ERR_SLAVE;
    // This one answers a bad selector with the range code.
    if (!IsSelector(axis))
        return MOVRANT_ERR_RANGE;
    // Same path as kelmot_PgmRun, with 0x52 as the first data byte in place of 0x51.
    return ByAxisOrBoth(axis, [&] { return kelmot_PgmStepRun_X(port, slave, step); },
        [&] { return kelmot_PgmStepRun_Y(port, slave, step); }, [&] { return kelmot_PgmStepRun_X_Y(port, slave, step); });
}

MOVRANT_API int kelmot_SetBaudrate(int port, char slave, int baudRate)
{
    const int code = BaudRateCode(baudRate);
    if (code == 0)
        return MOVRANT_ERR_BAUDRATE;
    if (!IsSlaveOrBroadcast(slave))
        return MOVRANT_ERR_SLAVE;
    // For 19200 the code is 2 and the word 0x0B02. Broadcast is allowed, so one request can
    // address all slaves.
    return DispatchResult(Command(port, slave, kSetBaudRate, static_cast<uint8_t>(code), true));
}

MOVRANT_API int kelmot_Reset(int port, char slave)
{
    // The broadcast address is refused, so a reset has to be sent to each slave in turn.
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    return DispatchResult(Command(port, slave, kReset, kResetAndInitialiseCode, false));
}

MOVRANT_API int kelmot_Init(int port, char slave)
{
    if (!IsSlave(slave))
        return MOVRANT_ERR_SLAVE;
    return DispatchResult(Command(port, slave, kInitialise, kResetAndInitialiseCode, false));
}

MOVRANT_API int kelmot_EmgStop(int port, char slave)
{
    if (!IsSlaveOrBroadcast(slave))
        return MOVRANT_ERR_SLAVE;
    // Modbus switches a coil on with the value 0xFF00. For slave 0x80 the function byte is 0x85,
    // which is 5 with bit 7 set.
    return DispatchResult(WriteSingle(port, slave, FunctionFor(slave, kWriteSingleCoil, true), kEmergencyStopCoil, kCoilOn));
}

} // extern "C"
