// The writer of new workbooks, read back by openpyxl.

#include "Platform/Excel/KyExcelWorkbook.h"

#include "tests/Platform/Excel/ExcelOracle.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace KyExcel;

// Every call overwrites the same picture.png in the temporary home. The test of refused PNGs reads
// that file again after calling this, so the name and place must stay in step with it.
std::optional<Picture> PngPicture(int width, int height)
{
    const std::filesystem::path file = KyTest::TemporaryHome() / "picture.png";
    KyTest::WritePng(file, width, height);
    const std::string bytes = KyTest::ReadFile(file);
    return PictureFromPng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

QString Text(const QJsonObject& cell)
{
    return cell["value"].toString();
}

// One workbook collects the cell kinds, formats and sizes, is saved, and is then checked through
// the JSON description that openpyxl's reading yields. The writer counts rows and columns from 0,
// while the description uses cell names: WriteNumber(1, 0) is read back as A2.
TEST(KyExcelWorkbookTest, CellsFormatsMergesSizesNamesAndTheActiveSheetReadBack)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("writer") / "cells.xlsx";
    Workbook book;
    ASSERT_TRUE(book.IsOpen());
    Sheet* results = book.AddSheet(L"측정 결과");
    Sheet* second = book.AddSheet(L"Statistics");
    ASSERT_TRUE(results && second);

    CellFormat header;
    header.centred = true;
    // SetBorder sets all four sides, so the bottom side has to be changed after it; the other way
    // round, the medium line would be lost.
    header.SetBorder(BorderStyle::Thin).bottom = BorderStyle::Medium;
    header.fill = 0xD5EAFF;
    CellFormat large;
    large.fontSize = 28;
    large.fontColor = PaletteColor(kPaletteBlue);
    CellFormat date;
    date.numberFormat = kDateNumberFormat;
    date.SetBorder(BorderStyle::Thin);
    CellFormat black;
    // Black is the value 0, which must not be taken for "no fill". A3 is checked for a solid
    // FF000000 further down.
    black.fill = 0x000000;
    const Format* headerFormat = book.AddFormat(header);
    EXPECT_EQ(book.AddFormat(header), headerFormat) << "one format per description";

    EXPECT_TRUE(results->WriteText(0, 0, L"이름", headerFormat));
    EXPECT_TRUE(results->WriteText(0, 1, L"tab\there\nline", nullptr));
    EXPECT_TRUE(results->WriteText(0, 2, L"old", nullptr));
    // Without a format nothing remains to be kept, so C1 has to read back as null rather than as
    // "old".
    EXPECT_TRUE(results->WriteText(0, 2, L"", nullptr)) << "an empty text replaces what was there";
    // Here the format counts: D1 has no value, but its border must still reach the file.
    EXPECT_TRUE(results->WriteText(0, 3, L"", book.AddFormat(date)));
    EXPECT_TRUE(results->WriteNumber(1, 0, 12.5, book.AddFormat(large)));
    EXPECT_TRUE(results->WriteNumber(1, 1, -3, nullptr));
    EXPECT_TRUE(results->WriteDate(1, 2, 2024, 2, 29, book.AddFormat(date)));
    // No format is passed, yet D2 must read back as a date. A date in a workbook is a plain number
    // that only its number format marks as a date, so WriteDate has to supply one itself.
    EXPECT_TRUE(results->WriteDate(1, 3, 1999, 12, 31));
    // The space after \x01 ends the escape. A hexadecimal digit in its place, such as the c of
    // "control", would be taken into the character's number.
    EXPECT_TRUE(results->WriteText(2, 0, L"\x01 control", book.AddFormat(black)));
    EXPECT_TRUE(results->WriteText(3, 0, L"merged", nullptr));
    EXPECT_TRUE(results->Merge(3, 4, 0, 2));
    // Columns 4 to 6 are E to G, stored as one run: the description lists it under E, with min 5
    // and max 7 counted from 1.
    EXPECT_TRUE(results->SetColumnWidth(4, 6, 5));
    EXPECT_TRUE(results->SetColumnWidth(7, 7, 0.5));
    EXPECT_TRUE(results->SetRowHeight(5, 37.5));
    EXPECT_TRUE(results->SetRowHeight(6, 4.5));
    EXPECT_TRUE(second->WriteText(0, 0, L"second", nullptr));
    second->Activate();
    ASSERT_TRUE(book.Save(file)) << book.Error();
    // Save closes the workbook, also when it succeeds, so all writing has to come before it.
    EXPECT_FALSE(book.IsOpen());

    const QJsonObject description = KyTest::DescribeXlsx(file);
    EXPECT_EQ(description["active"].toInt(), 1);
    const QJsonObject sheet = KyTest::SheetOf(description, 0);
    EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8("측정 결과"));
    // Activating the second sheet must also leave the first one unselected; with both selected,
    // Excel would treat them as a group.
    EXPECT_FALSE(sheet["selected"].toBool());
    EXPECT_TRUE(KyTest::SheetOf(description, 1)["selected"].toBool());
    EXPECT_EQ(KyTest::SheetOf(description, 1)["name"].toString(), "Statistics");

    const QJsonObject a1 = KyTest::CellOf(sheet, "A1");
    EXPECT_EQ(Text(a1), QString::fromUtf8("이름"));
    EXPECT_EQ(a1["type"].toString(), "s");
    EXPECT_EQ(a1["align"].toObject()["h"].toString(), "center");
    EXPECT_EQ(a1["align"].toObject()["v"].toString(), "center");
    EXPECT_EQ(a1["fill"].toObject()["pattern"].toString(), "solid");
    // Colours are given as RRGGBB and read back as AARRGGBB, with FF for opaque in front.
    EXPECT_EQ(a1["fill"].toObject()["fg"].toString(), "FFD5EAFF");
    const QJsonObject border = a1["border"].toObject();
    for (const char* side : {"left", "right", "top"}) {
        EXPECT_EQ(border[side].toObject()["style"].toString(), "thin") << side;
        EXPECT_EQ(border[side].toObject()["color"].toString(), "FF000000") << side;
    }
    EXPECT_EQ(border["bottom"].toObject()["style"].toString(), "medium");
    EXPECT_EQ(Text(KyTest::CellOf(sheet, "B1")), "tab\there\nline");
    EXPECT_TRUE(KyTest::CellOf(sheet, "C1")["value"].isNull());
    EXPECT_TRUE(KyTest::CellOf(sheet, "D1")["value"].isNull());
    EXPECT_EQ(KyTest::CellOf(sheet, "D1")["border"].toObject()["left"].toObject()["style"].toString(), "thin");

    const QJsonObject a2 = KyTest::CellOf(sheet, "A2");
    EXPECT_EQ(a2["value"].toDouble(), 12.5);
    EXPECT_EQ(a2["type"].toString(), "n");
    EXPECT_EQ(a2["font"].toObject()["size"].toDouble(), 28);
    EXPECT_EQ(a2["font"].toObject()["color"].toString(), "FF0000FF");
    EXPECT_EQ(KyTest::CellOf(sheet, "B2")["value"].toDouble(), -3);
    const QJsonObject c2 = KyTest::CellOf(sheet, "C2");
    EXPECT_EQ(c2["value"].toString(), "2024-02-29T00:00:00");
    EXPECT_EQ(c2["number_format"].toString(), "mm-dd-yy") << "openpyxl's name of format 14";
    EXPECT_EQ(KyTest::CellOf(sheet, "D2")["value"].toString(), "1999-12-31T00:00:00");
    // A control character is written as the escape Excel reads back as the
    // character (openpyxl shows the escape).
    EXPECT_EQ(Text(KyTest::CellOf(sheet, "A3")), "_x0001_ control");
    EXPECT_EQ(KyTest::CellOf(sheet, "A3")["fill"].toObject()["fg"].toString(), "FF000000");

    EXPECT_EQ(sheet["merged"].toArray(), QJsonArray({"A4:C5"}));
    const QJsonObject columns = sheet["columns"].toObject();
    const QJsonObject fifth = columns["E"].toObject();
    // The file stores a width in units of 7 pixels, padding included. Five characters are 5 * 7 +
    // 5 = 40 pixels, stored as about 5.714, and multiplying by 7 and rounding brings the 40 back.
    EXPECT_EQ(std::lround(fifth["width"].toDouble() * 7), 40) << "5 characters are 40 pixels";
    EXPECT_EQ(fifth["min"].toInt(), 5);
    EXPECT_EQ(fifth["max"].toInt(), 7);
    EXPECT_EQ(std::lround(columns["H"].toObject()["width"].toDouble() * 7), 6) << "half a character is 6 pixels";
    // The keys are row numbers counted from 1, so "6" is the row set through index 5.
    EXPECT_EQ(sheet["rows"].toObject()["6"].toDouble(), 37.5);
    EXPECT_EQ(sheet["rows"].toObject()["7"].toDouble(), 4.5);
}

