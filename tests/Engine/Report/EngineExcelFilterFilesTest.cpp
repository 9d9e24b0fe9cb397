// The filter files: openpyxl templates whose placeholders are filled from a
// measurement or a hardness report control, read back with openpyxl and
// LibreOffice; a template or a save that fails leaves the older output.

// Before GoogleTest, whose TEST macro the manager has a member of that name.
#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Report/EngineExcelReport.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Report/ReportFormTestSupport.h"

#include <QJsonArray>

namespace {

using namespace ReportFormTest;
namespace R = EngineMeasureResult;

// Templates full of placeholders in braces are generated, filled through the two filter calls of
// the manager, and read back as JSON to check cells and pictures. The part before the colon picks
// a row by object name and the part after it picks the item; picture markers have no object name.
// The measurement and hardness filters differ in how they match item names and in whether a
// picture marker stays as text, so each has its own template and test. Expected numbers come from
// the same display text the filter reads, not from geometry. Failure returns 0 and must leave an
// existing output file byte for byte as it was.
constexpr int kScaleColumn = 9;

// Where a picture sits, as row and column from 0, and its size in pixels. The defaulted comparison
// covers all four fields and lets whole lists be compared, so B1 with a 100 by 45 picture is {0,
// 1, 100, 45}.
struct PictureAt
{
    int row;
    int column;
    int width;
    int height;
    bool operator==(const PictureAt&) const = default;
};

// Keeps the order in which the description lists the pictures, so expected lists must follow it
// too. It also checks the anchors as it goes: a picture fixed to one cell keeps its size when rows
// or columns change.
std::vector<PictureAt> Pictures(const QJsonObject& sheet)
{
    std::vector<PictureAt> pictures;
    for (const QJsonValue& value : sheet["images"].toArray()) {
        const QJsonObject image = value.toObject();
        const QJsonObject from = image["from"].toObject();
        pictures.push_back({from["row"].toInt(), from["col"].toInt(), image["width"].toInt(), image["height"].toInt()});
        EXPECT_EQ(image["kind"].toString(), "OneCellAnchor");
        EXPECT_EQ(from["colOff"].toInt() + from["rowOff"].toInt(), 0) << "no offset";
    }
    return pictures;
}

// One sheet of the description MakeTemplate builds from: cells by reference, and the references of
// those that get a style. A caller may add further keys to the returned object, as the second
// measurement sheet does with its picture.
QJsonObject Sheet(const QString& name, const QJsonObject& cells, const QJsonArray& styled = {})
{
    return QJsonObject{{"name", name}, {"cells", cells}, {"styled", styled}};
}

// The cell is a number of that value.
void ExpectNumber(const QJsonObject& sheet, const char* reference, double value)
{
    // The type is checked first because a number stored as text would otherwise show up merely as
    // a value of 0.
    const QJsonObject cell = KyTest::CellOf(sheet, reference);
    EXPECT_EQ(cell["type"].toString(), "n") << reference;
    EXPECT_DOUBLE_EQ(cell["value"].toDouble(), value) << reference;
}

// The cell was cleared to an empty text (openpyxl reads no value).
void ExpectCleared(const QJsonObject& sheet, const char* reference)
{
    const QJsonValue value = KyTest::CellOf(sheet, reference)["value"];
    EXPECT_TRUE(value.isNull() || value.isUndefined() || value.toString().isEmpty())
        << reference << " holds " << value.toVariant().toString().toStdString();
}

void ExpectText(const QJsonObject& sheet, const char* reference, const QString& text)
{
    const QJsonObject cell = KyTest::CellOf(sheet, reference);
    EXPECT_EQ(cell["type"].toString(), "s") << reference;
    // Compared as standard strings so that a failure prints readable text, Korean included.
    EXPECT_EQ(cell["value"].toString().toStdString(), text.toStdString()) << reference;
}

// A measurement control of a circle, a rectangle, a line, a point, two
// points of one name and a drawn point; pictures of three sizes.
class FilterFilesTest : public ::testing::Test
{
protected:
    // The rows are chosen for the lookup rules: two share the name Dup, with X 3 and 5, to show
    // which one wins, and the drawn point is added with a null measurement object. Names are set
    // before the rows are added.
    FilterFilesTest() : books("filter")
    {
        circle->SetName(L"Circle1");
        rectangle->SetName(L"Rect2");
        line->SetName(L"Line1");
        point->SetName(L"Point1");
        firstDup->SetName(L"Dup");
        secondDup->SetName(L"Dup");
        drawn.SetName(L"Drawn");
        GridRow* circleRow = measurements.Add(*circle, circle.get());
        // Puts a word where a number is usual, so that a placeholder for this item must come out
        // as text.
        circleRow->GetItem(R::kArea + 1)->SetValue(std::wstring(L"OK"));
        measurements.Add(*rectangle, rectangle.get());
        measurements.Add(*line, line.get());
        measurements.Add(*point, point.get());
        measurements.Add(*firstDup, firstDup.get());
        measurements.Add(*secondDup, secondDup.get());
        measurements.Add(drawn, nullptr);
        // No two of the four pictures have the same size, so the size read back tells which file
        // was placed at a marker.
        KyTest::WritePng(books.Path("image.png"), 100, 45);
        KyTest::WritePng(books.Path("both.png"), 64, 20);
        KyTest::WritePng(books.Path("diagram.png"), 30, 30);
        KyTest::WritePng(books.Path("own.png"), 20, 20);
    }

