/*
 * Checks KyProfile's reading and writing of INI files from three sides: its own readers, the exact
 * bytes on disk, and Qt's QSettings as a second reader. Each test works on a file in its own
 * temporary folder, named by a path that Wide converts. Together they fix two rules: a read that
 * finds nothing returns the caller's fallback and creates no file, and a write either succeeds or
 * returns false and leaves what was on disk unchanged.
 */
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "tests/Support/TestSupport.h"

#include <QSettings>
#include <QString>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// KyProfile takes wide file names, while a path holds bytes on this platform, which are read here
// as UTF-8.
std::wstring Wide(const fs::path& path)
{
    return KyText::FromUtf8(path.string());
}

// Qt's own INI reader on a copy of the file (QSettings shares what it read of
// a file among all objects on that name).
std::unique_ptr<QSettings> ReadWithQt(const fs::path& file)
{
    // The counter gives each call a new folder, so QSettings meets a name it has not read before.
    // The copy shows the file as it is at the call, so call this after the writes to be checked.
    static int copies = 0;
    const fs::path copy = KyTest::MakeTemporaryFolder("qt-reads-" + std::to_string(++copies)) / "copy.ini";
    fs::copy_file(file, copy);
    return std::make_unique<QSettings>(QString::fromStdString(copy.string()), QSettings::IniFormat);
}

} // namespace

TEST(KyProfileTest, WriteCreatesTheFileAndReadsBack)
{
    const fs::path file = KyTest::MakeTemporaryFolder("profile") / "Activated.ini";
    // Makes sure that the first write below has to create the file.
    ASSERT_FALSE(fs::exists(file));
    EXPECT_TRUE(KyProfile::WriteString(Wide(file), L"Activation", L"Serial", L"ABCD-1234"));
    EXPECT_TRUE(KyProfile::WriteString(Wide(file), L"Activation", L"Count", L"12"));
    EXPECT_TRUE(KyProfile::WriteString(Wide(file), L"Activation", L"Serial", L"EFGH-5678"));

    // The second Serial replaces the first instead of adding a line, and it stands after Count
    // although Serial was written first.
    EXPECT_EQ(KyTest::ReadFile(file), "[Activation]\nCount=12\nSerial=EFGH-5678\n");
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Activation", L"Serial", L"none"), L"EFGH-5678");
    EXPECT_EQ(KyProfile::ReadInt(Wide(file), L"Activation", L"Count", -1), 12);
    const auto qt = ReadWithQt(file);
    EXPECT_EQ(qt->value("Activation/Serial").toString(), "EFGH-5678");
    // The INI file must be alone in its folder: no temporary or lock file may outlast the writes.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "Activated.ini") << "left behind: " << entry.path();
}

TEST(KyProfileTest, MissingFileSectionOrKeyGivesTheFallback)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("fallback");
    const fs::path file = folder / "Present.ini";
    KyTest::WriteFile(file, "[Camera]\nIndex=3\nEmpty=\n");
    struct Case
    {
        fs::path file;
        std::wstring section, key;
    };
    // In turn: no file, no section, no key, a folder in place of the file, an empty section name
    // and an empty key name. All must act alike, without an error.
    const Case missing[] = {
        {folder / "Missing.ini", L"Camera", L"Index"},
        {file, L"Stage", L"Index"},
        {file, L"Camera", L"Exposure"},
        {folder, L"Camera", L"Index"},
        {file, L"", L"Index"},
        {file, L"Camera", L""},
    };
    for (const Case& c : missing) {
        EXPECT_EQ(KyProfile::ReadString(Wide(c.file), c.section, c.key, L"fallback"), L"fallback");
        EXPECT_EQ(KyProfile::ReadInt(Wide(c.file), c.section, c.key, -5), -5);
    }
    EXPECT_FALSE(fs::exists(folder / "Missing.ini")) << "reading creates nothing";
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Camera", L"Empty", L"fallback"), L"")
        << "present, though empty";
    // An empty value holds no digits, so the integer read falls back where the text read above
    // does not.
    EXPECT_EQ(KyProfile::ReadInt(Wide(file), L"Camera", L"Empty", 9), 9);
}