// Widths are kept as runs of columns, and a later call may cut an earlier run. Columns 0 to 5 get
// 20, then 0 to 2 get 18, which leaves D to F at 20. Setting E to 20 again must not split that
// run.
TEST(KyExcelWorkbookTest, ALaterColumnWidthReplacesOnlyTheColumnsItNames)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("widths") / "widths.xlsx";
    Workbook book;
    Sheet* sheet = book.AddSheet(L"Widths");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->SetColumnWidth(0, 5, 20));
    EXPECT_TRUE(sheet->SetColumnWidth(0, 2, 18));
    EXPECT_TRUE(sheet->SetColumnWidth(4, 4, 20)) << "the same width again";
    EXPECT_TRUE(sheet->SetColumnWidth(9, 9, 5));
    ASSERT_TRUE(book.Save(file)) << book.Error();

    const QJsonObject columns = KyTest::SheetOf(KyTest::DescribeXlsx(file), 0)["columns"].toObject();
    const struct
    {
        const char* first;
        int min, max;
        // Pixels are 7 per character plus 5: 18 gives 131, 20 gives 145 and 5 gives 40.
        long pixels;
    } runs[] = {{"A", 1, 3, 131}, {"D", 4, 6, 145}, {"J", 10, 10, 40}};
    for (const auto& run : runs) {
        const QJsonObject column = columns[run.first].toObject();
        EXPECT_EQ(column["min"].toInt(), run.min) << run.first;
        EXPECT_EQ(column["max"].toInt(), run.max) << run.first;
        EXPECT_EQ(std::lround(column["width"].toDouble() * 7), run.pixels) << run.first;
    }
    // Exactly three runs may exist; a fourth would mean that repeating a width had split D to F.
    EXPECT_EQ(columns.size(), 3);
}

