/*
 * Turns a selection of measurements into offers, and a chosen offer into new objects. The option's
 * type code picks the branch at each step, its bits pick the variant, and codes that no
 * construction here claims are passed to the alignment manager. The option's point array carries
 * data between steps: crossings, division points, tangent ends or the offset vector. Creation runs
 * on a working copy of the option, and each new object ends up either in the created list or
 * deleted.
 */
#include "Engine/Construct/EngineMeasureCombineManager.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"
#include "Engine/Construct/EngineMeasureCombineObjectArc.h"
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircle.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectConcentricity.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineObjectEllipse.h"
#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"
#include "Engine/Construct/EngineMeasureCombineObjectIntersectionPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectLine.h"
#include "Engine/Construct/EngineMeasureCombineObjectParallelism.h"
#include "Engine/Construct/EngineMeasureCombineObjectPerpendicularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectSegmentPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"
#include "Engine/Construct/EngineMeasureCombineUICircleTangentDlg.h"
#include "Engine/Construct/EngineMeasureCombineUIOffsetDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointAngleDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointEvenDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISegmentpointPercentDlg.h"
#include "Engine/Construct/EngineMeasureCombineUISelectCombineUI.h"
#include "Engine/Construct/MeasureCombine.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>

#include <cmath>

namespace T = EngineMeasureType;

namespace {

// Name, description and icon of one construction (or one of its variants).
struct Texts
{
    // Name and description are ids to look up with GetResourceString, while the icon id is handed
    // to the caller as it stands.
    int name;
    int description;
    uint32_t icon;
};

// Finds the texts by type first and by option bits second, where the first matching bit wins. No
// value means the code is not a construction, and the three public lookups then ask the alignment
// manager instead.
std::optional<Texts> TextsOf(const CEngineMeasureCombineOption& option)
{
    const uint32_t bits = option.GetOption();
    switch (option.GetType()) {
    case T::kCombineCenterPoint:
        return Texts{8050, 8072, 8009};
    case T::kCombineIntersectionPoint:
        return Texts{8049, 8071, 8016};
    case T::kCombineDistance:
        // The bits are tested in the order 2, 8, 4, 1, so the order matters when several are set:
        // bits 12 (8 and 4) give name 8046, not 8047. With none of them set, the general distance
        // texts apply.
        if (bits & 2)
            return Texts{8045, 8067, 8019};
        if (bits & 8)
            return Texts{8046, 8068, 8018};
        if (bits & 4)
            return Texts{8047, 8069, 8020};
        if (bits & 1)
            return Texts{8048, 8070, 8027};
        return Texts{8044, 8066, 8019};
    case T::kCombineAngle:
        // With bits 1 and 2 both set, bit 1 names the offer. CreateCombineObject splits such an
        // option before it names the objects, so each of the two angles still gets its own name.
        if (bits & 1)
            return Texts{8041, 8063, 8015};
        if (bits & 2)
            return Texts{8042, 8064, 8021};
        return Texts{8043, 8065, 8015};
    case T::kCombineSegmentPoint:
        if (bits & 1)
            return Texts{8051, 8073, 8025};
        // Mask 6 matches bit 2 or bit 4, so both of these variants share one set of texts.
        if (bits & 6)
            return Texts{8052, 8074, 8024};
        return Texts{8053, 8075, 8024};
    case T::kCombineLine:
        if (bits & 1)
            return Texts{8268, 8269, 8267};
        return Texts{8054, 8076, 8017};
    case T::kCombineCircle:
        return Texts{8055, 8077, 8010};
    case T::kCombineArc:
        return Texts{8056, 8078, 8008};
    case T::kCombineEllipse:
        return Texts{8222, 8223, 8142};
    case T::kCombineStraightness:
        return Texts{8059, 8081, 8026};
    case T::kCombineCircularity:
        return Texts{8057, 8079, 8011};
    case T::kCombineConcentricity:
        return Texts{8058, 8080, 8012};
    case T::kCombineParallelism:
        return Texts{8060, 8082, 8022};
    case T::kCombinePerpendicularity:
        return Texts{8061, 8083, 8023};
    case T::kCombineFlatness:
        return Texts{8062, 8084, 8014};
    case T::kCombineOffsetCopy:
        return Texts{8246, 8247, 8154};
    default:
        return std::nullopt;
    }
}

CKyPoint3D Rotated(const CKyPoint3D& point, const CKyPoint3D& centre, double degrees)
{
    return point.RotatePointDuplicate(centre, degrees);
}

double ToMicrometres(double value, int unit)
{
    return CEngineCalibrationManager::GetConvertUnit(value, unit, CEngineCalibrationManager::kMicrometre);
}

} // namespace

