/*
 * Serves the DXF layer in both directions. In a read, an entity callback converts coordinates into
 * picture pixels, reduces the shape to a list of points and passes them to AddObject, which builds
 * the measurement object and appends it to the output array. A point that is not finite sets a
 * flag, after which AddObject does nothing. In a write, the callbacks send the listed entities
 * back to the writer by type. The image size has to be set before a calibrated read starts, since
 * the scale depends on it.
 */
#include "Engine/Dxf/EngineDxfInterface.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Platform/Dxf/KyDxfWriter.h"
#include "Platform/Text/KyText.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 1.0 / kDegreesPerRadian;

// An angle of the drawing in degrees, reduced into 0 to 360 when it lies
// outside, so that no arc sweeps more than one turn.
double ArcDegrees(double radians)
{
    double degrees = radians * kDegreesPerRadian;
    // Exactly 360 is kept, so an arc from 0 to 360 stays a full turn instead of shrinking to
    // nothing. fmod keeps the sign, so -450 becomes -90 and then 270. An infinite angle becomes
    // NaN, which AddObject later rejects.
    if (degrees < 0.0 || degrees > 360.0) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees < 0.0)
            degrees += 360.0;
    }
    return degrees;
}

bool IsFinite(const CKyPoint3D& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

} // namespace

CEngineDxfInterface::CEngineDxfInterface(CEngineObjectManager* objectManager,
                                         std::vector<CEngineDrawObjectBase*>* output)
    : m_pObjectManager(objectManager), m_pOutputArray(output)
{
}

CEngineDxfInterface::CEngineDxfInterface(CEngineObjectManager* objectManager, CKyDxfWriter* writer)
    : m_pObjectManager(objectManager), m_pWriter(writer)
{
}

CEngineDxfInterface::~CEngineDxfInterface() = default;

std::string CEngineDxfInterface::FileName(std::wstring_view path)
{
    try {
        return KyText::ToUtf8(path);
    } catch (const std::exception&) {
        // A failed conversion ends as an empty name, which DXFExport tests before it creates a
        // writer.
        return {};
    }
}

void CEngineDxfInterface::WriteDimStyles()
{
    if (!m_pWriter)
        return;
    CKyDxfDimStyle style;
    style.name = "Standard";
    style.dimasz = 2.5;
    style.dimexo = 0.625;
    style.dimexe = 1.25;
    style.dimtxt = 2.5;
    style.dimgap = 0.625;
    m_pWriter->WriteDimStyle(style);
}

void CEngineDxfInterface::WriteEntities()
{
    // An object made for reading has no writer, and the list stays null until the caller sets it.
    if (!m_pWriter || !m_pEntityList)
        return;
    CKyDxfWriter& writer = *m_pWriter;
    for (const CKyDxfEntity* entity : *m_pEntityList) {
        if (!entity)
            continue;
        // The casts are unchecked, so the type tag has to match the entity's real class.
        switch (entity->GetEntityType()) {
        case KY_DXF_POINT:
            writer.WritePoint(static_cast<const CKyDxfPoint&>(*entity));
            break;
        case KY_DXF_LINE:
            writer.WriteLine(static_cast<const CKyDxfLine&>(*entity));
            break;
        case KY_DXF_CIRCLE:
            writer.WriteCircle(static_cast<const CKyDxfCircle&>(*entity));
            break;
        case KY_DXF_ARC:
            writer.WriteArc(static_cast<const CKyDxfArc&>(*entity));
            break;
        case KY_DXF_ELLIPSE:
            writer.WriteEllipse(static_cast<const CKyDxfEllipse&>(*entity));
            break;
        case KY_DXF_LWPOLYLINE:
            writer.WriteLwPolyline(static_cast<const CKyDxfLwPolyline&>(*entity));
            break;
        case KY_DXF_POLYLINE:
            writer.WritePolyline(static_cast<const CKyDxfPolyline&>(*entity));
            break;
        default:
            break;
        }
    }
}

double CEngineDxfInterface::PixelsPerUnit() const
{
    // The node is looked up again on each call. At 2 micrometres per pixel the result is 1000 / 2
    // = 500 pixels per unit.
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    if (node == nullptr)
        return 1.0;
    // Drawing units are millimetres.
    return CEngineCalibrationManager::GetConvertUnit(1.0, CEngineCalibrationManager::kMillimetre,
                                                     CEngineCalibrationManager::kMicrometre) /
           node->GetUPP(m_nImageWidth, m_nImageHeight);
}

