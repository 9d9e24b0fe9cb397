// Transforms that move pixels by a mapping: free rotation, rotated crops,
// skew and the circle transforms. OpenCV warps the kernels it has (nearest,
// bilinear, bicubic, Lanczos) on headers over the image's own rows; the other
// kernels sample pixel by pixel. Alpha planes go through the same mapping, the
// selection too (by the nearest pixel).

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Sampling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace KyImaging {

namespace {

// OpenCV's interpolation for a method, -1 when it has none.
int OpenCvInterpolation(InterpolationMethod method)
{
    // A result of -1 sends WarpImage down its pixel by pixel branch.
    switch (method) {
    case IM_NEAREST_NEIGHBOUR: return cv::INTER_NEAREST;
    case IM_BILINEAR: return cv::INTER_LINEAR;
    case IM_BICUBIC: return cv::INTER_CUBIC;
    case IM_LANCZOS: return cv::INTER_LANCZOS4;
    default: return -1;
    }
}

// The mapping leads from destination to source, which remap expects and warpAffine takes only with
// WARP_INVERSE_MAP; without the flag it would invert the matrix first. dst must come in with its
// final size and type, because OpenCV then writes into the memory it refers to instead of
// allocating new memory.
void WarpPlane(const cv::Mat& src, cv::Mat& dst, const Mapping& mapping, int interpolation, int border,
               const cv::Scalar& value)
{
    if (mapping.Affine()) {
        const cv::Mat matrix = (cv::Mat_<double>(2, 3) << mapping.m[0], mapping.m[1], mapping.m[2], mapping.m[3],
                                mapping.m[4], mapping.m[5]);
        cv::warpAffine(src, dst, matrix, dst.size(), interpolation | cv::WARP_INVERSE_MAP, border, value);
    } else {
        cv::remap(src, dst, mapping.mapX, mapping.mapY, interpolation, border, value);
    }
}

} // namespace

// Fills result (width x height, created here) from image through the mapping.
bool WarpImage(const Image& image, Image& result, uint32_t width, uint32_t height, const Mapping& mapping,
               const WarpRequest& request)
{
    // The callers take the error text from result and put it on their own image. They use the
    // pixels of result only after true, so it may be left half filled on failure.
    SamplingSource source;
    if (!PrepareSampling(image, request.method == IM_NEAREST_NEIGHBOUR, source)) {
        result.SetLastError("not enough memory to transform the image");
        return false;
    }
    result.CopyInfo(image);
    if (!result.Create(width, height, source.resultBpp, image.GetType()))
        return false;
    // The image's own palette fits as long as the depth is unchanged; otherwise the palette of the
    // pixels prepared for sampling is used.
    if (source.resultBpp <= 8)
        std::memcpy(result.GetPalette(), image.IsIndexed() && source.resultBpp == image.GetBpp()
                                              ? image.GetPalette()
                                              : source.pixels->GetPalette(),
                    result.GetPaletteSize());
    const OutsideValue outside = OutsideOf(image, source, request.overflow, request.color);
    // Transparent overflow needs an alpha plane even if the image has none, as the uncovered area
    // could not be marked otherwise.
    const bool alpha = image.AlphaIsValid() || request.overflow == OM_TRANSPARENT;
    if (alpha && !result.AlphaCreate()) {
        result.SetLastError("not enough memory for the alpha plane");
        return false;
    }
    const int interpolation = OpenCvInterpolation(request.method);
    const int border = BorderOf(request.overflow);
    // OpenCV and the allocations inside report trouble by exceptions; they are turned into false
    // here, like the other failures.
    try {
        if (interpolation >= 0) {
            const cv::Mat src = PixelMat(*source.pixels);
            // OpenCV has no element type for pixels smaller than a byte, so the indexes are warped
            // one per byte and packed afterwards. unpacked owns the rows dst refers to and has to
            // live until the packing.
            if (source.indexes && source.resultBpp < 8) {
                Image unpacked;
                if (!unpacked.Create(width, height, 8, FormatUnknown))
                    return false;
                cv::Mat dst = PixelMat(unpacked);
                WarpPlane(src, dst, mapping, interpolation, border, cv::Scalar(outside.channels[0]));
                PackIndexes(unpacked, result);
            } else {
                cv::Mat dst = PixelMat(result);
                WarpPlane(src, dst, mapping, interpolation, border,
                          cv::Scalar(outside.channels[0], outside.channels[1], outside.channels[2]));
            }
            if (alpha) {
                // An image without alpha counts as opaque: a plane full of 255 goes through the
                // mapping, and only the places outside the picture receive outside.alpha.
                cv::Mat opaque;
                cv::Mat from = AlphaMat(image);
                if (from.empty()) {
                    opaque = cv::Mat(int(image.GetHeight()), int(image.GetWidth()), CV_8UC1, cv::Scalar(255));
                    from = opaque;
                }
                cv::Mat dst = AlphaMat(result);
                WarpPlane(from, dst, mapping, interpolation, border, cv::Scalar(outside.alpha));
            }
        } else {
            // Kernels OpenCV lacks: each pixel sampled by itself.
            Image sampled;
            // The sampler returns colour and alpha in one value, so both must sit on the same
            // image. If the prepared pixels lack the image's alpha plane, a copy is given it;
            // sampled must outlive the loop because from points to it.
            const Image* from = source.pixels;
            if (image.AlphaIsValid() && !from->AlphaIsValid()) {
                sampled.Copy(*from, true, false, false);
                if (!sampled.AlphaCopy(image))
                    return false;
                from = &sampled;
            }
            RGBQUAD color = request.color ? *request.color : RGBQUAD{0, 0, 0, 0};
            const bool gray = result.GetBpp() == 8;
            for (uint32_t v = 0; v < height; ++v) {
                uint8_t* out = result.GetBits(v);
                uint8_t* a = alpha ? result.AlphaGetPointer(0, int32_t(v)) : nullptr;
                for (uint32_t u = 0; u < width; ++u) {
                    double x, y;
                    mapping.At(int32_t(u), int32_t(v), x, y);
                    const RGBQUAD c = from->GetPixelColorInterpolated(float(x), float(y), request.method,
                                                                      request.overflow,
                                                                      request.color ? &color : nullptr);
                    if (gray) {
                        // The weights add up to 306 + 601 + 117 = 1024, so the shift by 10 divides
                        // by their sum: white stays 255 and pure green becomes 153255 >> 10 = 149.
                        out[u] = uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
                    } else {
                        // Pixels of 24 bits are stored as blue, green, red.
                        out[3 * u] = c.rgbBlue;
                        out[3 * u + 1] = c.rgbGreen;
                        out[3 * u + 2] = c.rgbRed;
                    }
                    if (a)
                        a[u] = c.rgbReserved;
                }
            }
        }
        // Taken by nearest pixel so that mask values are copied and never blended, and with a
        // border of 0 so that nothing outside the old picture becomes selected, whatever the
        // overflow method. The const_cast only serves to build the header; from is just read.
        if (request.carrySelection && image.SelectionIsValid() && result.SelectionCreate()) {
            const cv::Mat from(int(image.GetHeight()), int(image.GetWidth()), CV_8UC1,
                               const_cast<uint8_t*>(image.SelectionGetPointer(0, 0)), image.GetWidth());
            cv::Mat dst(int(height), int(width), CV_8UC1, result.SelectionGetPointer(0, 0), width);
            WarpPlane(from, dst, mapping, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
            result.SelectionRebuildBox();
        }
    } catch (const cv::Exception&) {
        result.SetLastError("not enough memory to transform the image");
        return false;
    } catch (const std::bad_alloc&) {
        result.SetLastError("not enough memory to transform the image");
        return false;
    }
    return true;
}

namespace {

bool CheckRequest(Image& image, InterpolationMethod method, OverflowMethod overflow)
{
    if (!IsKnownMethod(method) || !IsKnownOverflow(overflow)) {
        image.SetLastError("the interpolation or overflow method is unknown");
        return false;
    }
    return true;
}

// A side computed in floating point as a pixel count, or 0 when it is none.
uint32_t SideOf(double length)
{
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. Fractions are cut off, so the callers round up first.
    if (!std::isfinite(length) || length < 1 || length > double(INT32_MAX))
        return 0;
    return uint32_t(length);
}

} // namespace

bool Image::Rotate(float angle, Image* iDst) { return Rotate2(angle, iDst); }

// Turns clockwise for positive degrees. Exact quarter turns go to the lossless turns when allowed;
// everything else builds a mapping from the new picture back to the old one and lets WarpImage
// fill a separate result, so this image is unchanged if that fails.
bool Image::Rotate2(float angle, Image* iDst, InterpolationMethod inMethod, OverflowMethod ofMethod,
                    const RGBQUAD* replColor, bool const optimizeRightAngles, bool const bKeepOriginalSize)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(angle))
        return Fail("the angle is not a number");
    if (!CheckRequest(*this, inMethod, ofMethod))
        return false;
    // fmod keeps the sign, so negative angles are lifted by a full turn: -90 becomes 270, and 450
    // becomes 90.
    double degrees = std::fmod(double(angle), 360.0);
    if (degrees < 0)
        degrees += 360.0;
    const uint32_t width = GetWidth(), height = GetHeight();
    const double quarters = degrees / 90.0;
    const double nearestQuarter = std::round(quarters);
    if (optimizeRightAngles && std::fabs(quarters - nearestQuarter) < 1e-9) {
        // An angle just under 360 rounds to 4 quarters, which the remainder makes 0.
        const int turn = int(nearestQuarter) % 4;
        // A quarter turn exchanges the sides, so with the original size kept it fits only a
        // square; other shapes go on to the general path. Half turns fit always.
        if (!bKeepOriginalSize || turn % 2 == 0 || width == height) {
            switch (turn) {
            case 1: return RotateRight(iDst);
            case 2: return Rotate180(iDst);
            case 3: return RotateLeft(iDst);
            // No turn at all: the image already is the result, and a copy is made only for a
            // different destination.
            default:
                if (iDst && iDst != this)
                    iDst->Copy(*this);
                return true;
            }
        }
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    // The cosine of 90 degrees comes out near 6e-17 instead of 0. Setting such remainders to zero
    // lets straight turns sample exactly on the pixels.
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    uint32_t newWidth = width, newHeight = height;
    // A 100 x 50 picture turned by 30 degrees needs 86.6 + 25 = 111.6 by 50 + 43.3 = 93.3, so it
    // becomes 112 x 94. SideOf answers 0 for a side that does not fit.
    if (!bKeepOriginalSize) {
        // The bounding box of the turned picture, a hair's rounding forgiven.
        newWidth = SideOf(std::ceil(std::fabs(width * c) + std::fabs(height * s) - 1e-6));
        newHeight = SideOf(std::ceil(std::fabs(width * s) + std::fabs(height * c) - 1e-6));
        if (newWidth == 0 || newHeight == 0)
            return Fail("image too large");
    }
    // Clockwise on the screen is clockwise with rows from the top; rows from
    // the bottom turn the other way. Source = centre + R (destination - its centre).
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // Pixel positions are whole numbers at pixel centres, so the middle of a side of 4 is 1.5 and
    // not 2.
    const double ncx = (newWidth - 1) / 2.0, ncy = (newHeight - 1) / 2.0;
    Mapping mapping;
    // The first three entries give the source x and the last three the source y. The constant
    // terms are chosen so that the new centre (ncx, ncy) maps exactly onto (cx, cy).
    mapping.m[0] = c;
    mapping.m[1] = -s;
    mapping.m[2] = cx - c * ncx + s * ncy;
    mapping.m[3] = s;
    mapping.m[4] = c;
    mapping.m[5] = cy - s * ncx - c * ncy;
    Image result;
    if (!WarpImage(*this, result, newWidth, newHeight, mapping, {inMethod, ofMethod, replColor, true}))
        return Fail(result.GetLastError());
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

// Cuts out a rectangle that is turned by angle about its corner (topx, topy) and sets it upright.
// It may reach past the picture; those pixels are filled by the background method.
bool Image::CropRotatedRectangle(int32_t topx, int32_t topy, int32_t width, int32_t height, float angle,
                                 Image* iDst)
{
    if (!m_dib)
        return false;
    if (width <= 0 || height <= 0)
        return Fail("the rectangle has no pixels");
    if (!std::isfinite(angle))
        return Fail("the angle is not a number");
    const double radians = double(angle) * std::numbers::pi / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    // Result pixel (u, v from the top) lies at picture point (topx + u c - v s,
    // topy + u s + v c), rows from the top; in stored rows both turn over.
    const double top = double(height) - 1;
    const double pictureBottom = double(GetHeight()) - 1;
    Mapping mapping;
    // At angle 0 this is a plain crop: for a picture of height 10, topy 2 and height 4, the last
    // entry is 9 - 2 - 3 = 4, so stored row 0 of the result reads stored row 4, just as in Crop.
    mapping.m[0] = c;
    mapping.m[1] = s;
    mapping.m[2] = topx - s * top;
    mapping.m[3] = -s;
    mapping.m[4] = c;
    mapping.m[5] = pictureBottom - topy - c * top;
    // Blending could give colours a palette does not hold, so colour palettes take the nearest
    // pixel and only grey or true colour is interpolated.
    const bool palette = IsIndexed() && !IsGrayScale();
    Image result;
    if (!WarpImage(*this, result, uint32_t(width), uint32_t(height), mapping,
                   {palette ? IM_NEAREST_NEIGHBOUR : IM_BILINEAR, OM_BACKGROUND, nullptr, true}))
        return Fail(result.GetLastError());
    (iDst ? *iDst : *this).Transfer(result);
    return true;
}

// Source x is x + xgain * (y - ypivot) and source y is y + ygain * (x - xpivot), so the pivot
// stays in place. y and ypivot count stored rows, from the bottom. With xgain 0.5 and ypivot 10,
// row 14 reads 2 pixels further right. The size is kept, and what moves out of it is lost.
bool Image::Skew(float xgain, float ygain, int32_t xpivot, int32_t ypivot, bool bEnableInterpolation)
{
    if (!m_dib)
        return false;
    if (!std::isfinite(xgain) || !std::isfinite(ygain))
        return Fail("the skew is not a number");
    Mapping mapping;
    mapping.m[0] = 1;
    mapping.m[1] = xgain;
    mapping.m[2] = -double(xgain) * ypivot;
    mapping.m[3] = ygain;
    mapping.m[4] = 1;
    mapping.m[5] = -double(ygain) * xpivot;
    Image result;
    if (!WarpImage(*this, result, GetWidth(), GetHeight(), mapping,
                   {bEnableInterpolation ? IM_BILINEAR : IM_NEAREST_NEIGHBOUR, OM_BACKGROUND, nullptr, true}))
        return Fail(result.GetLastError());
    Transfer(result);
    return true;
}

namespace {

// The source position of a circle transform for a destination offset (dx, dy)
// from the centre, rmax the radius it works in.
void CircleSource(int32_t type, double rmax, double koeff, double dx, double dy, double& sx, double& sy)
{
    // From rmax outwards the offset maps to itself. Bulge, pinch and swirl approach this towards
    // the rim, so they join the untouched part without a step.
    const double r = std::hypot(dx, dy);
    sx = dx;
    sy = dy;
    if (r >= rmax)
        return;
    switch (type) {
    case 0: // bulge: the centre magnified
        // With rmax 40, an offset of length 10 reads at 10 * 0.25 = 2.5, so a small middle area is
        // spread out.
        if (r > 0) {
            const double k = r / rmax;
            sx = dx * k;
            sy = dy * k;
        }
        break;
    case 1: // pinch: the centre shrunk
        // With rmax 40, an offset of length 10 reads at 10 * 2 = 20, and the source never leaves
        // the circle. The exact centre is skipped because of the division by r.
        if (r > 0) {
            const double f = std::sqrt(rmax / r);
            sx = dx * f;
            sy = dy * f;
        }
        break;
    case 2: { // swirl: turned by koeff radians at the centre, none at rmax
        // The twist falls off linearly: koeff 2 and rmax 40 give 1.5 radians at a distance of 10.
        const double twist = koeff * (rmax - r) / rmax;
        const double c = std::cos(twist), s = std::sin(twist);
        sx = dx * c - dy * s;
        sy = dx * s + dy * c;
        break;
    }
    case 3: // cylinder mirror: across, the arc seen on a cylinder of radius rmax
        // Scaled so that 0 and rmax map to themselves; an offset of rmax / 2 reads at rmax / 3.
        // Only x changes.
        sx = rmax * (2.0 / std::numbers::pi) * std::asin(std::clamp(dx / rmax, -1.0, 1.0));
        break;
    default: // rippled glass: rows and columns shifted in waves of 16 pixels
        // koeff is the largest shift in pixels: with koeff 3, a row 4 pixels from the centre is
        // shifted by 3.
        sx = dx + koeff * std::sin(2.0 * std::numbers::pi * dy / 16.0);
        sy = dy + koeff * std::sin(2.0 * std::numbers::pi * dx / 16.0);
        break;
    }
}

} // namespace

bool Image::CircleTransform(int32_t type, int32_t rmax, float Koeff)
{
    if (!m_dib)
        return false;
    if (type < 0 || type > 4)
        return Fail("the circle transform is unknown");
    if (!std::isfinite(Koeff))
        return Fail("the coefficient is not a number");
    const int32_t width = int32_t(GetWidth()), height = int32_t(GetHeight());
    // Without a positive radius, the largest circle that fits is used: 30 for a picture of 100 x
    // 60.
    const double radius = rmax > 0 ? double(rmax) : std::min(width, height) / 2.0;
    if (radius <= 0)
        return true;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // These transforms are not linear, so the mapping is a table with one source position for each
    // destination pixel.
    Mapping mapping;
    try {
        mapping.mapX.create(height, width, CV_32F);
        mapping.mapY.create(height, width, CV_32F);
    } catch (const cv::Exception&) {
        return Fail("not enough memory to transform the image");
    }
    for (int32_t v = 0; v < height; ++v) {
        float* mx = mapping.mapX.ptr<float>(v);
        float* my = mapping.mapY.ptr<float>(v);
        for (int32_t u = 0; u < width; ++u) {
            double sx, sy;
            // Offsets upward as seen, so that the swirl turns the same way in
            // both row orders.
            CircleSource(type, radius, Koeff, u - cx, cy - v, sx, sy);
            // The y offset went in as cy - v, so it is turned back the same way; an unchanged
            // offset then gives exactly (u, v).
            mx[u] = float(cx + sx);
            my[u] = float(cy - sy);
        }
    }
    const bool palette = IsIndexed() && !IsGrayScale();
    // The selection is not carried through the mapping, because below it serves as the mask in its
    // old place.
    Image result;
    if (!WarpImage(*this, result, GetWidth(), GetHeight(), mapping,
                   {palette ? IM_NEAREST_NEIGHBOUR : IM_BILINEAR, OM_REPEAT, nullptr, false}))
        return Fail(result.GetLastError());
    // Writes the warped pixels into this image and leaves the rest alone. The depth is raised
    // first if the warp raised it, since new colours may be missing from the palette. Reading from
    // the separate result keeps pixels already written from affecting later ones.
    if (SelectionIsValid()) {
        // Only the selected pixels change.
        if (result.GetBpp() != GetBpp() && !IncreaseBpp(result.GetBpp()))
            return false;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (SelectionIsInside(x, y)) {
                    SetPixelColor(x, y, result.GetPixelColor(x, y, true), AlphaIsValid());
                }
        return true;
    }
    result.SelectionDelete();
    Transfer(result);
    return true;
}

} // namespace KyImaging