TEST(KyProfileTest, ReadIntTakesTheLeadingInteger)
{
    const fs::path file = KyTest::MakeTemporaryFolder("numbers") / "Numbers.ini";
    KyTest::WriteFile(file, "[N]\nPlain=42\nSpaced=  -7\nPlus=+5\nTrailing=12abc\nWord=abc\nEmpty=\n"
                            "Huge=99999999999\nTiny=-99999999999\nDecimal=2.75\nSignOnly=-\n");
    struct Case
    {
        std::wstring key;
        int value;
    };
    // The fallback 100 marks the rows without a leading integer, such as a lone sign. Reading
    // stops at the first character that does not fit, so "12abc" gives 12 and "2.75" gives 2.
    // Values beyond int are clamped to its limits instead of wrapping round.
    const Case cases[] = {
        {L"Plain", 42},  {L"Spaced", -7},    {L"Plus", 5},       {L"Trailing", 12},
        {L"Word", 100},  {L"Empty", 100},    {L"Huge", INT_MAX}, {L"Tiny", INT_MIN},
        {L"Decimal", 2}, {L"SignOnly", 100}, {L"Missing", 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyProfile::ReadInt(Wide(file), L"N", c.key, 100), c.value) << KyText::ToUtf8(c.key);
}

TEST(KyProfileTest, SectionsAndKeysMatchWithoutCase)
{
    const fs::path file = KyTest::MakeTemporaryFolder("case") / "Case.ini";
    KyTest::WriteFile(file, "[Camera]\nIndex=3\n");
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"CAMERA", L"index", L""), L"3");
    EXPECT_TRUE(KyProfile::WriteString(Wide(file), L"camera", L"INDEX", L"4"));
    // The write found the existing entry despite the other case, and the file keeps its own
    // spelling of both names.
    EXPECT_EQ(KyTest::ReadFile(file), "[Camera]\nIndex=4\n");
}

TEST(KyProfileTest, TextsRoundTripWhateverTheyHold)
{
    const fs::path file = KyTest::MakeTemporaryFolder("texts") / "Texts.ini";
    struct Case
    {
        std::wstring section, key, value;
    };
    // The values hold what INI syntax could swallow: outer spaces, separators, comment signs,
    // quotes, backslashes and line breaks. "@Invalid()" is how QSettings stores an invalid
    // variant, so as plain text it must be escaped.
    const Case cases[] = {
        {L"측정", L"총 경과시간", L"12분 30초"},        {L"Values", L"Spaces", L"  kept at both ends  "},
        {L"Values", L"Punctuation", L"a=b;c,d #e [f]"}, {L"Values", L"Quotes", L"say \"hi\" \\ back"},
        {L"Values", L"Lines", L"one\ntwo\tthree"},      {L"Values", L"At", L"@Invalid()"},
        {L"Values", L"Emoji", L"\U0001F600"},           {L"Values", L"Empty", L""},
        {L"Key With Spaces", L"Key=With;Marks", L"x"},
    };
    // Everything is written before anything is read back, so each write must also preserve the
    // entries made by earlier ones.
    for (const Case& c : cases)
        ASSERT_TRUE(KyProfile::WriteString(Wide(file), c.section, c.key, c.value)) << KyText::ToUtf8(c.key);
    const auto qt = ReadWithQt(file);
    for (const Case& c : cases) {
        // The fallback differs from every value, so the empty one counts as read back only if its
        // key is really present.
        EXPECT_EQ(KyProfile::ReadString(Wide(file), c.section, c.key, L"missing"), c.value)
            << KyText::ToUtf8(c.key);
        EXPECT_EQ(qt->value(QString::fromStdWString(c.section + L"/" + c.key)).toString().toStdWString(),
                  c.value)
            << KyText::ToUtf8(c.key);
    }
}

