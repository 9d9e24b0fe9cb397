/*
 * Reads an archive text held in memory from front to back through one shared position. Numbers go
 * through NextToken and are then parsed and checked against a range, while texts take their length
 * as a number and their characters by count. The constructor consumes the header, so the position
 * stands at the first object when loading starts. Malformed input ends in Fail, and the position
 * is not moved back.
 */
#include "Engine/Foundation/Archive/KyArchiveReader.h"

#include "Engine/Foundation/Archive/KyArchiveNumbers.h"

#include <cstring>

namespace KyArchive {
namespace {

using boost::archive::archive_exception;

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

} // namespace

TextReader::TextReader(std::wstring text, const Format& format)
    : common_iarchive<TextReader>(0), m_format(format), m_text(std::move(text))
{
    // The signature is stored as a text, its length 22 and then its characters, so a file that
    // does not start with a number already fails here as a stream error.
    std::string signature;
    load(signature);
    if (signature != kSignature)
        throw archive_exception(archive_exception::invalid_signature);
    boost::serialization::library_version_type version;
    load(version);
    // Vector loads compare this version with 3 to decide whether an element version follows the
    // count.
    set_library_version(version);
    if (static_cast<unsigned int>(version) > m_format.libraryVersion)
        throw archive_exception(archive_exception::unsupported_version);
}

TextReader::~TextReader() = default;

void TextReader::Fail()
{
    throw archive_exception(archive_exception::input_stream_error);
}

std::string TextReader::NextToken()
{
    while (m_position < m_text.size() && IsSpace(m_text[m_position]))
        ++m_position;
    std::string token;
    while (m_position < m_text.size() && !IsSpace(m_text[m_position])) {
        const wchar_t c = m_text[m_position++];
        // Number tokens are ASCII; anything else cannot be one.
        if (static_cast<uint32_t>(c) > 0x7F || token.size() > 64)
            Fail();
        token.push_back(static_cast<char>(c));
    }
    // The position now stands on the white space after the token, not past it; LoadCharacters
    // relies on this to skip exactly one separator.
    if (token.empty())
        Fail();
    return token;
}

long long TextReader::LoadRange(long long lowest, long long highest)
{
    const auto value = ParseInteger(NextToken());
    // The range is checked on the wide value, so callers can narrow the result without losing
    // bits.
    if (!value || *value < lowest || *value > highest)
        Fail();
    return *value;
}

unsigned long long TextReader::LoadUnsigned(unsigned long long highest)
{
    const auto value = ParseUnsigned(NextToken());
    if (!value || *value > highest)
        Fail();
    return *value;
}

void TextReader::load(float& t)
{
    const auto value = ParseFloat(NextToken());
    if (!value)
        Fail();
    t = *value;
}

void TextReader::load(double& t)
{
    const auto value = ParseDouble(NextToken());
    if (!value)
        Fail();
    t = *value;
}

// After the length exactly one character (the separator) is skipped, then the
// stated number of UTF-16 code units is taken, spaces and line ends included.
std::wstring TextReader::LoadCharacters(std::size_t utf16Length)
{
    // Even a text of length 0 needs its separator.
    if (m_position >= m_text.size())
        Fail();
    ++m_position;
    std::wstring text;
    std::size_t units = 0;
    while (units < utf16Length) {
        if (m_position >= m_text.size())
            Fail();
        const wchar_t c = m_text[m_position++];
        units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
        text.push_back(c);
    }
    // A character above 0xFFFF counts as two units, so a stated length of 1 before such a
    // character ends at 2 and is refused.
    if (units != utf16Length)
        Fail();
    return text;
}

void TextReader::load(std::wstring& t)
{
    const std::size_t length = LoadUnsigned(Remaining());
    t = LoadCharacters(length);
}

void TextReader::load(std::string& t)
{
    const std::size_t length = LoadUnsigned(Remaining());
    const std::wstring wide = LoadCharacters(length);
    t.clear();
    // Undoes the writer's widening, in which each byte became one character from 0 to 0xFF.
    for (const wchar_t c : wide) {
        if (static_cast<uint32_t>(c) > 0xFF)
            Fail();
        t.push_back(static_cast<char>(c));
    }
}

void TextReader::load_override(boost::archive::class_name_type& t)
{
    std::string name;
    load(name);
    // One place of the fixed-size name buffer is kept for the terminating NUL.
    if (name.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1)
        Fail();
    std::memcpy(t, name.data(), name.size());
    t.t[name.size()] = '\0';
}

void TextReader::load(boost::archive::version_type& t)
{
    t = boost::archive::version_type(static_cast<unsigned int>(LoadUnsigned(UINT32_MAX)));
}

void TextReader::load(boost::archive::class_id_type& t)
{
    t = boost::archive::class_id_type(static_cast<int>(LoadRange(INT16_MIN, INT16_MAX)));
}

void TextReader::load(boost::archive::object_id_type& t)
{
    t = boost::archive::object_id_type(static_cast<std::size_t>(LoadUnsigned(UINT32_MAX)));
}

// An element is taken to hold at least one token (the first of a class holds
// its preamble), so a count above the tokens that can follow is refused before
// any container grows.
void TextReader::load(boost::serialization::collection_size_type& t)
{
    // The bound is taken before the count itself is read: with " 3 1 2 3" and a line end left, 9
    // characters allow 4 tokens, so a count of 3 passes.
    t = boost::serialization::collection_size_type(static_cast<std::size_t>(LoadUnsigned(TokensLeft())));
}

void TextReader::CountEmptyElements(std::size_t count)
{
    // The total never exceeds the limit, so the subtraction cannot wrap, whereas adding a huge
    // count first could. With 16000 of 16384 used, 384 more pass and 385 fail.
    if (count > kLargestEmptyElementCount - m_emptyElements)
        Fail();
    m_emptyElements += count;
}

void TextReader::load(boost::serialization::item_version_type& t)
{
    t = boost::serialization::item_version_type(static_cast<unsigned int>(LoadUnsigned(UINT32_MAX)));
}

void TextReader::load(boost::serialization::library_version_type& t)
{
    t = boost::serialization::library_version_type(static_cast<unsigned int>(LoadUnsigned(UINT16_MAX)));
}

} // namespace KyArchive
