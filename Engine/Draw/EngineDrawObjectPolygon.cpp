/*
 * Implements a closed chain by passing its points and one constant flag to ShapeChain for drawing
 * and hit tests, and to ShapeGeometry for the view test. Completion moves the object to the
 * complete status; in any other status the bounds are empty and a hit test finds nothing.
 */
#include "Engine/Draw/EngineDrawObjectPolygon.h"

#include "Engine/Draw/ShapeChain.h"
#include "Engine/Draw/ShapeGeometry.h"

namespace {

// Shared by drawing, view test and hit test so that they agree on the last edge: points A, B and C
// give AB, BC and CA.
constexpr bool kClosed = true;

} // namespace

CEngineDrawObjectPolygon::CEngineDrawObjectPolygon()
{
    m_type = kType;
}

CEngineDrawObjectPolygon::~CEngineDrawObjectPolygon() = default;

void CEngineDrawObjectPolygon::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    ShapeChain::Draw(*this, painter, zoom, origin, angle, renderType, kClosed);
}

int CEngineDrawObjectPolygon::IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle)
{
    return ShapeGeometry::ChainInView(ShapeChain::ViewPoints(*this, m_points, zoom, origin, angle), targetSize,
                                      kClosed)
               ? 1
               : 0;
}

int CEngineDrawObjectPolygon::IsValidMultiPoints()
{
    return 1;
}

CKyRect CEngineDrawObjectPolygon::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    return ShapeGeometry::BoundOf(m_points);
}

int CEngineDrawObjectPolygon::HitTest(CKyPoint3DArray& region, int pointMode)
{
    if (GetStatus() != kStatusComplete)
        return kHitNone;
    return ShapeChain::HitTest(m_points, m_points, region, pointMode, kClosed);
}

int CEngineDrawObjectPolygon::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    // A vertex being moved keeps its moving status here, so the bounds stay empty and hits stay
    // kHitNone during the move, although 1 is returned.
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    return 1;
}

int CEngineDrawObjectPolygon::GetCompletionPoints()
{
    return 2;
}

CEngineDrawObjectBase* CEngineDrawObjectPolygon::AllocateObject(int copy)
{
    auto* object = new CEngineDrawObjectPolygon();
    if (copy)
        object->CloneFrom(*this);
    return object;
}
