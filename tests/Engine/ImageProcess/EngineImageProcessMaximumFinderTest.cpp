// The maximum finder and its watershed segmentation on small made pictures,
// and its shortcuts against the plain level-by-level method.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"
#include "tests/Engine/ImageProcess/MaximaPictures.h"
#include "tests/Engine/ImageProcess/PlainWatershed.h"
#include "tests/Support/ParticlePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Finder = CEngineImageProcessMaximumFinder;
using MaximaPictures::Picture;

void ToImage(const Picture& picture, CKyImage& image)
{
    ParticlePicture::ToImage(picture.values, picture.width, picture.height, image);
}

Picture Flat(int width, int height, uint8_t value)
{
    return Picture{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

void Set(Picture& picture, int x, int y, uint8_t value)
{
    picture.values[static_cast<std::size_t>(y) * picture.width + x] = value;
}

std::vector<std::pair<int, int>> Points(const CKyPoint3DArray& maxima)
{
    std::vector<std::pair<int, int>> points;
    for (const CKyPoint3D& point : maxima) {
        EXPECT_EQ(point.z, 0.0);
        points.emplace_back(static_cast<int>(point.x), static_cast<int>(point.y));
    }
    return points;
}

struct RunResult
{
    std::vector<std::pair<int, int>> maxima;
    // 255 white (an area), 0 black (a line), row-major in stored rows.
    std::vector<uint8_t> output;
};

RunResult RunOn(const Picture& picture, double tolerance, double sigma = 0, int invert = 0)
{
    CKyImage image;
    ToImage(picture, image);
    CKyPoint3DArray maxima;
    maxima.Add(CKyPoint3D(-5, -5, 0)); // Run empties the array first
    CKyImage output;
    Finder().Run(image, tolerance, sigma, invert, maxima, output);
    RunResult result{Points(maxima), {}};
    EXPECT_TRUE(output.IsValid());
    EXPECT_EQ(output.GetWidth(), static_cast<uint32_t>(picture.width));
    EXPECT_EQ(output.GetHeight(), static_cast<uint32_t>(picture.height));
    EXPECT_EQ(output.GetBpp(), 24);
    EXPECT_EQ(output.GetType(), 1u);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const RGBQUAD c = output.GetPixelColor(x, y, 0);
            EXPECT_TRUE((c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255) ||
                        (c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0));
            result.output.push_back(c.rgbRed);
        }
    return result;
}

// The analysis up to the tolerance test, with its pixel types.
struct Analysis
{
    std::vector<uint8_t> types;
    std::vector<std::pair<int, int>> maxima;
};

Analysis Analyse(const Picture& picture, double tolerance)
{
    CKyImage image;
    ToImage(picture, image);
    Finder finder;
    finder.makeDirectionOffsets(image);
    const auto [low, high] = std::minmax_element(picture.values.begin(), picture.values.end());
    Analysis analysis{std::vector<uint8_t>(picture.values.size(), 0), {}};
    std::vector<int64_t> sorted;
    finder.getSortedMaxPoints(image, analysis.types, *low, *high, Finder::kNoThreshold, sorted);
    CKyPoint3DArray maxima;
    finder.analyzeAndMarkMaxima(image, analysis.types, sorted, *low, tolerance, Finder::kOutputMaxima, 0.0f,
                                maxima);
    analysis.maxima = Points(maxima);
    return analysis;
}

int CountAreas(const std::vector<uint8_t>& output, int width, int height)
{
    std::vector<uint8_t> mask = output;
    CEngineImageProcessLabeling labeling;
    return labeling.DoLabeling(mask.data(), width, height, CEngineImageProcessLabeling::kEightNeighbours, 0);
}

TEST(MaximumFinder, SingleBrightPixelIsOneMaximumWhateverTheTolerance)
{
    Picture picture = Flat(9, 7, 10);
    Set(picture, 4, 3, 50);
    const std::size_t pixel = 3 * 9 + 4;
    // Below the difference of 40 the peak area is the pixel; above it, the whole picture.
    for (const double tolerance : {20.0, 39.0, 45.0, 300.0}) {
        SCOPED_TRACE(tolerance);
        const Analysis analysis = Analyse(picture, tolerance);
        ASSERT_EQ(analysis.maxima, (std::vector<std::pair<int, int>>{{4, 3}}));
        EXPECT_TRUE(analysis.types[pixel] & Finder::kPeakPoint);
        const auto areaPixels = std::count_if(analysis.types.begin(), analysis.types.end(),
                                              [](uint8_t type) { return (type & Finder::kPeakArea) != 0; });
        EXPECT_EQ(areaPixels, tolerance < 40 ? 1 : 63);
        const RunResult run = RunOn(picture, tolerance);
        EXPECT_EQ(run.maxima, analysis.maxima);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), 255), 63) << "one area, no line";
    }
}

