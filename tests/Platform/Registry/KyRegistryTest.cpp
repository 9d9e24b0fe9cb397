/*
 * Writes values through CKyRegistryKey and reads them back in up to three ways: through a second
 * key object, through KyRegistryDump in a new process, and through QSettings on a copy of the
 * file. The key path decides where a value lands below XDG_CONFIG_HOME: its second part is the
 * folder, its third the .conf file, and the rest the group inside that file. Each test uses a
 * settings file of its own, so values of one cannot turn up in another. Expected dump lines come
 * from DumpLine, which has to follow the program's output format exactly.
 */
#include "Platform/Registry/KyRegistry.h"

#include "Platform/Text/KyText.h"
#include "tests/Support/TestSupport.h"

#include <QPoint>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path ConfigHome()
{
    const char* value = std::getenv("XDG_CONFIG_HOME");
    // A path must not be built from a null pointer, so an unset variable gives an empty path.
    return value ? fs::path(value) : fs::path();
}

// Gives two lower-case digits per byte, high half first, so the bytes 0x00 0x7F become "007f".
// KyRegistryDump encodes the same way, and a change to one of them needs the same change in the
// other.
std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned, because a plain char can be negative from 0x80 on and would then index in
        // front of the digits.
        const unsigned char c = static_cast<const unsigned char*>(data)[i];
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// The line KyRegistryDump prints for a value that reads as these types.
std::string DumpLine(std::optional<uint32_t> number, const std::optional<std::wstring>& text,
                     const std::optional<std::vector<uint8_t>>& bytes)
{
    // The number is decimal, and only text and bytes are in hexadecimal. A stored 640 that also
    // reads as text gives 640, 363430 and "-", with tabs between them.
    std::string line = number ? std::to_string(*number) : "-";
    if (text) {
        const std::string utf8 = KyText::ToUtf8(*text);
        line += "\t" + Hex(utf8.data(), utf8.size());
    } else {
        // The dash marks a value that does not read as text. An empty text leaves the column empty
        // instead, so the two stay distinct.
        line += "\t-";
    }
    line += "\t" + (bytes ? Hex(bytes->data(), bytes->size()) : std::string("-"));
    return line;
}

