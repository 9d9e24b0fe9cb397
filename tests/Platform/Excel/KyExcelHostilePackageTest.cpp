// Hostile and damaged workbook packages: each is refused with a reason and
// nothing is written, or read without harm.

#include "Platform/Excel/KyExcelExistingWorkbook.h"

#include "Platform/Excel/KyExcelZip.h"

#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Platform/Excel/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace {

using namespace KyExcel;
using KyTest::ZipItem;

// Feeds crafted workbook archives to ExistingWorkbook::Open and checks the outcome. The helpers
// start from a minimal sound workbook and spoil one thing in it, so that a refusal can be traced
// to that one change. The table of cases pairs such a package with a piece of the expected error
// text, and one test runs the whole table through a single file name. The other tests cover the
// exact nesting and file size limits, targets that lead out of the package, and 60 reproducibly
// damaged copies of a fixture, which may be refused or must survive being read, changed and saved.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Adds an entry after those of the sound workbook without looking at its name, so a name that is
// already there ends up in the archive twice. The cases of repeated names depend on this; WithPart
// cannot make them.
std::string WithItem(ZipItem extra)
{
    std::vector<ZipItem> items = KyTest::ItemsOf(KyTest::MinimalWorkbookParts());
    items.push_back(std::move(extra));
    return KyTest::BuildZip(items);
}

// Sets only the name and the data. A case that needs a false size, checksum, flag or method sets
// that field itself afterwards.
ZipItem Item(std::string name, std::string data)
{
    ZipItem item;
    item.name = std::move(name);
    item.data = std::move(data);
    return item;
}

// Replaces the part if the workbook has one of that name, and adds it otherwise. The archive
// around it stays sound, so the damage has to be found in the part's content.
std::string WithPart(const std::string& name, const std::string& data)
{
    auto parts = KyTest::MinimalWorkbookParts();
    parts[name] = data;
    return KyTest::BuildWorkbook(parts);
}

// The data goes in as it is, unescaped, so a case can pass in rows that break the rules of a
// sheet.
std::string Sheet(const std::string& data)
{
    return "<worksheet xmlns=\"" + std::string(kMain) + "\"><sheetData>" + data + "</sheetData></worksheet>";
}

// A 1 MiB chunk of a 4 KiB pseudo-random block repeated: it deflates about
// 75-fold, well inside the ratio limit.
std::string RepetitiveMegabyte()
{
    std::string block(4096, '\0');
    // The fixed seed gives the same bytes on each run, so the deflated size, and with it the
    // ratio, does not vary between runs.
    uint32_t state = 12345;
    for (char& c : block) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps, which would make the block itself compress well.
        c = static_cast<char>(state >> 24);
    }
    std::string chunk;
    // 256 blocks of 4096 bytes make exactly 1 MiB, so a repeat count passed to Repeated is also
    // the size in MiB.
    while (chunk.size() < (1u << 20))
        chunk += block;
    return chunk;
}

// Makes an entry whose content is the chunk repeated. The stored stream, the claimed size and the
// claimed checksum all describe the same content, so that a size limit is what refuses it and not
// a mismatch. With the 1 MiB chunk and 65 repeats the claimed size is 68,157,440 bytes, 1 MiB over
// the 64 MiB limit.
ZipItem Repeated(std::string name, const std::string& chunk, int repeats)
{
    ZipItem item;
    item.name = std::move(name);
    item.stored = KyTest::RepeatedDeflate(chunk, repeats);
    item.claimedSize = static_cast<uint32_t>(chunk.size() * repeats);
    item.claimedCrc = KyTest::RepeatedCrc(chunk, repeats);
    return item;
}

// Nested(2) gives "<x><x></x></x>": well-formed XML whose depth is the only unusual thing about
// it.
std::string Nested(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<x>";
        close += "</x>";
    }
    return open + close;
}

// One row of the table. The bytes are made by a function when the case runs, so the large packages
// are not all held at once, and the reason is a piece of the error text, not the whole of it.
struct Hostile
{
    const char* what;
    std::function<std::string()> bytes;
    const char* reason;
};

