// Tone and filters: convolution, Gaussian blur, automatic thresholds, mixing
// two images, and splitting into and combining from colour channels.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Convolution.h"
#include "Platform/Imaging/FilterSupport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Saturates instead of wrapping, so 300 becomes 255 and -3 becomes 0. Callers holding a plain int
// cast it to int64_t first, because an int would match this overload and the double one equally
// well and the call would be ambiguous.
inline uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }
// Rounds to nearest before clamping, so 254.5 gives 255. The long literals match what lround
// returns, which std::clamp needs to deduce a single type.
inline uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

} // namespace

// Arithmetic on palette indices would be meaningless, so any picture that is neither grey nor
// 24-bit is expanded in place. Callers must therefore read GetBpp() after this call, not before
// it.
bool PrepareForFilter(Image& image)
{
    if (image.GetBpp() == 24 || image.IsGrayScale())
        return true;
    return image.IncreaseBpp(24);
}

// A null result means that there is no selection and the whole row counts as selected. y is a
// stored row, the same numbering as GetBits.
const uint8_t* SelectionRow(const Image& image, uint32_t y)
{
    return image.SelectionIsValid() ? image.SelectionGetPointer(0, int32_t(y)) : nullptr;
}

// Gives output the same size, depth, type and palette, but leaves the pixels for the caller to
// fill. The palette is copied after Create so that output's own palette is there to receive it.
bool CreateLike(const Image& image, Image& output)
{
    output.CopyInfo(image);
    if (!output.Create(image.GetWidth(), image.GetHeight(), image.GetBpp(), image.GetType()))
        return false;
    if (image.GetPaletteSize())
        std::memcpy(output.GetPalette(), image.GetPalette(), image.GetPaletteSize());
    return true;
}

// Expects filtered to have the size and depth of image. Without a selection the pixel buffers are
// exchanged where SwapPixels agrees; otherwise the pixels are copied, and those outside the
// selection keep their old value. The caller should not count on the contents of filtered
// afterwards.
void CommitFiltered(Image& image, Image& filtered)
{
    if (!image.SelectionIsValid() && image.SwapPixels(filtered))
        return;
    const uint32_t width = image.GetWidth();
    // Works for pixels of whole bytes: 24 bits give 3 and 8 bits give 1.
    const size_t pixelBytes = image.GetBpp() / 8;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* out = image.GetBits(y);
        const uint8_t* in = filtered.GetBits(y);
        const uint8_t* selected = SelectionRow(image, y);
        if (!selected) {
            std::memcpy(out, in, size_t(width) * pixelBytes);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x)
            if (selected[x])
                std::memcpy(out + x * pixelBytes, in + x * pixelBytes, pixelBytes);
    }
}

// Each channel becomes the weighted sum of its Ksize by Ksize neighbourhood, divided by Kfactor,
// plus Koffset, clamped to a byte. A 3 by 3 kernel of ones with Kfactor 9 over a flat area of 100
// sums to 900 and gives 100 again. The image may already have been expanded to 24 bits when a
// later step fails.
bool Image::Filter(const int32_t* kernel, int32_t Ksize, int32_t Kfactor, int32_t Koffset)
{
    // The limit on Ksize also bounds the sum: 65025 products, each at most 255 times 2^31 in size,
    // stay below 4e16 and fit easily in 64 bits.
    if (!m_dib || !kernel || Ksize < 1 || Ksize > 255)
        return Fail("the filter kernel is invalid");
    if (!PrepareForFilter(*this))
        return false;
    // A factor of zero means no scaling and must be replaced before the division.
    if (Kfactor == 0)
        Kfactor = 1;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    const int channels = GetBpp() == 24 ? 3 : 1;
    // An odd kernel is centred on the pixel. An even one reaches one further towards lower
    // coordinates: Ksize 4 gives half 2 and offsets -2 to 1.
    const int32_t half = Ksize / 2;
    // Neighbours must be read from an unfiltered copy, since the rows are overwritten in place and
    // results would otherwise feed into later pixels.
    Image source;
    if (!MakeWorkCopy(source))
        return Fail("not enough memory to filter the image");
    // Kernel row j weighs stored row y + j - half (row 0 of the kernel is the
    // lowest row in memory); borders repeat the edge pixels.
    if (!SelectionIsValid()) {
        const ConvolutionKernel convolution{kernel, Ksize, Kfactor, Koffset};
        std::vector<const uint8_t*> rows(static_cast<size_t>(Ksize));
        for (int32_t y = 0; y < height; ++y) {
            // Clamping the row index is what repeats the top and bottom edges: for y 0 and Ksize 3
            // the table holds rows 0, 0 and 1.
            for (int32_t j = 0; j < Ksize; ++j)
                rows[size_t(j)] = source.GetBits(uint32_t(std::clamp(y + j - half, 0, height - 1)));
            ConvolveRow(rows.data(), GetBits(uint32_t(y)), width, channels, convolution);
        }
        return true;
    }
    // With a selection the sum is worked out pixel by pixel, so that unselected pixels cost
    // nothing and keep their value.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = GetBits(uint32_t(y));
        for (int32_t x = 0; x < width; ++x) {
            if (!SelectionIsInside(x, y))
                continue;
            for (int c = 0; c < channels; ++c) {
                int64_t sum = 0;
                for (int32_t j = 0; j < Ksize; ++j) {
                    const int32_t sy = std::clamp(y + j - half, 0, height - 1);
                    const uint8_t* row = source.GetBits(uint32_t(sy));
                    for (int32_t i = 0; i < Ksize; ++i) {
                        const int32_t sx = std::clamp(x + i - half, 0, width - 1);
                        sum += int64_t(kernel[j * Ksize + i]) * row[size_t(sx) * channels + c];
                    }
                }
                // The integer division truncates towards zero, so -7 / 2 contributes -3, and the
                // offset is added after it.
                out[size_t(x) * channels + c] = Clamp255(sum / Kfactor + Koffset);
            }
        }
    }
    return true;
}

