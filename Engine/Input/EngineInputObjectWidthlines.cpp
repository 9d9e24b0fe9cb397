/*
 * Lets the user move two vertical lines, kept as the x of points 0 and 1, and paints them with the
 * area outside shaded. A press picks a line and hands the outcome to the base class's StartDrag;
 * later mouse moves feed the base's rectangle drawing, shift the picked line or only set the
 * cursor. The picked index outlives the drag, so the arrow keys and the red highlight in Draw use
 * it until another press changes it.
 */
#include "Engine/Input/EngineInputObjectWidthlines.h"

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

constexpr int kArrow = 2;
constexpr int kSizeWestEast = 8;
// Image pixels from a line that grab it.
constexpr double kLineReach = 5.0;

constexpr float kShadeAlpha = 0.2f;
constexpr float kLineAlpha = 0.5f;
constexpr D3DCOLORVALUE kGrabbedColour{1.0f, 0.0f, 0.0f, 0.9f};
constexpr double kLineWidth = 2.0;
constexpr double kGrabbedWidth = 1.0;

} // namespace

CEngineInputObjectWidthlines::CEngineInputObjectWidthlines() : CEngineInputAreaToolBase(kType) {}

CEngineInputObjectWidthlines::~CEngineInputObjectWidthlines() = default;

CEngineDrawObjectBase* CEngineInputObjectWidthlines::AllocateObject(int)
{
    return new CEngineInputObjectWidthlines();
}

void CEngineInputObjectWidthlines::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    if (!HoldsTwoPoints())
        throw std::invalid_argument("the width lines need their two points");
    // Line 0's test comes first.
    if (std::fabs(point.x - m_points[0].x) <= kLineReach)
        m_line = 0;
    else if (std::fabs(point.x - m_points[1].x) <= kLineReach)
        m_line = 1;
    else
        m_line = kNoLine;
    StartDrag(m_line != kNoLine, point);
}

void CEngineInputObjectWidthlines::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    // A true result from FollowDrawing means the move was used up there, so neither the lines nor
    // the cursor are touched.
    if (!HoldsTwoPoints() || FollowDrawing(point))
        return;
    if (m_resizing != 0) {
        m_points[m_line].x = point.x;
        InputApplication().SetCursor(kSizeWestEast);
        CallInputDataUpdate(kCodeChanged);
        m_area.autoDetected = 0;
    } else {
        const bool onLine = std::fabs(point.x - m_points[0].x) <= kLineReach ||
                            std::fabs(point.x - m_points[1].x) <= kLineReach;
        InputApplication().SetCursor(onLine ? kSizeWestEast : kArrow);
    }
}

void CEngineInputObjectWidthlines::OnKeyDown(uint32_t character, uint32_t, uint32_t)
{
    if (m_line == kNoLine || !HoldsTwoPoints())
        return;
    m_area.autoDetected = 0;
    // Each key event shifts the line by one image pixel at any zoom; other keys return before the
    // callback.
    if (character == KyUi::VK_LEFT)
        m_points[m_line].x -= 1.0;
    else if (character == KyUi::VK_RIGHT)
        m_points[m_line].x += 1.0;
    else
        return;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectWidthlines::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (!HoldsTwoPoints())
        return;
    const CEngineInputProperties& properties = *InputApplication().GetEngineInputPropertiesPtr();
    const QSizeF target = KyDraw::TargetSize(painter);
    // Image to view: at zoom 2 with origin.x 10, a line at x 50 is drawn at 110.
    const float x0 = static_cast<float>(zoom * m_points[0].x + origin.x);
    const float x1 = static_cast<float>(zoom * m_points[1].x + origin.x);
    // Sorted because the lines may have been dragged past each other; the shading needs the outer
    // edges.
    const float left = std::min(x0, x1);
    const float right = std::max(x0, x1);
    D3DCOLORVALUE colour = properties.GetWidthlinesLineColor();
    colour.a = kShadeAlpha;
    for (const QRectF& outside : {QRectF(QPointF(0, 0), QPointF(left, target.height())),
                                  QRectF(QPointF(right, 0), QPointF(target.width(), target.height()))}) {
        QPainterPath shade;
        // A line scrolled out of view gives a rectangle of negative width. With left at -30 it
        // runs from 0 back to -30, and normalizing turns it into -30 to 0, which lies outside the
        // view.
        shade.addRect(outside.normalized());
        ShapePainting::Fill(painter, shade, colour);
    }
    const auto line = [&target](float x) {
        return ShapePainting::Segment(QPointF(x, 0), QPointF(x, target.height()));
    };
    colour.a = kLineAlpha;
    ShapePainting::Stroke(painter, line(x0), colour, kLineWidth);
    ShapePainting::Stroke(painter, line(x1), colour, kLineWidth);
    // Drawn after both wide strokes and thinner than them, so the line's own colour still shows on
    // either side of the red.
    if (m_line != kNoLine)
        ShapePainting::Stroke(painter, line(m_line == 0 ? x0 : x1), kGrabbedColour, kGrabbedWidth);
    m_area.Draw(painter, zoom, origin);
}
