/*
 * Holds the common part of the tolerances: an anchor point, one listed result and a label. A
 * derived calculation obtains its input through BeginLinePair or FirstSourcePoints and ends in
 * Finish, which adds the anchor, stores the value and calls Completion to place the label.
 * Drawing, view test, bounds and hit test then all work from that anchor, which is m_points[0], so
 * each of them has to cope with an object that has no point yet or, as Draw does, run only once it
 * is complete.
 */
#include "Engine/Construct/EngineMeasureCombineObjectTolerance.h"

#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/MeasureShape.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr int kAreaCorners = 4;

} // namespace

CEngineMeasureCombineObjectTolerance::CEngineMeasureCombineObjectTolerance(int type, int resultType)
    : m_resultType(resultType)
{
    MeasureShape::Construct(*this, *this, type, 0);
}

CEngineMeasureCombineObjectTolerance::~CEngineMeasureCombineObjectTolerance() = default;

void CEngineMeasureCombineObjectTolerance::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                                int renderType)
{
    MeasureCombine::DrawFigure(*this, *this, painter, zoom, origin, angle, renderType,
                               [this](const ShapeDrawing& drawing) -> std::optional<MeasureCombine::Figure> {
                                   // Only the anchor is mapped to the target; the square and the
                                   // symbol are added around it afterwards in target pixels, which
                                   // keeps their size the same at any zoom.
                                   const QPointF centre = drawing.Map(m_points[0]);
                                   MeasureCombine::Figure figure;
                                   figure.stroked.addRect(centre.x() - kMarkerHalf, centre.y() - kMarkerHalf,
                                                          2.0 * kMarkerHalf, 2.0 * kMarkerHalf);
                                   figure.stroked.addPath(Symbol(centre));
                                   return figure;
                               });
}

int CEngineMeasureCombineObjectTolerance::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin,
                                                          double angle)
{
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    for (const CKyPoint3D& point : m_points)
        if (ShapeGeometry::InView(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn), targetSize))
            return 1;
    return 0;
}

int CEngineMeasureCombineObjectTolerance::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineMeasureCombineObjectTolerance::GetBoundRect()
{
    if (GetPointCount() == 0)
        return CKyRect();
    const CKyPoint3D& anchor = m_points[0];
    // The anchor enters as a rectangle of no size. The marker is left out, because its extent is
    // fixed in target pixels and not in the image pixels used here.
    return MeasureShape::Bound(CKyRect(anchor.x, anchor.y, anchor.x, anchor.y), *this);
}

int CEngineMeasureCombineObjectTolerance::HitTest(CKyPoint3DArray& region, int /*pointMode*/)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    // Tested after the status, so an incomplete object reports no hit even for a region with too
    // few corners.
    if (region.GetCount() < kAreaCorners)
        throw std::invalid_argument("a tolerance is hit-tested against four corners");
    if (GetPointCount() == 0)
        return kHitNone;
    const CEngineArithmeticGeometry geometry;
    // The direction of the first side, from corner 0 to corner 1; the corners
    // move out along it (u) and across it (v), as if the side lay along +x.
    const double beta = geometry.GetLineAngle(region[0], region[1]) + std::numbers::pi;
    const double ux = std::cos(beta);
    const double uy = std::sin(beta);
    const double vx = -uy;
    const double vy = ux;
    // Signs for moving each corner along u and across v. They assume corners in sequence round the
    // area, with 2 and 3 on the side v points to.
    static constexpr double kOut[kAreaCorners][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
    CKyPoint3DArray widened = region;
    for (int i = 0; i < kAreaCorners; ++i) {
        const double along = kOut[i][0] * kHitMargin;
        const double across = kOut[i][1] * kHitMargin;
        // For corners (0, 0), (10, 0), (10, 10), (0, 10), u is (1, 0) and v is (0, 1), and a
        // margin of 5 gives (-5, -5), (15, -5), (15, 15), (-5, 15). Using the area's own axes
        // widens a turned area evenly too.
        widened[i] = CKyPoint3D(region[i].x + along * ux + across * vx, region[i].y + along * uy + across * vy, 0.0);
    }
    return geometry.PtInPolygon(widened, m_points[0]) ? kHitWhole : kHitNone;
}

void CEngineMeasureCombineObjectTolerance::OffsetPoint(CKyPoint3D& delta, int index)
{
    MeasureCombine::OffsetDimension(*this, *this, delta, index);
}

int CEngineMeasureCombineObjectTolerance::Completion()
{
    CKyPoint3D anchor;
    if (!GetPoint(0, anchor))
        throw std::invalid_argument("a tolerance without its point");
    // A vertex move in progress keeps its status; setting it to complete here would end the move
    // at its first step.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    CEngineMeasureResultDisplayBase& label = *GetResultDisplayPtr();
    // Image y grows downwards, so subtracting goes up: an anchor at (100, 100) puts the label's
    // start at (108, 92).
    CKyPoint3D corner(anchor.x + kMarkerHalf, anchor.y - kMarkerHalf, 0.0);
    CKyPoint3D text(anchor.x + MeasureShape::kLabelOffsetX, anchor.y + MeasureShape::kLabelOffsetY, anchor.z);
    // Completion can run again on the same object, and without this the label would gather two
    // more points each time.
    label.RemoveAllPoint();
    label.AddPoint(corner);
    label.AddPoint(text);
    label.Completion();
    UpdateResultDisplay();
    return 1;
}

