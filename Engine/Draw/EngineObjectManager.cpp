/*
 * Keeps the list of drawable objects and does each removal in two steps. First the entries leave
 * the list under the lock and are noted in a Removal; then Finish tells the hooks and deletes,
 * after the method has given up its own hold on the lock. TakeAt does the first step for RemoveAt
 * and RemoveObject, while RemoveAll, SetObject and the destructor fill a Removal themselves. The
 * view state beside the list is atomic and mostly bypasses the lock.
 */
#include "Engine/Draw/EngineObjectManager.h"

#include "Engine/Draw/DrawCalibration.h"
#include "Engine/Draw/EngineDrawObjectBase.h"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

// The hooks by owner. A call works on a copy of the list taken under the mutex
// and runs with nothing held, since a hook may wait for a lock that a thread
// removing objects here holds.
struct CEngineObjectManager::RemovalHooks
{
    // Guards the hook list alone, apart from the manager's lock. It is not re-entrant, so a hook
    // that sets or removes its own hook would block if this were still held during the call.
    std::mutex mutex;
    std::vector<std::pair<const void*, std::shared_ptr<const RemovalHook>>> hooks;

    void Call(CEngineObjectManager& manager, const std::vector<CEngineDrawObjectBase*>& leaving, bool managerEnds)
    {
        // Shared pointers keep a hook alive to the end of this call even if its owner replaces or
        // removes it meanwhile.
        std::vector<std::shared_ptr<const RemovalHook>> called;
        {
            std::lock_guard lock(mutex);
            for (const auto& [owner, hook] : hooks)
                called.push_back(hook);
        }
        for (const auto& hook : called)
            (*hook)(manager, leaving, managerEnds);
    }
};

// Created up front, so the other methods use the pointer without a null check.
CEngineObjectManager::CEngineObjectManager() : m_removalHooks(std::make_unique<RemovalHooks>()) {}

CEngineObjectManager::~CEngineObjectManager()
{
    Removal removal;
    {
        std::lock_guard lock(m_lock);
        std::unordered_set<CEngineDrawObjectBase*> seen;
        // An object may stand in the list several times, and entries may be null; the hooks get
        // each real object once. The deleting list stays empty, so the objects outlive the
        // manager.
        for (CEngineDrawObjectBase* object : m_objects)
            if (object != nullptr && seen.insert(object).second)
                removal.leaving.push_back(object);
    }
    // The hooks run while this class's members still exist, but any derived part is already gone
    // and virtual calls reach this class's versions.
    Finish(removal, true);
}

void CEngineObjectManager::SetRemovalHook(const void* owner, RemovalHook hook)
{
    // The hook must be callable: an empty one would be stored and throw std::bad_function_call at
    // the next removal. RemoveRemovalHook is the way to end one.
    auto shared = std::make_shared<const RemovalHook>(std::move(hook));
    std::lock_guard lock(m_removalHooks->mutex);
    for (auto& [holder, held] : m_removalHooks->hooks)
        if (holder == owner) {
            // Replacing in place keeps the owner's position in the calling order.
            held = std::move(shared);
            return;
        }
    m_removalHooks->hooks.emplace_back(owner, std::move(shared));
}

void CEngineObjectManager::RemoveRemovalHook(const void* owner)
{
    std::lock_guard lock(m_removalHooks->mutex);
    std::erase_if(m_removalHooks->hooks, [owner](const auto& entry) { return entry.first == owner; });
}

CEngineObjectManager::Removal CEngineObjectManager::TakeAt(int index, int deleteObject)
{
    Removal removal;
    // The index is not checked here; callers do that under the same lock.
    CEngineDrawObjectBase* object = m_objects[static_cast<std::size_t>(index)];
    // Has to be asked before the erase, while the index still names this entry.
    const bool heldElsewhere = IsHeldElsewhere(index);
    m_objects.erase(m_objects.begin() + index);
    // With the list A, B, A, taking index 0 removes the entry and reports nothing, since A is
    // still held. Taking the remaining A then reports it and, if asked, marks it for deletion.
    if (object != nullptr && !heldElsewhere) {
        removal.leaving.push_back(object);
        if (deleteObject != 0)
            removal.deleting.push_back(object);
    }
    return removal;
}

