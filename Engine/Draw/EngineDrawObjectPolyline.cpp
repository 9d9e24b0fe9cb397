/*
 * Implements an open chain by passing its points and one constant flag to ShapeChain for drawing
 * and hit tests, and to ShapeGeometry for the view test. Completion moves the object to the
 * complete status, which the bounds and the hit test require.
 */
#include "Engine/Draw/EngineDrawObjectPolyline.h"

#include "Engine/Draw/ShapeChain.h"
#include "Engine/Draw/ShapeGeometry.h"

namespace {

// Three points A, B and C give the two edges AB and BC; nothing joins C to A. Drawing, view test
// and hit test must all pass this same value, or the object could be hit where no edge is drawn.
constexpr bool kClosed = false;

} // namespace

CEngineDrawObjectPolyline::CEngineDrawObjectPolyline()
{
    m_type = kType;
}

CEngineDrawObjectPolyline::~CEngineDrawObjectPolyline() = default;

void CEngineDrawObjectPolyline::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeChain::Draw(*this, painter, zoom, origin, angle, renderType, kClosed);
}

int CEngineDrawObjectPolyline::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    return ShapeGeometry::ChainInView(ShapeChain::ViewPoints(*this, m_points, zoom, origin, angle), targetSize,
                                      kClosed)
               ? 1
               : 0;
}

int CEngineDrawObjectPolyline::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectPolyline::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    return ShapeGeometry::BoundOf(m_points);
}

int CEngineDrawObjectPolyline::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    return ShapeChain::HitTest(m_points, m_points, region, pointMode, kClosed);
}

int CEngineDrawObjectPolyline::Completion()
{
    // Too few points leave the status as it was.
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    // The moving status survives this call, so completing again in the middle of a vertex move
    // does not end that move.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectPolyline::GetCompletionPoints()
{
    return 2;
}

CEngineDrawObjectBase* CEngineDrawObjectPolyline::AllocateObject(int copy)
{
    auto* object = new CEngineDrawObjectPolyline();
    if (copy)
        object->CloneFrom(*this);
    return object;
}
