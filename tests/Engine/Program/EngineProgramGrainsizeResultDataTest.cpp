// The grain-size numbers: ASTM E112's check points for both methods, the
// inputs the calculations do not test, and a Voronoi picture of known grains
// counted by the labeller as the grain-size tool counts them and converted as
// a host converts them.

#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/Program/EngineProgramGrainsizeResultData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// ASTM E112's planimetric G from the grains per square millimetre.
double E112FromGrainsPerSquareMillimetre(double nA)
{
    return 3.321928 * std::log10(nA) - 2.954;
}

double Intercept(double lengthMicrometres, int count)
{
    CEngineProgramGrainsizeResultData record;
    record.SetInterceptLineLength(lengthMicrometres);
    record.SetInterceptsCount(count);
    record.CalcASTME112byIntercept();
    return record.GetASTME112GNumber();
}

double Planimetric(double areaSquareMicrometres)
{
    CEngineProgramGrainsizeResultData record;
    record.SetAverageGrainArea(areaSquareMicrometres);
    record.CalcASTME112byPlanimetric();
    return record.GetASTME112GNumber();
}

} // namespace

TEST(EngineProgramGrainsizeResultDataTest, InterceptNumbersMeetTheCheckPoints)
{
    const struct
    {
        double length;
        int count;
        double g;
        double within;
    } cases[] = {
        {1000, 1, -3.288, 1e-12},                    // mean intercept 1 mm
        {10000, 100, 3.355856, 1e-12},               // 0.1 mm
        {2000, 100, 8.00, 0.005},                    // 20 um
        {8000, 100, 4.00, 0.005},                    // 80 um
        {5000, 50, -6.643856 * -1 - 3.288, 1e-12},   // 100 um
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Intercept(c.length, c.count), c.g, c.within) << c.length << " / " << c.count;

    CEngineProgramGrainsizeResultData record;
    record.SetInterceptLineLength(1000);
    record.SetInterceptsCount(1);
    record.SetAverageGrainArea(77.0);
    record.SetGrainCount(12);
    record.CalcKSD0205byIntercept();
    EXPECT_NEAR(record.GetKSD0205GNumber(), -3.3338, 1e-12);
    EXPECT_NEAR(record.GetISO643GNumber(), -3.3338, 1e-12);
    EXPECT_EQ(record.GetASTME112GNumber(), 0.0) << "the other pair stays";
    EXPECT_EQ(record.GetASTME1382GNumber(), 0.0);
    record.CalcASTME112byIntercept();
    EXPECT_NEAR(record.GetASTME112GNumber(), -3.288, 1e-12);
    EXPECT_NEAR(record.GetASTME1382GNumber(), -3.288, 1e-12);
    EXPECT_EQ(record.GetAverageGrainArea(), 77.0) << "the planimetric inputs stay";
    EXPECT_EQ(record.GetGrainCount(), 12);
}

TEST(EngineProgramGrainsizeResultDataTest, PlanimetricNumbersTakeSquareMicrometresAndFollowE112)
{
    // The root is 1 for A = 10^6 x 4 / pi square micrometres.
    CEngineProgramGrainsizeResultData record;
    record.SetAverageGrainArea(1e6 * 4 / std::numbers::pi);
    record.SetInterceptLineLength(500);
    record.SetInterceptsCount(3);
    record.CalcASTME112byPlanimetric();
    record.CalcKSD0205byPlanimetric();
    EXPECT_NEAR(record.GetASTME112GNumber(), -3.288, 1e-12);
    EXPECT_NEAR(record.GetASTME1382GNumber(), -3.288, 1e-12);
    EXPECT_NEAR(record.GetKSD0205GNumber(), -3.3338, 1e-12);
    EXPECT_NEAR(record.GetISO643GNumber(), -3.3338, 1e-12);
    EXPECT_EQ(record.GetInterceptLineLength(), 500.0);
    EXPECT_EQ(record.GetInterceptsCount(), 3);

    // 1984 grains per mm2 are G 8.00.
    EXPECT_NEAR(Planimetric(1e6 / 1984), 8.00, 0.02);
    // Over the whole range of grain sizes within 0.015 of E112's own formula.
    for (double nA = 1; nA < 1e6; nA *= 3.7)
        EXPECT_NEAR(Planimetric(1e6 / nA), E112FromGrainsPerSquareMillimetre(nA), 0.015) << nA;
}

TEST(EngineProgramGrainsizeResultDataTest, InputsAreNotTested)
{
    EXPECT_EQ(Intercept(1000, 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Intercept(0, 10), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Intercept(-1000, 10)));
    EXPECT_EQ(Planimetric(0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Planimetric(-4.0)));
}

TEST(EngineProgramGrainsizeResultDataTest, VoronoiGrainsCountedByTheLabellerGiveE112sNumber)
{
    // K cells of a 640 x 480 field at 0.8 um per pixel, seeds at least 30 pixels apart.
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    constexpr int kCells = 150;
    constexpr double kUpp = 0.8;
    std::mt19937 random(12);
    std::uniform_real_distribution<double> xOf(0, kWidth);
    std::uniform_real_distribution<double> yOf(0, kHeight);
    std::vector<std::pair<double, double>> seeds;
    while (static_cast<int>(seeds.size()) < kCells) {
        const double x = xOf(random);
        const double y = yOf(random);
        bool free = true;
        for (const auto& [sx, sy] : seeds)
            free = free && std::hypot(sx - x, sy - y) >= 30;
        if (free)
            seeds.emplace_back(x, y);
    }
    std::vector<int> cell(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int nearest = 0;
            double best = std::numeric_limits<double>::max();
            for (int i = 0; i < kCells; ++i) {
                const double dx = seeds[i].first - x;
                const double dy = seeds[i].second - y;
                const double d = dx * dx + dy * dy;
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            cell[static_cast<std::size_t>(y) * kWidth + x] = nearest;
        }
    }
    // Boundary pixels (0) wherever the right or lower neighbour lies in another cell.
    std::vector<uint8_t> grains(cell.size(), 255);
    unsigned boundary = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
            const bool right = x + 1 < kWidth && cell[at + 1] != cell[at];
            const bool below = y + 1 < kHeight && cell[at + kWidth] != cell[at];
            if (right || below) {
                grains[at] = 0;
                ++boundary;
            }
        }
    }

    // As the tool counts: 4-connected labels of the non-boundary pixels, the
    // mean area in unsigned integer division; E112's number comes from K.
    CEngineImageProcessLabeling labeling;
    const int count = labeling.DoLabeling(grains.data(), kWidth, kHeight, CEngineImageProcessLabeling::kFourNeighbours, 0);
    // A cell's sharp corner may be cut off by the boundary lines as a grain of its own.
    EXPECT_NEAR(count, kCells, 3);
    const double areaPixels = static_cast<double>((unsigned(kWidth) * kHeight - boundary) / unsigned(count));

    // As a host converts: square pixels to square micrometres.
    CEngineProgramGrainsizeResultData record;
    record.SetGrainCount(count);
    record.SetAverageGrainArea(areaPixels * kUpp * kUpp);
    record.CalcASTME112byPlanimetric();
    const double fieldSquareMillimetres = kWidth * kUpp * kHeight * kUpp / 1e6;
    EXPECT_NEAR(record.GetASTME112GNumber(), E112FromGrainsPerSquareMillimetre(kCells / fieldSquareMillimetres), 0.1);
}
