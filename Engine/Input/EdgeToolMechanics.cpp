#include "Engine/Input/EdgeToolMechanics.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/GeometryRaster.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/EngineInputObjectBase.h"
#include "Engine/Input/InputApplication.h"
#include "Engine/Input/InputViewGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace EdgeToolMechanics {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegrees = 180.0 / kPi;
// Differences up to this count as zero.
constexpr double kTolerance = 1e-8;
// Scan pixels lie this close (px) to their exact scan line, truncation and
// Bresenham steps included; a scan farther than this from the picture reads
// none of its pixels.
constexpr double kScanReach = 3.0;

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

CKyPoint3D Along(const CKyPoint3D& from, double degrees, double distance)
{
    return CKyPoint3D(from.x + distance * std::cos(Radians(degrees)),
                      from.y + distance * std::sin(Radians(degrees)), 0.0);
}

// The picture, widened by the reach of a scan's pixels.
KyGeometry::Bounds Reach(const CKyImage& image)
{
    return {-kScanReach, -kScanReach, image.GetWidth() + kScanReach, image.GetHeight() + kScanReach};
}

} // namespace

const CEngineInputProperties& Properties()
{
    return *InputApplication().GetEngineInputPropertiesPtr();
}

CKyPoint3D CorrectCursor(CEngineInputObjectBase& tool, const CKyPoint3D& received)
{
    return InputViewGeometry::CorrectForLiveView(tool.GetInputManager(), received);
}

// --- image mapping -----------------------------------------------------------

ImageMapping::ImageMapping(CEngineInputObjectBase& tool, const CKyImage& image)
{
    CEngineInputManager* input = tool.GetInputManager();
    if (input == nullptr || input->IsLiveVideoView() == 0)
        return;
    m_live = true;
    // The pixel size of the tool's parent frame; the readings of the input manager.
    const double pixel =
        InputViewGeometry::PixelSize(static_cast<CEngineObjectManager*>(tool.GetParentManager()));
    m_stage = CKyPoint3D(input->GetCounterDRO_X(1) / pixel, input->GetCounterDRO_Y(1) / pixel, 0.0);
    m_centre = CKyPoint3D(image.GetWidth() / 2, image.GetHeight() / 2, 0.0);
    m_angle = DrawCalibration::ActiveCameraAngle();
    m_stageZ = InputViewGeometry::CounterMicrometresZ(input);
}

CKyPoint3D ImageMapping::ToImage(const CKyPoint3D& toolPoint) const
{
    if (!m_live)
        return toolPoint;
    CKyPoint3D mapped(m_centre.x + toolPoint.x - m_stage.x, m_centre.y + toolPoint.y - m_stage.y,
                      toolPoint.z);
    mapped.RotatePoint(m_centre, m_angle);
    return mapped;
}

CKyPoint3D ImageMapping::ToTool(const CKyPoint3D& imagePoint) const
{
    if (!m_live)
        return imagePoint;
    CKyPoint3D turned = imagePoint;
    turned.RotatePoint(m_centre, -m_angle);
    return CKyPoint3D(m_stage.x + turned.x - m_centre.x, m_stage.y + turned.y - m_centre.y, imagePoint.z);
}

// --- screen mapping ----------------------------------------------------------

ScreenMapping::ScreenMapping(CEngineInputObjectBase& tool, double zoom, const CKyPoint3D& origin,
                             double angle)
    : m_zoom(zoom), m_origin(origin), m_angle(angle)
{
    auto* parent = static_cast<CEngineObjectManager*>(tool.GetParentManager());
    if (parent != nullptr && parent->IsLiveVideoView() != 0) {
        m_turn = true;
        m_pivot = parent->GetImageCenterPosition(zoom, origin);
    }
}

QPointF ScreenMapping::ToScreen(const CKyPoint3D& toolPoint) const
{
    CKyPoint3D screen(m_zoom * toolPoint.x + m_origin.x, m_zoom * toolPoint.y + m_origin.y, 0.0);
    if (m_turn)
        screen.RotatePoint(m_pivot, m_angle);
    return QPointF(screen.x, screen.y);
}

std::vector<QPointF> ScreenMapping::WithCursor(const CKyPoint3DArray& points, const CKyPoint3D& cursor,
                                               int wanted) const
{
    std::vector<QPointF> mapped;
    for (const CKyPoint3D& point : points)
        mapped.push_back(ToScreen(point));
    if (static_cast<int>(mapped.size()) < wanted)
        mapped.push_back(ToScreen(cursor));
    return mapped;
}

// --- the search of one scan ------------------------------------------------

bool SearchScan(CKyImage* image, const CKyPoint3D& start, const CKyPoint3D& end, EdgeChoice choice,
                const EdgeSettings& settings, CKyPoint3D& found)
{
    return ScanSearch(image)(start, end, choice, settings, found);
}

ScanSearch::ScanSearch(CKyImage* image) : m_image(image)
{
    if (image != nullptr)
        m_picture.emplace(*image);
}