TEST(MaximumFinder, PlateauIsOnePointNearestItsCentre)
{
    struct Case
    {
        std::string name;
        std::vector<std::pair<int, int>> plateau;
        std::pair<int, int> expected;
    };
    const std::vector<Case> cases = {
        // Four equally near pixels: the one with the largest index starts the list and wins.
        {"2x2", {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, {4, 4}},
        {"row of three", {{2, 5}, {3, 5}, {4, 5}}, {3, 5}},
        // Centre (1.6, 2.4): (2, 3) ties with (1, 2) and is met first.
        {"L of five", {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}}, {2, 3}},
        {"3x3", {{5, 1}, {6, 1}, {7, 1}, {5, 2}, {6, 2}, {7, 2}, {5, 3}, {6, 3}, {7, 3}}, {6, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = Flat(10, 8, 0);
        for (const auto& [x, y] : c.plateau)
            Set(picture, x, y, 100);
        const RunResult run = RunOn(picture, 20);
        EXPECT_EQ(run.maxima, (std::vector<std::pair<int, int>>{c.expected}));
    }
}

TEST(MaximumFinder, SaddleDecidesWhetherTheLowerPeakCounts)
{
    // Peaks of 100 at x = 3 and 90 at x = 11, joined along the row by a saddle of 80.
    Picture picture = Flat(15, 7, 10);
    const int row[15] = {60, 80, 90, 100, 90, 85, 80, 80, 80, 85, 88, 90, 85, 70, 60};
    for (int y = 1; y < 6; ++y)
        for (int x = 0; x < 15; ++x)
            Set(picture, x, y, static_cast<uint8_t>(row[x] - (y == 3 ? 0 : 20)));
    const RunResult within = RunOn(picture, 20); // the saddle is 10 below the lower peak
    EXPECT_EQ(within.maxima, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(CountAreas(within.output, 15, 7), 1);
    const RunResult apart = RunOn(picture, 5);
    EXPECT_EQ(apart.maxima, (std::vector<std::pair<int, int>>{{3, 3}, {11, 3}}));
    EXPECT_EQ(CountAreas(apart.output, 15, 7), 2);
}

TEST(MaximumFinder, BlurOfZeroLeavesThePictureAndInvertFindsDarkSpots)
{
    Picture picture = MaximaPictures::BorderBlobs(4);
    CKyImage image;
    ToImage(picture, image);
    CKyImage untouched(image);
    CKyPoint3DArray maxima;
    CKyImage output;
    Finder().Run(image, 20, 0, 0, maxima, output);
    CKyPoint3DArray direct;
    std::vector<uint8_t> segmentation;
    Finder().findMaxima(untouched, 20, Finder::kNoThreshold, Finder::kOutputMaxima, segmentation, direct);
    EXPECT_TRUE(maxima == direct);
    EXPECT_TRUE(segmentation.empty()) << "no segmentation was asked for";
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(image.GetPixelGray(x, y), picture.values[static_cast<std::size_t>(y) * picture.width + x]);

    // A dark spot on a bright ground.
    Picture dark = Flat(12, 9, 200);
    Set(dark, 7, 2, 90);
    const auto ground = RunOn(dark, 20).maxima; // the bright ground is one plateau
    EXPECT_EQ(ground.size(), 1u);
    EXPECT_EQ(std::count(ground.begin(), ground.end(), std::pair{7, 2}), 0);
    EXPECT_EQ(RunOn(dark, 20, 0, 1).maxima, (std::vector<std::pair<int, int>>{{7, 2}}));
    // A blur spreads the spot but keeps its place.
    EXPECT_EQ(RunOn(dark, 5, 1.5, 1).maxima, (std::vector<std::pair<int, int>>{{7, 2}}));
}

TEST(MaximumFinder, ColourPictureIsReadThroughItsGreyValues)
{
    const Picture picture = MaximaPictures::TouchingBlobs(2);
    CKyImage grey;
    ToImage(picture, grey);
    CKyImage colour(grey);
    ASSERT_TRUE(colour.IncreaseBpp(24));
    ASSERT_EQ(colour.GetBpp(), 24);
    CKyPoint3DArray greyMaxima;
    CKyPoint3DArray colourMaxima;
    CKyImage greyOutput;
    CKyImage colourOutput;
    Finder().Run(grey, 10, 0, 0, greyMaxima, greyOutput);
    Finder().Run(colour, 10, 0, 0, colourMaxima, colourOutput);
    EXPECT_GT(greyMaxima.GetCount(), 1);
    EXPECT_TRUE(greyMaxima == colourMaxima);
    ASSERT_EQ(greyOutput.GetSize(), colourOutput.GetSize());
    EXPECT_EQ(std::memcmp(greyOutput.GetBits(0), colourOutput.GetBits(0),
                          static_cast<std::size_t>(greyOutput.GetEffWidth()) * greyOutput.GetHeight()),
              0);
}

TEST(MaximumFinder, RowsBeyondWhatPackedCoordinatesHoldAreRefused)
{
    // A width of 65536 packs x into 16 bits, leaving 15 for the row.
    CKyImage wide(65536, 1, 8);
    Finder finder;
    finder.makeDirectionOffsets(wide);
    std::vector<uint8_t> bytes;
    EXPECT_THROW(finder.watershedSegment(65536, 32769, bytes), std::length_error);
}

TEST(MaximumFinder, BorderMaximaCountLikeAnyOther)
{
    Picture picture = Flat(11, 8, 20);
    Set(picture, 0, 0, 120);
    Set(picture, 10, 4, 110);
    Set(picture, 5, 7, 100);
    Set(picture, 10, 7, 90);
    const RunResult run = RunOn(picture, 30);
    EXPECT_EQ(run.maxima, (std::vector<std::pair<int, int>>{{0, 0}, {10, 4}, {5, 7}, {10, 7}}));
    EXPECT_EQ(CountAreas(run.output, 11, 8), 4);
}

TEST(MaximumFinder, PictureOfOneValueEndsAsOneWhiteArea)
{
    // Black has a maximum above its minimum; any other single value has no
    // range at all, and its bytes would come from 253 / 0.
    for (const uint8_t value : {0, 1, 77, 255}) {
        SCOPED_TRACE(int(value));
        for (const auto& [width, height] : {std::pair{1, 1}, std::pair{13, 6}}) {
            const RunResult run = RunOn(Flat(width, height, value), 20);
            EXPECT_TRUE(run.maxima.empty());
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), 255), width * height);
        }
    }
}

