/*
 * Passes a view's input to one selected tool and keeps the shared lists of selected and hovered
 * objects in step with the object managers they come from. A mouse event goes through Dispatch,
 * which takes the lock, converts the point and calls the tool's handler. Selection changes are
 * made under the lock and announced once it is released. Departing objects are reported by hooks
 * that share a gate with this manager, and the destructor closes that gate before it takes the
 * lists apart.
 */
#include "Engine/Input/EngineInputManager.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Input/EngineInputObjectBase.h"
#include "Engine/Input/EngineInputObjectSelector.h"
#include "Engine/Input/InputViewGeometry.h"
#include "Engine/Input/MeasurementOf.h"
#include "Engine/Input/ObjectManagerLock.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int kArrowCursor = 2;

const uint32_t kSelectMessage = KyUi::RegisterWindowMessage(L"ENGINE_INPUT_MANAGER_SELECT_DRAWOBJECT_MESSAGE");
const uint32_t kUnSelectMessage = KyUi::RegisterWindowMessage(L"ENGINE_INPUT_MANAGER_UNSELECT_DRAWOBJECT_MESSAGE");

void SetCursorKind(int kind)
{
    // Without an application manager the cursor change is skipped.
    if (CEngineApplicationManager* application = EngineApplicationManager())
        application->SetCursor(kind);
}

// Appends unless listed; whether it was appended.
bool AddOnce(std::vector<CEngineDrawObjectBase*>& list, CEngineDrawObjectBase* object)
{
    if (std::find(list.begin(), list.end(), object) != list.end())
        return false;
    list.push_back(object);
    return true;
}

// Returns whether the object was listed; callers use this to reset the flag only on objects this
// manager had marked.
bool RemoveOnce(std::vector<CEngineDrawObjectBase*>& list, CEngineDrawObjectBase* object)
{
    const auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// The tool names of the language library by tool type.
struct ToolName
{
    int type;
    int stringId;
};
// Type 200, for example, leads to string 8130; a type without a row gets an empty name.
constexpr ToolName kToolNames[] = {
    {101, 8087}, {102, 8088}, {103, 8089}, {104, 8090}, {105, 8091}, {106, 8092},
    {200, 8130}, {201, 8198}, {202, 8199}, {203, 8200}, {204, 8265},
};

} // namespace

// Lets the removal hooks of object managers reach this manager only while it
// lives: the hook holds the gate, and the destructor closes it and waits for
// the calls that passed it. A call holds nothing while it waits for this
// manager's lock, so those calls end.
struct CEngineInputManager::HookGate
{
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by the mutex; null until the manager's constructor sets it and again once Close has
    // run.
    CEngineInputManager* target = nullptr;
    // Calls that passed the gate and have not yet come back from ObjectsLeave.
    int running = 0;

    // The hook holds a shared pointer to the gate, so one that fires after the manager is gone
    // still finds a valid mutex, sees a null target and returns.
    CEngineObjectManager::RemovalHook Hook(std::shared_ptr<HookGate> self)
    {
        return [gate = std::move(self)](CEngineObjectManager& manager,
                                        const std::vector<CEngineDrawObjectBase*>& leaving, bool managerEnds) {
            CEngineInputManager* target = nullptr;
            {
                // The test and the count share one hold of the mutex. Close therefore either sees
                // this call counted and waits for it, or has already cleared the target and the
                // call turns back.
                std::lock_guard lock(gate->mutex);
                target = gate->target;
                if (target == nullptr)
                    return;
                ++gate->running;
            }
            // Counts down in a destructor so that it also happens when ObjectsLeave throws;
            // otherwise Close would wait forever.
            struct Leave
            {
                HookGate& gate;
                ~Leave()
                {
                    std::lock_guard lock(gate.mutex);
                    --gate.running;
                    gate.idle.notify_all();
                }
            } leave{*gate};
            // Runs without the gate's mutex, so waiting for the manager's lock here blocks neither
            // other hooks nor Close.
            target->ObjectsLeave(manager, leaving, managerEnds);
        };
    }