// The palette is checked twice: directly as numbers, then as font colours that went through a
// saved file. Indexes without a colour yield nullopt instead of a substitute; 63 still has a
// colour, 64 has none.
TEST(KyExcelWorkbookTest, PaletteNumbersAreTheirRgbColours)
{
    const struct
    {
        int index;
        std::optional<uint32_t> rgb;
    } cases[] = {{10, 0xFF0000}, {12, 0x0000FF}, {17, 0x008000}, {63, 0x333333}, {0, std::nullopt},
                 {8, std::nullopt}, {64, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(PaletteColor(c.index), c.rgb) << c.index;

    const std::filesystem::path file = KyTest::MakeTemporaryFolder("palette") / "palette.xlsx";
    Workbook book;
    Sheet* sheet = book.AddSheet(L"LineProfile");
    const int palette[] = {kPaletteRed, kPaletteGreen, kPaletteBlue, kPaletteGray80};
    for (int row = 0; row < 4; ++row) {
        CellFormat format;
        format.fontColor = PaletteColor(palette[row]);
        sheet->WriteText(row, 0, L"channel", book.AddFormat(format));
    }
    ASSERT_TRUE(book.Save(file));
    const QJsonObject written = KyTest::SheetOf(KyTest::DescribeXlsx(file), 0);
    const char* expected[] = {"FFFF0000", "FF008000", "FF0000FF", "FF333333"};
    // The order of the expected colours follows the palette array above: row 0 holds red and is
    // read back from A1.
    for (int row = 0; row < 4; ++row) {
        const std::string reference = "A" + std::to_string(row + 1);
        EXPECT_EQ(KyTest::CellOf(written, reference.c_str())["font"].toObject()["color"].toString(), expected[row]);
    }
}

// Column widths and row heights that the picture table runs over: 0, below
// one character, the defaults, and sizes whose pixels round.
constexpr double kWidths[] = {8.43, 0, 0.5, 1, 5, 2.3, 0.1, 18, 20};
// Both tables have nine entries. The second layout built from them steps through the widths two at
// a time, which reaches all of them only because nine is odd; with an even number of widths it
// would skip half.
constexpr double kHeights[] = {15, 0, 4.5, 12.75, 16.5, 37.5, 0.7, 24.5, 43.5};

// InsertPicture predicts which cells a picture covers, and the saved anchor states the same
// independently. Each prediction is kept by layout and picture and compared with the anchor read
// back, so code that places things below a picture can rely on the returned extent.
TEST(KyExcelWorkbookTest, PictureExtentsEqualTheAnchorsOfTheFile)
{
    // A default cell is 64 by 20 pixels. The second, third and fourth pictures fit it exactly,
    // fall one pixel short and exceed it by one. The last two are very wide and very tall: 2000
    // pixels cross 31 default columns, 900 pixels cover 45 default rows.
    const struct
    {
        int width;
        int height;
        int row;
        int column;
    } pictures[] = {
        {1, 1, 0, 0},     {64, 20, 0, 3},   {63, 19, 4, 6},    {65, 21, 8, 9},   {100, 45, 12, 12},
        {7, 5, 16, 15},   {300, 200, 20, 1}, {40, 6, 30, 24},  {12, 17, 34, 27}, {141, 33, 38, 30},
        {2000, 10, 44, 0}, {5, 900, 50, 40},
    };
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("extents") / "extents.xlsx";
    Workbook book;
    std::vector<std::vector<PictureExtent>> computed;
    for (int layout = 0; layout < 3; ++layout) {
        Sheet* sheet = book.AddSheet(L"S" + std::to_wstring(layout));
        ASSERT_TRUE(sheet);
        // The first layout keeps the defaults; the others cycle through the
        // sizes above, so that every picture crosses unlike cells.
        if (layout > 0) {
            // The sizes are set before any picture is inserted, because InsertPicture returns its
            // extent at once and can only count with the sizes known by then. With layout 2 the
            // widths begin 8.43, 0.5, 5, 0.1, 20, and then 0.
            for (int column = 0; column < 80; ++column)
                ASSERT_TRUE(sheet->SetColumnWidth(column, column, kWidths[(column * layout) % std::size(kWidths)]));
            for (int row = 0; row < 200; ++row)
                ASSERT_TRUE(sheet->SetRowHeight(row, kHeights[(row + layout) % std::size(kHeights)]));
        }
        // Starts the list of this layout; computed.back() below refers to it.
        computed.emplace_back();
        for (const auto& p : pictures) {
            const std::optional<Picture> picture = PngPicture(p.width, p.height);
            ASSERT_TRUE(picture);
            const std::optional<PictureExtent> extent = sheet->InsertPicture(p.row, p.column, *picture);
            ASSERT_TRUE(extent) << book.Error();
            computed.back().push_back(*extent);
        }
    }
    ASSERT_TRUE(book.Save(file)) << book.Error();

    const QJsonObject description = KyTest::DescribeXlsx(file);
    for (int layout = 0; layout < 3; ++layout) {
        const QJsonArray images = KyTest::SheetOf(description, layout)["images"].toArray();
        // The pictures are matched by position, so the count must agree before the loop indexes
        // into the array.
        ASSERT_EQ(images.size(), static_cast<qsizetype>(std::size(pictures)));
        for (std::size_t i = 0; i < std::size(pictures); ++i) {
            const QJsonObject image = images.at(static_cast<qsizetype>(i)).toObject();
            const QJsonObject from = image["from"].toObject();
            const QJsonObject to = image["to"].toObject();
            const PictureExtent& extent = computed[layout][i];
            const std::string where = "layout " + std::to_string(layout) + ", picture " + std::to_string(i);
            // A picture begins at the top left corner of its cell, so both starting offsets are 0.
            EXPECT_EQ(from["colOff"].toInt(), 0) << where;
            EXPECT_EQ(from["rowOff"].toInt(), 0) << where;
            EXPECT_EQ(extent.firstRow, from["row"].toInt()) << where;
            EXPECT_EQ(extent.firstColumn, from["col"].toInt()) << where;
            EXPECT_EQ(extent.lastRow, to["row"].toInt()) << where;
            EXPECT_EQ(extent.lastColumn, to["col"].toInt()) << where;
            EXPECT_EQ(image["width"].toInt(), pictures[i].width) << where;
            EXPECT_EQ(image["height"].toInt(), pictures[i].height) << where;
        }
    }
    // An exact fit ends at the edge of the next cell, in the default layout.
    EXPECT_EQ(computed[0][1], (PictureExtent{0, 3, 1, 4}));
    // One pixel less in each direction, 63 by 19, and the picture ends in the cell where it
    // starts.
    EXPECT_EQ(computed[0][2], (PictureExtent{4, 6, 4, 6}));
}

// Checks the conversions by themselves, without a file, so that a wrong picture extent can be told
// apart from a wrong cell size.
TEST(KyExcelWorkbookTest, PixelSizesOfColumnsAndRows)
{
    const struct
    {
        double width;
        // From one character on, the pixels are 7 per character plus 5: 8.43 gives 64 and 255
        // gives 1790. Below that the width scales to the 12 pixels of one character, so 0.5 gives
        // 6. Both rules meet at 1.
        uint32_t pixels;
    } columns[] = {{0, 0}, {0.1, 1}, {0.5, 6}, {0.99, 12}, {1, 12}, {5, 40}, {8.43, 64}, {18, 131}, {255, 1790}};
    for (const auto& c : columns)
        EXPECT_EQ(ColumnPixels(c.width), c.pixels) << c.width;
    const struct
    {
        double height;
        // A point is 4/3 of a pixel and the fraction is dropped: 0.7 is 0.93 pixels and gives 0,
        // 409 is 545.33 and gives 545.
        uint32_t pixels;
    } rows[] = {{0, 0}, {0.7, 0}, {4.5, 6}, {12.75, 17}, {15, 20}, {16.5, 22}, {37.5, 50}, {409, 545}};
    for (const auto& r : rows)
        EXPECT_EQ(RowPixels(r.height), r.pixels) << r.height;
}

TEST(KyExcelWorkbookTest, PngPicturesAreCheckedAndLoseTheirResolution)
{
    const std::optional<Picture> picture = PngPicture(30, 12);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 30u);
    EXPECT_EQ(picture->height, 12u);
    const std::string png(picture->png.begin(), picture->png.end());
    // pHYs is the PNG chunk that states the pixel density. It must be gone from the picture's
    // bytes, while the closing IEND chunk has to remain.
    EXPECT_EQ(png.find("pHYs"), std::string::npos);
    EXPECT_NE(png.find("IEND"), std::string::npos);

    // This is the file the PngPicture call above left behind, before PictureFromPng changed
    // anything; the damaged variants below are cut from it.
    const std::string whole = KyTest::ReadFile(KyTest::TemporaryHome() / "picture.png");
    // A PNG starts with 8 signature bytes, then the IHDR chunk with width and height at bytes 16
    // to 23. The cases stop after the signature, inside IHDR and just before the last checksum.
    // Another puts an IDAT chunk of 13 bytes first, and the last one zeroes the size. Its checksum
    // is not recomputed, yet the reason expected is the missing size.
    const struct
    {
        // Held as std::string, because several cases contain zero bytes; the ones built from
        // literals of zeros pass their length, as the text would otherwise end at the first zero.
        std::string bytes;
        const char* reason;
    } refused[] = {
        {"", "not a PNG"},
        {"GIF89a\x01\x00\x01\x00", "not a PNG"},
        {whole.substr(0, 8), "cut off"},
        {whole.substr(0, 20), "cut off"},
        {whole.substr(0, whole.size() - 4), "cut off"},
        {whole.substr(0, 8) + std::string("\0\0\0\x0dIDAT", 8) + std::string(17, '\0'), "no header"},
        {whole.substr(0, 16) + std::string(8, '\0') + whole.substr(24), "no size"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(PictureFromPng(std::vector<uint8_t>(r.bytes.begin(), r.bytes.end()), &error));
        // The reason needs to occur only somewhere in the message, so its other wording may change
        // freely.
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

// Every refused call goes to the same open workbook. The valid write and the save at the end then
// show that no refusal closed it or left half an entry behind.
TEST(KyExcelWorkbookTest, RefusedNamesCellsAndSizesLeaveTheWorkbookUsable)
{
    Workbook book;
    ASSERT_TRUE(book.AddSheet(L"Sheet"));
    // "sheet" is refused because names are compared without regard to case and "Sheet" exists. The
    // last two are one character over the limit of 31 and a lone surrogate, which is no valid
    // character.
    for (const std::wstring& name : std::vector<std::wstring>{L"", L"a[b", L"a:b", L"a*b", L"a?b", L"a/b", L"a\\b", L"sheet",
                                    std::wstring(32, L'x'), std::wstring(1, wchar_t(0xD800))})
        EXPECT_EQ(book.AddSheet(name), nullptr) << book.Error();
    // The limit counts characters, not bytes: these 31 take 93 bytes in UTF-8 and are still
    // accepted.
    EXPECT_TRUE(book.AddSheet(std::wstring(31, L'가')));
    Sheet* sheet = book.GetSheet(0);
    // A sheet has 1048576 rows and 16384 columns. Counted from 0, these indexes are therefore the
    // first ones past the end.
    EXPECT_FALSE(sheet->WriteText(1048576, 0, L"x"));
    EXPECT_FALSE(sheet->WriteText(0, 16384, L"x"));
    EXPECT_FALSE(sheet->WriteText(-1, 0, L"x"));
    // With a 32-bit wchar_t this is the first value after the last Unicode code point, 0x10FFFF.
    EXPECT_FALSE(sheet->WriteText(0, 0, std::wstring(1, wchar_t(0x110000))));
    // One character more than the 32767 that a cell can hold.
    EXPECT_FALSE(sheet->WriteText(0, 0, std::wstring(32768, L'x')));
    EXPECT_FALSE(sheet->WriteNumber(0, 0, std::nan("")));
    EXPECT_FALSE(sheet->WriteNumber(0, 0, HUGE_VAL));
    EXPECT_FALSE(sheet->WriteDate(0, 0, 1899, 12, 31));
    EXPECT_FALSE(sheet->WriteDate(0, 0, 2024, 13, 1));
    // The last row lies before the first; ranges are refused, not swapped round. The column range
    // 3 to 2 below is the same case.
    EXPECT_FALSE(sheet->Merge(2, 1, 0, 0));
    EXPECT_FALSE(sheet->Merge(0, 0, 0, 0)) << "a single cell";
    EXPECT_FALSE(sheet->SetColumnWidth(0, 0, -1));
    // 255 characters is the widest column and 409 points the highest row, so 256 here and 410
    // below are just beyond.
    EXPECT_FALSE(sheet->SetColumnWidth(0, 0, 256));
    EXPECT_FALSE(sheet->SetColumnWidth(3, 2, 5));
    EXPECT_FALSE(sheet->SetRowHeight(0, 410));
    EXPECT_FALSE(sheet->SetRowHeight(0, std::nan("")));
    EXPECT_FALSE(sheet->InsertPicture(0, 0, Picture{}));
    // The very last cell, XFD1048576, is still valid, which pins the limits from the inside.
    EXPECT_TRUE(sheet->WriteText(1048575, 16383, L"last"));
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("refused") / "refused.xlsx";
    ASSERT_TRUE(book.Save(file)) << book.Error();
    const QJsonObject description = KyTest::DescribeXlsx(file);
    EXPECT_EQ(Text(KyTest::CellOf(KyTest::SheetOf(description, 0), "XFD1048576")), "last");
    // The 31-character sheet is at index 1, directly after "Sheet", so none of the refused names
    // left a sheet in between.
    EXPECT_EQ(KyTest::SheetOf(description, 1)["name"].toString().size(), 31);
}

// Covers three ways in which no workbook comes about: a write that fails midway, a target folder
// that does not exist, and a workbook dropped without saving. After each of them the folder must
// hold just the older report, with its old content.
TEST(KyExcelWorkbookTest, AFailedSaveKeepsTheOlderFileAndWritesNothingElse)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("failed");
    const std::filesystem::path file = folder / "report.xlsx";
    KyTest::WriteFile(file, "older report");
    {
        Workbook book;
        Sheet* sheet = book.AddSheet(L"Sheet");
        // 2000 different texts are meant to make the output larger than the 4096 bytes allowed
        // below, so that the save breaks off while writing.
        for (int row = 0; row < 2000; ++row)
            sheet->WriteText(row, 0, L"text of row " + std::to_wstring(row));
        // The limit holds until the end of the block. Being declared after the workbook, it is
        // lifted before the workbook is destroyed, and the checks behind the block run without it.
        const KyTest::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(book.Save(file));
        EXPECT_FALSE(book.Error().empty());
    }
    EXPECT_EQ(KyTest::ReadFile(file), "older report");
    // One entry means that no partial or temporary file stayed beside the report.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    Workbook missingFolder;
    missingFolder.AddSheet(L"Sheet");
    EXPECT_FALSE(missingFolder.Save(folder / "missing" / "report.xlsx"));
    // This path could be written, but the failed attempt has already used up the workbook. The
    // refusal also keeps the older report intact for the last check.
    EXPECT_FALSE(missingFolder.Save(file)) << "a workbook is saved once";
    // After a save, even a failed one, no sheet can be added; the caller gets a null pointer.
    EXPECT_EQ(missingFolder.AddSheet(L"Later"), nullptr);

    {
        // The block ends without a Save, so destroying the workbook must not write anything by
        // itself.
        Workbook unsaved;
        unsaved.AddSheet(L"Sheet")->WriteText(0, 0, L"never written");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(KyTest::ReadFile(file), "older report");
}

} // namespace
