// The line-profile program: a profile drawn with the real tool becomes the
// workbook openpyxl reads (samples, distances with and without calibration,
// statistics, the merged count, the label colours and the pictures), the
// statistics of small profiles, the report's file names and failures, and
// the report options at the program's key.

#include "Engine/Program/EngineProgramLineProfile.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputObjectLineProfile.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Program/UrlReceiver.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/TestSupport.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tool = CEngineInputObjectLineProfile;
using KyTest::CellOf;

constexpr const wchar_t* kKey = L"SOFTWARE\\Corvane\\Tolm\\LineProfileTest";
// With 256 columns x runs from 0 to 255 and fits a colour byte without wrapping.
constexpr int kWidth = 256;
constexpr int kHeight = 60;
constexpr uint8_t kBlue = 40;

// Red is x, green 255 - x, blue constant.
CKyImage Ramp()
{
    // Since red equals x, the red value of a sample tells which pixel of the row it came from.
    // RGBQUAD lists blue first, hence the order in the initialiser.
    CKyImage image;
    image.Create(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.SetPixelColor(x, y, RGBQUAD{kBlue, uint8_t(255 - x), uint8_t(x), 0});
    return image;
}

std::wstring Wide(const std::filesystem::path& path)
{
    return KyFolders::FromPath(path);
}

// The report stores its numbers as text, so the tests compare formatted strings such as "3.000"
// and not doubles. A cell of another type fails the expectation, but the value is still returned
// and the test goes on.
QString Text(const QJsonObject& sheet, const char* reference)
{
    const QJsonObject cell = CellOf(sheet, reference);
    EXPECT_EQ(cell["type"].toString(), "s") << reference << " is a text cell";
    return cell["value"].toString();
}

// Turns a zero-based row and column into a reference like "B11". Column letters have no zero
// digit, hence the c - 1 in both steps: column 100 starts with c = 101, gives W and c = 3, then C
// and c = 0, so row 0 becomes "CW1".
std::string Cell(int row, int column)
{
    std::string name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name + std::to_string(row + 1);
}

// Writes the report with a program of its own and reads the first sheet back from the file, so the
// tests see what a reader of the workbook sees. The callers keep a UrlReceiver alive because a
// written report is also opened as a URL.
QJsonObject Report(Tool& tool, const std::filesystem::path& file, const wchar_t* picture1 = nullptr,
                   const wchar_t* picture2 = nullptr)
{
    CEngineProgramLineProfile program(kKey);
    program.SendExcel(&tool, Wide(file).c_str(), picture1, picture2);
    EXPECT_TRUE(std::filesystem::exists(file));
    return KyTest::SheetOf(KyTest::DescribeXlsx(file), 0);
}

// Takes the channels as red, green, blue and reorders them for RGBQUAD, which starts with blue.
Tool::ResultData Point(double x, uint8_t red, uint8_t green, uint8_t blue)
{
    return Tool::ResultData{CKyPoint3D(x, 0, 0), RGBQUAD{blue, green, red, 0}};
}

TEST(EngineProgramLineProfileTest, AProfileDrawnWithTheToolBecomesTheWorkbook)
{
    UrlReceiver receiver;
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("profile");
    CKyImage image = Ramp();
    EdgeToolTest::Scene<Tool> scene(&image, kWidth, kHeight);
    // 250 raster points, x 3 to 252 on row 20.
    scene.view.Click(3, 20);
    // The pixel of the second click is not part of the profile: 253 - 3 gives 250 points, the last
    // at x 252.
    scene.view.Click(253, 20);
    ASSERT_EQ(scene.tool.GetResult()->size(), 250u);

    const QJsonObject sheet = Report(scene.tool, folder / "long.xlsx");
    ASSERT_EQ(receiver.opened.size(), 1);
    EXPECT_EQ(receiver.opened[0], QUrl::fromLocalFile(QString::fromStdString((folder / "long.xlsx").string())));
    EXPECT_EQ(Text(sheet, "A1"), "거리");
    // 100 samples, every second point from the first.
    for (int i = 1; i <= 100; ++i) {
        // Column 0 holds the labels, so sample i stands in column i. The last one, i = 100, is x
        // 201 at distance 198.000.
        const int x = 3 + 2 * (i - 1);
        // The sample row shows this value cut to an integer: at x 3 it is 0.9 + 148.68 + 4.4 =
        // 153.98, and the cell reads 153.
        const double gray = 0.3 * x + 0.59 * (255 - x) + 0.11 * kBlue;
        EXPECT_EQ(Text(sheet, Cell(0, i).c_str()), QString::number(2.0 * (i - 1), 'f', 3)) << i;
        EXPECT_EQ(Text(sheet, Cell(1, i).c_str()), QString::number(x));
        EXPECT_EQ(Text(sheet, Cell(2, i).c_str()), QString::number(255 - x));
        EXPECT_EQ(Text(sheet, Cell(3, i).c_str()), QString::number(kBlue));
        EXPECT_EQ(Text(sheet, Cell(4, i).c_str()), QString::number(int(gray)));
    }
    // CW is column 100 and holds the last sample, so CX would be the next.
    EXPECT_FALSE(CellOf(sheet, "CX1").contains("value")) << "no 101st sample";

    // Statistics over all 250 points: red 3 to 252.
    const std::vector<const char*> red{"3.000", "252.000", "249.000", "31875.000", "127.500", "5229.167", "72.313"};
    // Zero-based row 7 is row 8 of the sheet, and the seven values fill B to H. The sum is (3 +
    // 252) * 250 / 2 = 31875. The variance divides by n - 1, which for consecutive integers gives
    // 250 * 251 / 12 = 5229.167.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Text(sheet, Cell(7, 1 + i).c_str()), red[size_t(i)]) << i;
    // Gray 154.85 - 0.29 x, unrounded: from 81.77 to 153.98.
    EXPECT_EQ(Text(sheet, "B11"), "81.770");
    EXPECT_EQ(Text(sheet, "C11"), "153.980");
    // The mean follows from the mean of red: 154.85 - 0.29 * 127.5 = 117.875. Averaging the
    // truncated sample values would give a smaller number.
    EXPECT_EQ(Text(sheet, "F11"), "117.875");
    EXPECT_EQ(Text(sheet, "H11"), "20.971") << "0.29 x the deviation of red";
    EXPECT_EQ(Text(sheet, "I8"), "250");
    // The four channels share one count, so its cell spans their four rows.
    EXPECT_EQ(sheet["merged"].toArray(), QJsonArray({"I8:I11"}));
    EXPECT_EQ(CellOf(sheet, "I8")["align"].toObject()["v"].toString(), "center");
    EXPECT_TRUE(CellOf(sheet, "I8")["align"].toObject()["h"].isNull());

    EXPECT_EQ(Text(sheet, "A7"), "통계 결과");
    const std::vector<const char*> headings{"최소", "최대", "범위", "합계", "평균", "분산", "표준편차", "개체수"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Text(sheet, Cell(6, 1 + i).c_str()), headings[size_t(i)]);

    // Only the channel labels carry a font colour.
    const std::vector<std::pair<const char*, const char*>> labels{
        {"RED", "FFFF0000"}, {"GREEN", "FF008000"}, {"BLUE", "FF0000FF"}, {"GRAY", "FF333333"}};
    for (int channel = 0; channel < 4; ++channel) {
        // A label appears twice in column A, in front of the samples (rows 2 to 5) and in front of
        // the statistics (rows 8 to 11).
        for (int row : {1 + channel, 7 + channel}) {
            const QJsonObject cell = CellOf(sheet, Cell(row, 0).c_str());
            EXPECT_EQ(cell["value"].toString(), labels[size_t(channel)].first);
            EXPECT_EQ(cell["font"].toObject()["color"].toString(), labels[size_t(channel)].second);
        }
    }
    // The comparison with A1 avoids naming the default colour, which the test does not need to
    // know.
    for (const char* plain : {"B2", "B8", "I8"})
        EXPECT_EQ(CellOf(sheet, plain)["font"].toObject()["color"], CellOf(sheet, "A1")["font"].toObject()["color"])
            << plain << " keeps the default font";
}

TEST(EngineProgramLineProfileTest, ACalibrationTurnsTheDistancesIntoItsUnit)
{
    UrlReceiver receiver;
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("calibrated");
    CKyImage image = Ramp();
    EdgeToolTest::Scene<Tool> scene(&image, kWidth, kHeight);
    // 30 raster points, x 10 to 39.
    scene.view.Click(10, 30);
    // As above the second click is left out: 40 - 10 gives 30 points. That is below the 100
    // samples of the long profile, so no point is skipped.
    scene.view.Click(40, 30);
    ASSERT_EQ(scene.tool.GetResult()->size(), 30u);

    // This report has to come before the calibration is set up. The three reports use the same
    // unchanged points, so their distances can differ only through the calibration in force while
    // each is written.
    const QJsonObject plain = Report(scene.tool, folder / "pixels.xlsx");
    DrawTest::ScopedCalibration calibration(2.0, CEngineCalibrationManager::kMicrometre);
    const QJsonObject micrometres = Report(scene.tool, folder / "micrometres.xlsx");
    // The pixel size stays 2 micrometres and only the unit changes, so the third sample reads
    // 4.000 before and 0.004 after.
    EngineCalibrationManager()->SetCurUnit(CEngineCalibrationManager::kMillimetre);
    const QJsonObject millimetres = Report(scene.tool, folder / "millimetres.xlsx");
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(Text(plain, Cell(0, i).c_str()), QString::number(i - 1.0, 'f', 3)) << "whole, in pixels";
        EXPECT_EQ(Text(micrometres, Cell(0, i).c_str()), QString::number(2.0 * (i - 1), 'f', 3));
        EXPECT_EQ(Text(millimetres, Cell(0, i).c_str()), QString::number(0.002 * (i - 1), 'f', 3));
        EXPECT_EQ(Text(plain, Cell(1, i).c_str()), QString::number(9 + i));
    }
    // The 30 samples fill B to AE, so AF is the first column behind them.
    EXPECT_FALSE(CellOf(plain, "AF1").contains("value"));
    EXPECT_EQ(Text(plain, "I8"), "30");
}