// Reads the values in a fresh process, which sees only what reached the file.
std::vector<std::string> DumpInFreshProcess(const std::wstring& keyPath,
                                            const std::vector<std::wstring>& names)
{
    // The key path has to come first, as the program takes every later argument for a value name.
    // Its lines come back in the order of the names.
    QStringList arguments{QString::fromStdWString(keyPath)};
    for (const std::wstring& name : names)
        arguments << QString::fromStdWString(name);
    QProcess dump;
    dump.start(QString::fromStdString((KyTest::BinaryDir() / "KyRegistryDump").string()), arguments);
    // A program that does not start, or runs for more than 30 seconds, gives this text as the only
    // line. The caller's comparison then fails and shows the reason.
    if (!dump.waitForFinished(30000))
        return {"KyRegistryDump did not finish"};
    std::vector<std::string> lines;
    // The split leaves an empty piece behind the last newline, which is dropped. A value's line is
    // never empty, since it holds at least its two tabs.
    for (const QByteArray& line : dump.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

std::string FileText(const std::string& organisation, const std::string& application)
{
    return KyTest::ReadFile(ConfigHome() / organisation / (application + ".conf"));
}

// The file as Qt's own INI reader sees it. A copy under a new name, since
// QSettings shares what it read of a file among all objects on that name.
std::unique_ptr<QSettings> ReadWithQt(const fs::path& file)
{
    // Kept between calls, so that each call in this process asks for a folder under a different
    // name.
    static int copies = 0;
    const fs::path copy = KyTest::MakeTemporaryFolder("qt-reads-" + std::to_string(++copies)) / "copy.ini";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return std::make_unique<QSettings>(QString::fromStdString(copy.string()), QSettings::IniFormat);
}

// Sorts its own copy, so that lists of names are compared by what they hold and not by the order
// in which the key gives them.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

const std::wstring kEmulatorKey = L"SOFTWARE\\Corvane\\Tolm\\VideoEmulator";

} // namespace

TEST(KyRegistryTest, WrittenByOneKeyReadByASecondAndByAFreshProcess)
{
    // Holds a zero byte, which would end a C string, and the values on both sides of the sign bit.
    const std::vector<uint8_t> table{0x00, 0x01, 0x7F, 0x80, 0xFF};
    const std::wstring path = L"SOFTWARE\\Corvane\\RoundTrip\\VideoEmulator";
    {
        auto writer = CKyRegistryKey::Open(path, true);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->WriteInt(L"Width", 640));
        EXPECT_TRUE(writer->WriteString(L"Title", L"총 경과시간"));
        EXPECT_TRUE(writer->WriteBinary(L"Table", table));
    }
    // The same key in another spelling: the first part in lower case, forward slashes and a slash
    // at the end. The writer is already gone, so the values cannot come from that object.
    auto reader = CKyRegistryKey::Open(L"software/Corvane/RoundTrip/VideoEmulator/", false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->ReadInt(L"Width"), 640u);
    EXPECT_EQ(reader->ReadString(L"Title"), L"총 경과시간");
    EXPECT_EQ(reader->ReadBinary(L"Table"), table);

    // An integer also reads as its decimal text, but the title does not read as a number, and the
    // bytes read as neither number nor text.
    const std::vector<std::string> expected{DumpLine(640, L"640", {}), DumpLine({}, L"총 경과시간", {}),
                                            DumpLine({}, {}, table)};
    EXPECT_EQ(DumpInFreshProcess(path, {L"Width", L"Title", L"Table"}), expected);
}

// Three keys of different depth share one file here: a group, a group within a group, and the
// application itself.
TEST(KyRegistryTest, KeyPathIsAGroupOfTheApplicationsSettingsFile)
{
    auto emulator = CKyRegistryKey::Open(kEmulatorKey, true);
    ASSERT_TRUE(emulator);
    ASSERT_TRUE(emulator->WriteInt(L"Width", 640));
    auto camera = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Tolm\\Profile\\Camera 1", true);
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->WriteString(L"Exposure", L"1.5"));
    // A path of three parts has no group left. Its values are the file's root values, which stand
    // under [General] in the text while Qt finds them by their bare name.
    auto application = CKyRegistryKey::Open(L"Software\\Corvane\\Tolm", true);
    ASSERT_TRUE(application);
    ASSERT_TRUE(application->WriteString(L"Language", L"Ko"));

    const fs::path file = ConfigHome() / "Corvane" / "Tolm.conf";
    ASSERT_TRUE(fs::is_regular_file(file));
    const auto qt = ReadWithQt(file);
    EXPECT_EQ(qt->status(), QSettings::NoError);
    EXPECT_EQ(qt->value("VideoEmulator/Width").toString(), "640");
    EXPECT_EQ(qt->value("Profile/Camera 1/Exposure").toString(), "1.5");
    EXPECT_EQ(qt->value("Language").toString(), "Ko");
    const std::string text = KyTest::ReadFile(file);
    // Checks the text itself and not only what a reader makes of it: the header, then the value
    // without quotes, directly below it.
    EXPECT_NE(text.find("[VideoEmulator]\nWidth=640\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[General]\nLanguage=Ko\n"), std::string::npos) << text;

    // Only direct children are listed. Profile has no value of its own and exists through "Camera
    // 1" below it, yet it counts as a subkey, while "Camera 1" does not show up at this level.
    EXPECT_EQ(Sorted(application->SubKeyNames()), (std::vector<std::wstring>{L"Profile", L"VideoEmulator"}));
    EXPECT_EQ(application->ValueNames(), std::vector<std::wstring>{L"Language"});
    auto profile = CKyRegistryKey::Open(L"SOFTWARE/Corvane/Tolm/Profile", false);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->SubKeyNames(), std::vector<std::wstring>{L"Camera 1"});
    EXPECT_TRUE(profile->ValueNames().empty());
    EXPECT_EQ(camera->ValueNames(), std::vector<std::wstring>{L"Exposure"});
    EXPECT_TRUE(camera->SubKeyNames().empty());
    EXPECT_FALSE(fs::exists(ConfigHome() / "Corvane" / "Tolm")) << "no folder per key";
}

