// The particle-analysis workbook as openpyxl reads it: the three tables from
// real report controls (titles, cells as numbers or text, formats, column
// widths by id), the four pictures between and below them, and the failures.

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Engine/Program/UrlReceiver.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/TestSupport.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QObject>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using KyTest::CellOf;
namespace fs = std::filesystem;

std::wstring Wide(const fs::path& path)
{
    return KyFolders::FromPath(path);
}

// "A1" names of a zero-based row and column.
std::string Cell(int row, int column)
{
    // Column letters count in base 26 without a zero digit, so one is taken off before each
    // remainder and division. Column 27 starts as 28: 27 % 26 = 1 gives B, then 27 / 26 = 1 gives
    // A in front, and the name is "AB".
    std::string name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name + std::to_string(row + 1);
}

// A report control of `columns` columns titled "C<id>", showing the ids of
// `shown` in that order, with the rows' cells in column id order.
std::unique_ptr<CEngineReportCtrl> Control(int columns, const std::vector<int>& shown,
                                           const std::vector<std::vector<GridValue>>& rows)
{
    // `shown` may name fewer ids than there are columns. The others stay out of the order array
    // while their cells still sit in the rows, so a test can tell a lookup by id from one by
    // position.
    auto control = std::make_unique<CEngineReportCtrl>();
    for (int id = 0; id < columns; ++id)
        control->InsertColumn(id, L"C" + std::to_wstring(id), 60);
    control->SetColumnOrderArray(static_cast<int>(shown.size()), shown.data());
    for (const auto& cells : rows) {
        // The row is created for as many cells as were given, so a short row lacks the last ids
        // altogether instead of holding empty texts there.
        std::unique_ptr<GridRow> row = control->CreateRow(static_cast<int>(cells.size()));
        for (std::size_t id = 0; id < cells.size(); ++id)
            row->GetItem(static_cast<int>(id))->SetValue(cells[id]);
        control->AddRow(std::move(row));
    }
    return control;
}

// Each text names its own source: "r4c23" is row 4, column id 23. Found in the sheet, it tells
// which row and which id were written there.
std::vector<std::vector<GridValue>> Rows(int count, int columns)
{
    std::vector<std::vector<GridValue>> rows;
    for (int r = 0; r < count; ++r) {
        std::vector<GridValue> cells;
        for (int c = 0; c < columns; ++c)
            cells.emplace_back(std::wstring(L"r") + std::to_wstring(r) + L"c" + std::to_wstring(c));
        rows.push_back(cells);
    }
    return rows;
}

// The arguments of one SendExcel call. The controls stand in the call's order, A, C, B, so the
// positional `Report{nullptr, c.get()}` sets table C alone. The pointers are borrowed: the
// controls must live until Write returns.
struct Report
{
    CEngineReportCtrl* a = nullptr;
    CEngineReportCtrl* c = nullptr;
    CEngineReportCtrl* b = nullptr;
    std::wstring p1{};
    std::wstring p2{};
    std::wstring p3{};
    std::wstring p4{};
};

// Exports the report and returns the workbook's one sheet. The checks in here are EXPECT, because
// ASSERT returns without a value and does not compile in a function that has to return one. After
// a failed check the rest still runs.
QJsonObject Write(const Report& report, const fs::path& file)
{
    CEngineProgramParticleAnalysis program;
    // Table A goes in twice, as the first and the fourth argument. A path left empty arrives as an
    // empty string, not as null; the calls with null are in the last test.
    program.SendExcel(report.a, report.c, report.b, report.a, Wide(file).c_str(), report.p1.c_str(),
                      report.p2.c_str(), report.p3.c_str(), report.p4.c_str());
    EXPECT_TRUE(fs::exists(file)) << file;
    // openpyxl goes by the name's extension.
    fs::path readable = file;
    if (file.extension() != ".xlsx") {
        // On a path, `+=` appends to the whole name: old.xls is copied to old.xls.xlsx, and the
        // exported file keeps its own name for later checks.
        readable += ".xlsx";
        fs::copy_file(file, readable, fs::copy_options::overwrite_existing);
    }
    const QJsonObject description = KyTest::DescribeXlsx(readable);
    EXPECT_EQ(description["sheets"].toArray().size(), 1);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), "ParticleAnalysis");
    return sheet;
}