// In the order the constructions are asked for offers.
struct CEngineMeasureCombineManager::Prototypes
{
    CEngineMeasureCombineObjectLine line;
    CEngineMeasureCombineObjectCircle circle;
    CEngineMeasureCombineObjectArc arc;
    CEngineMeasureCombineObjectEllipse ellipse;
    CEngineMeasureCombineObjectAngle angle;
    CEngineMeasureCombineObjectDistance distance;
    CEngineMeasureCombineObjectIntersectionPoint intersection;
    CEngineMeasureCombineObjectCenterPoint centre;
    CEngineMeasureCombineObjectSegmentPoint segment;
    CEngineMeasureCombineObjectStraightness straightness;
    CEngineMeasureCombineObjectCircularity circularity;
    CEngineMeasureCombineObjectConcentricity concentricity;
    CEngineMeasureCombineObjectParallelism parallelism;
    CEngineMeasureCombineObjectPerpendicularity perpendicularity;
    CEngineMeasureCombineObjectFlatness flatness;

    // This list, not the member order, decides the order of the offers: centre is the eighth
    // member but is asked fifth. The pointers refer to members of this struct, so they are valid
    // only while it lives.
    std::vector<CEngineMeasureCombineObjectBase*> InOfferOrder()
    {
        return {&line,     &circle,   &arc,          &ellipse,     &centre,           &intersection,
                &distance, &angle,    &segment,      &straightness, &circularity, &perpendicularity,
                &concentricity, &parallelism, &flatness};
    }
};

CEngineMeasureCombineManager::CEngineMeasureCombineManager() : m_prototypes(std::make_unique<Prototypes>()) {}

// Defined here, where Prototypes is a complete type, because unique_ptr needs the full definition
// to delete it.
CEngineMeasureCombineManager::~CEngineMeasureCombineManager() = default;

void CEngineMeasureCombineManager::SetLiveVideoView(int live)
{
    CEngineObjectManager::SetLiveVideoView(live);
    m_alignManager.SetLiveVideoView(live);
}

void CEngineMeasureCombineManager::SetImgWidth(int width)
{
    CEngineObjectManager::SetImgWidth(width);
    m_alignManager.SetImgWidth(width);
}

void CEngineMeasureCombineManager::SetImgHeight(int height)
{
    CEngineObjectManager::SetImgHeight(height);
    m_alignManager.SetImgHeight(height);
}

void CEngineMeasureCombineManager::CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                    std::vector<CEngineMeasureCombineOption>& options)
{
    options.clear();
    // The alignments are asked first, so their offers head the list. Positions matter, because
    // SelectCombineUI reports the pick by its place in this same vector.
    m_alignManager.CanAlignObject(sources, options);
    // The answers are ignored, since each prototype appends its own offers. One prototype may add
    // several or none: two crossing lines get two offers from the angle, two parallel lines get
    // one.
    for (CEngineMeasureCombineObjectBase* prototype : m_prototypes->InOfferOrder())
        prototype->CanCombineObject(sources, options);
    const CEngineCalibrationManager* calibration = EngineCalibrationManager();
    // The offset copy needs a calibration node because CreateOffsetCopies divides the entered
    // vector by a scale taken from that node. Any non-empty selection is enough here, whatever the
    // shapes in it.
    if (!sources.empty() && calibration->GetCurrentCalibrationNode() != nullptr &&
        calibration->GetCurUnit() != CEngineCalibrationManager::kPixel) {
        CEngineMeasureCombineOption offset;
        offset.SetType(T::kCombineOffsetCopy);
        options.push_back(offset);
    }
}