TEST(EngineProgramLineProfileTest, StatisticsOfSmallProfiles)
{
    UrlReceiver receiver;
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("statistics");
    const struct
    {
        // The name is the stem of the report's file and marks the case in failure messages.
        const char* name;
        std::vector<Tool::ResultData> points;
        // Red's minimum to deviation, then gray's mean, variance and deviation.
        std::vector<const char*> red;
        // In case "three" the grays are 3, 6 and 9: mean 6, variance (9 + 0 + 9) / 2 = 9,
        // deviation 3. With one point n - 1 is 0, and the expected spread is 0.000 and not the
        // result of a division by zero.
        std::vector<const char*> gray;
    } cases[] = {
        {"three", {Point(0, 10, 0, 0), Point(1, 20, 0, 0), Point(2, 30, 0, 0)},
         {"10.000", "30.000", "20.000", "60.000", "20.000", "100.000", "10.000"}, {"6.000", "9.000", "3.000"}},
        {"one", {Point(0, 7, 0, 0)}, {"7.000", "7.000", "0.000", "7.000", "7.000", "0.000", "0.000"},
         {"2.100", "0.000", "0.000"}},
        // Gray 124.5 everywhere: no spread, although its truncation is 124.
        {"uniform", {Point(0, 200, 100, 50), Point(1, 200, 100, 50), Point(2, 200, 100, 50)},
         {"200.000", "200.000", "0.000", "600.000", "200.000", "0.000", "0.000"}, {"124.500", "0.000", "0.000"}},
    };
    for (const auto& c : cases) {
        // The points are put straight into the result of the tool, so no image, view or click is
        // needed.
        Tool tool;
        *tool.GetResult() = c.points;
        const QJsonObject sheet = Report(tool, folder / (std::string(c.name) + ".xlsx"));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Text(sheet, Cell(7, 1 + i).c_str()), c.red[size_t(i)]) << c.name << " " << i;
        // Row 10, columns 5 to 7 are F11 to H11: mean, variance and deviation of gray.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(sheet, Cell(10, 5 + i).c_str()), c.gray[size_t(i)]) << c.name << " " << i;
        EXPECT_EQ(Text(sheet, "I8"), QString::number(c.points.size()));
    }
    // The edge case of the samples: red 200, green 100, blue 50 is gray 124.
    Tool tool;
    *tool.GetResult() = {Point(0, 200, 100, 50)};
    // The value is 60 + 59 + 5.5 = 124.5 and its fraction is cut off. The statistics of the same
    // colour keep it, as the "uniform" case shows.
    EXPECT_EQ(Text(Report(tool, folder / "gray.xlsx"), "B5"), "124");

    // Without points: the labels and a count of 0, no sample and no statistic.
    Tool empty;
    const QJsonObject sheet = Report(empty, folder / "empty.xlsx");
    EXPECT_EQ(Text(sheet, "A1"), "거리");
    EXPECT_EQ(Text(sheet, "A2"), "RED");
    EXPECT_EQ(Text(sheet, "A11"), "GRAY");
    EXPECT_EQ(Text(sheet, "I8"), "0");
    // One cell from each part that depends on points: distance, red sample, red minimum and gray
    // deviation.
    for (const char* cell : {"B1", "B2", "B8", "H11"})
        EXPECT_FALSE(CellOf(sheet, cell).contains("value")) << cell;
}

