// LibreOffice reads every kind of workbook the layer writes: a new one from
// the writer, with pictures and formats, and an openpyxl workbook changed by
// the patcher, with a picture and an appended sheet.

#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "Platform/Excel/KyExcelWorkbook.h"

#include "tests/Platform/Excel/ExcelOracle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace KyExcel;

// Writes a plain PNG of the given size to disk and builds the Picture from the file's bytes. The
// file stays in the caller's folder, so the two calls in this test use different names.
Picture PngPicture(const std::filesystem::path& file, int width, int height)
{
    KyTest::WritePng(file, width, height);
    const std::string bytes = KyTest::ReadFile(file);
    return *PictureFromPng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Both workbooks are saved first and then converted together. The sheets are compared twice: as a
// set of names, then by the start of each sheet's CSV text.
TEST(KyExcelLibreOfficeTest, LibreOfficeReadsTheTextsOfEveryWorkbookWritten)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("office");
    const std::filesystem::path written = folder / "written.xlsx";
    {
        Workbook book;
        Sheet* results = book.AddSheet(L"측정 결과");
        Sheet* statistics = book.AddSheet(L"Statistics");
        CellFormat bordered;
        bordered.centred = true;
        // SetBorder hands back the format it changed, so the fill lands in the same description as
        // the border.
        bordered.SetBorder(BorderStyle::Thin).fill = 0xC6E0B4;
        const Format* format = book.AddFormat(bordered);
        results->WriteText(0, 0, L"이름", format);
        results->WriteText(0, 1, L"값", format);
        results->WriteText(1, 0, L"Circle1", nullptr);
        results->WriteNumber(1, 1, 12.5, nullptr);
        results->WriteText(2, 0, L"text, with a comma", nullptr);
        // A cell with a format but no text gives an empty CSV field, hence the comma that ends the
        // expected third line.
        results->WriteText(2, 1, L"", format);
        results->WriteText(3, 0, L"merged", nullptr);
        // The arguments are first row, last row, first column, last column, counted from 0: this
        // merges A4:B5.
        results->Merge(3, 4, 0, 1);
        results->SetColumnWidth(0, 1, 18);
        results->SetRowHeight(0, 24.5);
        ASSERT_TRUE(results->InsertPicture(6, 0, PngPicture(folder / "picture.png", 90, 40)));
        statistics->WriteText(0, 0, L"평균", nullptr);
        statistics->WriteNumber(0, 1, -3, nullptr);
        statistics->Activate();
        ASSERT_TRUE(book.Save(written)) << book.Error();
    }

    const std::filesystem::path patched = folder / "patched.xlsx";
    {
        std::string error;
        const auto book = ExistingWorkbook::Open(KyTest::MakeFixture(folder), error);
        ASSERT_TRUE(book) << error;
        ASSERT_TRUE(book->SetText(0, 0, 0, L"1.25 mm"));
        ASSERT_TRUE(book->SetNumber(0, 0, 1, 42));
        // D4 becomes an empty text cell. The expected lines of this sheet still have three fields,
        // so it must not widen the CSV to a fourth column.
        ASSERT_TRUE(book->SetEmptyText(0, 3, 3));
        ASSERT_TRUE(book->SetText(1, 0, 0, L"바뀜"));
        ASSERT_TRUE(book->AnchorPicture(0, 10, 0, PngPicture(folder / "anchored.png", 20, 20)));
        // The second row is one cell shorter than the first; the CSV fills it up with an empty
        // field, as in "c, d" followed by a comma.
        ASSERT_TRUE(book->AppendSheet(L"추가", {{{L"a", false}, {L"b", true}}, {{L"c, d", false}}}));
        ASSERT_TRUE(book->Save(patched)) << book->Error();
    }

    // Each key is the workbook's file name without its extension, a hyphen and the sheet name, so
    // renaming either file above changes the keys expected below.
    const std::map<std::string, std::string> texts = KyTest::ConvertToCsv({written, patched}, folder);
    // Each value is only the beginning of a sheet's text. For the patched workbook it also holds
    // cells that the test never sets, which shows that they survive the patching.
    const std::map<std::string, std::string> expected = {
        {"written-측정 결과", "이름,값\n"
                              "Circle1,12.5\n"
                              "\"text, with a comma\",\n"
                              "merged,\n"},
        {"written-Statistics", "평균,-3\n"},
        {"patched-결과", "1.25 mm,42,\n"
                         "12.5,측정값,\n"
                         ",,25\n"}, // the formula, calculated
        {"patched-Data", "바뀜,r1c2,r1c3\n"},
        {"patched-Pictures", "with a picture\n"},
        {"patched-추가", "a,b\n\"c, d\",\n"},
    };
    const auto names = [](const std::map<std::string, std::string>& sheets) {
        std::set<std::string> keys;
        for (const auto& [name, text] : sheets)
            keys.insert(name);
        return keys;
    };
    // The loop below walks the expected sheets only, so a surplus sheet would go unnoticed without
    // this comparison.
    ASSERT_EQ(names(texts), names(expected)) << "the sheets written, against those expected";
    for (const auto& [sheet, start] : expected) {
        const auto found = texts.find(sheet);
        ASSERT_NE(found, texts.end()) << sheet;
        // The first lines, as LibreOffice wrote them (with its own line ends).
        std::string text = found->second;
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        // Whatever follows the expected start is ignored. A text shorter than the start still
        // fails, because substr then returns less.
        EXPECT_EQ(text.substr(0, start.size()), start) << sheet << ":\n" << text;
    }
}

} // namespace
