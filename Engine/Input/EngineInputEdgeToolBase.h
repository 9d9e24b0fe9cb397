#pragma once
// CEngineInputEdgeToolBase: what the edge tools hold and do alike. An edge
// tool takes clicked points (in tool coordinates, after the live-view cursor
// correction), follows the cursor with a moving point between clicks, and
// searches an image that its host lends it (SetImage) when the host calls
// FindEdge. The shared handlers, the mappings and the scan search are here and
// in EdgeToolMechanics; each tool keeps its own handlers' codes, its own
// drawing and its own search. Adds no virtual operation, so the tools keep the
// tool base's table.

#include "Engine/Input/EdgeToolMechanics.h"
#include "Engine/Input/EngineInputObjectBase.h"

class CKyImage;

class ENGINE_API CEngineInputEdgeToolBase : public CEngineInputObjectBase
{
public:
    // The cursor kind the edge tools set.
    static constexpr int kArrowCursor = 2;
    // Data-update codes: a click added a point, a search starts, the moving
    // point changed.
    static constexpr int kCodeClicked = 0;
    static constexpr int kCodeSearching = 1;
    static constexpr int kCodeMoved = 3;

    CEngineInputEdgeToolBase() = default;
    // Copies share the borrowed image.
    CEngineInputEdgeToolBase(const CEngineInputEdgeToolBase&) = default;
    CEngineInputEdgeToolBase& operator=(const CEngineInputEdgeToolBase&) = default;
    ~CEngineInputEdgeToolBase() override;

    // The image searched; borrowed, never freed by the tool.
    void SetImage(CKyImage* image) { m_image = image; }
    CKyImage* GetImage() const { return m_image; }
    // The last cursor position, in tool coordinates.
    CKyPoint3D GetMovingPoint() const { return m_movingPoint; }

protected:
    // The cursor correction of the received point stored as the moving point
    // (corrected x and y, received z).
    void TrackCursor(const CKyPoint3D& received);
    // A click: with heldMost points or more held, they all go; then the
    // corrected point is appended.
    void PlaceClick(const CKyPoint3D& received, int heldMost);
    // Sets the application manager's cursor kind to the arrow.
    static void ShowArrowCursor();
    // A segment, stroke width 1, with the filled arrowhead on its second end
    // pointing away from the first.
    static void DrawArrowLine(QPainter& painter, const QPointF& from, const QPointF& to,
                              const D3DCOLORVALUE& colour);

    EdgeToolMechanics::ImageMapping MappingFor(const CKyImage& image) { return {*this, image}; }
    EdgeToolMechanics::ScreenMapping ScreenFor(double zoom, const CKyPoint3D& origin, double angle)
    {
        return {*this, zoom, origin, angle};
    }

    CKyPoint3D m_movingPoint;
    CKyImage* m_image = nullptr;
};
