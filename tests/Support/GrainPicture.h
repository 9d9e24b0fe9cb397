#pragma once
// Made pictures of metal grains for the grain-size tests and benchmarks:
// bright grains (200) parted by dark boundaries (40) two pixels wide, rows
// top-down, with each pixel's grain known, so that counts can be taken from
// the geometry itself. Two kinds: a grid of square grains, and the Voronoi
// cells of seeds placed at random on a jittered lattice.

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace GrainPicture {

constexpr uint8_t kGrainGrey = 200;
constexpr uint8_t kBoundaryGrey = 40;
constexpr int kNoGrain = -1;

struct Picture
{
    int width = 0;
    int height = 0;
    // The grain of each pixel, kNoGrain on a boundary; row after row from the top.
    std::vector<int> grain;
    int grains = 0;

    bool IsBoundary(int x, int y) const { return grain[static_cast<std::size_t>(y) * width + x] == kNoGrain; }

    // The picture as an 8-bit grey image: picture row y in stored row height - 1 - y,
    // as images keep their rows bottom-up.
    void ToImage(CKyImage& image) const
    {
        image.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 0);
        image.SetGrayPalette();
        for (int y = 0; y < height; ++y) {
            uint8_t* row = image.GetBits(static_cast<uint32_t>(height - 1 - y));
            for (int x = 0; x < width; ++x)
                row[x] = IsBoundary(x, y) ? kBoundaryGrey : kGrainGrey;
        }
    }
};

// Square grains of side period - 2: boundary columns and rows where x or y
// modulo period is 0 or 1. A size of k periods plus 2 closes the grid on all sides.
inline Picture Grid(int width, int height, int period)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.grain.assign(static_cast<std::size_t>(width) * height, kNoGrain);
    const int columns = (width + period - 1) / period;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % period >= 2 && y % period >= 2)
                picture.grain[static_cast<std::size_t>(y) * width + x] = (y / period) * columns + x / period;
    // Cells cut off to nothing at the right or bottom edge hold no grain.
    std::vector<int> seen(static_cast<std::size_t>(columns) * ((height + period - 1) / period), 0);
    for (int g : picture.grain)
        if (g != kNoGrain)
            seen[static_cast<std::size_t>(g)] = 1;
    for (int s : seen)
        picture.grains += s;
    return picture;
}

// The Voronoi cells of seeds on a jittered lattice: one seed in the middle
// three fifths of every pitch x pitch square, so seeds lie at least 0.4 pitch
// apart and a pixel's nearest seed is among the 5 x 5 squares around its own.
// A pixel is a boundary when a 4-neighbour lies in another cell, which makes
// every boundary two pixels wide.
inline Picture Voronoi(int width, int height, int pitch, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(0.2 * pitch, 0.8 * pitch);
    const int columns = (width + pitch - 1) / pitch;
    const int rows = (height + pitch - 1) / pitch;
    std::vector<double> sx;
    std::vector<double> sy;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            sx.push_back(i * pitch + jitter(random));
            sy.push_back(j * pitch + jitter(random));
        }
    std::vector<int> nearest(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int best = 0;
            double bestDistance = -1;
            for (int j = std::max(0, y / pitch - 2); j <= std::min(rows - 1, y / pitch + 2); ++j)
                for (int i = std::max(0, x / pitch - 2); i <= std::min(columns - 1, x / pitch + 2); ++i) {
                    const int k = j * columns + i;
                    const double d = (sx[k] - x) * (sx[k] - x) + (sy[k] - y) * (sy[k] - y);
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = k;
                    }
                }
            nearest[static_cast<std::size_t>(y) * width + x] = best;
        }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.grain = nearest;
    const auto cellAt = [&](int x, int y) { return nearest[static_cast<std::size_t>(y) * width + x]; };
    std::vector<int> seen(sx.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = cellAt(x, y);
            const bool parted = (x > 0 && cellAt(x - 1, y) != c) || (x + 1 < width && cellAt(x + 1, y) != c) ||
                                (y > 0 && cellAt(x, y - 1) != c) || (y + 1 < height && cellAt(x, y + 1) != c);
            if (parted)
                picture.grain[static_cast<std::size_t>(y) * width + x] = kNoGrain;
            else
                seen[static_cast<std::size_t>(c)] = 1;
        }
    for (int s : seen)
        picture.grains += s;
    return picture;
}

} // namespace GrainPicture
