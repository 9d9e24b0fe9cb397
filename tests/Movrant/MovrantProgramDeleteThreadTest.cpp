/*
 * Checks deletion in the program memory, where X and Y each own 200 steps of two registers, at 50
 * + 2 * step and 450 + 2 * step. The bulk deletion is compared with a rebuilt list of requests.
 * The deletion of one step must also take the other steps of the same instruction with it. The
 * cases fill the slave's memory, make the call, then compare the ordered requests and the
 * remaining records.
 */
#include "tests/Movrant/MovrantFixture.h"

#include <functional>

namespace {

using Area = MovrantProgramTest::Area;
constexpr Area X = Area::X;
constexpr Area Y = Area::Y;

struct StepSetup
{
    Area area;
    int step;
    uint32_t record;
};

// The requests are compared complete and in order, reads included. Where after is left empty, the
// case rests on the requests alone.
struct DeleteCase
{
    const char* name;
    std::vector<StepSetup> memory;
    int axis;
    std::vector<std::string> requests;
    std::vector<StepSetup> after = {};
};

class MovrantDeleteTest : public MovrantProgramTest
{
protected:
    void FillArea(Area area, uint32_t record)
    {
        for (int step = 0; step < 200; ++step)
            SetStep(area, step, record);
    }

    // The 25 requests that clear an area, as texts.
    static std::vector<std::string> AreaRequests(Area area)
    {
        // The first 100 registers go in seven pieces (50 + 50), the other 300 in six blocks of 16
        // + 16 + 18. That makes 7 + 18 = 25 requests for 400 registers, and the split itself is
        // part of what is checked.
        std::vector<std::pair<uint16_t, uint16_t>> all = {{50, 16}, {66, 16}, {82, 16}, {98, 2}, {100, 16}, {116, 16}, {132, 18}};
        for (int j = 0; j < 6; ++j) {
            const uint16_t base = static_cast<uint16_t>(150 + 50 * j);
            all.push_back({base, 16});
            all.push_back({uint16_t(base + 16), 16});
            all.push_back({uint16_t(base + 32), 18});
        }
        std::vector<std::string> texts;
        for (auto [start, count] : all) {
            start = static_cast<uint16_t>(start + (area == Area::Y ? 400 : 0));
            Bytes frame{1, 0x10, uint8_t(start >> 8), uint8_t(start), 0, uint8_t(count), uint8_t(2 * count)};
            frame.insert(frame.end(), 2 * count, 0xFF);
            texts.push_back(ToHex(frame));
        }
        return texts;
    }
};

} // namespace

TEST_F(MovrantDeleteTest, WholeAreasInTwentyFiveRequestsEach)
{
    FillArea(X, 0x81000001);
    FillArea(Y, 0x81000002);
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 1, 0), MOVRANT_OK);
    EXPECT_EQ(Sent(), AreaRequests(X));
    EXPECT_EQ(Step(X, 0), kEmptyStep);
    EXPECT_EQ(Step(X, 199), kEmptyStep);
    EXPECT_EQ(Step(Y, 0), 0x81000002u);
    // Nothing outside the program memory is touched.
    EXPECT_EQ(m_slave.HoldingRegister(49), 0);
    EXPECT_EQ(m_slave.HoldingRegister(850), 0);

    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 1, 1), MOVRANT_OK);
    EXPECT_EQ(Sent(), AreaRequests(Y));
    EXPECT_EQ(Step(Y, 199), kEmptyStep);

    std::vector<std::string> both = AreaRequests(X);
    const auto y = AreaRequests(Y);
    both.insert(both.end(), y.begin(), y.end());
    // The slave argument is cut to its low byte: 0x201 addresses slave 1, as the expected frames
    // show.
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 0x201, 2), MOVRANT_OK);
    EXPECT_EQ(Sent(), both);
    EXPECT_EQ(both.back().substr(0, 20), "01 10 03 40 00 12 24");
}

// A bad slave is reported before a bad selector. Selector 3 gives the range error here, while the
// deletion of one step answers MOVRANT_ERR_AXIS.
TEST_F(MovrantDeleteTest, WholeAreaArgumentChecks)
{
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 1, 3), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 0x81, 0), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 1, 0x103), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 0, 3), MOVRANT_ERR_SLAVE);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MovrantDeleteTest, AFailureWhileClearingAnAreaIsReported)
{
    FillArea(X, 0x81000001);
    // Index 10 is the eleventh of the 50 requests due for selector 2. The failure ends the X area
    // and keeps Y from starting.
    m_slave.FaultAt(10, Fault::NoReply());
    EXPECT_EQ(kelmot_DelPgmDataAll(kPort, 1, 2), MOVRANT_ERR_NO_REPLY);
    EXPECT_EQ(m_slave.RequestCount(), 11u);
    // The requests after the failure were not sent.
    EXPECT_EQ(Step(X, 199), 0x81000001u);
}

