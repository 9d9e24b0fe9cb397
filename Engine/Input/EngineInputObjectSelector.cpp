/*
 * Selects, moves and opens for editing the drawn objects, including the result labels of
 * measurements. A press looks for a selected object to grab and settles the drag mode; moves then
 * shift the selection, shift one vertex, or stretch a rectangle; the release selects by that
 * rectangle or finishes the vertex. The handlers reach objects through one filtered walk over the
 * object managers and hit-test with regions corrected for the live view. The two stored points are
 * the press and the pointer while a rectangle is drawn, and the previous and current pointer while
 * something is dragged.
 */
#include "Engine/Input/EngineInputObjectSelector.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawObjectScalebar.h"
#include "Engine/Draw/EngineDrawObjectScalebarInputDlg.h"
#include "Engine/Draw/EngineDrawObjectTextbox.h"
#include "Engine/Draw/EngineDrawObjectTextboxInputDlg.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/InputViewGeometry.h"
#include "Engine/Input/MeasurementOf.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"
#include "Platform/Ui/KyInputKeys.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Half the side of the hit box in view pixels, and its least in image pixels.
constexpr double kHitHalf = 3.0;
// A dragged rectangle with a shorter diagonal (image pixels) counts as a click
// at its centre.
constexpr double kShortestDiagonal = 4.24;
constexpr D3DCOLORVALUE kRectangleColour{0.0f, 191.0f / 255.0f, 1.0f, 1.0f};
constexpr float kRectangleFillAlpha = 0.2f;

bool KeyDown(uint32_t key)
{
    return (KyUi::GetAsyncKeyState(static_cast<int>(key)) & KyUi::kKeyDown) != 0;
}

CKyPoint3DArray Square(const CKyPoint3D& centre, double half)
{
    CKyPoint3DArray region;
    region.Add(CKyPoint3D(centre.x - half, centre.y - half, 0.0));
    region.Add(CKyPoint3D(centre.x + half, centre.y - half, 0.0));
    region.Add(CKyPoint3D(centre.x + half, centre.y + half, 0.0));
    region.Add(CKyPoint3D(centre.x - half, centre.y + half, 0.0));
    return region;
}

// Sorting the corners makes the direction of the drag irrelevant. The order matters to
// SelectByRegion, which reads corner 0 as the top left and corner 2 as the bottom right.
CKyPoint3DArray Rectangle(const CKyPoint3D& a, const CKyPoint3D& b)
{
    const double left = std::min(a.x, b.x);
    const double right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double bottom = std::max(a.y, b.y);
    CKyPoint3DArray region;
    region.Add(CKyPoint3D(left, top, 0.0));
    region.Add(CKyPoint3D(right, top, 0.0));
    region.Add(CKyPoint3D(right, bottom, 0.0));
    region.Add(CKyPoint3D(left, bottom, 0.0));
    return region;
}

CKyPoint3DArray OnePoint(const CKyPoint3D& point)
{
    CKyPoint3DArray region;
    region.Add(point);
    return region;
}

} // namespace

CEngineInputObjectSelector::CEngineInputObjectSelector()
{
    m_type = kType;
    CKyPoint3D zero;
    AddPoint(zero);
    AddPoint(zero);
}

CEngineInputObjectSelector::~CEngineInputObjectSelector() = default;

CEngineDrawObjectBase* CEngineInputObjectSelector::AllocateObject(int)
{
    return new CEngineInputObjectSelector();
}

