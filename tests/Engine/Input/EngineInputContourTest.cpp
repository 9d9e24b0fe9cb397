// The contour tool: the traced region outline against OpenCV's flood fill
// and outer contour on the same grey picture, the tolerance's bounds, corner
// contact, and searches that find nothing (no picture, a seed off the
// picture, a picture too large to work on).

#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputExtendObjectContour.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace EdgeToolTest;
using Tool = CEngineInputExtendObjectContour;
using PixelSet = std::set<std::pair<int, int>>;

// The grey picture as a matrix (rows from the top) and as our image, 8-bit
// grey or 24-bit colour with the same grey values.
CKyImage ImageOf(const cv::Mat& grey, int bits)
{
    CKyImage image;
    EXPECT_NE(image.Create(uint32_t(grey.cols), uint32_t(grey.rows), uint32_t(bits), 0), nullptr);
    if (bits == 8)
        image.SetGrayPalette();
    for (int y = 0; y < grey.rows; ++y) {
        uint8_t* row = image.GetBits(uint32_t(grey.rows - 1 - y));
        for (int x = 0; x < grey.cols; ++x) {
            const uint8_t v = grey.at<uint8_t>(y, x);
            if (bits == 8) {
                row[x] = v;
            } else {
                // Weights 306 + 601 + 117 = 1024: grey v stays v.
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        }
    }
    return image;
}

// OpenCV's answer: the region by a fixed-range 8-connected flood fill, and
// the points of its outer contour.
PixelSet OpenCvOutline(const cv::Mat& grey, cv::Point seed, int tolerance)
{
    cv::Mat mask = cv::Mat::zeros(grey.rows + 2, grey.cols + 2, CV_8UC1);
    cv::floodFill(grey, mask, seed, cv::Scalar(), nullptr, cv::Scalar(tolerance), cv::Scalar(tolerance),
                  8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    std::vector<std::vector<cv::Point>> contours;
    cv::Mat region = mask(cv::Rect(1, 1, grey.cols, grey.rows)).clone();
    cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    EXPECT_EQ(contours.size(), 1u);
    PixelSet outline;
    for (const auto& contour : contours)
        for (const cv::Point& p : contour)
            outline.insert({p.x, p.y});
    return outline;
}

PixelSet SetOf(const CKyPoint3DArray& points)
{
    PixelSet set;
    for (int i = 0; i < points.GetCount(); ++i) {
        EXPECT_EQ(points[i].x, std::floor(points[i].x));
        set.insert({int(points[i].x), int(points[i].y)});
    }
    return set;
}

// A click on the seed through the host view, then the search.
PixelSet Traced(CKyImage& image, cv::Point seed, int tolerance, std::vector<int>* codes = nullptr)
{
    ScopedProperties restore;
    Properties().SetContourTolerance(tolerance);
    Scene<Tool> scene(&image);
    scene.view.Click(seed.x, seed.y);
    EXPECT_EQ(scene.tool.GetPointCount(), 1);
    scene.tool.FindEdge();
    EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
    if (codes != nullptr)
        *codes = scene.codes;
    return SetOf(*scene.tool.GetDetectedPoints());
}

// Grey 100 discs and a ring on 200, a gradient, and seeded noise.
cv::Mat Scenery(double noise)
{
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {60, 60}, 40, cv::Scalar(100), cv::FILLED);
    cv::circle(grey, {60, 60}, 15, cv::Scalar(200), cv::FILLED);
    cv::rectangle(grey, {130, 20}, {170, 60}, cv::Scalar(100), cv::FILLED);
    // Touches the square above only at its corner.
    cv::rectangle(grey, {171, 61}, {200, 90}, cv::Scalar(100), cv::FILLED);
    for (int y = 110; y < 190; ++y)
        for (int x = 20; x < 220; ++x)
            grey.at<uint8_t>(y, x) = uint8_t(40 + (x - 20) / 2);
    if (noise > 0) {
        std::mt19937 generator(3);
        std::normal_distribution<double> spread(0.0, noise);
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                grey.at<uint8_t>(y, x) =
                    cv::saturate_cast<uint8_t>(std::lround(grey.at<uint8_t>(y, x) + spread(generator)));
    }
    return grey;
}

TEST(EngineInputContourTest, TheOutlineIsOpenCvsOuterContourOfTheFloodFilledRegion)
{
    struct Case
    {
        std::string name;
        double noise;
        cv::Point seed;
        int tolerance;
    };
    const std::vector<Case> cases{
        {"ring around a hole", 0, {60, 30}, 10},
        {"the background, holes and all", 0, {5, 5}, 10},
        {"everything at tolerance 100", 0, {60, 30}, 100},
        {"squares touching at a corner", 0, {150, 40}, 10},
        {"a gradient, tolerance 8", 0, {120, 150}, 8},
        {"noisy ring", 4, {60, 30}, 12},
        {"noisy gradient", 4, {120, 150}, 15},
        {"noise split into specks", 6, {60, 30}, 3},
    };
    for (const Case& c : cases) {
        const cv::Mat grey = Scenery(c.noise);
        const PixelSet expected = OpenCvOutline(grey, c.seed, c.tolerance);
        for (const int bits : {8, 24}) {
            CKyImage image = ImageOf(grey, bits);
            EXPECT_EQ(Traced(image, c.seed, c.tolerance), expected) << c.name << ", " << bits << " bit";
        }
    }
}

TEST(EngineInputContourTest, ADiscOnItsBackgroundAndTheWholeAreaAtALargeTolerance)
{
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {100, 90}, 30, cv::Scalar(100), cv::FILLED);
    CKyImage image = ImageOf(grey, 8);
    std::vector<int> codes;
    const PixelSet disc = Traced(image, {100, 90}, 10, &codes);
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    EXPECT_EQ(disc, OpenCvOutline(grey, {100, 90}, 10));
    for (const auto& [x, y] : disc)
        EXPECT_NEAR(std::hypot(x - 100, y - 90), 30, 1.0);
    // Tolerance 100 takes in the background: the outline is the picture's border.
    const PixelSet whole = Traced(image, {100, 90}, 100);
    PixelSet border;
    for (int x = 0; x < kWidth; ++x)
        border.insert({{x, 0}, {x, kHeight - 1}});
    for (int y = 0; y < kHeight; ++y)
        border.insert({{0, y}, {kWidth - 1, y}});
    EXPECT_EQ(whole, border);
}

