// What the Excel reports share: text to cell, report names, picture
// placement, the programs' formats, saving with its failure box and the
// marking of reported rows.

#include "Engine/Report/EngineExcelReport.h"

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Hardness/EngineHardnessResultData.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Ui/KyMessageBox.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace EngineExcelReport;

std::wstring Wide(const std::filesystem::path& path)
{
    return KyFolders::FromPath(path);
}

// Lets fill write into a new sheet, saves the workbook as a real xlsx file and returns the
// description of its first sheet read back from disk. The tests thus check what the file holds,
// not the state of the writer. The fill function runs once, before the save, so results it
// captures by reference are ready when this returns.
QJsonObject WrittenSheet(const std::function<void(KyExcel::Workbook&, KyExcel::Sheet&)>& fill, const char* name)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder(name) / "report.xlsx";
    KyExcel::Workbook workbook;
    KyExcel::Sheet* sheet = workbook.AddSheet(L"Report");
    fill(workbook, *sheet);
    EXPECT_TRUE(workbook.Save(file)) << workbook.Error();
    return KyTest::SheetOf(KyTest::DescribeXlsx(file), 0);
}

TEST(EngineExcelReportTest, ATextIsANumberOnlyWhenAllOfItIsOne)
{
    const struct
    {
        // A number is an optional sign, digits and at most one point, with at least one digit:
        // "5." and ".5" count, "." and "-" do not. Exponents, hexadecimal, commas, surrounding
        // blanks and full-width digits keep a text a text. Leading zeros do not, so "007" becomes
        // 7.
        std::wstring text;
        std::optional<double> number;
    } cases[] = {
        {L"12.5", 12.5}, {L"-3", -3.0}, {L"+4", 4.0}, {L".5", 0.5}, {L"5.", 5.0}, {L"-.25", -0.25},
        {L"007", 7.0}, {L"0", 0.0}, {L"123456789012345", 123456789012345.0},
        {L"1-2", std::nullopt}, {L".", std::nullopt}, {L"-", std::nullopt}, {L"+", std::nullopt},
        {L"1.2.3", std::nullopt}, {L"12 mm", std::nullopt}, {L"1e5", std::nullopt}, {L"", std::nullopt},
        {L" 1", std::nullopt}, {L"1 ", std::nullopt}, {L"+-1", std::nullopt}, {L"--1", std::nullopt},
        {L"1+", std::nullopt}, {L"0x10", std::nullopt}, {L"1,5", std::nullopt}, {L"inf", std::nullopt},
        {L"nan", std::nullopt}, {L"１２", std::nullopt}, {L"IV", std::nullopt},
        {L"1" + std::wstring(400, L'0'), std::nullopt}, // beyond a double: kept as text
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberOfText(c.text), c.number) << QString::fromStdWString(c.text).toStdString();

    const QJsonObject sheet = WrittenSheet(
        [&cases](KyExcel::Workbook&, KyExcel::Sheet& sheet) {
            // The rows follow the order of the table, which lets the loop below find each case by
            // counting.
            int row = 0;
            for (const auto& c : cases)
                EXPECT_TRUE(WriteCellText(sheet, row++, 0, c.text));
        },
        "numbers");
    int row = 0;
    for (const auto& c : cases) {
        // Rows count from 0 when written but from 1 in a cell reference, so the increment comes
        // first: case 0 is in A1.
        const std::string reference = "A" + std::to_string(++row);
        const QJsonObject cell = KyTest::CellOf(sheet, reference.c_str());
        // Writing an empty text succeeds but leaves the cell without a value, rather than storing
        // an empty string.
        if (c.text.empty()) {
            EXPECT_TRUE(cell["value"].isNull() || cell["value"].isUndefined()) << reference;
        } else if (c.number) {
            // The type "n" is a numeric cell that formulas can use, and "s" is a string cell. The
            // 401-digit text falls in the second group with its digits intact.
            EXPECT_EQ(cell["type"].toString(), "n") << reference;
            EXPECT_EQ(cell["value"].toDouble(), *c.number) << reference;
        } else {
            EXPECT_EQ(cell["type"].toString(), "s") << reference;
            EXPECT_EQ(cell["value"].toString(), QString::fromStdWString(c.text)) << reference;
        }
    }
}

