#include "Engine/ImageProcess/EdgeRefinement.h"

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/GreyValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace EdgeRefinement {

namespace {

constexpr int kSamples = 2 * kSamplesEachSide + 1;
constexpr int kGradients = kSamples - 1;
// The profile sums lines across a strip 4 px wide, half a pixel apart: one
// line through the lattice sees an oblique edge at one phase only (bilinear
// interpolation biases some phases by up to 0.08 px), and the strip averages
// the noise of a 0.06 px point down to about 0.03 px. The sideways reach
// shortens a radial scan's way to a circle of radius r by about 0.7 / r px.
constexpr double kStripOffsets[] = {-1.75, -1.25, -0.75, -0.25, 0.25, 0.75, 1.25, 1.75};
// The lobe ends where the gradient falls to this part of its peak, so that
// the flat grey values beside the edge add no noise.
constexpr double kLobeFloor = 0.05;

// Grey values of a picture read as the edge search reads them, bilinear
// between pixel centres.
class GreyField
{
public:
    explicit GreyField(const CKyImage& image)
        : m_grey(image, GreyValues::Palette::Tabled), m_width(static_cast<int>(image.GetWidth())),
          m_height(static_cast<int>(image.GetHeight()))
    {
    }

    // Whether every point of the box has its four pixel centres inside the
    // picture, so that At needs no clamping there.
    bool HoldsWithoutClamping(double left, double top, double right, double bottom) const
    {
        return left - 0.5 >= 0.0 && right - 0.5 < m_width - 1.0 && top - 0.5 >= 0.0 &&
               bottom - 0.5 < m_height - 1.0;
    }

    // A point whose four pixel centres lie inside the picture.
    double Inside(double x, double y) const
    {
        const double u = x - 0.5;
        const double v = y - 0.5;
        const int i = static_cast<int>(u);
        const int j = static_cast<int>(v);
        const double fx = u - i;
        const double fy = v - j;
        double g00 = 0.0;
        double g10 = 0.0;
        double g01 = 0.0;
        double g11 = 0.0;
        m_grey.Quad(i, m_height - 1 - j, g00, g10, g01, g11);
        return (g00 * (1.0 - fx) + g10 * fx) * (1.0 - fy) + (g01 * (1.0 - fx) + g11 * fx) * fy;
    }

    double At(double x, double y) const
    {
        const double u = x - 0.5;
        const double v = y - 0.5;
        const double i = std::floor(u);
        const double j = std::floor(v);
        const double fx = u - i;
        const double fy = v - j;
        const int i0 = Column(i);
        const int i1 = Column(i + 1.0);
        const int j0 = Row(j);
        const int j1 = Row(j + 1.0);
        return (Grey(i0, j0) * (1.0 - fx) + Grey(i1, j0) * fx) * (1.0 - fy) +
               (Grey(i0, j1) * (1.0 - fx) + Grey(i1, j1) * fx) * fy;
    }

private:
    int Column(double i) const
    {
        return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(m_width - 1)));
    }
    int Row(double j) const
    {
        return static_cast<int>(std::clamp(j, 0.0, static_cast<double>(m_height - 1)));
    }
    // Stored rows count from the bottom.
    double Grey(int x, int y) const { return m_grey.At(x, m_height - 1 - y); }

    GreyValues m_grey;
    int m_width;
    int m_height;
};

// Offset along the scan (px) of gradient k, between samples k and k + 1.
double GradientOffset(int k)
{
    return (k - kSamplesEachSide + 0.5) * kSampleStep;
}

} // namespace

struct Picture::Field
{
    explicit Field(const CKyImage& image) : grey(image) {}
    GreyField grey;
};

Picture::Picture(const CKyImage& image)
{
    if (image.IsValid() && image.GetWidth() > 0 && image.GetHeight() > 0)
        m_field = std::make_unique<Field>(image);
}

Picture::~Picture() = default;

