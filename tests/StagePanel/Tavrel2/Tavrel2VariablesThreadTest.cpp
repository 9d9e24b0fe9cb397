/*
 * Checks the variable and point calls by the bytes they put on the wire and the values they hand
 * back, using m_panel as a simulated panel behind m_handle. Two tables drive the single-variable
 * reads and writes through one parameterised body each, while plain tests cover range reads, the
 * bit operations on M points and refused indexes. A test first seeds panel memory, then makes the
 * call, then compares the captured request and the resulting value or memory. Addresses and data
 * are written out as expected literals, so a changed memory map shows up here as a failure.
 */
#include "tests/StagePanel/Tavrel2/Tavrel2Fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace Tavrel2Test;
using StagePanelTest::LongDigits;
using StagePanelTest::WordDigits;

namespace {

using ReadCall = std::function<int(MCU_HANDLE, int*)>;
using WriteCall = std::function<int(MCU_HANDLE, int*)>;

// One row of the read table. The lambda in call fixes the variable's index and any axis, so the
// test body needs only a handle and an output pointer.
struct ReadCase
{
    std::string name;
    ReadCall call;
    char area;
    uint32_t address;
    int byteCount;
    // Raw bits placed in panel memory; for a 2-byte row only the low 16 bits are used.
    uint32_t stored;
    // The caller's view of stored. Longs come back signed, so 0xFFFFFFFB is expected as -5, while
    // words are zero-extended, so 0xFFFF is expected as 65535.
    int expected;
};

// One row of the write table, with the request expected from it. The setters take their value
// through a pointer, so the test passes a local copy rather than the constant row.
struct WriteCase
{
    std::string name;
    WriteCall call;
    // 'w' replaces the memory, 'n' ANDs the value into the word and 'o' ORs it in.
    char operation;
    char area;
    uint32_t address;
    int byteCount;
    int value;
    // The payload as hex digits. A long goes low word first, with the high digit leading in each
    // word: 0x00012345 becomes 2345 then 0001.
    std::string data;
};

// Any letter but F gives Z. A mistyped letter in a row still fails, because the tests also compare
// the request's area with the letter itself.
Area AreaOf(char letter)
{
    return letter == 'F' ? Area::F : Area::Z;
}

// The result becomes part of a GoogleTest test name, so row names must be unique within their
// table and use only letters and digits.
std::string Named(const std::string& name)
{
    return name;
}

} // namespace

class Tavrel2ReadThreadTest : public PanelTest, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(Tavrel2ReadThreadTest, SendsItsReadAndReturnsThePanelValue)
{
    const ReadCase& c = GetParam();
    // The row's width decides how the panel is seeded, and the same number is later checked
    // against the request.
    if (c.byteCount == 4)
        m_panel.SetLong(AreaOf(c.area), c.address, c.stored);
    else
        m_panel.SetWord(AreaOf(c.area), c.address, static_cast<uint16_t>(c.stored));
    // No row expects -12345, so a call that reports success without storing a result is caught.
    int value = -12345;
    EXPECT_EQ(c.call(m_handle, &value), MCU_OK);
    EXPECT_EQ(value, c.expected);
    const Request request = OnlyRequest();
    EXPECT_EQ(request.operation, 'r');
    EXPECT_EQ(request.area, c.area);
    EXPECT_EQ(request.address, c.address);
    EXPECT_EQ(request.byteCount, c.byteCount);

    // A refused read leaves the caller's value alone.
    m_panel.Queue(Fault::Nak);
    // The successful read above overwrote the marker, so it has to be put back before the refused
    // one.
    value = -12345;
    EXPECT_EQ(c.call(m_handle, &value), MCU_ERR_NAK);
    EXPECT_EQ(value, -12345);
}

