#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Platform/Dxf/KyDxfEntities.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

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

class MeasureDxf : public testing::TestWithParam<DxfCase>
{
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
    std::optional<DrawTest::ScopedCalibration> calibration;
    if (c.upp > 0)
        calibration.emplace(c.upp, 2, 0.0, c.calibrated, c.calibrated);
    CEngineObjectManager manager;
    manager.SetImgWidth(500);
    manager.SetImgHeight(500);
    manager.SetLiveVideoView(c.live);
    manager.AddObject(
        MeasureTest::Make<CEngineMeasureObjectPoint>({{10, 20, 500}, {30, 40, 700}}, &manager).release());
    manager.AddObject(
        MeasureTest::Make<CEngineMeasureObjectLine>({{0, 0, 100}, {1000, -250, 300}}, &manager).release());
    // Not complete: not asked.
    manager.AddObject(MeasureTest::Make<CEngineMeasureObjectLine>({{5, 5, 0}}, &manager, false).release());

    const auto path = KyTest::MakeTemporaryFolder("measure-dxf") / "measures.dxf";
    ASSERT_EQ(manager.DXFExport(path.wstring().c_str()), 1);
    manager.RemoveAll(1);
    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
    const QJsonArray entities = drawing["entities"].toArray();
    ASSERT_EQ(entities.size(), 2);
    const QJsonObject point = entities[0].toObject();
    const QJsonObject line = entities[1].toObject();
    EXPECT_EQ(point["type"].toString().toStdString(), "POINT");
    EXPECT_EQ(line["type"].toString().toStdString(), "LINE");
    const double s = c.xyScale;
    const double z = c.zScale;
    ExpectCoord(point["location"], {20 * s, -30 * s, 600 * z});
    ExpectCoord(line["start"], {0, 0, 100 * z});
    ExpectCoord(line["end"], {1000 * s, 250 * s, 300 * z});
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MeasureDxf,
    testing::Values(DxfCase{"Pixels", 0, 0, 0, 1.0, 1.0}, DxfCase{"PixelsLive", 0, 0, 1, 1.0, 1.0},
                    // 2 um/px: a 1000-pixel line is 2 mm long.
                    DxfCase{"Millimetres", 2.0, 0, 0, 0.002, 0.001},
                    DxfCase{"MillimetresLive", 2.0, 0, 1, 0.002, 0.001},
                    // Calibrated on 1000 x 1000 at 1 um/px, the 500 x 500 frame has 2 um/px.
                    DxfCase{"ScaledToTheFrame", 1.0, 1000, 0, 0.002, 0.001}),
    [](const auto& info) { return std::string(info.param.name); });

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
