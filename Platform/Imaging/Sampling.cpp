// Kernels, axis overflow, separable resampling and OpenCV headers of the
// interpolating members.

#include "Platform/Imaging/Sampling.h"

#include "Platform/Imaging/Codec.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace KyImaging {

namespace {

// Turns an interpolation method into weights and applies them to pixels. KernelOf pairs a weight
// function with its support, and KernelWeights samples that function into a table of source
// indexes and weights for one axis, with OverflowIndex settling positions past the ends;
// AreaOrNearestWeights builds the same table without a kernel. ResampleSeparable then applies one
// table along x and one along y. PrepareSampling brings a picture into a form that can be sampled
// and has to run before OutsideOf, which reads its result; PackIndexes puts one-byte indexes back
// at the result's depth.
constexpr double kPi = std::numbers::pi;

double Sinc(double t)
{
    // The quotient is 0 / 0 at t = 0, where its limit is 1.
    if (std::fabs(t) < 1e-9)
        return 1.0;
    return std::sin(kPi * t) / (kPi * t);
}

// Cubic convolution (Keys) with its free parameter a.
template <int kATimes100>
double KeysCubic(double t)
{
    // The parameter comes times 100 as an integer, so -75 gives a = -0.75, and each value makes a
    // plain function whose address fits Kernel::weight. The weight is 1 at t = 0 and 0 at 1 and 2,
    // so a sample exactly on a pixel takes that pixel alone.
    constexpr double a = kATimes100 / 100.0;
    t = std::fabs(t);
    if (t < 1)
        return ((a + 2) * t - (a + 3)) * t * t + 1;
    if (t < 2)
        return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
    return 0;
}

// At exactly 0.5 the two neighbours count half each, so the weights add up to 1 there too.
double Box(double t) { return std::fabs(t) < 0.5 ? 1.0 : std::fabs(t) == 0.5 ? 0.5 : 0.0; }
double Triangle(double t) { return std::max(0.0, 1.0 - std::fabs(t)); }

double Hermite(double t)
{
    t = std::fabs(t);
    return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
}

double BSpline(double t)
{
    // At distances 1, 0 and 1 the weights are 1/6, 2/3 and 1/6, so even a sample exactly on a
    // pixel mixes in its neighbours and the picture gets softer.
    t = std::fabs(t);
    if (t < 1)
        return (0.5 * t - 1) * t * t + 2.0 / 3.0;
    if (t < 2)
        return (2 - t) * (2 - t) * (2 - t) / 6.0;
    return 0;
}

// Mitchell and Netravali's cubic with B = C = 1/3.
double Mitchell(double t)
{
    // With these values the weight is 8/9 at t = 0 and 1/18 at t = 1; a sample on a pixel is
    // slightly softened, and 8/9 + 2/18 still makes 1.
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    t = std::fabs(t);
    if (t < 1)
        return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6;
    if (t < 2)
        return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) / 6;
    return 0;
}

double Hanning(double t) { return std::fabs(t) < 1 ? 0.5 + 0.5 * std::cos(kPi * t) : 0; }
// Two neighbours sum to 1.08 here, not 1; KernelWeights divides by the total, so a kernel need not
// be normalised.
double Hamming(double t) { return std::fabs(t) < 1 ? 0.54 + 0.46 * std::cos(kPi * t) : 0; }

double Blackman(double t)
{
    return std::fabs(t) < 1 ? 0.42 + 0.5 * std::cos(kPi * t) + 0.08 * std::cos(2 * kPi * t) : 0;
}

double Gaussian(double t) { return std::fabs(t) < 1.25 ? std::exp(-2.0 * t * t) : 0; }

double Quadratic(double t)
{
    t = std::fabs(t);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5)
        return 0.5 * (t - 1.5) * (t - 1.5);
    return 0;
}

double SincKernel(double t) { return std::fabs(t) < 4 ? Sinc(t) : 0; }
// The wider Sinc(t / 4) fades the side lobes that SincKernel keeps at full height.
double Lanczos4(double t) { return std::fabs(t) < 4 ? Sinc(t) * Sinc(t / 4) : 0; }