// The table is built on the first call and kept. A new case needs a reason specific enough that a
// refusal on other grounds does not match it.
const std::vector<Hostile>& HostileCases()
{
    static const std::vector<Hostile> cases = {
        {"absolute name", [] { return WithItem(Item("/xl/evil.xml", "<a/>")); }, "absolute"},
        {"drive name", [] { return WithItem(Item("C:/evil.xml", "<a/>")); }, "absolute"},
        {"climbing name", [] { return WithItem(Item("xl/../../evil.xml", "<a/>")); }, "\"..\""},
        {"backslash", [] { return WithItem(Item("xl\\evil.xml", "<a/>")); }, "\"\\\""},
        {"NUL in a name", [] { return WithItem(Item(std::string("xl/ev\0il.xml", 12), "<a/>")); }, "NUL"},
        {"empty name", [] { return WithItem(Item("", "")); }, "no name"},
        {"repeated name", [] { return WithItem(Item("xl/workbook.xml", "<workbook/>")); }, "repeats"},
        {"repeated name in another case", [] { return WithItem(Item("XL/Workbook.XML", "<workbook/>")); }, "repeats"},
        {"encrypted entry",
         [] {
             ZipItem item = Item("xl/media/a.bin", "secret");
             // Bit 0 of a zip entry's flags marks it as encrypted. The data itself is left plain,
             // so the flag alone has to cause the refusal.
             item.flags = 1;
             return WithItem(item);
         },
         "encrypted"},
        {"unknown method",
         [] {
             ZipItem item = Item("xl/media/a.bin", "data");
             // Zip readers commonly know method 0, stored, and method 8, deflate; this is neither,
             // so the entry has to be refused by its method number before its bytes are
             // interpreted.
             item.method = 12;
             item.stored = "BZh9";
             return WithItem(item);
         },
         "unknown method"},
        {"ratio bomb", [] { return WithItem(Item("xl/media/zeros.bin", std::string(2u << 20, '\0'))); }, "500-fold"},
        {"entry beyond 64 MiB", [] { return WithItem(Repeated("xl/media/big.bin", RepetitiveMegabyte(), 65)); },
         "beyond 64 MiB"},
        {"entry beyond 64 MiB in a sheet",
         [] { return WithItem(Repeated("xl/worksheets/sheet9.xml", RepetitiveMegabyte(), 65)); }, "beyond 64 MiB"},
        {"archive beyond 256 MiB",
         [] {
             std::vector<ZipItem> items = KyTest::ItemsOf(KyTest::MinimalWorkbookParts());
             const std::string chunk = RepetitiveMegabyte();
             // Each part is 60 MiB and so passes the limit of 64 MiB for one entry; only the sum
             // of 300 MiB goes beyond the limit for the archive.
             for (int i = 0; i < 5; ++i)
                 items.push_back(Repeated("xl/media/part" + std::to_string(i) + ".bin", chunk, 60));
             return KyTest::BuildZip(items);
         },
         "beyond 256 MiB"},
        {"size smaller than claimed",
         [] {
             ZipItem item = Item("xl/media/a.bin", "hello world");
             // The content is 11 bytes long, so it runs past the claimed end. A reader that sized
             // its buffer by the claim must not write beyond it.
             item.claimedSize = 5;
             return WithItem(item);
         },
         "damaged"},
        {"size larger than claimed",
         [] {
             ZipItem item = Item("xl/media/a.bin", "hello world");
             // The stream ends after 11 of the 500 claimed bytes; the rest must not be passed on
             // as content.
             item.claimedSize = 500;
             return WithItem(item);
         },
         "damaged"},
        {"wrong checksum",
         [] {
             ZipItem item = Item("xl/media/a.bin", "hello world");
             // The sizes agree here, so the checksum is the only thing that can give the damage
             // away.
             item.claimedCrc = 1234;
             return WithItem(item);
         },
         "damaged"},
        {"cut-off deflate stream",
         [] {
             ZipItem item = Item("xl/media/a.bin", RepetitiveMegabyte().substr(0, 100000));
             // The first 4096 bytes are pseudo-random and hardly compress, so the whole stream is
             // far longer than 500 bytes and the cut falls inside it.
             item.stored = KyTest::RawDeflate(item.data).substr(0, 500);
             return WithItem(item);
         },
         "damaged"},
        {"more than 10,000 entries",
         [] {
             std::vector<ZipItem> items = KyTest::ItemsOf(KyTest::MinimalWorkbookParts());
             // These 10,000 entries come on top of the workbook's own parts, which takes the total
             // past the limit. Their names differ, so the check for repeated names does not refuse
             // the package first.
             for (int i = 0; i < 10000; ++i) {
                 ZipItem item = Item("xl/media/e" + std::to_string(i), "");
                 item.method = 0;
                 items.push_back(item);
             }
             return KyTest::BuildZip(items);
         },
         "10,000 entries"},
        {"cut-off archive", [] { const std::string whole = KyTest::BuildWorkbook(KyTest::MinimalWorkbookParts());
                                 // A zip archive keeps its directory at the end, so losing the
                                 // last third removes the list of entries although the first ones
                                 // are still whole.
                                 return whole.substr(0, whole.size() * 2 / 3); },
         "not a zip archive"},
        {"empty file", [] { return std::string(); }, "not an Excel workbook"},
        {"text file", [] { return std::string("Name,Value\r\nA,1\r\n"); }, "not an Excel workbook"},
        {"binary workbook",
         [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0'); },
         "binary Excel 97-2003"},
        {"entity expansion",
         [] {
             // The expected reason is the declaration itself, so the refusal must not depend on
             // how far the entities would expand.
             return WithPart("xl/worksheets/sheet1.xml",
                             "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                             "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                             "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>" +
                                 Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol3;</t></is></c></row>"));
         },
         "document type declaration"},
        {"external entity",
         [] {
             // The part is refused for its declaration, as above, so the file named by the entity
             // has no reason to be opened.
             return WithPart("xl/sharedStrings.xml", "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                                     "<sst xmlns=\"" + std::string(kMain) +
                                                         "\"><si><t>&x;</t></si></sst>");
         },
         "document type declaration"},
        {"document type in a part no reader needs",
         [] { return WithItem(Item("docProps/app.xml", "<!DOCTYPE Properties><Properties/>")); },
         "document type declaration"},
        {"malformed XML", [] { return WithPart("xl/workbook.xml", "<workbook><sheets></workbook>"); },
         "malformed XML"},
        {"column beyond XFD", [] { return WithPart("xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c r=\"XFE1\"/></row>")); },
         "beyond the sheet"},
        {"row beyond 1048576",
         [] { return WithPart("xl/worksheets/sheet1.xml", Sheet("<row r=\"1048577\"><c r=\"A1048577\"/></row>")); },
         "beyond the sheet"},
        {"cell outside its row",
         [] { return WithPart("xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c r=\"A2\"/></row>")); },
         "outside its row"},
        {"repeated cell",
         [] { return WithPart("xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c r=\"A1\"/><c r=\"A1\"/></row>")); },
         "repeats"},
        {"repeated row",
         [] { return WithPart("xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"/><row r=\"1\"/>")); }, "repeats"},
        {"string index beyond the table",
         [] {
             return WithPart("xl/worksheets/sheet1.xml",
                             Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"));
         },
         "shared string that does not exist"},
        {"negative string index",
         [] {
             // A check against the upper end alone would let a negative index through.
             return WithPart("xl/worksheets/sheet1.xml",
                             Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>"));
         },
         "shared string that does not exist"},
        {"string index that is no number",
         [] {
             // A lenient number parser would read this as 0, which is the index of a string that
             // does exist.
             return WithPart("xl/worksheets/sheet1.xml",
                             Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0x0</v></c></row>"));
         },
         "shared string that does not exist"},
        {"no workbook",
         [] { return WithPart("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                                             "2006/relationships\"/>"); },
         "holds no workbook"},
        {"relationships that are a worksheet",
         [] { return WithPart("xl/_rels/workbook.xml.rels", Sheet("<row r=\"1\"/>")); },
         "the part xl/_rels/workbook.xml.rels is not a list of relationships"},
        {"content types that are a worksheet", [] { return WithPart("[Content_Types].xml", Sheet("")); },
         "the part [Content_Types].xml is not a list of content types"},
        {"more than 100,000 relationships",
         [] {
             std::string relationships;
             // The loop includes its upper end, so it makes 100,001 relationships, one more than
             // allowed. Their ids differ, which keeps repeated ids out of the case.
             for (int i = 0; i <= 100000; ++i)
                 relationships += "<Relationship Id=\"x" + std::to_string(i) + "\" Type=\"t\" Target=\"a\"/>";
             return WithPart("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                                           "package/2006/relationships\">" + relationships +
                                                               "</Relationships>");
         },
         "the part xl/workbook.xml has more than 100,000 relationships"},
    };
    return cases;
}

TEST(KyExcelHostilePackageTest, HostilePackagesAreRefusedWithAReasonAndNothingWritten)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("hostile");
    for (const Hostile& hostile : HostileCases()) {
        const std::filesystem::path file = folder / "hostile.xlsx";
        KyTest::WriteFile(file, hostile.bytes());
        // Declared inside the loop so that each case is judged by its own message and not by one
        // left from the case before.
        std::string error;
        const std::unique_ptr<ExistingWorkbook> book = ExistingWorkbook::Open(file, error);
        EXPECT_FALSE(book) << hostile.what;
        EXPECT_NE(error.find(hostile.reason), std::string::npos) << hostile.what << ": " << error;
        // The package itself is the one file expected in the folder; a second would mean that Open
        // had left something behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
                  1)
            << hostile.what;
        // Each case starts from an empty folder, so the count above holds for the next one too.
        std::filesystem::remove(file);
    }
}

