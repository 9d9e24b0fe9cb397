/*
 * Measures the distance between two edges that cross a guide band drawn with two clicks. Each
 * right click starts one search: the first looks from the first guide point and fills m_line1, the
 * next looks from the other end and fills m_line2, after which MeasureDistance combines both into
 * m_segment. The flags m_hasLine1 and m_hasLine2 carry this progress between calls. Within a
 * search, a rough pass in image coordinates places a line, and a fine pass around it yields the
 * tool coordinates that are stored.
 */
#include "Engine/Input/EngineInputExtendObjectLineDistance.h"

#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineClusteringKMean.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr int kGuidePoints = 2;
constexpr double kDegrees = 180.0 / M_PI;
// Scan distances closer than this count as equal, which absorbs the rounding in their computation.
constexpr double kTolerance = 1e-8;
// The average distance of two lines.
constexpr int kDistanceType = 10003;
constexpr uint32_t kAverageDistance = 2;
constexpr uint32_t kLineAndLine = 2;

CKyPoint3D Offset(const CKyPoint3D& p, const CKyPoint3D& direction, double by)
{
    return CKyPoint3D(p.x + by * direction.x, p.y + by * direction.y, p.z);
}

CKyPoint3DArray LineOf(const CKyPoint3D& a, const CKyPoint3D& b)
{
    CKyPoint3DArray line;
    line.Add(a);
    line.Add(b);
    return line;
}

// Where the line fitted through the points crosses the two borders of the
// band about s..e (offsets +half and -half along the normal); (0, 0, 0) for a
// crossing that cannot be formed.
std::pair<CKyPoint3D, CKyPoint3D> BorderCrossings(const CKyPoint3DArray& points, const CKyPoint3D& s,
                                                  const CKyPoint3D& e, const CKyPoint3D& normal, double half)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D plus;
    CKyPoint3D minus;
    geometry.GetIntersectionPoint(points, LineOf(Offset(s, normal, half), Offset(e, normal, half)), plus, 0);
    geometry.GetIntersectionPoint(points, LineOf(Offset(s, normal, -half), Offset(e, normal, -half)), minus, 0);
    return {plus, minus};
}

} // namespace

CEngineInputExtendObjectLineDistance::CEngineInputExtendObjectLineDistance()
{
    m_type = kType;
}

CEngineInputExtendObjectLineDistance::~CEngineInputExtendObjectLineDistance() = default;

CEngineDrawObjectBase* CEngineInputExtendObjectLineDistance::AllocateObject(int)
{
    return new CEngineInputExtendObjectLineDistance();
}

void CEngineInputExtendObjectLineDistance::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    TrackCursor(point);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectLineDistance::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    ShowArrowCursor();
    // A new guide forgets the lines; the edge points and the distance stay drawn.
    if (GetPointCount() >= kGuidePoints)
        ClearLines();
    // Has to come after the count test, since placing the click changes the count: the third click
    // must still find two points held.
    PlaceClick(point, kGuidePoints);
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputExtendObjectLineDistance::OnRButtonDown(uint32_t, CKyPoint3D&, double)
{
    StartSearch(kGuidePoints, [this] { FindEdge(); });
}

// Starts at the centre line, goes outward on the positive side, then returns from the far negative
// side. Weight 5 gives 0, 1, 2, -2, -1; weight 4 gives 0, 1, -2, -1. A weight of zero or less
// gives no offsets.
std::vector<double> CEngineInputExtendObjectLineDistance::RoughOffsets(int weight)
{
    std::vector<double> offsets;
    for (int i = 0; i < weight; ++i)
        offsets.push_back(i < weight / 2.0 ? i : -(weight - i));
    return offsets;
}

int CEngineInputExtendObjectLineDistance::CanFindEdge() const
{
    return GetPointCount() >= kGuidePoints ? 1 : 0;
}

// Flags and points go together, because FindEdge decides by the flags alone which line it is
// looking for. The measured segment is left alone.
void CEngineInputExtendObjectLineDistance::ClearLines()
{
    m_hasLine1 = 0;
    m_hasLine2 = 0;
    m_line1.RemoveAll();
    m_line2.RemoveAll();
}

void CEngineInputExtendObjectLineDistance::ResetTool()
{
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    RemoveAllPoint();
    ClearLines();
    m_segment.RemoveAll();
}

