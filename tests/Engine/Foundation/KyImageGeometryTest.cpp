// Free rotation, resampling, expansion and the other geometric members, and
// the pixel access beyond the stored pixels they build on: known results on
// small pictures, with the alpha plane and the selection carried along.

#include "Engine/Foundation/KyImage.h"
#include "Platform/Imaging/Image.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace KyImageTest;
using namespace KyImaging;

namespace {

// A picture with an alpha ramp and a selected rectangle.
void FillWithPlanes(CKyImage& image, uint32_t width, uint32_t height, uint32_t bpp, bool gray = false)
{
    FillPattern(image, width, height, bpp, gray);
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on with
    // whatever has been filled so far.
    ASSERT_EQ(image.AlphaCreate(), 1);
    // The steps differ by direction, 37 per column and 11 per row, so a transposed or mirrored
    // plane doesn't compare equal. Values wrap at 256: (10, 6) gives 436 & 255 = 180.
    for (int32_t y = 0; y < int32_t(height); ++y)
        for (int32_t x = 0; x < int32_t(width); ++x)
            image.AlphaSet(x, y, uint8_t((x * 37 + y * 11) & 255));
    // The rectangle is left, top, right, bottom in stored rows, with right and top excluded. For
    // 11 x 7 it selects columns 1 to 4 and rows 1 to 5, left of the centre, so a turn in the wrong
    // direction puts it on the wrong side.
    ASSERT_EQ(image.SelectionAddRect(RECT{1, int32_t(height) - 1, int32_t(width) / 2, 1}), 1);
}

// Compares the pixels, the alpha plane and the selection of two pictures. The sizes are checked
// first and fatally, since planes of different shapes have no matching pixels to compare.
void ExpectSamePlanes(CKyImage& a, CKyImage& b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_EQ(Take(a).alpha, Take(b).alpha);
    EXPECT_EQ(Take(a).selection, Take(b).selection);
}

// One call of Rotate2 whose angle is a multiple of 90 degrees, positive meaning clockwise on the
// screen, with the kind of picture it is applied to.
struct QuarterTurn
{
    float angle;
    int32_t method;
    // With 1 the turned picture must also keep its depth; with 0 only the colours and planes are
    // compared.
    int optimize;
    uint32_t bpp;
    bool gray;
};

void PrintTo(const QuarterTurn& c, std::ostream* os)
{
    *os << c.angle << " method " << c.method << " optimize " << c.optimize << " bpp " << c.bpp;
}

class KyImageQuarterTurns : public testing::TestWithParam<QuarterTurn>
{
};

TEST_P(KyImageQuarterTurns, EqualTheQuarterTurnMembers)
{
    const QuarterTurn& c = GetParam();
    CKyImage image;
    FillWithPlanes(image, 11, 7, c.bpp, c.gray);
    // The copy carries alpha and selection along, so the dedicated turn members give a complete
    // reference. For a multiple of 360 degrees it is left as it is.
    CKyImage expected(image);
    // The % operator keeps the sign of its left operand, hence the added 4. An angle of -90 gives
    // -1, then 3, a left turn; 450 gives 5, then 1, a right turn.
    const int quarter = ((int(std::lround(c.angle / 90)) % 4) + 4) % 4;
    if (quarter == 1) {
        ASSERT_EQ(expected.RotateRight(), 1);
    } else if (quarter == 2) {
        ASSERT_EQ(expected.Rotate180(), 1);
    } else if (quarter == 3) {
        ASSERT_EQ(expected.RotateLeft(), 1);
    }
    CKyImage turned;
    // At a quarter turn each new pixel falls on the centre of an old one, so an interpolating
    // kernel has nothing to blend and the result must be exact, not merely close.
    ASSERT_EQ(image.Rotate2(c.angle, &turned, c.method, OM_BACKGROUND, nullptr, c.optimize), 1);
    ExpectSamePlanes(turned, expected);
    if (c.optimize) {
        EXPECT_EQ(turned.GetBpp(), c.bpp);
    }
}

// IM_BSPLINE appears only with optimize 1: its kernel gives weight to the neighbours even at a
// pixel's centre, so plain interpolation with it would blur. The interpolating kernels are tried
// with optimize 0 too.
const QuarterTurn kQuarterTurns[] = {
    {90, IM_BILINEAR, 1, 24, false},       {180, IM_BILINEAR, 1, 24, false},   {270, IM_BILINEAR, 1, 24, false},
    {-90, IM_BICUBIC, 1, 8, true},         {450, IM_BILINEAR, 1, 4, false},    {90, IM_BSPLINE, 1, 1, false},
    {0, IM_BILINEAR, 1, 8, false},         {90, IM_NEAREST_NEIGHBOUR, 0, 24, false},
    {90, IM_BILINEAR, 0, 24, false},       {270, IM_BICUBIC, 0, 8, true},      {180, IM_LANCZOS, 0, 24, false},
    {90, IM_NEAREST_NEIGHBOUR, 0, 4, false}, {-90, IM_CATROM, 0, 24, false},   {90, IM_HERMITE, 0, 8, true},
};

INSTANTIATE_TEST_SUITE_P(Angles, KyImageQuarterTurns, testing::ValuesIn(kQuarterTurns));

TEST(KyImageRotate2, TurnsClockwiseOnTheScreenAroundTheCentre)
{
    // A dark block right of the centre, as seen (rows from the top).
    CKyImage image(61, 41, 24, 0);
    image.Clear(255);
    auto seen = [](CKyImage& img, int32_t x, int32_t py) { return img.GetPixelColor(x, int32_t(img.GetHeight()) - 1 - py, 0); };
    // The centre of the 61 x 41 picture is (30, 20) and the block's is (50, 20), 20 pixels to the
    // right. Being 3 x 3, it leaves room for the rounding of nearest-neighbour sampling.
    for (int32_t py = 19; py <= 21; ++py)
        for (int32_t x = 49; x <= 51; ++x)
            image.SetPixelColor(x, int32_t(image.GetHeight()) - 1 - py, Rgb(0, 0, 0));
    CKyImage turned;
    ASSERT_EQ(image.Rotate2(30, &turned, IM_NEAREST_NEIGHBOUR), 1);
    // The bounding box of the turned picture.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // 61 x 0.866 + 41 x 0.5 = 73.33, so the width is 74; the height is 30.5 + 35.507 = 66.007,
    // rounded up to 67.
    EXPECT_EQ(turned.GetWidth(), uint32_t(std::ceil(61 * c + 41 * s)));
    EXPECT_EQ(turned.GetHeight(), uint32_t(std::ceil(61 * s + 41 * c)));
    // 20 pixels right of the centre turn to 20 (cos 30, sin 30) from the new
    // centre: right and down on the screen.
    const double cx = (turned.GetWidth() - 1) / 2.0, cy = (turned.GetHeight() - 1) / 2.0;
    // With a 74 x 67 result the centre is (36.5, 33) and the block's centre lands at (54, 43). A
    // counterclockwise turn would put it at row 23 instead.
    const int32_t x = int32_t(std::lround(cx + 20 * c)), py = int32_t(std::lround(cy + 20 * s));
    EXPECT_EQ(seen(turned, x, py).rgbRed, 0);
    // The point opposite, (19, 23), must still be white, so the dark pixel above can't come from a
    // picture that has gone dark as a whole.
    EXPECT_EQ(seen(turned, int32_t(std::lround(cx - 20 * c)), int32_t(std::lround(cy - 20 * s))).rgbRed, 255);
    // The corners lie outside the picture: the background colour.
    EXPECT_TRUE(SameColor(seen(turned, 0, 0), Rgb(255, 255, 255)));
}

// An overflow method with what it must leave in the corner of a picture turned by 45 degrees,
// where no source pixel lies.
struct Border
{
    int32_t overflow;
    bool hasAlpha;
    RGBQUAD corner;
    // Compared only when the result has an alpha plane; in the rows for OM_BACKGROUND and OM_WRAP
    // without alpha it is not read.
    uint8_t cornerAlpha;
};

class KyImageRotate2Borders : public testing::TestWithParam<Border>
{
};

TEST_P(KyImageRotate2Borders, CornersFollowTheOverflowMethod)
{
    const Border& c = GetParam();
    CKyImage image(20, 12, 24, 0);
    // With a single colour, blending inside the picture changes nothing, so the centre can be
    // compared exactly.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
            image.SetPixelColor(x, y, Rgb(10, 120, 200));
    // This is the colour that OM_BACKGROUND and OM_TRANSPARENT are expected to show outside the
    // picture.
    image.SetTransColor(Rgb(1, 2, 3));
    if (c.hasAlpha) {
        ASSERT_EQ(image.AlphaCreate(), 1);
        // With one argument AlphaSet fills the whole plane, so 200 is expected wherever the alpha
        // comes from the picture.
        image.AlphaSet(200);
    }
    // The fourth value is the alpha, 77. The replacement is passed in every case, but only
    // OM_COLOR may use it.
    RGBQUAD replacement = Rgb(250, 5, 60, 77);
    CKyImage turned;
    ASSERT_EQ(image.Rotate2(45, &turned, IM_BILINEAR, c.overflow, &replacement), 1);
    EXPECT_TRUE(SameColor(turned.GetPixelColor(0, 0, 0), c.corner));
    const int32_t cx = int32_t(turned.GetWidth()) / 2, cy = int32_t(turned.GetHeight()) / 2;
    EXPECT_TRUE(SameColor(turned.GetPixelColor(cx, cy, 0), Rgb(10, 120, 200)));
    // OM_TRANSPARENT needs an alpha plane to express its result, so it must add one even if the
    // source has none. The condition groups as (hasAlpha or transparent) ? 1 : 0.
    EXPECT_EQ(turned.AlphaIsValid(), c.hasAlpha || c.overflow == OM_TRANSPARENT ? 1 : 0);
    if (turned.AlphaIsValid()) {
        EXPECT_EQ(turned.AlphaGet(0, 0), c.cornerAlpha);
        // A plane added by the turn is opaque over the picture itself, hence 255 where the source
        // had no alpha.
        EXPECT_EQ(turned.AlphaGet(cx, cy), c.hasAlpha ? 200 : 255);
    }
}

// The background is opaque, so its corner has alpha 255 even when the picture's own is 200.
// OM_REPEAT, OM_WRAP and OM_MIRROR bring the position back inside and therefore show the picture's
// colour and alpha.
const Border kBorders[] = {
    {OM_BACKGROUND, false, Rgb(1, 2, 3), 255},  {OM_BACKGROUND, true, Rgb(1, 2, 3), 255},
    {OM_COLOR, true, Rgb(250, 5, 60), 77},      {OM_TRANSPARENT, false, Rgb(1, 2, 3), 0},
    {OM_TRANSPARENT, true, Rgb(1, 2, 3), 0},    {OM_REPEAT, true, Rgb(10, 120, 200), 200},
    {OM_WRAP, false, Rgb(10, 120, 200), 255},   {OM_MIRROR, true, Rgb(10, 120, 200), 200},
};

INSTANTIATE_TEST_SUITE_P(Methods, KyImageRotate2Borders, testing::ValuesIn(kBorders));

// Every interpolation method weighs its samples to a sum of one: a flat
// picture stays flat, whatever the angle, size or kernel.
TEST(KyImageInterpolation, EveryMethodKeepsAFlatPictureFlat)
{
    // The loop relies on the methods being numbered without gaps from IM_NEAREST_NEIGHBOUR to
    // IM_POWER; one added after IM_POWER is covered only once the bound moves.
    for (int32_t method = IM_NEAREST_NEIGHBOUR; method <= IM_POWER; ++method) {
        SCOPED_TRACE(method);
        CKyImage image(17, 13, 24, 0);
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 17; ++x)
                image.SetPixelColor(x, y, Rgb(90, 160, 30));
        CKyImage turned, bigger, smaller;
        // These three calls use overflow methods that take outside samples from the picture, so no
        // foreign colour can enter at the edges.
        ASSERT_EQ(image.Rotate2(23, &turned, method, OM_REPEAT), 1);
        ASSERT_EQ(image.Resample2(26, 19, method, OM_MIRROR, &bigger), 1);
        // The final 1 turns averaging off; otherwise shrinking would test the block mean instead
        // of the kernel.
        ASSERT_EQ(image.Resample2(8, 5, method, OM_WRAP, &smaller, 1), 1);
        for (CKyImage* result : {&turned, &bigger, &smaller})
            for (int32_t y = 0; y < int32_t(result->GetHeight()); ++y)
                for (int32_t x = 0; x < int32_t(result->GetWidth()); ++x)
                    ASSERT_TRUE(SameColor(result->GetPixelColor(x, y, 0), Rgb(90, 160, 30))) << x << "," << y;
        const RGBQUAD between = image.GetPixelColorInterpolated(3.3f, 7.8f, method, OM_BACKGROUND);
        EXPECT_TRUE(SameColor(between, Rgb(90, 160, 30)));
    }
}