TEST(KyExcelHostilePackageTest, NestingIsTakenUpTo256ElementsDeep)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("nesting");
    // The worksheet element, its extension list and the nested elements.
    for (const auto& [depth, taken] : std::vector<std::pair<int, bool>>{{254, true}, {255, false}, {100000, false}}) {
        // The nested elements go into an extension list after the sheet data, where they are not
        // cells, so depth is the only ground for refusal. 254 of them under worksheet and extLst
        // reach level 256 and are taken; 255 reach level 257 and are not. The case of 100,000
        // would exhaust the stack of a reader that recursed without a bound.
        const std::string sheet = "<worksheet xmlns=\"" + std::string(kMain) + "\"><sheetData/><extLst>" +
                                  Nested(depth) + "</extLst></worksheet>";
        KyTest::WriteFile(folder / "nested.xlsx", WithPart("xl/worksheets/sheet1.xml", sheet));
        std::string error;
        EXPECT_EQ(ExistingWorkbook::Open(folder / "nested.xlsx", error) != nullptr, taken) << depth << ": " << error;
        if (!taken) {
            EXPECT_NE(error.find("deeper than 256"), std::string::npos) << error;
        }
    }
}

TEST(KyExcelHostilePackageTest, AFileBeyond64MiBIsRefusedUnread)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("large") / "large.xlsx";
    // The file starts like a zip archive, so it is not turned away as some other kind of file
    // before its size counts.
    KyTest::WriteFile(file, "PK\x03\x04");
    // Growing the file fills it with zeros without the test having to build them in memory. The
    // size is 67,108,865 bytes, one more than 64 MiB.
    std::filesystem::resize_file(file, (64u << 20) + 1);
    std::string error;
    EXPECT_FALSE(ExistingWorkbook::Open(file, error));
    EXPECT_NE(error.find("larger than 64 MiB"), std::string::npos) << error;
    EXPECT_FALSE(ExistingWorkbook::Open(file.parent_path() / "missing.xlsx", error));
    EXPECT_FALSE(error.empty());
}

