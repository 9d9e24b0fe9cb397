// The scan-line flood fill on fixtures and against OpenCV's floodFill
// (4-connected, no difference allowed).

#include "Engine/ImageProcess/EngineImageProcessFloodFiller.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

// A buffer with guard bytes on both sides, so that a write outside shows.
class GuardedBuffer
{
public:
    static constexpr int kGuard = 64;
    static constexpr unsigned char kGuardValue = 0xA5;

    // Each digit becomes one byte holding its numeric value, and rows follow each other without
    // padding, so pixel (x, y) sits at kGuard + y * width + x. The width comes from the first row
    // alone: there must be at least one row, and all rows must be equally long.
    explicit GuardedBuffer(const std::vector<std::string>& rows)
        : m_width(static_cast<int>(rows[0].size())), m_height(static_cast<int>(rows.size()))
    {
        m_bytes.assign(kGuard, kGuardValue);
        for (const std::string& row : rows)
            for (const char c : row)
                m_bytes.push_back(static_cast<unsigned char>(c - '0'));
        m_bytes.insert(m_bytes.end(), kGuard, kGuardValue);
    }
    unsigned char* Data() { return m_bytes.data() + kGuard; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < m_height; ++y) {
            std::string row;
            for (int x = 0; x < m_width; ++x)
                row += static_cast<char>('0' + m_bytes[static_cast<std::size_t>(kGuard + y * m_width + x)]);
            rows.push_back(row);
        }
        return rows;
    }
    // One index walks both guards from the outer ends inwards: i = 0 checks the first and last
    // byte, i = 63 the two bytes that touch the pixels.
    bool GuardsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (m_bytes[static_cast<std::size_t>(i)] != kGuardValue || m_bytes[m_bytes.size() - 1 - i] != kGuardValue)
                return false;
        return true;
    }

private:
    int m_width;
    int m_height;
    std::vector<unsigned char> m_bytes;
};

// The seed x, y may lie outside the rows. The result is the value Fill must return, 1 after
// filling and 0 when nothing changes, and expected is the whole picture afterwards, so stray
// writes inside the buffer show too.
struct FillCase
{
    std::string name;
    std::vector<std::string> rows;
    int x;
    int y;
    unsigned char value;
    int result;
    std::vector<std::string> expected;
};