TEST(KyImageInterpolation, InterpolatingKernelsGiveThePixelsAtTheirCentres)
{
    CKyImage image;
    FillRandom(image, 9, 8);
    // These kernels are 1 at their centre and 0 at the other whole distances. IM_BSPLINE and
    // IM_MITCHELL are left out because they give neighbours some weight even there.
    for (int32_t method : {IM_NEAREST_NEIGHBOUR, IM_BILINEAR, IM_BICUBIC, IM_BICUBIC2, IM_LANCZOS, IM_CATROM,
                           IM_HERMITE, IM_SINC, IM_POWER, IM_BOX}) {
        SCOPED_TRACE(method);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 9; ++x)
                ASSERT_TRUE(SameColor(image.GetPixelColorInterpolated(float(x), float(y), method, OM_REPEAT),
                                      image.GetPixelColor(x, y, 0)));
        CKyImage same;
        // Turning by 0 degrees puts every pixel back on itself, so the same property must hold for
        // a whole picture.
        ASSERT_EQ(image.Rotate2(0, &same, method, OM_REPEAT, nullptr, 0), 1);
        EXPECT_TRUE(SamePixels(same, image));
    }
}

TEST(KyImageInterpolation, BilinearHalfwayIsTheMean)
{
    CKyImage image(2, 2, 24, 0);
    image.SetPixelColor(0, 0, Rgb(0, 100, 200));
    image.SetPixelColor(1, 0, Rgb(100, 100, 0));
    image.SetPixelColor(0, 1, Rgb(40, 0, 100));
    image.SetPixelColor(1, 1, Rgb(60, 200, 100));
    // Whole coordinates are pixel centres, so (0.5, 0.5) weighs all four pixels equally: red (0 +
    // 100 + 40 + 60) / 4 = 50, green 400 / 4 = 100, blue 400 / 4 = 100.
    EXPECT_TRUE(SameColor(image.GetPixelColorInterpolated(0.5f, 0.5f), Rgb(50, 100, 100)));
    // Here only the two pixels of row 0 count: red (0 + 100) / 2, green (100 + 100) / 2 and blue
    // (200 + 0) / 2.
    EXPECT_TRUE(SameColor(image.GetPixelColorInterpolated(0.5f, 0.0f), Rgb(50, 100, 100)));
    // The area of the four pixels, and one twice as wide whose outer half
    // lies outside, in black.
    EXPECT_TRUE(SameColor(image.GetAreaColorInterpolated(0.5f, 0.5f, 2, 2, IM_BILINEAR), Rgb(50, 100, 100)));
    RGBQUAD black = Rgb(0, 0, 0, 255);
    // An area 4 wide around 0.5 runs from -1.5 to 2.5, while the pixels cover -0.5 to 1.5. Half of
    // it is black, so (50, 100, 100) drops to (25, 50, 50).
    EXPECT_TRUE(SameColor(image.GetAreaColorInterpolated(0.5f, 0.5f, 4, 2, IM_BILINEAR, OM_COLOR, &black),
                          Rgb(25, 50, 50)));
    // An area of one pixel centred on a pixel gives that pixel unchanged.
    EXPECT_TRUE(SameColor(image.GetAreaColorInterpolated(0.0f, 0.0f, 1, 1, IM_BILINEAR), Rgb(0, 100, 200)));
}

