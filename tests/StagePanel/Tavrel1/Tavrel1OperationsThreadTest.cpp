/*
 * Checks which frames the command, step, origin and parameter exports send, in what order, and how
 * they turn the panel's answers into results. A parameterised table covers the plain commands,
 * comparing the recorded requests with the expected ones; the tests after it look at exact bytes,
 * timing and failures in the middle of a sequence. Scripts are used up one per frame, so a queued
 * Fault::None lets an earlier frame through and places the fault on a later one.
 */
#include "tests/StagePanel/Tavrel1/Tavrel1Fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace Tavrel1Test;
using namespace std::chrono_literals;
using StagePanelTest::LongDigits;

namespace {

// One row of the command table: the call, the result it must return, and the requests it must
// send, complete and in order.
struct CallCase
{
    std::string name;
    std::function<int()> call;
    int result;
    std::vector<Expected> requests;
};

} // namespace

class Tavrel1CommandThreadTest : public OneAxisPanelTest, public testing::WithParamInterface<CallCase>
{
};

TEST_P(Tavrel1CommandThreadTest, SendsItsRequestsAndReturnsItsResult)
{
    const CallCase& c = GetParam();
    EXPECT_EQ(c.call(), c.result);
    ExpectRequests(m_panel.Requests(), c.requests);
}

