// The cast-iron and grain-size reports read back with openpyxl: the tables
// one below the other with their headers, numbers and texts, column widths,
// the pictures side by side under them, the sheet names, the workbook format
// and the opening of a saved report.

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Program/EngineProgramCastiron.h"
#include "Engine/Program/EngineProgramGrainsize.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/Program/UrlReceiver.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Small in-memory tables and generated PNG files are exported through SendExcel, and the saved
// workbook is read back as JSON to check cells, column widths and picture anchors. Table builds
// the controls, Particles and Summary fill them with fixed values, and the row numbers expected in
// the tests follow from their row counts. The Expect helpers check the stored type of a cell as
// well as its value. A UrlReceiver is created before each export, so that it is in place to record
// the file opened after saving.
std::unique_ptr<CEngineReportCtrl> Table(const std::vector<std::wstring>& titles,
                                         const std::vector<std::vector<GridValue>>& rows)
{
    auto table = std::make_unique<CEngineReportCtrl>();
    for (std::size_t i = 0; i < titles.size(); ++i)
        table->InsertColumn(static_cast<int>(i), titles[i], 80);
    for (const auto& cells : rows) {
        auto row = table->CreateRow();
        for (std::size_t i = 0; i < cells.size(); ++i)
            row->GetItem(static_cast<int>(i))->SetValue(cells[i]);
        table->AddRow(std::move(row));
    }
    return table;
}

// Five particles in columns No, Area, Class, Size and a hidden Note, shown
// in the order Class, No, Size, Area.
std::unique_ptr<CEngineReportCtrl> Particles()
{
    // The texts probe which strings become numbers in the sheet: "-3", "+4", ".5", "007" and "8"
    // do, while "1e5", "1-2 mm" and "12 mm" stay text. The empty text and the empty GridValue
    // stand for cells without content.
    auto table = Table({L"No", L"Area", L"Class", L"Size", L"Note"},
                       {{1LL, 12.5, L"\u2164", L"1-2 mm", L"a"},
                        {2LL, L"-3", L"\u2165", L"+4", L"b"},
                        {3LL, L"", L"Nodular", L".5", L"c"},
                        {4LL, 1e5, L"12 mm", L"1e5", L"d"},
                        {5LL, L"007", L"8", GridValue{}, L"e"}});
    // Column indexes in display order: sheet column A shows index 2 (Class) and D shows index 1
    // (Area), so the Area text "-3" of the second particle lands in D3. Index 4 (Note) is not
    // listed and stays hidden.
    const int order[] = {2, 0, 3, 1};
    EXPECT_TRUE(table->SetColumnOrderArray(4, order));
    return table;
}

// Three rows plus the header take four sheet rows; the picture rows expected below depend on that.
std::unique_ptr<CEngineReportCtrl> Summary()
{
    return Table({L"Item", L"Value"}, {{L"Nodularity", 82.25}, {L"Count", 40LL}, {L"Standard", L"KS D 4302"}});
}

// Callers pass c_str() of the returned temporary straight to SendExcel. It stays valid until the
// end of that call expression, but must not be stored.
std::wstring Wide(const std::filesystem::path& path)
{
    return KyFolders::FromPath(path);
}

// The tests read an empty object as a cell that is not in the sheet.
QJsonObject Cell(const QJsonObject& sheet, const std::string& reference)
{
    return KyTest::CellOf(sheet, reference.c_str());
}

// Checking the type keeps a number from passing as its own text.
void ExpectText(const QJsonObject& sheet, const std::string& reference, const QString& text)
{
    const QJsonObject cell = Cell(sheet, reference);
    EXPECT_EQ(cell["type"].toString(), "s") << reference;
    EXPECT_EQ(cell["value"].toString(), text) << reference;
}

void ExpectNumber(const QJsonObject& sheet, const std::string& reference, double number)
{
    const QJsonObject cell = Cell(sheet, reference);
    EXPECT_EQ(cell["type"].toString(), "n") << reference;
    EXPECT_EQ(cell["value"].toDouble(), number) << reference;
}

// Uses the first letter only, as a zero-based index: "C" gives 2. Columns beyond Z cannot be asked
// for.
long ColumnPixels(const QJsonObject& sheet, const char* column)
{
    return KyTest::ColumnPixels(sheet, column[0] - 'A');
}

// The cell holding the top left corner of a picture, with row and column counted from zero: row 13
// is row 14 in cell references. The width is in pixels.
struct ImageAt
{
    int row;
    int column;
    int width;
};

