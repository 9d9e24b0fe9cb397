#pragma once
// CEngineProgramMultiFocusCombineAnimateDraw: the busy animation of the
// composition views, a drawable that an object manager draws over the picture
// while a combination runs. It owns the engine's orb animation (caption
// "PROCESS", 900 steps of 15 ms) and draws it at zoom 1 and origin (0, 0), that
// is in window pixels whatever the view's zoom and scroll. The orb's thread
// calls the invalidate callback set here (with 0) before each step; the
// callback must only ask for a repaint.

#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineExport.h"

#include <functional>
#include <mutex>

class ENGINE_API CEngineProgramMultiFocusCombineAnimateDraw : public CEngineDrawObjectBase
{
public:
    static constexpr wchar_t kCaption[] = L"PROCESS";

    CEngineProgramMultiFocusCombineAnimateDraw();
    CEngineProgramMultiFocusCombineAnimateDraw(const CEngineProgramMultiFocusCombineAnimateDraw&) = delete;
    CEngineProgramMultiFocusCombineAnimateDraw& operator=(const CEngineProgramMultiFocusCombineAnimateDraw&) = delete;
    // Drops both callbacks, then stops the orb.
    ~CEngineProgramMultiFocusCombineAnimateDraw() override;

    // The zoom, origin, angle and render type are not used.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Always inside the view; never picked.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    // A new animation object (not running, without a callback).
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // Called on the orb's thread with the orb's argument.
    void SetCallBackInvalidate(std::function<void(int)> callback);
    CEngineDrawAnimateCircularOrb& GetOrb() { return m_orb; }
    // What the orb's thread calls: hands the value to the invalidate callback.
    void Invalidate(int value);

private:
    CEngineDrawAnimateCircularOrb m_orb;
    std::mutex m_callbackLock; // the orb's thread reads the callback while the owner may replace it
    std::function<void(int)> m_invalidate;
};
