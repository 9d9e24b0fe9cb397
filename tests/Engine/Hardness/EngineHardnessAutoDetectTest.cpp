// Detection of Vickers and Knoop prints in rendered pictures: the diagonals
// measured between the returned points, the box, the choice of blob and the
// pictures it refuses.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Hardness/EngineHardnessAutoDetect.h"
#include "tests/Engine/Hardness/HardnessPrintPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace HardnessPrints;

// Distance in the picture plane; z is left out.
double Distance(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One print to render and measure. The angle matters only for Vickers, and degraded adds blur and
// noise before detection.
struct DetectCase
{
    const char* kind;
    double diagonal;
    double angle;
    int bpp;
    bool degraded;
};

// Builds names such as Vickers40pxAt35_8bit_Clean. The test framework needs them unique and free
// of punctuation, and fractions are cut off here, so two cases that differ only by a fraction of a
// pixel or degree would clash.
std::string CaseName(const DetectCase& c)
{
    std::string name = std::string(c.kind) + std::to_string(int(c.diagonal)) + "px";
    if (std::string(c.kind) == "Vickers")
        name += "At" + std::to_string(int(c.angle));
    return name + "_" + std::to_string(c.bpp) + "bit" + (c.degraded ? "_BlurredNoisy" : "_Clean");
}

// The test framework finds this by argument lookup, so it must stay in the namespace of
// DetectCase; otherwise failures would show the raw bytes of the struct.
void PrintTo(const DetectCase& c, std::ostream* out)
{
    *out << CaseName(c);
}

class DetectPrint : public testing::TestWithParam<DetectCase>
{};

TEST_P(DetectPrint, DiagonalsMatchThePrint)
{
    const DetectCase& c = GetParam();
    const bool vickers = std::string(c.kind) == "Vickers";
    const Scene scene = vickers ? Vickers(c.diagonal, c.angle) : Knoop(c.diagonal);
    std::vector<double> tones = Tones(scene);
    if (c.degraded) {
        // Blur comes first so that the noise stays sharp from pixel to pixel; in the other order
        // the blur would smooth most of it away.
        Blur(tones, scene.width, scene.height, 1.0);
        AddNoise(tones, 5.0, 59);
    }
    const auto picture = Picture(tones, scene.width, scene.height, c.bpp);
    CKyRect box;
    CKyPoint3DArray points;
    // Fatal, like the count below, because the points are then read by index. The last argument 0
    // asks for both diagonals; 1 gives only the first.
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 0), 1);
    ASSERT_EQ(points.GetCount(), 4);
    // The points come in pairs: 0 and 1 end one diagonal, 2 and 3 the other.
    const double first = Distance(points[0], points[1]);
    const double second = Distance(points[2], points[3]);
    if (vickers) {
        // On degraded pictures the margin grows with the print but never falls below 5 pixels: a
        // diagonal of 40 gets 5, since 3 percent is only 1.2, and one of 400 gets 12.
        const double tolerance = c.degraded ? std::max(5.0, 0.03 * c.diagonal) : 4.0;
        EXPECT_NEAR(first, scene.firstDiagonal, tolerance);
        EXPECT_NEAR(second, scene.secondDiagonal, tolerance);
    } else {
        // A Knoop print is judged by its long diagonal alone, with a wider margin when degraded:
        // 10 pixels up to a length of 250, then 4 percent, so 20 for 500.
        const double tolerance = c.degraded ? std::max(10.0, 0.04 * c.diagonal) : 4.0;
        EXPECT_NEAR(first, scene.firstDiagonal, tolerance);
    }
}