TEST(KyImageInterpolation, OverflowMovesPositionsInByTheMethod)
{
    CKyImage image(5, 3, 8, 0);
    // A position, whether the method makes it usable, and where it must end up. The methods that
    // supply an outside colour return 0 and leave the position as it was.
    struct Case
    {
        int32_t method, x, y;
        bool inside;
        int32_t movedX, movedY;
    };
    // For the 5 x 3 picture, OM_REPEAT clamps to the edge (7 to 4), OM_WRAP takes the remainder
    // (12 to 2, -2 to 3) and OM_MIRROR repeats the edge pixel before running back: 5, 6 and 7 give
    // 4, 3 and 2, and after ten columns it starts again at 0.
    const Case cases[] = {
        {OM_REPEAT, -1, 1, true, 0, 1},    {OM_REPEAT, 7, 5, true, 4, 2},    {OM_WRAP, -1, -1, true, 4, 2},
        {OM_WRAP, -2, 4, true, 3, 1},      {OM_WRAP, 12, 1, true, 2, 1},     {OM_MIRROR, -1, 0, true, 0, 0},
        {OM_MIRROR, -2, 3, true, 1, 2},    {OM_MIRROR, 7, 1, true, 2, 1},    {OM_MIRROR, 10, 1, true, 0, 1},
        {OM_BACKGROUND, -1, 1, false, -1, 1}, {OM_COLOR, 5, 1, false, 5, 1}, {OM_TRANSPARENT, 2, 3, false, 2, 3},
        {OM_BACKGROUND, 2, 1, true, 2, 1},
    };
    for (const Case& c : cases) {
        // OverflowCoordinates writes the moved position into its arguments, so it gets copies and
        // the table stays intact.
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(image.OverflowCoordinates(x, y, c.method), c.inside ? 1 : 0) << c.method << " " << c.x;
        EXPECT_EQ(x, c.movedX) << c.method << " " << c.x;
        EXPECT_EQ(y, c.movedY) << c.method << " " << c.y;
    }
    // The same rules for fractional positions. The row 1.5 is inside the picture, so only the
    // column needs moving: -0.75 clamps to 0, 5.5 wraps by the width of 5 to 0.5, and -1 mirrors
    // to 0.
    float fx = -0.75f, fy = 1.5f;
    EXPECT_EQ(image.OverflowCoordinates(fx, fy, OM_REPEAT), 1);
    EXPECT_FLOAT_EQ(fx, 0.0f);
    fx = 5.5f;
    EXPECT_EQ(image.OverflowCoordinates(fx, fy, OM_WRAP), 1);
    EXPECT_FLOAT_EQ(fx, 0.5f);
    fx = -1.0f;
    EXPECT_EQ(image.OverflowCoordinates(fx, fy, OM_MIRROR), 1);
    EXPECT_FLOAT_EQ(fx, 0.0f);
    // Not-a-number has no place to move to, so even OM_REPEAT must report failure.
    fx = std::nanf("");
    EXPECT_EQ(image.OverflowCoordinates(fx, fy, OM_REPEAT), 0);
}

