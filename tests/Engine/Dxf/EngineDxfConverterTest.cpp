/*
 * Checks what CEngineDxfConverter::Read makes of DXF drawings taken from ezdxf, from CKyDxfWriter,
 * from hand-made strings and from the engine's own export. A drawing that reads returns 1 and
 * appends its objects to the caller's vector in file order; a refused one returns 0 and leaves the
 * vector as it was. ReadObjects owns what lands in that vector. On the way in y changes sign, and
 * a ScopedCalibration, which has to stand before the Read it affects, turns millimetres into
 * pixels. ExpectedObject restates the import rules independently for the ezdxf drawings, while the
 * later tests state their numbers by hand.
 */
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Dxf/EngineDxfConverter.h"
#include "Engine/Dxf/EngineDxfOlsFaceInterface.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Platform/Dxf/KyDxfInterface.h"
#include "Platform/Dxf/KyDxfReader.h"
#include "Platform/Dxf/KyDxfWriter.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using Coord = std::array<double, 3>;
// Absolute bound for each coordinate. Exact comparison would fail on arcs and ellipses, whose
// points go through sine and cosine.
constexpr double kTolerance = 1e-9;
constexpr double kDegree = std::numbers::pi / 180.0;

// Objects read by a test, deleted with it.
class ReadObjects
{
public:
    ReadObjects() = default;
    // Two copies would hold the same raw pointers and delete each object twice.
    ReadObjects(const ReadObjects&) = delete;
    ReadObjects& operator=(const ReadObjects&) = delete;
    ~ReadObjects()
    {
        for (CEngineDrawObjectBase* object : objects)
            delete object;
    }
    // Every pointer in here is deleted by the destructor, including an object a test puts in
    // itself before reading. Taking an entry out means deleting it by hand.
    std::vector<CEngineDrawObjectBase*> objects;
};

std::filesystem::path DrawingPath(const std::string& name)
{
    // The folder is made on the first call and shared by all later ones in the process. A name
    // used twice therefore means the same file: CalibratedMillimetresBecomePixelsOfThePicture
    // relies on this to read circle.dxf a second time, and other tests need names of their own to
    // stay apart.
    static const auto folder = KyTest::MakeTemporaryFolder("dxf-import");
    return folder / name;
}

std::vector<Coord> PointsOf(CEngineDrawObjectBase& object)
{
    std::vector<Coord> points;
    for (const CKyPoint3D& p : *object.GetPoints())
        points.push_back({p.x, p.y, p.z});
    return points;
}

// The count is asserted before the loop because the loop indexes expected by the size of actual. A
// failed assertion leaves only this function, so the calling test goes on.
void ExpectPoints(CEngineDrawObjectBase& object, const std::vector<Coord>& expected, double tolerance = kTolerance)
{
    const std::vector<Coord> actual = PointsOf(object);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[i][axis], expected[i][axis], tolerance) << "point " << i << " axis " << axis;
}

// A drawing written by our writer with the entities the hook gives.
std::filesystem::path WriteDrawing(const std::string& name, const std::function<void(CKyDxfWriter&)>& entities)
{
    const auto path = DrawingPath(name);
    CKyDxfWriter writer(path.string());
    // The entities cannot simply be written after opening the file: Write calls WriteEntities when
    // it reaches their place in the drawing. The override forwards to the function member, which
    // has to be set before Write because calling an empty std::function throws.
    struct Hooks : CKyDxfInterface
    {
        std::function<void()> entities;
        void WriteEntities() override { entities(); }
    } hooks;
    hooks.entities = [&] { entities(writer); };
    // EXPECT and not ASSERT, since an ASSERT macro returns without a value and does not compile in
    // a function that returns a path. After a failed write the caller still gets the path and then
    // fails at its own Read.
    EXPECT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false)) << writer.GetLastError();
    return path;
}

// The entity holds its angles in radians; the tests state them in degrees, so 90 is stored as pi /
// 2.
CKyDxfArc Arc(KyDxfCoord centre, double radius, double startDegrees, double endDegrees)
{
    CKyDxfArc arc;
    arc.basePoint = centre;
    arc.radius = radius;
    arc.staAngle = startDegrees * kDegree;
    arc.endAngle = endDegrees * kDegree;
    return arc;
}

// ---- What the import makes of a drawing, by its rules, from what ezdxf read.

struct Expected
{
    int type = 0;
    std::vector<Coord> points;
};

Coord Flipped(const Coord& p)
{
    return {p[0], -p[1], p[2]};
}

