// The tile combination against a known picture: tiles cut from a textured
// source at known places, given exact or wrong nominal positions, must come
// back together as the source, the wrong positions corrected to the truth and
// in agreement with OpenCV's phase correlation of the overlaps. Beside that,
// the combination's own rules: the overlap's shrink, the acceptance score and
// the largest correction, odd sizes, no tiles, a second run and 8-bit tiles.

#include "Engine/Composition/TileCombination.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"
#include "tests/Engine/Composition/TilingTestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace TilingTest;

namespace {

using Rect = TileCombination::Rect;

bool SameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<CKyPoint3D> Shifted(std::vector<CKyPoint3D> positions, size_t index, double dx, double dy)
{
    positions[index].x += dx;
    positions[index].y += dy;
    return positions;
}

// The grey levels of a part of a picture as floats, rows from the top.
cv::Mat GreyPart(CKyImage& picture, const cv::Rect& part)
{
    cv::Mat grey;
    cv::cvtColor(TopDown(picture)(part), grey, cv::COLOR_BGR2GRAY);
    cv::Mat values;
    grey.convertTo(values, CV_32F);
    return values;
}

// How the content of tile b is shifted against tile a over the overlap of
// their rectangles at the given positions, by phase correlation.
cv::Point2d PhaseShift(CKyImage& a, const CKyPoint3D& at, CKyImage& b, const CKyPoint3D& bt)
{
    const Rect ra = TileCombination::TruncatedRect(a, at);
    const Rect rb = TileCombination::TruncatedRect(b, bt);
    const cv::Rect overlap = cv::Rect(ra.left, ra.top, ra.Width(), ra.Height()) &
                             cv::Rect(rb.left, rb.top, rb.Width(), rb.Height());
    const cv::Mat partA = GreyPart(a, overlap - cv::Point(ra.left, ra.top));
    const cv::Mat partB = GreyPart(b, overlap - cv::Point(rb.left, rb.top));
    cv::Mat window;
    cv::createHanningWindow(window, partA.size(), CV_32F);
    return cv::phaseCorrelate(partA, partB, window);
}

// Each tile's true area of the picture is the source's, the picture's corner
// lying at (minX, minY) of the source.
::testing::AssertionResult EveryTileInPlace(CKyImage& output, const Tiles& tiles, CKyImage& source, int minX, int minY)
{
    for (size_t i = 0; i < tiles.images.size(); ++i) {
        const int width = int(tiles.images[i]->GetWidth());
        const int height = int(tiles.images[i]->GetHeight());
        const int left = int(tiles.truth[i].x) - width / 2;
        const int top = int(tiles.truth[i].y) - height / 2;
        if (::testing::AssertionResult same =
                SameRegion(output, left - minX, top - minY, source, left, top, width, height);
            !same)
            return same << " (tile " << i << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(TileCombination, ExactNominalPositionsGiveTheSourceAndMoveNoTile)
{
    const auto source = TexturedPicture(544, 300, 11);
    Tiles tiles;
    // Overlaps of 8 % and 20 % across, 12.5 % down.
    for (const int top : {0, 140})
        for (const int left : {0, 184, 344})
            tiles.Add(*source, left, top, 200, 160);
    std::vector<CKyPoint3D> positions = tiles.truth;
    CKyImage output(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, output), TileCombination::kCombined);
    EXPECT_EQ(output.GetBpp(), 24u);
    EXPECT_EQ(output.GetType(), TileCombination::kOutputType);
    EXPECT_TRUE(CompositionTest::SamePixels(output, *source));
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].x, tiles.truth[i].x) << i;
        EXPECT_EQ(positions[i].y, tiles.truth[i].y) << i;
    }
}

