// The line-profile tool: samples against the saved picture as Pillow reads
// it, the raster's ends and the picture's borders, lines far outside, live
// video with a turned camera, the callback codes in order, and the drawing.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputObjectLineProfile.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace EdgeToolTest;
using Tool = CEngineInputObjectLineProfile;

// A picture of random colours (24-bit) or random grey levels (8-bit).
CKyImage RandomPicture(bool grey)
{
    CKyImage image;
    KyImageTest::FillRandom(image, kWidth, kHeight, grey);
    return image;
}

// Two clicks through the host view; the samples.
std::vector<Tool::ResultData> Profile(CKyImage& image, double x0, double y0, double x1, double y1)
{
    Scene<Tool> scene(&image);
    scene.view.Click(x0, y0);
    scene.view.Click(x1, y1);
    EXPECT_EQ(scene.codes.back(), Tool::kCodeSampled);
    return *scene.tool.GetResult();
}

TEST(EngineInputLineProfileTest, SamplesAreThePixelsPillowReadsFromTheSavedPicture)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("profile");
    for (const bool grey : {false, true}) {
        CKyImage image = RandomPicture(grey);
        const std::filesystem::path file = folder / (grey ? "grey.png" : "colour.png");
        ASSERT_EQ(image.Save(KyImageTest::Wide(file), 4), 1);
        KyImageTest::Decoded pillow;
        ASSERT_TRUE(KyImageTest::ReadWithPillow(file, pillow));
        for (const auto& [a, b] : {std::pair{CKyPoint3D(5, 3, 0), CKyPoint3D(230, 171, 0)},
                                   std::pair{CKyPoint3D(200, 10, 0), CKyPoint3D(12, 190, 0)},
                                   std::pair{CKyPoint3D(17, 180, 0), CKyPoint3D(17, 20, 0)}}) {
            Tool tool;
            tool.SetImage(&image);
            CKyPoint3D first = a, second = b;
            tool.OnLButtonDown(0, first, 1.0);
            tool.OnLButtonDown(0, second, 1.0);
            const std::vector<Tool::ResultData>& samples = *tool.GetResult();
            // One sample per raster point, in line order.
            const CKyPoint3DArray raster = CEngineArithmeticGeometry().GetLinePoints(a, b);
            ASSERT_EQ(int(samples.size()), raster.GetCount());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const CKyPoint3D& p = samples[i].position;
                ASSERT_EQ(p, raster[int(i)]);
                const uint8_t* theirs = &pillow.rgba[(std::size_t(p.y) * kWidth + std::size_t(p.x)) * 4];
                const RGBQUAD c = samples[i].colour;
                ASSERT_EQ(c.rgbRed, theirs[0]) << p.x << ", " << p.y;
                ASSERT_EQ(c.rgbGreen, theirs[1]);
                ASSERT_EQ(c.rgbBlue, theirs[2]);
                // As the program reads it: blue in bits 0 to 7.
                const uint32_t packed = Tool::Packed(c);
                ASSERT_EQ(packed & 0xFF, theirs[2]);
                ASSERT_EQ((packed >> 8) & 0xFF, theirs[1]);
                ASSERT_EQ((packed >> 16) & 0xFF, theirs[0]);
                ASSERT_EQ(std::memcmp(&packed, &c, 4), 0);
            }
        }
    }
}

