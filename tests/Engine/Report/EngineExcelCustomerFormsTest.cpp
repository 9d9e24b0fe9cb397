// The customer forms: the MES edition's report (pictures at the top, texts,
// the statistics always) and the sheet appended to a customer's workbook,
// read back with openpyxl and LibreOffice; a workbook that cannot be read is
// left as it was.

// Before GoogleTest, whose TEST macro the manager has a member of that name.
#include "Engine/Report/EngineExcelManager.h"

#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Report/ReportFormTestSupport.h"

namespace {

using namespace ReportFormTest;
namespace R = EngineMeasureResult;

// Both customer reports are produced from one small fixture, a circle and a point in a results
// grid, and the saved workbooks are then checked as JSON descriptions. The PANDRMES call writes a
// workbook of two sheets; the OlmuthDrevak call appends a sheet to a workbook on disk, or starts
// one when no file is there. Success is a return of 1 and sets the report mark on the objects
// written; failure is 0, leaves the marks unset and keeps the bytes on disk. The marks live on the
// circle and point, so a test that makes several calls has to mind what an earlier one set.
constexpr uint32_t kRed = 0x0000FF;     // 0x00BBGGRR
constexpr uint32_t kDarkRed = 0x000080;

// A circle whose X cell shows 12.5 and is painted red, whose Y cell is dark
// red, and a point; a statistics control of two rows.
class CustomerFormsTest : public ::testing::Test
{
protected:
    // Cells are changed after Add, because the row exists from then on. The grid column is the
    // result number plus 1, as the grid begins with Show/Hide. X is overwritten with 12.5 although
    // the circle lies at 40, so a report showing 12.5 took the grid's text and did not measure
    // again.
    CustomerFormsTest() : books("customer")
    {
        circle->SetName(L"Circle1");
        point->SetName(L"Point1");
        GridRow* row = results.Add(*circle, circle.get());
        row->GetItem(R::kX + 1)->SetValue(std::wstring(L"12.5"));
        row->GetItem(R::kX + 1)->SetBackgroundColor(kRed);
        row->GetItem(R::kY + 1)->SetBackgroundColor(kDarkRed);
        results.Add(*point, point.get());
        FillStatistics(statistics, {L"Mean", L"Max"});
        // The sizes decide the layout the tests expect: 100 pixels reach into a second column, and
        // 45 and 90 pixels give the two pictures different last rows.
        KyTest::WritePng(books.Path("first.png"), 100, 45);
        KyTest::WritePng(books.Path("second.png"), 64, 90);
    }

    // Builds a path without looking for the file, so a test can name a picture that was never
    // written, such as missing.png.
    std::wstring Picture(const char* name) { return Wide(books.Path(name)); }