    // Clears the target first so that no new call gets in, then waits for the running ones. The
    // caller must not hold the manager's lock: a call already past the gate needs that lock to
    // finish, and the two would wait for each other.
    void Close()
    {
        std::unique_lock lock(mutex);
        target = nullptr;
        idle.wait(lock, [this] { return running == 0; });
    }
};

CEngineInputManager::CEngineInputManager() : m_gate(std::make_shared<HookGate>())
{
    m_gate->target = this;
}

CEngineInputManager::~CEngineInputManager()
{
    // Has to come first and before the lock is taken; afterwards no hook can reach the members
    // being taken apart.
    m_gate->Close();
    std::vector<CEngineObjectManager*> managers;
    std::vector<CEngineInputObjectBase*> tools;
    {
        // The lists are swapped out under the lock and walked after its release, so the managers
        // and tools are called without this manager's lock held.
        ObjectManagerLock lock(*this);
        managers.swap(m_objectManagers);
        tools.swap(m_tools);
        m_selectedTool.store(nullptr);
    }
    for (CEngineObjectManager* manager : managers)
        manager->RemoveRemovalHook(this);
    // The tools are told to drop their link, not deleted.
    for (CEngineInputObjectBase* tool : tools)
        tool->ForgetInputManager();
}

uint32_t CEngineInputManager::SelectDrawObjectMessage()
{
    return kSelectMessage;
}

uint32_t CEngineInputManager::UnSelectDrawObjectMessage()
{
    return kUnSelectMessage;
}

void CEngineInputManager::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    // Held for the whole drawing, so a tool detaching on another thread waits in DetachInputObject
    // until its Draw has returned.
    ObjectManagerLock lock(*this);
    if (CEngineInputObjectBase* tool = m_selectedTool.load())
        tool->Draw(painter, zoom, origin, angle, renderType);
}

void CEngineInputManager::SetCounterDRO(double x, double y, double z, int unit)
{
    CEngineObjectManager::SetCounterDRO(x, y, z, unit);
}

void CEngineInputManager::SelectInputObject(CEngineInputObjectBase* tool)
{
    ObjectManagerLock lock(*this);
    m_selectedTool.store(tool);
    // Null is accepted and leaves no tool selected, as UnSelectInputObject does.
    if (tool != nullptr) {
        tool->SetParentManager(this);
        tool->SetInputManagr(this);
    }
    SetCursorKind(kArrowCursor);
}

void CEngineInputManager::UnSelectInputObject()
{
    ObjectManagerLock lock(*this);
    m_selectedTool.store(nullptr);
    SetCursorKind(kArrowCursor);
}

CEngineInputObjectBase* CEngineInputManager::GetSelectedInputObject()
{
    return m_selectedTool.load();
}

void CEngineInputManager::GetSelectedObjectArray(std::vector<CEngineDrawObjectBase*>& objects)
{
    ObjectManagerLock lock(*this);
    // Frees the array's old storage, not just its elements, before the copy.
    std::vector<CEngineDrawObjectBase*>().swap(objects);
    objects = m_selectedObjects;
}

void CEngineInputManager::OnSize(uint32_t, int cx, int cy)
{
    SetClientSize(QSizeF(cx, cy));
}

void CEngineInputManager::SetClientSize(QSizeF size)
{
    m_clientWidth.store(static_cast<float>(size.width()));
    m_clientHeight.store(static_cast<float>(size.height()));
}

QSizeF CEngineInputManager::GetClientSize()
{
    return QSizeF(m_clientWidth.load(), m_clientHeight.load());
}

void CEngineInputManager::SetImageSize(QSizeF size)
{
    m_imageWidth.store(static_cast<float>(size.width()));
    m_imageHeight.store(static_cast<float>(size.height()));
}

QSizeF CEngineInputManager::GetImageSize()
{
    return QSizeF(m_imageWidth.load(), m_imageHeight.load());
}

