// Connected-component labelling on small fixtures, against OpenCV's
// connectedComponentsWithStats on random masks, and on a full 2000 x 2000
// mask together with the flood fill and the contour tracer.

#include "Engine/ImageProcess/EngineImageProcessContour.h"
#include "Engine/ImageProcess/EngineImageProcessFloodFiller.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Labeling = CEngineImageProcessLabeling;

// A mask from rows of '#' (255) and '.' (0); digits stand for their value.
struct Mask
{
    int width = 0;
    int height = 0;
    // Stored row by row without padding: pixel (x, y) is bytes[x + y * width], the same layout the
    // label map is read in.
    std::vector<unsigned char> bytes;
};

// Takes the width from the first row alone, so rows must not be empty and every row must be
// equally long; a row of another length would shift all pixels after it. A digit becomes its
// number, so '7' is stored as 7, not as its character code.
Mask FromRows(const std::vector<std::string>& rows)
{
    Mask mask{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const std::string& row : rows)
        for (const char c : row)
            mask.bytes.push_back(c == '#' ? 255 : c == '.' ? 0 : static_cast<unsigned char>(c - '0'));
    return mask;
}

// Keeps the list order, so entry i is the seed of label i + 1, and turns the points into pairs
// that gtest can compare and print.
std::vector<std::pair<int, int>> Seeds(Labeling& labeling)
{
    std::vector<std::pair<int, int>> seeds;
    for (const QPoint& point : *labeling.GetLabelSeeds())
        seeds.emplace_back(point.x(), point.y());
    return seeds;
}

// The four vectors run in parallel: entry i of each describes label i + 1. They must have equal
// lengths, because the test indexes all of them by label.
struct FixtureCase
{
    std::string name;
    std::vector<std::string> rows;
    // 1 joins diagonal neighbours, 0 joins only along rows and columns, and 2 stands for any other
    // value, for which the fixture expects each pixel to be its own region.
    int connectivity;
    int invert;
    std::vector<std::pair<int, int>> seeds;
    std::vector<int> pixelCounts;
    // Left, top, right and bottom, all inclusive: a lone pixel at (1, 1) has the bounds {1, 1, 1,
    // 1}.
    std::vector<CKyRect> bounds;
    std::vector<int> touchBorder;
};

