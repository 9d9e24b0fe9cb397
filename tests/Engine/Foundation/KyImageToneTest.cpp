// Tone members, neighbourhood filters, dithering, colour spaces and the palette
// additions: known results on small pictures, Pillow's rank filters as the
// oracle of the rank members, and the selection limiting every change.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <string>

using namespace KyImageTest;
using namespace KyImaging;

namespace {

// A picture's pixels as RGB (or L) bytes, rows from the top.
std::vector<uint8_t> TopDownBytes(CKyImage& image)
{
    // Eight-bit pictures are taken as grey and give one byte per pixel, read from the red channel,
    // which is enough because the three channels of a grey are equal. Other depths give three
    // bytes in red, green, blue order.
    const bool gray = image.GetBpp() == 8;
    std::vector<uint8_t> bytes;
    const int32_t height = int32_t(image.GetHeight());
    for (int32_t py = 0; py < height; ++py)
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            // Stored rows count from the bottom, while Pillow expects the top row first. With a
            // height of 23, py 0 therefore reads stored row 22.
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - py, 0);
            if (gray) {
                bytes.push_back(c.rgbRed);
            } else {
                bytes.push_back(c.rgbRed);
                bytes.push_back(c.rgbGreen);
                bytes.push_back(c.rgbBlue);
            }
        }
    return bytes;
}

// Pillow runs a filter of ImageFilter (given as Python) on the picture.
std::vector<uint8_t> FilteredByPillow(CKyImage& image, const std::string& filter)
{
    const auto folder = KyTest::MakeTemporaryFolder("pillowfilter");
    const auto in = folder / "in.raw", out = folder / "out.raw";
    WriteBytes(in, TopDownBytes(image));
    // The filter text goes through Python's eval, so it must be a valid expression over
    // ImageFilter. With -c, sys.argv[0] is "-c" itself, so the mode is argv[1] and the output path
    // argv[6].
    const std::string script = "import sys\n"
                               "from PIL import Image, ImageFilter\n"
                               "mode, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
                               "im = Image.frombytes(mode, (w, h), open(sys.argv[4], 'rb').read())\n"
                               "im = im.filter(eval(sys.argv[5]))\n"
                               "open(sys.argv[6], 'wb').write(im.tobytes())\n";
    const std::string mode = image.GetBpp() == 8 ? "L" : "RGB";
    // A script that fails gives an empty result, which the calling test must check for before it
    // compares anything.
    if (RunProgram({"/usr/bin/python3", "-c", script, mode, std::to_string(image.GetWidth()),
                    std::to_string(image.GetHeight()), in.string(), filter, out.string()}) != 0)
        return {};
    return ReadBytes(out);
}

