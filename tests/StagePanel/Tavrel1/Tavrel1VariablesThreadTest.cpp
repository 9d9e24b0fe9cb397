/*
 * Checks the variable, point, position and parameter calls of the one-axis library against a
 * simulated panel. Two tables drive the parameterised tests: a read row plants a value in the
 * panel's memory, makes the call and compares both the value and the request, while a write row
 * compares the request that went out. The single tests after them pin down one whole frame byte
 * for byte, the M words that commands also use, the range reads, and the indexes that are refused
 * before anything is sent. OneAxisPanelTest supplies m_panel and OnlyRequest to all of them.
 */
#include "tests/StagePanel/Tavrel1/Tavrel1Fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace Tavrel1Test;
using StagePanelTest::LongDigits;

namespace {

// One row of the read table. The area, address and byte count serve twice: they say where the
// stored value is planted and what the request must ask for.
struct ReadCase
{
    std::string name;
    std::function<int(int*)> call;
    char area;
    uint32_t address;
    int byteCount;
    // Bit pattern put into the panel, kept apart from the expected value because the sign depends
    // on the width: the long 0xFFFFFFFB comes back as -5, while the word 0xBEEF comes back as
    // 48879 without sign extension.
    uint32_t stored;
    int expected;
};

struct WriteCase
{
    std::string name;
    std::function<int(int*)> call;
    // Request letter: 'w' replaces the stored value, 'n' ANDs it and 'o' ORs it.
    char operation;
    char area;
    uint32_t address;
    int byteCount;
    int value;
    // Data digits as they travel. A long goes out low word first, so 0x00012345 becomes
    // "23450001", while a word keeps its digits in order.
    std::string data;
};

// Any letter but F maps to Z, so a mistyped area in a row still plants its value but then fails
// the comparison with the request's area.
Area AreaOf(char letter)
{
    return letter == 'F' ? Area::F : Area::Z;
}

} // namespace

class Tavrel1ReadThreadTest : public OneAxisPanelTest, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(Tavrel1ReadThreadTest, SendsItsReadAndReturnsThePanelValue)
{
    const ReadCase& c = GetParam();
    // Four-byte rows are planted as longs and the others as words, where the cast keeps the low 16
    // bits.
    if (c.byteCount == 4)
        m_panel.SetLong(AreaOf(c.area), c.address, c.stored);
    else
        m_panel.SetWord(AreaOf(c.area), c.address, static_cast<uint16_t>(c.stored));
    // No row expects this start value, so a call that returns MCU_OK without storing anything is
    // caught.
    int value = -12345;
    EXPECT_EQ(c.call(&value), MCU_OK);
    EXPECT_EQ(value, c.expected);
    const Request request = OnlyRequest();
    EXPECT_EQ(request.operation, 'r');
    EXPECT_EQ(request.area, c.area);
    EXPECT_EQ(request.address, c.address);
    EXPECT_EQ(request.byteCount, c.byteCount);

    // The same call is now refused once. The error must reach the caller, and the caller's
    // variable must stay as it was.
    m_panel.Queue(Fault::Nak);
    value = -12345;
    EXPECT_EQ(c.call(&value), MCU_ERR_NAK);
    EXPECT_EQ(value, -12345);
}

