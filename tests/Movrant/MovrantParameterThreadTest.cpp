/*
 * Checks the kelmot_ parameter setters and getters against the fixture's simulated slave: the
 * registers they use, the request bytes, the order of the argument checks and the effect of a
 * failed reply. Tables of lambdas feed shared loops, so functions with different argument lists
 * pass through the same checks. The slave keeps registers and recorded requests between calls, and
 * Sent() hands back the frames recorded since it was last asked. Faults are armed before the call
 * that should meet them.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

using Setter = std::function<int(int port, char axis, int value)>;
using Getter = std::function<int(int port, char axis, int* value)>;

// One parameter per row. Slave 1 and any index are fixed inside the lambdas, which leaves port,
// axis and value for the loop to vary.
struct ParameterCase
{
    const char* name;
    Setter set;
    Getter get;
    uint16_t xRegister;
    uint16_t yRegister;
    bool wide;  // two registers, high word first
    int value;
    // Differs from value where the getter does not return the full word. The speed multiplier row
    // writes 300 (0x012C) and expects 44, its low byte 0x2C.
    int readBack;
};

struct CheckCase
{
    const char* name;
    std::function<int(int port)> call;
    int result;
};

} // namespace

TEST_F(MovrantTest, EveryParameterIsWrittenToItsRegisterAndReadBack)
{
    // Drive speeds and timers count from 1, soft limits and home speeds from 0. Drive speed 4 lies
    // at 0x0452 + 3 = 0x0455, but soft limit 1 lies two registers after limit 0, because each
    // limit fills two. 65535 must come back unsigned.
    const ParameterCase cases[] = {
        {"start speed", [](int p, char a, int v) { return kelmot_SetStrSpd(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetStrSpd(p, 1, a, v); }, 0x0451, 0x0463, false, 8000, 8000},
        {"speed multiplier", [](int p, char a, int v) { return kelmot_SetSpdMul(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetSpdMul(p, 1, a, v); }, 0x044E, 0x0460, false, 300, 44},
        {"acceleration", [](int p, char a, int v) { return kelmot_SetAccSpdRate(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetAccSpdRate(p, 1, a, v); }, 0x044F, 0x0461, false, 1, 1},
        {"deceleration", [](int p, char a, int v) { return kelmot_SetDecSpdRate(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetDecSpdRate(p, 1, a, v); }, 0x0450, 0x0462, false, 4321, 4321},
        {"jerk speed", [](int p, char a, int v) { return kelmot_SetJrkSpd(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetJrkSpd(p, 1, a, v); }, 0x0472, 0x0473, false, 65535, 65535},
        {"drive speed 1", [](int p, char a, int v) { return kelmot_SetDrvSpdPgm(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetDrvSpdPgm(p, 1, a, 1, v); }, 0x0452, 0x0464, false, 1200, 1200},
        {"drive speed 4", [](int p, char a, int v) { return kelmot_SetDrvSpdPgm(p, 1, a, 4, v); },
            [](int p, char a, int* v) { return kelmot_GetDrvSpdPgm(p, 1, a, 4, v); }, 0x0455, 0x0467, false, 7999, 7999},
        {"timer 1", [](int p, char a, int v) { return kelmot_SetTimPgm(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetTimPgm(p, 1, a, 1, v); }, 0x0456, 0x0468, false, 500, 500},
        {"timer 3", [](int p, char a, int v) { return kelmot_SetTimPgm(p, 1, a, 3, v); },
            [](int p, char a, int* v) { return kelmot_GetTimPgm(p, 1, a, 3, v); }, 0x0458, 0x046A, false, 65535, 65535},
        {"soft limit 0", [](int p, char a, int v) { return kelmot_SetSofLmt(p, 1, a, 0, v); },
            [](int p, char a, int* v) { return kelmot_GetSofLmt(p, 1, a, 0, v); }, 0x0459, 0x046B, true, -8388608, -8388608},
        {"soft limit 1", [](int p, char a, int v) { return kelmot_SetSofLmt(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetSofLmt(p, 1, a, 1, v); }, 0x045B, 0x046D, true, -2, -2},
        {"end-pulse width", [](int p, char a, int v) { return kelmot_SetEndPWidth(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetEndPWidth(p, 1, a, v); }, 0x045D, 0x046F, false, 65535, 65535},
        {"scale numerator", [](int p, char a, int v) { return kelmot_SetPulSclNum(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetPulSclNum(p, 1, a, v); }, 0x045E, 0x0470, false, 3, 3},
        {"scale denominator", [](int p, char a, int v) { return kelmot_SetPulSclDen(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetPulSclDen(p, 1, a, v); }, 0x045F, 0x0471, false, 7, 7},
        {"home speed 0", [](int p, char a, int v) { return kelmot_SetHomSpd(p, 1, a, 0, v); },
            [](int p, char a, int* v) { return kelmot_GetHomSpd(p, 1, a, 0, v); }, 0x041D, 0x0422, false, 100, 100},
        {"home speed 1", [](int p, char a, int v) { return kelmot_SetHomSpd(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetHomSpd(p, 1, a, 1, v); }, 0x041E, 0x0423, false, 8000, 8000},
        {"home offset", [](int p, char a, int v) { return kelmot_SetHomOffset(p, 1, a, v); },
            [](int p, char a, int* v) { return kelmot_GetHomOffset(p, 1, a, v); }, 0x041F, 0x0424, true, 8388607, 8388607},
    };
    for (const auto& c : cases) {
        for (char axis : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (axis == 0 ? " X" : " Y"));
            const uint16_t reg = axis == 0 ? c.xRegister : c.yRegister;
            const uint16_t other = axis == 0 ? c.yRegister : c.xRegister;
            const size_t width = c.wide ? 2 : 1;
            // Mark the other axis first. A setter that wrote to both axes, or to the wrong one,
            // would overwrite 0xABCD and fail the check below.
            for (size_t i = 0; i < width; ++i)
                m_slave.SetHoldingRegister(static_cast<uint16_t>(other + i), 0xABCD);
            ASSERT_EQ(c.set(kPort, axis, c.value), MOVRANT_OK);
            // The unsigned copy makes the shift well defined for negative values: -2 becomes
            // 0xFFFFFFFE and splits into 0xFFFF and 0xFFFE.
            const auto value = static_cast<uint32_t>(c.value);
            if (c.wide) {
                EXPECT_EQ(m_slave.HoldingRegisters(reg, 2), (std::vector<uint16_t>{uint16_t(value >> 16), uint16_t(value)}));
            } else {
                EXPECT_EQ(m_slave.HoldingRegister(reg), uint16_t(value));
            }
            EXPECT_EQ(m_slave.HoldingRegisters(other, width), std::vector<uint16_t>(width, 0xABCD));
            // No row reads back 12345, so a getter that returned OK without storing anything would
            // be caught.
            int got = 12345;
            ASSERT_EQ(c.get(kPort, axis, &got), MOVRANT_OK);
            EXPECT_EQ(got, c.readBack);
            const auto requests = m_slave.RequestsWithoutCrc();
            // A wide value costs three requests, one write of two registers and two separate
            // reads; a narrow one costs two.
            ASSERT_EQ(requests.size(), c.wide ? 3u : 2u);
            // One write, then one-register reads of function 3.
            EXPECT_EQ(requests[0][1], c.wide ? 0x10 : 0x06);
            EXPECT_EQ(ToHex(requests[1]), ToHex(Bytes{1, 3, uint8_t(reg >> 8), uint8_t(reg), 0, 1}));
            m_slave.ClearRequests();
        }
    }
}

// Spells out whole frames without their CRC, so a change that keeps setter and getter consistent
// with each other but alters the protocol still fails.
TEST_F(MovrantTest, ParameterRequestFrames)
{
    EXPECT_EQ(kelmot_SetStrSpd(kPort, kSlave, 0, 3000), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 06 04 51 0B B8"});
    EXPECT_EQ(kelmot_SetSofLmt(kPort, kSlave, 1, 1, -2), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 10 04 6D 00 02 04 FF FF FF FE"});
    EXPECT_EQ(kelmot_SetSofLmt(kPort, kSlave, 0, 0, -8388608), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 10 04 59 00 02 04 FF 80 00 00"});
    EXPECT_EQ(kelmot_SetSpdMul(kPort, kSlave, 0, 300), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 06 04 4E 01 2C"});
    // Selector 2 means both axes for this setter, sent as two single writes with X first.
    EXPECT_EQ(kelmot_SetAccSpdRate(kPort, kSlave, 2, 10), MOVRANT_OK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 06 04 4F 00 0A", "01 06 04 61 00 0A"}));
    int value = 0;
    EXPECT_EQ(kelmot_GetDrvSpdPgm(kPort, kSlave, 1, 2, &value), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 03 04 65 00 01"});
    EXPECT_EQ(kelmot_GetPulSclNum(kPort, kSlave, 1, &value), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 03 04 70 00 01"});
    EXPECT_EQ(kelmot_GetPulSclDen(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 03 04 5F 00 01"});
    // The current speed comes from the input registers with function 4. Y is the second of the
    // pair, 0x03ED, hence 2500.
    m_slave.SetInputRegisters(0x03EC, {1500, 2500});
    EXPECT_EQ(kelmot_GetCurDrvSpd(kPort, kSlave, 1, &value), MOVRANT_OK);
    EXPECT_EQ(value, 2500);
    EXPECT_EQ(Sent(), std::vector<std::string>{"01 04 03 ED 00 01"});
}

// A soft limit takes its sign from bit 23, so the pair gives the same number whether the top byte
// holds FF or 00.
TEST_F(MovrantTest, WidePairsDecodeWithOrWithoutTheTwentyFourBitSign)
{
    int value = 0;
    m_slave.SetHoldingRegisters(0x0459, {0xFFFF, 0xFFFE});
    EXPECT_EQ(kelmot_GetSofLmt(kPort, kSlave, 0, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, -2);
    m_slave.SetHoldingRegisters(0x0459, {0x00FF, 0xFFFE});
    EXPECT_EQ(kelmot_GetSofLmt(kPort, kSlave, 0, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, -2);
    m_slave.SetHoldingRegisters(0x0459, {0x0080, 0x0000});
    EXPECT_EQ(kelmot_GetSofLmt(kPort, kSlave, 0, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, -8388608);
    // The same two words gave -8388608 as a soft limit. The home offset is not sign-extended and
    // reads as plus 8388608, which fits its setter refusing -1.
    m_slave.SetHoldingRegisters(0x041F, {0x0080, 0x0000});
    EXPECT_EQ(kelmot_GetHomOffset(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, 8388608);
}

// The order differs between functions and callers can see it. With slave 0 and a bad value, start
// speed reports the range while end-pulse width reports the slave. The timer and home speed
// getters differ in the same way over a bad index.
TEST_F(MovrantTest, ParameterArgumentChecksComeInTheirOrder)
{
    // Rows with two bad arguments fix the order of the checks, rows with one fix a limit. In the
    // last two rows the leaf functions skip a bad index and return OK, so an OK from a leaf does
    // not prove that a request went out.
    const CheckCase cases[] = {
        {"start speed value before slave", [](int p) { return kelmot_SetStrSpd(p, 0, 0, 8001); }, MOVRANT_ERR_RANGE},
        {"end-pulse slave before value", [](int p) { return kelmot_SetEndPWidth(p, 0, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"end-pulse width 0", [](int p) { return kelmot_SetEndPWidth(p, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"numerator 0", [](int p) { return kelmot_SetPulSclNum(p, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"denominator 65536", [](int p) { return kelmot_SetPulSclDen(p, 1, 0, 65536); }, MOVRANT_ERR_RANGE},
        {"speed multiplier 501", [](int p) { return kelmot_SetSpdMul(p, 1, 0, 501); }, MOVRANT_ERR_RANGE},
        {"acceleration selector", [](int p) { return kelmot_SetAccSpdRate(p, 1, 3, 1); }, MOVRANT_ERR_AXIS},
        {"home offset -1", [](int p) { return kelmot_SetHomOffset(p, 1, 0, -1); }, MOVRANT_ERR_RANGE},
        {"soft limit too large", [](int p) { return kelmot_SetSofLmt(p, 1, 0, 0, 8388608); }, MOVRANT_ERR_RANGE},
        {"soft limit slave before index", [](int p) { return kelmot_SetSofLmt(p, 0, 0, 2, 0); }, MOVRANT_ERR_SLAVE},
        {"drive speed index 5", [](int p) { return kelmot_SetDrvSpdPgm(p, 1, 0, 5, 100); }, MOVRANT_ERR_RANGE},
        {"drive speed index before slave", [](int p) { return kelmot_SetDrvSpdPgm(p, 0, 0, 0, 100); }, MOVRANT_ERR_RANGE},
        {"timer index 4", [](int p) { return kelmot_SetTimPgm(p, 1, 0, 4, 1); }, MOVRANT_ERR_RANGE},
        {"home speed index 2", [](int p) { return kelmot_SetHomSpd(p, 1, 0, 2, 1); }, MOVRANT_ERR_RANGE},
        {"getter index 0", [](int p) { int v; return kelmot_GetDrvSpdPgm(p, 1, 0, 0, &v); }, MOVRANT_ERR_RANGE},
        {"getter slave before index", [](int p) { int v; return kelmot_GetTimPgm(p, 0, 0, 0, &v); }, MOVRANT_ERR_SLAVE},
        {"home speed index before slave", [](int p) { int v; return kelmot_GetHomSpd(p, 0, 0, 2, &v); }, MOVRANT_ERR_RANGE},
        {"deceleration getter takes no selector 2", [](int p) { int v; return kelmot_GetDecSpdRate(p, 1, 2, &v); }, MOVRANT_ERR_AXIS},
        {"soft limit getter selector", [](int p) { int v; return kelmot_GetSofLmt(p, 1, 2, 0, &v); }, MOVRANT_ERR_AXIS},
        {"broadcast", [](int p) { return kelmot_SetJrkSpd(p, static_cast<char>(0x80), 0, 1); }, MOVRANT_ERR_SLAVE},
        {"leaf with a bad index sends nothing", [](int p) { return kelmot_SetDrvSpdPgm_X(p, 1, 0, 100); }, MOVRANT_OK},
        {"getter leaf with a bad index", [](int p) { int v; return kelmot_GetSofLmt_Y(p, 1, 2, &v); }, MOVRANT_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kPort), c.result);
        EXPECT_TRUE(Sent().empty());
    }
    // A valid call on the same port must still work after the rejected ones. It also shows that
    // jerk speed accepts 0, unlike end-pulse width and the scale numerator.
    EXPECT_EQ(kelmot_SetJrkSpd(kPort, kSlave, 0, 0), MOVRANT_OK);
}

// Both reads store into the same variable, X first, so the Y value 22 is what remains. The
// deceleration getter refuses selector 2 instead.
TEST_F(MovrantTest, AccelerationGetterReadsBothAxesForSelectorTwo)
{
    m_slave.SetHoldingRegister(0x044F, 11);
    m_slave.SetHoldingRegister(0x0461, 22);
    int value = 0;
    EXPECT_EQ(kelmot_GetAccSpdRate(kPort, kSlave, 2, &value), MOVRANT_OK);
    EXPECT_EQ(value, 22);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 03 04 4F 00 01", "01 03 04 61 00 01"}));
}

TEST_F(MovrantTest, GettersWriteTheirOutputAlsoWhenTheReadFails)
{
    m_slave.SetHoldingRegister(0x0451, 700);
    m_slave.FaultNext(Fault::NoReply());
    int value = 99;
    EXPECT_EQ(kelmot_GetStrSpd(kPort, kSlave, 0, &value), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(value, 0);

    // In a two-register read only the second read's result counts.
    m_slave.SetHoldingRegisters(0x041F, {0x0012, 0x3456});
    // The high word is read first. Losing it leaves 0 in its place, so the result is 0x00003456
    // and the good second read returns OK.
    m_slave.FaultNext(Fault::NoReply());
    EXPECT_EQ(kelmot_GetHomOffset(kPort, kSlave, 0, &value), MOVRANT_OK);
    EXPECT_EQ(value, 0x3456);
    // FaultAt counts from zero at the moment it is called, not from the first recorded request, so
    // 1 means the low-word read. The high word survives as 0x12 << 16 = 0x120000.
    m_slave.FaultAt(1, Fault::NoReply());
    EXPECT_EQ(kelmot_GetHomOffset(kPort, kSlave, 0, &value), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(value, 0x120000);
}

// With selector 2 the result of the X write is replaced by that of the Y write. A caller who needs
// to know about both axes must write them one by one.
TEST_F(MovrantTest, SettersWithSelectorTwoReportTheYWrite)
{
    m_slave.FaultNext(Fault::BadCrc());
    EXPECT_EQ(kelmot_SetDecSpdRate(kPort, kSlave, 2, 50), MOVRANT_OK);
    m_slave.FaultAt(1, Fault::Exception(4));
    EXPECT_EQ(kelmot_SetDecSpdRate(kPort, kSlave, 2, 50), MOVRANT_ERR_IO);
    EXPECT_EQ(m_slave.HoldingRegister(0x0450), 50);
    EXPECT_EQ(m_slave.HoldingRegister(0x0462), 50);
}
