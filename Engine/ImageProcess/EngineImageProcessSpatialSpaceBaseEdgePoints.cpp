// Edge points of CEngineImageProcessSpatialSpaceBase along line segments and
// circles: the samples, their grey-value profile and the edges of its curve.

#include "Engine/Foundation/GeometryRaster.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EdgeLevelCrossings.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "Engine/ImageProcess/GreyValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The minimum contrast of the profiles of the "all edges" members.
constexpr int kAllEdgesContrast = 5;
// The single-edge members take jumps above this part of the curve's greatest step.
constexpr double kSingleEdgeStepPart = 0.2;
// The lobe selector moves this many selector units per list entry.
constexpr double kSelectorUnits = 5.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadiansPerDegree = 3.141592653589793 / 180.0;

// The samples inside the picture, in order, with the grey value of each.
class Profile
{
public:
    explicit Profile(CKyImage& image)
        : m_grey(image), m_width(image.GetWidth()), m_height(image.GetHeight())
    {
    }

    void Add(const CKyPoint3D& point)
    {
        if (point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height)
            return;
        const int x = static_cast<int>(point.x);
        const int y = static_cast<int>(point.y);
        samples.Add(point);
        grey.push_back(m_grey.At(x, static_cast<int>(m_height) - 1 - y));
    }

    int Count() const { return static_cast<int>(grey.size()); }
    double Width() const { return m_width; }
    double Height() const { return m_height; }

    // The edge-level curve; false when the profile has too few samples or too
    // little contrast.
    bool Curve(CEngineImageProcessSpatialSpaceBase& space, int contrast, std::vector<int>& curve)
    {
        curve.assign(grey.size(), 0);
        return space.GetArrayEdgeLevel(curve.data(), grey.data(), Count(), contrast) == 1;
    }

    CKyPoint3DArray samples;
    std::vector<int> grey;

private:
    GreyValues m_grey;
    double m_width;
    double m_height;
};

// The raster pixels from p1 towards p2 that lie inside the picture; a segment
// reaching far beyond it costs no more than the part inside.
void SampleLine(Profile& profile, const CKyPoint3D& p1, const CKyPoint3D& p2)
{
    const KyGeometry::LineRaster raster(p1, p2);
    raster.Walk(raster.RunInside(profile.Width(), profile.Height()), [&profile](int64_t, int64_t x, int64_t y) {
        profile.Add(CKyPoint3D(static_cast<double>(x), static_cast<double>(y), 0.0));
    });
}

// One sample per unit of arc length from angle 0 on; none for a radius that is
// not positive or a circle that is not finite.
void SampleCircle(Profile& profile, const CKyPoint3D& center, double radius)
{
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(radius))
        return;
    const double circumference = radius * kTwoPi;
    for (int64_t k = 0; static_cast<double>(k) < circumference; ++k) {
        const double angle = static_cast<double>(k) * (360.0 / circumference) * kRadiansPerDegree;
        profile.Add(CKyPoint3D(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z));
    }
}

int AppendAllEdges(CEngineImageProcessSpatialSpaceBase& space, Profile& profile, double factor,
                   CKyPoint3DArray& points, std::vector<int>& levels)
{
    std::vector<int> curve;
    if (!profile.Curve(space, kAllEdgesContrast, curve))
        return 0;
    const int n = profile.Count();
    const double threshold = factor * static_cast<double>(EdgeLevelCrossings::MeanStep(curve.data(), n));
    const std::vector<EdgeLevelCrossings::Crossing> crossings = EdgeLevelCrossings::Find(curve.data(), n, threshold);
    for (const EdgeLevelCrossings::Crossing& crossing : crossings) {
        points.Add(profile.samples[crossing.index]);
        levels.push_back(curve[static_cast<std::size_t>(crossing.index)]);
    }
    return crossings.empty() ? 0 : 1;
}

// The indices of the curve's lobes around k0: each side walks outward and
// collects the indices of one sign until the sign changes or the curve is 0.
// Both lists start with k0.
struct Lobes
{
    std::vector<int> negative;
    std::vector<int> positive;
};