TEST(Labeling, FixturesGiveTheirRegionsInScanOrder)
{
    // The diagonal rows appear twice so that only the connectivity differs: three pixels make one
    // region with 8 neighbours and three regions with 4. In that 4 x 3 picture the middle pixel
    // (1, 1) lies off every edge, hence the single 0 among its border flags.
    const std::vector<FixtureCase> cases = {
        {"all background", {"....", "...."}, 1, 0, {}, {}, {}, {}},
        {"diagonal chain, 8-neighbour", {"#...", ".#..", "..#."}, 1, 0, {{0, 0}}, {3}, {{0, 0, 2, 2}}, {1}},
        {"diagonal chain, 4-neighbour",
         {"#...", ".#..", "..#."},
         0,
         0,
         {{0, 0}, {1, 1}, {2, 2}},
         {1, 1, 1},
         {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}},
         {1, 0, 1}},
        {"other connectivity: every pixel alone",
         {"##.", ".#."},
         2,
         0,
         {{0, 0}, {1, 0}, {1, 1}},
         {1, 1, 1},
         {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}},
         {1, 1, 1}},
        // 255 is background; 0 and every other value are foreground.
        {"inverted", {"0####", "##17#", "#####"}, 0, 1, {{0, 0}, {2, 1}}, {1, 2}, {{0, 0, 0, 0}, {2, 1, 3, 1}}, {1, 0}},
        {"last column only", {".....#", ".....#", "......"}, 0, 0, {{5, 0}}, {2}, {{5, 0, 5, 1}}, {1}},
        {"one pixel from every edge", {".....", ".###.", ".#.#.", "....."}, 0, 0, {{1, 1}}, {5}, {{1, 1, 3, 2}}, {0}},
        {"touching every edge", {"..#..", "#####", "..#.."}, 0, 0, {{2, 0}}, {7}, {{0, 0, 4, 2}}, {1}},
        // A U opens at the top: two seeds in the first row, one region.
        {"U shape", {"#.#", "#.#", "###"}, 0, 0, {{0, 0}}, {7}, {{0, 0, 2, 2}}, {1}},
        {"seed order follows rows", {"..#", "#..", "#.#"}, 0, 0, {{2, 0}, {0, 1}, {2, 2}}, {1, 2, 1},
         {{2, 0, 2, 0}, {0, 1, 0, 2}, {2, 2, 2, 2}}, {1, 1, 1}},
        {"one pixel", {"#"}, 1, 0, {{0, 0}}, {1}, {{0, 0, 0, 0}}, {1}},
        {"one background pixel", {"."}, 1, 0, {}, {}, {}, {}},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mask mask = FromRows(c.rows);
        Labeling labeling;
        const int count = labeling.DoLabeling(mask.bytes.data(), mask.width, mask.height, c.connectivity, c.invert);
        // Stops the test on a mismatch, since the loop below uses labels up to count as indices
        // into the expected vectors.
        ASSERT_EQ(count, static_cast<int>(c.seeds.size()));
        EXPECT_EQ(Seeds(labeling), c.seeds);
        const int* map = labeling.GetLabelingMap();
        ASSERT_NE(map, nullptr);
        const unsigned char background = c.invert ? 255 : 0;
        for (int label = 1; label <= count; ++label) {
            EXPECT_EQ(labeling.GetPixelCount(label), c.pixelCounts[label - 1]) << label;
            EXPECT_TRUE(labeling.GetLabelBound(label) == c.bounds[label - 1]) << label;
            EXPECT_EQ(labeling.IsTouchBorder(label), c.touchBorder[label - 1]) << label;
            // Ties the numbering to the seed list: the map must hold label i + 1 at seed i.
            const auto [x, y] = c.seeds[label - 1];
            EXPECT_EQ(map[x + y * mask.width], label);
        }
        // Checks both directions at once: a background pixel with a label fails, and so does a
        // foreground pixel without one.
        for (std::size_t i = 0; i < mask.bytes.size(); ++i)
            EXPECT_EQ(map[i] == Labeling::kNoLabel, mask.bytes[i] == background) << i;
        // Valid labels run from 1 to count, so 0 and count + 1 are the nearest misses on either
        // side. With no regions at all these are 0 and 1.
        for (const int outside : {0, count + 1, -3}) {
            EXPECT_EQ(labeling.GetPixelCount(outside), -1);
            EXPECT_TRUE(labeling.GetLabelBound(outside) == CKyRect(-1.0, -1.0, -1.0, -1.0));
            EXPECT_EQ(labeling.IsTouchBorder(outside), 0);
        }
    }
}

