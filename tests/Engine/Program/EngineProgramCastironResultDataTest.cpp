// The cast-iron result record: its counters and the nodularity figures, which
// keep their value when their divisor is not positive.

#include "Engine/Program/EngineProgramCastironResultData.h"

#include <gtest/gtest.h>

// Checks a record that counts particles by form and by size and turns counts or areas into
// percentages. The counters and the total are set separately, and each figure changes only when
// its Calc method is called, so the total has to be set first. The tests follow one record from
// empty through valid totals to a negative one, where the figures already calculated must stay.
TEST(EngineProgramCastironResultDataTest, ANewRecordIsEmpty)
{
    const CEngineProgramCastironResultData record;
    EXPECT_EQ(record.GetImageName(), L"");
    EXPECT_EQ(record.GetTotalCount(), 0);
    EXPECT_EQ(record.GetShapeFactor(), 0.0);
    EXPECT_EQ(record.GetKSD4302Nodularity(), 0.0);
    EXPECT_EQ(record.GetASTMA247Nodularity(), 0.0);
    EXPECT_EQ(record.GetASTME2567NodularityByArea(), 0.0);
    EXPECT_EQ(record.GetASTME2567NodularityByCount(), 0.0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(record.GetCountOfForm(k), 0);
        EXPECT_EQ(record.GetCountOfSize(k), 0);
    }
}

TEST(EngineProgramCastironResultDataTest, CountersOutsideTheRecordAreIgnoredAndReadZero)
{
    CEngineProgramCastironResultData record;
    // Forms run from 0 to 6, so 7 is the first one ignored, while sizes run from 0 to 7. The last
    // valid index is given twice to show that it counts up and is not merely set.
    for (const int k : {-1, 0, 6, 6, 7, 100})
        record.IncreaseForm(k);
    for (const int k : {-5, 0, 7, 7, 8})
        record.IncreaseSize(k);
    EXPECT_EQ(record.GetCountOfForm(0), 1);
    EXPECT_EQ(record.GetCountOfForm(6), 2);
    EXPECT_EQ(record.GetCountOfForm(7), 0);
    EXPECT_EQ(record.GetCountOfForm(-1), 0);
    EXPECT_EQ(record.GetCountOfSize(0), 1);
    EXPECT_EQ(record.GetCountOfSize(7), 2);
    EXPECT_EQ(record.GetCountOfSize(8), 0);
    EXPECT_EQ(record.GetCountOfSize(-5), 0);
}

TEST(EngineProgramCastironResultDataTest, NodularitiesAreSharesOfTheirTotals)
{
    CEngineProgramCastironResultData record;
    // Forms {0, 0, 0, 0, 3, 5, 0}: classes V and VI.
    for (int i = 0; i < 3; ++i)
        record.IncreaseForm(4);
    for (int i = 0; i < 5; ++i)
        record.IncreaseForm(5);
    // A form outside the two that count: if it were included, the first figure would be 90 and not
    // 80.
    record.IncreaseForm(3);

    // The total is still 0, and the area figure gets 0 as its divisor. The figures must stay 0
    // instead of becoming infinite.
    record.CalcKSD4302();
    record.CalcASTMA247(7);
    record.CalcASTME2567Count(6);
    record.CalcASTME2567Area(30.0, 0.0);
    EXPECT_EQ(record.GetKSD4302Nodularity(), 0.0) << "no total yet";
    EXPECT_EQ(record.GetASTMA247Nodularity(), 0.0);
    EXPECT_EQ(record.GetASTME2567NodularityByCount(), 0.0);
    EXPECT_EQ(record.GetASTME2567NodularityByArea(), 0.0);

    // The total is given by the caller and not added up from the forms, which hold 9 here.
    record.SetTotalCount(10);
    record.CalcKSD4302();
    record.CalcASTMA247(7);
    record.CalcASTME2567Count(6);
    record.CalcASTME2567Area(30.0, 120.0);
    // (3 + 5) / 10 gives 80 percent. The next two divide the number passed in by the same total, 7
    // / 10 and 6 / 10, and the last divides its own two areas, 30 / 120.
    EXPECT_DOUBLE_EQ(record.GetKSD4302Nodularity(), 80.0);
    EXPECT_DOUBLE_EQ(record.GetASTMA247Nodularity(), 70.0);
    EXPECT_DOUBLE_EQ(record.GetASTME2567NodularityByCount(), 60.0);
    EXPECT_DOUBLE_EQ(record.GetASTME2567NodularityByArea(), 25.0);

    // A divisor that is not positive keeps every figure.
    record.SetTotalCount(-2);
    record.CalcKSD4302();
    record.CalcASTMA247(1);
    record.CalcASTME2567Count(1);
    record.CalcASTME2567Area(30.0, -1.0);
    EXPECT_DOUBLE_EQ(record.GetKSD4302Nodularity(), 80.0);
    EXPECT_DOUBLE_EQ(record.GetASTMA247Nodularity(), 70.0);
    EXPECT_DOUBLE_EQ(record.GetASTME2567NodularityByCount(), 60.0);
    EXPECT_DOUBLE_EQ(record.GetASTME2567NodularityByArea(), 25.0);

    // Copying takes the counters along with the figures.
    const CEngineProgramCastironResultData copy = record;
    EXPECT_EQ(copy.GetCountOfForm(5), 5);
    EXPECT_DOUBLE_EQ(copy.GetKSD4302Nodularity(), 80.0);
}
