/*
 * Checks that ParseTable turns tab-separated UTF-8 lines into a map from id to text, decoding the
 * escapes for line breaks and backslashes.
 */
#include "Platform/Ui/ScopedResourceModule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(ScopedResourceModuleTest, StringTablesHoldLineBreaksAndBackslashesAsEscapes)
{
    // Rows may end in CRLF or LF, and the row with nothing before its tab is left out of the
    // result.
    const QByteArray table = "one\tfirst line\\r\\nsecond line\r\n"
                             "two\tC:\\\\Corvane\\\\x\n"
                             "three\tother escapes \\t \\q stay, so does a last \\\n"
                             "\tno id\n"
                             "four\t\xEC\x84\xA4\xEC\xA0\x95 \xF0\x9F\x93\xB7\\n\n";
    const auto strings = ScopedResourceModule::ParseTable(table);
    const std::map<std::wstring, std::wstring, std::less<>> expected{
        {L"one", L"first line\r\nsecond line"},
        {L"two", L"C:\\Corvane\\x"},
        {L"three", L"other escapes \\t \\q stay, so does a last \\"},
        {L"four", L"\uC124\uC815 \U0001F4F7\n"},
    };
    EXPECT_EQ(strings, expected);
}
