#pragma once
// The records of a DXF drawing that the engine reads and writes: the entity
// records (point, line, ray, construction line, circle, arc, ellipse,
// light-weight polyline, polyline, solid, text) and the dimension-style record.
// Coordinates are drawing units; angles of arcs, ellipses and texts are
// radians, as the records hold them (the file stores arc and text angles in
// degrees, and the writer converts). Every entity is drawn on a layer with a
// colour and a line type, by layer unless set.

#include "Platform/Dxf/KyDxfExport.h"

#include <string>
#include <vector>

struct KYDXF_API KyDxfCoord
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Entity type codes of the records.
enum KyDxfEntityType : int {
    KY_DXF_POINT = 0,
    KY_DXF_LINE = 1,
    KY_DXF_CIRCLE = 2,
    KY_DXF_ARC = 3,
    KY_DXF_ELLIPSE = 4,
    KY_DXF_SOLID = 5,
    KY_DXF_TEXT = 6,
    KY_DXF_RAY = 7,
    KY_DXF_XLINE = 8,
    KY_DXF_LWPOLYLINE = 9,
    KY_DXF_POLYLINE = 10,
};

class KYDXF_API CKyDxfEntity
{
public:
    // Colour number 256 is "by layer", 0 "by block"; line weight -1 "by layer".
    static constexpr int kColourByLayer = 256;
    static constexpr int kLineWeightByLayer = -1;

    virtual ~CKyDxfEntity();
    KyDxfEntityType GetEntityType() const { return m_type; }

    std::string layer = "0";
    std::string lineType = "BYLAYER";
    int colour = kColourByLayer;
    int lineWeight = kLineWeightByLayer;
    double thickness = 0.0;
    KyDxfCoord extrusion{0.0, 0.0, 1.0};

protected:
    explicit CKyDxfEntity(KyDxfEntityType type) : m_type(type) {}
    CKyDxfEntity(const CKyDxfEntity&) = default;
    CKyDxfEntity& operator=(const CKyDxfEntity&) = default;

private:
    KyDxfEntityType m_type;
};

class KYDXF_API CKyDxfPoint : public CKyDxfEntity
{
public:
    CKyDxfPoint() : CKyDxfEntity(KY_DXF_POINT) {}
    explicit CKyDxfPoint(const KyDxfCoord& point) : CKyDxfEntity(KY_DXF_POINT), basePoint(point) {}
    KyDxfCoord basePoint;
};

class KYDXF_API CKyDxfLine : public CKyDxfEntity
{
public:
    CKyDxfLine() : CKyDxfEntity(KY_DXF_LINE) {}
    CKyDxfLine(const KyDxfCoord& start, const KyDxfCoord& end)
        : CKyDxfEntity(KY_DXF_LINE), basePoint(start), secPoint(end)
    {
    }
    KyDxfCoord basePoint;
    KyDxfCoord secPoint;

protected:
    explicit CKyDxfLine(KyDxfEntityType type) : CKyDxfEntity(type) {}
};

// A half-infinite line: the base point and the unit direction in secPoint.
class KYDXF_API CKyDxfRay : public CKyDxfLine
{
public:
    CKyDxfRay() : CKyDxfLine(KY_DXF_RAY) {}
};

// An infinite construction line: a point on it and its unit direction in secPoint.
class KYDXF_API CKyDxfXline : public CKyDxfLine
{
public:
    CKyDxfXline() : CKyDxfLine(KY_DXF_XLINE) {}
};

class KYDXF_API CKyDxfCircle : public CKyDxfEntity
{
public:
    CKyDxfCircle() : CKyDxfEntity(KY_DXF_CIRCLE) {}
    CKyDxfCircle(const KyDxfCoord& centre, double r) : CKyDxfEntity(KY_DXF_CIRCLE), basePoint(centre), radius(r) {}
    KyDxfCoord basePoint;
    double radius = 0.0;

protected:
    explicit CKyDxfCircle(KyDxfEntityType type) : CKyDxfEntity(type) {}
};

// Counter-clockwise from the start angle to the end angle, in radians.
class KYDXF_API CKyDxfArc : public CKyDxfCircle
{
public:
    CKyDxfArc() : CKyDxfCircle(KY_DXF_ARC) {}
    double staAngle = 0.0;
    double endAngle = 0.0;
};

// secPoint is the end of the major axis relative to the centre; ratio the
// minor axis over the major; the parameters run counter-clockwise in radians,
// 0 to 2π for a whole ellipse.
class KYDXF_API CKyDxfEllipse : public CKyDxfEntity
{
public:
    CKyDxfEllipse() : CKyDxfEntity(KY_DXF_ELLIPSE) {}
    KyDxfCoord basePoint;
    KyDxfCoord secPoint;
    double ratio = 1.0;
    double staParam = 0.0;
    double endParam = 6.283185307179586;
};

