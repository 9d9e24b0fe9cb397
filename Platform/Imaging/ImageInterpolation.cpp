// Pixel access beyond the stored pixels: positions outside the picture,
// colours between pixel centres and over areas, and copying another picture in.

#include "Platform/Imaging/Image.h"

#include "Platform/Imaging/Sampling.h"

#include <algorithm>
#include <cmath>

namespace KyImaging {

namespace {

// Far enough outside any picture that every method treats it alike, near
// enough that it converts to an integer.
constexpr double kFarOutside = 1e9;

// A value that is not finite becomes -kFarOutside, so a NaN or infinite position ends up outside
// the picture, and the floor of the result converts to int64_t without overflow.
double Tame(double v) { return std::isfinite(v) ? std::clamp(v, -kFarOutside, kFarOutside) : -kFarOutside; }

// Halves round away from zero and the result is clamped before it is narrowed: 254.5 gives 255.
// The clamp matters because kernels with negative lobes can push a sum below 0 or above 255.
uint8_t Round255(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// Accumulates weighted colours with their alpha.
struct ColorSum
{
    // w is the sum of the weights. Result divides by it, so callers may add weights that do not
    // sum to 1.
    double b = 0, g = 0, r = 0, a = 0, w = 0;
    void Add(RGBQUAD c, double weight)
    {
        b += c.rgbBlue * weight;
        g += c.rgbGreen * weight;
        r += c.rgbRed * weight;
        a += c.rgbReserved * weight;
        w += weight;
    }
    RGBQUAD Result() const
    {
        // With no weight gathered the division would have no meaning, so the result is black with
        // alpha 0.
        if (std::fabs(w) < 1e-12)
            return RGBQUAD{0, 0, 0, 0};
        return RGBQUAD{Round255(b / w), Round255(g / w), Round255(r / w), Round255(a / w)};
    }
};

} // namespace

// Returns true when x and y name a stored pixel, moving them there if the method maps positions.
// On false they are left as they came, and the caller has to supply a colour itself.
bool Image::OverflowCoordinates(int32_t& x, int32_t& y, OverflowMethod const ofMethod) const
{
    if (!m_dib)
        return false;
    if (IsInside(x, y))
        return true;
    if (ofMethod != OM_REPEAT && ofMethod != OM_WRAP && ofMethod != OM_MIRROR)
        return false;
    x = int32_t(OverflowIndex(x, GetWidth(), ofMethod));
    y = int32_t(OverflowIndex(y, GetHeight(), ofMethod));
    return true;
}

bool Image::OverflowCoordinates(float& x, float& y, OverflowMethod const ofMethod) const
{
    if (!m_dib || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const float w = float(GetWidth()), h = float(GetHeight());
    // Pixel centres lie at whole numbers, so the last one is at w - 1. With a width of 10, x = 9.5
    // already goes through the overflow method.
    if (x >= 0 && y >= 0 && x <= w - 1 && y <= h - 1)
        return true;
    // Both axes are moved even if only one lies outside. That does no harm, as each method maps a
    // position already in range to itself.
    auto move = [ofMethod](float v, float n) {
        switch (ofMethod) {
        case OM_REPEAT: return std::clamp(v, 0.0f, n - 1);
        case OM_WRAP: {
            // fmod keeps the sign of v, so a negative remainder is raised by n: -0.25 at n = 10
            // gives 9.75. A tiny negative one can round up to n itself, which the limit just below
            // n prevents.
            const float t = std::fmod(v, n);
            return std::min(t < 0 ? t + n : t, std::nextafter(n, 0.0f));
        }
        default: {
            // Mirrored about the outer edges of the edge pixels.
            const float period = 2 * n;
            // The half added makes the fold fall on the outer pixel edge, so edge pixels appear
            // twice. With n = 4, v = -1 gives t = -0.5, then 7.5, then 0.5, which is position 0; v
            // = 4 gives 3.
            float t = std::fmod(v + 0.5f, period);
            if (t < 0)
                t += period;
            if (t >= n)
                t = period - t;
            return std::clamp(t - 0.5f, 0.0f, n - 1);
        }
        }
    };
    if (ofMethod != OM_REPEAT && ofMethod != OM_WRAP && ofMethod != OM_MIRROR)
        return false;
    x = move(x, w);
    y = move(y, h);
    return true;
}

RGBQUAD Image::GetPixelColorWithOverflow(int32_t x, int32_t y, OverflowMethod const ofMethod,
                                         const RGBQUAD* const rplColor) const
{
    if (!m_dib)
        return RGBQUAD{0, 0, 0, 0};
    int32_t ix = x, iy = y;
    if (OverflowCoordinates(ix, iy, ofMethod)) {
        RGBQUAD c = GetPixelColor(ix, iy, true);
        // Without an alpha plane or an enabled palette alpha the reserved byte holds no opacity,
        // so the pixel is made opaque before it is blended with others.
        if (!m_alpha && !(IsIndexed() && m_info.alphaPaletteEnabled))
            c.rgbReserved = 255;
        return c;
    }
    if (ofMethod == OM_COLOR && rplColor)
        return *rplColor;
    // Reached by the methods that do not move the position, including OM_COLOR when no colour was
    // passed.
    RGBQUAD c = GetTransColor();
    c.rgbReserved = ofMethod == OM_TRANSPARENT ? 0 : 255;
    return c;
}

// Samples the picture at a fractional position by weighing the pixels around it. Each neighbour is
// fetched through GetPixelColorWithOverflow, so those beyond the border follow ofMethod too.
RGBQUAD Image::GetPixelColorInterpolated(float x, float y, InterpolationMethod const inMethod,
                                         OverflowMethod const ofMethod, const RGBQUAD* const rplColor) const
{
    if (!m_dib)
        return RGBQUAD{0, 0, 0, 0};
    const double fx = Tame(x), fy = Tame(y);
    auto at = [&](int64_t px, int64_t py) {
        return GetPixelColorWithOverflow(int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)),
                                         int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX)), ofMethod, rplColor);
    };
    // Unknown methods are handled here as nearest neighbour, so KernelOf is asked only for known
    // ones. A position halfway goes to the higher pixel: 2.5 gives 3.
    if (inMethod == IM_NEAREST_NEIGHBOUR || !IsKnownMethod(inMethod))
        return at(int64_t(std::floor(fx + 0.5)), int64_t(std::floor(fy + 0.5)));
    const int64_t x0 = int64_t(std::floor(fx)), y0 = int64_t(std::floor(fy));
    ColorSum sum;
    if (inMethod == IM_POWER) {
        // Inverse squared distance over the 4 x 4 neighbours; a pixel centre
        // gives that pixel.
        for (int64_t j = y0 - 1; j <= y0 + 2; ++j)
            for (int64_t i = x0 - 1; i <= x0 + 2; ++i) {
                const double d2 = (double(i) - fx) * (double(i) - fx) + (double(j) - fy) * (double(j) - fy);
                // This also keeps the weight below from dividing by zero.
                if (d2 < 1e-10)
                    return at(i, j);
                sum.Add(at(i, j), 1.0 / d2);
            }
        return sum.Result();
    }
    const Kernel kernel = KernelOf(inMethod);
    const int64_t reach = int64_t(std::ceil(kernel.support));
    // The arrays hold 16 taps, so a kernel's support must not exceed 8. A support of 2 gives 4
    // taps, from x0 - 1 to x0 + 2.
    double wx[16], wy[16];
    const int64_t taps = 2 * reach;
    for (int64_t k = 0; k < taps; ++k) {
        // The kernel is separable: it is evaluated once per column and once per row, and a pixel's
        // weight is the product of the two.
        wx[k] = kernel.weight(double(x0 - reach + 1 + k) - fx);
        wy[k] = kernel.weight(double(y0 - reach + 1 + k) - fy);
    }
    for (int64_t j = 0; j < taps; ++j) {
        if (wy[j] == 0)
            continue;
        for (int64_t i = 0; i < taps; ++i)
            if (wx[i] != 0)
                sum.Add(at(x0 - reach + 1 + i, y0 - reach + 1 + j), wx[i] * wy[j]);
    }
    // Weights that cancel out cannot be normalised, so the nearest pixel stands in.
    if (std::fabs(sum.w) < 1e-12)
        return at(int64_t(std::floor(fx + 0.5)), int64_t(std::floor(fy + 0.5)));
    return sum.Result();
}

