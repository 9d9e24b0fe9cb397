#pragma once
// CEngineMeasureProgramObjectManualCount (kind 1100): one point counted by the
// manual count, placed by one click. It keeps its own copy of the group it
// was counted in (so later edits of the program's groups leave it alone), a
// pixel value the host may attach (-1: none) and its marker shape; it
// measures X and Y of its point, and draws a marker of a fixed size in screen
// pixels in its group's colour with the label beside it.
//
// The label lists, as the result-display set of kind 1100 says: the group's
// name (id 90), X and Y (ids 1 and 2), the pixel value (id 91), one a line.
// It hangs 30 pixels right of and 15 above the point.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"

#include <QPointF>

class ENGINE_API CEngineMeasureProgramObjectManualCount : public CEngineDrawObjectPoint,
                                                          public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1100;
    // Result-display ids of the label's name and pixel-value lines.
    static constexpr int kShowGroupName = 90;
    static constexpr int kShowPixelValue = 91;
    static constexpr int kNoPixelValue = -1;
    // Marker shapes.
    static constexpr int kShapeCross = 0;
    static constexpr int kShapeCircle = 1;
    static constexpr int kShapeTriangle = 2;
    // The label point's offset from the counted point, in image pixels.
    static constexpr double kLabelOffsetX = 30.0;
    static constexpr double kLabelOffsetY = -15.0;
    // Marker sizes in screen pixels: the cross's half arm, the circle's
    // radius, the triangle's half base and height (its tip on the point), the
    // handle's radius.
    static constexpr double kCrossHalfLength = 4.0;
    static constexpr double kCircleRadius = 4.0;
    static constexpr double kTriangleHalfWidth = 3.0;
    static constexpr double kTriangleHeight = 10.0;
    static constexpr double kHandleRadius = 3.0;

    // Visible, with its label shown; no group, no pixel value, shape 0 (cross).
    CEngineMeasureProgramObjectManualCount();
    ~CEngineMeasureProgramObjectManualCount() override;

    // Nothing for a render type other than 0, without a point or outside the
    // target; otherwise the marker (0 cross, 1 filled circle, 2 filled
    // triangle, none for any other shape), the handle of a selected point and,
    // once complete, the label. Colour: the selected-line colour when
    // selected, else the group's colour when the point has a group (a UID),
    // else the object-line colour.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // The point's bounds, joined with the label's when it is shown.
    CKyRect GetBoundRect() override;
    // 0 without a point; else complete (a vertex being moved stays so), X and
    // Y computed, the label placed and filled; 1.
    int Completion() override;
    int GetCompletionPoints() override;
    // A new counted point with this one's shape; with copy non-zero a whole
    // copy (points, state, results, label, group, pixel value).
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // 0 without a point; stores X (1) or Y (2) of the point in image pixels,
    // listed as the kind's result-display set says; nothing for other types; 1.
    int CalcResultValue(int resultType) override;
    // Rebuilds the label's text.
    void UpdateResultDisplay() override;

    // All six fields of the group, its UID included.
    void SetGroup(CEngineProgramBaseGroupNode group) { m_group = group; }
    CEngineProgramBaseGroupNode GetGroup() const { return m_group; }
    void SetPixelValue(int value) { m_pixelValue = value; }
    // Truncated toward zero; beyond the int range the nearest int, NaN none (-1).
    void SetPixelValue(double value);
    int GetPixelValue() const { return m_pixelValue; }
    double GetPixelValueD() const { return static_cast<double>(m_pixelValue); }
    void SetShape(int shape) { m_shape = shape; }
    int GetShape() const { return m_shape; }

private:
    void DrawMarker(QPainter& painter, const QPointF& at, const D3DCOLORVALUE& colour) const;
    D3DCOLORVALUE MarkerColour() const;

    CEngineProgramBaseGroupNode m_group;
    int m_pixelValue = kNoPixelValue;
    int m_shape = kShapeCross;
};
