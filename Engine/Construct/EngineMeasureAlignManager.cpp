/*
 * Turns a selection of measured objects into a coordinate record with a centre, an angle and a
 * rotation pivot. One prototype object per alignment kind decides whether a selection suits it,
 * and the helpers at the top reduce the selected shapes to one reference point or two axis points.
 * For the key kind, InquiryAlignOption has to run before CreateAlignObject, because it puts the
 * origin and angle into the option that CreateAlignObject reads. CreateAlignObject tests the
 * selection again, edits a copy of the view's current record and hands it to the alignment data
 * manager.
 */
#include "Engine/Construct/EngineMeasureAlignManager.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Construct/EngineMeasureAlignObject.h"
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Construct/EngineMeasureCombineUIAlignKeyDlg.h"
#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Draw/EngineDrawObjectRectangle.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureOutline.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>

#include <cmath>
#include <numbers>
#include <optional>

namespace T = EngineMeasureType;

namespace {

struct AlignText
{
    int type;
    int name;
    int description;
    uint32_t icon;
};

// Kind, name string id, description string id, icon id. Rows are found by kind, so their order
// does not matter, but a kind without a row has no texts and no icon.
constexpr AlignText kAlignTexts[] = {
    {T::kAlignXY, 8233, 8234, 8151},      {T::kAlignXAxis, 8235, 8236, 8148}, {T::kAlignYAxis, 8237, 8238, 8152},
    {T::kAlignXMove, 8240, 8241, 8149},   {T::kAlignYMove, 8242, 8243, 8153}, {T::kAlignXRotate, 8244, 8245, 8150},
    {T::kAlignKey, 8266, 8267, 8266},
};

const AlignText* TextOf(int type)
{
    for (const AlignText& text : kAlignTexts)
        if (text.type == type)
            return &text;
    return nullptr;
}

// The direction from p to q in degrees, in (0, 360].
double Direction(const CKyPoint3D& p, const CKyPoint3D& q)
{
    // Taking p minus q points the opposite way; adding 180 turns it back and moves the range from
    // (-180, 180] to (0, 360]. From (0, 0) to (0, 1) atan2 gives -90, so the result is 90; to (1,
    // 0) it gives 180, so the result is 360, not 0.
    return std::atan2(p.y - q.y, p.x - q.x) * 180.0 / std::numbers::pi + 180.0;
}

CKyPoint3D MeanOf(const CKyPoint3DArray& points)
{
    CKyPoint3D mean(0.0, 0.0, 0.0);
    const int count = points.GetCount();
    // An empty array yields (0, 0, 0) instead of a division by zero. z is not averaged and stays
    // 0.
    if (count == 0)
        return mean;
    for (int i = 0; i < count; ++i) {
        mean.x += points[i].x;
        mean.y += points[i].y;
    }
    mean.x /= count;
    mean.y /= count;
    return mean;
}

// The rectangle's corners from its five defining points; none without them.
CKyPoint3DArray RectangleCorners(const CKyPoint3DArray& points)
{
    if (points.GetCount() < 5)
        return {};
    CKyPoint3DArray defining;
    for (int i = 0; i < 5; ++i)
        defining.Add(points[i]);
    return CEngineDrawObjectRectangle::Corners(defining);
}

// The two points that give an axis's origin and direction.
std::optional<std::pair<CKyPoint3D, CKyPoint3D>> AxisPoints(const std::vector<CEngineCastingMeasureObject*>& sources)
{
    // Two sources each count as one point, the mean of their points. The first becomes the origin,
    // so the selection order sets the axis direction.
    if (sources.size() == 2)
        return std::make_pair(MeanOf(*sources[0]->GetPoints()), MeanOf(*sources[1]->GetPoints()));
    if (sources.size() != 1)
        return std::nullopt;
    const CKyPoint3DArray& points = *sources[0]->GetPoints();
    if (sources[0]->GetType() == T::kRectangle) {
        const CKyPoint3DArray corners = RectangleCorners(points);
        if (corners.GetCount() < 2)
            return std::nullopt;
        const CEngineArithmeticGeometry geometry;
        // The axis starts at the rectangle's centroid and runs through the middle of the side
        // between its first two corners.
        return std::make_pair(MeasureOutline::Centroid(corners, true), geometry.GetMidPoint(corners[0], corners[1]));
    }
    CKyPoint3D first;
    CKyPoint3D second;
    if (!CEngineArithmeticGeometry().GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0))
        return std::nullopt;
    return std::make_pair(first, second);
}