double Bessel(double t)
{
    t = std::fabs(t);
    // This is the third zero of J1(pi t), so the weight ends at 0 without a step.
    if (t >= 3.2383)
        return 0;
    // J1(pi t) / (2 t) tends to pi / 4 as t goes to 0, where the quotient itself is 0 / 0.
    if (t < 1e-9)
        return kPi / 4;
    return std::cyl_bessel_j(1.0, kPi * t) / (2 * t);
}

} // namespace

Kernel KernelOf(InterpolationMethod method)
{
    // Each support has to match the cut inside its weight function: a smaller one would lose taps,
    // a larger one would only add taps of weight 0. Methods without a case get a Kernel whose
    // weight is null, which must not be passed on to KernelWeights.
    switch (method) {
    case IM_BILINEAR: return {Triangle, 1};
    case IM_BSPLINE: return {BSpline, 2};
    case IM_BICUBIC: return {KeysCubic<-75>, 2};
    case IM_BICUBIC2:
    case IM_CATROM: return {KeysCubic<-50>, 2};
    case IM_LANCZOS: return {Lanczos4, 4};
    case IM_BOX: return {Box, 0.5};
    case IM_HERMITE: return {Hermite, 1};
    case IM_HAMMING: return {Hamming, 1};
    case IM_SINC: return {SincKernel, 4};
    case IM_BLACKMAN: return {Blackman, 1};
    case IM_BESSEL: return {Bessel, 3.2383};
    case IM_GAUSSIAN: return {Gaussian, 1.25};
    case IM_QUADRATIC: return {Quadratic, 1.5};
    case IM_MITCHELL: return {Mitchell, 2};
    case IM_HANNING: return {Hanning, 1};
    default: return {};
    }
}

// Both range tests take the raw integer, before it is turned into the enum, and hold only while
// the enum's values run without gaps between the two ends named here.
bool IsKnownMethod(int32_t method) { return method >= IM_NEAREST_NEIGHBOUR && method <= IM_POWER; }
bool IsKnownOverflow(int32_t method) { return method >= OM_COLOR && method <= OM_MIRROR; }

int64_t OverflowIndex(int64_t i, int64_t n, OverflowMethod method)
{
    if (i >= 0 && i < n)
        return i;
    switch (method) {
    case OM_REPEAT: return i < 0 ? 0 : n - 1;
    // The remainder of a negative number is negative or 0 in C++, hence the added n: with n = 4, i
    // = -1 gives -1 + 4 = 3 and i = 5 gives 1.
    case OM_WRAP: return ((i % n) + n) % n;
    case OM_MIRROR: {
        const int64_t period = 2 * n;
        // One period is the axis followed by its mirror image, edge pixel repeated. With n = 4 the
        // period is 8: i = -1 becomes 7 and then 0, i = 4 becomes 3, and i = 5 becomes 2.
        int64_t t = ((i % period) + period) % period;
        return t < n ? t : period - 1 - t;
    }
    default: return -1;
    }
}

AxisWeights KernelWeights(int32_t from, int32_t to, Kernel kernel, OverflowMethod overflow, bool averaging)
{
    // Shrinking 8 pixels to 4 with Triangle and averaging gives scale, stretch and reach 2.
    // Destination pixel 0 has its centre at 0.5 and taps at -1 to 2 with raw weights 0.25, 0.75,
    // 0.75, 0.25; their total of 2 makes them 0.125, 0.375, 0.375, 0.125, and the tap at -1 goes
    // through the overflow method.
    AxisWeights axis;
    axis.first.resize(size_t(to));
    axis.count.resize(size_t(to));
    const double scale = double(from) / to;
    // Without the stretch a strong shrink would step over source pixels that no tap reaches;
    // enlarging keeps the kernel at its own width.
    const double stretch = averaging && scale > 1 ? scale : 1.0;
    const double reach = kernel.support * stretch;
    std::vector<double> taps;
    for (int32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        int64_t lo = int64_t(std::ceil(centre - reach));
        int64_t hi = int64_t(std::floor(centre + reach));
        taps.clear();
        double total = 0;
        for (int64_t j = lo; j <= hi; ++j) {
            const double w = kernel.weight((double(j) - centre) / stretch);
            taps.push_back(w);
            total += w;
        }
        axis.first[size_t(i)] = int32_t(axis.index.size());
        // Dividing by a total this close to 0 would blow the weights up. The single pixel used
        // instead is clamped to the axis, so this branch does not produce the outside index -1.
        if (taps.empty() || std::fabs(total) < 1e-12) {
            // No tap reaches: the nearest pixel.
            lo = std::clamp<int64_t>(int64_t(std::floor(centre + 0.5)), 0, from - 1);
            axis.index.push_back(int32_t(lo));
            axis.weight.push_back(1.0f);
            axis.count[size_t(i)] = 1;
            continue;
        }
        for (size_t k = 0; k < taps.size(); ++k) {
            axis.index.push_back(int32_t(OverflowIndex(lo + int64_t(k), from, overflow)));
            // Dividing by the total keeps flat areas flat, whatever the kernel's own sum at this
            // position.
            axis.weight.push_back(float(taps[k] / total));
        }
        axis.count[size_t(i)] = int32_t(taps.size());
    }
    return axis;
}

