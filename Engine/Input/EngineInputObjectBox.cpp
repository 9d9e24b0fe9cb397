/*
 * Lets the user reshape a rectangle spanned by two points and paints it over the picture. A button
 * press chooses a handle from the points, and later moves follow a drawn rectangle, reshape the
 * frame or just pick a cursor. The chosen handle outlives the drag, because OnKeyDown moves it and
 * Draw highlights it. The points are never sorted: handles belong to a point's coordinates, while
 * cursors and shading use the sorted bounds, so the two views can differ once the frame is
 * flipped.
 */
#include "Engine/Input/EngineInputObjectBox.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Input/InputApplication.h"
#include "Platform/Ui/KyInputKeys.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Cursor kinds.
constexpr int kArrow = 2;
constexpr int kSizeAll = 4;
constexpr int kSizeNorthEastSouthWest = 5;
constexpr int kSizeNorthSouth = 6;
constexpr int kSizeNorthWestSouthEast = 7;
constexpr int kSizeWestEast = 8;

// Image pixels from an edge or corner, and from the centre, that grab it.
constexpr double kEdgeReach = 5.0;
constexpr double kCentreReach = 10.0;

// Opacities of the shading, the frame with its cross, and the grabbed handle. They replace the
// alpha of the property colours.
constexpr float kShadeAlpha = 0.2f;
constexpr float kFrameAlpha = 0.5f;
constexpr float kHandleAlpha = 0.9f;
// Half the centre cross, in target pixels.
constexpr double kCrossHalf = 5.0;
constexpr double kFrameWidth = 1.0;
constexpr double kCrossWidth = 2.0;
constexpr double kHandleWidth = 1.0;

// The limit is included: with a reach of 5, an edge at 100 is grabbed from 95 to 105.
bool Near(double a, double b, double reach)
{
    return std::fabs(a - b) <= reach;
}

// The ends may come in either order, since point 0 can hold the larger coordinate.
bool Between(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

D3DCOLORVALUE WithAlpha(D3DCOLORVALUE colour, float alpha)
{
    colour.a = alpha;
    return colour;
}

} // namespace

CEngineInputObjectBox::CEngineInputObjectBox() : CEngineInputAreaToolBase(kType) {}

CEngineInputObjectBox::~CEngineInputObjectBox() = default;

CEngineDrawObjectBase* CEngineInputObjectBox::AllocateObject(int)
{
    return new CEngineInputObjectBox();
}

// Reads both points without a count check, so callers must have tested HoldsTwoPoints first.
CEngineInputObjectBox::Bounds CEngineInputObjectBox::FrameBounds() const
{
    const CKyPoint3D& p0 = m_points[0];
    const CKyPoint3D& p1 = m_points[1];
    return {static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
            static_cast<float>(std::max(p0.x, p1.x)), static_cast<float>(std::max(p0.y, p1.y))};
}

// The first match wins. With points (100, 100) and (200, 180), a press at (103, 98) takes the
// corner (x0, y0), (103, 140) the edge at x0, and (155, 145) the centre, which lies at (150, 140).
// In a frame 8 pixels wide a press in the middle takes the x0 edge, because that is tested before
// the centre.
int CEngineInputObjectBox::HandleAt(const CKyPoint3D& p) const
{
    const double x0 = m_points[0].x;
    const double y0 = m_points[0].y;
    const double x1 = m_points[1].x;
    const double y1 = m_points[1].y;
    // In this order: the corners before the edges, the edges before the centre.
    if (Near(p.x, x0, kEdgeReach) && Near(p.y, y0, kEdgeReach))
        return kCornerX0Y0;
    if (Near(p.x, x0, kEdgeReach) && Near(p.y, y1, kEdgeReach))
        return kCornerX0Y1;
    if (Near(p.x, x1, kEdgeReach) && Near(p.y, y0, kEdgeReach))
        return kCornerX1Y0;
    if (Near(p.x, x1, kEdgeReach) && Near(p.y, y1, kEdgeReach))
        return kCornerX1Y1;
    if (Near(p.x, x0, kEdgeReach) && Between(p.y, y0, y1))
        return kEdgeX0;
    if (Near(p.x, x1, kEdgeReach) && Between(p.y, y0, y1))
        return kEdgeX1;
    if (Near(p.y, y0, kEdgeReach) && Between(p.x, x0, x1))
        return kEdgeY0;
    if (Near(p.y, y1, kEdgeReach) && Between(p.x, x0, x1))
        return kEdgeY1;
    if (Near(p.x, (x0 + x1) / 2, kCentreReach) && Near(p.y, (y0 + y1) / 2, kCentreReach))
        return kCentre;
    return kNoHandle;
}