// Words go out as four hex digits, and 32-bit values low word first: -9 is 0xFFFFFFF7 and becomes
// "fff7ffff". Masks come in pairs: "n" with ffdf keeps all bits but bit 5, and "o" with 0020 sets
// it. The step option first clears the top four bits with 0fff, then sets 4000, or 5000 for option
// 1. The jog arguments count by their low byte, so 0x301 and 0x101 act as 1 and 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, Tavrel1CommandThreadTest,
    testing::Values(
        CallCase{"AutoMode", mcu1_set_auto_mode, MCU_OK, {{'w', 'Z', kCommandWord, "0100"}}},
        CallCase{"JogMode", mcu1_set_jog_mode, MCU_OK, {{'w', 'Z', kCommandWord, "0200"}}},
        CallCase{"StepMode", mcu1_set_step_mode, MCU_OK, {{'w', 'Z', kCommandWord, "0400"}}},
        CallCase{"OrgMode", mcu1_set_org_mode, MCU_OK, {{'w', 'Z', kCommandWord, "0800"}}},
        CallCase{"Reset", mcu1_reset, MCU_OK, {{'w', 'Z', kCommandWord, "0002"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"Operation", mcu1_operation, MCU_OK, {{'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"JogStartSelector1", [] { return mcu1_jog_origin_move(1, 1); }, MCU_OK, {{'w', 'Z', kCommandWord, "2000"}}},
        CallCase{"JogStartSelector0", [] { return mcu1_jog_origin_move(0, 1); }, MCU_OK, {{'w', 'Z', kCommandWord, "1000"}}},
        CallCase{"JogStartByLowByte", [] { return mcu1_jog_origin_move(0x301, 0x101); }, MCU_OK, {{'w', 'Z', kCommandWord, "2000"}}},
        CallCase{"JogStop", [] { return mcu1_jog_origin_move(1, 0); }, MCU_OK, {{'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"ServoOff", [] { return mcu1_servo_control(0); }, MCU_OK, {{'n', 'Z', 1360, "ffdf"}}},
        CallCase{"ServoOn", [] { return mcu1_servo_control(1); }, MCU_OK, {{'o', 'Z', 1360, "0020"}}},
        CallCase{"ServoOnAnyValue", [] { return mcu1_servo_control(-3); }, MCU_OK, {{'o', 'Z', 1360, "0020"}}},
        CallCase{"CommitWord", mcu1_set_variable_data, MCU_OK, {{'w', 'Z', 1220, "0001"}}},
        CallCase{"StepOption1", [] { return mcu1_step_option(-9, 7, 1); }, MCU_OK,
                 {{'w', 'Z', 1372, LongDigits(7)}, {'w', 'Z', 1364, LongDigits(static_cast<uint32_t>(-9))},
                  {'n', 'Z', 1376, "0fff"}, {'o', 'Z', 1376, "5000"}, {'w', 'Z', kCommandWord, "0004"},
                  {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepOption0", [] { return mcu1_step_option(9, 7, 0); }, MCU_OK,
                 {{'w', 'Z', 1372, LongDigits(7)}, {'w', 'Z', 1364, LongDigits(9)}, {'n', 'Z', 1376, "0fff"},
                  {'o', 'Z', 1376, "4000"}, {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}}),
    [](const testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST_F(OneAxisPanelTest, WorkedExampleFramesGoOutByteForByte)
{
    // The address goes low byte first: 1362 is 0x0552 and is sent as 5205. The last two digits are
    // the low byte of the sum of the characters before them, without STX: for the first frame the
    // sum is 0x320, which gives "20".
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {mcu1_set_auto_mode, "wZ52050002010020"},
        {[] { return mcu1_servo_control(0); }, "nZ50050002ffdfEA"},
        {mcu1_set_variable_data, "wZC404000200012F"},
        {mcu1_origin_complete, "rZ3E0500026B"},
    };
    for (const auto& [call, text] : cases) {
        call();
        // Also clears the record, so each case sees only its own frame.
        const Request request = OnlyRequest();
        EXPECT_EQ(request.bytes, "\x02" + text + "\x03");
        EXPECT_EQ(request.bytes.size(), text.size() + 2);
    }
}

// A pulse sets its bit, waits at least 30 ms and writes zero. If the first write is refused, the
// second is not sent.
TEST_F(OneAxisPanelTest, APulsePausesAndStopsAtARefusedFirstWrite)
{
    EXPECT_EQ(mcu1_reset(), MCU_OK);
    auto requests = m_panel.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, "\x02wZ52050002000221\x03");
    EXPECT_GE(requests[1].received - requests[0].received, 30ms);

    m_panel.ClearRequests();
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu1_reset(), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 1u);
}

// The 32-bit writes at the start of a step must be answered with their own letter, and the
// sequence stops at the first that is not.
TEST_F(OneAxisPanelTest, AStepLongWriteAnsweredWithOIsASequenceError)
{
    m_panel.Queue(Script::Letter('o'));
    EXPECT_EQ(mcu1_step_option(1, 2, 0), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 1u);
    m_panel.ClearRequests();
    // Lets the first 32-bit write pass, so that the wrong letter meets the second.
    m_panel.Queue(Fault::None);
    m_panel.Queue(Script::Letter('o'));
    EXPECT_EQ(mcu1_step_option(1, 2, 0), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 2u);
    // The 16-bit writes accept "o".
    m_panel.ClearRequests();
    // Both 32-bit writes pass and the third frame, the "n" write, is answered with "w"; the step
    // still completes.
    m_panel.Queue(Fault::None, 2);
    m_panel.Queue(Script::Letter('w'));
    EXPECT_EQ(mcu1_step_option(1, 2, 0), MCU_OK);
}

// A refused start still returns MCU_OK, so its result says nothing about whether the panel took
// the command; a refused stop returns 1.
TEST_F(OneAxisPanelTest, JogStartFailuresAreHiddenAndStopFailuresGiveOne)
{
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu1_jog_origin_move(1, 1), MCU_OK);
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu1_jog_origin_move(1, 0), 1);
}

TEST_F(OneAxisPanelTest, OriginCompleteTestsBitTwelve)
{
    // 0x0FFF has all bits below bit 12 and 0x2000 only the one above it, so a test of the wrong
    // bit or of a nonzero word would fail.
    const std::vector<std::pair<uint16_t, int>> cases = {
        {0x1000, MCU_OK}, {0x2000, MCU_ORIGIN_PENDING}, {0xF000, MCU_OK}, {0x0FFF, MCU_ORIGIN_PENDING}};
    for (const auto& [status, result] : cases) {
        m_panel.SetWord(Area::Z, 1342, status);
        EXPECT_EQ(mcu1_origin_complete(), result) << status;
    }
    m_panel.SetWord(Area::Z, 1342, 0x1000);
    // Bit 12 is set, but a reply that cannot be read counts as pending, not as an error.
    m_panel.Queue(Fault::BadChecksum);
    EXPECT_EQ(mcu1_origin_complete(), MCU_ORIGIN_PENDING);
}

// The last argument asks for a commit, a write of 1 to word 1220 after the value. Its outcome does
// not reach the caller, who sees only the result of the value write.
TEST_F(OneAxisPanelTest, ParameterWritesCommitWhenAskedAndReportTheWriteOnly)
{
    struct Case
    {
        std::string name;
        std::function<int(int*, int)> write;
        uint32_t address;
    };
    const std::vector<Case> cases = {
        {"Decelerate", mcu1_write_decelerate_para, 18},
        {"PlusSWLimit", mcu1_write_plus_SWLimit_para, 32},
        {"MinusSWLimit", mcu1_write_minus_SWLimit_para, 36},
        {"JogVelocity", mcu1_write_jog_velocity_para, 42},
        {"HomingVelocity1", [](int* v, int commit) { return mcu1_write_homing_velocity_para(v, 1, commit); }, 50},
        {"Accelerate", mcu1_write_accelerate_para, 58},
        {"MotorGain", mcu1_write_motor_gain_para, 70},
        {"MaximumVelocity", mcu1_write_maximum_velocity_para, 80},
    };
    for (const Case& c : cases) {
        // A negative value checks the sign across both words: -321 is 0xFFFFFEBF, sent as
        // "febfffff".
        int value = -321;
        EXPECT_EQ(c.write(&value, 0), MCU_OK) << c.name;
        EXPECT_EQ(static_cast<int32_t>(m_panel.Long(Area::F, c.address)), -321) << c.name;
        ExpectRequests(m_panel.Requests(), {{'w', 'F', c.address, LongDigits(static_cast<uint32_t>(-321))}});
        m_panel.ClearRequests();

        // The commit fails; the write's result is reported.
        value = 55;
        // The normal answer goes to the value write and the NAK to the commit after it.
        m_panel.Queue(Fault::None);
        m_panel.Queue(Fault::Nak);
        EXPECT_EQ(c.write(&value, 1), MCU_OK) << c.name;
        ExpectRequests(m_panel.Requests(), {{'w', 'F', c.address, LongDigits(55)}, {'w', 'Z', 1220, "0001"}});
        m_panel.ClearRequests();

        // A failed write still commits.
        m_panel.Queue(Fault::Nak);
        EXPECT_EQ(c.write(&value, 1), MCU_ERR_NAK) << c.name;
        EXPECT_EQ(m_panel.RequestCount(), 2u) << c.name;
        m_panel.ClearRequests();
    }
}

// A type outside the range returns 1 before any frame is sent, even when a commit is asked for,
// and leaves the caller's value alone.
TEST_F(OneAxisPanelTest, AHomingVelocityTypeOutsideZeroToTwoSendsNothing)
{
    int value = 4;
    EXPECT_EQ(mcu1_read_homing_velocity_para(&value, 3), 1);
    EXPECT_EQ(mcu1_write_homing_velocity_para(&value, 3, 1), 1);
    EXPECT_EQ(mcu1_write_homing_velocity_para(&value, -1, 0), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(m_panel.RequestCount(), 0u);
    EXPECT_EQ(mcu1_write_homing_velocity_para(&value, 2, 0), MCU_OK);
    // Type 2 is at 54, four bytes after type 1 at 50.
    EXPECT_EQ(OnlyRequest().address, 54u);
}