TEST(KyImageInterpolation, OutsideColoursOfEachMethod)
{
    CKyImage image(4, 4, 24, 0);
    // Red is 60 times the column and green 60 times the row, so a returned colour tells which
    // pixel it was taken from.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            image.SetPixelColor(x, y, Rgb(uint8_t(x * 60), uint8_t(y * 60), 7));
    image.SetTransColor(Rgb(11, 22, 33));
    RGBQUAD given = Rgb(200, 100, 50, 42);
    const RGBQUAD background = image.GetPixelColorWithOverflow(-3, 1, OM_BACKGROUND);
    EXPECT_TRUE(SameColor(background, Rgb(11, 22, 33)));
    // The background counts as opaque, whereas OM_TRANSPARENT below returns an alpha of 0 for the
    // same position.
    EXPECT_EQ(background.rgbReserved, 255);
    EXPECT_EQ(image.GetPixelColorWithOverflow(-3, 1, OM_TRANSPARENT).rgbReserved, 0);
    EXPECT_TRUE(SameColor(image.GetPixelColorWithOverflow(9, 9, OM_COLOR, &given), given));
    EXPECT_EQ(image.GetPixelColorWithOverflow(9, 9, OM_COLOR, &given).rgbReserved, 42);
    // Column 5 of a picture 4 wide wraps to column 1, red 60.
    EXPECT_TRUE(SameColor(image.GetPixelColorWithOverflow(5, 1, OM_WRAP), Rgb(60, 60, 7)));
    // Mirrored, column 4 is 3 again and column 5 is 2, so red is 120.
    EXPECT_TRUE(SameColor(image.GetPixelColorWithOverflow(5, 1, OM_MIRROR), Rgb(120, 60, 7)));
    // Clamping moves (5, -8) to (3, 0), hence red 180 and green 0.
    EXPECT_TRUE(SameColor(image.GetPixelColorWithOverflow(5, -8, OM_REPEAT), Rgb(180, 0, 7)));
    // Far away and non-finite positions take the outside colour.
    EXPECT_TRUE(SameColor(image.GetPixelColorInterpolated(1e30f, 2, IM_BICUBIC), Rgb(11, 22, 33)));
    EXPECT_TRUE(SameColor(image.GetPixelColorInterpolated(std::nanf(""), 2, IM_LANCZOS), Rgb(11, 22, 33)));
}

