// The particle results beside ImageJ's Analyze Particles on one picture of
// made shapes (discs, rectangles, a bar, a ring, tilted ellipses, a
// triangle, one pixel, a holed square) over a colour picture: without and with
// "include" (holes filled), and with the statistics redirected to each of the
// colour channels. Both use 8-neighbours. ImageJ measures the outline through
// the pixel corners, we through the pixel centres, hence the tolerances on the
// centroid, the perimeter and the Feret measures.

#include "tests/Engine/Program/ParticleScene.h"
#include "tests/Support/ImageJRunner.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ParticleTest::Rgb;
using ParticleTest::Scene;

constexpr int kWidth = 400;
constexpr int kHeight = 300;
const double kSqrt2 = std::sqrt(2.0);

// One row of an ImageJ results file, by column title.
using Row = std::map<std::string, double>;

// Read whatever the process's locale: ImageJ writes points.
double Number(const std::string& text)
{
    double value = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<Row> ReadResults(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> titles;
    if (std::getline(in, line)) {
        std::stringstream header(line);
        for (std::string title; std::getline(header, title, ',');)
            titles.push_back(title);
    }
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        Row row;
        std::size_t column = 0;
        for (std::string field; std::getline(fields, field, ',') && column < titles.size(); ++column)
            row[titles[column]] = Number(field);
        rows.push_back(row);
    }
    return rows;
}

// The colour of the picture at (x, y), varied so that the statistics differ
// from shape to shape.
Rgb ColourAt(int x, int y)
{
    return Rgb{static_cast<uint8_t>((3 * x + 5 * y) % 256), static_cast<uint8_t>((x * y) % 251),
               static_cast<uint8_t>(255 - ((x ^ y) & 255))};
}

void Ellipse(Scene& scene, double cx, double cy, double a, double b, double degrees)
{
    const double t = degrees * std::numbers::pi / 180.0;
    scene.Shape([&](double x, double y) {
        const double u = (x - cx) * std::cos(t) - (y - cy) * std::sin(t);
        const double v = (x - cx) * std::sin(t) + (y - cy) * std::cos(t);
        return (u / a) * (u / a) + (v / b) * (v / b) <= 1.0;
    });
}

// The shapes, and whether each is symmetric about a point (its centroid
// through the pixel centres then equals the pixels' centroid), in the raster
// order of their first pixels.
struct Shapes
{
    explicit Shapes(Scene& scene)
    {
        // First rows: 30 (x 40), 30 (x 98), 31, 36, 40, 133, 137, 140 (x
        // 330), 140 (x 360), 200, 205.
        scene.Disc(40, 40, 10);
        scene.Disc(100, 36, 6.5);
        scene.Rectangle(140, 31, 159, 42);
        scene.Disc(260, 50, 14); // the ring
        scene.Disc(260, 50, 6, 0);
        scene.Rectangle(200, 40, 209, 40); // the bar
        Ellipse(scene, 100, 150, 30, 10, 30);  // rises to the right
        Ellipse(scene, 230, 160, 28, 12, 125); // falls to the right
        scene.Set(330, 140);                   // one pixel
        scene.Rectangle(360, 140, 362, 142);   // the holed square
        scene.Set(361, 141, 0);
        scene.Shape([](double x, double y) { return x >= 30 && y <= 250 && (x - 30) + (250 - y) * 0.8 <= 40; });
        scene.Disc(330, 230, 25.3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                scene.Colour(x, y, ColourAt(x, y));
    }
};

std::string RunAnalysis(const std::filesystem::path& folder, const std::string& redirect, bool include,
                        const std::string& output)
{
    return "run(\"Set Measurements...\", \"area mean standard min centroid perimeter bounding shape feret's "
           "redirect=" +
           redirect +
           " decimal=9\");\n"
           "selectImage(\"mask\");\n"
           "setThreshold(128, 255);\n"
           "run(\"Analyze Particles...\", \"display clear" +
           std::string(include ? " include" : "") +
           "\");\n"
           "saveAs(\"Results\", \"" +
           (folder / output).string() + "\");\n";
}

TEST(EngineProgramParticleAnalysisImageJ, ResultsMeetAnalyzeParticles)
{
    if (!ImageJ::Available())
        GTEST_SKIP() << "ImageJ or xvfb-run is not installed";
    Scene scene(kWidth, kHeight);
    const Shapes shapes(scene);
    const std::vector<uint8_t> mask = scene.buffer;

    // ImageJ's first row is the buffer's first row: the picture's top.
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("imagej-particles");
    ImageJ::WriteRaw(folder / "mask.raw", mask);
    std::string macro = ImageJ::OpenRaw(folder / "mask.raw", kWidth, kHeight) + "rename(\"mask\");\n";
    const char* channels[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> values;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb rgb = ColourAt(x, y);
                values.push_back(c == 0 ? rgb.red : c == 1 ? rgb.green : rgb.blue);
            }
        const std::filesystem::path raw = folder / (std::string(channels[c]) + ".raw");
        ImageJ::WriteRaw(raw, values);
        macro += ImageJ::OpenRaw(raw, kWidth, kHeight) + "rename(\"" + channels[c] + "\");\n";
    }
    for (const char* channel : channels)
        macro += RunAnalysis(folder, channel, false, std::string(channel) + ".csv");
    macro += RunAnalysis(folder, "None", true, "include.csv") + "print(\"done=1\");\n";
    const ImageJ::MacroRun run = ImageJ::RunMacro(folder, macro);
    ASSERT_TRUE(run.finished) << run.output;
    const std::vector<Row> red = ReadResults(folder / "red.csv");
    const std::vector<Row> green = ReadResults(folder / "green.csv");
    const std::vector<Row> blue = ReadResults(folder / "blue.csv");
    const std::vector<Row> include = ReadResults(folder / "include.csv");

