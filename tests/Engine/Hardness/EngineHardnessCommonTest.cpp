// Hardness value types, test-force units and the Vickers and Knoop formulas.

#include "Engine/Hardness/EngineHardnessCommon.h"
#include "Engine/Hardness/EngineHardnessValueType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Pins the numbers that callers pass around as bare ints and doubles: type ids, force unit codes
// and the scale of lengths. The formulas take a diagonal in millimetres and a force in
// grams-force, while their inverses return the diagonal in micrometres, so a round trip multiplies
// by 1000. Input outside the known codes or equal to zero has a fixed answer here instead of an
// error.
TEST(EngineHardnessCommonTest, ValueTypesHaveOneNameTableInIdOrder)
{
    const wchar_t* names[] = {L"HV",    L"HK",    L"HB",    L"HBS",   L"HS",    L"HBW",   L"HRA",   L"HRB",
                              L"HRC",   L"HRD",   L"HRE",   L"HRF",   L"HRG",   L"HRH",   L"HRK",   L"HR15N",
                              L"HR30N", L"HR45N", L"HR15T", L"HR30T", L"HR45T", L"HR15W", L"TENS"};
    // Checked first and fatally, because the loop reads names[id] up to the type count.
    ASSERT_EQ(std::size(names), static_cast<std::size_t>(kHardnessValueTypeCount));
    for (int id = 0; id < kHardnessValueTypeCount; ++id)
        EXPECT_EQ(std::wstring(GetHardnessValueTypeName(id)), names[id]) << id;
    EXPECT_EQ(HARDNESS_HRC, 8);
    EXPECT_EQ(HARDNESS_TENS, 22);
    // 23 is the first id past TENS. The answer has to be an empty string and not null, since a
    // std::wstring is built from it.
    for (int id : {-1, 23, 1000})
        EXPECT_EQ(std::wstring(GetHardnessValueTypeName(id)), L"") << id;
}

TEST(EngineHardnessCommonTest, TestForcesConvertThroughGramsForce)
{
    // The rows with odd codes fix the fallback: an unknown code counts as grams-force, so 5000
    // from code 9 becomes 5 kgf, and 3 gf to code 0 stays 3. Equal codes hand the value back even
    // when unknown, as with 7 to 7.
    const struct
    {
        double value;
        int from;
        int to;
        double expected;
    } cases[] = {
        {1000, 2, 4, 1},        {1, 4, 3, 9.80665},     {9.80665, 1, 2, 1},      {5, 7, 7, 5},
        {5000, 9, 4, 5},        {2, 3, 1, 2000},        {1, 4, 1, 9806.65},      {500, 2, 3, 4.903325},
        {9.80665, 3, 4, 1},     {1, 4, 2, 1000},        {3, 2, 0, 3},            {-2, 1, 1, -2},
    };
    // The tolerance grows with results above 1 and stays at 1e-12 below that, so 9806.65 is
    // allowed about 1e-8.
    for (const auto& c : cases)
        EXPECT_NEAR(CEngineHardnessCommon::GetConvertUnitTestForce(c.value, c.from, c.to), c.expected,
                    1e-12 * std::max(1.0, std::abs(c.expected)))
            << c.value << " from " << c.from << " to " << c.to;
}

TEST(EngineHardnessCommonTest, UnitTextsAreThoseOfTheFourCodes)
{
    EXPECT_EQ(CEngineHardnessCommon::GetTestForceUnitString(1), L"mN");
    EXPECT_EQ(CEngineHardnessCommon::GetTestForceUnitString(2), L"gf");
    EXPECT_EQ(CEngineHardnessCommon::GetTestForceUnitString(3), L"N");
    EXPECT_EQ(CEngineHardnessCommon::GetTestForceUnitString(4), L"kgf");
    // Unlike the conversion, which takes an unknown code as grams-force, the text for one is
    // empty.
    for (int code : {0, 5, -1})
        EXPECT_EQ(CEngineHardnessCommon::GetTestForceUnitString(code), L"") << code;
}

