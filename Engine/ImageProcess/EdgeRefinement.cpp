#include "Engine/ImageProcess/EdgeRefinement.h"

#include "Engine/Foundation/KyImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace EdgeRefinement {

namespace {

constexpr int kSamples = 2 * kSamplesEachSide + 1;
constexpr int kGradients = kSamples - 1;

// Grey values of a picture read as the edge search reads them, bilinear
// between pixel centres.
class GreyField
{
public:
    explicit GreyField(const CKyImage& image)
        : m_image(image), m_width(static_cast<int>(image.GetWidth())),
          m_height(static_cast<int>(image.GetHeight()))
    {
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
    double Grey(int x, int y) const { return m_image.GetPixelGray(x, m_height - 1 - y); }

    const CKyImage& m_image;
    int m_width;
    int m_height;
};

// Offset along the scan (px) of gradient k, between samples k and k + 1.
double GradientOffset(int k)
{
    return (k - kSamplesEachSide + 0.5) * kSampleStep;
}

} // namespace

bool AlongScan(const CKyImage& image, const CKyPoint3D& start, const CKyPoint3D& end,
               const CKyPoint3D& sample, CKyPoint3D& refined)
{
    if (!image.IsValid() || image.GetWidth() == 0 || image.GetHeight() == 0)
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

    const GreyField grey(image);
    std::array<double, kSamples> values{};
    for (int k = 0; k < kSamples; ++k) {
        const double t = (k - kSamplesEachSide) * kSampleStep;
        values[static_cast<std::size_t>(k)] = grey.At(footX + t * dx, footY + t * dy);
    }
    std::array<double, kGradients> gradient{};
    for (int k = 0; k < kGradients; ++k)
        gradient[static_cast<std::size_t>(k)] =
            values[static_cast<std::size_t>(k) + 1] - values[static_cast<std::size_t>(k)];

    // The strongest gradient near the foot decides the edge's sign.
    int peak = -1;
    for (int k = 0; k < kGradients; ++k) {
        if (std::fabs(GradientOffset(k)) > kPeakReach)
            continue;
        if (peak < 0 || std::fabs(gradient[static_cast<std::size_t>(k)]) >
                            std::fabs(gradient[static_cast<std::size_t>(peak)]))
            peak = k;
    }
    if (peak < 0 || gradient[static_cast<std::size_t>(peak)] == 0.0)
        return false;
    const double sign = gradient[static_cast<std::size_t>(peak)] > 0.0 ? 1.0 : -1.0;
    const auto strength = [&](int k) { return sign * gradient[static_cast<std::size_t>(k)]; };
    // Up to the top of the lobe, then out to where the gradient changes sign.
    for (;;) {
        if (peak > 0 && strength(peak - 1) > strength(peak))
            --peak;
        else if (peak + 1 < kGradients && strength(peak + 1) > strength(peak))
            ++peak;
        else
            break;
    }
    int first = peak;
    while (first > 0 && strength(first - 1) > 0.0)
        --first;
    int last = peak;
    while (last + 1 < kGradients && strength(last + 1) > 0.0)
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