TEST(Labeling, NextLabellingReplacesEverythingAndCleanUpKeepsTheTables)
{
    // One object serves all the runs below, so anything a run leaves behind can show up in the
    // next.
    Labeling labeling;
    EXPECT_EQ(labeling.GetLabelingMap(), nullptr) << "before the first labelling";
    Mask first = FromRows({"#.#.#", ".....", "#.#.#"});
    ASSERT_EQ(labeling.DoLabeling(first.bytes.data(), 5, 3, 0, 0), 6);
    // Smaller and with fewer regions than the first mask, so a map or table that was not replaced
    // would give itself away.
    Mask second = FromRows({"...", ".##"});
    ASSERT_EQ(labeling.DoLabeling(second.bytes.data(), 3, 2, 1, 0), 1);
    EXPECT_EQ(Seeds(labeling), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(labeling.GetPixelCount(1), 2);
    EXPECT_TRUE(labeling.GetLabelBound(1) == CKyRect(1, 1, 2, 1));
    EXPECT_EQ(labeling.IsTouchBorder(1), 1);
    EXPECT_EQ(labeling.GetPixelCount(2), -1) << "labels of the first run are gone";
    const int* map = labeling.GetLabelingMap();
    // kNoLabel is -1 here, and the pair at (1, 1) and (2, 1) lands at indices 1 + 1 * 3 = 4 and 5.
    EXPECT_EQ(std::vector<int>(map, map + 6), (std::vector<int>{-1, -1, -1, -1, 1, 1}));

    // Only the map goes; counts and seeds stay readable. The pointer held in map is not used after
    // this call.
    labeling.CleanUp();
    EXPECT_EQ(labeling.GetLabelingMap(), nullptr);
    EXPECT_EQ(labeling.GetPixelCount(1), 2);
    EXPECT_EQ(labeling.GetLabelSeeds()->size(), 1u);

    // Nothing to label.
    EXPECT_EQ(labeling.DoLabeling(second.bytes.data(), 0, 2, 1, 0), 0);
    // A width of 0 still counts as a new labelling: it clears the tables that CleanUp had kept.
    EXPECT_TRUE(labeling.GetLabelSeeds()->empty());
    EXPECT_EQ(labeling.GetPixelCount(1), -1);
}

TEST(Labeling, IntCompareIsThreeWay)
{
    // The repeated 3 gives an equal pair at two different addresses, so comparing pointers instead
    // of values would fail.
    const int values[] = {-7, 0, 3, 3};
    for (const int& a : values)
        for (const int& b : values)
            EXPECT_EQ(Labeling::INTCompare(&a, &b), a > b ? 1 : a < b ? -1 : 0);
}

// OpenCV numbers its regions its own way: ours are matched to its through our
// seeds, and the two partitions must then agree pixel for pixel, with the same
// count and bounds per region.
TEST(Labeling, AgreesWithOpenCvOnRandomMasks)
{
    // One generator with a fixed seed runs through all 20 combinations, so each gets its own mask
    // and a rerun with the same library repeats them.
    std::mt19937 random(11);
    for (const double density : {0.05, 0.3, 0.5, 0.6, 0.9}) {
        for (const int connectivity : {0, 1}) {
            for (const int invert : {0, 1}) {
                SCOPED_TRACE("density " + std::to_string(density) + ", connectivity " +
                             std::to_string(connectivity) + ", invert " + std::to_string(invert));
                // Widths are 150 to 209 and heights 90 to 129, so a picture is never square and
                // swapped axes cannot go unnoticed.
                const int width = 150 + static_cast<int>(random() % 60);
                const int height = 90 + static_cast<int>(random() % 40);
                // Foreground takes several byte values; background is 0, or 255 inverted.
                std::bernoulli_distribution isForeground(density);
                Mask mask{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height)};
                // Inverted foreground is 0 to 254 and plain foreground 1 to 255, so a foreground
                // pixel never draws the background value by chance.
                for (unsigned char& value : mask.bytes)
                    value = isForeground(random) ? static_cast<unsigned char>(invert ? random() % 255 : 1 + random() % 255)
                                                 : (invert ? 255 : 0);
                cv::Mat foreground(height, width, CV_8UC1);
                // OpenCV takes every nonzero pixel as foreground and knows no inversion, so the
                // mask is reduced to 0 and 255 first. A Mat that allocates its own data is
                // continuous, which makes the flat index valid.
                for (std::size_t i = 0; i < mask.bytes.size(); ++i)
                    foreground.data[i] = mask.bytes[i] != (invert ? 255 : 0) ? 255 : 0;

                Labeling labeling;
                const int count = labeling.DoLabeling(mask.bytes.data(), width, height, connectivity, invert);
                cv::Mat labels;
                cv::Mat stats;
                cv::Mat centroids;
                const int theirCount =
                    cv::connectedComponentsWithStats(foreground, labels, stats, centroids, connectivity ? 8 : 4, CV_32S);
                // OpenCV counts the background as label 0, so its total is one higher than ours.
                ASSERT_EQ(count, theirCount - 1);
                ASSERT_GT(count, 0);

                // Indexed by our label, which starts at 1; entry 0 is unused.
                std::vector<int> theirsOf(static_cast<std::size_t>(count) + 1, -1);
                int label = 0;
                for (const QPoint& seed : *labeling.GetLabelSeeds())
                    theirsOf[static_cast<std::size_t>(++label)] = labels.at<int>(seed.y(), seed.x());
                const int* map = labeling.GetLabelingMap();
                // Labels first appear in order 1, 2, 3, ... in scan order, at their seeds.
                int nextNew = 1;
                // Gathered over the whole picture and reported once, instead of one failure per
                // pixel.
                bool samePartition = true;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int ours = map[x + y * width];
                        const int theirs = labels.at<int>(y, x);
                        if (ours == Labeling::kNoLabel) {
                            samePartition = samePartition && theirs == 0;
                            continue;
                        }
                        // Checking from ours to theirs is enough: if two of our labels shared one
                        // of theirs, the equal counts would leave another of theirs unmatched, and
                        // its pixels would fail here.
                        samePartition = samePartition && theirs == theirsOf[static_cast<std::size_t>(ours)];
                        // nextNew is the lowest label not yet met. If 3 turned up before 2, it
                        // would be neither equal to nextNew nor below it, and the assertion in the
                        // other branch would stop the test.
                        if (ours == nextNew) {
                            const QPoint seed = *std::next(labeling.GetLabelSeeds()->begin(), ours - 1);
                            EXPECT_EQ(seed, QPoint(x, y));
                            ++nextNew;
                        } else {
                            ASSERT_LT(ours, nextNew);
                        }
                    }
                EXPECT_TRUE(samePartition);
                // Falls short if some label never occurs in the map.
                EXPECT_EQ(nextNew, count + 1);
                for (int ours = 1; ours <= count; ++ours) {
                    const int theirs = theirsOf[static_cast<std::size_t>(ours)];
                    const int left = stats.at<int>(theirs, cv::CC_STAT_LEFT);
                    const int top = stats.at<int>(theirs, cv::CC_STAT_TOP);
                    // OpenCV gives a size while our bounds are inclusive: left 10 and width 4 end
                    // at column 13.
                    const int right = left + stats.at<int>(theirs, cv::CC_STAT_WIDTH) - 1;
                    const int bottom = top + stats.at<int>(theirs, cv::CC_STAT_HEIGHT) - 1;
                    ASSERT_EQ(labeling.GetPixelCount(ours), stats.at<int>(theirs, cv::CC_STAT_AREA)) << ours;
                    ASSERT_TRUE(labeling.GetLabelBound(ours) == CKyRect(left, top, right, bottom)) << ours;
                    ASSERT_EQ(labeling.IsTouchBorder(ours),
                              left == 0 || top == 0 || right == width - 1 || bottom == height - 1 ? 1 : 0);
                }
            }
        }
    }
}

