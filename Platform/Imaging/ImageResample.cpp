// Transforms that change the size: resampling by any interpolation method,
// quick shrinking, thumbnails and canvas expansion.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KyImaging {

namespace {

// OpenCV's resize for a method when the edge pixels repeat; -1 when ours does it.
int OpenCvResize(InterpolationMethod method)
{
    switch (method) {
    case IM_NEAREST_NEIGHBOUR: return cv::INTER_NEAREST_EXACT;
    case IM_BILINEAR: return cv::INTER_LINEAR;
    case IM_BICUBIC: return cv::INTER_CUBIC;
    case IM_LANCZOS: return cv::INTER_LANCZOS4;
    // Negative means there is no direct OpenCV counterpart, which sends ResamplePlane to the
    // kernel path.
    default: return -1;
    }
}

// Resamples one plane (channels interleaved) from src into dst.
void ResamplePlane(const cv::Mat& src, cv::Mat& dst, InterpolationMethod method, OverflowMethod overflow,
                   bool averaging, const uint8_t* outside)
{
    // Area averaging replaces the requested method altogether. It reads only pixels inside the
    // source, so the overflow method and the outside value play no part.
    if (averaging) {
        // dst already has its size and type, so cv::resize writes into the memory it wraps. A dst
        // that did not match would be reallocated and the image behind it left unfilled.
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
        return;
    }
    const int interpolation = OpenCvResize(method);
    // OpenCV's default border repeats the edge pixels, so other overflow methods need the kernels
    // below. Nearest neighbour is exempt, since the sample it picks lies inside the source.
    if (interpolation >= 0 && (overflow == OM_REPEAT || method == IM_NEAREST_NEIGHBOUR)) {
        cv::resize(src, dst, dst.size(), 0, 0, interpolation);
        return;
    }
    // The kernel is separable: one set of weights per axis is computed once and shared by all rows
    // or columns. The outside value stands in for samples beyond the border.
    const Kernel kernel = KernelOf(method);
    const AxisWeights xs = KernelWeights(src.cols, dst.cols, kernel, overflow, false);
    const AxisWeights ys = KernelWeights(src.rows, dst.rows, kernel, overflow, false);
    ResampleSeparable(src.data, src.step, src.cols, src.rows, src.channels(), dst.data, dst.step, xs, ys, outside);
}

} // namespace