TEST(EngineHardnessCommonTest, VickersOfTheIsoIndenterAndItsInverse)
{
    const double hv = CEngineHardnessCommon::GetHVFromDistance(0.1, 1000, 0.102, 136);
    // The product 0.102 × 9.80665 is slightly above 1, which gives 185.49. Taking the force as
    // exactly 1 kgf would give 185.44 and fail this tolerance.
    EXPECT_NEAR(hv, 185.49, 0.005);
    // 2 × 0.102 × 9.80665 N × sin 68° / 0.01 mm².
    EXPECT_NEAR(hv, 2 * 0.102 * 9.80665 * std::sin(68 * M_PI / 180) / 0.01, 1e-10);
    EXPECT_NEAR(CEngineHardnessCommon::GetDistanceFromHV(hv, 1000, 0.102, 136), 100, 1e-9);
}

// A zero divisor is answered with -1 in both directions, which cannot be mistaken for a diagonal
// or a hardness.
TEST(EngineHardnessCommonTest, ZeroDiagonalsAndHardnessesGiveMinusOne)
{
    EXPECT_EQ(CEngineHardnessCommon::GetHVFromDistance(0, 1000, 0.102, 136), -1);
    EXPECT_EQ(CEngineHardnessCommon::GetHKFromDistance(0, 1000), -1);
    EXPECT_EQ(CEngineHardnessCommon::GetDistanceFromHV(0, 1000, 0.102, 136), -1);
    EXPECT_EQ(CEngineHardnessCommon::GetDistanceFromHK(0, 1000), -1);
}

// 100 gf is 0.980665 N, and at 0.2 mm the hardness comes to about 35.57. The inverse gives the
// same diagonal as 200 micrometres.
TEST(EngineHardnessCommonTest, KnoopUsesItsConstantOnTheLongDiagonal)
{
    // 1.451 × 0.980665 N / 0.2² mm².
    EXPECT_NEAR(CEngineHardnessCommon::GetHKFromDistance(0.2, 100), 1.451 * 0.980665 / 0.04, 1e-12);
    EXPECT_NEAR(CEngineHardnessCommon::GetDistanceFromHK(1.451 * 0.980665 / 0.04, 100), 200, 1e-9);
}

TEST(EngineHardnessCommonTest, DiagonalsRoundTripOverForcesFromOneGramForceToTwoKilograms)
{
    // A round trip cannot see an error that both directions share, so each force is also doubled
    // under a fixed diagonal to show that hardness is proportional to it.
    for (const double force : {1.0, 10.0, 25.0, 100.0, 300.0, 500.0, 1000.0, 2000.0}) {
        for (const double diagonal : {0.002, 0.0371, 0.25, 1.3}) {
            const double hv = CEngineHardnessCommon::GetHVFromDistance(diagonal, force, 0.102, 136);
            // The tolerance is relative to the diagonal, which spans 2 to 1300 micrometres.
            EXPECT_NEAR(CEngineHardnessCommon::GetDistanceFromHV(hv, force, 0.102, 136), diagonal * 1000,
                        1e-9 * diagonal * 1000)
                << force << " gf, " << diagonal << " mm";
            const double hk = CEngineHardnessCommon::GetHKFromDistance(diagonal, force);
            EXPECT_NEAR(CEngineHardnessCommon::GetDistanceFromHK(hk, force), diagonal * 1000, 1e-9 * diagonal * 1000)
                << force << " gf, " << diagonal << " mm";
        }
        // Twice the force under the same diagonal gives twice the hardness.
        EXPECT_NEAR(CEngineHardnessCommon::GetHVFromDistance(0.05, 2 * force, 0.102, 136),
                    2 * CEngineHardnessCommon::GetHVFromDistance(0.05, force, 0.102, 136), 1e-9 * force);
    }
}