// One region as large as the picture goes through the labeller, the filler
// and the tracer alike, without recursion and within memory.
TEST(Labeling, FullMaskOf2000By2000LabelsFillsAndTraces)
{
    constexpr int kSide = 2000;
    std::vector<unsigned char> mask(static_cast<std::size_t>(kSide) * kSide, 255);
    for (const int connectivity : {0, 1}) {
        Labeling labeling;
        ASSERT_EQ(labeling.DoLabeling(mask.data(), kSide, kSide, connectivity, 0), 1);
        EXPECT_EQ(labeling.GetPixelCount(1), kSide * kSide);
        EXPECT_TRUE(labeling.GetLabelBound(1) == CKyRect(0, 0, kSide - 1, kSide - 1));
        EXPECT_EQ(labeling.IsTouchBorder(1), 1);
    }

    CEngineImageProcessFloodFiller filler;
    // Fill starts in the middle of the bottom row and writes into the mask itself, so the tracer
    // below works on a picture of 9s.
    ASSERT_EQ(filler.Fill(mask.data(), kSide, kSide, kSide / 2, kSide - 1, 9), 1);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 9), static_cast<std::ptrdiff_t>(mask.size()));

    CKyPoint3DArray points;
    // Start values outside the picture, so an extent that the tracer leaves unset cannot pass for
    // a right one.
    int minX = kSide, minY = kSide, maxX = -1, maxY = -1;
    ASSERT_EQ(EngineImageProcessContour::ContourTrace(mask.data(), kSide, kSide, 0, 0, points, &minX, &minY, &maxX,
                                                      &maxY),
              1);
    // Each side adds 1999 steps, 7996 in all, and the start point is repeated at the end to close
    // the contour, giving 7997.
    ASSERT_EQ(points.GetCount(), 4 * (kSide - 1) + 1);
    EXPECT_TRUE(points[0] == points[points.GetCount() - 1]);
    EXPECT_TRUE(points[kSide - 1] == CKyPoint3D(kSide - 1, 0, 0)) << "clockwise: along the top row first";
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxX, kSide - 1);
    EXPECT_EQ(maxY, kSide - 1);
}

} // namespace