// Each case puts something into a name or a value that INI text has to escape or quote, and the
// result must be the same for a second key, a fresh process and Qt.
TEST(KyRegistryTest, TextsRoundTripWhateverTheyHold)
{
    struct Case
    {
        std::wstring name, value;
    };
    // The last case gives its length of 9 explicitly: three letters, the zero, four letters and
    // the bell. Without it the string would end at the zero.
    const std::vector<Case> cases = {
        {L"Plain", L"text"},
        {L"총 경과시간", L"측정값 1.5 mm"},
        {L"Space Name", L"  leading and trailing  "},
        {L"Eq=Semi;Hash#[x]", L"a=b;c#d [e]"},
        {L"Quote", L"\"quoted\", with a comma"},
        {L"Lines", L"one\ntwo\r\nthree\ttab"},
        {L"At", L"@ByteArray(x)"},
        {L"Percent%20", L"%U0041 %41"},
        {L"Emoji", L"\U0001F600 beyond the first plane"},
        {L"Empty", L""},
        {L"General", L"a value named like the root section"},
        {L"Path", L"C:\\Program Files\\Tolm\\"},
        {L"Control", std::wstring(L"nul\0bell\a", 9)},
    };
    {
        auto writer = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Texts\\Values", true);
        ASSERT_TRUE(writer);
        for (const Case& c : cases)
            EXPECT_TRUE(writer->WriteString(c.name, c.value)) << KyText::ToUtf8(c.name);
    }
    auto reader = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Texts\\Values", false);
    ASSERT_TRUE(reader);
    std::vector<std::wstring> names;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(reader->ReadString(c.name), c.value) << KyText::ToUtf8(c.name);
        names.push_back(c.name);
        // None of these texts may read as a number or as bytes. That includes "@ByteArray(x)",
        // which has the look of Qt's stored form for bytes but was written as text.
        expected.push_back(DumpLine({}, c.value, {}));
    }
    EXPECT_EQ(Sorted(reader->ValueNames()), Sorted(names));
    EXPECT_EQ(DumpInFreshProcess(L"SOFTWARE\\Corvane\\Texts\\Values", names), expected);
    const auto qt = ReadWithQt(ConfigHome() / "Corvane" / "Texts.conf");
    EXPECT_EQ(qt->status(), QSettings::NoError);
    // The names are looked up within the group, so "General" is an ordinary value name here and
    // does not mean the root section.
    qt->beginGroup("Values");
    for (const Case& c : cases)
        EXPECT_EQ(qt->value(QString::fromStdWString(c.name)).toString().toStdWString(), c.value)
            << KyText::ToUtf8(c.name);
}

TEST(KyRegistryTest, IntegersKeepAllThirtyTwoBits)
{
    // The values lie at both ends of the range and on both sides of the sign bit, where a signed
    // conversion on the way to the file or back would show.
    const uint32_t values[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0x8899000Cu, 0xFFFFFFFFu};
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Numbers", true);
    ASSERT_TRUE(key);
    std::vector<std::wstring> names;
    std::vector<std::string> expected;
    for (uint32_t value : values) {
        // Naming the value after its number keeps the names distinct: 0x80000000 is stored as
        // "Value2147483648".
        const std::wstring name = L"Value" + std::to_wstring(value);
        ASSERT_TRUE(key->WriteInt(name, value));
        EXPECT_EQ(key->ReadInt(name), value);
        names.push_back(name);
        // The text is the unsigned decimal form, so 0xFFFFFFFF has to read as "4294967295" and not
        // as "-1".
        expected.push_back(DumpLine(value, std::to_wstring(value), {}));
    }
    EXPECT_EQ(DumpInFreshProcess(L"SOFTWARE\\Corvane\\Numbers", names), expected);
}