TEST(EngineExcelReportTest, AFolderGetsADatedReportNameThatIsFree)
{
    const struct
    {
        std::wstring name;
        bool older;
        bool file;
    } names[] = {{L"/r/report.xlsx", false, true}, {L"/r/REPORT.XLSX", false, true},
                 {L"/r/report.xls", true, true},   {L"/r/Report.Xls", true, true},
                 {L"/r/report", false, false},     {L"/r/report.xlsm", false, false}};
    // The ending alone decides, in upper or lower case, and nothing has to exist under the name.
    // Both .xlsx and .xls name a file, and .xls also counts as the older format. A name with no
    // ending or with .xlsm is taken as a folder, so the result differs from the input.
    for (const auto& n : names) {
        EXPECT_EQ(NamesOlderFormat(n.name), n.older);
        EXPECT_EQ(ReportFileName(n.name, L"LineProfile") == n.name, n.file) << "a file name is used unchanged";
    }

    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("named");
    // Builds the expected name from the local date, as four digits of the year and two each of
    // month and day. The structure counts years from 1900 and months from 0, hence the additions.
    auto dated = [&folder](const std::wstring& suffix) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        wchar_t date[16];
        std::swprintf(date, 16, L"%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        return Wide(folder) + L"/ManualCount_" + date + suffix;
    };
    EXPECT_EQ(ReportFileName(Wide(folder), L"ManualCount"), dated(L".xlsx"));
    EXPECT_EQ(ReportFileName(Wide(folder) + L"/", L"ManualCount"), dated(L".xlsx")) << "one separator";
    // With the plain name and "(1)" both taken, the search has to go on to "(2)" instead of
    // overwriting a report.
    KyTest::WriteFile(KyFolders::ToPath(dated(L".xlsx")), "taken");
    KyTest::WriteFile(KyFolders::ToPath(dated(L"(1).xlsx")), "taken");
    EXPECT_EQ(ReportFileName(Wide(folder), L"ManualCount"), dated(L"(2).xlsx"));
    // The generated name must follow the whole given path and one separator. The search text
    // starts right after the folder and its slash, hence the position of the folder's length plus
    // 1.
    EXPECT_EQ(ReportFileName(Wide(folder) + L"/report.xlsm", L"ManualCount").find(L"report.xlsm/ManualCount_"),
              Wide(folder).size() + 1)
        << "any other ending names a folder";
}

