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
// The profile sums lines across a strip 4 px wide, half a pixel apart: one
// line through the lattice sees an oblique edge at one phase only (bilinear
// interpolation biases some phases by up to 0.08 px), and the strip averages
// the noise of a 0.06 px point down to about 0.03 px. The sideways reach
// shortens a radial scan's way to a circle of radius r by about 0.7 / r px.
constexpr double kStripOffsets[] = {-1.75, -1.25, -0.75, -0.25, 0.25, 0.75, 1.25, 1.75};
// The lobe ends where the gradient falls to this part of its peak, so that
// the flat grey values beside the edge add no noise.
constexpr double kLobeFloor = 0.05;

// The grey value of a picture as GetPixelGray gives it, read from the stored
// bytes for 8-bit and 24-bit pictures.
class GreyValues
{
public:
    explicit GreyValues(const CKyImage& image)
        : m_image(image), m_bits(const_cast<CKyImage&>(image).GetBits(0)), m_stride(image.GetEffWidth()),
          m_bpp(image.GetBpp())
    {
        if (m_bpp == 8 && image.GetPalette() != nullptr) {
            const RGBQUAD* palette = image.GetPalette();
            for (std::size_t i = 0; i < m_table.size(); ++i)
                m_table[i] = Weighted(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
        } else if (m_bpp == 8) {
            m_bpp = 0;
        }
    }

    // x and y inside the picture; y counts stored rows from the bottom.
    int At(int x, int y) const
    {
        if (m_bits == nullptr)
            return m_image.GetPixelGray(x, y);
        const uint8_t* row = m_bits + static_cast<std::size_t>(y) * m_stride;
        if (m_bpp == 8)
            return m_table[row[x]];
        if (m_bpp == 24) {
            const uint8_t* p = row + 3 * static_cast<std::size_t>(x);
            return Weighted(p[2], p[1], p[0]);
        }
        return m_image.GetPixelGray(x, y);
    }

private:
    // GetPixelGray's weights.
    static int Weighted(int red, int green, int blue) { return (red * 306 + green * 601 + blue * 117) >> 10; }

    const CKyImage& m_image;
    const uint8_t* m_bits;
    std::size_t m_stride;
    int m_bpp;
    std::array<int, 256> m_table{};
};

// Grey values of a picture read as the edge search reads them, bilinear
// between pixel centres.
class GreyField
{
public:
    explicit GreyField(const CKyImage& image)
        : m_grey(image), m_width(static_cast<int>(image.GetWidth())),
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
        double sum = 0.0;
        for (const double across : kStripOffsets)
            sum += grey.At(footX + t * dx - across * dy, footY + t * dy + across * dx);
        values[static_cast<std::size_t>(k)] = sum;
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