    // Declared first, since the constructor writes the pictures into its folder. The circle and
    // point come before the grid that is given their pointers, so they are destroyed after it.
    Workbooks books;
    std::unique_ptr<CEngineMeasureObjectCircle> circle = CombineTest::Circle(CombineTest::P(40, 40), 5);
    std::unique_ptr<CEngineMeasureObjectPoint> point = CombineTest::Point(1, 2);
    MeasurementControl results;
    CEngineReportCtrl statistics;
    CEngineExcelManager manager;
};

// Four picture combinations move the titles and pictures, while the contents below the titles stay
// the same and are checked at offsets from titleRow.
TEST_F(CustomerFormsTest, PandrmesPutsThePicturesFirstTheTitlesTwoRowsBelowAndEveryCellAsText)
{
    // The first picture covers rows 2 to 4 and columns 0 to 1; the second,
    // 90 pixels high, ends on row 6.
    const struct
    {
        const char* file;
        std::wstring first;
        std::wstring second;
        // Expected anchor cells as row and column from 0. A second picture stands in column 2
        // beside a first one, but in column 1 when the first is missing.
        std::vector<std::pair<int, int>> pictures;
        // Two below the last picture row: a picture ending on row 6 gives 8, one ending on row 4
        // gives 6. Without pictures the titles are on row 3.
        int titleRow;
    } cases[] = {
        {"both.xlsx", Picture("first.png"), Picture("second.png"), {{2, 0}, {2, 2}}, 8},
        {"second-only.xlsx", Picture("missing.png"), Picture("second.png"), {{2, 1}}, 8},
        {"first-only.xlsx", Picture("first.png"), L"", {{2, 0}}, 6},
        {"none.xlsx", L"", L"", {}, 3},
    };
    for (const auto& c : cases) {
        // An earlier case has already marked the circle. Without this reset the check for 1 below
        // would pass even if the call marked nothing.
        circle->SetReportSended(0);
        const std::filesystem::path file = books.Path(c.file);
        ASSERT_EQ(manager.CreateXlsReportSturvoPANDRMES(&results.control, &statistics, Wide(file).c_str(), c.first,
                                                        c.second),
                  1)
            << c.file;
        EXPECT_EQ(circle->IsReportSended(), 1);
        const QJsonObject description = books.Describe(file);
        ASSERT_EQ(description["sheets"].toArray().size(), 2) << c.file;
        const QJsonObject sheet = KyTest::SheetOf(description, 0);
        EXPECT_EQ(sheet["name"].toString(), "측정 결과");
        EXPECT_EQ(PictureCells(sheet), c.pictures) << c.file;
        EXPECT_EQ(TextAt(sheet, c.titleRow, 0), "Name") << c.file << ": Show/Hide is left out";
        EXPECT_TRUE(CellAt(sheet, c.titleRow - 1, 0).isEmpty()) << c.file;
        EXPECT_EQ(TextAt(sheet, c.titleRow + 1, 0), "Circle1") << c.file;
        // With Show/Hide left out, the sheet's columns equal the result numbers again, so the
        // grid's extra 1 is not added here.
        const QJsonObject x = CellAt(sheet, c.titleRow + 1, R::kX);
        EXPECT_EQ(x["type"].toString(), "s") << "a number is written as text";
        EXPECT_EQ(x["value"].toString(), "12.5");
        EXPECT_EQ(CellAt(sheet, c.titleRow + 2, R::kX)["value"].toString(), "1.000");
        const QJsonObject statisticsSheet = KyTest::SheetOf(description, 1);
        EXPECT_EQ(statisticsSheet["name"].toString(), "통계 결과");
        // The statistics sheet does keep Show/Hide, so the names Mean and Max stand in column 1
        // and the first value in column 2.
        EXPECT_EQ(TextAt(statisticsSheet, 0, 0), "Show/Hide");
        EXPECT_EQ(CellAt(statisticsSheet, 1, 2)["type"].toString(), "s");
        EXPECT_EQ(TextAt(statisticsSheet, 1, 2), "1.5");
    }
}

TEST_F(CustomerFormsTest, PandrmesWritesTheStatisticsUnderNewDataOnlyToo)
{
    // Marked as already reported, so the new-data-only setting must drop the point's row and keep
    // the circle's. The statistics are not filtered: Max is still found on row 2.
    point->SetReportSended(1);
    manager.GetProperties()->SetNewDataOnly(1);
    const std::filesystem::path file = books.Path("new-only.xlsx");
    ASSERT_EQ(manager.CreateXlsReportSturvoPANDRMES(&results.control, &statistics, Wide(file).c_str(), L"", L""), 1);
    const QJsonObject description = books.Describe(file);
    ASSERT_EQ(description["sheets"].toArray().size(), 2);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(TextAt(sheet, 4, 0), "Circle1");
    EXPECT_TRUE(CellAt(sheet, 5, 0).isEmpty()) << "the point was reported before";
    EXPECT_EQ(TextAt(KyTest::SheetOf(description, 1), 2, 1), "Max");
}

// The description of a sheet as the patcher must leave it (its selection
// aside, which moves to the new sheet).
QJsonObject Unselected(QJsonObject sheet)
{
    // The argument is a copy, so the caller's description keeps its selection and can still be
    // checked for it.
    sheet.remove("selected");
    return sheet;
}

TEST_F(CustomerFormsTest, OlmuthDrevakAppendsAnActiveSheetAndLeavesTheOthersAsTheyWere)
{
    // An OOXML workbook, whatever its name says.
    const std::filesystem::path fixture = KyTest::MakeFixture(books.Folder(), "three");
    const std::filesystem::path file = books.Path("customer.xls");
    // The call changes this copy; the fixture itself stays as the state to compare with.
    std::filesystem::copy_file(fixture, file);
    const QJsonObject before = KyTest::DescribeXlsx(fixture);
    ASSERT_EQ(before["sheets"].toArray().size(), 3);
    // An empty control gives no statistics sheet, so three sheets become four. It still has to be
    // passed, as a null one is refused.
    CEngineReportCtrl unused;
    ASSERT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(&results.control, &unused, Wide(file).c_str(), L"Olmuth 1",
                                                        Picture("first.png"), Picture("second.png"), L"unused"),
              1);
    EXPECT_EQ(circle->IsReportSended(), 1);
    EXPECT_EQ(point->IsReportSended(), 1);