// All work is done on a copy, which is handed to iDst, or to this image when iDst is null, as the
// last step. A failure therefore leaves both pictures as they were.
bool Image::GaussianBlur(float radius, Image* iDst)
{
    if (!m_dib)
        return false;
    Image result;
    result.Copy(*this);
    if (!result.IsValid() || !PrepareForFilter(result))
        return Fail("not enough memory to blur the image");
    // A zero, negative, infinite or NaN radius skips the blur but is not an error: the copy,
    // possibly expanded to 24 bits, is still delivered.
    if (radius > 0 && std::isfinite(radius)) {
        // A Gaussian of standard deviation radius, cut at three deviations,
        // applied along x and then y with the edge pixels repeated.
        const int half = std::max(1, int(std::ceil(3.0 * radius)));
        // half is the reach on each side: radius 1 gives 3 and thus 7 weights, and radius 0.2 is
        // raised to 1. The limit keeps the kernel to 20001 weights, which corresponds to a radius
        // of about 3333.
        if (half > 10000)
            return Fail("the blur radius is too large");
        std::vector<double> weights(size_t(2 * half + 1));
        double total = 0;
        for (int i = -half; i <= half; ++i) {
            weights[size_t(i + half)] = std::exp(-(double(i) * i) / (2.0 * double(radius) * radius));
            total += weights[size_t(i + half)];
        }
        // Dividing by the total makes the weights sum to 1, so flat areas keep their brightness
        // despite the cut tails. The sum is taken in double and narrowed to float at the end.
        cv::Mat kernel(2 * half + 1, 1, CV_32F);
        for (int i = 0; i <= 2 * half; ++i)
            kernel.at<float>(i) = static_cast<float>(weights[size_t(i)] / total);
        const int type = result.GetBpp() == 24 ? CV_8UC3 : CV_8UC1;
        // This Mat is a view of result's own memory, not a copy. GetEffWidth() is passed as the
        // row step, so padding at the end of a row is stepped over. result must keep its buffer
        // while the view is in use.
        cv::Mat pixels(int(result.GetHeight()), int(result.GetWidth()), type, result.GetBits(0),
                       result.GetEffWidth());
        cv::Mat blurred;
        try {
            // A two-dimensional Gaussian is the product of two one-dimensional ones, so two short
            // passes replace a full square kernel. Depth -1 keeps 8-bit output, and the anchor
            // (-1, -1) is the kernel's centre.
            cv::sepFilter2D(pixels, blurred, -1, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        } catch (const std::exception&) {
            // OpenCV reports failures by throwing; the exception is turned into this class's own
            // error result here.
            return Fail("not enough memory to blur the image");
        }
        const int channels = result.GetBpp() == 24 ? 3 : 1;
        // blurred has its own buffer and possibly another row step, so it is copied back row by
        // row, and pixel by pixel under a selection.
        for (int32_t y = 0; y < int32_t(result.GetHeight()); ++y) {
            uint8_t* out = result.GetBits(uint32_t(y));
            const uint8_t* in = blurred.ptr<uint8_t>(y);
            if (!result.SelectionIsValid()) {
                std::memcpy(out, in, size_t(result.GetWidth()) * channels);
                continue;
            }
            for (int32_t x = 0; x < int32_t(result.GetWidth()); ++x)
                if (result.SelectionIsInside(x, y))
                    std::memcpy(out + size_t(x) * channels, in + size_t(x) * channels, size_t(channels));
        }
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

namespace {

using LevelCounts = std::array<double, 256>;

// The pixel count and the sum of levels of the histogram's levels first to last.
struct ClassSums
{
    double count = 0;
    double levels = 0;
};

// Both ends are included, and an empty range, with first above last, gives zero sums. With 10
// pixels at level 50 the range 0 to 50 yields count 10 and levels 500.
ClassSums SumsOf(const LevelCounts& h, int first, int last = 255)
{
    ClassSums sums;
    for (int i = first; i <= last; ++i) {
        sums.count += h[i];
        sums.levels += i * h[i];
    }
    return sums;
}

// Otsu: the level that maximises the variance between the two classes.
int OtsuLevel(const LevelCounts& h)
{
    // A threshold t puts levels 0 to t in the lower class and the rest in the upper. The lower
    // sums grow as t advances and the upper ones follow by subtraction, so one pass is enough.
    const ClassSums all = SumsOf(h, 0);
    const double total = all.count, sum = all.levels;
    double w0 = 0, sum0 = 0, best = -1;
    int level = -1;
    // Stops at 254, because at 255 the upper class would have no levels left.
    for (int t = 0; t < 255; ++t) {
        w0 += h[t];
        sum0 += t * h[t];
        const double w1 = total - w0;
        // An empty class has no mean, and dividing by its count would be a division by zero.
        if (w0 == 0 || w1 == 0)
            continue;
        const double m0 = sum0 / w0;
        const double m1 = (sum - sum0) / w1;
        // The variance is left unscaled, since a constant factor does not move the maximum. With
        // 10 pixels at 50 and 10 at 200 it is 10 * 10 * 150 * 150 = 2250000 for every t from 50 to
        // 199. The strict comparison keeps the first of such ties, here 50.
        const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
        if (between > best) {
            best = between;
            level = t;
        }
    }
    return level;
}

// Kittler and Illingworth: the level of minimum classification error for two
// normal classes.
int MinimumErrorLevel(const LevelCounts& h)
{
    const double total = SumsOf(h, 0).count;
    double best = 0;
    int level = -1;
    for (int t = 0; t < 255; ++t) {
        // Both classes are summed afresh for each t. The variances need the means first, so each
        // candidate takes a second pass over the histogram.
        const ClassSums below = SumsOf(h, 0, t);
        const ClassSums above = SumsOf(h, t + 1);
        double p0 = below.count, p1 = above.count;
        if (p0 == 0 || p1 == 0)
            continue;
        const double m0 = below.levels / p0;
        const double m1 = above.levels / p1;
        double v0 = 0, v1 = 0;
        for (int i = 0; i <= t; ++i)
            v0 += (i - m0) * (i - m0) * h[i];
        for (int i = t + 1; i < 256; ++i)
            v1 += (i - m1) * (i - m1) * h[i];
        v0 /= p0;
        v1 /= p1;
        // A class of a single level has zero variance, whose logarithm is not finite, so that
        // split is no candidate. A histogram with just two occupied levels thus has no candidate
        // at all and yields -1.
        if (v0 <= 0 || v1 <= 0)
            continue;
        p0 /= total;
        p1 /= total;
        // The logarithms are of variances, not deviations, which supplies the factor 2 on the
        // class terms. p0 and p1 are fractions of the total by this point.
        const double j = 1 + p0 * std::log(v0) + p1 * std::log(v1) - 2 * (p0 * std::log(p0) + p1 * std::log(p1));
        // The criterion can be negative when the variances are small, so the first candidate is
        // accepted by level < 0 instead of by comparison with the initial best.
        if (level < 0 || j < best) {
            best = j;
            level = t;
        }
    }
    return level;
}

// Kapur, Sahoo and Wong: the level that maximises the sum of the two classes'
// entropies.
int MaximumEntropyLevel(const LevelCounts& h)
{
    const double total = SumsOf(h, 0).count;
    double best = 0;
    int level = -1;
    for (int t = 0; t < 255; ++t) {
        const double p0 = SumsOf(h, 0, t).count;
        const double p1 = total - p0;
        if (p0 == 0 || p1 == 0)
            continue;
        // Empty levels are skipped below because p * log(p) tends to zero there, whereas computing
        // it at zero would give NaN.
        double e0 = 0, e1 = 0;
        for (int i = 0; i <= t; ++i)
            if (h[i] > 0)
                e0 -= (h[i] / p0) * std::log(h[i] / p0);
        for (int i = t + 1; i < 256; ++i)
            if (h[i] > 0)
                e1 -= (h[i] / p1) * std::log(h[i] / p1);
        // A best entropy of exactly 0 is possible: with pixels at 50 and 200 alone, each class has
        // entropy 0. The test on level lets the first such split, 50, be taken.
        if (level < 0 || e0 + e1 > best) {
            best = e0 + e1;
            level = t;
        }
    }
    return level;
}

// Ridler and Calvard: the level midway between the means of the two classes
// it separates, found by iteration.
int IntersectionLevel(const LevelCounts& h)
{
    const ClassSums all = SumsOf(h, 0);
    const double total = all.count, sum = all.levels;
    if (total == 0)
        return -1;
    // Starts from the mean of the whole histogram. With 10 pixels at 50 and 10 at 200 that is 125;
    // the class means are 50 and 200, their midpoint is 125 again, and the search ends at once.
    int level = int(sum / total);
    // The number of rounds is bounded so that the loop ends even if the level does not settle.
    for (int round = 0; round < 256; ++round) {
        const ClassSums below = SumsOf(h, 0, level);
        const double p0 = below.count, s0 = below.levels;
        const double p1 = total - p0;
        // A histogram of one level ends here: with all pixels at 80 the start is 80 and nothing
        // lies above it.
        if (p0 == 0 || p1 == 0)
            return -1;
        const int next = int((s0 / p0 + (sum - s0) / p1) / 2);
        if (next == level)
            break;
        level = next;
    }
    return level;
}

} // namespace

// Builds a grey histogram of the chosen pixels and passes it to the threshold methods above.
// Methods 1 to 4 select one of them, and any other number averages their answers. The result is a
// level from 0 to 255, or -1 when the input does not qualify or no pixel was counted.
int32_t Image::OptimalThreshold(int32_t method, const RECT* pBox, const Image* pContrastMask) const
{
    if (!m_dib || GetBpp() != 8)
        return -1;
    // The mask is indexed with the picture's own coordinates, so it must have exactly the same
    // size and one byte per pixel.
    if (pContrastMask && (!pContrastMask->IsValid() || pContrastMask->GetBpp() != 8 ||
                          pContrastMask->GetWidth() != GetWidth() || pContrastMask->GetHeight() != GetHeight()))
        return -1;
    const int32_t width = int32_t(GetWidth());
    const int32_t height = int32_t(GetHeight());
    // The box counts rows from the top, like Crop.
    int32_t left = 0, right = width, top = 0, bottom = height;
    if (pBox) {
        // The corners may come in either order, and parts outside the picture are cut off. In a
        // picture 200 wide, left 300 and right 10 become the columns 10 to 199, as right is
        // exclusive.
        left = std::clamp(std::min(pBox->left, pBox->right), 0, width);
        right = std::clamp(std::max(pBox->left, pBox->right), 0, width);
        top = std::clamp(std::min(pBox->top, pBox->bottom), 0, height);
        bottom = std::clamp(std::max(pBox->top, pBox->bottom), 0, height);
    }
    std::array<uint32_t, 256> counts{};
    const bool gray = IsGrayScale();
    for (int32_t py = top; py < bottom; ++py) {
        // Stored rows run from the bottom up, so py 0, the top row, is stored row height - 1. The
        // mask uses the same stored row.
        const int32_t y = height - 1 - py;
        const uint8_t* row = GetBits(uint32_t(y));
        const uint8_t* mask = pContrastMask ? pContrastMask->GetBits(uint32_t(y)) : nullptr;
        for (int32_t x = left; x < right; ++x) {
            if (mask && mask[x] == 0)
                continue;
            // In a grey picture the byte is already the level; otherwise the index has to be
            // turned into a grey value through GetPixelGray.
            ++counts[gray ? row[x] : GetPixelGray(x, y)];
        }
    }
    LevelCounts histogram{};
    // These starting values stay crossed when nothing is counted, which is how an empty box or an
    // all-zero mask is recognised below.
    int lowest = 256, highest = -1;
    for (int i = 0; i < 256; ++i) {
        histogram[size_t(i)] = counts[size_t(i)];
        if (counts[size_t(i)] > 0) {
            lowest = std::min(lowest, i);
            highest = i;
        }
    }
    if (lowest > highest)
        return -1;
    // The order defines the method numbers 1 to 4, so rearranging the table changes what callers
    // get.
    int (*const methods[4])(const LevelCounts&) = {OtsuLevel, MinimumErrorLevel, MaximumEntropyLevel, IntersectionLevel};
    int level = -1;
    if (method >= 1 && method <= 4) {
        level = methods[method - 1](histogram);
    } else {
        // A method that found no level takes no part in the average: answers of 100, -1, 121 and
        // 110 give 331 / 3 = 110.
        int sum = 0, count = 0;
        for (auto* run : methods) {
            const int one = run(histogram);
            if (one >= 0) {
                sum += one;
                ++count;
            }
        }
        if (count > 0)
            level = sum / count;
    }
    // Also catches the -1 of a method without an answer, since lowest is at least 0. From here on
    // the result lies between the lowest and highest levels present.
    if (level < lowest || level > highest)
        level = (lowest + highest) / 2;
    return level;
}

namespace {

// row[i] = (row[i] + other[i]) / 2, rounded down, for count bytes.
void AverageBytes(uint8_t* row, const uint8_t* other, int64_t count)
{
    // i is shared by both loops: the vector loop leaves it at the first byte not yet done, and the
    // scalar loop finishes from there, or does everything without SSE2.
    int64_t i = 0;
#if defined(__SSE2__)
    // The rounded-up average less the bit that rounding added.
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + i));
        // This instruction computes (a + b + 1) / 2. When the two bytes differ in their lowest bit
        // that is one too many, and the lowest bit of a xor b is then 1. For 5 and 8 it gives 7,
        // less 1, which is 6.
        const __m128i up = _mm_avg_epu8(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_sub_epi8(up, _mm_and_si128(_mm_xor_si128(a, b), one)));
    }
#endif
    // Shared bits plus half the differing bits is the average without a carry out of the byte: for
    // 5 and 8 that is 0 + 13 / 2 = 6, matching the vector loop and the OpAvg case in Mix.
    for (; i < count; ++i)
        row[i] = uint8_t((row[i] & other[i]) + ((row[i] ^ other[i]) >> 1));
}

} // namespace