// The points of an arc in the picture, from its world angles in degrees.
std::vector<Coord> ArcPoints(const Coord& centre, double radius, double startDegrees, double endDegrees)
{
    const Coord c = Flipped(centre);
    // Flipping y turns a world angle w into 360 - w and reverses the direction of travel, so the
    // world end becomes the first point. An arc from 0 to 90 runs in the picture from f = 270 to g
    // = 360.
    const double f = 360.0 - endDegrees;
    const double g = 360.0 - startDegrees;
    // When the arc passes angle 0 in the picture, g is below f and one turn is added. World 270 to
    // 90 gives f = 270 and g = 90, a sweep of 90 + 360 - 270 = 180 degrees.
    const double sweep = g >= f ? g - f : g + 360.0 - f;
    std::vector<Coord> points;
    const auto at = [&](double degrees) {
        points.push_back({c[0] + radius * std::cos(degrees * kDegree), c[1] + radius * std::sin(degrees * kDegree),
                          c[2]});
    };
    at(f);
    // The steps are whole degrees strictly inside the sweep, since both ends are added separately.
    // Rounding to six decimals keeps a sweep of 90.0000000001 from gaining a step at 90 that would
    // double the end. A sweep of 90 thus gives 1 + 89 + 1 = 91 points, and a whole turn gives 361.
    for (int step = 1; step < std::round(sweep * 1e6) / 1e6; ++step)
        at(f + step);
    at(g);
    return points;
}

double WorldDegrees(const QJsonValue& point, const QJsonValue& centre)
{
    const auto p = KyTest::Coord(point);
    const auto c = KyTest::Coord(centre);
    // atan2 gives -180 to 180, while ArcPoints expects 0 to 360, so negative angles are moved up
    // by a turn: a point straight below the centre is at -90 and becomes 270.
    const double degrees = std::atan2(p[1] - c[1], p[0] - c[0]) / kDegree;
    return degrees < 0 ? degrees + 360 : degrees;
}

std::vector<Coord> EllipsePoints(const Coord& c, const Coord& m, double ratio)
{
    const double a = std::hypot(m[0], m[1]);
    const double b = ratio * a;
    // The tilt of the major axis, with the vertical axis set apart to avoid dividing by zero. atan
    // sees only the slope, so t stays within -90 to 90 degrees: an axis of (-1, 1) gives -45 and
    // not 135. The three points computed from t then lie half a turn round from where atan2 would
    // put them, which matters because the points are compared in order.
    const double t = m[0] == 0 ? std::numbers::pi / 2 : std::atan(m[1] / m[0]);
    // The two ends of the major axis come first and carry the z of the centre plus that of the
    // axis. The three points added below lie at z 0.
    std::vector<Coord> points = {{c[0] + m[0], c[1] + m[1], c[2] + m[2]}, {c[0] - m[0], c[1] - m[1], c[2] + m[2]}};
    // The parameters 90 and 270 are the ends of the minor axis. 35 is a fifth point off both axes,
    // and five points are what it takes to fix an ellipse. Each is computed along the axes as (a
    // cos u, b sin u) and then turned by t.
    for (double u : {90.0, 270.0, 35.0}) {
        const double dx = a * std::cos(u * kDegree);
        const double dy = b * std::sin(u * kDegree);
        points.push_back({c[0] + std::cos(t) * dx - std::sin(t) * dy, c[1] + std::sin(t) * dx + std::cos(t) * dy, 0});
    }
    // The flip comes last, after the tilt has been applied in world coordinates. Flipping earlier
    // would need the tilt reversed as well.
    for (Coord& p : points)
        p = Flipped(p);
    return points;
}

std::vector<Coord> Outline(const QJsonArray& points, bool keepZ)
{
    std::vector<Coord> outline;
    for (const QJsonValue& point : points) {
        // Only the vertex position counts here; with keepZ false its z is replaced by 0 whatever
        // the drawing says.
        const auto p = KyTest::Coord(point);
        outline.push_back(Flipped({p[0], p[1], keepZ ? p[2] : 0.0}));
    }
    return outline;
}

