#pragma once
// CKyDxfInterface: what a user of the DXF layer implements. A reader calls the
// entity callbacks once per entity in file order; the writer calls the writer
// hooks while it writes a drawing, each where its part of the file belongs, so
// that the hook can write its own records there through the writer. Every
// operation does nothing unless overridden.

#include "Platform/Dxf/KyDxfEntities.h"
#include "Platform/Dxf/KyDxfExport.h"

class KYDXF_API CKyDxfInterface
{
public:
    CKyDxfInterface() = default;
    CKyDxfInterface(const CKyDxfInterface&) = default;
    CKyDxfInterface& operator=(const CKyDxfInterface&) = default;
    virtual ~CKyDxfInterface();

    // Entities read from a drawing.
    virtual void OnPoint(const CKyDxfPoint& point);
    virtual void OnLine(const CKyDxfLine& line);
    virtual void OnRay(const CKyDxfRay& ray);
    virtual void OnXline(const CKyDxfXline& xline);
    virtual void OnArc(const CKyDxfArc& arc);
    virtual void OnCircle(const CKyDxfCircle& circle);
    virtual void OnEllipse(const CKyDxfEllipse& ellipse);
    virtual void OnLwPolyline(const CKyDxfLwPolyline& polyline);
    virtual void OnPolyline(const CKyDxfPolyline& polyline);
    virtual void OnSolid(const CKyDxfSolid& solid);
    virtual void OnText(const CKyDxfText& text);

    // Writer hooks, in the order the writer calls them.
    virtual void WriteViewports();
    virtual void WriteLineTypes();
    virtual void WriteLayers();
    virtual void WriteTextStyles();
    virtual void WriteDimStyles();
    virtual void WriteBlockRecords();
    virtual void WriteBlocks();
    virtual void WriteEntities();
};