void CEngineInputObjectBox::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    if (!HoldsTwoPoints())
        throw std::invalid_argument("the box needs its two points");
    // A press away from the handles stores kNoHandle, which also ends the arrow keys' hold on the
    // previous one.
    m_handle = HandleAt(point);
    // The starting position for moving the whole frame; Resize advances it with each move.
    m_grabPoint = point;
    StartDrag(m_handle != kNoHandle, point);
}

// Works on sorted bounds so that the diagonal arrows match what is seen. With points (200, 100)
// and (100, 180), the corner (x0, y0) is at the top right and gets the north-east to south-west
// cursor. The grabbed handle is left alone.
void CEngineInputObjectBox::Hover(const CKyPoint3D& p) const
{
    const Bounds b = FrameBounds();
    const auto at = [&p](double x, double y) { return Near(p.x, x, kEdgeReach) && Near(p.y, y, kEdgeReach); };
    int cursor = kArrow;
    // Corners are tested first, since a position on a corner also passes the edge tests below.
    if (at(b.left, b.top) || at(b.right, b.bottom))
        cursor = kSizeNorthWestSouthEast;
    else if (at(b.left, b.bottom) || at(b.right, b.top))
        cursor = kSizeNorthEastSouthWest;
    else if ((Near(p.x, b.left, kEdgeReach) || Near(p.x, b.right, kEdgeReach)) && b.top <= p.y &&
             p.y <= b.bottom)
        cursor = kSizeWestEast;
    else if ((Near(p.y, b.top, kEdgeReach) || Near(p.y, b.bottom, kEdgeReach)) && b.left <= p.x &&
             p.x <= b.right)
        cursor = kSizeNorthSouth;
    else if (Near(p.x, (b.left + b.right) / 2.0, kCentreReach) &&
             Near(p.y, (b.top + b.bottom) / 2.0, kCentreReach))
        cursor = kSizeAll;
    InputApplication().SetCursor(cursor);
}

// Writes the mouse position straight into the coordinates the handle owns, without keeping the
// points in order. With x from 100 to 200, dragging the x0 edge to 250 leaves x0 at 250 and x1 at
// 200; the bounds become 200 to 250 and the same handle stays in hand.
void CEngineInputObjectBox::Resize(const CKyPoint3D& p)
{
    CKyPoint3D& p0 = m_points[0];
    CKyPoint3D& p1 = m_points[1];
    // The corner cursors follow the frame as it was before this move.
    const Bounds before = FrameBounds();
    // A move that lands more than 5 pixels from each old corner, in x or in y, leaves the cursor
    // as it was.
    const auto cornerCursor = [&] {
        const auto at = [&p](double x, double y) {
            return Near(p.x, x, kEdgeReach) && Near(p.y, y, kEdgeReach);
        };
        if (at(before.left, before.top) || at(before.right, before.bottom))
            InputApplication().SetCursor(kSizeNorthWestSouthEast);
        else if (at(before.left, before.bottom) || at(before.right, before.top))
            InputApplication().SetCursor(kSizeNorthEastSouthWest);
    };
    switch (m_handle) {
    case kEdgeX0:
        p0.x = p.x;
        InputApplication().SetCursor(kSizeWestEast);
        break;
    case kEdgeY0:
        p0.y = p.y;
        InputApplication().SetCursor(kSizeNorthSouth);
        break;
    case kEdgeX1:
        p1.x = p.x;
        InputApplication().SetCursor(kSizeWestEast);
        break;
    case kEdgeY1:
        p1.y = p.y;
        InputApplication().SetCursor(kSizeNorthSouth);
        break;
    case kCornerX0Y0:
        p0.x = p.x;
        p0.y = p.y;
        cornerCursor();
        break;
    case kCornerX1Y1:
        p1.x = p.x;
        p1.y = p.y;
        cornerCursor();
        break;
    case kCornerX0Y1:
        p0.x = p.x;
        p1.y = p.y;
        cornerCursor();
        break;
    case kCornerX1Y0:
        p0.y = p.y;
        p1.x = p.x;
        cornerCursor();
        break;
    case kCentre: {
        // The shift is counted from the previous move, not from the press. Grabbed at (150, 140)
        // and moved to (153, 140) and then (155, 141), the frame shifts by (3, 0) and then (2, 1).
        // Both points take the same shift, so the size is kept.
        const double dx = p.x - m_grabPoint.x;
        const double dy = p.y - m_grabPoint.y;
        p0.x += dx;
        p0.y += dy;
        p1.x += dx;
        p1.y += dy;
        // Without this step the next move would add the distance already covered once more.
        m_grabPoint = p;
        InputApplication().SetCursor(kSizeAll);
        break;
    }
    default:
        break;
    }
}