// Without a calibration, so drawing units are pixels.
std::optional<Expected> ExpectedObject(const QJsonObject& e)
{
    const std::string type = e["type"].toString().toStdString();
    const auto at = [&](const char* key) { return KyTest::Coord(e[key]); };
    if (type == "POINT")
        return Expected{CEngineMeasureObjectPoint::kType, {Flipped(at("location"))}};
    if (type == "LINE")
        return Expected{CEngineMeasureObjectLine::kType, {Flipped(at("start")), Flipped(at("end"))}};
    if (type == "RAY" || type == "XLINE") {
        const Coord s = at("start");
        const Coord d = at("direction");
        // A ray or construction line has no end, so the object becomes a line from the start to
        // the start plus the direction vector. Both points are summed in world coordinates and
        // flipped afterwards.
        return Expected{CEngineMeasureObjectLine::kType, {Flipped(s), Flipped({s[0] + d[0], s[1] + d[1], s[2] + d[2]})}};
    }
    if (type == "CIRCLE") {
        const Coord c = Flipped(at("center"));
        const double r = e["radius"].toDouble();
        // A circle is held by three points on it: left, right, and the one at centre y plus r. The
        // centre is already flipped here, so the third point is the lowest one of the circle in
        // the drawing.
        return Expected{CEngineMeasureObjectCircle::kType,
                        {{c[0] - r, c[1], c[2]}, {c[0] + r, c[1], c[2]}, {c[0], c[1] + r, c[2]}}};
    }
    if (type == "ARC") {
        // An extrusion pointing down means the arc is seen from behind, so what runs
        // counterclockwise in its own plane runs clockwise in the world. Swapping the ends
        // restores the counterclockwise order that ArcPoints takes. The ends are used as points
        // because they are already in world coordinates, unlike the angles.
        const bool mirrored = at("extrusion")[2] < 0;
        const double start = WorldDegrees(e[mirrored ? "end_point" : "start_point"], e["center"]);
        const double end = WorldDegrees(e[mirrored ? "start_point" : "end_point"], e["center"]);
        return Expected{CEngineMeasureObjectArc::kType, ArcPoints(at("center"), e["radius"].toDouble(), start, end)};
    }
    if (type == "ELLIPSE") {
        // An ellipse whose start parameter is above 0 is taken as an elliptical arc, and those
        // give no object.
        if (e["start_param"].toDouble() > 0)
            return std::nullopt;
        return Expected{CEngineMeasureObjectEllipse::kType,
                        EllipsePoints(at("center"), at("major_axis"), e["ratio"].toDouble())};
    }
    // Worked out before the type is known, for both polyline kinds below. An entity without this
    // key reads as not closed, which does no harm because the value is then not used.
    const int outline = e["closed"].toBool() ? CEngineMeasureObjectPolygon::kType : CEngineMeasureObjectPolyline::kType;
    if (type == "LWPOLYLINE")
        return Expected{outline, Outline(e["points"].toArray(), false)};
    // In DXF the bits 16 and 64 mark polygon and polyface meshes. Their vertices are not an
    // outline, so such a polyline falls through and gives nothing.
    if (type == "POLYLINE" && (e["flags"].toInt() & (16 | 64)) == 0)
        return Expected{outline, Outline(e["points"].toArray(), true)};
    return std::nullopt;
}

class EngineDxfConverterEzdxf : public testing::TestWithParam<const char*>
{
protected:
    // Has to outlive the objects read, as they keep a pointer to it. In the tests ReadObjects is
    // made later and so destroyed first.
    CEngineObjectManager manager;
};

TEST_P(EngineDxfConverterEzdxf, MakesTheObjectsOfEveryKindTheImportTakes)
{
    const QJsonObject drawing = KyTest::EzdxfDrawing(GetParam());
    ASSERT_FALSE(drawing.isEmpty());

    std::vector<Expected> expected;
    // Entities that give no object are skipped without leaving a gap, so that expected and
    // read.objects can be compared index by index.
    for (const QJsonValue& entity : drawing["entities"].toArray())
        if (auto object = ExpectedObject(entity.toObject()))
            expected.push_back(*object);

    ReadObjects read;
    CEngineDxfConverter converter(&manager);
    ASSERT_EQ(converter.Read(drawing["path"].toString().toStdWString(), &read.objects, 640, 480), 1);
    // Fatal, because the loop below indexes both vectors with the same i. One entity wrongly taken
    // or dropped would also shift every later comparison.
    ASSERT_EQ(read.objects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        EXPECT_EQ(read.objects[i]->GetType(), expected[i].type);
        EXPECT_EQ(read.objects[i]->GetParentManager(), &manager);
        EXPECT_EQ(read.objects[i]->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        ExpectPoints(*read.objects[i], expected[i].points);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineDxfConverterEzdxf, KyTest::EzdxfDrawingNames(), KyTest::EzdxfTestName);

// ---- The rules by hand.

class EngineDxfConverterRules : public testing::Test
{
protected:
    // Reads the drawing into objects; its result.
    int Read(const std::filesystem::path& path, int width = 500, int height = 500)
    {
        // The converter is new for each call but the vector is the fixture's, so a second call in
        // the same test appends to what the first one read.
        CEngineDxfConverter converter(&manager);
        return converter.Read(path.wstring(), &read.objects, width, height);
    }

    CEngineObjectManager manager;
    // Declared after manager so that it is destroyed before it: the objects refer to the manager.
    ReadObjects read;
};

TEST_F(EngineDxfConverterRules, LineWithoutCalibrationFlipsY)
{
    ASSERT_EQ(Read(WriteDrawing("line.dxf", [](CKyDxfWriter& w) { w.WriteLine(CKyDxfLine({0, 0, 0}, {10, 20, 0})); })),
              1);
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0]->GetType(), CEngineMeasureObjectLine::kType);
    ExpectPoints(*read.objects[0], {{0, 0, 0}, {10, -20, 0}});
}

