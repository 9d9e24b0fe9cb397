#include "Engine/Construct/ToleranceBand.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kPlanePoints = 3;
constexpr int kVerticalLine = 2;

// Largest minus smallest of values given one at a time; none once one is no number.
class Spread
{
public:
    void Add(double value)
    {
        m_finite = m_finite && std::isfinite(value);
        m_smallest = std::min(m_smallest, value);
        m_largest = std::max(m_largest, value);
    }
    std::optional<double> Width() const
    {
        if (!m_finite)
            return std::nullopt;
        const double width = m_largest - m_smallest;
        if (!std::isfinite(width))
            return std::nullopt;
        return std::max(width, 0.0);
    }

private:
    bool m_finite = true;
    double m_smallest = std::numeric_limits<double>::infinity();
    double m_largest = -std::numeric_limits<double>::infinity();
};

} // namespace

std::optional<double> ToleranceBand::LineSpread(const CKyPoint3DArray& points, const CKyPoint3D& first,
                                                const CKyPoint3D& second)
{
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || !std::isfinite(length))
        return std::nullopt;
    const double ux = dx / length;
    const double uy = dy / length;
    Spread spread;
    for (const CKyPoint3D& p : points)
        spread.Add(ux * (p.y - first.y) - uy * (p.x - first.x));
    return spread.Width();
}

std::optional<double> ToleranceBand::PlaneSpread(const CKyPoint3DArray& points)
{
    const int count = points.GetCount();
    if (count < kPlanePoints)
        return std::nullopt;
    double mx = 0.0;
    double my = 0.0;
    double mz = 0.0;
    for (const CKyPoint3D& p : points) {
        mx += p.x;
        my += p.y;
        mz += p.z;
    }
    mx /= count;
    my /= count;
    mz /= count;
    if (!std::isfinite(mx) || !std::isfinite(my) || !std::isfinite(mz))
        return std::nullopt;
    cv::Mat rows(count, 3, CV_64F);
    cv::Mat heights(count, 1, CV_64F);
    for (int i = 0; i < count; ++i) {
        const CKyPoint3D& p = points[i];
        rows.at<double>(i, 0) = p.x - mx;
        rows.at<double>(i, 1) = p.y - my;
        rows.at<double>(i, 2) = 1.0;
        heights.at<double>(i, 0) = p.z - mz;
    }
    cv::Mat plane;
    if (!cv::solve(rows, heights, plane, cv::DECOMP_SVD))
        return std::nullopt;
    const double a = plane.at<double>(0, 0);
    const double b = plane.at<double>(1, 0);
    const double c = plane.at<double>(2, 0);
    Spread spread;
    for (int i = 0; i < count; ++i)
        spread.Add(heights.at<double>(i, 0) - (a * rows.at<double>(i, 0) + b * rows.at<double>(i, 1) + c));
    return spread.Width();
}

double ToleranceBand::QuadraticBand(const CKyPoint3DArray& points, double slope)
{
    const double phi = std::atan(slope);
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const int count = points.GetCount();
    double band = 0.0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            if (j == i)
                continue;
            // Distance of point j from the line of the slope through point i.
            const double distance = std::fabs(c * (points[j].y - points[i].y) - s * (points[j].x - points[i].x));
            band = std::max(band, distance);
        }
    return band;
}

double ToleranceBand::BandSlope(const CKyPoint3D& first, const CKyPoint3D& second)
{
    CKyPoint3DArray ends;
    ends.Add(first);
    ends.Add(second);
    double m = 0.0;
    double k = 0.0;
    const int kind = CEngineArithmeticGeometry().GetLineEquationByGradient(ends, m, k);
    return kind == kVerticalLine || kind == 0 ? 0.0 : m;
}
