/*
 * Checks the DXF writer by having ezdxf describe the files, so the result does not depend on this
 * project's own reader. A test puts lambdas into ScriptedHooks; Write calls them while it builds
 * the matching section, and they call the same writer back to add their records. The refusal tests
 * start from an existing file and require that a failed Write leaves it untouched. The last tests
 * use CKyDxfGroupStream alone and compare its binary and text output byte by byte.
 */
#include "Platform/Dxf/KyDxfInterface.h"
#include "Platform/Dxf/KyDxfWriter.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

// Hooks that run what the test gives them.
class ScriptedHooks : public CKyDxfInterface
{
public:
    // A function left empty is skipped, so its part of the drawing gets only what the writer adds
    // by itself. Calling an empty std::function would throw.
    std::function<void()> entities;
    std::function<void()> dimStyles;
    std::function<void()> layers;

    void WriteEntities() override
    {
        if (entities)
            entities();
    }
    void WriteDimStyles() override
    {
        if (dimStyles)
            dimStyles();
    }
    void WriteLayers() override
    {
        if (layers)
            layers();
    }
};

// One folder for all tests of this process. The refusal tests count the files here whose names
// start with their own, so no other drawing's name may begin that way.
std::filesystem::path DrawingPath(const std::string& name)
{
    static const auto folder = KyTest::MakeTemporaryFolder("dxf");
    return folder / name;
}

void ExpectCoord(const QJsonValue& value, double x, double y, double z)
{
    const auto c = KyTest::Coord(value);
    EXPECT_NEAR(c[0], x, 1e-9);
    EXPECT_NEAR(c[1], y, 1e-9);
    EXPECT_NEAR(c[2], z, 1e-9);
}

// One entity of every kind the writer has.
void WriteEveryKind(CKyDxfWriter& writer)
{
    // ExpectEveryKind repeats the order and the numbers of these records, so the two functions
    // must change together.
    writer.WritePoint(CKyDxfPoint({1.5, -2.25, 0.0}));
    writer.WriteLine(CKyDxfLine({0, 0, 0}, {10, -20, 0}));
    CKyDxfRay ray;
    ray.basePoint = {1, 1, 0};
    // A direction and not a second point; ezdxf must read it back as it stands. The same goes for
    // the xline.
    ray.secPoint = {1, 0, 0};
    writer.WriteRay(ray);
    CKyDxfXline xline;
    xline.basePoint = {2, 2, 0};
    xline.secPoint = {0, 1, 0};
    writer.WriteXline(xline);
    writer.WriteCircle(CKyDxfCircle({5, 6, 0}, 2.5));
    CKyDxfArc arc;
    arc.basePoint = {-3, 4, 0};
    arc.radius = 7;
    // Radians, which must appear in the file as 30 and 180 degrees.
    arc.staAngle = kPi / 6;
    arc.endAngle = kPi;
    writer.WriteArc(arc);
    CKyDxfEllipse ellipse;
    ellipse.basePoint = {100, 50, 0};
    // The end of the major axis relative to the centre. With the ratio 0.25 the half axes are 20
    // and 5. The start and end parameters keep their defaults, and ExpectEveryKind requires these
    // to be a full turn.
    ellipse.secPoint = {20, 0, 0};
    ellipse.ratio = 0.25;
    writer.WriteEllipse(ellipse);
    CKyDxfLwPolyline lw;
    lw.AddVertex(0, 0);
    // The bulge belongs to the segment that leaves this vertex, so the side from (10, 0) to (10,
    // 10) is an arc of 4 * atan(0.5), about 106 degrees.
    lw.AddVertex(10, 0, 0.5);
    lw.AddVertex(10, 10);
    lw.flags = CKyDxfLwPolyline::kClosed;
    writer.WriteLwPolyline(lw);
    CKyDxfPolyline polyline;
    polyline.flags = CKyDxfPolyline::k3dPolyline;
    polyline.AddVertex({1, 2, 3});
    polyline.AddVertex({4, 5, 6});
    polyline.AddVertex({7, 8, 9});
    writer.WritePolyline(polyline);
    CKyDxfSolid solid;
    solid.basePoint = {0, 0, 0};
    solid.secPoint = {1, 0, 0};
    // The outline of a SOLID goes first, second, fourth, third. In this order the four points give
    // a unit square; with the last two exchanged it would cross itself.
    solid.thirdPoint = {0, 1, 0};
    solid.fourPoint = {1, 1, 0};
    writer.WriteSolid(solid);
    CKyDxfText text;
    text.basePoint = {3, 4, 0};
    text.height = 2.5;
    text.text = "0.01 mm";
    writer.WriteText(text);
}