int CEngineInputManager::ViewPtToDevicePt(QPoint& viewPoint, CKyPoint3D& imagePoint)
{
    const double imageWidth = m_imageWidth.load();
    const double imageHeight = m_imageHeight.load();
    if (imageWidth == 0.0 || imageHeight == 0.0)
        return 0;
    const CEngineZoomManager* zoomHolder = m_zoom.load();
    const CEngineOffsetManager* offsetHolder = m_offset.load();
    if (zoomHolder == nullptr || offsetHolder == nullptr)
        return 0;
    const double zoom = zoomHolder->GetZoomRatio();
    // Written as a negated comparison so that NaN is refused too; zoom is a divisor below.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return 0;

    // Where image pixel (0, 0) is drawn: the image centred in the client area,
    // moved by the scroll offsets.
    double originX = offsetHolder->GetScrollOffsetX() + (m_clientWidth.load() * 0.5 - zoom * (imageWidth * 0.5));
    double originY = offsetHolder->GetScrollOffsetY() + (m_clientHeight.load() * 0.5 - zoom * (imageHeight * 0.5));
    double z = 0.0;
    if (IsLiveVideoView() != 0) {
        // Stage pixels: the picture centre lies at the counter position.
        const double pixel =
            DrawCalibration::UnitsPerPixel(static_cast<int>(imageWidth), static_cast<int>(imageHeight));
        // Adding half the zoomed image width undoes the centring above and leaves the middle of
        // the client area plus the scroll offset; the counter position in pixels is then
        // subtracted. With that middle at 400, zoom 0.5, counter 20 and 0.1 units per pixel, the
        // origin is 400 - 0.5 * 200 = 300, and view x 400 gives (400 - 300) / 0.5 = 200, the
        // counter position in pixels.
        originX = originX + zoom * (imageWidth * 0.5) - zoom * (GetCounterDRO_X(1) / pixel);
        originY = originY + zoom * (imageHeight * 0.5) - zoom * (GetCounterDRO_Y(1) / pixel);
        z = InputViewGeometry::CounterMicrometresZ(this);
    }
    // Inverse of drawing. For a still image with client width 800, image width 1000, zoom 0.5 and
    // no scrolling, originX is 400 - 250 = 150, so view x 400 gives (400 - 150) / 0.5 = 500, the
    // middle of the image.
    imagePoint.x = (viewPoint.x() - originX) / zoom;
    imagePoint.y = (viewPoint.y() - originY) / zoom;
    imagePoint.z = z;
    return 1;
}

// The lock covers the handler as well, so the tool cannot be detached by another thread while it
// works. The handler receives a local point by reference, so changes it makes to it do not reach
// the view.
void CEngineInputManager::Dispatch(uint32_t flags, QPoint point, MouseHandler handler)
{
    ObjectManagerLock lock(*this);
    CEngineInputObjectBase* tool = m_selectedTool.load();
    if (tool == nullptr)
        return;
    CKyPoint3D imagePoint;
    if (!ViewPtToDevicePt(point, imagePoint))
        return;
    (tool->*handler)(flags, imagePoint, m_zoom.load()->GetZoomRatio());
}

void CEngineInputManager::OnMouseMove(uint32_t flags, QPoint point)
{
    // Calling through a pointer to a virtual member still picks the concrete tool's override.
    Dispatch(flags, point, &CEngineInputObjectBase::OnMouseMove);
}

void CEngineInputManager::OnLButtonDown(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnLButtonDown);
}

void CEngineInputManager::OnLButtonDblClk(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnLButtonDblClk);
}

void CEngineInputManager::OnLButtonUp(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnLButtonUp);
}

void CEngineInputManager::OnRButtonDown(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnRButtonDown);
}

void CEngineInputManager::OnRButtonDblClk(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnRButtonDblClk);
}

void CEngineInputManager::OnRButtonUp(uint32_t flags, QPoint point)
{
    Dispatch(flags, point, &CEngineInputObjectBase::OnRButtonUp);
}

