/*
 * Works out where the cross stands from its stored point, an offset and the stage counter, draws
 * it there, and tests incoming frames for an edge under it. GetPoint supplies the position to both
 * Draw and CheckEdgeDetect. An edge found sets an atomic flag and starts a worker, whose steps
 * reach the owner as callback codes and whose state Draw reads. That worker calls into this
 * object, so it must be stopped before the object goes.
 */
#include "Engine/Input/EngineInputObjectCrosshairs.h"

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EdgeMarker.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/InputViewGeometry.h"
#include "Engine/Input/ObjectManagerLock.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>
#include <stdexcept>

namespace {

constexpr float kLineAlpha = 0.5f;
constexpr float kLineEdgeAlpha = 0.8f;
constexpr double kLineWidth = 1.0;

// Looked up again at each use, so changed properties take effect at the next draw.
const CEngineInputProperties& InputProperties()
{
    CEngineApplicationManager* application = EngineApplicationManager();
    if (application == nullptr)
        throw std::invalid_argument("the engine's application manager is not available");
    return *application->GetEngineInputPropertiesPtr();
}

} // namespace

CEngineInputObjectCrosshairs::CEngineInputObjectCrosshairs()
{
    // Replaces the kind that the base constructor has just stored.
    m_type = kType;
    CKyPoint3D zero;
    AddPoint(zero);
    AddPoint(zero);
}

CEngineInputObjectCrosshairs::CEngineInputObjectCrosshairs(const CEngineInputObjectCrosshairs& other)
    : CEngineInputObjectBase(other)
{
    m_animation.CopyState(other.m_animation);
}

CEngineInputObjectCrosshairs& CEngineInputObjectCrosshairs::operator=(const CEngineInputObjectCrosshairs& other)
{
    if (this == &other)
        return *this;
    CEngineInputObjectBase::operator=(other);
    m_animation.CopyState(other.m_animation);
    return *this;
}

CEngineInputObjectCrosshairs::~CEngineInputObjectCrosshairs()
{
    // Must happen here, while the members and the base are still whole: the worker uses the
    // animation state and the callback held by the base.
    Stop();
}

CEngineDrawObjectBase* CEngineInputObjectCrosshairs::AllocateObject(int)
{
    return new CEngineInputObjectCrosshairs();
}

// Sums image pixels in x and y. With point 100, offset 2, a counter reading of 50 and a pixel size
// of 0.5, x becomes 100 + 2 + 100 = 202. Without a linked manager the counter part stays zero.
CKyPoint3D CEngineInputObjectCrosshairs::GetPoint()
{
    if (m_points.GetCount() == 0)
        throw std::invalid_argument("the crosshairs hold no point");
    const CKyPoint3D p = m_points[0];
    const CKyPoint3D offset = InputProperties().GetCrosshairsOffset();
    CKyPoint3D counter;
    double counterZ = 0.0;
    if (CEngineObjectManager* link = InputManagerLink()) {
        // The pixel size of the parent's frame; the readings of the input manager.
        const double pixel = InputViewGeometry::PixelSize(static_cast<CEngineObjectManager*>(GetParentManager()));
        counter = CKyPoint3D(link->GetCounterDRO_X(1) / pixel, link->GetCounterDRO_Y(1) / pixel, 0.0);
        counterZ = InputViewGeometry::CounterMicrometresZ(link);
    }
    return CKyPoint3D(p.x + offset.x + counter.x, p.y + offset.y + counter.y, p.z + offset.z + counterZ);
}

void CEngineInputObjectCrosshairs::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    // An empty tool draws nothing; GetPoint would throw.
    if (GetPointCount() == 0)
        return;
    const CKyPoint3D point = GetPoint();
    const QPointF c(zoom * point.x + origin.x, zoom * point.y + origin.y);
    const CEngineInputProperties& properties = InputProperties();
    D3DCOLORVALUE line = properties.GetCrosshairsColor();
    line.a = kLineAlpha;
    // The flag and the step are atomics because other threads may write them while the view
    // paints.
    if (m_animation.edgeDetected.load() != 0) {
        const D3DCOLORVALUE edge = properties.GetCrosshairsEdgeDetectedColor();
        // The marker is painted before the lines, so the cross stays visible on top of it.
        EdgeMarker::DrawQuarters(painter, c, m_animation.step.load(), edge);
        line = edge;
        line.a = kLineEdgeAlpha;
    }
    // Across the whole target, whatever the zoom.
    const QSizeF target = KyDraw::TargetSize(painter);
    QPainterPath lines;
    lines.moveTo(c.x(), 0.0);
    lines.lineTo(c.x(), target.height());
    lines.moveTo(0.0, c.y());
    lines.lineTo(target.width(), c.y());
    ShapePainting::Stroke(painter, lines, line, kLineWidth);
}

// Finds the frame pixel under the cross, tests it and starts the animation when there is an edge.
void CEngineInputObjectCrosshairs::CheckEdgeDetect(unsigned char* data, int width, int height, int bitsPerPixel,
                                                   std::size_t byteCount)
{
    CKyPoint3D point;
    {
        // A host may feed frames from its grab thread while the view's thread places the cross.
        ObjectManagerLock lock(GetInputManager());
        point = GetPoint();
    }
    CEngineObjectManager* link = InputManagerLink();
    if (link != nullptr && link->IsLiveVideoView() != 0) {
        // A live frame is centred on the stage position, so the counter is taken off again and the
        // rest counted from the frame's middle. At width 640, with an offset of 3 and a counter of
        // 200 pixels both times, GetPoint gives 203 and x becomes 320 + 203 - 200 = 323. The
        // halves are integer divisions, so 641 also gives 320.
        const CKyPoint3D counter = InputViewGeometry::CounterPixels(link);
        point.x = width / 2 + point.x - counter.x;
        point.y = height / 2 + point.y - counter.y;
    }
    const std::optional<bool> edge = EdgeMarker::TestFrame(data, byteCount, width, height, bitsPerPixel, point);
    // No result from the test keeps the last known edge state, unlike a result of false, which
    // clears it.
    if (!edge)
        return;
    m_animation.edgeDetected.store(*edge ? 1 : 0);
    if (*edge)
        Run();
}

void CEngineInputObjectCrosshairs::Run()
{
    // The worker captures this object by pointer, not a copy of it.
    m_animation.Run([this] { AnimateDetectEdgeThread(); });
}

void CEngineInputObjectCrosshairs::Stop()
{
    m_animation.Stop();
}

void CEngineInputObjectCrosshairs::AnimateDetectEdgeThread()
{
    // The callback runs on the thread that executes this method, so the owner must expect this
    // code from the worker.
    m_animation.Animate([this] { CallInputDataUpdate(kCodeAnimationStep); });
}