void CEngineInputExtendObjectLineDistance::FindEdge()
{
    // A direct call without a full guide throws; the right click passes the same minimum to
    // StartSearch.
    if (GetPointCount() < kGuidePoints)
        throw std::invalid_argument("the line distance needs a guide of two points");
    // Nothing to search: nothing changes.
    if (m_image == nullptr)
        return;
    // The previous pair is complete, so this search begins a new one with the first line.
    // m_segment is kept, and the old distance stays drawn until the next measurement.
    if (m_hasLine1 != 0 && m_hasLine2 != 0) {
        ClearLines();
        m_detected.RemoveAll();
        m_outliers.RemoveAll();
        CallInputDataUpdate(kCodeMoved);
    }
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const EdgeToolMechanics::ImageMapping mapping = MappingFor(*m_image);
    CKyPoint3D startTool = m_points[0];
    CKyPoint3D endTool = m_points[1];
    CKyPoint3D start = mapping.ToImage(startTool);
    CKyPoint3D end = mapping.ToImage(endTool);
    // The second line is sought from the second guide point.
    if (m_hasLine1 != 0) {
        std::swap(start, end);
        // Both pairs must swap together: the image pair steers the scans, the tool pair later
        // places the ends of the stored line.
        std::swap(startTool, endTool);
    }
    const CEngineArithmeticGeometry geometry;
    const double theta = geometry.GetLineAngle(start, end) * kDegrees;
    // The guide's direction turned by 90 degrees, converted back to radians for the functions. A
    // guide along +x has theta 0 and the normal (0, 1).
    const CKyPoint3D normal(std::cos((theta + 90.0) / kDegrees), std::sin((theta + 90.0) / kDegrees), 0.0);
    m_detected.RemoveAll();
    m_outliers.RemoveAll();

    // Rough pass: one scan per pixel across the band, from start to end,
    // each keeping the first edge it meets.
    const int weight = properties.GetLineDistanceWeight();
    const EdgeToolMechanics::EdgeSettings settings{properties.GetLineDistanceMinimumGap(),
                                                   properties.GetLineDistanceEdgePosition()};
    const EdgeToolMechanics::ScanSearch search(m_image);
    std::vector<double> distances;
    bool uneven = false;
    for (const double offset : RoughOffsets(weight)) {
        const CKyPoint3D from = Offset(start, normal, offset);
        CKyPoint3D found;
        // A scan without an edge adds neither a point nor a distance, so index i means the same
        // scan in both lists; the removal below relies on it.
        if (!search(from, Offset(end, normal, offset), EdgeToolMechanics::EdgeChoice::First, settings, found))
            continue;
        const double d = std::hypot(found.x - from.x, found.y - from.y);
        // Compares with the previous successful scan: 40, 40, 55 is uneven at the third, and a
        // slightly slanted edge counts as uneven too.
        if (!distances.empty() && std::fabs(d - distances.back()) > kTolerance)
            uneven = true;
        m_detected.Add(found);
        distances.push_back(d);
    }
    // Scans that met a farther edge than the rest: only the edge met first stays.
    if (uneven) {
        // The clustering gets a copy, because distances must stay in scan order to match
        // m_detected.
        std::vector<double> sorted = distances;
        CEngineClusteringKMean clustering;
        clustering.DoClustering(2, sorted);
        const std::vector<double>& splits = clustering.GetClusterDeviceValueArray();
        // Without a split value near and far edges cannot be told apart; the search ends with
        // empty lists, and a first line already held is kept.
        if (splits.empty()) {
            m_detected.RemoveAll();
            m_outliers.RemoveAll();
            return;
        }
        // Runs backwards so that a removal does not shift the entries still to be tested. With
        // distances 40, 40, 55 and a split of 47, the last point goes and two stay.
        for (int i = m_detected.GetCount() - 1; i >= 0; --i)
            if (distances[static_cast<std::size_t>(i)] >= splits.front())
                m_detected.RemoveAt(i);
    }

    // The rough line between the band's borders, then the fine pass across
    // it from the side of the search end.
    const double half = weight / 2.0;
    const auto [a, b] = BorderCrossings(m_detected, start, end, normal, half);
    // The rough points are image coordinates and have served their purpose in a and b; the fine
    // pass fills the list anew in tool coordinates.
    m_detected.RemoveAll();
    m_outliers.RemoveAll();
    const double fineHalf = properties.GetLineDistanceFittingWeight() / 2;
    SearchScans(EdgeToolMechanics::BandScans(a, b, fineHalf, *m_image, 1), mapping, settings,
                EdgeToolMechanics::EdgeChoice::First);

    std::vector<double> spread;
    // The flags stay as they were, so the next right click looks for the same line again.
    if (!EdgeToolMechanics::LineDistances(m_detected, spread)) {
        m_detected.RemoveAll();
        CallInputDataUpdate(kCodeNoLine);
        return;
    }
    EdgeToolMechanics::RejectOutliers(m_detected, spread, properties.GetLineDistanceStdDev(), m_outliers);
    // Too few points for a line: none is stored, and what is left stays in the lists for Draw.
    if (m_detected.GetCount() < 2)
        return;
    // Guide ends and points are both tool coordinates here, unlike in the rough step, so the
    // stored line is in tool coordinates as well.
    const auto [plus, minus] = BorderCrossings(m_detected, startTool, endTool, normal, half);
    if (m_hasLine1 == 0) {
        m_line1 = LineOf(plus, minus);
        m_hasLine1 = 1;
    } else if (m_hasLine2 == 0) {
        m_line2 = LineOf(plus, minus);
        m_hasLine2 = 1;
    }
    // Holds only when this call has just stored the second line, since a complete pair was cleared
    // at the start.
    if (m_hasLine1 != 0 && m_hasLine2 != 0)
        MeasureDistance();
}

