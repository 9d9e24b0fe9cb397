// The hardness result record: its defaults, copies and the value-type index.

#include "Engine/Hardness/EngineHardnessResultData.h"

#include <gtest/gtest.h>

namespace {

// Reads both records through their getters and does not stop at the first mismatch. A field
// missing here can be lost in a copy without any test failing.
void ExpectSameFields(const CEngineHardnessResultData& a, const CEngineHardnessResultData& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetInType(), b.GetInType());
    EXPECT_EQ(a.GetX(), b.GetX());
    EXPECT_EQ(a.GetY(), b.GetY());
    EXPECT_EQ(a.GetMMD1(), b.GetMMD1());
    EXPECT_EQ(a.GetMMD2(), b.GetMMD2());
    EXPECT_EQ(a.GetTestForce(), b.GetTestForce());
    EXPECT_EQ(a.GetJudge(), b.GetJudge());
    for (int i = 0; i < kHardnessValueTypeCount; ++i)
        EXPECT_EQ(a.GetHardness(i), b.GetHardness(i)) << i;
    EXPECT_EQ(a.IsReportSended(), b.IsReportSended());
}

// Every value differs from the default a new record has, so a field that a copy skips shows up in
// ExpectSameFields.
CEngineHardnessResultData FilledRecord()
{
    CEngineHardnessResultData record;
    record.SetName(L"경도 1");
    record.SetInType(HARDNESS_HK);
    record.SetX(12.5);
    record.SetY(-3);
    record.SetMMD1(0.0412);
    record.SetMMD2(0.0398);
    record.SetTestForce(500);
    record.SetJudge(1);
    // Each index gets its own figure, so shifted or swapped entries are caught too.
    for (int i = 0; i < kHardnessValueTypeCount; ++i)
        record.SetHardness(i, 100.0 + i);
    record.SetReportSended(1);
    return record;
}

} // namespace

TEST(EngineHardnessResultDataTest, ANewRecordHoldsNothingMeasured)
{
    const CEngineHardnessResultData record;
    EXPECT_EQ(record.GetName(), L"");
    EXPECT_EQ(record.GetInType(), HARDNESS_HV);
    EXPECT_EQ(record.GetX(), 0);
    EXPECT_EQ(record.GetY(), 0);
    // From here -1 means not measured, while the coordinates above start at 0.
    EXPECT_EQ(record.GetMMD1(), -1);
    EXPECT_EQ(record.GetMMD2(), -1);
    EXPECT_EQ(record.GetTestForce(), -1);
    EXPECT_EQ(record.GetJudge(), -1);
    for (int i = 0; i < kHardnessValueTypeCount; ++i)
        EXPECT_EQ(record.GetHardness(i), -1) << i;
    EXPECT_EQ(record.IsReportSended(), 0);
}

TEST(EngineHardnessResultDataTest, CopiesAndAssignmentsTakeEveryField)
{
    const CEngineHardnessResultData source = FilledRecord();
    // Two records left at their defaults would also compare equal, so this first proves that the
    // setters stored something. Index 22, the last valid one, holds 100 + 22 = 122.
    EXPECT_EQ(source.GetInType(), HARDNESS_HK);
    EXPECT_EQ(source.GetHardness(22), 122);
    const CEngineHardnessResultData copy(source);
    ExpectSameFields(copy, source);
    CEngineHardnessResultData assigned;
    assigned = source;
    ExpectSameFields(assigned, source);
    // Storage shared between the records would turn the source's 100 + 3 = 103 into 7.
    assigned.SetHardness(3, 7);
    EXPECT_EQ(source.GetHardness(3), 103);
}

TEST(EngineHardnessResultDataTest, IndicesOutsideTheValueTypesAreIgnoredAndReadMinusOne)
{
    CEngineHardnessResultData record = FilledRecord();
    const CEngineHardnessResultData before = record;
    // -1 and 23 lie just beyond either end of the valid range 0 to 22.
    for (int index : {-1, 23, 24, -1000, 1 << 30}) {
        record.SetHardness(index, 55);
        EXPECT_EQ(record.GetHardness(index), -1) << index;
    }
    // A write that strayed into a valid entry or another field would show here.
    ExpectSameFields(record, before);
}
