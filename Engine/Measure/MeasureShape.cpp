/*
 * Shared steps of the measuring shapes: setting up, storing results, placing and drawing the
 * label, and exporting to DXF. Values enter through StoreResult, which adjusts Y or derives the
 * position and then calls Store to add the result to the measurement. Drawing and bounds depend on
 * the shape's status and on the measurement's visible flag. The parent manager supplies the view,
 * the image size and the live video state, and may be null.
 */
#include "Engine/Measure/MeasureShape.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineMeasureResultProperties.h"
#include "Engine/Measure/EngineMeasureTypes.h"

#include <cmath>

namespace R = EngineMeasureResult;

namespace {

CEngineObjectManager* ManagerOf(const CEngineDrawObjectBase& shape)
{
    // The cast is unchecked: it holds only while the parent manager of a measuring shape is a
    // CEngineObjectManager. A null parent stays null, which callers test for.
    return static_cast<CEngineObjectManager*>(shape.GetParentManager());
}

// The result of the type in the current unit, when the measurement holds it.
bool ShownResult(const CEngineMeasureObjectBase& measure, int resultType, void* view, double& value)
{
    CEngineMeasureValueSet held;
    if (!measure.GetResultValue(resultType, held))
        return false;
    value = held.GetDoubleValue(1, view);
    return true;
}

} // namespace

void MeasureShape::Construct(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int typeId,
                             int defaultResultType)
{
    CEngineApplicationManager& application = *EngineApplicationManager();
    // The type has to be set before ResultProperties is called below, because that looks the
    // properties up by the shape's type.
    shape.SetType(typeId);
    measure.SetDefaultResultType(defaultResultType);
    shape.SetVisible(application.GetEngineDisplayPropertiesPtr()->GetShowObjectImageOnCreated(typeId));
    measure.GetResultDisplayPtr()->SetParent(&shape);
    const CEngineMeasureResultProperties* properties = ResultProperties(shape);
    // A type without result properties starts with its label hidden.
    measure.SetVisibleResultValue(properties ? properties->GetShow() : 0);
}

CEngineMeasureResultProperties* MeasureShape::ResultProperties(const CEngineDrawObjectBase& shape)
{
    return EngineApplicationManager()->GetEngineMeasureResultShowPropertiesPtr(shape.GetType());
}

void MeasureShape::CompleteResults(CEngineMeasureObjectBase& measure, std::initializer_list<int> resultTypes,
                                   const CKyPoint3D& anchor)
{
    // Runs in list order, so X and Y must precede position, which reads them back from the
    // measurement. The label is updated last, once the results and its anchor are in place.
    for (int type : resultTypes)
        measure.CalcResultValue(type);
    AnchorLabel(measure, anchor);
    measure.UpdateResultDisplay();
}

void MeasureShape::AnchorLabel(CEngineMeasureObjectBase& measure, const CKyPoint3D& anchor)
{
    CEngineMeasureResultDisplayBase& label = *measure.GetResultDisplayPtr();
    CKyPoint3D first = anchor;
    CKyPoint3D second(anchor.x + kLabelOffsetX, anchor.y + kLabelOffsetY, anchor.z);
    // Old points go first, so that calling this again moves the label instead of adding a second
    // pair of points.
    label.RemoveAllPoint();
    label.AddPoint(first);
    label.AddPoint(second);
    label.Completion();
}

void MeasureShape::Store(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                         double value, int radiusType)
{
    const CEngineMeasureResultProperties* properties = ResultProperties(shape);
    CEngineMeasureValueSet result;
    result.SetResultType(resultType);
    result.SetDoubleValue(value);
    // The flag is taken from the properties at the time of storing; without properties the result
    // is kept but not listed.
    result.SetVisible(properties ? properties->GetBoolProperty(resultType) : 0);
    result.SetRadiusType(radiusType);
    result.SetOwnerObject(&shape);
    measure.AddResult(result);
}

void MeasureShape::StoreResult(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                               int resultType, double value, int radiusType)
{
    // For position the passed value and radius type are ignored. StorePosition must finish through
    // Store, since coming back here would recurse without end.
    if (resultType == R::kPosition)
        StorePosition(shape, measure);
    else if (resultType == R::kY)
        Store(shape, measure, resultType, StoredY(shape, value), radiusType);
    else
        Store(shape, measure, resultType, value, radiusType);
}

double MeasureShape::StoredY(const CEngineDrawObjectBase& shape, double y)
{
    CEngineObjectManager* manager = ManagerOf(shape);
    // In a live video view Y is stored with its sign turned, so a y of 120 is held as -120;
    // without a manager it stays as it is. Only the stored result is affected, not the shape's
    // vertices.
    return manager != nullptr && manager->IsLiveVideoView() != 0 ? -y : y;
}

void MeasureShape::StorePosition(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure)
{
    // Position is twice the distance from the reference point to the measured one: reference (10,
    // 20) and shown (13, 24) give 2 * 5 = 10. The measured X and Y are read in the current unit
    // and the view's alignment, and the position is a type that calibration does not convert
    // again. The null tests come first in the condition because the later terms use both pointers.
    const CEngineMeasureResultProperties* properties = ResultProperties(shape);
    CEngineObjectManager* manager = ManagerOf(shape);
    double position = 0.0;
    double x = 0.0;
    double y = 0.0;
    // Without both own coordinates there is nothing to compare: 0 as well.
    if (properties != nullptr && manager != nullptr && properties->GetReferenceValueUse(R::kX) != 0 &&
        properties->GetReferenceValueUse(R::kY) != 0 &&
        ShownResult(measure, R::kX, manager->GetParentView(), x) &&
        ShownResult(measure, R::kY, manager->GetParentView(), y))
        position = 2.0 * std::hypot(properties->GetReferenceValue(R::kX) - x,
                                    properties->GetReferenceValue(R::kY) - y);
    Store(shape, measure, R::kPosition, position);
}

