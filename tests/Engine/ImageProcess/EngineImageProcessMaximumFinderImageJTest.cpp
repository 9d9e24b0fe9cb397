// The maximum finder beside ImageJ's Find Maxima on made pictures: our
// segmentation must equal its "Segmented Particles" (255 areas, 0 lines) and
// our maxima its "Single Points", byte for byte. ImageJ's first row is our
// stored row 0, so ties fall the same way in both scan orders.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"
#include "tests/Engine/ImageProcess/MaximaPictures.h"
#include "tests/Support/ImageJRunner.h"
#include "tests/Support/ParticlePicture.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using MaximaPictures::Picture;

struct OracleCase
{
    std::string name;
    // A function, not a finished picture: the case list is built when the tests are registered,
    // but the picture only when its test runs and ImageJ is there.
    std::function<Picture()> make;
    int prominence;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OracleCase; without it a failing parameter would be printed as raw bytes.
void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name << " at prominence " << c.prominence; }

Picture Particles(int width, int height, unsigned seed)
{
    ParticlePicture::Settings settings;
    settings.width = width;
    settings.height = height;
    // One disc per 2500 pixels, rounded down: 256 x 192 gives 19. A picture of fewer than 2500
    // pixels would get none.
    settings.discs = width * height / 2500;
    settings.seed = seed;
    return Picture{width, height, ParticlePicture::Make(settings)};
}

// The bytes that differ, as "(x, y) ours/theirs" for the first few.
std::string Differences(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, int width)
{
    std::string text;
    // Counts every differing byte, though only the first ten are written out, so the total in the
    // message is complete.
    int count = 0;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (ours[i] != theirs[i] && ++count <= 10)
            text += "(" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") " +
                    std::to_string(ours[i]) + "/" + std::to_string(theirs[i]) + " ";
    return std::to_string(count) + " differ: " + text;
}

class MaximumFinderImageJ : public testing::TestWithParam<OracleCase>
{
};

TEST_P(MaximumFinderImageJ, SegmentationAndMaximaEqualImageJs)
{
    // Comes before any picture is made, so a machine without ImageJ skips the test cheaply.
    if (!ImageJ::Available())
        GTEST_SKIP() << "ImageJ or xvfb-run is not installed";
    const OracleCase& c = GetParam();
    const Picture picture = c.make();
    CKyImage image;
    ParticlePicture::ToImage(picture.values, picture.width, picture.height, image);

    CKyPoint3DArray maxima;
    CKyImage output;
    // Sigma 0 and invert 0 leave the picture as it is, so both programs work on the same values.
    CEngineImageProcessMaximumFinder().Run(image, c.prominence, 0, 0, maxima, output);
    ASSERT_TRUE(output.IsValid());
    // Read pixel by pixel into one byte each, row after row, to match the layout of ImageJ's raw
    // file whatever the depth or row padding of the output image.
    std::vector<uint8_t> ourSegmentation;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ourSegmentation.push_back(output.GetPixelGray(x, y));
    // Draws the maxima as ImageJ's single points do: 255 at each point and 0 elsewhere. The order
    // of the list is therefore not compared.
    std::vector<uint8_t> ourPoints(picture.values.size(), 0);
    for (const CKyPoint3D& point : maxima)
        ourPoints[static_cast<std::size_t>(point.y) * picture.width + static_cast<std::size_t>(point.x)] = 255;

    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("imagej");
    ImageJ::WriteRaw(folder / "picture.raw", picture.values);
    const std::string prominence = "prominence=" + std::to_string(c.prominence);
    // Find Maxima opens its result as a new active image, and saveAs writes the active one. The
    // source's ID is kept so that the second run can go back to the picture instead of searching
    // the segmentation.
    const std::string macro = ImageJ::OpenRaw(folder / "picture.raw", picture.width, picture.height) +
                              "source = getImageID();\n"
                              "run(\"Find Maxima...\", \"" + prominence + " output=[Segmented Particles]\");\n"
                              "saveAs(\"Raw Data\", \"" + (folder / "segmented.raw").string() + "\");\n"
                              "selectImage(source);\n"
                              "run(\"Find Maxima...\", \"" + prominence + " output=[Single Points]\");\n"
                              "saveAs(\"Raw Data\", \"" + (folder / "points.raw").string() + "\");\n"
                              "print(\"saved=1\");\n";
    const ImageJ::MacroRun run = ImageJ::RunMacro(folder, macro);
    ASSERT_TRUE(run.finished) << run.output;
    const std::vector<uint8_t> theirSegmentation = ImageJ::ReadRaw(folder / "segmented.raw");
    const std::vector<uint8_t> theirPoints = ImageJ::ReadRaw(folder / "points.raw");
    // Sizes must match before the comparison, because Differences stops at the shorter vector and
    // would not report a missing tail.
    ASSERT_EQ(theirSegmentation.size(), picture.values.size()) << run.output;
    ASSERT_EQ(theirPoints.size(), picture.values.size()) << run.output;

    // Every picture has several areas, so both outputs have lines.
    EXPECT_GT(maxima.GetCount(), 1);
    // Guards against an empty agreement: with a single area both segmentations would be white
    // throughout and equal without testing any line.
    EXPECT_GT(std::count(ourSegmentation.begin(), ourSegmentation.end(), 0), 0);
    // Compared inside EXPECT_TRUE so that a failure prints the short list of differences instead
    // of two whole pictures.
    EXPECT_TRUE(ourPoints == theirPoints) << maxima.GetCount() << " maxima; "
                                          << Differences(ourPoints, theirPoints, picture.width);
    EXPECT_TRUE(ourSegmentation == theirSegmentation) << Differences(ourSegmentation, theirSegmentation, picture.width);
}

std::vector<OracleCase> Cases()
{
    std::vector<OracleCase> cases;
    // Three pictures at three prominences, two at two and the two noise pictures make 15 cases,
    // each with its own ImageJ run.
    for (const int prominence : {5, 20, 50}) {
        cases.push_back({"Particles", [] { return Particles(256, 192, 1); }, prominence});
        cases.push_back({"ParticlesOdd", [] { return Particles(301, 177, 2); }, prominence});
        cases.push_back({"Touching", [] { return MaximaPictures::TouchingBlobs(3); }, prominence});
    }
    for (const int prominence : {5, 20}) {
        cases.push_back({"Plateaus", [] { return MaximaPictures::Plateaus(); }, prominence});
        cases.push_back({"Border", [] { return MaximaPictures::BorderBlobs(5); }, prominence});
    }
    cases.push_back({"Noise", [] { return MaximaPictures::Noise(90, 70, 0, 255, 4); }, 20});
    cases.push_back({"NarrowNoise", [] { return MaximaPictures::Noise(80, 60, 100, 112, 6); }, 5});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MadePictures, MaximumFinderImageJ, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<OracleCase>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // such as Particles_Prominence5. A new case therefore needs a name
                             // without spaces and a pair of name and prominence not used before.
                             return info.param.name + "_Prominence" + std::to_string(info.param.prominence);
                         });

} // namespace