TEST(KyImageResample2, HalfSizeAveragesBlocksAndKeepsAlpha)
{
    CKyImage image;
    FillRandom(image, 10, 6);
    ASSERT_EQ(image.AlphaCreate(), 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x)
            image.AlphaSet(x, y, uint8_t(x * 25));
    // Even kernels with negative lobes, such as IM_LANCZOS, must give the plain block mean here,
    // because averaging is on when the last argument of Resample2 is left out.
    for (int32_t method : {IM_BILINEAR, IM_BICUBIC, IM_LANCZOS, IM_MITCHELL}) {
        CKyImage half;
        ASSERT_EQ(image.Resample2(5, 3, method, OM_REPEAT, &half), 1);
        ASSERT_EQ(half.GetWidth(), 5u);
        ASSERT_EQ(half.AlphaIsValid(), 1);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // From 10 x 6 to 5 x 3 each new pixel covers exactly 2 x 2 old ones. The tolerance
                // of 1 leaves the direction of rounding open.
                int sum[3] = {0, 0, 0}, alpha = 0;
                for (int32_t j = 0; j < 2; ++j)
                    for (int32_t i = 0; i < 2; ++i) {
                        // The third argument 1 puts the pixel's alpha into rgbReserved, so alpha
                        // is summed like a fourth channel.
                        const RGBQUAD c = image.GetPixelColor(2 * x + i, 2 * y + j, 1);
                        sum[0] += c.rgbRed;
                        sum[1] += c.rgbGreen;
                        sum[2] += c.rgbBlue;
                        alpha += c.rgbReserved;
                    }
                const RGBQUAD c = half.GetPixelColor(x, y, 1);
                EXPECT_NEAR(c.rgbRed, sum[0] / 4.0, 1);
                EXPECT_NEAR(c.rgbGreen, sum[1] / 4.0, 1);
                EXPECT_NEAR(c.rgbBlue, sum[2] / 4.0, 1);
                EXPECT_NEAR(c.rgbReserved, alpha / 4.0, 1);
            }
    }
}

TEST(KyImageResample2, AveragingCanBeTurnedOff)
{
    // Nine columns to three: the mean of each three, or without averaging
    // the middle column sampled.
    CKyImage image(9, 1, 8, 0);
    image.SetGrayPalette();
    for (int32_t x = 0; x < 9; ++x)
        image.SetPixelIndex(x, 0, uint8_t(x * 30));
    CKyImage averaged, sampled;
    ASSERT_EQ(image.Resample2(3, 1, IM_BILINEAR, OM_REPEAT, &averaged), 1);
    ASSERT_EQ(image.Resample2(3, 1, IM_BILINEAR, OM_REPEAT, &sampled, 1), 1);
    EXPECT_EQ(averaged.GetBpp(), 8);
    for (int32_t x = 0; x < 3; ++x) {
        // On an even ramp the mean of three columns equals the middle one, so both results are 30,
        // 120 and 210 and the two ways can't be told apart yet.
        EXPECT_EQ(averaged.GetPixelIndex(x, 0), uint8_t((3 * x + 1) * 30));
        EXPECT_EQ(sampled.GetPixelIndex(x, 0), uint8_t((3 * x + 1) * 30));
    }
    // Breaking the ramp in column 3 changes the mean of the middle block but not its centre,
    // column 4, so the results must now differ.
    image.SetPixelIndex(3, 0, 0);
    ASSERT_EQ(image.Resample2(3, 1, IM_BILINEAR, OM_REPEAT, &averaged), 1);
    ASSERT_EQ(image.Resample2(3, 1, IM_BILINEAR, OM_REPEAT, &sampled, 1), 1);
    EXPECT_EQ(averaged.GetPixelIndex(1, 0), 90); // (0 + 120 + 150) / 3
    EXPECT_EQ(sampled.GetPixelIndex(1, 0), 120);
}

