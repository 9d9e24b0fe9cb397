/*
 * Checks the DXF reader against three sources: drawings written and described by ezdxf, drawings
 * from this project's own writer, and small text or binary drawings put together by hand. A test
 * gets a file into a shared temporary folder, runs a reader over it with RecordingCallbacks, and
 * then looks at the kept records or at the error text. The comparison with ezdxf pairs entities by
 * their position in the file, so kinds without a callback are filtered out of the expected list
 * first. The refusal tests share one table, in which each entry builds its bytes and names a part
 * of the message it must cause.
 */
#include "Platform/Dxf/KyDxfInterface.h"
#include "Platform/Dxf/KyDxfReader.h"
#include "Platform/Dxf/KyDxfWriter.h"
#include "tests/Platform/Dxf/DxfOracle.h"
#include "tests/Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
// An absolute bound, for values that went through JSON and, for arcs, through trigonometry. The
// round trip through the writer uses 1e-15 for its angles instead.
constexpr double kTolerance = 1e-9;

// Keeps a copy of every record the reader hands over.
class RecordingCallbacks : public CKyDxfInterface
{
public:
    // In the order of the callbacks, which the tests take for the order in the file. The pointers
    // carry only the base type; GetEntityType or the test's own knowledge of the drawing tells
    // which record is behind one.
    std::vector<std::unique_ptr<CKyDxfEntity>> entities;

    // Each override passes on its concrete type, so Keep copies the whole record and not just its
    // CKyDxfEntity part. A kind without an override here would leave no record.
    void OnPoint(const CKyDxfPoint& e) override { Keep(e); }
    void OnLine(const CKyDxfLine& e) override { Keep(e); }
    void OnRay(const CKyDxfRay& e) override { Keep(e); }
    void OnXline(const CKyDxfXline& e) override { Keep(e); }
    void OnArc(const CKyDxfArc& e) override { Keep(e); }
    void OnCircle(const CKyDxfCircle& e) override { Keep(e); }
    void OnEllipse(const CKyDxfEllipse& e) override { Keep(e); }
    void OnLwPolyline(const CKyDxfLwPolyline& e) override { Keep(e); }
    void OnPolyline(const CKyDxfPolyline& e) override { Keep(e); }
    void OnSolid(const CKyDxfSolid& e) override { Keep(e); }
    void OnText(const CKyDxfText& e) override { Keep(e); }

    // The cast is unchecked, so the caller must know which kind stands at the index. An index past
    // the end throws from at() instead of reading outside the vector, but tests assert the count
    // first to get a clearer failure.
    template <class Record>
    const Record& At(std::size_t index) const
    {
        return static_cast<const Record&>(*entities.at(index));
    }

private:
    // Copies the record, because the tests look at it after Read has returned.
    template <class Record>
    void Keep(const Record& record)
    {
        entities.push_back(std::make_unique<Record>(record));
    }
};

// Gives the spelling that ezdxf's description uses in "type", so that the two sides compare as
// strings. A new entity kind needs a case here as well as in IsHandedOver and ExpectSameEntity.
const char* TypeName(KyDxfEntityType type)
{
    switch (type) {
    case KY_DXF_POINT:
        return "POINT";
    case KY_DXF_LINE:
        return "LINE";
    case KY_DXF_CIRCLE:
        return "CIRCLE";
    case KY_DXF_ARC:
        return "ARC";
    case KY_DXF_ELLIPSE:
        return "ELLIPSE";
    case KY_DXF_SOLID:
        return "SOLID";
    case KY_DXF_TEXT:
        return "TEXT";
    case KY_DXF_RAY:
        return "RAY";
    case KY_DXF_XLINE:
        return "XLINE";
    case KY_DXF_LWPOLYLINE:
        return "LWPOLYLINE";
    case KY_DXF_POLYLINE:
        return "POLYLINE";
    }
    // Reached only by a value without a case. It equals no type name, so the comparison in
    // ExpectSameEntity fails and shows it.
    return "?";
}

// The folder is made at the first call and then shared by all tests of this process. Using a name
// twice overwrites the earlier file, so tests that need their file to last must pick a name of
// their own.
std::filesystem::path DrawingPath(const std::string& name)
{
    static const auto folder = KyTest::MakeTemporaryFolder("dxf-read");
    return folder / name;
}

// Coordinates that the JSON lacks come out of Coord as 0, so a wrong key shows up as a comparison
// with the origin and not as an error of its own.
void ExpectCoord(const KyDxfCoord& actual, const QJsonValue& expected)
{
    const auto e = KyTest::Coord(expected);
    EXPECT_NEAR(actual.x, e[0], kTolerance);
    EXPECT_NEAR(actual.y, e[1], kTolerance);
    EXPECT_NEAR(actual.z, e[2], kTolerance);
}