void ExpectEveryKind(const QJsonArray& entities)
{
    // Stops on a wrong count, because kinds has eleven names and the loop runs over the entities
    // that were read.
    ASSERT_EQ(entities.size(), 11);
    const char* kinds[] = {"POINT", "LINE",     "RAY",      "XLINE", "CIRCLE", "ARC",
                           "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SOLID", "TEXT"};
    for (int i = 0; i < entities.size(); ++i) {
        EXPECT_EQ(entities[i].toObject()["type"].toString().toStdString(), kinds[i]);
        // No record was given a layer, so each must fall on the default layer "0".
        EXPECT_EQ(entities[i].toObject()["layer"].toString().toStdString(), "0");
    }
    ExpectCoord(entities[0].toObject()["location"], 1.5, -2.25, 0);
    ExpectCoord(entities[1].toObject()["start"], 0, 0, 0);
    ExpectCoord(entities[1].toObject()["end"], 10, -20, 0);
    ExpectCoord(entities[2].toObject()["start"], 1, 1, 0);
    ExpectCoord(entities[2].toObject()["direction"], 1, 0, 0);
    ExpectCoord(entities[3].toObject()["direction"], 0, 1, 0);
    ExpectCoord(entities[4].toObject()["center"], 5, 6, 0);
    EXPECT_DOUBLE_EQ(entities[4].toObject()["radius"].toDouble(), 2.5);
    const QJsonObject arc = entities[5].toObject();
    ExpectCoord(arc["center"], -3, 4, 0);
    EXPECT_DOUBLE_EQ(arc["radius"].toDouble(), 7);
    // The file holds arc angles in degrees.
    EXPECT_NEAR(arc["start_angle"].toDouble(), 30, 1e-9);
    EXPECT_NEAR(arc["end_angle"].toDouble(), 180, 1e-9);
    const QJsonObject ellipse = entities[6].toObject();
    ExpectCoord(ellipse["center"], 100, 50, 0);
    ExpectCoord(ellipse["major_axis"], 20, 0, 0);
    EXPECT_DOUBLE_EQ(ellipse["ratio"].toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(ellipse["start_param"].toDouble(), 0);
    EXPECT_NEAR(ellipse["end_param"].toDouble(), 2 * kPi, 1e-12);
    const QJsonObject lw = entities[7].toObject();
    EXPECT_TRUE(lw["closed"].toBool());
    ASSERT_EQ(lw["points"].toArray().size(), 3);
    // In this description the third number of a point is the bulge, whereas the reader tests find
    // the elevation there.
    ExpectCoord(lw["points"].toArray()[1], 10, 0, 0.5); // x, y, bulge
    const QJsonObject polyline = entities[8].toObject();
    EXPECT_TRUE(polyline["spatial"].toBool());
    EXPECT_FALSE(polyline["closed"].toBool());
    ASSERT_EQ(polyline["points"].toArray().size(), 3);
    ExpectCoord(polyline["points"].toArray()[2], 7, 8, 9);
    const QJsonArray corners = entities[9].toObject()["corners"].toArray();
    ExpectCoord(corners[0], 0, 0, 0);
    ExpectCoord(corners[1], 1, 0, 0);
    ExpectCoord(corners[2], 0, 1, 0);
    ExpectCoord(corners[3], 1, 1, 0);
    EXPECT_EQ(entities[10].toObject()["text"].toString().toStdString(), "0.01 mm");
}

// The name is the version text expected from ezdxf and also goes into the file and test names, so
// it must match the version.
struct FormCase
{
    KyDxfVersion version;
    const char* name;
    bool binary;
};

class KyDxfWriterForms : public testing::TestWithParam<FormCase>
{
};

TEST_P(KyDxfWriterForms, EveryEntityKindReadsBackInItsVersion)
{
    const FormCase form = GetParam();
    const auto path = DrawingPath(std::string("every-") + form.name + (form.binary ? "-binary" : "") + ".dxf");
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    // Runs inside Write and holds the writer by reference, so the writer has to outlive the call.
    hooks.entities = [&] { WriteEveryKind(writer); };
    ASSERT_TRUE(writer.Write(hooks, form.version, form.binary)) << writer.GetLastError();

    const std::string bytes = KyTest::ReadFile(path);
    // Searching backwards from position 0 tests only the start of the file. Comparing the answer
    // with form.binary checks both ways: a text drawing must not begin with the sentinel.
    EXPECT_EQ(bytes.rfind(std::string(CKyDxfGroupStream::BinarySentinel()), 0) == 0, form.binary);

    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["header_version"].toString().toStdString(), form.name);
    EXPECT_EQ(drawing["version"].toString().toStdString(), form.name);
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty()) << QJsonDocument(drawing).toJson().toStdString();
    // A drawing that ezdxf could open only after repairing it counts as a failure too.
    EXPECT_TRUE(drawing["audit_fixes"].toArray().isEmpty()) << QJsonDocument(drawing).toJson().toStdString();
    ExpectEveryKind(drawing["entities"].toArray());
}