TEST(KyRegistryTest, BinaryValuesKeepEveryByte)
{
    std::vector<uint8_t> everyByte(256);
    for (size_t i = 0; i < everyByte.size(); ++i)
        everyByte[i] = static_cast<uint8_t>(i);
    // The opening of Qt's stored form for bytes, used as data. It has no closing bracket, so a
    // reader that took it for the marker would lose or change the bytes.
    const std::string marker = "@ByteArray(";
    // No bytes at all, a single zero, each possible byte once, and the marker text.
    const std::vector<std::vector<uint8_t>> values = {
        {}, {0}, everyByte, std::vector<uint8_t>(marker.begin(), marker.end())};
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Bytes\\Tables", true);
    ASSERT_TRUE(key);
    std::vector<std::wstring> names;
    std::vector<std::string> expected;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::wstring name = L"Table" + std::to_wstring(i);
        ASSERT_TRUE(key->WriteBinary(name, values[i]));
        EXPECT_EQ(key->ReadBinary(name), values[i]);
        names.push_back(name);
        expected.push_back(DumpLine({}, {}, values[i]));
    }
    EXPECT_EQ(DumpInFreshProcess(L"SOFTWARE\\Corvane\\Bytes\\Tables", names), expected);
    const auto qt = ReadWithQt(ConfigHome() / "Corvane" / "Bytes.conf");
    for (size_t i = 0; i < values.size(); ++i) {
        // No group is opened on this object, so the group name stands in front of the value name,
        // as in "Tables/Table0".
        const QByteArray bytes = qt->value(QString::fromStdWString(L"Tables/" + names[i])).toByteArray();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), values[i]) << i;
    }
}