// Compares modulo a full turn: remainder gives the distance to the nearest multiple of 2 pi. An
// angle of 3 pi / 2 therefore matches the -pi / 2 that atan2 returns for the same direction, as
// their difference of 2 pi leaves 0.
void ExpectAngle(double actual, double expected)
{
    EXPECT_NEAR(std::remainder(actual - expected, 2 * kPi), 0.0, kTolerance) << actual << " against " << expected;
}

// The angle, seen from above, of a world point of an arc around its world centre.
double AngleAround(const QJsonValue& point, const QJsonValue& centre)
{
    const auto p = KyTest::Coord(point);
    const auto c = KyTest::Coord(centre);
    // Counter-clockwise from the x axis, between -pi and pi, with z left out. The point (5, 9)
    // around (5, 6) gives atan2(3, 0), which is pi / 2.
    return std::atan2(p[1] - c[1], p[0] - c[0]);
}

// Exact comparison is fine, as 0 and 1 have exact doubles. A record already in world coordinates
// must carry this extrusion, or whoever uses it would transform the points a second time.
bool IsDefault(const KyDxfCoord& extrusion)
{
    return extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0;
}

// The record matches what ezdxf read, in world coordinates.
void ExpectSameEntity(const CKyDxfEntity& record, const QJsonObject& e, const std::string& text)
{
    const std::string type = e["type"].toString().toStdString();
    // The casts below follow the record's type while the keys follow the JSON's, so the two must
    // agree before anything else is compared. A failed ASSERT leaves only this function; the
    // caller goes on with the next entity.
    ASSERT_EQ(TypeName(record.GetEntityType()), type);
    // An extrusion that points down means the entity is drawn on a plane seen from below. With (0,
    // 0, -1) the plane's x axis is the world's -x, so a point at x = 5 in the file lies at x = -5
    // in the world, and counter-clockwise turns become clockwise. An entity without an extrusion
    // counts as not mirrored.
    const bool mirrored = e.contains("extrusion") && KyTest::Coord(e["extrusion"])[2] < 0;
    switch (record.GetEntityType()) {
    case KY_DXF_POINT:
        ExpectCoord(static_cast<const CKyDxfPoint&>(record).basePoint, e["location"]);
        break;
    case KY_DXF_LINE:
        ExpectCoord(static_cast<const CKyDxfLine&>(record).basePoint, e["start"]);
        ExpectCoord(static_cast<const CKyDxfLine&>(record).secPoint, e["end"]);
        break;
    case KY_DXF_RAY:
    case KY_DXF_XLINE:
        // Both kinds are read through CKyDxfLine, which requires their records to derive from it.
        // Their secPoint is a direction from the base point and not a second point on the line.
        ExpectCoord(static_cast<const CKyDxfLine&>(record).basePoint, e["start"]);
        ExpectCoord(static_cast<const CKyDxfLine&>(record).secPoint, e["direction"]);
        break;
    case KY_DXF_CIRCLE:
    case KY_DXF_ARC: {
        // An arc record is a circle record with two angles added, so centre, radius and extrusion
        // are checked once for both kinds.
        const auto& circle = static_cast<const CKyDxfCircle&>(record);
        ExpectCoord(circle.basePoint, e["center"]);
        EXPECT_NEAR(circle.radius, e["radius"].toDouble(), kTolerance);
        EXPECT_TRUE(IsDefault(circle.extrusion));
        if (record.GetEntityType() == KY_DXF_ARC) {
            // Seen from below, the world arc runs from the file's end to its start.
            const auto& arc = static_cast<const CKyDxfArc&>(circle);
            // The expected angles come from world points, so they need no conversion from the
            // file's plane. A file arc from 0 to 90 degrees with extrusion (0, 0, -1) starts at
            // 180 and ends at 90 in the world. Counter-clockwise that is the arc from 90 to 180,
            // hence the swapped ends.
            ExpectAngle(arc.staAngle, AngleAround(e[mirrored ? "end_point" : "start_point"], e["center"]));
            ExpectAngle(arc.endAngle, AngleAround(e[mirrored ? "start_point" : "end_point"], e["center"]));
        }
        break;
    }
    case KY_DXF_ELLIPSE: {
        const auto& ellipse = static_cast<const CKyDxfEllipse&>(record);
        ExpectCoord(ellipse.basePoint, e["center"]);
        // The major axis is a vector from the centre, so it must not be moved by the centre's
        // position.
        ExpectCoord(ellipse.secPoint, e["major_axis"]);
        EXPECT_NEAR(ellipse.ratio, e["ratio"].toDouble(), kTolerance);
        // Compared without wrapping, unlike the arc angles: a full ellipse runs from 0 to 2 pi,
        // and modulo a full turn an end of 0 would pass for it.
        EXPECT_NEAR(ellipse.staParam, e["start_param"].toDouble(), kTolerance);
        EXPECT_NEAR(ellipse.endParam, e["end_param"].toDouble(), kTolerance);
        break;
    }
    case KY_DXF_LWPOLYLINE: {
        const auto& polyline = static_cast<const CKyDxfLwPolyline&>(record);
        const QJsonArray points = e["points"].toArray();
        const QJsonArray bulges = e["bulges"].toArray();
        // Only the closed bit is compared here, while a POLYLINE has its whole flags value
        // checked.
        EXPECT_EQ((polyline.flags & CKyDxfLwPolyline::kClosed) != 0, e["closed"].toBool());
        EXPECT_TRUE(IsDefault(polyline.extrusion));
        // The loop indexes both lists with the same i, so unequal lengths have to stop the
        // comparison before it.
        ASSERT_EQ(polyline.vertices.size(), static_cast<std::size_t>(points.size()));
        for (int i = 0; i < points.size(); ++i) {
            const auto p = KyTest::Coord(points[i]);
            EXPECT_NEAR(polyline.vertices[i].x, p[0], kTolerance);
            EXPECT_NEAR(polyline.vertices[i].y, p[1], kTolerance);
            // The record has one elevation for the whole polyline, so the z of each expected point
            // is held against that single value.
            EXPECT_NEAR(polyline.elevation, p[2], kTolerance);
            // A bulge is the tangent of a quarter of the segment's angle, positive when it turns
            // counter-clockwise. Seen from the other side the turn is reversed, so a bulge of 0.5
            // in a mirrored file must arrive as -0.5.
            EXPECT_NEAR(polyline.vertices[i].bulge, (mirrored ? -1 : 1) * bulges[i].toDouble(), kTolerance);
        }
        break;
    }
    case KY_DXF_POLYLINE: {
        const auto& polyline = static_cast<const CKyDxfPolyline&>(record);
        EXPECT_EQ(polyline.flags, e["flags"].toInt());
        // For meshes only the flags are compared; their vertices are not laid out as one run of
        // points.
        if (polyline.flags & (CKyDxfPolyline::kMesh | CKyDxfPolyline::kPolyfaceMesh))
            break;
        const QJsonArray points = e["points"].toArray();
        EXPECT_EQ((polyline.flags & CKyDxfPolyline::kClosed) != 0, e["closed"].toBool());
        EXPECT_TRUE(IsDefault(polyline.extrusion));
        ASSERT_EQ(polyline.vertices.size(), static_cast<std::size_t>(points.size()));
        for (int i = 0; i < points.size(); ++i)
            ExpectCoord(polyline.vertices[i].point, points[i]);
        break;
    }
    case KY_DXF_SOLID: {
        const auto& solid = static_cast<const CKyDxfSolid&>(record);
        const QJsonArray corners = e["corners"].toArray();
        // The corners keep the file's order. In a SOLID the outline goes first, second, fourth,
        // third, so sorting them into a ring would break this comparison.
        ExpectCoord(solid.basePoint, corners[0]);
        ExpectCoord(solid.secPoint, corners[1]);
        ExpectCoord(solid.thirdPoint, corners[2]);
        ExpectCoord(solid.fourPoint, corners[3]);
        break;
    }
    case KY_DXF_TEXT: {
        const auto& t = static_cast<const CKyDxfText&>(record);
        ExpectCoord(t.basePoint, e["insert"]);
        EXPECT_NEAR(t.height, e["height"].toDouble(), kTolerance);
        // Compared with the text the caller prepared and not with the JSON's, since the record
        // holds the bytes of the file and these depend on its version.
        EXPECT_EQ(t.text, text);
        break;
    }
    }
}

