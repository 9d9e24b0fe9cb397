/*
 * Checks how CEngineDoubleUtils turns a number into text: with fixed decimals, with trailing zeros
 * removed, and as degrees, minutes and seconds. Tables pair each input with its exact expected
 * text. The forms share some rules: a value that rounds to zero shows no minus sign, values that
 * are not finite become words, and the decimal point does not depend on the C locale.
 */
#include "Engine/Foundation/EngineDoubleUtils.h"

#include <gtest/gtest.h>

#include <limits>

TEST(EngineDoubleUtilsTest, GetStringRoundsHalvesAwayFromZero)
{
    // A sign of 1 asks for a plus on values that are not negative after rounding: -0.4 with no
    // decimals gives "0", or "+0" with the sign. A negative count of decimals acts like 0.
    struct Case
    {
        double value;
        int decimals, sign;
        const wchar_t* text;
    };
    // 0.125 and 2.5 are exact in binary, so they are true halves. Rounding away from zero gives
    // 0.13 and 3, where rounding halves to even would give 0.12 and 2.
    const Case cases[] = {
        {3.14159, 2, 0, L"3.14"},    {3.14159, 2, 1, L"+3.14"},  {3.14159, 0, 0, L"3"},
        {3.14159, -1, 0, L"3"},      {-0.4, 0, 0, L"0"},         {-0.4, 0, 1, L"+0"},
        {0.125, 2, 0, L"0.13"},      {-0.125, 2, 0, L"-0.13"},   {2.5, 0, 0, L"3"},
        {-2.5, 0, 0, L"-3"},         {-2.5, 0, 1, L"-3"},        {7, 3, 0, L"7.000"},
        {-1.5, 1, 1, L"-1.5"},       {0.0, 2, 1, L"+0.00"},      {-0.001, 2, 0, L"0.00"},
        {-0.001, 2, 1, L"+0.00"},    {1234567.891, 1, 0, L"1234567.9"},
        {5e9, 0, 0, L"5000000000"},  {-5e9, 1, 0, L"-5000000000.0"},
        {1e-7, 8, 0, L"0.00000010"},
        {0.5, 40, 0, L"0.5000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEngineDoubleUtils(c.value).GetString(c.decimals, c.sign), c.text)
            << c.value << " " << c.decimals << " " << c.sign;
}

TEST(EngineDoubleUtilsTest, GetStringRemoveZero)
{
    struct Case
    {
        double value;
        int sign;
        const wchar_t* text;
    };
    // The value is rounded to six decimals before zeros are dropped: 0.0000004 becomes 0,
    // 0.0000006 becomes 0.000001, and 10.1000001 becomes 10.1. Zeros before the point stay, as in
    // 100.
    const Case cases[] = {
        {1.5, 0, L"1.5"},       {100, 0, L"100"},          {0.0000004, 0, L"0"},  {0.0000006, 0, L"0.000001"},
        {2, 0, L"2"},           {-2.25, 1, L"-2.25"},      {2.25, 1, L"+2.25"},   {-0.0000004, 0, L"0"},
        {0, 1, L"+0"},          {10.1000001, 0, L"10.1"},  {-100.05, 0, L"-100.05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEngineDoubleUtils(c.value).GetStringRemoveZero(c.sign), c.text) << c.value;
}

TEST(EngineDoubleUtilsTest, DegreesMinutesSeconds)
{
    struct Case
    {
        double value;
        int decimals;
        const wchar_t* text;
    };
    // Degrees are rounded down and the rest counts upwards, so -10.5 is -11 degrees plus 30
    // minutes. For 12.3456 the fraction gives 20.736 minutes, and 0.736 of a minute gives 44.16
    // seconds. A carry may reach 360, which is not wrapped to 0.
    const Case cases[] = {
        {12.3456, 2, L"12\u00B0 20\u2032 44.16\u2033"},
        {10.5, 0, L"10\u00B0 30\u2032 0\u2033"},
        {-10.5, 0, L"-11\u00B0 30\u2032 0\u2033"},
        {359.9999, 1, L"359\u00B0 59\u2032 59.6\u2033"},
        // Seconds that round to a full minute carry into minutes and degrees.
        {359.9999, 0, L"360\u00B0 0\u2032 0\u2033"},
        {10.99999999, 2, L"11\u00B0 0\u2032 0.00\u2033"},
        {5.0083333, 0, L"5\u00B0 0\u2032 30\u2033"},
        {-0.0000001, 0, L"0\u00B0 0\u2032 0\u2033"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEngineDoubleUtils(c.value).GetDMSAngle(c.decimals), c.text) << c.value;
}

TEST(EngineDoubleUtilsTest, HugeValuesAreWrittenOutInFull)
{
    // Beyond the int range of the "%d" form: all 301 digits, then the decimals.
    const std::wstring text = CEngineDoubleUtils(-1e300).GetString(2, 0);
    // One sign, 301 digits, then the point and two decimals. Only the length and both ends are
    // checked, because 1e300 has no exact double and its inner digits are not all zeros.
    EXPECT_EQ(text.size(), 1u + 301u + 3u);
    EXPECT_EQ(text.substr(0, 3), L"-10");
    EXPECT_EQ(text.substr(text.size() - 3), L".00");
    EXPECT_EQ(CEngineDoubleUtils(5e9).GetString(0, 1), L"+5000000000");
}

TEST(EngineDoubleUtilsTest, ValuesThatAreNotFiniteGiveAClearText)
{
    // The count of decimals has no effect on these words. A requested plus appears before inf but
    // not before nan.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CEngineDoubleUtils(nan).GetString(2, 0), L"nan");
    EXPECT_EQ(CEngineDoubleUtils(nan).GetString(0, 1), L"nan");
    EXPECT_EQ(CEngineDoubleUtils(inf).GetString(3, 0), L"inf");
    EXPECT_EQ(CEngineDoubleUtils(inf).GetString(0, 1), L"+inf");
    EXPECT_EQ(CEngineDoubleUtils(-inf).GetString(1, 1), L"-inf");
    EXPECT_EQ(CEngineDoubleUtils(-inf).GetStringRemoveZero(0), L"-inf");
    EXPECT_EQ(CEngineDoubleUtils(nan).GetStringRemoveZero(1), L"nan");
    EXPECT_EQ(CEngineDoubleUtils(nan).GetDMSAngle(2), L"nan");
    EXPECT_EQ(CEngineDoubleUtils(inf).GetDMSAngle(2), L"inf");
}

TEST(EngineDoubleUtilsTest, ValueCopyAndSetters)
{
    CEngineDoubleUtils number;
    EXPECT_EQ(number.GetValue(), 0.0);
    number.SetValue(4.25);
    CEngineDoubleUtils copy(number);
    // Changing the source afterwards shows that the copy holds its own value.
    number.SetValue(1);
    EXPECT_EQ(copy.GetValue(), 4.25);
    copy = number;
    EXPECT_EQ(copy.GetValue(), 1.0);
}

TEST(EngineDoubleUtilsTest, TextDoesNotFollowTheProcessLocale)
{
    // A locale with a decimal comma, when the system has one.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = previous ? previous : "C";
    const bool changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(CEngineDoubleUtils(1.25).GetString(2, 0), L"1.25");
    EXPECT_EQ(CEngineDoubleUtils(1.25).GetStringRemoveZero(0), L"1.25");
    // The locale belongs to the whole process, so it is restored before the skip below can leave
    // the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The checks above have run either way, but without the comma locale they say nothing about
    // it, so the test reports a skip.
    if (!changed)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}
