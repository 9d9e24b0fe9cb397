// The manual count's workbook, read back with openpyxl: the two tables and
// the summary cell by cell, their formats, where the pictures go, the names a
// folder gives, and a failed save.

#include "Engine/Program/EngineProgramManualCount.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/EngineSettingsTestSupport.h"
#include "tests/Engine/Program/UrlReceiver.h"
#include "tests/Platform/Excel/ExcelOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One grid cell as the tests spell it: a value and a text colour. It is an aggregate, so
// `{GridValue(12.5)}` leaves the colour at the grid's default.
struct Cell
{
    GridValue value;
    uint32_t textColor = GridItem::kDefaultColor;
};

// Builds a grid whose column ids are the positions in titles, which is how the tests address
// columns later, whatever their display order. The result of GetItem is used unchecked, so a row
// should bring no more cells than there are titles.
std::unique_ptr<CEngineReportCtrl> Control(const std::vector<std::wstring>& titles,
                                           const std::vector<std::vector<Cell>>& rows)
{
    auto control = std::make_unique<CEngineReportCtrl>();
    for (std::size_t i = 0; i < titles.size(); ++i)
        control->InsertColumn(static_cast<int>(i), titles[i], 80);
    for (const auto& cells : rows) {
        auto row = control->CreateRow();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            row->GetItem(static_cast<int>(i))->SetValue(cells[i].value);
            row->GetItem(static_cast<int>(i))->SetTextColor(cells[i].textColor);
        }
        // The row is filled before it is handed over, because the move leaves the local pointer
        // empty.
        control->AddRow(std::move(row));
    }
    return control;
}

Cell Text(const std::wstring& text, uint32_t colour = GridItem::kDefaultColor)
{
    return {GridValue(text), colour};
}

// A COLORREF keeps red in its lowest byte, while the workbook gives alpha, red, green, blue. So
// 0x000000FF is expected back as FFFF0000, and 0x00808000 as FF008080.
constexpr uint32_t kRed = 0x000000FF;   // COLORREF of RGB(255, 0, 0)
constexpr uint32_t kTeal = 0x00808000;  // RGB(0, 128, 128)

// Table A: the number column (id 0), the group (id 1), X and a count.
std::unique_ptr<CEngineReportCtrl> Entries()
{
    // The values mix real numbers (12.5 and 7), signed and fractional texts and a plain letter, so
    // that the report's treatment of each can be compared. The number column is left empty, since
    // the report does the numbering itself.
    return Control({L"번호", L"그룹", L"X", L"Count"},
                   {{Text(L""), Text(L"Ferrite", kRed), {GridValue(12.5)}, {GridValue(7LL)}},
                    {Text(L""), Text(L"Pearlite", kTeal), Text(L"-3"), Text(L"+4")},
                    {Text(L""), Text(L"Ferrite", kRed), Text(L"0.25"), Text(L"x")}});
}

// The summary rows: a title, then the values under the entries' columns 2 and 3.
std::unique_ptr<CEngineReportCtrl> Summaries()
{
    // Summary column k belongs under the entries' column id k + 1, because the summaries have a
    // title where the entries have a number and a group. So 9.75 in column 1 goes under X, id 2.
    return Control({L"Title", L"X", L"Count"},
                   {{Text(L"Total"), Text(L"9.75"), Text(L"11")}, {Text(L"Mean"), Text(L"3.25"), Text(L"3.67")}});
}

// Table C: the group (id 0, coloured), its count and share.
std::unique_ptr<CEngineReportCtrl> Groups()
{
    // Uses the same two colours as the entries, so both tables can be checked for carrying the
    // group's colour.
    return Control({L"그룹", L"개수", L"%"},
                   {{Text(L"Ferrite", kRed), Text(L"2"), Text(L"66.7")},
                    {Text(L"Pearlite", kTeal), Text(L"1"), Text(L"33.3")}});
}

