/*
 * Checks the calls that change or read single bits of a controller's per-axis holding registers,
 * by comparing both the register contents in m_slave and the exact requests that reach it. A bit
 * write is a read of the whole register followed by a write of the changed word, so the tests set
 * up neighbouring bits first and look for damage afterwards. Sent() gives the requests without
 * their CRC and empties the log, while Requests() keeps the CRC and needs ClearRequests() before
 * the next count. Later tests cover the two-axis selector, failed exchanges and rejected
 * arguments.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

using BitWriter = std::function<int(int port, char axis, int value)>;
using BitReader = std::function<int(int port, char axis, int* value)>;

// One row of the table test: a writer, the matching reader if there is one, and the bit both
// should touch in the X or Y register.
struct BitCase
{
    const char* name;
    BitWriter write;
    BitReader read; // may be empty
    uint16_t xRegister;
    uint16_t yRegister;
    int bit;
};

// The Y register has to be named for both groups, because the distance differs: the settings
// registers are 1 apart, the home mode registers 5.
constexpr uint16_t kSettingsX = 0x03E8;
constexpr uint16_t kSettingsY = 0x03E9;
constexpr uint16_t kHomeModeX = 0x041C;
constexpr uint16_t kHomeModeY = 0x0421;

// Token pasting builds the function name, and the lambda fixes the slave number at 1 so that
// differently named calls fit one signature. The requests expected below start with byte 1 for the
// same reason.
#define WRITER(Name) [](int p, char a, int v) { return kelmot_##Name(p, 1, a, v); }
#define READER(Name) [](int p, char a, int* v) { return kelmot_##Name(p, 1, a, v); }

} // namespace

TEST_F(MovrantTest, EachBitWriterChangesOnlyItsBitOfItsAxisRegister)
{
    // Rows with {} hold an empty std::function; calling one would throw, so the loop tests c.read
    // first. The step bits have no single reader here and are read through kelmot_GetHomMod in
    // HomeModeRecord. Bit 9 of the home mode registers has no row.
    const BitCase cases[] = {
        {"limit stop mode", WRITER(SetLmtStopMod), READER(GetLmtStopMod), kSettingsX, kSettingsY, 0},
        {"limit level", WRITER(SetLmtActLev), READER(GetLmtActLev), kSettingsX, kSettingsY, 1},
        {"S-curve", WRITER(SetSCurve), READER(GetSCurve), kSettingsX, kSettingsY, 2},
        {"end pulse", WRITER(SetEndPEnable), READER(GetEndPEnable), kSettingsX, kSettingsY, 3},
        {"DecValue", WRITER(SetDecValue), READER(GetDecValue), kSettingsX, kSettingsY, 4},
        {"soft limit", WRITER(SetSofLmtEnable), READER(GetSofLmtEnable), kSettingsX, kSettingsY, 5},
        {"home at power-on", WRITER(SetPowHomStart), READER(GetPowHomStart), kSettingsX, kSettingsY, 6},
        {"program at power-on", WRITER(SetPowPgmStart), READER(GetPowPgmStart), kSettingsX, kSettingsY, 7},
        {"input 0 level", [](int p, char a, int v) { return kelmot_SetInputLev(p, 1, a, 0, v); },
            [](int p, char a, int* v) { return kelmot_GetInputLev(p, 1, a, 0, v); }, kSettingsX, kSettingsY, 8},
        {"input 1 level", [](int p, char a, int v) { return kelmot_SetInputLev(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetInputLev(p, 1, a, 1, v); }, kSettingsX, kSettingsY, 9},
        {"step 1 enable", WRITER(Step1Enable), {}, kHomeModeX, kHomeModeY, 0},
        {"step 1 direction", WRITER(Step1Direction), {}, kHomeModeX, kHomeModeY, 1},
        {"step 2 enable", WRITER(Step2Enable), {}, kHomeModeX, kHomeModeY, 2},
        {"step 2 direction", WRITER(Step2Direction), {}, kHomeModeX, kHomeModeY, 3},
        {"step 3 enable", WRITER(Step3Enable), {}, kHomeModeX, kHomeModeY, 4},
        {"step 3 direction", WRITER(Step3Direction), {}, kHomeModeX, kHomeModeY, 5},
        {"step 4 enable", WRITER(Step4Enable), {}, kHomeModeX, kHomeModeY, 6},
        {"step 4 direction", WRITER(Step4Direction), {}, kHomeModeX, kHomeModeY, 7},
        {"clear at home end", WRITER(SetHomEndPosClr), READER(GetHomEndPosClr), kHomeModeX, kHomeModeY, 8},
        {"near-home level", [](int p, char a, int v) { return kelmot_SetHomSigLev(p, 1, a, 0, v); },
            [](int p, char a, int* v) { return kelmot_GetHomSigLev(p, 1, a, 0, v); }, kHomeModeX, kHomeModeY, 10},
        {"home level", [](int p, char a, int v) { return kelmot_SetHomSigLev(p, 1, a, 1, v); },
            [](int p, char a, int* v) { return kelmot_GetHomSigLev(p, 1, a, 1, v); }, kHomeModeX, kHomeModeY, 11},
        {"Z level", [](int p, char a, int v) { return kelmot_SetHomSigLev(p, 1, a, 2, v); },
            [](int p, char a, int* v) { return kelmot_GetHomSigLev(p, 1, a, 2, v); }, kHomeModeX, kHomeModeY, 12},
    };
    // Neighbouring bits set, and a pattern in the other axis's register that
    // must never change.
    constexpr uint16_t kOther = 0x5AA5;
    for (const auto& c : cases) {
        for (char axis : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (axis == 0 ? " X" : " Y"));
            const uint16_t reg = axis == 0 ? c.xRegister : c.yRegister;
            const uint16_t other = axis == 0 ? c.yRegister : c.xRegister;
            const uint16_t mask = static_cast<uint16_t>(1u << c.bit);
            // All bits except the tested one are set, so a writer that clears a neighbour is
            // caught. For bit 3 the mask is 0x0008 and the start value 0xFFF7; writing 1 must give
            // 0xFFFF and writing 0 must give 0xFFF7 again.
            const uint16_t start = 0xFFFF & ~mask;
            m_slave.SetHoldingRegister(reg, start);
            m_slave.SetHoldingRegister(other, kOther);
            ASSERT_EQ(c.write(kPort, axis, 1), MOVRANT_OK);
            EXPECT_EQ(m_slave.HoldingRegister(reg), 0xFFFF);
            // A read, then a write of the same register.
            const auto requests = Sent();
            // ASSERT rather than EXPECT, because the next lines index the vector and would run
            // past its end if a request were absent.
            ASSERT_EQ(requests.size(), 2u);
            // Function 3 reads one holding register and function 6 writes one. Address and value
            // go high byte first.
            EXPECT_EQ(requests[0], ToHex(Bytes{1, 3, uint8_t(reg >> 8), uint8_t(reg), 0, 1}));
            EXPECT_EQ(requests[1], ToHex(Bytes{1, 6, uint8_t(reg >> 8), uint8_t(reg), 0xFF, 0xFF}));
            if (c.read) {
                // -1 is neither bit value, so a reader that returns OK without storing anything
                // fails the next check.
                int value = -1;
                EXPECT_EQ(c.read(kPort, axis, &value), MOVRANT_OK);
                EXPECT_EQ(value, 1);
            }
            ASSERT_EQ(c.write(kPort, axis, 0), MOVRANT_OK);
            EXPECT_EQ(m_slave.HoldingRegister(reg), start);
            if (c.read) {
                int value = -1;
                EXPECT_EQ(c.read(kPort, axis, &value), MOVRANT_OK);
                EXPECT_EQ(value, 0);
            }
            // Checked after both writes, so a change by either the set or the clear shows up here.
            EXPECT_EQ(m_slave.HoldingRegister(other), kOther);
            // The readers and the second write have added requests since Sent() was called; left
            // in the log, they would break the count of 2 in the next round.
            m_slave.ClearRequests();
        }
    }
}

TEST_F(MovrantTest, BitWriteExamples)
{
    // Bit 2 is added to 0x0101, so the word written back is 0x0105. These literals include the
    // CRC, which the table test does not see.
    m_slave.SetHoldingRegister(kSettingsX, 0x0101);
    EXPECT_EQ(kelmot_SetSCurve(kPort, kSlave, 0, 1), MOVRANT_OK);
    const auto requests = m_slave.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(ToHex(requests[0]), "01 03 03 E8 00 01 04 7A");
    EXPECT_EQ(ToHex(requests[1]), "01 06 03 E8 01 05 C8 29");
    m_slave.ClearRequests();

    EXPECT_EQ(kelmot_SetSofLmtEnable(kPort, kSlave, 1, 1), MOVRANT_OK);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 03 03 E9 00 01 55 BA");
    m_slave.ClearRequests();

    // Setting bit 8 turns 0x1055 into 0x1155. Further down, clearing bit 11 (0x0800) turns 0x1955
    // into the same 0x1155.
    m_slave.SetHoldingRegister(kHomeModeX, 0x1055);
    EXPECT_EQ(kelmot_SetHomEndPosClr(kPort, kSlave, 0, 1), MOVRANT_OK);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeX), 0x1155);
    m_slave.SetHoldingRegister(kHomeModeX, 0x1955);
    EXPECT_EQ(kelmot_SetHomSigLev(kPort, kSlave, 0, 1, 0), MOVRANT_OK);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeX), 0x1155);
    // Setting a bit that is set writes the same value back.
    EXPECT_EQ(kelmot_SetHomEndPosClr(kPort, kSlave, 0, 1), MOVRANT_OK);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeX), 0x1155);
}

TEST_F(MovrantTest, SelectorTwoWritesXThenY)
{
    // Axis selector 2 means both axes. X is read and written before Y is read, and as both
    // registers start at 0, each gets 0x0004.
    EXPECT_EQ(kelmot_SetSCurve(kPort, kSlave, 2, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 03 03 E8 00 01", "01 06 03 E8 00 04", "01 03 03 E9 00 01", "01 06 03 E9 00 04"}));
}

TEST_F(MovrantTest, AFailedReadOfABitWriteWritesNothing)
{
    m_slave.SetHoldingRegister(kSettingsX, 0x00F0);
    // One request per fault also shows that the call does not retry. A write made in spite of the
    // failed read would show as a changed register, since bit 2 is clear in 0x00F0.
    for (const Fault& fault : {Fault::NoReply(), Fault::BadCrc(), Fault::Exception(2)}) {
        m_slave.FaultNext(fault);
        const int result = kelmot_SetSCurve(kPort, kSlave, 0, 1);
        EXPECT_NE(result, MOVRANT_OK);
        EXPECT_EQ(Sent().size(), 1u);
        EXPECT_EQ(m_slave.HoldingRegister(kSettingsX), 0x00F0);
    }
}

TEST_F(MovrantTest, HomeModeStepsWriteEnableThenDirection)
{
    // The start value has only bit 5 set, the direction of step 3. Enabling the step first gives
    // 0x0030, then clearing the direction gives 0x0010; the order is visible in the two written
    // words.
    m_slave.SetHoldingRegister(kHomeModeX, 0x0020);
    EXPECT_EQ(kelmot_SetHomMod(kPort, kSlave, 0, 3, 1, 0), MOVRANT_OK);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeX), 0x0010);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 03 04 1C 00 01", "01 06 04 1C 00 30", "01 03 04 1C 00 01", "01 06 04 1C 00 10"}));

    // Selector 2 reaches both leaves, and each writes both axes.
    EXPECT_EQ(kelmot_SetHomMod(kPort, kSlave, 2, 1, 1, 1), MOVRANT_OK);
    // Two leaves, two bits, two axes and two requests per bit write make 16. X keeps the 0x0010
    // from before and becomes 0x0013.
    EXPECT_EQ(Sent().size(), 16u);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeX), 0x0013);
    EXPECT_EQ(m_slave.HoldingRegister(kHomeModeY), 0x0003);
    // Called directly, the leaf does not reject step 5: it returns OK and sends nothing. The range
    // check is in kelmot_SetHomMod.
    EXPECT_EQ(kelmot_SetHomMod_X(kPort, kSlave, 0, 5, 1, 1), MOVRANT_OK);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MovrantTest, HomeModeRecord)
{
    // Distinct values show which failures touch the record. A bad step stores only Result, whereas
    // a bad axis also clears the columns.
    HomModRecord record{55, {66, 77}, {88, 99}};
    kelmot_GetHomMod(kPort, kSlave, 0, 5, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_RANGE);
    EXPECT_EQ(record.Enable[0], 66);
    EXPECT_EQ(record.Direction[1], 99);
    kelmot_GetHomMod(kPort, 0, 0, 1, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_GetHomMod(kPort, kSlave, 3, 1, &record)->Result, MOVRANT_ERR_AXIS);
    EXPECT_EQ(record.Enable[0], 0);
    EXPECT_TRUE(Sent().empty());

    // Step 2 uses bit 2 for enable and bit 3 for direction, so X has both set and Y only the
    // enable. Reading axis 0 alone must therefore leave Enable[1] at 0 even though Y's bit is set.
    m_slave.SetHoldingRegister(kHomeModeX, 0x000C);
    m_slave.SetHoldingRegister(kHomeModeY, 0x0004);
    EXPECT_EQ(kelmot_GetHomMod(kPort, kSlave, 0, 2, &record), &record);
    EXPECT_EQ(record.Result, MOVRANT_OK);
    EXPECT_EQ(record.Enable[0], 1);
    EXPECT_EQ(record.Direction[0], 1);
    EXPECT_EQ(record.Enable[1], 0);
    EXPECT_EQ(record.Direction[1], 0);
    kelmot_GetHomMod(kPort, kSlave, 2, 2, &record);
    EXPECT_EQ(record.Enable[1], 1);
    EXPECT_EQ(record.Direction[1], 0);
    // A failed read of Y leaves its column as it was; Result is Y's.
    m_slave.FaultAt(1, Fault::NoReply());
    kelmot_GetHomMod(kPort, kSlave, 2, 2, &record);
    EXPECT_EQ(record.Result, MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(record.Enable[0], 1);
    // The previous call had stored 1 here, so the 0 shows that the columns are cleared before the
    // first read.
    EXPECT_EQ(record.Enable[1], 0);
}

TEST_F(MovrantTest, PulseType)
{
    EXPECT_EQ(kelmot_SetPulseType(kPort, kSlave, 2), MOVRANT_OK);
    EXPECT_EQ(ToHex(m_slave.Requests()[0]), "01 06 04 75 00 02 18 E1");
    m_slave.ClearRequests();
    // The high byte 0x03 must not reach the caller: 0x0301 reads as type 1.
    m_slave.SetHoldingRegister(0x0475, 0x0301);
    int type = 0;
    EXPECT_EQ(kelmot_GetPulseType(kPort, kSlave, &type), MOVRANT_OK);
    EXPECT_EQ(type, 1);
    // 0 and 3 lie just outside the accepted types 1 and 2. The single request counted at the end
    // is the successful read; rejected calls add none.
    EXPECT_EQ(kelmot_SetPulseType(kPort, kSlave, 0), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetPulseType(kPort, kSlave, 3), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetPulseType(kPort, 0, 1), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_GetPulseType(kPort, 17, &type), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(MovrantTest, BitArgumentChecks)
{
    int value = 0;
    // With both slave and value wrong, the order of the checks decides the result.
    // kelmot_SetLmtStopMod reports the value, kelmot_SetLmtActLev on the next line the slave, so
    // the two cannot share one check order without changing a result.
    EXPECT_EQ(kelmot_SetLmtStopMod(kPort, 0, 0, 7), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetLmtActLev(kPort, 0, 0, 7), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_SetLmtActLev(kPort, 1, 3, 1), MOVRANT_ERR_AXIS);
    EXPECT_EQ(kelmot_Step2Enable(kPort, 1, 0, 2), MOVRANT_ERR_RANGE);
    // Readers refuse selector 2, which writers accept, because there is one int to store into.
    EXPECT_EQ(kelmot_GetLmtStopMod(kPort, kSlave, 2, &value), MOVRANT_ERR_AXIS);
    EXPECT_EQ(kelmot_SetInputLev(kPort, kSlave, 0, 2, 1), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetInputLev(kPort, kSlave, 0, 0, 2), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_GetInputLev(kPort, kSlave, 2, 0, &value), MOVRANT_ERR_AXIS);
    EXPECT_EQ(kelmot_SetHomSigLev(kPort, kSlave, 0, 3, 1), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_GetHomSigLev(kPort, kSlave, 0, -1, &value), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetHomMod(kPort, kSlave, 0, 0, 1, 1), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetHomMod(kPort, kSlave, 0, 1, 1, 2), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_SetHomMod(kPort, kSlave, 3, 1, 1, 1), MOVRANT_ERR_AXIS);
    // 0x80 becomes -128 where char is signed and 128 where it is unsigned; the slave check must
    // reject both.
    EXPECT_EQ(kelmot_SetSCurve(kPort, static_cast<char>(0x80), 0, 1), MOVRANT_ERR_SLAVE);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MovrantTest, BitReadersStoreAValueAlsoWithoutAReply)
{
    // The bit is 1 in the slave, so the 0 stored below cannot have come from the register.
    m_slave.SetHoldingRegister(kSettingsX, 0xFFFF);
    m_slave.FaultNext(Fault::NoReply());
    int value = 5;
    EXPECT_EQ(kelmot_GetSCurve(kPort, kSlave, 0, &value), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(value, 0);
    // A leaf with an input that does not exist stores nothing and writes the
    // register back as it was.
    value = 5;
    EXPECT_EQ(kelmot_GetInputLev_X(kPort, kSlave, 2, &value), MOVRANT_OK);
    EXPECT_EQ(value, 5);
    m_slave.ClearRequests();
    EXPECT_EQ(kelmot_SetInputLev_Y(kPort, kSlave, 2, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 03 03 E9 00 01", "01 06 03 E9 00 00"}));
}