// Resizes the picture and its alpha to newx by newy. The result goes to iDst, or replaces this
// image if iDst is null, and is built in a separate image first, so a failure leaves the pixels
// here untouched.
bool Image::Resample2(int32_t newx, int32_t newy, InterpolationMethod const inMethod, OverflowMethod const ofMethod,
                      Image* const iDst, bool const disableAveraging)
{
    if (!m_dib)
        return false;
    if (newx <= 0 || newy <= 0)
        return Fail("the new size must be positive");
    if (!IsKnownMethod(inMethod) || !IsKnownOverflow(ofMethod))
        return Fail("the interpolation or overflow method is unknown");
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Both sides must be no larger and at least one smaller. 100 x 100 to 50 x 100 counts as
    // shrinking; 50 x 200 does not and uses the requested method.
    const bool shrinking = newx <= width && newy <= height && (newx < width || newy < height);
    const bool averaging = shrinking && !disableAveraging;
    if (inMethod == IM_POWER && !averaging) {
        // Not separable: each pixel weighs its 4 x 4 neighbours by itself,
        // through the scaling as a mapping.
        const double sx = double(width) / newx, sy = double(height) / newy;
        Mapping scaling;
        scaling.m[0] = sx;
        scaling.m[1] = 0;
        // Lines up pixel centres instead of corners. Going from 100 to 200 columns, sx is 0.5 and
        // the offset -0.25, so target column 0 reads source position -0.25 and column 1 reads
        // 0.25.
        scaling.m[2] = 0.5 * sx - 0.5;
        scaling.m[3] = 0;
        scaling.m[4] = sy;
        scaling.m[5] = 0.5 * sy - 0.5;
        Image result;
        if (!WarpImage(*this, result, uint32_t(newx), uint32_t(newy), scaling, {IM_POWER, ofMethod, nullptr, false}))
            return Fail(result.GetLastError());
        // The result should carry alpha only if this image did.
        if (!m_alpha)
            result.AlphaDelete();
        (iDst ? *iDst : *this).Transfer(result);
        return true;
    }
    SamplingSource source;
    // Palette indexes can be resampled directly only when nearest neighbour picks whole pixels.
    // The other methods mix values, and a mean of two index numbers would name an unrelated
    // colour.
    if (!PrepareSampling(*this, inMethod == IM_NEAREST_NEIGHBOUR && !averaging, source))
        return Fail("not enough memory to resample the image");
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(uint32_t(newx), uint32_t(newy), source.resultBpp, GetType()))
        return Fail(result.GetLastError());
    // Copied indexes need this image's palette; otherwise the values refer to the palette of the
    // prepared pixels.
    if (source.resultBpp <= 8)
        std::memcpy(result.GetPalette(), source.indexes ? GetPalette() : source.pixels->GetPalette(),
                    result.GetPaletteSize());
    const OutsideValue outside = OutsideOf(*this, source, ofMethod, nullptr);
    try {
        const cv::Mat src = PixelMat(*source.pixels);
        // OpenCV has no elements smaller than a byte, so 1-bit and 4-bit indexes are resized as
        // whole bytes in an 8-bit image and packed afterwards.
        if (source.indexes && source.resultBpp < 8) {
            Image unpacked;
            if (!unpacked.Create(uint32_t(newx), uint32_t(newy), 8, FormatUnknown))
                return Fail(unpacked.GetLastError());
            cv::Mat dst = PixelMat(unpacked);
            ResamplePlane(src, dst, inMethod, ofMethod, false, outside.channels);
            PackIndexes(unpacked, result);
        } else {
            cv::Mat dst = PixelMat(result);
            ResamplePlane(src, dst, inMethod, ofMethod, averaging, outside.channels);
        }
        if (m_alpha && result.AlphaCreate()) {
            cv::Mat dst = AlphaMat(result);
            // Same method and averaging as the colours, so the edges of the alpha stay in line
            // with the picture.
            ResamplePlane(AlphaMat(*this), dst, inMethod, ofMethod, averaging, &outside.alpha);
        }
    } catch (const cv::Exception&) {
        // OpenCV reports failure by throwing. Both kinds of exception are turned into the class's
        // own error here, so callers need to check only the return value.
        return Fail("not enough memory to resample the image");
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to resample the image");
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

bool Image::QIShrink(int32_t newx, int32_t newy, Image* const iDst, bool bChangeBpp)
{
    if (!m_dib)
        return false;
    // The sign is tested before the casts, as a negative size would turn into a huge unsigned one.
    // A size equal to the image is accepted.
    if (newx <= 0 || newy <= 0 || uint32_t(newx) > GetWidth() || uint32_t(newy) > GetHeight())
        return Fail("the new size must be positive and not larger than the image");
    const bool palette = IsIndexed() && !IsGrayScale();
    Image result;
    // Averaging is left on, so a real reduction uses area means; bilinear applies only when the
    // size does not change.
    if (!Resample2(newx, newy, IM_BILINEAR, OM_REPEAT, &result, false))
        return false;
    // With bChangeBpp set, the result keeps the depth Resample2 gave it. Grey pictures are left
    // alone, since averaging greys gives greys.
    if (palette && !bChangeBpp && result.GetBpp() != GetBpp()) {
        // Back to the palette, each averaged colour its nearest entry.
        if (!result.DecreaseBpp(GetBpp(), false, GetPalette(), GetClrImportant()))
            return Fail(result.GetLastError());
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

bool Image::Expand(int32_t left, int32_t top, int32_t right, int32_t bottom, RGBQUAD canvascolor, Image* iDst)
{
    if (!m_dib)
        return false;
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return Fail("the borders must not be negative");
    // Added in 64 bits so that the sums cannot wrap before the limit is tested: a left border of
    // 2147483647 would overflow 32-bit signed arithmetic.
    const uint64_t width = GetWidth(), height = GetHeight();
    const uint64_t newWidth = width + uint64_t(left) + uint64_t(right);
    const uint64_t newHeight = height + uint64_t(top) + uint64_t(bottom);
    if (newWidth > INT32_MAX || newHeight > INT32_MAX)
        return Fail("image too large");
    const uint32_t bpp = GetBpp();
    Image result;
    result.CopyInfo(*this);
    if (!result.Create(uint32_t(newWidth), uint32_t(newHeight), bpp, GetType()))
        return Fail(result.GetLastError());
    if (IsIndexed())
        std::memcpy(result.GetPalette(), GetPalette(), GetPaletteSize());
    // The canvas first, then the picture's rows; the bottom border comes first
    // in memory.
    const uint8_t index = IsIndexed() ? GetNearestIndex(canvascolor) : 0;
    // The canvas is painted over the full area, including what the picture will cover, which
    // spares working out four border strips.
    for (uint32_t y = 0; y < uint32_t(newHeight); ++y) {
        uint8_t* row = result.GetBits(y);
        if (bpp == 24)
            for (uint64_t x = 0; x < newWidth; ++x) {
                row[3 * x] = canvascolor.rgbBlue;
                row[3 * x + 1] = canvascolor.rgbGreen;
                row[3 * x + 2] = canvascolor.rgbRed;
            }
        else if (bpp == 8)
            std::memset(row, index, size_t(newWidth));
        else
            for (uint32_t x = 0; x < uint32_t(newWidth); ++x)
                SetIndexAt(row, x, bpp, index);
    }
    for (uint32_t y = 0; y < uint32_t(height); ++y) {
        const uint8_t* in = GetBits(y);
        // Rows count from the bottom, so the picture is lifted by the bottom border: with bottom =
        // 10, source row 0 lands in row 10. The top border matters only for the new height.
        uint8_t* out = result.GetBits(y + uint32_t(bottom));
        if (bpp == 24)
            std::memcpy(out + 3 * size_t(left), in, 3 * size_t(width));
        else if (bpp == 8)
            std::memcpy(out + left, in, size_t(width));
        else
            for (uint32_t x = 0; x < uint32_t(width); ++x)
                SetIndexAt(out, uint32_t(left) + x, bpp, IndexAt(in, x, bpp));
    }
    if (m_alpha) {
        if (!result.AlphaCreate())
            return Fail("not enough memory for the alpha plane");
        // The border takes its alpha from the canvas colour's rgbReserved; a canvas colour with 0
        // there gives a fully transparent border.
        result.AlphaSet(canvascolor.rgbReserved);
        for (uint32_t y = 0; y < uint32_t(height); ++y)
            std::memcpy(result.AlphaGetPointer(left, int32_t(y) + bottom), AlphaGetPointer(0, int32_t(y)),
                        size_t(width));
    }
    if (m_selection) {
        if (!result.SelectionCreate())
            return Fail("not enough memory for the selection");
        // SelectionCreate starts at 0, so the added border is unselected. These copies bypass the
        // box, which is why it is rebuilt below.
        for (uint32_t y = 0; y < uint32_t(height); ++y)
            std::memcpy(result.SelectionGetPointer(left, int32_t(y) + bottom), SelectionGetPointer(0, int32_t(y)),
                        size_t(width));
        result.SelectionRebuildBox();
    }
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

bool Image::Expand(int32_t newx, int32_t newy, RGBQUAD canvascolor, Image* iDst)
{
    if (!m_dib)
        return false;
    if (newx < int32_t(GetWidth()) || newy < int32_t(GetHeight()))
        return Fail("the new size must not be smaller than the image");
    // Centres the picture. When the difference is odd, the spare pixel goes to the right and the
    // bottom: from 5 to 8 columns, left is 1 and right is 2.
    const int32_t left = (newx - int32_t(GetWidth())) / 2;
    const int32_t top = (newy - int32_t(GetHeight())) / 2;
    return Expand(left, top, newx - int32_t(GetWidth()) - left, newy - int32_t(GetHeight()) - top, canvascolor,
                  iDst);
}

bool Image::Thumbnail(int32_t newx, int32_t newy, RGBQUAD canvascolor, Image* iDst)
{
    if (!m_dib)
        return false;
    if (newx <= 0 || newy <= 0)
        return Fail("the new size must be positive");
    // The smaller ratio makes both sides fit and keeps the proportions. 400 x 200 into 100 x 100
    // gives min(0.25, 0.5) = 0.25, a picture of 100 x 50 with 25 rows of canvas above and below.
    const double scale = std::min(double(newx) / GetWidth(), double(newy) / GetHeight());
    Image fitted;
    // Pictures that already fit are not enlarged, just centred on the canvas.
    if (scale < 1) {
        const auto w = int32_t(std::clamp(std::lround(GetWidth() * scale), 1l, long(newx)));
        // The lower limit keeps very flat pictures visible: a height of 1 at scale 0.1 rounds to 0
        // and is raised to 1. The upper limit guards the later Expand, which refuses a size
        // smaller than the picture.
        const auto h = int32_t(std::clamp(std::lround(GetHeight() * scale), 1l, long(newy)));
        if (!Resample2(w, h, IM_BILINEAR, OM_REPEAT, &fitted, false))
            return false;
    } else {
        fitted.Copy(*this);
        if (!fitted.IsValid())
            return Fail("not enough memory for the thumbnail");
    }
    if (!fitted.Expand(newx, newy, canvascolor))
        return Fail(fitted.GetLastError());
    (iDst ? *iDst : *this).Transfer(fitted);
    return true;
}

} // namespace KyImaging
