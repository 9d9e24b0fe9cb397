#pragma once
// Pictures for the particle-analysis tool's tests and benchmark: an OpenCV
// picture (rows top-down, BGR or grey) copied into a CKyImage (stored rows
// bottom-up), so the tool and OpenCV see the same pixels.

#include "Engine/Foundation/KyImage.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>

namespace ParticleToolPicture {

// A CV_8UC3 picture becomes a 24-bit image, a CV_8UC1 one an 8-bit image with
// the grey palette.
inline void ToImage(const cv::Mat& picture, CKyImage& image)
{
    const int bytes = picture.channels();
    image.Create(static_cast<uint32_t>(picture.cols), static_cast<uint32_t>(picture.rows),
                 static_cast<uint32_t>(bytes * 8), 0);
    if (bytes == 1)
        image.SetGrayPalette();
    for (int y = 0; y < picture.rows; ++y)
        std::memcpy(image.GetBits(static_cast<uint32_t>(picture.rows - 1 - y)), picture.ptr(y),
                    static_cast<std::size_t>(picture.cols) * bytes);
}

} // namespace ParticleToolPicture