TEST(FloodFiller, FixturesFillExactlyTheFourConnectedRegion)
{
    // In the spiral the region runs along the top, down the right side, back along the bottom, up
    // the left side and into row 2 as far as column 2. A fill that only moved downwards from its
    // seed would miss that last arm.
    const std::vector<FillCase> cases = {
        {"uniform from a corner", {"000", "000"}, 2, 1, 5, 1, {"555", "555"}},
        {"uniform from the middle", {"1111", "1111", "1111"}, 1, 1, 0, 1, {"0000", "0000", "0000"}},
        {"diagonal neighbours stay apart", {"100", "010", "001"}, 0, 0, 7, 1, {"700", "010", "001"}},
        {"whole first row", {"222", "020", "333"}, 2, 0, 4, 1, {"444", "040", "333"}},
        {"whole last row", {"131", "111", "111"}, 0, 2, 6, 1, {"636", "666", "666"}},
        {"around an island and into bays", {"00000", "01110", "01010", "00010"}, 4, 0, 9, 1,
         {"99999", "91119", "91919", "99919"}},
        {"spiral", {"00000", "11110", "00010", "01110", "00000"}, 0, 0, 2, 1,
         {"22222", "11112", "22212", "21112", "22222"}},
        {"seed already has the value", {"33", "31"}, 0, 0, 3, 0, {"33", "31"}},
        {"seed left of the buffer", {"00"}, -1, 0, 1, 0, {"00"}},
        {"seed right of the buffer", {"00"}, 2, 0, 1, 0, {"00"}},
        {"seed above the buffer", {"00"}, 0, -1, 1, 0, {"00"}},
        {"seed below the buffer", {"00"}, 0, 1, 1, 0, {"00"}},
        {"one pixel", {"4"}, 0, 0, 8, 1, {"8"}},
    };
    // One filler serves all cases, so anything left over from one fill would disturb the next.
    CEngineImageProcessFloodFiller filler;
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer(c.rows);
        EXPECT_EQ(filler.Fill(buffer.Data(), buffer.Width(), buffer.Height(), c.x, c.y, c.value), c.result);
        EXPECT_EQ(buffer.Rows(), c.expected);
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(FloodFiller, FillLineTakesItsEndsInEitherOrder)
{
    GuardedBuffer buffer({"00000", "00000"});
    CEngineImageProcessFloodFiller filler;
    // The arguments after the size are the two end columns, the row and the value. Ends 3 and 1 on
    // row 1 write columns 1 to 3, both included; equal ends 4 and 4 write a single pixel.
    filler.fillLine(buffer.Data(), 5, 2, 3, 1, 1, 7);
    filler.fillLine(buffer.Data(), 5, 2, 4, 4, 0, 2);
    EXPECT_EQ(buffer.Rows(), (std::vector<std::string>{"00002", "07770"}));
    EXPECT_TRUE(buffer.GuardsIntact());
}

// The hole filling of the analysis programs: 127 from every border pixel of
// value 0 marks the background reached from outside; holes keep their 0.
TEST(FloodFiller, BorderFillMarksTheOutsideAndLeavesHoles)
{
    // The zero at column 4 of row 3 touches the outside zero at column 3 of row 4 only by a
    // corner, and the hole in row 2 likewise. An 8-connected fill would leak through both, so this
    // picture also pins 4-connectivity.
    GuardedBuffer buffer({"0000000", "0111100", "0100110", "0111010", "0000110", "1100000"});
    CEngineImageProcessFloodFiller filler;
    const int w = buffer.Width();
    const int h = buffer.Height();
    unsigned char* data = buffer.Data();
    // The test for 0 keeps object pixels on the border, such as the two ones that begin the last
    // row, from being recoloured. It also skips border pixels that an earlier fill has already
    // turned to 127.
    for (int y = 0; y < h; ++y)
        for (const int x : {0, w - 1})
            if (data[y * w + x] == 0)
                filler.Fill(data, w, h, x, y, 127);
    for (int x = 0; x < w; ++x)
        for (const int y : {0, h - 1})
            if (data[y * w + x] == 0)
                filler.Fill(data, w, h, x, y, 127);
    std::vector<std::string> marked;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += data[y * w + x] == 127 ? '+' : static_cast<char>('0' + data[y * w + x]);
        marked.push_back(row);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"+++++++", "+1111++", "+10011+", "+11101+", "++++11+", "11+++++"}));
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(FloodFiller, AgreesWithOpenCvFloodFill)
{
    // The fixed seed gives the same pictures and seeds in each run, so a failure can be repeated.
    std::mt19937 random(3);
    CEngineImageProcessFloodFiller filler;
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(random() % 90);
        const int height = 1 + static_cast<int>(random() % 70);
        // The pictures cycle through 2, 3 and 4 grey values; fewer values give larger connected
        // regions.
        const int values = 2 + round % 3;
        std::vector<unsigned char> ours(static_cast<std::size_t>(width) * height);
        for (unsigned char& value : ours)
            value = static_cast<unsigned char>(random() % values);
        // A newly allocated matrix has no padding between its rows, which is what allows the flat
        // copy here and the flat comparison below.
        cv::Mat theirs(height, width, CV_8UC1);
        std::copy(ours.begin(), ours.end(), theirs.data);
        // The five fills build on each other in the same pair of pictures, so later seeds also
        // start in regions merged by earlier fills. ASSERT stops at the first difference, before
        // it can spread to the following fills.
        for (int seed = 0; seed < 5; ++seed) {
            const int x = static_cast<int>(random() % width);
            const int y = static_cast<int>(random() % height);
            // The range goes one past the values in the picture: with 2 values the new one is 0, 1
            // or 2. This covers both a seed that already has the value and a value the picture did
            // not start with.
            const unsigned char newValue = static_cast<unsigned char>(random() % (values + 1));
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " from (" + std::to_string(x) +
                         ", " + std::to_string(y) + ") to " + std::to_string(newValue));
            // This must be read before Fill, which overwrites the seed pixel.
            const bool changes = ours[static_cast<std::size_t>(y) * width + x] != newValue;
            ASSERT_EQ(filler.Fill(ours.data(), width, height, x, y, newValue), changes ? 1 : 0);
            cv::floodFill(theirs, cv::Point(x, y), cv::Scalar(newValue), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
            ASSERT_TRUE(std::equal(ours.begin(), ours.end(), theirs.data));
        }
    }
}

} // namespace
