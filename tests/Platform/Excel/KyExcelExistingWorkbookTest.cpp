// The reader and patcher of existing workbooks, on fixtures made by openpyxl;
// every change is read back by our reader and by openpyxl.

#include "Platform/Excel/KyExcelExistingWorkbook.h"

#include "Platform/Excel/KyExcelWorkbook.h"
#include "Platform/Excel/KyExcelZip.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Platform/Excel/ZipBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using namespace KyExcel;

// A failed open is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The result may therefore be null, and a caller has to assert on it before using it.
std::unique_ptr<ExistingWorkbook> OpenOrFail(const std::filesystem::path& file)
{
    std::string error;
    std::unique_ptr<ExistingWorkbook> book = ExistingWorkbook::Open(file, error);
    EXPECT_TRUE(book) << error;
    return book;
}

std::unique_ptr<ZipArchive> ReadAll(const std::filesystem::path& file)
{
    std::string error;
    // The filter accepts every name, so the comparisons and lookups below are not limited to the
    // parts a workbook reader would ask for.
    std::unique_ptr<ZipArchive> archive = ZipArchive::Read(file, [](std::string_view) { return true; }, error);
    EXPECT_TRUE(archive) << error;
    return archive;
}

// Every entry of before that is not named in changed is in after with the
// same inflated and the same stored bytes.
void ExpectUntouchedEntriesKept(const std::filesystem::path& before, const std::filesystem::path& after,
                                const std::set<std::string>& changed)
{
    const auto old = ReadAll(before);
    const auto now = ReadAll(after);
    // ASSERT leaves only this helper, not the test that called it; the test goes on after a
    // failure here.
    ASSERT_TRUE(old && now);
    for (const ZipEntry& entry : old->Entries()) {
        // The lookup may give null for an entry named in changed, as xl/calcChain.xml does once it
        // is dropped, so the pointer is used only after the skip. Entries found only in the new
        // archive are not looked at.
        const ZipEntry* kept = now->Find(entry.name);
        if (changed.count(entry.name))
            continue;
        ASSERT_TRUE(kept) << entry.name;
        EXPECT_EQ(kept->content, entry.content) << entry.name;
        ZipArchive::StoredEntry oldStored;
        ZipArchive::StoredEntry newStored;
        // Equal inflated content could also come from an entry that was packed again. Comparing
        // the stored bytes and the method as well shows that the entry was carried over as it was.
        ASSERT_TRUE(old->ReadStored(entry, oldStored) && now->ReadStored(*kept, newStored));
        EXPECT_EQ(newStored.bytes, oldStored.bytes) << entry.name;
        EXPECT_EQ(newStored.method, oldStored.method) << entry.name;
    }
}