int CEngineMeasureCombineManager::SelectCombineUI(std::vector<CEngineMeasureCombineOption>& options)
{
    CEngineMeasureCombineUISelectCombineUI popup;
    popup.SetEnableDrag(false);
    popup.SetCombineOptions(options);
    return popup.exec() == QDialog::Accepted ? popup.GetSelected() : -1;
}

int CEngineMeasureCombineManager::InquiryCombineOption(CEngineMeasureCombineOption& option)
{
    QWidget* owner = QApplication::activeWindow();
    switch (option.GetType()) {
    case T::kCombineSegmentPoint: {
        const uint32_t bits = option.GetOption();
        // The first matching bit picks the dialog: even division, then percentage, then angle.
        // Whichever is used, its value goes into the option's one double value, so the calculation
        // has to read the same bits to know what the number means. An option with none of the
        // three bits returns 0, just like a cancelled dialog.
        if (bits & CEngineMeasureCombineObjectSegmentPoint::kEvenDivision) {
            CEngineMeasureCombineUISegmentpointEvenDlg dialog(owner);
            if (dialog.DoModal() != KyUi::IDOK)
                return 0;
            option.SetDoubleValue(dialog.m_nNumOfPt);
        } else if (bits & CEngineMeasureCombineObjectSegmentPoint::kPercentage) {
            CEngineMeasureCombineUISegmentpointPercentDlg dialog(owner);
            if (dialog.DoModal() != KyUi::IDOK)
                return 0;
            option.SetDoubleValue(dialog.m_dPercent);
        } else if (bits & CEngineMeasureCombineObjectSegmentPoint::kAngle) {
            CEngineMeasureCombineUISegmentpointAngleDlg dialog(owner);
            if (dialog.DoModal() != KyUi::IDOK)
                return 0;
            option.SetDoubleValue(dialog.m_dAngle);
        } else {
            return 0;
        }
        break;
    }
    case T::kCombineLine:
        // The tangent dialog appears only when the option allows both tangent kinds, that is when
        // bits 2 and 4 are both set. The answer narrows it to one: 2 when the dialog's choice is
        // 0, otherwise 4. With only one of the bits set there is nothing to ask.
        if (option.GetObjectsTypeCombine() == MeasureCombine::kCircle && (option.GetOption() & 2) &&
            (option.GetOption() & 4)) {
            CEngineMeasureCombineUICircleTangentDlg dialog(owner);
            if (dialog.DoModal() != KyUi::IDOK)
                return 0;
            option.SetOption(dialog.m_nTangentOption == 0 ? 2u : 4u);
        }
        break;
    case T::kCombineOffsetCopy: {
        CEngineMeasureCombineUIOffsetDlg dialog(owner);
        const int answer = dialog.DoModal();
        // The vector is stored in micrometres whatever unit the dialog used, because
        // CreateOffsetCopies divides it by the scale without knowing that unit. An entry of 2
        // millimetres is stored as 2000.
        option.GetPointArray()->Add(CKyPoint3D(ToMicrometres(dialog.m_dX, dialog.m_nUnit),
                                               ToMicrometres(dialog.m_dY, dialog.m_nUnit),
                                               ToMicrometres(dialog.m_dZ, dialog.m_nUnit)));
        if (answer != KyUi::IDOK)
            return 0;
        break;
    }
    default:
        break;
    }
    // Reached by every code that was not turned back above, constructions included, so the
    // alignment manager's answer is the final result for those as well.
    return m_alignManager.InquiryAlignOption(option);
}

