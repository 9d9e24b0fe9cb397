/*
 * Pins how ReplyText turns the bytes of a reply into text and numbers. DecodeLine refuses bytes
 * that are not UTF-8, FieldBeforeBlank cuts out the first field, and ReadNumber or ParseNumber
 * reads the number a text begins with. Where there is none, ReadNumber gives 0.0 and ParseNumber
 * an empty optional, so a caller that must tell a real zero from a missing number needs the
 * latter.
 */
#include "Dantrel/ReplyText.h"

#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <string>

TEST(ReplyTextTest, NumbersReadAsTheWideStringToDoubleConversionReadsThem)
{
    struct Case
    {
        const wchar_t* text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number: "3.5.6" gives 3.5. An
    // exponent without digits is dropped, so "7e+" gives 7. A value too large for a double gives
    // 0, not infinity.
    const Case cases[] = {
        {L"12.345", 12.345},
        {L"  -0003.210 MM", -3.21},
        {L"\t+0000.500", 0.5},
        {L".5", 0.5},
        {L"5.", 5.0},
        {L"1e3", 1000.0},
        {L"1E+2,", 100.0},
        {L"2.5e-1x", 0.25},
        {L"7e", 7.0},
        {L"7e+", 7.0},
        {L"3.5.6", 3.5},
        {L"1,234", 1.0},
        {L"", 0.0},
        {L"   ", 0.0},
        {L"-", 0.0},
        {L"+.", 0.0},
        {L"X12", 0.0},
        {L"- 5", 0.0},
        {L"inf", 0.0},
        {L"nan", 0.0},
        {L"0x1A", 0.0},
        {L"1e400", 0.0},
        {L"-1e400", 0.0},
        {L"１２", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyText::ReadNumber(c.text), c.value) << std::wstring(c.text);
}

TEST(ReplyTextTest, NumbersIgnoreTheProcessLocale)
{
    // Copied, because the next setlocale call may overwrite the text behind the returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    EXPECT_EQ(ReplyText::ReadNumber(L"1.25"), 1.25);
    // A reader that followed the German locale would take the comma as the decimal point and give
    // 1.25.
    EXPECT_EQ(ReplyText::ReadNumber(L"1,25"), 1.0);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ReplyTextTest, LinesThatAreNotUtf8AreNoLines)
{
    EXPECT_EQ(ReplyText::DecodeLine("X+0012.345"), std::wstring(L"X+0012.345"));
    EXPECT_EQ(ReplyText::DecodeLine("\xEB\x85\xB8\xEC\xB6\x9C"), std::wstring(L"노출"));
    EXPECT_EQ(ReplyText::DecodeLine(""), std::wstring());
    // In order: a continuation byte with no lead byte, a byte UTF-8 does not use, a sequence cut
    // short, and an overlong form.
    for (const char* bytes : {"\xB1\x32.5", "12\xFF", "\xC3", "\xE0\x80\x80"})
        EXPECT_FALSE(ReplyText::DecodeLine(bytes).has_value()) << bytes;
}

TEST(ReplyTextTest, TheFieldUpToTheFirstBlankSkipsLeadingBlanksAndRunsToTheEnd)
{
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L"-12.3450 MM"), L"-12.3450");
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L" 5"), L"5");
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L"   2.000  Z 0"), L"2.000");
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L"-12.345"), L"-12.345");
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L"   "), L"");
    EXPECT_EQ(ReplyText::FieldBeforeBlank(L""), L"");
    EXPECT_EQ(ReplyText::ReadNumber(ReplyText::FieldBeforeBlank(L"-12.345")), -12.345);
}

TEST(ReplyTextTest, ATextWithoutANumberHoldsNone)
{
    for (const wchar_t* text : {L"", L"  ", L"-", L"+.", L"X12", L"inf", L"1e400", L"MM"})
        EXPECT_FALSE(ReplyText::ParseNumber(text).has_value()) << std::wstring(text);
    EXPECT_EQ(ReplyText::ParseNumber(L"0"), 0.0);
    EXPECT_EQ(ReplyText::ParseNumber(L" -0.0 MM"), -0.0);
}