// Each call writes over the same file in the temporary home. That does no harm, since the bytes
// are in memory before the next call. The result of PictureFromPng is dereferenced unchecked, so
// width and height must make a picture it accepts.
Picture PngPicture(int width, int height)
{
    const std::filesystem::path file = KyTest::TemporaryHome() / "anchored.png";
    KyTest::WritePng(file, width, height, 0xCC3300);
    const std::string bytes = KyTest::ReadFile(file);
    return *PictureFromPng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// What is left of a described cell without its value and type is taken as its style, so two cells
// with different contents can be compared. The removal works on a copy.
QJsonObject StyleOf(const QJsonObject& cell)
{
    QJsonObject style = cell;
    style.remove("value");
    style.remove("type");
    return style;
}

TEST(KyExcelExistingWorkbookTest, SheetsInOrderAndTheTextsOfTheirUsedRangesAgreeWithOpenpyxl)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("read");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const auto book = OpenOrFail(fixture);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->SheetCount(), 3);
    EXPECT_EQ(book->SheetName(0), L"결과");
    EXPECT_EQ(book->SheetName(1), L"Data");
    EXPECT_EQ(book->SheetName(2), L"Pictures");
    // Index 3 is one past the last sheet and gives an empty name, not an error.
    EXPECT_EQ(book->SheetName(3), L"");

    // The first row and column count from 0 and the last ones are exclusive: lastRow 6 means that
    // the lowest cell is in row index 5, which is row 6 in Excel.
    const UsedRange first = book->GetUsedRange(0);
    EXPECT_EQ(first.firstRow, 0);
    EXPECT_EQ(first.lastRow, 6) << "the empty row 7 holds no cell";
    EXPECT_EQ(first.firstColumn, 0);
    EXPECT_EQ(first.lastColumn, 4);
    const UsedRange data = book->GetUsedRange(1);
    EXPECT_EQ(data.lastRow, 7);
    EXPECT_EQ(data.lastColumn, 3);

    EXPECT_EQ(book->ReadText(0, 0, 0), L"{Circle1:DIAMETER}");
    EXPECT_EQ(book->ReadText(0, 1, 1), L"측정값");
    EXPECT_EQ(book->ReadText(0, 3, 3), L"  spaced  ");
    EXPECT_EQ(book->ReadText(0, 1, 0), L"") << "a number has no text";
    EXPECT_EQ(book->ReadText(0, 2, 2), L"") << "nor has a formula";
    EXPECT_EQ(book->ReadText(0, 100, 100), L"");
    // Sheet 7 does not exist; both ways of reading answer with nothing.
    EXPECT_EQ(book->ReadText(7, 0, 0), L"");
    EXPECT_TRUE(book->TextCells(7).empty());
    EXPECT_EQ(book->ReadText(1, 0, 0), L"r1c1") << "the runs of a shared string, without its phonetic hint";

    // Every text cell of every sheet reads as openpyxl reads it, and the text
    // cells are those openpyxl finds, row by row.
    const QJsonObject description = KyTest::DescribeXlsx(fixture);
    for (int sheet = 0; sheet < 3; ++sheet) {
        const QJsonObject cells = KyTest::SheetOf(description, sheet)["cells"].toObject();
        // JSON keys come in text order, where A10 stands before A2, so the expected cells go into
        // a set. The order of our own reader is checked separately below.
        std::set<std::tuple<int, int, QString>> expected;
        int texts = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject cell = it.value().toObject();
            if (cell["type"].toString() != "s")
                continue;
            const std::string reference = it.key().toStdString();
            // Splits a reference such as AA10 into its letters and its number. The loop needs no
            // length check, because a std::string yields a null character at its end.
            std::size_t letters = 0;
            while (std::isalpha(static_cast<unsigned char>(reference[letters])))
                ++letters;
            // The letters are a number in base 26 with digits from 1 to 26: AA gives 1 * 26 + 1 =
            // 27, and one less is the column from 0, here 26. The row 10 becomes 9 in the same
            // way.
            int column = 0;
            for (std::size_t i = 0; i < letters; ++i)
                column = column * 26 + (reference[i] - 'A' + 1);
            const int row = std::stoi(reference.substr(letters)) - 1;
            EXPECT_EQ(QString::fromStdWString(book->ReadText(sheet, row, column - 1)), cell["value"].toString())
                << reference;
            expected.insert({row, column - 1, cell["value"].toString()});
            ++texts;
        }
        // Without this check a sheet in which neither side finds a text would pass as agreement.
        EXPECT_GT(texts, 0) << sheet;
        std::set<std::tuple<int, int, QString>> found;
        // The start value sorts before the first possible cell (0, 0). Pairs compare by row and
        // then by column, and the strict comparison also rules out a cell listed twice.
        std::pair<int, int> previous{-1, -1};
        for (const StoredText& cell : book->TextCells(sheet)) {
            found.insert({cell.row, cell.column, QString::fromStdWString(cell.text)});
            EXPECT_LT(previous, std::make_pair(cell.row, cell.column)) << "in order";
            previous = {cell.row, cell.column};
        }
        EXPECT_EQ(found, expected) << sheet;
    }
}

