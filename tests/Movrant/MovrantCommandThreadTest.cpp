/*
 * Checks the motion commands and direct moves by the Modbus frames they put on the line and the
 * codes they return. Case tables pair a lambda that makes one library call with its expected
 * outcome. A helper runs the call on the fixture's port and then takes the simulator's request
 * log, which empties it for the next case. The simulator also keeps what was written, so some
 * tests read its registers or coil after a table has run, and those readings depend on the order
 * of the cases.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

struct RequestCase
{
    const char* name;
    std::function<int(int port)> call;
    std::vector<std::string> requests; // without CRC
    // Cases that name no result expect success; the broadcast ones name MOVRANT_ERR_NO_REPLY,
    // since no slave answers a broadcast.
    int result = MOVRANT_OK;
};

struct CheckCase
{
    const char* name;
    std::function<int(int port)> call;
    int result;
};

// The cast is explicit because 0x80 does not fit a signed char; the library gets the same eight
// bits either way.
constexpr char kBroadcastSlave = static_cast<char>(0x80);

class MovrantCommandTest : public MovrantTest
{
protected:
    void Expect(const RequestCase& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kPort), c.result);
        EXPECT_EQ(Sent(), c.requests);
    }

    void ExpectRefused(const CheckCase& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kPort), c.result);
        // The code alone is not enough: a call that sent its frame and then returned the error
        // would pass the check above.
        EXPECT_TRUE(Sent().empty());
    }
};

} // namespace

// Function 06 writes register 0 with the command in the high byte and its operand in the low byte.
// Stops and clears use an axis mask: X is 01, Y is 02, both is 03. Drive speed puts its number in
// the high nibble for X and the low one for Y, so speed 4 on both goes out as 04 40, then 04 04.
// Continuous move uses the same nibbles with the direction plus one.
TEST_F(MovrantCommandTest, CommandRegisterWordsOfEveryCommand)
{
    // Program runs write a block to registers 1 and 2 instead: command 51 or 52, axis mask, then
    // the step twice. Step 199 gives C7 C7, and a run of Y alone still fills both bytes.
    const RequestCase cases[] = {
        {"home search, both axes", [](int p) { return kelmot_HomRun(p, 1, 2); }, {"01 06 00 00 06 03"}},
        {"home stop, X", [](int p) { return kelmot_HomStop(p, 1, 0); }, {"01 06 00 00 07 01"}},
        {"drive speed 3 on X", [](int p) { return kelmot_SetDrvSpd(p, 1, 0, 3); }, {"01 06 00 00 04 30"}},
        {"drive speed 4 on both", [](int p) { return kelmot_SetDrvSpd(p, 1, 2, 4); }, {"01 06 00 00 04 40", "01 06 00 00 04 04"}},
        {"continuous move Y, direction 1", [](int p) { return kelmot_ContMove(p, 1, 1, 1); }, {"01 06 00 00 01 02"}},
        {"continuous move both, direction 0", [](int p) { return kelmot_ContMove(p, 1, 2, 0); }, {"01 06 00 00 01 10", "01 06 00 00 01 01"}},
        {"clear incremental, both", [](int p) { return kelmot_ClrINCPos(p, 1, 2); }, {"01 06 00 00 02 03"}},
        {"clear absolute, Y", [](int p) { return kelmot_ClrABSPos(p, 1, 1); }, {"01 06 00 00 03 02"}},
        {"slow stop, X", [](int p) { return kelmot_SlowStop(p, 1, 0); }, {"01 06 00 00 05 01"}},
        {"program pause, X", [](int p) { return kelmot_PgmPause(p, 1, 0); }, {"01 06 00 00 08 01"}},
        {"program stop, both", [](int p) { return kelmot_PgmStop(p, 1, 2); }, {"01 06 00 00 09 01", "01 06 00 00 09 02"}},
        {"program resume, Y", [](int p) { return kelmot_PgmReRun(p, 1, 1); }, {"01 06 00 00 0A 02"}},
        {"baud rate 38400", [](int p) { return kelmot_SetBaudrate(p, 1, 38400); }, {"01 06 00 00 0B 03"}},
        {"baud rate 115200", [](int p) { return kelmot_SetBaudrate(p, 1, 115200); }, {"01 06 00 00 0B 05"}},
        {"reset", [](int p) { return kelmot_Reset(p, 1); }, {"01 06 00 00 0C 01"}},
        {"initialise", [](int p) { return kelmot_Init(p, 1); }, {"01 06 00 00 0D 01"}},
        {"emergency stop", [](int p) { return kelmot_EmgStop(p, 1); }, {"01 05 00 0B FF 00"}},
        {"run Y from step 7", [](int p) { return kelmot_PgmRun(p, 1, 1, 7); }, {"01 10 00 01 00 02 04 51 02 07 07"}},
        {"run both from step 199", [](int p) { return kelmot_PgmRun(p, 1, 2, 199); }, {"01 10 00 01 00 02 04 51 03 C7 C7"}},
        {"step run X from 0", [](int p) { return kelmot_PgmStepRun(p, 1, 0, 0); }, {"01 10 00 01 00 02 04 52 01 00 00"}},
        // Only the low byte of a slave or selector argument counts.
        {"slave 0x101 is slave 1", [](int p) { return kelmot_Reset(p, static_cast<char>(0x101)); }, {"01 06 00 00 0C 01"}},
        {"selector 0x102 is both", [](int p) { return kelmot_SlowStop(p, 1, static_cast<char>(0x102)); }, {"01 06 00 00 05 03"}},
        // Leaves check nothing.
        {"leaf with a bad direction", [](int p) { return kelmot_ContMove_X(p, 1, 2); }, {"01 06 00 00 01 00"}},
        {"leaf with a bad speed", [](int p) { return kelmot_SetDrvSpd_Y(p, 1, 7); }, {"01 06 00 00 04 00"}},
    };
    for (const auto& c : cases)
        Expect(c);
    // Left by the last case, the Y speed leaf that sent 04 00. A new case at the end of the table
    // that writes register 0 changes this value.
    EXPECT_EQ(m_slave.HoldingRegister(0), 0x0400);
    EXPECT_TRUE(m_slave.Coil(0x000B));
    EXPECT_EQ(m_slave.HoldingRegisters(1, 2), (std::vector<uint16_t>{0x5201, 0x0000}));
}

// An allowed broadcast goes to address 80 with bit 7 set in the function as well: 06 becomes 86,
// 05 becomes 85 and 10 becomes 90.
TEST_F(MovrantCommandTest, BroadcastSetsBitSevenOfTheFunctionWhereAllowed)
{
    // Each case below waits out the read time-out, so it is cut from 100 ms to 15 ms in all.
    ASSERT_EQ(kelmot_Timeout(kPort, 5, 0, 15, 0, 100), MOVRANT_OK);
    const RequestCase cases[] = {
        {"home search X", [](int p) { return kelmot_HomRun(p, kBroadcastSlave, 0); }, {"80 86 00 00 06 01"}, MOVRANT_ERR_NO_REPLY},
        {"home search Y", [](int p) { return kelmot_HomRun(p, kBroadcastSlave, 1); }, {"80 86 00 00 06 02"}, MOVRANT_ERR_NO_REPLY},
        {"emergency stop", [](int p) { return kelmot_EmgStop(p, kBroadcastSlave); }, {"80 85 00 0B FF 00"}, MOVRANT_ERR_NO_REPLY},
        {"program run", [](int p) { return kelmot_PgmRun(p, kBroadcastSlave, 0, 3); }, {"80 90 00 01 00 02 04 51 01 03 03"}, MOVRANT_ERR_NO_REPLY},
        {"baud rate", [](int p) { return kelmot_SetBaudrate(p, static_cast<char>(0x180), 9600); }, {"80 86 00 00 0B 01"}, MOVRANT_ERR_NO_REPLY},
        {"continuous move", [](int p) { return kelmot_ContMove(p, kBroadcastSlave, 0, 1); }, {"80 86 00 00 01 20"}, MOVRANT_ERR_NO_REPLY},
        // A leaf of a command without broadcast keeps function 6.
        {"clear position leaf", [](int p) { return kelmot_ClrINCPos_X(p, kBroadcastSlave); }, {"80 06 00 00 02 01"}, MOVRANT_ERR_NO_REPLY},
    };
    for (const auto& c : cases)
        Expect(c);
    // The simulator carried out the emergency stop although it sent no answer, so for a broadcast
    // the error code does not mean a failed command.
    EXPECT_TRUE(m_slave.Coil(0x000B));
}

// A call with two bad arguments shows which check runs first. Continuous move with slave 0 and
// direction 2 gives the range code, so the direction is tested before the slave. Changing the
// order changes the code that callers see.
TEST_F(MovrantCommandTest, ArgumentChecksComeInTheirOrderAndSendNothing)
{
    // Step 200 and speed 5 lie one past the largest values sent in the register test, 199 and 4.
    // Selector 3 is an axis error for a program run but a range error for a step run.
    const CheckCase cases[] = {
        {"direction before slave", [](int p) { return kelmot_ContMove(p, 0, 0, 2); }, MOVRANT_ERR_RANGE},
        {"continuous move slave", [](int p) { return kelmot_ContMove(p, 17, 0, 1); }, MOVRANT_ERR_SLAVE},
        {"continuous move selector", [](int p) { return kelmot_ContMove(p, 1, 3, 1); }, MOVRANT_ERR_AXIS},
        {"baud rate before slave", [](int p) { return kelmot_SetBaudrate(p, 0, 4800); }, MOVRANT_ERR_BAUDRATE},
        {"baud rate slave", [](int p) { return kelmot_SetBaudrate(p, 17, 9600); }, MOVRANT_ERR_SLAVE},
        {"step 200", [](int p) { return kelmot_PgmRun(p, 1, 0, 200); }, MOVRANT_ERR_RANGE},
        {"step -1", [](int p) { return kelmot_PgmStepRun(p, 1, 0, -1); }, MOVRANT_ERR_RANGE},
        {"program run selector", [](int p) { return kelmot_PgmRun(p, 1, 3, 0); }, MOVRANT_ERR_AXIS},
        {"step run selector is a range error", [](int p) { return kelmot_PgmStepRun(p, 1, 3, 0); }, MOVRANT_ERR_RANGE},
        {"speed 5", [](int p) { return kelmot_SetDrvSpd(p, 1, 0, 5); }, MOVRANT_ERR_RANGE},
        {"speed 0", [](int p) { return kelmot_SetDrvSpd(p, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"slave 0", [](int p) { return kelmot_HomRun(p, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"slave 0xFF", [](int p) { return kelmot_HomStop(p, static_cast<char>(0xFF), 0); }, MOVRANT_ERR_SLAVE},
        {"selector 3", [](int p) { return kelmot_SlowStop(p, 1, 3); }, MOVRANT_ERR_AXIS},
        {"selector 0xFF", [](int p) { return kelmot_PgmPause(p, 1, static_cast<char>(0xFF)); }, MOVRANT_ERR_AXIS},
    };
    for (const auto& c : cases)
        ExpectRefused(c);
}

// For clearing a position the refusal comes from the dispatcher: its X leaf sends the frame to the
// same address in the broadcast test above.
TEST_F(MovrantCommandTest, CommandsWithoutBroadcastRefuseTheBroadcastAddress)
{
    const CheckCase cases[] = {
        {"clear incremental", [](int p) { return kelmot_ClrINCPos(p, kBroadcastSlave, 0); }, MOVRANT_ERR_SLAVE},
        {"clear absolute", [](int p) { return kelmot_ClrABSPos(p, kBroadcastSlave, 0); }, MOVRANT_ERR_SLAVE},
        {"drive speed", [](int p) { return kelmot_SetDrvSpd(p, kBroadcastSlave, 0, 1); }, MOVRANT_ERR_SLAVE},
        {"slow stop", [](int p) { return kelmot_SlowStop(p, kBroadcastSlave, 0); }, MOVRANT_ERR_SLAVE},
        {"reset", [](int p) { return kelmot_Reset(p, kBroadcastSlave); }, MOVRANT_ERR_SLAVE},
        {"initialise", [](int p) { return kelmot_Init(p, kBroadcastSlave); }, MOVRANT_ERR_SLAVE},
        {"absolute move", [](int p) { return kelmot_ABSMove(p, kBroadcastSlave, 0, 1); }, MOVRANT_ERR_SLAVE},
        {"linear move", [](int p) { return kelmot_LIDMove(p, kBroadcastSlave, 0, 1, 1); }, MOVRANT_ERR_SLAVE},
    };
    for (const auto& c : cases)
        ExpectRefused(c);
}

// A call that sends one frame per axis goes on after the first fails and returns the code of the
// second. MOVRANT_OK therefore does not prove that the X axis answered.
TEST_F(MovrantCommandTest, TheSecondOfTwoRequestsDecidesTheResult)
{
    m_slave.FaultNext(Fault::NoReply());
    EXPECT_EQ(kelmot_SetDrvSpd(kPort, kSlave, 2, 4), MOVRANT_OK);
    // Two requests show that the lost reply did not end the call. Reading the log also empties it
    // for the next part.
    EXPECT_EQ(Sent().size(), 2u);
    m_slave.FaultAt(1, Fault::BadCrc());
    EXPECT_EQ(kelmot_PgmStop(kPort, kSlave, 2), MOVRANT_ERR_CRC);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 06 00 00 09 01", "01 06 00 00 09 02"}));
    m_slave.FaultFrom(0, Fault::NoReply());
    EXPECT_EQ(kelmot_PgmStop(kPort, kSlave, 2), MOVRANT_ERR_NO_REPLY);
}

// The block starts at register 1 with the command and the axis mask or flag, followed by
// coordinates as 24-bit two's complement, high byte first: 100000 is 01 86 A0 and -2 is FF FF FE.
// A single-axis move sends zero for the other axis, so the block length does not depend on the
// selector.
TEST_F(MovrantCommandTest, MotionBlocksOfTheMoves)
{
    // The last value of blocks 81, 91 and 92 takes four bytes. Block 81 then has 1 + 1 + 3 + 4 = 9
    // bytes and gets a zero byte to fill its fifth register. Block 92 cuts its third value,
    // 0x1234567, down to 23 45 67.
    const RequestCase cases[] = {
        {"absolute X to 100000", [](int p) { return kelmot_ABSMove(p, 1, 0, 100000); },
            {"01 10 00 01 00 04 08 71 01 01 86 A0 00 00 00"}},
        {"incremental Y by -2", [](int p) { return kelmot_INCMove(p, 1, 1, -2); },
            {"01 10 00 01 00 04 08 72 02 00 00 00 FF FF FE"}},
        {"absolute both to the largest target", [](int p) { return kelmot_ABSMove(p, 1, 2, 8388607); },
            {"01 10 00 01 00 04 08 71 03 7F FF FF 7F FF FF"}},
        {"absolute X to the smallest target", [](int p) { return kelmot_ABSMove(p, 1, 0, -8388608); },
            {"01 10 00 01 00 04 08 71 01 80 00 00 00 00 00"}},
        {"incremental both by 100", [](int p) { return kelmot_INCMove(p, 1, 2, 100); },
            {"01 10 00 01 00 04 08 72 03 00 00 64 00 00 64"}},
        {"linear, flag on", [](int p) { return kelmot_LIDMove(p, 1, 1, -2, 8388607); },
            {"01 10 00 01 00 04 08 73 01 FF FF FE 7F FF FF"}},
        {"0x81, flag off", [](int p) { return kelmot_CIDMove(p, 1, 0, -2, 268435455); },
            {"01 10 00 01 00 05 0A 81 00 FF FF FE 0F FF FF FF 00"}},
        {"0x91, flag off", [](int p) { return kelmot_FIDMove(p, 1, 0, 1000, -1000, 2000, -2000, 500000); },
            {"01 10 00 01 00 09 12 91 00 00 03 E8 FF FC 18 00 07 D0 FF F8 30 00 07 A1 20"}},
        {"0x92, flag on, unchecked third value", [](int p) { return kelmot_RIDMove(p, 1, 1, 1, 2, 0x1234567, -1, 0); },
            {"01 10 00 01 00 09 12 92 01 00 00 01 00 00 02 23 45 67 FF FF FF 00 00 00 00"}},
        {"leaf with the broadcast address", [](int p) { return kelmot_LIDMove_OFF(p, kBroadcastSlave, 0, 0); },
            {"80 10 00 01 00 04 08 73 00 00 00 00 00 00 00"}, MOVRANT_ERR_NO_REPLY},
    };
    for (const auto& c : cases)
        Expect(c);
}

// Coordinates must fit 24 signed bits, -8388608 to 8388607. They are checked before the slave, and
// the slave before the flag: the 81 move with slave 0 and flag 5 reports the slave. The flag is
// compared as a whole int, so 0x100 is refused, while a selector of 0x102 passes as 2.
TEST_F(MovrantCommandTest, MoveArgumentsAreCheckedValuesFirst)
{
    const CheckCase cases[] = {
        {"target too large, bad slave and selector", [](int p) { return kelmot_ABSMove(p, 0, 5, 8388608); }, MOVRANT_ERR_RANGE},
        {"distance too small", [](int p) { return kelmot_INCMove(p, 1, 0, -8388609); }, MOVRANT_ERR_RANGE},
        {"selector", [](int p) { return kelmot_INCMove(p, 1, 3, 0); }, MOVRANT_ERR_AXIS},
        {"flag 2", [](int p) { return kelmot_LIDMove(p, 1, 2, 0, 0); }, MOVRANT_ERR_RANGE},
        {"flag 0x100", [](int p) { return kelmot_LIDMove(p, 1, 0x100, 0, 0); }, MOVRANT_ERR_RANGE},
        {"values before slave", [](int p) { return kelmot_LIDMove(p, 0, 5, 8388608, 0); }, MOVRANT_ERR_RANGE},
        {"slave before flag", [](int p) { return kelmot_CIDMove(p, 0, 5, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"negative second value", [](int p) { return kelmot_CIDMove(p, 1, 0, 0, -1); }, MOVRANT_ERR_RANGE},
        {"second value past 28 bits", [](int p) { return kelmot_CIDMove(p, 1, 0, 0, 268435456); }, MOVRANT_ERR_RANGE},
        {"fifth value negative", [](int p) { return kelmot_FIDMove(p, 1, 0, 0, 0, 0, 0, -1); }, MOVRANT_ERR_RANGE},
        {"second value too large", [](int p) { return kelmot_RIDMove(p, 1, 0, 0, 8388608, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"five-value flag", [](int p) { return kelmot_RIDMove(p, 1, -1, 0, 0, 0, 0, 0); }, MOVRANT_ERR_RANGE},
    };
    for (const auto& c : cases)
        ExpectRefused(c);
}

TEST_F(MovrantCommandTest, AMoveToASilentControllerReportsNoReply)
{
    m_slave.FaultNext(Fault::NoReply());
    EXPECT_EQ(kelmot_ABSMove(kPort, kSlave, 0, 5), MOVRANT_ERR_NO_REPLY);
    // The controller kept the block it was sent.
    EXPECT_EQ(m_slave.HoldingRegisters(1, 4), (std::vector<uint16_t>{0x7101, 0x0000, 0x0500, 0x0000}));
}