// A column's width in characters; the file holds it with Excel's padding of
// 5 pixels of a 7-pixel digit.
double Width(const QJsonObject& sheet, const char* column)
{
    // For a column 27 characters wide the file holds about 27.71; less 5/7 that is 27, and
    // rounding removes the remaining fraction. The first letter of `column` alone counts, so this
    // serves columns A to Z.
    return std::round(KyTest::ColumnOf(sheet, column[0] - 'A')["width"].toDouble() - 5.0 / 7.0);
}

// The index follows the order in which the pictures were placed. Past the end, Qt's `at` gives an
// undefined value and this an empty object, whose rows and columns read as 0, so callers check the
// number of pictures first.
QJsonObject Image(const QJsonObject& sheet, int index)
{
    return sheet["images"].toArray().at(index).toObject();
}

// Anchor rows and columns are zero-based like the arguments of `Cell`, so the two can be compared
// without a shift.
int FromRow(const QJsonObject& image)
{
    return image["from"].toObject()["row"].toInt();
}

int FromColumn(const QJsonObject& image)
{
    return image["from"].toObject()["col"].toInt();
}

int ToRow(const QJsonObject& image)
{
    return image["to"].toObject()["row"].toInt();
}

int ToColumn(const QJsonObject& image)
{
    return image["to"].toObject()["col"].toInt();
}

TEST(EngineProgramParticleAnalysisReportTest, TableAAloneFillsTheTopRowsInItsDisplayOrder)
{
    UrlReceiver receiver;
    const fs::path folder = KyTest::MakeTemporaryFolder("table-a");
    // Shown: ids 2, 0 and 1; the last row has only two cells of values.
    std::vector<std::vector<GridValue>> rows = {
        {std::wstring(L"12.5"), std::wstring(L"abc"), std::wstring(L"-3")},
        {1.25, 7LL, std::wstring(L"1e5")},
        {std::wstring(L""), std::wstring(L"x"), std::wstring(L"+4")},
        {std::wstring(L"12 mm"), std::wstring(L"."), std::wstring(L"0")},
        {std::wstring(L"a"), std::wstring(L"b")},
    };
    // Sheet column A therefore shows id 2, B id 0 and C id 1, and the positions expected below
    // follow from that: "-3", the third cell of the first row, is looked for at row 1, column 0.
    auto table = Control(3, {2, 0, 1}, rows);
    const fs::path file = folder / "a.xlsx";
    const QJsonObject sheet = Write(Report{table.get()}, file);
    ASSERT_EQ(receiver.opened.size(), 1);
    EXPECT_EQ(receiver.opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));

    const char* titles[] = {"C2", "C0", "C1"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject header = CellOf(sheet, Cell(0, i).c_str());
        EXPECT_EQ(header["value"].toString(), titles[i]);
        EXPECT_EQ(header["fill"].toObject()["fg"].toString(), "FFD5EAFF");
        EXPECT_EQ(header["border"].toObject()["bottom"].toObject()["style"].toString(), "medium");
        EXPECT_EQ(header["border"].toObject()["top"].toObject()["style"].toString(), "thin");
    }
    // The named return type makes a value of its own out of what `[]` yields, since a
    // QJsonValueRef must not outlive the temporary object it points into.
    auto value = [&](int row, int column) -> QJsonValue {
        return CellOf(sheet, Cell(row, column).c_str())["value"];
    };
    auto type = [&](int row, int column) {
        return CellOf(sheet, Cell(row, column).c_str())["type"].toString();
    };
    // Texts that are plain decimals, signed or not, come back as numbers: "-3", "12.5" and "+4".
    // So do the cells set as a double or an integer.
    EXPECT_EQ(value(1, 0).toDouble(), -3);
    EXPECT_EQ(type(1, 0), "n");
    EXPECT_EQ(value(1, 1).toDouble(), 12.5);
    EXPECT_EQ(type(1, 1), "n");
    EXPECT_EQ(value(1, 2).toString(), "abc");
    EXPECT_EQ(type(2, 0), "s") << "1e5 stays text";
    EXPECT_EQ(value(2, 1).toDouble(), 1.25);
    EXPECT_EQ(value(2, 2).toDouble(), 7);
    EXPECT_EQ(value(3, 0).toDouble(), 4);
    EXPECT_EQ(value(4, 1).toString(), "12 mm");
    // An empty cell, and the row without a third cell, give empty texts.
    for (const auto& [row, column] : {std::pair{3, 1}, std::pair{5, 0}}) {
        // Null and an empty string both pass as empty. The border shows that the cell was
        // formatted all the same.
        EXPECT_TRUE(value(row, column).isNull() || value(row, column).toString().isEmpty()) << row;
        EXPECT_EQ(CellOf(sheet, Cell(row, column).c_str())["border"].toObject()["left"].toObject()["style"],
                  "thin");
    }
    EXPECT_EQ(value(5, 1).toString(), "a");
    const QJsonObject data = CellOf(sheet, "B2");
    EXPECT_EQ(data["align"].toObject()["h"].toString(), "center");
    EXPECT_EQ(data["border"].toObject()["bottom"].toObject()["style"].toString(), "thin");
    EXPECT_TRUE(data["fill"].toObject()["pattern"].isNull());
    // Nothing below the table.
    for (const QString& reference : sheet["cells"].toObject().keys())
        EXPECT_LE(reference.mid(1).toInt(), 6) << reference.toStdString();
    EXPECT_TRUE(sheet["images"].toArray().isEmpty());
}