TEST_F(EngineDxfConverterRules, CalibratedMillimetresBecomePixelsOfThePicture)
{
    // At 2 micrometres per pixel one millimetre is 500 pixels. The centre (1, 1) becomes (500,
    // -500) and the radius 0.5 becomes 250, hence the x values 250 and 750 and the third point at
    // y -500 + 250 = -250. The calibration must stay in scope for both reads of this test.
    const DrawTest::ScopedCalibration calibration(2.0, CEngineCalibrationManager::kMillimetre, 0.0, 500, 500);
    ASSERT_EQ(Read(WriteDrawing("circle.dxf", [](CKyDxfWriter& w) { w.WriteCircle(CKyDxfCircle({1, 1, 0}, 0.5)); })),
              1);
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0]->GetType(), CEngineMeasureObjectCircle::kType);
    ExpectPoints(*read.objects[0], {{250, -500, 0}, {750, -500, 0}, {500, -250, 0}});

    // A picture of another size takes the node's scaled value: 4 micrometres per pixel.
    ReadObjects smaller;
    CEngineDxfConverter converter(&manager);
    // The same file as above, read for a picture half as wide and high. One millimetre is now 250
    // pixels, so every coordinate is half of what the first read gave.
    ASSERT_EQ(converter.Read(DrawingPath("circle.dxf").wstring(), &smaller.objects, 250, 250), 1);
    ASSERT_EQ(smaller.objects.size(), 1u);
    ExpectPoints(*smaller.objects[0], {{125, -250, 0}, {375, -250, 0}, {250, -125, 0}});
}

TEST_F(EngineDxfConverterRules, ArcStepsByDegreesFromTheMirroredEnd)
{
    ASSERT_EQ(Read(WriteDrawing("arc.dxf", [](CKyDxfWriter& w) { w.WriteArc(Arc({0, 0, 0}, 10, 0, 90)); })), 1);
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0]->GetType(), CEngineMeasureObjectArc::kType);
    std::vector<Coord> expected;
    // World 0 to 90 mirrors to 270 to 360, one point per degree with both ends: 91 points,
    // beginning at (0, -10), where the world end of the arc lands.
    for (int degrees = 270; degrees <= 360; ++degrees)
        expected.push_back({10 * std::cos(degrees * kDegree), 10 * std::sin(degrees * kDegree), 0});
    ExpectPoints(*read.objects[0], expected);
}

TEST_F(EngineDxfConverterRules, ArcAnglesBeyondATurnSweepAtMostOneTurn)
{
    ASSERT_EQ(Read(WriteDrawing("arcs.dxf",
                                [](CKyDxfWriter& w) {
                                    w.WriteArc(Arc({0, 0, 0}, 10, 0, 360));
                                    w.WriteArc(Arc({0, 0, 0}, 10, -90, 450));
                                    // A finite number that the file can hold, but far too large to
                                    // step through degree by degree. Without reducing it to one
                                    // turn the import would not come to an end.
                                    w.WriteArc(Arc({0, 0, 0}, 10, 10, 1e300));
                                })),
              1);
    ASSERT_EQ(read.objects.size(), 3u);
    // A whole turn within 0 to 360 keeps its 361 points.
    EXPECT_EQ(read.objects[0]->GetPointCount(), 361);
    // -90 is 270 and 450 is 90: from 270 round to 90.
    EXPECT_EQ(read.objects[1]->GetPointCount(), 181);
    // What is left of 1e300 after whole turns are taken off is not worked out here, so only the
    // limits are checked: the two ends at least, a whole turn at most.
    EXPECT_GE(read.objects[2]->GetPointCount(), 2);
    EXPECT_LE(read.objects[2]->GetPointCount(), 361);
}

TEST_F(EngineDxfConverterRules, OutlinesByTheirClosedFlag)
{
    ASSERT_EQ(Read(WriteDrawing("outlines.dxf",
                                [](CKyDxfWriter& w) {
                                    CKyDxfLwPolyline closed;
                                    closed.flags = CKyDxfLwPolyline::kClosed;
                                    closed.elevation = 3;
                                    closed.AddVertex(0, 0);
                                    closed.AddVertex(10, 0, 1.0);
                                    closed.AddVertex(10, 10);
                                    w.WriteLwPolyline(closed);
                                    // Same vertices, bulge and elevation as the closed one; only
                                    // the flag differs, so the flag alone decides between polygon
                                    // and polyline.
                                    CKyDxfLwPolyline open = closed;
                                    open.flags = 0;
                                    w.WriteLwPolyline(open);
                                    CKyDxfPolyline spatial;
                                    // Closed as well, so it becomes a polygon, but its vertices
                                    // keep their z, unlike those of the flat polylines above.
                                    spatial.flags = CKyDxfPolyline::k3dPolyline | CKyDxfPolyline::kClosed;
                                    spatial.AddVertex({1, 2, 3});
                                    spatial.AddVertex({4, 5, 6});
                                    spatial.AddVertex({7, 8, 9});
                                    w.WritePolyline(spatial);
                                    w.WriteLwPolyline(CKyDxfLwPolyline());
                                })),
              1);
    // The polyline without vertices does not complete and is left out.
    ASSERT_EQ(read.objects.size(), 3u);
    EXPECT_EQ(read.objects[0]->GetType(), CEngineMeasureObjectPolygon::kType);
    EXPECT_EQ(read.objects[1]->GetType(), CEngineMeasureObjectPolyline::kType);
    // Vertices only, at z 0: neither the bulge nor the elevation is looked at.
    for (int i : {0, 1})
        ExpectPoints(*read.objects[i], {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}});
    EXPECT_EQ(read.objects[2]->GetType(), CEngineMeasureObjectPolygon::kType);
    ExpectPoints(*read.objects[2], {{1, -2, 3}, {4, -5, 6}, {7, -8, 9}});
}