// L0 to L99 start at F 0x1A00. From L100 on the address is 175728 + 4 * index, so L100 gives
// 176128, which is 0x2B000. Points are words two bytes apart, and X4 at Z 1192 is directly
// followed by Y0 at 1194. The last lambda turns the row names into test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variables, Tavrel1ReadThreadTest,
    testing::Values(
        ReadCase{"L0", [](int* v) { return mcu1_get_l_variable(0, v); }, 'F', 0x1A00, 4, 0x12345678, 0x12345678},
        ReadCase{"L99", [](int* v) { return mcu1_get_l_variable(99, v); }, 'F', 0x1B8C, 4, 0xFFFFFFFB, -5},
        ReadCase{"L100", [](int* v) { return mcu1_get_l_variable(100, v); }, 'F', 0x2B000, 4, 7, 7},
        ReadCase{"L999", [](int* v) { return mcu1_get_l_variable(999, v); }, 'F', 0x2BE0C, 4, 8, 8},
        ReadCase{"P0", [](int* v) { return mcu1_get_p_variable(0, v); }, 'F', 4096, 4, 11, 11},
        ReadCase{"P99", [](int* v) { return mcu1_get_p_variable(99, v); }, 'F', 4096 + 396, 4, 12, 12},
        ReadCase{"F9", [](int* v) { return mcu1_get_f_variable(9, v); }, 'F', 6144 + 36, 4, 13, 13},
        ReadCase{"D3", [](int* v) { return mcu1_get_d_variable(3, v); }, 'F', 7168 + 12, 4, 14, 14},
        ReadCase{"T", [](int* v) { return mcu1_get_t_point(v); }, 'F', 1382, 2, 0xBEEF, 0xBEEF},
        ReadCase{"C", [](int* v) { return mcu1_get_c_point(v); }, 'F', 1384, 2, 0x0102, 0x0102},
        ReadCase{"X4", [](int* v) { return mcu1_get_x_point(4, v); }, 'Z', 1192, 2, 1, 1},
        ReadCase{"Y0", [](int* v) { return mcu1_get_y_point(0, v); }, 'Z', 1194, 2, 2, 2},
        ReadCase{"Y4", [](int* v) { return mcu1_get_y_point(4, v); }, 'Z', 1202, 2, 3, 3},
        ReadCase{"M0", [](int* v) { return mcu1_get_m_point(0, v); }, 'Z', 1282, 2, 4, 4},
        ReadCase{"M49", [](int* v) { return mcu1_get_m_point(49, v); }, 'Z', 1380, 2, 0x8001, 0x8001},
        ReadCase{"CurrentPosition", [](int* v) { return mcu1_read_current_position(v); }, 'Z', 1344, 4, 0xFFFFFF00, -256},
        ReadCase{"MotorPosition", [](int* v) { return mcu1_read_motor_position(v); }, 'Z', 1348, 4, 0x10000, 0x10000},
        ReadCase{"Velocity", [](int* v) { return mcu1_read_velocity(v); }, 'Z', 1352, 4, 900, 900},
        ReadCase{"Decelerate", [](int* v) { return mcu1_read_decelerate_para(v); }, 'F', 18, 4, 21, 21},
        ReadCase{"PlusSWLimit", [](int* v) { return mcu1_read_plus_SWLimit_para(v); }, 'F', 32, 4, 22, 22},
        ReadCase{"MinusSWLimit", [](int* v) { return mcu1_read_minus_SWLimit_para(v); }, 'F', 36, 4, 23, 23},
        ReadCase{"JogVelocity", [](int* v) { return mcu1_read_jog_velocity_para(v); }, 'F', 42, 4, 24, 24},
        ReadCase{"HomingVelocity0", [](int* v) { return mcu1_read_homing_velocity_para(v, 0); }, 'F', 46, 4, 25, 25},
        ReadCase{"HomingVelocity1", [](int* v) { return mcu1_read_homing_velocity_para(v, 1); }, 'F', 50, 4, 26, 26},
        ReadCase{"HomingVelocity2", [](int* v) { return mcu1_read_homing_velocity_para(v, 2); }, 'F', 54, 4, 27, 27},
        ReadCase{"Accelerate", [](int* v) { return mcu1_read_accelerate_para(v); }, 'F', 58, 4, 28, 28},
        ReadCase{"MotorGain", [](int* v) { return mcu1_read_motor_gain_para(v); }, 'F', 70, 4, 29, 29},
        ReadCase{"MaximumVelocity", [](int* v) { return mcu1_read_maximum_velocity_para(v); }, 'F', 80, 4, 30, 30}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

class Tavrel1WriteThreadTest : public OneAxisPanelTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(Tavrel1WriteThreadTest, SendsItsWriteAndThePanelKeepsTheValue)
{
    const WriteCase& c = GetParam();
    // The setters take a pointer to a plain int and the row is const, so the value is copied
    // first.
    int value = c.value;
    EXPECT_EQ(c.call(&value), MCU_OK);
    const Request request = OnlyRequest();
    EXPECT_EQ(request.operation, c.operation);
    EXPECT_EQ(request.area, c.area);
    EXPECT_EQ(request.address, c.address);
    EXPECT_EQ(request.byteCount, c.byteCount);
    EXPECT_EQ(request.data, c.data);
}

// The three M3 rows share the address 1282 + 2 * 3 = 1288; the operation argument 0, 1 or 2
// selects 'w', 'n' or 'o'.
INSTANTIATE_TEST_SUITE_P(
    Variables, Tavrel1WriteThreadTest,
    testing::Values(
        WriteCase{"L5", [](int* v) { return mcu1_set_l_variable(5, v); }, 'w', 'F', 0x1A14, 4, 0x00012345, "23450001"},
        WriteCase{"L998", [](int* v) { return mcu1_set_l_variable(998, v); }, 'w', 'F', 0x2BE08, 4, -1, "ffffffff"},
        WriteCase{"P7", [](int* v) { return mcu1_set_p_variable(7, v); }, 'w', 'F', 4096 + 28, 4, 99, LongDigits(99)},
        WriteCase{"F2", [](int* v) { return mcu1_set_f_variable(2, v); }, 'w', 'F', 6152, 4, 5, LongDigits(5)},
        WriteCase{"D9", [](int* v) { return mcu1_set_d_variable(9, v); }, 'w', 'F', 7204, 4, 6, LongDigits(6)},
        WriteCase{"Y4", [](int* v) { return mcu1_set_y_point(4, v); }, 'w', 'Z', 1202, 2, 0xEFFF, "efff"},
        WriteCase{"M3Write", [](int* v) { return mcu1_set_m_point(3, 0, v); }, 'w', 'Z', 1288, 2, 0x1234, "1234"},
        WriteCase{"M3And", [](int* v) { return mcu1_set_m_point(3, 1, v); }, 'n', 'Z', 1288, 2, 0x00FF, "00ff"},
        WriteCase{"M3Or", [](int* v) { return mcu1_set_m_point(3, 2, v); }, 'o', 'Z', 1288, 2, 0x0010, "0010"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST_F(OneAxisPanelTest, TheL99ReadIsTheWorkedExampleFrame)
{
    int value = 0;
    EXPECT_EQ(mcu1_get_l_variable(99, &value), MCU_OK);
    // Between the start and end bytes come the letter, the area, the address low byte first
    // (0x1B8C as 8C1B, then 00), the byte count 04 and the checksum. The checksum is the low byte
    // of the sum of the characters from 'r' to the count: 0x26A gives 6A.
    EXPECT_EQ(OnlyRequest().bytes, "\x02rF8C1B00046A\x03");
}

TEST_F(OneAxisPanelTest, MPointsShareTheirWordsWithTheCommandAndStatusWords)
{
    // M40 is the command word at Z 1362, M30 the origin status word at Z 1342.
    EXPECT_EQ(mcu1_set_jog_mode(), MCU_OK);
    int value = 0;
    // M40 lies at 1282 + 2 * 40 = 1362, so it returns the 0x200 that jog mode has just written
    // there.
    EXPECT_EQ(mcu1_get_m_point(40, &value), MCU_OK);
    EXPECT_EQ(value, 0x200);
    value = 0x1000;
    // Operation 2 ORs 0x1000 into M30, which is enough for mcu1_origin_complete to report success.
    EXPECT_EQ(mcu1_set_m_point(30, 2, &value), MCU_OK);
    EXPECT_EQ(mcu1_origin_complete(), MCU_OK);
}

TEST_F(OneAxisPanelTest, RangeReadsAreOneRequestAndReturnZero)
{
    // Fills L90 to L98 and L990 to L998, one run in each address block, with values that reveal a
    // wrong start or step.
    for (uint32_t i = 0; i < 9; ++i) {
        m_panel.SetLong(Area::F, 6656 + 4 * (90 + i), 500 + i);
        m_panel.SetLong(Area::F, 175728 + 4 * (990 + i), 700 + i);
    }
    int values[10] = {};
    // Guard element: only nine values are asked for, so a tenth store would overwrite the -1.
    values[9] = -1;
    EXPECT_EQ(mcu1_get_l_variables(90, 9, values), MCU_OK);
    EXPECT_EQ(values[0], 500);
    EXPECT_EQ(values[8], 508);
    EXPECT_EQ(values[9], -1);
    const Request lower = OnlyRequest();
    // Nine longs of four bytes make 36 bytes, 0x24, in a single request.
    EXPECT_EQ(lower.byteCount, 0x24);
    EXPECT_EQ(lower.address, 6656u + 360u);
    EXPECT_EQ(mcu1_get_l_variables(990, 9, values), MCU_OK);
    EXPECT_EQ(values[0], 700);
    EXPECT_EQ(values[8], 708);
    EXPECT_EQ(OnlyRequest().address, 175728u + 3960u);

    for (uint32_t i = 0; i < 5; ++i)
        m_panel.SetWord(Area::Z, 1282 + 2 * i, static_cast<uint16_t>(0xFFF0 + i));
    // Starts at -1 throughout, so points[5] shows an overrun and the words from 0xFFF0 up must
    // come back positive.
    int points[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(mcu1_get_m_points(0, 5, points), MCU_OK);
    EXPECT_EQ(points[0], 0xFFF0);
    EXPECT_EQ(points[4], 0xFFF4);
    EXPECT_EQ(points[5], -1);
    // M0 is at 1282, 0x0502, sent as 020500; five words make the byte count 0A.
    EXPECT_EQ(OnlyRequest().bytes, StagePanelSimulator::FrameOf("rZ020500" "0A"));
}

TEST_F(OneAxisPanelTest, IndexesOutsideTheMapGiveIndexErrorWithoutSending)
{
    int value = 77;
    int values[100] = {};
    // For ranges, start plus count must stay below the end of the block: 90 + 10 and 999 + 1 are
    // refused, although single reads of L99 and L999 work. A count of zero or less is refused too.
    // L100 with 64 longs stays inside the map but needs 256 bytes, more than the two count digits
    // can express.
    const std::vector<std::pair<std::string, std::function<int()>>> calls = {
        {"L1000", [&] { return mcu1_get_l_variable(1000, &value); }},
        {"L-1", [&] { return mcu1_get_l_variable(-1, &value); }},
        {"SetL1000", [&] { return mcu1_set_l_variable(1000, &value); }},
        {"LRange90x10", [&] { return mcu1_get_l_variables(90, 10, values); }},
        {"LRange990x10", [&] { return mcu1_get_l_variables(990, 10, values); }},
        {"LRange999x1", [&] { return mcu1_get_l_variables(999, 1, values); }},
        {"LRange100x64", [&] { return mcu1_get_l_variables(100, 64, values); }},
        {"LRangeCount0", [&] { return mcu1_get_l_variables(10, 0, values); }},
        {"P100", [&] { return mcu1_get_p_variable(100, &value); }},
        {"SetP100", [&] { return mcu1_set_p_variable(100, &value); }},
        {"F10", [&] { return mcu1_get_f_variable(10, &value); }},
        {"SetF-1", [&] { return mcu1_set_f_variable(-1, &value); }},
        {"D10", [&] { return mcu1_get_d_variable(10, &value); }},
        {"SetD10", [&] { return mcu1_set_d_variable(10, &value); }},
        {"X5", [&] { return mcu1_get_x_point(5, &value); }},
        {"Y5", [&] { return mcu1_get_y_point(5, &value); }},
        {"SetY5", [&] { return mcu1_set_y_point(5, &value); }},
        {"M50", [&] { return mcu1_get_m_point(50, &value); }},
        {"MRange45x5", [&] { return mcu1_get_m_points(45, 5, values); }},
        {"MRangeCount-1", [&] { return mcu1_get_m_points(3, -1, values); }},
        {"SetM50", [&] { return mcu1_set_m_point(50, 0, &value); }},
        {"SetMOperation3", [&] { return mcu1_set_m_point(3, 3, &value); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), MCU_ERR_INDEX) << name;
        // The getters must leave the caller's variable alone when they refuse an index.
        EXPECT_EQ(value, 77) << name;
    }
    EXPECT_EQ(m_panel.RequestCount(), 0u);
}
