// The focus value of CEngineImageProcessSpatialSpaceBase: the Tenengrad sum of
// absolute 3 x 3 Sobel responses over a rectangle of a raw pixel buffer.

#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWindow = 3;
// Columns summed in 32 bits before the sum moves to 64 bits: each window adds at
// most 2 * 4 * 255.
constexpr int kColumnsPerChunk = 4096;

// The rectangle's columns [left, right) and rows [top, bottom) inside the buffer.
struct Area
{
    int left;
    int top;
    int right;
    int bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

int TruncatedInside(double edge, int limit)
{
    return static_cast<int>(std::clamp(std::trunc(edge), 0.0, static_cast<double>(limit)));
}

// Five bits to eight, the top bits repeated in the low ones, as frames are shown.
int Expand5(int value) { return (value << 3) | (value >> 2); }

unsigned char WeightedGrey(int red, int green, int blue)
{
    return static_cast<unsigned char>(0.3 * red + 0.59 * green + 0.11 * blue);
}

void GreyRow(const unsigned char* pixels, int bitsPerPixel, int count, unsigned char* out)
{
    switch (bitsPerPixel) {
    case 16:
        for (int x = 0; x < count; ++x) {
            const int v = pixels[2 * x] | (pixels[2 * x + 1] << 8);
            out[x] = WeightedGrey(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        }
        break;
    case 24:
    case 32: {
        const int bytes = bitsPerPixel / 8;
        for (int x = 0; x < count; ++x) {
            const unsigned char* p = pixels + static_cast<std::ptrdiff_t>(x) * bytes;
            out[x] = WeightedGrey(p[2], p[1], p[0]);
        }
        break;
    }
    default: std::copy(pixels, pixels + count, out); break;
    }
}

// |Kx| + |Ky| of the windows whose top-left corners lie in columns
// [first, last) of three consecutive grey rows.
int32_t SumWindows(const unsigned char* a, const unsigned char* b, const unsigned char* c, int first, int last)
{
    int32_t sum = 0;
    for (int x = first; x < last; ++x) {
        const int gx = (a[x + 2] - a[x]) + 2 * (b[x + 2] - b[x]) + (c[x + 2] - c[x]);
        const int gy = (a[x] + 2 * a[x + 1] + a[x + 2]) - (c[x] + 2 * c[x + 1] + c[x + 2]);
        sum += std::abs(gx) + std::abs(gy);
    }
    return sum;
}

} // namespace

double CEngineImageProcessSpatialSpaceBase::GetFocusValueByTenengrad(unsigned char* buffer, int width, int height,
                                                                     int bitsPerPixel, CKyRect rect)
{
    const int bytesPerPixel = bitsPerPixel / 8;
    // Below 8 bits a row comes out 0 bytes long.
    if (!buffer || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return 0.0;
    if (std::isnan(rect.left) || std::isnan(rect.right) || std::isnan(rect.top) || std::isnan(rect.bottom) ||
        rect.left > rect.right || rect.top > rect.bottom)
        return 0.0;
    const Area area{TruncatedInside(rect.left, width), TruncatedInside(rect.top, height),
                    TruncatedInside(rect.right, width), TruncatedInside(rect.bottom, height)};
    if (area.Width() < kWindow || area.Height() < kWindow)
        return 0.0;
    const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(bytesPerPixel) * width + 3) & ~std::ptrdiff_t{3};

    // Grey rows of the area: the buffer's own bytes where a pixel is one byte read as it is.
    const bool ownBytes = bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32;
    std::vector<unsigned char> grey;
    if (!ownBytes)
        grey.resize(static_cast<std::size_t>(area.Width()) * area.Height());
    std::vector<const unsigned char*> rows(static_cast<std::size_t>(area.Height()));
    for (int r = 0; r < area.Height(); ++r) {
        const unsigned char* source = buffer + (area.top + r) * stride;
        if (ownBytes) {
            rows[static_cast<std::size_t>(r)] = source + area.left;
        } else {
            unsigned char* out = grey.data() + static_cast<std::ptrdiff_t>(r) * area.Width();
            GreyRow(source + static_cast<std::ptrdiff_t>(area.left) * bytesPerPixel, bitsPerPixel, area.Width(), out);
            rows[static_cast<std::size_t>(r)] = out;
        }
    }

    int64_t sum = 0;
    const int windows = area.Width() - (kWindow - 1);
    for (int r = 0; r + kWindow <= area.Height(); ++r) {
        const unsigned char* a = rows[static_cast<std::size_t>(r)];
        const unsigned char* b = rows[static_cast<std::size_t>(r) + 1];
        const unsigned char* c = rows[static_cast<std::size_t>(r) + 2];
        for (int first = 0; first < windows; first += kColumnsPerChunk)
            sum += SumWindows(a, b, c, first, std::min(windows, first + kColumnsPerChunk));
    }
    // Exact: the sum stays far below 2^53.
    return static_cast<double>(sum);
}
