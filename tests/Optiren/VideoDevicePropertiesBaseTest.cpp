/*
 * Checks the map of named numbers a camera keeps and the archive files it is saved to and loaded
 * from. SaveProperties and LoadProperties find their folder through the device's manager, so
 * SetManager has to come first; FolderManager supplies a temporary folder. LoadProperties answers
 * 1 whether it read an archive or fell back to the defaults, so PropertyDevice counts its resets
 * to tell the two apart. The later tests fix the text form of the archive, both as written and as
 * read.
 */
#include "Optiren/VideoDevicePropertiesBase.h"

#include "Optiren/OptirenManagerDummy.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Optiren/TestVideoDevice.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// A manager that only names the folder of the archives.
struct FolderManager : COptirenManagerDummy
{
    // Within the initialiser the inner name is the parameter, which hides the member, so the
    // argument is moved into the member of the same name.
    explicit FolderManager(fs::path folder) : folder(std::move(folder)) {}
    std::wstring GetAppDataPath() override { return KyFolders::FromPath(folder); }
    fs::path folder;
};

// A family whose defaults are {"Exposure": 10}, counting how often they are put in place.
class PropertyDevice : public TestVideoDevice
{
public:
    // Clears the map before setting the default, so after a fallback it equals {"Exposure": 10}
    // exactly and leftovers of a partial load would show.
    void ResetProperties() override
    {
        ++resets;
        GetProperties()->RemoveAll();
        GetProperties()->SetAt(L"Exposure", 10);
    }
    int resets = 0;
};

// Copies the entries into an ordered map, so comparisons do not depend on the order in which the
// store iterates.
std::map<std::wstring, double> Entries(const CVideoDevicePropertiesBase& properties)
{
    return {properties.GetMap().begin(), properties.GetMap().end()};
}

// The manager is declared before the device that points to it, so it is built first and destroyed
// last.
class PropertyStoreTest : public testing::Test
{
protected:
    void SetUp() override { device.SetManager(&manager); }

    FolderManager manager{KyTest::MakeTemporaryFolder("properties")};
    PropertyDevice device;
};

} // namespace

// A failed lookup leaves the caller's variable alone, setting a name again overwrites its value
// without adding an entry, and names are case-sensitive.
TEST(VideoDevicePropertiesBaseTest, LookupReportsWhetherTheNameExists)
{
    CVideoDevicePropertiesBase properties;
    double value = -1;
    EXPECT_FALSE(properties.Lookup(L"Gain", value));
    EXPECT_EQ(value, -1);
    properties.SetAt(L"Gain", 3);
    properties.SetAt(L"Gain", 4.5);
    EXPECT_TRUE(properties.Lookup(L"Gain", value));
    EXPECT_EQ(value, 4.5);
    EXPECT_FALSE(properties.Lookup(L"gain", value));
    EXPECT_EQ(properties.GetCount(), 1u);
}

// A missing archive is not an error to the caller: the answer is 1 and the defaults are put in
// place once.
TEST_F(PropertyStoreTest, ANameNeverSavedPutsTheDefaultsInPlace)
{
    EXPECT_EQ(device.LoadProperties(L"Never saved"), 1);
    EXPECT_EQ(device.resets, 1);
    EXPECT_EQ(Entries(*device.GetProperties()), (std::map<std::wstring, double>{{L"Exposure", 10}}));
}

TEST_F(PropertyStoreTest, LoadingReplacesTheWholeMap)
{
    device.GetProperties()->SetAt(L"Width", 1280);
    device.GetProperties()->SetAt(L"Height", 1024);
    EXPECT_EQ(device.SaveProperties(L"Camera_1"), 1);

    // A second device starts with a different entry; Gain must be gone afterwards, which a load
    // that merged into the map would fail.
    PropertyDevice other;
    other.SetManager(&manager);
    other.GetProperties()->SetAt(L"Gain", 3);
    EXPECT_EQ(other.LoadProperties(L"Camera_1"), 1);
    EXPECT_EQ(other.resets, 0);
    EXPECT_EQ(Entries(*other.GetProperties()), (std::map<std::wstring, double>{{L"Width", 1280}, {L"Height", 1024}}));
}

// An archive of an empty map is valid and differs from a missing one: the map ends up empty and
// the defaults stay out.
TEST_F(PropertyStoreTest, AnEmptyMapComesBackEmpty)
{
    EXPECT_EQ(device.SaveProperties(L"Empty"), 1);
    device.GetProperties()->SetAt(L"Gain", 3);
    EXPECT_EQ(device.LoadProperties(L"Empty"), 1);
    EXPECT_EQ(device.resets, 0);
    EXPECT_EQ(device.GetProperties()->GetCount(), 0u);
}

TEST_F(PropertyStoreTest, ValuesAndNamesSurviveTheRoundTrip)
{
    // Names with spaces, non-ASCII letters or no characters at all test the text form, where
    // fields are separated by spaces and a name is preceded by its length. The numbers reach from
    // 1e-300 to the largest finite double and must come back exactly equal.
    const std::map<std::wstring, double> values{
        {L"노출 시간", 12.5}, {L"Gain", -0.1}, {L"Tiny", 1e-300}, {L"Huge", 1.7976931348623157e308},
        {L"With space and = sign", 3}, {L"", 7},
    };
    for (const auto& [name, value] : values)
        device.GetProperties()->SetAt(name, value);
    device.SaveProperties(L"RoundTrip");
    device.GetProperties()->RemoveAll();
    device.LoadProperties(L"RoundTrip");
    EXPECT_EQ(device.resets, 0);
    EXPECT_EQ(Entries(*device.GetProperties()), values);
}