CEngineDrawObjectBase* CEngineMeasureCombineManager::NewConstruction(int type,
                                                                    const CEngineMeasureCombineOption& named)
{
    CEngineDrawObjectBase* object = nullptr;
    // A type without a case gives null, which CalcAndKeep accepts. For any other result the caller
    // must either append the object to created or delete it.
    switch (type) {
    case T::kCombineCenterPoint: object = new CEngineMeasureCombineObjectCenterPoint; break;
    case T::kCombineIntersectionPoint: object = new CEngineMeasureCombineObjectIntersectionPoint; break;
    case T::kCombineDistance: object = new CEngineMeasureCombineObjectDistance; break;
    case T::kCombineAngle: object = new CEngineMeasureCombineObjectAngle; break;
    case T::kCombineSegmentPoint: object = new CEngineMeasureCombineObjectSegmentPoint; break;
    case T::kCombineLine: object = new CEngineMeasureCombineObjectLine; break;
    case T::kCombineCircle: object = new CEngineMeasureCombineObjectCircle; break;
    case T::kCombineArc: object = new CEngineMeasureCombineObjectArc; break;
    case T::kCombineEllipse: object = new CEngineMeasureCombineObjectEllipse; break;
    case T::kCombineStraightness: object = new CEngineMeasureCombineObjectStraightness; break;
    case T::kCombineCircularity: object = new CEngineMeasureCombineObjectCircularity; break;
    case T::kCombineConcentricity: object = new CEngineMeasureCombineObjectConcentricity; break;
    case T::kCombineParallelism: object = new CEngineMeasureCombineObjectParallelism; break;
    case T::kCombinePerpendicularity: object = new CEngineMeasureCombineObjectPerpendicularity; break;
    case T::kCombineFlatness: object = new CEngineMeasureCombineObjectFlatness; break;
    default: return nullptr;
    }
    object->SetParentManager(this);
    // The name comes from the option passed in, not from the new object, since the variant bits
    // choose the text. Callers must therefore narrow the bits before calling, as the angle case of
    // CreateCombineObject does.
    object->SetName(GetCombineObjectName(named));
    return object;
}

void CEngineMeasureCombineManager::CalcAndKeep(CEngineDrawObjectBase* object,
                                               std::vector<CEngineCastingMeasureObject*>& sources,
                                               CEngineMeasureCombineOption& option,
                                               std::vector<CEngineDrawObjectBase*>& created)
{
    // The draw side and the combine side are separate bases of one object, so only a dynamic_cast
    // can cross between them. A null object yields null here and ends in the delete below, where
    // deleting null does nothing.
    auto* combine = dynamic_cast<CEngineMeasureCombineObjectBase*>(object);
    // The calculation may also write into option, so the caller must pass the record whose results
    // it wants to read afterwards.
    if (combine != nullptr && combine->CalcCombineObject(sources, option))
        created.push_back(object);
    else
        delete object;
}