TEST(TileCombination, TwoTilesOffComeBackToTheirTrueOffsetAsPhaseCorrelationFindsIt)
{
    // The older tile lies diagonally beside the newer one, in the quarter its
    // error points to, so that the nominal overlap lies inside the true one.
    struct Case
    {
        int dx;
        int dy;
    };
    const Case cases[] = {{12, 12}, {-12, -12}, {12, -12}, {-12, 12}, {7, -3}, {0, 12}, {-12, 0}, {1, 1}};
    const int width = 640;
    const int height = 480;
    const int stepX = width - width / 5;   // 20 % overlaps
    const int stepY = height - height / 5;
    const auto source = TexturedPicture(2 * width, 2 * height, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        const int leftA = c.dx >= 0 ? 0 : stepX;
        const int topA = c.dy >= 0 ? 0 : stepY;
        Tiles tiles;
        tiles.Add(*source, leftA, topA, width, height);
        tiles.Add(*source, c.dx >= 0 ? stepX : 0, c.dy >= 0 ? stepY : 0, width, height);
        const std::vector<CKyPoint3D> nominal = Shifted(tiles.truth, 1, c.dx, c.dy);
        std::vector<CKyPoint3D> positions = nominal;
        CKyImage output(0);
        ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, output), TileCombination::kCombined);

        const double offsetX = positions[1].x - positions[0].x;
        const double offsetY = positions[1].y - positions[0].y;
        EXPECT_NEAR(offsetX, tiles.truth[1].x - tiles.truth[0].x, 1.0);
        EXPECT_NEAR(offsetY, tiles.truth[1].y - tiles.truth[0].y, 1.0);
        // Phase correlation over the nominal overlap sees the error itself.
        const cv::Point2d phase = PhaseShift(*tiles.images[0], nominal[0], *tiles.images[1], nominal[1]);
        EXPECT_NEAR(positions[1].x - nominal[1].x, -phase.x, 1.0) << phase;
        EXPECT_NEAR(positions[1].y - nominal[1].y, -phase.y, 1.0) << phase;
        // The picture's corner is the nominal one.
        const int minX = int(std::min(nominal[0].x, nominal[1].x)) - width / 2;
        const int minY = int(std::min(nominal[0].y, nominal[1].y)) - height / 2;
        EXPECT_TRUE(EveryTileInPlace(output, tiles, *source, minX, minY));
    }
}

TEST(TileCombination, AThreeByThreeGridWithItsOldestTileOffIsPutTogetherAgain)
{
    const int width = 240;
    const int height = 180;
    // Overlaps of 8 % to 20 %.
    const int lefts[] = {0, 221, 413};
    const int tops[] = {0, 160, 304};
    const auto source = TexturedPicture(413 + width, 304 + height, 23);
    Tiles tiles;
    for (const int top : tops)
        for (const int left : lefts)
            tiles.Add(*source, left, top, width, height);
    // The oldest tile (the last, at the bottom right) reported 9 to the right and 6 down.
    std::vector<CKyPoint3D> positions = Shifted(tiles.truth, 8, 9, 6);
    CKyImage output(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, output), TileCombination::kCombined);
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(positions[i].x - positions[0].x, tiles.truth[i].x - tiles.truth[0].x, 1.0) << i;
        EXPECT_NEAR(positions[i].y - positions[0].y, tiles.truth[i].y - tiles.truth[0].y, 1.0) << i;
    }
    // The picture still spans the reported corner; the source fills it from the top left.
    EXPECT_EQ(output.GetWidth(), source->GetWidth() + 9);
    EXPECT_EQ(output.GetHeight(), source->GetHeight() + 6);
    EXPECT_TRUE(SameRegion(output, 0, 0, *source, 0, 0, int(source->GetWidth()), int(source->GetHeight())));
}

