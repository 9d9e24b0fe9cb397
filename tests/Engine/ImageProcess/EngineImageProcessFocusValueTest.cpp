// The Tenengrad focus value: the worked sums, the grey value of each depth,
// OpenCV's Sobel sums on random rectangles, and rectangles that are
// fractional, reach outside, are reversed or too small.

#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// A buffer of exactly height rows of the padded stride, so that a read past it
// is caught by the address sanitizer.
struct Buffer
{
    Buffer(int w, int h, int bpp) : width(w), height(h), bitsPerPixel(bpp), stride(((bpp / 8) * w + 3) & ~3)
    {
        bytes.assign(std::size_t(stride) * h, 0);
    }
    uint8_t* Pixel(int x, int y) { return bytes.data() + std::size_t(y) * stride + std::size_t(x) * (bitsPerPixel / 8); }
    double Focus(const CKyRect& rect)
    {
        CEngineImageProcessSpatialSpaceBase space;
        return space.GetFocusValueByTenengrad(bytes.data(), width, height, bitsPerPixel, rect);
    }
    int width;
    int height;
    int bitsPerPixel;
    int stride;
    std::vector<uint8_t> bytes;
};

TEST(FocusValue, WorkedSums)
{
    Buffer gray(5, 5, 8);
    EXPECT_EQ(gray.Focus(CKyRect(0, 0, 5, 5)), 0) << "uniform";
    // A step from 0 to 100 between columns 2 and 3: 400 in the two windows over
    // it in each of the three rows of windows.
    for (int y = 0; y < 5; ++y)
        for (int x = 3; x < 5; ++x)
            *gray.Pixel(x, y) = 100;
    EXPECT_EQ(gray.Focus(CKyRect(0, 0, 5, 5)), 2400);
    EXPECT_EQ(gray.Focus(CKyRect(0, 0, 2, 2)), 0) << "2 x 2";
    EXPECT_EQ(gray.Focus(CKyRect(1, 1, 4, 4)), 400) << "one window";
}

// Three columns, the left one of colour c: gx = -4 grey, gy = 0.
TEST(FocusValue, GreyValuesOfEachDepth)
{
    struct Case
    {
        int bitsPerPixel;
        std::vector<uint8_t> pixel;
        int grey;
    };
    const Case cases[] = {
        {24, {100, 100, 100}, 100},
        {24, {0, 0, 255}, 76},           // b, g, r: 0.3 x 255
        {24, {255, 0, 0}, 28},           // 0.11 x 255
        {32, {0, 255, 0, 77}, 150},      // 0.59 x 255, alpha ignored
        {16, {0x00, 0x7C}, 76},          // 5-5-5 red 31 -> 255
        {16, {0xE0, 0x03}, 150},         // green 31
        {16, {0x10, 0x00}, 14},          // blue 16 -> 132, 0.11 x 132 = 14.52
        {8, {93}, 93},
        {12, {93}, 93},                  // one byte a pixel, read as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits, grey " << c.grey);
        Buffer buffer(3, 3, c.bitsPerPixel);
        for (int y = 0; y < 3; ++y)
            std::copy(c.pixel.begin(), c.pixel.end(), buffer.Pixel(0, y));
        EXPECT_EQ(buffer.Focus(CKyRect(0, 0, 3, 3)), 4.0 * c.grey);
    }
}

// The grey plane of a buffer, row y of the buffer as row y.
cv::Mat GreyPlane(Buffer& buffer)
{
    cv::Mat grey(buffer.height, buffer.width, CV_8UC1);
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x) {
            const uint8_t* p = buffer.Pixel(x, y);
            grey.at<uint8_t>(y, x) = buffer.bitsPerPixel == 8 ? p[0]
                                                              : uint8_t(0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0]);
        }
    return grey;
}

// OpenCV's Sobel responses summed over the pixels whose 3 x 3 window lies in the rectangle.
double OpenCvSum(const cv::Mat& grey, const cv::Rect& area)
{
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(grey, dx, CV_16S, 1, 0, 3);
    cv::Sobel(grey, dy, CV_16S, 0, 1, 3);
    const cv::Rect inner(area.x + 1, area.y + 1, area.width - 2, area.height - 2);
    return cv::sum(cv::abs(dx(inner)))[0] + cv::sum(cv::abs(dy(inner)))[0];
}

