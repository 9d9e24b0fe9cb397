/*
 * Pins down which requests each two-axis command, override, position and parameter call sends, in
 * which order, and what it returns when one of them fails. Table rows pair a call with its result
 * and its expected requests, and ExpectRequests compares those with what the simulator recorded.
 * Most commands write bits to one command word; pulses and step moves are sequences that stop at
 * the first failed step, while parameter writes may be followed by a commit word. The simulator
 * keeps its requests until they are cleared, so tests that check more than one call clear them in
 * between.
 */
#include "tests/StagePanel/Tavrel2/Tavrel2Fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace Tavrel2Test;
using namespace std::chrono_literals;
using StagePanelTest::LongDigits;
using StagePanelTest::WordDigits;

namespace {

// Word in area Z that receives the modes, the pulses and the jog bits.
constexpr uint32_t kCommandWord = 1558;

// A request as the tests expect it: letter, area, address and data digits.
struct Expected
{
    char operation;
    char area;
    uint32_t address;
    std::string data;
};

// The size check is an ASSERT so that the loop cannot index past the shorter list. It leaves only
// this helper, and the calling test carries on. The byte count is not compared here.
void ExpectRequests(const std::vector<Request>& requests, const std::vector<Expected>& expected)
{
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].operation, expected[i].operation) << i;
        EXPECT_EQ(requests[i].area, expected[i].area) << i;
        EXPECT_EQ(requests[i].address, expected[i].address) << i;
        EXPECT_EQ(requests[i].data, expected[i].data) << i;
    }
}

struct CallCase
{
    std::string name;
    // Takes only the handle, so the lambdas in the table carry their own arguments and amount
    // arrays.
    std::function<int(MCU_HANDLE)> call;
    int result;
    // Complete list in sending order; an empty list means that nothing may be sent. In
    // StepType1Option1 the 7 goes to 1568 and the first amount, 100, to 1564. The AND with 0fff
    // then clears the top four bits of 1572, the OR sets a000, which is 8000 for the type plus
    // 2000 for the option, and a pulse of 0004 and 0000 starts the move.
    std::vector<Expected> requests;
};

} // namespace

class Tavrel2CommandThreadTest : public PanelTest, public testing::WithParamInterface<CallCase>
{
};

TEST_P(Tavrel2CommandThreadTest, SendsItsRequestsAndReturnsItsResult)
{
    const CallCase& c = GetParam();
    EXPECT_EQ(c.call(m_handle), c.result);
    ExpectRequests(m_panel.Requests(), c.requests);
}