// A null name falls back to the module name, which TestVideoDevice sets to TestCamera. Devices of
// one family therefore share that archive, as the second device shows.
TEST_F(PropertyStoreTest, WithoutANameTheModuleNameNamesTheArchive)
{
    device.GetProperties()->SetAt(L"Gain", 2);
    device.SaveProperties(nullptr);
    EXPECT_TRUE(fs::is_regular_file(manager.folder / "TestCamera"));

    PropertyDevice sameFamily;
    sameFamily.SetManager(&manager);
    sameFamily.LoadProperties(nullptr);
    EXPECT_EQ(Entries(*sameFamily.GetProperties()), (std::map<std::wstring, double>{{L"Gain", 2}}));
}

TEST_F(PropertyStoreTest, ADamagedArchivePutsTheDefaultsInPlace)
{
    device.GetProperties()->SetAt(L"Gain", 2);
    device.SaveProperties(L"Damaged");
    const std::string whole = KyTest::ReadFile(manager.folder / "Damaged");
    // Three kinds of damage: text that is no archive, one cut off halfway, and an empty file.
    for (const std::string& damaged : {std::string("garbage"), whole.substr(0, whole.size() / 2), std::string()}) {
        KyTest::WriteFile(manager.folder / "Damaged", damaged);
        device.resets = 0;
        // Put back before each load, so a map that was merely left alone is not mistaken for one
        // that was reset.
        device.GetProperties()->SetAt(L"Gain", 5);
        EXPECT_EQ(device.LoadProperties(L"Damaged"), 1);
        EXPECT_EQ(device.resets, 1) << damaged;
        EXPECT_EQ(Entries(*device.GetProperties()), (std::map<std::wstring, double>{{L"Exposure", 10}}));
    }
}

// A name must be a plain file name within the folder. Separators and the dot entries are refused
// when saving and loading, and a refused load falls back to the defaults like a missing archive.
TEST_F(PropertyStoreTest, NamesThatLeaveTheFolderAreRefused)
{
    device.GetProperties()->SetAt(L"Gain", 2);
    for (const wchar_t* name : {L"../Outside", L"sub/file", L"..", L"."}) {
        device.SaveProperties(name);
        device.resets = 0;
        device.LoadProperties(name);
        EXPECT_EQ(device.resets, 1) << fs::path(name);
    }
    EXPECT_FALSE(fs::exists(manager.folder.parent_path() / "Outside"));
}

// This device has no manager and so no folder. Saving still answers 1, and the last two checks
// make sure that the bare name was not used as a path in the working directory or at the root.
TEST(VideoDevicePropertiesStoreTest, WithoutAFolderNothingIsWritten)
{
    PropertyDevice device;
    device.GetProperties()->SetAt(L"Gain", 2);
    EXPECT_EQ(device.SaveProperties(L"Nowhere"), 1);
    EXPECT_EQ(device.LoadProperties(L"Nowhere"), 1);
    EXPECT_EQ(device.resets, 1);
    EXPECT_FALSE(fs::exists("Nowhere"));
    EXPECT_FALSE(fs::exists("/Nowhere"));
}

TEST_F(PropertyStoreTest, ArchiveHoldsTheMapAsHashMapPairsOfClassVersionOne)
{
    device.GetProperties()->SetAt(L"Width", 1280);
    device.SaveProperties(L"Form");
    const std::string text = KyTest::ReadFile(manager.folder / "Form");
    // Header; the object's class version 1; the map's preamble, count and
    // bucket count; item version; the pair's preamble; name and value.
    const std::string head = "22 serialization::archive 12 0 1 0 0 1 ";
    // The head ends with the entry count of 1. The bucket count that follows is left unchecked,
    // and the tail resumes behind it; its 5 is the length of Width.
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    const std::string tail = " 0 0 0 5 Width 1.28000000000000000e+003\r\n";
    // Checked first because the subtraction below is unsigned and would wrap around on a shorter
    // text.
    ASSERT_GE(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST_F(PropertyStoreTest, ArchivesFromTheWindowsBuildAreRead)
{
    struct Case
    {
        std::string bytes;
        std::map<std::wstring, double> expected;
    };
    // In the first case 2 is the number of entries and 8 the bucket count. In the second the
    // name's length is 2 although it takes four bytes, so it counts characters, not bytes.
    const Case cases[] = {
        {"22 serialization::archive 12 0 1 0 0 2 8 0 0 0 5 Width 1.28000000000000000e+003 6 Height "
         "1.02400000000000000e+003\r\n",
         {{L"Width", 1280}, {L"Height", 1024}}},
        // Names in code page 949 (two characters: "노출").
        {"22 serialization::archive 12 0 1 0 0 1 8 0 0 0 2 \xB3\xEB\xC3\xE2 2.50000000000000000e-001\r\n",
         {{L"노출", 0.25}}},
        // Class version 0 restores nothing: the map keeps what it held.
        {"22 serialization::archive 12 0 0\r\n", {{L"Gain", 3}}},
    };
    for (const Case& c : cases) {
        KyTest::WriteFile(manager.folder / "Windows", c.bytes);
        // Each case starts from Gain alone. Version 1 archives must replace it, while the version
        // 0 archive keeps it, and neither may count as a reset.
        device.GetProperties()->RemoveAll();
        device.GetProperties()->SetAt(L"Gain", 3);
        device.resets = 0;
        EXPECT_EQ(device.LoadProperties(L"Windows"), 1);
        EXPECT_EQ(device.resets, 0) << c.bytes;
        EXPECT_EQ(Entries(*device.GetProperties()), c.expected) << c.bytes;
    }
}
