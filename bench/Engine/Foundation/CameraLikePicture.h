/*
 * Fills a fixed-size picture with linear gradients plus pseudo-random grain. The grain generator
 * starts from a constant on each call, so repeated calls give identical pixels and timings of
 * different runs stay comparable. The caller owns the returned picture.
 */
#pragma once
// The picture the image benchmarks work on: a camera-like 2448 x 2048 frame,
// smooth shading with fine grain, in 24-bit colour or 8-bit grey.

#include "Engine/Foundation/KyImage.h"

#include <cstdint>
#include <memory>

namespace BenchSupport {

inline constexpr uint32_t kPictureWidth = 2448;
inline constexpr uint32_t kPictureHeight = 2048;

inline std::unique_ptr<CKyImage> MakeCameraLikePicture(bool gray)
{
    constexpr uint32_t w = kPictureWidth, h = kPictureHeight;
    auto picture = std::make_unique<CKyImage>(w, h, gray ? 8 : 24, 0);
    if (gray)
        picture->SetGrayPalette();
    uint32_t noise = 12345;
    auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = picture->GetBits(y);
        for (uint32_t x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Four bits of the generator's state, shifted down by 8, give a grain of -8 to 7. One
            // value serves all three colour channels of a pixel, so the grain changes brightness
            // rather than hue.
            const int grain = int((noise >> 16) & 15) - 8;
            if (gray) {
                row[x] = clamp(int((x + y) * 200 / (w + h)) + 30 + grain);
                continue;
            }
            row[3 * x] = clamp(int(x * 200 / w) + 30 + grain);
            row[3 * x + 1] = clamp(int(y * 200 / h) + 20 + grain);
            row[3 * x + 2] = clamp(int((x + y) * 150 / (w + h)) + 60 + grain);
        }
    }
    return picture;
}

} // namespace BenchSupport