// Rows sit on the edges of each block. L changes block after L99: 0x1A00 + 4 * 99 = 0x1B8C, but
// L100 is at 0x2AE70 + 4 * 100 = 0x2B000. P interleaves two axes, so P3 on axis 1 is 0x1000 + 8 *
// 3 + 4 = 0x101C. X, Y and M words follow one another from Z 1376.
INSTANTIATE_TEST_SUITE_P(
    Variables, Tavrel2ReadThreadTest,
    testing::Values(
        ReadCase{"L0", [](MCU_HANDLE h, int* v) { return mcu_get_l_variable(h, 0, v); }, 'F', 0x1A00, 4, 0x12345678, 0x12345678},
        ReadCase{"L99", [](MCU_HANDLE h, int* v) { return mcu_get_l_variable(h, 99, v); }, 'F', 0x1B8C, 4, 0xFFFFFFFB, -5},
        ReadCase{"L100", [](MCU_HANDLE h, int* v) { return mcu_get_l_variable(h, 100, v); }, 'F', 0x2B000, 4, 7, 7},
        ReadCase{"L1999", [](MCU_HANDLE h, int* v) { return mcu_get_l_variable(h, 1999, v); }, 'F', 0x2CDAC, 4, 0x80000000, INT32_MIN},
        ReadCase{"P0Axis0", [](MCU_HANDLE h, int* v) { return mcu_get_p_variable(h, 0, v, 0); }, 'F', 0x1000, 4, 11, 11},
        ReadCase{"P3Axis1", [](MCU_HANDLE h, int* v) { return mcu_get_p_variable(h, 3, v, 1); }, 'F', 0x101C, 4, 12, 12},
        ReadCase{"P99Axis1", [](MCU_HANDLE h, int* v) { return mcu_get_p_variable(h, 99, v, 1); }, 'F', 0x131C, 4, 13, 13},
        ReadCase{"F9", [](MCU_HANDLE h, int* v) { return mcu_get_f_variable(h, 9, v); }, 'F', 0x1824, 4, 14, 14},
        ReadCase{"D0", [](MCU_HANDLE h, int* v) { return mcu_get_d_variable(h, 0, v); }, 'F', 0x1C00, 4, 15, 15},
        ReadCase{"D9", [](MCU_HANDLE h, int* v) { return mcu_get_d_variable(h, 9, v); }, 'F', 0x1C24, 4, 16, 16},
        ReadCase{"T", [](MCU_HANDLE h, int* v) { return mcu_get_t_point(h, v); }, 'F', 1818, 2, 0xBEEF, 0xBEEF},
        ReadCase{"C", [](MCU_HANDLE h, int* v) { return mcu_get_c_point(h, v); }, 'F', 1820, 2, 0x0102, 0x0102},
        ReadCase{"X0", [](MCU_HANDLE h, int* v) { return mcu_get_x_point(h, 0, v); }, 'Z', 1376, 2, 1, 1},
        ReadCase{"X5", [](MCU_HANDLE h, int* v) { return mcu_get_x_point(h, 5, v); }, 'Z', 1386, 2, 0xFFFF, 0xFFFF},
        ReadCase{"Y0", [](MCU_HANDLE h, int* v) { return mcu_get_y_point(h, 0, v); }, 'Z', 1388, 2, 2, 2},
        ReadCase{"Y4", [](MCU_HANDLE h, int* v) { return mcu_get_y_point(h, 4, v); }, 'Z', 1396, 2, 3, 3},
        ReadCase{"M0", [](MCU_HANDLE h, int* v) { return mcu_get_m_point(h, 0, v); }, 'Z', 1398, 2, 4, 4},
        ReadCase{"M199", [](MCU_HANDLE h, int* v) { return mcu_get_m_point(h, 199, v); }, 'Z', 1796, 2, 0x8001, 0x8001}),
    [](const testing::TestParamInfo<ReadCase>& info) { return Named(info.param.name); });

class Tavrel2WriteThreadTest : public PanelTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(Tavrel2WriteThreadTest, SendsItsWriteAndThePanelKeepsTheValue)
{
    const WriteCase& c = GetParam();
    // The seed differs from the low word of every long in the table, so the read-back below cannot
    // pass on old contents.
    m_panel.SetWord(AreaOf(c.area), c.address, 0xF0F0);
    int value = c.value;
    EXPECT_EQ(c.call(m_handle, &value), MCU_OK);
    const Request request = OnlyRequest();
    EXPECT_EQ(request.operation, c.operation);
    EXPECT_EQ(request.area, c.area);
    EXPECT_EQ(request.address, c.address);
    EXPECT_EQ(request.byteCount, c.byteCount);
    EXPECT_EQ(request.data, c.data);
    // AND and OR rows leave a mix rather than the value itself: 0xF0F0 AND 0x00FF would be 0x00F0.
    // Their effect on memory is checked in the M80 test instead.
    if (c.operation == 'w' && c.byteCount == 4) {
        EXPECT_EQ(m_panel.Long(AreaOf(c.area), c.address), static_cast<uint32_t>(c.value));
    }
}