// An X record whose first byte is exactly 0x40 belongs to an instruction shared by both areas, and
// the Y byte tells which step of it this is. 0x10 is a linear step, 0x20 and 0x70 are the circle's
// two, 0x30, 0x40 and 0x80 the three of F, 0x50, 0x60 and 0x90 the three of R. With another X
// byte, such as 0x50, the step is plain and cleared in its own area.
TEST_F(MovrantDeleteTest, OneStepWithTheInstructionItBelongsTo)
{
    const std::vector<StepSetup> plain = {{X, 5, 0x81000001}, {Y, 5, 0x81000002}};
    const std::vector<StepSetup> circleAt5 = {{X, 5, 0x40000000}, {X, 6, 0x40000000}, {Y, 5, 0x20FFFFFF}, {Y, 6, 0x70000000}};
    const std::vector<StepSetup> circleAt4 = {{X, 4, 0x40000000}, {X, 5, 0x40000000}, {Y, 4, 0x20FFFFFF}, {Y, 5, 0x70000000}};
    const std::vector<StepSetup> fAt4 = {{X, 4, 0x40000000}, {X, 5, 0x40000000}, {X, 6, 0x40000000}, {Y, 4, 0x30000000},
        {Y, 5, 0x40000000}, {Y, 6, 0x80000000}};
    const std::vector<StepSetup> rAt3 = {{X, 3, 0x40000000}, {X, 4, 0x40000000}, {X, 5, 0x40000000}, {Y, 3, 0x50000000},
        {Y, 4, 0x60000000}, {Y, 5, 0x90000000}};
    // From X, the call reads X and, under a 0x40 marker, Y. From Y it reads Y, X and, under the
    // marker, Y again. With selector 2 the Y pass follows the X pass; after a shared instruction
    // it finds Y 5 empty and stops after one read. In the R case Y 5 holds 0x90, the third step,
    // so 3 to 5 are cleared.
    const DeleteCase cases[] = {
        {"empty step", {}, 0, {ReadOf(X, 5)}},
        {"plain step in X", plain, 0, {ReadOf(X, 5), ClearOf(X, 5)}, {{Y, 5, 0x81000002}}},
        {"plain step in Y", plain, 1, {ReadOf(Y, 5), ReadOf(X, 5), ClearOf(Y, 5)}, {{X, 5, 0x81000001}}},
        {"plain step in both", plain, 2, {ReadOf(X, 5), ClearOf(X, 5), ReadOf(Y, 5), ReadOf(X, 5), ClearOf(Y, 5)}},
        {"circle starting here", circleAt5, 0,
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 5), ClearOf(Y, 6)}, {{Y, 6, kEmptyStep}}},
        {"circle ending here, from Y", circleAt4, 1,
            {ReadOf(Y, 5), ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 4), ClearOf(X, 5), ClearOf(Y, 4), ClearOf(Y, 5)}},
        {"middle of an F instruction", fAt4, 0,
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 4), ClearOf(X, 5), ClearOf(X, 6), ClearOf(Y, 4), ClearOf(Y, 5), ClearOf(Y, 6)}},
        {"end of an R instruction, both areas", rAt3, 2,
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 3), ClearOf(X, 4), ClearOf(X, 5), ClearOf(Y, 3), ClearOf(Y, 4),
                ClearOf(Y, 5), ReadOf(Y, 5)}},
        {"a step only in Y, both areas", {{Y, 5, 0x81000002}}, 2, {ReadOf(X, 5), ReadOf(Y, 5), ReadOf(X, 5), ClearOf(Y, 5)}},
        {"a first code byte with a flag is a plain step", {{X, 5, 0x50000000}, {X, 6, 0x40000000}, {Y, 5, 0x30000000}}, 0,
            {ReadOf(X, 5), ClearOf(X, 5)}, {{X, 6, 0x40000000}, {Y, 5, 0x30000000}}},
        {"the same from Y", {{X, 5, 0x50000000}, {Y, 5, 0x30000000}}, 1,
            {ReadOf(Y, 5), ReadOf(X, 5), ClearOf(Y, 5)}, {{X, 5, 0x50000000}}},
        {"a linear step is deleted in both areas", {{X, 5, 0x40000064}, {Y, 5, 0x10000064}}, 0,
            {ReadOf(X, 5), ReadOf(Y, 5), ClearOf(X, 5), ClearOf(Y, 5)}},
        {"a single-area code in Y under a continuation code clears nothing", {{X, 5, 0x40000000}, {Y, 5, 0x81000000}}, 0,
            {ReadOf(X, 5), ReadOf(Y, 5)}, {{X, 5, 0x40000000}, {Y, 5, 0x81000000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int step = 0; step < 10; ++step) {
            SetStep(X, step, kEmptyStep);
            SetStep(Y, step, kEmptyStep);
        }
        for (const auto& s : c.memory)
            SetStep(s.area, s.step, s.record);
        m_slave.ClearRequests();
        EXPECT_EQ(kelmot_DelPgmData(kPort, 1, c.axis, 5), MOVRANT_OK);
        EXPECT_EQ(Sent(), c.requests);
        for (const auto& s : c.after)
            EXPECT_EQ(Step(s.area, s.step), s.record) << (s.area == X ? "X " : "Y ") << s.step;
    }
}