    const QJsonObject after = books.Describe(file);
    ASSERT_EQ(after["sheets"].toArray().size(), 4);
    EXPECT_EQ(after["active"].toInt(), 3);
    for (int sheet = 0; sheet < 3; ++sheet) {
        EXPECT_EQ(Unselected(KyTest::SheetOf(after, sheet)), Unselected(KyTest::SheetOf(before, sheet))) << sheet;
        // The old selection must be taken away as well: two selected sheets open as a group in
        // Excel, where an edit goes into both.
        EXPECT_FALSE(KyTest::SheetOf(after, sheet)["selected"].toBool()) << sheet;
    }
    const QJsonObject added = KyTest::SheetOf(after, 3);
    EXPECT_EQ(added["name"].toString(), "Olmuth 1");
    EXPECT_TRUE(added["selected"].toBool());
    EXPECT_EQ(TextAt(added, 0, 0), "Name");
    EXPECT_EQ(TextAt(added, 0, R::kX), Q(ResultTitle(R::kX)));
    EXPECT_EQ(TextAt(added, 1, 0), "Circle1");
    const QJsonObject red = CellAt(added, 1, R::kX);
    EXPECT_EQ(red["value"].toString(), "12.5");
    EXPECT_EQ(red["type"].toString(), "s");
    EXPECT_EQ(red["fill"].toObject()["pattern"].toString(), "solid");
    // The grid colour has red in its low byte and the file has ARGB, so 0x0000FF becomes FF
    // FF0000: opaque, then full red.
    EXPECT_EQ(red["fill"].toObject()["fg"].toString(), "FFFF0000");
    EXPECT_TRUE(CellAt(added, 1, R::kY)["fill"].toObject()["pattern"].isNull()) << "dark red is not red";
    EXPECT_EQ(CellAt(added, 1, R::kY)["value"].toString(), "40.000");
    EXPECT_EQ(TextAt(added, 2, R::kX), "1.000");
    // Rows 0 to 2 written, one empty row: the pictures side by side on row 4.
    EXPECT_EQ(PictureCells(added), (std::vector<std::pair<int, int>>{{4, 0}, {4, 2}}));
}

// With no file at that path the same call creates the workbook, in OOXML form although the name
// ends in .xls. Rows, fills and the picture row match those of an appended sheet.
TEST_F(CustomerFormsTest, OlmuthDrevakStartsANewWorkbookOnlyWhenThereIsNoFile)
{
    const std::filesystem::path file = books.Path("new.xls");
    CEngineReportCtrl unused;
    ASSERT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(&results.control, &unused, Wide(file).c_str(), L"Results",
                                                        L"", Picture("second.png"), L""),
              1);
    EXPECT_EQ(KyExcel::DetectFileKind(file), KyExcel::FileKind::Ooxml);
    const QJsonObject description = books.Describe(file);
    ASSERT_EQ(description["sheets"].toArray().size(), 1);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), "Results");
    EXPECT_TRUE(sheet["selected"].toBool());
    EXPECT_EQ(CellAt(sheet, 1, R::kX)["fill"].toObject()["fg"].toString(), "FFFF0000");
    EXPECT_TRUE(CellAt(sheet, 1, R::kY)["fill"].toObject()["pattern"].isNull());
    EXPECT_EQ(CellAt(sheet, 1, R::kX)["type"].toString(), "s");
    EXPECT_EQ(PictureCells(sheet), (std::vector<std::pair<int, int>>{{4, 1}})) << "no first picture: column 1";
}

