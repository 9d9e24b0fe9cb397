#pragma once
// A thresholded particle picture for the particle-analysis tests and
// benchmarks: the discs of the made particle picture (overlapping ones
// merge), a share of the larger ones rings, as 0 and 255 bytes, rows top
// first; and a colour picture for them to lie in, whose colours vary from
// place to place.

#include "Engine/Foundation/KyImage.h"
#include "tests/Support/ParticlePicture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace ParticleMask {

struct Settings
{
    ParticlePicture::Settings discs;
    // Discs of at least this radius are rings with this share; a ring's hole
    // has a third of its radius.
    int smallestRing = 8;
    double rings = 0.3;
};

inline std::vector<uint8_t> Make(const Settings& settings)
{
    const ParticlePicture::Settings& discs = settings.discs;
    std::vector<uint8_t> mask(static_cast<std::size_t>(discs.width) * discs.height, 0);
    std::mt19937 random(discs.seed);
    // The rings are drawn apart, so that the discs lie where the picture's do.
    std::mt19937 ringRandom(discs.seed + 1);
    std::bernoulli_distribution ring(settings.rings);
    ParticlePicture::ForEachDisc(discs, random, [&](int cx, int cy, int r) {
        const int hole = r >= settings.smallestRing && ring(ringRandom) ? r / 3 : -1;
        ParticlePicture::ForEachPixelOf(discs, cx, cy, r, [&](int x, int y, int d) {
            if (d > hole * hole)
                mask[static_cast<std::size_t>(y) * discs.width + x] = 255;
        });
    });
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