TEST_F(MovrantDeleteTest, OneStepArgumentChecks)
{
    EXPECT_EQ(kelmot_DelPgmData(kPort, 0, 0, 200), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_DelPgmData(kPort, 0, 0, -1), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_DelPgmData(kPort, 0, 0, 5), MOVRANT_ERR_SLAVE);
    EXPECT_EQ(kelmot_DelPgmData(kPort, 1, 3, 5), MOVRANT_ERR_AXIS);
    EXPECT_EQ(kelmot_DelPgmData_X(kPort, 1, 0, 200), MOVRANT_ERR_RANGE);
    EXPECT_EQ(kelmot_DelPgmData_Y(kPort, 1, 0, -1), MOVRANT_ERR_RANGE);
    EXPECT_TRUE(Sent().empty());
    // The selector is cut to its low byte, so 0x100 means X. The step is empty, so one read is all
    // that is sent.
    EXPECT_EQ(kelmot_DelPgmData(kPort, 1, 0x100, 5), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{ReadOf(X, 5)});
    // The leaves clear without a look.
    SetStep(Y, 7, 0x05000001);
    EXPECT_EQ(kelmot_DelPgmData_Y(kPort, 1, 0, 7), MOVRANT_OK);
    EXPECT_EQ(Sent(), std::vector<std::string>{ClearOf(Y, 7)});
    EXPECT_EQ(Step(Y, 7), kEmptyStep);
}

// The reads needed for the decision come before the first clearing, so a failed read cannot leave
// half an instruction behind.
TEST_F(MovrantDeleteTest, AFailedReadLeavesTheProgramAsItWas)
{
    const std::vector<StepSetup> circle = {{X, 5, 0x40000000}, {X, 6, 0x40000000}, {Y, 5, 0x20FFFFFF}, {Y, 6, 0x70000000}};
    for (const auto& s : circle)
        SetStep(s.area, s.step, s.record);
    SetStep(X, 9, 0x81000001);
    SetStep(Y, 9, 0x81000002);
    const std::vector<uint16_t> before = Memory();
    // The request member is the zero-based place of the failing read. For {1, 6, 2} the order is Y
    // 6, X 6 with its marker, then Y 6 again, which fails.
    struct FaultCase
    {
        int axis;
        int step;
        size_t request;
        Fault fault;
        int result;
    };
    const FaultCase cases[] = {
        {0, 5, 0, Fault::NoReply(), MOVRANT_ERR_NO_REPLY},
        {0, 5, 1, Fault::BadCrc(), MOVRANT_ERR_CRC},
        {1, 9, 1, Fault::NoReply(), MOVRANT_ERR_NO_REPLY},
        {2, 9, 0, Fault::Exception(4), MOVRANT_ERR_IO},
        {1, 6, 2, Fault::WrongSlave(), MOVRANT_ERR_IO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        m_slave.ClearRequests();
        m_slave.FaultAt(c.request, c.fault);
        EXPECT_EQ(kelmot_DelPgmData(kPort, 1, c.axis, c.step), c.result);
        // The failing request is the last one: no retry, no clearing, and no Y pass after a failed
        // X read.
        EXPECT_EQ(m_slave.RequestCount(), c.request + 1);
        EXPECT_EQ(Memory(), before);
        ASSERT_TRUE(m_slave.WaitUntilIdle(std::chrono::seconds(2)));
    }
}
