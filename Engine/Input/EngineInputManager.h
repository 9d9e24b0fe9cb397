#pragma once
// CEngineInputManager: the hub between a host's image view and the input
// tools. The view forwards its mouse and key messages here (InputEventForwarding
// does it for a Qt widget); the manager converts view pixels to image pixels
// with the view's zoom, scroll offset, client size and image size and hands each
// event to the one selected tool under its lock. It is an object manager itself:
// added to the view's draw manager, it draws the selected tool on top. It keeps
// the lists the tools share: the object managers whose objects may be picked,
// the selected objects and those under the mouse, and tells an owner window of
// selection changes with two registered messages, sent after the lock is
// released. Objects that leave a listed object manager leave these lists (and
// the selectors' hover object) before they can be deleted. The 19 virtual
// operations after the object manager's 31 keep a fixed order, since hosts call
// them through the table. Lock order: this manager's lock before a listed
// object manager's.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QPoint>
#include <QPointer>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEngineDrawObjectBase;
class CEngineInputObjectBase;
class CEngineOffsetManager;
class CEngineZoomManager;
class QWidget;

class ENGINE_API CEngineInputManager : public CEngineObjectManager
{
public:
    CEngineInputManager();
    ~CEngineInputManager() override;

    // The selected tool's Draw with the same arguments, under the lock; the
    // manager's own object list is not drawn.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    void SetCounterDRO(double x, double y, double z, int unit) override;

    // Makes the tool the one that receives input (the previous one is not
    // told), links it to this manager and sets the arrow cursor kind.
    virtual void SelectInputObject(CEngineInputObjectBase* tool);
    virtual void UnSelectInputObject();
    virtual CEngineInputObjectBase* GetSelectedInputObject();
    // The selected objects in selection order, replacing the array's content.
    virtual void GetSelectedObjectArray(std::vector<CEngineDrawObjectBase*>& objects);
    // Stores cx x cy as the client size; the type is ignored.
    virtual void OnSize(uint32_t type, int cx, int cy);
    // View pixels.
    virtual void SetClientSize(QSizeF size);
    virtual QSizeF GetClientSize();
    // Image pixels.
    virtual void SetImageSize(QSizeF size);
    virtual QSizeF GetImageSize();
    // 1 with the image point of a view (client) point; 0 with the image point
    // untouched while the image size is 0, without zoom or offset holder, or
    // with a zoom that is not positive and finite.
    virtual int ViewPtToDevicePt(QPoint& viewPoint, CKyPoint3D& imagePoint);
    // flags: the MK_ key-state flags; point in client pixels. Dropped without a
    // tool or a conversion.
    virtual void OnMouseMove(uint32_t flags, QPoint point);
    virtual void OnLButtonDown(uint32_t flags, QPoint point);
    virtual void OnLButtonDblClk(uint32_t flags, QPoint point);
    virtual void OnLButtonUp(uint32_t flags, QPoint point);
    virtual void OnRButtonDown(uint32_t flags, QPoint point);
    virtual void OnRButtonDblClk(uint32_t flags, QPoint point);
    virtual void OnRButtonUp(uint32_t flags, QPoint point);
    // The view's virtual-key code, repeat count and key flags, passed unchanged.
    virtual void OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags);
    virtual void OnKeyUp(uint32_t character, uint32_t repeatCount, uint32_t flags);

    void SetZoomManager(CEngineZoomManager* zoom) { m_zoom.store(zoom); }
    CEngineZoomManager* GetZoomManager() const { return m_zoom.load(); }
    void SetOffsetManager(CEngineOffsetManager* offset);
    CEngineOffsetManager* GetOffsetManager() const { return m_offset.load(); }

    // The layers whose objects the tools may pick, in the order added, once each.
    void AddObjectManager(CEngineObjectManager* manager);
    void RemoveObjectManager(CEngineObjectManager* manager);
    int GetObjectManagersCount();
    // std::invalid_argument for an index outside 0 .. count - 1.
    CEngineObjectManager* GetAtObjectManager(int index);

    // The window told of selection changes; none when it is null or destroyed.
    void SetOwnerMessageWindow(QWidget* window);

    // Selects (SetSelected 1) and appends unless listed, then sends the select message.
    void SelectDrawObject(CEngineDrawObjectBase* object);
    void SelectDrawObject(std::vector<CEngineDrawObjectBase*>* objects);
    // Null: every selected object is deselected and the list emptied; else the
    // object when listed. The unselect message follows in both cases.
    void UnSelectDrawObject(CEngineDrawObjectBase* object = nullptr);
    // The same rules on the mouse-over list (SetMouseOvered), without messages.
    void MouseOverDrawObject(CEngineDrawObjectBase* object);
    void UnMouseOverDrawObject(CEngineDrawObjectBase* object = nullptr);

    // The display name of a tool type from the language library; empty for
    // types without one.
    static std::wstring GetInputObjectName(int type);

    // The ids of "ENGINE_INPUT_MANAGER_SELECT_DRAWOBJECT_MESSAGE" and
    // "ENGINE_INPUT_MANAGER_UNSELECT_DRAWOBJECT_MESSAGE", registered when the
    // library loads.
    static uint32_t SelectDrawObjectMessage();
    static uint32_t UnSelectDrawObjectMessage();

private:
    friend class CEngineInputObjectBase;
    struct HookGate;

    // The tools linked to this manager, so that each can tell the other when it goes.
    void AttachInputObject(CEngineInputObjectBase* tool);
    void DetachInputObject(CEngineInputObjectBase* tool);
    // Objects left a listed (or once listed) object manager, or it ends.
    void ObjectsLeave(CEngineObjectManager& manager, const std::vector<CEngineDrawObjectBase*>& leaving,
                      bool managerEnds);
    // Runs a mouse event through the selected tool's handler under the lock.
    using MouseHandler = void (CEngineInputObjectBase::*)(uint32_t flags, CKyPoint3D& point, double zoom);
    void Dispatch(uint32_t flags, QPoint point, MouseHandler handler);
    void SendToOwner(uint32_t message);

    std::shared_ptr<HookGate> m_gate;
    // Written under the lock; read without it by GetSelectedInputObject.
    std::atomic<CEngineInputObjectBase*> m_selectedTool{nullptr};
    std::atomic<CEngineZoomManager*> m_zoom{nullptr};
    std::atomic<CEngineOffsetManager*> m_offset{nullptr};
    std::vector<CEngineDrawObjectBase*> m_selectedObjects;
    std::vector<CEngineDrawObjectBase*> m_mouseOveredObjects;
    std::vector<CEngineObjectManager*> m_objectManagers;
    std::atomic<float> m_clientWidth{0.0f};
    std::atomic<float> m_clientHeight{0.0f};
    std::atomic<float> m_imageWidth{0.0f};
    std::atomic<float> m_imageHeight{0.0f};
    QPointer<QWidget> m_ownerWindow;
    std::vector<CEngineInputObjectBase*> m_tools;
};