bool ScanSearch::operator()(const CKyPoint3D& start, const CKyPoint3D& end, EdgeChoice choice,
                            const EdgeSettings& settings, CKyPoint3D& found) const
{
    if (m_image == nullptr)
        return false;
    CEngineImageProcessSpatialSpaceBase space;
    CKyPoint3D sample;
    const int detected = choice == EdgeChoice::First
                             ? space.GetFirstEdgePointFromLine(m_image, start, end, settings.minimumGap, sample,
                                                               settings.edgePosition)
                             : space.GetMaximumEdgePointFromLine(m_image, start, end, settings.minimumGap,
                                                                 sample, settings.edgePosition);
    if (detected == 0)
        return false;
    found = sample;
    // Edge position 0 asks for the edge itself; the others choose samples of
    // the edge-level curve, which stay as the search gives them.
    if (settings.edgePosition == 0)
        m_picture->AlongScan(start, end, sample, found);
    return true;
}

// --- scans across bands and rings ---------------------------------------------

std::vector<Scan> BandScans(const CKyPoint3D& a, const CKyPoint3D& b, double halfWidth, const CKyImage& image,
                            int every)
{
    std::vector<Scan> scans;
    const KyGeometry::LineRaster raster(a, b);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (raster.Count() == 0 || !(length > 0.0))
        return scans;
    const double theta = CEngineArithmeticGeometry().GetLineAngle(a, b) * kDegrees;
    // A scan crosses the centre line at right angles, so all of it lies at the
    // projection of its raster point onto the line: only the raster points
    // whose projection falls within the picture's can reach it.
    const double ux = (b.x - a.x) / length;
    const double uy = (b.y - a.y) / length;
    const KyGeometry::Bounds reach = Reach(image);
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const double x : {reach.left, reach.right})
        for (const double y : {reach.top, reach.bottom}) {
            const double t = (x - a.x) * ux + (y - a.y) * uy;
            low = std::min(low, t);
            high = std::max(high, t);
        }
    // The projection does not decrease along the raster.
    const KyGeometry::IndexRun run = raster.RunWhere(
        [&](int64_t index) {
            const CKyPoint3D p = raster.At(index);
            return (p.x - a.x) * ux + (p.y - a.y) * uy;
        },
        low, std::nextafter(high, HUGE_VAL));
    // Every every-th raster point of the whole line.
    const int64_t first = (run.first + every - 1) / every * every;
    raster.Walk({first, run.second}, [&](int64_t index, int64_t x, int64_t y) {
        if (index % every != 0)
            return;
        const CKyPoint3D p(static_cast<double>(x), static_cast<double>(y), 0.0);
        scans.push_back({p, Along(p, theta + 90.0, halfWidth), Along(p, theta + 270.0, halfWidth)});
    });
    return scans;
}

double ArcAngle(const CKyPoint3D& centre, const CKyPoint3D& p)
{
    const double direction = CEngineArithmeticGeometry().GetLineAngle(centre, p) * kDegrees + 180.0;
    double angle = 360.0 - direction;
    if (angle < 0.0)
        angle += 360.0;
    else if (angle > 360.0)
        angle -= 360.0;
    return angle;
}

namespace {

Scan RingScan(const CKyPoint3D& centre, const CKyPoint3D& p, double radius, double halfWidth, RingSide side)
{
    // The circle tool scans along the direction from p towards the centre, so
    // its scan lies beyond the centre; the arc tool scans through p.
    const double direction = side == RingSide::Opposite
                                 ? CEngineArithmeticGeometry().GetLineAngle(centre, p) * kDegrees
                                 : 360.0 - ArcAngle(centre, p);
    return {p, Along(centre, direction, radius - halfWidth), Along(centre, direction, radius + halfWidth)};
}

// The runs of steps at which some member's scan can reach the bounds, for
// each member.
std::vector<std::vector<KyGeometry::IndexRun>> StepsReaching(const KyGeometry::CircleRaster& raster,
                                                             double radius, double halfWidth, RingSide side,
                                                             const KyGeometry::Bounds& bounds)
{
    const int outward = side == RingSide::Through ? 1 : -1;
    const double nearest = radius - halfWidth;
    const double farthest = radius + halfWidth;
    std::vector<std::vector<KyGeometry::IndexRun>> runs(KyGeometry::CircleRaster::kMembers);
    for (int member = 0; member < KyGeometry::CircleRaster::kMembers; ++member) {
        // The part of the scan on the scan direction's side of the centre,
        // and the part behind the centre when the ring is wider than its radius.
        if (farthest > 0.0)
            runs[member].push_back(
                raster.MemberStepsReaching(member, std::max(nearest, 0.0), farthest, outward, bounds));
        if (nearest < 0.0)
            runs[member].push_back(
                raster.MemberStepsReaching(member, std::max(-farthest, 0.0), -nearest, -outward, bounds));
    }
    return runs;
}

} // namespace