void MeasureShape::DrawResults(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure,
                               QPainter& painter, double zoom, const CKyPoint3D& origin, double angle,
                               int renderType)
{
    const int count = shape.GetPointCount();
    if (shape.GetStatus() != CEngineDrawObjectBase::kStatusComplete) {
        CEngineObjectManager* manager = ManagerOf(shape);
        if (count <= 0 || manager == nullptr)
            return;
        // While the shape is being drawn, the live result follows the hovered vertex, or the last
        // one when the hovered index is out of range: with 4 vertices and -1 it is vertex 3.
        const int hovered = shape.GetMouseOveredPoint();
        CKyPoint3D vertex;
        shape.GetPoint(hovered >= 0 && hovered < count ? hovered : count - 1, vertex);
        const QPointF at =
            ShapeDrawing::MapPoint(shape, vertex, zoom, origin, angle, manager->IsLiveVideoView() != 0);
        // A kind without a live result has no result of its default type 0.
        measure.DrawRealTimeResult(painter, CKyPoint3D(at.x(), at.y(), 0.0),
                                   QSize(manager->GetImgWidth(), manager->GetImgHeight()), zoom, origin,
                                   angle);
        return;
    }
    DrawLabel(shape, measure, painter, zoom, origin, angle, renderType);
}

void MeasureShape::DrawLabel(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, QPainter& painter,
                             double zoom, const CKyPoint3D& origin, double angle, int renderType)
{
    // The status is tested again here because this can be called without going through
    // DrawResults.
    if (shape.GetStatus() == CEngineDrawObjectBase::kStatusComplete && measure.IsVisibleResultValue() != 0)
        measure.GetResultDisplayPtr()->Draw(painter, zoom, origin, angle, renderType);
}

CKyRect MeasureShape::Bound(const CKyRect& shapeBound, CEngineMeasureObjectBase& measure)
{
    if (measure.IsVisibleResultValue() == 0)
        return shapeBound;
    // A label that is not complete has the all-zero rectangle, which would
    // stretch the bounds to the image origin.
    const CKyRect label = measure.GetResultDisplayPtr()->GetBoundRect();
    if (label == CKyRect())
        return shapeBound;
    // The union of both rectangles, which relies on left not exceeding right and top not exceeding
    // bottom in each.
    return CKyRect(std::min(shapeBound.left, label.left), std::min(shapeBound.top, label.top),
                   std::max(shapeBound.right, label.right), std::max(shapeBound.bottom, label.bottom));
}

void MeasureShape::MoveLabel(CEngineMeasureObjectBase& measure, CKyPoint3D& delta, int index)
{
    CEngineMeasureResultDisplayBase& label = *measure.GetResultDisplayPtr();
    // The label moves only with a negative index; an index of 0 or more leaves it in place. A
    // label without points has nothing to shift.
    if (index < 0 && label.GetPointCount() > 0)
        label.OffsetPoint(delta, -1);
}

double MeasureShape::DxfScale(const CEngineDrawObjectBase& shape)
{
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    // Without calibration the drawing keeps pixels as its unit.
    if (node == nullptr)
        return 1.0;
    CEngineObjectManager* manager = ManagerOf(shape);
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    // Micrometres per pixel become millimetres per pixel: 2.5 gives 0.0025, so 400 pixels export
    // as 1 mm. Without a manager the node is asked with a size of 0 by 0.
    return CEngineCalibrationManager::GetConvertUnit(node->GetUPP(width, height),
                                                     CEngineCalibrationManager::kMicrometre,
                                                     CEngineCalibrationManager::kMillimetre);
}

KyDxfCoord MeasureShape::DxfPoint(const CEngineDrawObjectBase& shape, const CKyPoint3D& point)
{
    const double scale = DxfScale(shape);
    // z is no pixel length: only its unit changes.
    const bool calibrated = EngineCalibrationManager()->GetCurrentCalibrationNode() != nullptr;
    const double zScale =
        calibrated ? CEngineCalibrationManager::GetConvertUnit(1.0, CEngineCalibrationManager::kMicrometre,
                                                               CEngineCalibrationManager::kMillimetre)
                   : 1.0;
    // Image y runs down and DXF y runs up, hence the sign. At 2.5 micrometres per pixel, (400,
    // 200, 50) becomes (1, -0.5, 0.05).
    return {point.x * scale, -point.y * scale, point.z * zScale};
}

CKyDxfEntity* MeasureShape::DxfPolyline(const CEngineDrawObjectBase& shape, const CKyPoint3DArray& points,
                                        bool closed)
{
    // One vertex makes no line, so callers must expect null. Otherwise the entity is newly
    // allocated and nothing here keeps it: ownership passes to the caller.
    if (points.GetCount() < 2)
        return nullptr;
    auto* polyline = new CKyDxfLwPolyline();
    for (const CKyPoint3D& point : points) {
        const KyDxfCoord at = DxfPoint(shape, point);
        // A lightweight polyline has two-dimensional vertices, so z is dropped.
        polyline->AddVertex(at.x, at.y);
    }
    // The closing edge comes from the flag; the first vertex is not repeated.
    polyline->flags = closed ? CKyDxfLwPolyline::kClosed : 0;
    return polyline;
}