INSTANTIATE_TEST_SUITE_P(Versions, KyDxfWriterForms,
                         testing::Values(FormCase{KyDxfVersion::AC1021, "AC1021", false},
                                         FormCase{KyDxfVersion::AC1024, "AC1024", true},
                                         FormCase{KyDxfVersion::AC1021, "AC1021", true},
                                         FormCase{KyDxfVersion::AC1032, "AC1032", false}),
                         [](const testing::TestParamInfo<FormCase>& info) {
                             // AC1021 is in the list twice, so the form has to be part of the
                             // name; GoogleTest requires the names to be unique.
                             return std::string(info.param.name) + (info.param.binary ? "Binary" : "Text");
                         });

TEST(KyDxfWriter, DrawingWithoutEntitiesIsComplete)
{
    const auto path = DrawingPath("empty.dxf");
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false)) << writer.GetLastError();
    const QJsonObject drawing = KyTest::DescribeDxf(path);
    EXPECT_EQ(drawing["version"].toString().toStdString(), "AC1021");
    EXPECT_TRUE(drawing["audit_errors"].toArray().isEmpty());
    EXPECT_TRUE(drawing["entities"].toArray().isEmpty());
    EXPECT_TRUE(drawing["layers"].toArray().contains(QJsonValue("0")));
    // Without a style from the hooks the drawing still has its "Standard".
    ASSERT_EQ(drawing["dimstyles"].toArray().size(), 1);
    EXPECT_EQ(drawing["dimstyles"].toArray()[0].toObject()["name"].toString().toStdString(), "Standard");
}