// Combines each pixel (X, Y) of this image with pixel (X + lXOffset, Y + lYOffset) of imgsrc2 and
// stores the result here. Pixels without a partner, or outside either selection, stay unchanged.
// Offsets count stored rows. Simple cases are done on whole rows of bytes, the rest pixel by
// pixel.
bool Image::Mix(const Image& imgsrc2, ImageOpType op, int32_t lXOffset, int32_t lYOffset, bool bMixAlpha)
{
    if (!m_dib || !imgsrc2.IsValid())
        return false;
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    // The overlap ends where either picture does: width 100, a second picture 80 wide and offset
    // 30 give 50. The 64-bit arithmetic keeps large offsets from overflowing.
    const int64_t xEnd = std::min<int64_t>(width, int64_t(imgsrc2.GetWidth()) - lXOffset);
    const int64_t yEnd = std::min<int64_t>(height, int64_t(imgsrc2.GetHeight()) - lYOffset);
    const bool mixAlpha = bMixAlpha && m_alpha;
    const bool grayDestination = IsGrayScale();
    // Averaging two grey or two 24-bit pictures without selections touches only the bytes.
    const int64_t pixelBytes = grayDestination && imgsrc2.IsGrayScale()     ? 1
                               : GetBpp() == 24 && imgsrc2.GetBpp() == 24 ? 3
                                                                          : 0;
    // Selections need a test for each pixel and mixed alpha needs the alpha plane updated, so
    // either one rules out the byte paths.
    const bool bytewise = pixelBytes != 0 && !m_selection && !imgsrc2.m_selection && !mixAlpha;
    // So does a copy between 24-bit pictures from one without transparent pixels.
    const bool rowCopy = op == OpDstCopy && bytewise && pixelBytes == 3 && !imgsrc2.m_alpha &&
                         imgsrc2.m_info.backgroundIndex < 0;
    if ((op == OpAvg && bytewise) || rowCopy) {
        // A negative offset moves the start to the right: with -30 the first column that has a
        // partner is 30, which meets column 0 of imgsrc2.
        const int64_t xStart = std::max<int64_t>(0, -lXOffset);
        // Not positive when the pictures do not overlap. The loop condition tests it before it is
        // converted to size_t, where a negative count would become huge.
        const int64_t bytes = (xEnd - xStart) * pixelBytes;
        for (int64_t Y = std::max<int64_t>(0, -lYOffset); Y < yEnd && bytes > 0; ++Y) {
            uint8_t* row = GetBits(uint32_t(Y)) + xStart * pixelBytes;
            const uint8_t* other = imgsrc2.GetBits(uint32_t(Y + lYOffset)) + (xStart + lXOffset) * pixelBytes;
            if (rowCopy)
                std::memcpy(row, other, size_t(bytes));
            else
                AverageBytes(row, other, bytes);
        }
        return true;
    }
    for (int64_t Y = 0; Y < yEnd; ++Y) {
        for (int64_t X = 0; X < xEnd; ++X) {
            const int64_t X2 = X + lXOffset;
            const int64_t Y2 = Y + lYOffset;
            if (X2 < 0 || Y2 < 0)
                continue;
            const int32_t x = int32_t(X), y = int32_t(Y), x2 = int32_t(X2), y2 = int32_t(Y2);
            if (!SelectionIsInside(x, y) || !imgsrc2.SelectionIsInside(x2, y2))
                continue;
            const RGBQUAD a = GetPixelColor(x, y, true);
            const RGBQUAD b = imgsrc2.GetPixelColor(x2, y2, true);
            // A second picture without an alpha plane counts as fully opaque.
            const uint8_t alphaB = imgsrc2.AlphaIsValid() ? b.rgbReserved : 255;
            RGBQUAD c = a;
            // Applies one operation to the three colour fields and leaves rgbReserved alone; alpha
            // is settled after the switch or by the case itself.
            auto each = [&](auto f) {
                c.rgbBlue = f(a.rgbBlue, b.rgbBlue);
                c.rgbGreen = f(a.rgbGreen, b.rgbGreen);
                c.rgbRed = f(a.rgbRed, b.rgbRed);
            };
            // alphaB is the weight of the second picture: 0 keeps p and 255 gives q. For p 100, q
            // 200 and alphaB 51 the result is (10200 + 20400) / 255 = 120.
            auto blend = [alphaB](int p, int q) { return uint8_t((q * alphaB + p * (255 - alphaB)) / 255); };
            switch (op) {
            case OpAdd: each([](int p, int q) { return uint8_t(std::min(255, p + q)); }); break;
            case OpAnd: each([](int p, int q) { return uint8_t(p & q); }); break;
            case OpXor: each([](int p, int q) { return uint8_t(p ^ q); }); break;
            case OpOr: each([](int p, int q) { return uint8_t(p | q); }); break;
            // Black in the second picture blackens the pixel; any other colour there leaves it as
            // it was.
            case OpMask:
                if ((b.rgbRed | b.rgbGreen | b.rgbBlue) == 0)
                    c = RGBQUAD{0, 0, 0, a.rgbReserved};
                break;
            // The source here is this image, so its colour is kept and at most its alpha changes.
            case OpSrcCopy: break;
            case OpDstCopy:
                // Leaves the whole pixel alone, alpha included, because continue applies to the X
                // loop.
                if (imgsrc2.IsTransparent(x2, y2))
                    continue;
                c = RGBQUAD{b.rgbBlue, b.rgbGreen, b.rgbRed, b.rgbReserved};
                break;
            case OpSub: each([](int p, int q) { return uint8_t(std::max(0, p - q)); }); break;
            case OpSrcBlend: each(blend); break;
            // Multiplies the inverted values and inverts back, which brightens: 100 and 200 give
            // 255 - 155 * 55 / 255 = 222.
            case OpScreen: each([](int p, int q) { return uint8_t(255 - (255 - p) * (255 - q) / 255); }); break;
            case OpAvg: each([](int p, int q) { return uint8_t((p + q) / 2); }); break;
            case OpBlendAlpha:
                each(blend);
                // The second alpha covers part of what transparency remains: 100 and 128 give 100
                // + 128 * 155 / 255 = 177.
                c.rgbReserved = uint8_t(std::min(255, a.rgbReserved + alphaB * (255 - a.rgbReserved) / 255));
                break;
            default: return Fail("the mix operation is unknown");
            }
            // The two excluded operations have set their own alpha. The others average it when
            // alpha is mixed and otherwise keep the existing value.
            if (op != OpDstCopy && op != OpBlendAlpha)
                c.rgbReserved = mixAlpha ? uint8_t((a.rgbReserved + alphaB) / 2) : a.rgbReserved;
            // In a grey picture the byte is the level, so a grey result is written directly. A
            // coloured result has to go through SetPixelColor.
            if (grayDestination && c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue)
                GetBits(uint32_t(y))[x] = c.rgbRed;
            else
                SetPixelColor(x, y, c, false);
            if (mixAlpha)
                AlphaSet(x, y, c.rgbReserved);
        }
    }
    return true;
}

