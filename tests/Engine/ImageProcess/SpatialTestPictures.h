#pragma once
// Pictures of the edge tests: 8-bit grey, drawn in picture coordinates (y from
// the top row; picture row y is stored row height - 1 - y).

#include "Engine/Foundation/KyImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace SpatialTestPictures {

inline void Draw(CKyImage& image, int width, int height, const std::function<int(int x, int y)>& value)
{
    ASSERT_NE(image.Create(uint32_t(width), uint32_t(height), 8, 0), nullptr);
    image.SetGrayPalette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.GetBits(uint32_t(height - 1 - y))[x] = uint8_t(value(x, y));
}

// A step of grey values: low for samples 0 .. at - 1, high from at on.
inline std::vector<int> Step(int n, int at, int low, int high)
{
    std::vector<int> profile(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        profile[static_cast<std::size_t>(i)] = i < at ? low : high;
    return profile;
}

} // namespace SpatialTestPictures