// One parameter of the rank test: our call and the Pillow expression that must give the same
// bytes. The gray flag chooses between an 8-bit grey picture and a colour one, and with it
// Pillow's mode L or RGB.
struct RankCase
{
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    std::function<int(CKyImage&)> ours;
    const char* pillow;
    bool gray;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter. Without it
// a failure would print the struct's raw bytes.
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

// Fixture of the parameterised test. Its instances run under the suite name
// "Pillow/KyImageRankFilters", so the plain TESTs below can use the same name without a clash.
class KyImageRankFilters : public testing::TestWithParam<RankCase>
{
};

TEST_P(KyImageRankFilters, MatchPillow)
{
    const RankCase& c = GetParam();
    CKyImage image;
    FillRandom(image, 37, 23, c.gray, 99);
    // Some flat areas and edges besides the noise.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 15; ++x)
            image.SetPixelColor(x, y, Rgb(40, 200, 90));
    // Has to run before our filter, which changes the picture in place. Otherwise Pillow would
    // filter a picture that had already been filtered.
    const std::vector<uint8_t> expected = FilteredByPillow(image, c.pillow);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(c.ours(image), 1);
    EXPECT_EQ(TopDownBytes(image), expected);
}

// Sides are odd throughout, since Pillow takes no others; even sides have their own test below.
// Colour rows also show that each channel is ranked by itself, as Pillow does it.
const RankCase kRankCases[] = {
    {"median3", [](CKyImage& i) { return i.Median(3); }, "ImageFilter.MedianFilter(3)", false},
    {"median5", [](CKyImage& i) { return i.Median(5); }, "ImageFilter.MedianFilter(5)", false},
    {"median7gray", [](CKyImage& i) { return i.Median(7); }, "ImageFilter.MedianFilter(7)", true},
    {"median3gray", [](CKyImage& i) { return i.Median(3); }, "ImageFilter.MedianFilter(3)", true},
    {"erode3", [](CKyImage& i) { return i.Erode(3); }, "ImageFilter.MinFilter(3)", false},
    {"erode5gray", [](CKyImage& i) { return i.Erode(5); }, "ImageFilter.MinFilter(5)", true},
    {"dilate3gray", [](CKyImage& i) { return i.Dilate(3); }, "ImageFilter.MaxFilter(3)", true},
    {"dilate5", [](CKyImage& i) { return i.Dilate(5); }, "ImageFilter.MaxFilter(5)", false},
};

INSTANTIATE_TEST_SUITE_P(Pillow, KyImageRankFilters, testing::ValuesIn(kRankCases),
                         [](const testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

// Even window sides, which Pillow does not take: the window runs from k/2
// before the pixel to k - 1 - k/2 after it (stored rows), the median is the
// lower middle value, the picture's edge pixels repeat.
TEST(KyImageRankFilters, EvenWindowsFollowTheirDefinition)
{
    CKyImage image;
    // The random picture stays untouched as the source of the expected values; each filter runs on
    // a copy.
    FillRandom(image, 11, 9, true, 5);
    // For k = 2 the offsets run from -1 to 0, for k = 4 from -2 to 1, so an even window reaches
    // one pixel further towards lower coordinates.
    for (int32_t k : {2, 4}) {
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(std::to_string(k) + " " + std::to_string(which));
            CKyImage filtered(image);
            ASSERT_EQ(which == 0 ? filtered.Median(k) : which == 1 ? filtered.Erode(k) : filtered.Dilate(k), 1);
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 11; ++x) {
                    // Collects the window by brute force. Clamping the coordinates to 0..10 and
                    // 0..8 is what repeats the edge pixels: at x = 0 with k = 4, offsets -2, -1
                    // and 0 all read column 0, so the window always has k * k values.
                    std::vector<int> window;
                    for (int32_t j = -k / 2; j <= k - 1 - k / 2; ++j)
                        for (int32_t i = -k / 2; i <= k - 1 - k / 2; ++i)
                            window.push_back(image.GetPixelIndex(std::clamp(x + i, 0, 10), std::clamp(y + j, 0, 8)));
                    std::sort(window.begin(), window.end());
                    // The lower middle of an even count: four values give index (4 - 1) / 2 = 1,
                    // the second smallest, and sixteen give index 7.
                    const int expected = which == 0 ? window[(window.size() - 1) / 2]
                                         : which == 1 ? window.front()
                                                      : window.back();
                    ASSERT_EQ(filtered.GetPixelIndex(x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST(KyImageRankFilters, EdgeIsDilationLessErosion)
{
    CKyImage image;
    FillRandom(image, 20, 14);
    // Three separate copies of the same source, because each filter works in place and a chained
    // call would see changed pixels.
    CKyImage edge(image), low(image), high(image);
    ASSERT_EQ(edge.Edge(3), 1);
    ASSERT_EQ(low.Erode(3), 1);
    ASSERT_EQ(high.Dilate(3), 1);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const RGBQUAD e = edge.GetPixelColor(x, y, 0), l = low.GetPixelColor(x, y, 0),
                          h = high.GetPixelColor(x, y, 0);
            // The difference is taken as int and cannot be negative, since the largest value of a
            // window is at least its smallest.
            ASSERT_EQ(e.rgbRed, h.rgbRed - l.rgbRed);
            ASSERT_EQ(e.rgbBlue, h.rgbBlue - l.rgbBlue);
        }
}

// A level mapping and the mapping that undoes it. Both must be bijections on 0..255, or two levels
// would merge and no second table could part them again.
struct LutPair
{
    const char* name;
    std::function<uint8_t(int)> forward, inverse;
};

TEST(KyImageLut, ThenItsInverseIsTheIdentity)
{
    // The rotation adds 256 before it subtracts, so the operand stays positive: level 0 goes to
    // 77, and (77 + 179) & 255 brings it back to 0.
    const LutPair pairs[] = {
        {"negative", [](int v) { return uint8_t(255 - v); }, [](int v) { return uint8_t(255 - v); }},
        {"rotate", [](int v) { return uint8_t((v + 77) & 255); }, [](int v) { return uint8_t((v + 256 - 77) & 255); }},
        // Multiplying by an odd number is a bijection modulo 256; 171 * 3 = 513 = 1 (mod 256).
        {"odd", [](int v) { return uint8_t((v * 3) & 255); }, [](int v) { return uint8_t((v * 171) & 255); }},
    };
    for (const LutPair& pair : pairs) {
        std::array<uint8_t, 256> forward{}, inverse{};
        for (int v = 0; v < 256; ++v) {
            forward[size_t(v)] = pair.forward(v);
            inverse[size_t(v)] = pair.inverse(v);
        }
        // Covers direct colour as well as grey and coloured palettes, at 24, 8 and 4 bits.
        for (auto [bpp, gray] : {std::pair{24u, false}, std::pair{8u, true}, std::pair{8u, false}, std::pair{4u, false}}) {
            SCOPED_TRACE(std::string(pair.name) + " " + std::to_string(bpp) + (gray ? " gray" : ""));
            CKyImage image;
            FillPattern(image, 19, 11, bpp, gray);
            CKyImage changed(image);
            ASSERT_EQ(changed.Lut(forward.data()), 1);
            // Without this check a Lut that did nothing would pass the round trip.
            EXPECT_GT(DifferentPixels(changed, image), 0);
            // The way forward used the single table for all channels; the way back uses the
            // overload with one table per channel, so the two must agree.
            ASSERT_EQ(changed.Lut(inverse.data(), inverse.data(), inverse.data()), 1);
            EXPECT_TRUE(SamePixels(changed, image));
        }
    }
}

TEST(KyImageLut, ChannelTablesAndTheAlphaTable)
{
    CKyImage image(2, 1, 24, 0);
    image.SetPixelColor(0, 0, Rgb(10, 20, 30));
    image.SetPixelColor(1, 0, Rgb(200, 100, 50));
    // The new layer is expected to start fully opaque: pixel 1 is never set, and its final value
    // of 0 comes from 255.
    ASSERT_EQ(image.AlphaCreate(), 1);
    image.AlphaSet(0, 0, 5);
    std::array<uint8_t, 256> red{}, green{}, blue{}, alpha{};
    for (int v = 0; v < 256; ++v) {
        red[size_t(v)] = uint8_t(v / 2);
        green[size_t(v)] = uint8_t(255 - v);
        blue[size_t(v)] = uint8_t(v);
        alpha[size_t(v)] = uint8_t(v + 1);
    }
    // Each table does something different, so swapped channels would show: (10, 20, 30) becomes 10
    // / 2 = 5, 255 - 20 = 235 and an unchanged 30.
    ASSERT_EQ(image.Lut(red.data(), green.data(), blue.data(), alpha.data()), 1);
    EXPECT_TRUE(SameColor(image.GetPixelColor(0, 0, 0), Rgb(5, 235, 30)));
    EXPECT_TRUE(SameColor(image.GetPixelColor(1, 0, 0), Rgb(100, 155, 50)));
    EXPECT_EQ(image.AlphaGet(0, 0), 6);
    EXPECT_EQ(image.AlphaGet(1, 0), 0); // 255 + 1 wraps in the table
}

TEST(KyImageThreshold2, OfARampGivesItsStep)
{
    for (bool direction : {true, false}) {
        SCOPED_TRACE(direction);
        CKyImage ramp(256, 2, 8, 0);
        ramp.SetGrayPalette();
        // Each column holds its own number as level, so x serves both as position and as input
        // value in the checks.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 256; ++x)
                ramp.SetPixelIndex(x, y, uint8_t(x));
        // The fourth argument asks for the colour's alpha, here 9, to be written too. The picture
        // has no alpha layer beforehand, so the call has to create one.
        ASSERT_EQ(ramp.Threshold2(100, direction, Rgb(0, 0, 0, 9), 1), 1);
        ASSERT_EQ(ramp.AlphaIsValid(), 1);
        for (int32_t x = 0; x < 256; ++x) {
            // The comparison is strict both ways: level 100 itself is kept whether the levels
            // above or those below are replaced.
            const bool replaced = direction ? x > 100 : x < 100;
            EXPECT_EQ(ramp.GetPixelIndex(x, 1), replaced ? 0 : x) << x;
            EXPECT_EQ(ramp.AlphaGet(x, 1), replaced ? 9 : 255) << x;
        }
    }
    CKyImage colour(256, 1, 24, 0);
    for (int32_t x = 0; x < 256; ++x)
        colour.SetPixelColor(x, 0, Rgb(uint8_t(x), uint8_t(x), uint8_t(x)));
    // On a colour picture the whole pixel is replaced once its level passes the limit: 50 stays,
    // 51 turns red.
    ASSERT_EQ(colour.Threshold2(50, true, Rgb(255, 0, 0)), 1);
    EXPECT_TRUE(SameColor(colour.GetPixelColor(50, 0, 0), Rgb(50, 50, 50)));
    EXPECT_TRUE(SameColor(colour.GetPixelColor(51, 0, 0), Rgb(255, 0, 0)));
}

// One colour space: the id that Combine and ConvertColorSpace take for it, the member that splits
// into it, and the error per channel allowed after a round trip.
struct Space
{
    int32_t id;
    const char* name;
    std::function<int(CKyImage&, CKyImage*, CKyImage*, CKyImage*)> split;
    // Planes hold whole bytes, so every space but RGB loses a little to rounding on the way there
    // and back.
    int tolerance;
};

TEST(KyImageColourSpaces, SplitThenCombineGivesThePictureBack)
{
    const Space spaces[] = {
        {0, "rgb", [](CKyImage& i, CKyImage* a, CKyImage* b, CKyImage* c) { return i.SplitRGB(a, b, c); }, 0},
        {1, "hsl", [](CKyImage& i, CKyImage* a, CKyImage* b, CKyImage* c) { return i.SplitHSL(a, b, c); }, 4},
        {2, "yuv", [](CKyImage& i, CKyImage* a, CKyImage* b, CKyImage* c) { return i.SplitYUV(a, b, c); }, 2},
        {3, "yiq", [](CKyImage& i, CKyImage* a, CKyImage* b, CKyImage* c) { return i.SplitYIQ(a, b, c); }, 3},
        {4, "xyz", [](CKyImage& i, CKyImage* a, CKyImage* b, CKyImage* c) { return i.SplitXYZ(a, b, c); }, 3},
    };
    // Every corner of the colour cube and random colours between.
    CKyImage image;
    FillRandom(image, 32, 16, false, 3);
    // The bits of the counter switch the channels: bit 0 red, bit 1 green, bit 2 blue. Corner 5 is
    // therefore (255, 0, 255). The extremes are where clamping would do the most harm.
    for (int corner = 0; corner < 8; ++corner)
        image.SetPixelColor(corner, 0,
                            Rgb(corner & 1 ? 255 : 0, corner & 2 ? 255 : 0, corner & 4 ? 255 : 0));
    for (const Space& space : spaces) {
        SCOPED_TRACE(space.name);
        CKyImage a, b, c;
        ASSERT_EQ(space.split(image, &a, &b, &c), 1);
        EXPECT_EQ(a.IsGrayScale(), 1);
        CKyImage combined;
        // The planes must go back in the order in which the split gave them, with the same space
        // id. No fourth plane is used here, hence the null.
        ASSERT_EQ(combined.Combine(&a, &b, &c, nullptr, space.id), 1);
        EXPECT_EQ(DifferentPixels(combined, image, space.tolerance), 0);
        CKyImage converted(image);
        // The same round trip inside one picture: the second call swaps the two ids to undo the
        // first. For id 0 both calls go from RGB to RGB.
        ASSERT_EQ(converted.ConvertColorSpace(space.id, 0), 1);
        ASSERT_EQ(converted.ConvertColorSpace(0, space.id), 1);
        EXPECT_EQ(DifferentPixels(converted, image, space.tolerance), 0);
    }
}

TEST(KyImageColourSpaces, CmykSplitsOffTheBlack)
{
    CKyImage image(4, 1, 24, 0);
    image.SetPixelColor(0, 0, Rgb(255, 255, 255));
    image.SetPixelColor(1, 0, Rgb(0, 0, 0));
    image.SetPixelColor(2, 0, Rgb(255, 0, 0));
    image.SetPixelColor(3, 0, Rgb(128, 64, 0));
    CKyImage c, m, y, k;
    ASSERT_EQ(image.SplitCMYK(&c, &m, &y, &k), 1);
    // Black is 255 less the largest channel, and each ink is 255 less its channel less that black.
    // For (128, 64, 0) black is 127, so cyan is 0, magenta 255 - 64 - 127 = 64 and yellow 128.
    const int expected[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 255, 255, 0}, {0, 64, 128, 127}};
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(c.GetPixelIndex(x, 0), expected[x][0]) << x;
        EXPECT_EQ(m.GetPixelIndex(x, 0), expected[x][1]) << x;
        EXPECT_EQ(y.GetPixelIndex(x, 0), expected[x][2]) << x;
        EXPECT_EQ(k.GetPixelIndex(x, 0), expected[x][3]) << x;
    }
    // Planes that are not wanted may be null; black alone can be asked for.
    EXPECT_EQ(image.SplitCMYK(nullptr, nullptr, nullptr, &k), 1);
}

// Single pixels through the per-level members.
struct Level
{
    const char* name;
    std::function<int(CKyImage&)> apply;
    RGBQUAD before, after;
};

// Expected values are worked out by hand. Gamma 2 takes 64 to 255 * sqrt(64 / 255), about 128, and
// 0.5 takes 128 to about 64. Contrast 100 doubles the distance from 128: 100 becomes 72, while 200
// would be 272 and is cut to 255. Shifts are cut at both ends of the range as well.
TEST(KyImageTone, KnownLevels)
{
    // Unlinked solarizing decides per channel, linked for the whole pixel: with limit 100 even the
    // channel at 100 is inverted to 155. Colorize at full strength turns grey 100 into (200, 0,
    // 0), and strength 0.5 lands halfway at (150, 50, 50). Saturate -100 leaves the luma, 95, in
    // all channels. Red eye removal sets red to the mean of the other two, (40 + 60) / 2 = 50, and
    // passes over a pixel that is only slightly red.
    const Level levels[] = {
        {"gamma 2", [](CKyImage& i) { return i.Gamma(2); }, Rgb(64, 0, 255), Rgb(128, 0, 255)},
        {"gamma rgb", [](CKyImage& i) { return i.GammaRGB(2, 1, 0.5f); }, Rgb(64, 64, 128), Rgb(128, 64, 64)},
        {"light", [](CKyImage& i) { return i.Light(10); }, Rgb(64, 250, 0), Rgb(74, 255, 10)},
        {"contrast", [](CKyImage& i) { return i.Light(0, 100); }, Rgb(100, 200, 128), Rgb(72, 255, 128)},
        {"shift", [](CKyImage& i) { return i.ShiftRGB(-20, 5, 300); }, Rgb(10, 100, 0), Rgb(0, 105, 255)},
        {"solarize", [](CKyImage& i) { return i.Solarize(128, 0); }, Rgb(200, 100, 129), Rgb(55, 100, 126)},
        {"solarize linked", [](CKyImage& i) { return i.Solarize(100, 1); }, Rgb(200, 150, 100), Rgb(55, 105, 155)},
        {"colorize", [](CKyImage& i) { return i.Colorize(0, 255); }, Rgb(100, 100, 100), Rgb(200, 0, 0)},
        {"colorize half", [](CKyImage& i) { return i.Colorize(0, 255, 0.5f); }, Rgb(100, 100, 100), Rgb(150, 50, 50)},
        {"saturate yuv", [](CKyImage& i) { return i.Saturate(-100, 2); }, Rgb(200, 50, 50), Rgb(95, 95, 95)},
        {"saturate grey", [](CKyImage& i) { return i.Saturate(100, 1); }, Rgb(90, 90, 90), Rgb(90, 90, 90)},
        {"red eye", [](CKyImage& i) { return i.RedEyeRemove(1); }, Rgb(200, 40, 60), Rgb(50, 40, 60)},
        {"not red", [](CKyImage& i) { return i.RedEyeRemove(1); }, Rgb(120, 100, 90), Rgb(120, 100, 90)},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        CKyImage image(1, 1, 24, 0);
        image.SetPixelColor(0, 0, level.before);
        ASSERT_EQ(level.apply(image), 1);
        const RGBQUAD c = image.GetPixelColor(0, 0, 0);
        // One level of slack leaves the members free to round or truncate.
        EXPECT_NEAR(c.rgbRed, level.after.rgbRed, 1);
        EXPECT_NEAR(c.rgbGreen, level.after.rgbGreen, 1);
        EXPECT_NEAR(c.rgbBlue, level.after.rgbBlue, 1);
    }
}

TEST(KyImageTone, SaturationInHslRaisesTheSaturation)
{
    CKyImage image(1, 1, 24, 0);
    image.SetPixelColor(0, 0, Rgb(150, 110, 100));
    // RGBtoHSL returns its result in an RGBQUAD, with the saturation in the green field. Here it
    // is about 255 * (150 - 100) / (150 + 100) = 51, so adding 80 stays well below 255 and no
    // clamping blurs the result.
    const uint8_t before = CKyImage::RGBtoHSL(image.GetPixelColor(0, 0, 0)).rgbGreen;
    ASSERT_EQ(image.Saturate(80, 1), 1);
    // The picture stores RGB, so the new saturation has been rounded on the way back from HSL and
    // again here; the slack of 3 covers both.
    EXPECT_NEAR(CKyImage::RGBtoHSL(image.GetPixelColor(0, 0, 0)).rgbGreen, before + 80, 3);
}

TEST(KyImageHistogram, StretchEqualizeNormalizeRootAndLog)
{
    // Levels 50 to 150 in a grey ramp, and a colour picture of two levels.
    auto ramp = [] {
        CKyImage image(101, 1, 8, 0);
        image.SetGrayPalette();
        for (int32_t x = 0; x <= 100; ++x)
            image.SetPixelIndex(x, 0, uint8_t(50 + x));
        return image;
    };
    // Stretching moves 50 to 0 and 150 to 255. The middle level 100 falls on 50 * 255 / 100 =
    // 127.5, which has to round up to 128.
    CKyImage stretched = ramp();
    ASSERT_EQ(stretched.HistogramStretch(), 1);
    EXPECT_EQ(stretched.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(stretched.GetPixelIndex(100, 0), 255);
    EXPECT_EQ(stretched.GetPixelIndex(50, 0), 128);
    CKyImage cut = ramp();
    ASSERT_EQ(cut.HistogramStretch(0, 0.1), 1); // ten of 101 levels let go at each end
    // With ten levels dropped at each end, 60 and 140 become the new ends of the range.
    EXPECT_EQ(cut.GetPixelIndex(10, 0), 0);
    EXPECT_EQ(cut.GetPixelIndex(90, 0), 255);
    CKyImage normalized = ramp();
    ASSERT_EQ(normalized.HistogramNormalize(), 1);
    EXPECT_EQ(normalized.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(normalized.GetPixelIndex(100, 0), 255);
    CKyImage rooted = ramp(), logged = ramp();
    ASSERT_EQ(rooted.HistogramRoot(), 1);
    ASSERT_EQ(logged.HistogramLog(), 1);
    EXPECT_EQ(rooted.GetPixelIndex(100, 0), 255);
    EXPECT_EQ(logged.GetPixelIndex(100, 0), 255);
    // Root and log scale by the highest level present, 150, and do not pull the lowest down to 0:
    // level 50 becomes 147 under the root and 200 under the logarithm.
    EXPECT_EQ(rooted.GetPixelIndex(0, 0), uint8_t(std::lround(255 * std::sqrt(50.0 / 150))));
    EXPECT_EQ(logged.GetPixelIndex(0, 0), uint8_t(std::lround(255 * std::log1p(50.0) / std::log1p(150.0))));

    CKyImage two(4, 1, 24, 0);
    for (int32_t x = 0; x < 4; ++x)
        two.SetPixelColor(x, 0, x < 2 ? Rgb(60, 60, 60) : Rgb(120, 120, 120));
    // The lowest level present must land on 0 and the highest on 255, although each covers half of
    // the pixels. A bare cumulative share would leave the lower one at mid grey.
    ASSERT_EQ(two.HistogramEqualize(), 1);
    EXPECT_TRUE(SameColor(two.GetPixelColor(0, 0, 0), Rgb(0, 0, 0)));
    EXPECT_TRUE(SameColor(two.GetPixelColor(3, 0, 0), Rgb(255, 255, 255)));
    // Each channel by itself.
    CKyImage channels(2, 1, 24, 0);
    // Across all channels the values already span 0 to 255, so a stretch with one common range
    // would change nothing. Only separate ranges take red from 10..20 and green from 100..200 to
    // the full span.
    channels.SetPixelColor(0, 0, Rgb(10, 100, 0));
    channels.SetPixelColor(1, 0, Rgb(20, 200, 255));
    ASSERT_EQ(channels.HistogramStretch(2), 1);
    EXPECT_TRUE(SameColor(channels.GetPixelColor(0, 0, 0), Rgb(0, 0, 0)));
    EXPECT_TRUE(SameColor(channels.GetPixelColor(1, 0, 0), Rgb(255, 255, 255)));
}

TEST(KyImageHistogram, CountsAndMean)
{
    CKyImage image(4, 2, 24, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            image.SetPixelColor(x, y, x == 0 ? Rgb(255, 0, 0) : Rgb(10, 20, 30));
    std::array<int32_t, 256> red{}, green{}, blue{}, gray{};
    // The return value is the largest count found: six of the eight pixels share one colour.
    EXPECT_EQ(image.Histogram(red.data(), green.data(), blue.data(), gray.data()), 6);
    EXPECT_EQ(red[255], 2);
    EXPECT_EQ(red[10], 6);
    EXPECT_EQ(blue[30], 6);
    // Grey is (306 R + 601 G + 117 B) >> 10, with weights that add up to 1024. Pure red gives
    // 78030 >> 10 = 76.
    EXPECT_EQ(gray[(255 * 306) >> 10], 2);
    // In HSL the first array counts the hue: red has hue 0.
    EXPECT_EQ(image.Histogram(red.data(), nullptr, nullptr, nullptr, 1), 6);
    EXPECT_EQ(red[0], 2);
    // The same integer luma, averaged over all pixels: two at 76 and six at 18 give 260 / 8 =
    // 32.5.
    EXPECT_NEAR(image.Mean(), (2 * ((255 * 306) >> 10) + 6 * ((10 * 306 + 20 * 601 + 30 * 117) >> 10)) / 8.0, 1e-3);
    // The rectangle is left, top, right, bottom with rows counted from below, so top is the larger
    // number. Right and top are exclusive: this selects column 0 in rows 0 and 1, the two red
    // pixels, and from here on both members count nothing else.
    ASSERT_EQ(image.SelectionAddRect(RECT{0, 2, 1, 0}), 1);
    EXPECT_EQ(image.Histogram(red.data()), 2);
    EXPECT_NEAR(image.Mean(), (255 * 306) >> 10, 1e-3);
}

TEST(KyImageDither, EveryMethodGivesBlackAndWhiteKeepingTheMeanLevel)
{
    for (int32_t method = 0; method <= 7; ++method) {
        SCOPED_TRACE(method);
        // The two ends matter as much as the middle: 0 and 255 may not pick up more than stray
        // pixels of the other colour.
        for (int level : {0, 64, 128, 200, 255}) {
            CKyImage image(64, 64, 8, 0);
            image.SetGrayPalette();
            image.Clear(uint8_t(level));
            ASSERT_EQ(image.Dither(method), 1);
            ASSERT_EQ(image.GetBpp(), 1);
            int white = 0;
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    white += image.GetPixelColor(x, y, 0).rgbRed == 255 ? 1 : 0;
            // The share of white must equal the level's share of 255: level 128 asks for about
            // 2056 of the 4096 pixels. The slack of 0.035 is some 143 pixels and leaves room for
            // errors lost at the borders.
            EXPECT_NEAR(white / 4096.0, level / 255.0, 0.035) << level;
        }
    }
}

TEST(KyImageDither, OrderedFourByFourFollowsTheMatrix)
{
    // A pixel turns white when its cell lies below the level scaled to sixteenths. 128 comes to
    // about 8, so cells 0 to 7 are white and half the area is lit. The 8 by 8 picture holds the
    // matrix four times, which also tests that it repeats.
    static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    CKyImage image(8, 8, 24, 0);
    image.Clear(128);
    ASSERT_EQ(image.Dither(DitherOrdered4), 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(image.GetPixelIndex(x, y), kMatrix[y % 4][x % 4] < 8 ? 1 : 0) << x << "," << y;
}

TEST(KyImageFilters, KnownBehaviourOfTheOtherFilters)
{
    // A flat picture stays flat under the smoothing and sharpening filters.
    for (int which = 0; which < 4; ++which) {
        CKyImage flat(16, 12, 24, 0);
        flat.Clear(77);
        CKyImage before(flat);
        // Jitter belongs here too: it only moves pixels about, and on a flat picture every pixel
        // it can pick is the same.
        const int done = which == 0   ? flat.Repair(0.25f, 5, 2)
                         : which == 1 ? flat.UnsharpMask(2, 1)
                         : which == 2 ? flat.SelectiveBlur(2, 30)
                                      : flat.Jitter(3);
        ASSERT_EQ(done, 1);
        EXPECT_TRUE(SamePixels(flat, before)) << which;
    }
    // Repair smooths noise; the unsharp mask steepens an edge.
    CKyImage noisy;
    FillRandom(noisy, 30, 30, true, 11);
    auto variance = [](CKyImage& image) {
        double sum = 0, squares = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                const double v = image.GetPixelIndex(x, y);
                sum += v;
                squares += v * v;
            }
        // Mean of the squares less the square of the mean, over the 30 * 30 = 900 pixels.
        return squares / 900 - (sum / 900) * (sum / 900);
    };
    const double noise = variance(noisy);
    ASSERT_EQ(noisy.Repair(0.25f, 10), 1);
    EXPECT_LT(variance(noisy), noise / 2);
    CKyImage edge(20, 1, 8, 0);
    edge.SetGrayPalette();
    for (int32_t x = 0; x < 20; ++x)
        edge.SetPixelIndex(x, 0, x < 10 ? 100 : 150);
    ASSERT_EQ(edge.UnsharpMask(2, 1), 1);
    // The mask overshoots on both sides of the step: the last dark pixel gets darker, the first
    // bright one brighter. Pixel 0 is too far from the step for the blur to reach it and must keep
    // its level.
    EXPECT_LT(edge.GetPixelIndex(9, 0), 100);
    EXPECT_GT(edge.GetPixelIndex(10, 0), 150);
    EXPECT_EQ(edge.GetPixelIndex(0, 0), 100);
    // Noise changes every level it reaches; level 0 changes nothing.
    CKyImage grey(50, 50, 24, 0);
    grey.Clear(128);
    CKyImage still(grey);
    // This copy has to stay unchanged, since it is the reference for the noisy picture below.
    ASSERT_EQ(still.Noise(0), 1);
    EXPECT_TRUE(SamePixels(still, grey));
    ASSERT_EQ(grey.Noise(40), 1);
    // Not all 2500 pixels can be demanded, because a random offset may come out as zero.
    EXPECT_GT(DifferentPixels(grey, still), 2000);
    // The amount is the full width of the noise: 40 means at most 20 up or down.
    EXPECT_EQ(DifferentPixels(grey, still, 20), 0);
    // Contour: white where flat, dark along a step.
    CKyImage step(10, 10, 8, 0);
    step.SetGrayPalette();
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            step.SetPixelIndex(x, y, x < 5 ? 0 : 200);
    ASSERT_EQ(step.Contour(), 1);
    // Column 1 sees only level 0 around it. Column 4 is the last before the jump from 0 to 200.
    EXPECT_EQ(step.GetPixelIndex(1, 5), 255);
    EXPECT_LT(step.GetPixelIndex(4, 5), 100);
}

TEST(KyImageFilters, JitterTakesPixelsFromWithinTheRadius)
{
    CKyImage image(40, 30, 8, 0);
    image.SetGrayPalette();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image.SetPixelIndex(x, y, uint8_t(x * 6));
    // Levels rise by 6 per column and are equal down each column, so a level tells the column it
    // came from. A radius of 2 can shift a level by at most 2 * 6 = 12. The highest level, 39 * 6
    // = 234, still fits a byte.
    CKyImage jittered(image);
    ASSERT_EQ(jittered.Jitter(2), 1);
    EXPECT_GT(DifferentPixels(jittered, image), 100);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_LE(std::abs(jittered.GetPixelIndex(x, y) - image.GetPixelIndex(x, y)), 12);
}

TEST(KyImageFilters, TextBlurSoftensAroundDarkStrokes)
{
    CKyImage page(9, 3, 8, 0);
    page.SetGrayPalette();
    page.Clear(255);
    page.SetPixelIndex(4, 1, 0);
    CKyImage horizontal(page), none(page);
    // One dark pixel on white, blurred sideways to a depth of 3. The darkening halves with each
    // step: 255 - 127.5, 255 - 63.75 and 255 - 31.9 give 128, 191 and 223, and the fourth pixel
    // keeps its 255.
    ASSERT_EQ(horizontal.TextBlur(100, 2, 3, 1, 0), 1);
    EXPECT_EQ(horizontal.GetPixelIndex(4, 1), 0);
    EXPECT_EQ(horizontal.GetPixelIndex(3, 1), 128); // halfway at one pixel
    EXPECT_EQ(horizontal.GetPixelIndex(2, 1), 191); // a quarter at two
    EXPECT_EQ(horizontal.GetPixelIndex(1, 1), 223); // an eighth at three
    EXPECT_EQ(horizontal.GetPixelIndex(0, 1), 255);
    EXPECT_EQ(horizontal.GetPixelIndex(4, 0), 255); // vertical blurring is off
    // Depth 0 switches the blur off, yet the call still reports success.
    ASSERT_EQ(none.TextBlur(100, 2, 0), 1);
    EXPECT_TRUE(SamePixels(none, page));
}

TEST(KyImageFilters, SelectiveBlurKeepsEdges)
{
    CKyImage image;
    FillRandom(image, 30, 20, true, 4);
    // A faint texture on the left, a strong edge on the right.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            // The random level is read before the same pixel is overwritten, so the picture is its
            // own source of noise. The texture spans 100 to 106, less than the limit of 10 used
            // below, so all of it may be averaged.
            const int faint = 100 + (image.GetPixelIndex(x, y) % 7);
            image.SetPixelIndex(x, y, uint8_t(x < 20 ? faint : (x < 25 ? 0 : 255)));
        }
    CKyImage blurred;
    // With a target given, the result goes there and the source stays as it was, which the
    // comparison further down depends on.
    ASSERT_EQ(image.SelectiveBlur(1, 10, &blurred), 1);
    // Neighbours across the edge differ by 255, far above the limit of 10, and are left out of the
    // average, so both sides keep their exact levels.
    EXPECT_EQ(blurred.GetPixelIndex(24, 10), 0);
    EXPECT_EQ(blurred.GetPixelIndex(25, 10), 255);
    int smoothed = 0;
    // Stays clear of the picture's border and of the strong edge at column 20, leaving 256 pixels
    // of plain texture.
    for (int32_t y = 2; y < 18; ++y)
        for (int32_t x = 2; x < 18; ++x)
            smoothed += blurred.GetPixelIndex(x, y) != image.GetPixelIndex(x, y) ? 1 : 0;
    EXPECT_GT(smoothed, 100);
}

TEST(KyImageFilters, FloodFillFillsTheConnectedAreaWithinTolerance)
{
    CKyImage image(10, 6, 24, 0);
    image.Clear(255);
    for (int32_t y = 0; y < 6; ++y)
        image.SetPixelColor(5, y, Rgb(0, 0, 0)); // a wall
    image.SetPixelColor(1, 1, Rgb(250, 250, 250));
    CKyImage filled(image);
    // Tolerance 10 lets the fill take the pixel at 250, which is 5 away from white. The wall spans
    // the full height, so the right side cannot be reached. The last two arguments also put the
    // filled area into the selection, at level 200.
    ASSERT_EQ(filled.FloodFill(2, 2, Rgb(255, 0, 0), 10, 255, 1, 200), 1);
    EXPECT_TRUE(SameColor(filled.GetPixelColor(0, 0, 0), Rgb(255, 0, 0)));
    EXPECT_TRUE(SameColor(filled.GetPixelColor(1, 1, 0), Rgb(255, 0, 0)));
    EXPECT_TRUE(SameColor(filled.GetPixelColor(5, 3, 0), Rgb(0, 0, 0)));
    EXPECT_TRUE(SameColor(filled.GetPixelColor(7, 3, 0), Rgb(255, 255, 255)));
    EXPECT_EQ(filled.SelectionGet(0, 0), 200);
    EXPECT_EQ(filled.SelectionGet(7, 3), 0);
    CKyImage exact(image), half(image);
    // Without a tolerance only the exact start colour is filled, so the pixel at 250 stays.
    ASSERT_EQ(exact.FloodFill(2, 2, Rgb(255, 0, 0)), 1);
    EXPECT_TRUE(SameColor(exact.GetPixelColor(1, 1, 0), Rgb(250, 250, 250)));
    ASSERT_EQ(half.FloodFill(2, 2, Rgb(255, 0, 0), 0, 128), 1);
    // Opacity 128 mixes: green and blue keep 255 * (255 - 128) / 255 = 127, while red is 255 in
    // both colours.
    EXPECT_TRUE(SameColor(half.GetPixelColor(0, 0, 0), Rgb(255, 127, 127)));
    // Columns run from 0 to 9, so a start at 10 lies outside and is refused with 0.
    EXPECT_EQ(image.FloodFill(10, 2, Rgb(1, 1, 1)), 0);
}

TEST(KyImageFilters, TraceOutlinesTheTargetColour)
{
    CKyImage image(7, 7, 24, 0);
    image.Clear(0);
    for (int32_t y = 1; y <= 5; ++y)
        for (int32_t x = 1; x <= 5; ++x)
            image.SetPixelColor(x, y, Rgb(0, 255, 0));
    // The outline is drawn on the target's own pixels, not around them: of the 5 by 5 square the
    // outer 16 turn red, the inner 9 stay green and the background is untouched.
    ASSERT_EQ(image.Trace(Rgb(0, 255, 0), Rgb(255, 0, 0)), 1);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 5;
            const bool border = inside && (x == 1 || x == 5 || y == 1 || y == 5);
            const RGBQUAD expected = border ? Rgb(255, 0, 0) : inside ? Rgb(0, 255, 0) : Rgb(0, 0, 0);
            EXPECT_TRUE(SameColor(image.GetPixelColor(x, y, 0), expected)) << x << "," << y;
        }
}

TEST(KyImageAdaptiveThreshold, SeparatesStrokesUnderUnevenLight)
{
    // The left half dark (40, strokes 80), the right half bright (180,
    // strokes 220): one global level cannot separate both.
    CKyImage image(128, 64, 8, 0);
    image.SetGrayPalette();
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            // Strokes are 4 columns wide and repeat every 16, so each box of 32 columns holds two
            // whole periods and the same share of strokes.
            const bool stroke = (x % 16) < 4;
            const int base = x < 64 ? 40 : 180;
            image.SetPixelIndex(x, y, uint8_t(base + (stroke ? 40 : 0)));
        }
    CKyImage adaptive(image);
    ASSERT_EQ(adaptive.AdaptiveThreshold(1, 32, nullptr, 0, 1.0f), 1);
    ASSERT_EQ(adaptive.GetBpp(), 1);
    // Away from the middle, where the levels of the two halves are
    // interpolated, every stroke is white and the rest black.
    for (int32_t y : {10, 40})
        for (int32_t x = 0; x < 128; ++x) {
            // Boxes of 32 have their centres at columns 16, 48, 80 and 112. The blend between dark
            // and bright runs from 48 to 80, and the skipped range 40 to 87 covers it with a
            // margin.
            if (x >= 40 && x < 88)
                continue;
            const bool stroke = (x % 16) < 4;
            EXPECT_EQ(adaptive.GetPixelIndex(x, y), stroke ? 1 : 0) << x << "," << y;
        }
    // The one global level loses the strokes of the dark half.
    CKyImage global(image);
    ASSERT_EQ(global.Threshold(uint8_t(global.OptimalThreshold(1))), 1);
    // Both points lie on strokes: column 2 at level 80 in the dark half, column 98 at level 220 in
    // the bright one. A single level between the halves turns the first black.
    EXPECT_EQ(global.GetPixelIndex(2, 10), 0);
    EXPECT_EQ(global.GetPixelIndex(98, 10), 1);
}

// Each member that changes pixels, run with a selection: the pixels outside
// it stay as they were.
struct Member
{
    const char* name;
    std::function<int(CKyImage&)> apply;
    // False for members that leave a grey picture as it is; their grey run is skipped, since the
    // test demands a change inside the selection.
    bool changesGray = true;
};

TEST(KyImageSelection, LimitsEveryToneAndFilterMember)
{
    // Static so that the lambda in the table can use it without a capture.
    static const uint8_t kZero[256] = {};
    // FloodFill and Trace work from the pixel at (8, 9), the middle of the selected ellipse, so
    // they are sure to find something to change inside. FloodFill's tolerance of 255 lets it
    // spread over any colour, and the selection alone must stop it.
    const Member members[] = {
        {"Median", [](CKyImage& i) { return i.Median(5); }},
        {"Erode", [](CKyImage& i) { return i.Erode(3); }},
        {"Dilate", [](CKyImage& i) { return i.Dilate(); }},
        {"Edge", [](CKyImage& i) { return i.Edge(); }},
        {"Contour", [](CKyImage& i) { return i.Contour(); }},
        {"Jitter", [](CKyImage& i) { return i.Jitter(3); }},
        {"Noise", [](CKyImage& i) { return i.Noise(50); }},
        {"Repair", [](CKyImage& i) { return i.Repair(0.25f, 3, 1); }},
        {"UnsharpMask", [](CKyImage& i) { return i.UnsharpMask(2, 2); }},
        {"Gamma", [](CKyImage& i) { return i.Gamma(1.8f); }},
        {"GammaRGB", [](CKyImage& i) { return i.GammaRGB(1.8f, 0.5f, 1.2f); }},
        {"ShiftRGB", [](CKyImage& i) { return i.ShiftRGB(30, -30, 10); }},
        {"Light", [](CKyImage& i) { return i.Light(40, 30); }},
        {"Lut", [](CKyImage& i) { return i.Lut(kZero); }},
        {"Colorize", [](CKyImage& i) { return i.Colorize(30, 200); }},
        {"Solarize", [](CKyImage& i) { return i.Solarize(90); }},
        {"Saturate", [](CKyImage& i) { return i.Saturate(60); }, false},
        {"ConvertColorSpace", [](CKyImage& i) { return i.ConvertColorSpace(2, 0); }},
        {"RedEyeRemove", [](CKyImage& i) { return i.RedEyeRemove(); }, false},
        {"HistogramStretch", [](CKyImage& i) { return i.HistogramStretch(2); }},
        {"HistogramEqualize", [](CKyImage& i) { return i.HistogramEqualize(); }},
        {"HistogramNormalize", [](CKyImage& i) { return i.HistogramNormalize(); }},
        {"HistogramRoot", [](CKyImage& i) { return i.HistogramRoot(); }},
        {"HistogramLog", [](CKyImage& i) { return i.HistogramLog(); }},
        {"Threshold2", [](CKyImage& i) { return i.Threshold2(128, 1, Rgb(0, 0, 255)); }},
        {"FloodFill", [](CKyImage& i) { return i.FloodFill(8, 9, Rgb(0, 0, 255), 255); }},
        {"Trace", [](CKyImage& i) { return i.Trace(i.GetPixelColor(8, 9, 0), Rgb(0, 0, 255)); }},
        {"TextBlur", [](CKyImage& i) { return i.TextBlur(128, 2, 4); }},
        {"SelectiveBlur", [](CKyImage& i) { return i.SelectiveBlur(2, 255); }},
        {"GaussianBlur", [](CKyImage& i) { return i.GaussianBlur(2); }},
        {"CircleTransform", [](CKyImage& i) { return i.CircleTransform(2, 0, 3); }},
        {"Negative", [](CKyImage& i) { return i.Negative(); }},
    };
    for (bool gray : {false, true}) {
        for (const Member& member : members) {
            if (gray && !member.changesGray)
                continue;
            SCOPED_TRACE(std::string(member.name) + (gray ? " grey" : ""));
            CKyImage image;
            FillRandom(image, 24, 18, gray, 21);
            // Levels 60 to 190, so that the histogram members have room.
            std::array<uint8_t, 256> squeeze{};
            // The highest level becomes 60 + 127 = 187. On a picture that already filled 0 to 255,
            // a stretch could leave every pixel as it was and the check for changes inside would
            // fail.
            for (int v = 0; v < 256; ++v)
                squeeze[size_t(v)] = uint8_t(60 + v / 2);
            // Must come before the selection is made: Lut obeys the selection as well and would
            // squeeze only the pixels inside it.
            ASSERT_EQ(image.Lut(squeeze.data()), 1);
            ASSERT_EQ(image.SelectionAddEllipse(RECT{2, 16, 14, 2}), 1);
            // Copied after the selection is set, so that the copy carries it. The loop asks this
            // copy what lies inside, which stays right even if the member altered the selection of
            // the other picture.
            CKyImage before(image);
            ASSERT_EQ(member.apply(image), 1);
            int changedInside = 0;
            for (int32_t y = 0; y < 18; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    const bool same = SameColor(image.GetPixelColor(x, y, 0), before.GetPixelColor(x, y, 0));
                    if (!before.SelectionIsInside(x, y)) {
                        ASSERT_TRUE(same) << x << "," << y;
                    } else {
                        changedInside += same ? 0 : 1;
                    }
                }
            // A member that did nothing at all would pass the check outside the selection; this
            // one catches it.
            EXPECT_GT(changedInside, 0);
        }
    }
}

TEST(KyImagePalette, BlendAndHuePalettes)
{
    CKyImage image(4, 4, 8, 0);
    image.SetGrayPalette();
    // The colour has red in its lowest byte, as in a COLORREF. At 50 percent each channel moves
    // halfway: black's red goes from 0 to 127.5, rounded to 128, and white's green and blue fall
    // from 255 to 128.
    image.BlendPalette(0x000000FF, 50); // half way to red
    EXPECT_TRUE(SameColor(image.GetPaletteColor(0), Rgb(128, 0, 0)));
    EXPECT_TRUE(SameColor(image.GetPaletteColor(255), Rgb(255, 128, 128)));
    image.HuePalette();
    EXPECT_GE(image.GetPaletteColor(0).rgbRed, 250);
    EXPECT_LE(image.GetPaletteColor(0).rgbGreen + image.GetPaletteColor(0).rgbBlue, 5);
    std::set<uint32_t> colours;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD c = image.GetPaletteColor(uint8_t(i));
        // A wide gap between the largest and smallest channel means full saturation at medium
        // lightness, so only the hue can vary along the palette.
        EXPECT_GE(std::max({c.rgbRed, c.rgbGreen, c.rgbBlue}) - std::min({c.rgbRed, c.rgbGreen, c.rgbBlue}), 250);
        // Packed into one integer because std::set needs an ordering, which RGBQUAD does not have.
        colours.insert(CKyImage::RGBQUADtoRGB(c));
    }
    // Some neighbouring hues may round to the same bytes, so fewer than 256 distinct colours are
    // accepted.
    EXPECT_GT(colours.size(), 200u);
}

} // namespace
