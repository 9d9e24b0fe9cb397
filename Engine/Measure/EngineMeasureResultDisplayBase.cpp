/*
 * Draws and hit-tests a measurement's result label. Draw maps the vertices to target pixels,
 * paints leader, arrowhead, box and text, and records the box in image pixels. GetBoundRect and
 * HitTest read that recorded box, so they describe the label as last drawn and know no box before
 * the first drawing. The text must be set before Draw has any effect.
 */
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/ResultTextLayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The render type that takes the leader, box and text colours from the application's diagram
// settings instead of the label's own.
constexpr int kDiagram = 1;

const CEngineDisplayProperties& ApplicationDisplayProperties()
{
    return *EngineApplicationManager()->GetEngineDisplayPropertiesPtr();
}

// Where the box sits against the label point, in target pixels: its offset
// from the label point and its size.
struct BoxPlacement
{
    double dx = 0.0;
    double dy = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Beside the label point on the side away from the anchor when the label
// point is at least half the text width to the right or left; else centred
// above or below it. A label point level with its anchor and near it takes
// the right-hand place, so the box is never left over from an earlier drawing.
BoxPlacement PlaceBox(const QPointF& anchor, const QPointF& label, double textWidth, double textHeight)
{
    // Example with text 80 by 20: the box is 90 by 30. For an anchor at (100, 100) and a label
    // point at (200, 60), 200 is at least 140, so the box goes right, spanning x 200 to 290 and y
    // 45 to 75, its left edge centred on the label point.
    const double margin = CEngineMeasureResultDisplayBase::kTextMargin;
    BoxPlacement box;
    box.width = textWidth + 2 * margin;
    box.height = textHeight + 2 * margin;
    const bool right = label.x() >= anchor.x() + textWidth / 2;
    const bool left = label.x() <= anchor.x() - textWidth / 2;
    // Both flags hold only for text of zero width with the points on one vertical; the right-hand
    // place then wins.
    if (!right && left) {
        box.dx = -box.width;
        box.dy = -textHeight / 2 - margin;
    } else if (!right && label.y() < anchor.y()) {
        // The box's bottom edge rests on the label point, so the leader coming up from the anchor
        // stops at the box instead of running under the text.
        box.dx = -box.width / 2;
        box.dy = -box.height;
    } else if (!right && label.y() > anchor.y()) {
        box.dx = -box.width / 2;
        box.dy = 0.0;
    } else {
        box.dx = 0.0;
        box.dy = -textHeight / 2 - margin;
    }
    return box;
}

// The direction from one target point to another, in degrees.
double Direction(const QPointF& from, const QPointF& to)
{
    // The line angle comes back in radians and is turned into degrees, the unit the arrowhead is
    // given.
    const CEngineArithmeticGeometry geometry;
    return geometry.GetLineAngle(CKyPoint3D(to.x(), to.y(), 0.0), CKyPoint3D(from.x(), from.y(), 0.0)) *
           180.0 / std::numbers::pi;
}

} // namespace

CEngineMeasureResultDisplayBase::CEngineMeasureResultDisplayBase()
{
    m_type = kType;
}

CEngineMeasureResultDisplayBase::~CEngineMeasureResultDisplayBase() = default;

const CEngineDrawObjectBase& CEngineMeasureResultDisplayBase::MappingHolder() const
{
    if (GetParentManager() == nullptr && m_parent != nullptr)
        return *m_parent;
    return *this;
}

void CEngineMeasureResultDisplayBase::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                           int renderType)
{
    QSizeF target = KyDraw::TargetSize(painter);
    // Returning here leaves the recorded box as the previous drawing set it, and comes before the
    // painter's state is saved.
    if (GetPointCount() <= 0 || IsValidViewPort(target, zoom, origin, angle) == 0)
        return;
    const CEngineDrawObjectBase& holder = MappingHolder();
    // Decided once for the label, so both ends of the leader are mapped the same way.
    const bool turn = ShapeDrawing::TurnsInLiveVideo(holder);
    std::vector<QPointF> device;
    for (const CKyPoint3D& point : m_points)
        device.push_back(ShapeDrawing::MapPoint(holder, point, zoom, origin, angle, turn));
    // With a single vertex both names mean the same point: the leader has no length and PlaceBox
    // puts the box to the right.
    const QPointF anchor = device.front();
    const QPointF label = device.back();
    const CEngineDisplayProperties& own = m_displayProperties;
    const bool diagram = renderType == kDiagram;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Leader and arrowhead.
    D3DCOLORVALUE leader = own.GetColorObjectDIMLine();
    // Later choices override earlier ones: selection replaces the normal colour, and a diagram
    // replaces both, so a selected label looks like the others there.
    if (IsSelected())
        leader = own.GetColorObjectLineSelected();
    if (diagram)
        leader = ApplicationDisplayProperties().GetColorDiagramDIMLine();
    const QPainterPath path = ShapePainting::Segment(anchor, label);
    // The wider halo is stroked first so that the leader stays visible on top of it.
    if (IsMouseOvered())
        ShapePainting::Stroke(painter, path, own.GetColorObjectLineMouseovered(), ShapeDrawing::kHaloWidth);
    ShapePainting::Stroke(painter, path, leader, ShapeDrawing::kOutlineWidth);
    // The direction runs from label point to anchor, which makes the head point at the shape.
    ShapePainting::Fill(painter, ShapePainting::Arrowhead(anchor, Direction(label, anchor)), leader);

    // Box and text.
    const ResultTextLayout text(m_resultString, ShapePainting::DimensionFont(own, true), target);
    const BoxPlacement box = PlaceBox(anchor, label, text.Width(), text.Height());
    const QRectF boxRect(label.x() + box.dx, label.y() + box.dy, box.width, box.height);
    // The same box about vertex 1 in image pixels, so that it covers what was drawn.
    const double scale = zoom > 0.0 && std::isfinite(zoom) ? zoom : 1.0;
    const CKyPoint3D& labelPoint = m_points[m_points.GetCount() - 1];
    // Offsets and sizes are in target pixels, so they are divided by the zoom. At zoom 2, a label
    // point at (100, 50) with dx 0, dy -15 and a 90 by 30 box gives left 100, top 42.5, right 145
    // and bottom 57.5.
    const double left = labelPoint.x + box.dx / scale;
    const double top = labelPoint.y + box.dy / scale;
    m_resultBox = CKyRect(left, top, left + box.width / scale, top + box.height / scale);

    QPainterPath rounded;
    rounded.addRoundedRect(boxRect, kCornerRadius, kCornerRadius);
    ShapePainting::Fill(painter, rounded,
                        diagram ? ApplicationDisplayProperties().GetColorDiagramDIMBackground()
                                : own.GetColorObjectDIMBg());
    // The text starts one margin inside the box, matching the two margins that PlaceBox added to
    // each dimension.
    text.Draw(painter, boxRect.topLeft() + QPointF(kTextMargin, kTextMargin),
              ToQColor(diagram ? ApplicationDisplayProperties().GetColorDiagramDIMText()
                               : own.GetColorObjectDIMText()));

    // The grip of the label point.
    if (IsSelected() && renderType == 0 && device.size() >= 2)
        ShapePainting::Handle(painter, own, label, kGripRadius, GetMouseOveredPoint() == 1);
    // Pairs with the save above, so the antialiasing hint and other painter settings do not leak
    // to the caller.
    painter.restore();
}