TEST(KyRegistryTest, FileWrittenByQtIsReadAndKeptWhenRewritten)
{
    // Qt's own writer makes the file, with forms this layer only carries along.
    const fs::path scratch = KyTest::MakeTemporaryFolder("qt-writes") / "Written.ini";
    {
        QSettings qt(QString::fromStdString(scratch.string()), QSettings::IniFormat);
        qt.setValue("Main/Title", QString::fromStdWString(L"총 경과시간, \"quoted\"\n\U0001F600"));
        qt.setValue("Main/Padded", "  blanks  ");
        // The length of 7 carries the bytes past the leading zero. The blank also ends the escape
        // before it, since "AB" directly behind \xFF would be read as more hexadecimal digits.
        qt.setValue("Main/Bytes", QByteArray("\x00\x01\xFE\xFF AB", 7));
        qt.setValue("Main/Count", 42);
        qt.setValue("Main/List", QStringList{"a", "b c", "@d"});
        qt.setValue("Main/Point", QPoint(3, -4));
        qt.setValue("Main/Deep/Value", "nested");
        qt.setValue("Root", "at the top");
        // Qt uses [General] for root values and escapes the name of a real group called General.
        // This value and "Root" above must therefore not end up in the same place.
        qt.setValue("General/Key", "a group named General");
        // Forces the write, so that the status below covers it and the file is complete before it
        // is copied.
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    fs::create_directories(ConfigHome() / "Corvane");
    // Without an overwrite option the copy throws when the target exists, so no other test may use
    // this file name.
    fs::copy_file(scratch, ConfigHome() / "Corvane" / "QtWritten.conf");

    auto main = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\QtWritten\\Main", false);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->ReadString(L"Title"), L"총 경과시간, \"quoted\"\n\U0001F600");
    EXPECT_EQ(main->ReadString(L"Padded"), L"  blanks  ");
    EXPECT_EQ(main->ReadBinary(L"Bytes"), (std::vector<uint8_t>{0x00, 0x01, 0xFE, 0xFF, ' ', 'A', 'B'}));
    EXPECT_EQ(main->ReadInt(L"Count"), 42u);
    // A list reads as one text with its entries joined by a comma and a blank.
    EXPECT_EQ(main->ReadString(L"List"), L"a, b c, @d");
    // A value of a type this layer cannot turn into text is still reported as present.
    EXPECT_TRUE(main->HasValue(L"Point"));
    EXPECT_EQ(main->ReadString(L"Point"), std::nullopt) << "not text";
    EXPECT_EQ(main->SubKeyNames(), std::vector<std::wstring>{L"Deep"});
    auto root = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\QtWritten", false);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ReadString(L"Root"), L"at the top");
    auto general = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\QtWritten\\General", false);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->ReadString(L"Key"), L"a group named General");

    // One added value makes the layer write the whole file again. The checks below show that the
    // other values survive it, with the list and the point still in a form from which Qt restores
    // their types.
    ASSERT_TRUE(main->WriteInt(L"Added", 7));
    const auto qt = ReadWithQt(ConfigHome() / "Corvane" / "QtWritten.conf");
    EXPECT_EQ(qt->status(), QSettings::NoError);
    EXPECT_EQ(qt->value("Main/Title").toString().toStdWString(), L"총 경과시간, \"quoted\"\n\U0001F600");
    EXPECT_EQ(qt->value("Main/Padded").toString(), "  blanks  ");
    EXPECT_EQ(qt->value("Main/Bytes").toByteArray(), QByteArray("\x00\x01\xFE\xFF AB", 7));
    EXPECT_EQ(qt->value("Main/Count").toInt(), 42);
    EXPECT_EQ(qt->value("Main/List").toStringList(), (QStringList{"a", "b c", "@d"}));
    EXPECT_EQ(qt->value("Main/Point").toPoint(), QPoint(3, -4));
    EXPECT_EQ(qt->value("Main/Deep/Value").toString(), "nested");
    EXPECT_EQ(qt->value("Root").toString(), "at the top");
    EXPECT_EQ(qt->value("General/Key").toString(), "a group named General");
    EXPECT_EQ(qt->value("Main/Added").toString(), "7");
}

// Two lines are not INI text: one has no equals sign, and one group header is never closed.
// Reading goes on around them, but a rewrite could lose them, so writing and deleting are refused.
TEST(KyRegistryTest, FileThatIsNotIniTextIsNotWrittenOver)
{
    const std::string broken = "[Main]\nCount=1\nthis line is no key\n[Unclosed\nName=x\n";
    KyTest::WriteFile(ConfigHome() / "Corvane" / "Broken.conf", broken);
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Broken\\Main", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadInt(L"Count"), 1u) << "what reads is read";
    EXPECT_FALSE(key->WriteInt(L"Count", 2));
    EXPECT_FALSE(key->DeleteValue(L"Count"));
    EXPECT_EQ(KyTest::ReadFile(ConfigHome() / "Corvane" / "Broken.conf"), broken);
    // The refused 2 must not stay in memory either.
    EXPECT_EQ(key->ReadInt(L"Count"), 1u);
}