TEST(KyImageResample2, NearestKeepsPalettesAndMatchesResample)
{
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        SCOPED_TRACE(bpp);
        CKyImage image;
        FillPattern(image, 13, 9, bpp);
        // The sizes enlarge both sides, shrink both, and keep the width while tripling the height.
        for (auto [w, h] : {std::pair{29, 20}, std::pair{5, 4}, std::pair{13, 27}}) {
            CKyImage ours, reference;
            // Averaging is turned off, as shrinking to 5 x 4 would otherwise blend colours, which
            // palette indexes can't hold.
            ASSERT_EQ(image.Resample2(w, h, IM_NEAREST_NEIGHBOUR, OM_REPEAT, &ours, 1), 1);
            ASSERT_EQ(image.Resample(w, h, 1, &reference), 1);
            EXPECT_EQ(ours.GetBpp(), bpp);
            EXPECT_TRUE(SamePixels(ours, reference));
        }
    }
}

TEST(KyImageResample2, GreyStaysGreyAndOtherPalettesBecomeColour)
{
    CKyImage gray, palette;
    FillPattern(gray, 12, 8, 8, true);
    FillPattern(palette, 12, 8, 4);
    CKyImage a, b;
    // Interpolation makes new shades. A grey palette has an entry for each of them, while a
    // 16-colour palette does not, so that picture has to become 24-bit.
    ASSERT_EQ(gray.Resample2(18, 12, IM_BICUBIC2, OM_REPEAT, &a), 1);
    ASSERT_EQ(palette.Resample2(18, 12, IM_BICUBIC2, OM_REPEAT, &b), 1);
    EXPECT_EQ(a.GetBpp(), 8);
    EXPECT_EQ(a.IsGrayScale(), 1);
    EXPECT_EQ(b.GetBpp(), 24);
}

TEST(KyImageQIShrink, AveragesAndKeepsThePaletteUnlessAsked)
{
    CKyImage image;
    FillPattern(image, 12, 8, 8);
    CKyImage kept, changed, reference;
    ASSERT_EQ(image.QIShrink(6, 4, &kept), 1);
    ASSERT_EQ(image.QIShrink(6, 4, &changed, 1), 1);
    EXPECT_EQ(kept.GetBpp(), 8);
    // By default the averaged colours are fitted to the old palette, so the depth and the palette
    // stay.
    EXPECT_EQ(kept.IsSamePalette(image, 0), 1);
    EXPECT_EQ(changed.GetBpp(), 24);
    ASSERT_EQ(image.Resample2(6, 4, IM_BILINEAR, OM_REPEAT, &reference), 1);
    // When the palette may change, the result must equal Resample2's averaging, which ties the two
    // ways of shrinking together.
    EXPECT_TRUE(SamePixels(changed, reference));
    // The width 13 is more than the 12 of the source, and QIShrink refuses to enlarge.
    EXPECT_EQ(image.QIShrink(13, 4, &kept), 0);
}

// A depth and the columns or rows to add on each side, as seen on the screen: top goes above the
// picture.
struct Borders
{
    uint32_t bpp;
    int32_t left, top, right, bottom;
};

class KyImageExpand : public testing::TestWithParam<Borders>
{
};

TEST_P(KyImageExpand, ThenCropGivesThePictureBack)
{
    const Borders& c = GetParam();
    CKyImage image;
    FillWithPlanes(image, 9, 6, c.bpp);
    // The alpha of 33 must fill the new part of the alpha plane, which distinguishes it from the
    // ramp being carried along.
    const RGBQUAD canvas = Rgb(255, 255, 255, 33);
    CKyImage expanded;
    ASSERT_EQ(image.Expand(c.left, c.top, c.right, c.bottom, canvas, &expanded), 1);
    ASSERT_EQ(expanded.GetWidth(), uint32_t(9 + c.left + c.right));
    ASSERT_EQ(expanded.GetHeight(), uint32_t(6 + c.top + c.bottom));
    EXPECT_EQ(expanded.GetBpp(), c.bpp);
    // The canvas as seen: the top-left corner is the last stored row.
    if (c.left > 0 || c.top > 0) {
        const RGBQUAD corner = expanded.GetPixelColor(0, int32_t(expanded.GetHeight()) - 1, 1);
        // A picture with a palette can't take any canvas colour; it gets the nearest entry it has,
        // so that entry is what is expected.
        EXPECT_TRUE(SameColor(corner, expanded.GetPaletteSize() ? expanded.GetPaletteColor(expanded.GetNearestIndex(canvas))
                                                                 : canvas));
        EXPECT_EQ(expanded.AlphaGet(0, int32_t(expanded.GetHeight()) - 1), 33);
    }
    CKyImage back;
    // Crop excludes its right and bottom edges and counts from the top left, so this is the exact
    // inverse. Borders 3, 2, 1, 4 make 13 x 12, and cropping (3, 2) to (12, 8) gives back 9 x 6.
    ASSERT_EQ(expanded.Crop(c.left, c.top, c.left + 9, c.top + 6, &back), 1);
    ExpectSamePlanes(back, image);
}