TEST(KyExcelHostilePackageTest, TargetsOutsideThePackageAreIgnored)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("outside");
    auto parts = KyTest::MinimalWorkbookParts();
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Only the first sheet has a usable target. The others climb out of the package, are marked
    // external, give a web address without being marked external, or use an id that no
    // relationship has.
    parts["xl/workbook.xml"] = "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + rel +
                               "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"Climbing\" sheetId=\"2\" r:id=\"rId3\"/>"
                               "<sheet name=\"External\" sheetId=\"3\" r:id=\"rId4\"/>"
                               "<sheet name=\"Web\" sheetId=\"4\" r:id=\"rId5\"/>"
                               "<sheet name=\"Unknown\" sheetId=\"5\" r:id=\"rId9\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"" + rel + "/worksheet\" Target=\"../../../../etc/passwd\"/>"
        "<Relationship Id=\"rId4\" Type=\"" + rel + "/worksheet\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId5\" Type=\"" + rel + "/worksheet\" Target=\"http://example.com/sheet.xml\"/>"
        "</Relationships>";
    // The drawing's rId1 is looked up in the sheet's own relationships, not the workbook's, where
    // the same id names the sheet.
    parts["xl/worksheets/sheet1.xml"] =
        "<worksheet xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + rel +
        "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData><drawing r:id=\"rId1\"/></worksheet>";
    // The target is relative to xl/worksheets: two steps up reach the root of the package and the
    // third leaves it.
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + rel + "/drawing\" Target=\"../../../drawing.xml\"/></Relationships>";
    KyTest::WriteFile(folder / "outside.xlsx", KyTest::BuildWorkbook(parts));

    std::string error;
    const auto book = ExistingWorkbook::Open(folder / "outside.xlsx", error);
    ASSERT_TRUE(book) << error;
    // Sheets without a part still count, so the index of a sheet stays its position in the
    // workbook's list.
    ASSERT_EQ(book->SheetCount(), 5);
    EXPECT_EQ(book->ReadText(0, 0, 0), L"a");
    // A sheet without a part acts as an empty one when read, but refuses a change because there is
    // nowhere to put it.
    for (int sheet = 1; sheet < 5; ++sheet) {
        const UsedRange range = book->GetUsedRange(sheet);
        EXPECT_EQ(range.lastRow, 0) << sheet;
        EXPECT_EQ(book->ReadText(sheet, 0, 0), L"") << sheet;
        EXPECT_FALSE(book->SetText(sheet, 0, 0, L"x")) << sheet;
    }
    const std::string png = [] {
        const std::filesystem::path file = KyTest::TemporaryHome() / "outside.png";
        KyTest::WritePng(file, 4, 4);
        return KyTest::ReadFile(file);
    }();
    // The sheet already refers to a drawing, so a picture would have to go into that part, and it
    // lies outside the package.
    EXPECT_FALSE(book->AnchorPicture(0, 1, 1, *PictureFromPng(std::vector<uint8_t>(png.begin(), png.end()))));
    EXPECT_NE(book->Error().find("outside the package"), std::string::npos) << book->Error();
    // The refused picture must not spoil the workbook: a later change to the same sheet, here cell
    // A2, has to be taken, saved and read back.
    EXPECT_TRUE(book->SetText(0, 1, 0, L"still patched"));
    ASSERT_TRUE(book->Save(folder / "saved.xlsx")) << book->Error();
    const auto saved = ExistingWorkbook::Open(folder / "saved.xlsx", error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->ReadText(0, 1, 0), L"still patched");
}