TEST(KyRegistryTest, MissingValueIsToldFromAPresentOne)
{
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Presence", true);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->HasValue(L"Empty"));
    // A missing value gives nullopt for each type and no default, so callers can tell it from an
    // empty text or an empty byte array.
    EXPECT_EQ(key->ReadString(L"Empty"), std::nullopt);
    EXPECT_EQ(key->ReadInt(L"Empty"), std::nullopt);
    EXPECT_EQ(key->ReadBinary(L"Empty"), std::nullopt);

    ASSERT_TRUE(key->WriteString(L"Empty", L""));
    ASSERT_TRUE(key->WriteBinary(L"NoBytes", {}));
    EXPECT_TRUE(key->HasValue(L"Empty"));
    EXPECT_EQ(key->ReadString(L"Empty"), L"");
    // An empty text is present but is no number, and does not count as 0.
    EXPECT_EQ(key->ReadInt(L"Empty"), std::nullopt);
    EXPECT_TRUE(key->HasValue(L"NoBytes"));
    EXPECT_EQ(key->ReadBinary(L"NoBytes"), std::vector<uint8_t>{});
    EXPECT_EQ(key->ReadString(L"NoBytes"), std::nullopt) << "bytes are not text";
    // The three lines differ only in their dashes: the empty text has an empty second column, the
    // empty bytes an empty third, and the name that was never written has a dash in all three.
    EXPECT_EQ(DumpInFreshProcess(L"SOFTWARE\\Corvane\\Presence", {L"Empty", L"NoBytes", L"Other"}),
              (std::vector<std::string>{DumpLine({}, L"", {}), DumpLine({}, {}, std::vector<uint8_t>{}),
                                        DumpLine({}, {}, {})}));
}

TEST(KyRegistryTest, ValuesReadFromAFileWrittenByHand)
{
    KyTest::WriteFile(ConfigHome() / "Corvane" / "HandWritten.conf",
                      "[Main]\nCount=12\nNegative=-2\nLarge=4294967296\nName=Cam One\nList=a, b\n"
                      "Bytes=@ByteArray(AB)\nBad=12x\nSpaced= 7 \n");
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\HandWritten\\Main", false);
    ASSERT_TRUE(key);
    struct Case
    {
        std::wstring name;
        std::optional<uint32_t> number;
        std::optional<std::wstring> text;
    };
    // -2 wraps to 0xFFFFFFFE, while 4294967296 is one past the largest 32-bit value and gives no
    // number instead of wrapping to 0. Digits followed by a letter give no number either. The
    // blanks around 7 are not quoted and so do not belong to the value.
    const Case cases[] = {
        {L"Count", 12u, L"12"},        {L"Negative", 0xFFFFFFFEu, L"-2"},
        {L"Large", {}, L"4294967296"}, {L"Name", {}, L"Cam One"},
        {L"List", {}, L"a, b"},        {L"Bytes", {}, {}},
        {L"Bad", {}, L"12x"},          {L"Spaced", 7u, L"7"},
        {L"Missing", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key->ReadInt(c.name), c.number) << KyText::ToUtf8(c.name);
        EXPECT_EQ(key->ReadString(c.name), c.text) << KyText::ToUtf8(c.name);
    }
    EXPECT_EQ(key->ReadBinary(L"Bytes"), (std::vector<uint8_t>{'A', 'B'}));
    EXPECT_EQ(key->ReadBinary(L"Name"), std::nullopt);
}

// A value and a subkey share the name "Sub", so deleting by that name has to take the value and
// leave the group with what is in it.
TEST(KyRegistryTest, DeleteValueRemovesThatValueOnly)
{
    const std::wstring path = L"SOFTWARE\\Corvane\\Deleting";
    auto key = CKyRegistryKey::Open(path, true);
    auto sub = CKyRegistryKey::Open(path + L"\\Sub", true);
    ASSERT_TRUE(key && sub);
    ASSERT_TRUE(key->WriteInt(L"Sub", 1));
    ASSERT_TRUE(key->WriteInt(L"Other", 3));
    ASSERT_TRUE(sub->WriteInt(L"Deep", 2));

    EXPECT_TRUE(key->DeleteValue(L"Sub"));
    EXPECT_FALSE(key->HasValue(L"Sub"));
    EXPECT_FALSE(key->DeleteValue(L"Sub")) << "nothing left to delete";
    EXPECT_EQ(key->ReadInt(L"Other"), 3u);
    EXPECT_EQ(key->SubKeyNames(), std::vector<std::wstring>{L"Sub"});
    // The other key object still finds its value after the deletion, and the fresh processes below
    // confirm the same for the file.
    EXPECT_EQ(sub->ReadInt(L"Deep"), 2u);

    EXPECT_EQ(DumpInFreshProcess(path, {L"Sub", L"Other"}),
              (std::vector<std::string>{DumpLine({}, {}, {}), DumpLine(3, L"3", {})}));
    EXPECT_EQ(DumpInFreshProcess(path + L"\\Sub", {L"Deep"}),
              std::vector<std::string>{DumpLine(2, L"2", {})});
}