RGBQUAD Image::GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                        InterpolationMethod const inMethod, OverflowMethod const ofMethod,
                                        const RGBQUAD* const rplColor) const
{
    if (!m_dib)
        return RGBQUAD{0, 0, 0, 0};
    // An area of at most one pixel each way, or one without a finite size, is treated as a point.
    if (!std::isfinite(w) || !std::isfinite(h) || (std::fabs(w) <= 1 && std::fabs(h) <= 1))
        return GetPixelColorInterpolated(xc, yc, inMethod, ofMethod, rplColor);
    // Pixel i covers [i - 0.5, i + 0.5); each counts by the share of it inside
    // the area. Areas larger than the picture many times over are cut to it.
    const double cx = Tame(xc), cy = Tame(yc);
    // For a width of 100 the area is at most 404 wide, which bounds the loops however large w is.
    const double hw = std::min<double>(std::fabs(w), 4.0 * GetWidth() + 4) / 2;
    const double hh = std::min<double>(std::fabs(h), 4.0 * GetHeight() + 4) / 2;
    const double left = cx - hw, right = cx + hw, bottom = cy - hh, top = cy + hh;
    ColorSum sum;
    for (int64_t j = int64_t(std::floor(bottom + 0.5)); double(j) - 0.5 < top; ++j) {
        const double cover_y = std::min(top, double(j) + 0.5) - std::max(bottom, double(j) - 0.5);
        if (cover_y <= 0)
            continue;
        // Starts at the pixel that contains the left edge. With cx = 5 and w = 2 the area runs
        // from 4 to 6, and pixels 4, 5 and 6 count 0.5, 1 and 0.5.
        for (int64_t i = int64_t(std::floor(left + 0.5)); double(i) - 0.5 < right; ++i) {
            const double cover_x = std::min(right, double(i) + 0.5) - std::max(left, double(i) - 0.5);
            if (cover_x <= 0)
                continue;
            sum.Add(GetPixelColorWithOverflow(int32_t(i), int32_t(j), ofMethod, rplColor), cover_x * cover_y);
        }
    }
    return sum.Result();
}

// Copies the pixels of imagesrc2 that are not transparent, with its origin at the offset. Whatever
// falls outside this picture is skipped, and the size stays as it is.
void Image::MixFrom(const Image& imagesrc2, int32_t lXOffset, int32_t lYOffset)
{
    if (!m_dib || !imagesrc2.IsValid())
        return;
    const int64_t width = imagesrc2.GetWidth(), height = imagesrc2.GetHeight();
    for (int64_t y = 0; y < height; ++y) {
        // The sum is taken in 64 bits because a large offset could overflow 32.
        const int64_t ty = y + lYOffset;
        if (ty < 0 || ty >= int64_t(GetHeight()))
            continue;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t tx = x + lXOffset;
            if (tx < 0 || tx >= int64_t(GetWidth()) || imagesrc2.IsTransparent(int32_t(x), int32_t(y)))
                continue;
            SetPixelColor(int32_t(tx), int32_t(ty), imagesrc2.GetPixelColor(int32_t(x), int32_t(y), true), false);
        }
    }
}

} // namespace KyImaging