// Lists the kinds for which RecordingCallbacks has an override. Entities of other kinds may stand
// in the drawing, but the reader must pass over them without a record, or the counts will differ.
bool IsHandedOver(const std::string& type)
{
    for (const char* kind : {"POINT", "LINE", "RAY", "XLINE", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE",
                             "SOLID", "TEXT"})
        if (type == kind)
            return true;
    return false;
}

class KyDxfReaderEzdxf : public testing::TestWithParam<const char*>
{
};

TEST_P(KyDxfReaderEzdxf, HandsOverWhatEzdxfReads)
{
    const QJsonObject drawing = KyTest::EzdxfDrawing(GetParam());
    // The drawing is empty when the script lists no such name. Without this stop the reader would
    // be given an empty path.
    ASSERT_FALSE(drawing.isEmpty());

    CKyDxfReader reader(drawing["path"].toString().toStdString());
    RecordingCallbacks records;
    ASSERT_TRUE(reader.Read(records)) << reader.GetLastError();
    const std::string version = drawing["version"].toString().toStdString();
    EXPECT_EQ(reader.GetVersion(), version);
    EXPECT_EQ(reader.IsBinary(), drawing["binary"].toBool());

    // Strings are the file's bytes: UTF-8 from AC1021 on, Windows-1252 in these older files.
    const std::string utf8 = drawing["text"].toString().toStdString();
    // Replaces the two UTF-8 bytes of the leading Ø by its single Windows-1252 byte, D8. This
    // holds only while the rest of the text is ASCII. The versions can be compared as strings
    // because their names are equally long: "AC1009" sorts before "AC1021".
    const std::string text = version >= "AC1021" ? utf8 : "\xD8" + utf8.substr(std::strlen("\u00d8"));

    std::vector<QJsonObject> expected;
    for (const QJsonValue& entity : drawing["entities"].toArray())
        if (IsHandedOver(entity.toObject()["type"].toString().toStdString()))
            expected.push_back(entity.toObject());
    // Has to stop the test on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(records.entities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i) + ": " + QJsonDocument(expected[i]).toJson().toStdString());
        ExpectSameEntity(*records.entities[i], expected[i], text);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, KyDxfReaderEzdxf, KyTest::EzdxfDrawingNames(), KyTest::EzdxfTestName);