TEST(KyRegistryTest, KeyPathsThatNameNoSettingsFileGiveNull)
{
    // A path needs the SOFTWARE root and two more parts that can name a folder and a file. ".."
    // would lead out of the folder, and a lone surrogate has no UTF-8 form.
    const std::wstring malformed[] = {
        L"",
        L"SOFTWARE",
        L"SOFTWARE\\Corvane",
        L"SOFTWARE\\Corvane\\",
        L"HARDWARE\\Corvane\\Tolm",
        L"SOFTWAREX\\Corvane\\Tolm",
        L"Corvane\\Tolm\\VideoEmulator",
        L"SOFTWARE\\..\\Tolm",
        L"SOFTWARE\\Corvane\\..",
        std::wstring(L"SOFTWARE\\Corvane\\") + static_cast<wchar_t>(0xD800),
    };
    for (const std::wstring& path : malformed) {
        // Asking to create the key must not help a malformed path.
        EXPECT_FALSE(CKyRegistryKey::Open(path, true)) << KyText::ToUtf8(path.substr(0, 20));
        EXPECT_FALSE(CKyRegistryKey::Open(path, false));
    }
    // The root is matched without regard to case, both slashes separate, and doubled or trailing
    // separators are ignored.
    const std::wstring wellFormed[] = {
        L"SOFTWARE\\Corvane\\Spelling",
        L"software\\Corvane\\Spelling",
        L"Software/Corvane/Spelling/",
        L"SOFTWARE\\Corvane/Spelling\\\\Mixed",
    };
    for (const std::wstring& path : wellFormed)
        EXPECT_TRUE(CKyRegistryKey::Open(path, true)) << KyText::ToUtf8(path);
}