// --- colour spaces ---------------------------------------------------------

namespace {

// The integer HSL model with every channel in 0 to 255; a grey's undefined hue is 170.
constexpr int kHslMax = 255;
// Equal to kHslMax here, but the formulas keep the two scales apart. Integer division makes a
// sixth of the hue circle 42, a third 85 and a half 127, so HSL round trips are close but not
// exact.
constexpr int kRgbMax = 255;
constexpr int kHueUndefined = kHslMax * 2 / 3;

// Gives one colour channel from its position on the hue circle: a rise from n1 to n2, a plateau at
// n2, a fall back to n1 and then n1. Adding kHslMax / 12 rounds the ramps: n1 0, n2 255 and hue 21
// give (5355 + 21) / 42 = 128.
int HueToRgb(int n1, int n2, int hue)
{
    // Callers shift the hue by at most a third of the circle either way, so one correction is
    // enough.
    if (hue < 0)
        hue += kHslMax;
    if (hue > kHslMax)
        hue -= kHslMax;
    if (hue < kHslMax / 6)
        return n1 + (((n2 - n1) * hue + kHslMax / 12) / (kHslMax / 6));
    if (hue < kHslMax / 2)
        return n2;
    if (hue < (kHslMax * 2) / 3)
        return n1 + (((n2 - n1) * (((kHslMax * 2) / 3) - hue) + kHslMax / 12) / (kHslMax / 6));
    return n1;
}

} // namespace