TEST(EngineExcelReportTest, PicturesAreReadAsImagesAndPlacedAtTheirSize)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("pictures");
    // A row takes 37 times 3, or 111 bytes, which a BMP file pads to 112. A reader that ignored
    // the padding would skew the picture.
    CKyImage bmp(37, 21, 24);
    ASSERT_TRUE(bmp.Save(Wide(folder / "image.bmp"), KyImaging::FormatBmp));
    CKyImage gray(10, 70, 8);
    gray.SetGrayPalette();
    ASSERT_TRUE(gray.Save(Wide(folder / "gray.jpg"), KyImaging::FormatJpg));
    // The file has a valid PNG signature and nothing usable behind it, so recognising the format
    // by its first bytes is not enough to accept it.
    KyTest::WriteFile(folder / "broken.png", "\x89PNG\r\n\x1a\nbroken");

    const std::optional<KyExcel::Picture> image = LoadPicture(Wide(folder / "image.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 37u);
    EXPECT_EQ(image->height, 21u);
    // The source was a BMP, so the picture has been converted. The letters PNG are bytes 1 to 3 of
    // the signature, after the byte 0x89.
    EXPECT_EQ(std::string(image->png.begin(), image->png.end()).substr(1, 3), "PNG");
    EXPECT_FALSE(LoadPicture(L""));
    EXPECT_FALSE(LoadPicture(Wide(folder / "broken.png")));
    EXPECT_FALSE(LoadPicture(Wide(folder / "missing.png")));

    const QJsonObject sheet = WrittenSheet(
        [&folder](KyExcel::Workbook&, KyExcel::Sheet& sheet) {
            EXPECT_TRUE(PlacePicture(sheet, 3, 2, Wide(folder / "gray.jpg")));
            // A picture that cannot be read returns false and adds nothing to the sheet, which is
            // why one image is expected below.
            EXPECT_FALSE(PlacePicture(sheet, 3, 5, Wide(folder / "broken.png")));
        },
        "placed");
    const QJsonArray images = sheet["images"].toArray();
    ASSERT_EQ(images.size(), 1);
    const QJsonObject placed = images.at(0).toObject();
    EXPECT_EQ(placed["from"].toObject()["row"].toInt(), 3);
    EXPECT_EQ(placed["from"].toObject()["col"].toInt(), 2);
    // No offset means that the picture starts at the left edge of its cell.
    EXPECT_EQ(placed["from"].toObject()["colOff"].toInt(), 0);
    EXPECT_EQ(placed["width"].toInt(), 10);
    EXPECT_EQ(placed["height"].toInt(), 70);
}

TEST(EngineExcelReportTest, StackedAndSideBySidePicturesFollowTheOnePlacedBefore)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("layout");
    // 100 x 45 covers rows r to r + 2 at 20 pixels a row, and columns c to c + 1
    // at 64 pixels a column; 64 x 20 ends at the edge of the next cell.
    KyTest::WritePng(folder / "image.png", 100, 45);
    KyTest::WritePng(folder / "diagram.png", 64, 20);
    KyTest::WritePng(folder / "both.png", 30, 30);
    const std::wstring image = Wide(folder / "image.png");
    const std::wstring diagram = Wide(folder / "diagram.png");
    const std::wstring both = Wide(folder / "both.png");
    const std::wstring missing = Wide(folder / "missing.png");

    int stackedBottom = 0;
    std::vector<std::optional<KyExcel::PictureExtent>> keepsNone;
    std::vector<std::optional<KyExcel::PictureExtent>> keepsIts;
    std::vector<std::optional<KyExcel::PictureExtent>> secondOnly;
    const QJsonObject sheet = WrittenSheet(
        [&](KyExcel::Workbook&, KyExcel::Sheet& sheet) {
            // The first picture covers rows 7 to 9, as 45 pixels reach into a third row. Empty and
            // missing names take no row, so the next one starts at 10. Its 20 pixels end exactly
            // at the edge of row 11, which counts as covered, so the last starts at 12. Its 30
            // pixels reach row 13, the returned bottom row.
            stackedBottom = PlaceStacked(sheet, 7, {image, L"", missing, diagram, both});
            // With nothing placed the result is the row before the start, so a caller can go on at
            // the result plus 1 either way.
            EXPECT_EQ(PlaceStacked(sheet, 30, {L"", missing}), 29);
            // The first picture covers columns 0 and 1. The missing one is passed over, so the
            // third starts at column 2.
            keepsNone = PlaceSideBySide(sheet, 40, {image, missing, diagram}, MissingPicture::KeepsNoColumn);
            // Here the missing picture holds column 0. The next starts at 1 and its 100 pixels
            // cover columns 1 and 2, which puts the last at column 3.
            keepsIts = PlaceSideBySide(sheet, 50, {missing, image, both}, MissingPicture::KeepsItsColumn);
            secondOnly = PlaceSideBySide(sheet, 60, {L"", diagram}, MissingPicture::KeepsNoColumn);
        },
        "layout-sheet");
    EXPECT_EQ(stackedBottom, 13);
    const QJsonArray images = sheet["images"].toArray();
    const struct
    {
        int row;
        int column;
        int width;
    } expected[] = {
        {7, 0, 100}, {10, 0, 64}, {12, 0, 30},   // stacked: each below the bottom row of the one before
        {40, 0, 100}, {40, 2, 64},               // the missing one keeps no column
        {50, 1, 100}, {50, 3, 30},               // the missing one keeps column 0
        {60, 0, 64},                             // a lone second picture starts at column 0
    };
    // The images are listed in the order they were placed, so the table above must keep the order
    // of the calls.
    ASSERT_EQ(images.size(), static_cast<qsizetype>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const QJsonObject from = images.at(static_cast<qsizetype>(i)).toObject()["from"].toObject();
        EXPECT_EQ(from["row"].toInt(), expected[i].row) << i;
        EXPECT_EQ(from["col"].toInt(), expected[i].column) << i;
        EXPECT_EQ(images.at(static_cast<qsizetype>(i)).toObject()["width"].toInt(), expected[i].width) << i;
    }
    // The result has one entry per name given, empty for a picture that was not placed. Callers
    // can therefore match entries to names by index, but must test an entry before using it.
    ASSERT_EQ(keepsNone.size(), 3u);
    EXPECT_FALSE(keepsNone[1]);
    EXPECT_EQ(keepsNone[2]->lastColumn, 3) << "64 pixels from column 2 end at the edge of column 3";
    EXPECT_FALSE(keepsIts[0]);
    EXPECT_FALSE(secondOnly[0]);
    EXPECT_EQ(secondOnly[1]->firstColumn, 0);
}