// Every cut of a drawing before its end is refused.
TEST(KyDxfReader, EzdxfDrawingsCutEvery97BytesAreRefused)
{
    for (const QJsonValue& file : KyTest::EzdxfDrawings()) {
        const std::string name = file.toObject()["name"].toString().toStdString();
        const std::string bytes = KyTest::ReadFile(file.toObject()["path"].toString().toStdString());
        // What a cut may leave: everything up to and with the name EOF.
        ASSERT_NE(bytes.rfind("EOF"), std::string::npos);
        // Sizes stay below this end, so even the longest cut lacks the last letter of EOF. The
        // first size is 0, the empty file. The odd step puts cuts at even and odd offsets in turn.
        const std::size_t end = bytes.rfind("EOF") + 3;
        for (std::size_t size = 0; size < end; size += 97) {
            SCOPED_TRACE(name + " cut to " + std::to_string(size) + " bytes");
            // One file name serves all cuts; each round overwrites it before a new reader opens
            // it.
            const auto path = DrawingPath("cut.dxf");
            KyTest::WriteFile(path, bytes.substr(0, size));
            CKyDxfReader reader(path.string());
            RecordingCallbacks records;
            EXPECT_FALSE(reader.Read(records));
            EXPECT_FALSE(reader.GetLastError().empty());
        }
    }
}

// The groups of a drawing with one entities section, in text form.
std::string TextDrawing(const std::string& entities, const std::string& lineEnd = "\n")
{
    std::string out;
    // The width of these lines matters to other tests. With "\n" ends they take 4, 8, 4 and 9
    // bytes, so the 16 bytes kept by the CutAfterCode case end right after the code 2. NoEof finds
    // its cut by looking for the last padded "  0".
    for (const char* line : {"  0", "SECTION", "  2", "ENTITIES"})
        out += std::string(line) + lineEnd;
    // Goes in as it is: the caller must end every line itself. An empty string gives a complete
    // drawing with no entities.
    out += entities;
    for (const char* line : {"  0", "ENDSEC", "  0", "EOF"})
        out += std::string(line) + lineEnd;
    return out;
}

// Codes and values are written unchanged and unchecked, so a test can also pass blanks, wrong
// codes or malformed numbers.
std::string TextGroups(const std::vector<std::pair<std::string, std::string>>& groups,
                       const std::string& lineEnd = "\n")
{
    std::string out;
    for (const auto& [code, value] : groups)
        out += code + lineEnd + value + lineEnd;
    return out;
}

// Records are added to those already in the object, so two reads need two objects if their counts
// matter. The error is overwritten on success too, which lets a test reuse the string.
bool ReadBytes(const std::string& name, const std::string& bytes, RecordingCallbacks& records,
               std::string* error = nullptr)
{
    const auto path = DrawingPath(name);
    KyTest::WriteFile(path, bytes);
    CKyDxfReader reader(path.string());
    const bool read = reader.Read(records);
    if (error)
        *error = reader.GetLastError();
    return read;
}

