#pragma once
// Pictures of indenter prints for the detection tests: a dark convex polygon
// (tone 40) on a light ground (tone 200), rendered by area coverage at 4 x 4
// samples per pixel (pixel (i, j) covers [i, i + 1) x [j, j + 1), y from the
// top), optionally blurred with a Gaussian and given seeded Gaussian noise,
// as 8-bit grey or 24-bit pictures.

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace HardnessPrints {

constexpr int kSamplesPerSide = 4;
constexpr double kPrintTone = 40.0;
constexpr double kGroundTone = 200.0;

using Corner = std::array<double, 2>;

// A convex polygon, corners in order (either turn).
struct Print
{
    std::vector<Corner> corners;

    bool Contains(double x, double y) const
    {
        bool positive = false, negative = false;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Corner& a = corners[i];
            const Corner& b = corners[(i + 1) % corners.size()];
            const double cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
            positive = positive || cross > 0;
            negative = negative || cross < 0;
        }
        return !(positive && negative);
    }
};

// Corners at the given distances from the centre, at angle0 + k x 90 degrees
// (on screen: clockwise, y down).
inline Print Rhombus(double cx, double cy, double halfFirst, double halfSecond, double angle0)
{
    Print print;
    for (int k = 0; k < 4; ++k) {
        const double a = (angle0 + 90.0 * k) * std::numbers::pi / 180.0;
        const double r = k % 2 == 0 ? halfFirst : halfSecond;
        print.corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return print;
}

struct Scene
{
    Print print;
    int width = 0;
    int height = 0;
    // The diagonals drawn: the long one first (equal for a square).
    double firstDiagonal = 0;
    double secondDiagonal = 0;
};

// A picture about twice the print's extent in each direction, the print in
// its middle (a little off the pixel grid, as a real one would be).
inline Scene Centred(double halfFirst, double halfSecond, double angle0)
{
    Scene scene;
    const Print shape = Rhombus(0, 0, halfFirst, halfSecond, angle0);
    double extentX = 0, extentY = 0;
    for (const Corner& c : shape.corners) {
        extentX = std::max(extentX, std::fabs(c[0]));
        extentY = std::max(extentY, std::fabs(c[1]));
    }
    scene.width = int(std::ceil(4 * extentX)) + 9;
    scene.height = int(std::ceil(4 * extentY)) + 9;
    scene.print = Rhombus(scene.width / 2.0 + 0.3, scene.height / 2.0 - 0.2, halfFirst, halfSecond, angle0);
    scene.firstDiagonal = 2 * halfFirst;
    scene.secondDiagonal = 2 * halfSecond;
    return scene;
}

// A Vickers print: a square of that diagonal whose sides run at `angle`
// degrees (45: the diagonals are upright and level).
inline Scene Vickers(double diagonal, double angle)
{
    return Centred(diagonal / 2, diagonal / 2, angle - 45.0);
}

// An upright Knoop print: a rhombus with the long diagonal vertical, 7.11
// times the short one.
inline Scene Knoop(double longDiagonal)
{
    return Centred(longDiagonal / 2, longDiagonal / 2 / 7.11, 90.0);
}

// Tones per pixel, row-major from the top.
inline std::vector<double> Tones(const Scene& scene)
{
    std::vector<double> tones(std::size_t(scene.width) * scene.height);
    const double samples = kSamplesPerSide * kSamplesPerSide;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kSamplesPerSide; ++sy)
                for (int sx = 0; sx < kSamplesPerSide; ++sx)
                    covered += scene.print.Contains(x + (sx + 0.5) / kSamplesPerSide, y + (sy + 0.5) / kSamplesPerSide);
            tones[std::size_t(y) * scene.width + x] = kGroundTone - (kGroundTone - kPrintTone) * covered / samples;
        }
    return tones;
}

// A Gaussian blur of standard deviation sigma (pixels), along rows then
// columns, cut at four deviations, edge tones repeated.
inline void Blur(std::vector<double>& tones, int width, int height, double sigma)
{
    const int half = int(std::ceil(4 * sigma));
    std::vector<double> weights(std::size_t(2 * half + 1));
    double total = 0;
    for (int i = -half; i <= half; ++i)
        total += weights[std::size_t(i + half)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& w : weights)
        w /= total;
    auto pass = [&](int count, int lines, auto at) {
        std::vector<double> line(static_cast<std::size_t>(count));
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < count; ++i) {
                double sum = 0;
                for (int k = -half; k <= half; ++k)
                    sum += weights[std::size_t(k + half)] * at(std::clamp(i + k, 0, count - 1), l);
                line[std::size_t(i)] = sum;
            }
            for (int i = 0; i < count; ++i)
                at(i, l) = line[std::size_t(i)];
        }
    };
    pass(width, height, [&](int x, int y) -> double& { return tones[std::size_t(y) * width + x]; });
    pass(height, width, [&](int y, int x) -> double& { return tones[std::size_t(y) * width + x]; });
}

inline void AddNoise(std::vector<double>& tones, double sigma, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (double& tone : tones)
        tone += noise(generator);
}

// The tones as a picture, grey in 8 bits or equal in blue, green and red.
inline std::unique_ptr<CKyImage> Picture(const std::vector<double>& tones, int width, int height, int bpp)
{
    auto image = std::make_unique<CKyImage>(uint32_t(width), uint32_t(height), uint32_t(bpp));
    if (bpp == 8)
        image->SetGrayPalette();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image->GetBits(uint32_t(height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const auto grey = uint8_t(std::clamp(std::lround(tones[std::size_t(y) * width + x]), 0L, 255L));
            if (bpp == 8)
                row[x] = grey;
            else
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
        }
    }
    return image;
}

} // namespace HardnessPrints