    // Turns the text shown for a result back into a number, so the expectation is rounded just as
    // the report is. The result is dereferenced unchecked: pass only types whose text is a number.
    double Value(CEngineMeasureObjectBase& measure, int type)
    {
        return *EngineExcelReport::NumberOfText(ResultText(measure, type));
    }

    // Column A holds one matching rule per cell and column B the picture markers, two rows apart.
    // The cells are checked by reference in the tests, so a placeholder moved here must be moved
    // there as well.
    std::filesystem::path MeasurementTemplate(const std::string& name)
    {
        QJsonObject more = Sheet("More", {{"C2", "{Circle1:지름}"}, {"D4", "{IMAGE of the sample}"},
                                          {"A1", "{Point1:Z}"}});
        // A picture the template already owns, at H2, so that adding another has to extend an
        // existing drawing.
        more["picture"] = QJsonObject{{"file", QString::fromStdString(books.Path("own.png").string())}, {"at", "H2"}};
        return MakeTemplate(books.Path(name),
                            {{"sheets",
                              QJsonArray{Sheet("Results",
                                               {{"A1", "{Circle1:DIAMETER}"},
                                                {"A2", "{circle1:DIAMETER}"},
                                                {"A3", "{Rect2:LENGTH (mm)}"},
                                                {"A4", "{Rect2:길이 (mm)}"},
                                                {"A5", "{Rect2:길이}"},
                                                {"A6", "{Line1:DISTANCEDIFFERENCEX}"},
                                                {"A7", "{X}"},
                                                {"A8", "{ \t Circle1:X }"},
                                                {"A9", "{Name:X"},
                                                {"A10", "Plain text"},
                                                {"A11", 3.5},
                                                {"A12", "{Circle1:AREA}"},
                                                {"A13", "{Dup:X}"},
                                                {"A14", "{Drawn:X}"},
                                                {"A15", "{Circle1:NOSUCH}"},
                                                {"A16", "{Line1:DISTANCE}"},
                                                {"A17", "{Circle1:x}"},
                                                {"B1", "{IMAGE}"},
                                                {"B3", "{도면포함이미지}"},
                                                {"B5", "{DIAGRAM}"},
                                                {"B7", "{DIAGRAMWITHIMAGE}"},
                                                {"B9", "{Shot:IMAGE}"}},
                                               {"A1", "B1"}),
                                         more}}});
    }