TEST(EngineProgramLineProfileTest, PicturesFollowEachOtherFromRowThirteen)
{
    UrlReceiver receiver;
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("pictures");
    KyTest::WritePng(folder / "one.png", 120, 50);
    KyTest::WritePng(folder / "two.png", 80, 70);
    Tool tool;
    *tool.GetResult() = {Point(0, 1, 2, 3)};

    // The temporary wide strings live until the end of this full expression, so the pointers stay
    // valid while the report is written.
    const QJsonArray both = Report(tool, folder / "both.xlsx", Wide(folder / "one.png").c_str(),
                                   Wide(folder / "two.png").c_str())["images"].toArray();
    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(both.size(), 2);
    // picture2 first at row 12; picture1 on the row after its bottom row.
    const QJsonObject second = both[0].toObject();
    const QJsonObject first = both[1].toObject();
    EXPECT_EQ(second["width"].toInt(), 80);
    EXPECT_EQ(second["from"].toObject()["row"].toInt(), 12);
    EXPECT_EQ(second["from"].toObject()["col"].toInt(), 0);
    EXPECT_EQ(first["width"].toInt(), 120);
    // The start row is measured against the bottom row the file gives for the other picture, so
    // the test does not depend on row heights. Rows count from 0 here, so 12 is the sheet's row
    // 13.
    EXPECT_EQ(first["from"].toObject()["row"].toInt(), second["to"].toObject()["row"].toInt() + 1);
    EXPECT_EQ(first["from"].toObject()["col"].toInt(), 0);

    const QJsonArray alone =
        Report(tool, folder / "alone.xlsx", Wide(folder / "one.png").c_str(), nullptr)["images"].toArray();
    ASSERT_EQ(alone.size(), 1);
    // A single picture1 takes the first place itself, with no gap kept for picture2.
    EXPECT_EQ(alone[0].toObject()["from"].toObject()["row"].toInt(), 12);
    EXPECT_EQ(Report(tool, folder / "none.xlsx")["images"].toArray().size(), 0);
}