TEST_F(CustomerFormsTest, OlmuthDrevakLeavesAWorkbookItCannotReadOrSaveAsItWas)
{
    const std::filesystem::path fixture = KyTest::MakeFixture(books.Folder(), "source");
    // Kept in memory to build the damaged variants from: half of it is the truncated package, and
    // the whole of it serves the cases where the name or the save fails.
    const std::string workbook = KyTest::ReadFile(fixture);
    const struct
    {
        // Four cases have contents that are no readable workbook, two have a sheet name that is
        // taken or holds a slash, and the last one fails while saving.
        const char* what;
        std::string bytes;
        const wchar_t* sheet;
        bool limited;
    } cases[] = {
        {"a binary workbook", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), L"New",
         false},
        {"a truncated package", workbook.substr(0, workbook.size() / 2), L"New", false},
        {"a text file", "Circle1,12.5\n", L"New", false},
        {"an empty file", "", L"New", false},
        {"a sheet name the workbook has", workbook, L"data", false},
        {"a sheet name no workbook takes", workbook, L"a/b", false},
        {"a failed save", workbook, L"New", true},
    };
    CEngineReportCtrl unused;
    const std::filesystem::path file = books.Path("damaged.xls");
    for (const auto& c : cases) {
        KyTest::WriteFile(file, c.bytes);
        KyTest::ClearMessageBoxes();
        {
            // An optional, so that one case alone runs under the 1024 byte limit. It ends with the
            // block, and the checks below run without it.
            std::optional<KyTest::ScopedFileSizeLimit> limit;
            if (c.limited)
                limit.emplace(1024);
            EXPECT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(&results.control, &unused, Wide(file).c_str(),
                                                                c.sheet, Picture("first.png"), L"", L""),
                      0)
                << c.what;
        }
        EXPECT_EQ(KyTest::ReadFile(file), c.bytes) << c.what;
        EXPECT_EQ(circle->IsReportSended() + point->IsReportSended(), 0) << c.what;
        const auto boxes = KyTest::MessageBoxes();
        // An assertion that stops the test, because the next line reads the first box.
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, kSaveFailed) << c.what;
    }
    // Removed so that the last check means something: none of the calls with a null argument may
    // create the file. Control, statistics and file name are null in turn.
    std::filesystem::remove(file);
    const std::wstring name = Wide(file);
    EXPECT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(nullptr, &unused, name.c_str(), L"S", L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(&results.control, nullptr, name.c_str(), L"S", L"", L"", L""),
              0);
    EXPECT_EQ(manager.CreateXlsReportSturvoOlmuthDrevak(&results.control, &unused, nullptr, L"S", L"", L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportSturvoPANDRMES(nullptr, &statistics, name.c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportSturvoPANDRMES(&results.control, nullptr, name.c_str(), L"", L""), 0);
    EXPECT_EQ(manager.CreateXlsReportSturvoPANDRMES(&results.control, &statistics, nullptr, L"", L""), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// There is no older file here, so a failed save must leave nothing at the path, not even a partial
// workbook.
TEST_F(CustomerFormsTest, PandrmesMarksNothingWhenItsSaveFails)
{
    const std::filesystem::path file = books.Path("failed.xlsx");
    KyTest::ClearMessageBoxes();
    {
        const KyTest::ScopedFileSizeLimit limit(1024);
        EXPECT_EQ(manager.CreateXlsReportSturvoPANDRMES(&results.control, &statistics, Wide(file).c_str(), L"", L""),
                  0);
    }
    EXPECT_EQ(circle->IsReportSended() + point->IsReportSended(), 0);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