// Gives each test a temporary folder, an empty record of message boxes and a receiver for the
// files the report opens. Tests that look at the sheet call Report, which saves, reads back and
// returns the sheet as JSON for the helpers below. The others call SendExcel themselves.
class ManualCountReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KyTest::UseTemporaryAppData();
        folder = KyTest::MakeTemporaryFolder("manual-count");
        // The failure test expects exactly one box, so boxes recorded by an earlier test must be
        // gone.
        KyTest::ClearMessageBoxes();
    }

    std::wstring Wide(const fs::path& path) const { return KyFolders::FromPath(path); }

    std::wstring Picture(const std::string& name, int width, int height) const
    {
        KyTest::WritePng(folder / name, width, height);
        return Wide(folder / name);
    }

    // Writes the report into report.xlsx and describes its one sheet.
    QJsonObject Report(CEngineReportCtrl* one, CEngineReportCtrl* two, CEngineReportCtrl* three,
                       const std::wstring& p1 = L"", const std::wstring& p2 = L"", const std::wstring& p3 = L"")
    {
        const fs::path file = folder / "report.xlsx";
        // A test may call Report several times under the one file name. Without the removal, the
        // existence check below could be met by the previous workbook. Removing a file that is not
        // there is no error.
        fs::remove(file);
        CEngineProgramManualCount program;
        // The controls go in as entries, groups, summaries, although the sheet puts the summaries
        // straight below the entries. The three pictures follow in the order p1, p2, p3, which is
        // not their order on the sheet either.
        program.SendExcel(one, two, three, Wide(file).c_str(), p1.c_str(), p2.c_str(), p3.c_str());
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(fs::exists(file));
        const QJsonObject description = KyTest::DescribeXlsx(file);
        EXPECT_EQ(description["sheets"].toArray().size(), 1);
        return KyTest::SheetOf(description, 0);
    }

    UrlReceiver receiver;
    fs::path folder;
};

// toString() gives an empty string for null and for anything that is not a string. Tests that mean
// "no value" therefore ask isNull() on the cell.
QString ValueOf(const QJsonObject& sheet, const char* reference)
{
    return KyTest::CellOf(sheet, reference)["value"].toString();
}

QString TypeOf(const QJsonObject& sheet, const char* reference)
{
    return KyTest::CellOf(sheet, reference)["type"].toString();
}

// Gives the colour only for a solid fill. An empty result means that the cell has no such fill, or
// that there is no such cell.
QString FillOf(const QJsonObject& sheet, const char* reference)
{
    const QJsonObject fill = KyTest::CellOf(sheet, reference)["fill"].toObject();
    return fill["pattern"].toString() == "solid" ? fill["fg"].toString() : QString();
}

QString FontColourOf(const QJsonObject& sheet, const char* reference)
{
    return KyTest::CellOf(sheet, reference)["font"].toObject()["color"].toString();
}

// Anchor rows count from 0 while cell references count from 1: a picture in row 8 starts beside
// cell A9. The order is that of the sheet's image list.
std::vector<int> PictureRows(const QJsonObject& sheet)
{
    std::vector<int> rows;
    for (const QJsonValue image : sheet["images"].toArray())
        rows.push_back(image.toObject()["from"].toObject()["row"].toInt());
    return rows;
}

// Goes through the images in the same order as PictureRows, so the two lists can be read side by
// side. The tests give each picture its own width to tell which one stands where.
std::vector<int> PictureWidths(const QJsonObject& sheet)
{
    std::vector<int> widths;
    for (const QJsonValue image : sheet["images"].toArray())
        widths.push_back(image.toObject()["width"].toInt());
    return widths;
}

} // namespace

