// Archive files on disk: where keys lead, whole-file replacement, encodings.

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using KyArchive::kEngineFormat;

// A small record with a number and a text, enough to show damage to either. The order in serialize
// is the order of the tokens in the file.
struct Note
{
    int number = 0;
    std::wstring text;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & number;
        KyArchive::SerializeString(ar, text);
    }
};

// An allocator that remembers the largest block asked of it and throws
// std::bad_alloc for blocks above its limit, as an exhausted heap would.
template <class T>
struct CountingAllocator
{
    using value_type = T;

    CountingAllocator() = default;
    // Containers may convert an allocator to one for another element type. The counters are static
    // per T, so such a rebound allocator keeps separate ones.
    template <class U>
    CountingAllocator(const CountingAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        // Recorded before the limit is checked, so a refused request shows up too. The unit is
        // elements, not bytes.
        largest = std::max(largest, n);
        if (n > limit)
            throw std::bad_alloc();
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    // The allocator has no state per object, so a block from one instance may be freed through
    // another, which is what equality promises to containers.
    bool operator==(const CountingAllocator&) const { return true; }

    // Static because the containers make their own allocator objects; a test must therefore reset
    // these values itself.
    static inline std::size_t largest = 0;
    static inline std::size_t limit = std::numeric_limits<std::size_t>::max();
};

// Gives the vector tests a stored object whose allocations can be watched and limited.
struct Tally
{
    std::vector<int, CountingAllocator<int>> values;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/)
    {
        ar & values;
    }
};

// Counts direct entries only. The tests use it to notice a temporary file left beside the real
// one.
std::size_t FilesIn(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

TEST(KyArchiveFileTest, KeysStayInsideTheFolder)
{
    const std::wstring folder = L"/data/Corvane/Velkaro";
    // nullopt marks a key that must be refused. A backslash separates folders just as a slash
    // does, and a leading "./" is dropped. Any ".." part is refused, even in
    // "Macro/../DisplayProperty", which would end inside the folder again. The key with a NUL is
    // built with an explicit length, since a plain literal would stop after "a"; 0xD800 is half a
    // surrogate pair and no character by itself.
    const std::pair<std::wstring, std::optional<std::string>> cases[] = {
        {L"DisplayProperty", "/data/Corvane/Velkaro/DisplayProperty"},
        {L"MeasureResultShowOnCreating_3", "/data/Corvane/Velkaro/MeasureResultShowOnCreating_3"},
        {L"Macro\\0b5e2c1a", "/data/Corvane/Velkaro/Macro/0b5e2c1a"},
        {L"Counter/Mitutoyo KA", "/data/Corvane/Velkaro/Counter/Mitutoyo KA"},
        {L"./Calibration", "/data/Corvane/Velkaro/Calibration"},
        {L"설정", "/data/Corvane/Velkaro/설정"},
        {L"", std::nullopt},
        {L"..", std::nullopt},
        {L"../Other/DisplayProperty", std::nullopt},
        {L"Macro\\..\\..\\x", std::nullopt},
        {L"Macro/../DisplayProperty", std::nullopt},
        {L"/etc/passwd", std::nullopt},
        {L"\\Windows\\x", std::nullopt},
        {L"C:\\x", std::nullopt},
        {L"Macro/", std::nullopt},
        {std::wstring(L"a\0b", 3), std::nullopt},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), std::nullopt},
    };
    for (const auto& [key, expected] : cases) {
        const auto path = KyArchive::ResolveKey(folder, key);
        if (expected)
            EXPECT_EQ(path, std::filesystem::path(*expected));
        else
            EXPECT_FALSE(path.has_value()) << *path;
    }
    // An empty folder is refused even with a good key, as the result would otherwise be relative
    // to the working directory.
    EXPECT_FALSE(KyArchive::ResolveKey(L"", L"DisplayProperty").has_value());
}