// Covers every depth once with borders, and ends with an expansion by nothing, which must act as a
// copy.
const Borders kExpansions[] = {
    {24, 3, 2, 1, 4}, {8, 0, 5, 0, 0}, {4, 1, 1, 1, 1}, {1, 7, 0, 3, 2}, {24, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Depths, KyImageExpand, testing::ValuesIn(kExpansions));

TEST(KyImageExpand, ToASizeCentresThePicture)
{
    CKyImage image;
    FillPattern(image, 6, 4, 24);
    CKyImage expanded;
    ASSERT_EQ(image.Expand(11, 9, Rgb(1, 2, 3), &expanded), 1);
    // Two columns left, three right; two rows above, three below.
    CKyImage inner;
    // The spare space is 11 - 6 = 5 columns and 9 - 4 = 5 rows; the odd one goes to the right and
    // below, so the picture starts at (2, 2).
    ASSERT_EQ(expanded.Crop(2, 2, 8, 6, &inner), 1);
    EXPECT_TRUE(SamePixels(inner, image));
    // Column 1 is the last one left of the picture, and column 8 below is the first one right of
    // it.
    EXPECT_TRUE(SameColor(expanded.GetPixelColor(1, 8 - 2, 0), Rgb(1, 2, 3)));
    EXPECT_TRUE(SameColor(expanded.GetPixelColor(8, 0, 0), Rgb(1, 2, 3)));
    // A target narrower than the picture is refused, since Expand never cuts.
    EXPECT_EQ(image.Expand(5, 9, Rgb(1, 2, 3), &expanded), 0);
}

TEST(KyImageThumbnail, FitsTheRectangleAndCentresOnTheCanvas)
{
    CKyImage image(640, 480, 24, 0);
    image.Clear(200);
    CKyImage thumb;
    ASSERT_EQ(image.Thumbnail(90, 80, Rgb(0, 0, 255), &thumb), 1);
    ASSERT_EQ(thumb.GetWidth(), 90u);
    ASSERT_EQ(thumb.GetHeight(), 80u);
    // 640 x 480 fits as 90 x 68: six canvas rows above and below.
    for (int32_t py : {0, 5, 74, 79})
        EXPECT_TRUE(SameColor(thumb.GetPixelColor(45, 79 - py, 0), Rgb(0, 0, 255))) << py;
    // The width limits the scale: 90 / 640 x 480 = 67.5, rounded to 68. Rows 6 and 73 are the
    // first and last of the picture, and the canvas rows 5 and 74 above are their neighbours.
    for (int32_t py : {6, 40, 73})
        EXPECT_TRUE(SameColor(thumb.GetPixelColor(45, 79 - py, 0), Rgb(200, 200, 200))) << py;
    // A picture smaller than the rectangle is only put on the canvas.
    CKyImage small(30, 20, 24, 0);
    small.Clear(9);
    ASSERT_EQ(small.Thumbnail(90, 80, Rgb(0, 0, 255)), 1);
    EXPECT_EQ(small.GetWidth(), 90u);
    // Centred without scaling, the 30 x 20 picture fills columns 30 to 59, so column 45 lies
    // within it.
    EXPECT_TRUE(SameColor(small.GetPixelColor(45, 40, 0), Rgb(9, 9, 9)));
}

TEST(KyImageCropRotatedRectangle, StraightIsCropAndAQuarterIsCropTurned)
{
    CKyImage image;
    FillWithPlanes(image, 14, 10, 24);
    CKyImage straight, crop;
    // The arguments are the corner, the width, the height and the angle, while Crop takes two
    // corners: 3 + 6 = 9 and 2 + 5 = 7.
    ASSERT_EQ(image.CropRotatedRectangle(3, 2, 6, 5, 0, &straight), 1);
    ASSERT_EQ(image.Crop(3, 2, 9, 7, &crop), 1);
    EXPECT_TRUE(SamePixels(straight, crop));
    EXPECT_EQ(Take(straight).alpha, Take(crop).alpha);
    // Turned a quarter clockwise: the rectangle runs down from (10, 1) and
    // leftwards, 6 long and 4 wide.
    CKyImage quarter;
    ASSERT_EQ(image.CropRotatedRectangle(10, 1, 6, 4, 90, &quarter), 1);
    // The turned rectangle covers columns 7 to 10 and rows 1 to 6. A left turn brings its top
    // right pixel (10, 1) to the top left, where the rectangle begins.
    ASSERT_EQ(image.Crop(7, 1, 11, 7, &crop), 1);
    ASSERT_EQ(crop.RotateLeft(), 1);
    EXPECT_TRUE(SamePixels(quarter, crop));
}

TEST(KyImageSkew, ShearsRowsByTheGain)
{
    CKyImage image;
    FillPattern(image, 12, 6, 24);
    // Set before the copy is made, so that the copy has this background for the columns the shear
    // uncovers.
    image.SetTransColor(Rgb(9, 9, 9));
    CKyImage skewed(image);
    ASSERT_EQ(skewed.Skew(1, 0, 0, 2), 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Row 2 is the pivot and stays. Each row further up in storage reads one column
            // further right: row 5 reads x + 3, so its columns 9 to 11 have no source and show the
            // background.
            const int32_t sx = x + (y - 2);
            const RGBQUAD expected = sx >= 0 && sx < 12 ? image.GetPixelColor(sx, y, 0) : Rgb(9, 9, 9);
            EXPECT_TRUE(SameColor(skewed.GetPixelColor(x, y, 0), expected)) << x << "," << y;
        }
    CKyImage smooth(image);
    ASSERT_EQ(smooth.Skew(0.5f, 0.25f, 3, 1, 1), 1);
    EXPECT_EQ(smooth.GetWidth(), 12u);
}

TEST(KyImageCircleTransform, ChangesOnlyInsideTheCircleAndTheSelection)
{
    CKyImage image;
    // In a random picture neighbouring pixels hardly ever agree, so moved pixels show up as
    // changed.
    FillRandom(image, 41, 31);
    for (int32_t type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        CKyImage warped(image);
        ASSERT_EQ(warped.CircleTransform(type, 10, 2.0f), 1);
        int inside = 0;
        for (int32_t y = 0; y < 31; ++y)
            for (int32_t x = 0; x < 41; ++x) {
                // The circle is centred on (20, 15), the middle of 41 x 31. Pixels at distance 10
                // or more must stay exactly as they were.
                const bool out = std::hypot(x - 20.0, y - 15.0) >= 10;
                const bool same = SameColor(warped.GetPixelColor(x, y, 0), image.GetPixelColor(x, y, 0));
                if (out) {
                    ASSERT_TRUE(same) << x << "," << y;
                } else {
                    inside += same ? 0 : 1;
                }
            }
        // The circle holds about 300 pixels; more than 20 changed ones prove that the transform
        // did something without fixing its exact result.
        EXPECT_GT(inside, 20);
        // Types 0 to 3 leave the centre in place; for type 4 nothing is required of it.
        if (type < 4) {
            EXPECT_TRUE(SameColor(warped.GetPixelColor(20, 15, 0), image.GetPixelColor(20, 15, 0)));
        }
        CKyImage selected(image);
        // This selects columns 0 to 19. The circle reaches on to column 29, so its right half
        // shows whether the selection is respected.
        ASSERT_EQ(selected.SelectionAddRect(RECT{0, 31, 20, 0}), 1);
        ASSERT_EQ(selected.CircleTransform(type, 10, 2.0f), 1);
        for (int32_t y = 0; y < 31; ++y)
            for (int32_t x = 20; x < 41; ++x)
                ASSERT_TRUE(SameColor(selected.GetPixelColor(x, y, 0), image.GetPixelColor(x, y, 0)));
    }
}

TEST(KyImageMixFrom, CopiesTheOpaquePixelsAtTheOffset)
{
    CKyImage image(6, 5, 24, 0);
    image.Clear(0);
    CKyImage stamp(3, 2, 24, 0);
    stamp.Clear(200);
    stamp.SetPixelColor(1, 1, Rgb(5, 6, 7));
    ASSERT_EQ(stamp.AlphaCreate(), 1);
    // The new alpha plane starts opaque; only the stamp's pixel (0, 0) becomes transparent and
    // must leave the target alone.
    stamp.AlphaSet(0, 0, 0);
    // The stamp is 3 wide and starts at column 4 of 6, so its last column falls outside and has to
    // be skipped.
    image.MixFrom(stamp, 4, 1);
    EXPECT_TRUE(SameColor(image.GetPixelColor(4, 1, 0), Rgb(0, 0, 0)));     // transparent
    EXPECT_TRUE(SameColor(image.GetPixelColor(5, 1, 0), Rgb(200, 200, 200)));
    EXPECT_TRUE(SameColor(image.GetPixelColor(5, 2, 0), Rgb(5, 6, 7)));
    EXPECT_TRUE(SameColor(image.GetPixelColor(3, 1, 0), Rgb(0, 0, 0)));
}

TEST(KyImageLayers, AreCreatedInsertedAndDeletedByPosition)
{
    CKyImage image(4, 4, 24, 0);
    EXPECT_EQ(image.GetNumLayers(), 0);
    EXPECT_EQ(image.LayerDelete(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(image.LayerCreate(), 1);
    // A position of 0 inserts in front of the three existing layers.
    ASSERT_EQ(image.LayerCreate(0), 1);
    ASSERT_EQ(image.GetNumLayers(), 4);
    Image* first = image.GetXImage()->GetLayer(0);
    ASSERT_NE(first, nullptr);
    // A layer starts without pixels, so it is given a size of its own, 7 x 3, by which it can be
    // recognised later.
    ASSERT_NE(first->Create(7, 3, 8), nullptr);
    EXPECT_EQ(first->GetParent(), image.GetXImage());
    ASSERT_NE(image.GetXImage()->GetLayer(-1)->Create(2, 2, 24), nullptr);
    // Layers stay with their image through its transforms.
    ASSERT_EQ(image.Rotate2(30), 1);
    ASSERT_EQ(image.GetNumLayers(), 4);
    EXPECT_EQ(image.GetXImage()->GetLayer(0)->GetWidth(), 7u);
    // A position beyond the last layer deletes nothing and reports 0, so the two valid deletions
    // below take the count from 4 to 2.
    EXPECT_EQ(image.LayerDelete(7), 0);
    ASSERT_EQ(image.LayerDelete(), 1);
    ASSERT_EQ(image.LayerDelete(0), 1);
    EXPECT_EQ(image.GetNumLayers(), 2);
    EXPECT_EQ(image.GetXImage()->GetLayer(5), nullptr);
    image.LayerDeleteAll();
    EXPECT_EQ(image.GetNumLayers(), 0);
}

} // namespace