void CEngineMeasureCombineManager::CreateCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                       CEngineMeasureCombineOption& option, void* view,
                                                       std::vector<CEngineDrawObjectBase*>& created)
{
    // All changes go to this copy, and the caller's option keeps its original bits until the last
    // statement. The even division test below relies on that by reading option rather than work.
    CEngineMeasureCombineOption work = option;
    const int type = work.GetType();
    switch (type) {
    case T::kCombineIntersectionPoint: {
        // One point object per crossing.
        const CKyPoint3DArray crossings = *work.GetPointArray();
        // The crossings were copied out beforehand, so emptying the array of each per-object
        // option cannot disturb the loop. Three crossings give three objects, each calculated from
        // an option holding a single point, and an empty array creates nothing.
        for (int i = 0; i < crossings.GetCount(); ++i) {
            CEngineMeasureCombineOption one = work;
            one.GetPointArray()->RemoveAll();
            one.GetPointArray()->Add(crossings[i]);
            CalcAndKeep(NewConstruction(type, one), sources, one, created);
        }
        break;
    }
    case T::kCombineAngle:
        // An option with both bits yields two objects: the first is calculated with option 1 here,
        // then work is set to 2 and goes through the shared call below. The caller therefore gets
        // the option back as 2.
        if ((work.GetOption() & 1) && (work.GetOption() & 2)) {
            work.SetOption(1);
            CalcAndKeep(NewConstruction(type, work), sources, work, created);
            work.SetOption(2);
        }
        CalcAndKeep(NewConstruction(type, work), sources, work, created);
        break;
    case T::kCombineSegmentPoint: {
        CEngineDrawObjectBase* first = NewConstruction(type, work);
        auto* combine = dynamic_cast<CEngineMeasureCombineObjectBase*>(first);
        // The cast needs no check, because this case passes a type for which NewConstruction
        // builds a segment point object.
        if (!combine->CalcCombineObject(sources, work)) {
            delete first;
        } else if (!(option.GetOption() & CEngineMeasureCombineObjectSegmentPoint::kEvenDivision)) {
            // Without even division the calculated object is itself the one result.
            created.push_back(first);
        } else {
            // One single-vertex point per division point.
            const CKyPoint3DArray& points = *work.GetPointArray();
            // The calculation above has left the division points in work's array. The new objects
            // are given their vertex directly and completed, and are not calculated again, since
            // that would work out the whole division once more for each point.
            for (int j = 0; j < points.GetCount(); ++j) {
                CEngineDrawObjectBase* point = NewConstruction(type, work);
                CKyPoint3D at = points[j];
                point->AddPoint(at);
                point->Completion();
                created.push_back(point);
            }
            // In this branch the first object served only to fill the array and was never handed
            // out, so it has to be deleted here.
            delete first;
        }
        break;
    }
    case T::kCombineLine: {
        CEngineDrawObjectBase* first = NewConstruction(type, work);
        auto* combine = dynamic_cast<CEngineMeasureCombineObjectBase*>(first);
        if (!combine->CalcCombineObject(sources, work)) {
            delete first;
        } else if (work.GetObjectsTypeCombine() != MeasureCombine::kCircle) {
            // Only a tangent between circles can give more than one line. For any other
            // combination the calculated line is the result.
            created.push_back(first);
        } else {
            // One line per tangent, from the calculated pairs.
            const CKyPoint3DArray& points = *work.GetPointArray();
            for (int j = 0; j + 1 < points.GetCount(); j += 2) {
                CEngineDrawObjectBase* tangent = NewConstruction(type, work);
                CKyPoint3D a = points[j];
                CKyPoint3D b = points[j + 1];
                tangent->AddPoint(a);
                tangent->AddPoint(b);
                if (tangent->Completion())
                    created.push_back(tangent);
                else
                    delete tangent;
            }
            delete first;
        }
        break;
    }
    case T::kCombineOffsetCopy:
        CreateOffsetCopies(sources, work, view, created);
        break;
    default:
        // The remaining constructions need no splitting and share one path. Codes outside the
        // range belong to the alignment manager, which gets the same working copy and created
        // list.
        if (type >= T::kCombineFirst && type <= T::kCombineLast)
            CalcAndKeep(NewConstruction(type, work), sources, work, created);
        else
            m_alignManager.CreateAlignObject(sources, work, view, created);
        break;
    }
    // Runs on every path, also when nothing was created, so the caller gets back whatever the
    // calculations left in the copy.
    option = work;
}