// Also expects zero offsets, so each picture must start exactly at the corner of its cell.
std::vector<ImageAt> Images(const QJsonObject& sheet)
{
    std::vector<ImageAt> images;
    for (const QJsonValue value : sheet["images"].toArray()) {
        const QJsonObject from = value.toObject()["from"].toObject();
        EXPECT_EQ(from["colOff"].toInt(), 0);
        EXPECT_EQ(from["rowOff"].toInt(), 0);
        images.push_back({from["row"].toInt(), from["col"].toInt(), value.toObject()["width"].toInt()});
    }
    return images;
}

} // namespace

TEST(EngineProgramTablesReportTest, BothTablesAndBothPicturesOnTheCastironSheet)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("castiron-report");
    KyTest::WritePng(folder / "image.png", 100, 45);
    KyTest::WritePng(folder / "graph.png", 64, 20);
    // The name has Korean letters and a space, so both the saving and the opened URL must carry
    // them unchanged.
    const std::filesystem::path file = folder / "주철 보고서.xlsx";
    auto particles = Particles();
    auto summary = Summary();
    UrlReceiver desktop;
    CEngineProgramCastiron program;
    program.SendExcel(particles.get(), summary.get(), Wide(file).c_str(), Wide(folder / "image.png").c_str(),
                      Wide(folder / "graph.png").c_str());
    // Stops the test here if nothing was opened, before the first element is read.
    ASSERT_EQ(desktop.opened.size(), 1) << "opened once saved";
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));

    const QJsonObject book = KyTest::DescribeXlsx(file);
    ASSERT_EQ(book["sheets"].toArray().size(), 1);
    const QJsonObject sheet = KyTest::SheetOf(book, 0);
    EXPECT_EQ(sheet["name"].toString(), "Castiron");

    // The first table in display order, the hidden column left out.
    ExpectText(sheet, "A1", "Class");
    ExpectText(sheet, "B1", "No");
    ExpectText(sheet, "C1", "Size");
    ExpectText(sheet, "D1", "Area");
    EXPECT_TRUE(Cell(sheet, "E1").isEmpty());
    EXPECT_EQ(Cell(sheet, "A1")["fill"].toObject()["fg"].toString(), "FFD5EAFF");
    EXPECT_EQ(Cell(sheet, "A1")["border"].toObject()["bottom"].toObject()["style"].toString(), "medium");
    ExpectText(sheet, "A2", QString::fromWCharArray(L"\u2164"));
    ExpectNumber(sheet, "B2", 1);
    ExpectText(sheet, "C2", "1-2 mm");
    ExpectNumber(sheet, "D2", 12.5);
    // Row 3 is the second particle, whose Area and Size were given as texts.
    ExpectNumber(sheet, "D3", -3);
    ExpectNumber(sheet, "C3", 4);
    ExpectNumber(sheet, "C4", 0.5);
    EXPECT_TRUE(Cell(sheet, "D4")["value"].isNull()) << "an empty text stays an empty cell";
    // The number 1e5 is stored as a number, while the text "1e5" in the same row stays text.
    ExpectNumber(sheet, "D5", 100000);
    ExpectText(sheet, "C5", "1e5");
    ExpectText(sheet, "A5", "12 mm");
    ExpectNumber(sheet, "A6", 8);
    // The text "007" loses its leading zeros by becoming a number.
    ExpectNumber(sheet, "D6", 7);
    EXPECT_EQ(Cell(sheet, "B6")["border"].toObject()["bottom"].toObject()["style"].toString(), "thin");
    EXPECT_TRUE(Cell(sheet, "A7").isEmpty()) << "one empty row";

    // The second table's header on row 7, its rows from row 8.
    ExpectText(sheet, "A8", "Item");
    // In cell references the header is in row 8: one header row, five particles and one empty row
    // come before it. Counted from zero that is row 7.
    ExpectText(sheet, "B8", "Value");
    ExpectText(sheet, "A9", "Nodularity");
    ExpectNumber(sheet, "B9", 82.25);
    ExpectNumber(sheet, "B10", 40);
    ExpectText(sheet, "B11", "KS D 4302");

    // Shown columns 20 characters, the next one 18; the second table set its own.
    EXPECT_EQ(ColumnPixels(sheet, "A"), 145);
    EXPECT_EQ(ColumnPixels(sheet, "B"), 145);
    // The first table sets A to D to 20 characters and E to 18. The second, with two columns, then
    // sets A and B to 20 and C to 18, which narrows C and leaves D and E alone. At 7 pixels a
    // character plus 5, 20 gives 145 and 18 gives 131.
    EXPECT_EQ(ColumnPixels(sheet, "C"), 131);
    EXPECT_EQ(ColumnPixels(sheet, "D"), 145);
    EXPECT_EQ(ColumnPixels(sheet, "E"), 131);

    // Two rows after the second table, side by side: the first fits column A.
    const std::vector<ImageAt> images = Images(sheet);
    ASSERT_EQ(images.size(), 2u);
    // The second table ends in row 11, rows 12 and 13 stay empty, and the pictures start in row
    // 14, which is 13 from zero.
    EXPECT_EQ(images[0].row, 13);
    EXPECT_EQ(images[0].column, 0);
    EXPECT_EQ(images[0].width, 100);
    EXPECT_EQ(images[1].row, 13);
    // The first picture is 100 pixels wide and column A 145, so the second can start in the very
    // next column.
    EXPECT_EQ(images[1].column, 1);
    EXPECT_EQ(images[1].width, 64);
}

