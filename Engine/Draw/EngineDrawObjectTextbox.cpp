/*
 * Turns three entered points and a text into a filled, outlined box of four corners, two of which
 * can be dragged. Completion is the hinge: with three points stored it obtains the text, replaces
 * the points through BuildBox and sets the complete status, and OffsetPoint calls it again after a
 * move. Dragging, hit testing and drawing all rely on the corner order p0, p1, p2, p3. m_center is
 * the pivot of both drags; it is refreshed when the box is built or becomes complete, and so stays
 * put while a vertex is being moved.
 */
#include "Engine/Draw/EngineDrawObjectTextbox.h"

#include "Engine/Draw/EngineDrawObjectTextboxInputDlg.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Corners of a built box, and also the fewest points a hit region may have.
constexpr int kCornerCount = 4;
// The extra ring about the turning handle p2.
constexpr double kTurnRingRadius = 5.0;
// Length of the second point of each direction line.
constexpr double kDirectionLength = 10.0;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The geometry toolbox's direction of [a, b] (from b towards a), in degrees.
double Direction(const CKyPoint3D& a, const CKyPoint3D& b)
{
    // Using Direction(centre, p) as the heading in Along(centre, ...) runs past the centre away
    // from p, which is how the drags mirror a corner.
    return CEngineArithmeticGeometry().GetLineAngle(a, b) * 180.0 / std::numbers::pi;
}

double Planar(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return CEngineArithmeticGeometry().GetDistance(a, b, 0);
}

CKyPoint3D Along(const CKyPoint3D& from, double length, double degrees, double z)
{
    return CKyPoint3D(from.x + length * std::cos(Radians(degrees)), from.y + length * std::sin(Radians(degrees)), z);
}

CKyPoint3DArray DirectionLine(const CKyPoint3D& point, double degrees)
{
    return ShapeGeometry::Pair(point, Along(point, kDirectionLength, degrees, point.z));
}

// Codes not listed fall back to centring on their axis, so 2 and an unknown value give the same
// result.
Qt::Alignment LayoutAlignment(int text, int paragraph)
{
    Qt::Alignment alignment;
    switch (text) {
    case 0: alignment = Qt::AlignLeft; break;
    case 1: alignment = Qt::AlignRight; break;
    case 3: alignment = Qt::AlignJustify; break;
    default: alignment = Qt::AlignHCenter; break;
    }
    switch (paragraph) {
    case 0: alignment |= Qt::AlignTop; break;
    case 1: alignment |= Qt::AlignBottom; break;
    default: alignment |= Qt::AlignVCenter; break;
    }
    return alignment;
}

QPointF Mid(const QPointF& a, const QPointF& b)
{
    return (a + b) / 2.0;
}

} // namespace

// p2 sets only the depth and the side on which the box lies; it need not become a corner. For p0
// (0,0), p1 (10,0) and p2 (3,4) the depth is 4, the middle of the far side is (5,4), and the
// result is (0,0), (10,0), (10,4), (0,4).
CKyPoint3DArray CEngineDrawObjectTextbox::BuildBox(const CKyPoint3D& p0, const CKyPoint3D& p1, const CKyPoint3D& p2)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray side = ShapeGeometry::Pair(p0, p1);
    const double d = geometry.GetLineToPointPerpendicularDistance(side, p2);
    const double theta = geometry.GetLineAngle(side) * 180.0 / std::numbers::pi;
    const CKyPoint3D middle((p0.x + p1.x) / 2.0, (p0.y + p1.y) / 2.0, (p0.z + p1.z) / 2.0);
    const CKyPoint3D a = Along(middle, d, theta + 90.0, middle.z);
    const CKyPoint3D b = Along(middle, d, theta - 90.0, middle.z);
    // The candidate nearer p2 wins: in the example (5,4) is 2 away from it and (5,-4) more than 8.
    const CKyPoint3D opposite = Planar(b, p2) > Planar(a, p2) ? a : b;
    const double half = Planar(p0, p1) / 2.0;
    const CKyPoint3D c1 = Along(opposite, half, theta, middle.z);
    const CKyPoint3D c2 = Along(opposite, half, theta + 180.0, middle.z);
    CKyPoint3DArray box;
    box.Add(p0);
    box.Add(p1);
    // The corner nearer p1 goes in first, so that the outline runs round the box instead of
    // crossing itself.
    const bool firstNearer = Planar(c2, p1) > Planar(c1, p1);
    box.Add(firstNearer ? c1 : c2);
    box.Add(firstNearer ? c2 : c1);
    return box;
}