// The third argument of mcu_set_m_point selects the operation: 0 writes, 1 ANDs, 2 ORs. The three
// M7 rows differ in that argument and share the address 1398 + 2 * 7 = 1412.
INSTANTIATE_TEST_SUITE_P(
    Variables, Tavrel2WriteThreadTest,
    testing::Values(
        WriteCase{"L5", [](MCU_HANDLE h, int* v) { return mcu_set_l_variable(h, 5, v); }, 'w', 'F', 0x1A14, 4, 0x00012345, "23450001"},
        WriteCase{"L1000", [](MCU_HANDLE h, int* v) { return mcu_set_l_variable(h, 1000, v); }, 'w', 'F', 0x2BE10, 4, -1, "ffffffff"},
        WriteCase{"P3Axis1", [](MCU_HANDLE h, int* v) { return mcu_set_p_variable(h, 3, v, 1); }, 'w', 'F', 0x101C, 4, 99, LongDigits(99)},
        WriteCase{"F2", [](MCU_HANDLE h, int* v) { return mcu_set_f_variable(h, 2, v); }, 'w', 'F', 0x1808, 4, 0x7FFFFFFF, "ffff7fff"},
        WriteCase{"D3", [](MCU_HANDLE h, int* v) { return mcu_set_d_variable(h, 3, v); }, 'w', 'F', 0x1C0C, 4, 256, "01000000"},
        WriteCase{"Y2", [](MCU_HANDLE h, int* v) { return mcu_set_y_point(h, 2, v); }, 'w', 'Z', 1392, 2, 0xEFFF, "efff"},
        WriteCase{"M7Write", [](MCU_HANDLE h, int* v) { return mcu_set_m_point(h, 7, 0, v); }, 'w', 'Z', 1412, 2, 0x1234, "1234"},
        WriteCase{"M7And", [](MCU_HANDLE h, int* v) { return mcu_set_m_point(h, 7, 1, v); }, 'n', 'Z', 1412, 2, 0x00FF, "00ff"},
        WriteCase{"M7Or", [](MCU_HANDLE h, int* v) { return mcu_set_m_point(h, 7, 2, v); }, 'o', 'Z', 1412, 2, 0x0010, "0010"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return Named(info.param.name); });

TEST_F(PanelTest, MPointOperationsActOnTheWordTheyShareWithTheCommandWord)
{
    // M80 is the command word at Z 1558.
    m_panel.SetWord(Area::Z, 1558, 0x0F00);
    int value = 0x00F0;
    EXPECT_EQ(mcu_set_m_point(m_handle, 80, 2, &value), MCU_OK);
    EXPECT_EQ(m_panel.Word(Area::Z, 1558), 0x0FF0);
    // 0x0FF0 AND 0x0330 leaves 0x0330, which still has bits outside 0x100 for the next step to
    // clear.
    value = 0x0330;
    EXPECT_EQ(mcu_set_m_point(m_handle, 80, 1, &value), MCU_OK);
    EXPECT_EQ(m_panel.Word(Area::Z, 1558), 0x0330);
    // Reading back exactly 0x100 shows that the mode call drops the 0x0230 left in the word, and
    // that M80 sees the change.
    EXPECT_EQ(mcu_set_auto_mode(m_handle), MCU_OK);
    EXPECT_EQ(mcu_get_m_point(m_handle, 80, &value), MCU_OK);
    EXPECT_EQ(value, 0x100);
}

TEST_F(PanelTest, LRangeReadsAreOneRequestAndReturnOne)
{
    for (uint32_t i = 90; i < 99; ++i)
        m_panel.SetLong(Area::F, 0x1A00 + 4 * i, 1000 + i);
    int values[10] = {};
    // Guard element just past the nine requested, to catch a read that fills too much.
    values[9] = -1;
    EXPECT_EQ(mcu_get_l_variables(m_handle, 90, 9, values), 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(values[i], 1090 + i);
    EXPECT_EQ(values[9], -1);
    const Request request = OnlyRequest();
    EXPECT_EQ(request.address, 0x1B68u);
    // The address travels low byte first, 0x1B68 as 681B00, followed by the byte count: 9 longs
    // are 36 bytes, 0x24.
    EXPECT_EQ(request.bytes, StagePanelSimulator::FrameOf("rF681B0024"));

    // The upper block is addressed by the full index, not by its distance from L100. 63 longs make
    // 252 bytes, which still fits the two-digit count, and 1936 + 63 = 1999 is the highest end
    // accepted.
    m_panel.SetLong(Area::F, 0x2AE70 + 4 * 1936, 0xABCDEF01);
    int upper[63] = {};
    EXPECT_EQ(mcu_get_l_variables(m_handle, 1936, 63, upper), 1);
    EXPECT_EQ(static_cast<uint32_t>(upper[0]), 0xABCDEF01u);
    EXPECT_EQ(OnlyRequest().byteCount, 252);
}

TEST_F(PanelTest, MRangeReadsFillTheirElementsAndReturnOne)
{
    for (uint32_t i = 0; i < 5; ++i)
        m_panel.SetWord(Area::Z, 1398 + 2 * i, static_cast<uint16_t>(0xFFF0 + i));
    int values[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(mcu_get_m_points(m_handle, 0, 5, values), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], 0xFFF0 + i);
    EXPECT_EQ(values[5], -1);
    // Z 1398 is 0x576, sent as 760500, and five words are 10 bytes, 0x0A.
    EXPECT_EQ(OnlyRequest().bytes, StagePanelSimulator::FrameOf("rZ760500" "0A"));
}

TEST_F(PanelTest, IndexesOutsideTheMapGiveIndexErrorWithoutSending)
{
    // Shared by all the calls below, so once one of them alters it, the later rows fail as well.
    int value = 77;
    int values[200] = {};
    // Range reads are refused once start plus count reaches 100 in the lower L block, 2000 in the
    // upper one or 200 for M, so 90 + 10 fails where 90 + 9 passes. L0 with 64 stays under 100 but
    // exceeds the 63-element limit. The large axis is paired with a valid P index, so only the
    // axis can cause that refusal.
    const std::vector<std::pair<std::string, std::function<int()>>> calls = {
        {"L2000", [&] { return mcu_get_l_variable(m_handle, 2000, &value); }},
        {"L-1", [&] { return mcu_get_l_variable(m_handle, -1, &value); }},
        {"SetL2000", [&] { return mcu_set_l_variable(m_handle, 2000, &value); }},
        {"LRange90x10", [&] { return mcu_get_l_variables(m_handle, 90, 10, values); }},
        {"LRange99x1", [&] { return mcu_get_l_variables(m_handle, 99, 1, values); }},
        {"LRange1999x1", [&] { return mcu_get_l_variables(m_handle, 1999, 1, values); }},
        {"LRange1937x63", [&] { return mcu_get_l_variables(m_handle, 1937, 63, values); }},
        {"LRange0x64", [&] { return mcu_get_l_variables(m_handle, 0, 64, values); }},
        {"LRangeCount0", [&] { return mcu_get_l_variables(m_handle, 0, 0, values); }},
        {"LRangeCount-5", [&] { return mcu_get_l_variables(m_handle, 50, -5, values); }},
        {"LRange-1", [&] { return mcu_get_l_variables(m_handle, -1, 2, values); }},
        {"P100", [&] { return mcu_get_p_variable(m_handle, 100, &value, 0); }},
        {"SetP-1", [&] { return mcu_set_p_variable(m_handle, -1, &value, 0); }},
        {"PAxisOutsideTheArea", [&] { return mcu_get_p_variable(m_handle, 0, &value, 300000); }},
        {"F10", [&] { return mcu_get_f_variable(m_handle, 10, &value); }},
        {"SetF10", [&] { return mcu_set_f_variable(m_handle, 10, &value); }},
        {"D10", [&] { return mcu_get_d_variable(m_handle, 10, &value); }},
        {"SetD10", [&] { return mcu_set_d_variable(m_handle, 10, &value); }},
        {"X6", [&] { return mcu_get_x_point(m_handle, 6, &value); }},
        {"Y5", [&] { return mcu_get_y_point(m_handle, 5, &value); }},
        {"SetY5", [&] { return mcu_set_y_point(m_handle, 5, &value); }},
        {"M200", [&] { return mcu_get_m_point(m_handle, 200, &value); }},
        {"MRange195x5", [&] { return mcu_get_m_points(m_handle, 195, 5, values); }},
        {"MRange199x1", [&] { return mcu_get_m_points(m_handle, 199, 1, values); }},
        {"MRangeCount0", [&] { return mcu_get_m_points(m_handle, 0, 0, values); }},
        {"SetM200", [&] { return mcu_set_m_point(m_handle, 200, 0, &value); }},
        {"SetMOperation3", [&] { return mcu_set_m_point(m_handle, 0, 3, &value); }},
        {"SetMOperation-1", [&] { return mcu_set_m_point(m_handle, 0, -1, &value); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), MCU_ERR_INDEX) << name;
        EXPECT_EQ(value, 77) << name;
    }
    // Checked once after the loop, so a failure here means at least one refused call reached the
    // panel, without saying which.
    EXPECT_EQ(m_panel.RequestCount(), 0u);
}