TEST(EngineProgramParticleAnalysisReportTest, TablesBAndCFollowWithTheirGapsAndTheirOwnWidths)
{
    UrlReceiver receiver;
    const fs::path folder = KyTest::MakeTemporaryFolder("tables");
    // Table A shows ids 23, 10, 16 and 5: widths 27, 20, 24, 18.
    auto a = Control(24, {23, 10, 16, 5}, Rows(5, 24));
    auto b = Control(3, {0}, Rows(2, 3));
    auto c = Control(4, {3, 2}, Rows(3, 4));

    // Table A is exported alone first, because its widths, which go by column id, are set anew by
    // B and C in the columns they share with it.
    const QJsonObject onlyA = Write(Report{a.get()}, folder / "a.xlsx");
    EXPECT_EQ(Width(onlyA, "A"), 27);
    EXPECT_EQ(Width(onlyA, "B"), 20);
    EXPECT_EQ(Width(onlyA, "C"), 24);
    EXPECT_EQ(Width(onlyA, "D"), 18);
    EXPECT_EQ(Width(onlyA, "E"), 18) << "one column beyond the table";

    const QJsonObject all = Write(Report{a.get(), c.get(), b.get()}, folder / "abc.xlsx");
    auto value = [&](int row, int column) {
        return CellOf(all, Cell(row, column).c_str())["value"].toString().toStdString();
    };
    EXPECT_EQ(value(5, 0), "r4c23");
    // B: a blank row after A, header at 7, its rows by index.
    EXPECT_EQ(value(7, 0), "C0");
    EXPECT_EQ(value(8, 0), "r0c0");
    EXPECT_EQ(value(9, 0), "r1c0");
    // C: three rows after B's last row (no picture between), header at 12.
    EXPECT_EQ(value(12, 0), "C3");
    EXPECT_EQ(value(12, 1), "C2");
    EXPECT_EQ(value(13, 1), "r0c2");
    EXPECT_EQ(value(15, 0), "r2c3");
    for (const QString& reference : all["cells"].toObject().keys())
        EXPECT_LE(reference.mid(1).toInt(), 16) << reference.toStdString();
    // B sets columns 0 and 1 again, C columns 0 to 2, all to 18.
    EXPECT_EQ(Width(all, "A"), 18);
    EXPECT_EQ(Width(all, "B"), 18);
    EXPECT_EQ(Width(all, "C"), 18);
    // Column D lies beyond what B and C set; its 18 is the width table A gave to id 5.
    EXPECT_EQ(Width(all, "D"), 18);

    // C alone starts at the top.
    const QJsonObject onlyC = Write(Report{nullptr, c.get()}, folder / "c.xlsx");
    EXPECT_EQ(CellOf(onlyC, "A1")["value"].toString(), "C3");
    EXPECT_EQ(Width(onlyC, "A"), 18);
}