// Walks each manager in use from the last object to the first and lets the visitor steer: Next
// goes on, EndManager skips to the next manager, EndSearch stops altogether. The input manager is
// used untested, so callers must have checked that it exists.
void CEngineInputObjectSelector::VisitCandidates(const Visitor& visitor)
{
    CEngineInputManager* input = GetInputManager();
    // A nonzero render type makes invisible objects candidates as well.
    const int hiddenToo = input->GetRenderType();
    for (int m = 0; m < input->GetObjectManagersCount(); ++m) {
        CEngineObjectManager* manager = input->GetAtObjectManager(m);
        if (manager->IsUse() == 0)
            continue;
        // Objects cannot be deleted while the input manager's lock is held (a
        // removal waits for it to take them off the lists), but the list may
        // shorten: indexes are read again on every step.
        for (int i = manager->GetObjectsCount() - 1; i >= 0; --i) {
            CEngineDrawObjectBase* object = nullptr;
            if (!manager->GetObjectW(i, object) || object == nullptr)
                continue;
            // An object still being created is passed over, so it can be neither selected nor
            // dragged before it is complete.
            if (object->GetStatus() == CEngineDrawObjectBase::kStatusCreating)
                continue;
            if (object->GetVisible() == 0 && hiddenToo == 0)
                continue;
            const Visit visit = visitor(*object);
            if (visit == Visit::EndSearch)
                return;
            // This leaves only the inner loop; the walk goes on with the next manager.
            if (visit == Visit::EndManager)
                break;
        }
    }
}

CKyPoint3D CEngineInputObjectSelector::Corrected(const CKyPoint3D& point)
{
    return InputViewGeometry::CorrectForLiveView(InputManagerLink(), point);
}

CKyPoint3DArray CEngineInputObjectSelector::CorrectedRegion(CKyPoint3DArray region)
{
    // Each corner is corrected by itself, so a correction that turns the points carries the whole
    // outline along, not just two opposite corners.
    for (int i = 0; i < region.GetCount(); ++i)
        region[i] = Corrected(region[i]);
    return region;
}

CKyPoint3DArray CEngineInputObjectSelector::HitBox(const CKyPoint3D& point, double zoom)
{
    // Below zoom 1 the box grows in image pixels to keep its size on the screen: at zoom 0.5 the
    // half side is 3 / 0.5 = 6 image pixels, or 3 view pixels. From zoom 1 up it stays at 3 image
    // pixels. The zoom must be greater than 0.
    const double half = zoom >= 1.0 ? kHitHalf : kHitHalf / zoom;
    return CorrectedRegion(Square(point, half));
}

CKyPoint3DArray CEngineInputObjectSelector::PointsRegion(const CKyPoint3D& single, double zoom)
{
    // Equal points mean that the pointer has not left the place of the press, so a hit box
    // replaces a rectangle without area.
    if (m_points[0] == m_points[1])
        return HitBox(single, zoom);
    return CorrectedRegion(Rectangle(m_points[0], m_points[1]));
}

// Chooses the drag mode from the kind of hit. A hit on the whole object drags the entire
// selection; any other value is taken as a vertex index, and that object alone is changed.
void CEngineInputObjectSelector::Grab(CEngineDrawObjectBase& object, int hit)
{
    if (hit == CEngineDrawObjectBase::kHitWhole) {
        m_dragMode = kDragSelection;
        return;
    }
    m_dragMode = kDragVertex;
    // The previous hover object gives up its marked vertex first, so that only the newly grabbed
    // one shows it.
    if (m_mouseOverObject != nullptr)
        m_mouseOverObject->SetMouseOveredPoint(-1);
    m_mouseOverObject = &object;
    object.SetMouseOveredPoint(hit);
    // The object keeps this status until OnLButtonUp sets it back to complete.
    object.SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
}

