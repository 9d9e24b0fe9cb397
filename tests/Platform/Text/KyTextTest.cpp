/*
 * Pins down how KyText converts wide strings to encoded bytes and back, formats in printf style,
 * and turns numbers into text and text into numbers. The conversion tables pair a wide text with
 * its exact bytes and are run in both directions. Bad input to a conversion has to end in
 * ConversionError, while the number parsers answer bad text with an empty optional. One test
 * switches the whole process to a decimal-comma locale to show that formatting and parsing do not
 * follow it.
 */
#include "Platform/Text/KyText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>

namespace {

struct EncodedCase
{
    std::wstring text;
    std::string bytes;
};

// Bytes as hexadecimal, so a failing case shows what came out.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: a plain char may be negative from 0x80 up, and the shift would
    // then index before the table. Byte 0xEC gives digits 14 and 12, so "ec".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

} // namespace

TEST(KyTextTest, Utf8RoundTripsEveryPlane)
{
    // The rows cover UTF-8 sequences of one to four bytes and the empty text. The last row gives
    // its length, because a literal converted without one would stop at the zero character.
    const EncodedCase cases[] = {
        {L"", ""},
        {L"Width 640", "Width 640"},
        {L"총 경과시간", "\xEC\xB4\x9D \xEA\xB2\xBD\xEA\xB3\xBC\xEC\x8B\x9C\xEA\xB0\x84"},
        {L"\u00E9\u00DF", "\xC3\xA9\xC3\x9F"},
        {L"\U0001F600 ok", "\xF0\x9F\x98\x80 ok"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const EncodedCase& c : cases) {
        EXPECT_EQ(Hex(KyText::ToUtf8(c.text)), Hex(c.bytes));
        EXPECT_EQ(KyText::FromUtf8(c.bytes), c.text);
    }
}

TEST(KyTextTest, InvalidUtf8IsRefused)
{
    // Each row breaks a rule of strict UTF-8. Decoded loosely, C0 AF would give 0x2F, ED A0 80
    // would give U+D800 and F4 90 80 80 would give U+110000; the lone 80 is a continuation byte
    // with no lead.
    const std::string cases[] = {
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "ab\xE2\x82",       // cut short
        "\xFF",
        "\x80",
    };
    for (const std::string& bytes : cases)
        EXPECT_THROW(KyText::FromUtf8(bytes), KyText::ConversionError) << Hex(bytes);
}

TEST(KyTextTest, WideTextThatIsNotUnicodeIsRefused)
{
    // A lone surrogate, and a value one past the last code point, 0x10FFFF. The second needs a
    // wchar_t wider than 16 bits, or the cast would cut it to 0.
    const std::wstring cases[] = {
        std::wstring(1, static_cast<wchar_t>(0xD800)),
        std::wstring(L"ok") + static_cast<wchar_t>(0x110000),
    };
    for (const std::wstring& text : cases) {
        EXPECT_THROW(KyText::ToUtf8(text), KyText::ConversionError);
        EXPECT_THROW(KyText::ToCodePage949(text), KyText::ConversionError);
    }
}

TEST(KyTextTest, KoreanRoundTripsThroughCodePage949)
{
    // Hangul takes two bytes here and ASCII one. The lead byte 8C of the last row lies below A1,
    // where the EUC-KR lead bytes begin.
    const EncodedCase cases[] = {
        {L"", ""},
        {L"ASCII stays 1:1", "ASCII stays 1:1"},
        {L"총 경과시간", "\xC3\xD1 \xB0\xE6\xB0\xFA\xBD\xC3\xB0\xA3"},
        {L"A1 ㄱ", "A1 \xA4\xA1"},
        // A syllable only the extended code page has, beyond EUC-KR.
        {L"똠", "\x8C\x63"},
    };
    for (const EncodedCase& c : cases) {
        EXPECT_EQ(Hex(KyText::ToCodePage949(c.text)), Hex(c.bytes));
        EXPECT_EQ(KyText::FromCodePage949(c.bytes), c.text);
    }
}

TEST(KyTextTest, CharactersCodePage949LacksAreRefusedNamingTheEncoding)
{
    // The last row starts with a character the code page has, so one bad character later on must
    // refuse the whole text.
    const std::wstring cases[] = {L"\u00E9", L"\U0001F600", L"Vi\u1EC7t", L"\u0E01", L"총\u00E9"};
    for (const std::wstring& text : cases) {
        try {
            KyText::ToCodePage949(text);
            ADD_FAILURE() << KyText::ToUtf8(text) << " converted";
        } catch (const KyText::ConversionError& error) {
            EXPECT_NE(std::string(error.what()).find("CP949"), std::string::npos) << error.what();
        }
    }
}

TEST(KyTextTest, InvalidCodePage949BytesAreRefused)
{
    const std::string cases[] = {
        "\xC7",     // lead byte without its trail
        "ok\xB0",   // cut short at the end
        "\x80\x41", // no such lead byte
        "\xFF\xFF",
        "\xC3\x20", // trail byte out of range
    };
    for (const std::string& bytes : cases)
        EXPECT_THROW(KyText::FromCodePage949(bytes), KyText::ConversionError) << Hex(bytes);
}

TEST(KyTextTest, EncodeAndDecodeAnyEncoding)
{
    struct Case
    {
        const char* encoding;
        std::wstring text;
        std::string bytes;
    };
    // The UTF-16 rows pass a length of 4 because their bytes contain 00, and they expect no byte
    // order mark. U+CD1D is stored low byte first as 1D CD; U+1F600 becomes the pair D83D DE00,
    // since 0xF600 splits into 0x3D and 0x200.
    const Case cases[] = {
        {"UTF-16LE", L"A총", std::string("\x41\x00\x1D\xCD", 4)},
        {"UTF-16BE", L"\U0001F600", std::string("\xD8\x3D\xDE\x00", 4)},
        {"ISO-8859-1", L"caf\u00E9", "caf\xE9"},
        {"EUC-KR", L"총", "\xC3\xD1"},
        {"UTF-8", L"경과", "\xEA\xB2\xBD\xEA\xB3\xBC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(KyText::Encode(c.text, c.encoding)), Hex(c.bytes)) << c.encoding;
        EXPECT_EQ(KyText::Decode(c.bytes, c.encoding), c.text) << c.encoding;
    }
    EXPECT_THROW(KyText::Encode(L"\u00E9", "ASCII"), KyText::ConversionError);
    EXPECT_THROW(KyText::Encode(L"x", "NO-SUCH-ENCODING"), KyText::ConversionError);
    EXPECT_THROW(KyText::Decode("x", "NO-SUCH-ENCODING"), KyText::ConversionError);
}

TEST(KyTextTest, LongTextConvertsWhole)
{
    std::wstring text;
    // One round is 3 + 1 + 4 = 8 bytes of UTF-8, so the text grows to 40000 bytes. The Korean text
    // below also takes 40000, at two bytes a character.
    for (int i = 0; i < 5000; ++i)
        text += L"총x\U0001F600";
    EXPECT_EQ(KyText::FromUtf8(KyText::ToUtf8(text)), text);
    const std::wstring korean(20000, L'총');
    EXPECT_EQ(KyText::FromCodePage949(KyText::ToCodePage949(korean)), korean);
}

TEST(KyTextTest, FormatWorksLikePrintfInTheCLocale)
{
    EXPECT_EQ(KyText::Format("%.2f", 1.5), "1.50");
    // -3.14159 rounds to -3.142, which is 6 characters, and the zeros that fill it up to 8 go
    // after the sign.
    EXPECT_EQ(KyText::Format("%d|%5s|%-3d|%x|%08.3f", -12, "ab", 7, 255u, -3.14159),
              "-12|   ab|7  |ff|-003.142");
    EXPECT_EQ(KyText::Format("%e", 12345.678), "1.234568e+04");
    EXPECT_EQ(KyText::Format("%s and %ls", "\xEC\xB4\x9D", L"경과"),
              "\xEC\xB4\x9D and \xEA\xB2\xBD\xEA\xB3\xBC");
    EXPECT_EQ(KyText::Format("%s", ""), "");
    const std::string longText(5000, 'x');
    EXPECT_EQ(KyText::Format("[%s]", longText.c_str()), "[" + longText + "]");
}

TEST(KyTextTest, FormatWWorksLikeWprintfInTheCLocale)
{
    EXPECT_EQ(KyText::FormatW(L"%.2f", 1.5), L"1.50");
    // 99.25 is exact in binary, so one decimal is a true tie and goes to the even digit: 99.2, not
    // 99.3.
    EXPECT_EQ(KyText::FormatW(L"%ls: %.1f%%", L"총 경과시간", 99.25), L"총 경과시간: 99.2%");
    EXPECT_EQ(KyText::FormatW(L"%s/%d", "\xEA\xB2\xBD", 3), L"경/3");
    const std::wstring longText(3000, L'총');
    EXPECT_EQ(KyText::FormatW(L"<%ls>", longText.c_str()), L"<" + longText + L">");
    EXPECT_THROW(KyText::FormatW(L"%s", "\xFF\xFE"), KyText::ConversionError);
}

// Sets a process locale for the test and puts the previous one back.
class ScopedProcessLocale
{
public:
    // The current name is copied into a string before the body changes the locale, since a later
    // setlocale call may overwrite the buffer it returned.
    explicit ScopedProcessLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

TEST(KyTextTest, FormatIgnoresADecimalCommaLocale)
{
    ScopedProcessLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char native[32];
    // Proves first that the locale really affects the C library; otherwise the checks below would
    // pass without testing anything.
    std::snprintf(native, sizeof native, "%.2f", 1.5);
    ASSERT_STREQ(native, "1,50") << "the locale should use a decimal comma";

    EXPECT_EQ(KyText::Format("%.2f", 1.5), "1.50");
    EXPECT_EQ(KyText::FormatW(L"%.3f;%g", 2.25, 0.5), L"2.250;0.5");
    EXPECT_EQ(KyText::Format("%'d", 1234567), "1234567");
    EXPECT_EQ(KyText::ParseDouble("1.5"), 1.5);
    EXPECT_EQ(KyText::FormatFixed(1.5, 2), "1.50");
    // A new thread starts on the process-wide locale, so it has to be covered as well. The join
    // makes fromThread ready to read.
    std::string fromThread;
    std::thread([&] { fromThread = KyText::Format("%.1f", 0.5); }).join();
    EXPECT_EQ(fromThread, "0.5");

    // The process locale itself is left as it was.
    std::snprintf(native, sizeof native, "%.2f", 1.5);
    EXPECT_STREQ(native, "1,50");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
}

TEST(KyTextTest, FormatFixedGivesTheDecimalsAsked)
{
    struct Case
    {
        double value;
        int decimals;
        bool showSign;
        const char* text;
    };
    // Exact ties go to the even digit: 2.5 gives 2 and 0.125 gives 0.12. A negative value keeps
    // its sign even when it rounds to zero, showSign also puts a plus on zero, and decimals of -1
    // count as 0, so 1.9 gives 2.
    const Case cases[] = {
        {1.5, 2, false, "1.50"},
        {1.5, 2, true, "+1.50"},
        {-1.5, 1, true, "-1.5"},
        {0.0, 3, true, "+0.000"},
        {2.5, 0, false, "2"},
        {0.125, 2, false, "0.12"},
        {-0.004, 2, false, "-0.00"},
        {1.9, -1, false, "2"},
        {1e20, 1, false, "100000000000000000000.0"},
        {123.456, 6, false, "123.456000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyText::FormatFixed(c.value, c.decimals, c.showSign), c.text)
            << c.value << " " << c.decimals;
    // The largest double has 309 digits before the point; the sign, the point and two decimals add
    // 4.
    EXPECT_EQ(KyText::FormatFixed(-std::numeric_limits<double>::max(), 2).size(), 309u + 4u);
}

TEST(KyTextTest, FormatShortestReadsBackExactly)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"}, {100.0, "100"}, {-2.5, "-2.5"}, {1e21, "1e+21"}, {-0.0, "-0"}, {1e-8, "1e-08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyText::FormatShortest(c.value), c.text);
    // 0.1 + 0.2 is not the double nearest to 0.3, so text shortened to "0.3" would read back as
    // another value.
    const double values[] = {1.0 / 3.0,
                             0.1 + 0.2,
                             6.02214076e23,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(),
                             123456.789};
    for (double value : values)
        EXPECT_EQ(KyText::ParseDouble(KyText::FormatShortest(value)), value) << KyText::FormatShortest(value);
}

TEST(KyTextTest, ParseDoubleTakesTheWholeText)
{
    struct Case
    {
        const char* text;
        std::optional<double> value;
    };
    // An empty {} stands for no value. Blanks around the number and one leading sign are accepted,
    // and 1e999 overflows to no value rather than to infinity.
    const Case cases[] = {
        {"1.5", 1.5}, {"  -3e2\t", -300.0}, {"+2", 2.0},  {"\r\n0.25 ", 0.25}, {".5", 0.5},  {"1,5", {}},
        {"", {}},     {"   ", {}},          {"1.5x", {}}, {"1.5 2", {}},       {"0x10", {}}, {"+-1", {}},
        {"++1", {}},  {"1e999", {}},        {"- 1", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KyText::ParseDouble(std::string_view(c.text)), c.value) << '"' << c.text << '"';
        EXPECT_EQ(KyText::ParseDouble(KyText::Widen(c.text)), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(KyText::ParseDouble(std::wstring_view(L"\uFF12")), std::nullopt); // a full-width digit
    // NaN is unequal to itself and so cannot sit in the table; value_or(0) makes a missing value
    // fail.
    EXPECT_TRUE(std::isnan(KyText::ParseDouble("nan").value_or(0)));
}

TEST(KyTextTest, ParseIntegerTakesTheWholeText)
{
    struct Case
    {
        const char* text;
        int base;
        std::optional<int64_t> value;
    };
    // The minimum has a magnitude one above the maximum, so it cannot be read as a positive
    // int64_t and then negated. In base 16 an 0x prefix may follow the sign but needs digits after
    // it, and bases 1 and 37 give no value.
    const Case cases[] = {
        {"42", 10, 42},
        {" -7 ", 10, -7},
        {"+8", 10, 8},
        {"9223372036854775807", 10, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", 10, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", 10, {}},
        {"12a", 10, {}},
        {"1.0", 10, {}},
        {"", 10, {}},
        {"-", 10, {}},
        {"ff", 16, 255},
        {"0x1F", 16, 31},
        {"-0x10", 16, -16},
        {"-0x8000000000000000", 16, std::numeric_limits<int64_t>::min()},
        {"0x", 16, {}},
        {"0x-1", 16, {}},
        {"0x1F", 10, {}},
        {"101", 2, 5},
        {"7", 37, {}},
        {"7", 1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KyText::ParseInteger(std::string_view(c.text), c.base), c.value) << '"' << c.text << '"';
        EXPECT_EQ(KyText::ParseInteger(KyText::Widen(c.text), c.base), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(KyText::ParseInteger(std::wstring_view(L"4\u0662")), std::nullopt); // an Arabic-Indic digit
}

TEST(KyTextTest, WidenKeepsEveryByte)
{
    EXPECT_EQ(KyText::Widen("COM3 = 9600"), L"COM3 = 9600");
    EXPECT_EQ(KyText::Widen(""), L"");
    EXPECT_EQ(KyText::Widen(std::string_view("a\0b", 3)), std::wstring(L"a\0b", 3));
}