TEST(TileCombination, TheOverlapIsShrunkByFivePixelsOnlyWhenLargerThanTenEachWay)
{
    CKyImage tile(640, 480, 24, 0);
    const Rect t = TileCombination::TruncatedRect(tile, CKyPoint3D(0, 0, 0));
    const Rect o = TileCombination::TruncatedRect(tile, CKyPoint3D(600, 0, 0));
    EXPECT_TRUE(SameRect(t, {-320, -240, 320, 240}));
    // 40 x 480 becomes 30 x 470.
    EXPECT_TRUE(SameRect(TileCombination::TemplateRect(t, o), {605, 5, 635, 475}));
    struct Case
    {
        Rect other;
        Rect expected;
    };
    const Case cases[] = {
        {{310, -240, 950, 240}, {630, 0, 640, 480}},   // 10 wide: whole
        {{309, 229, 949, 709}, {634, 474, 635, 475}},  // 11 x 11: shrunk to 1 x 1
        {{300, 230, 940, 710}, {620, 470, 640, 480}},  // 10 high: whole
        {{320, -240, 960, 240}, {}},                   // touching: none
        {{400, 300, 1040, 780}, {}},                   // apart: none
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameRect(TileCombination::TemplateRect(t, c.other), c.expected)) << c.other.left;
    // Truncation toward zero on both sides of the origin.
    CKyImage odd(641, 481, 24, 0);
    EXPECT_TRUE(SameRect(TileCombination::TruncatedRect(odd, CKyPoint3D(0.5, -0.5, 0)), {-319, -240, 320, 239}));
}

TEST(TileCombination, AMatchMustScoreAboveSevenTenthsAndTheBestAndMoveLessThanThirty)
{
    struct Score
    {
        double score;
        double best;
        bool accepted;
    };
    const Score scores[] = {{0.7, 0.0, false}, {0.7000001, 0.0, true}, {0.9, 0.95, false},
                            {0.95, 0.95, false}, {0.96, 0.95, true}, {1.0, 0.0, true}};
    for (const Score& s : scores)
        EXPECT_EQ(TileCombination::IsAccepted(s.score, s.best), s.accepted) << s.score << " over " << s.best;
    struct Move
    {
        double dx;
        double dy;
        bool within;
    };
    const Move moves[] = {{29.9, 0, true}, {30, 0, false}, {-30, 0, false}, {0, -29.99, true}, {0, 30, false}};
    for (const Move& m : moves)
        EXPECT_EQ(TileCombination::IsWithinCorrection(m.dx, m.dy), m.within) << m.dx << ", " << m.dy;

    // A tile reported 29.9 beyond its neighbour is brought back; 30 is too far.
    const auto source = TexturedPicture(540, 240, 7);
    for (const double error : {29.9, 30.0}) {
        SCOPED_TRACE(error);
        Tiles tiles;
        tiles.Add(*source, 0, 0, 300, 240);
        tiles.Add(*source, 240, 0, 300, 240);
        std::vector<CKyPoint3D> positions = Shifted(tiles.truth, 1, error, 0);
        CKyImage output(0);
        ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, output), TileCombination::kCombined);
        EXPECT_EQ(positions[0].x, tiles.truth[0].x);
        EXPECT_DOUBLE_EQ(positions[1].x, error < 30 ? tiles.truth[1].x : tiles.truth[1].x + error);
        EXPECT_EQ(positions[1].y, tiles.truth[1].y);
    }
}

TEST(TileCombination, OneTileGivesItselfWithAnEvenWidthAndHeight)
{
    const auto source = TexturedPicture(641, 481, 3);
    std::vector<CKyPoint3D> positions = {CKyPoint3D(1000.25, -50, 0)};
    CKyImage output(0);
    std::vector<CKyImage*> tiles = {source.get()};
    ASSERT_EQ(TileCombination::Combine(tiles, positions, output), TileCombination::kCombined);
    ASSERT_EQ(output.GetWidth(), 640u);
    ASSERT_EQ(output.GetHeight(), 480u);
    EXPECT_TRUE(SameRegion(output, 0, 0, *source, 0, 0, 640, 480));
    EXPECT_EQ(positions[0].x, 1000.25);
}

TEST(TileCombination, WithoutTilesTheOutputStaysAsItWas)
{
    CKyImage output(8, 8, 24, 0);
    output.Clear(77);
    std::vector<CKyPoint3D> positions;
    EXPECT_EQ(TileCombination::Combine({}, positions, output), TileCombination::kNoTiles);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output.GetBits(0)[0], 77);
    std::vector<CKyPoint3D> one(1);
    EXPECT_THROW(TileCombination::Combine({}, one, output), std::invalid_argument);
}

