/*
 * Tests settings that are kept per result type: a flag, a reference value, and lower and upper
 * limits, each value with its own use flag, plus one common show flag. Sets are compared field by
 * field through the getters by two helpers, one expecting the values of ChangedSet and one
 * expecting zeros. The storage tests fix the exact text of the file and then cover reading over
 * existing entries, damaged files and an older record version.
 */
#include "Engine/Foundation/EngineMeasureResultProperties.h"
#include "tests/Engine/EngineSettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

const wchar_t* kKey = L"MeasureResultShowOnCreating_2";

// Type 12 gets an explicit 0 and type 2 a reference value without its use flag, so the helpers
// also cover entries that are off or incomplete.
CEngineMeasureResultProperties ChangedSet()
{
    CEngineMeasureResultProperties set;
    set.SetShow(1);
    set.SetBoolProperty(8, 1);
    set.SetBoolProperty(12, 0);
    set.SetReferenceValueUse(1, 1);
    set.SetReferenceValue(1, 12.5);
    set.SetReferenceValue(2, -0.125);
    set.SetLowerUse(9, 1);
    set.SetUpperUse(9, 1);
    set.SetLowerProperty(9, 99.5);
    set.SetUpperProperty(9, 100.5);
    return set;
}

void ExpectSameAsChanged(const CEngineMeasureResultProperties& set)
{
    EXPECT_EQ(set.GetShow(), 1);
    EXPECT_EQ(set.GetBoolProperty(8), 1);
    EXPECT_EQ(set.GetBoolProperty(12), 0);
    EXPECT_EQ(set.GetReferenceValueUse(1), 1);
    EXPECT_EQ(set.GetReferenceValue(1), 12.5);
    EXPECT_EQ(set.GetReferenceValue(2), -0.125);
    EXPECT_EQ(set.GetLowerUse(9), 1);
    EXPECT_EQ(set.GetUpperUse(9), 1);
    EXPECT_EQ(set.GetLowerProperty(9), 99.5);
    EXPECT_EQ(set.GetUpperProperty(9), 100.5);
}

// The getters cannot tell a stored 0 from a missing entry, so this proves zeros, not absence. The
// list holds the types ChangedSet touches and has to grow with it.
void ExpectEmpty(const CEngineMeasureResultProperties& set)
{
    EXPECT_EQ(set.GetShow(), 0);
    for (const int type : {1, 2, 8, 9, 12}) {
        EXPECT_EQ(set.GetBoolProperty(type), 0);
        EXPECT_EQ(set.GetReferenceValueUse(type), 0);
        EXPECT_EQ(set.GetReferenceValue(type), 0.0);
        EXPECT_EQ(set.GetLowerUse(type), 0);
        EXPECT_EQ(set.GetUpperUse(type), 0);
        EXPECT_EQ(set.GetLowerProperty(type), 0.0);
        EXPECT_EQ(set.GetUpperProperty(type), 0.0);
    }
}

} // namespace

TEST(EngineMeasureResultPropertiesTest, GettersOfUnsetTypesReturnZero)
{
    CEngineMeasureResultProperties set;
    // Only the use flag is set for type 3; the value itself has no entry and reads as 0.0.
    set.SetReferenceValueUse(3, 1);
    EXPECT_EQ(set.GetReferenceValue(3), 0.0);
    set.SetBoolProperty(4, 1);
    set.SetBoolProperty(4, 0);
    EXPECT_EQ(set.GetBoolProperty(4), 0);
}

TEST(EngineMeasureResultPropertiesTest, CopiesAreIndependent)
{
    CEngineMeasureResultProperties copy = ChangedSet();
    ExpectSameAsChanged(copy);
    copy.DefaultProperty();
    ExpectEmpty(copy);
    CEngineMeasureResultProperties assigned;
    assigned = ChangedSet();
    // The source was a temporary and is already gone, so the assigned set must own its entries.
    ExpectSameAsChanged(assigned);
}

TEST(EngineMeasureResultPropertiesTest, StoredFormOfAnEmptyAndAFilledSet)
{
    const auto folder = KyTest::UseTemporaryAppData();
    ASSERT_EQ(CEngineMeasureResultProperties().WriteProperty(kKey), 1);
    EXPECT_EQ(KyTest::ReadFile(folder / "MeasureResultShowOnCreating_2"),
              KyTest::ExpectedDefaultFile("MeasureResultShowOnCreating_empty"));

    CEngineMeasureResultProperties set;
    set.SetShow(1);
    set.SetBoolProperty(8, 1);
    set.SetBoolProperty(9, 0);
    set.SetReferenceValue(1, 2.5);
    ASSERT_EQ(set.WriteProperty(kKey), 1);
    // After the version 2 comes the show flag 1. A count stands before the pairs of a filled
    // group: 2 for the flags, followed by 8 1 and 9 0, so an entry set to 0 is written as well.
    // The reference values have the count 1 and the pair 1 and 2.5.
    EXPECT_EQ(KyTest::ReadFile(folder / "MeasureResultShowOnCreating_2"),
              "22 serialization::archive 12 0 2 1 "
              "0 0 0 0 2 0 0 0 8 1 9 0 "
              "0 0 "
              "0 0 0 0 1 0 0 0 1 2.50000000000000000e+000 "
              "0 0 0 0 0 0 0 0\r\n");
}

TEST(EngineMeasureResultPropertiesTest, RoundTripReplacesWhatTheSetHeld)
{
    KyTest::UseTemporaryAppData();
    ASSERT_EQ(ChangedSet().WriteProperty(kKey), 1);
    CEngineMeasureResultProperties read;
    // Type 30 is not in the file. It has to be gone after reading, which shows that a read
    // replaces the entries instead of merging them.
    read.SetBoolProperty(30, 1);
    EXPECT_EQ(read.ReadProperty(kKey), 1);
    ExpectSameAsChanged(read);
    EXPECT_EQ(read.GetBoolProperty(30), 0);
}

TEST(EngineMeasureResultPropertiesTest, MissingDamagedOrOlderArchives)
{
    const auto folder = KyTest::UseTemporaryAppData();
    CEngineMeasureResultProperties set = ChangedSet();
    // No file of this name exists in the fresh folder; the read still answers 1 and empties the
    // set.
    EXPECT_EQ(set.ReadProperty(L"MeasureResultShowOnCreating_7"), 1);
    ExpectEmpty(set);

    ASSERT_EQ(ChangedSet().WriteProperty(kKey), 1);
    const std::string whole = KyTest::ReadFile(folder / "MeasureResultShowOnCreating_2");
    for (const std::string& damaged : KyTest::TruncatedCopies(whole)) {
        KyTest::WriteFile(folder / "MeasureResultShowOnCreating_2", damaged);
        // Starts filled, so a partial read that kept old entries would be noticed.
        CEngineMeasureResultProperties read = ChangedSet();
        EXPECT_EQ(read.ReadProperty(kKey), 1);
        ExpectEmpty(read);
    }
    // A record of class version 1 carries no fields and leaves the set alone.
    KyTest::WriteFile(folder / "MeasureResultShowOnCreating_2", "22 serialization::archive 12 0 1\r\n");
    CEngineMeasureResultProperties older = ChangedSet();
    EXPECT_EQ(older.ReadProperty(kKey), 1);
    ExpectSameAsChanged(older);
    EXPECT_EQ(older.ReadProperty(nullptr), 0);
    EXPECT_EQ(older.WriteProperty(nullptr), 0);
}
