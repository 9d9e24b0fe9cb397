#pragma once
// Helpers of the tiling tests: a known textured picture (seeded noise,
// blurred), tiles cut from it at known places, and the oracles that read a
// combined picture back against it.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace TilingTest {

// The picture's pixels as a top-down BGR matrix (a copy).
inline cv::Mat TopDown(CKyImage& picture)
{
    const int width = static_cast<int>(picture.GetWidth());
    const int height = static_cast<int>(picture.GetHeight());
    cv::Mat rows(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.ptr(y), picture.GetBits(static_cast<uint32_t>(height - 1 - y)), size_t(width) * 3);
    return rows;
}

inline std::unique_ptr<CKyImage> FromTopDown(const cv::Mat& rows)
{
    auto picture = std::make_unique<CKyImage>(uint32_t(rows.cols), uint32_t(rows.rows), 24, 0);
    for (int y = 0; y < rows.rows; ++y)
        std::memcpy(picture->GetBits(uint32_t(rows.rows - 1 - y)), rows.ptr(y), size_t(rows.cols) * 3);
    return picture;
}

// Uniform noise of a seed, blurred so that neighbouring pixels correlate and
// stretched back over most of the byte range.
inline std::unique_ptr<CKyImage> TexturedPicture(int width, int height, uint64_t seed)
{
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG random(seed);
    random.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat blurred;
    cv::GaussianBlur(noise, blurred, cv::Size(0, 0), 1.5);
    cv::normalize(blurred, blurred, 10, 245, cv::NORM_MINMAX);
    return FromTopDown(blurred);
}

// A tile of the source: the rectangle from (left, top), rows from the top.
inline std::unique_ptr<CKyImage> Cut(CKyImage& source, int left, int top, int width, int height)
{
    auto tile = std::make_unique<CKyImage>(0);
    EXPECT_TRUE(source.Crop(left, top, left + width, top + height, tile.get()));
    return tile;
}

// The centre of a tile cut at (left, top): the half sizes by integer division.
inline CKyPoint3D Centre(const CKyImage& tile, int left, int top)
{
    return CKyPoint3D(left + int(tile.GetWidth()) / 2, top + int(tile.GetHeight()) / 2, 0.0);
}

// A set of tiles cut from one source, in list order (0 the newest), with
// their true centres.
struct Tiles
{
    std::vector<std::unique_ptr<CKyImage>> images;
    std::vector<CKyPoint3D> truth;

    void Add(CKyImage& source, int left, int top, int width, int height)
    {
        images.push_back(Cut(source, left, top, width, height));
        truth.push_back(Centre(*images.back(), left, top));
    }
    std::vector<CKyImage*> Pointers() const
    {
        std::vector<CKyImage*> pointers;
        for (const auto& image : images)
            pointers.push_back(image.get());
        return pointers;
    }
};

// Every pixel of the picture's rectangle from (left, top) equals the source's
// at (sourceLeft, sourceTop) onwards, rows from the top.
inline ::testing::AssertionResult SameRegion(CKyImage& picture, int left, int top, CKyImage& source, int sourceLeft,
                                             int sourceTop, int width, int height)
{
    const cv::Mat a = TopDown(picture);
    const cv::Mat b = TopDown(source);
    if (left < 0 || top < 0 || left + width > a.cols || top + height > a.rows || sourceLeft < 0 || sourceTop < 0 ||
        sourceLeft + width > b.cols || sourceTop + height > b.rows)
        return ::testing::AssertionFailure() << "the region lies outside a picture";
    cv::Mat difference;
    cv::absdiff(a(cv::Rect(left, top, width, height)), b(cv::Rect(sourceLeft, sourceTop, width, height)), difference);
    const cv::Mat flat = difference.reshape(1);
    cv::Point worst;
    double largest = 0.0;
    cv::minMaxLoc(flat, nullptr, &largest, nullptr, &worst);
    if (largest == 0.0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << cv::countNonZero(flat) << " bytes differ, by up to " << largest
                                         << ", the first near (" << worst.x / 3 << ", " << worst.y << ")";
}

} // namespace TilingTest
