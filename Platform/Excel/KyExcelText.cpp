/*
 * Converts text between wide characters and UTF-8, and handles the escapes that stand for control
 * characters in cell text. Writing is strict, since ToUtf8 gives no value for a character it
 * cannot encode, while reading is lenient, since FromUtf8 puts a replacement character and goes
 * on. The escape functions work on text already in UTF-8, and unescaping uses ToUtf8 to encode
 * each character it restores. The functions share no state.
 */
#include "Platform/Excel/KyExcelText.h"

#include <cstdint>

namespace KyExcel {

std::optional<std::string> ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each branch takes the shortest form that holds the value: the lead byte carries the top
    // bits, each following byte six more. U+20AC becomes E2 82 AC.
    for (const wchar_t wide : text) {
        const uint32_t c = static_cast<uint32_t>(wide);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Surrogates are halves of UTF-16 pairs, not characters, and have no form in UTF-8.
            if (c >= 0xD800 && c <= 0xDFFF)
                return std::nullopt;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::wstring FromUtf8(std::string_view text)
{
    constexpr wchar_t kReplacement = 0xFFFD;
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        int count = 0;
        uint32_t c = 0;
        // The smallest value that needs this many bytes. It exposes overlong forms: C0 80 decodes
        // to 0, below 0x80, and is replaced.
        uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            count = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            count = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            count = 3, c = lead & 0x07, least = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, is replaced alone.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < text.size() && j <= i + count; ++j) {
            const uint8_t next = static_cast<uint8_t>(text[j]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        // j stands at the first byte not taken. A short sequence resumes there, so the byte that
        // broke it is read afresh: E2 82 41 gives one replacement and then "A". A complete
        // sequence with a forbidden value is replaced as a whole.
        if (j != i + 1 + count || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i = j;
    }
    return out;
}

} // namespace KyExcel

namespace KyExcel {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EscapeControlCharacters(std::string_view utf8)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is compared unsigned, so that bytes from 0x80 up, parts of longer sequences,
        // pass unchanged. A vertical tab, 0x0B, becomes "_x000B_".
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += "_x00";
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 15]);
            out.push_back('_');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UnescapeControlCharacters(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // An escape is exactly seven characters, and the test on i + 6 comes before the reads that
        // depend on it.
        if (utf8[i] == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' && utf8[i + 6] == '_') {
            int value = 0;
            bool hex = true;
            for (std::size_t k = 2; k < 6; ++k) {
                const int digit = HexValue(utf8[i + k]);
                hex = hex && digit >= 0;
                value = value * 16 + (digit < 0 ? 0 : digit);
            }
            if (hex) {
                // Four digits reach 0xFFFF at most. A surrogate value has no UTF-8 form, so its
                // escape adds nothing to the text.
                if (const std::optional<std::string> character = ToUtf8(std::wstring(1, static_cast<wchar_t>(value))))
                    out += *character;
                i += 7;
                continue;
            }
        }
        // Only one character is taken when no escape starts here, so that one beginning at the
        // next is still found: "__x0041_" gives "_A".
        out.push_back(utf8[i]);
        ++i;
    }
    return out;
}

// Characters above U+FFFF take a surrogate pair in UTF-16, so U+1F600 counts as 2.
std::size_t Utf16Length(std::wstring_view text)
{
    std::size_t length = 0;
    for (const wchar_t c : text)
        length += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    return length;
}

} // namespace KyExcel
