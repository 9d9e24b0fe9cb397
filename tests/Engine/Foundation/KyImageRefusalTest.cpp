// Members given what they cannot use: a non-finite angle or value, a null
// table, a kernel size or method out of range, a geometry beyond the size
// limit. Each returns 0 and leaves the image as it was (depth, palette,
// pixels, alpha and selection).

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace KyImageTest;
using namespace KyImaging;

namespace {

// Reaches the members as an ordinary argument. Each comparison with NaN except != is false, so a
// plain range test of the form "x < low || x > high" would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One call that has to be refused. The name becomes the test name, so it must be unique and hold
// only letters, digits and underscores.
struct Refusal
{
    const char* name;
    // Receives the prepared image and passes on the member's return value. It runs once for each
    // depth, on a new image, so its arguments must be unacceptable at both.
    std::function<int(CKyImage&)> call;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The parameterised tests run as Members/KyImageRefusals, which keeps them apart from the plain
// TEST cases registered under KyImageRefusals below.
class KyImageRefusals : public testing::TestWithParam<Refusal>
{
};

// Builds an image with as much state as its depth allows, takes a snapshot, makes the refused call
// and compares a second snapshot with the first.
TEST_P(KyImageRefusals, ReturnZeroAndLeaveTheImage)
{
    // The 24-bit pass carries an alpha channel, the 4-bit pass a palette, so between them the
    // snapshots cover both kinds of extra state.
    for (uint32_t bpp : {24u, 4u}) {
        // Adds the depth to any failure message, as both passes share one test name.
        SCOPED_TRACE(bpp);
        CKyImage image;
        FillPattern(image, 13, 9, bpp);
        if (bpp == 24) {
            ASSERT_EQ(image.AlphaCreate(), 1);
            // One pixel gets its own alpha value, so the comparison looks at more than a freshly
            // created channel.
            image.AlphaSet(3, 3, 7);
        }
        // The RECT order is left, top, right, bottom, and top is the larger number because rows
        // count from the bottom. The area lies inside the 13 x 9 image and leaves out (0, 0),
        // which FloodFillOutsideTheSelection relies on.
        ASSERT_EQ(image.SelectionAddRect(RECT{2, 7, 9, 1}), 1);
        // Must come after the alpha and selection are set up, or those steps would show as
        // changes.
        const Snapshot before = Take(image);
        // An expectation, so that a wrong return value does not hide whether the image was altered
        // too.
        EXPECT_EQ(GetParam().call(image), 0);
        EXPECT_EQ(Take(image), before);
    }
}

// A usable table for the red and blue arguments of LutNullGreen, leaving the null green one as the
// only ground for refusal. At namespace scope the lambdas can use it without a capture.
uint8_t kTable[256] = {};

// Several rows sit just past a bound of the 13 x 9 image: QIShrink to a width of 14, Expand to a
// width of 12, and FloodFill at x = 13 where the last column is 12. Changing the size of the test
// image means revisiting them.
const Refusal kRefusals[] = {
    {"Rotate2NaN", [](CKyImage& i) { return i.Rotate2(kNaN); }},
    {"Rotate2Infinite", [](CKyImage& i) { return i.Rotate2(kInfinity); }},
    {"RotateNaN", [](CKyImage& i) { return i.Rotate(kNaN); }},
    {"Rotate2UnknownMethod", [](CKyImage& i) { return i.Rotate2(10, nullptr, 19); }},
    {"Rotate2NoMethod", [](CKyImage& i) { return i.Rotate2(10, nullptr, 0); }},
    {"Rotate2UnknownOverflow", [](CKyImage& i) { return i.Rotate2(10, nullptr, IM_BILINEAR, 7); }},
    {"Resample2NoWidth", [](CKyImage& i) { return i.Resample2(0, 5); }},
    {"Resample2Negative", [](CKyImage& i) { return i.Resample2(5, -1); }},
    {"Resample2BeyondTheLimit", [](CKyImage& i) { return i.Resample2(INT32_MAX, INT32_MAX); }},
    {"Resample2UnknownMethod", [](CKyImage& i) { return i.Resample2(20, 20, 99); }},
    {"QIShrinkLarger", [](CKyImage& i) { return i.QIShrink(14, 9); }},
    {"QIShrinkNoSize", [](CKyImage& i) { return i.QIShrink(0, 3); }},
    {"ExpandNegative", [](CKyImage& i) { return i.Expand(-1, 0, 0, 0, Rgb(1, 2, 3)); }},
    {"ExpandBeyondTheLimit", [](CKyImage& i) { return i.Expand(INT32_MAX, 0, INT32_MAX, 0, Rgb(1, 2, 3)); }},
    {"ExpandBeyondTheByteLimit", [](CKyImage& i) { return i.Expand(0, 0, 40000000, 40000000, Rgb(1, 2, 3)); }},
    {"ExpandSmaller", [](CKyImage& i) { return i.Expand(12, 20, Rgb(1, 2, 3)); }},
    {"ThumbnailNoSize", [](CKyImage& i) { return i.Thumbnail(0, 80, Rgb(1, 2, 3)); }},
    {"ThumbnailBeyondTheLimit", [](CKyImage& i) { return i.Thumbnail(INT32_MAX, INT32_MAX, Rgb(1, 2, 3)); }},
    {"CropRotatedNoWidth", [](CKyImage& i) { return i.CropRotatedRectangle(1, 1, 0, 3, 10); }},
    {"CropRotatedNaN", [](CKyImage& i) { return i.CropRotatedRectangle(1, 1, 3, 3, kNaN); }},
    {"CropRotatedBeyondTheLimit", [](CKyImage& i) { return i.CropRotatedRectangle(1, 1, INT32_MAX, INT32_MAX, 5); }},
    {"SkewNaN", [](CKyImage& i) { return i.Skew(kNaN, 0); }},
    {"SkewInfinite", [](CKyImage& i) { return i.Skew(0, -kInfinity); }},
    {"CircleTransformUnknown", [](CKyImage& i) { return i.CircleTransform(5); }},
    {"CircleTransformNaN", [](CKyImage& i) { return i.CircleTransform(2, 0, kNaN); }},
    {"MedianZero", [](CKyImage& i) { return i.Median(0); }},
    {"MedianTooLarge", [](CKyImage& i) { return i.Median(256); }},
    {"ErodeNegative", [](CKyImage& i) { return i.Erode(-3); }},
    {"DilateTooLarge", [](CKyImage& i) { return i.Dilate(300); }},
    {"EdgeZero", [](CKyImage& i) { return i.Edge(0); }},
    {"LutNull", [](CKyImage& i) { return i.Lut(nullptr); }},
    {"LutNullGreen", [](CKyImage& i) { return i.Lut(kTable, nullptr, kTable); }},
    {"GammaZero", [](CKyImage& i) { return i.Gamma(0); }},
    {"GammaNegative", [](CKyImage& i) { return i.Gamma(-1); }},
    {"GammaNaN", [](CKyImage& i) { return i.Gamma(kNaN); }},
    {"GammaRGBOneNaN", [](CKyImage& i) { return i.GammaRGB(1, kNaN, 1); }},
    {"DitherUnknown", [](CKyImage& i) { return i.Dither(8); }},
    {"DitherNegative", [](CKyImage& i) { return i.Dither(-1); }},
    {"HistogramStretchMethod", [](CKyImage& i) { return i.HistogramStretch(3); }},
    {"HistogramStretchNaN", [](CKyImage& i) { return i.HistogramStretch(0, std::nan("")); }},
    {"HistogramStretchHalf", [](CKyImage& i) { return i.HistogramStretch(0, 0.5); }},
    {"RepairNaN", [](CKyImage& i) { return i.Repair(kNaN); }},
    {"RepairUnstableStep", [](CKyImage& i) { return i.Repair(2); }},
    {"RepairNegativeIterations", [](CKyImage& i) { return i.Repair(0.25f, -1); }},
    {"RepairUnknownSpace", [](CKyImage& i) { return i.Repair(0.25f, 1, 9); }},
    {"JitterNegative", [](CKyImage& i) { return i.Jitter(-1); }},
    {"UnsharpMaskNaN", [](CKyImage& i) { return i.UnsharpMask(kNaN); }},
    {"UnsharpMaskInfiniteAmount", [](CKyImage& i) { return i.UnsharpMask(2, kInfinity); }},
    {"TextBlurNoDecay", [](CKyImage& i) { return i.TextBlur(100, 0); }},
    {"SelectiveBlurNaN", [](CKyImage& i) { return i.SelectiveBlur(kNaN); }},
    {"ColorizeNaN", [](CKyImage& i) { return i.Colorize(10, 10, kNaN); }},
    {"SaturateUnknownSpace", [](CKyImage& i) { return i.Saturate(10, 3); }},
    {"ConvertColorSpaceUnknown", [](CKyImage& i) { return i.ConvertColorSpace(7, 0); }},
    {"AdaptiveThresholdSmallBox", [](CKyImage& i) { return i.AdaptiveThreshold(0, 4); }},
    {"AdaptiveThresholdBalance", [](CKyImage& i) { return i.AdaptiveThreshold(0, 64, nullptr, 0, 2); }},
    {"AdaptiveThresholdMethod", [](CKyImage& i) { return i.AdaptiveThreshold(9); }},
    {"AdaptiveThresholdMask", [](CKyImage& i) {
         // At 3 x 3 the mask does not fit the 13 x 9 image, and that mismatch is what gets
         // refused; the other arguments repeat those of the rows around it.
         CKyImage mask(3, 3, 8, 0);
         return i.AdaptiveThreshold(0, 64, &mask);
     }},
    {"RedEyeRemoveNaN", [](CKyImage& i) { return i.RedEyeRemove(kNaN); }},
    {"FloodFillOutside", [](CKyImage& i) { return i.FloodFill(13, 2, Rgb(1, 2, 3)); }},
    {"FloodFillOutsideTheSelection", [](CKyImage& i) { return i.FloodFill(0, 0, Rgb(1, 2, 3)); }},
};

INSTANTIATE_TEST_SUITE_P(Members, KyImageRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The row itself takes only about 139 KB; it is the turned result that is too large. 46341 * cos
// 45° is about 32768.04, the row's own height adds about 0.7, and rounding up gives 32769 for each
// side.
TEST(KyImageRefusals, ATurnWhoseResultExceedsTheLimit)
{
    // A row of 46341 pixels turned by 45 degrees would need 32769 x 32769
    // colour pixels, 3.2 GB.
    CKyImage row(46341, 1, 24, 0);
    // Gives the pixels a set content before the snapshot is taken.
    row.Clear(9);
    const Snapshot before = Take(row);
    EXPECT_EQ(row.Rotate2(45), 0);
    EXPECT_EQ(Take(row), before);
    CKyImage other;
    // The same turn with a separate destination must be refused as well, and the destination must
    // stay without an image.
    EXPECT_EQ(row.Rotate2(45, &other), 0);
    EXPECT_EQ(other.IsValid(), 0);
}

// Apart from the null outputs given to SplitCMYK and Histogram, the arguments are ordinary ones,
// so the refusal has to come from the missing pixels.
TEST(KyImageRefusals, EmptyImagesRefuseEveryMember)
{
    CKyImage empty;
    EXPECT_EQ(empty.Rotate2(10), 0);
    EXPECT_EQ(empty.Resample2(5, 5), 0);
    EXPECT_EQ(empty.Expand(1, 1, 1, 1, Rgb(0, 0, 0)), 0);
    EXPECT_EQ(empty.Median(), 0);
    EXPECT_EQ(empty.Dither(), 0);
    EXPECT_EQ(empty.Gamma(2), 0);
    EXPECT_EQ(empty.RotateExif(6), 0);
    EXPECT_EQ(empty.SplitCMYK(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(empty.Histogram(nullptr), 0);
    // Mean returns a float, so 0 here is its answer for an image without pixels rather than a
    // status code.
    EXPECT_EQ(empty.Mean(), 0.0f);
    // Checked last, to show that none of the calls above gave the image any pixels.
    EXPECT_EQ(empty.IsValid(), 0);
}

} // namespace