TEST(EngineInputLineProfileTest, TheRasterStopsBeforeTheSecondEndAndInsideThePicture)
{
    CKyImage image = RandomPicture(false);
    struct Case
    {
        std::string name;
        CKyPoint3D a;
        CKyPoint3D b;
        std::vector<double> xs; // the sampled columns, in order
        double y;
    };
    const std::vector<Case> cases{
        {"second end excluded", {10, 5, 0}, {14, 5, 0}, {10, 11, 12, 13}, 5},
        {"reversed", {14, 5, 0}, {10, 5, 0}, {14, 13, 12, 11}, 5},
        {"a start left of the picture", {-3, 5, 0}, {3, 5, 0}, {0, 1, 2}, 5},
        {"the top row", {3, 0.6, 0}, {7, 0.6, 0}, {3, 4, 5, 6}, 0},
        {"the last row", {3, kHeight - 0.5, 0}, {6, kHeight - 0.5, 0}, {3, 4, 5}, kHeight - 1},
        {"the row below the picture", {3, kHeight, 0}, {9, kHeight, 0}, {}, 0},
        {"the right border", {kWidth - 2, 9, 0}, {kWidth + 5, 9, 0}, {kWidth - 2, kWidth - 1}, 9},
    };
    for (const Case& c : cases) {
        Tool tool;
        tool.SetImage(&image);
        std::vector<int> codes;
        tool.SetInputDataUpdateCallBack([&](int code) { codes.push_back(code); });
        CKyPoint3D a = c.a, b = c.b;
        tool.OnLButtonDown(0, a, 1.0);
        tool.OnLButtonDown(0, b, 1.0);
        EXPECT_EQ(codes, (std::vector<int>{2, 1, 0})) << c.name << ": code 0 also for an empty result";
        const std::vector<Tool::ResultData>& samples = *tool.GetResult();
        ASSERT_EQ(samples.size(), c.xs.size()) << c.name;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].position, CKyPoint3D(c.xs[i], c.y, 0)) << c.name;
            const RGBQUAD expected = image.GetPixelColor(int(c.xs[i]), int(kHeight - 1 - c.y), 1);
            EXPECT_EQ(Tool::Packed(samples[i].colour), Tool::Packed(expected)) << c.name;
        }
    }
}

TEST(EngineInputLineProfileTest, ALineFarOutsideSamplesOnlyWhatIsInside)
{
    CKyImage image = RandomPicture(true);
    // Two billion raster points, of which one row of the picture is inside.
    const std::vector<Tool::ResultData> across = Profile(image, 0, 0, 0, 0);
    EXPECT_TRUE(across.empty()) << "equal ends give no raster";
    Tool tool;
    tool.SetImage(&image);
    CKyPoint3D a(-1e9, 50, 0), b(1e9, 50, 0);
    tool.OnLButtonDown(0, a, 1.0);
    tool.OnLButtonDown(0, b, 1.0);
    ASSERT_EQ(tool.GetResult()->size(), std::size_t(kWidth));
    EXPECT_EQ(tool.GetResult()->front().position, CKyPoint3D(0, 50, 0));
    EXPECT_EQ(tool.GetResult()->back().position, CKyPoint3D(kWidth - 1, 50, 0));
    // Steep, and entirely beside the picture.
    CKyPoint3D c(-5e8, -1e9, 0), d(-4e8, 1e9, 0);
    tool.OnLButtonDown(0, c, 1.0);
    tool.OnLButtonDown(0, d, 1.0);
    EXPECT_TRUE(tool.GetResult()->empty());
}

TEST(EngineInputLineProfileTest, CodesComeInTheirOrderAndTheSamplesAfterCodeOne)
{
    CKyImage image = RandomPicture(false);
    Scene<Tool> scene(&image);
    std::vector<std::size_t> sizes;
    scene.tool.SetInputDataUpdateCallBack([&](int code) {
        scene.codes.push_back(code);
        sizes.push_back(scene.tool.GetResult()->size());
    });
    scene.view.Click(20, 30);
    scene.view.MoveTo(60, 40);
    EXPECT_EQ(scene.tool.GetMovingPoint(), CKyPoint3D(60, 40, 0));
    scene.view.Click(120, 30);
    EXPECT_EQ(scene.codes, (std::vector<int>{2, 2, 1, 0}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 0, 100})) << "code 1 before the samples exist";
    // A third click starts a new line; the samples stay until the next sampling.
    scene.view.Click(50, 60);
    EXPECT_EQ(scene.tool.GetPointCount(), 1);
    EXPECT_EQ(scene.codes.back(), 2);
    EXPECT_EQ(scene.tool.GetResult()->size(), 100u);
    EXPECT_THROW(scene.tool.Calculate(), std::invalid_argument) << "one point";
    // Without a picture Calculate returns at once, firing nothing.
    scene.view.Click(60, 60);
    scene.tool.SetImage(nullptr);
    EXPECT_EQ(scene.tool.GetImagePtr(), nullptr);
    scene.codes.clear();
    scene.tool.Calculate();
    EXPECT_TRUE(scene.codes.empty());
    std::unique_ptr<CEngineDrawObjectBase> fresh(scene.tool.AllocateObject(0));
    EXPECT_EQ(fresh->GetType(), 402);
}

