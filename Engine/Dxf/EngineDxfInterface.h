#pragma once
// CEngineDxfInterface: the engine's side of the DXF layer for one read or one
// write, made on the caller's stack. For a write it carries the entities of a
// view's objects and writes them, in list order, when the writer asks for the
// entities; its dimension styles are the single style "Standard". Points,
// lines, circles, arcs, ellipses and both kinds of polyline are written; an
// entity of any other kind is left out.
//
// For a read it turns each entity the reader hands over into a measurement
// object, parented to the object manager and appended to the output array
// when it completes (an incomplete one is deleted). A drawing point (x, y, z)
// becomes (x, -y, z), in pixels unchanged without an active calibration and
// else taken as millimetres: times 1000 over the node's micrometres per pixel
// for a picture of the image size. Points and lines give their points, rays
// and construction lines the base point and one direction vector on; a circle
// gives its points left, right and below the centre (y down); an arc gives
// the points at its mirrored start, every whole degree after it and its
// mirrored end, its angles first reduced into 0 to 360 so that it sweeps at
// most one turn; a whole ellipse gives both ends of its major axis and three
// points at 90, 270 and 35 degrees, its axis angle 90 degrees when the axis
// has no x (an elliptical arc, or an ellipse without an axis, gives nothing);
// a polyline gives its vertices, without bulges (a light-weight one at z 0;
// meshes give nothing), as a polygon when closed.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Platform/Dxf/KyDxfInterface.h"

#include <string>
#include <string_view>
#include <vector>

class CEngineDrawObjectBase;
class CEngineObjectManager;
class CKyPoint3DArray;
class CKyDxfWriter;

class ENGINE_API CEngineDxfInterface : public CKyDxfInterface
{
public:
    // Reading: objects are appended to output.
    CEngineDxfInterface(CEngineObjectManager* objectManager, std::vector<CEngineDrawObjectBase*>* output);
    // Writing through the writer, which the caller owns.
    CEngineDxfInterface(CEngineObjectManager* objectManager, CKyDxfWriter* writer);
    ~CEngineDxfInterface() override;

    // Reading: the entities the import takes become objects.
    void OnPoint(const CKyDxfPoint& point) override;
    void OnLine(const CKyDxfLine& line) override;
    void OnRay(const CKyDxfRay& ray) override;
    void OnXline(const CKyDxfXline& xline) override;
    void OnArc(const CKyDxfArc& arc) override;
    void OnCircle(const CKyDxfCircle& circle) override;
    void OnEllipse(const CKyDxfEllipse& ellipse) override;
    void OnLwPolyline(const CKyDxfLwPolyline& polyline) override;
    void OnPolyline(const CKyDxfPolyline& polyline) override;

    void WriteDimStyles() override;
    void WriteEntities() override;

    // The UTF-8 name of a path, which the DXF layer opens; empty, so that
    // nothing opens and nothing is written, for a path that is no valid text.
    static std::string FileName(std::wstring_view path);

    // true once an entity lay beyond what a double holds in the picture's
    // pixels; the read then fails, and no object is made after it.
    bool HasUnplaceableEntity() const { return m_unplaceable; }

    // Fields the caller sets; none is owned.
    CEngineObjectManager* m_pObjectManager = nullptr;
    std::vector<CEngineDrawObjectBase*>* m_pOutputArray = nullptr;
    std::vector<CKyDxfEntity*>* m_pEntityList = nullptr;
    CKyDxfWriter* m_pWriter = nullptr;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;

private:
    // Pixels per drawing unit: 1, or with an active calibration the
    // millimetre in pixels of a picture of the image size.
    double PixelsPerUnit() const;
    // The picture's point of a drawing point: y flipped, then scaled.
    CKyPoint3D ToImage(const KyDxfCoord& point) const;
    // A new object of the shape on the points, appended when it completes.
    template <class Shape>
    void AddObject(const CKyPoint3DArray& points);
    void AddInfiniteLine(const CKyDxfLine& line);
    void AddOutline(const CKyPoint3DArray& points, bool closed);

    bool m_unplaceable = false;
};