// A tab, surrounding blanks, a leading plus and an exponent must all be accepted: "+2.5 " reads as
// 2.5 and "4E1" as 40. The 999 comment must leave the record as it is.
TEST(KyDxfReader, TextLinesEndInCrLfOrLfWithBlanksAroundNumbers)
{
    const std::vector<std::pair<std::string, std::string>> line = {
        {"  0", "LINE"}, {"  8", "Layer 1"}, {" 10", " 1"}, {"20 ", "+2.5 "}, {" 11", "\t3.0"}, {" 21", "4E1"},
        {"999", "a comment"}, {" 62", "     5"}};
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        RecordingCallbacks records;
        std::string error;
        ASSERT_TRUE(ReadBytes("line.dxf", TextDrawing(TextGroups(line, lineEnd), lineEnd), records, &error)) << error;
        ASSERT_EQ(records.entities.size(), 1u);
        const auto& read = records.At<CKyDxfLine>(0);
        // Would also catch a CR left at the end of the line, as the layer would then be "Layer
        // 1\r".
        EXPECT_EQ(read.layer, "Layer 1");
        EXPECT_EQ(read.colour, 5);
        EXPECT_DOUBLE_EQ(read.basePoint.x, 1.0);
        EXPECT_DOUBLE_EQ(read.basePoint.y, 2.5);
        EXPECT_DOUBLE_EQ(read.secPoint.x, 3.0);
        EXPECT_DOUBLE_EQ(read.secPoint.y, 40.0);
    }
}

// What the writer writes, in either form, the reader hands back unchanged.
TEST(KyDxfReader, ReadsBackTheWritersDrawings)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const auto path = DrawingPath(binary ? "ours-binary.dxf" : "ours-text.dxf");
        CKyDxfWriter writer(path.string());
        struct Hooks : CKyDxfInterface
        {
            // Must be set before Write, which calls the hook. A local class cannot use the local
            // variables of the function around it, so the writer comes in through this pointer.
            CKyDxfWriter* writer = nullptr;
            void WriteEntities() override
            {
                CKyDxfArc arc;
                arc.basePoint = {-3, 4, 0.5};
                arc.radius = 7;
                arc.staAngle = kPi / 6;
                arc.endAngle = kPi;
                writer->WriteArc(arc);
                CKyDxfLwPolyline lw;
                lw.AddVertex(0, 0);
                lw.AddVertex(10, 0, 0.5);
                lw.flags = CKyDxfLwPolyline::kClosed;
                lw.elevation = 1.25;
                writer->WriteLwPolyline(lw);
                CKyDxfPolyline polyline;
                polyline.flags = CKyDxfPolyline::k3dPolyline;
                polyline.AddVertex({1, 2, 3});
                polyline.AddVertex({4, 5, 6});
                writer->WritePolyline(polyline);
                CKyDxfText text;
                // A character outside ASCII shows that the bytes pass through both directions
                // unchanged. AC1021 stores strings as UTF-8, so no conversion is due.
                text.text = "\u00b5m";
                text.angle = kPi / 2;
                writer->WriteText(text);
            }
        } hooks;
        hooks.writer = &writer;
        ASSERT_TRUE(writer.Write(hooks, KyDxfVersion::AC1021, binary)) << writer.GetLastError();

        CKyDxfReader reader(path.string());
        RecordingCallbacks records;
        ASSERT_TRUE(reader.Read(records)) << reader.GetLastError();
        EXPECT_EQ(reader.GetVersion(), "AC1021");
        ASSERT_EQ(records.entities.size(), 4u);
        const auto& arc = records.At<CKyDxfArc>(0);
        EXPECT_DOUBLE_EQ(arc.basePoint.z, 0.5);
        // The file holds degrees, so the angle is converted twice and may differ in its last
        // digits. The coordinates are not converted and must come back exactly.
        EXPECT_NEAR(arc.staAngle, kPi / 6, 1e-15);
        EXPECT_NEAR(arc.endAngle, kPi, 1e-15);
        const auto& lw = records.At<CKyDxfLwPolyline>(1);
        EXPECT_EQ(lw.flags, CKyDxfLwPolyline::kClosed);
        EXPECT_DOUBLE_EQ(lw.elevation, 1.25);
        ASSERT_EQ(lw.vertices.size(), 2u);
        EXPECT_DOUBLE_EQ(lw.vertices[1].x, 10);
        EXPECT_DOUBLE_EQ(lw.vertices[1].bulge, 0.5);
        const auto& polyline = records.At<CKyDxfPolyline>(2);
        EXPECT_EQ(polyline.flags, CKyDxfPolyline::k3dPolyline);
        ASSERT_EQ(polyline.vertices.size(), 2u);
        EXPECT_DOUBLE_EQ(polyline.vertices[1].point.z, 6);
        EXPECT_EQ(records.At<CKyDxfText>(3).text, "\u00b5m");
        EXPECT_NEAR(records.At<CKyDxfText>(3).angle, kPi / 2, 1e-15);
    }
}