int CEngineMeasureCombineObjectTolerance::GetCompletionPoints()
{
    return 0;
}

void* CEngineMeasureCombineObjectTolerance::DXFExport()
{
    return nullptr;
}

int CEngineMeasureCombineObjectTolerance::Finish(const CKyPoint3D& anchor, double value)
{
    // Both numbers are checked before anything is stored, so a failed calculation leaves neither a
    // point nor a result behind.
    if (!MeasureCombine::IsFinite(anchor) || !std::isfinite(value))
        return 0;
    CKyPoint3D point = anchor;
    AddPoint(point);
    // The value is stored before Completion, which refreshes the result display, and the point is
    // added before it, because Completion throws without one.
    MeasureCombine::StoreListed(*this, *this, m_resultType, value);
    Completion();
    return 1;
}

QPainterPath CEngineMeasureCombineObjectTolerance::SymbolLines(const QPointF& centre,
                                                               std::initializer_list<QLineF> lines)
{
    QPainterPath path;
    for (const QLineF& line : lines) {
        // Each line starts with its own moveTo, so separate strokes are not joined to one another.
        path.moveTo(centre + line.p1());
        path.lineTo(centre + line.p2());
    }
    return path;
}

int CEngineMeasureCombineObjectTolerance::OfferTwoLines(std::vector<CEngineCastingMeasureObject*>& sources,
                                                        std::vector<CEngineMeasureCombineOption>& options) const
{
    if (sources.size() != 2 || sources[0] == nullptr || sources[1] == nullptr ||
        MeasureCombine::ShapeOf(*sources[0]) != MeasureCombine::kLine ||
        MeasureCombine::ShapeOf(*sources[1]) != MeasureCombine::kLine)
        return 0;
    return MeasureCombine::Offer(*this, options, 0);
}

std::optional<CEngineMeasureCombineObjectTolerance::LinePair>
CEngineMeasureCombineObjectTolerance::BeginLinePair(std::vector<CEngineCastingMeasureObject*>& sources,
                                                    const CEngineMeasureCombineOption& option)
{
    // An option for another kind ends the call here, before the sources are looked at, so it never
    // causes the exception below.
    if (!MeasureCombine::Begin(*this, *this, *this, option))
        return std::nullopt;
    if (sources.size() < 2 || sources[0] == nullptr || sources[1] == nullptr)
        throw std::invalid_argument("an orientation tolerance of fewer than two lines");
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D a1;
    CKyPoint3D a2;
    CKyPoint3D b1;
    CKyPoint3D b2;
    if (!geometry.GetFitLine(*sources[0]->GetPoints(), a1, a2, CEngineArithmeticGeometry::FL_L2, 0.0) ||
        !geometry.GetFitLine(*sources[1]->GetPoints(), b1, b2, CEngineArithmeticGeometry::FL_L2, 0.0))
        return std::nullopt;
    LinePair pair;
    // The strict comparison keeps the first source as reference on a tie. Fitted lengths of 40 and
    // 25 make the second source the reference and the first the measured line.
    const bool secondIsReference = geometry.GetDistance(b1, b2, 0) < geometry.GetDistance(a1, a2, 0);
    pair.referenceFirst = secondIsReference ? b1 : a1;
    pair.referenceSecond = secondIsReference ? b2 : a2;
    pair.measuredFirst = secondIsReference ? a1 : b1;
    pair.measuredSecond = secondIsReference ? a2 : b2;
    // Taken over all four ends, so the mean is the same whichever line becomes the reference.
    pair.mean = CKyPoint3D((a1.x + a2.x + b1.x + b2.x) / 4.0, (a1.y + a2.y + b1.y + b2.y) / 4.0,
                           (a1.z + a2.z + b1.z + b2.z) / 4.0);
    // A reference without length has no direction to measure against. Testing it alone covers both
    // lines, since it is the shorter one.
    if (geometry.GetDistance(pair.referenceFirst, pair.referenceSecond, 0) == 0.0)
        return std::nullopt;
    return pair;
}

const CKyPoint3DArray&
CEngineMeasureCombineObjectTolerance::FirstSourcePoints(std::vector<CEngineCastingMeasureObject*>& sources)
{
    if (sources.empty() || sources[0] == nullptr)
        throw std::invalid_argument("a tolerance without its source");
    // The caller receives a reference to the source's own array, so the source must stay alive and
    // unchanged while it is in use.
    const CKyPoint3DArray& points = *sources[0]->GetPoints();
    if (points.GetCount() == 0)
        throw std::invalid_argument("a tolerance source without points");
    return points;
}