TEST(EngineProgramLineProfileTest, AFolderGetsTheDatedNameAndAFailureTheMessage)
{
    UrlReceiver receiver;
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("names");
    Tool tool;
    *tool.GetResult() = {Point(0, 1, 2, 3), Point(1, 4, 5, 6)};
    CEngineProgramLineProfile program(kKey);

    // Builds the expected stem from the local date. tm_year counts from 1900 and tm_mon from 0, so
    // January prints as 01.
    const auto dated = [&] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char name[64];
        std::snprintf(name, sizeof name, "LineProfile_%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        return std::string(name);
    };
    const std::string before = dated();
    for (int i = 0; i < 3; ++i)
        program.SendExcel(&tool, Wide(folder).c_str(), nullptr, nullptr);
    const std::string after = dated();
    // The date may have turned during the calls.
    int written = 0;
    // With one date the loop stops after the first stem, as a second pass would count the same
    // three files again. If the date turned after two reports, the old stem has two files and the
    // new one has one, which again makes 3.
    for (const std::string& stem : {before, after}) {
        for (const std::string& name : {stem + ".xlsx", stem + "(1).xlsx", stem + "(2).xlsx"})
            written += std::filesystem::exists(folder / name);
        if (before == after)
            break;
    }
    EXPECT_EQ(written, 3);
    EXPECT_EQ(receiver.opened.size(), 3);

    // A file name ending in .xlsx in any case is kept.
    for (const char* name : {"Profile.XLSX", "profile.Xlsx"}) {
        // The path must come out exactly as given, so the check of the ending ignores case and
        // appends no second extension.
        program.SendExcel(&tool, Wide(folder / name).c_str(), nullptr, nullptr);
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }

    // A folder that does not exist: the message, no file, nothing opened.
    KyTest::ClearMessageBoxes();
    // The path neither exists nor ends in .xlsx, so it is neither a folder to put a dated name in
    // nor a file name to keep.
    const std::filesystem::path missing = folder / "missing";
    program.SendExcel(&tool, Wide(missing).c_str(), nullptr, nullptr);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"엑셀 파일을 생성할 수 없습니다.");
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Three dated reports and two named ones were opened; the failed one added nothing.
    EXPECT_EQ(receiver.opened.size(), 5);

    // Without a profile or a path nothing is written.
    program.SendExcel(nullptr, Wide(folder / "null.xlsx").c_str(), nullptr, nullptr);
    program.SendExcel(&tool, nullptr, nullptr, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "null.xlsx"));
    // The count is still the one box from the failure above: a null tool or path is passed over
    // silently.
    EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);
}