AxisWeights AreaOrNearestWeights(int32_t from, int32_t to)
{
    AxisWeights axis;
    axis.first.resize(size_t(to));
    axis.count.resize(size_t(to));
    const double scale = double(from) / to;
    for (int32_t i = 0; i < to; ++i) {
        axis.first[size_t(i)] = int32_t(axis.index.size());
        if (to > from) {
            // This is (i + 0.5) * from / to rounded down, in whole numbers so that no rounding
            // error can move a pixel: from 2 to 4 the indexes are 0, 0, 1, 1.
            const int64_t k = std::min<int64_t>(from - 1, int64_t((int64_t(2 * i + 1) * from) / (2 * int64_t(to))));
            axis.index.push_back(int32_t(k));
            axis.weight.push_back(1.0f);
            axis.count[size_t(i)] = 1;
            continue;
        }
        // Source pixel k covers [k, k + 1); the destination pixel [i s, (i + 1) s).
        const double lo = i * scale, hi = (i + 1) * scale;
        // From 5 to 2 the scale is 2.5: the first destination pixel covers [0, 2.5) and takes
        // pixels 0, 1 and 2 at 0.4, 0.4 and 0.2. At equal sizes each pixel covers just itself.
        const int64_t k0 = int64_t(std::floor(lo));
        // Rounding may push the last footprint slightly past the axis, hence the limit at from -
        // 1.
        const int64_t k1 = std::min<int64_t>(from - 1, int64_t(std::ceil(hi)) - 1);
        int32_t n = 0;
        for (int64_t k = k0; k <= k1; ++k) {
            const double cover = std::min<double>(hi, double(k + 1)) - std::max<double>(lo, double(k));
            // Rounding can also leave a sliver of a neighbour that is not really covered.
            if (cover <= 1e-12)
                continue;
            axis.index.push_back(int32_t(k));
            axis.weight.push_back(float(cover / scale));
            ++n;
        }
        axis.count[size_t(i)] = n;
    }
    return axis;
}