TEST(EngineInputContourTest, GreyLevelsAtTheToleranceBelongToTheRegion)
{
    // Columns 0-9 hold g0 = 100, then one column each of 110, 90 and 111.
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(100));
    grey.col(10).setTo(110);
    grey.col(11).setTo(90);
    grey.col(12).setTo(111);
    CKyImage image = ImageOf(grey, 8);
    const auto rightmost = [](const PixelSet& set) {
        int most = -1;
        for (const auto& p : set)
            most = std::max(most, p.first);
        return most;
    };
    EXPECT_EQ(rightmost(Traced(image, {3, 50}, 10)), 11);
    EXPECT_EQ(rightmost(Traced(image, {3, 50}, 9)), 9);
    // A negative tolerance admits nothing, not even the seed.
    EXPECT_TRUE(Traced(image, {3, 50}, -1).empty());
}

TEST(EngineInputContourTest, InLiveVideoTheOutlineIsMappedBackToToolPoints)
{
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {100, 90}, 30, cv::Scalar(100), cv::FILLED);
    CKyImage image = ImageOf(grey, 8);
    LiveScene<Tool> scene(&image, 25.0);
    // Image pixel (100, 90) under the click: the stage (100, 50) sits at the
    // picture's centre (120, 100).
    scene.ClickAt(80, 40);
    scene.tool.FindEdge();
    const CKyPoint3DArray& points = *scene.tool.GetDetectedPoints();
    const PixelSet expected = OpenCvOutline(grey, {100, 90}, 10);
    ASSERT_GT(points.GetCount(), 100);
    const EdgeToolMechanics::ImageMapping mapping(scene.tool, image);
    PixelSet mapped;
    for (int i = 0; i < points.GetCount(); ++i) {
        const CKyPoint3D p = mapping.ToImage(points[i]);
        ASSERT_NEAR(p.x, std::round(p.x), 1e-6);
        ASSERT_NEAR(p.y, std::round(p.y), 1e-6);
        mapped.insert({int(std::lround(p.x)), int(std::lround(p.y))});
    }
    EXPECT_EQ(mapped, expected);
    // The tool points themselves are turned: they are not the image pixels.
    EXPECT_GT(std::fabs(points[0].x - std::round(points[0].x)) + std::fabs(points[0].y - std::round(points[0].y)),
              1e-3);
}