CKyPoint3D CEngineDxfInterface::ToImage(const KyDxfCoord& point) const
{
    const double scale = PixelsPerUnit();
    return CKyPoint3D(point.x * scale, -point.y * scale, point.z * scale);
}

// The body stands in this source file, so AddObject can only be instantiated for shapes used here.
template <class Shape>
void CEngineDxfInterface::AddObject(const CKyPoint3DArray& points)
{
    if (m_pOutputArray == nullptr || m_unplaceable)
        return;
    // Every point is tested before anything is built. The entity callbacks return nothing, so the
    // flag is how the failure reaches CEngineDxfConverter::Read.
    for (const CKyPoint3D& point : points)
        if (!IsFinite(point)) {
            m_unplaceable = true;
            return;
        }
    auto object = std::make_unique<Shape>();
    object->SetParentManager(m_pObjectManager);
    object->CopyPoints(points);
    // An object that does not complete is deleted by the unique_ptr, and the read goes on without
    // it.
    if (object->Completion() == 0)
        return;
    // Release comes after push_back: if the vector cannot grow and throws, the unique_ptr still
    // deletes the object.
    m_pOutputArray->push_back(object.get());
    object.release();
}

void CEngineDxfInterface::OnPoint(const CKyDxfPoint& point)
{
    CKyPoint3DArray points;
    points.Add(ToImage(point.basePoint));
    AddObject<CEngineMeasureObjectPoint>(points);
}

void CEngineDxfInterface::OnLine(const CKyDxfLine& line)
{
    CKyPoint3DArray points;
    points.Add(ToImage(line.basePoint));
    points.Add(ToImage(line.secPoint));
    AddObject<CEngineMeasureObjectLine>(points);
}

void CEngineDxfInterface::AddInfiniteLine(const CKyDxfLine& line)
{
    // The second point is one direction vector on, in drawing units.
    const KyDxfCoord& base = line.basePoint;
    const KyDxfCoord& direction = line.secPoint;
    CKyPoint3DArray points;
    points.Add(ToImage(base));
    // The line stays finite: base (10, 5) with direction (1, 0) gives, at scale 1, (10, -5) to
    // (11, -5).
    points.Add(ToImage({base.x + direction.x, base.y + direction.y, base.z + direction.z}));
    AddObject<CEngineMeasureObjectLine>(points);
}

void CEngineDxfInterface::OnRay(const CKyDxfRay& ray)
{
    AddInfiniteLine(ray);
}

void CEngineDxfInterface::OnXline(const CKyDxfXline& xline)
{
    AddInfiniteLine(xline);
}

void CEngineDxfInterface::OnCircle(const CKyDxfCircle& circle)
{
    const CKyPoint3D c = ToImage(circle.basePoint);
    const double r = circle.radius * PixelsPerUnit();
    CKyPoint3DArray points;
    // Both ends of a horizontal diameter and a point a quarter turn away fix the circle. With c at
    // (10, -20) and r = 5 they are (5, -20), (15, -20) and (10, -15).
    points.Add(CKyPoint3D(c.x - r, c.y, c.z));
    points.Add(CKyPoint3D(c.x + r, c.y, c.z));
    points.Add(CKyPoint3D(c.x, c.y + r, c.z));
    AddObject<CEngineMeasureObjectCircle>(points);
}