TEST(TileCombination, CombiningAgainFromTheRefinedPositionsGivesTheSamePicture)
{
    const auto source = TexturedPicture(520, 400, 17);
    Tiles tiles;
    tiles.Add(*source, 0, 0, 300, 240);
    tiles.Add(*source, 220, 160, 300, 240);
    std::vector<CKyPoint3D> positions = Shifted(tiles.truth, 1, 11, 8);
    CKyImage first(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, first), TileCombination::kCombined);
    const std::vector<CKyPoint3D> refined = positions;
    EXPECT_NE(refined[1].x, tiles.truth[1].x + 11);
    CKyImage second(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, second), TileCombination::kCombined);
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].x, refined[i].x) << i;
        EXPECT_EQ(positions[i].y, refined[i].y) << i;
    }
    EXPECT_TRUE(EveryTileInPlace(second, tiles, *source, 0, 0));
    // The refined positions span the true corners: the picture is the same from now on.
    CKyImage third(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, third), TileCombination::kCombined);
    EXPECT_TRUE(CompositionTest::SamePixels(third, second));
    EXPECT_EQ(second.GetWidth(), 520u);
    EXPECT_EQ(first.GetWidth(), 531u) << "the first picture spans the reported corner";
}

TEST(TileCombination, TilesOfOtherSizesKeepTheCentreTheirPlacementUsed)
{
    // A small tile over the corner of a large one, reported 8 and 6 too far.
    const auto source = TexturedPicture(480, 360, 29);
    Tiles tiles;
    tiles.Add(*source, 0, 0, 400, 300);
    tiles.Add(*source, 300, 220, 180, 140);
    std::vector<CKyPoint3D> positions = Shifted(tiles.truth, 1, 8, 6);
    CKyImage output(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, output), TileCombination::kCombined);
    EXPECT_EQ(positions[1].x, tiles.truth[1].x);
    EXPECT_EQ(positions[1].y, tiles.truth[1].y);
    EXPECT_TRUE(EveryTileInPlace(output, tiles, *source, 0, 0));
    // And a second combination keeps it there.
    CKyImage again(0);
    ASSERT_EQ(TileCombination::Combine(tiles.Pointers(), positions, again), TileCombination::kCombined);
    EXPECT_EQ(positions[1].x, tiles.truth[1].x);
    EXPECT_EQ(positions[1].y, tiles.truth[1].y);
    EXPECT_TRUE(EveryTileInPlace(again, tiles, *source, 0, 0));
}

TEST(TileCombination, AnEightBitTileThatOverlapsAnotherIsStoredWith24Bits)
{
    const auto colour = TexturedPicture(500, 240, 31);
    auto grey = std::make_unique<CKyImage>(*colour, 1, 0, 0);
    ASSERT_TRUE(grey->GrayScale());
    ASSERT_EQ(grey->GetBpp(), 8u);
    Tiles tiles;
    tiles.Add(*grey, 0, 0, 300, 240);
    tiles.Add(*grey, 200, 0, 300, 240);
    ASSERT_EQ(tiles.images[0]->GetBpp(), 8u);
    auto alone = Cut(*grey, 0, 0, 40, 40);
    std::vector<CKyImage*> pointers = tiles.Pointers();
    pointers.push_back(alone.get());
    std::vector<CKyPoint3D> positions = tiles.truth;
    positions.push_back(CKyPoint3D(5000, 5000, 0));
    CKyImage output(0);
    ASSERT_EQ(TileCombination::Combine(pointers, positions, output), TileCombination::kCombined);
    EXPECT_EQ(tiles.images[0]->GetBpp(), 24u);
    EXPECT_EQ(tiles.images[1]->GetBpp(), 24u);
    EXPECT_EQ(alone->GetBpp(), 8u) << "a tile that overlaps none is not looked up in";
    EXPECT_EQ(output.GetBpp(), 24u);
    CKyImage greyAsColour(*grey, 1, 0, 0);
    ASSERT_TRUE(greyAsColour.IncreaseBpp(24));
    EXPECT_TRUE(SameRegion(output, 0, 0, greyAsColour, 0, 0, 500, 240));
    EXPECT_EQ(positions[1].x, tiles.truth[1].x);
}
