#pragma once
// The made particle picture of the image-processing tests and benchmarks:
// bright discs raised over an uneven background, 40 + 30 sin(x / 400) +
// 20 cos(y / 300), with Gaussian noise, as 8-bit grey values.

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ParticlePicture {

struct Settings
{
    int width = 2448;
    int height = 2048;
    int discs = 500;
    int smallestRadius = 5;
    int largestRadius = 20;
    int raise = 120;
    double noise = 5.0;
    unsigned seed = 1;
};

// Calls disc(x, y, radius) for every disc, drawn from the generator.
template <class Disc>
void ForEachDisc(const Settings& settings, std::mt19937& random, Disc&& disc)
{
    std::uniform_int_distribution<int> radiusOf(settings.smallestRadius, settings.largestRadius);
    std::uniform_int_distribution<int> xOf(0, settings.width - 1);
    std::uniform_int_distribution<int> yOf(0, settings.height - 1);
    for (int i = 0; i < settings.discs; ++i) {
        const int r = radiusOf(random);
        const int cx = xOf(random);
        const int cy = yOf(random);
        disc(cx, cy, r);
    }
}

// Calls pixel(x, y, squared distance) for every pixel of the picture within
// the disc.
template <class Pixel>
void ForEachPixelOf(const Settings& settings, int cx, int cy, int r, Pixel&& pixel)
{
    for (int y = std::max(0, cy - r); y <= std::min(settings.height - 1, cy + r); ++y)
        for (int x = std::max(0, cx - r); x <= std::min(settings.width - 1, cx + r); ++x)
            if (const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy); d <= r * r)
                pixel(x, y, d);
}

// width x height values, row after row.
inline std::vector<uint8_t> Make(const Settings& settings)
{
    const int w = settings.width;
    const int h = settings.height;
    std::vector<double> level(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            level[static_cast<std::size_t>(y) * w + x] = 40 + 30 * std::sin(x / 400.0) + 20 * std::cos(y / 300.0);
    std::mt19937 random(settings.seed);
    std::vector<uint8_t> inDisc(level.size(), 0);
    ForEachDisc(settings, random, [&](int cx, int cy, int r) {
        ForEachPixelOf(settings, cx, cy, r,
                       [&](int x, int y, int) { inDisc[static_cast<std::size_t>(y) * w + x] = 1; });
    });
    std::normal_distribution<double> noise(0.0, settings.noise);
    std::vector<uint8_t> values(level.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = level[i] + (inDisc[i] ? settings.raise : 0) + noise(random);
        values[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    return values;
}

// An 8-bit grey image whose stored row y holds row y of the values.
inline void ToImage(const std::vector<uint8_t>& values, int width, int height, CKyImage& image)
{
    image.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 0);
    image.SetGrayPalette();
    for (int y = 0; y < height; ++y)
        std::memcpy(image.GetBits(static_cast<uint32_t>(y)),
                    values.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
}

} // namespace ParticlePicture