bool AlongScan(const CKyImage& image, const CKyPoint3D& start, const CKyPoint3D& end,
               const CKyPoint3D& sample, CKyPoint3D& refined)
{
    return Picture(image).AlongScan(start, end, sample, refined);
}

bool Picture::AlongScan(const CKyPoint3D& start, const CKyPoint3D& end, const CKyPoint3D& sample,
                        CKyPoint3D& refined) const
{
    if (m_field == nullptr)
        return false;
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    if (!std::isfinite(length) || length <= 0.0 || !std::isfinite(sample.x) || !std::isfinite(sample.y))
        return false;
    const double dx = (end.x - start.x) / length;
    const double dy = (end.y - start.y) / length;
    // The foot of the sample pixel's centre on the scan's line.
    const double along = (sample.x + 0.5 - start.x) * dx + (sample.y + 0.5 - start.y) * dy;
    const double footX = start.x + along * dx;
    const double footY = start.y + along * dy;

    const GreyField& grey = m_field->grey;
    // The corners of the sampled strip: away from the border no sample needs clamping.
    const double reach = kSamplesEachSide * kSampleStep;
    const double side = kStripOffsets[std::size(kStripOffsets) - 1];
    const double spanX = reach * std::fabs(dx) + side * std::fabs(dy);
    const double spanY = reach * std::fabs(dy) + side * std::fabs(dx);
    const bool inside = grey.HoldsWithoutClamping(footX - spanX, footY - spanY, footX + spanX, footY + spanY);
    // Samples are read when first needed: the lobe of a sharp edge needs only
    // the middle of the window.
    std::array<double, kSamples> values{};
    std::array<bool, kSamples> read{};
    const auto value = [&](int k) {
        const auto index = static_cast<std::size_t>(k);
        if (!read[index]) {
            const double t = (k - kSamplesEachSide) * kSampleStep;
            double sum = 0.0;
            for (const double across : kStripOffsets) {
                const double x = footX + t * dx - across * dy;
                const double y = footY + t * dy + across * dx;
                sum += inside ? grey.Inside(x, y) : grey.At(x, y);
            }
            values[index] = sum;
            read[index] = true;
        }
        return values[index];
    };
    std::array<double, kGradients> gradients{};
    std::array<bool, kGradients> known{};
    const auto gradientAt = [&](int k) {
        const auto index = static_cast<std::size_t>(k);
        if (!known[index]) {
            gradients[index] = value(k + 1) - value(k);
            known[index] = true;
        }
        return gradients[index];
    };

    // The strongest gradient near the foot decides the edge's sign.
    int peak = -1;
    for (int k = 0; k < kGradients; ++k) {
        if (std::fabs(GradientOffset(k)) > kPeakReach)
            continue;
        if (peak < 0 || std::fabs(gradientAt(k)) > std::fabs(gradientAt(peak)))
            peak = k;
    }
    if (peak < 0 || gradientAt(peak) == 0.0)
        return false;
    const double sign = gradientAt(peak) > 0.0 ? 1.0 : -1.0;
    const auto strength = [&](int k) { return sign * gradientAt(k); };
    // Up to the top of the lobe, then out to where the gradient falls to its floor.
    for (;;) {
        if (peak > 0 && strength(peak - 1) > strength(peak))
            --peak;
        else if (peak + 1 < kGradients && strength(peak + 1) > strength(peak))
            ++peak;
        else
            break;
    }
    const double floor = kLobeFloor * strength(peak);
    int first = peak;
    while (first > 0 && strength(first - 1) > floor)
        --first;
    int last = peak;
    while (last + 1 < kGradients && strength(last + 1) > floor)
        ++last;
    double weight = 0.0;
    double moment = 0.0;
    for (int k = first; k <= last; ++k) {
        weight += strength(k);
        moment += strength(k) * GradientOffset(k);
    }
    const double t = moment / weight;
    refined = CKyPoint3D(footX + t * dx, footY + t * dy, sample.z);
    return true;
}

} // namespace EdgeRefinement
