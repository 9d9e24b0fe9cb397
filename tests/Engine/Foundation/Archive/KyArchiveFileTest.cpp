// Archive files on disk: where keys lead, whole-file replacement, encodings.

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using KyArchive::kEngineFormat;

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
    EXPECT_FALSE(KyArchive::ResolveKey(L"", L"DisplayProperty").has_value());
}

TEST(KyArchiveFileTest, ObjectRoundTripsThroughAFileWithCrLfLineEnds)
{
    const auto folder = KyTest::MakeTemporaryFolder("roundtrip");
    const auto file = folder / "Note";
    const Note written{5, L"줄 하나\n줄 둘"};
    ASSERT_TRUE(KyArchive::SaveObject(file, written, kEngineFormat));
    const std::string bytes = KyTest::ReadFile(file);
    EXPECT_EQ(bytes.substr(0, 29), "22 serialization::archive 12 ");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_NE(bytes.find("\r\n\xC1\xD9 \xB5\xD1"), std::string::npos);

    Note read;
    ASSERT_TRUE(KyArchive::LoadObject(file, read, kEngineFormat));
    EXPECT_EQ(read.number, 5);
    EXPECT_EQ(read.text, written.text);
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
    EXPECT_FALSE(KyArchive::LoadObject(folder, note, kEngineFormat));

    ASSERT_TRUE(KyArchive::SaveObject(folder / "Note", Note{9, L"complete text"}, kEngineFormat));
    const std::string whole = KyTest::ReadFile(folder / "Note");
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{30}, whole.size() - 8}) {
        KyTest::WriteFile(folder / "Cut", whole.substr(0, length));
        EXPECT_FALSE(KyArchive::LoadObject(folder / "Cut", note, kEngineFormat)) << length;
    }
    // Bytes that are no code page 949 text.
    KyTest::WriteFile(folder / "Bytes", "22 serialization::archive 12 0 0 1 0 0 2 \xFF\xFF\r\n");
    EXPECT_FALSE(KyArchive::LoadObject(folder / "Bytes", note, kEngineFormat));
}
