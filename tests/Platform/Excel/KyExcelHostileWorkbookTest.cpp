// Workbooks that are sound packages but hostile workbooks (a part that is two
// things at once, sheets that share a part, ids at the end of their range,
// parts of tiny nodes): each is refused with a reason, or read, patched and
// saved. Each runs in a child process, so that an abort fails the test
// instead of ending it and the child's peak memory is its own.

#include "Platform/Excel/KyExcelExistingWorkbook.h"

#include "Platform/Excel/KyExcelCellReference.h"
#include "Platform/Excel/KyExcelPackage.h"
#include "Platform/Excel/KyExcelZip.h"

#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Platform/Excel/ZipBuilder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace KyExcel;
using KyTest::ZipItem;

constexpr uint64_t kMostChildBytes = 512ull << 20;
constexpr std::chrono::seconds kChildTime{90};

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

struct ChildResult
{
    bool exited = false; // normally, with status 0
    std::string how;     // how it ended otherwise
    std::string report;  // what it wrote
    uint64_t startBytes = 0; // its resident memory as it started, inherited
    uint64_t peakBytes = 0;

    // What its own work took: its peak beyond what it started with.
    uint64_t TakenBytes() const { return peakBytes > startBytes ? peakBytes - startBytes : 0; }
};

// The resident memory of this process now (VmRSS of /proc/self/status).
uint64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// Outside the sanitizer builds (whose shadow memory reserves terabytes of
// address space) a child may map at most 1 GiB more than it inherits, so that
// a fault come back cannot take the machine's memory.
void BoundAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        _exit(3);
    std::fclose(statm);
    const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(3);
#endif
}