// The reference point of one object, z 0.
std::optional<CKyPoint3D> ReferenceOf(CEngineCastingMeasureObject& source)
{
    CKyPoint3D centre;
    if (MeasureCombine::ShapeOf(source) == MeasureCombine::kPoint) {
        centre = MeanOf(*source.GetPoints());
    } else if (source.GetType() == T::kRectangle) {
        const CKyPoint3DArray corners = RectangleCorners(*source.GetPoints());
        if (corners.GetCount() == 0)
            return std::nullopt;
        centre = MeasureOutline::Centroid(corners, true);
    } else if (!CEngineMeasureCombineObjectCenterPoint::CentreOf(source, centre)) {
        return std::nullopt;
    }
    centre.z = 0.0;
    if (!MeasureCombine::IsFinite(centre))
        return std::nullopt;
    return centre;
}

// Micrometres per pixel of the current node at that image size, when usable.
std::optional<double> UsableUpp(int width, int height)
{
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    if (node == nullptr)
        return std::nullopt;
    const double upp = node->GetUPP(width, height);
    // The caller divides by this value, so zero, negative, infinite and NaN scales are turned away
    // here.
    if (!std::isfinite(upp) || upp <= 0.0)
        return std::nullopt;
    return upp;
}

} // namespace

struct CEngineMeasureAlignManager::Prototypes
{
    CEngineMeasureAlignObjectXY xy;
    CEngineMeasureAlignObjectXAxis xAxis;
    CEngineMeasureAlignObjectYAxis yAxis;
    CEngineMeasureAlignObjectXMove xMove;
    CEngineMeasureAlignObjectYMove yMove;
    CEngineMeasureAlignObjectXRotate xRotate;
    CEngineMeasureAlignObjectKey key;
};

CEngineMeasureAlignManager::CEngineMeasureAlignManager() : m_prototypes(std::make_unique<Prototypes>()) {}

// Defined here because unique_ptr needs the complete Prototypes type to destroy it, and the header
// only declares that struct.
CEngineMeasureAlignManager::~CEngineMeasureAlignManager() = default;

CEngineMeasureAlignObjectBase* CEngineMeasureAlignManager::PrototypeOf(int type) const
{
    Prototypes& p = *m_prototypes;
    // The array position is the type minus kAlignFirst, so this list must follow the numeric order
    // of the type codes. The range test below keeps the index inside it.
    CEngineMeasureAlignObjectBase* const inOrder[] = {&p.xy, &p.xAxis, &p.yAxis, &p.xMove, &p.yMove, &p.xRotate, &p.key};
    if (type < T::kAlignFirst || type > T::kAlignLast)
        return nullptr;
    return inOrder[type - T::kAlignFirst];
}

void CEngineMeasureAlignManager::CanAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                std::vector<CEngineMeasureCombineOption>& options)
{
    if (!IsLiveVideoView())
        return;
    options.clear();
    for (int type = T::kAlignFirst; type <= T::kAlignLast; ++type)
        PrototypeOf(type)->CanAlignObject(sources, options);
}

int CEngineMeasureAlignManager::InquiryAlignOption(CEngineMeasureCombineOption& option)
{
    if (option.GetType() != T::kAlignKey)
        return 1;
    // The entered origin is converted to image pixels, which needs a node.
    const std::optional<double> upp = UsableUpp(GetImgWidth(), GetImgHeight());
    if (!upp)
        return 0;
    CEngineMeasureCombineUIAlignKeyDlg dialog(QApplication::activeWindow());
    const int answer = dialog.DoModal();
    const double x = CEngineCalibrationManager::GetConvertUnit(dialog.m_dX, dialog.m_nUnit, CEngineCalibrationManager::kMicrometre);
    const double y = CEngineCalibrationManager::GetConvertUnit(dialog.m_dY, dialog.m_nUnit, CEngineCalibrationManager::kMicrometre);
    const double z = CEngineCalibrationManager::GetConvertUnit(dialog.m_dZ, dialog.m_nUnit, CEngineCalibrationManager::kMicrometre);
    // X and Y are divided by the micrometres per pixel, Z is not: at 2 micrometres per pixel an
    // entered X of 1000 micrometres becomes 500.
    option.GetPointArray()->Add(CKyPoint3D(x / *upp, y / *upp, z));
    option.SetDoubleValue(dialog.m_dAngle);
    return answer == KyUi::IDOK ? 1 : 0;
}

