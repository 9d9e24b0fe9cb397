#pragma once
// Pictures of the edge-tool tests: grey-value edges at known sub-pixel
// positions, rendered by area coverage (16 x 16 samples per pixel, pixel
// (i, j) covering [i, i + 1) x [j, j + 1)), in 8-bit grey or 24-bit colour,
// with seeded noise when asked. A colour pixel of tone v is (v, v, 255 - v):
// its grey value rises with v, so the edge stays where it is.

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace EdgePictures {

constexpr int kSamplesPerSide = 16;

struct Tones
{
    int inside = 200;
    int outside = 50;
};

// The picture of a region: inside(x, y) tells whether a point belongs to it.
// noise: the standard deviation of the grey-level noise added per pixel.
template <class Inside>
void Render(CKyImage& image, int width, int height, int bitsPerPixel, Inside inside, Tones tones,
            double noise = 0.0, uint32_t seed = 1)
{
    ASSERT_NE(image.Create(uint32_t(width), uint32_t(height), uint32_t(bitsPerPixel), 0), nullptr);
    if (bitsPerPixel == 8)
        image.SetGrayPalette();
    std::mt19937 generator(seed);
    std::normal_distribution<double> spread(0.0, noise > 0.0 ? noise : 1.0);
    const int samples = kSamplesPerSide * kSamplesPerSide;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(uint32_t(height - 1 - y));
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kSamplesPerSide; ++sy)
                for (int sx = 0; sx < kSamplesPerSide; ++sx)
                    covered +=
                        inside(x + (sx + 0.5) / kSamplesPerSide, y + (sy + 0.5) / kSamplesPerSide) ? 1 : 0;
            double value = tones.outside + (tones.inside - tones.outside) * double(covered) / samples;
            if (noise > 0.0)
                value += spread(generator);
            const auto grey = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            if (bitsPerPixel == 8) {
                row[x] = grey;
            } else {
                row[3 * x] = uint8_t(255 - grey); // blue
                row[3 * x + 1] = grey;
                row[3 * x + 2] = grey;
            }
        }
    }
}

// A straight edge through the point (px, py) whose line runs at the angle
// (degrees, on screen); the region is the side its normal (angle + 90) points to.
// The normal is worked out once: Render asks for it at every sample, and the
// sanitizer builds do not move the sine and cosine out of its loops.
struct StraightEdge
{
    StraightEdge(double px, double py, double degrees)
        : px(px), py(py), degrees(degrees), nx(-std::sin(degrees * std::numbers::pi / 180.0)),
          ny(std::cos(degrees * std::numbers::pi / 180.0))
    {
    }

    double px;
    double py;
    double degrees;
    double nx;
    double ny;

    double Nx() const { return nx; }
    double Ny() const { return ny; }
    // Signed distance of a point from the edge, positive inside.
    double Distance(double x, double y) const { return (x - px) * Nx() + (y - py) * Ny(); }
    bool operator()(double x, double y) const { return Distance(x, y) >= 0.0; }
};

struct Disc
{
    double cx;
    double cy;
    double radius;

    bool operator()(double x, double y) const
    {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    }
};

} // namespace EdgePictures
