/*
 * Covers the input settings: equality with a small tolerance for the crosshairs offset,
 * assignment, per-type completion points and multi modes, and storage. The set is saved and loaded
 * both directly by key and through the application manager, which holds a set of its own and uses
 * the same file name. Unreadable archives have to leave the defaults behind, whatever the set held
 * before.
 */
#include "Engine/Foundation/EngineInputProperties.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const wchar_t* kKey = L"InputProperty";

// A set that differs from the defaults in colours, a point and plain ints, so a test can tell
// restored values from reset ones.
CEngineInputProperties ChangedSet()
{
    CEngineInputProperties set;
    set.SetCrosshairsColor({0.1f, 0.2f, 0.3f, 0.4f});
    // Both numbers are exact in binary, so the round trip can be checked with plain equality.
    set.SetCrosshairsOffset(CKyPoint3D(12.5, -3.25, 0.0));
    set.SetBoxResizeAutoDetectL(1);
    set.SetWidthlinesLineDetectedColor({1.0f, 1.0f, 1.0f, 1.0f});
    set.SetLineEdgeMinimumGap(45);
    set.SetArcOutlierStdDev(2);
    set.SetContourTolerance(25);
    set.SetContourAutoCompletion(0);
    set.SetLineDistanceEndGuideReset(0);
    set.SetProgramLineProfileLineColor({0.0f, 0.0f, 0.0f, 1.0f});
    set.SetMeasureEllipseCompletionPoint(7);
    set.SetMeasureEllipseMultiMode(1);
    return set;
}

} // namespace

TEST(EngineInputPropertiesTest, DefaultsCompareEqualAndEachChangeShows)
{
    CEngineInputProperties reset = ChangedSet();
    reset.DefaultProperty();
    EXPECT_EQ(reset == CEngineInputProperties(), 1);

    // The offset entry and the check after the loop enclose the tolerance: 2e-8 counts as a
    // change, 1e-9 does not.
    const std::pair<const char*, std::function<void(CEngineInputProperties&)>> changes[] = {
        {"offset beyond tolerance", [](CEngineInputProperties& s) { s.SetCrosshairsOffset(CKyPoint3D(2e-8, 0.0, 0.0)); }},
        {"colour", [](CEngineInputProperties& s) { s.SetLineOutlierColor({0.0f, 0.4f, 0.0f, 1.0f}); }},
        {"int", [](CEngineInputProperties& s) { s.SetMeasurePolygonMultiMode(0); }},
    };
    for (const auto& [what, change] : changes) {
        CEngineInputProperties changed;
        change(changed);
        EXPECT_EQ(changed == CEngineInputProperties(), 0) << what;
        EXPECT_EQ(changed != CEngineInputProperties(), 1) << what;
    }
    CEngineInputProperties close;
    close.SetCrosshairsOffset(CKyPoint3D(1e-9, -1e-9, 0.0));
    EXPECT_EQ(close == CEngineInputProperties(), 1);
}

TEST(EngineInputPropertiesTest, AssignmentCopiesEveryField)
{
    CEngineInputProperties source;
    source.SetContourTolerance(25);
    source.SetContourAutoCompletion(0);
    CEngineInputProperties target;
    target = source;
    // Read through the getters first, so the test does not rest on the comparison operator alone.
    EXPECT_EQ(target.GetContourTolerance(), 25);
    EXPECT_EQ(target.GetContourAutoCompletion(), 0);
    EXPECT_EQ(target == source, 1);
}