std::vector<Scan> RingScans(const CKyPoint3D& centre, double radius, double halfWidth, RingSide side,
                            const CKyImage& image)
{
    std::vector<Scan> scans;
    const KyGeometry::CircleRaster raster(centre, radius);
    if (raster.Count() == 0)
        return scans;
    const KyGeometry::Bounds reach = Reach(image);
    for (int64_t index = 0; index < KyGeometry::CircleRaster::kAxisPoints; index += 3) {
        const Scan scan = RingScan(centre, raster.At(index), radius, halfWidth, side);
        // A scan whose bounding box misses the picture reads none of it.
        if (std::max(scan.start.x, scan.end.x) >= reach.left && std::min(scan.start.x, scan.end.x) <= reach.right &&
            std::max(scan.start.y, scan.end.y) >= reach.top && std::min(scan.start.y, scan.end.y) <= reach.bottom)
            scans.push_back(scan);
    }

    const std::vector<std::vector<KyGeometry::IndexRun>> runs =
        StepsReaching(raster, radius, halfWidth, side, reach);
    // The steps of every run, merged, so the points come in the list's order.
    std::vector<KyGeometry::IndexRun> merged;
    for (const auto& memberRuns : runs)
        for (const KyGeometry::IndexRun& run : memberRuns)
            if (run.first < run.second)
                merged.push_back(run);
    std::sort(merged.begin(), merged.end());
    std::vector<KyGeometry::IndexRun> steps;
    for (const KyGeometry::IndexRun& run : merged) {
        if (!steps.empty() && run.first <= steps.back().second)
            steps.back().second = std::max(steps.back().second, run.second);
        else
            steps.push_back(run);
    }
    const auto reaches = [&runs](int member, int64_t step) {
        return std::any_of(runs[member].begin(), runs[member].end(), [step](const KyGeometry::IndexRun& run) {
            return step >= run.first && step < run.second;
        });
    };
    for (const KyGeometry::IndexRun& run : steps)
        raster.WalkSteps(run, [&](int64_t step, int64_t x, int64_t y) {
            for (int member = 0; member < KyGeometry::CircleRaster::kMembers; ++member) {
                const int64_t index = KyGeometry::CircleRaster::kAxisPoints +
                                      KyGeometry::CircleRaster::kMembers * step + member;
                if (index % 3 != 0 || !reaches(member, step))
                    continue;
                const auto [dx, dy] = KyGeometry::CircleRaster::MemberOffset(member, x, y);
                const CKyPoint3D p(centre.x + static_cast<double>(dx), centre.y + static_cast<double>(dy),
                                   0.0);
                scans.push_back(RingScan(centre, p, radius, halfWidth, side));
            }
        });
    return scans;
}

// --- outliers ------------------------------------------------------------------

bool LineDistances(const CKyPoint3DArray& points, std::vector<double>& distances)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D first;
    CKyPoint3D second;
    if (geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0) == 0 ||
        first == second)
        return false;
    CKyPoint3DArray line;
    line.Add(first);
    line.Add(second);
    distances.clear();
    for (const CKyPoint3D& point : points)
        distances.push_back(geometry.GetLineToPointPerpendicularDistance(line, point));
    return true;
}

bool CircleDistances(const CKyPoint3DArray& points, std::vector<double>& distances)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D centre;
    double radius = 0.0;
    if (geometry.GetFitCircle(points, centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES) == 0)
        return false;
    distances.clear();
    for (const CKyPoint3D& point : points)
        distances.push_back(std::fabs(radius - std::hypot(point.x - centre.x, point.y - centre.y)));
    return true;
}

void RejectOutliers(CKyPoint3DArray& detected, const std::vector<double>& distances, int k,
                    CKyPoint3DArray& outliers)
{
    const int n = std::min(detected.GetCount(), static_cast<int>(distances.size()));
    if (n == 0)
        return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += distances[static_cast<std::size_t>(i)];
    const double mean = sum / n;
    double spread = 0.0;
    for (int i = 0; i < n; ++i)
        spread +=
            (distances[static_cast<std::size_t>(i)] - mean) * (distances[static_cast<std::size_t>(i)] - mean);
    if (n > 1)
        spread /= n - 1;
    const double threshold = std::sqrt(spread) * k;
    // A point is an outlier by its distance's deviation from the mean: the
    // distance itself would reject good points of a clean edge, and all of
    // them when every distance is the same.
    for (int i = n - 1; i >= 0; --i) {
        const double deviation = std::fabs(distances[static_cast<std::size_t>(i)] - mean);
        if (deviation > threshold && deviation > kTolerance) {
            outliers.Add(detected[i]);
            detected.RemoveAt(i);
        }
    }
}

// --- drawing ---------------------------------------------------------------------

void DrawCrosses(QPainter& painter, const ScreenMapping& screen, const CKyPoint3DArray& points,
                 const D3DCOLORVALUE& colour, double half)
{
    if (points.GetCount() == 0)
        return;
    QPainterPath crosses;
    for (const CKyPoint3D& point : points) {
        const QPointF at = screen.ToScreen(point);
        crosses.moveTo(at.x() - half, at.y());
        crosses.lineTo(at.x() + half, at.y());
        crosses.moveTo(at.x(), at.y() - half);
        crosses.lineTo(at.x(), at.y() + half);
    }
    ShapePainting::Stroke(painter, crosses, colour, 1.0);
}

} // namespace EdgeToolMechanics