TEST_F(EngineDxfConverterRules, EllipsesWholeOnlyWithTheirAxisAngle)
{
    ASSERT_EQ(Read(WriteDrawing("ellipses.dxf",
                                [](CKyDxfWriter& w) {
                                    CKyDxfEllipse upright;
                                    upright.basePoint = {10, 20, 1};
                                    upright.secPoint = {0, 8, 0};
                                    upright.ratio = 0.5;
                                    w.WriteEllipse(upright);
                                    // Copied from the ellipse that is accepted, so its start
                                    // parameter is the only possible reason for leaving it out.
                                    // The next one differs only in its zero axis in the same way.
                                    CKyDxfEllipse arc = upright;
                                    arc.staParam = 0.5;
                                    w.WriteEllipse(arc);
                                    CKyDxfEllipse point = upright;
                                    point.secPoint = {0, 0, 0};
                                    w.WriteEllipse(point);
                                })),
              1);
    // The elliptical arc and the ellipse without axis give nothing.
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0]->GetType(), CEngineMeasureObjectEllipse::kType);
    // Major axis straight up (90 degrees), a = 8 and b = 4.
    const double s = std::sin(35 * kDegree);
    const double c = std::cos(35 * kDegree);
    // With the tilt at 90 degrees a point (dx, dy) along the axes lands at (10 - dy, 20 + dx). The
    // axis ends 20 + 8 and 20 - 8 flip to -28 and -12, the minor axis gives x 6 and 14, and
    // parameter 35 gives dx = 8c and dy = 4s.
    ExpectPoints(*read.objects[0], {{10, -28, 1},
                                    {10, -12, 1},
                                    {10 - 4, -20, 0},
                                    {10 + 4, -20, 0},
                                    {10 - 4 * s, -(20 + 8 * c), 0}});
}

TEST_F(EngineDxfConverterRules, ObjectsAreAppendedAfterThoseHeld)
{
    auto* held = new CEngineMeasureObjectPoint();
    // From here on read owns the point, so it is not deleted by the test.
    read.objects.push_back(held);
    ASSERT_EQ(Read(WriteDrawing("append.dxf", [](CKyDxfWriter& w) { w.WritePoint(CKyDxfPoint({1, 2, 0})); })), 1);
    ASSERT_EQ(read.objects.size(), 2u);
    EXPECT_EQ(read.objects[0], held);
    ExpectPoints(*read.objects[1], {{1, -2, 0}});
}

TEST_F(EngineDxfConverterRules, FaceWriterDrawingReadsWithoutObjects)
{
    const auto path = DrawingPath("faces.dxf");
    CEngineDxfOlsFaceInterface faces(path.wstring());
    faces.AddData({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0});
    faces.AddData({20, 20, 1}, {30, 20, 1}, {20, -30, 1}, {30, -30, 1});
    ASSERT_EQ(faces.Save(), 1);
    // A kind the import does not take is passed over and is no error: the result is 1 although
    // nothing was made.
    EXPECT_EQ(Read(path), 1);
    EXPECT_TRUE(read.objects.empty());
}

// ---- Broken and hostile drawings: 0, and the array as it was.