// Runs work in a forked child that hands its report back through a pipe; a
// child that does not end within the bound is killed.
ChildResult RunInChild(const std::function<std::string()>& work)
{
    ChildResult result;
    int channel[2];
    if (pipe(channel) != 0) {
        result.how = "no pipe";
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        BoundAddressSpace();
        const uint64_t start = ResidentBytes();
        const std::string report = std::string(reinterpret_cast<const char*>(&start), sizeof start) + work();
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t written = write(channel[1], report.data() + done, report.size() - done);
            if (written <= 0)
                _exit(2);
            done += static_cast<std::size_t>(written);
        }
        _exit(0);
    }
    close(channel[1]);
    if (pid < 0) {
        close(channel[0]);
        result.how = "no child";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + kChildTime;
    const auto left = [&deadline] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(rest.count(), 0));
    };
    char buffer[4096];
    pollfd reading{channel[0], POLLIN, 0};
    while (poll(&reading, 1, left()) > 0) {
        const ssize_t count = read(channel[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        result.report.append(buffer, static_cast<std::size_t>(count));
    }
    close(channel[0]);
    int status = 0;
    rusage use{};
    while (wait4(pid, &status, WNOHANG, &use) == 0) {
        if (left() == 0) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &use);
            result.how = "killed after " + std::to_string(kChildTime.count()) + " s";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (result.report.size() >= sizeof result.startBytes) {
        std::memcpy(&result.startBytes, result.report.data(), sizeof result.startBytes);
        result.report.erase(0, sizeof result.startBytes);
    }
    result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.how = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                     : "exit status " + std::to_string(WEXITSTATUS(status));
    result.peakBytes = uint64_t(use.ru_maxrss) * 1024; // ru_maxrss is in kilobytes
    return result;
}

// The child ended well, and took less than 512 MB beyond what it inherited.
void ExpectSound(const ChildResult& child, const std::string& what)
{
    EXPECT_TRUE(child.exited) << what << ": " << child.how << "\n" << child.report;
    EXPECT_LT(child.TakenBytes(), kMostChildBytes) << what;
    std::cout << what << ": the child took " << child.TakenBytes() / (1 << 20) << " MiB (peak "
              << child.peakBytes / (1 << 20) << " MiB)\n";
}

// Unpacks a reproducer of tests/data/Platform/Excel/hostile into the folder.
std::filesystem::path Reproducer(const std::string& name, const std::filesystem::path& folder)
{
    const std::filesystem::path packed = KyTest::TestDataDir() / "Platform" / "Excel" / "hostile" / (name + ".xlsx.gz");
    std::string bytes;
    if (gzFile in = gzopen(packed.c_str(), "rb")) {
        char buffer[65536];
        for (int count; (count = gzread(in, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(count));
        gzclose(in);
    }
    EXPECT_FALSE(bytes.empty()) << packed;
    const std::filesystem::path file = folder / (name + ".xlsx");
    KyTest::WriteFile(file, bytes);
    return file;
}

Picture SmallPicture()
{
    const std::filesystem::path file = KyTest::TemporaryHome() / "small.png";
    KyTest::WritePng(file, 4, 3);
    const std::string png = KyTest::ReadFile(file);
    return *PictureFromPng(std::vector<uint8_t>(png.begin(), png.end()));
}

// Opens the file and uses every call on it: one line a call, with its result
// and the error it gave. A workbook that is read must save, and the saved
// file must open again and take changes after a save. (The picture is made
// before the fork: the child keeps to the workbook layer.)
std::string OpenAndPatch(const std::filesystem::path& file, const Picture& picture)
{
    std::ostringstream report;
    std::string error;
    const auto book = ExistingWorkbook::Open(file, error);
    if (!book)
        return "refused: " + error + "\n";
    report << "opened " << book->SheetCount() << " sheets\n";
    for (int sheet = 0; sheet < book->SheetCount(); ++sheet) {
        const UsedRange range = book->GetUsedRange(sheet);
        for (int row = range.firstRow; row < std::min(range.lastRow, range.firstRow + 20); ++row) {
            for (int column = range.firstColumn; column < std::min(range.lastColumn, range.firstColumn + 20); ++column)
                book->ReadText(sheet, row, column);
        }
        report << "sheet " << sheet << " set " << book->SetText(sheet, 0, 0, L"changed") << "\n";
        report << "sheet " << sheet << " anchor " << book->AnchorPicture(sheet, 1, 1, picture) << " "
               << book->Error() << "\n";
    }
    report << "append " << book->AppendSheet(L"Appended", {{{L"x", true}}}) << " " << book->Error() << "\n";
    const std::filesystem::path saved = file.parent_path() / (file.stem().string() + "-saved.xlsx");
    const bool savedOnce = book->Save(saved);
    report << "save " << savedOnce << " " << book->Error() << "\n";
    if (!savedOnce)
        return report.str();
    // The cell the first reproducer crashed on.
    report << "set after save " << book->SetText(0, 199, 11, L"after") << "\n";
    report << "saved again " << book->Save(saved) << " " << book->Error() << "\n";
    const auto again = ExistingWorkbook::Open(saved, error);
    report << "reopened " << bool(again) << " " << error << "\n";
    if (again)
        report << "reread " << QString::fromStdWString(again->ReadText(0, 199, 11)).toStdString() << "\n";
    return report.str();
}

struct Case
{
    const char* name;
    std::vector<const char*> lines; // each must be part of the report
};

// What each reproducer does now. Before, in order: a crash in SetText after
// Save (the calculation chain's removal took nodes of the sheet with it);
// 650 MB and an uncaught std::bad_alloc (one cell index per entry of a shared
// part); the patched file refused by Open; 16 s (a linear search per sheet);
// a worksheet or the workbook dropped by Save, which reported success;
// signed overflows of sheet and picture ids.
const Case kCases[] = {
    {"uaf_rels_is_sheet", {"refused: the part xl/_rels/workbook.xml.rels is not a list of relationships"}},
    {"shared_part_50", {"refused: two sheets of the workbook are the one part xl/worksheets/sheet1.xml"}},
    {"dup_sheets", {"refused: two sheets of the workbook are the one part xl/worksheets/sheet1.xml"}},
    {"shared_part_40000", {"refused: the workbook lists more than 10,000 sheets"}},
    {"many_sheets_rels", {"refused: the workbook lists more than 10,000 sheets"}},
    {"calc_is_sheet", {"refused: the calculation chain xl/worksheets/sheet1.xml is not a calculation chain"}},
    {"calc_is_workbook", {"refused: the calculation chain xl/workbook.xml is not a calculation chain"}},
    {"sheetid_max", {"append 0 the workbook has no sheet id left", "saved again 1", "reopened 1", "reread after"}},
    {"cnvpr_max",
     {"sheet 2 anchor 0 the sheet's drawing has no picture id left", "append 1", "reopened 1", "reread after"}},
    {"rels_target_hash", {"sheet 1 anchor 1", "append 1", "saved again 1", "reopened 1", "reread after"}},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class KyExcelHostileWorkbook : public testing::TestWithParam<Case>
{
};

TEST_P(KyExcelHostileWorkbook, IsRefusedOrPatchedWithoutHarmInBoundedMemory)
{
    const Case& c = GetParam();
    const std::filesystem::path file = Reproducer(c.name, KyTest::MakeTemporaryFolder("reproducer"));
    const Picture picture = SmallPicture();
    const ChildResult child = RunInChild([&] { return OpenAndPatch(file, picture); });
    ExpectSound(child, c.name);
    for (const char* line : c.lines)
        EXPECT_NE(child.report.find(line), std::string::npos) << line << " in\n" << child.report;
}

INSTANTIATE_TEST_SUITE_P(Reproducers, KyExcelHostileWorkbook, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A megabyte of tiny nodes (a letter, an empty element of one letter, picked
// from a 4 KiB pseudo-random block that repeats), which deflates well inside
// the zip ratio limit: 25 bytes per byte in a parsed DOM.
std::string TinyNodes()
{
    std::string block;
    uint32_t state = 2024;
    while (block.size() < 4096) {
        state = state * 1103515245u + 12345u;
        block += static_cast<char>('a' + (state >> 16) % 26);
        block += "<";
        block += static_cast<char>('A' + (state >> 24) % 26);
        block += "/>";
    }
    std::string chunk;
    while (chunk.size() < (1u << 20))
        chunk += block;
    return chunk;
}

// Parts of tiny nodes that together inflate to just under the archive's
// 256 MiB: accepted by the zip layer, and once 7.2 GB parsed (one such part
// took 1.8 GB).
TEST(KyExcelHostileWorkbookTest, PartsOfTinyNodesAreRefusedBeforeTheyAreParsed)
{
    const std::string chunk = TinyNodes();
    std::vector<ZipItem> items = KyTest::ItemsOf(KyTest::MinimalWorkbookParts());
    for (int part = 0; part < 4; ++part) {
        ZipItem item;
        item.name = "xl/junk" + std::to_string(part) + ".xml";
        item.stored = KyTest::RepeatedDeflate(chunk, 63, "<r>", "</r>");
        item.claimedSize = static_cast<uint32_t>(chunk.size() * 63 + 7);
        item.claimedCrc = KyTest::RepeatedCrc(chunk, 63, "<r>", "</r>");
        items.push_back(std::move(item));
    }
    const std::filesystem::path file = KyTest::MakeTemporaryFolder("tiny") / "tiny.xlsx";
    KyTest::WriteFile(file, KyTest::BuildZip(items));
    const Picture picture = SmallPicture();
    const ChildResult child = RunInChild([&] { return OpenAndPatch(file, picture); });
    ExpectSound(child, "four parts of tiny nodes");
    EXPECT_NE(child.report.find("refused: the part xl/junk0.xml is refused: parsed, the package would take more than "
                                "256 MiB"),
              std::string::npos)
        << child.report;
}

std::string Worksheet(const std::string& data)
{
    return "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + data + "</sheetData></worksheet>";
}

std::string InlineCell(const std::string& reference, const std::string& text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string Relationship(const std::string& id, const std::string& kind, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + kind + "\" Target=\"" + target + "\"/>";
}

std::string Workbook(const std::string& sheets)
{
    return "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" + sheets + "</sheets></workbook>";
}

std::filesystem::path WriteWorkbook(const std::string& name, const std::map<std::string, std::string>& parts)
{
    const std::filesystem::path file = KyTest::MakeTemporaryFolder(name) / (name + ".xlsx");
    KyTest::WriteFile(file, KyTest::BuildWorkbook(parts));
    return file;
}

// Thousands of sheets whose relationships are listed in the reverse order,
// each id given twice (the first names the sheet's part): every sheet reads
// its own part.
TEST(KyExcelHostileWorkbookTest, EverySheetOfThousandsReadsThePartItsRelationshipNames)
{
    constexpr int kSheets = 5000;
    auto parts = KyTest::MinimalWorkbookParts();
    std::string sheets;
    std::string relationships;
    std::string repeated;
    for (int i = 0; i < kSheets; ++i) {
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships = Relationship("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml") + relationships;
        repeated += Relationship("rId" + n, "worksheet", "worksheets/sheet" + std::to_string(kSheets - i) + ".xml");
        parts["xl/worksheets/sheet" + n + ".xml"] = Worksheet("<row r=\"1\">" + InlineCell("A1", "sheet " + n) + "</row>");
    }
    parts["xl/workbook.xml"] = Workbook(sheets);
    parts["xl/_rels/workbook.xml.rels"] = "<Relationships xmlns=\"" + kPkg + "\">" + relationships + repeated + "</Relationships>";
    const std::filesystem::path file = WriteWorkbook("thousands", parts);

    std::string error;
    const auto book = ExistingWorkbook::Open(file, error);
    ASSERT_TRUE(book) << error;
    ASSERT_EQ(book->SheetCount(), kSheets);
    for (int i = 0; i < kSheets; ++i)
        ASSERT_EQ(book->ReadText(i, 0, 0), L"sheet " + std::to_wstring(i + 1)) << i;
}

// A target of only a fragment or a query names no part: neither the folder
// of its source (here a part "xl" that holds a worksheet) nor anything else.
TEST(KyExcelHostileWorkbookTest, ATargetOfOnlyAFragmentOrAQueryNamesNoPart)
{
    auto parts = KyTest::MinimalWorkbookParts();
    parts["xl"] = Worksheet("<row r=\"1\">" + InlineCell("A1", "the folder") + "</row>");
    parts["xl/workbook.xml"] = Workbook("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                        "<sheet name=\"Fragment\" sheetId=\"2\" r:id=\"rId3\"/>"
                                        "<sheet name=\"Query\" sheetId=\"3\" r:id=\"rId4\"/>"
                                        "<sheet name=\"Empty\" sheetId=\"4\" r:id=\"rId5\"/>");
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"" + kPkg + "\">" + Relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
        Relationship("rId2", "sharedStrings", "sharedStrings.xml") + Relationship("rId3", "worksheet", "#frag") +
        Relationship("rId4", "worksheet", "?") + Relationship("rId5", "worksheet", "") + "</Relationships>";
    std::string error;
    const auto book = ExistingWorkbook::Open(WriteWorkbook("fragment", parts), error);
    ASSERT_TRUE(book) << error;
    ASSERT_EQ(book->SheetCount(), 4);
    EXPECT_EQ(book->ReadText(0, 0, 0), L"a");
    for (int sheet = 1; sheet < 4; ++sheet) {
        EXPECT_EQ(book->ReadText(sheet, 0, 0), L"") << sheet;
        EXPECT_FALSE(book->SetText(sheet, 0, 1, L"x")) << sheet;
    }
}

// A new sheet takes one more than the largest id, up to the largest int; past
// it the sheet is refused and the workbook stays as it was.
TEST(KyExcelHostileWorkbookTest, ANewSheetIdFitsAnIntOrTheSheetIsRefused)
{
    auto parts = KyTest::MinimalWorkbookParts();
    parts["xl/workbook.xml"] =
        Workbook("<sheet name=\"S\" sheetId=\"" + std::to_string(INT_MAX - 1) + "\" r:id=\"rId1\"/>");
    const std::filesystem::path file = WriteWorkbook("ids", parts);
    const ChildResult child = RunInChild([&file] {
        std::string error;
        const auto book = ExistingWorkbook::Open(file, error);
        if (!book)
            return "refused: " + error;
        std::ostringstream report;
        report << "last " << book->AppendSheet(L"Last", {{{L"x", false}}}) << "\n";
        report << "beyond " << book->AppendSheet(L"Beyond", {{{L"y", false}}}) << " " << book->Error() << "\n";
        report << "save " << book->Save(file) << "\n";
        const auto saved = ExistingWorkbook::Open(file, error);
        report << "sheets " << (saved ? saved->SheetCount() : -1) << "\n";
        return report.str();
    });
    ExpectSound(child, "ids");
    EXPECT_EQ(child.report, "last 1\nbeyond 0 the workbook has no sheet id left\nsave 1\nsheets 2\n");
    const std::string workbook = [&file] {
        std::string error;
        const auto archive = ZipArchive::Read(file, [](std::string_view) { return true; }, error);
        const ZipEntry* entry = archive ? archive->Find("xl/workbook.xml") : nullptr;
        return entry ? entry->content : error;
    }();
    EXPECT_NE(workbook.find("sheetId=\"" + std::to_string(INT_MAX) + "\""), std::string::npos) << workbook;
}

// Cells changed after a save that dropped the calculation chain (a formula
// was overwritten) are saved too: the index still holds the sheet's nodes.
TEST(KyExcelHostileWorkbookTest, CellsSetAfterASaveThatDroppedTheCalculationChainAreSaved)
{
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("after");
    const std::filesystem::path fixture = KyTest::MakeFixture(folder);
    std::string error;
    const auto book = ExistingWorkbook::Open(fixture, error);
    ASSERT_TRUE(book) << error;
    ASSERT_TRUE(book->SetText(0, 2, 2, L"was a formula"));
    ASSERT_TRUE(book->Save(folder / "first.xlsx")) << book->Error();
    ASSERT_TRUE(book->SetText(0, 2, 3, L"after the first save"));
    ASSERT_TRUE(book->SetText(0, 2, 2, L"changed again"));
    ASSERT_TRUE(book->Save(folder / "second.xlsx")) << book->Error();
    const auto second = ExistingWorkbook::Open(folder / "second.xlsx", error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->ReadText(0, 2, 2), L"changed again");
    EXPECT_EQ(second->ReadText(0, 2, 3), L"after the first save");
    const QJsonObject description = KyTest::DescribeXlsx(folder / "second.xlsx");
    EXPECT_EQ(KyTest::CellOf(KyTest::SheetOf(description, 0), "D3")["value"].toString(), "after the first save");
}

// A sheet of small cells, each a node, an attribute and an index entry, as
// large as the bound on parsed packages lets it be: it opens, and takes no
// more memory than the bound says; a row more and it is refused unparsed.
TEST(KyExcelHostileWorkbookTest, APackageAsLargeAsTheParsedBoundAllowsOpensWithinIt)
{
    auto parts = KyTest::MinimalWorkbookParts();
    uint64_t others = 0;
    for (const auto& [name, text] : parts)
        others += name == "xl/worksheets/sheet1.xml" ? 0 : Xml::ParsedSize(text);
    const auto row = [](int number) {
        std::string text = "<row r=\"" + std::to_string(number + 1) + "\">";
        for (int column = 0; column < 16384; ++column)
            text += "<c r=\"" + CellReference(number, column) + "\"/>";
        return text + "</row>";
    };
    // Sizes add up: every piece begins with a start tag and ends with ">".
    const std::string head = "<worksheet xmlns=\"" + kMain + "\"><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    const uint64_t document = Xml::ParsedSize({});
    std::string rows;
    uint64_t size = others + Xml::ParsedSize(head + tail);
    int rowCount = 0;
    // The file's own bytes are counted too: small cells deflate well over 10-fold.
    for (std::string next = row(0); size + Xml::ParsedSize(next) - document + (4u << 20) <= kLargestParsedPackage;
         next = row(++rowCount)) {
        size += Xml::ParsedSize(next) - document;
        rows += next;
    }
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("bound");
    parts["xl/worksheets/sheet1.xml"] = head + rows + tail;
    KyTest::WriteFile(folder / "inside.xlsx", KyTest::BuildWorkbook(parts));
    ASSERT_LE(size + std::filesystem::file_size(folder / "inside.xlsx"), kLargestParsedPackage);
    parts["xl/worksheets/sheet1.xml"] = head + rows + row(rowCount) + row(rowCount + 1) + tail;
    KyTest::WriteFile(folder / "beyond.xlsx", KyTest::BuildWorkbook(parts));
    parts.clear();
    rows.clear();

    const ChildResult inside = RunInChild([&folder] {
        std::string error;
        const auto book = ExistingWorkbook::Open(folder / "inside.xlsx", error);
        return book ? "rows " + std::to_string(book->GetUsedRange(0).lastRow) : "refused: " + error;
    });
    ExpectSound(inside, "inside the bound");
    EXPECT_EQ(inside.report, "rows " + std::to_string(rowCount));
    const uint64_t taken = inside.TakenBytes();
    std::cout << rowCount << " rows of 16,384 cells took " << taken / (1 << 20) << " MiB\n";
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator adds its own to every allocation.
    EXPECT_LT(taken, kLargestParsedPackage);
#endif
    const ChildResult beyond = RunInChild([&folder] {
        std::string error;
        return ExistingWorkbook::Open(folder / "beyond.xlsx", error) ? "opened" : "refused: " + error;
    });
    ExpectSound(beyond, "beyond the bound");
    EXPECT_EQ(beyond.report, "refused: the part xl/worksheets/sheet1.xml is refused: parsed, the package would take "
                             "more than 256 MiB");
}

} // namespace
