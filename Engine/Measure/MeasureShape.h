#pragma once
// MeasureShape: the steps that every measurement shape shares. A measurement
// shape derives the draw shape of its geometry first and
// CEngineMeasureObjectBase second, and overrides Draw, GetBoundRect,
// OffsetPoint, Completion, AllocateObject, DXFExport and CalcResultValue; each
// override is its shape's geometry around one of these steps:
//   constructor      Construct
//   Completion       the draw shape's Completion, then CompleteResults with the
//                    shape's result types in order and its label anchor
//   CalcResultValue  the fit, then StoreResult of the type's value
//   Draw             the draw shape's Draw, then DrawResults (DrawLabel for a
//                    kind without a live result)
//   GetBoundRect     Bound of the draw shape's bounds
//   OffsetPoint      the draw shape's OffsetPoint (which completes again), then
//                    MoveLabel
//   AllocateObject   Allocate
//   DXFExport        entities of DxfPoint and DxfScale, or DxfPolyline
// Results are stored in image terms: lengths in pixels, Z in micrometres,
// angles in degrees counter-clockwise with y up; Y negated in a live-video view.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Platform/Dxf/KyDxfEntities.h"

#include <initializer_list>

class CEngineDrawObjectBase;
class CEngineMeasureResultProperties;
class QPainter;

class ENGINE_API MeasureShape
{
public:
    // The label point's offset from its anchor, in image pixels (right and up).
    static constexpr double kLabelOffsetX = 50.0;
    static constexpr double kLabelOffsetY = -30.0;

    // The measurement's kind id and default result, the visibility that the
    // display properties give new objects of the kind, the label's measurement,
    // and whether the label is shown, from the kind's result properties.
    static void Construct(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int typeId,
                          int defaultResultType);
    // The result properties of the shape's kind; null for a kind without them.
    static CEngineMeasureResultProperties* ResultProperties(const CEngineDrawObjectBase& shape);

    // Computes the results of the types in order, anchors the label at anchor
    // and builds its text. The shape is complete when this is called.
    static void CompleteResults(CEngineMeasureObjectBase& measure, std::initializer_list<int> resultTypes,
                                const CKyPoint3D& anchor);
    // The label's vertices become the anchor and the label point; the label completes.
    static void AnchorLabel(CEngineMeasureObjectBase& measure, const CKyPoint3D& anchor);

    // Stores one result of the shape in image terms under the rules that hold
    // for every shape: a Y value is negated in a live-video view (StoredY),
    // and position is computed from the stored X and Y (StorePosition),
    // whatever value is given for it.
    static void StoreResult(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                            double value, int radiusType = CEngineMeasureValueSet::kRadiusCounterClockwise);
    // Stores one result of the shape as it is, listed in the label as the
    // kind's result properties say.
    static void Store(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                      double value, int radiusType = CEngineMeasureValueSet::kRadiusCounterClockwise);
    // A y coordinate as Y results keep it: negated when the shape's manager
    // shows live video.
    static double StoredY(const CEngineDrawObjectBase& shape, double y);
    // The position result: twice the distance of the shape's X and Y (in the
    // current unit) from the kind's X and Y reference values when both are in
    // use and the shape has a manager; else 0. Needs X and Y stored first.
    static void StorePosition(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure);

    // What a measurement draws after its shape: the default result beside the
    // hovered or last vertex while it is entered, the label once it is
    // complete and shows one.
    static void DrawResults(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                            QPainter& painter, double zoom, const CKyPoint3D& origin, double angle,
                            int renderType);
    // The label alone, once the shape is complete and shows one: for a kind
    // without a live result.
    static void DrawLabel(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, QPainter& painter,
                          double zoom, const CKyPoint3D& origin, double angle, int renderType);
    // The shape's bounds, joined with the label's when the label is shown and complete.
    static CKyRect Bound(const CKyRect& shapeBound, CEngineMeasureObjectBase& measure);
    // After the shape moved all its vertices (index below 0), the label moves
    // by the same offset.
    static void MoveLabel(CEngineMeasureObjectBase& measure, CKyPoint3D& delta, int index);

    // A new measurement of the source's class; with copy non-zero a copy of
    // the source's draw and measurement state, its results owned by the copy.
    template <typename Shape> static Shape* Allocate(Shape& source, int copy)
    {
        auto* object = new Shape();
        if (copy) {
            object->CEngineDrawObjectBase::CloneFrom(source);
            object->CEngineMeasureObjectBase::CloneFrom(source, object);
        }
        return object;
    }

    // Drawing units per image pixel: millimetres with an active calibration
    // node (for the shape's manager's image size), else 1 (pixels).
    static double DxfScale(const CEngineDrawObjectBase& shape);
    // An image point in the frame of the drawing, y up: x and y times
    // DxfScale, y negated; z (micrometres) in millimetres with an active node.
    static KyDxfCoord DxfPoint(const CEngineDrawObjectBase& shape, const CKyPoint3D& point);
    // A new CKyDxfLwPolyline through the points' x and y in the frame of
    // DxfPoint, closed when asked; null below two points.
    static CKyDxfEntity* DxfPolyline(const CEngineDrawObjectBase& shape, const CKyPoint3DArray& points,
                                     bool closed);
};