TEST(KyRegistryTest, MissingKeyOpensOnlyWithCreate)
{
    EXPECT_FALSE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh", false));
    EXPECT_FALSE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\Sub", false));
    // Creates a key whose two parents do not exist yet. Once it holds a value, the parents open
    // without create too.
    auto deeper = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\Sub\\Deeper", true);
    ASSERT_TRUE(deeper);
    ASSERT_TRUE(deeper->WriteInt(L"Value", 5));
    EXPECT_TRUE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh", false));
    EXPECT_TRUE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\Sub", false));
    EXPECT_TRUE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\Sub\\Deeper", false));
    EXPECT_FALSE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\Other", false));
    // Unlike the root part, a group name has to match in case.
    EXPECT_FALSE(CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Fresh\\sub", false)) << "groups keep their case";
}

TEST(KyRegistryTest, NamesTheFileCannotHoldAreRefused)
{
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Refusing\\Key", true);
    ASSERT_TRUE(key);
    // Both separators, an empty name, and a lone surrogate that cannot be written as UTF-8.
    const std::wstring names[] = {L"a/b", L"a\\b", L"", std::wstring(1, static_cast<wchar_t>(0xDC00))};
    for (const std::wstring& name : names) {
        EXPECT_FALSE(key->WriteInt(name, 1));
        EXPECT_FALSE(key->WriteString(name, L"x"));
        EXPECT_FALSE(key->WriteBinary(name, {1}));
        EXPECT_FALSE(key->HasValue(name));
        EXPECT_EQ(key->ReadInt(name), std::nullopt);
        EXPECT_FALSE(key->DeleteValue(name));
    }
    // Here the name is fine and the value is not, which must refuse the write just the same.
    EXPECT_FALSE(key->WriteString(L"Text", std::wstring(L"bad ") + static_cast<wchar_t>(0xD800)));
    EXPECT_FALSE(key->HasValue(L"Text"));
    EXPECT_TRUE(key->SubKeyNames().empty());
    // Opening with create makes no file by itself, and neither do the refused writes.
    EXPECT_FALSE(fs::exists(ConfigHome() / "Corvane" / "Refusing.conf"));
}

TEST(KyRegistryTest, WriteThatCannotReachTheFileFailsAndKeepsNothing)
{
    // The organisation's folder cannot be made: a file has its name.
    KyTest::WriteFile(ConfigHome() / "Blocked", "a file, not a folder");
    // Opening succeeds although the folder can never exist, because the file is not touched before
    // the first write. The failure shows in the writes.
    auto key = CKyRegistryKey::Open(L"SOFTWARE\\Blocked\\Tolm\\Key", true);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->WriteInt(L"Width", 640));
    EXPECT_FALSE(key->WriteString(L"Title", L"총"));
    EXPECT_FALSE(key->WriteBinary(L"Table", {1, 2}));
    EXPECT_FALSE(key->HasValue(L"Width")) << "a failed write is not kept in memory either";
    EXPECT_EQ(key->ReadString(L"Title"), std::nullopt);
    // Without create there is nothing to open, as no write has made the group.
    EXPECT_FALSE(CKyRegistryKey::Open(L"SOFTWARE\\Blocked\\Tolm\\Key", false));
    EXPECT_EQ(KyTest::ReadFile(ConfigHome() / "Blocked"), "a file, not a folder");
}

// A write that fails midway must leave the old file as it was, undo the value in memory and leave
// no other file in the folder.
TEST(KyRegistryTest, FailedWriteLeavesThePreviousFileWhole)
{
    // An organisation of its own, so that its folder holds this file only.
    const std::wstring path = L"SOFTWARE\\Full\\Tolm\\VideoEmulator";
    auto key = CKyRegistryKey::Open(path, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteInt(L"Width", 640));
    ASSERT_TRUE(key->WriteString(L"Title", L"총 경과시간"));
    const std::string before = FileText("Full", "Tolm");

    {
        // Room for the file as it is, not for a longer one.
        KyTest::ScopedFileSizeLimit limit(before.size());
        // The long text goes far past the limit, and the short integer after it by just one line.
        // Both have to fail, and neither may cut the file short.
        EXPECT_FALSE(key->WriteString(L"Title", std::wstring(4096, L'x')));
        EXPECT_FALSE(key->WriteInt(L"Height", 480));
    }
    EXPECT_EQ(FileText("Full", "Tolm"), before);
    EXPECT_EQ(key->ReadString(L"Title"), L"총 경과시간") << "the failed value is undone";
    EXPECT_FALSE(key->HasValue(L"Height"));
    for (const auto& entry : fs::directory_iterator(ConfigHome() / "Full"))
        EXPECT_EQ(entry.path().filename(), "Tolm.conf") << "left behind: " << entry.path();

    // A later write lands without the failed values.
    ASSERT_TRUE(key->WriteInt(L"Depth", 8));
    // "Height" must read as missing. Had the failed values stayed in memory, the write of "Depth"
    // would have carried them into the file.
    EXPECT_EQ(DumpInFreshProcess(path, {L"Width", L"Title", L"Height", L"Depth"}),
              (std::vector<std::string>{DumpLine(640, L"640", {}), DumpLine({}, L"총 경과시간", {}),
                                        DumpLine({}, {}, {}), DumpLine(8, L"8", {})}));
}