// The result carries hue in the red field, saturation in green and lightness in blue, the layout
// that HSLtoRGB and SplitChannels expect.
RGBQUAD Image::RGBtoHSL(RGBQUAD lRGBColor)
{
    const int R = lRGBColor.rgbRed, G = lRGBColor.rgbGreen, B = lRGBColor.rgbBlue;
    const int cMax = std::max({R, G, B});
    const int cMin = std::min({R, G, B});
    const int L = (((cMax + cMin) * kHslMax) + kRgbMax) / (2 * kRgbMax);
    int H, S;
    if (cMax == cMin) {
        S = 0;
        H = kHueUndefined;
    } else {
        // Neither divisor can be zero here, because cMax above cMin means that the sum is above 0
        // and below 510. The added halves round to nearest.
        if (L <= kHslMax / 2)
            S = (((cMax - cMin) * kHslMax) + ((cMax + cMin) / 2)) / (cMax + cMin);
        else
            S = (((cMax - cMin) * kHslMax) + ((2 * kRgbMax - cMax - cMin) / 2)) / (2 * kRgbMax - cMax - cMin);
        // Each delta is the channel's distance from the maximum, scaled to a sixth of the circle.
        // For pure red they are 0, 42 and 42, so the hue is 0, with saturation 255 and lightness
        // 128.
        const int Rdelta = (((cMax - R) * (kHslMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
        const int Gdelta = (((cMax - G) * (kHslMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
        const int Bdelta = (((cMax - B) * (kHslMax / 6)) + ((cMax - cMin) / 2)) / (cMax - cMin);
        if (R == cMax)
            H = Bdelta - Gdelta;
        else if (G == cMax)
            H = (kHslMax / 3) + Rdelta - Bdelta;
        else
            H = ((2 * kHslMax) / 3) + Gdelta - Rdelta;
        // Reds leaning towards blue come out negative: (255, 0, 128) gives 21 - 42 = -21, which
        // wraps to 234.
        if (H < 0)
            H += kHslMax;
        if (H > kHslMax)
            H -= kHslMax;
    }
    return RGBQUAD{Clamp255(int64_t(L)), Clamp255(int64_t(S)), Clamp255(int64_t(H)), 0};
}

RGBQUAD Image::HSLtoRGB(RGBQUAD lHSLColor)
{
    const int hue = lHSLColor.rgbRed;
    const int sat = lHSLColor.rgbGreen;
    const int lum = lHSLColor.rgbBlue;
    int R, G, B;
    // Without saturation the hue has no effect, so the undefined hue stored for greys does no
    // harm.
    if (sat == 0) {
        R = G = B = (lum * kRgbMax) / kHslMax;
    } else {
        // magic2 is the highest channel value and magic1 the lowest, placed evenly about the
        // lightness. For hue 0, saturation 255 and lightness 128 they are 255 and 1, so pure red
        // returns as (255, 1, 1).
        const int magic2 = lum <= kHslMax / 2 ? (lum * (kHslMax + sat) + kHslMax / 2) / kHslMax
                                              : lum + sat - ((lum * sat) + kHslMax / 2) / kHslMax;
        const int magic1 = 2 * lum - magic2;
        R = (HueToRgb(magic1, magic2, hue + kHslMax / 3) * kRgbMax + kHslMax / 2) / kHslMax;
        G = (HueToRgb(magic1, magic2, hue) * kRgbMax + kHslMax / 2) / kHslMax;
        B = (HueToRgb(magic1, magic2, hue - kHslMax / 3) * kRgbMax + kHslMax / 2) / kHslMax;
    }
    return RGBQUAD{Clamp255(int64_t(B)), Clamp255(int64_t(G)), Clamp255(int64_t(R)), 0};
}

RGBQUAD Image::HSLtoRGB(uint32_t cHSLColor) { return HSLtoRGB(RGBtoRGBQUAD(cHSLColor)); }

// YUV is the full-range YCbCr of JPEG with the chroma centred on 128.
RGBQUAD Image::RGBtoYUV(RGBQUAD c)
{
    // The result holds Y in red, U in green and V in blue. For greys the chroma weights cancel and
    // both stay at 128. Pure blue gives U 255.5, which rounds to 256 and is clamped to 255.
    const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double u = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
    const double v = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
    return RGBQUAD{Clamp255(v), Clamp255(u), Clamp255(y), 0};
}

RGBQUAD Image::YUVtoRGB(RGBQUAD c)
{
    // Reads the layout written by RGBtoYUV. Many combinations of the three values lie outside RGB,
    // and the clamp brings those to the nearest byte in each channel.
    const double y = c.rgbRed, u = c.rgbGreen - 128.0, v = c.rgbBlue - 128.0;
    return RGBQUAD{Clamp255(y + 1.772 * u), Clamp255(y - 0.344136 * u - 0.714136 * v), Clamp255(y + 1.402 * v), 0};
}

// YIQ (NTSC) with I and Q scaled to fill 1 to 255 around 128, so that every
// colour keeps its place.
constexpr double kIScale = 127.0 / (0.596 * 255);
constexpr double kQScale = 127.0 / (0.523 * 255);

RGBQUAD Image::RGBtoYIQ(RGBQUAD c)
{
    const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double i = (0.596 * r - 0.274 * g - 0.322 * b) * kIScale + 128;
    const double q = (0.211 * r - 0.523 * g + 0.312 * b) * kQScale + 128;
    return RGBQUAD{Clamp255(q), Clamp255(i), Clamp255(y), 0};
}

RGBQUAD Image::YIQtoRGB(RGBQUAD c)
{
    const double y = c.rgbRed, i = (c.rgbGreen - 128.0) / kIScale, q = (c.rgbBlue - 128.0) / kQScale;
    return RGBQUAD{Clamp255(y - 1.106 * i + 1.703 * q), Clamp255(y - 0.272 * i - 0.647 * q),
                   Clamp255(y + 0.956 * i + 0.621 * q), 0};
}

// CIE XYZ of the (gamma-encoded) sRGB primaries, X and Z divided by the D65
// white's, so that white is 255 in all three.
constexpr double kWhiteX = 0.950456;
constexpr double kWhiteZ = 1.088754;

RGBQUAD Image::RGBtoXYZ(RGBQUAD c)
{
    // The weights of X add up to kWhiteX and those of Z to kWhiteZ, so the divisions below bring
    // white to 255 in every channel.
    const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
    const double x = (0.412453 * r + 0.357580 * g + 0.180423 * b) / kWhiteX;
    const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / kWhiteZ;
    return RGBQUAD{Clamp255(z), Clamp255(y), Clamp255(x), 0};
}

RGBQUAD Image::XYZtoRGB(RGBQUAD c)
{
    // Restores the true X and Z before the inverse matrix is applied; Y was stored unscaled.
    const double x = c.rgbRed * kWhiteX, y = c.rgbGreen, z = c.rgbBlue * kWhiteZ;
    return RGBQUAD{Clamp255(0.055648 * x - 0.204043 * y + 1.057311 * z),
                   Clamp255(-0.969256 * x + 1.875992 * y + 0.041556 * z),
                   Clamp255(3.240479 * x - 1.537150 * y - 0.498535 * z), 0};
}

namespace {

// Splits a picture into up to three 8-bit grey channel images; the channel of a
// converted colour is taken from its red, green and blue fields in that order.
bool SplitChannels(const Image& self, Image* first, Image* second, Image* third, RGBQUAD (*convert)(RGBQUAD))
{
    if (!self.IsValid())
        return false;
    // A null target means that the channel is not wanted and no image is made for it. The parts
    // are built separately, so no target changes until every part exists and every pixel has been
    // read.
    Image* targets[3] = {first, second, third};
    Image parts[3];
    const uint32_t width = self.GetWidth();
    const uint32_t height = self.GetHeight();
    for (int k = 0; k < 3; ++k) {
        if (!targets[k])
            continue;
        if (!parts[k].Create(width, height, 8, FormatUnknown))
            return false;
        // With a grey palette a stored byte is also the level shown, so each channel can be viewed
        // or filtered as a picture.
        parts[k].SetGrayPalette();
    }
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            RGBQUAD c = self.GetPixelColor(int32_t(x), int32_t(y), false);
            if (convert)
                c = convert(c);
            const uint8_t values[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
            for (int k = 0; k < 3; ++k)
                if (targets[k])
                    parts[k].GetBits(y)[x] = values[k];
        }
    for (int k = 0; k < 3; ++k)
        if (targets[k])
            targets[k]->Transfer(parts[k]);
    return true;
}

} // namespace

// Without a converter the stored colours are used as they are. In all the splits a null pointer
// leaves that channel out.
bool Image::SplitRGB(Image* r, Image* g, Image* b) const { return SplitChannels(*this, r, g, b, nullptr); }
bool Image::SplitHSL(Image* h, Image* s, Image* l) const { return SplitChannels(*this, h, s, l, RGBtoHSL); }
bool Image::SplitYUV(Image* y, Image* u, Image* v) const { return SplitChannels(*this, y, u, v, RGBtoYUV); }
bool Image::SplitYIQ(Image* y, Image* i, Image* q) const { return SplitChannels(*this, y, i, q, RGBtoYIQ); }
bool Image::SplitXYZ(Image* x, Image* y, Image* z) const { return SplitChannels(*this, x, y, z, RGBtoXYZ); }

namespace {

// Cyan, magenta and yellow less their common part, which is black (K).
RGBQUAD RgbToCmy(RGBQUAD c)
{
    // k is the distance of the brightest channel from 255, so the subtractions below cannot go
    // negative. (200, 100, 50) gives K 55, cyan 0, magenta 100 and yellow 150. Cyan goes into the
    // red field and K into rgbReserved.
    const uint8_t k = uint8_t(255 - std::max({c.rgbRed, c.rgbGreen, c.rgbBlue}));
    return RGBQUAD{uint8_t(255 - c.rgbBlue - k), uint8_t(255 - c.rgbGreen - k), uint8_t(255 - c.rgbRed - k), k};
}

} // namespace

bool Image::SplitCMYK(Image* c, Image* m, Image* y, Image* k) const
{
    if (!m_dib)
        return false;
    // The shared splitter delivers three channels, so black needs its own pass below. Cyan,
    // magenta and yellow have already been handed over if that pass fails.
    if (!SplitChannels(*this, c, m, y, RgbToCmy))
        return false;
    if (!k)
        return true;
    Image black;
    if (!black.Create(GetWidth(), GetHeight(), 8, FormatUnknown))
        return false;
    black.SetGrayPalette();
    for (uint32_t row = 0; row < GetHeight(); ++row)
        for (uint32_t x = 0; x < GetWidth(); ++x)
            black.GetBits(row)[x] = RgbToCmy(GetPixelColor(int32_t(x), int32_t(row), false)).rgbReserved;
    k->Transfer(black);
    return true;
}

// Reverses the splits for the colour spaces listed, giving a 24-bit picture from three channels of
// equal size. This image is replaced after the last pixel is read, so it may itself be one of the
// inputs, and it keeps its picture on failure.
bool Image::Combine(const Image* r, const Image* g, const Image* b, const Image* a, int32_t colorspace)
{
    if (!r || !g || !b || !r->IsValid() || !g->IsValid() || !b->IsValid())
        return Fail("three channel images are needed");
    const uint32_t width = r->GetWidth();
    const uint32_t height = r->GetHeight();
    if (g->GetWidth() != width || b->GetWidth() != width || g->GetHeight() != height || b->GetHeight() != height)
        return Fail("the channel images differ in size");
    // Alpha is optional: a missing, invalid or differently sized plane is ignored and does not
    // cause a failure.
    const bool withAlpha = a && a->IsValid() && a->GetWidth() == width && a->GetHeight() == height;
    RGBQUAD (*convert)(RGBQUAD) = nullptr;
    switch (colorspace) {
    case SpaceRgb: break;
    case SpaceHsl: convert = HSLtoRGB; break;
    case SpaceYuv: convert = YUVtoRGB; break;
    case SpaceYiq: convert = YIQtoRGB; break;
    case SpaceXyz: convert = XYZtoRGB; break;
    default: return Fail("the colour space is unknown");
    }
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(width, height, 24, GetType()))
        return Fail(result.GetLastError());
    // CopyInfo brought along the old picture's settings. A transparent palette index and palette
    // alpha do not apply to the new 24-bit pixels, so both are switched off.
    result.SetTransIndex(-1);
    result.AlphaPaletteEnable(false);
    if (withAlpha && !result.AlphaCreate())
        return Fail("not enough memory for the alpha plane");
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = result.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t ix = int32_t(x), iy = int32_t(y);
            // The first channel goes into the red field, the third into blue.
            RGBQUAD c{b->ChannelValue(ix, iy), g->ChannelValue(ix, iy), r->ChannelValue(ix, iy), 0};
            if (convert)
                c = convert(c);
            // Pixels are stored in the order blue, green, red.
            out[3 * x] = c.rgbBlue;
            out[3 * x + 1] = c.rgbGreen;
            out[3 * x + 2] = c.rgbRed;
            if (withAlpha)
                result.AlphaSet(ix, iy, a->ChannelValue(ix, iy));
        }
    }
    Transfer(result);
    return true;
}

} // namespace KyImaging
