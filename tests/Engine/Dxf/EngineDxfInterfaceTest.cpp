/*
 * Checks the two DXF exports by writing a file and reading it back through ezdxf.
 * CEngineDxfInterface is a set of hooks that CKyDxfWriter calls while it writes: it takes a list
 * of entities it does not own and passes on the kinds it supports in list order.
 * CEngineDxfOlsFaceInterface collects faces through AddData and touches the disk only in Save,
 * which writes all of them as a binary drawing and returns 1, or 0 on failure.
 */
#include "Engine/Dxf/EngineDxfInterface.h"
#include "Engine/Dxf/EngineDxfOlsFaceInterface.h"
#include "Platform/Dxf/KyDxfWriter.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::filesystem::path DrawingPath(const std::string& name)
{
    // One folder for all tests of this program run, made on first use. Tests need different file
    // names, or they overwrite each other's drawings.
    static const auto folder = KyTest::MakeTemporaryFolder("dxf-export");
    return folder / name;
}

void ExpectCoord(const QJsonValue& value, double x, double y, double z)
{
    const auto c = KyTest::Coord(value);
    EXPECT_NEAR(c[0], x, 1e-9);
    EXPECT_NEAR(c[1], y, 1e-9);
    EXPECT_NEAR(c[2], z, 1e-9);
}

// The entities a view's objects hand over, one of every kind the export
// writes, with a text among them that it leaves out.
std::vector<std::unique_ptr<CKyDxfEntity>> ViewEntities()
{
    std::vector<std::unique_ptr<CKyDxfEntity>> entities;
    entities.push_back(std::make_unique<CKyDxfPoint>(KyDxfCoord{10, -20, 0}));
    entities.push_back(std::make_unique<CKyDxfLine>(KyDxfCoord{0, 0, 0}, KyDxfCoord{10, -20, 0}));
    // Placed between two kinds that are written, so leaving it out must not end the list or
    // disturb the order of what follows.
    auto text = std::make_unique<CKyDxfText>();
    text->text = "left out";
    entities.push_back(std::move(text));
    entities.push_back(std::make_unique<CKyDxfCircle>(KyDxfCoord{500, -500, 0}, 250));
    auto arc = std::make_unique<CKyDxfArc>();
    arc->basePoint = {1, 2, 0};
    arc->radius = 3;
    arc->staAngle = 0;
    // A quarter turn in radians. ezdxf reports degrees, so the test looks for 90.
    arc->endAngle = 1.5707963267948966;
    entities.push_back(std::move(arc));
    auto ellipse = std::make_unique<CKyDxfEllipse>();
    ellipse->basePoint = {100, -100, 0};
    ellipse->secPoint = {0, 20, 0};
    ellipse->ratio = 0.5;
    entities.push_back(std::move(ellipse));
    auto lw = std::make_unique<CKyDxfLwPolyline>();
    lw->AddVertex(0, 0);
    lw->AddVertex(5, 0);
    lw->AddVertex(5, -5);
    entities.push_back(std::move(lw));
    auto polyline = std::make_unique<CKyDxfPolyline>();
    // Closed, while the LWPOLYLINE above keeps its default flags, so both states of the closed
    // flag are seen in the file.
    polyline->flags = CKyDxfPolyline::kClosed;
    polyline->AddVertex({0, 0, 0});
    polyline->AddVertex({8, 0, 0});
    polyline->AddVertex({8, -8, 0});
    entities.push_back(std::move(polyline));
    // Left out like the text, although the face export writes this kind. Nine entities go in and
    // seven are expected in the file.
    auto solid = std::make_unique<CKyDxfSolid>();
    entities.push_back(std::move(solid));
    return entities;
}

