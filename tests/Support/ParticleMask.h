#pragma once
// A thresholded particle picture for the particle-analysis tests and
// benchmarks: discs of random radius at random places (overlapping ones
// merge), a share of them rings, as 0 and 255 bytes, rows top first; and a
// colour picture for them to lie in, whose colours vary from place to place.

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace ParticleMask {

struct Settings
{
    int width = 2448;
    int height = 2048;
    int discs = 500;
    int smallestRadius = 5;
    int largestRadius = 20;
    // Discs of at least this radius are rings with this share.
    int smallestRing = 8;
    double rings = 0.3;
    unsigned seed = 1;
};

inline std::vector<uint8_t> Make(const Settings& settings)
{
    const int w = settings.width;
    const int h = settings.height;
    std::vector<uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
    std::mt19937 random(settings.seed);
    std::uniform_int_distribution<int> radiusOf(settings.smallestRadius, settings.largestRadius);
    std::uniform_int_distribution<int> xOf(0, w - 1);
    std::uniform_int_distribution<int> yOf(0, h - 1);
    std::bernoulli_distribution ring(settings.rings);
    for (int i = 0; i < settings.discs; ++i) {
        const int r = radiusOf(random);
        const int cx = xOf(random);
        const int cy = yOf(random);
        const int inner = r >= settings.smallestRing && ring(random) ? r / 3 : -1;
        for (int y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r && d > inner * inner)
                    mask[static_cast<std::size_t>(y) * w + x] = 255;
            }
    }
    return mask;
}

// A 24-bit picture of width x height: smooth ramps in the three channels
// with some noise.
inline void MakeColourPicture(CKyImage& image, int width, int height, unsigned seed = 7)
{
    image.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 15);
    for (int row = 0; row < height; ++row) {
        uint8_t* bits = image.GetBits(static_cast<uint32_t>(row));
        for (int x = 0; x < width; ++x) {
            bits[3 * x] = static_cast<uint8_t>((x / 10 + noise(random)) & 255);
            bits[3 * x + 1] = static_cast<uint8_t>((row / 8 + noise(random)) & 255);
            bits[3 * x + 2] = static_cast<uint8_t>(((x + row) / 12 + noise(random)) & 255);
        }
    }
}

} // namespace ParticleMask
