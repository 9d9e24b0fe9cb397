/*
 * Shared steps of constructed measurements, from the offer to the drawing. A kind tests its
 * sources and appends an option carrying its own type; a later calculation gives that option to
 * Begin, which clears the shape and records the choice, then adds points and completes the status
 * and results. Drawing works only on a shape that has reached the complete status. These functions
 * keep no state: what they change belongs to the objects passed in.
 */
#include "Engine/Construct/MeasureCombine.h"

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace T = EngineMeasureType;
namespace R = EngineMeasureResult;

// Drawn and constructed kinds of one shape share a bit, so a constructed point can serve as a
// source wherever a drawn one can.
uint32_t MeasureCombine::ShapeOf(int type)
{
    switch (type) {
    case T::kPoint:
    case T::kCombineCenterPoint:
    case T::kCombineIntersectionPoint:
    case T::kCombineSegmentPoint:
        return kPoint;
    case T::kLine:
    case T::kCombineLine:
        return kLine;
    case T::kCircle:
    case T::kCombineCircle:
        return kCircle;
    case T::kArc:
    case T::kCombineArc:
        return kArc;
    case T::kEllipse:
    case T::kCombineEllipse:
        return kEllipse;
    case T::kPolyline:
        return kPolyline;
    case T::kPolygon:
        return kPolygon;
    case T::kRectangle:
        return kRectangle;
    default:
        // Zero equals none of the shape bits, so such a type fails a test like the one in
        // ArePoints.
        return 0;
    }
}

// Asks the ordinary measurements first and the constructed ones second; the second answer is
// returned untested.
CEngineMeasureObjectBase* MeasureCombine::MeasureOf(CEngineCastingMeasureObject& source)
{
    if (CEngineMeasureObjectBase* measure = CEngineMeasureManager::GetMeasureObjectBase(&source))
        return measure;
    return CEngineMeasureCombineManager::GetMeasureObjectBase(&source);
}

// The result lies between -180 and 180 degrees, and coinciding points give 0 instead of an error.
// From (0, 0) to (0, 10) it is 90.
double MeasureCombine::Direction(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::numbers::pi;
}

// Reverses the sense of Direction and brings it into 0 up to, but not including, 360. A direction
// of 90 becomes 270; -90 gives 450, which Wrap turns into 90.
double MeasureCombine::ScreenAngle(const CKyPoint3D& a, const CKyPoint3D& b)
{
    return Wrap(360.0 - Direction(a, b));
}

// Corrects by a single turn, so the input must be at least -360 and below 720 to end in 0 to 360.
// ScreenAngle passes 180 to 540, well within that.
double MeasureCombine::Wrap(double degrees)
{
    if (degrees >= 360.0)
        return degrees - 360.0;
    if (degrees < 0.0)
        return degrees + 360.0;
    return degrees;
}

CKyPoint3D MeasureCombine::Along(const CKyPoint3D& from, double degrees, double length)
{
    return CEngineArithmeticGeometry().GetRadialMovementPoint(from, degrees, length);
}