    ASSERT_EQ(scene.Run(), 1);
    const int count = scene.Count();
    ASSERT_EQ(count, 11);
    ASSERT_EQ(red.size(), 11u) << run.output;
    ASSERT_EQ(green.size(), 11u);
    ASSERT_EQ(blue.size(), 11u);
    ASSERT_EQ(include.size(), 11u);
    // Every shape but the triangle is symmetric about a point.
    const int triangle = 9;
    int angles = 0;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("particle " + std::to_string(i));
        Row ij = red[static_cast<std::size_t>(i)];
        auto ours = [&](int id) { return scene.Result(i, id); };
        EXPECT_EQ(ours(101), ij["Area"]);
        EXPECT_EQ(ours(108), include[static_cast<std::size_t>(i)].at("Area"));
        EXPECT_EQ(ours(113), ij["Width"]);
        EXPECT_EQ(ours(114), ij["Height"]);
        EXPECT_EQ(scene.At(i).GetBoundRect().left, ij["BX"]);
        EXPECT_EQ(scene.At(i).GetBoundRect().top, ij["BY"]);
        EXPECT_NEAR(ours(123), 2 * std::sqrt(ij["Area"] / std::numbers::pi), 1e-9);
        const double centroid = i == triangle ? 0.5 : 1e-6;
        EXPECT_NEAR(ours(103) + 0.5, ij["X"], centroid);
        EXPECT_NEAR(ours(104) + 0.5, ij["Y"], centroid);

        const double feret = ij["Feret"] - ours(119);
        EXPECT_GE(feret, -1e-9);
        EXPECT_LE(feret, kSqrt2 + 1e-9);
        const double minFeret = ij["MinFeret"] - ours(118);
        EXPECT_GE(minFeret, -0.005 * ours(119));
        EXPECT_LE(minFeret, kSqrt2 + 1e-9);
        const double perimeter = ij["Perim."] - ours(110);
        EXPECT_GE(perimeter, 0);
        EXPECT_LE(perimeter, 3);
        if (ij["AR"] >= 1.5 && ij["Feret"] >= 30) {
            EXPECT_NEAR(ours(121), ij["FeretAngle"], 1.0);
            ++angles;
        }

        const std::vector<Row>* byChannel[] = {&red, &green, &blue};
        for (int c = 0; c < 3; ++c) {
            Row channel = (*byChannel[c])[static_cast<std::size_t>(i)];
            const int first = 125 + 5 * c;
            EXPECT_NEAR(ours(first), channel["Min"], 1e-6) << channels[c];
            EXPECT_NEAR(ours(first + 1), channel["Max"], 1e-6) << channels[c];
            EXPECT_NEAR(ours(first + 2), channel["Mean"], 1e-6) << channels[c];
            EXPECT_NEAR(ours(first + 3), channel["StdDev"] * channel["StdDev"], 1e-6) << channels[c];
            EXPECT_NEAR(ours(first + 4), channel["StdDev"], 1e-6) << channels[c];
        }
    }
    // The tilted ellipses and the triangle were compared by angle; the
    // ellipses' longest chords lie near their axes.
    EXPECT_EQ(angles, 3);
    EXPECT_NEAR(scene.Result(5, 121), 30, 3.0);
    EXPECT_NEAR(scene.Result(6, 121), 125, 3.0);
    // The ring and the holed square have their holes.
    EXPECT_EQ(scene.Result(3, 106), 1);
    EXPECT_EQ(scene.Result(8, 106), 1);
    EXPECT_EQ(scene.Result(0, 106), 0);
}

} // namespace
