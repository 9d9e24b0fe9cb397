/*
 * Exercises the display settings from three sides: comparison with a fresh set, flags addressed by
 * type code, and storage in an archive file named by a key. Tests that touch the disk call
 * UseTemporaryAppData first and look for the file under the key's name in the folder it returns.
 * Failure tests start from ChangedSet, so values that were reset can be told from values left
 * alone.
 */
#include "Engine/Foundation/EngineDisplayProperties.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const wchar_t* kKey = L"DisplayProperty";

// A set with every stored member away from its default.
CEngineDisplayProperties ChangedSet()
{
    CEngineDisplayProperties set;
    set.SetColorObjectLine({0.1f, 0.2f, 0.3f, 0.4f});
    set.SetColorObjectLineSelected({0.5f, 0.6f, 0.7f, 0.8f});
    set.SetColorObjectPointMouseoveredGradientE({1.0f, 0.0f, 1.0f, 0.25f});
    set.SetColorObjectDIMBg({0.9f, 0.9f, 0.1f, 1.0f});
    set.SetColorObjectDIMText({0.0f, 0.0f, 1.0f, 1.0f});
    set.SetColorObjectDIMLine({1.0f, 0.0f, 0.0f, 1.0f});
    set.SetDIMFontFace(L"맑은 고딕");
    set.SetDIMFontSize(14.5f);
    set.SetDIMFontWeight(DWRITE_FONT_WEIGHT_BOLD);
    set.SetDIMFontStyle(DWRITE_FONT_STYLE_ITALIC);
    set.SetDIMFontStretch(DWRITE_FONT_STRETCH_CONDENSED);
    set.SetDIMFontUnderline(1);
    set.SetDIMFontStrike(1);
    // The flag of type 10010 stays at its default here because the file does not carry it; tests
    // that need it cleared do so themselves.
    set.SetShowObjectImageOnCreated(1001, 0);
    set.SetShowObjectImageOnCreated(10005, 0);
    set.SetColorDiagramBackground({0.0f, 0.0f, 0.0f, 1.0f});
    set.SetColorMacromapObjectCurrent({0.3f, 0.3f, 0.3f, 0.3f});
    return set;
}

} // namespace

TEST(EngineDisplayPropertiesTest, FreshSetsAreEqualAndEveryKindOfChangeShows)
{
    // Each entry is one change that alone has to break equality. A colour step of 0.001 counts,
    // and so does the case of the font face.
    const std::pair<const char*, std::function<void(CEngineDisplayProperties&)>> changes[] = {
        {"flag", [](CEngineDisplayProperties& s) { s.SetShowObjectImageOnCreated(10010, 0); }},
        {"colour channel",
         [](CEngineDisplayProperties& s) {
             D3DCOLORVALUE c = s.GetColorMacromapObjectDeleted();
             c.g += 0.001f;
             s.SetColorMacromapObjectDeleted(c);
         }},
        {"font face case", [](CEngineDisplayProperties& s) { s.SetDIMFontFace(L"arial"); }},
        {"font size", [](CEngineDisplayProperties& s) { s.SetDIMFontSize(11.5f); }},
        {"strike", [](CEngineDisplayProperties& s) { s.SetDIMFontStrike(1); }},
    };
    EXPECT_TRUE(CEngineDisplayProperties() == CEngineDisplayProperties());
    for (const auto& [what, change] : changes) {
        CEngineDisplayProperties changed;
        change(changed);
        EXPECT_FALSE(changed == CEngineDisplayProperties()) << what;
        EXPECT_TRUE(changed != CEngineDisplayProperties()) << what;
        changed.DefaultProperty();
        EXPECT_TRUE(changed == CEngineDisplayProperties()) << what;
    }
}

TEST(EngineDisplayPropertiesTest, KindsShareTheirGroupsFlag)
{
    CEngineDisplayProperties set;
    set.SetShowObjectImageOnCreated(10006, 0);
    // 10006 and 1002 address one flag, so clearing it by the first code shows through the second,
    // while 1001 keeps its 1.
    EXPECT_EQ(set.GetShowObjectImageOnCreated(1002), 0);
    EXPECT_EQ(set.GetShowObjectImageOnCreated(1001), 1);
    // 999 belongs to no group: the call changes nothing the comparison sees, and the getter
    // answers 0.
    set.SetShowObjectImageOnCreated(999, 0);
    EXPECT_EQ(set.GetShowObjectImageOnCreated(999), 0);
    // Built through 1002 instead of 10006, so equality also proves that both codes reach the same
    // flag.
    EXPECT_TRUE(set == [] {
        CEngineDisplayProperties expected;
        expected.SetShowObjectImageOnCreated(1002, 0);
        return expected;
    }());
}

