/*
 * Checks the calls that store circles and arcs in the controller's program memory. A writer reads
 * the axis speeds, computes the deceleration point, reads the first step to see what is there,
 * clears it if needed, and then writes one record per step, the X area before the Y area. A circle
 * takes two steps and an arc three. Fault indexes count requests in this order, so an added or
 * dropped read shifts them.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

using Area = MovrantProgramTest::Area;
constexpr Area X = Area::X;
constexpr Area Y = Area::Y;

// The speed parameters lie from register 1000 up, beyond the 50 to 849 that Memory() compares, so
// setting them does not disturb such a comparison.
class MovrantInterpolationTest : public MovrantProgramTest
{
protected:
    // X axis speed parameters: multiplier, settings (DecValue in bit 4),
    // acceleration, deceleration, start speed, drive speeds 1 to 4.
    void SetSpeeds(uint16_t multiplier, uint16_t settings, uint16_t acceleration, uint16_t deceleration, uint16_t start,
        std::initializer_list<uint16_t> drive)
    {
        m_slave.SetHoldingRegister(0x044E, multiplier);
        m_slave.SetHoldingRegister(0x03E8, settings);
        m_slave.SetHoldingRegisters(0x044F, {acceleration, deceleration, start});
        // Drive speed n is at 0x0451 + n; speed number 2 is read from 0x0453.
        m_slave.SetHoldingRegisters(0x0452, drive);
    }
};

struct CheckCase
{
    const char* name;
    std::function<int(int port)> call;
    int result;
};

} // namespace

// Bit 4 of the settings is on, so the deceleration rate is read as well: six parameter reads, one
// check and four records. X step 5 is at register 50 + 10 = 60 (3C), Y step 5 at 450 + 10 = 460
// (1CC). A record is a code byte and 24 bits of data: 01 86 A0 is the radius 100000 and 08 9F 37
// the point 565047.
TEST_F(MovrantInterpolationTest, CircleStepWithItsDecelerationPoint)
{
    SetSpeeds(2, 0x0010, 100, 50, 100, {1000, 2000, 3000, 4000});
    EXPECT_EQ(kelmot_PgmCID(kPort, 1, 5, 100000, 1, 2, 3, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"01 03 04 4E 00 01", "01 03 03 E8 00 01", "01 03 04 4F 00 01",
                          "01 03 04 50 00 01", "01 03 04 51 00 01", "01 03 04 53 00 01", ReadOf(X, 5),
                          "01 10 00 3C 00 02 04 7D 01 86 A0", "01 10 00 3E 00 02 04 40 08 9F 37",
                          "01 10 01 CC 00 02 04 20 FF FF FF", "01 10 01 CE 00 02 04 70 00 00 00"}));
    EXPECT_EQ(Step(X, 6), 0x40089F37u);
    EXPECT_EQ(Step(Y, 6), 0x70000000u);
}

// With bit 4 off the deceleration register is not read at all, so request 3 is already the start
// speed and the call takes ten requests, not eleven.
TEST_F(MovrantInterpolationTest, WithoutDecValueTheAccelerationRateServesForBoth)
{
    SetSpeeds(1, 0x0000, 100, 7, 1000, {1000, 1000, 1000, 1000});
    EXPECT_EQ(kelmot_PgmCID(kPort, 1, 0, 1000, 0, 1, 0, 0), MOVRANT_OK);
    const auto requests = Sent();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[2], "01 03 04 4F 00 01");
    EXPECT_EQ(requests[3], "01 03 04 51 00 01");
    // Start speed equals drive speed: the point is the circle's total, 5656.
    EXPECT_EQ(Step(X, 1), 0x40001618u);
}

// The arguments go centre X, end X, centre Y, end Y: the first call has its centre at -10000, 0
// and its end at -10000, 10000. FF D8 F0 is -10000. The third X record holds the deceleration
// point.
TEST_F(MovrantInterpolationTest, ArcStepsOfBothDirections)
{
    SetSpeeds(1, 0x0000, 100, 0, 100, {2000, 0, 0, 0});
    // Counter-clockwise quarter circle: R interpolation, point 13982 (0x369E).
    EXPECT_EQ(kelmot_PgmRID(kPort, 1, 10, -10000, -10000, 0, 10000, 1, 1, 0, 0), MOVRANT_OK);
    auto requests = Sent();
    ASSERT_EQ(requests.size(), 12u);
    // Leaves out the five parameter reads.
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 5, requests.end()),
        (std::vector<std::string>{ReadOf(X, 10), WriteOf(X, 10, "50 FF D8 F0"), WriteOf(X, 11, "40 FF D8 F0"),
            WriteOf(X, 12, "40 00 36 9E"), WriteOf(Y, 10, "50 00 00 00"), WriteOf(Y, 11, "60 00 27 10"),
            WriteOf(Y, 12, "90 00 00 00")}));
    // Clockwise: F interpolation over the same steps. Its first code byte has
    // a flag set, so the check takes step 10 for a plain step.
    EXPECT_EQ(kelmot_PgmFID(kPort, 1, 10, -10000, -10000, 0, -10000, 1, 1, 0, 0), MOVRANT_OK);
    requests = Sent();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 5, requests.end()),
        (std::vector<std::string>{ReadOf(X, 10), ClearOf(X, 10), ClearOf(Y, 10), WriteOf(X, 10, "50 FF D8 F0"),
            WriteOf(X, 11, "40 FF D8 F0"), WriteOf(X, 12, "40 00 36 9E"), WriteOf(Y, 10, "30 00 00 00"),
            WriteOf(Y, 11, "40 FF D8 F0"), WriteOf(Y, 12, "80 00 00 00")}));
    // A circle with no flags over it starts with the continuation code, so
    // a later writer clears the whole instruction.
    EXPECT_EQ(kelmot_PgmCID(kPort, 1, 10, 1000, 0, 1, 0, 0), MOVRANT_OK);
    // Drops the circle's own requests, so that the next comparison sees only those of the NOP.
    Sent();
    EXPECT_EQ(kelmot_PgmNOP(kPort, 1, 0, 11), MOVRANT_OK);
    // Step 11 is the circle's second step. Replacing it alone would leave half an instruction, so
    // both steps are cleared in both areas first.
    EXPECT_EQ(Sent(), (std::vector<std::string>{ReadOf(X, 11), ReadOf(Y, 11), ClearOf(X, 10), ClearOf(X, 11),
                          ClearOf(Y, 10), ClearOf(Y, 11), WriteOf(X, 11, "0B 00 00 00")}));
}

// The twelve requests are five parameter reads, the check, two clearings and four records. X step
// 6 is neither read nor cleared before the circle's second record replaces it.
TEST_F(MovrantInterpolationTest, OnlyTheFirstStepIsCheckedAndTheFollowingOnesAreWrittenOver)
{
    SetStep(X, 5, 0x81000001);
    SetStep(Y, 5, 0x81000002);
    SetStep(X, 6, 0x05000003);
    EXPECT_EQ(kelmot_PgmCID(kPort, 1, 5, 10, 0, 1, 0, 0), MOVRANT_OK);
    const auto requests = Sent();
    ASSERT_EQ(requests.size(), 12u);
    EXPECT_EQ(requests[5], ReadOf(X, 5));
    EXPECT_EQ(requests[6], ClearOf(X, 5));
    EXPECT_EQ(requests[7], ClearOf(Y, 5));
    EXPECT_EQ(Step(X, 6) >> 24, 0x40u);
}

// Steps end at 199, so a three-step arc fits up to 197 and a two-step circle up to 198. The range
// checks on step and radius come before the slave check. The leaves tested here check their step
// too; the sixth refuses a start of -2 although two steps on would be step 0.
TEST_F(MovrantInterpolationTest, ArgumentChecks)
{
    const CheckCase cases[] = {
        {"circle at step 200", [](int p) { return kelmot_PgmCID(p, 0, 200, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"circle with radius -1", [](int p) { return kelmot_PgmCID(p, 0, 0, -1, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"circle with slave 17", [](int p) { return kelmot_PgmCID(p, 17, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"circle with bit-5 flag 2", [](int p) { return kelmot_PgmCID(p, 1, 0, 0, 0, 1, 0, 2); }, MOVRANT_ERR_RANGE},
        {"a circle does not fit at the last step", [](int p) { return kelmot_PgmCID(p, 1, 199, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"an arc does not fit at step 198", [](int p) { return kelmot_PgmFID(p, 1, 198, 0, 0, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"an arc does not fit at step 199", [](int p) { return kelmot_PgmRID(p, 1, 199, 0, 0, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"arc with bit-4 flag 2", [](int p) { return kelmot_PgmFID(p, 1, 0, 0, 0, 0, 0, 2, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"arc with an end past 24 bits", [](int p) { return kelmot_PgmRID(p, 0, 0, 0, 0, 0, 8388608, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"arc with speed number 5", [](int p) { return kelmot_PgmFID(p, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0); }, MOVRANT_ERR_RANGE},
        {"arc with broadcast", [](int p) { return kelmot_PgmFID(p, 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_SLAVE},
        {"second circle leaf at the last step", [](int p) { return kelmot_PgmCID_2(p, 1, 199, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"fourth circle leaf at the last step", [](int p) { return kelmot_PgmCID_4(p, 1, 199, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"third circle leaf below step 0", [](int p) { return kelmot_PgmCID_3(p, 1, -1); }, MOVRANT_ERR_RANGE},
        {"first arc leaf at step 200", [](int p) { return kelmot_PgmFID1(p, 1, 200, 0, 0, 0, 0, 0, 1, 0, 0); }, MOVRANT_ERR_RANGE},
        {"third arc leaf at step 198", [](int p) { return kelmot_PgmRID3(p, 1, 198, 0, 0, 0, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
        {"sixth arc leaf from step -2", [](int p) { return kelmot_PgmFID6(p, 1, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0); }, MOVRANT_ERR_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(kPort), c.result);
        EXPECT_TRUE(Sent().empty());
    }
    // The slave counts by its low byte; an arc fits at step 197.
    EXPECT_EQ(kelmot_PgmCID(kPort, 0x101, 0, 0, 0, 1, 0, 0), MOVRANT_OK);
    EXPECT_EQ(Sent().front(), "01 03 04 4E 00 01");
    EXPECT_EQ(kelmot_PgmRID(kPort, 1, 197, -8388608, 0, 0, 0, 0, 1, 0, 0), MOVRANT_OK);
    EXPECT_EQ(Step(X, 197), 0x40800000u);
    EXPECT_EQ(Step(Y, 199) >> 24, 0x90u);
}

// Equal addresses mean one body behind both names, so a change made for one arc changes the other.
TEST_F(MovrantInterpolationTest, TheSecondAndThirdLeavesAreSharedByBothArcs)
{
    EXPECT_EQ(reinterpret_cast<void*>(&kelmot_PgmFID2), reinterpret_cast<void*>(&kelmot_PgmRID2));
    EXPECT_EQ(reinterpret_cast<void*>(&kelmot_PgmFID3), reinterpret_cast<void*>(&kelmot_PgmRID3));
    EXPECT_EQ(kelmot_PgmRID1(kPort, 1, 3, 77, 0, 0, 0, 1, 2, 3, 1), MOVRANT_OK);
    EXPECT_EQ(Step(X, 3), 0x7D00004Du);
}

// The old circle must survive a failed read whole, so the reads come before the first clearing.
TEST_F(MovrantInterpolationTest, ALineFaultStopsTheWriterBeforeTheProgramIsTouched)
{
    // Bit 4 makes six parameter reads, indexes 0 to 5: 0 is the multiplier, 2 the acceleration
    // rate and 5 the drive speed.
    SetSpeeds(1, 0x0010, 100, 100, 100, {2000, 0, 0, 0});
    // The code 40 makes the check read a second record, so index 7 below is still a read.
    for (int s = 20; s <= 21; ++s)
        SetStep(X, s, 0x40000000);
    SetStep(Y, 20, 0x20FFFFFF);
    SetStep(Y, 21, 0x70000000);
    const std::vector<uint16_t> before = Memory();
    // A speed parameter that does not come would give a wrong point.
    for (size_t request : {0u, 2u, 5u}) {
        SCOPED_TRACE(request);
        m_slave.ClearRequests();
        m_slave.FaultAt(request, Fault::NoReply());
        EXPECT_EQ(kelmot_PgmCID(kPort, 1, 20, 500, 1, 1, 0, 0), MOVRANT_ERR_NO_REPLY);
        // Neither a retry nor another read follows the failed one.
        EXPECT_EQ(m_slave.RequestCount(), request + 1);
        EXPECT_EQ(Memory(), before);
    }
    // The check of the first step, and its marker.
    for (size_t request : {6u, 7u}) {
        SCOPED_TRACE(request);
        m_slave.ClearRequests();
        m_slave.FaultAt(request, Fault::BadCrc());
        EXPECT_EQ(kelmot_PgmCID(kPort, 1, 20, 500, 1, 1, 0, 0), MOVRANT_ERR_CRC);
        EXPECT_EQ(Memory(), before);
    }
}

TEST_F(MovrantInterpolationTest, AFailedRecordWriteEndsTheInstructionWithItsCode)
{
    SetSpeeds(1, 0x0000, 100, 0, 100, {2000, 0, 0, 0});
    // Requests: five parameter reads, the check read, then the six records.
    m_slave.FaultAt(7, Fault::Exception(4));
    EXPECT_EQ(kelmot_PgmFID(kPort, 1, 40, -1000, -1000, 0, -1000, 0, 1, 0, 0), MOVRANT_ERR_IO);
    // The second record, X step 41, failed. The writer stops there and sends nothing to take back
    // the record already written at step 40.
    EXPECT_EQ(m_slave.RequestCount(), 8u);
    EXPECT_EQ(Step(Y, 40), kEmptyStep);
    // The last record's result reaches the caller.
    m_slave.ClearRequests();
    // Index 11 is the sixth record, Y step 52.
    m_slave.FaultAt(11, Fault::BadCrc());
    EXPECT_EQ(kelmot_PgmFID(kPort, 1, 50, -1000, -1000, 0, -1000, 0, 1, 0, 0), MOVRANT_ERR_CRC);
}