TEST(MaximumFinder, Make8bitScalesTheRangeAboveTheLowValue)
{
    Picture picture{6, 1, {0, 1, 100, 200, 252, 253}};
    CKyImage image;
    ToImage(picture, image);
    Finder finder;
    finder.makeDirectionOffsets(image);
    std::vector<uint8_t> types(6, 0);
    types[4] = Finder::kPeakArea;
    std::vector<uint8_t> bytes;
    // A range of 253 maps one to one, shifted by 1.
    finder.make8bit(image, types, 0, 253, Finder::kNoThreshold, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 101, 201, 255, 254}));
    // Below a threshold is 0.
    finder.make8bit(image, types, 0, 253, 100, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 1, 167, 255, 254}));
    // A threshold at the maximum leaves no range: what is not below it is 1.
    finder.make8bit(image, types, 0, 253, 253, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
    finder.make8bit(image, types, 253, 253, Finder::kNoThreshold, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 1, 1, 1, 255, 1}));
}

TEST(MaximumFinder, FateTableLetsAPixelJoinFromTheOppositeSideUnlessItJoinsTwoAreas)
{
    Finder finder;
    std::vector<int> table;
    finder.makeFateTable(table);
    ASSERT_EQ(table.size(), 256u);
    struct Case
    {
        int occupied;
        int fate;
    };
    const Case cases[] = {
        {0, 0},                                    // no area around: never
        {1 << 6, 1 << 2},                          // area on the left: joins in pass 2 (to the right)
        {1 << 0, 1 << 4},                          // above: pass 4
        {1 << 7, 1 << 3},                          // up-left: pass 3
        {(1 << 6) | (1 << 7) | (1 << 0), 0x1C},    // three on one side: passes 2, 3 and 4
        {(1 << 6) | (1 << 2), 0},                  // left and right apart: would join two areas
        {(1 << 0) | (1 << 4), 0},                  // above and below apart
        {(1 << 1) | (1 << 5), 0},                  // two diagonal corners
        {255, 255},                                // surrounded: any pass
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[static_cast<std::size_t>(c.occupied)], c.fate) << c.occupied;
}