void CEngineInputManager::OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags)
{
    // Keys need no point conversion, so they reach the tool even while the image size or the zoom
    // and offset holders are not set.
    ObjectManagerLock lock(*this);
    if (CEngineInputObjectBase* tool = m_selectedTool.load())
        tool->OnKeyDown(character, repeatCount, flags);
}

void CEngineInputManager::OnKeyUp(uint32_t character, uint32_t repeatCount, uint32_t flags)
{
    ObjectManagerLock lock(*this);
    if (CEngineInputObjectBase* tool = m_selectedTool.load())
        tool->OnKeyUp(character, repeatCount, flags);
}

void CEngineInputManager::SetOffsetManager(CEngineOffsetManager* offset)
{
    // Dispatch holds the same lock, so a change of holder waits until a mouse event in progress is
    // finished.
    ObjectManagerLock lock(*this);
    m_offset.store(offset);
}

void CEngineInputManager::AddObjectManager(CEngineObjectManager* manager)
{
    if (manager == nullptr)
        return;
    ObjectManagerLock lock(*this);
    // Adding a listed manager again changes nothing, and its hook stays as it is.
    if (std::find(m_objectManagers.begin(), m_objectManagers.end(), manager) != m_objectManagers.end())
        return;
    m_objectManagers.push_back(manager);
    // The address of this manager is the key under which the hook is later removed.
    manager->SetRemovalHook(this, m_gate->Hook(m_gate));
}

void CEngineInputManager::RemoveObjectManager(CEngineObjectManager* manager)
{
    ObjectManagerLock lock(*this);
    const auto found = std::find(m_objectManagers.begin(), m_objectManagers.end(), manager);
    // An unlisted pointer, null included, is ignored without being dereferenced.
    if (found == m_objectManagers.end())
        return;
    m_objectManagers.erase(found);
    manager->RemoveRemovalHook(this);
}

int CEngineInputManager::GetObjectManagersCount()
{
    ObjectManagerLock lock(*this);
    return static_cast<int>(m_objectManagers.size());
}

CEngineObjectManager* CEngineInputManager::GetAtObjectManager(int index)
{
    ObjectManagerLock lock(*this);
    // The check and the read share one hold of the lock, so the list cannot shrink between them. A
    // count fetched earlier may be out of date by now, and the index is then refused.
    if (index < 0 || index >= static_cast<int>(m_objectManagers.size()))
        throw std::invalid_argument("object manager index outside the list");
    return m_objectManagers[static_cast<std::size_t>(index)];
}

void CEngineInputManager::SetOwnerMessageWindow(QWidget* window)
{
    ObjectManagerLock lock(*this);
    m_ownerWindow = window;
}

void CEngineInputManager::SendToOwner(uint32_t message)
{
    // Copied under the lock and used after it. The copy turns null if the widget is destroyed, and
    // the window's handler can query the selection from any thread without meeting a lock held
    // here.
    QPointer<QWidget> owner;
    {
        ObjectManagerLock lock(*this);
        owner = m_ownerWindow;
    }
    if (!owner.isNull())
        KyUi::SendMessage(owner.data(), message, 0, 0);
}

void CEngineInputManager::SelectDrawObject(CEngineDrawObjectBase* object)
{
    {
        // The inner block ends the lock before the message goes out.
        ObjectManagerLock lock(*this);
        if (object != nullptr) {
            object->SetSelected(1);
            // An object selected again keeps its first place in the order.
            AddOnce(m_selectedObjects, object);
        }
    }
    // Sent even when the object is null or was already selected.
    SendToOwner(kSelectMessage);
}

void CEngineInputManager::SelectDrawObject(std::vector<CEngineDrawObjectBase*>* objects)
{
    {
        ObjectManagerLock lock(*this);
        if (objects != nullptr)
            for (CEngineDrawObjectBase* object : *objects)
                if (object != nullptr) {
                    object->SetSelected(1);
                    AddOnce(m_selectedObjects, object);
                }
    }
    // One message for the whole batch, not one per object; null entries are skipped.
    SendToOwner(kSelectMessage);
}