// Here the file comes from our own Workbook instead of openpyxl, so the writer and the reader are
// checked against each other.
TEST(KyExcelExistingWorkbookTest, TheWritersSharedStringsAndEscapesReadBack)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("written") / "written.xlsx";
    {
        Workbook writer;
        Sheet* sheet = writer.AddSheet(L"측정 결과");
        // The same text goes into two cells, and the second one is read back below: it must find
        // its text even if the file holds that text once.
        sheet->WriteText(0, 0, L"first");
        sheet->WriteText(0, 1, L"first");
        // XML 1.0 cannot hold the character U+0001, not even as a character reference, so it
        // returns only if the writer escapes it and the reader undoes that. The space after \x01
        // ends the hex escape, which would otherwise take in the c of control.
        sheet->WriteText(2, 3, L"\x01 control, tab\t");
        sheet->WriteNumber(1, 0, 5);
        ASSERT_TRUE(writer.Save(file));
    }
    const auto book = OpenOrFail(file);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->SheetName(0), L"측정 결과");
    EXPECT_EQ(book->ReadText(0, 0, 1), L"first");
    EXPECT_EQ(book->ReadText(0, 2, 3), L"\x01 control, tab\t");
    const UsedRange range = book->GetUsedRange(0);
    // The cell furthest out is at row 2, column 3, so the exclusive ends are 3 and 4.
    EXPECT_EQ(range.lastRow, 3);
    EXPECT_EQ(range.lastColumn, 4);
}