TEST(EngineProgramParticleAnalysisReportTest, PicturesGoBetweenAndBelowTheTables)
{
    UrlReceiver receiver;
    const fs::path folder = KyTest::MakeTemporaryFolder("pictures");
    // The four widths differ, so a width read back tells the pictures apart: 120 is P3.
    for (const auto& [name, width, height] : {std::tuple{"p1", 300, 80}, std::tuple{"p2", 90, 40},
                                              std::tuple{"p3", 120, 100}, std::tuple{"p4", 60, 30}})
        KyTest::WritePng(folder / (std::string(name) + ".png"), width, height);
    auto a = Control(2, {0, 1}, Rows(5, 2));
    auto b = Control(2, {0, 1}, Rows(2, 2));
    auto c = Control(2, {0, 1}, Rows(3, 2));
    Report report{a.get(),
                  c.get(),
                  b.get(),
                  Wide(folder / "p1.png"),
                  Wide(folder / "p2.png"),
                  Wide(folder / "p3.png"),
                  Wide(folder / "p4.png")};
    const QJsonObject sheet = Write(report, folder / "all.xlsx");
    ASSERT_EQ(sheet["images"].toArray().size(), 4);
    // Placed P3, P4, P1, P2.
    const QJsonObject p3 = Image(sheet, 0);
    const QJsonObject p4 = Image(sheet, 1);
    const QJsonObject p1 = Image(sheet, 2);
    const QJsonObject p2 = Image(sheet, 3);
    EXPECT_EQ(p3["width"].toInt(), 120);
    EXPECT_EQ(FromRow(p3), 12) << "after B: 7 + 2 rows + 3";
    EXPECT_EQ(FromColumn(p3), 0);
    // How many rows P3 covers is not fixed here, so from this point on rows are counted from the
    // lower corner found in the file.
    const int cHeader = ToRow(p3) + 1;
    EXPECT_EQ(CellOf(sheet, Cell(cHeader, 0).c_str())["value"].toString(), "C0");
    EXPECT_EQ(CellOf(sheet, Cell(cHeader + 3, 1).c_str())["value"].toString(), "r2c1");
    // C's last row is at cHeader + 3, and one row stays blank before P4.
    EXPECT_EQ(FromRow(p4), cHeader + 3 + 2);
    EXPECT_EQ(FromColumn(p4), 0);
    EXPECT_EQ(FromRow(p1), ToRow(p4) + 1);
    EXPECT_EQ(FromColumn(p1), 0);
    EXPECT_EQ(FromRow(p2), FromRow(p1));
    EXPECT_EQ(FromColumn(p2), ToColumn(p1) + 1);

    // Without P1 (or with one that cannot be read) P2 starts the row at column 0.
    for (const std::wstring& missing : {std::wstring(), Wide(folder / "none.png")}) {
        // The copy keeps the other three paths. P3 and P4 are still placed first, so P2 moves up
        // to index 2.
        Report without = report;
        without.p1 = missing;
        const QJsonObject sheet2 = Write(without, folder / "without.xlsx");
        ASSERT_EQ(sheet2["images"].toArray().size(), 3);
        EXPECT_EQ(FromColumn(Image(sheet2, 2)), 0);
        EXPECT_EQ(FromRow(Image(sheet2, 2)), ToRow(Image(sheet2, 1)) + 1);
    }
}

TEST(EngineProgramParticleAnalysisReportTest, AnXlsNameGetsTheXmlFormatAndAFailedSaveTheMessage)
{
    UrlReceiver receiver;
    const fs::path folder = KyTest::MakeTemporaryFolder("names");
    auto a = Control(1, {0}, Rows(1, 1));
    const fs::path old = folder / "old.xls";
    const QJsonObject sheet = Write(Report{a.get()}, old);
    EXPECT_EQ(CellOf(sheet, "A1")["value"].toString(), "C0");
    EXPECT_EQ(KyTest::ReadFile(old).substr(0, 2), "PK") << "a zip package";

    KyTest::ClearMessageBoxes();
    CEngineProgramParticleAnalysis program;
    // The folder "missing" is not there, so the save fails.
    const fs::path missing = folder / "missing" / "report.xlsx";
    program.SendExcel(a.get(), nullptr, nullptr, nullptr, Wide(missing).c_str(), nullptr, nullptr, nullptr,
                      nullptr);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"엑셀 파일을 생성할 수 없습니다.");
    EXPECT_FALSE(fs::exists(missing));
    // The one URL comes from the export to old.xls: a failed save opens nothing.
    EXPECT_EQ(receiver.opened.size(), 1);

    // A null file name ends the call without a message, so the count stays at the one box from
    // above.
    program.SendExcel(a.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);

    // No table and no picture: an empty sheet, still saved.
    const QJsonObject empty = Write(Report{}, folder / "empty.xlsx");
    EXPECT_TRUE(empty["cells"].toObject().isEmpty());
}

} // namespace