TEST_F(ManualCountReportTest, TablesSummaryAndPicturesFollowOneAnotherDownTheSheet)
{
    const auto entries = Entries();
    const auto summaries = Summaries();
    const auto groups = Groups();
    // 45 pixels cover three rows of 20.
    const QJsonObject sheet = Report(entries.get(), groups.get(), summaries.get(), Picture("p1.png", 30, 45),
                                     Picture("p2.png", 20, 45), Picture("p3.png", 10, 45));
    EXPECT_EQ(sheet["name"].toString(), "ManualCount");

    // Table A: the header, the entries numbered 1 to 3, the summaries in rows 4 and 5 (from 0).
    const char* header[] = {"A1", "B1", "C1", "D1"};
    const QString titles[] = {"번호", "그룹", "X", "Count"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ValueOf(sheet, header[i]), titles[i]) << header[i];
        // The two tables have different header fills, FFD5EAFF here and FFD5FFEA for table C, so
        // the fill also shows which table a header belongs to.
        EXPECT_EQ(FillOf(sheet, header[i]), "FFD5EAFF") << header[i];
        EXPECT_EQ(KyTest::CellOf(sheet, header[i])["border"].toObject()["bottom"].toObject()["style"].toString(),
                  "medium");
    }
    const struct
    {
        const char* reference;
        const char* text;
    } cells[] = {
        {"A2", "1"},     {"B2", "Ferrite"}, {"C2", "12.5"},  {"D2", "7"},    {"A3", "2"},     {"B3", "Pearlite"},
        {"C3", "-3"},    {"D3", "+4"},      {"A4", "3"},     {"C4", "0.25"}, {"D4", "x"},     {"A5", "Total"},
        {"C5", "9.75"},  {"D5", "11"},      {"A6", "Mean"},  {"C6", "3.25"}, {"D6", "3.67"},
    };
    for (const auto& cell : cells) {
        EXPECT_EQ(ValueOf(sheet, cell.reference), cell.text) << cell.reference;
        // openpyxl reports "s" for a string cell and "n" for a number. Even 12.5 and 7, which were
        // numbers in the grid, have to arrive as text.
        EXPECT_EQ(TypeOf(sheet, cell.reference), "s") << cell.reference << " is text, numbers too";
    }
    EXPECT_EQ(FontColourOf(sheet, "B2"), "FFFF0000");
    EXPECT_EQ(FontColourOf(sheet, "B3"), "FF008080");
    EXPECT_EQ(FillOf(sheet, "C2"), QString());
    // B5 and B6 are in the list although they hold no value: the summary band runs across the
    // whole width of the table.
    for (const char* summary : {"A5", "B5", "C5", "D5", "A6", "B6", "C6", "D6"})
        EXPECT_EQ(FillOf(sheet, summary), "FFF5F5F5") << summary;
    EXPECT_TRUE(KyTest::CellOf(sheet, "B5")["value"].isNull()) << "no summary under the group column";
    // Columns 0 to 4 (one more than the entries show) of 18 characters, 131
    // pixels, also after table C's columns 0 to 3.
    const QJsonObject columns = sheet["columns"].toObject()["A"].toObject();
    // 18 characters of 7 pixels plus 5 pixels of padding make 131. The file stores the width in
    // characters, about 18.71, so it is turned back into pixels and rounded.
    EXPECT_EQ(std::lround(columns["width"].toDouble() * 7), 131);
    EXPECT_EQ(columns["min"].toInt(), 1);
    EXPECT_EQ(columns["max"].toInt(), 5);

    // P2 from row 8 (rows 8 to 10), table C from row 11, P3 after its two rows
    // and the gap (row 15, to 17), then P1 (row 18).
    EXPECT_EQ(PictureRows(sheet), (std::vector<int>{8, 15, 18}));
    // Read with the rows above, this puts P2 (20 wide) at row 8, P3 (10) at row 15 and P1 (30) at
    // row 18.
    EXPECT_EQ(PictureWidths(sheet), (std::vector<int>{20, 10, 30}));
    const char* headerC[] = {"A12", "B12", "C12"};
    const QString titlesC[] = {"그룹", "개수", "%"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ValueOf(sheet, headerC[i]), titlesC[i]) << headerC[i];
        EXPECT_EQ(FillOf(sheet, headerC[i]), "FFD5FFEA") << headerC[i];
    }
    EXPECT_EQ(ValueOf(sheet, "A13"), "Ferrite");
    EXPECT_EQ(FontColourOf(sheet, "A13"), "FFFF0000");
    EXPECT_EQ(FontColourOf(sheet, "A14"), "FF008080");
    EXPECT_EQ(ValueOf(sheet, "C14"), "33.3");
    EXPECT_EQ(TypeOf(sheet, "C14"), "s");
    EXPECT_EQ(KyTest::CellOf(sheet, "C14")["border"].toObject()["left"].toObject()["style"].toString(), "thin");

    // The saved workbook is opened once. The ASSERT protects the index on the next line.
    ASSERT_EQ(receiver.opened.size(), 1);
    EXPECT_EQ(receiver.opened[0], QUrl::fromLocalFile(QString::fromStdString((folder / "report.xlsx").string())));
}