void CEngineInputExtendObjectLineDistance::MeasureDistance()
{
    // Emptied first, so that a failed calculation leaves no old distance behind. The callback
    // below is sent in either case, and the host has to check for an empty segment.
    m_segment.RemoveAll();
    {
        CEngineMeasureObjectLine first;
        CEngineMeasureObjectLine second;
        for (int i = 0; i < m_line1.GetCount(); ++i)
            first.AddPoint(m_line1[i]);
        for (int i = 0; i < m_line2.GetCount(); ++i)
            second.AddPoint(m_line2[i]);
        first.Completion();
        second.Completion();
        CEngineMeasureCombineObjectDistance distance;
        CEngineMeasureCombineOption option;
        option.SetType(kDistanceType);
        option.SetOption(kAverageDistance);
        option.SetObjectsTypeCombine(kLineAndLine);
        std::vector<CEngineCastingMeasureObject*> sources{&first, &second};
        // The points are copied while the local distance object still exists; it and both line
        // objects are gone before the host is called.
        if (distance.CalcCombineObject(sources, option) == 1)
            m_segment = *distance.GetPoints();
    }
    CallInputDataUpdate(kCodeDistance);
    // The reset follows the distance callback, so the host can still read both lines and the guide
    // there. The segment survives and goes on being drawn.
    if (EdgeToolMechanics::Properties().GetLineDistanceEndGuideReset() != 0) {
        ClearLines();
        RemoveAllPoint();
        m_detected.RemoveAll();
        m_outliers.RemoveAll();
        CallInputDataUpdate(kCodeMoved);
    }
}

void CEngineInputExtendObjectLineDistance::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                                int)
{
    const EdgeToolMechanics::ScreenMapping screen = ScreenFor(zoom, origin, angle);
    const CEngineInputProperties& properties = EdgeToolMechanics::Properties();
    const D3DCOLORVALUE colour = properties.GetLineDistanceLineColor();
    // Drawn before the guide is tested, because the distance outlives the guide after a reset.
    if (m_segment.GetCount() >= 2) {
        const QPointF first = screen.ToScreen(m_segment[0]);
        const QPointF second = screen.ToScreen(m_segment[1]);
        ShapePainting::Stroke(painter, ShapePainting::Segment(first, second), colour, 1.0);
        ShapePainting::Fill(painter, ShapePainting::LineArrowheads(first, second, true, true), colour);
    }
    if (GetPointCount() == 0)
        return;
    const std::vector<QPointF> ends = screen.WithCursor(m_points, m_movingPoint, kGuidePoints);
    const QPointF p1 = ends[0];
    const QPointF p2 = ends[1];
    const double beta = std::atan2(p1.y() - p2.y(), p1.x() - p2.x());
    const double r = properties.GetLineDistanceWeight() * zoom * 0.5;
    // Half the band's width, at right angles to the guide on the screen. For p1 (0, 0), p2 (100,
    // 0), weight 20 and zoom 1 it is (0, -10), and the corners run (0, -10), (0, 10), (100, 10),
    // (100, -10), an outline that does not cross itself.
    const QPointF m(std::cos(beta + M_PI / 2) * r, std::sin(beta + M_PI / 2) * r);
    ShapePainting::Stroke(painter, ShapePainting::Chain({p1 + m, p1 - m, p2 - m, p2 + m}, true), colour, 1.0);
    const QPointF direction = p2 - p1;
    // The head sits at the second guide point, the way the first line is sought; it does not turn
    // round for the second.
    ShapePainting::Fill(painter,
                        ShapePainting::Arrowhead(p2, std::atan2(direction.y(), direction.x()) * kDegrees), colour);
    DrawFound(painter, screen, properties.GetLineDistanceDetectedPointColor(), properties.GetLineDistanceOutlierColor());
}
