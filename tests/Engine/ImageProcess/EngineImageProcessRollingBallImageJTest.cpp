// The rolled background beside ImageJ's "Subtract Background..." with
// "create" (the background itself) and no pre-smoothing, on a made particle
// picture. ImageJ's ball differs in small ways (a float ball on the unrounded
// radius, partial blocks kept, another enlargement), so the two agree within a
// tolerance, away from a border where this ball, which never uses the small
// picture's outer rows and columns, can climb onto a particle.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"
#include "tests/Engine/ImageProcess/RollingBallSteps.h"
#include "tests/Support/ImageJRunner.h"
#include "tests/Support/ParticlePicture.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct OracleCase
{
    int radius;
    int width;
    int height;
    unsigned seed;
};

class RollingBallImageJ : public testing::TestWithParam<OracleCase>
{
};

TEST_P(RollingBallImageJ, BackgroundAgreesWithImageJ)
{
    if (!ImageJ::Available())
        GTEST_SKIP() << "ImageJ or xvfb-run is not installed";
    const OracleCase c = GetParam();
    ParticlePicture::Settings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.discs = c.width * c.height / 10000;
    settings.seed = c.seed;
    const std::vector<uint8_t> values = ParticlePicture::Make(settings);
    CKyImage image;
    ParticlePicture::ToImage(values, c.width, c.height, image);

    CKyImage background;
    RollingBallSteps::EstimateBackground(image, c.radius, background);
    ASSERT_TRUE(background.IsValid());
    const uint8_t* ours = background.GetBits(0);

    // ImageJ's first row is our stored row 0.
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("imagej");
    ImageJ::WriteRaw(folder / "picture.raw", values);
    const std::string macro = ImageJ::OpenRaw(folder / "picture.raw", c.width, c.height) +
                              "run(\"Subtract Background...\", \"rolling=" + std::to_string(c.radius) +
                              " create disable\");\n"
                              "saveAs(\"Raw Data\", \"" +
                              (folder / "background.raw").string() + "\");\nprint(\"saved=1\");\n";
    const ImageJ::MacroRun run = ImageJ::RunMacro(folder, macro);
    ASSERT_TRUE(run.finished) << run.output;
    const std::vector<uint8_t> theirs = ImageJ::ReadRaw(folder / "background.raw");
    ASSERT_EQ(theirs.size(), values.size()) << run.output;

    // The half patch and two blocks.
    const CEngineImageProcessRollingBall ball(c.radius);
    const int border = (ball.width / 2 + 2) * ball.shrinkFactor;
    int within2 = 0;
    int compared = 0;
    int largest = 0;
    for (int y = border; y < c.height - border; ++y)
        for (int x = border; x < c.width - border; ++x) {
            const std::size_t i = std::size_t(y) * c.width + x;
            const int d = std::abs(int(ours[i]) - int(theirs[i]));
            largest = std::max(largest, d);
            within2 += d <= 2;
            ++compared;
        }
    ASSERT_GT(compared, 0);
    const double share = double(within2) / compared;
    RecordProperty("within2", std::to_string(share));
    RecordProperty("largest", std::to_string(largest));
    std::printf("radius %d, %d x %d: %.4f within 2, largest %d\n", c.radius, c.width, c.height, share, largest);
    EXPECT_GE(share, 0.995) << "largest difference " << largest;
    EXPECT_LE(largest, 8) << "share within 2: " << share;
}

INSTANTIATE_TEST_SUITE_P(ParticlePictures, RollingBallImageJ,
                         testing::Values(OracleCase{50, 640, 480, 1}, OracleCase{50, 517, 389, 7},
                                         OracleCase{25, 400, 300, 3}, OracleCase{120, 800, 600, 5}),
                         [](const testing::TestParamInfo<OracleCase>& info) {
                             return "Radius" + std::to_string(info.param.radius) + "_" +
                                    std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