bool MeasureCombine::IsFinite(const CKyPoint3D& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// An empty array counts as finite; callers that need points must check the count themselves.
bool MeasureCombine::AllFinite(const CKyPoint3DArray& points)
{
    for (const CKyPoint3D& point : points)
        if (!IsFinite(point))
            return false;
    return true;
}

// The offer takes the type of self, which Begin later compares with the shape. The return value is
// the number of offers added, here 1, so callers can sum it.
int MeasureCombine::Offer(const CEngineDrawObjectBase& self, Options& options, uint32_t variant, uint32_t mask)
{
    CEngineMeasureCombineOption offer;
    offer.SetType(self.GetType());
    offer.SetOption(variant);
    offer.SetObjectsTypeCombine(mask);
    options.push_back(offer);
    return 1;
}

// Must precede the adding of new points, since it removes those present. When the option belongs
// to another type it returns false before touching anything.
bool MeasureCombine::Begin(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                           CEngineMeasureCombineObjectBase& combine, const CEngineMeasureCombineOption& option)
{
    if (option.GetType() != shape.GetType())
        return false;
    Restart(shape, measure);
    // A copy first: the caller's option may be the stored one itself.
    CEngineMeasureCombineOption stored = option;
    combine.SetCombineOption(stored);
    return true;
}

void MeasureCombine::Restart(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure)
{
    shape.RemoveAllPoint();
    // Results of the former points would outlive them.
    measure.RemoveAllResult();
}

// Throws when there is no first point, so a caller never continues with a default position.
CKyPoint3D MeasureCombine::FirstPoint(CEngineCastingMeasureObject& source)
{
    CKyPoint3D point;
    if (!source.GetPoint(0, point))
        throw std::invalid_argument("a source without points");
    return point;
}

// One null or non-point source rejects the whole selection. With a minimum of 0, an empty
// selection passes.
bool MeasureCombine::ArePoints(const Sources& sources, std::size_t minimum)
{
    if (sources.size() < minimum)
        return false;
    for (const CEngineCastingMeasureObject* source : sources)
        if (source == nullptr || ShapeOf(*source) != kPoint)
            return false;
    return true;
}

int MeasureCombine::OfferThroughPoints(const CEngineDrawObjectBase& self, const Sources& sources, Options& options,
                                       std::size_t minimum)
{
    return ArePoints(sources, minimum) ? Offer(self, options, 0) : 0;
}

// The order of the sources becomes the order of the shape's points. A foreign option gives 0 and
// leaves the shape as it was; otherwise the result is whatever Completion returns.
int MeasureCombine::CalcThroughPoints(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                      CEngineMeasureCombineObjectBase& combine, Sources& sources,
                                      const CEngineMeasureCombineOption& option)
{
    if (!Begin(shape, measure, combine, option))
        return 0;
    for (CEngineCastingMeasureObject* source : sources) {
        if (source == nullptr)
            throw std::invalid_argument("a missing source");
        CKyPoint3D point = FirstPoint(*source);
        shape.AddPoint(point);
    }
    return shape.Completion();
}

// Stores the value, then marks it visible. The flag is set on a local value set, so it has to be
// handed back through AddResult; if the type cannot be read back, that step is skipped.
void MeasureCombine::StoreListed(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                                 double value, int radiusType)
{
    MeasureShape::Store(shape, measure, resultType, value, radiusType);
    CEngineMeasureValueSet stored;
    if (measure.GetResultValue(resultType, stored)) {
        stored.SetVisible(1);
        measure.AddResult(stored);
    }
}

void MeasureCombine::CompleteDimension(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                       const CKyPoint3D& anchor)
{
    // While a vertex is being dragged the status is left alone, so a recalculation on the way does
    // not end the drag.
    if (shape.GetStatus() != CEngineDrawObjectBase::kStatusMovingVertex)
        shape.SetStatus(CEngineDrawObjectBase::kStatusComplete);
    MeasureShape::CompleteResults(measure, {}, anchor);
}

// Needs the position to be set already and throws without it. X and Y are the results completed,
// with the point itself as the anchor, and the status follows the same drag rule as
// CompleteDimension.
int MeasureCombine::CompletePoint(CEngineMeasureObjectPoint& point)
{
    CKyPoint3D position;
    if (!point.GetPoint(0, position))
        throw std::invalid_argument("a constructed point without its point");
    if (point.GetStatus() != CEngineDrawObjectBase::kStatusMovingVertex)
        point.SetStatus(CEngineDrawObjectBase::kStatusComplete);
    MeasureShape::CompleteResults(point, {R::kX, R::kY}, position);
    return 1;
}

// The index selects what moves. With three points, index 1 shifts the second and recalculates
// through Completion, index 3 does nothing, and -1 shifts all three together with the label,
// without a call to Completion.
void MeasureCombine::OffsetDimension(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                                     CKyPoint3D& delta, int index)
{
    CKyPoint3DArray& points = *shape.GetPoints();
    if (index >= points.GetCount())
        return;
    if (index >= 0) {
        points[index] += delta;
        shape.Completion();
        return;
    }
    for (int i = 0; i < points.GetCount(); ++i)
        points[i] += delta;
    MeasureShape::MoveLabel(measure, delta, index);
}

// The callback computes the figure from the prepared drawing and runs only for a complete shape
// that is to be drawn. If it returns no figure, the label is left out too.
void MeasureCombine::DrawFigure(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, QPainter& painter,
                                double zoom, const CKyPoint3D& origin, double angle, int renderType,
                                const std::function<std::optional<Figure>(const ShapeDrawing& drawing)>& figure)
{
    if (shape.GetStatus() != CEngineDrawObjectBase::kStatusComplete)
        return;
    ShapeDrawing drawing(shape, painter, zoom, origin, angle, renderType);
    if (!drawing.IsDrawn())
        return;
    const std::optional<Figure> drawn = figure(drawing);
    if (!drawn)
        return;
    // The outline comes first, then the filled parts in the same colour, and the label last so
    // that it lies on top.
    drawing.DrawOutline(drawn->stroked);
    if (!drawn->filled.isEmpty())
        ShapePainting::Fill(painter, drawn->filled, drawing.OutlineColour());
    MeasureShape::DrawLabel(shape, measure, painter, zoom, origin, angle, renderType);
}