TEST(KyProfileTest, HandEditedFilesRead)
{
    const fs::path file = KyTest::MakeTemporaryFolder("edited") / "Edited.ini";
    // A byte order mark, both comment styles, CR LF line ends and spaces around the equals sign
    // must all be accepted.
    KyTest::WriteFile(file, "\xEF\xBB\xBF; a comment\r\n# another\r\n[General]\r\nLanguage=Ko\r\n\r\n"
                            "[Paths]\r\nData = /srv/data \r\nList=a, b\r\nQuoted=\"  x  \"\r\n");
    struct Case
    {
        std::wstring section, key, value;
    };
    // Spaces around a plain value are dropped, those inside quotes are kept, and a comma does not
    // split the value into a list.
    const Case cases[] = {
        {L"General", L"Language", L"Ko"},
        {L"Paths", L"Data", L"/srv/data"},
        {L"Paths", L"List", L"a, b"},
        {L"Paths", L"Quoted", L"  x  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyProfile::ReadString(Wide(file), c.section, c.key, L"missing"), c.value)
            << KyText::ToUtf8(c.key);

    // The section "General" is the file's own, not a group of that name.
    ASSERT_TRUE(KyProfile::WriteString(Wide(file), L"general", L"Theme", L"Dark"));
    const std::string text = KyTest::ReadFile(file);
    // Position 0 means that the file now begins with this section: the write dropped the byte
    // order mark and the comments, and turned the line ends into plain \n. "general" matched the
    // existing section, so Theme joined Language there.
    EXPECT_EQ(text.find("[General]\nLanguage=Ko\nTheme=Dark\n"), 0u) << text;
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Paths", L"List", L""), L"a, b");
}

TEST(KyProfileTest, NamesTheFileCannotHoldAreRefused)
{
    const fs::path file = KyTest::MakeTemporaryFolder("refused") / "Refused.ini";
    // A slash or backslash in a name, an empty section, a value without a UTF-8 form and an empty
    // file name are each refused. QSettings separates groups with a slash, so "a/b" could not stay
    // one name.
    EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"a/b", L"Key", L"x"));
    EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"Section", L"a\\b", L"x"));
    EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"", L"Key", L"x"));
    EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"Section", L"Key",
                                        std::wstring(1, static_cast<wchar_t>(0xD800))));
    EXPECT_FALSE(KyProfile::WriteString(L"", L"Section", L"Key", L"x"));
    // None of the refused writes may leave even an empty file behind.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"a/b", L"Key", L"fallback"), L"fallback");
}

TEST(KyProfileTest, WriteWhereNoFileCanBeFails)
{
    const fs::path folder = KyTest::MakeTemporaryFolder("blocked");
    KyTest::WriteFile(folder / "file", "a file, not a folder");
    // The parent of this path is a regular file, so the folder for the INI file cannot be made.
    // The write must fail without touching that file.
    EXPECT_FALSE(KyProfile::WriteString(Wide(folder / "file" / "Activated.ini"), L"S", L"K", L"v"));
    EXPECT_EQ(KyProfile::ReadString(Wide(folder / "file" / "Activated.ini"), L"S", L"K", L"none"), L"none");
    EXPECT_EQ(KyTest::ReadFile(folder / "file"), "a file, not a folder");
}

TEST(KyProfileTest, FailedWriteLeavesThePreviousFileWhole)
{
    const fs::path file = KyTest::MakeTemporaryFolder("full") / "Activated.ini";
    ASSERT_TRUE(KyProfile::WriteString(Wide(file), L"Activation", L"Serial", L"ABCD-1234"));
    const std::string before = KyTest::ReadFile(file);
    {
        // The limit equals the present size, so any longer file fails while it is being written.
        // The long value exceeds it by far, and the added key by just the 8 bytes of "Added=1" and
        // its line end.
        KyTest::ScopedFileSizeLimit limit(before.size());
        EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"Activation", L"Serial", std::wstring(8192, L'x')));
        EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"Activation", L"Added", L"1"));
    }
    // The old content must survive byte for byte, so a write may not cut the file short before the
    // new text is complete.
    EXPECT_EQ(KyTest::ReadFile(file), before);
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Activation", L"Serial", L""), L"ABCD-1234");
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Activation", L"Added", L"none"), L"none");
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "Activated.ini") << "left behind: " << entry.path();
}

TEST(KyProfileTest, FileThatIsNotIniTextIsNotWrittenOver)
{
    const fs::path file = KyTest::MakeTemporaryFolder("broken") / "Broken.ini";
    // The last line has no equals sign. Reading still finds Key before it, but a write is refused,
    // and the file keeps that line and the old value.
    const std::string broken = "[Main]\nKey=1\nnot a key line\n";
    KyTest::WriteFile(file, broken);
    EXPECT_EQ(KyProfile::ReadString(Wide(file), L"Main", L"Key", L""), L"1");
    EXPECT_FALSE(KyProfile::WriteString(Wide(file), L"Main", L"Key", L"2"));
    EXPECT_EQ(KyTest::ReadFile(file), broken);
}