// The workbook is described before and after one save with many changes. Each change must arrive
// in both readers, and what was not changed must stay equal, down to the stored bytes of the other
// entries.
TEST(KyExcelExistingWorkbookTest, SetCellsKeepTheirStylesAndEveryOtherPartItsBytes)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("set");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const std::filesystem::path patched = folder / "patched.xlsx";
    const QJsonObject before = KyTest::DescribeXlsx(fixture);

    enum class Kind { Text, Number, Empty };
    // Each change names its cell twice: the reference finds it in openpyxl's description, the row
    // and column from 0 address it in our book. XFD is 24 * 676 + 6 * 26 + 4 = 16384, so the last
    // column has index 16383. A7 follows B7 on purpose of order: its cell has to go in front of
    // one that is already set.
    const struct
    {
        int sheet;
        const char* reference;
        int row;
        int column;
        Kind kind;
        std::wstring text;
        double number;
    } changes[] = {
        {0, "A1", 0, 0, Kind::Number, L"", 1.25},            // styled text cell
        {0, "B1", 0, 1, Kind::Empty, L"", 0},                // the picture marker
        {0, "A2", 1, 0, Kind::Text, L"12 mm", 0},           // a number becomes text
        {0, "C3", 2, 2, Kind::Text, L"was a formula", 0},   // named in the calculation chain
        {0, "D4", 3, 3, Kind::Text, L" 여백 \nline ", 0},     // white space kept
        {0, "E2", 1, 4, Kind::Text, L"in a styled column", 0},
        {0, "A9", 8, 0, Kind::Number, L"", -0.5},            // a new row
        {0, "A5", 4, 0, Kind::Text, L"between rows", 0},
        {1, "B7", 6, 1, Kind::Text, L"r7c2", 0},
        {1, "A7", 6, 0, Kind::Text, L"before B7", 0},
        {1, "XFD1048576", 1048575, 16383, Kind::Text, L"last", 0},
    };
    {
        const auto book = OpenOrFail(fixture);
        ASSERT_TRUE(book);
        for (const auto& c : changes) {
            bool done = false;
            switch (c.kind) {
            case Kind::Text:
                done = book->SetText(c.sheet, c.row, c.column, c.text);
                break;
            case Kind::Number:
                done = book->SetNumber(c.sheet, c.row, c.column, c.number);
                break;
            case Kind::Empty:
                done = book->SetEmptyText(c.sheet, c.row, c.column);
                break;
            }
            EXPECT_TRUE(done) << c.reference << ": " << book->Error();
        }
        // Refused are a value that is not a number, a row below 0, the column after the last, an
        // unknown sheet and a text one character over Excel's limit of 32767. Two of these aim at
        // A1, which must still hold the 1.25 from the table when it is read back.
        EXPECT_FALSE(book->SetNumber(0, 0, 0, std::nan("")));
        EXPECT_FALSE(book->SetText(0, -1, 0, L"x"));
        EXPECT_FALSE(book->SetText(0, 0, 16384, L"x"));
        EXPECT_FALSE(book->SetText(5, 0, 0, L"x"));
        EXPECT_FALSE(book->SetText(0, 0, 0, std::wstring(32768, L'x')));
        ASSERT_TRUE(book->Save(patched)) << book->Error();
    }

    const auto reread = OpenOrFail(patched);
    ASSERT_TRUE(reread);
    const QJsonObject after = KyTest::DescribeXlsx(patched);
    for (const auto& c : changes) {
        const QJsonObject cell = KyTest::CellOf(KyTest::SheetOf(after, c.sheet), c.reference);
        const QJsonObject old = KyTest::CellOf(KyTest::SheetOf(before, c.sheet), c.reference);
        switch (c.kind) {
        case Kind::Text:
            EXPECT_EQ(reread->ReadText(c.sheet, c.row, c.column), c.text) << c.reference;
            EXPECT_EQ(cell["value"].toString(), QString::fromStdWString(c.text)) << c.reference;
            break;
        case Kind::Number:
            EXPECT_EQ(reread->ReadText(c.sheet, c.row, c.column), L"") << c.reference;
            // An exact comparison works here because 1.25 and -0.5 have exact binary forms.
            EXPECT_EQ(cell["value"].toDouble(), c.number) << c.reference;
            EXPECT_EQ(cell["type"].toString(), "n") << c.reference;
            break;
        case Kind::Empty:
            EXPECT_EQ(reread->ReadText(c.sheet, c.row, c.column), L"") << c.reference;
            // A JSON null also turns into an empty string, so a cell that is kept for its style
            // but has no value passes.
            EXPECT_TRUE(cell["value"].toString().isEmpty()) << c.reference;
            break;
        }
        // A cell that was not in the fixture has no earlier style to compare with. The one created
        // in a styled column is checked after the loop.
        if (!old.isEmpty()) {
            EXPECT_EQ(StyleOf(cell), StyleOf(old)) << c.reference << " keeps its style";
        }
    }
    EXPECT_EQ(KyTest::CellOf(KyTest::SheetOf(after, 0), "E2")["fill"].toObject()["fg"].toString(), "FFDDEBF7")
        << "a new cell takes its column's style";
    // B2 was not set, but A2 and E2 in the same row were; rewriting a row must not lose the cells
    // in between.
    EXPECT_EQ(KyTest::CellOf(KyTest::SheetOf(after, 0), "B2")["value"].toString(), QString::fromUtf8("측정값"));
    EXPECT_EQ(KyTest::SheetOf(after, 0)["merged"], KyTest::SheetOf(before, 0)["merged"]);
    EXPECT_EQ(KyTest::SheetOf(after, 2), KyTest::SheetOf(before, 2));
    // The text in the very last row stretches the used range to the end of the sheet.
    EXPECT_EQ(reread->GetUsedRange(1).lastRow, 1048576);

    // The formula's entry in the calculation chain went with the chain.
    ExpectUntouchedEntriesKept(fixture, patched,
                               {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/calcChain.xml",
                                "xl/_rels/workbook.xml.rels", "[Content_Types].xml"});
    // The chain must be gone from three places: the part itself, the relationship that leads to it
    // and its content type. A leftover mention would name a part the package no longer has.
    const auto archive = ReadAll(patched);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Find("xl/calcChain.xml"), nullptr);
    EXPECT_EQ(archive->Find("xl/_rels/workbook.xml.rels")->content.find("calcChain"), std::string::npos);
    EXPECT_EQ(archive->Find("[Content_Types].xml")->content.find("calcChain"), std::string::npos);
}