TEST(EngineInputPropertiesTest, CompletionPointsAndMultiModesByType)
{
    const CEngineInputProperties set;
    // The columns are type, completion points and multi mode. 1007 has neither and answers -1 and
    // 0, while 5 and 6 have no completion points but do have a mode.
    const std::tuple<int, int, int> cases[] = {
        {1001, 1, 0}, {1002, 2, 0}, {1003, 3, 0}, {1004, 5, 0}, {1005, 3, 1},
        {1006, 3, 1}, {1008, 3, 0}, {1007, -1, 0}, {5, -1, 1},  {6, -1, 1},
    };
    for (const auto& [type, points, mode] : cases) {
        EXPECT_EQ(set.GetMeasureObjectCompletionPoint(type), points) << type;
        EXPECT_EQ(set.GetMeasureObjectMultiMode(type), mode) << type;
    }
    CEngineInputProperties changed;
    // 1005 and 5 keep separate modes, so clearing this one leaves the other at 1.
    changed.SetMeasureObjectMultiMode(1005, 0);
    // Both setters ignore 1007; its getters still answer -1 and 0 below.
    changed.SetMeasureObjectCompletionPoint(1007, 4);
    changed.SetMeasureObjectMultiMode(1007, 1);
    changed.SetMeasureObjectCompletionPoint(1008, 4);
    EXPECT_EQ(changed.GetMeasureObjectMultiMode(5), 1);
    EXPECT_EQ(changed.GetMeasureObjectMultiMode(1005), 0);
    EXPECT_EQ(changed.GetMeasureObjectCompletionPoint(1007), -1);
    EXPECT_EQ(changed.GetMeasureObjectMultiMode(1007), 0);
    // Type 1008 and the arc's own getter share one field, so the 4 set by type is seen here.
    EXPECT_EQ(changed.GetMeasureArcCompletionPoint(), 4);
}

TEST(EngineInputPropertiesTest, DefaultsAreWrittenInTheStoredForm)
{
    const auto folder = KyTest::UseTemporaryAppData();
    // The save writes the set the manager holds, so this test needs that set to be at its defaults
    // when it starts.
    EXPECT_EQ(EngineApplicationManager()->SaveInputProperties(), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / "InputProperty"), KyTest::ExpectedDefaultFile("InputProperty"));
}

TEST(EngineInputPropertiesTest, RoundTripThroughTheManager)
{
    KyTest::UseTemporaryAppData();
    // The pointer leads to the manager's own set, so changes made through it are what the next
    // save writes.
    CEngineInputProperties* held = EngineApplicationManager()->GetEngineInputPropertiesPtr();
    *held = ChangedSet();
    ASSERT_EQ(EngineApplicationManager()->SaveInputProperties(), 1);
    // Resetting between save and load proves that the values come back from the file and were not
    // simply still in memory.
    held->DefaultProperty();
    EXPECT_EQ(EngineApplicationManager()->LoadInputProperties(), 1);
    EXPECT_EQ(*held == ChangedSet(), 1);
    EXPECT_EQ(held->GetCrosshairsOffset().GetY(), -3.25);
}

TEST(EngineInputPropertiesTest, MissingOrDamagedArchivesGiveTheDefaults)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineInputProperties set = ChangedSet();
    EXPECT_EQ(set.ReadProperty(kKey), 1);
    EXPECT_EQ(set == CEngineInputProperties(), 1);

    ASSERT_EQ(ChangedSet().WriteProperty(kKey), 1);
    const std::string whole = KyTest::ReadFile(folder / "InputProperty");
    for (const std::string& damaged : KyTest::TruncatedCopies(whole)) {
        KyTest::WriteFile(folder / "InputProperty", damaged);
        // A fresh changed set for each copy, because fields read before the break must be reset
        // along with those never reached.
        CEngineInputProperties read = ChangedSet();
        EXPECT_EQ(read.ReadProperty(kKey), 1);
        EXPECT_EQ(read == CEngineInputProperties(), 1) << damaged.size();
    }
    // A file of another layout: the display properties' record.
    ASSERT_EQ(CEngineDisplayProperties().WriteProperty(L"Other"), 1);
    CEngineInputProperties other = ChangedSet();
    EXPECT_EQ(other.ReadProperty(L"Other"), 1);
    EXPECT_EQ(other == CEngineInputProperties(), 1);
    EXPECT_EQ(other.WriteProperty(nullptr), 0);
    EXPECT_EQ(other.ReadProperty(nullptr), 0);
}