TEST_F(ManualCountReportTest, TheEntriesFollowTheirControlsDisplayOrder)
{
    const auto entries = Entries();
    // Count before X, the group last; the number column's place does not matter.
    const int order[] = {3, 2, 0, 1};
    // The array gives the column id for each position: Count, X, number, group. The report still
    // puts the number first and takes the others in this order.
    ASSERT_TRUE(entries->SetColumnOrderArray(4, order));
    // The summary control lacks the cell under Count.
    const auto summaries = Control({L"Title", L"X"}, {{Text(L"Total"), Text(L"9.75")}});
    const QJsonObject sheet = Report(entries.get(), nullptr, summaries.get());
    const char* header[] = {"A1", "B1", "C1", "D1"};
    const QString titles[] = {"번호", "Count", "X", "그룹"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ValueOf(sheet, header[i]), titles[i]) << header[i];
    // The 7 was set in column id 3 and now stands in B, so the values move together with their
    // titles.
    EXPECT_EQ(ValueOf(sheet, "B2"), "7");
    EXPECT_EQ(ValueOf(sheet, "D2"), "Ferrite");
    EXPECT_EQ(FontColourOf(sheet, "D2"), "FFFF0000");
    // The colour belongs to the group column, id 1, and not to sheet column B, where the group
    // stood in the default order.
    EXPECT_NE(FontColourOf(sheet, "B2"), "FFFF0000");
    // X is now in C and its summary value went with it. Count, id 3, would need summary column 2,
    // which this control lacks, so B5 is empty but still filled.
    EXPECT_EQ(ValueOf(sheet, "C5"), "9.75");
    EXPECT_TRUE(KyTest::CellOf(sheet, "B5")["value"].isNull());
    EXPECT_EQ(FillOf(sheet, "B5"), "FFF5F5F5");

    // A hidden column is left out.
    entries->SetColumnVisible(2, false);
    const QJsonObject hidden = Report(entries.get(), nullptr, summaries.get());
    // With X hidden the sheet holds number, Count and group. The group moves up from D to C, and
    // D1 has no cell at all.
    EXPECT_EQ(ValueOf(hidden, "C1"), "그룹");
    EXPECT_TRUE(KyTest::CellOf(hidden, "D1").isEmpty());
}

// Entries without a summary control are not written, even though they have rows. Whatever comes
// next then starts at the top of the sheet, with no gap in place of table A.
TEST_F(ManualCountReportTest, WithoutItsSummaryTableAIsLeftOut)
{
    const auto entries = Entries();
    const auto groups = Groups();
    const QJsonObject sheet = Report(entries.get(), groups.get(), nullptr);
    EXPECT_EQ(ValueOf(sheet, "A1"), "그룹");
    EXPECT_EQ(FillOf(sheet, "A1"), "FFD5FFEA");
    EXPECT_EQ(ValueOf(sheet, "A3"), "Pearlite");

    const QJsonObject below = Report(entries.get(), groups.get(), nullptr, L"", Picture("p2.png", 20, 45));
    // The picture takes rows 0 to 2 (45 pixels at 20 a row), so table C's header is in row 3, cell
    // A4.
    EXPECT_EQ(PictureRows(below), (std::vector<int>{0}));
    EXPECT_EQ(ValueOf(below, "A4"), "그룹");

    // Nothing at all still gives a workbook with the empty sheet.
    const QJsonObject empty = Report(nullptr, nullptr, nullptr, L"", L"", L"");
    EXPECT_TRUE(empty["cells"].toObject().isEmpty());
    EXPECT_TRUE(empty["images"].toArray().isEmpty());
}

