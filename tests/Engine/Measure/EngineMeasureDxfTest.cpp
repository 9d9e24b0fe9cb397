/*
 * Exports measurement objects to DXF and checks the numbers that a separate reader finds in the
 * file. The fixture applies an optional calibration and a live-view flag, and the tests fill its
 * object manager with shapes given in frame pixels. A helper writes the file, empties the manager
 * and parses the drawing into JSON, whose entities are compared with the inputs scaled by the
 * case's factors and mirrored in y. The last test bypasses the manager and exports single objects
 * to check who owns the result.
 */
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Engine/Measure/EngineMeasureObjectRectangle.h"
#include "Platform/Dxf/KyDxfEntities.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <memory>
#include <optional>

namespace {

// The two scales are expected answers, written out in the list of cases rather than taken from the
// engine. At 2 micrometres per pixel xyScale is 2 / 1000 = 0.002 mm, while zScale is 0.001 because
// z is already in micrometres. Without a calibration both are 1.
struct DxfCase
{
    const char* name;
    double upp;     // micrometres per pixel of the active node; 0 for none
    int calibrated; // the node's calibrated frame side; 0 for none
    int live;
    double xyScale; // drawing units per pixel
    double zScale;  // drawing units per micrometre of z
};

void PrintTo(const DxfCase& c, std::ostream* os)
{
    *os << c.name;
}

// The frame's calibration, while the test lives, and a 500 x 500 view in it.
class MeasureDxf : public testing::TestWithParam<DxfCase>
{
protected:
    void SetUp() override
    {
        const DxfCase& c = GetParam();
        if (c.upp > 0)
            m_calibration.emplace(c.upp, 2, 0.0, c.calibrated, c.calibrated);
        manager.SetImgWidth(500);
        manager.SetImgHeight(500);
        manager.SetLiveVideoView(c.live);
    }
    // The manager's objects exported to a file, deleted, and read back.
    QJsonArray ExportedEntities(const std::string& name)
    {
        const auto path = KyTest::MakeTemporaryFolder("measure-dxf") / (name + ".dxf");
        EXPECT_EQ(manager.DXFExport(path.wstring().c_str()), 1);
        manager.RemoveAll(1);
        const QJsonObject drawing = KyTest::DescribeDxf(path);
        EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
        return drawing["entities"].toArray();
    }