// Code 90 claims 2147483647 vertices, but two follow. The reader has to count the coordinates it
// meets; reserving room for the claimed number would ask for tens of gigabytes.
TEST(KyDxfReader, CountsInTheFileSizeNothing)
{
    const std::string polyline = TextGroups({{"0", "LWPOLYLINE"}, {"90", "2147483647"}, {"70", "1"}, {"10", "1"},
                                             {"20", "2"}, {"10", "3"}, {"20", "4"}});
    RecordingCallbacks records;
    std::string error;
    ASSERT_TRUE(ReadBytes("count.dxf", TextDrawing(polyline), records, &error)) << error;
    ASSERT_EQ(records.entities.size(), 1u);
    EXPECT_EQ(records.At<CKyDxfLwPolyline>(0).vertices.size(), 2u);
}

// The first polyline is closed by SEQEND, the second only by the POINT after it. That POINT must
// end the polyline and still be read as an entity of its own, which makes three records.
TEST(KyDxfReader, PolylineEndsAtSeqendOrAtTheNextEntity)
{
    const std::string entities =
        TextGroups({{"0", "POLYLINE"}, {"66", "1"}, {"30", "2"}, {"70", "1"}, {"0", "VERTEX"}, {"10", "1"},
                    {"20", "2"}, {"0", "VERTEX"}, {"10", "3"}, {"20", "4"}, {"42", "0.5"}, {"0", "SEQEND"},
                    {"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "5"}, {"0", "POINT"}, {"10", "7"}});
    RecordingCallbacks records;
    std::string error;
    ASSERT_TRUE(ReadBytes("polylines.dxf", TextDrawing(entities), records, &error)) << error;
    ASSERT_EQ(records.entities.size(), 3u);
    const auto& first = records.At<CKyDxfPolyline>(0);
    EXPECT_EQ(first.flags, CKyDxfPolyline::kClosed);
    // A code 30 before the first VERTEX belongs to the polyline itself and gives its elevation.
    EXPECT_DOUBLE_EQ(first.elevation, 2);
    ASSERT_EQ(first.vertices.size(), 2u);
    EXPECT_DOUBLE_EQ(first.vertices[1].point.y, 4);
    EXPECT_DOUBLE_EQ(first.vertices[1].bulge, 0.5);
    ASSERT_EQ(records.At<CKyDxfPolyline>(1).vertices.size(), 1u);
    EXPECT_DOUBLE_EQ(records.At<CKyDxfPoint>(2).basePoint.x, 7);
}

TEST(KyDxfReader, AtMostTheLimitOfEntities)
{
    std::string points;
    // Each point takes 13 bytes, about 1.3 MB for 100000 of them, so the limit on the file's size
    // does not come into play.
    for (std::size_t i = 0; i < CKyDxfReader::kMaxEntities; ++i)
        points += "0\nPOINT\n10\n1\n";
    RecordingCallbacks all;
    std::string error;
    ASSERT_TRUE(ReadBytes("limit.dxf", TextDrawing(points), all, &error)) << error;
    EXPECT_EQ(all.entities.size(), CKyDxfReader::kMaxEntities);

    RecordingCallbacks over;
    // The limit itself is still accepted and one entity more is refused. The extra LINE has no
    // groups of its own, so nothing but the count can be at fault.
    EXPECT_FALSE(ReadBytes("over-limit.dxf", TextDrawing(points + "0\nLINE\n"), over, &error));
    EXPECT_NE(error.find("more than 100000 entities"), std::string::npos) << error;
}

// The two-byte binary form, made by hand.
std::string BinaryGroup(int code, const std::string& value)
{
    // The code goes low byte first: 10 becomes 0A 00 and 2000 becomes D0 07. The value is appended
    // as raw bytes, so a case can also give too few of them.
    return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)} + value;
}

std::string BinaryString(int code, const std::string& text)
{
    // The NUL is added by count, since a "\0" literal would turn into an empty string.
    return BinaryGroup(code, text + std::string(1, '\0'));
}

std::string BinaryDouble(int code, double value)
{
    std::string bytes(8, '\0');
    // Copies the double as it lies in memory, which matches the file's low-byte-first order on a
    // little-endian machine.
    std::memcpy(bytes.data(), &value, 8);
    return BinaryGroup(code, bytes);
}

// EOF is the last group, so a case can drop it by cutting off exactly its length.
std::string BinaryDrawing(const std::string& entities)
{
    return std::string(CKyDxfGroupStream::BinarySentinel()) + BinaryString(0, "SECTION") +
           BinaryString(2, "ENTITIES") + entities + BinaryString(0, "ENDSEC") + BinaryString(0, "EOF");
}

// One drawing to be refused. The name becomes part of the test name and of the file name, so it
// may hold only letters, digits and underscores, and must be unique in the table.
struct HostileCase
{
    const char* name;
    // A function, so the bytes are built when the test runs and not when the table is registered.
    std::function<std::string()> bytes;
    const char* reason;
};

// GoogleTest finds this by argument lookup when it prints a parameter, so it has to stay in the
// namespace of HostileCase. Without it the raw bytes of the struct would be printed.
void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class KyDxfReaderRefuses : public testing::TestWithParam<HostileCase>
{
};

TEST_P(KyDxfReaderRefuses, TheWholeDrawing)
{
    const HostileCase& hostile = GetParam();
    RecordingCallbacks records;
    std::string error;
    // Entities ahead of the fault may already have been handed over, so this test checks only the
    // result and the reason.
    EXPECT_FALSE(ReadBytes(std::string("hostile-") + hostile.name + ".dxf", hostile.bytes(), records, &error));
    EXPECT_NE(error.find(hostile.reason), std::string::npos) << error;
}

std::string Line(const std::string& code, const std::string& value)
{
    return TextDrawing(TextGroups({{"0", "LINE"}, {code, value}}));
}

// Several cases sit just beyond a limit or near a valid form. "1O" ends in a letter, 40000 is
// above the 32767 of a signed 16-bit value, and 1e999 is above the largest double, about 1.8e308.
// The long line has one byte more than 64 KiB, and the long last line has no line end at all, so
// the length must be checked before one is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, KyDxfReaderRefuses,
    testing::Values(
        HostileCase{"CodeNotANumber", [] { return Line("1O", "x"); }, "is not a group code"},
        HostileCase{"CodeUndefined", [] { return Line("85", "1"); }, "is not a group code"},
        HostileCase{"CodeNegative", [] { return Line("-1", "1"); }, "is not a group code"},
        HostileCase{"CodeTooLarge", [] { return Line("99999999999", "1"); }, "is not a group code"},
        HostileCase{"RealNotANumber", [] { return Line("10", "1.0x"); }, "takes a finite number"},
        HostileCase{"RealEmpty", [] { return Line("10", ""); }, "takes a finite number"},
        HostileCase{"RealOverflows", [] { return Line("10", "1e999"); }, "takes a finite number"},
        HostileCase{"RealNan", [] { return Line("10", "nan"); }, "takes a finite number"},
        HostileCase{"RealInfinite", [] { return Line("20", "-inf"); }, "takes a finite number"},
        HostileCase{"IntegerWithFraction", [] { return Line("62", "1.5"); }, "takes an integer"},
        HostileCase{"IntegerOutOfItsSize", [] { return Line("70", "40000"); }, "takes an integer"},
        HostileCase{"LongLine", [] { return Line("8", std::string(64 * 1024 + 1, 'L')); }, "longer than 64 KiB"},
        HostileCase{"LongLastLine", [] { return std::string(70000, 'x'); }, "longer than 64 KiB"},
        HostileCase{"CutAfterCode", [] { return TextDrawing("").substr(0, 16); }, "cut off after the code"},
        HostileCase{"NoEof", [] { return TextDrawing("").substr(0, TextDrawing("").rfind("  0")); },
                    "cut off before its EOF"},
        HostileCase{"Empty", [] { return std::string(); }, "cut off before its EOF"},
        HostileCase{"NotADrawing", [] { return std::string("<html>\n"); }, "is not a group code"},
        HostileCase{"GroupOutsideSection", [] { return "10\n1\n" + TextDrawing(""); }, "outside a section"},
        HostileCase{"EntityOutsideSection", [] { return "0\nLINE\n" + TextDrawing(""); }, "outside a section"},
        HostileCase{"SectionWithoutName", [] { return std::string("0\nSECTION\n8\nX\n0\nEOF\n"); },
                    "without its name"},
        HostileCase{"SectionNotClosed", [] { return std::string("0\nSECTION\n2\nBLOCKS\n0\nEOF\n"); },
                    "not closed"},
        HostileCase{"EntitiesNotClosed",
                    [] { return std::string("0\nSECTION\n2\nENTITIES\n0\nPOINT\n0\nSECTION\n"); }, "not closed"},
        HostileCase{"SentinelOnly", [] { return std::string(CKyDxfGroupStream::BinarySentinel()); },
                    "ends after its sentinel"},
        HostileCase{"BinaryFirstGroupNotStructure",
                    [] { return std::string(CKyDxfGroupStream::BinarySentinel()) + BinaryDouble(10, 1.0); },
                    "does not start with a structure"},
        HostileCase{"BinaryCodeUndefined", [] { return BinaryDrawing(BinaryGroup(2000, "")); },
                    "is not a group code"},
        HostileCase{"BinaryNan",
                    [] { return BinaryDrawing(BinaryString(0, "POINT") + BinaryDouble(10, std::nan(""))); },
                    "not a finite number"},
        HostileCase{"BinaryInfinite",
                    [] { return BinaryDrawing(BinaryString(0, "POINT") + BinaryDouble(20, -HUGE_VAL)); },
                    "not a finite number"},
        HostileCase{"BinaryStringWithoutNul",
                    [] {
                        const std::string drawing = BinaryDrawing(BinaryString(0, "POINT"));
                        // Drops a single byte, the NUL that ends EOF.
                        return drawing.substr(0, drawing.size() - 1);
                    },
                    "without its NUL"},
        HostileCase{"BinaryLongString",
                    [] { return BinaryDrawing(BinaryString(0, "POINT") + BinaryString(8, std::string(70000, 'L'))); },
                    "longer than 64 KiB"},
        HostileCase{"BinaryCutInCode",
                    [] {
                        const std::string drawing = BinaryDrawing(BinaryString(0, "POINT"));
                        // Takes away the whole EOF group and puts back one byte, half of a
                        // two-byte code.
                        return drawing.substr(0, drawing.size() - BinaryString(0, "EOF").size()) + '\0';
                    },
                    "cut off in a group code"},
        HostileCase{"BinaryCutInReal",
                    [] {
                        const std::string drawing = BinaryDrawing(BinaryString(0, "POINT") + BinaryGroup(10, "1234"));
                        // Ends the file after four of the eight bytes of a double. Without the
                        // cut, the bytes of ENDSEC would fill up the number.
                        return drawing.substr(0, drawing.find("1234") + 4);
                    },
                    "cut off in a number"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(KyDxfReader, RefusesFilesThatAreNotSmallRegularFiles)
{
    // Shared by all the reads of this test, so the check at its end covers every one of them.
    RecordingCallbacks records;
    CKyDxfReader missing(DrawingPath("missing.dxf").string());
    EXPECT_FALSE(missing.Read(records));
    EXPECT_NE(missing.GetLastError().find("cannot open"), std::string::npos);

    const auto folder = DrawingPath("folder.dxf");
    // On POSIX systems a folder can be opened for reading, so it has to be refused by its type and
    // not by a failed open.
    std::filesystem::create_directory(folder);
    CKyDxfReader directory(folder.string());
    EXPECT_FALSE(directory.Read(records));
    EXPECT_NE(directory.GetLastError().find("not a regular file"), std::string::npos);

    // A FIFO without a writer neither blocks the open nor reads as a drawing.
    const auto fifo = DrawingPath("fifo.dxf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CKyDxfReader pipe(fifo.string());
    EXPECT_FALSE(pipe.Read(records));
    EXPECT_NE(pipe.GetLastError().find("not a regular file"), std::string::npos);

    const auto large = DrawingPath("large.dxf");
    KyTest::WriteFile(large, TextDrawing(""));
    // Grows the file with zero bytes to one more than the limit. It starts with a complete
    // drawing, so the size is the only reason to refuse it.
    std::filesystem::resize_file(large, CKyDxfReader::kMaxFileBytes + 1);
    CKyDxfReader huge(large.string());
    EXPECT_FALSE(huge.Read(records));
    EXPECT_NE(huge.GetLastError().find("larger than 256 MiB"), std::string::npos);
    EXPECT_TRUE(records.entities.empty());
}

// 1e300 degrees is finite and so accepted, and it is only converted to radians. Bringing it into
// one turn by repeated subtraction would never end, because 1e300 - 360 is 1e300 again in a
// double.
TEST(KyDxfReader, HugeAnglesAreReadAsTheyStand)
{
    RecordingCallbacks records;
    std::string error;
    ASSERT_TRUE(ReadBytes("angles.dxf",
                          TextDrawing(TextGroups({{"0", "ARC"}, {"40", "1"}, {"50", "0"}, {"51", "1e300"}})), records,
                          &error))
        << error;
    ASSERT_EQ(records.entities.size(), 1u);
    EXPECT_DOUBLE_EQ(records.At<CKyDxfArc>(0).endAngle, 1e300 * kPi / 180);
}

} // namespace
