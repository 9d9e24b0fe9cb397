/*
 * Tracks one point under the mouse, paints its own cursor there and tests whether the point lies
 * on an edge in a supplied image or frame. Moves and presses pass through the Shift constraint and
 * then the live-view correction before the point is saved. The edge tests take that point back
 * into frame pixels and store a flag that Draw reads. A found edge also starts a worker, which
 * shares the flag and the animation step with the drawing code through atomics and must be stopped
 * before the object goes away.
 */
#include "Engine/Input/EngineInputObjectMouse.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EdgeMarker.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/InputViewGeometry.h"
#include "Engine/Input/ObjectManagerLock.h"
#include "Platform/Ui/KyInputKeys.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kHiddenCursor = 1;
constexpr double kRingRadius = 14.0;
constexpr double kRingWidth = 3.0;
// The arms reach 17 pixels from the centre, past the ring's outer rim at 14 + 1.5 = 15.5, and run
// through the 18-degree gaps the arcs leave on the axes.
constexpr double kCrossHalf = 17.0;
constexpr double kCrossWidth = 1.1;
constexpr float kCrossAlpha = 0.9f;
constexpr float kRingAlpha = 0.6f;
constexpr float kRingEdgeAlpha = 0.8f;
// The ring's arcs, in screen degrees (clockwise with y down); the gaps sit on the axes.
constexpr double kRingArcs[4][2] = {{9, 81}, {99, 171}, {189, 261}, {279, 351}};

// Throws instead of returning null, so callers can use the reference without a test.
CEngineApplicationManager& Application()
{
    CEngineApplicationManager* application = EngineApplicationManager();
    if (application == nullptr)
        throw std::invalid_argument("the engine's application manager is not available");
    return *application;
}

double CameraAngle()
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    if (store == nullptr)
        throw std::invalid_argument("the engine's calibration store is not available");
    return store->GetActiveCalibrationSetCameraAngle();
}

D3DCOLORVALUE WithAlpha(D3DCOLORVALUE colour, float alpha)
{
    colour.a = alpha;
    return colour;
}

// With y growing downwards, positive degrees turn clockwise: radius 14 at 90 degrees lands 14
// pixels below the centre.
QPointF OnCircle(const QPointF& centre, double radius, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

// Zero counts as positive. ShiftConstrained passes a zero only when both differences are 0, where
// the sign is multiplied by 0 and has no effect.
int Sign(double value)
{
    return value < 0.0 ? -1 : 1;
}

} // namespace

CEngineInputObjectMouse::CEngineInputObjectMouse()
{
    m_type = kType;
}

CEngineInputObjectMouse::CEngineInputObjectMouse(const CEngineInputObjectMouse& other)
    : CEngineInputObjectBase(other), m_anchor(other.m_anchor), m_anchorSet(other.m_anchorSet),
      m_showCursor(other.m_showCursor)
{
    m_animation.CopyState(other.m_animation);
}

CEngineInputObjectMouse& CEngineInputObjectMouse::operator=(const CEngineInputObjectMouse& other)
{
    if (this == &other)
        return *this;
    CEngineInputObjectBase::operator=(other);
    m_anchor = other.m_anchor;
    m_anchorSet = other.m_anchorSet;
    m_showCursor = other.m_showCursor;
    m_animation.CopyState(other.m_animation);
    return *this;
}

CEngineInputObjectMouse::~CEngineInputObjectMouse()
{
    // The worker calls back into this object through a captured pointer, so it has to end while
    // the members and the base class are still whole.
    Stop();
}

CEngineDrawObjectBase* CEngineInputObjectMouse::AllocateObject(int)
{
    return new CEngineInputObjectMouse();
}

// Snaps to the nearest of the horizontal, the vertical and the diagonals, judged by whether one
// difference is more than twice the other. From an anchor at (0, 0), the point (10, 3) becomes
// (10, 0), (3, 10) becomes (0, 10), and both (10, 7) and (7, 10) become (7, 7). Without an anchor
// or without Shift the point passes unchanged.
CKyPoint3D CEngineInputObjectMouse::ShiftConstrained(const CKyPoint3D& received) const
{
    if (m_anchorSet == 0 || (KyUi::GetAsyncKeyState(static_cast<int>(KyUi::VK_SHIFT)) & KyUi::kKeyDown) == 0)
        return received;
    const CKyPoint3D& a = m_anchor;
    const double dx = received.x - a.x;
    const double dy = received.y - a.y;
    if (2.0 * std::fabs(dy) < std::fabs(dx))
        return CKyPoint3D(received.x, a.y, received.z);
    if (std::fabs(dy) > 2.0 * std::fabs(dx))
        return CKyPoint3D(a.x, received.y, received.z);
    // The 45-degree diagonal whose leg is the smaller difference.
    if (std::fabs(dy) < std::fabs(dx))
        return CKyPoint3D(a.x + Sign(dx) * std::fabs(dy), received.y, received.z);
    return CKyPoint3D(received.x, a.y + Sign(dy) * std::fabs(dx), received.z);
}

CKyPoint3D CEngineInputObjectMouse::ToolPoint(const CKyPoint3D& received)
{
    // The constraint comes first because the anchor is kept in received coordinates; after the
    // correction the two could not be compared.
    return InputViewGeometry::CorrectForLiveView(InputManagerLink(), ShiftConstrained(received));
}