Lobes CollectLobes(const std::vector<int>& curve, int k0)
{
    Lobes lobes;
    const int n = static_cast<int>(curve.size());
    // Returns whether this side is finished at index for this step.
    auto visit = [&](int index, int& sign) {
        if (index < 0 || index >= n)
            return true;
        const int value = curve[static_cast<std::size_t>(index)];
        if (value == 0 || (value < 0 && sign == 1) || (value > 0 && sign == -1))
            return true;
        if (value < 0) {
            lobes.negative.push_back(index);
            sign = -1;
        } else {
            lobes.positive.push_back(index);
            sign = 1;
        }
        return false;
    };
    int backwardSign = 0;
    int forwardSign = 0;
    for (int t = 1;; ++t) {
        const bool backwardDone = visit(k0 - t, backwardSign);
        const bool forwardDone = visit(k0 + t, forwardSign);
        if (backwardDone && forwardDone)
            break;
    }
    lobes.negative.insert(lobes.negative.begin(), k0);
    lobes.positive.insert(lobes.positive.begin(), k0);
    return lobes;
}

// The entry of the selected lobe that the selector points to: selector / 5 of
// the way to the lobe's largest step, or its last entry past the end.
int SelectInLobe(const std::vector<int>& curve, int k0, int selector)
{
    const Lobes lobes = CollectLobes(curve, k0);
    const std::vector<int>& chosen = selector < 0 ? lobes.negative : lobes.positive;
    std::size_t steepest = 0;
    int64_t largest = 0;
    for (std::size_t j = 1; j < chosen.size(); ++j) {
        const int64_t step = std::llabs(static_cast<int64_t>(curve[static_cast<std::size_t>(chosen[j])]) -
                                        curve[static_cast<std::size_t>(chosen[j - 1])]);
        if (step > largest) {
            largest = step;
            steepest = j;
        }
    }
    const long long m = std::llround(static_cast<double>(steepest) * selector / kSelectorUnits);
    // A negative m, read as unsigned, is past the end too.
    const std::size_t index = static_cast<unsigned long long>(m) < chosen.size()
                                  ? static_cast<std::size_t>(m)
                                  : chosen.size() - 1;
    return chosen[index];
}

int FindOneEdge(CEngineImageProcessSpatialSpaceBase& space, CKyImage* image, const CKyPoint3D& p1,
                const CKyPoint3D& p2, int level, CKyPoint3D& edge, int selector, bool strongest)
{
    if (!image || !image->IsValid())
        return 0;
    Profile profile(*image);
    SampleLine(profile, p1, p2);
    std::vector<int> curve;
    if (!profile.Curve(space, level, curve))
        return 0;
    const int n = profile.Count();
    const double threshold =
        kSingleEdgeStepPart * static_cast<double>(EdgeLevelCrossings::GreatestStep(curve.data(), n));
    const std::vector<EdgeLevelCrossings::Crossing> crossings = EdgeLevelCrossings::Find(curve.data(), n, threshold);
    if (crossings.empty())
        return 0;
    // The earliest of equal jumps wins.
    auto chosen = crossings.begin();
    if (strongest)
        chosen = std::max_element(crossings.begin(), crossings.end(),
                                  [](const EdgeLevelCrossings::Crossing& a, const EdgeLevelCrossings::Crossing& b) {
                                      return a.jump < b.jump;
                                  });
    const int k0 = chosen->index;
    edge = profile.samples[selector == 0 ? k0 : SelectInLobe(curve, k0, selector)];
    return 1;
}

} // namespace

int CEngineImageProcessSpatialSpaceBase::GetAllEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2,
                                                                 double factor, CKyPoint3DArray& points,
                                                                 std::vector<int>& levels)
{
    if (!image || !image->IsValid())
        return 0;
    Profile profile(*image);
    SampleLine(profile, p1, p2);
    return AppendAllEdges(*this, profile, factor, points, levels);
}

int CEngineImageProcessSpatialSpaceBase::GetAllEdgePointFromCircle(CKyImage* image, CKyPoint3D center,
                                                                   double radius, double factor,
                                                                   CKyPoint3DArray& points, std::vector<int>& levels)
{
    if (!image || !image->IsValid())
        return 0;
    Profile profile(*image);
    SampleCircle(profile, center, radius);
    return AppendAllEdges(*this, profile, factor, points, levels);
}

int CEngineImageProcessSpatialSpaceBase::GetFirstEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2,
                                                                   int level, CKyPoint3D& edge, int selector)
{
    return FindOneEdge(*this, image, p1, p2, level, edge, selector, false);
}

int CEngineImageProcessSpatialSpaceBase::GetMaximumEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2,
                                                                     int level, CKyPoint3D& edge, int selector)
{
    return FindOneEdge(*this, image, p1, p2, level, edge, selector, true);
}