CEngineDrawObjectTextbox::CEngineDrawObjectTextbox()
{
    m_type = kType;
}

CEngineDrawObjectTextbox::~CEngineDrawObjectTextbox() = default;

void CEngineDrawObjectTextbox::SetText(const std::wstring& text)
{
    m_text = text;
}

std::wstring CEngineDrawObjectTextbox::GetText()
{
    return m_text;
}

void CEngineDrawObjectTextbox::SetTextAlignment(int alignment)
{
    m_textAlignment = alignment;
}

int CEngineDrawObjectTextbox::GetTextAlignment()
{
    return m_textAlignment;
}

void CEngineDrawObjectTextbox::SetParagraphAlignment(int alignment)
{
    m_paragraphAlignment = alignment;
}

int CEngineDrawObjectTextbox::GetParagraphAlignment()
{
    return m_paragraphAlignment;
}

void CEngineDrawObjectTextbox::SetWordWrapping(int wrapping)
{
    m_wordWrapping = wrapping;
}

int CEngineDrawObjectTextbox::GetWordWrapping()
{
    return m_wordWrapping;
}

// When no centroid can be found, the former centre stays.
void CEngineDrawObjectTextbox::UpdateCenter()
{
    CKyPoint3D centre;
    if (CEngineArithmeticGeometry().GetCentroidOfPolygon(m_points, centre))
        m_center = centre;
}

void CEngineDrawObjectTextbox::SetStatus(int status)
{
    CEngineDrawObjectBase::SetStatus(status);
    if (status == kStatusComplete)
        UpdateCenter();
}

// Returns 0 while fewer than three points are stored, or when the text dialog is cancelled, which
// leaves the points as entered.
int CEngineDrawObjectTextbox::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    if (GetPointCount() == GetCompletionPoints()) {
        // A box whose text was set beforehand completes without the dialog. OK with an empty text
        // is accepted.
        if (m_text.empty()) {
            auto* manager = static_cast<CEngineObjectManager*>(GetParentManager());
            CEngineDrawObjectTextboxInputDlg dialog(manager ? manager->GetParentView() : nullptr);
            dialog.m_strText = m_text;
            if (dialog.DoModal() != KyUi::IDOK)
                return 0;
            m_text = dialog.m_strText;
        }
        // The corners are worked out in a separate array before the three inputs are overwritten.
        const CKyPoint3DArray box = BuildBox(m_points[0], m_points[1], m_points[2]);
        CopyPoints(box);
        UpdateCenter();
    }
    // Setting the complete status during a vertex drag would recompute the centre, and so shift
    // the pivot at each step.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

void CEngineDrawObjectTextbox::OffsetPoint(CKyPoint3D& delta, int index)
{
    if (index < 0) {
        for (int i = 0; i < m_points.GetCount(); ++i)
            m_points[i] += delta;
        Completion();
        return;
    }
    // Both drags read p3, which does not exist until the box has been built.
    if (index >= GetPointCount() || index >= m_points.GetCount() || (index != 1 && index != 2) ||
        m_points.GetCount() < kCornerCount)
        return;
    const CKyPoint3D before = m_points[index];
    m_points[index] += delta;
    const CKyPoint3D moved = m_points[index];
    const CKyPoint3D centre = m_center;
    if (index == 2) {
        // Turn and resize: the side p0-p1 keeps its length.
        const double side = Planar(m_points[0], m_points[1]);
        // Half the new diagonal, since the dragged p2 and the new p0 lie opposite each other at
        // equal distance from the centre.
        const double reach = Planar(centre, moved);
        const double phi = Direction(centre, moved);
        const CKyPoint3D opposite = Along(centre, reach, phi, centre.z);
        // beta is the angle between the diagonal and side p0-p1, in a right triangle with
        // hypotenuse 2 * reach. Side 6 and reach 5 give acos(0.6), about 53.13 degrees, and an
        // adjoining side of 8. With reach below side / 2 the argument exceeds 1 and acos yields
        // NaN.
        const double beta = std::acos(side / 2.0 / reach) * 180.0 / std::numbers::pi;
        // From p0 the heading phi + 180 looks along the diagonal to p2, and from p2 the heading
        // phi looks back; turning both by beta gives the parallel sides p0-p1 and p2-p3.
        const CKyPoint3D p1 = Along(opposite, side, phi + 180.0 + beta, centre.z);
        const CKyPoint3D p3 = Along(moved, side, phi + beta, moved.z);
        // NaN means no box with this side length fits the drag; p2 goes back, and the other
        // corners have not been touched yet.
        if (std::isnan(p1.x) || std::isnan(p1.y) || std::isnan(p3.x) || std::isnan(p3.y)) {
            m_points[index] = before;
        } else {
            m_points[0] = opposite;
            m_points[1] = p1;
            m_points[3] = p3;
        }
    } else {
        // Resize about the centre, keeping the orientation.
        const double alpha = Direction(m_points[3], m_points[2]);
        // The headings of sides p2-p3 and p3-p0 must be read before p3 is overwritten.
        const double gamma = Direction(m_points[0], m_points[3]);
        // p3 becomes the mirror image of p1 through the centre. With corners (0,0), (10,0),
        // (10,4), (0,4) and p1 dragged to (12,-1), p3 becomes (-2,5), and the intersections then
        // give p0 (-2,-1) and p2 (12,5).
        m_points[3] = Along(centre, Planar(centre, moved), Direction(centre, moved), centre.z);
        const CEngineArithmeticGeometry geometry;
        CKyPoint3D corner;
        // Lines through p1 and p3 along the old side headings meet in the two remaining corners.
        // If an intersection is not found, that corner keeps its place.
        if (geometry.GetIntersectionPoint(DirectionLine(m_points[1], alpha), DirectionLine(m_points[3], gamma), corner,
                                          0))
            m_points[0] = corner;
        if (geometry.GetIntersectionPoint(DirectionLine(m_points[1], gamma), DirectionLine(m_points[3], alpha), corner,
                                          0))
            m_points[2] = corner;
    }
    Completion();
}

