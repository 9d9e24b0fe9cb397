#pragma once
// Sampling shared by the interpolating members: the kernels of the
// interpolation methods, position overflow along one axis, separable
// resampling through weight tables (for the kernels and borders OpenCV lacks),
// and OpenCV headers over an image's own rows.

#include "Platform/Imaging/Image.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace KyImaging {

// A separable interpolation kernel: the weight of a sample at distance t, and
// the distance beyond which it is 0.
struct Kernel
{
    double (*weight)(double t) = nullptr;
    double support = 0;
};

// The kernel of a method; nearest and power (not separable) have none.
Kernel KernelOf(InterpolationMethod method);
bool IsKnownMethod(int32_t method);
bool IsKnownOverflow(int32_t method);

// Position i on an axis of n pixels moved in by the method; -1 when the method
// leaves outside positions to a colour.
int64_t OverflowIndex(int64_t i, int64_t n, OverflowMethod method);

// For every destination pixel on an axis, the source pixels (index, or -1 for
// the outside colour) and their weights, which sum to 1.
struct AxisWeights
{
    std::vector<int32_t> first; // where each destination pixel's taps start
    std::vector<int32_t> count;
    std::vector<int32_t> index;
    std::vector<float> weight;
};

// Destination pixel i has its centre at source position (i + 0.5) * from / to
// - 0.5; the kernel widens by the shrink factor when averaging.
AxisWeights KernelWeights(int32_t from, int32_t to, Kernel kernel, OverflowMethod overflow, bool averaging);
// The mean over each destination pixel's footprint when shrinking, the
// nearest pixel when enlarging.
AxisWeights AreaOrNearestWeights(int32_t from, int32_t to);

// Resamples interleaved 8-bit channels; outside[c] is the colour of the
// outside for the channels (may be null when no index is -1).
void ResampleSeparable(const uint8_t* src, size_t srcStride, int32_t srcWidth, int32_t srcHeight, int channels,
                       uint8_t* dst, size_t dstStride, const AxisWeights& xs, const AxisWeights& ys,
                       const uint8_t* outside);

// OpenCV headers over the stored rows (24-bit: CV_8UC3, 8-bit: CV_8UC1) and
// over the alpha plane; empty when there is none.
cv::Mat PixelMat(Image& image);
cv::Mat PixelMat(const Image& image);
cv::Mat AlphaMat(Image& image);
cv::Mat AlphaMat(const Image& image);

// The border of OpenCV that matches an overflow method.
int BorderOf(OverflowMethod method);

// What an operation that samples between pixels works on: 24-bit colour, 8-bit
// grey (identity palette) or, for the nearest pixel, palette indexes one byte
// a pixel. Other pictures are raised to 24 bits for interpolation.
struct SamplingSource
{
    Image work;             // the picture in the working form
    const Image* pixels;    // work, or the image itself when it is already so
    bool indexes = false;   // one byte a palette index (work holds them at 8 bits)
    uint32_t resultBpp = 0; // the depth of the result
};
bool PrepareSampling(const Image& image, bool nearest, SamplingSource& source);
// Packs the one-byte indexes of work into a result of resultBpp.
void PackIndexes(const Image& work, Image& result);

// The outside colour of an overflow method for the channels of the working
// form (blue, green, red; grey; or a palette index) and its alpha.
struct OutsideValue
{
    uint8_t channels[3] = {0, 0, 0};
    uint8_t alpha = 255;
};
OutsideValue OutsideOf(const Image& image, const SamplingSource& source, OverflowMethod method,
                       const RGBQUAD* color);

// Warps that move pixels by a mapping.
// A mapping from destination to source positions, both in stored coordinates:
// affine (x = m0 u + m1 v + m2, y = m3 u + m4 v + m5) or given per pixel.
struct Mapping
{
    double m[6] = {1, 0, 0, 0, 1, 0};
    cv::Mat mapX, mapY; // CV_32F, when not affine
    bool Affine() const { return mapX.empty(); }
    void At(int32_t u, int32_t v, double& x, double& y) const
    {
        if (Affine()) {
            x = m[0] * u + m[1] * v + m[2];
            y = m[3] * u + m[4] * v + m[5];
        } else {
            x = mapX.at<float>(v, u);
            y = mapY.at<float>(v, u);
        }
    }
};

// What a warp is asked to do.
struct WarpRequest
{
    InterpolationMethod method = IM_BILINEAR;
    OverflowMethod overflow = OM_BACKGROUND;
    const RGBQUAD* color = nullptr;
    bool carrySelection = true;
};

// Fills result (width x height, created here) from image through the mapping:
// OpenCV's warps for the kernels it has, each pixel sampled by itself for
// the others; the alpha plane alike, the selection by the nearest pixel when
// asked. False with the reason in result's error.
bool WarpImage(const Image& image, Image& result, uint32_t width, uint32_t height, const Mapping& mapping,
               const WarpRequest& request);

} // namespace KyImaging