void CEngineInputObjectMouse::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    // The flag belongs to the old position, so it is dropped until a new frame has been tested at
    // the new one.
    m_animation.edgeDetected.store(0);
    CKyPoint3D tool = ToolPoint(point);
    SavePoint(tool, kCodeMoved);
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    CKyPoint3D tool = ToolPoint(point);
    // The point is saved before the anchor moves, so a press with Shift held is still constrained
    // to the line through the previous press. The anchor then takes the point as received, not the
    // constrained one.
    SavePoint(tool, kCodePressed);
    m_anchor = point;
    m_anchorSet = 1;
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnLButtonDblClk(uint32_t, CKyPoint3D&, double)
{
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnRButtonDown(uint32_t, CKyPoint3D&, double)
{
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnRButtonDblClk(uint32_t, CKyPoint3D&, double)
{
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::OnRButtonUp(uint32_t, CKyPoint3D&, double)
{
    Application().SetCursor(kHiddenCursor);
}

void CEngineInputObjectMouse::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    if (GetPointCount() == 0 || m_showCursor == 0)
        return;
    const CKyPoint3D point = GetPoint();
    CKyPoint3D centre(zoom * point.x + origin.x, zoom * point.y + origin.y, 0.0);
    auto* parent = static_cast<CEngineObjectManager*>(GetParentManager());
    // Only a live view drawn with render type 0 turns the cursor with the picture, about the image
    // centre.
    if (parent != nullptr && parent->IsLiveVideoView() != 0 && renderType == 0)
        centre.RotatePoint(parent->GetImageCenterPositionDRO(zoom, origin), angle);
    const QPointF c(centre.x, centre.y);

    const CEngineInputProperties& properties = *Application().GetEngineInputPropertiesPtr();
    const bool edge = m_animation.edgeDetected.load() != 0;
    const D3DCOLORVALUE lineColour = properties.GetMouseLineColor();
    const D3DCOLORVALUE edgeColour = properties.GetMouseLineEdgeDetectedColor();
    const D3DCOLORVALUE cross = WithAlpha(lineColour, kCrossAlpha);
    const D3DCOLORVALUE ring = edge ? WithAlpha(edgeColour, kRingEdgeAlpha) : WithAlpha(lineColour, kRingAlpha);

    QPainterPath arcs;
    const QRectF circle(c.x() - kRingRadius, c.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
    for (const auto& arc : kRingArcs) {
        // Each arc starts with its own move; otherwise arcTo would join it to the end of the
        // previous arc with a straight line across the gap.
        arcs.moveTo(OnCircle(c, kRingRadius, arc[0]));
        // Qt counts angles counter-clockwise on the screen.
        arcs.arcTo(circle, -arc[0], -(arc[1] - arc[0]));
    }
    ShapePainting::Stroke(painter, arcs, ring, kRingWidth);
    // The step is loaded atomically because the worker may advance it while the view paints.
    if (edge)
        EdgeMarker::DrawQuarters(painter, c, m_animation.step.load(), edgeColour);
    QPainterPath lines;
    for (const QPointF& end : {QPointF(-kCrossHalf, 0), QPointF(kCrossHalf, 0), QPointF(0, -kCrossHalf),
                               QPointF(0, kCrossHalf)}) {
        lines.moveTo(c);
        lines.lineTo(c + end);
    }
    ShapePainting::Stroke(painter, lines, cross, kCrossWidth);
}

// Gives the point in the coordinates of a frame of the given size. Outside a live view the saved
// point is used as it is; in one it is counted from the stage counters, so it is first moved
// relative to the frame's middle and then turned about it.
CKyPoint3D CEngineInputObjectMouse::FramePoint(int width, int height)
{
    CEngineObjectManager* link = InputManagerLink();
    CKyPoint3D point;
    {
        // A host may feed frames from its grab thread while the view's thread moves the point.
        ObjectManagerLock lock(GetInputManager());
        point = GetPoint();
    }
    if (link == nullptr || link->IsLiveVideoView() == 0)
        return point;
    // From counter-based pixels into the frame, then turned as the camera is.
    const CKyPoint3D counter = InputViewGeometry::CounterPixels(link);
    // The halves are whole numbers, so a width of 641 gives 320. In a frame 640 wide, a point at
    // 1010 with the counter at 1000 lands at 320 + 10 = 330 before the turn.
    const CKyPoint3D middle(width / 2, height / 2, 0.0);
    point.x = middle.x + point.x - counter.x;
    point.y = middle.y + point.y - counter.y;
    point.RotatePoint(middle, CameraAngle());
    return point;
}

void CEngineInputObjectMouse::StoreEdgeResult(bool edge)
{
    // The flag is stored before the worker starts, so a new worker already finds the edge set.
    m_animation.edgeDetected.store(edge ? 1 : 0);
    if (edge)
        Run();
}

void CEngineInputObjectMouse::CheckEdgeDetect(CKyImage* image)
{
    if (image == nullptr)
        return;
    const std::optional<bool> edge = EdgeMarker::TestImage(
        image, FramePoint(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())));
    // An empty result differs from false: false clears the edge flag, while an empty one means the
    // test could not be made and leaves it alone.
    if (edge)
        StoreEdgeResult(*edge);
}

void CEngineInputObjectMouse::CheckEdgeDetect(unsigned char* data, int width, int height, int bitsPerPixel,
                                              std::size_t byteCount)
{
    const std::optional<bool> edge =
        EdgeMarker::TestFrame(data, byteCount, width, height, bitsPerPixel, FramePoint(width, height));
    if (edge)
        StoreEdgeResult(*edge);
}

void CEngineInputObjectMouse::Run()
{
    // The lambda holds a bare pointer to this object, which is why the destructor stops the worker
    // first.
    m_animation.Run([this] { AnimateDetectEdgeThread(); });
}

void CEngineInputObjectMouse::Stop()
{
    m_animation.Stop();
}

void CEngineInputObjectMouse::AnimateDetectEdgeThread()
{
    m_animation.Animate([this] { CallInputDataUpdate(kCodeAnimationStep); });
}