// A block that is absent takes no space: what follows moves up or left into its place.
TEST(EngineProgramTablesReportTest, MissingBlocksAreLeftOutOfTheGrainsizeSheet)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("grainsize-report");
    KyTest::WritePng(folder / "graph.png", 300, 30);
    UrlReceiver desktop;
    CEngineProgramGrainsize program;

    // Only a second table and a second picture.
    auto summary = Summary();
    const std::filesystem::path second = folder / "second.xlsx";
    program.SendExcel(nullptr, summary.get(), Wide(second).c_str(), nullptr, Wide(folder / "graph.png").c_str());
    QJsonObject sheet = KyTest::SheetOf(KyTest::DescribeXlsx(second), 0);
    EXPECT_EQ(sheet["name"].toString(), "Grainsize");
    ExpectText(sheet, "A1", "Item");
    ExpectText(sheet, "A2", "Nodularity");
    std::vector<ImageAt> images = Images(sheet);
    ASSERT_EQ(images.size(), 1u);
    // The table fills rows 1 to 4 and two rows stay empty, so the picture is in row 7, which is 6
    // from zero. With no first picture it starts in column A.
    EXPECT_EQ(images[0].row, 6);
    EXPECT_EQ(images[0].column, 0);

    // Only the first table; an empty and an unreadable picture.
    auto particles = Particles();
    const std::filesystem::path first = folder / "first.xlsx";
    // Neither the empty name nor the path of a file that was never written may stop the export;
    // the table is still saved.
    program.SendExcel(particles.get(), nullptr, Wide(first).c_str(), L"", Wide(folder / "missing.png").c_str());
    sheet = KyTest::SheetOf(KyTest::DescribeXlsx(first), 0);
    ExpectText(sheet, "A1", "Class");
    ExpectNumber(sheet, "B6", 5);
    EXPECT_TRUE(Images(sheet).empty());

    // Nothing but the sheet.
    const std::filesystem::path empty = folder / "empty.xlsx";
    program.SendExcel(nullptr, nullptr, Wide(empty).c_str(), nullptr, nullptr);
    sheet = KyTest::SheetOf(KyTest::DescribeXlsx(empty), 0);
    EXPECT_EQ(sheet["name"].toString(), "Grainsize");
    EXPECT_TRUE(sheet["cells"].toObject().isEmpty());
    // One receiver served all three exports, and even the empty sheet was opened.
    EXPECT_EQ(desktop.opened.size(), 3);
}

TEST(EngineProgramTablesReportTest, AnXlsNameStillGetsAnOfficeOpenXmlWorkbook)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("xls-report");
    auto summary = Summary();
    UrlReceiver desktop;
    CEngineProgramCastiron program;
    const std::filesystem::path file = folder / "report.xls";
    program.SendExcel(summary.get(), nullptr, Wide(file).c_str(), nullptr, nullptr);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Zip files begin with the letters PK, so the content is checked apart from the extension.
    EXPECT_EQ(KyTest::ReadFile(file).substr(0, 2), "PK") << "a zip package";
    // openpyxl reads packages by their extension only.
    std::filesystem::copy_file(file, folder / "copy.xlsx");
    ExpectText(KyTest::SheetOf(KyTest::DescribeXlsx(folder / "copy.xlsx"), 0), "A1", "Item");
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST(EngineProgramTablesReportTest, AFailedSaveShowsTheMessageAndOpensNothing)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("failed-report");
    auto summary = Summary();
    UrlReceiver desktop;
    // Drops boxes left by earlier tests, so that the count below covers this export alone.
    KyTest::ClearMessageBoxes();
    CEngineProgramCastiron program;
    // The folder "missing" is never created, so the file cannot be written.
    program.SendExcel(summary.get(), nullptr, Wide(folder / "missing" / "report.xlsx").c_str(), nullptr, nullptr);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"엑셀 파일을 생성할 수 없습니다.");
    EXPECT_TRUE(desktop.opened.isEmpty());

    // Without a file name nothing is written or shown.
    KyTest::ClearMessageBoxes();
    // A null name is a quiet return, unlike the failed save above: no message box and no opened
    // file.
    program.SendExcel(summary.get(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}