// A1 holds the shared formula's text for A1:A2, while A2 only refers to it by its index. Replacing
// A1 would leave A2 without a formula, so that is refused; A2 can be replaced, since no other cell
// depends on it.
TEST(KyExcelExistingWorkbookTest, ACellOthersShareAFormulaWithIsNotChanged)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("shared");
    auto parts = KyTest::MinimalWorkbookParts();
    parts["xl/worksheets/sheet1.xml"] =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row></sheetData></worksheet>";
    KyTest::WriteFile(folder / "shared.xlsx", KyTest::BuildWorkbook(parts));
    const auto book = OpenOrFail(folder / "shared.xlsx");
    ASSERT_TRUE(book);
    EXPECT_FALSE(book->SetText(0, 0, 0, L"x"));
    EXPECT_NE(book->Error().find("share"), std::string::npos);
    // The refusal before must not block later changes or the save.
    EXPECT_TRUE(book->SetText(0, 1, 0, L"y")) << book->Error();
    ASSERT_TRUE(book->Save(folder / "saved.xlsx"));
    const QJsonObject sheet = KyTest::SheetOf(KyTest::DescribeXlsx(folder / "saved.xlsx"), 0);
    // openpyxl gives a formula as its text with an equals sign, which shows that A1 still has its
    // formula.
    EXPECT_EQ(KyTest::CellOf(sheet, "A1")["value"].toString(), "=B1");
    EXPECT_EQ(KyTest::CellOf(sheet, "A2")["value"].toString(), "y");
}

// The first sheet gets two pictures in a drawing that is new to it, and the third sheet gets one
// more beside the picture it already has.
TEST(KyExcelExistingWorkbookTest, PicturesAreAnchoredInTheirOwnSizeInANewOrTheSheetsDrawing)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("anchor");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const std::filesystem::path patched = folder / "pictures.xlsx";
    const QJsonObject before = KyTest::DescribeXlsx(fixture);
    {
        const auto book = OpenOrFail(fixture);
        ASSERT_TRUE(book);
        EXPECT_TRUE(book->AnchorPicture(0, 0, 1, PngPicture(120, 80))) << book->Error();
        EXPECT_TRUE(book->AnchorPicture(0, 9, 0, PngPicture(7, 3))) << book->Error();
        EXPECT_TRUE(book->AnchorPicture(2, 10, 4, PngPicture(33, 44))) << book->Error();
        // Refused are the row after the last one, a picture without content and a sheet that does
        // not exist.
        EXPECT_FALSE(book->AnchorPicture(0, 1048576, 0, PngPicture(1, 1)));
        EXPECT_FALSE(book->AnchorPicture(0, 0, 0, Picture{}));
        EXPECT_FALSE(book->AnchorPicture(3, 0, 0, PngPicture(1, 1)));
        ASSERT_TRUE(book->Save(patched)) << book->Error();
    }
    const QJsonObject after = KyTest::DescribeXlsx(patched);
    // The index is the picture's place in its sheet's list. On the third sheet, index 0 is the
    // fixture's own picture of 100 x 45, which must keep its place and size; the added one follows
    // it.
    const struct
    {
        int sheet;
        int index;
        int row;
        int column;
        int width;
        int height;
    } expected[] = {{0, 0, 0, 1, 120, 80}, {0, 1, 9, 0, 7, 3}, {2, 0, 2, 2, 100, 45}, {2, 1, 10, 4, 33, 44}};
    for (const auto& e : expected) {
        const QJsonArray images = KyTest::SheetOf(after, e.sheet)["images"].toArray();
        ASSERT_GT(images.size(), e.index);
        const QJsonObject image = images.at(e.index).toObject();
        // This kind of anchor has a start cell and a size of its own, so the picture's size does
        // not depend on the widths and heights of the cells below it.
        EXPECT_EQ(image["kind"].toString(), "OneCellAnchor");
        EXPECT_EQ(image["from"].toObject()["row"].toInt(), e.row);
        EXPECT_EQ(image["from"].toObject()["col"].toInt(), e.column);
        EXPECT_EQ(image["from"].toObject()["colOff"].toInt(), 0);
        // Drawings measure in EMU, 914400 to the inch, which is 9525 to a pixel at 96 dpi. A width
        // of 120 pixels becomes 1143000.
        EXPECT_EQ(image["ext"].toObject()["cx"].toInt(), e.width * 9525);
        EXPECT_EQ(image["ext"].toObject()["cy"].toInt(), e.height * 9525);
        EXPECT_EQ(image["width"].toInt(), e.width);
        EXPECT_EQ(image["height"].toInt(), e.height);
    }
    // Only the cells are compared on the first sheet, because its list of images has grown.
    EXPECT_EQ(KyTest::SheetOf(after, 0)["cells"], KyTest::SheetOf(before, 0)["cells"]);
    EXPECT_EQ(KyTest::SheetOf(after, 1), KyTest::SheetOf(before, 1));
    // The third sheet's own part is not in this list: its new picture goes into the drawing it
    // already refers to. Only the first sheet needs a new reference.
    ExpectUntouchedEntriesKept(fixture, patched,
                               {"xl/worksheets/sheet1.xml", "xl/drawings/drawing1.xml",
                                "xl/drawings/_rels/drawing1.xml.rels", "[Content_Types].xml"});
    // The reader takes back what it wrote.
    EXPECT_TRUE(OpenOrFail(patched));
}