TEST(KyArchiveFileTest, ObjectRoundTripsThroughAFileWithCrLfLineEnds)
{
    const auto folder = KyTest::MakeTemporaryFolder("roundtrip");
    const auto file = folder / "Note";
    const Note written{5, L"줄 하나\n줄 둘"};
    ASSERT_TRUE(KyArchive::SaveObject(file, written, kEngineFormat));
    const std::string bytes = KyTest::ReadFile(file);
    // The header is 29 characters: "22 " (3), the 22-character signature with its space (23) and
    // "12 " (3).
    EXPECT_EQ(bytes.substr(0, 29), "22 serialization::archive 12 ");
    // The archive ends its text with a bare \n; the \r is added on the way to disk. The next check
    // shows that a line end inside the text is converted as well.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_NE(bytes.find("\r\n\xC1\xD9 \xB5\xD1"), std::string::npos);

    Note read;
    ASSERT_TRUE(KyArchive::LoadObject(file, read, kEngineFormat));
    EXPECT_EQ(read.number, 5);
    EXPECT_EQ(read.text, written.text);
    // Only the note itself remains, so the save left no temporary file.
    EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(KyArchiveFileTest, FailedWritesLeaveTheOldFileAsItWas)
{
    const auto folder = KyTest::MakeTemporaryFolder("failed");
    const auto file = folder / "Note";
    ASSERT_TRUE(KyArchive::SaveObject(file, Note{1, L"first"}, kEngineFormat));
    const std::string before = KyTest::ReadFile(file);

    // A character that code page 949 lacks ends the write before the file is touched.
    EXPECT_FALSE(KyArchive::SaveObject(file, Note{2, L"\U0001F600"}, kEngineFormat));
    EXPECT_FALSE(KyArchive::SaveObject(file, Note{2, L"\u0915"}, kEngineFormat));
    EXPECT_EQ(KyTest::ReadFile(file), before);
    EXPECT_EQ(FilesIn(folder), 1u);

    // A folder that is really a file cannot take the temporary file.
    KyTest::WriteFile(folder / "plain", "not a folder");
    EXPECT_FALSE(KyArchive::SaveObject(folder / "plain" / "Note", Note{3, L"x"}, kEngineFormat));
    // The parent folder does not exist, and saving does not create it: the final count finds just
    // "Note" and "plain".
    EXPECT_FALSE(KyArchive::SaveObject(folder / "missing" / "Note", Note{3, L"x"}, kEngineFormat));
    EXPECT_EQ(KyTest::ReadFile(folder / "plain"), "not a folder");
    EXPECT_EQ(FilesIn(folder), 2u);
}

TEST(KyArchiveFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    const auto folder = KyTest::MakeTemporaryFolder("full");
    const auto file = folder / "Note";
    ASSERT_TRUE(KyArchive::SaveObject(file, Note{1, L"short"}, kEngineFormat));
    const std::string before = KyTest::ReadFile(file);
    {
        // 20000 characters cannot fit in 4096 bytes, so the write breaks off part way. The inner
        // block ends the limit before the old file is read and compared.
        const KyTest::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(KyArchive::SaveObject(file, Note{2, std::wstring(20000, L'x')}, kEngineFormat));
    }
    EXPECT_EQ(KyTest::ReadFile(file), before);
    EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(KyArchiveFileTest, MissingDamagedAndForeignFilesDoNotLoad)
{
    const auto folder = KyTest::MakeTemporaryFolder("damaged");
    Note note;
    EXPECT_FALSE(KyArchive::LoadObject(folder / "missing", note, kEngineFormat));
    // A path that exists but names a folder is refused like a missing file.
    EXPECT_FALSE(KyArchive::LoadObject(folder, note, kEngineFormat));

    ASSERT_TRUE(KyArchive::SaveObject(folder / "Note", Note{9, L"complete text"}, kEngineFormat));
    const std::string whole = KyTest::ReadFile(folder / "Note");
    // The cuts leave nothing, a part of the signature, one character after the 29-character
    // header, and a text that is too short. The last cut drops \r\n and six characters, so the
    // stored length says 13 while only 7 follow.
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{30}, whole.size() - 8}) {
        KyTest::WriteFile(folder / "Cut", whole.substr(0, length));
        EXPECT_FALSE(KyArchive::LoadObject(folder / "Cut", note, kEngineFormat)) << length;
    }
    // Bytes that are no code page 949 text.
    KyTest::WriteFile(folder / "Bytes", "22 serialization::archive 12 0 0 1 0 0 2 \xFF\xFF\r\n");
    // The tokens are well formed and the length 2 matches the two bytes, so only the decoding can
    // refuse this file.
    EXPECT_FALSE(KyArchive::LoadObject(folder / "Bytes", note, kEngineFormat));
}

// The file with spaces after its last token, so that it has the given size.
std::string PaddedTo(std::string bytes, std::size_t size)
{
    // The spaces go in front of the final \r\n. The size must not be below the present one,
    // because the unsigned subtraction would wrap around.
    bytes.insert(bytes.size() - 2, size - bytes.size(), ' ');
    return bytes;
}