TEST(EngineDisplayPropertiesTest, DefaultsAreWrittenInTheStoredForm)
{
    const auto folder = KyTest::UseTemporaryAppData();
    EXPECT_EQ(CEngineDisplayProperties().WriteProperty(kKey), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / "DisplayProperty"), KyTest::ExpectedDefaultFile("DisplayProperty"));
}

TEST(EngineDisplayPropertiesTest, RoundTripKeepsEverythingButTheUnstoredStraightnessFlag)
{
    KyTest::UseTemporaryAppData();
    CEngineDisplayProperties written = ChangedSet();
    written.SetShowObjectImageOnCreated(10010, 0);
    ASSERT_EQ(written.WriteProperty(kKey), 1);

    CEngineDisplayProperties read;
    EXPECT_EQ(read.ReadProperty(kKey), 1);
    EXPECT_EQ(read.GetShowObjectImageOnCreated(10010), 1);
    // The file has no place for this flag, so the reader came back with the default 1. Setting the
    // same value here lets one comparison cover all the other fields.
    written.SetShowObjectImageOnCreated(10010, 1);
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.GetDIMFontFace(), L"맑은 고딕");
}

TEST(EngineDisplayPropertiesTest, MissingDamagedAndRefusedArchivesGiveTheDefaults)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineDisplayProperties set = ChangedSet();
    // The result 1 does not mean that a file was found; a missing one also gives 1, with the set
    // put back to its defaults.
    EXPECT_EQ(set.ReadProperty(L"NoSuchFile"), 1);
    EXPECT_TRUE(set == CEngineDisplayProperties());

    ASSERT_EQ(ChangedSet().WriteProperty(kKey), 1);
    const std::string whole = KyTest::ReadFile(folder / "DisplayProperty");
    for (const std::string& damaged : KyTest::TruncatedCopies(whole)) {
        KyTest::WriteFile(folder / "DisplayProperty", damaged);
        CEngineDisplayProperties read = ChangedSet();
        // Cleared although it is never stored: falling back to the defaults has to reset this flag
        // too, not just the fields an archive holds.
        read.SetShowObjectImageOnCreated(10010, 0);
        EXPECT_EQ(read.ReadProperty(kKey), 1);
        EXPECT_TRUE(read == CEngineDisplayProperties()) << damaged.size();
    }
    CEngineDisplayProperties outside = ChangedSet();
    EXPECT_EQ(outside.ReadProperty(L"../Velkaro/DisplayProperty"), 1);
    EXPECT_TRUE(outside == CEngineDisplayProperties());
}

TEST(EngineDisplayPropertiesTest, AnOlderRecordVersionReadsNothing)
{
    const auto folder = KyTest::UseTemporaryAppData();
    // 22 is the length of the signature text and the last 1 is the record's version. The archive
    // is intact but too old, so the set keeps its values instead of being reset as after damage.
    KyTest::WriteFile(folder / "DisplayProperty", "22 serialization::archive 12 0 1\r\n");
    CEngineDisplayProperties set = ChangedSet();
    EXPECT_EQ(set.ReadProperty(kKey), 1);
    EXPECT_TRUE(set == ChangedSet());
}

TEST(EngineDisplayPropertiesTest, FailedWritesReportZeroAndKeepTheOldFile)
{
    const auto folder = KyTest::UseTemporaryAppData();
    ASSERT_EQ(CEngineDisplayProperties().WriteProperty(kKey), 1);
    const std::string before = KyTest::ReadFile(folder / "DisplayProperty");

    CEngineDisplayProperties foreign;
    // U+0915 is a Devanagari letter with no code in code page 949, so the text cannot be stored
    // and the write has to fail before the old file is touched.
    foreign.SetDIMFontFace(L"Font \u0915");
    EXPECT_EQ(foreign.WriteProperty(kKey), 0);
    EXPECT_EQ(KyTest::ReadFile(folder / "DisplayProperty"), before);
    // A name that leads out of the folder is refused with 0 here, whereas reading by such a name
    // gives 1 and the defaults.
    EXPECT_EQ(CEngineDisplayProperties().WriteProperty(L"../Outside"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "Outside"));
}

TEST(EngineDisplayPropertiesTest, NullNameDoesNothing)
{
    KyTest::UseTemporaryAppData();
    CEngineDisplayProperties set = ChangedSet();
    EXPECT_EQ(set.WriteProperty(nullptr), 0);
    EXPECT_EQ(set.ReadProperty(nullptr), 0);
    EXPECT_TRUE(set == ChangedSet());
}