int CEngineDrawObjectTextbox::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete || region.GetCount() < kCornerCount)
        return kHitNone;
    const ShapeGeometry::Inside inside = ShapeGeometry::PointsInside(region, m_points);
    // When point mode finds no handle, the centroid and outline tests below can still report the
    // whole box.
    if (pointMode && inside.count > 0 && (inside.last == 1 || inside.last == 2))
        return inside.last;
    // The count > 0 test keeps an empty point list from passing as fully enclosed.
    if (!pointMode && inside.count == m_points.GetCount() && inside.count > 0)
        return kHitWhole;
    const CEngineArithmeticGeometry geometry;
    CKyPoint3D centroid;
    // Catches a small region lying wholly inside the box, which holds no corner and crosses no
    // side.
    if (geometry.GetCentroidOfPolygon(region, centroid) && geometry.PtInPolygon(m_points, centroid))
        return kHitWhole;
    for (const CKyPoint3DArray& side : ShapeGeometry::RegionSides(region)) {
        CKyPoint3DArray crossings;
        if (geometry.GetIntersectionPoint_PolygonLine(m_points, side, crossings, 1))
            return kHitWhole;
    }
    return kHitNone;
}

CKyRect CEngineDrawObjectTextbox::GetBoundRect()
{
    // The bounds are therefore also empty while a vertex is being dragged.
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    return ShapeGeometry::BoundOf(m_points);
}

int CEngineDrawObjectTextbox::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    std::vector<QPointF> screen;
    for (const CKyPoint3D& point : m_points)
        screen.push_back(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn));
    return ShapeGeometry::ChainInView(screen, targetSize, true) ? 1 : 0;
}

int CEngineDrawObjectTextbox::IsValidMultiPoints()
{
    return 0;
}

int CEngineDrawObjectTextbox::GetCompletionPoints()
{
    return 3;
}