TEST(EngineExcelReportTest, TheProgramsHeaderAndDataFormats)
{
    const QJsonObject sheet = WrittenSheet(
        [](KyExcel::Workbook& workbook, KyExcel::Sheet& sheet) {
            WriteCellText(sheet, 0, 0, L"Name", workbook.AddFormat(ProgramHeaderFormat()));
            // A number in text form must stay a numeric cell when a format is passed along; the
            // last check of this test reads it back as 12.5.
            WriteCellText(sheet, 1, 0, L"12.5", workbook.AddFormat(ProgramDataFormat()));
        },
        "formats");
    const QJsonObject header = KyTest::CellOf(sheet, "A1");
    const QJsonObject data = KyTest::CellOf(sheet, "A2");
    for (const QJsonObject& cell : {header, data}) {
        EXPECT_EQ(cell["align"].toObject()["h"].toString(), "center");
        EXPECT_EQ(cell["align"].toObject()["v"].toString(), "center");
        for (const char* side : {"left", "right", "top"}) {
            EXPECT_EQ(cell["border"].toObject()[side].toObject()["style"].toString(), "thin") << side;
            EXPECT_EQ(cell["border"].toObject()[side].toObject()["color"].toString(), "FF000000") << side;
        }
    }
    // The bottom line is where the two borders differ: medium under the header, thin under data.
    EXPECT_EQ(header["border"].toObject()["bottom"].toObject()["style"].toString(), "medium");
    EXPECT_EQ(data["border"].toObject()["bottom"].toObject()["style"].toString(), "thin");
    EXPECT_EQ(header["fill"].toObject()["pattern"].toString(), "solid");
    // The colour is written as alpha, red, green and blue, so the leading FF means opaque.
    EXPECT_EQ(header["fill"].toObject()["fg"].toString(), "FFD5EAFF");
    EXPECT_TRUE(data["fill"].toObject()["pattern"].isNull());
    EXPECT_EQ(data["value"].toDouble(), 12.5);
}

TEST(EngineExcelReportTest, AFailedSaveShowsTheMessageAndMarksNoRow)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("save");
    CEngineDrawObjectPoint point;
    CEngineHardnessResultData reading;
    ReportedRows rows;
    // The list takes rows of different types and refers to the originals: a successful save marks
    // point and reading themselves, so they must outlive it. Adding a null row is allowed and has
    // no effect on the others.
    rows.Add(&point);
    rows.Add(&reading);
    rows.Add(static_cast<CEngineDrawObjectBase*>(nullptr));

    KyTest::ClearMessageBoxes();
    {
        KyExcel::Workbook workbook;
        KyExcel::Sheet* sheet = workbook.AddSheet(L"Report");
        // An xlsx file is compressed, so it takes thousands of differing texts to exceed the limit
        // of 4096 bytes and make the save fail while writing.
        for (int row = 0; row < 3000; ++row)
            sheet->WriteText(row, 0, L"row " + std::to_wstring(row));
        const KyTest::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(SaveReport(workbook, Wide(folder / "report.xlsx"), &rows));
    }
    EXPECT_EQ(point.IsReportSended(), 0) << "a later export still finds the row new";
    EXPECT_EQ(reading.IsReportSended(), 0);
    // A save that breaks off must not leave a partial report under the requested name.
    EXPECT_FALSE(std::filesystem::exists(folder / "report.xlsx"));
    const std::wstring message = L"엑셀 파일을 생성할 수 없습니다.";
    auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message);
    EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName().toStdWString());
    EXPECT_EQ(boxes[0].type, KyUi::MB_OK);
    EXPECT_EQ(boxes[0].owner, QApplication::activeWindow());

    KyTest::ClearMessageBoxes();
    KyExcel::Workbook unwritable;
    unwritable.AddSheet(L"Report");
    // The folder does not exist and is not created, so this save fails as well. The last argument
    // adds a second line to the message, made of as many blanks as the message has characters.
    EXPECT_FALSE(SaveReport(unwritable, Wide(folder / "missing" / "report.xlsx"), &rows, true));
    boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message + L"\r\n" + std::wstring(message.size(), L' '));

    KyTest::ClearMessageBoxes();
    KyExcel::Workbook workbook;
    workbook.AddSheet(L"Report");
    // The same list is used again after two failures. This save succeeds, so both rows are marked
    // now and no box appears.
    EXPECT_TRUE(SaveReport(workbook, Wide(folder / "보고서.xlsx"), &rows));
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_EQ(point.IsReportSended(), 1);
    EXPECT_EQ(reading.IsReportSended(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "보고서.xlsx"));
}

} // namespace