void CEngineInputObjectSelector::OnLButtonDown(uint32_t, CKyPoint3D& point, double zoom)
{
    CEngineInputManager* input = GetInputManager();
    if (input == nullptr || !HasPoints())
        return;
    m_points[0] = point;
    m_points[1] = point;
    m_buttonDown = 1;
    m_dragMode = kDragNone;
    CKyPoint3DArray box = HitBox(point, zoom);
    // The first selected object that is hit, or whose selected label is hit on a vertex, wins the
    // grab. Unselected objects are passed over here, since selecting happens on release.
    VisitCandidates([&](CEngineDrawObjectBase& object) {
        CEngineDrawObjectBase* grabbed = nullptr;
        int hit = object.HitTest(box, object.IsSelected());
        if (hit != CEngineDrawObjectBase::kHitNone) {
            if (object.IsSelected() == 0)
                return Visit::Next;
            grabbed = &object;
        } else {
            // A label is grabbed only by a vertex, and only when it is selected.
            CEngineDrawObjectBase* label = ResultLabelOf(&object);
            if (label == nullptr)
                return Visit::Next;
            hit = label->HitTest(box, label->IsSelected());
            if (hit < 0 || label->IsSelected() == 0)
                return Visit::Next;
            grabbed = label;
        }
        // With changes forbidden, a hit ends this manager's part of the walk without a grab, and
        // the drag mode stays at none.
        if (m_allowModify == 0)
            return Visit::EndManager;
        Grab(*grabbed, hit);
        return Visit::EndSearch;
    });
    if (m_allowModify == 0)
        m_dragMode = kDragNone;
    // A press that grabs nothing starts a fresh selection. Ctrl or Shift keeps the present one, so
    // that the release can add to it or toggle.
    if (m_dragMode == kDragNone && !KeyDown(KyUi::VK_CONTROL) && !KeyDown(KyUi::VK_SHIFT))
        input->UnSelectDrawObject(nullptr);
    CallInputDataUpdate(kCodeUpdated);
}

void CEngineInputObjectSelector::MoveSelection(const CKyPoint3D& received)
{
    // Both ends are corrected before the subtraction, so the offset is in the objects' own
    // coordinates. The caller must already have put the new pointer into point 1.
    CKyPoint3D delta = Corrected(m_points[1]) - Corrected(m_points[0]);
    if (m_dragMode == kDragSelection) {
        VisitCandidates([&](CEngineDrawObjectBase& object) {
            if (object.IsSelected() != 0) {
                // Here -1 takes the place of the vertex index that the other branch passes, as the
                // object moves as a whole.
                object.OffsetPoint(delta, -1);
                object.SetUpdated(1);
            }
            return Visit::Next;
        });
    } else if (m_mouseOverObject != nullptr) {
        m_mouseOverObject->OffsetPoint(delta, m_mouseOverObject->GetMouseOveredPoint());
        m_mouseOverObject->SetUpdated(1);
    }
    // The current pointer becomes the start of the next step; without this, each move would add
    // the full distance from the press again.
    m_points[0] = received;
}

void CEngineInputObjectSelector::HoverTest(CKyPoint3DArray& region)
{
    CEngineInputManager* input = GetInputManager();
    // Only while the button is up does a vertex under the mouse become the hover object.
    bool vertexTaken = m_buttonDown != 0;
    // Only the first vertex hit in the walk becomes the hover vertex. Later objects are still
    // marked as under the mouse, but their vertices are not.
    auto mark = [&](CEngineDrawObjectBase& object, int hit) {
        if (!vertexTaken && hit >= 0) {
            vertexTaken = true;
            m_mouseOverObject = &object;
            object.SetMouseOveredPoint(hit);
        }
    };
    VisitCandidates([&](CEngineDrawObjectBase& object) {
        const int hit = object.HitTest(region, object.IsSelected());
        if (hit != CEngineDrawObjectBase::kHitNone) {
            input->MouseOverDrawObject(&object);
            mark(object, hit);
            return Visit::Next;
        }
        input->UnMouseOverDrawObject(&object);
        // The label is tested only when its object was missed, and gets its own mouse-over mark.
        if (CEngineDrawObjectBase* label = ResultLabelOf(&object)) {
            const int labelHit = label->HitTest(region, label->IsSelected());
            if (labelHit != CEngineDrawObjectBase::kHitNone) {
                input->MouseOverDrawObject(label);
                mark(*label, labelHit);
            } else {
                input->UnMouseOverDrawObject(label);
            }
        }
        // The walk never stops early, because objects the mouse has left must lose their mark too.
        return Visit::Next;
    });
}

