#pragma once
// Made grey pictures for the maximum finder's tests: blobs with flat tops,
// touching blobs with saddles between them, and blobs on the border, each as
// width x height values, row after row, so that row 0 is stored row 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace MaximaPictures {

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;
};

struct Blob
{
    double x;
    double y;
    double sigma;
    double height;
};

// Gaussian blobs added over a level, clipped at the ceiling (which makes flat
// tops), with optional Gaussian noise.
inline Picture Blobs(int width, int height, const std::vector<Blob>& blobs, double level, double ceiling,
                     double noise, unsigned seed)
{
    Picture picture{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    std::mt19937 random(seed);
    std::normal_distribution<double> noiseOf(0.0, noise > 0 ? noise : 1.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = level;
            for (const Blob& blob : blobs) {
                const double dx = x - blob.x;
                const double dy = y - blob.y;
                v += blob.height * std::exp(-(dx * dx + dy * dy) / (2 * blob.sigma * blob.sigma));
            }
            v = std::min(v, ceiling);
            if (noise > 0)
                v += noiseOf(random);
            picture.values[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return picture;
}

// Flat-topped blobs of several heights, some of them two pixels wide, on a
// gentle slope without noise: maxima are plateaus.
inline Picture Plateaus()
{
    return Blobs(120, 90,
                 {{20, 20, 6, 200}, {60, 25, 5, 150}, {95, 60, 8, 240}, {30, 65, 4, 120}, {70, 70, 3, 90}}, 20,
                 180, 0, 0);
}

// Pairs of blobs so close that they merge, with saddles of many depths.
inline Picture TouchingBlobs(unsigned seed)
{
    std::vector<Blob> blobs;
    for (int i = 0; i < 6; ++i) {
        const double x = 20 + 30 * (i % 3);
        const double y = 20 + 40 * (i / 3);
        blobs.push_back({x, y, 5, 120});
        blobs.push_back({x + 6 + i, y + 2, 5, 100.0 - 8 * i});
    }
    return Blobs(110, 90, blobs, 30, 255, 2, seed);
}

// Blobs centred on edges and corners, with noise.
inline Picture BorderBlobs(unsigned seed)
{
    return Blobs(100, 80,
                 {{0, 0, 6, 150}, {99, 0, 5, 120}, {0, 79, 7, 160}, {99, 79, 4, 140}, {50, 0, 6, 130},
                  {0, 40, 5, 110}, {99, 35, 6, 170}, {45, 79, 5, 100}, {50, 40, 8, 90}},
                 25, 255, 3, seed);
}

// Random values, each pixel on its own: many small maxima and saddles.
inline Picture Noise(int width, int height, int lowest, int highest, unsigned seed)
{
    Picture picture{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> valueOf(lowest, highest);
    for (uint8_t& value : picture.values)
        value = static_cast<uint8_t>(valueOf(random));
    return picture;
}

} // namespace MaximaPictures