void ResampleSeparable(const uint8_t* src, size_t srcStride, int32_t srcWidth, int32_t srcHeight, int channels,
                       uint8_t* dst, size_t dstStride, const AxisWeights& xs, const AxisWeights& ys,
                       const uint8_t* outside)
{
    (void)srcWidth;
    // The tables alone set the destination size. Source rows are read while destination rows are
    // being written, so the two buffers must not overlap.
    const int32_t dstWidth = int32_t(xs.first.size());
    const int32_t dstHeight = int32_t(ys.first.size());
    const size_t rowFloats = size_t(dstWidth) * size_t(channels);
    // Rows resampled along x, kept while the destination rows need them.
    std::vector<int32_t> slotOf(size_t(srcHeight), -1);
    // slotRow gives the source row held by a slot, or -1 when it is free, and slotOf is its
    // inverse by source row; both have to change together. Slots are reused, so their number grows
    // only to the most source rows that one destination row needs.
    std::vector<std::vector<float>> slots;
    std::vector<int32_t> slotRow;
    std::vector<float> outsideRow(rowFloats);
    // Stands in for a whole source row wherever the y table holds -1.
    for (size_t k = 0; k < rowFloats; ++k)
        outsideRow[k] = outside ? outside[k % size_t(channels)] : 0.0f;
    auto horizontal = [&](int32_t row, std::vector<float>& out) {
        const uint8_t* in = src + size_t(row) * srcStride;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int32_t first = xs.first[size_t(x)];
            // Room for three channels at most. The sums stay unrounded floats, so rounding happens
            // once, after the vertical pass.
            float sum[3] = {0, 0, 0};
            for (int32_t t = 0; t < xs.count[size_t(x)]; ++t) {
                const int32_t index = xs.index[size_t(first + t)];
                const float w = xs.weight[size_t(first + t)];
                for (int c = 0; c < channels; ++c)
                    sum[c] += w * (index >= 0 ? float(in[size_t(index) * channels + c]) : float(outside[c]));
            }
            for (int c = 0; c < channels; ++c)
                out[size_t(x) * channels + c] = sum[c];
        }
    };
    std::vector<float> accumulator(rowFloats);
    for (int32_t y = 0; y < dstHeight; ++y) {
        const int32_t first = ys.first[size_t(y)];
        const int32_t count = ys.count[size_t(y)];
        // Rows this destination row does not need make room.
        for (size_t s = 0; s < slots.size(); ++s) {
            const int32_t row = slotRow[s];
            if (row < 0)
                continue;
            // Evicting before the taps below are filled lets new rows take over freed slots, while
            // rows shared with the previous destination row are not computed again.
            bool needed = false;
            for (int32_t t = 0; t < count && !needed; ++t)
                needed = ys.index[size_t(first + t)] == row;
            if (!needed) {
                slotOf[size_t(row)] = -1;
                slotRow[s] = -1;
            }
        }
        std::fill(accumulator.begin(), accumulator.end(), 0.0f);
        for (int32_t t = 0; t < count; ++t) {
            const int32_t row = ys.index[size_t(first + t)];
            const float w = ys.weight[size_t(first + t)];
            const std::vector<float>* line = &outsideRow;
            if (row >= 0) {
                if (slotOf[size_t(row)] < 0) {
                    size_t s = 0;
                    while (s < slotRow.size() && slotRow[s] >= 0)
                        ++s;
                    if (s == slotRow.size()) {
                        slots.emplace_back(rowFloats);
                        slotRow.push_back(-1);
                    }
                    horizontal(row, slots[s]);
                    slotRow[s] = row;
                    slotOf[size_t(row)] = int32_t(s);
                }
                // Taken only after the slot exists, since emplace_back above may move the vectors
                // and leave an earlier pointer dangling.
                line = &slots[size_t(slotOf[size_t(row)])];
            }
            const float* in = line->data();
            for (size_t k = 0; k < rowFloats; ++k)
                accumulator[k] += w * in[k];
        }
        uint8_t* out = dst + size_t(y) * dstStride;
        // Kernels with negative lobes can overshoot the range, so values such as -3 or 260 are
        // clamped before the cast, which would wrap them.
        for (size_t k = 0; k < rowFloats; ++k)
            out[k] = uint8_t(std::clamp(std::lround(accumulator[k]), 0l, 255l));
    }
}

cv::Mat PixelMat(Image& image)
{
    // The header shares the image's memory and does not own it: the image must outlive it and keep
    // its pixel buffer. An 8-bit picture gives its stored bytes, which are palette indexes unless
    // it is grey.
    if (!image.IsValid() || (image.GetBpp() != 24 && image.GetBpp() != 8))
        return {};
    return cv::Mat(int(image.GetHeight()), int(image.GetWidth()), image.GetBpp() == 24 ? CV_8UC3 : CV_8UC1,
                   image.GetBits(0), image.GetEffWidth());
}

// The Mat can still be written through despite the const image, so callers must only read from it.
cv::Mat PixelMat(const Image& image) { return PixelMat(const_cast<Image&>(image)); }

cv::Mat AlphaMat(Image& image)
{
    if (!image.AlphaIsValid())
        return {};
    // Alpha rows are one byte a pixel without padding, so the step is the width and not
    // GetEffWidth.
    return cv::Mat(int(image.GetHeight()), int(image.GetWidth()), CV_8UC1, image.AlphaGetPointer(0, 0),
                   image.GetWidth());
}

