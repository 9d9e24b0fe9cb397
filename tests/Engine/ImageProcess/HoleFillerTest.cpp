// Hole filling against its definition: flood-fill the background from every
// border pixel with a marker through the engine's flood filler, then the
// marker becomes 0 and everything else 255. Random masks of every density,
// and the shapes that take a fill long ways round. Unlike the marker, a
// foreground pixel of the marker's value stays foreground.

#include "Engine/ImageProcess/EngineImageProcessFloodFiller.h"
#include "Engine/ImageProcess/HoleFiller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> ByFloodFill(std::vector<uint8_t> mask, int width, int height)
{
    constexpr uint8_t kMarker = 127;
    CEngineImageProcessFloodFiller filler;
    const auto from = [&](int x, int y) {
        if (mask[static_cast<std::size_t>(y) * width + x] == 0)
            filler.Fill(mask.data(), width, height, x, y, kMarker);
    };
    for (int y = 0; y < height; ++y) {
        from(0, y);
        from(width - 1, y);
    }
    for (int x = 0; x < width; ++x) {
        from(x, 0);
        from(x, height - 1);
    }
    for (uint8_t& value : mask)
        value = value == kMarker ? 0 : 255;
    return mask;
}

void ExpectAsFloodFill(const std::vector<uint8_t>& mask, int width, int height, const char* what)
{
    std::vector<uint8_t> filled = mask;
    HoleFiller().Fill(filled.data(), width, height);
    EXPECT_EQ(filled, ByFloodFill(mask, width, height)) << what << " " << width << " x " << height;
}

// A square spiral wall whose inner end encloses nothing: its corridor reaches the border.
std::vector<uint8_t> Spiral(int side, bool closed)
{
    std::vector<uint8_t> mask(static_cast<std::size_t>(side) * side, 0);
    int left = 1, top = 1, right = side - 2, bottom = side - 2;
    int x = left, y = top;
    auto set = [&](int px, int py) { mask[static_cast<std::size_t>(py) * side + px] = 200; };
    while (left <= right && top <= bottom) {
        for (x = left; x <= right; ++x)
            set(x, top);
        for (y = top; y <= bottom; ++y)
            set(right, y);
        for (x = right; x >= left; --x)
            set(x, bottom);
        for (y = bottom; y >= top + 2; --y)
            set(left, y);
        left += 2;
        top += 2;
        right -= 2;
        bottom -= 2;
        if (left <= right)
            set(left - 2, top - 1);
    }
    if (!closed)
        mask[static_cast<std::size_t>(1) * side + 1] = 0;
    return mask;
}

} // namespace

TEST(HoleFillerTest, RandomMasksOfEveryDensityFillAsTheFloodFillDoes)
{
    std::mt19937 random(3);
    for (const int percent : {2, 20, 45, 55, 60, 80, 98}) {
        for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 37}, std::pair{41, 1}, std::pair{9, 16},
                                            std::pair{64, 48}, std::pair{203, 131}}) {
            std::vector<uint8_t> mask(static_cast<std::size_t>(width) * height);
            std::uniform_int_distribution<int> percentOf(0, 99);
            // Any foreground value but the reference's marker.
            std::uniform_int_distribution<int> valueOf(1, 254);
            for (uint8_t& value : mask) {
                const int foreground = valueOf(random);
                value = percentOf(random) < percent ? static_cast<uint8_t>(foreground < 127 ? foreground : foreground + 1)
                                                    : 0;
            }
            ExpectAsFloodFill(mask, width, height, "random");
        }
    }
}

TEST(HoleFillerTest, LongWaysRoundNestedRingsAndTheBorder)
{
    for (const bool closed : {false, true})
        ExpectAsFloodFill(Spiral(61, closed), 61, 61, closed ? "closed spiral" : "open spiral");

    // Rings within holes within rings; a ring cut by the border is no hole.
    constexpr int kSide = 50;
    std::vector<uint8_t> rings(kSide * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int d2 = (x - 25) * (x - 25) + (y - 25) * (y - 25);
            for (const int r : {6, 12, 18})
                if (d2 >= r * r && d2 <= (r + 2) * (r + 2))
                    rings[static_cast<std::size_t>(y) * kSide + x] = 255;
            const int e2 = (x - 2) * (x - 2) + (y - 45) * (y - 45);
            if (e2 >= 16 && e2 <= 25)
                rings[static_cast<std::size_t>(y) * kSide + x] = 255;
        }
    ExpectAsFloodFill(rings, kSide, kSide, "rings");
    std::vector<uint8_t> filled = rings;
    HoleFiller().Fill(filled.data(), kSide, kSide);
    EXPECT_EQ(filled[25 * kSide + 25], 255) << "the innermost hole";
    EXPECT_EQ(filled[45 * kSide + 2], 0) << "the ring at the border encloses nothing";

    // All background and all foreground.
    ExpectAsFloodFill(std::vector<uint8_t>(30 * 20, 0), 30, 20, "empty");
    ExpectAsFloodFill(std::vector<uint8_t>(30 * 20, 9), 30, 20, "full");
}

TEST(HoleFillerTest, NothingHappensWithoutAMaskOrASize)
{
    std::vector<uint8_t> mask = {0, 5, 0};
    HoleFiller filler;
    filler.Fill(nullptr, 3, 1);
    filler.Fill(mask.data(), 0, 1);
    filler.Fill(mask.data(), 3, -1);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 5, 0}));
    filler.Fill(mask.data(), 3, 1);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 255, 0}));
}

TEST(HoleFillerTest, AForegroundPixelOfAnyValueStaysForeground)
{
    // 127, the value a marker fill would use, and the extremes.
    std::vector<uint8_t> mask = {0, 127, 0, 1, 0, 255, 0};
    HoleFiller().Fill(mask.data(), 7, 1);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0}));
}