void CEngineMeasureCombineManager::CreateOffsetCopies(std::vector<CEngineCastingMeasureObject*>& sources,
                                                      CEngineMeasureCombineOption& option, void* view,
                                                      std::vector<CEngineDrawObjectBase*>& created)
{
    // Without a vector or a usable scale there is nothing to move by.
    if (option.GetPointArray()->GetCount() == 0)
        return;
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    if (node == nullptr)
        return;
    // The scale depends on the image size, so SetImgWidth and SetImgHeight must have been given
    // the view's size before copies are made.
    const double upp = node->GetUPP(GetImgWidth(), GetImgHeight());
    const CKyPoint3D d = (*option.GetPointArray())[0];
    // A zero, negative or non-finite scale, or a non-finite vector, would put unusable coordinates
    // into every copy, so nothing is created in those cases.
    if (!std::isfinite(upp) || upp <= 0.0 || !MeasureCombine::IsFinite(d))
        return;
    const double sign = IsLiveVideoView() ? -1.0 : 1.0;
    // Dividing by upp takes x and y from micrometres to the units of the vertices; z is added as
    // entered. With an offset of (100, 50, 3) and upp 2, the move is (50, 25, 3), or (50, -25, 3)
    // in a live view, where y changes sign.
    const CKyPoint3D move(d.x / upp, sign * d.y / upp, d.z);

    const CEngineAlignmentData alignment = EngineAlignmentDataManager()->GetCurrentAlignmentData(view);
    // Both conditions are needed: an alignment must be current, and its angle must differ from 0
    // by more than the tolerance. Otherwise the two rotations per vertex are skipped.
    const bool turned = EngineAlignmentDataManager()->GetCurrentAlignment(view) >= 0 &&
                        std::fabs(alignment.GetAngle()) > kNoAngle;
    const CKyPoint3D centre = alignment.GetRotatePivot();
    const double angle = alignment.GetAngle();
    for (CEngineCastingMeasureObject* source : sources) {
        // Null sources, and sources that cannot be copied, are passed over, so created may grow by
        // fewer objects than were selected.
        if (source == nullptr)
            continue;
        CEngineDrawObjectBase* copy = source->AllocateObject(1);
        if (copy == nullptr)
            continue;
        copy->SetParentManager(this);
        // The copy is made from a selected measurement, so both flags are cleared to start it
        // neither selected nor hovered.
        copy->SetSelected(0);
        copy->SetMouseOvered(0);
        for (int j = 0; j < copy->GetPointCount(); ++j) {
            CKyPoint3D vertex;
            copy->GetPoint(j, vertex);
            // The vertex is turned by the alignment angle, moved, then turned back, so the move
            // runs along the alignment's axes and not the image's. The pivot cancels out: each
            // vertex shifts by the move turned by -angle, the same for all of them, so the shape
            // keeps its size and orientation. At 90 degrees a move of (50, 0) becomes a shift of
            // 50 along the image's y axis.
            if (turned)
                vertex = Rotated(vertex, centre, angle);
            vertex.x += move.x;
            vertex.y += move.y;
            vertex.z += move.z;
            if (turned)
                vertex = Rotated(vertex, centre, -angle);
            copy->SetPoint(j, vertex);
        }
        // Must follow the loop, since completing works from the final vertices; the angle
        // construction, for one, places its dimension from them.
        copy->Completion();
        created.push_back(copy);
    }
}

std::wstring CEngineMeasureCombineManager::GetCombineObjectName(CEngineMeasureCombineOption option)
{
    if (const std::optional<Texts> texts = TextsOf(option))
        return EngineResourceManager()->GetResourceString(texts->name);
    return CEngineMeasureAlignManager::GetAlignObjectName(option);
}

std::wstring CEngineMeasureCombineManager::GetCombineObjectDescription(CEngineMeasureCombineOption option)
{
    if (const std::optional<Texts> texts = TextsOf(option))
        return EngineResourceManager()->GetResourceString(texts->description);
    return CEngineMeasureAlignManager::GetAlignObjectDescription(option);
}

uint32_t CEngineMeasureCombineManager::GetCombineObjectUIResource(CEngineMeasureCombineOption option)
{
    if (const std::optional<Texts> texts = TextsOf(option))
        return texts->icon;
    return CEngineMeasureAlignManager::GetAlignObjectUIResource(option);
}

CEngineMeasureObjectBase* CEngineMeasureCombineManager::GetMeasureObjectBase(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    const int type = object->GetType();
    // Types in the construction range are cast across to their measurement side; everything else,
    // alignment objects included, is left to the alignment manager to answer.
    if (type >= T::kCombineFirst && type <= T::kCombineLast)
        return dynamic_cast<CEngineMeasureObjectBase*>(object);
    return CEngineMeasureAlignManager::GetMeasureObjectBase(object);
}