TEST(MaximumFinder, RadiiCountTheLinesLeavingAPixel)
{
    // 255 areas and 0 lines on a 7 x 7 map: a cross of lines through (3, 3)
    // and a stub running left from the column along row 5 to (1, 5).
    std::vector<uint8_t> bytes(49, 255);
    for (int i = 0; i < 7; ++i) {
        bytes[3 * 7 + i] = 0;
        bytes[i * 7 + 3] = 0;
    }
    bytes[5 * 7 + 1] = 0;
    bytes[5 * 7 + 2] = 0;
    CKyImage image(7, 7, 8);
    Finder finder;
    finder.makeDirectionOffsets(image);
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 3, 3), 4) << "crossing";
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 3, 1), 2) << "inside a line";
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 5, 5), 0) << "inside an area";
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 1, 5), 1) << "end of the stub";
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 2, 5), 2) << "on the stub";
    EXPECT_EQ(finder.nRadii(7, 7, bytes, 0, 0), 1) << "corner of an area: the outside is line";
}

TEST(MaximumFinder, ExtraLinesGoAndClosedLinesStay)
{
    // Two areas split by the column x = 4; a stub grows from it into the
    // right area along row 2, and a lone pixel sits in the left area.
    constexpr int w = 10;
    constexpr int h = 6;
    std::vector<uint8_t> bytes(w * h, 255);
    for (int y = 0; y < h; ++y)
        bytes[y * w + 4] = 7;
    bytes[2 * w + 5] = 9;
    bytes[2 * w + 6] = 9;
    bytes[4 * w + 1] = 3;
    CKyImage image(w, h, 8);
    Finder finder;
    finder.makeDirectionOffsets(image);
    finder.cleanupExtraLines(w, h, bytes);
    finder.watershedPostProcess(bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(bytes[y * w + x], x == 4 ? 0 : 255) << x << ", " << y;
}

TEST(MaximumFinder, BlobsJoinedByADimmerBridgeAreSplitByOneLine)
{
    const Picture picture = MaximaPictures::Blobs(60, 30, {{15, 15, 5, 150}, {45, 15, 5, 140}}, 20, 255, 0, 0);
    Picture bridged = picture;
    for (int x = 15; x <= 45; ++x)
        for (int y = 14; y <= 16; ++y)
            Set(bridged, x, y, std::max<uint8_t>(bridged.values[static_cast<std::size_t>(y) * 60 + x], 90));
    const RunResult run = RunOn(bridged, 20);
    EXPECT_EQ(run.maxima.size(), 2u);
    EXPECT_EQ(CountAreas(run.output, 60, 30), 2);
    // The line crosses the bridge from the top edge to the bottom edge.
    for (int y = 0; y < 30; ++y) {
        const auto begin = run.output.begin() + y * 60;
        EXPECT_NE(std::find(begin + 20, begin + 41, 0), begin + 41) << "row " << y;
    }
}

TEST(MaximumFinder, MaximumThatFailsTheToleranceJoinsItsNeighbour)
{
    // A bump of 8 on the flank of a large peak: lowered to its saddle, it
    // grows into the peak's area instead of starting its own.
    Picture picture = MaximaPictures::Blobs(40, 40, {{20, 20, 8, 150}}, 10, 255, 0, 0);
    Set(picture, 30, 20, static_cast<uint8_t>(picture.values[20 * 40 + 29] + 8));
    const Analysis analysis = Analyse(picture, 20);
    EXPECT_EQ(analysis.maxima.size(), 1u);
    EXPECT_TRUE(analysis.types[20 * 40 + 30] & Finder::kLocalMaximum);
    EXPECT_FALSE(analysis.types[20 * 40 + 30] & Finder::kPeakArea);
    const RunResult run = RunOn(picture, 20);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), 0), 0);
}