TEST(KyExcelExistingWorkbookTest, AnAppendedSheetIsTheOnlySelectedAndTheActiveOne)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("append");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const std::filesystem::path patched = folder / "appended.xlsx";
    const QJsonObject before = KyTest::DescribeXlsx(fixture);
    // The flag marks a cell that is filled red. The rows cover an empty text with and without the
    // flag, a row without cells and a control character.
    const std::vector<std::vector<TextCell>> rows = {
        {{L"이름", false}, {L"값", false}, {L"", false}, {L"판정", false}},
        {{L"Circle1", false}, {L"12.5", true}, {L"", true}, {L" NG ", true}},
        {},
        {{L"Line2", false}, {L"\x02", false}},
    };
    {
        const auto book = OpenOrFail(fixture);
        ASSERT_TRUE(book);
        // Refused are names already taken, also in other case, an empty name, characters Excel
        // forbids, a quote at either end and 32 characters, one over the limit of 31.
        for (const std::wstring& refused : std::vector<std::wstring>{L"Data", L"data", L"결과", L"", L"a:b", L"a[b",
                                                                    L"'quoted", L"quoted'", std::wstring(32, L'x')})
            EXPECT_FALSE(book->AppendSheet(refused, rows)) << QString::fromStdWString(refused).toStdString();
        EXPECT_EQ(book->SheetCount(), 3);
        ASSERT_TRUE(book->AppendSheet(L"추가 결과", rows)) << book->Error();
        EXPECT_EQ(book->SheetCount(), 4);
        // The appended sheet can be read before it is saved.
        EXPECT_EQ(book->ReadText(3, 1, 3), L" NG ");
        ASSERT_TRUE(book->Save(patched)) << book->Error();
    }
    const auto reread = OpenOrFail(patched);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->SheetName(3), L"추가 결과");
    EXPECT_EQ(reread->ReadText(3, 0, 0), L"이름");
    EXPECT_EQ(reread->ReadText(3, 1, 1), L"12.5");
    EXPECT_EQ(reread->ReadText(3, 3, 1), L"\x02");

    const QJsonObject after = KyTest::DescribeXlsx(patched);
    EXPECT_EQ(after["active"].toInt(), 3);
    const QJsonObject added = KyTest::SheetOf(after, 3);
    EXPECT_EQ(added["name"].toString(), QString::fromUtf8("추가 결과"));
    EXPECT_TRUE(added["selected"].toBool());
    for (int sheet = 0; sheet < 3; ++sheet) {
        QJsonObject old = KyTest::SheetOf(before, sheet);
        QJsonObject now = KyTest::SheetOf(after, sheet);
        // Excel treats several selected sheets as a group and edits them together, so the older
        // sheets must lose their selection. The flag is then removed from both sides, as it is the
        // one difference allowed.
        EXPECT_FALSE(now["selected"].toBool()) << sheet;
        old.remove("selected");
        now.remove("selected");
        EXPECT_EQ(now, old) << sheet;
    }
    for (const char* red : {"B2", "C2", "D2"}) {
        const QJsonObject fill = KyTest::CellOf(added, red)["fill"].toObject();
        EXPECT_EQ(fill["pattern"].toString(), "solid") << red;
        EXPECT_EQ(fill["fg"].toString(), "FFFF0000") << red;
    }
    for (const char* plain : {"A1", "B1", "A2", "A4"})
        EXPECT_TRUE(KyTest::CellOf(added, plain)["fill"].toObject()["pattern"].isNull()) << plain;
    EXPECT_EQ(KyTest::CellOf(added, "B2")["value"].toString(), "12.5");
    // A text that looks like a number stays text.
    EXPECT_EQ(KyTest::CellOf(added, "B2")["type"].toString(), "s");
    // An empty text with the flag still makes a cell, to carry the fill, while one without it
    // makes none: C2 is there without a value and C1 is absent.
    EXPECT_TRUE(KyTest::CellOf(added, "C2")["value"].isNull());
    EXPECT_FALSE(added["cells"].toObject().contains("C1"));
    // Only the first sheet's part may change, for its selection. Shared strings are not in the
    // list, so the new texts must not alter an existing table of them.
    ExpectUntouchedEntriesKept(fixture, patched,
                               {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "[Content_Types].xml",
                                "xl/styles.xml", "xl/worksheets/sheet1.xml"});
}