    CEngineObjectManager manager;

private:
    std::optional<DrawTest::ScopedCalibration> m_calibration;
};

void ExpectCoord(const QJsonValue& value, std::array<double, 3> expected)
{
    const auto actual = KyTest::Coord(value);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "coordinate " << i;
}

// A point and a line exported through their view's object manager and read
// back by ezdxf: y up in every view, millimetres (z from micrometres) with an
// active calibration, pixels without.
TEST_P(MeasureDxf, PointAndLineReadBackByEzdxf)
{
    const DxfCase& c = GetParam();
    // The two picks are averaged into one point: x (10 + 30) / 2 = 20, y (20 + 40) / 2 = 30, z
    // (500 + 700) / 2 = 600.
    manager.AddObject(
        MeasureTest::Make<CEngineMeasureObjectPoint>({{10, 20, 500}, {30, 40, 700}}, &manager).release());
    manager.AddObject(
        MeasureTest::Make<CEngineMeasureObjectLine>({{0, 0, 100}, {1000, -250, 300}}, &manager).release());
    // Not complete: not asked.
    manager.AddObject(MeasureTest::Make<CEngineMeasureObjectLine>({{5, 5, 0}}, &manager, false).release());

    const QJsonArray entities = ExportedEntities("measures");
    ASSERT_EQ(entities.size(), 2);
    const QJsonObject point = entities[0].toObject();
    const QJsonObject line = entities[1].toObject();
    EXPECT_EQ(point["type"].toString().toStdString(), "POINT");
    EXPECT_EQ(line["type"].toString().toStdString(), "LINE");
    const double s = c.xyScale;
    const double z = c.zScale;
    ExpectCoord(point["location"], {20 * s, -30 * s, 600 * z});
    ExpectCoord(line["start"], {0, 0, 100 * z});
    // At 2 um per pixel 1000 becomes 2 mm, and the y of -250, above the origin on the screen,
    // becomes +0.5 mm. z is scaled but not mirrored.
    ExpectCoord(line["end"], {1000 * s, 250 * s, 300 * z});
}

// A point (degrees, counter-clockwise on the screen) on the circle of radius
// 100 about (200, 200).
CKyPoint3D OnTheArc(double degrees)
{
    const double t = degrees * std::numbers::pi / 180.0;
    // Screen y grows downwards, so the sine is subtracted: 90 degrees gives (200, 100), the top of
    // the circle.
    return CKyPoint3D(200.0 + 100.0 * std::cos(t), 200.0 - 100.0 * std::sin(t), 0.0);
}

// Vertices are compared in order, so the same outline begun at another corner fails. The assert on
// the count returns from this helper only; the calling test goes on.
void ExpectOutline(const QJsonObject& entity, std::initializer_list<std::array<double, 2>> points, bool closed)
{
    EXPECT_EQ(entity["type"].toString().toStdString(), "LWPOLYLINE");
    EXPECT_EQ(entity["closed"].toBool(), closed);
    const QJsonArray read = entity["points"].toArray();
    ASSERT_EQ(read.size(), static_cast<int>(points.size()));
    int i = 0;
    for (const auto& p : points) {
        const QJsonArray vertex = read[i].toArray();
        EXPECT_NEAR(vertex[0].toDouble(), p[0], 1e-9) << "vertex " << i;
        EXPECT_NEAR(vertex[1].toDouble(), p[1], 1e-9) << "vertex " << i;
        EXPECT_DOUBLE_EQ(vertex[2].toDouble(), 0.0) << "bulge " << i;
        ++i;
    }
}

// The circle, arc, ellipse, polyline, polygon and rectangle exported through
// their view's object manager and read back by ezdxf, y up in every view.
TEST_P(MeasureDxf, ShapesReadBackByEzdxf)
{
    const DxfCase& c = GetParam();
    using MeasureTest::Make;
    // The picks form a right angle at the origin, which makes the other two the ends of a
    // diameter: centre (5, 5), radius sqrt(50).
    manager.AddObject(Make<CEngineMeasureObjectCircle>({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, &manager).release());
    // The picks come in the order 20, 90, 10 degrees, so taking the first and last as the arc's
    // ends would give a wrong start.
    manager.AddObject(Make<CEngineMeasureObjectArc>({OnTheArc(20), OnTheArc(90), OnTheArc(10)}, &manager).release());
    auto ellipse = std::make_unique<CEngineMeasureObjectEllipse>();
    ellipse->SetParentManager(&manager);
    for (int i = 0; i < 6; ++i) {
        // Six points 60 degrees apart in parameter; the offset of 0.2 rad keeps them off the ends
        // of the axes, so the half-widths 40 and 20 have to come from a fit.
        const double t = 2.0 * std::numbers::pi * i / 6.0 + 0.2;
        CKyPoint3D p(100.0 + 40.0 * std::cos(t), 50.0 + 20.0 * std::sin(t), 0.0);
        ellipse->AddPoint(p);
    }
    ASSERT_EQ(ellipse->Completion(), 1);
    manager.AddObject(ellipse.release());
    manager.AddObject(
        Make<CEngineMeasureObjectPolyline>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, &manager).release());
    manager.AddObject(
        Make<CEngineMeasureObjectPolygon>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, &manager).release());
    // The picks touch the sides of a box 100 wide and 40 high: two on y = 0, then one on y = 40,
    // one on x = 0 and one on x = 100.
    manager.AddObject(Make<CEngineMeasureObjectRectangle>(
                          {{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}}, &manager)
                          .release());

    const QJsonArray entities = ExportedEntities("shapes");
    ASSERT_EQ(entities.size(), 6);
    const double s = c.xyScale;

    const QJsonObject circle = entities[0].toObject();
    EXPECT_EQ(circle["type"].toString().toStdString(), "CIRCLE");
    ExpectCoord(circle["center"], {5 * s, -5 * s, 0});
    EXPECT_NEAR(circle["radius"].toDouble(), std::sqrt(50.0) * s, 1e-9);

