/*
 * Finds the edge points of an arc given by three clicks. FindEdge passes through StartSearch to
 * FindEdgeThread, which fits a circle to the clicks, scans the ring about it, keeps the scans
 * within the clicked sector and separates the outliers. SectorOf serves both this search and Draw,
 * so the band on screen covers the same part of the circle as the search.
 */
#include "Engine/Input/EngineInputExtendObjectArc.h"

#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kArcPoints = 3;
constexpr float kBandAlpha = 0.3f;
constexpr double kPi = 3.141592653589793;
// Gaps that differ by no more than this are equal: clicks spaced evenly by
// eye still leave the first gap, the wrap-around one, the widest.
constexpr double kGapTolerance = 1e-8;

QPointF OnCircle(const CKyPoint3D& centre, double radius, double degrees)
{
    const double radians = degrees * kPi / 180.0;
    return QPointF(centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians));
}

} // namespace

// The sector is what remains of the circle outside the gap from low up to high. Clicks at 10, 50
// and 350 give low 50 and high 350, so angles up to 50 or from 350 belong to it. Clicks at 10, 50
// and 90 give low 90 and high 10: the gap passes through 0 and the sector is 10 to 90.
bool CEngineInputExtendObjectArc::Sector::Contains(double angle) const
{
    if (low <= high)
        return angle <= low || angle >= high;
    return high <= angle && angle <= low;
}

CEngineInputExtendObjectArc::CEngineInputExtendObjectArc()
{
    m_type = kType;
}

CEngineInputExtendObjectArc::~CEngineInputExtendObjectArc() = default;

CEngineDrawObjectBase* CEngineInputExtendObjectArc::AllocateObject(int)
{
    return new CEngineInputExtendObjectArc();
}

void CEngineInputExtendObjectArc::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    TrackCursor(point);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectArc::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    PlaceClick(point, kArcPoints);
    CallInputDataUpdate(kCodeClicked);
}

int CEngineInputExtendObjectArc::CanFindEdge() const
{
    return GetPointCount() >= kArcPoints ? 1 : 0;
}

void CEngineInputExtendObjectArc::FindEdge()
{
    // The search runs directly inside this call, so the lists are complete when it returns.
    StartSearch(kArcPoints, [this] { FindEdgeThread(); });
}

int CEngineInputExtendObjectArc::PtAngleSorter(const void* first, const void* second)
{
    const double a = *static_cast<const double*>(first);
    const double b = *static_cast<const double*>(second);
    if (a == b)
        return 0;
    // The sign is returned, not the difference, since a difference of 0.4 converted to int would
    // count as equal.
    return a > b ? 1 : -1;
}

// Needs at least one point, as the last angle is read without a test; both callers pass three or
// more.
CEngineInputExtendObjectArc::Sector CEngineInputExtendObjectArc::SectorOf(const CKyPoint3D& centre,
                                                                          const CKyPoint3DArray& points)
{
    std::vector<double> angles;
    for (const CKyPoint3D& point : points)
        angles.push_back(EdgeToolMechanics::ArcAngle(centre, point));
    std::qsort(angles.data(), angles.size(), sizeof(double), &PtAngleSorter);
    const std::size_t n = angles.size();
    Sector sector;
    std::size_t widest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Gap k lies between the sorted angles k - 1 and k, and gap 0 is the one from the last
        // angle round to the first. For 10, 50 and 90 the gaps are 280, 40 and 40.
        const double gap = k == 0 ? 360.0 - angles[n - 1] + angles[0] : angles[k] - angles[k - 1];
        if (k == 0 || gap > sector.gap + kGapTolerance) {
            sector.gap = gap;
            widest = k;
        }
    }
    sector.low = angles[widest == 0 ? n - 1 : widest - 1];
    sector.high = angles[widest];
    return sector;
}

void CEngineInputExtendObjectArc::FindEdgeThread()
{
    if (m_image == nullptr || GetPointCount() < kArcPoints)
        return;
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    CKyPoint3DArray mapped;
    // The clicks are mapped before the fit, so the circle, the sector and the scans all share
    // image coordinates. SearchScans maps the found points back.
    for (const CKyPoint3D& point : m_points)
        mapped.Add(mapping.ToImage(point));
    CKyPoint3D centre;
    double radius = 0.0;
    // Without a circle the search ends here, with both lists still empty from StartSearch.
    if (CEngineArithmeticGeometry().GetFitCircle(mapped, centre, radius,
                                                 CEngineArithmeticGeometry::FC_LEASTSQUARES) == 0)
        return;
    const Sector sector = SectorOf(centre, mapped);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const double halfWidth = properties.GetArcWeight() / 2;
    std::vector<EdgeToolMechanics::Scan> scans = EdgeToolMechanics::RingScans(
        centre, radius, halfWidth, EdgeToolMechanics::RingSide::Through, *m_image);
    // The scans are built for the ring as a whole, so those in the gap must go before the search,
    // or edges the user did not enclose would enter the fit.
    std::erase_if(scans, [&](const EdgeToolMechanics::Scan& scan) {
        return !sector.Contains(EdgeToolMechanics::ArcAngle(centre, scan.raster));
    });
    SearchScans(scans, mapping, {properties.GetArcMinimumGap(), properties.GetArcEdgePosition()});
    SeparateOutliers(&EdgeToolMechanics::CircleDistances, properties.GetArcOutlierStdDev());
}

void CEngineInputExtendObjectArc::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int)
{
    if (GetPointCount() == 0)
        return;
    const EdgeToolMechanics::ScreenMapping screen = ScreenFor(zoom, origin, angle);
    CKyPoint3DArray ends;
    for (const QPointF& end : screen.WithCursor(m_points, m_movingPoint, kArcPoints))
        ends.Add(CKyPoint3D(end.x(), end.y(), 0.0));
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    D3DCOLORVALUE band = properties.GetArcLineColor();
    band.a = kBandAlpha;
    // The weight is scaled by the zoom, so the band keeps covering the same strip of the picture.
    const double width = properties.GetArcWeight() * zoom;
    // Until there are three distinct ends to bend an arc through, as when the third still lies on
    // one of the others, a straight band stands in.
    if (ends.GetCount() < kArcPoints || ends[2] == ends[0] || ends[2] == ends[1]) {
        const QPointF first(ends[0].x, ends[0].y);
        const QPointF second(ends[1].x, ends[1].y);
        ShapePainting::Stroke(painter, ShapePainting::Segment(first, second), band, width);
    } else {
        QPainterPath path;
        CKyPoint3D centre;
        double radius = 0.0;
        if (CEngineArithmeticGeometry().GetFitCircle(ends, centre, radius,
                                                     CEngineArithmeticGeometry::FC_LEASTSQUARES) != 0) {
            // Clockwise on the target from the gap's low end to its high end:
            // everything but the gap. Qt counts angles the other way round.
            const Sector sector = SectorOf(centre, ends);
            const double from = 360.0 - sector.low;
            // The path starts where arcTo begins, so no joining line is added. With low 90 and a
            // gap of 280 it starts at 270 and sweeps -80 degrees. If the fit fails the path stays
            // empty.
            path.moveTo(OnCircle(centre, radius, from));
            path.arcTo(QRectF(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius), -from,
                       -(360.0 - sector.gap));
        }
        ShapePainting::Stroke(painter, path, band, width);
    }
    DrawFound(painter, screen, properties.GetArcDetectedPointColor(), properties.GetArcOutlierColor());
}