TEST(EngineProgramLineProfileTest, ReportOptionsLiveAtTheProgramsKey)
{
    CEngineProgramLineProfile program(kKey);
    EXPECT_EQ(program.IsReportIncludeImage(), 1) << "a missing value reads 1";
    EXPECT_EQ(program.IsReportIncludeGraph(), 1);
    EXPECT_EQ(program.IsReportAutoSave(), 1);

    const std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(kKey, true);
    ASSERT_TRUE(key);
    // The path is written directly into the key, past the program, so that a later change to it
    // could only come from the setters below.
    ASSERT_TRUE(key->WriteString(L"AutoSavePath", L"/kept"));
    program.SetReportIncludeImage(0);
    program.SetReportAutoSave(1);
    CEngineProgramLineProfile copy(program);
    EXPECT_EQ(copy.IsReportIncludeImage(), 0) << "the copy keeps the key";
    EXPECT_EQ(copy.IsReportAutoSave(), 1);
    // The key is opened anew to read what is stored after auto save was switched on.
    EXPECT_EQ(CKyRegistryKey::Open(kKey, false)->ReadString(L"AutoSavePath"), L"/kept")
        << "no folder was asked for";

    // The other program starts at a different key. If assignment left that key in place, the 0
    // below would be written there and the first program would still read 1.
    CEngineProgramLineProfile other(L"SOFTWARE\\Corvane\\Tolm\\OtherProfile");
    other = program;
    other.SetReportIncludeGraph(0);
    EXPECT_EQ(program.IsReportIncludeGraph(), 0) << "the assigned copy writes at the same key";
}

} // namespace