    // Counter-clockwise from 10 to 90 degrees, the largest gap left out; the
    // points lie on it.
    const QJsonObject arc = entities[1].toObject();
    EXPECT_EQ(arc["type"].toString().toStdString(), "ARC");
    ExpectCoord(arc["center"], {200 * s, -200 * s, 0});
    EXPECT_NEAR(arc["radius"].toDouble(), 100 * s, 1e-9);
    const double start = arc["start_angle"].toDouble();
    const double end = arc["end_angle"].toDouble();
    EXPECT_NEAR(start, 10.0, 1e-6);
    EXPECT_NEAR(end, 90.0, 1e-6);
    for (double degrees : {20.0, 90.0, 10.0}) {
        const CKyPoint3D p = OnTheArc(degrees);
        // The angle is taken in drawing coordinates, where both the point and the centre have y
        // negated.
        double a = std::atan2(-p.y * s + 200 * s, p.x * s - 200 * s) * 180.0 / std::numbers::pi;
        // Angle past the start, brought into 0 to 360; adding 720 keeps the argument of fmod
        // positive. The point at 20 degrees gives 20 - 10 = 10, within the sweep of 90 - 10 = 80.
        a = std::fmod(a - start + 720.0, 360.0);
        EXPECT_LE(a, std::fmod(end - start + 360.0, 360.0) + 1e-6) << degrees;
    }

    // The centre mirrored once, the major axis along x, half as wide.
    const QJsonObject drawn = entities[2].toObject();
    EXPECT_EQ(drawn["type"].toString().toStdString(), "ELLIPSE");
    const auto centre = KyTest::Coord(drawn["center"]);
    EXPECT_NEAR(centre[0], 100 * s, 1e-3 * s);
    EXPECT_NEAR(centre[1], -50 * s, 1e-3 * s);
    const auto axis = KyTest::Coord(drawn["major_axis"]);
    // The axis vector may point either way along x, hence the absolute value. Its length is half
    // the width, 40 pixels.
    EXPECT_NEAR(std::fabs(axis[0]), 40 * s, 1e-3 * s);
    EXPECT_NEAR(axis[1], 0.0, 1e-3 * s);
    EXPECT_NEAR(drawn["ratio"].toDouble(), 0.5, 1e-4);
    EXPECT_NEAR(drawn["start_param"].toDouble(), 0.0, 1e-9);
    EXPECT_NEAR(drawn["end_param"].toDouble(), 2.0 * std::numbers::pi, 1e-9);

    ExpectOutline(entities[3].toObject(), {{0, 0}, {10 * s, 0}, {10 * s, -10 * s}, {0, -10 * s}}, false);
    ExpectOutline(entities[4].toObject(), {{0, 0}, {10 * s, 0}, {10 * s, -10 * s}, {0, -10 * s}}, true);
    // The corners run down the left side first, and the picks at mid-side do not appear.
    ExpectOutline(entities[5].toObject(), {{0, 0}, {0, -40 * s}, {100 * s, -40 * s}, {100 * s, 0}}, true);
}

// The lambda makes the name field part of the test's name, so it must be unique in this list and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, MeasureDxf,
    testing::Values(DxfCase{"Pixels", 0, 0, 0, 1.0, 1.0}, DxfCase{"PixelsLive", 0, 0, 1, 1.0, 1.0},
                    // 2 um/px: a 1000-pixel line is 2 mm long.
                    DxfCase{"Millimetres", 2.0, 0, 0, 0.002, 0.001},
                    DxfCase{"MillimetresLive", 2.0, 0, 1, 0.002, 0.001},
                    // Calibrated on 1000 x 1000 at 1 um/px, the 500 x 500 frame has 2 um/px.
                    DxfCase{"ScaledToTheFrame", 1.0, 1000, 0, 0.002, 0.001}),
    [](const auto& info) { return std::string(info.param.name); });

// No manager is given to these objects, and the coordinates stay unscaled with only y changing
// sign. The unique_ptr deletes the point's entity when reset takes the line's, and the line's at
// the end of the test.
TEST(EngineMeasureDxfTest, EntitiesAreTheCallersToDelete)
{
    auto point = MeasureTest::Make<CEngineMeasureObjectPoint>({{1, 2, 3}});
    std::unique_ptr<CKyDxfEntity> entity(static_cast<CKyDxfEntity*>(point->DXFExport()));
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->GetEntityType(), KY_DXF_POINT);
    const KyDxfCoord at = static_cast<CKyDxfPoint&>(*entity).basePoint;
    EXPECT_DOUBLE_EQ(at.x, 1.0);
    EXPECT_DOUBLE_EQ(at.y, -2.0);
    EXPECT_DOUBLE_EQ(at.z, 3.0);

    auto line = MeasureTest::Make<CEngineMeasureObjectLine>({{1, 2, 0}, {3, 4, 0}});
    entity.reset(static_cast<CKyDxfEntity*>(line->DXFExport()));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetEntityType(), KY_DXF_LINE);
    EXPECT_DOUBLE_EQ(static_cast<CKyDxfLine&>(*entity).secPoint.y, -4.0);
}

} // namespace