void CEngineDrawObjectTextbox::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::vector<QPointF> screen = drawing.MapPoints();
    const CEngineDisplayProperties& colours = m_displayProperties;

    if (GetStatus() != kStatusComplete && GetStatus() != kStatusMovingVertex) {
        // The preview while the box is entered: its first side, then the box
        // that completion would build.
        if (screen.size() == 2) {
            ShapePainting::Stroke(painter, ShapePainting::Segment(screen[0], screen[1]), colours.GetColorObjectLine(),
                                  ShapeDrawing::kOutlineWidth);
        } else if (screen.size() == 3) {
            // These points are already in view coordinates, so the preview box is built from them
            // directly and nothing is stored.
            const CKyPoint3DArray box = BuildBox(CKyPoint3D(screen[0].x(), screen[0].y(), 0.0),
                                                 CKyPoint3D(screen[1].x(), screen[1].y(), 0.0),
                                                 CKyPoint3D(screen[2].x(), screen[2].y(), 0.0));
            std::vector<QPointF> corners;
            for (const CKyPoint3D& corner : box)
                corners.emplace_back(corner.x, corner.y);
            ShapePainting::Stroke(painter, ShapePainting::Chain(corners, true), colours.GetColorObjectLine(),
                                  ShapeDrawing::kOutlineWidth);
        }
        return;
    }

    // The render type changes no colour of a text box.
    const QPainterPath figure = ShapePainting::Chain(screen, true);
    // Painted from the bottom up: fill, halo, then the outline over the halo.
    ShapePainting::Fill(painter, figure, colours.GetColorObjectDIMBg());
    if (IsMouseOvered())
        ShapePainting::Stroke(painter, figure, colours.GetColorObjectLineMouseovered(), ShapeDrawing::kHaloWidth);
    ShapePainting::Stroke(painter, figure,
                          IsSelected() ? colours.GetColorObjectLineSelected() : colours.GetColorObjectLine(),
                          ShapeDrawing::kOutlineWidth);

    if (screen.size() >= kCornerCount) {
        // Text reads upright: the turn of side p2-p1 brought into (-90, 90].
        double turn = Direction(CKyPoint3D(screen[1].x(), screen[1].y(), 0.0),
                                CKyPoint3D(screen[2].x(), screen[2].y(), 0.0));
        // A turn of 120 becomes -60 and -135 becomes 45. Exactly 90 passes through both steps, to
        // -90 and back to 90, so a side at -90 and one at 90 read the same way.
        if (turn >= 90.0)
            turn -= 180.0;
        if (turn <= -90.0)
            turn += 180.0;
        // The middle of diagonal p1-p3 is the box's centre on the screen, so the turned text stays
        // centred there.
        const QPointF pivot = Mid(screen[1], screen[3]);
        double left = screen[0].x();
        double right = left;
        double top = screen[0].y();
        double bottom = top;
        for (const QPointF& point : screen) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
        // Qt applies the step added last first: the pivot moves to the origin, the turn is made,
        // and the pivot moves back.
        QTransform transform;
        transform.translate(pivot.x(), pivot.y());
        transform.rotate(turn);
        transform.translate(-pivot.x(), -pivot.y());
        painter.save();
        painter.setTransform(transform, true);
        painter.setFont(ShapePainting::DimensionFont(colours, true));
        painter.setPen(ToQColor(colours.GetColorObjectDIMText()));
        // Text too large for the rectangle runs over its edge instead of being cut off.
        int flags = static_cast<int>(LayoutAlignment(m_textAlignment, m_paragraphAlignment)) | Qt::TextDontClip;
        if (m_wordWrapping == 0)
            flags |= Qt::TextWordWrap;
        painter.drawText(QRectF(left, top, right - left, bottom - top), flags, QString::fromStdWString(m_text));
        painter.restore();
    }

    if (IsSelected() && renderType == 0) {
        // These are the two corners OffsetPoint accepts; the ring sets apart the one that turns
        // the box.
        for (int index : {1, 2}) {
            if (index >= static_cast<int>(screen.size()))
                continue;
            const bool overed = index == GetMouseOveredPoint();
            ShapePainting::Handle(painter, colours, screen[static_cast<std::size_t>(index)],
                                  ShapeDrawing::kHandleRadius, overed);
            if (index == 2) {
                QPainterPath ring;
                ring.addEllipse(screen[2], kTurnRingRadius, kTurnRingRadius);
                ShapePainting::Stroke(painter, ring,
                                      overed ? colours.GetColorObjectPointMouseovered() : colours.GetColorObjectPoint(),
                                      ShapeDrawing::kOutlineWidth);
            }
        }
    }
}

CEngineDrawObjectBase* CEngineDrawObjectTextbox::AllocateObject(int copy)
{
    // The caller receives a raw pointer to a new object; with copy 0 it is an empty box with
    // default layout. This class's own fields are copied one by one, so a field added to it needs
    // its own line here.
    auto* box = new CEngineDrawObjectTextbox();
    if (copy) {
        box->CloneFrom(*this);
        box->m_center = m_center;
        box->SetText(m_text);
        box->SetTextAlignment(m_textAlignment);
        box->SetParagraphAlignment(m_paragraphAlignment);
        box->SetWordWrapping(m_wordWrapping);
    }
    return box;
}