TEST(EngineInputLineProfileTest, InLiveVideoTheSamplesLieUnderTheDrawnLine)
{
    // The camera turned by 30 degrees, the stage at (100, 50). The clicks'
    // cursor correction turns them by -30 degrees about the stage, and the
    // image mapping turns the tool points back by +30 about the picture's
    // centre: the samples lie on the picture under the clicks, counted from
    // the stage at its centre. Without either turn they would lie 30 degrees off.
    const auto onImage = [&](double x, double y) { return CKyPoint3D(kWidth / 2 + x - 100, kHeight / 2 + y - 50, 0); };
    const CKyPoint3D a = onImage(80, 40);
    const CKyPoint3D b = onImage(150, 90);
    // That line drawn white, 3 px wide, on black.
    CKyImage image;
    ASSERT_NE(image.Create(kWidth, kHeight, 24, 0), nullptr);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double t = ((x + 0.5 - a.x) * (b.x - a.x) + (y + 0.5 - a.y) * (b.y - a.y)) / length;
            const double across = std::fabs((x + 0.5 - a.x) * (b.y - a.y) - (y + 0.5 - a.y) * (b.x - a.x)) / length;
            const uint8_t v = (across <= 1.6 && t >= -2 && t <= length + 2) ? 255 : 0;
            image.SetPixelColor(x, kHeight - 1 - y, RGBQUAD{v, v, v, 0});
        }
    LiveScene<Tool> scene(&image, 30.0);
    scene.ClickAt(80, 40);
    scene.ClickAt(150, 90);
    const std::vector<Tool::ResultData>& samples = *scene.tool.GetResult();
    ASSERT_GT(samples.size(), 70u);
    for (const Tool::ResultData& sample : samples)
        ASSERT_EQ(sample.colour.rgbRed, 255) << sample.position.x << ", " << sample.position.y;
    EXPECT_NEAR(samples.front().position.x, a.x, 1.0);
    EXPECT_NEAR(samples.front().position.y, a.y, 1.0);
}

TEST(EngineInputLineProfileTest, TheLineAndItsArrowheadAreDrawnInTheProfileColour)
{
    ScopedProperties restore;
    Properties().SetProgramLineProfileLineColor(D3DCOLORVALUE{0.0f, 1.0f, 0.0f, 1.0f});
    Tool tool;
    EXPECT_TRUE(Black(DrawAlone(tool).pixelColor(50, 50))) << "nothing without points";
    CKyPoint3D a(20, 50, 0);
    tool.OnLButtonDown(0, a, 1.0);
    CKyPoint3D cursor(120, 50, 0);
    tool.OnMouseMove(0, cursor, 1.0);
    const QImage drawn = DrawAlone(tool);
    const auto green = [&](int x, int y) {
        const QColor c = drawn.pixelColor(x, y);
        return c.green() > 100 && c.red() < 60;
    };
    EXPECT_TRUE(green(70, 50)) << "the line follows the cursor";
    EXPECT_TRUE(green(114, 51)) << "inside the arrowhead";
    EXPECT_FALSE(green(70, 53));
    EXPECT_FALSE(green(125, 50)) << "the tip sits on the end";
}

} // namespace