// A filled four-corner face; the corners go first, second, third, fourth, and
// a triangle repeats its third corner as the fourth.
class KYDXF_API CKyDxfSolid : public CKyDxfEntity
{
public:
    CKyDxfSolid() : CKyDxfEntity(KY_DXF_SOLID) {}
    KyDxfCoord basePoint;
    KyDxfCoord secPoint;
    KyDxfCoord thirdPoint;
    KyDxfCoord fourPoint;
};

// One line of text at its insertion point, in the text style "Standard" unless set.
class KYDXF_API CKyDxfText : public CKyDxfEntity
{
public:
    CKyDxfText() : CKyDxfEntity(KY_DXF_TEXT) {}
    KyDxfCoord basePoint;
    double height = 1.0;
    std::string text; // UTF-8
    double angle = 0.0;
    std::string style = "Standard";
};

struct KYDXF_API KyDxfLwVertex
{
    double x = 0.0;
    double y = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
    double bulge = 0.0;
};

// A planar polyline at one elevation; flag bit 1 closes it.
class KYDXF_API CKyDxfLwPolyline : public CKyDxfEntity
{
public:
    static constexpr int kClosed = 1;
    CKyDxfLwPolyline() : CKyDxfEntity(KY_DXF_LWPOLYLINE) {}
    void AddVertex(double x, double y, double bulge = 0.0) { vertices.push_back({x, y, 0.0, 0.0, bulge}); }
    int flags = 0;
    double elevation = 0.0;
    double width = 0.0;
    std::vector<KyDxfLwVertex> vertices;
};

struct KYDXF_API KyDxfVertex
{
    KyDxfCoord point;
    double bulge = 0.0;
};

// A polyline of vertex entities. Flag bit 1 closes it, bit 8 makes it a 3-D
// polyline whose vertices keep their own z; bits 16 (mesh) and 64 (polyface
// mesh) are read but never written.
class KYDXF_API CKyDxfPolyline : public CKyDxfEntity
{
public:
    static constexpr int kClosed = 1;
    static constexpr int k3dPolyline = 8;
    static constexpr int kMesh = 16;
    static constexpr int kPolyfaceMesh = 64;
    CKyDxfPolyline() : CKyDxfEntity(KY_DXF_POLYLINE) {}
    void AddVertex(const KyDxfCoord& point, double bulge = 0.0) { vertices.push_back({point, bulge}); }
    int flags = 0;
    double elevation = 0.0;
    std::vector<KyDxfVertex> vertices;
};

// A dimension style: its name and the dimension variables, with the
// drawing's defaults (imperial Standard) until set.
class KYDXF_API CKyDxfDimStyle
{
public:
    std::string name = "Standard";
    int flags = 0;
    double dimscale = 1.0;  // 40
    double dimasz = 0.18;   // 41 arrow size
    double dimexo = 0.0625; // 42 extension-line offset
    double dimdli = 0.38;   // 43 dimension-line increment
    double dimexe = 0.18;   // 44 extension-line extension
    double dimrnd = 0.0;    // 45
    double dimdle = 0.0;    // 46
    double dimtp = 0.0;     // 47
    double dimtm = 0.0;     // 48
    double dimtxt = 0.18;   // 140 text height
    double dimcen = 0.09;   // 141
    double dimtsz = 0.0;    // 142
    double dimaltf = 25.4;  // 143
    double dimlfac = 1.0;   // 144
    double dimtvp = 0.0;    // 145
    double dimtfac = 1.0;   // 146
    double dimgap = 0.09;   // 147 dimension-line gap
    int dimtol = 0;         // 71
    int dimlim = 0;         // 72
    int dimtih = 1;         // 73
    int dimtoh = 1;         // 74
    int dimse1 = 0;         // 75
    int dimse2 = 0;         // 76
    int dimtad = 0;         // 77
    int dimzin = 0;         // 78
    int dimazin = 0;        // 79
    int dimalt = 0;         // 170
    int dimaltd = 2;        // 171
    int dimtofl = 0;        // 172
    int dimsah = 0;         // 173
    int dimtix = 0;         // 174
    int dimsoxd = 0;        // 175
    int dimclrd = 0;        // 176
    int dimclre = 0;        // 177
    int dimclrt = 0;        // 178
    int dimadec = 0;        // 179
    int dimaunit = 0;       // 275
    int dimlunit = 2;       // 277
    int dimdsep = '.';      // 278
    int dimjust = 0;        // 280
    int dimtolj = 1;        // 283
    int dimtzin = 0;        // 284
    int dimdec = 4;         // 271
    int dimtdec = 4;        // 272
    int dimatfit = 3;       // 289
    int dimlwd = -2;        // 371
    int dimlwe = -2;        // 372
};
