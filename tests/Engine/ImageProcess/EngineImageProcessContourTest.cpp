// Contour tracing of byte and int masks: fixtures of the boundary walk, the
// refused starts, the bound outputs, and starts from which the walk would
// circle for ever.

#include "Engine/ImageProcess/EngineImageProcessContour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Contour = EngineImageProcessContour;
using Path = std::vector<std::pair<int, int>>;

// Runs the contour tracer on small masks written as text and checks the points it walks, its
// return code and the bounds it reports. FromRows turns the text into bytes, ContourTrace appends
// the boundary to a point array, and PathOf turns that array back into integer pairs for
// comparison. The return code is 1 for a closed walk, 0 for one that never gets back to its start,
// and -1 for a refused start. One test calls the single step GetNextCntr directly, feeding the
// position and direction of one call into the next.
struct ByteMask
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
};

// Stores the rows one after another, so pixel (x, y) is at y * width + x. It needs at least one
// row, and all rows as long as the first, which alone sets the width.
ByteMask FromRows(const std::vector<std::string>& rows)
{
    ByteMask mask{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const std::string& row : rows)
        for (const char c : row)
            mask.bytes.push_back(c == '1' ? 255 : 0);
    return mask;
}

// Skips the first from points, which lets a caller leave out what was in the array before the
// trace. A z other than 0 fails the test but does not stop the conversion.
Path PathOf(const CKyPoint3DArray& points, int from = 0)
{
    Path path;
    for (int i = from; i < points.GetCount(); ++i) {
        EXPECT_EQ(points[i].z, 0.0);
        path.emplace_back(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
    }
    return path;
}

// The start is a column and a row counted from 0. A closed path names the start twice, first and
// last, except for an isolated pixel, which gives one point.
struct TraceCase
{
    std::string name;
    std::vector<std::string> rows;
    int x;
    int y;
    int result;
    Path path;
};

TEST(Contour, TracesTheOuterBoundaryClockwise)
{
    // With y growing downwards, clockwise means right along the top first. A line one pixel thick
    // is walked out and back: the run of four pixels gives seven points, its inner ones twice.
    const std::vector<TraceCase> cases = {
        {"isolated pixel", {"000", "010", "000"}, 1, 1, 1, {{1, 1}}},
        {"one-pixel mask", {"1"}, 0, 0, 1, {{0, 0}}},
        {"horizontal run", {"00000000", "00111100", "00000000"}, 2, 1, 1,
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {"3x3 square from its top-left", {"00000", "01110", "01110", "01110", "00000"}, 1, 1, 1,
         {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}}},
        {"square filling the mask", {"11", "11"}, 0, 0, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"diagonal chain", {"100", "010", "001"}, 0, 0, 1, {{0, 0}, {1, 1}, {2, 2}, {1, 1}, {0, 0}}},
        {"column", {"010", "010", "010"}, 1, 0, 1, {{1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 0}}},
        // Two blocks joined by a one-pixel neck: the walk ends at its first
        // return to the start and leaves the far block out.
        {"cut at a neck", {"0000000", "0110110", "0111110", "0110110", "0000000"}, 3, 2, 1,
         {{3, 2}, {4, 1}, {5, 1}, {5, 2}, {5, 3}, {4, 3}, {3, 2}}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteMask mask = FromRows(c.rows);
        CKyPoint3DArray points;
        points.Add(CKyPoint3D(-9, -9, 0)); // the trace appends
        EXPECT_EQ(Contour::ContourTrace(mask.bytes.data(), mask.width, mask.height, c.x, c.y, points, nullptr,
                                        nullptr, nullptr, nullptr),
                  c.result);
        ASSERT_GE(points.GetCount(), 1);
        EXPECT_TRUE(points[0] == CKyPoint3D(-9, -9, 0));
        EXPECT_EQ(PathOf(points, 1), c.path);
    }
}

TEST(Contour, RefusesStartsOffTheBoundary)
{
    ByteMask mask = FromRows({"00000", "01110", "01110", "01110", "00000"});
    // One inner pixel with foreground all round, one background pixel, then one start just beyond
    // each side. The last four need a range check: unchecked, (5, 1) would be index 1 * 5 + 5 =
    // 10, a valid byte that belongs to (0, 2).
    const std::pair<int, int> starts[] = {{2, 2}, {0, 0}, {-1, 1}, {1, -1}, {5, 1}, {1, 5}};
    for (const auto& [x, y] : starts) {
        CKyPoint3DArray points;
        // An arbitrary mark that shows whether a refused start touches the bounds.
        int minX = 99;
        EXPECT_EQ(Contour::ContourTrace(mask.bytes.data(), 5, 5, x, y, points, &minX, nullptr, nullptr, nullptr), -1)
            << x << ", " << y;
        EXPECT_EQ(points.GetCount(), 0);
        EXPECT_EQ(minX, 99);
    }
}

TEST(Contour, IntMasksCountOnlyPositiveValues)
{
    // A label map: -1 (no region) and 0 are background.
    const int width = 5;
    // The labels 2 and 7 are traced as one region: any positive value is foreground, and differing
    // labels are not kept apart.
    std::vector<int> labels = {-1, -1, -1, -1, -1,  //
                               -1, 2, 2, 0, -1,     //
                               -1, 2, 7, 0, -1,     //
                               -1, -1, -1, -1, -1};
    CKyPoint3DArray points;
    // The bounds start inside out, minima at the mask's size and maxima at -1, so that the first
    // point replaces them all.
    int minX = width, minY = 4, maxX = -1, maxY = -1;
    EXPECT_EQ(Contour::ContourTrace(labels.data(), width, 4, 1, 1, points, &minX, &minY, &maxX, &maxY, 0), 1);
    EXPECT_EQ(PathOf(points), (Path{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(minY, 1);
    EXPECT_EQ(maxX, 2);
    EXPECT_EQ(maxY, 2);
    // The trace appends, so the array has to be emptied before it is used again.
    points.RemoveAll();
    EXPECT_EQ(Contour::ContourTrace(labels.data(), width, 4, 3, 1, points, nullptr, nullptr, nullptr, nullptr, 0), -1)
        << "0 is background";

    // The same bytes read through the int interface with the byte flag.
    ByteMask mask = FromRows({"00000", "01100", "01100", "00000"});
    points.RemoveAll();
    // The last argument, 1, says that the pointer really leads to bytes. Read as four-byte ints,
    // the 20 pixels would take 80 bytes, far past the end of this 20-byte buffer.
    EXPECT_EQ(Contour::ContourTrace(reinterpret_cast<int*>(mask.bytes.data()), width, 4, 1, 1, points, nullptr,
                                    nullptr, nullptr, nullptr, 1),
              1);
    EXPECT_EQ(PathOf(points), (Path{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
}

TEST(Contour, BoundsAreWidenedOnly)
{
    ByteMask mask = FromRows({"000000", "001100", "011110", "000100", "000000"});
    CKyPoint3DArray points;
    // The start (2, 1) gives only the top bound. The left one comes from (1, 2), the right one
    // from (4, 2) and the bottom one from (3, 3), so the bounds must follow the whole walk.
    int minX = 6, minY = 5, maxX = -1, maxY = -1;
    ASSERT_EQ(Contour::ContourTrace(mask.bytes.data(), 6, 5, 2, 1, points, &minX, &minY, &maxX, &maxY), 1);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(minY, 1);
    EXPECT_EQ(maxX, 4);
    EXPECT_EQ(maxY, 3);
    // Bounds already wider than the region stay as they are.
    int wideMinX = 0, wideMinY = 0, wideMaxX = 5, wideMaxY = 4;
    points.RemoveAll();
    ASSERT_EQ(Contour::ContourTrace(mask.bytes.data(), 6, 5, 2, 1, points, &wideMinX, &wideMinY, &wideMaxX, &wideMaxY),
              1);
    EXPECT_EQ(std::vector<int>({wideMinX, wideMinY, wideMaxX, wideMaxY}), std::vector<int>({0, 0, 5, 4}));
}

TEST(Contour, StepFindsTheNextBoundaryPixelOrNone)
{
    ByteMask mask = FromRows({"000", "011", "000"});
    int* data = reinterpret_cast<int*>(mask.bytes.data());
    // Direction 2 points right and 6 left, four apart for a half turn among eight directions. The
    // position and the direction are both input and output, so the second call goes on from (2, 1)
    // and turns back.
    int x = 1, y = 1, direction = 2;
    ASSERT_EQ(Contour::GetNextCntr(data, 3, 3, &x, &y, &direction, 1), 1);
    EXPECT_EQ(std::vector<int>({x, y, direction}), std::vector<int>({2, 1, 2}));
    ASSERT_EQ(Contour::GetNextCntr(data, 3, 3, &x, &y, &direction, 1), 1);
    EXPECT_EQ(std::vector<int>({x, y, direction}), std::vector<int>({1, 1, 6}));

    ByteMask alone = FromRows({"000", "010", "000"});
    x = 1, y = 1, direction = 4;
    // With no neighbour to go to, the step returns 0; the caller can tell this from a move only by
    // that value.
    EXPECT_EQ(Contour::GetNextCntr(reinterpret_cast<int*>(alone.bytes.data()), 3, 3, &x, &y, &direction, 1), 0);
    EXPECT_EQ(std::vector<int>({x, y, direction}), std::vector<int>({1, 1, 4})) << "nothing changes";
}

// From a start whose only background neighbours are diagonal the walk can
// enter a loop that never passes the start again; it ends there with 0 and
// keeps the points it walked.
TEST(Contour, WalkThatCanNeverCloseEndsWithZero)
{
    // Unlike the middle of a solid square, which is refused, these starts are accepted: in the
    // first case (1, 1) touches background only at (2, 0), across a corner. The paths stay empty
    // because the loop below checks rules for the walk, not a fixed list of points.
    const std::vector<TraceCase> cases = {
        {"notch in the corner", {"110", "111", "111"}, 1, 1, 0, {}},
        {"ring around a hole", {"111", "101", "111"}, 2, 2, 0, {}},
        {"hole inside a block", {"11111", "11111", "11011", "11111", "11111"}, 3, 3, 0, {}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteMask mask = FromRows(c.rows);
        CKyPoint3DArray points;
        int minX = mask.width, minY = mask.height, maxX = -1, maxY = -1;
        EXPECT_EQ(Contour::ContourTrace(mask.bytes.data(), mask.width, mask.height, c.x, c.y, points, &minX, &minY,
                                        &maxX, &maxY),
                  0);
        ASSERT_GE(points.GetCount(), 2);
        // A walk is fixed by its pixel and its direction, so after 8 x width x height steps some
        // state must have come up twice and the walk is circling. For a 3 x 3 mask that allows 72
        // steps and the start, 73 points.
        EXPECT_LE(points.GetCount(), 8 * mask.width * mask.height + 1);
        EXPECT_TRUE(points[0] == CKyPoint3D(c.x, c.y, 0));
        const Path path = PathOf(points);
        // Every point walked is a foreground pixel next to the last, and the
        // walk never came back to the start.
        for (std::size_t i = 1; i < path.size(); ++i) {
            EXPECT_LE(std::abs(path[i].first - path[i - 1].first), 1);
            EXPECT_LE(std::abs(path[i].second - path[i - 1].second), 1);
            EXPECT_NE(mask.bytes[static_cast<std::size_t>(path[i].second * mask.width + path[i].first)], 0);
            EXPECT_NE(path[i], path[0]);
        }
        // The bounds began inside out, so this holds only if they were updated although the walk
        // ended with 0.
        EXPECT_LE(minX, maxX);
        EXPECT_LE(minY, maxY);
    }
}

} // namespace