void CEngineInputObjectSelector::OnMouseMove(uint32_t, CKyPoint3D& point, double zoom)
{
    if (GetInputManager() == nullptr || !HasPoints())
        return;
    CKyPoint3DArray region;
    if (m_buttonDown == 0) {
        // With the button up both points follow the pointer, so no rectangle builds up between
        // presses.
        m_points[0] = point;
        m_points[1] = point;
        // The old vertex mark is cleared before HoverTest, which sets it again if a vertex is
        // still under the mouse.
        if (m_mouseOverObject != nullptr)
            m_mouseOverObject->SetMouseOveredPoint(-1);
        region = HitBox(point, zoom);
    } else {
        m_points[1] = point;
        if (m_dragMode == kDragNone) {
            region = PointsRegion(m_points[1], zoom);
        } else if (m_allowModify != 0) {
            MoveSelection(point);
            // While something is dragged, hovering is judged by the bare pointer position and not
            // by a box.
            region = CorrectedRegion(OnePoint(point));
        }
    }
    HoverTest(region);
    CallInputDataUpdate(kCodeUpdated);
}

void CEngineInputObjectSelector::SelectByRegion(double zoom)
{
    CEngineInputManager* input = GetInputManager();
    CKyPoint3DArray region;
    if (m_points[0] == m_points[1]) {
        region = HitBox(m_points[0], zoom);
    } else {
        const CKyPoint3DArray rectangle = Rectangle(m_points[0], m_points[1]);
        const double dx = rectangle[2].x - rectangle[0].x;
        const double dy = rectangle[2].y - rectangle[0].y;
        // The centre of the rectangle is its centroid; taken directly, it also
        // stands for a rectangle of no area (a drag along one axis).
        const CKyPoint3D centre((rectangle[0].x + rectangle[2].x) / 2.0, (rectangle[0].y + rectangle[2].y) / 2.0,
                                0.0);
        // A drag of 3 by 2 pixels has a diagonal of about 3.61 and counts as a click at its
        // centre; one of 3 by 3 has about 4.243 and is used as a rectangle. This keeps a slight
        // slip of the hand from missing the object.
        region = std::hypot(dx, dy) < kShortestDiagonal ? HitBox(centre, zoom) : CorrectedRegion(rectangle);
    }
    // Ctrl is read once, so all objects of one release are treated alike. Without it objects are
    // only added; a plain press has already cleared the old selection.
    const bool toggle = KeyDown(KyUi::VK_CONTROL);
    auto choose = [&](CEngineDrawObjectBase& object) {
        if (toggle && object.IsSelected() != 0)
            input->UnSelectDrawObject(&object);
        else
            input->SelectDrawObject(&object);
    };
    // Every candidate that is hit is chosen, not just the first, so a click can select several
    // overlapping objects.
    VisitCandidates([&](CEngineDrawObjectBase& object) {
        if (object.HitTest(region, object.IsSelected()) != CEngineDrawObjectBase::kHitNone) {
            choose(object);
            return Visit::Next;
        }
        CEngineMeasureObjectBase* measure = MeasurementOf(&object);
        // A label whose value is not shown cannot be selected through its measurement.
        if (measure == nullptr || measure->IsVisibleResultValue() == 0)
            return Visit::Next;
        CEngineDrawObjectBase* label = measure->GetResultDisplayPtr();
        if (label != nullptr && label->HitTest(region, label->IsSelected()) != CEngineDrawObjectBase::kHitNone)
            choose(*label);
        return Visit::Next;
    });
}

void CEngineInputObjectSelector::OnLButtonUp(uint32_t, CKyPoint3D&, double zoom)
{
    CEngineInputManager* input = GetInputManager();
    if (input == nullptr || !HasPoints())
        return;
    m_buttonDown = 0;
    input->UnMouseOverDrawObject(nullptr);
    // A vertex drag only has to restore the object's status, and a dragged selection needs nothing
    // more, since the moves were applied step by step. Only a release without a grab goes on to
    // select.
    if (m_dragMode == kDragVertex) {
        if (m_allowModify != 0 && m_mouseOverObject != nullptr)
            m_mouseOverObject->SetStatus(CEngineDrawObjectBase::kStatusComplete);
    } else if (m_dragMode == kDragNone) {
        SelectByRegion(zoom);
    }
    CallInputDataUpdate(kCodeUpdated);
}

