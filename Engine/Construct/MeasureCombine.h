#pragma once
// MeasureCombine: the steps that every constructed measurement shares. A
// construction is made in four moves: the manager's prototype of each kind
// offers the variants a selection allows (CanCombineObject, through Offer);
// the manager completes the chosen offer with the operator's values; a new
// object computes itself from the sources with a copy of the offer
// (CalcCombineObject, starting with Begin or Restart); the computed copy,
// with any reference points the kind recorded, goes back to the caller. The
// object's side of the moves is here:
//   constructor      MeasureShape::Construct with default result 0
//   CanCombineObject ShapeOf the sources, then Offer per variant
//   CalcCombineObject Begin (or Restart for the point kinds), the geometry,
//                    then the kind's Completion
//   Completion       CompleteDimension for kinds that draw themselves,
//                    CompletePoint for the constructed points
//   OffsetPoint      OffsetDimension for kinds that draw themselves
//   Draw             DrawFigure for kinds that draw themselves
//   AllocateObject   Allocate
// Kinds made through points (circle, arc, ellipse) are OfferThroughPoints and
// CalcThroughPoints around their measured shape.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"
#include "Engine/Measure/MeasureShape.h"

#include <QPainterPath>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CEngineMeasureObjectBase;
class CEngineMeasureObjectPoint;
class ShapeDrawing;
class QPainter;

class ENGINE_API MeasureCombine
{
public:
    using Sources = std::vector<CEngineCastingMeasureObject*>;
    using Options = std::vector<CEngineMeasureCombineOption>;

    // Source shapes, the bits of an option's source mask. Two sources of one
    // shape give its bit alone, two of different shapes the sum.
    static constexpr uint32_t kPoint = 1;
    static constexpr uint32_t kLine = 2;
    static constexpr uint32_t kCircle = 4;
    static constexpr uint32_t kArc = 8;
    static constexpr uint32_t kEllipse = 16;
    static constexpr uint32_t kPolyline = 32;
    static constexpr uint32_t kPolygon = 64;
    static constexpr uint32_t kRectangle = 128;

    // The shape of a source's type: a measured shape, or a constructed kind
    // that stands for one (points 10001, 10002, 10005; line 10006; circle
    // 10007; arc 10008; ellipse 10009); 0 for any other type.
    static uint32_t ShapeOf(int type);
    static uint32_t ShapeOf(const CEngineCastingMeasureObject& source) { return ShapeOf(source.GetType()); }
    // The measurement side of a source; null for an object without one.
    static CEngineMeasureObjectBase* MeasureOf(CEngineCastingMeasureObject& source);

    // Directions in degrees. The image direction from a to b (y down,
    // clockwise on the screen); the same seen with y up (counter-clockwise),
    // in 0 to 360; an angle brought into 0 to 360 by adding or subtracting
    // 360 once; the point at a length from another in an image direction.
    static double Direction(const CKyPoint3D& a, const CKyPoint3D& b);
    static double ScreenAngle(const CKyPoint3D& a, const CKyPoint3D& b);
    static double Wrap(double degrees);
    static CKyPoint3D Along(const CKyPoint3D& from, double degrees, double length);

    // Every coordinate is a finite number: what a construction yields before
    // it counts as a result.
    static bool IsFinite(const CKyPoint3D& point);
    static bool AllFinite(const CKyPoint3DArray& points);

    // Appends the offer {the object's type, variant, mask} and returns 1.
    static int Offer(const CEngineDrawObjectBase& self, Options& options, uint32_t variant, uint32_t mask = 0);
    // The start of CalcCombineObject: false, with nothing changed, when the
    // option is not for the object's type; else the object's points and
    // results are gone and the option is stored.
    static bool Begin(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                      CEngineMeasureCombineObjectBase& combine, const CEngineMeasureCombineOption& option);
    // The start of a kind that neither checks nor stores the option: the
    // object's points and results are gone.
    static void Restart(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure);

    // A source's first point; std::invalid_argument for a source without one.
    static CKyPoint3D FirstPoint(CEngineCastingMeasureObject& source);
    // At least minimum sources, each point-shaped.
    static bool ArePoints(const Sources& sources, std::size_t minimum);
    // CanCombineObject of a kind made through at least minimum points: the
    // offer {own type, 0, 0}.
    static int OfferThroughPoints(const CEngineDrawObjectBase& self, const Sources& sources, Options& options,
                                  std::size_t minimum);
    // CalcCombineObject of a kind made through points: Begin, each source's
    // first point in order, then what the shape's Completion returns.
    static int CalcThroughPoints(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                 CEngineMeasureCombineObjectBase& combine, Sources& sources,
                                 const CEngineMeasureCombineOption& option);

    // Stores one result that the label always lists, whatever the kind's
    // result properties say.
    static void StoreListed(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                            double value, int radiusType = CEngineMeasureValueSet::kRadiusCounterClockwise);

    // Completion of a kind that draws itself: complete unless a vertex is
    // being moved, the label from the anchor and its text. The object's
    // results are computed before.
    static void CompleteDimension(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                  const CKyPoint3D& anchor);
    // Completion of the constructed points: X and Y of the point, the label
    // from it. std::invalid_argument for a point without vertices.
    static int CompletePoint(CEngineMeasureObjectPoint& point);
    // OffsetPoint of a kind that draws itself: all vertices (index below 0)
    // move with the label, which keeps its place beside them; one vertex
    // moves and the object completes again; an index past the last does nothing.
    static void OffsetDimension(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                CKyPoint3D& delta, int index);

    // What a kind that draws itself draws, in target coordinates: a path
    // stroked in the object's colour (after the mouse-over halo) and a path
    // filled with it.
    struct Figure
    {
        QPainterPath stroked;
        QPainterPath filled;
    };
    // Draw of a kind that draws itself: nothing unless complete and drawn
    // (visible in the normal view, inside the target); then the figure in the
    // colour of the object's state and the render type, and the label when
    // the results are shown. The figure gets the drawing to map points with;
    // no figure draws nothing at all.
    static void DrawFigure(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, QPainter& painter,
                           double zoom, const CKyPoint3D& origin, double angle, int renderType,
                           const std::function<std::optional<Figure>(const ShapeDrawing& drawing)>& figure);

    // A new object of the source's kind; with copy non-zero a copy of its
    // draw and measurement state (results owned by the copy) and its option.
    template <typename Kind> static Kind* Allocate(Kind& source, int copy)
    {
        Kind* object = MeasureShape::Allocate(source, copy);
        if (copy)
            object->CEngineMeasureCombineObjectBase::CloneFrom(source);
        return object;
    }
};