// A jog start sets one bit, 0x1000 shifted left by 2 * axis + selector, so selector 1 on axis 1
// gives 8000. Axis 7 behaves like axis 0, and a start flag whose low byte is not 1 stops. Servo on
// ORs 1000, 2000 or both into 1586, and servo off ANDs the complement, so the other bits survive.
// Step type 2 sends both amounts, and type 5 is handled like type 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, Tavrel2CommandThreadTest,
    testing::Values(
        CallCase{"AutoMode", [](MCU_HANDLE h) { return mcu_set_auto_mode(h); }, MCU_OK, {{'w', 'Z', kCommandWord, "0100"}}},
        CallCase{"JogMode", [](MCU_HANDLE h) { return mcu_set_jog_mode(h); }, MCU_OK, {{'w', 'Z', kCommandWord, "0200"}}},
        CallCase{"StepMode", [](MCU_HANDLE h) { return mcu_set_step_mode(h); }, MCU_OK, {{'w', 'Z', kCommandWord, "0400"}}},
        CallCase{"OrgMode", [](MCU_HANDLE h) { return mcu_set_org_mode(h); }, MCU_OK, {{'w', 'Z', kCommandWord, "0800"}}},
        CallCase{"Reset", [](MCU_HANDLE h) { return mcu_reset(h); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "0002"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"Operation", [](MCU_HANDLE h) { return mcu_operation(h); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"JogStartSelector1Axis1", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 1, 1, 1); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "8000"}}},
        CallCase{"JogStartSelector0Axis1", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 0, 1, 1); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "4000"}}},
        CallCase{"JogStartSelector1Axis0", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 1, 1, 0); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "2000"}}},
        CallCase{"JogStartSelector0Axis0", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 0, 1, 0); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "1000"}}},
        // A byte flag counts by its low eight bits.
        CallCase{"JogStartFlagsByLowByte", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 0x101, 0x201, 7); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "2000"}}},
        CallCase{"JogStop", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 1, 0, 1); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"JogStopStartFlag2", [](MCU_HANDLE h) { return mcu_jog_origin_move(h, 1, 2, 0); }, MCU_OK,
                 {{'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"ServoOnAxis0", [](MCU_HANDLE h) { return mcu_servo_control(h, 1, 0); }, MCU_OK, {{'o', 'Z', 1586, "1000"}}},
        CallCase{"ServoOnAxis1", [](MCU_HANDLE h) { return mcu_servo_control(h, 1, 1); }, MCU_OK, {{'o', 'Z', 1586, "2000"}}},
        CallCase{"ServoOnBoth", [](MCU_HANDLE h) { return mcu_servo_control(h, 1, 2); }, MCU_OK, {{'o', 'Z', 1586, "3000"}}},
        CallCase{"ServoOffAxis0", [](MCU_HANDLE h) { return mcu_servo_control(h, 0, 0); }, MCU_OK, {{'n', 'Z', 1586, "efff"}}},
        CallCase{"ServoOffAxis1", [](MCU_HANDLE h) { return mcu_servo_control(h, 0, 1); }, MCU_OK, {{'n', 'Z', 1586, "dfff"}}},
        CallCase{"ServoOffBoth", [](MCU_HANDLE h) { return mcu_servo_control(h, 0, 2); }, MCU_OK, {{'n', 'Z', 1586, "cfff"}}},
        CallCase{"ServoOtherAxis", [](MCU_HANDLE h) { return mcu_servo_control(h, 1, 3); }, MCU_OK, {}},
        CallCase{"AutoOverrideOff", [](MCU_HANDLE h) { return mcu_auto_override(h, 5, 0); }, MCU_OK, {{'n', 'Z', 1592, "feff"}}},
        CallCase{"JogOverrideOff", [](MCU_HANDLE h) { return mcu_jog_override(h, 5, 0); }, MCU_OK, {{'n', 'Z', 1592, "fdff"}}},
        CallCase{"CommitWord", [](MCU_HANDLE h) { return mcu_set_variable_data(h); }, MCU_OK, {{'w', 'Z', 1348, "0001"}}},
        CallCase{"StepType0Option0", [](MCU_HANDLE h) { int a[2] = {100, 200}; return mcu_step_option(h, a, 7, 0, 0); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1560, LongDigits(100)}, {'n', 'Z', 1572, "0fff"},
                  {'o', 'Z', 1572, "4000"}, {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepType1Option1", [](MCU_HANDLE h) { int a[2] = {100, 200}; return mcu_step_option(h, a, 7, 1, 1); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1564, LongDigits(100)}, {'n', 'Z', 1572, "0fff"},
                  {'o', 'Z', 1572, "a000"}, {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepType2Option1", [](MCU_HANDLE h) { int a[2] = {-100, 200}; return mcu_step_option(h, a, 7, 1, 2); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1560, LongDigits(static_cast<uint32_t>(-100))},
                  {'w', 'Z', 1564, LongDigits(200)}, {'n', 'Z', 1572, "0fff"}, {'o', 'Z', 1572, "f000"},
                  {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepType2Option0", [](MCU_HANDLE h) { int a[2] = {1, 2}; return mcu_step_option(h, a, 7, 0, 2); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1560, LongDigits(1)}, {'w', 'Z', 1564, LongDigits(2)},
                  {'n', 'Z', 1572, "0fff"}, {'o', 'Z', 1572, "c000"}, {'w', 'Z', kCommandWord, "0004"},
                  {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepType1Option0", [](MCU_HANDLE h) { int a[2] = {1, 2}; return mcu_step_option(h, a, 7, 0, 1); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1564, LongDigits(1)}, {'n', 'Z', 1572, "0fff"},
                  {'o', 'Z', 1572, "8000"}, {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}},
        CallCase{"StepType5Option1", [](MCU_HANDLE h) { int a[2] = {1, 2}; return mcu_step_option(h, a, 7, 1, 5); }, MCU_OK,
                 {{'w', 'Z', 1568, LongDigits(7)}, {'w', 'Z', 1560, LongDigits(1)}, {'n', 'Z', 1572, "0fff"},
                  {'o', 'Z', 1572, "5000"}, {'w', 'Z', kCommandWord, "0004"}, {'w', 'Z', kCommandWord, "0000"}}}),
    [](const testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST_F(PanelTest, APulsePausesBetweenItsTwoWrites)
{
    EXPECT_EQ(mcu_reset(m_handle), MCU_OK);
    const auto requests = m_panel.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Address 1558 is 0x0616, sent low byte first as 160600, followed by the byte count 02 and the
    // data 0002.
    EXPECT_EQ(requests[0].bytes, StagePanelSimulator::FrameOf("wZ160600020002"));
    // The bit has to stand for at least 30 ms before it is cleared, measured by arrival at the
    // panel.
    EXPECT_GE(requests[1].received - requests[0].received, 30ms);
    EXPECT_EQ(m_panel.Word(Area::Z, kCommandWord), 0);
}

TEST_F(PanelTest, AFailedStepEndsASequenceWithSequenceError)
{
    // The first write is refused, so the clearing write of the pulse must not follow.
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu_reset(m_handle), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 1u);

    m_panel.ClearRequests();
    // Fault::None lets the first write pass so that the next script hits the second one.
    m_panel.Queue(Fault::None);
    m_panel.Queue(Fault::BadChecksum);
    EXPECT_EQ(mcu_operation(m_handle), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 2u);

    // A 32-bit write of the step move answered with "o" is a failed step.
    m_panel.ClearRequests();
    m_panel.Queue(Fault::None);
    m_panel.Queue(Script::Letter('o'));
    int amounts[2] = {1, 2};
    // The second write carries the first amount as a long. Unlike a word write it does not accept
    // 'o', and the remaining steps are dropped.
    EXPECT_EQ(mcu_step_option(m_handle, amounts, 3, 0, 0), MCU_ERR_SEQUENCE);
    EXPECT_EQ(m_panel.RequestCount(), 2u);
}

TEST_F(PanelTest, AFailedJogStartIsHiddenButAFailedStopIsNot)
{
    m_panel.Queue(Fault::Nak);
    // The refused start still returns MCU_OK, so a caller cannot tell from the result whether the
    // jog began.
    EXPECT_EQ(mcu_jog_origin_move(m_handle, 0, 1, 0), MCU_OK);
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu_jog_origin_move(m_handle, 0, 0, 0), 1);
}

TEST_F(PanelTest, OriginCompleteTestsTheBitOfItsAxis)
{
    struct Case
    {
        uint16_t status;
        int axis;
        int result;
    };
    // The bit is 0x1000 for axis 0 and 0x2000 for axis 1; the other bits must not count, as the
    // rows 0x0FFF and 0x3000 show.
    const std::vector<Case> cases = {
        {0x1000, 0, MCU_OK}, {0x2000, 0, MCU_ORIGIN_PENDING}, {0x2000, 1, MCU_OK},
        {0x1000, 1, MCU_ORIGIN_PENDING}, {0x3000, 1, MCU_OK}, {0x0FFF, 0, MCU_ORIGIN_PENDING},
    };
    for (const Case& c : cases) {
        m_panel.SetWord(Area::Z, 1498, c.status);
        EXPECT_EQ(mcu_origin_complete(m_handle, c.axis), c.result) << c.status << " axis " << c.axis;
    }
    const auto requests = m_panel.Requests();
    ASSERT_FALSE(requests.empty());
    // Address 1498 is 0x05DA, hence DA0500, and the single status word needs two bytes.
    EXPECT_EQ(requests.front().bytes, StagePanelSimulator::FrameOf("rZDA050002"));

    // A failed read counts as pending; an axis beyond the word is never complete.
    m_panel.SetWord(Area::Z, 1498, 0xF000);
    // The status now holds the bit for axis 0, so a pending result can only come from the failed
    // read.
    m_panel.Queue(Fault::BadChecksum);
    EXPECT_EQ(mcu_origin_complete(m_handle, 0), MCU_ORIGIN_PENDING);
    m_panel.ClearRequests();
    // Axis numbers without a bit in the word are answered without asking the panel.
    EXPECT_EQ(mcu_origin_complete(m_handle, 20), MCU_ORIGIN_PENDING);
    EXPECT_EQ(mcu_origin_complete(m_handle, -1), MCU_ORIGIN_PENDING);
    EXPECT_EQ(m_panel.RequestCount(), 0u);
}

TEST_F(PanelTest, OverridesReadTheWordAndWriteItBack)
{
    m_panel.SetWord(Area::Z, 1592, 0x0213);
    EXPECT_EQ(mcu_auto_override(m_handle, 5, 1), MCU_OK);
    // From 0x0213 the bit 0x0200 stays, 0x0100 is added and the low byte becomes 05, which gives
    // 0x0305.
    EXPECT_EQ(m_panel.Word(Area::Z, 1592), 0x0305);
    ExpectRequests(m_panel.Requests(), {{'r', 'Z', 1592, ""}, {'w', 'Z', 1592, "0305"}});

    m_panel.ClearRequests();
    m_panel.SetWord(Area::Z, 1592, 0x0213);
    EXPECT_EQ(mcu_jog_override(m_handle, 5, 1), MCU_OK);
    // The jog amount goes into the second digit from the right: 0x0213 becomes 0x0253, and the
    // lower digit 3 is kept.
    EXPECT_EQ(m_panel.Word(Area::Z, 1592), 0x0253);

    // A failed read counts as 0 and nothing is reported.
    m_panel.ClearRequests();
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(mcu_auto_override(m_handle, 3, 1), MCU_OK);
    // The word still held 0x0253, but the refused read counted as 0, so only 0x0100 and the amount
    // 3 remain.
    EXPECT_EQ(m_panel.Word(Area::Z, 1592), 0x0103);
    // Two refusals cover both the read and the write back, and the call still returns MCU_OK.
    m_panel.Queue(Fault::Nak, 2);
    EXPECT_EQ(mcu_jog_override(m_handle, 3, 1), MCU_OK);
}

TEST_F(PanelTest, PositionsAndVelocityAreReadPerAxis)
{
    m_panel.SetLong(Area::Z, 1500, 0x00012345);
    // A negative position is stored as its 32-bit pattern and must come back as -20.
    m_panel.SetLong(Area::Z, 1504, static_cast<uint32_t>(-20));
    m_panel.SetLong(Area::Z, 1508, 300);
    m_panel.SetLong(Area::Z, 1516, 400);
    m_panel.SetLong(Area::Z, 1520, 500);
    int value = 0;
    EXPECT_EQ(mcu_read_current_position(m_handle, &value, 0), MCU_OK);
    EXPECT_EQ(value, 0x12345);
    EXPECT_EQ(mcu_read_current_position(m_handle, &value, 1), MCU_OK);
    EXPECT_EQ(value, -20);
    EXPECT_EQ(mcu_read_velocity(m_handle, &value), MCU_OK);
    EXPECT_EQ(value, 300);
    EXPECT_EQ(mcu_read_motor_position(m_handle, &value, 0), MCU_OK);
    EXPECT_EQ(value, 400);
    EXPECT_EQ(mcu_read_motor_position(m_handle, &value, 1), MCU_OK);
    EXPECT_EQ(value, 500);
    const auto requests = m_panel.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // Address 1500 is 0x05DC, sent as DC0500 with a byte count of 4.
    EXPECT_EQ(requests[0].bytes, StagePanelSimulator::FrameOf("rZDC050004"));
    for (const Request& request : requests)
        EXPECT_EQ(request.byteCount, 4);

    m_panel.ClearRequests();
    value = 9;
    // An axis other than 0 or 1 returns MCU_OK but sends nothing and leaves the value alone, so
    // success does not prove that a position was read.
    EXPECT_EQ(mcu_read_current_position(m_handle, &value, 2), MCU_OK);
    EXPECT_EQ(mcu_read_motor_position(m_handle, &value, -1), MCU_OK);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(m_panel.RequestCount(), 0u);
}

namespace {

struct ParameterCase
{
    std::string name;
    std::function<int(MCU_HANDLE, int*, int)> read;
    // The commit flag comes before the axis. Both are plain ints, so the compiler would not notice
    // a swap.
    std::function<int(MCU_HANDLE, int*, int, int)> write; // value, commit, axis
    // Address for axis 0, then the one used for other axis values.
    uint32_t address[2];
};

} // namespace

class Tavrel2ParameterThreadTest : public PanelTest, public testing::WithParamInterface<ParameterCase>
{
};

TEST_P(Tavrel2ParameterThreadTest, ReadsAndWritesTheAddressOfEachAxis)
{
    const ParameterCase& c = GetParam();
    // Axis 5 stands for values out of range, which fall back to the second address.
    for (int axis : {0, 1, 5}) {
        const uint32_t address = c.address[axis == 0 ? 0 : 1];
        // The axis is added to the value so that a leftover from an earlier round cannot pass for
        // a fresh read.
        m_panel.SetLong(Area::F, address, 0x00A0B0C0u + static_cast<uint32_t>(axis));
        int value = 0;
        EXPECT_EQ(c.read(m_handle, &value, axis), MCU_OK);
        EXPECT_EQ(value, 0x00A0B0C0 + axis);
        value = -1000 - axis;
        EXPECT_EQ(c.write(m_handle, &value, 0, axis), MCU_OK);
        EXPECT_EQ(static_cast<int32_t>(m_panel.Long(Area::F, address)), -1000 - axis);
        // With commit 0 the list ends after the write; no commit word may follow.
        ExpectRequests(m_panel.Requests(), {{'r', 'F', address, ""}, {'w', 'F', address, LongDigits(static_cast<uint32_t>(-1000 - axis))}});
        m_panel.ClearRequests();
    }
    // Committed: the write, then the commit word, and the write's result even when the commit fails.
    int value = 42;
    // The parameter write passes and the commit is refused, yet the call reports only the write.
    m_panel.Queue(Fault::None);
    m_panel.Queue(Fault::Nak);
    EXPECT_EQ(c.write(m_handle, &value, 1, 1), MCU_OK);
    ExpectRequests(m_panel.Requests(), {{'w', 'F', c.address[1], LongDigits(42)}, {'w', 'Z', 1348, "0001"}});
    m_panel.ClearRequests();
    m_panel.Queue(Fault::Nak);
    // Only the low byte of the flag counts, so 0x301 means commit. The write is refused and its
    // error returned, but the commit word is sent all the same, which makes two requests.
    EXPECT_EQ(c.write(m_handle, &value, 0x301, 0), MCU_ERR_NAK);
    EXPECT_EQ(m_panel.RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, Tavrel2ParameterThreadTest,
    testing::Values(
        ParameterCase{"PlusSWLimit", mcu_read_plus_SWLimit_para, mcu_write_plus_SWLimit_para, {32, 36}},
        ParameterCase{"MinusSWLimit", mcu_read_minus_SWLimit_para, mcu_write_minus_SWLimit_para, {40, 44}},
        ParameterCase{"JogVelocity", mcu_read_jog_velocity_para, mcu_write_jog_velocity_para, {50, 54}},
        ParameterCase{"AccDec", mcu_read_acc_dec_para, mcu_write_acc_dec_para, {82, 86}},
        ParameterCase{"MotorGain", mcu_read_motor_gain_para, mcu_write_motor_gain_para, {106, 110}},
        ParameterCase{"MaximumVelocity", mcu_read_maximum_velocity_para, mcu_write_maximum_velocity_para, {124, 128}},
        ParameterCase{"Decelerate", mcu_read_decelerate_para, mcu_write_decelerate_para, {148, 152}}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return info.param.name; });

TEST_F(PanelTest, HomingVelocitiesAreChosenByType)
{
    struct Case
    {
        std::function<int(MCU_HANDLE, int*, int)> read;
        // Here the type comes before the commit flag, the reverse of where the other parameter
        // writers put their selecting argument.
        std::function<int(MCU_HANDLE, int*, int, int)> write; // value, type, commit
        uint32_t address[3];
    };
    // The two velocities alternate in memory: the first lies at 58 + 8 * type and the second four
    // bytes later, so type 2 gives 74 and 78.
    const std::vector<Case> cases = {
        {mcu_read_homing_velocity1_para, mcu_write_homing_velocity1_para, {58, 66, 74}},
        {mcu_read_homing_velocity2_para, mcu_write_homing_velocity2_para, {62, 70, 78}},
    };
    for (const Case& c : cases) {
        for (int type = 0; type < 3; ++type) {
            m_panel.SetLong(Area::F, c.address[type], 500u + static_cast<uint32_t>(type));
            int value = 0;
            EXPECT_EQ(c.read(m_handle, &value, type), MCU_OK);
            EXPECT_EQ(value, 500 + type);
            value = 600 + type;
            EXPECT_EQ(c.write(m_handle, &value, type, 1), MCU_OK);
            EXPECT_EQ(m_panel.Long(Area::F, c.address[type]), 600u + static_cast<uint32_t>(type));
            ExpectRequests(m_panel.Requests(), {{'r', 'F', c.address[type], ""},
                                                {'w', 'F', c.address[type], LongDigits(600u + static_cast<uint32_t>(type))},
                                                {'w', 'Z', 1348, "0001"}});
            m_panel.ClearRequests();
        }
        int value = 3;
        // A type outside 0 to 2 returns 1, sends neither the value nor the commit word, and leaves
        // the caller's variable unchanged.
        EXPECT_EQ(c.read(m_handle, &value, 3), 1);
        EXPECT_EQ(c.write(m_handle, &value, 3, 1), 1);
        EXPECT_EQ(c.read(m_handle, &value, -1), 1);
        EXPECT_EQ(value, 3);
        EXPECT_EQ(m_panel.RequestCount(), 0u);
    }
}