void CEngineInputObjectBox::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    // The count is tested before FollowDrawing is called. A move that FollowDrawing takes neither
    // resizes the frame nor changes the cursor here.
    if (!HoldsTwoPoints() || FollowDrawing(point))
        return;
    if (m_resizing != 0) {
        Resize(point);
        CallInputDataUpdate(kCodeChanged);
        m_area.autoDetected = 0;
    } else {
        Hover(point);
    }
}

void CEngineInputObjectBox::OnKeyDown(uint32_t character, uint32_t, uint32_t)
{
    // The mouse button need not be down: the handle from the last press is enough.
    if (m_handle == kNoHandle || !HoldsTwoPoints())
        return;
    m_area.autoDetected = 0;
    CKyPoint3D& p0 = m_points[0];
    CKyPoint3D& p1 = m_points[1];
    double step = 0.0;
    // Image y grows downwards, so up is the negative direction. One key event moves by one image
    // pixel; the repeat count is not used.
    if (character == KyUi::VK_LEFT || character == KyUi::VK_UP)
        step = -1.0;
    else if (character == KyUi::VK_RIGHT || character == KyUi::VK_DOWN)
        step = 1.0;
    else
        return;
    if (character == KyUi::VK_LEFT || character == KyUi::VK_RIGHT) {
        // Handles on the x1 side move point 1 alone, so with the corner (x1, y0) grabbed, the
        // right key takes x1 from 200 to 201. The centre moves both points and keeps the width.
        if (m_handle == kEdgeX1 || m_handle == kCornerX1Y1 || m_handle == kCornerX1Y0) {
            p1.x += step;
        } else if (m_handle == kCentre) {
            p0.x += step;
            p1.x += step;
        } else {
            p0.x += step;
        }
    } else {
        // The same split for y: with the corner (x0, y1) grabbed, the down key adds 1 to y1 and
        // leaves y0.
        if (m_handle == kEdgeY1 || m_handle == kCornerX1Y1 || m_handle == kCornerX0Y1) {
            p1.y += step;
        } else if (m_handle == kCentre) {
            p0.y += step;
            p1.y += step;
        } else {
            p0.y += step;
        }
    }
    // Reached only after an arrow key has moved something; other keys return above without a
    // callback.
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectBox::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (!HoldsTwoPoints())
        return;
    const CEngineInputProperties& properties = *InputApplication().GetEngineInputPropertiesPtr();
    const QSizeF target = KyDraw::TargetSize(painter);
    // Image to view: with zoom 2 and origin 10, x = 100 lands at 210. Line widths and the cross
    // size are not scaled by the zoom.
    const auto viewX = [&](double x) { return static_cast<float>(zoom * x + origin.x); };
    const auto viewY = [&](double y) { return static_cast<float>(zoom * y + origin.y); };
    const Bounds frame = FrameBounds();
    const float left = viewX(frame.left);
    const float right = viewX(frame.right);
    const float top = viewY(frame.top);
    const float bottom = viewY(frame.bottom);

    const D3DCOLORVALUE colour = properties.GetBoxLineColor();
    // Four strips that meet without overlapping, since the translucent shade would look darker
    // where two lie on each other. For an 800 by 600 target and a frame from (210, 200) to (410,
    // 360) they measure 800 by 200 above, 210 by 400 on the left, 390 by 400 on the right and 200
    // by 240 below.
    const QRectF outside[] = {
        QRectF(QPointF(0, 0), QPointF(target.width(), top)),
        QRectF(QPointF(0, top), QPointF(left, target.height())),
        QRectF(QPointF(right, top), QPointF(target.width(), target.height())),
        QRectF(QPointF(left, bottom), QPointF(right, target.height())),
    };
    for (const QRectF& rectangle : outside) {
        QPainterPath shade;
        // A frame edge beyond the target gives a negative size. A left edge at -20, for instance,
        // becomes the strip from -20 to 0, which lies outside the target and shows nothing.
        shade.addRect(rectangle.normalized());
        ShapePainting::Fill(painter, shade, WithAlpha(colour, kShadeAlpha));
    }

    QPainterPath outline;
    outline.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    ShapePainting::Stroke(painter, outline, WithAlpha(colour, kFrameAlpha), kFrameWidth);
    const QPointF centre(viewX((m_points[0].x + m_points[1].x) / 2),
                         viewY((m_points[0].y + m_points[1].y) / 2));
    const auto cross = [&centre](double half) {
        QPainterPath lines;
        lines.moveTo(centre.x() - half, centre.y());
        lines.lineTo(centre.x() + half, centre.y());
        lines.moveTo(centre.x(), centre.y() - half);
        lines.lineTo(centre.x(), centre.y() + half);
        return lines;
    };
    ShapePainting::Stroke(painter, cross(kCrossHalf), WithAlpha(colour, kFrameAlpha), kCrossWidth);

    if (m_handle != kNoHandle) {
        const QPointF c00(viewX(m_points[0].x), viewY(m_points[0].y));
        const QPointF c11(viewX(m_points[1].x), viewY(m_points[1].y));
        // The mixed corners take x from one point and y from the other. As they come from the
        // points and not the sorted bounds, the highlight stays on the grabbed handle after the
        // frame is flipped.
        const QPointF c01(c00.x(), c11.y());
        const QPointF c10(c11.x(), c00.y());
        // The edges at x0, y0, x1 and y1.
        const QPainterPath edgeX0 = ShapePainting::Segment(c00, c01);
        const QPainterPath edgeY0 = ShapePainting::Segment(c00, c10);
        const QPainterPath edgeX1 = ShapePainting::Segment(c10, c11);
        const QPainterPath edgeY1 = ShapePainting::Segment(c01, c11);
        QPainterPath handle;
        switch (m_handle) {
        case kEdgeX0:
            handle.addPath(edgeX0);
            break;
        case kEdgeY0:
            handle.addPath(edgeY0);
            break;
        case kEdgeX1:
            handle.addPath(edgeX1);
            break;
        case kEdgeY1:
            handle.addPath(edgeY1);
            break;
        case kCornerX0Y0:
            handle.addPath(edgeX0);
            handle.addPath(edgeY0);
            break;
        case kCornerX1Y1:
            handle.addPath(edgeX1);
            handle.addPath(edgeY1);
            break;
        case kCornerX0Y1:
            handle.addPath(edgeX0);
            handle.addPath(edgeY1);
            break;
        case kCornerX1Y0:
            handle.addPath(edgeX1);
            handle.addPath(edgeY0);
            break;
        // Only the centre gets here; its cross is drawn again in the selected colour.
        default:
            handle = cross(kCrossHalf);
            break;
        }
        ShapePainting::Stroke(painter, handle, WithAlpha(properties.GetBoxLineSelectedColor(), kHandleAlpha),
                              kHandleWidth);
    }
    // Painted last, so it lies over the shading and the frame.
    m_area.Draw(painter, zoom, origin);
}