void CEngineInputManager::UnSelectDrawObject(CEngineDrawObjectBase* object)
{
    {
        ObjectManagerLock lock(*this);
        if (object == nullptr) {
            for (CEngineDrawObjectBase* selected : m_selectedObjects)
                selected->SetSelected(0);
            std::vector<CEngineDrawObjectBase*>().swap(m_selectedObjects);
        } else if (RemoveOnce(m_selectedObjects, object)) {
            // An object that is not listed keeps its flag untouched, but the message below is
            // still sent.
            object->SetSelected(0);
        }
    }
    SendToOwner(kUnSelectMessage);
}

void CEngineInputManager::MouseOverDrawObject(CEngineDrawObjectBase* object)
{
    ObjectManagerLock lock(*this);
    if (object == nullptr)
        return;
    object->SetMouseOvered(1);
    AddOnce(m_mouseOveredObjects, object);
}

void CEngineInputManager::UnMouseOverDrawObject(CEngineDrawObjectBase* object)
{
    ObjectManagerLock lock(*this);
    if (object == nullptr) {
        for (CEngineDrawObjectBase* overed : m_mouseOveredObjects)
            overed->SetMouseOvered(0);
        std::vector<CEngineDrawObjectBase*>().swap(m_mouseOveredObjects);
    } else if (RemoveOnce(m_mouseOveredObjects, object)) {
        object->SetMouseOvered(0);
    }
}

std::wstring CEngineInputManager::GetInputObjectName(int type)
{
    for (const ToolName& name : kToolNames)
        if (name.type == type) {
            const CEngineResourceManager* resources = EngineResourceManager();
            // A known type also gives an empty name while there is no resource manager.
            return resources ? resources->GetResourceString(name.stringId) : std::wstring();
        }
    return {};
}

void CEngineInputManager::AttachInputObject(CEngineInputObjectBase* tool)
{
    ObjectManagerLock lock(*this);
    // Keeps one entry per tool, however often it is linked.
    if (std::find(m_tools.begin(), m_tools.end(), tool) == m_tools.end())
        m_tools.push_back(tool);
}

void CEngineInputManager::DetachInputObject(CEngineInputObjectBase* tool)
{
    ObjectManagerLock lock(*this);
    std::erase(m_tools, tool);
    // A detached tool must not stay selected, since Draw, Dispatch and the key handlers would go
    // on calling through the pointer.
    if (m_selectedTool.load() == tool)
        m_selectedTool.store(nullptr);
}

void CEngineInputManager::ObjectsLeave(CEngineObjectManager& manager,
                                       const std::vector<CEngineDrawObjectBase*>& leaving, bool managerEnds)
{
    // Entered from a hook on whichever thread removes the objects. They must still exist here,
    // because their flags are reset through the pointers. No unselect message is sent on this
    // path.
    ObjectManagerLock lock(*this);
    // The objects and their labels, which the objects own.
    std::vector<CEngineDrawObjectBase*> gone;
    for (CEngineDrawObjectBase* object : leaving) {
        gone.push_back(object);
        if (CEngineDrawObjectBase* label = ResultLabelOf(object))
            gone.push_back(label);
    }
    for (CEngineDrawObjectBase* object : gone) {
        // Flags are reset only on objects found in the lists; the others are left alone.
        if (RemoveOnce(m_selectedObjects, object))
            object->SetSelected(0);
        if (RemoveOnce(m_mouseOveredObjects, object))
            object->SetMouseOvered(0);
    }
    // Selectors keep a hover pointer of their own, so emptying the shared list is not enough. The
    // cast picks them out from the other kinds of linked tools.
    for (CEngineInputObjectBase* tool : m_tools)
        if (auto* selector = dynamic_cast<CEngineInputObjectSelector*>(tool))
            if (std::find(gone.begin(), gone.end(), selector->GetMouseOverObject()) != gone.end())
                selector->SetMouseOverObject(nullptr);
    // Forgets a manager that is ending, so that the destructor does not later call
    // RemoveRemovalHook on it.
    if (managerEnds)
        std::erase(m_objectManagers, &manager);
}
