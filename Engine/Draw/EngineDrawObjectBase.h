#pragma once
// CEngineDrawObjectBase: the base of every object that an object manager holds
// and draws over a view (shapes, overlay charts, and the measurement, alignment,
// analysis and input objects built on them). It carries what all of them have:
// a random identity, the holding manager, a kind id, a name, state flags, the
// vertices in image pixels and a copy of the display properties taken when the
// object is made. The 46 virtual operations keep a fixed order, since hosts call
// them through the table. Drawing, culling, hit test, completion and allocation
// are each kind's own.

#include "Engine/Foundation/EngineDisplayProperties.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"

#include <boost/uuid/uuid.hpp>

#include <string>

class QPainter;
class QSizeF;

class ENGINE_API CEngineDrawObjectBase
{
public:
    // Status values.
    static constexpr int kStatusCreating = 0;
    static constexpr int kStatusComplete = 1;
    static constexpr int kStatusMovingVertex = 2;
    // HitTest results below 0; 0 and above are vertex indexes.
    static constexpr int kHitNone = -1;
    static constexpr int kHitWhole = -2;

    CEngineDrawObjectBase();
    // Copies carry every member, the identity included.
    CEngineDrawObjectBase(const CEngineDrawObjectBase& other);
    CEngineDrawObjectBase& operator=(const CEngineDrawObjectBase& other);
    virtual ~CEngineDrawObjectBase();

    virtual void SetParentManager(void* manager);
    // The object manager holding the object, or null.
    virtual void* GetParentManager() const;
    virtual boost::uuids::uuid GetUUID() const;
    // Lower-case 8-4-4-4-12 form.
    virtual std::wstring GetUUIDtoString() const;
    // A new random version-4 identity from the calling thread's generator.
    virtual void CreateUUID();
    // Draws on the painter's target; origin is the target position of image pixel
    // (0, 0); angle in degrees turns shapes in live-video view; render type 0 the
    // normal view, 1 the diagram, 2 the macro map.
    virtual void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) = 0;
    // Non-zero when the object, mapped as Draw maps it, lies at least partly inside
    // (0, 0)-(target width, target height).
    virtual int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) = 0;
    virtual int GetType() const;
    virtual void SetType(int type);
    virtual std::wstring GetName() const;
    virtual void SetName(const std::wstring& name);
    virtual void SetName(const wchar_t* name);
    virtual int GetStatus() const;
    virtual void SetStatus(int status);
    virtual int GetOptionalStatus() const;
    virtual void SetOptionalStatus(int status);
    virtual int GetVisible() const;
    virtual void SetVisible(int visible);
    virtual int IsUpdated() const;
    virtual void SetUpdated(int updated);
    // Appends and returns the new vertex's index.
    virtual int AddPoint(CKyPoint3D& point);
    // Index outside 0 .. GetPointCount() - 1: 0 and nothing changed.
    virtual int GetPoint(int index, CKyPoint3D& point);
    virtual void CopyPoints(const CKyPoint3DArray& points);
    virtual CKyPoint3DArray* GetPoints();
    virtual int SetPoint(int index, CKyPoint3D& point);
    virtual int GetPointCount() const;
    virtual void RemoveAllPoint();
    virtual int RemoveAtPoint(int index);
    virtual int IsValidMultiPoints() = 0;
    // All zero in the base.
    virtual CKyRect GetBoundRect();
    // region: a closed polygon in image pixels. Vertex index, kHitWhole or kHitNone;
    // kHitNone whenever the status is not complete.
    virtual int HitTest(CKyPoint3DArray& region, int pointMode) = 0;
    virtual void SetSelected(int selected);
    virtual int IsSelected() const;
    virtual void SetMouseOvered(int overed);
    virtual int IsMouseOvered() const;
    virtual void SetMouseOveredPoint(int index);
    virtual int GetMouseOveredPoint() const;
    // Moves one vertex (index >= 0) or all of them (index < 0), then Completion;
    // an index past the last vertex changes nothing and completes nothing.
    virtual void OffsetPoint(CKyPoint3D& delta, int index);
    // 0 while the points are too few; else derives the geometry, sets the status
    // to complete unless a vertex is being moved, and returns 1.
    virtual int Completion() = 0;
    virtual int GetCompletionPoints() = 0;
    // A new object of the same kind; with copy non-zero it takes this object's
    // state (CloneFrom) under its own identity. The caller owns it.
    virtual CEngineDrawObjectBase* AllocateObject(int copy) = 0;
    // Every member but the identity.
    virtual void CloneFrom(CEngineDrawObjectBase& other);
    virtual int IsReportSended() const;
    virtual void SetReportSended(int sent);
    // The object's entity for a DXF drawing; null in the base.
    virtual void* DXFExport();

    CEngineDisplayProperties* GetEngineDisplayPropertiesPtr() { return &m_displayProperties; }
    const CEngineDisplayProperties* GetEngineDisplayPropertiesPtr() const { return &m_displayProperties; }

protected:
    bool IsPointIndex(int index) const
    {
        return index >= 0 && index < GetPointCount() && index < m_points.GetCount();
    }

    void* m_parentManager = nullptr;
    boost::uuids::uuid m_uuid{};
    int m_type = 0;
    std::wstring m_name;
    int m_status = kStatusCreating;
    int m_optionalStatus = -1;
    int m_updated = 0;
    int m_selected = 0;
    int m_mouseOvered = 0;
    int m_mouseOveredPoint = -1;
    int m_visible = 1;
    int m_reportSended = 0;
    CKyPoint3DArray m_points;
    CEngineDisplayProperties m_displayProperties;
};