TEST(KyArchiveFileTest, FilesAboveTheLimitAreNeitherReadNorWritten)
{
    const auto folder = KyTest::MakeTemporaryFolder("limit");
    ASSERT_TRUE(KyArchive::SaveObject(folder / "Note", Note{4, L"kept"}, kEngineFormat));
    const std::string small = KyTest::ReadFile(folder / "Note");
    Note note;
    KyTest::WriteFile(folder / "Largest", PaddedTo(small, KyArchive::kLargestFile));
    // The limit is inclusive: a file of exactly kLargestFile bytes loads, and one byte more is
    // refused.
    EXPECT_TRUE(KyArchive::LoadObject(folder / "Largest", note, kEngineFormat));
    EXPECT_EQ(note.text, L"kept");
    KyTest::WriteFile(folder / "Larger", PaddedTo(small, KyArchive::kLargestFile + 1));
    EXPECT_FALSE(KyArchive::LoadObject(folder / "Larger", note, kEngineFormat));

    // A file that could not be read again is not written; the old one stays.
    const std::size_t overhead = small.size() - 4;
    // The text alone already fills the limit, so with header and numbers the file must exceed it.
    EXPECT_FALSE(KyArchive::SaveObject(folder / "Note", Note{4, std::wstring(KyArchive::kLargestFile, L'x')}, kEngineFormat));
    EXPECT_EQ(KyTest::ReadFile(folder / "Note"), small);
    // The overhead is everything but the 4 letters of "kept", including a one-digit length. The
    // longer text has a longer length token, and the 8 bytes held back leave room for up to eight
    // more digits.
    ASSERT_TRUE(KyArchive::SaveObject(folder / "Note", Note{4, std::wstring(KyArchive::kLargestFile - overhead - 8, L'x')},
                                      kEngineFormat));
    EXPECT_TRUE(KyArchive::LoadObject(folder / "Note", note, kEngineFormat));
}

// A stored count is no reason to allocate: a vector grows by the elements that
// are there, and a count that the rest of the file cannot hold is refused.
TEST(KyArchiveFileTest, VectorsGrowOnlyByTheElementsRead)
{
    const auto folder = KyTest::MakeTemporaryFolder("counts");
    const std::string padding(2000, ' ');
    struct Case
    {
        const char* count;
        bool loads;
    };
    // 2000 spaces hold at most about 1000 more tokens.
    const Case cases[] = {{"3", true}, {"1000", false}, {"1500", false}, {"18446744073709551615", false}};
    // Count 3 matches the elements 5 6 7. Count 1000 is near what the padding could hold, so it
    // may only fail once the fourth element is missing, while 1500 is too many for the rest of the
    // file. The last count is the largest 64-bit value, which would overflow in careless
    // arithmetic.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        KyTest::WriteFile(folder / "Tally",
                          std::string("22 serialization::archive 12 0 0 0 0 ") + c.count + " 0 5 6 7" + padding + "\r\n");
        // The counter is static and would otherwise still hold the previous case's maximum.
        CountingAllocator<int>::largest = 0;
        Tally read;
        EXPECT_EQ(KyArchive::LoadObject(folder / "Tally", read, kEngineFormat), c.loads);
        // A vector that doubles its capacity asks for 1, 2 and then 4 elements to hold three, so 4
        // is the most that honest growth needs.
        EXPECT_LE(CountingAllocator<int>::largest, 4u);
        if (c.loads) {
            EXPECT_EQ(std::vector<int>(read.values.begin(), read.values.end()), (std::vector<int>{5, 6, 7}));
        }
    }
}

// Memory running out while a file is read refuses the read like a damaged
// file, instead of escaping to the caller.
TEST(KyArchiveFileTest, AnAllocationFailureIsARefusedRead)
{
    const auto folder = KyTest::MakeTemporaryFolder("nomemory");
    Tally written;
    for (int i = 0; i < 100; ++i)
        written.values.push_back(i);
    ASSERT_TRUE(KyArchive::SaveObject(folder / "Tally", written, kEngineFormat));
    Tally read;
    // Reading 100 elements must at some point ask for a block of more than 16. The limit is set
    // only after the archive was written, so saving is not affected.
    CountingAllocator<int>::limit = 16;
    EXPECT_FALSE(KyArchive::LoadObject(folder / "Tally", read, kEngineFormat));
    // The limit is static, so it has to be lifted before the next read and for later tests. The
    // check above is an EXPECT, which lets the test get here even when it fails.
    CountingAllocator<int>::limit = std::numeric_limits<std::size_t>::max();
    // The same object is read into again, so elements left from the refused read must not end up
    // in the result.
    ASSERT_TRUE(KyArchive::LoadObject(folder / "Tally", read, kEngineFormat));
    EXPECT_EQ(read.values, written.values);
}
