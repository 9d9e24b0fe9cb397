/*
 * Exports scenes of drawing objects to DXF and checks the resulting file. Each test fills the
 * fixture's object manager, calls DXFExport with a path and, where a file is expected, reads it
 * back as JSON through DescribeDxf. ExportedLine stands for objects that contribute an entity, and
 * its CountedLineEntity shows through a static counter when the export has deleted what it was
 * handed. SetUp clears that counter, because it outlives a single test.
 */
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include "Engine/Draw/EngineDrawObjectCircle.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Draw/EngineDrawObjectPolygon.h"
#include "Engine/Draw/EngineDrawObjectRectangle.h"
#include "Engine/Draw/EngineDrawObjectTextbox.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Platform/Dxf/KyDxfEntities.h"

#include <gtest/gtest.h>

using namespace ShapeTest;

namespace {

// The folder is made once, on the first call, and shared by all tests of the process, so each test
// needs a file name of its own.
std::filesystem::path DrawingPath(const std::string& name)
{
    static const auto folder = KyTest::MakeTemporaryFolder("manager-dxf");
    return folder / name;
}

// A line entity that counts its destructions.
class CountedLineEntity : public CKyDxfLine
{
public:
    static inline int destroyed = 0;
    using CKyDxfLine::CKyDxfLine;
    ~CountedLineEntity() override { ++destroyed; }
};

// A line that hands the export its segment, as the measurement lines do.
class ExportedLine : public CEngineDrawObjectLine
{
public:
    // The result travels as void*, so the pointer is converted to CKyDxfEntity* first; a receiver
    // can only cast back to the exact type that was put in. The y axis is flipped: a point (1, 2)
    // is exported as (1, -2).
    void* DXFExport() override
    {
        CKyPoint3D a;
        CKyPoint3D b;
        GetPoint(0, a);
        GetPoint(1, b);
        return static_cast<CKyDxfEntity*>(new CountedLineEntity({a.x, -a.y, 0}, {b.x, -b.y, 0}));
    }
};

class ObjectManagerDxfTest : public testing::Test
{
protected:
    void SetUp() override { CountedLineEntity::destroyed = 0; }
    void TearDown() override { manager.RemoveAll(1); }

    template <typename Shape>
    void Add(std::initializer_list<CKyPoint3D> points, bool complete = true)
    {
        // release() gives up the fixture's ownership, so nothing here may delete the shape
        // afterwards.
        manager.AddObject(Make<Shape>(points, complete).release());
    }

    CEngineObjectManager manager;
};

TEST_F(ObjectManagerDxfTest, PlainShapesGiveAValidDrawingWithoutEntities)
{
    Add<CEngineDrawObjectLine>({{0, 0, 0}, {10, 10, 0}});
    Add<CEngineDrawObjectCircle>({{0, 10, 0}, {10, 0, 0}, {-10, 0, 0}});
    Add<CEngineDrawObjectRectangle>({{0, 0, 0}, {10, 0, 0}, {3, 5, 0}, {8, 1, 0}, {12, 2, 0}});
    // A polygon with a single point that is never completed must not disturb the export either.
    Add<CEngineDrawObjectPolygon>({{0, 0, 0}}, false);
    auto box = std::make_unique<CEngineDrawObjectTextbox>();
    box->SetText(L"note");
    for (CKyPoint3D p : {CKyPoint3D(0, 0, 0), CKyPoint3D(10, 0, 0), CKyPoint3D(5, 5, 0)})
        box->AddPoint(p);
    box->Completion();
    manager.AddObject(box.release());

    const auto path = DrawingPath("plain.dxf");
    // A scene without entities still counts as a success, and a complete file is written.
    EXPECT_EQ(manager.DXFExport(path.wstring().c_str()), 1);
    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["header_version"].toString().toStdString(), "AC1021");
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
    EXPECT_TRUE(drawing["entities"].toArray().isEmpty());
    const QJsonArray styles = drawing["dimstyles"].toArray();
    ASSERT_EQ(styles.size(), 1);
    EXPECT_EQ(styles[0].toObject()["name"].toString().toStdString(), "Standard");
    EXPECT_DOUBLE_EQ(styles[0].toObject()["dimasz"].toDouble(), 2.5);
}

TEST_F(ObjectManagerDxfTest, CompleteObjectsHandTheirEntitiesInListOrder)
{
    manager.SetImgWidth(640);
    manager.SetImgHeight(480);
    auto first = std::make_unique<ExportedLine>();
    auto entered = std::make_unique<ExportedLine>();
    auto second = std::make_unique<ExportedLine>();
    for (CKyPoint3D p : {CKyPoint3D(1, 2, 0), CKyPoint3D(3, 4, 0)}) {
        first->AddPoint(p);
        // Both lines get the same points, so the missing Completion call is the only difference
        // between them.
        entered->AddPoint(p);
    }
    for (CKyPoint3D p : {CKyPoint3D(5, 6, 0), CKyPoint3D(7, 8, 0)})
        second->AddPoint(p);
    first->Completion();
    second->Completion();
    manager.AddObject(first.release());
    manager.AddObject(entered.release()); // still being entered: not asked
    Add<CEngineDrawObjectCircle>({{0, 10, 0}, {10, 0, 0}, {-10, 0, 0}});
    manager.AddObject(second.release());

    const auto path = DrawingPath("lines.dxf");
    EXPECT_EQ(manager.DXFExport(path.wstring().c_str()), 1);
    // The entities are the export's to delete.
    EXPECT_EQ(CountedLineEntity::destroyed, 2);
    const QJsonArray entities = KyTest::DescribeDxf(path)["entities"].toArray();
    ASSERT_EQ(entities.size(), 2);
    // The start of entity 0 comes from the first line and the end of entity 1 from the second,
    // which proves the order. The circle between them adds nothing.
    const auto start = KyTest::Coord(entities[0].toObject()["start"]);
    const auto end = KyTest::Coord(entities[1].toObject()["end"]);
    EXPECT_DOUBLE_EQ(start[0], 1);
    EXPECT_DOUBLE_EQ(start[1], -2);
    EXPECT_DOUBLE_EQ(end[0], 7);
    EXPECT_DOUBLE_EQ(end[1], -8);
}

TEST_F(ObjectManagerDxfTest, WriterFailureIsReported)
{
    Add<CEngineDrawObjectLine>({{0, 0, 0}, {10, 10, 0}});
    auto line = std::make_unique<ExportedLine>();
    for (CKyPoint3D p : {CKyPoint3D(1, 2, 0), CKyPoint3D(3, 4, 0)})
        line->AddPoint(p);
    line->Completion();
    manager.AddObject(line.release());
    // The folder "no-folder" is never created, so the file cannot be opened for writing.
    const auto path = DrawingPath("no-folder") / "view.dxf";
    EXPECT_EQ(manager.DXFExport(path.wstring().c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The entity was already handed over when writing failed, and it must still be deleted exactly
    // once.
    EXPECT_EQ(CountedLineEntity::destroyed, 1);
    EXPECT_EQ(manager.DXFExport(nullptr), 0);
}

} // namespace