// The style is given no name and must come out as "Standard". The writer adds a style of that name
// when no hook does, so the count of one shows that it leaves its own out here.
TEST(KyDxfWriter, DimensionStyleOfTheHookIsTheOnlyStandard)
{
    const auto path = DrawingPath("dimstyle.dxf");
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    hooks.dimStyles = [&] {
        CKyDxfDimStyle style;
        style.dimasz = 2.5;
        style.dimexo = 0.625;
        style.dimexe = 1.25;
        style.dimtxt = 2.5;
        style.dimgap = 0.625;
        EXPECT_TRUE(writer.WriteDimStyle(style));
    };
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false)) << writer.GetLastError();
    const QJsonArray styles = KyTest::DescribeDxf(path)["dimstyles"].toArray();
    ASSERT_EQ(styles.size(), 1);
    const QJsonObject style = styles[0].toObject();
    EXPECT_EQ(style["name"].toString().toStdString(), "Standard");
    EXPECT_DOUBLE_EQ(style["dimasz"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(style["dimexo"].toDouble(), 0.625);
    EXPECT_DOUBLE_EQ(style["dimexe"].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(style["dimtxt"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(style["dimgap"].toDouble(), 0.625);
}

TEST(KyDxfWriter, FolderThatDoesNotExistFailsWithoutFile)
{
    // The folder is never created, so the writer must report this itself and must not create the
    // folder on the way.
    const auto path = DrawingPath("missing-folder") / "drawing.dxf";
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    EXPECT_FALSE(writer.Write(hooks, KyDxfVersion::AC1021, false));
    EXPECT_NE(writer.GetLastError().find("cannot create"), std::string::npos) << writer.GetLastError();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Each of these makes the whole write fail and leaves the older drawing as it was.
struct RefusedCase
{
    const char* name;
    // Only fills the hooks and writes nothing yet. It receives the writer because the hooks will
    // call it during Write.
    std::function<void(CKyDxfWriter&, ScriptedHooks&)> arrange;
    const char* reason;
};

class KyDxfWriterRefuses : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(KyDxfWriterRefuses, KeepsTheOlderDrawing)
{
    const RefusedCase& refused = GetParam();
    const auto path = DrawingPath(std::string("refused-") + refused.name + ".dxf");
    KyTest::WriteFile(path, "older drawing");
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    refused.arrange(writer, hooks);
    EXPECT_FALSE(writer.Write(hooks, KyDxfVersion::AC1021, false));
    EXPECT_NE(writer.GetLastError().find(refused.reason), std::string::npos) << writer.GetLastError();
    EXPECT_EQ(KyTest::ReadFile(path), "older drawing");
    // No temporary twin is left beside it.
    int files = 0;
    // Counts the names that begin with the drawing's own, which also finds one with something
    // appended. The drawing itself makes the one that is expected.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(path.filename().string(), 0) == 0)
            ++files;
    EXPECT_EQ(files, 1);
}

// The hooks return nothing, so a refused record has to be remembered by the writer and make Write
// fail later. Some cases also check that the refused call itself returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, KyDxfWriterRefuses,
    testing::Values(
        RefusedCase{"NotFinite",
                    [](CKyDxfWriter& writer, ScriptedHooks& hooks) {
                        hooks.entities = [&writer] {
                            writer.WriteCircle(CKyDxfCircle({0, 0, 0}, std::numeric_limits<double>::quiet_NaN()));
                        };
                    },
                    "not a finite number"},
        RefusedCase{"LineBreakInText",
                    [](CKyDxfWriter& writer, ScriptedHooks& hooks) {
                        hooks.entities = [&writer] {
                            CKyDxfText text;
                            text.text = "two\nlines";
                            writer.WriteText(text);
                        };
                    },
                    "line break"},
        RefusedCase{"EntityOutsideEntities",
                    [](CKyDxfWriter& writer, ScriptedHooks& hooks) {
                        // The layers hook runs outside the entities section, so even a valid line
                        // is refused there.
                        hooks.layers = [&writer] { EXPECT_FALSE(writer.WriteLine(CKyDxfLine())); };
                    },
                    "outside the entities"},
        RefusedCase{"TwoStandardStyles",
                    [](CKyDxfWriter& writer, ScriptedHooks& hooks) {
                        hooks.dimStyles = [&writer] {
                            writer.WriteDimStyle(CKyDxfDimStyle());
                            CKyDxfDimStyle second;
                            // Style names are compared without regard to case, so this one
                            // collides with the default "Standard".
                            second.name = "STANDARD";
                            EXPECT_FALSE(writer.WriteDimStyle(second));
                        };
                    },
                    "second dimension style"},
        RefusedCase{"Mesh",
                    [](CKyDxfWriter& writer, ScriptedHooks& hooks) {
                        hooks.entities = [&writer] {
                            CKyDxfPolyline mesh;
                            // The flag alone is enough for the refusal; the mesh has no vertices.
                            mesh.flags = CKyDxfPolyline::kPolyfaceMesh;
                            EXPECT_FALSE(writer.WritePolyline(mesh));
                        };
                    },
                    "meshes"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(KyDxfWriter, SecondWriteReplacesTheFirst)
{
    const auto path = DrawingPath("rewrite.dxf");
    CKyDxfWriter writer(path.string());
    ScriptedHooks hooks;
    // Captured by reference, so raising it to 3 changes what the same hooks write the second time.
    // If records of the first write stayed in the writer, ezdxf would find four lines.
    int lines = 1;
    hooks.entities = [&] {
        for (int i = 0; i < lines; ++i)
            writer.WriteLine(CKyDxfLine({0, 0, 0}, {1.0 * i, 1, 0}));
    };
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false));
    lines = 3;
    ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, false));
    EXPECT_EQ(KyTest::DescribeDxf(path)["entities"].toArray().size(), 3);
}

// The group code decides how a value is stored: 0 as a string with a NUL, 10 as an eight-byte
// double, 70 in two bytes, 90 in four and 290 in one. All numbers go low byte first, so 258
// (0x0102) becomes 02 01 and -2 becomes FE FF FF FF.
TEST(KyDxfGroupStream, BinaryValuesAreSizedByTheirCode)
{
    CKyDxfGroupStream stream;
    stream.Add(0, "LINE");
    stream.Add(10, 1.0);
    stream.AddInt(70, 258);
    stream.AddInt(90, -2);
    stream.AddInt(290, 1);
    std::string bytes;
    std::string error;
    ASSERT_TRUE(stream.ToBinary(bytes, error)) << error;
    // The lengths are given because the literals contain NUL bytes; without them each string would
    // end at its first one.
    const std::string expected = std::string(CKyDxfGroupStream::BinarySentinel()) +
                                 std::string("\x00\x00LINE\x00", 7) +
                                 std::string("\x0a\x00\x00\x00\x00\x00\x00\x00\xf0\x3f", 10) +
                                 std::string("\x46\x00\x02\x01", 4) + std::string("\x5a\x00\xfe\xff\xff\xff", 6) +
                                 std::string("\x22\x01\x01", 3);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CKyDxfGroupStream::BinarySentinel().size(), 22u);
}

// Codes are padded to three characters, and every line ends in CR LF, the last one included. The
// real 2.0 keeps its ".0", 0.1 is written with no more digits than it needs, and the handle is in
// upper-case hexadecimal.
TEST(KyDxfGroupStream, TextCodesAreRightAlignedAndRealsKeepTheirPoint)
{
    CKyDxfGroupStream stream;
    stream.Add(0, "LINE");
    stream.Add(10, 2.0);
    stream.Add(20, 0.1);
    stream.AddInt(370, -3);
    stream.AddHandle(5, 0x2AF);
    std::string text;
    std::string error;
    ASSERT_TRUE(stream.ToText(text, error)) << error;
    EXPECT_EQ(text, "  0\r\nLINE\r\n 10\r\n2.0\r\n 20\r\n0.1\r\n370\r\n-3\r\n  5\r\n2AF\r\n");
}

TEST(KyDxfGroupStream, IntegerOutOfItsCodesRangeIsRefused)
{
    CKyDxfGroupStream stream;
    // Code 62 holds a signed 16-bit value, at most 32767. Here the error is asked for only when
    // the stream is turned into text.
    stream.AddInt(62, 70000);
    std::string bytes;
    std::string error;
    EXPECT_FALSE(stream.ToText(bytes, error));
    EXPECT_NE(error.find("out of range"), std::string::npos);
}

} // namespace