TEST(EngineInputContourTest, SearchesThatFindNothingLeaveBothListsEmpty)
{
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {100, 90}, 30, cv::Scalar(100), cv::FILLED);
    CKyImage image = ImageOf(grey, 8);
    Scene<Tool> scene(&image);
    // No seed: nothing fires.
    scene.tool.FindEdge();
    EXPECT_TRUE(scene.codes.empty());
    scene.view.MoveTo(50, 50);
    EXPECT_TRUE(scene.codes.empty()) << "a move fires nothing";
    EXPECT_EQ(Cursor(), 2);
    scene.view.Click(100, 90);
    scene.tool.FindEdge();
    ASSERT_GT(scene.tool.GetDetectedPoints()->GetCount(), 100);
    // Copies carry the outline and share the picture.
    const Tool copy(scene.tool);
    EXPECT_EQ(copy.GetImage(), &image);
    EXPECT_EQ(SetOf(*const_cast<Tool&>(copy).GetDetectedPoints()), SetOf(*scene.tool.GetDetectedPoints()));
    std::unique_ptr<CEngineDrawObjectBase> fresh(scene.tool.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 204);

    // Without a picture the old outline must not pass for a new one.
    scene.tool.SetImage(nullptr);
    scene.codes.clear();
    scene.tool.FindEdge();
    EXPECT_EQ(scene.codes, (std::vector<int>{1}));
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);

    // A seed off the picture (the view's image is larger than the picture).
    cv::Mat small(50, 50, CV_8UC1, cv::Scalar(100));
    CKyImage smallImage = ImageOf(small, 8);
    scene.tool.SetImage(&smallImage);
    scene.tool.FindEdge();
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    scene.view.Click(20, 20);
    scene.tool.FindEdge();
    EXPECT_EQ(SetOf(*scene.tool.GetDetectedPoints()).size(), 4u * 49) << "the small picture's border";
    scene.tool.SetImage(&image);
    scene.view.Click(230, 190);
    EXPECT_EQ(scene.tool.GetPointCount(), 1) << "each click replaces the seed";
    scene.tool.SetImage(&smallImage);
    scene.tool.FindEdge();
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    scene.tool.ResetTool();
    EXPECT_EQ(scene.tool.GetPointCount(), 0);
}

TEST(EngineInputContourTest, APictureTooLargeToWorkOnEndsTheSearchEmpty)
{
    // 1-bit, 50,000 x 50,000: more pixels than the mask can index.
    CKyImage huge;
    if (huge.Create(50000, 50000, 1, 0) == nullptr)
        GTEST_SKIP() << "no room for the picture itself";
    Tool tool;
    tool.SetImage(&huge);
    CKyPoint3D seed(10, 10, 0);
    tool.OnLButtonDown(0, seed, 1.0);
    tool.FindEdge();
    EXPECT_EQ(tool.GetDetectedPoints()->GetCount(), 0);
}

} // namespace