    // Several items appear in two spellings, such as HRC and hrc or Distance and distance, because
    // this filter takes a column title only when it matches exactly.
    std::filesystem::path HardnessTemplate(const std::string& name)
    {
        return MakeTemplate(books.Path(name),
                            {{"sheets", QJsonArray{Sheet("경도", {{"A1", "{HV1:HRC}"},
                                                                  {"A2", "{HV1:hrc}"},
                                                                  {"A3", "{HV1:Distance}"},
                                                                  {"A4", "{HV1:TESTFORCE}"},
                                                                  {"A5", "{HV1:JUDGE}"},
                                                                  {"A6", "{HV1:TENS}"},
                                                                  {"A7", "{HV9:HV}"},
                                                                  {"A8", "{HV1:측정순번}"},
                                                                  {"A9", "{HV1:X}"},
                                                                  {"A10", "{HV1:distance}"},
                                                                  {"A11", "{HV1:HR15N}"},
                                                                  {"A12", "{HV1}"},
                                                                  {"C1", "{IMAGE}"},
                                                                  {"C5", "{그래프}"}})}}});
    }

    Workbooks books;
    std::unique_ptr<CEngineMeasureObjectCircle> circle = CombineTest::Circle(CombineTest::P(40, 40), 5);
    std::unique_ptr<CEngineMeasureObjectRectangle> rectangle = CombineTest::Rectangle(100, 100, 110, 106);
    std::unique_ptr<CEngineMeasureObjectLine> line = CombineTest::Line(CombineTest::P(0, 0), CombineTest::P(10, 5));
    std::unique_ptr<CEngineMeasureObjectPoint> point = CombineTest::Point(1, 2, 0.5);
    std::unique_ptr<CEngineMeasureObjectPoint> firstDup = CombineTest::Point(3, 4);
    std::unique_ptr<CEngineMeasureObjectPoint> secondDup = CombineTest::Point(5, 6);
    // A drawing object rather than a measurement. It is declared before the control it is added
    // to, so it is destroyed after it.
    CEngineDrawObjectPoint drawn;
    MeasurementControl measurements;
    CEngineExcelManager manager;
};

TEST_F(FilterFilesTest, TheMeasurementFilterFillsEveryPlaceholderByItsKeywords)
{
    const std::filesystem::path source = MeasurementTemplate("template.xlsx");
    const std::filesystem::path output = books.Path("filled.xlsx");
    // The three picture names go by position: the plain image, the diagram with the image, then
    // the diagram alone.
    ASSERT_EQ(manager.CreateXlsFilterFile(&measurements.control, Wide(source).c_str(), Wide(output).c_str(),
                                          Wide(books.Path("image.png")), Wide(books.Path("both.png")),
                                          Wide(books.Path("diagram.png"))),
              1);
    EXPECT_EQ(circle->IsReportSended(), 0) << "filter files mark nothing";
    const QJsonObject description = books.Describe(output);
    const QJsonObject results = KyTest::SheetOf(description, 0);

    ExpectNumber(results, "A1", Value(*circle, R::kDiameter));
    const QJsonObject a1 = KyTest::CellOf(results, "A1");
    EXPECT_EQ(a1["fill"].toObject()["fg"].toString(), "FFFFFF00") << "the cell keeps its style";
    EXPECT_EQ(a1["font"].toObject()["size"].toDouble(), 14);
    ExpectCleared(results, "A2");  // names are case-sensitive
    // The item reads "LENGTH (mm)": it is enough that it starts with LENGTH. The same ending after
    // the Korean word in A4 finds nothing.
    ExpectNumber(results, "A3", Value(*rectangle, R::kLength)); // an English keyword begins the item
    ExpectCleared(results, "A4");  // a Korean one must equal it
    ExpectNumber(results, "A5", Value(*rectangle, R::kLength));
    // DISTANCEDIFFERENCEX also starts with DISTANCE, so the longer keyword has to win over the
    // shorter one.
    ExpectNumber(results, "A6", Value(*line, R::kDistanceX));
    // Guards the check above: the line runs 10 in X and 5 in Y, so its length and its X part
    // differ. Were they equal, A6 would pass with the wrong keyword.
    EXPECT_NE(Value(*line, R::kDistanceX), Value(*line, R::kDistance));
    ExpectCleared(results, "A7");  // no colon: no object name
    // Spaces and a tab inside the braces are trimmed at both ends before the name and item are
    // compared.
    ExpectNumber(results, "A8", 40.0);
    // Without a closing brace it is no placeholder, so the text stays. The next two cells show the
    // same for plain text and for a number.
    ExpectText(results, "A9", "{Name:X");
    ExpectText(results, "A10", "Plain text");
    ExpectNumber(results, "A11", 3.5);
    ExpectText(results, "A12", "OK");
    ExpectNumber(results, "A13", 5.0); // the last row of the name
    ExpectCleared(results, "A14");
    ExpectCleared(results, "A15");
    ExpectNumber(results, "A16", Value(*line, R::kDistance));
    ExpectCleared(results, "A17");
    for (const char* picture : {"B1", "B3", "B5", "B7"})
        ExpectCleared(results, picture);
    ExpectCleared(results, "B9"); // "Shot:IMAGE" does not begin with IMAGE and names no item
    // B3 and B7 both get the 64 by 20 file, one by its Korean marker and one by DIAGRAMWITHIMAGE.
    // The latter starts with DIAGRAM too, and must not get the 30 by 30 diagram of B5.
    EXPECT_EQ(Pictures(results), (std::vector<PictureAt>{
                                     {0, 1, 100, 45}, {2, 1, 64, 20}, {4, 1, 30, 30}, {6, 1, 64, 20}}));

    const QJsonObject more = KyTest::SheetOf(description, 1);
    ExpectNumber(more, "C2", Value(*circle, R::kDiameter));
    ExpectNumber(more, "A1", 0.5);
    // "IMAGE of the sample" only starts with IMAGE, and that is enough for a picture marker.
    ExpectCleared(more, "D4");
    EXPECT_EQ(Pictures(more), (std::vector<PictureAt>{{1, 7, 20, 20}, {3, 3, 100, 45}}))
        << "the sheet's own picture stays, the new one joins its drawing";
}

// An empty picture name and the name of a missing file are treated alike: the call still succeeds
// and the marker goes, but no picture is added. Source and output are one path here, so the
// template has to be read before it is replaced.
TEST_F(FilterFilesTest, WithoutPictureNamesTheMeasurementMarkersAreClearedAndTheTemplateMayBeTheOutput)
{
    const std::filesystem::path source = MeasurementTemplate("self.xlsx");
    ASSERT_EQ(manager.CreateXlsFilterFile(&measurements.control, Wide(source).c_str(), Wide(source).c_str(), L"",
                                          Wide(books.Path("missing.png")), L""),
              1);
    const QJsonObject description = books.Describe(source);
    const QJsonObject results = KyTest::SheetOf(description, 0);
    ExpectNumber(results, "A1", Value(*circle, R::kDiameter));
    ExpectCleared(results, "B1");
    ExpectCleared(results, "B3");
    EXPECT_TRUE(Pictures(results).empty());
    // The picture at H2 belongs to the template and stays, although its sheet gets no new one.
    EXPECT_EQ(Pictures(KyTest::SheetOf(description, 1)).size(), 1u);
}

// XFD1048576 is the last cell an xlsx sheet can have, so the used range spans 16384 columns by
// 1048576 rows, over 17 billion cells. Walking through that range would not end in reasonable
// time; two stored cells take none.
TEST_F(FilterFilesTest, OnlyTheCellsASheetHoldsAreVisitedHoweverFarApartTheyLie)
{
    // The used range is the whole sheet; LibreOffice is not asked to read it.
    const std::filesystem::path source = MakeTemplate(
        books.Path("far.xlsx"),
        {{"sheets", QJsonArray{Sheet("Far", {{"A1", "{Circle1:Y}"}, {"XFD1048576", "{Circle1:X}"}})}}});
    const std::filesystem::path output = books.Path("far-filled.xlsx");
    ASSERT_EQ(manager.CreateXlsFilterFile(&measurements.control, Wide(source).c_str(), Wide(output).c_str(), L"",
                                          L"", L""),
              1);
    const QJsonObject sheet = KyTest::SheetOf(KyTest::DescribeXlsx(output), 0);
    ExpectNumber(sheet, "A1", 40.0);
    ExpectNumber(sheet, "XFD1048576", 40.0);
}

TEST_F(FilterFilesTest, TheHardnessFilterNamesColumnsExactlyAndKeepsItsPictureMarkers)
{
    CEngineHardnessResultData hv1;
    hv1.SetName(L"HV1");
    hv1.SetX(1.5);
    hv1.SetTestForce(1000);
    hv1.SetHardness(HARDNESS_HRC, 22.5);
    hv1.SetHardness(HARDNESS_HR15N, 70.25);
    // A second row with HRC 40: A1 must show 22.5, which proves the row was found by its name and
    // not by its place.
    CEngineHardnessResultData other;
    other.SetName(L"HV2");
    other.SetHardness(HARDNESS_HRC, 40);
    // Declared after the two readings, so it is destroyed before the data its rows were made from.
    HardnessControl hardness;
    // The number passed with a row is what the placeholder for the measuring order in A8 shows.
    hardness.Add(hv1, 1);
    hardness.Add(other, 2);
    const std::filesystem::path source = HardnessTemplate("hardness-template.xlsx");
    const std::filesystem::path output = books.Path("hardness-filled.xlsx");
    KyTest::WritePng(books.Path("graph.png"), 40, 50);
    ASSERT_EQ(manager.CreateXlsHardnessFilterFile(&hardness.control, Wide(source).c_str(), Wide(output).c_str(),
                                                  Wide(books.Path("image.png")), Wide(books.Path("graph.png"))),
              1);
    EXPECT_EQ(hv1.IsReportSended(), 0);
    const QJsonObject sheet = KyTest::SheetOf(books.Describe(output), 0);
    ExpectNumber(sheet, "A1", 22.5);   // column 17
    ExpectCleared(sheet, "A2");
    ExpectNumber(sheet, "A3", 0.05);   // the depth
    ExpectNumber(sheet, "A4", 1000);
    ExpectText(sheet, "A5", "OK");
    // No value is set for this item here, and the -1 standing in its column is written as an
    // ordinary number.
    ExpectNumber(sheet, "A6", -1);
    ExpectCleared(sheet, "A7");
    ExpectNumber(sheet, "A8", 1);
    ExpectNumber(sheet, "A9", 1.5);
    ExpectCleared(sheet, "A10");
    ExpectNumber(sheet, "A11", 70.25); // column 9 + 15
    ExpectCleared(sheet, "A12");
    // Unlike the measurement filter, this one leaves the marker text in its cell and puts the
    // picture on top of it, at C1 and C5.
    ExpectText(sheet, "C1", "{IMAGE}");
    ExpectText(sheet, "C5", "{그래프}");
    EXPECT_EQ(Pictures(sheet), (std::vector<PictureAt>{{0, 2, 100, 45}, {4, 2, 40, 50}}));

    // Without picture names the same template gives the same marker texts and no pictures, so the
    // markers do not depend on a picture being there.
    const std::filesystem::path bare = books.Path("hardness-bare.xlsx");
    ASSERT_EQ(manager.CreateXlsHardnessFilterFile(&hardness.control, Wide(source).c_str(), Wide(bare).c_str(), L"",
                                                  L""),
              1);
    const QJsonObject bareSheet = KyTest::SheetOf(books.Describe(bare), 0);
    ExpectText(bareSheet, "C1", "{IMAGE}");
    EXPECT_TRUE(Pictures(bareSheet).empty());
}

TEST_F(FilterFilesTest, AFailedTemplateOrSaveKeepsTheOlderOutput)
{
    const std::filesystem::path source = MeasurementTemplate("kept-template.xlsx");
    const std::filesystem::path output = books.Path("kept.xlsx");
    const std::string older = "the older output";
    const std::wstring message = kSaveFailed;
    // The box text expected from these calls: the message, a line break, and a second line of as
    // many spaces as the message has characters.
    const std::wstring spaced = message + L"\r\n" + std::wstring(message.size(), L' ');
    const std::string templateBytes = KyTest::ReadFile(source);
    KyTest::WriteFile(books.Path("binary.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "a workbook");
    KyTest::WriteFile(books.Path("truncated.xlsx"), templateBytes.substr(0, templateBytes.size() / 2));
    KyTest::WriteFile(books.Path("text.xlsx"), "{Circle1:DIAMETER}");
    const struct
    {
        const char* what;
        std::filesystem::path source;
        bool limited;
        // An empty text means that no box may appear. A template that is missing, cut short or
        // plain text fails silently, while a binary workbook and a failed save are reported.
        std::wstring box;
    } cases[] = {
        {"a missing template", books.Path("missing.xlsx"), false, L""},
        {"a binary workbook", books.Path("binary.xls"), false, spaced},
        {"a truncated package", books.Path("truncated.xlsx"), false, L""},
        {"a text file", books.Path("text.xlsx"), false, L""},
        {"a failed save", source, true, spaced},
    };
    for (const auto& c : cases) {
        // Written anew for each case, with the boxes emptied too, so that a result cannot come
        // from the case before.
        KyTest::WriteFile(output, older);
        KyTest::ClearMessageBoxes();
        // Both filters go through the same failures, and the box count below adds up their two
        // calls.
        for (const bool hardness : {false, true}) {
            // Left without rows, since these failures come from the files and not from the data.
            HardnessControl readings;
            // Declared outside the block, so that the size limit has ended before the outcome is
            // checked.
            int result = 0;
            {
                std::optional<KyTest::ScopedFileSizeLimit> limit;
                if (c.limited)
                    limit.emplace(1024);
                result = hardness ? manager.CreateXlsHardnessFilterFile(&readings.control, Wide(c.source).c_str(),
                                                                        Wide(output).c_str(), L"", L"")
                                  : manager.CreateXlsFilterFile(&measurements.control, Wide(c.source).c_str(),
                                                                Wide(output).c_str(), L"", L"", L"");
            }
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(KyTest::ReadFile(output), older) << c.what;
        }
        const auto boxes = KyTest::MessageBoxes();
        // Two boxes, one per filter, or none at all.
        ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 2u) << c.what;
        for (const auto& box : boxes)
            EXPECT_EQ(box.text, c.box) << c.what;
    }
    EXPECT_EQ(KyTest::ReadFile(source), templateBytes) << "the template is only read";

    // The older output is still in place, and the last check shows that a call with a null
    // control, template or output name does not touch it.
    const std::wstring out = Wide(output);
    EXPECT_EQ(manager.CreateXlsFilterFile(nullptr, Wide(source).c_str(), out.c_str(), L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsFilterFile(&measurements.control, nullptr, out.c_str(), L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsFilterFile(&measurements.control, Wide(source).c_str(), nullptr, L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsHardnessFilterFile(nullptr, Wide(source).c_str(), out.c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsHardnessFilterFile(&measurements.control, nullptr, out.c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsHardnessFilterFile(&measurements.control, Wide(source).c_str(), nullptr, L"", L""), 0);
    EXPECT_EQ(KyTest::ReadFile(output), older);
}

} // namespace