TEST_F(ManualCountReportTest, AColourOfManyCellsIsOneFormat)
{
    // Three colours spread over 3000 rows: a format made per cell would show up as thousands in
    // the count below.
    std::vector<std::vector<Cell>> rows;
    const uint32_t colours[] = {kRed, kTeal, 0x00FF0000};
    for (int i = 0; i < 3000; ++i)
        rows.push_back({Text(L""), Text(L"G" + std::to_wstring(i % 3), colours[i % 3]), Text(std::to_wstring(i))});
    const auto entries = Control({L"No", L"Group", L"Value"}, rows);
    const auto summaries = Control({L"Title"}, {{Text(L"Total")}});
    const auto groups = Control({L"Group", L"Count"}, {{Text(L"G0", kRed), Text(L"1000")}});
    const fs::path file = folder / "many.xlsx";
    CEngineProgramManualCount program;
    // The picture paths are null here and empty strings elsewhere. Both mean no picture.
    program.SendExcel(entries.get(), groups.get(), summaries.get(), Wide(file).c_str(), nullptr, nullptr, nullptr);

    // Header A, header C, data, summary, and one per colour (red twice: both tables).
    QProcess python;
    // Counts the cell formats in the workbook's own style table, because the cells read back
    // through openpyxl do not show how many formats they share.
    python.start("/usr/bin/python3",
                 {"-c", "import re, sys, zipfile\n"
                        "styles = zipfile.ZipFile(sys.argv[1]).read('xl/styles.xml').decode()\n"
                        "print(re.search(r'<cellXfs count=\"(\\d+)\"', styles).group(1))\n",
                  QString::fromStdString(file.string())},
                 QIODevice::ReadOnly);
    ASSERT_TRUE(python.waitForFinished(60000));
    const int formats = python.readAllStandardOutput().trimmed().toInt();
    // Two headers, data, summary and three colours make 7. Red kept separately for each table
    // makes 8, and a default format 9. A failed script prints nothing, which toInt() turns into 0,
    // and this lower bound catches it.
    EXPECT_GE(formats, 7);
    EXPECT_LE(formats, 9) << "the default formats, then one per kind of cell";

    const QJsonObject sheet = KyTest::SheetOf(KyTest::DescribeXlsx(file), 0);
    // Entry i stands in sheet row i + 2. Row 3001 is i = 2999, where 2999 % 3 = 2 gives blue, and
    // row 3000 is i = 2998, remainder 1, teal.
    EXPECT_EQ(ValueOf(sheet, "A3001"), "3000");
    EXPECT_EQ(FontColourOf(sheet, "B3001"), "FF0000FF");
    EXPECT_EQ(FontColourOf(sheet, "B3000"), "FF008080");
}

// Given a folder, the report makes up the file name itself and overwrites nothing: three saves on
// one day leave three files.
TEST_F(ManualCountReportTest, AFolderGetsTheDatedNameThenTheFirstFreeNumber)
{
    const auto groups = Groups();
    CEngineProgramManualCount program;
    for (int i = 0; i < 3; ++i)
        program.SendExcel(nullptr, groups.get(), nullptr, Wide(folder).c_str(), L"", L"", L"");
    const std::time_t now = std::time(nullptr);
    // The date in the name is the local one, not UTC, so the expected name is built from local
    // time too.
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof(date), "%Y%m%d", &local);
    const std::string base = std::string("ManualCount_") + date;
    for (const std::string& name : {base + ".xlsx", base + "(1).xlsx", base + "(2).xlsx"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    ASSERT_EQ(receiver.opened.size(), 3);
    EXPECT_TRUE(receiver.opened[1].toLocalFile().endsWith(QString::fromStdString(base + "(1).xlsx")));

    // A name ending in .XLS is a file, written as a workbook of the newer kind.
    program.SendExcel(nullptr, groups.get(), nullptr, Wide(folder / "old.XLS").c_str(), L"", L"", L"");
    // openpyxl goes by the name: it reads a copy.
    fs::copy_file(folder / "old.XLS", folder / "old-copy.xlsx");
    // A readable sheet from the copy shows that the content is in the xlsx format despite the old
    // ending. The capitals show that the ending is recognised in either case.
    EXPECT_EQ(ValueOf(KyTest::SheetOf(KyTest::DescribeXlsx(folder / "old-copy.xlsx"), 0), "A1"), "그룹");
}

// The folder "missing" is never created, so the workbook cannot be written there. The user gets
// one message, and no file is opened.
TEST_F(ManualCountReportTest, AFailedSaveShowsTheMessageAndOpensNothing)
{
    const auto groups = Groups();
    CEngineProgramManualCount program;
    program.SendExcel(nullptr, groups.get(), nullptr, Wide(folder / "missing" / "report.xlsx").c_str(), L"", L"",
                      L"");
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"엑셀 파일을 생성할 수 없습니다.");
    EXPECT_TRUE(receiver.opened.isEmpty());

    // No name, no report.
    KyTest::ClearMessageBoxes();
    program.SendExcel(nullptr, groups.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    program.SendExcel(nullptr, groups.get(), nullptr, L"", nullptr, nullptr, nullptr);
    // A null or empty name ends the call silently, unlike a failed save. The boxes were cleared
    // first because the one from above would still be recorded.
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_TRUE(receiver.opened.isEmpty());
}