// Damaged copies of a real workbook: cut off, with bytes of the archive
// changed, or with bytes of one of its XML parts changed in an archive that is
// otherwise sound. Every one is refused or read, changed and saved without
// harm (the sanitizer build checks the harm).
TEST(KyExcelHostilePackageTest, DamagedCopiesAreRefusedOrReadWithoutHarm)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("damaged");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    const std::string whole = KyTest::ReadFile(fixture);
    ASSERT_GT(whole.size(), 1000u);
    std::string error;
    // No entry is turned down here, because the rebuilt copies below take their bytes from the
    // content of each entry.
    const std::unique_ptr<ZipArchive> archive =
        ZipArchive::Read(fixture, [](std::string_view) { return true; }, error);
    ASSERT_TRUE(archive) << error;
    std::vector<std::size_t> xmlParts;
    for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
        // The search also finds names such as workbook.xml.rels, so relationship parts are damaged
        // too. The indexes are positions in Entries().
        if (archive->Entries()[i].name.find(".xml") != std::string::npos)
            xmlParts.push_back(i);
    }
    const std::string png = KyTest::ReadFile(folder / "fixture.png");
    const Picture picture = *PictureFromPng(std::vector<uint8_t>(png.begin(), png.end()));
    int refused = 0;
    int opened = 0;
    for (int copy = 0; copy < 60; ++copy) {
        // The state depends on the copy number alone, so a failure can be repeated from the number
        // in its message, whatever the other copies did.
        uint32_t state = 7919u * (copy + 1);
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        std::string bytes = whole;
        if (copy < 15) {
            // Copy 0 keeps one sixteenth of the file and copy 14 keeps fifteen sixteenths, so each
            // of these copies loses the end of the archive.
            bytes.resize(whole.size() * (copy + 1) / 16);
        } else if (copy < 30) {
            // Between 1 and 8 bytes are hit: copy 15 gets 8, copy 16 gets 1. The value XORed in
            // lies between 1 and 255, so a hit cannot leave its byte as it was.
            for (int flips = 1 + copy % 8; flips > 0; --flips)
                bytes[next() % bytes.size()] ^= static_cast<char>(1 + next() % 255);
        } else {
            // The archive is built anew around the changed part, so the damage reaches the XML
            // reader instead of being stopped by a checksum of the old content.
            std::vector<ZipItem> items;
            for (const ZipEntry& entry : archive->Entries())
                items.push_back(Item(entry.name, entry.content));
            // The items were added in the order of Entries(), so the same index finds the part
            // here. The remainder moves the damage on to another part with each copy.
            std::string& text = items[xmlParts[copy % xmlParts.size()]].data;
            if (copy % 3 == 0) {
                // The new length is at most one less than the old, so something is always cut off.
                // The part must not be empty, since its size is the divisor.
                text.resize(next() % text.size());
            } else if (copy % 3 == 1) {
                // Changed numbers keep the XML sound: rows, cells, indexes and
                // ids that repeat, run out of range or name nothing.
                std::vector<std::size_t> digits;
                for (std::size_t i = 0; i < text.size(); ++i) {
                    // The cast matters for bytes of UTF-8 text: as negative chars they would be
                    // outside what isdigit accepts.
                    if (std::isdigit(static_cast<unsigned char>(text[i])))
                        digits.push_back(i);
                }
                // A digit replaces a digit, so the length and the collected positions stay valid.
                // A text without digits is left alone, which also avoids a remainder by zero.
                for (int changes = 0; changes < 4 && !digits.empty(); ++changes)
                    text[digits[next() % digits.size()]] = static_cast<char>('0' + next() % 10);
            } else {
                // The literal has 11 characters and its closing NUL is the twelfth, so a pick of
                // 11 puts a NUL byte into the XML.
                for (int flips = 1 + copy % 4; flips > 0; --flips)
                    text[next() % text.size()] = "<>&\"'=/ a1:"[next() % 12];
            }
            bytes = KyTest::BuildZip(items);
        }
        const std::filesystem::path file = folder / "damaged.xlsx";
        KyTest::WriteFile(file, bytes);
        const std::unique_ptr<ExistingWorkbook> book = ExistingWorkbook::Open(file, error);
        // Both outcomes are accepted; a copy that was refused has no workbook for the calls below.
        if (!book) {
            EXPECT_FALSE(error.empty()) << copy;
            ++refused;
            continue;
        }
        ++opened;
        for (int sheet = 0; sheet < book->SheetCount(); ++sheet) {
            const UsedRange range = book->GetUsedRange(sheet);
            // Changed digits can stretch the used range to the limits of a sheet, so at most 50
            // rows and 50 columns are read. The last row and column are exclusive: a range from 0
            // to 1,048,576 reads rows 0 to 49.
            for (int row = range.firstRow; row < std::min(range.lastRow, range.firstRow + 50); ++row) {
                for (int column = range.firstColumn; column < std::min(range.lastColumn, range.firstColumn + 50);
                     ++column)
                    book->ReadText(sheet, row, column);
            }
            // The results of the changes are not checked, because a damaged sheet may rightly
            // refuse them; what counts is that the calls return.
            book->SetText(sheet, 0, 0, L"changed");
            book->AnchorPicture(sheet, 2, 2, picture);
        }
        book->AppendSheet(L"Appended", {{{L"x", true}}});
        // Save may refuse as well, but a file it reports as written has to open again.
        if (book->Save(folder / "saved.xlsx")) {
            EXPECT_TRUE(ExistingWorkbook::Open(folder / "saved.xlsx", error)) << copy << ": " << error;
        }
    }
    // Copies 0 to 14 are the cut-off ones. How many of the other 45 are refused depends on where
    // the damage falls, so no exact number is expected.
    EXPECT_GE(refused, 15) << "at least the cut-off copies are refused";
    std::cout << refused << " damaged copies refused, " << opened << " read\n";
}

} // namespace