void CEngineInputObjectSelector::Edit(CEngineDrawObjectBase& object)
{
    QWidget* parent = InputManagerLink() ? InputManagerLink()->GetParentView() : nullptr;
    // The type number is compared as well as the class, so an object of a class derived from the
    // text box but with another type is not edited here.
    if (auto* textbox = dynamic_cast<CEngineDrawObjectTextbox*>(&object);
        textbox != nullptr && object.GetType() == CEngineDrawObjectTextbox::kType) {
        CEngineDrawObjectTextboxInputDlg dialog(parent);
        dialog.m_strText = textbox->GetText();
        if (dialog.DoModal() == KyUi::IDOK)
            textbox->SetText(dialog.m_strText);
        return;
    }
    if (auto* bar = dynamic_cast<CEngineDrawObjectScalebar*>(&object);
        bar != nullptr && object.GetType() == CEngineDrawObjectScalebar::kType) {
        CEngineDrawObjectScalebarInputDlg dialog(parent);
        // The bar stores its length in micrometres but the dialog shows it in the bar's unit: 1500
        // micrometres appear as 1.5 for a bar in millimetres.
        dialog.m_dLength =
            CEngineCalibrationManager::GetConvertUnit(bar->GetUmLength(), CEngineCalibrationManager::kMicrometre,
                                                      bar->GetUnit());
        dialog.m_nUnit = bar->GetUnit();
        dialog.m_nWeight = static_cast<int>(bar->GetWeight());
        if (dialog.DoModal() == KyUi::IDOK) {
            // The length is converted back from the unit chosen in the dialog, which may differ
            // from the one it opened with: 2 entered with millimetres is stored as 2000.
            // Cancelling changes nothing.
            bar->SetUmLength(CEngineCalibrationManager::GetConvertUnit(dialog.m_dLength, dialog.m_nUnit,
                                                                       CEngineCalibrationManager::kMicrometre));
            bar->SetUnit(dialog.m_nUnit);
            bar->SetWeight(dialog.m_nWeight);
        }
    }
}

void CEngineInputObjectSelector::OnLButtonDblClk(uint32_t, CKyPoint3D& point, double zoom)
{
    CEngineInputManager* input = GetInputManager();
    if (input == nullptr || !HasPoints())
        return;
    m_points[0] = point;
    m_points[1] = point;
    m_dragMode = kDragNone;
    CKyPoint3DArray box = HitBox(point, zoom);
    CEngineDrawObjectBase* edited = nullptr;
    VisitCandidates([&](CEngineDrawObjectBase& object) {
        // Only an object that is both hit and already selected can be edited.
        if (object.HitTest(box, object.IsSelected()) == CEngineDrawObjectBase::kHitNone ||
            object.IsSelected() == 0)
            return Visit::Next;
        if (m_allowModify == 0)
            return Visit::EndManager;
        // This mode keeps the selection through the test below and stops the following release
        // from selecting by region.
        m_dragMode = kDragSelection;
        edited = &object;
        return Visit::EndSearch;
    });
    // The dialogs run modally inside the handler, once the walk is over.
    if (edited != nullptr)
        Edit(*edited);
    if (m_allowModify == 0)
        m_dragMode = kDragNone;
    // A double click that found nothing to edit clears the selection.
    if (m_dragMode == kDragNone)
        input->UnSelectDrawObject(nullptr);
    CallInputDataUpdate(kCodeUpdated);
}

void CEngineInputObjectSelector::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    // The rectangle is shown only while the button is down and nothing has been grabbed.
    if (m_buttonDown == 0 || m_dragMode != kDragNone || !HasPoints())
        return;
    const QPointF a(zoom * m_points[0].x + origin.x, zoom * m_points[0].y + origin.y);
    const QPointF b(zoom * m_points[1].x + origin.x, zoom * m_points[1].y + origin.y);
    QPainterPath rectangle;
    // Normalising gives a valid rectangle for a drag to the left or upwards, where the width or
    // height would be negative.
    rectangle.addRect(QRectF(a, b).normalized());
    D3DCOLORVALUE fill = kRectangleColour;
    fill.a = kRectangleFillAlpha;
    ShapePainting::Fill(painter, rectangle, fill);
    ShapePainting::Stroke(painter, rectangle, kRectangleColour, 1.0);
}