// The book is saved over the file it was opened from, so a save that stops halfway would destroy
// the only copy if it wrote straight into it.
TEST(KyExcelExistingWorkbookTest, AFailedSaveKeepsTheOlderFile)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("failed");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const std::string bytes = KyTest::ReadFile(fixture);
    const auto book = OpenOrFail(fixture);
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->SetText(0, 0, 0, std::wstring(20000, L'x')));
    {
        // The limit holds only within this block, so the saves after it can write a whole file
        // again.
        const KyTest::ScopedFileSizeLimit limit(2048);
        EXPECT_FALSE(book->Save(fixture));
    }
    EXPECT_FALSE(book->Error().empty());
    EXPECT_EQ(KyTest::ReadFile(fixture), bytes);
    // Save does not create the folder it is told to write to.
    EXPECT_FALSE(book->Save(folder / "missing" / "saved.xlsx"));
    // Lists the folder after both failures: neither a partial file nor the folder named missing
    // may be left behind.
    const std::set<std::string> files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }();
    EXPECT_EQ(files, (std::set<std::string>{"fixture.png", "fixture.xlsx"}));
    // A failed save must not drop the pending changes; the same book is saved again without
    // setting the text anew.
    EXPECT_TRUE(book->Save(fixture)) << "the changes are still there to save";
    EXPECT_EQ(OpenOrFail(fixture)->ReadText(0, 0, 0), std::wstring(20000, L'x'));
}

} // namespace
