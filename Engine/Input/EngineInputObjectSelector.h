#pragma once
// CEngineInputObjectSelector (tool 106): the pointer of a measuring view. It
// works on the objects of every object manager listed with its input manager:
// it marks the objects under the mouse as hovered, selects objects and result
// labels by click or by a dragged rectangle (Ctrl toggles), moves the selected
// objects or one vertex of a selected object by dragging, and on a double click
// opens the edit dialog of a selected text box or scale bar. Selection and hover
// lists are the input manager's; the selector draws only the rectangle. Every
// handled event is reported with code 2. It leaves the cursor kind alone.

#include "Engine/Input/EngineInputObjectBase.h"

#include <functional>

class CEngineDrawObjectBase;

class ENGINE_API CEngineInputObjectSelector : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 106;
    static constexpr int kCodeUpdated = 2;
    // Drag modes.
    static constexpr int kDragNone = 0;
    static constexpr int kDragVertex = 1;
    static constexpr int kDragSelection = 2;

    // Two points (0, 0, 0): the press position and the current one.
    CEngineInputObjectSelector();
    CEngineInputObjectSelector(const CEngineInputObjectSelector& other) = default;
    CEngineInputObjectSelector& operator=(const CEngineInputObjectSelector& other) = default;
    ~CEngineInputObjectSelector() override;

    // The selection rectangle while one is dragged.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDblClk(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // Zero: selection only, nothing is moved or edited.
    void SetAllowModify(int allow) { m_allowModify = allow; }
    // The object (or result label) whose vertex is under the mouse or being
    // moved; not owned. It is cleared when the object leaves a listed manager.
    CEngineDrawObjectBase* GetMouseOverObject() const { return m_mouseOverObject; }
    void SetMouseOverObject(CEngineDrawObjectBase* object) { m_mouseOverObject = object; }

private:
    // What a visit of one candidate tells the walk.
    enum class Visit
    {
        Next,           // go on with the next candidate
        EndManager,     // go on with the next object manager
        EndSearch,      // stop
    };
    using Visitor = std::function<Visit(CEngineDrawObjectBase& object)>;

    // The candidates in search order: listed managers in use, topmost objects
    // first, created, visible unless hidden objects take part.
    void VisitCandidates(const Visitor& visitor);
    // The press and current points, unless a caller removed them.
    bool HasPoints() const { return m_points.GetCount() >= 2; }
    // The hit box about a point (3 view pixels, at least 3 image pixels), corrected for live view.
    CKyPoint3DArray HitBox(const CKyPoint3D& point, double zoom);
    // The rectangle of points 0 and 1, or the hit box about `single` when they coincide.
    CKyPoint3DArray PointsRegion(const CKyPoint3D& single, double zoom);
    CKyPoint3DArray CorrectedRegion(CKyPoint3DArray region);
    CKyPoint3D Corrected(const CKyPoint3D& point);
    void Grab(CEngineDrawObjectBase& object, int hit);
    void HoverTest(CKyPoint3DArray& region);
    void MoveSelection(const CKyPoint3D& received);
    void SelectByRegion(double zoom);
    // Text box and scale bar dialogs; other kinds open nothing.
    void Edit(CEngineDrawObjectBase& object);

    int m_buttonDown = 0;
    int m_allowModify = 1;
    int m_dragMode = kDragNone;
    CEngineDrawObjectBase* m_mouseOverObject = nullptr;
};