// For each of the four pairings of depth and degradation there are 4 x 3 Vickers prints and 4
// Knoop prints, 64 cases in all. Knoop takes no angle and gets 0.
std::vector<DetectCase> PrintCases()
{
    std::vector<DetectCase> cases;
    for (int bpp : {8, 24})
        for (bool degraded : {false, true}) {
            for (double diagonal : {40.0, 100.0, 250.0, 400.0})
                for (double angle : {35.0, 45.0, 55.0})
                    cases.push_back({"Vickers", diagonal, angle, bpp, degraded});
            for (double diagonal : {100.0, 180.0, 300.0, 500.0})
                cases.push_back({"Knoop", diagonal, 0.0, bpp, degraded});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Prints, DetectPrint, testing::ValuesIn(PrintCases()),
                         [](const testing::TestParamInfo<DetectCase>& info) { return CaseName(info.param); });

// A light picture with dark pixels where `dark` says, rows from the top.
template <class Dark>
std::unique_ptr<CKyImage> Blobs(int width, int height, int bpp, Dark dark)
{
    // The width is widened before multiplying so that the product is formed in size_t. Tones are
    // stored row by row, pixel (x, y) at y * width + x.
    std::vector<double> tones(std::size_t(width) * height, kGroundTone);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dark(x, y))
                tones[std::size_t(y) * width + x] = kPrintTone;
    return Picture(tones, width, height, bpp);
}

// The picture pixel (x, y from the top) nearest to a corner of the print.
CKyPoint3D CornerPixel(const Corner& corner)
{
    // Corners are given on the grid of pixel edges, where pixel n spans n to n + 1 and has its
    // centre at n + 0.5. A corner at 10.5 therefore belongs to pixel 10.
    return CKyPoint3D(corner[0] - 0.5, corner[1] - 0.5, 0.0);
}

TEST(EngineHardnessAutoDetectTest, UprightVickersPrintGivesOppositeCornersThenTheOtherTwo)
{
    const Scene scene = Vickers(120, 45);
    const auto picture = Picture(Tones(scene), scene.width, scene.height, 8);
    CKyRect box;
    CKyPoint3DArray points;
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 0), 1);
    ASSERT_EQ(points.GetCount(), 4);
    // Corners 0 and 2 lie right and left, 1 and 3 below and above.
    const std::vector<Corner>& c = scene.print.corners;
    // The box names the outermost pixels themselves, so right and bottom lie one below the edge
    // coordinate: a shape from edge 20 to edge 30 covers pixels 20 to 29.
    EXPECT_NEAR(box.left, c[2][0], 1.5);
    EXPECT_NEAR(box.right, c[0][0] - 1, 1.5);
    EXPECT_NEAR(box.top, c[3][1], 1.5);
    EXPECT_NEAR(box.bottom, c[1][1] - 1, 1.5);
    // Turns a measured point into the number of the closest true corner, and fails if even that
    // one is 2 pixels or more away. The checks below can then reason about corner numbers.
    auto nearestCorner = [&](const CKyPoint3D& point) {
        int nearest = 0;
        for (int k = 1; k < 4; ++k)
            if (Distance(point, CornerPixel(c[k])) < Distance(point, CornerPixel(c[nearest])))
                nearest = k;
        EXPECT_LT(Distance(point, CornerPixel(c[nearest])), 2.0);
        return nearest;
    };
    const int first = nearestCorner(points[0]);
    // Corners are numbered around the print, so the opposite one is two further, modulo 4. Either
    // end of either diagonal may come first.
    EXPECT_EQ(nearestCorner(points[1]), (first + 2) % 4);
    const int third = nearestCorner(points[2]);
    // The second pair must use the other diagonal: if the first point was corner 0 or 2, this one
    // must be 1 or 3.
    EXPECT_EQ(third % 2, 1 - first % 2);
    EXPECT_EQ(nearestCorner(points[3]), (third + 2) % 4);
    for (const CKyPoint3D& point : points)
        EXPECT_EQ(point.z, 0.0);

    CKyPoint3DArray firstOnly;
    // A fresh picture is needed because Detect alters the one it is given, turning it into two
    // levels and flipping it.
    const auto again = Picture(Tones(scene), scene.width, scene.height, 8);
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(again.get(), box, firstOnly, 1), 1);
    ASSERT_EQ(firstOnly.GetCount(), 2);
    EXPECT_EQ(firstOnly[0], points[0]);
    EXPECT_EQ(firstOnly[1], points[1]);
}

