#pragma once
// Two-level pictures of cast-iron graphite for the tests and benchmarks of
// the cast-iron run: discs (nodules) and thin bands at any angle (flakes)
// drawn as 255 on 0, rows top-down; and the made picture of the benchmark,
// some 250 nodules (every fifth with a hole) and 250 flakes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace GraphitePicture {

struct PixelPoint
{
    int x;
    int y;
};

struct Picture
{
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h, 0) {}

    uint8_t& At(int x, int y) { return bytes[static_cast<std::size_t>(y) * width + x]; }

    // The pixels inside the picture within r of (cx, cy), set to value.
    std::vector<PixelPoint> Disc(int cx, int cy, int r, uint8_t value = 255)
    {
        std::vector<PixelPoint> drawn;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    Set(x, y, value, drawn);
        return drawn;
    }

    // The pixels whose centre lies within halfWidth of the segment of the
    // given length through (cx, cy) at angle degrees (y down).
    std::vector<PixelPoint> Flake(double cx, double cy, double length, double halfWidth, double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        const double ux = std::cos(a);
        const double uy = std::sin(a);
        const int reach = static_cast<int>(length / 2 + halfWidth) + 1;
        std::vector<PixelPoint> drawn;
        for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
            for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
                const double along = (x - cx) * ux + (y - cy) * uy;
                const double across = -(x - cx) * uy + (y - cy) * ux;
                const double beyond = std::max(std::abs(along) - length / 2, 0.0);
                if (beyond * beyond + across * across <= halfWidth * halfWidth)
                    Set(x, y, 255, drawn);
            }
        }
        return drawn;
    }

    void Set(int x, int y, uint8_t value, std::vector<PixelPoint>& drawn)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        At(x, y) = value;
        drawn.push_back({x, y});
    }

    int width;
    int height;
    std::vector<uint8_t> bytes;
};

// The benchmark's picture: nodules of radius 6 to 20, flakes 30 to 120 long
// and 2 to 6 wide, placed at random (overlaps join).
inline Picture MakeField(int width = 2448, int height = 2048, int nodules = 250, int flakes = 250, unsigned seed = 7)
{
    Picture picture(width, height);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> xOf(0, width);
    std::uniform_real_distribution<double> yOf(0, height);
    std::uniform_int_distribution<int> radiusOf(6, 20);
    for (int i = 0; i < nodules; ++i) {
        const int r = radiusOf(random);
        const int cx = static_cast<int>(xOf(random));
        const int cy = static_cast<int>(yOf(random));
        picture.Disc(cx, cy, r);
        if (i % 5 == 0)
            picture.Disc(cx, cy, r / 3, 0);
    }
    std::uniform_real_distribution<double> lengthOf(30, 120);
    std::uniform_real_distribution<double> halfWidthOf(1, 3);
    std::uniform_real_distribution<double> degreesOf(0, 180);
    for (int i = 0; i < flakes; ++i) {
        const double length = lengthOf(random);
        const double half = halfWidthOf(random);
        const double degrees = degreesOf(random);
        const double cx = xOf(random);
        const double cy = yOf(random);
        picture.Flake(cx, cy, length, half, degrees);
    }
    return picture;
}

} // namespace GraphitePicture
