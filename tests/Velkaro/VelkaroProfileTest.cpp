// The viewer's profile section and the last camera kept in it.

#include "Velkaro/VelkaroProfile.h"

#include "Platform/Registry/KyRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(VelkaroProfile, TheSectionNameFollowsTheLanguage)
{
    // Of the three language values tried, 1 alone gives the Kor section; 2 shares the Enu section
    // with 0, so an unfamiliar value does not get a section of its own.
    EXPECT_EQ(VelkaroProfile::SectionName(1), L"KorSettings_1_0_2");
    EXPECT_EQ(VelkaroProfile::SectionName(0), L"EnuSettings_1_0_2");
    EXPECT_EQ(VelkaroProfile::SectionName(2), L"EnuSettings_1_0_2");
    EXPECT_EQ(VelkaroProfile::SectionKeyPath(L"KorSettings_1_0_2"), L"SOFTWARE\\Corvane\\Velkaro\\KorSettings_1_0_2");
}

TEST(VelkaroProfile, MissingValuesReadAsNoCamera)
{
    // Nothing is written beforehand, so this test needs a profile store without values left by
    // another test.
    const VelkaroProfile::LastCamera stored = VelkaroProfile::ReadLastCamera(L"KorSettings_1_0_2");
    // The number for a missing value is -1 because 0 is a real order, as the matching cases below
    // use it.
    EXPECT_EQ(stored.type, -1);
    EXPECT_EQ(stored.order, -1);
    EXPECT_TRUE(stored.moduleName.empty());
    EXPECT_TRUE(stored.guid.empty());
}

TEST(VelkaroProfile, TheLastCameraIsWrittenAndReadBackInItsSection)
{
    // The third value, the display name, has no counterpart in the checks on the stored camera,
    // and the match below does not depend on it.
    const __OptirenModuleInfo camera{L"Basler USB Camera", 3, L"acA2440", L"23051234", 2};
    ASSERT_TRUE(VelkaroProfile::WriteLastCamera(L"KorSettings_1_0_2", camera));
    const VelkaroProfile::LastCamera stored = VelkaroProfile::ReadLastCamera(L"KorSettings_1_0_2");
    EXPECT_EQ(stored.type, 3);
    EXPECT_EQ(stored.moduleName, L"Basler USB Camera");
    EXPECT_EQ(stored.guid, L"23051234");
    EXPECT_EQ(stored.order, 2);
    EXPECT_TRUE(VelkaroProfile::IsSameCamera(stored, camera));
    // The other language's section is another one.
    EXPECT_EQ(VelkaroProfile::ReadLastCamera(L"EnuSettings_1_0_2").type, -1);
    // The values sit under the names the system uses.
    const auto key = CKyRegistryKey::Open(L"SOFTWARE\\Corvane\\Velkaro\\KorSettings_1_0_2", false);
    // The key is dereferenced below, so the test must stop here if it cannot be opened.
    ASSERT_TRUE(key);
    // Each fallback differs from the value expected, so a missing entry fails instead of passing
    // unnoticed.
    EXPECT_EQ(key->ReadString(L"OptirenModuleName").value_or(L""), L"Basler USB Camera");
    EXPECT_EQ(key->ReadString(L"OptirenGuid").value_or(L""), L"23051234");
    EXPECT_EQ(key->ReadInt(L"OptirenType").value_or(0), 3u);
    EXPECT_EQ(key->ReadInt(L"Order").value_or(0), 2u);
}

TEST(VelkaroProfile, ACameraMatchesOnlyWhenAllFourValuesAgree)
{
    const VelkaroProfile::LastCamera stored{3, L"Emulator", L"Emulator", 0};
    // The second row changes the display name and still matches. Each later row changes one
    // compared value, and a mere difference in case, such as "emulator" for "Emulator", is enough
    // to refuse the camera.
    const std::pair<__OptirenModuleInfo, bool> cases[] = {
        {{L"Emulator", 3, L"Emulator", L"Emulator", 0}, true},
        {{L"Emulator", 3, L"other display name", L"Emulator", 0}, true},
        {{L"Emulator", 3, L"", L"emulator", 0}, false},
        {{L"Emulator", 3, L"", L"Emulator", 1}, false},
        {{L"Emulator", 1, L"", L"Emulator", 0}, false},
        {{L"emulator", 3, L"", L"Emulator", 0}, false},
    };
    for (const auto& [camera, same] : cases)
        EXPECT_EQ(VelkaroProfile::IsSameCamera(stored, camera), same) << camera.GUID << " " << camera.Order;
}

} // namespace