TEST(EngineHardnessAutoDetectTest, KnoopPrintGivesItsLongDiagonalFirst)
{
    const Scene scene = Knoop(300);
    const auto picture = Picture(Tones(scene), scene.width, scene.height, 24);
    CKyRect box;
    CKyPoint3DArray points;
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 0), 1);
    ASSERT_EQ(points.GetCount(), 4);
    const CKyPoint3D bottomTip = CornerPixel(scene.print.corners[0]);
    const CKyPoint3D topTip = CornerPixel(scene.print.corners[2]);
    // The two tips may be returned in either order, so they are sorted by y first; the smaller y
    // is the upper one.
    const CKyPoint3D& upper = points[0].y < points[1].y ? points[0] : points[1];
    const CKyPoint3D& lower = points[0].y < points[1].y ? points[1] : points[0];
    EXPECT_LT(Distance(upper, topTip), 3.0);
    EXPECT_LT(Distance(lower, bottomTip), 3.0);
}

TEST(EngineHardnessAutoDetectTest, BlobsAtTheBorderOrBelowTwelvePixelsAreNeverChosen)
{
    // Odd starting values, so that any write to the box by a refused detection is noticed.
    const CKyRect before(1.0, 2.0, 3.0, 4.0);
    // The first shape is a 4 x 3 block without its last pixel, hence 11, one short of the minimum.
    // The other two are large enough but touch the edge of the 40 x 40 picture. Their lambdas
    // capture nothing, which lets them convert to plain function pointers.
    const struct
    {
        const char* name;
        bool (*dark)(int x, int y);
    } cases[] = {
        {"eleven pixels", [](int x, int y) { return x >= 20 && x < 24 && y >= 20 && y < 23 && !(x == 23 && y == 22); }},
        {"at the left border", [](int x, int y) { return x < 15 && y >= 10 && y < 30; }},
        {"at the bottom border", [](int x, int y) { return x >= 10 && x < 30 && y >= 25; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = Blobs(40, 40, 8, c.dark);
        CKyRect box = before;
        CKyPoint3DArray points;
        EXPECT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 0), 0);
        EXPECT_EQ(box, before);
        EXPECT_EQ(points.GetCount(), 0);
    }

    // Twelve pixels are enough; a larger blob at the border does not win.
    const auto twelve = Blobs(40, 40, 8, [](int x, int y) {
        return (x >= 20 && x < 24 && y >= 20 && y < 23) || (x < 15 && y >= 5 && y < 35);
    });
    CKyRect box = before;
    CKyPoint3DArray points;
    // The border shape has 15 x 30 = 450 pixels, yet it is discarded for touching x = 0 before
    // size decides, and the block of 12 is taken.
    EXPECT_EQ(CEngineHardnessAutoDetect::Detect(twelve.get(), box, points, 0), 1);
    EXPECT_EQ(box, CKyRect(20, 20, 23, 22));
}

TEST(EngineHardnessAutoDetectTest, OfTwoEqualBlobsTheFirstInRasterOrderWins)
{
    // The lower blob starts further left, the upper one comes first in rows.
    const auto picture = Blobs(80, 80, 24, [](int x, int y) {
        // Both squares have exactly 100 pixels, so size cannot decide. A search that scanned by
        // columns, or let a later equal blob replace the earlier one, would return the lower
        // square.
        return (x >= 40 && x < 50 && y >= 10 && y < 20) || (x >= 10 && x < 20 && y >= 50 && y < 60);
    });
    CKyRect box;
    CKyPoint3DArray points;
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 1), 1);
    EXPECT_EQ(box, CKyRect(40, 10, 49, 19));
}

