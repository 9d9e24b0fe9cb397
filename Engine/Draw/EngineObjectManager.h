#pragma once
// CEngineObjectManager: the drawable objects of one view in a list guarded by a
// re-entrant lock, drawn first to last when the view's draw manager asks, with
// the per-view state that objects and input tools read (live-video flag, host
// view, stage counter position and unit, frame size, render type). Removal can
// delete the objects; the destructor neither deletes nor detaches them. Every
// list operation takes the lock, so the list is safe while another thread
// paints; a caller that reads several entries in a row holds Lock/Unlock
// around them. Lock order: a draw manager's lock before an object manager's.
// The virtual operations keep a fixed order, since hosts call them through the table.
// Those who keep pointers to the objects (an input manager's selection) set a
// removal hook and are told when objects leave, before any is deleted.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CEngineDrawObjectBase;
class QPainter;
class QWidget;

class ENGINE_API CEngineObjectManager
{
public:
    CEngineObjectManager();
    CEngineObjectManager(const CEngineObjectManager&) = delete;
    CEngineObjectManager& operator=(const CEngineObjectManager&) = delete;
    virtual ~CEngineObjectManager();

    // Draws the objects in list order: every object with a non-zero render type,
    // only the visible ones with 0. Nothing while the use flag is 0.
    virtual void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType);
    // Makes this manager the object's parent and appends it; its index, or -1
    // for a null object.
    virtual int AddObject(CEngineDrawObjectBase* object);
    // With deleteObjects non-zero every object is deleted, each once however
    // often it was added.
    virtual void RemoveAll(int deleteObjects);
    // 0 for an index outside the list. An object deleted here is one that no
    // other entry still holds; otherwise only the entry goes.
    virtual int RemoveAt(int index, int deleteObject);
    // Removes the first entry of the object; 0 when it is not in the list.
    virtual int RemoveObject(CEngineDrawObjectBase* object, int deleteObject);
    virtual int GetObjectW(int index, CEngineDrawObjectBase*& object);
    // Replaces an entry (the old object is neither deleted nor detached).
    virtual int SetObject(int index, CEngineDrawObjectBase* object);
    virtual int GetObjectsCount();
    // Re-entrant for the holding thread; both return 1.
    virtual int Lock();
    virtual int Unlock();
    virtual void SetLiveVideoView(int live);
    virtual int IsLiveVideoView();
    virtual void SetParentView(QWidget* view);
    virtual QWidget* GetParentView();
    // Stage counter position in the given unit code.
    virtual void SetCounterDRO(double x, double y, double z, int unit);
    // Target position of the stage position, the frame centre in live-video view.
    virtual CKyPoint3D GetImageCenterPosition(double zoom, CKyPoint3D origin);
    virtual CKyPoint3D GetImageCenterPositionDRO(double zoom, CKyPoint3D origin);
    // The stored value, or with convert non-zero the value in the current unit.
    virtual double GetCounterDRO_X(int convert);
    virtual double GetCounterDRO_Y(int convert);
    virtual double GetCounterDRO_Z(int convert);
    virtual int GetCounterUnit();
    virtual int IsUse();
    virtual void SetUse(int use);
    // Writes the entities of the complete objects, in list order, to a text
    // DXF drawing of version AC1021 at path (objects without an entity, the
    // plain shapes, add nothing); 0 when the file could not be written.
    // Defined beside the DXF interface, in Engine/Dxf.
    virtual int DXFExport(const wchar_t* path);
    virtual void SetImgWidth(int width);
    virtual void SetImgHeight(int height);
    virtual int GetImgWidth();
    virtual int GetImgHeight();
    virtual void SetRenderType(int renderType);
    virtual int GetRenderType();

    // Told of the objects that leave the manager: removed (with or without
    // deletion), replaced by SetObject, or still held when the manager ends
    // (managerEnds true, also with no objects). Called on the removing thread
    // after the manager's lock is released (unless that thread holds it through
    // Lock) and before any of the objects is deleted, so the hook may still read
    // them; it must not change this manager's hooks of other owners.
    using RemovalHook = std::function<void(CEngineObjectManager& manager,
                                           const std::vector<CEngineDrawObjectBase*>& leaving, bool managerEnds)>;
    // One hook per owner; a second call replaces the owner's hook. A call that
    // began on another thread before a hook is replaced or removed may still run
    // it, so an owner that can go while others remove objects guards its hook.
    void SetRemovalHook(const void* owner, RemovalHook hook);
    void RemoveRemovalHook(const void* owner);

private:
    struct RemovalHooks;
    // What a removal leaves to do once the lock is released.
    struct Removal
    {
        std::vector<CEngineDrawObjectBase*> leaving;
        std::vector<CEngineDrawObjectBase*> deleting;
    };

    // Whether another entry than the one at index holds the same object; lock held.
    bool IsHeldElsewhere(int index) const;
    // Takes the entry at index out of the list; lock held.
    Removal TakeAt(int index, int deleteObject);
    // Tells the hooks, then deletes; lock released.
    void Finish(const Removal& removal, bool managerEnds = false);

    std::unique_ptr<RemovalHooks> m_removalHooks;
    std::vector<CEngineDrawObjectBase*> m_objects;
    std::recursive_mutex m_lock;
    // Plain values that any thread may set while the view paints.
    std::atomic<int> m_liveVideo{0};
    std::atomic<QWidget*> m_parentView{nullptr};
    std::atomic<double> m_counterX{0.0};
    std::atomic<double> m_counterY{0.0};
    std::atomic<double> m_counterZ{0.0};
    std::atomic<int> m_counterUnit{2};
    std::atomic<int> m_imageWidth{0};
    std::atomic<int> m_imageHeight{0};
    std::atomic<int> m_renderType{0};
    std::atomic<int> m_use{1};
};