void CEngineDxfInterface::OnArc(const CKyDxfArc& arc)
{
    const CKyPoint3D c = ToImage(arc.basePoint);
    const double r = arc.radius * PixelsPerUnit();
    // The y flip mirrors the angles: the counter-clockwise arc from start to
    // end runs from f to g with rising angle in the picture.
    const double f = 360.0 - ArcDegrees(arc.endAngle);
    const double g = 360.0 - ArcDegrees(arc.staAngle);
    // A start of 0 and an end of 90 give f = 270, g = 360 and a sweep of 90. A start of 350 and an
    // end of 10 give f = 350 and g = 10, so a turn is added: 10 + 360 - 350 = 20.
    const double sweep = g >= f ? g - f : g + 360.0 - f;
    // The degree-radian round trip leaves whole sweeps a hair too long: that
    // adds no step beside the end.
    constexpr double kAngleNoise = 1e-9;
    const auto at = [&](double degrees) {
        const double a = degrees * kRadiansPerDegree;
        return CKyPoint3D(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
    };
    CKyPoint3DArray points;
    points.Add(at(f));
    // A sweep of 90 takes steps 1 to 89, which with both ends makes 91 points. f + step may pass
    // 360, since sine and cosine repeat. A NaN sweep ends the loop at once.
    for (int step = 1; step < sweep - kAngleNoise; ++step)
        points.Add(at(f + step));
    points.Add(at(g));
    AddObject<CEngineMeasureObjectArc>(points);
}

void CEngineDxfInterface::OnEllipse(const CKyDxfEllipse& ellipse)
{
    // Elliptical arcs are not taken; the end parameter is not looked at.
    if (ellipse.staParam > 0.0)
        return;
    // ToImage is not used here: the axis angle is worked out with y still pointing up, and the
    // flip follows in the last loop. secPoint is the major axis's end relative to the centre, so
    // it is scaled but not offset.
    const double scale = PixelsPerUnit();
    const CKyPoint3D c(ellipse.basePoint.x * scale, ellipse.basePoint.y * scale, ellipse.basePoint.z * scale);
    const CKyPoint3D m(ellipse.secPoint.x * scale, ellipse.secPoint.y * scale, ellipse.secPoint.z * scale);
    const double a = std::hypot(m.x, m.y);
    if (a == 0.0)
        return;
    const double b = ellipse.ratio * a;
    // The major axis's angle, -90 to 90 degrees; straight up without an x.
    const double t = m.x == 0.0 ? std::numbers::pi / 2.0 : std::atan(m.y / m.x);
    // Takes a point of the unrotated ellipse and turns it by t about the centre. For an axis
    // pointing left, t is half a turn off, which only swaps a point with its opposite on the same
    // ellipse.
    const auto onEllipse = [&](double degrees) {
        const double u = degrees * kRadiansPerDegree;
        const double dx = a * std::cos(u);
        const double dy = b * std::sin(u);
        return CKyPoint3D(c.x + std::cos(t) * dx - std::sin(t) * dy, c.y + std::sin(t) * dx + std::cos(t) * dy,
                          0.0);
    };
    // With the centre at 0, m = (4, 0) and ratio 0.5, a is 4 and b is 2: the points are (4, 0),
    // (-4, 0), (0, 2), (0, -2) and about (3.28, 1.15), before y is negated.
    const CKyPoint3D drawn[] = {CKyPoint3D(c.x + m.x, c.y + m.y, c.z + m.z),
                                CKyPoint3D(c.x - m.x, c.y - m.y, c.z + m.z), onEllipse(90.0), onEllipse(270.0),
                                onEllipse(35.0)};
    CKyPoint3DArray points;
    for (CKyPoint3D point : drawn) {
        point.y = -point.y;
        points.Add(point);
    }
    AddObject<CEngineMeasureObjectEllipse>(points);
}

void CEngineDxfInterface::AddOutline(const CKyPoint3DArray& points, bool closed)
{
    // Closure is carried by the kind of object alone; no closing vertex is added to the points.
    if (closed)
        AddObject<CEngineMeasureObjectPolygon>(points);
    else
        AddObject<CEngineMeasureObjectPolyline>(points);
}

void CEngineDxfInterface::OnLwPolyline(const CKyDxfLwPolyline& polyline)
{
    // Vertices only: the bulges are not looked at.
    CKyPoint3DArray points;
    for (const KyDxfLwVertex& vertex : polyline.vertices) {
        CKyPoint3D point = ToImage({vertex.x, vertex.y, 0.0});
        points.Add(point);
    }
    AddOutline(points, (polyline.flags & CKyDxfLwPolyline::kClosed) != 0);
}

void CEngineDxfInterface::OnPolyline(const CKyDxfPolyline& polyline)
{
    // The vertices of a mesh form a grid or face records, not one outline, so they cannot be
    // chained.
    if (polyline.flags & (CKyDxfPolyline::kMesh | CKyDxfPolyline::kPolyfaceMesh))
        return;
    CKyPoint3DArray points;
    for (const KyDxfVertex& vertex : polyline.vertices)
        points.Add(ToImage(vertex.point));
    AddOutline(points, (polyline.flags & CKyDxfPolyline::kClosed) != 0);
}