TEST(EngineHardnessAutoDetectTest, LeavesThePictureTwoLevelAndUpsideDownInMemory)
{
    // The shape lies off the middle in height, on rows 5 to 11 of 40, so that a flip can be told
    // from no flip.
    const auto picture = Blobs(60, 40, 8, [](int x, int y) { return x >= 20 && x < 30 && y >= 5 && y < 12; });
    CKyRect box;
    CKyPoint3DArray points;
    ASSERT_EQ(CEngineHardnessAutoDetect::Detect(picture.get(), box, points, 0), 1);
    // The box counts rows from the top of the picture as it was passed in, despite the flip in
    // memory.
    EXPECT_EQ(box, CKyRect(20, 5, 29, 11));
    // The caller's picture is left with one bit per pixel, in which index 0 is the dark print and
    // 1 the light ground.
    EXPECT_EQ(picture->GetBpp(), 1);
    // Stored row 8 was picture row 31 from the top, and is picture row 8 now.
    EXPECT_EQ(picture->GetPixelIndex(25, 8), 0);
    EXPECT_EQ(picture->GetPixelIndex(25, 31), 1);
    // Same row as the print but left of its columns 20 to 29, so it is ground.
    EXPECT_EQ(picture->GetPixelIndex(5, 8), 1);
}

TEST(EngineHardnessAutoDetectTest, PicturesWithoutAPrintOrOfOtherFormsGiveNothing)
{
    const CKyRect before(1.0, 2.0, 3.0, 4.0);
    // Runs one refused detection and checks that it returns 0 and leaves both outputs as they
    // were.
    auto expectNothing = [&](CKyImage* picture) {
        CKyRect box = before;
        CKyPoint3DArray points;
        EXPECT_EQ(CEngineHardnessAutoDetect::Detect(picture, box, points, 0), 0);
        EXPECT_EQ(box, before);
        EXPECT_EQ(points.GetCount(), 0);
    };
    {
        SCOPED_TRACE("null and empty");
        expectNothing(nullptr);
        CKyImage empty;
        expectNothing(&empty);
    }
    {
        SCOPED_TRACE("one pixel");
        const auto one = Blobs(1, 1, 8, [](int, int) { return true; });
        expectNothing(one.get());
    }
    for (int bpp : {8, 24}) {
        SCOPED_TRACE("flat");
        // With a single tone there is nothing to separate into print and ground.
        const auto flat = Blobs(50, 30, bpp, [](int, int) { return false; });
        expectNothing(flat.get());
    }
    // Forms that are no camera picture stay as they were.
    const Scene scene = Vickers(40, 45);
    const auto grey = Picture(Tones(scene), scene.width, scene.height, 8);
    for (int bpp : {1, 4}) {
        SCOPED_TRACE("bits " + std::to_string(bpp));
        // A copy is reduced, because the grey picture is needed again for the other depth and for
        // the palette case.
        CKyImage reduced(*grey);
        ASSERT_TRUE(reduced.DecreaseBpp(uint32_t(bpp), 0));
        // Kept as the reference for the byte comparison after the call.
        CKyImage copy(reduced);
        expectNothing(&reduced);
        EXPECT_EQ(reduced.GetBpp(), bpp);
        // Compares whole stored rows including their padding, so even a flip or a rewritten row
        // would show.
        EXPECT_EQ(std::memcmp(reduced.GetBits(0), copy.GetBits(0), std::size_t(copy.GetEffWidth()) * copy.GetHeight()), 0);
    }
    {
        SCOPED_TRACE("colour palette");
        CKyImage palette(*grey);
        // One red entry is enough to make the palette no longer grey. The pixels still describe a
        // detectable print, so the refusal can only come from the palette.
        palette.SetPaletteColor(0, 255, 0, 0);
        ASSERT_FALSE(palette.IsGrayScale());
        expectNothing(&palette);
        // An accepted picture would have ended with one bit per pixel.
        EXPECT_EQ(palette.GetBpp(), 8);
    }
}

} // namespace