void CEngineObjectManager::Finish(const Removal& removal, bool managerEnds)
{
    // With nothing leaving, the hooks stay silent unless the manager itself ends.
    if (!removal.leaving.empty() || managerEnds)
        m_removalHooks->Call(*this, removal.leaving, managerEnds);
    for (CEngineDrawObjectBase* object : removal.deleting)
        delete object;
}

void CEngineObjectManager::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType)
{
    // Tested before the lock, so a manager out of use does not make the painting thread wait.
    if (m_use.load() == 0)
        return;
    std::lock_guard lock(m_lock);
    // The count is read again before each object: a drawn object may not change
    // the list, but a re-entrant caller on this thread may have.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        CEngineDrawObjectBase* object = m_objects[i];
        if (object == nullptr)
            continue;
        // Visibility matters for render type 0 alone, and the argument decides, not the value
        // stored by SetRenderType.
        if (renderType == 0 && object->GetVisible() == 0)
            continue;
        // Pens, fonts and other painter state set by one object must not carry over to the next.
        painter.save();
        object->Draw(painter, zoom, origin, angle, renderType);
        painter.restore();
    }
}

int CEngineObjectManager::AddObject(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return -1;
    std::lock_guard lock(m_lock);
    // Done under the lock and before the append, so a drawing thread does not meet the object
    // without its parent.
    object->SetParentManager(this);
    m_objects.push_back(object);
    // The index holds until an earlier entry is removed, which shifts the later ones down.
    return static_cast<int>(m_objects.size()) - 1;
}

void CEngineObjectManager::RemoveAll(int deleteObjects)
{
    std::vector<CEngineDrawObjectBase*> objects;
    {
        std::lock_guard lock(m_lock);
        // Empties the list in one step, so other threads see it whole or empty, and the hooks find
        // it empty.
        objects.swap(m_objects);
    }
    Removal removal;
    std::unordered_set<CEngineDrawObjectBase*> seen;
    for (CEngineDrawObjectBase* object : objects)
        if (object != nullptr && seen.insert(object).second)
            removal.leaving.push_back(object);
    // The leaving list already names each object once, so copying it rules out a double delete.
    if (deleteObjects != 0)
        removal.deleting = removal.leaving;
    Finish(removal);
}

bool CEngineObjectManager::IsHeldElsewhere(int index) const
{
    const CEngineDrawObjectBase* object = m_objects[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (static_cast<int>(i) != index && m_objects[i] == object)
            return true;
    return false;
}

int CEngineObjectManager::RemoveAt(int index, int deleteObject)
{
    Removal removal;
    {
        std::lock_guard lock(m_lock);
        // Checked under the lock, since another thread may shorten the list at any moment before
        // it.
        if (index < 0 || index >= static_cast<int>(m_objects.size()))
            return 0;
        removal = TakeAt(index, deleteObject);
    }
    Finish(removal);
    return 1;
}

int CEngineObjectManager::RemoveObject(CEngineDrawObjectBase* object, int deleteObject)
{
    Removal removal;
    {
        std::lock_guard lock(m_lock);
        // A null argument matches the first null entry, which is then removed without any hook
        // call or deletion.
        const auto found = std::find(m_objects.begin(), m_objects.end(), object);
        if (found == m_objects.end())
            return 0;
        removal = TakeAt(static_cast<int>(found - m_objects.begin()), deleteObject);
    }
    Finish(removal);
    return 1;
}

int CEngineObjectManager::GetObjectW(int index, CEngineDrawObjectBase*& object)
{
    std::lock_guard lock(m_lock);
    // On failure the caller's pointer is left untouched.
    if (index < 0 || index >= static_cast<int>(m_objects.size()))
        return 0;
    object = m_objects[static_cast<std::size_t>(index)];
    return 1;
}

int CEngineObjectManager::SetObject(int index, CEngineDrawObjectBase* object)
{
    Removal removal;
    {
        std::lock_guard lock(m_lock);
        if (index < 0 || index >= static_cast<int>(m_objects.size()))
            return 0;
        if (object != nullptr)
            object->SetParentManager(this);
        CEngineDrawObjectBase* previous = m_objects[static_cast<std::size_t>(index)];
        m_objects[static_cast<std::size_t>(index)] = object;
        // The search runs after the replacement, so it finds other entries of the old object
        // alone. Storing the same object again reports nothing. The old object is not marked for
        // deletion and stays with the caller.
        if (previous != nullptr && previous != object &&
            std::find(m_objects.begin(), m_objects.end(), previous) == m_objects.end())
            removal.leaving.push_back(previous);
    }
    Finish(removal);
    return 1;
}

int CEngineObjectManager::GetObjectsCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_objects.size());
}