cv::Mat AlphaMat(const Image& image) { return AlphaMat(const_cast<Image&>(image)); }

int BorderOf(OverflowMethod method)
{
    // OpenCV's BORDER_REFLECT repeats the edge pixel, as OverflowIndex does for OM_MIRROR. Methods
    // that use an outside colour fall to the constant border.
    switch (method) {
    case OM_WRAP: return cv::BORDER_WRAP;
    case OM_REPEAT: return cv::BORDER_REPLICATE;
    case OM_MIRROR: return cv::BORDER_REFLECT;
    default: return cv::BORDER_CONSTANT;
    }
}

bool PrepareSampling(const Image& image, bool nearest, SamplingSource& source)
{
    // The pointer refers either to the caller's image, which must then outlive source, or to
    // source's own work, so source must not be copied or moved afterwards.
    source.pixels = &image;
    source.indexes = false;
    source.resultBpp = image.GetBpp();
    if (image.GetBpp() == 24 || image.IsGrayScale())
        return true;
    // Picking the nearest pixel copies indexes without mixing them, so palette and depth can stay
    // as they are.
    if (nearest) {
        source.indexes = true;
        if (image.GetBpp() == 8)
            return true;
        // 1 and 4-bit indexes unpacked to a byte each.
        if (!source.work.Create(image.GetWidth(), image.GetHeight(), 8, image.GetType()))
            return false;
        const uint32_t bpp = image.GetBpp();
        for (uint32_t y = 0; y < image.GetHeight(); ++y) {
            const uint8_t* in = image.GetBits(y);
            uint8_t* out = source.work.GetBits(y);
            for (uint32_t x = 0; x < image.GetWidth(); ++x)
                out[x] = IndexAt(in, x, bpp);
        }
        source.pixels = &source.work;
        return true;
    }
    // Neighbouring palette indexes may stand for unrelated colours, so a mean of indexes means
    // nothing; colours have to be mixed instead.
    source.work.Copy(image, true, false, false);
    if (!source.work.IsValid() || !source.work.IncreaseBpp(24))
        return false;
    source.pixels = &source.work;
    source.resultBpp = 24;
    return true;
}

void PackIndexes(const Image& work, Image& result)
{
    // The result must already exist at its final depth, and work must be at least as large.
    const uint32_t bpp = result.GetBpp();
    for (uint32_t y = 0; y < result.GetHeight(); ++y) {
        const uint8_t* in = work.GetBits(y);
        uint8_t* out = result.GetBits(y);
        if (bpp == 8) {
            std::memcpy(out, in, result.GetWidth());
            continue;
        }
        for (uint32_t x = 0; x < result.GetWidth(); ++x)
            SetIndexAt(out, x, bpp, in[x]);
    }
}

OutsideValue OutsideOf(const Image& image, const SamplingSource& source, OverflowMethod method, const RGBQUAD* color)
{
    OutsideValue value;
    // The caller's colour replaces the transparent colour only for OM_COLOR; if that comes without
    // a colour, the transparent one stays, fully opaque.
    RGBQUAD c = image.GetTransColor();
    value.alpha = method == OM_TRANSPARENT ? 0 : 255;
    if (method == OM_COLOR && color) {
        c = *color;
        value.alpha = color->rgbReserved;
    }
    if (source.indexes) {
        // The transparent index itself is preferred, because a search by colour could land on
        // another entry of the same colour. An index outside the palette falls back to that
        // search.
        const bool useIndex = method != OM_COLOR || !color;
        const int32_t trans = image.GetTransIndex();
        value.channels[0] = useIndex && trans >= 0 && uint32_t(trans) < image.GetNumColors()
                                ? uint8_t(trans)
                                : image.GetNearestIndex(c);
    } else if (source.pixels->GetBpp() == 8) {
        // The weights add up to 1024, so white stays 255; pure red gives 255 * 306 >> 10 = 76.
        value.channels[0] = uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
    } else {
        value.channels[0] = c.rgbBlue;
        value.channels[1] = c.rgbGreen;
        value.channels[2] = c.rgbRed;
    }
    return value;
}

} // namespace KyImaging