int CEngineMeasureResultDisplayBase::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return m_resultString.empty() ? 0 : 1;
}

int CEngineMeasureResultDisplayBase::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineMeasureResultDisplayBase::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    CKyRect bound = ShapeGeometry::BoundOf(m_points);
    // Equal left and right edges mean no box has been recorded. Joining such an all-zero box would
    // stretch the bounds to the image origin.
    if (m_resultBox.left != m_resultBox.right) {
        bound.left = std::min(bound.left, m_resultBox.left);
        bound.top = std::min(bound.top, m_resultBox.top);
        bound.right = std::max(bound.right, m_resultBox.right);
        bound.bottom = std::max(bound.bottom, m_resultBox.bottom);
    }
    return bound;
}

int CEngineMeasureResultDisplayBase::HitTest(CKyPoint3DArray& region, int pointMode)
{
    // Both vertices are read below, and a region of fewer than three points encloses nothing.
    if (GetStatus() != kStatusComplete || GetPointCount() < 2 || region.GetCount() < 3)
        return kHitNone;
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D centre;
    // The region's centroid stands for the picked spot when testing against the box.
    geometry.GetCentroidOfPolygon(region, centre);
    const bool boxHoldsCentre = m_resultBox.left != m_resultBox.right && m_resultBox.PtInRect(centre);
    // The returned 1 is the index of the label vertex, the one Draw compares with the hovered
    // point. The anchor cannot be picked this way, and a miss in point mode still goes on to the
    // leader test.
    if (pointMode != 0 && (geometry.PtInPolygon(region, m_points[1]) || boxHoldsCentre))
        return 1;
    if (pointMode == 0 && geometry.PtInPolygon(region, m_points[0]) &&
        geometry.PtInPolygon(region, m_points[1]))
        return kHitWhole;
    CKyPoint3DArray crossings;
    const CKyPoint3DArray leader = ShapeGeometry::Pair(m_points[0], m_points[1]);
    if (geometry.GetIntersectionPoint_PolygonLine(region, leader, crossings, 1))
        return kHitWhole;
    // Draw does not renew the box once the text is empty, so without the text test a label that is
    // no longer drawn could still be hit.
    if (!m_resultString.empty() && m_resultBox.PtInRect(centre))
        return kHitWhole;
    return kHitNone;
}

int CEngineMeasureResultDisplayBase::Completion()
{
    // A vertex drag in progress keeps its status, since marking the label complete would end the
    // drag.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineMeasureResultDisplayBase::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureResultDisplayBase::AllocateObject(int)
{
    return nullptr;
}

void* CEngineMeasureResultDisplayBase::DXFExport()
{
    return nullptr;
}

void CEngineMeasureResultDisplayBase::SetParent(CEngineDrawObjectBase* parent)
{
    // Copying a label copies this pointer too, so a copied label refers to the source's
    // measurement until its new owner calls SetParent.
    m_parent = parent;
}

CEngineDrawObjectBase* CEngineMeasureResultDisplayBase::GetParent()
{
    return m_parent;
}

void CEngineMeasureResultDisplayBase::SetResultString(const std::wstring text)
{
    // The recorded box keeps the old text's size until the next Draw.
    m_resultString = text;
}

std::wstring CEngineMeasureResultDisplayBase::GetResultString()
{
    return m_resultString;
}

void CEngineMeasureResultDisplayBase::SetResultBox(CKyRect& box)
{
    m_resultBox = box;
}

CKyRect CEngineMeasureResultDisplayBase::GetResultBox()
{
    return m_resultBox;
}