TEST(FocusValue, EqualsOpenCvSobelSums)
{
    std::mt19937 random(11);
    for (int bpp : {8, 24, 32}) {
        Buffer buffer(157, 93, bpp);
        for (uint8_t& byte : buffer.bytes)
            byte = uint8_t(random());
        const cv::Mat grey = GreyPlane(buffer);
        for (int i = 0; i < 40; ++i) {
            const int left = int(random() % 150);
            const int top = int(random() % 88);
            const int right = left + 3 + int(random() % (157 - left - 2));
            const int bottom = top + 3 + int(random() % (93 - top - 2));
            SCOPED_TRACE(testing::Message() << bpp << " bits, (" << left << ", " << top << ") to (" << right << ", "
                                            << bottom << ")");
            ASSERT_LE(right, 157);
            ASSERT_LE(bottom, 93);
            EXPECT_EQ(buffer.Focus(CKyRect(left, top, right, bottom)),
                      OpenCvSum(grey, cv::Rect(left, top, right - left, bottom - top)));
        }
        EXPECT_EQ(buffer.Focus(CKyRect(0, 0, 157, 93)), OpenCvSum(grey, cv::Rect(0, 0, 157, 93)));
    }
}

TEST(FocusValue, RectanglesAreTruncatedAndClipped)
{
    std::mt19937 random(5);
    for (int bpp : {8, 16, 24}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits");
        Buffer buffer(41, 23, bpp);
        for (uint8_t& byte : buffer.bytes)
            byte = uint8_t(random());
        const double whole = buffer.Focus(CKyRect(0, 0, 41, 23));
        EXPECT_GT(whole, 0);
        struct Case
        {
            CKyRect rect;
            CKyRect same;
        };
        const Case cases[] = {
            {CKyRect(1.7, 2.2, 9.9, 8.5), CKyRect(1, 2, 9, 8)},
            {CKyRect(-5, -5, 60, 40), CKyRect(0, 0, 41, 23)},
            {CKyRect(-0.5, 3.0, 41.7, 23.2), CKyRect(0, 3, 41, 23)},
            {CKyRect(30, 10, 1e12, 1e12), CKyRect(30, 10, 41, 23)},
            {CKyRect(-std::numeric_limits<double>::infinity(), 0, 10, 10), CKyRect(0, 0, 10, 10)},
        };
        for (const Case& c : cases)
            EXPECT_EQ(buffer.Focus(c.rect), buffer.Focus(c.same))
                << "(" << c.rect.left << ", " << c.rect.top << ", " << c.rect.right << ", " << c.rect.bottom << ")";
        const CKyRect nothing[] = {
            CKyRect(20, 5, 10, 15),   // reversed
            CKyRect(5, 15, 15, 5),
            CKyRect(39, 0, 60, 23),   // two columns left after clipping
            CKyRect(0, 21, 41, 30),
            CKyRect(50, 30, 60, 40),  // wholly outside
            CKyRect(5, 5, 7.9, 20),   // under 3 wide once truncated
            CKyRect(std::nan(""), 0, 10, 10),
        };
        for (const CKyRect& rect : nothing)
            EXPECT_EQ(buffer.Focus(rect), 0)
                << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
    }
}

TEST(FocusValue, BuffersWithoutWholeBytesGiveNothing)
{
    std::vector<uint8_t> bytes(64, 200);
    bytes[5] = 0;
    CEngineImageProcessSpatialSpaceBase space;
    for (int bpp : {1, 4, 7, 0, -8})
        EXPECT_EQ(space.GetFocusValueByTenengrad(bytes.data(), 8, 8, bpp, CKyRect(0, 0, 8, 8)), 0) << bpp << " bits";
    EXPECT_EQ(space.GetFocusValueByTenengrad(nullptr, 8, 8, 8, CKyRect(0, 0, 8, 8)), 0);
    EXPECT_EQ(space.GetFocusValueByTenengrad(bytes.data(), 0, 8, 8, CKyRect(0, 0, 8, 8)), 0);
    EXPECT_EQ(space.GetFocusValueByTenengrad(bytes.data(), 8, 0, 8, CKyRect(0, 0, 8, 8)), 0);
}

} // namespace