int CEngineObjectManager::Lock()
{
    // Each call needs its own Unlock on the same thread, as the lock counts how often it is taken.
    m_lock.lock();
    return 1;
}

int CEngineObjectManager::Unlock()
{
    m_lock.unlock();
    return 1;
}

void CEngineObjectManager::SetLiveVideoView(int live)
{
    m_liveVideo.store(live);
}

int CEngineObjectManager::IsLiveVideoView()
{
    return m_liveVideo.load();
}

void CEngineObjectManager::SetParentView(QWidget* view)
{
    m_parentView.store(view);
}

QWidget* CEngineObjectManager::GetParentView()
{
    return m_parentView.load();
}

void CEngineObjectManager::SetCounterDRO(double x, double y, double z, int unit)
{
    m_counterX.store(x);
    m_counterY.store(y);
    m_counterZ.store(z);
    m_counterUnit.store(unit);
}

CKyPoint3D CEngineObjectManager::GetImageCenterPosition(double zoom, CKyPoint3D origin)
{
    const double unitsPerPixel = DrawCalibration::UnitsPerPixel(m_imageWidth.load(), m_imageHeight.load());
    const double x = GetCounterDRO_X(1);
    const double y = GetCounterDRO_Y(1);
    // Counter value to pixels, then zoom, then shift: 10 units at 0.5 units per pixel are 20
    // pixels, 40 at zoom 2, and 45 with an origin of 5. The z value is always 0.
    return CKyPoint3D(x / unitsPerPixel * zoom + origin.x, y / unitsPerPixel * zoom + origin.y, 0.0);
}

CKyPoint3D CEngineObjectManager::GetImageCenterPositionDRO(double zoom, CKyPoint3D origin)
{
    // Goes through the virtual method, so an override of that one changes both.
    return GetImageCenterPosition(zoom, origin);
}

double CEngineObjectManager::GetCounterDRO_X(int convert)
{
    const double value = m_counterX.load();
    // The current unit is looked up at each call, so a change of unit shows at the next read while
    // the stored value stays as it was set.
    return convert ? DrawCalibration::ConvertUnit(value, m_counterUnit.load(), DrawCalibration::CurrentUnit()) : value;
}

double CEngineObjectManager::GetCounterDRO_Y(int convert)
{
    const double value = m_counterY.load();
    return convert ? DrawCalibration::ConvertUnit(value, m_counterUnit.load(), DrawCalibration::CurrentUnit()) : value;
}

double CEngineObjectManager::GetCounterDRO_Z(int convert)
{
    const double value = m_counterZ.load();
    return convert ? DrawCalibration::ConvertUnit(value, m_counterUnit.load(), DrawCalibration::CurrentUnit()) : value;
}

int CEngineObjectManager::GetCounterUnit()
{
    return m_counterUnit.load();
}

int CEngineObjectManager::IsUse()
{
    return m_use.load();
}

void CEngineObjectManager::SetUse(int use)
{
    // The value is atomic already; the lock makes the change wait until a Draw that holds it on
    // another thread has finished.
    std::lock_guard lock(m_lock);
    m_use.store(use);
}

void CEngineObjectManager::SetImgWidth(int width)
{
    m_imageWidth.store(width);
}

void CEngineObjectManager::SetImgHeight(int height)
{
    m_imageHeight.store(height);
}

int CEngineObjectManager::GetImgWidth()
{
    return m_imageWidth.load();
}

int CEngineObjectManager::GetImgHeight()
{
    return m_imageHeight.load();
}

void CEngineObjectManager::SetRenderType(int renderType)
{
    // Stored for those who ask; Draw works from its own argument.
    m_renderType.store(renderType);
}

int CEngineObjectManager::GetRenderType()
{
    return m_renderType.load();
}