TEST(EngineDxfInterface, WritesTheListedKindsInListOrderWithTheStandardStyle)
{
    const auto path = DrawingPath("view.dxf");
    // Keeps ownership for the whole test. The list holds bare pointers into it that are followed
    // during Write, so it has to live at least that long.
    auto owned = ViewEntities();
    std::vector<CKyDxfEntity*> list;
    for (const auto& entity : owned)
        list.push_back(entity.get());

    CKyDxfWriter writer(path.string());
    // The same writer is needed twice: the hooks write their entities to it, and its Write drives
    // the hooks. The list and image size must be set before that call.
    CEngineDxfInterface hooks(nullptr, &writer);
    hooks.m_pEntityList = &list;
    hooks.m_nImageWidth = 640;
    hooks.m_nImageHeight = 480;
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false)) << writer.GetLastError();

    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["header_version"].toString().toStdString(), "AC1021");
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
    const QJsonArray entities = drawing["entities"].toArray();
    const char* kinds[] = {"POINT", "LINE", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE"};
    // Fatal, because the loop takes its bound from the file but indexes the array of seven names.
    ASSERT_EQ(entities.size(), 7);
    for (int i = 0; i < entities.size(); ++i)
        EXPECT_EQ(entities[i].toObject()["type"].toString().toStdString(), kinds[i]);
    ExpectCoord(entities[0].toObject()["location"], 10, -20, 0);
    ExpectCoord(entities[1].toObject()["end"], 10, -20, 0);
    ExpectCoord(entities[2].toObject()["center"], 500, -500, 0);
    EXPECT_DOUBLE_EQ(entities[2].toObject()["radius"].toDouble(), 250);
    EXPECT_NEAR(entities[3].toObject()["end_angle"].toDouble(), 90, 1e-9);
    ExpectCoord(entities[4].toObject()["major_axis"], 0, 20, 0);
    EXPECT_FALSE(entities[5].toObject()["closed"].toBool());
    ExpectCoord(entities[5].toObject()["points"].toArray()[2], 5, -5, 0);
    EXPECT_TRUE(entities[6].toObject()["closed"].toBool());
    EXPECT_EQ(entities[6].toObject()["points"].toArray().size(), 3);

    const QJsonArray styles = drawing["dimstyles"].toArray();
    ASSERT_EQ(styles.size(), 1);
    const QJsonObject style = styles[0].toObject();
    EXPECT_EQ(style["name"].toString().toStdString(), "Standard");
    EXPECT_DOUBLE_EQ(style["dimasz"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(style["dimexo"].toDouble(), 0.625);
    EXPECT_DOUBLE_EQ(style["dimexe"].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(style["dimtxt"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(style["dimgap"].toDouble(), 0.625);
}

TEST(EngineDxfInterface, WithoutEntityListWritesAnEmptyDrawing)
{
    const auto path = DrawingPath("no-list.dxf");
    CKyDxfWriter writer(path.string());
    // No list is set here. The drawing must still be complete and readable, with an entity section
    // that is merely empty.
    CEngineDxfInterface hooks(nullptr, &writer);
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false));
    EXPECT_TRUE(KyTest::DescribeDxf(path)["entities"].toArray().isEmpty());
}

TEST(EngineDxfOlsFaceInterface, TwoFacesKeepTheirCornersInOrder)
{
    const auto path = DrawingPath("faces.dxf");
    CEngineDxfOlsFaceInterface faces(path.wstring());
    EXPECT_FALSE(std::filesystem::exists(path)); // touched only by Save
    faces.AddData({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0});
    // The third corner lies below the first, not beside the second, so the four do not run round
    // the outline. The corners must come back in just this order; sorting them round the edge
    // would change the face.
    faces.AddData({20, 20, 1}, {30, 20, 1}, {20, -30, 1}, {30, -30, 1});
    ASSERT_EQ(faces.Save(), 1);

    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the binary sentinel.
    EXPECT_EQ(KyTest::ReadFile(path).rfind(std::string(CKyDxfGroupStream::BinarySentinel()), 0), 0u);
    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["header_version"].toString().toStdString(), "AC1024");
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
    const QJsonArray entities = drawing["entities"].toArray();
    ASSERT_EQ(entities.size(), 2);
    for (const QJsonValue& entity : entities)
        EXPECT_EQ(entity.toObject()["type"].toString().toStdString(), "SOLID");
    const QJsonArray second = entities[1].toObject()["corners"].toArray();
    ExpectCoord(second[0], 20, 20, 1);
    ExpectCoord(second[1], 30, 20, 1);
    ExpectCoord(second[2], 20, -30, 1);
    ExpectCoord(second[3], 30, -30, 1);
}

TEST(EngineDxfOlsFaceInterface, SaveWithoutFacesWritesBinaryDrawingWithoutEntities)
{
    const auto path = DrawingPath("no-faces.dxf");
    CEngineDxfOlsFaceInterface faces(path.wstring());
    // Having no faces is no failure: the result is 1 and a valid drawing is left behind.
    ASSERT_EQ(faces.Save(), 1);
    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["version"].toString().toStdString(), "AC1024");
    EXPECT_TRUE(drawing["entities"].toArray().isEmpty());
}

TEST(EngineDxfOlsFaceInterface, EverySaveRewritesAllFaces)
{
    const auto path = DrawingPath("again.dxf");
    CEngineDxfOlsFaceInterface faces(path.wstring());
    faces.AddData({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    ASSERT_EQ(faces.Save(), 1);
    faces.AddData({2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0});
    ASSERT_EQ(faces.Save(), 1);
    // Two faces prove both halves of the rule. Clearing the faces after a Save would leave 1, and
    // appending to the file would give 3.
    EXPECT_EQ(KyTest::DescribeDxf(path)["entities"].toArray().size(), 2);
}

TEST(EngineDxfOlsFaceInterface, PathThatCannotBeCreatedReportsFailure)
{
    // The parent folder does not exist and Save does not create it. The constructor and AddData
    // still succeed, so the result of Save is the only sign of the failure.
    const auto path = DrawingPath("no-such-folder") / "faces.dxf";
    CEngineDxfOlsFaceInterface faces(path.wstring());
    faces.AddData({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    EXPECT_EQ(faces.Save(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(EngineDxfOlsFaceInterface, MovedWriterKeepsItsFaces)
{
    const auto path = DrawingPath("moved.dxf");
    CEngineDxfOlsFaceInterface first(path.wstring());
    first.AddData({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    CEngineDxfOlsFaceInterface second(std::move(first));
    // Only the new object is saved. Finding the face in the file at the original path shows that
    // the move carried over both the path and the collected faces.
    ASSERT_EQ(second.Save(), 1);
    EXPECT_EQ(KyTest::DescribeDxf(path)["entities"].toArray().size(), 1);
}

} // namespace