struct HostileCase
{
    // Becomes part of both the test name and the file name, so it must be unique and consist of
    // letters and digits.
    const char* name;
    // A function, so that the bytes are built when the case runs and not when the tests are
    // registered.
    std::function<std::string()> bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileCase. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// Two good entities and then the given groups, in a text drawing.
std::string AfterTwoLines(const std::string& groups)
{
    // The groups are pasted in as they are, so they must be whole pairs of a code line and a value
    // line, each with its line break. The line and the circle before them are complete, which
    // makes a failure further on show whether objects already made are dropped.
    return "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n" + groups +
           "0\nENDSEC\n0\nEOF\n";
}

class EngineDxfConverterRefuses : public testing::TestWithParam<HostileCase>
{
};

TEST_P(EngineDxfConverterRefuses, KeepsTheArrayAsItWas)
{
    const auto path = DrawingPath(std::string("hostile-") + GetParam().name + ".dxf");
    KyTest::WriteFile(path, GetParam().bytes());
    CEngineObjectManager manager;
    ReadObjects read;
    // A vector that starts empty could not tell restoring it from clearing it, so one object is in
    // it beforehand.
    auto* held = new CEngineMeasureObjectPoint();
    read.objects.push_back(held);
    CEngineDxfConverter converter(&manager);
    EXPECT_EQ(converter.Read(path.wstring(), &read.objects, 500, 500), 0);
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0], held);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDxfConverterRefuses,
    testing::Values(HostileCase{"Empty", [] { return std::string(); }},
                    HostileCase{"CutInAValue",
                                [] {
                                    const std::string drawing = AfterTwoLines("0\nPOINT\n10\n1.5\n");
                                    // Ends after the 1 of 1.5. What is left still parses as a
                                    // number, so the cut cannot be noticed from the value alone.
                                    return drawing.substr(0, drawing.find("1.5") + 1);
                                }},
                    HostileCase{"CutAfterACode",
                                [] {
                                    const std::string drawing = AfterTwoLines("0\nPOINT\n10\n1.5\n");
                                    // Ends right after the line with code 10, so the code has no
                                    // value.
                                    return drawing.substr(0, drawing.find("1.5"));
                                }},
                    HostileCase{"CutInAnEntity",
                                [] {
                                    const std::string drawing = AfterTwoLines("0\nPOINT\n10\n1.5\n");
                                    // Keeps 1.5 and its line break. Every group is whole here;
                                    // what is missing is the end of the section and of the file.
                                    return drawing.substr(0, drawing.find("1.5") + 4);
                                }},
                    HostileCase{"CodeNotANumber", [] { return AfterTwoLines("0\nPOINT\nten\n1\n"); }},
                    HostileCase{"CodeOutOfRange", [] { return AfterTwoLines("0\nPOINT\n1072\n1\n"); }},
                    HostileCase{"ValueNotANumber", [] { return AfterTwoLines("0\nPOINT\n10\n1,5\n"); }},
                    HostileCase{"ValueOverflows", [] { return AfterTwoLines("0\nPOINT\n10\n1e999\n"); }},
                    HostileCase{"ValueNan", [] { return AfterTwoLines("0\nPOINT\n20\nnan\n"); }},
                    HostileCase{"LongLine", [] { return AfterTwoLines("0\nTEXT\n1\n" + std::string(65537, 'x') + "\n"); }},
                    HostileCase{"MissingNul",
                                [] {
                                    // The length 27 is given because the literal contains NULs,
                                    // and it stops exactly after LINE: 2 + 8 + 2 + 9 + 2 + 4
                                    // bytes. One byte more would take in the literal's own
                                    // terminator and supply the NUL this case is about.
                                    return std::string(CKyDxfGroupStream::BinarySentinel()) +
                                           std::string("\0\0SECTION\0\2\0ENTITIES\0\0\0LINE", 27);
                                }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(EngineDxfConverter, MissingFileAndTooManyEntitiesGiveNothing)
{
    CEngineObjectManager manager;
    CEngineDxfConverter converter(&manager);
    ReadObjects read;
    EXPECT_EQ(converter.Read(DrawingPath("missing.dxf").wstring(), &read.objects, 500, 500), 0);
    std::string points;
    // Together with the line and the circle from AfterTwoLines the drawing holds two entities more
    // than kMaxEntities.
    for (std::size_t i = 0; i < CKyDxfReader::kMaxEntities; ++i)
        points += "0\nPOINT\n10\n1\n";
    const auto path = DrawingPath("many.dxf");
    KyTest::WriteFile(path, AfterTwoLines(points));
    EXPECT_EQ(converter.Read(path.wstring(), &read.objects, 500, 500), 0);
    EXPECT_TRUE(read.objects.empty());
}

TEST(EngineDxfConverter, OutsideThePictureScaleRefusesTheDrawing)
{
    // 1e306 mm at 2 micrometres per pixel is beyond any double.
    const DrawTest::ScopedCalibration calibration(2.0, CEngineCalibrationManager::kMillimetre, 0.0, 500, 500);
    const auto path = WriteDrawing("far.dxf", [](CKyDxfWriter& w) {
        // An entity that converts without trouble comes first, so the empty vector shows that one
        // bad coordinate drops the whole drawing.
        w.WriteLine(CKyDxfLine({0, 0, 0}, {1, 1, 0}));
        // The number itself fits a double, so it passes as a value. Only scaling overflows: 1e306
        // mm times 500 pixels per mm is 5e308, above the limit of about 1.8e308.
        w.WritePoint(CKyDxfPoint({1e306, 0, 0}));
    });
    CEngineObjectManager manager;
    ReadObjects read;
    CEngineDxfConverter converter(&manager);
    EXPECT_EQ(converter.Read(path.wstring(), &read.objects, 500, 500), 0);
    EXPECT_TRUE(read.objects.empty());
}

TEST(EngineDxfConverter, EzdxfDrawingsCutEvery97BytesGiveNothing)
{
    CEngineObjectManager manager;
    CEngineDxfConverter converter(&manager);
    for (const QJsonValue& file : KyTest::EzdxfDrawings()) {
        const std::string bytes = KyTest::ReadFile(file.toObject()["path"].toString().toStdString());
        const std::size_t end = bytes.rfind("EOF");
        // Guards the loop bound: npos + 3 wraps round to 2, and the loop would then pass after
        // trying the empty file alone.
        ASSERT_NE(end, std::string::npos);
        // The bound leaves out the length at which EOF would be complete, so each cut really is a
        // truncated drawing. The first size is 0, an empty file.
        for (std::size_t size = 0; size < end + 3; size += 97) {
            SCOPED_TRACE(file.toObject()["name"].toString().toStdString() + " cut to " + std::to_string(size));
            const auto path = DrawingPath("cut.dxf");
            KyTest::WriteFile(path, bytes.substr(0, size));
            // New for each cut, so objects left behind by one size cannot hide in the check of the
            // next.
            ReadObjects read;
            EXPECT_EQ(converter.Read(path.wstring(), &read.objects, 640, 480), 0);
            EXPECT_TRUE(read.objects.empty());
        }
    }
}

TEST(EngineDxfConverter, HugeCountsAndAnglesReadWithinBounds)
{
    const auto path = DrawingPath("huge.dxf");
    // Code 90 announces 2147483647 vertices but two follow. The arcs carry angles that are finite
    // yet enormous.
    KyTest::WriteFile(path, AfterTwoLines("0\nLWPOLYLINE\n90\n2147483647\n10\n1\n20\n2\n10\n3\n20\n4\n"
                                          "0\nARC\n40\n1\n50\n-1e300\n51\n1e300\n0\nARC\n40\n1\n50\n1\n51\n1e300\n"));
    CEngineObjectManager manager;
    ReadObjects read;
    CEngineDxfConverter converter(&manager);
    ASSERT_EQ(converter.Read(path.wstring(), &read.objects, 500, 500), 1);
    // The arc from -1e300 to 1e300 degrees reduces to no sweep and does not complete.
    ASSERT_EQ(read.objects.size(), 4u);
    // Indices 0 and 1 are the line and the circle of AfterTwoLines. The polyline gets the two
    // vertices present, not the announced number, and index 3 is the second arc because the first
    // one is left out.
    EXPECT_EQ(read.objects[2]->GetPointCount(), 2);
    EXPECT_LE(read.objects[3]->GetPointCount(), 361);
}

// ---- Round trip through the export at 2 micrometres per pixel.

CKyPoint3D OnCircle(double degrees, double r = 80)
{
    // In the picture y grows downwards, so the sine is subtracted to make the angles run
    // counterclockwise as seen. At 90 degrees with the default radius the point is (250, 120),
    // above the centre (250, 200).
    return CKyPoint3D(250 + r * std::cos(degrees * kDegree), 200 - r * std::sin(degrees * kDegree), 0.0);
}

// An entity of the object's own export.
std::unique_ptr<CKyDxfEntity> Exported(CEngineDrawObjectBase& object)
{
    // The caller owns the exported entity. A null export stays null through the cast, so it has to
    // be tested before use.
    return std::unique_ptr<CKyDxfEntity>(static_cast<CKyDxfEntity*>(object.DXFExport()));
}

TEST(EngineDxfConverter, ExportedShapesComeBackUnchanged)
{
    const DrawTest::ScopedCalibration calibration(2.0, CEngineCalibrationManager::kMillimetre, 0.0, 640, 480);
    CEngineObjectManager manager;
    // The same size as in the calibration and in the Read below. Another size would change the
    // scale, as the calibrated circle test shows, and the shapes would come back larger or
    // smaller.
    manager.SetImgWidth(640);
    manager.SetImgHeight(480);
    using MeasureTest::Make;
    // release() gives up the unique_ptr's hold, as the shapes go to the manager below. The vector
    // only keeps their order for the comparison.
    std::vector<CEngineDrawObjectBase*> shapes = {
        Make<CEngineMeasureObjectPoint>({{12.5, 40.25, 0}}, &manager).release(),
        Make<CEngineMeasureObjectLine>({{10, 20, 0}, {300.5, 120.75, 0}}, &manager).release(),
        Make<CEngineMeasureObjectCircle>({OnCircle(10), OnCircle(100), OnCircle(230)}, &manager).release(),
        Make<CEngineMeasureObjectArc>({OnCircle(20), OnCircle(70), OnCircle(135)}, &manager).release(),
        Make<CEngineMeasureObjectPolyline>({{0, 0, 0}, {100, 10, 0}, {150, 90, 0}}, &manager).release(),
        Make<CEngineMeasureObjectPolygon>({{10, 10, 0}, {200, 15, 0}, {120, 160, 0}, {30, 90, 0}}, &manager)
            .release()};
    auto ellipse = std::make_unique<CEngineMeasureObjectEllipse>();
    ellipse->SetParentManager(&manager);
    for (int i = 0; i < 5; ++i) {
        // Five points 72 degrees apart, shifted by 0.3 so that none falls on an end of an axis.
        // They lie on an ellipse with half axes 60 and 25, tilted by 0.4 radians about (300, 240).
        const double t = 2.0 * std::numbers::pi * i / 5.0 + 0.3;
        const double x = 60 * std::cos(t);
        const double y = 25 * std::sin(t);
        CKyPoint3D p(300 + x * std::cos(0.4) - y * std::sin(0.4), 240 + x * std::sin(0.4) + y * std::cos(0.4), 0);
        ellipse->AddPoint(p);
    }
    ASSERT_EQ(ellipse->Completion(), 1);
    shapes.push_back(ellipse.release());
    for (CEngineDrawObjectBase* shape : shapes)
        manager.AddObject(shape);

    const auto path = DrawingPath("round-trip.dxf");
    ASSERT_EQ(manager.DXFExport(path.wstring().c_str()), 1);
    ReadObjects read;
    CEngineDxfConverter converter(&manager);
    ASSERT_EQ(converter.Read(path.wstring(), &read.objects, 640, 480), 1);
    ASSERT_EQ(read.objects.size(), shapes.size());

    // Pixels of 2 micrometres: 1e-6 pixel is 2e-9 millimetres. The ellipse
    // fit works in single precision: 1e-4 pixel for it.
    constexpr double kMillimetres = 2e-9;
    constexpr double kEllipseMillimetres = 2e-7;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        CEngineDrawObjectBase& before = *shapes[i];
        CEngineDrawObjectBase& after = *read.objects[i];
        // Fatal, because the casts below choose the entity type from before alone and apply it to
        // both.
        ASSERT_EQ(after.GetType(), before.GetType());
        const auto was = Exported(before);
        const auto is = Exported(after);
        ASSERT_TRUE(was && is);
        // The plain kinds are compared point by point. Circle, arc and ellipse come back with
        // other points on the same curve, so for them the entities both objects export are
        // compared instead, in millimetres.
        switch (before.GetType()) {
        case CEngineMeasureObjectPoint::kType:
        case CEngineMeasureObjectLine::kType:
        case CEngineMeasureObjectPolyline::kType:
        case CEngineMeasureObjectPolygon::kType: {
            std::vector<Coord> points;
            for (const CKyPoint3D& p : *before.GetPoints())
                points.push_back({p.x, p.y, p.z});
            ExpectPoints(after, points, 1e-6);
            break;
        }
        case CEngineMeasureObjectCircle::kType:
        case CEngineMeasureObjectArc::kType: {
            // Used for arcs too, which relies on an arc entity also being a circle entity with
            // centre and radius.
            const auto& c0 = static_cast<const CKyDxfCircle&>(*was);
            const auto& c1 = static_cast<const CKyDxfCircle&>(*is);
            EXPECT_NEAR(c1.basePoint.x, c0.basePoint.x, kMillimetres);
            EXPECT_NEAR(c1.basePoint.y, c0.basePoint.y, kMillimetres);
            EXPECT_NEAR(c1.radius, c0.radius, kMillimetres);
            if (before.GetType() == CEngineMeasureObjectArc::kType) {
                const auto& a0 = static_cast<const CKyDxfArc&>(*was);
                const auto& a1 = static_cast<const CKyDxfArc&>(*is);
                // The ends, as lengths along the arc.
                EXPECT_NEAR(std::remainder(a1.staAngle - a0.staAngle, 2 * std::numbers::pi) * a0.radius, 0,
                            kMillimetres);
                EXPECT_NEAR(std::remainder(a1.endAngle - a0.endAngle, 2 * std::numbers::pi) * a0.radius, 0,
                            kMillimetres);
            }
            break;
        }
        case CEngineMeasureObjectEllipse::kType: {
            const auto& e0 = static_cast<const CKyDxfEllipse&>(*was);
            const auto& e1 = static_cast<const CKyDxfEllipse&>(*is);
            EXPECT_NEAR(e1.basePoint.x, e0.basePoint.x, kEllipseMillimetres);
            EXPECT_NEAR(e1.basePoint.y, e0.basePoint.y, kEllipseMillimetres);
            // The major axis either way round: its length and angle.
            const double sense = e1.secPoint.x * e0.secPoint.x + e1.secPoint.y * e0.secPoint.y < 0 ? -1 : 1;
            EXPECT_NEAR(sense * e1.secPoint.x, e0.secPoint.x, kEllipseMillimetres);
            EXPECT_NEAR(sense * e1.secPoint.y, e0.secPoint.y, kEllipseMillimetres);
            // Ratio times the major half axis is the minor half axis, a length that the same
            // tolerance fits; the bare ratio has no unit.
            EXPECT_NEAR(e1.ratio * std::hypot(e1.secPoint.x, e1.secPoint.y),
                        e0.ratio * std::hypot(e0.secPoint.x, e0.secPoint.y), kEllipseMillimetres);
            break;
        }
        default:
            // A kind added to shapes without a comparison of its own fails here and does not pass
            // unchecked.
            ADD_FAILURE() << "unexpected kind " << before.GetType();
        }
    }
    // Stands after the loop because the comparison still reaches the shapes through their
    // pointers.
    manager.RemoveAll(1);
}

} // namespace