void CEngineMeasureAlignManager::CreateAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                   CEngineMeasureCombineOption& option, void* view,
                                                   std::vector<CEngineDrawObjectBase*>& /*created*/)
{
    const int type = option.GetType();
    CEngineMeasureAlignObjectBase* prototype = PrototypeOf(type);
    if (prototype == nullptr)
        return;
    // Only a selection that this kind is offered for.
    std::vector<CEngineMeasureCombineOption> offered;
    // One null entry stops the whole call before sources are dereferenced further down. The key
    // kind accepts any selection, so its own test would not catch it.
    for (const CEngineCastingMeasureObject* source : sources)
        if (source == nullptr)
            return;
    // The offers go into a local list and are dropped; the call serves as a test. It also
    // guarantees the source counts relied on below: one for the centre kinds, one or two for an
    // axis.
    if (!prototype->CanAlignObject(sources, offered))
        return;

    CEngineAlignmentDataManager* alignments = EngineAlignmentDataManager();
    // Because the work starts from the current record, whatever a kind does not set carries over,
    // such as the pivot for the key kind.
    CEngineAlignmentData record = alignments->GetCurrentAlignmentData(view);
    const bool live = IsLiveVideoView() != 0;
    switch (type) {
    case T::kAlignXAxis:
    case T::kAlignYAxis: {
        auto axis = AxisPoints(sources);
        if (!axis)
            return;
        auto [a, b] = *axis;
        // In live video the measured y is negated before it enters the record and before the
        // direction is taken, so the angle follows: (0, 0) to (1, 1) gives 315 instead of 45.
        if (live) {
            a.y = -a.y;
            b.y = -b.y;
        }
        if (!MeasureCombine::IsFinite(a) || !MeasureCombine::IsFinite(b) ||
            (std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint))
            return;
        const CKyPoint3D origin(a.x, a.y, 0.0);
        record.SetCenter(origin);
        record.SetRotatePivot(origin);
        // The record's angle is that of the X axis, so a selected Y axis has 90 taken off: a
        // direction of 90 gives 0, and one of 45 gives -45.
        record.SetAngle(Direction(a, b) - (type == T::kAlignYAxis ? 90.0 : 0.0));
        break;
    }
    case T::kAlignKey: {
        if (option.GetPointArray()->GetCount() == 0)
            return;
        const CKyPoint3D origin = (*option.GetPointArray())[0];
        if (!MeasureCombine::IsFinite(origin) || !std::isfinite(option.GetDoubleValue()))
            return;
        record.SetCenter(origin);
        record.SetAngle(option.GetDoubleValue());
        break;
    }
    default: {
        std::optional<CKyPoint3D> reference = ReferenceOf(*sources.front());
        if (!reference)
            return;
        CKyPoint3D c = *reference;
        if (live)
            c.y = -c.y;
        const double angle = record.GetAngle();
        const CKyPoint3D pivot = record.GetRotatePivot();
        if (type == T::kAlignXY) {
            record.SetCenter(CKyPoint3D(c.x, c.y, 0.0));
        } else if (type == T::kAlignXRotate) {
            // The centre stays where it is; the X axis is turned to run from it through the
            // reference point.
            record.SetAngle(Direction(record.GetCenter(), c));
        } else {
            // Into the axes' frame, keep the origin's place along the moved
            // axis, and back.
            const CKyPoint3D p = record.GetCenter().RotatePointDuplicate(pivot, -angle);
            CKyPoint3D moved = c.RotatePointDuplicate(pivot, -angle);
            // An X move keeps the origin's x in the axes' frame and takes the reference's y; a Y
            // move does the reverse. With angle 0, origin (10, 20) and reference (50, 60), X gives
            // (10, 60) and Y gives (50, 20).
            if (type == T::kAlignXMove)
                moved.x = p.x;
            else
                moved.y = p.y;
            record.SetCenter(moved.RotatePointDuplicate(pivot, angle));
        }
        break;
    }
    }
    alignments->AddAlignment(view, record, 1);
}

std::wstring CEngineMeasureAlignManager::GetAlignObjectName(CEngineMeasureCombineOption option)
{
    const AlignText* text = TextOf(option.GetType());
    return text ? EngineResourceManager()->GetResourceString(text->name) : std::wstring();
}

std::wstring CEngineMeasureAlignManager::GetAlignObjectDescription(CEngineMeasureCombineOption option)
{
    const AlignText* text = TextOf(option.GetType());
    return text ? EngineResourceManager()->GetResourceString(text->description) : std::wstring();
}

uint32_t CEngineMeasureAlignManager::GetAlignObjectUIResource(CEngineMeasureCombineOption option)
{
    const AlignText* text = TextOf(option.GetType());
    return text ? text->icon : 0xFFFFFFFFu;
}

CEngineMeasureObjectBase* CEngineMeasureAlignManager::GetMeasureObjectBase(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    const int type = object->GetType();
    // The type range is tested before the cast, so a measurement object of another kind gives null
    // even where the cast could succeed.
    if (type < T::kAlignFirst || type > T::kAlignLast)
        return nullptr;
    return dynamic_cast<CEngineMeasureObjectBase*>(object);
}