TEST(MaximumFinder, SortedMaximaAreSignedAscendingWithinRange)
{
    const int64_t values[] = {-(int64_t(1) << 40), -1, 0, 1, int64_t(7) << 32, (int64_t(7) << 32) | 0xFFFFFFFF,
                              int64_t(8) << 32};
    for (const int64_t a : values)
        for (const int64_t b : values)
            EXPECT_EQ(Finder::LongCompare(&a, &b), a < b ? -1 : a > b ? 1 : 0) << a << " " << b;

    Finder finder;
    struct Case
    {
        int x, y, direction, within;
    };
    const Case cases[] = {{0, 0, 0, 0}, {0, 0, 2, 1}, {0, 0, 3, 1}, {0, 0, 4, 1}, {0, 0, 7, 0}, {4, 2, 1, 0},
                          {4, 2, 6, 1}, {4, 2, 3, 0}, {4, 0, 5, 1}, {2, 1, 8, 0}, {2, 1, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(finder.isWithin(5, 3, c.x, c.y, c.direction), c.within) << c.x << "," << c.y << " " << c.direction;
}

// The shortcuts of cleanupMaxima and watershedSegment against the plain
// level-by-level steps, on pictures with many maxima, saddles and plateaus,
// with and without a threshold (whose background hands points on to lower
// levels).
TEST(MaximumFinder, SegmentationEqualsThePlainLevelByLevelMethod)
{
    struct Case
    {
        std::string name;
        Picture picture;
    };
    std::vector<Case> cases;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        ParticlePicture::Settings settings;
        settings.width = 160 + 37 * seed;
        settings.height = 120 + 11 * seed;
        settings.discs = 25;
        settings.seed = seed;
        cases.push_back({"particles " + std::to_string(seed),
                         {settings.width, settings.height, ParticlePicture::Make(settings)}});
        cases.push_back({"noise " + std::to_string(seed), MaximaPictures::Noise(70, 50, 0, 255, seed)});
        cases.push_back({"narrow noise " + std::to_string(seed), MaximaPictures::Noise(64, 64, 100, 110, seed)});
        cases.push_back({"touching " + std::to_string(seed), MaximaPictures::TouchingBlobs(seed)});
        cases.push_back({"border " + std::to_string(seed), MaximaPictures::BorderBlobs(seed)});
    }
    cases.push_back({"plateaus", MaximaPictures::Plateaus()});
    cases.push_back({"one column", MaximaPictures::Noise(1, 40, 0, 255, 9)});
    cases.push_back({"one row", MaximaPictures::Noise(40, 1, 0, 255, 9)});

    for (const Case& c : cases) {
        CKyImage image;
        ToImage(c.picture, image);
        for (const double tolerance : {2.0, 5.0, 20.0, 50.0}) {
            for (const double threshold : {Finder::kNoThreshold, 60.0, 105.0}) {
                SCOPED_TRACE(c.name + ", tolerance " + std::to_string(tolerance) + ", threshold " +
                             std::to_string(threshold));
                std::vector<uint8_t> ours;
                CKyPoint3DArray maxima;
                Finder().findMaxima(image, tolerance, threshold, Finder::kOutputSegmentation, ours, maxima);
                EXPECT_EQ(maxima.GetCount(), 0) << "no maxima were asked for";
                const std::vector<uint8_t> plain = PlainWatershed::Segmentation(image, tolerance, threshold);
                ASSERT_EQ(ours.size(), plain.size());
                EXPECT_TRUE(ours == plain);
            }
        }
    }
}

} // namespace
