#pragma once
// CEngineInputObjectBase (kind 100): the base of every interactive input tool.
// A tool is a drawable that its input manager draws over the picture and feeds
// with mouse events already in image pixels and with key events as the view
// received them; it tells its owner of changes through the data-update
// callback, with a code each tool names. The base draws nothing, ignores every
// event, is never hit and counts as complete. The 15 virtual operations after
// the drawable's 46 keep a fixed order, since hosts call them through the table.

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <functional>
#include <mutex>

class CEngineInputManager;
class CEngineObjectManager;

class ENGINE_API CEngineInputObjectBase : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 100;

    CEngineInputObjectBase();
    // Copies carry the drawable part, the callback and the input-manager link.
    CEngineInputObjectBase(const CEngineInputObjectBase& other);
    CEngineInputObjectBase& operator=(const CEngineInputObjectBase& other);
    ~CEngineInputObjectBase() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    // A new default tool of the concrete class (never a copy); the argument is ignored.
    CEngineDrawObjectBase* AllocateObject(int copy) override = 0;
    void* DXFExport() override;

    using CEngineDrawObjectBase::GetPoint;
    // The first point; (0, 0, 0) without points.
    virtual CKyPoint3D GetPoint();
    // The point becomes the first point (the list grows only from empty to
    // one), then the callback is called with the code.
    virtual void SavePoint(CKyPoint3D& point, int code);
    // |x1 - x0| and |y1 - y0| of a two-point tool; 0 for any other count.
    virtual double GetWidth() const;
    virtual double GetHeight() const;
    // flags: the MK_ key-state flags; point in image pixels (z the counter's Z
    // in micrometres in live-video view); zoom in view pixels per image pixel.
    virtual void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnLButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnRButtonDown(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnRButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom);
    virtual void OnRButtonUp(uint32_t flags, CKyPoint3D& point, double zoom);
    // The view's virtual-key code, repeat count and key flags.
    virtual void OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags);
    virtual void OnKeyUp(uint32_t character, uint32_t repeatCount, uint32_t flags);
    // The link to the input manager that selected the tool (spelt as hosts call it).
    virtual void SetInputManagr(CEngineObjectManager* manager);
    // Copies the callback; an empty one clears it.
    virtual void SetInputDataUpdateCallBack(const std::function<void(int)>& callback);

    // The linked input manager; null without a link, or when the link is an
    // object manager of another kind or has ended.
    CEngineInputManager* GetInputManager() const { return m_attachedManager; }

protected:
    // The stored link as it was set.
    CEngineObjectManager* InputManagerLink() const { return m_inputManager; }

    // Calls the callback with the code when one is set, through a copy taken
    // under the callback's lock, so a worker thread may call it while the
    // owner replaces it.
    void CallInputDataUpdate(int code) const;

private:
    friend class CEngineInputManager;

    // The input manager ends: the link goes without telling it.
    void ForgetInputManager();
    // Links the tool, and makes an input manager know it, so that each can tell
    // the other when it goes.
    void Link(CEngineObjectManager* manager);
    void Unlink();

    mutable std::mutex m_callbackLock;
    std::function<void(int)> m_callback;
    CEngineObjectManager* m_inputManager = nullptr;
    CEngineInputManager* m_attachedManager = nullptr;
};
