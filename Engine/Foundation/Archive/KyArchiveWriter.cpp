#include "Engine/Foundation/Archive/KyArchiveWriter.h"

#include "Engine/Foundation/Archive/KyArchiveNumbers.h"

#include <charconv>

namespace KyArchive {
namespace {

// Length of a text in UTF-16 code units, the unit in which the files count text.
std::size_t Utf16Length(const std::wstring& text)
{
    std::size_t length = 0;
    for (const wchar_t c : text)
        length += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    return length;
}

} // namespace

TextWriter::TextWriter(const Format& format) : common_oarchive<TextWriter>(0), m_format(format)
{
    save(std::string(kSignature));
    save(boost::serialization::library_version_type(m_format.libraryVersion));
}

TextWriter::~TextWriter() = default;

std::wstring TextWriter::Finish()
{
    m_text.push_back(L'\n');
    return std::move(m_text);
}

void TextWriter::NewToken()
{
    if (!m_firstToken)
        m_text.push_back(L' ');
    m_firstToken = false;
}

void TextWriter::SaveAscii(const char* text, std::size_t length)
{
    m_text.append(text, text + length);
}

void TextWriter::SaveInteger(long long value)
{
    NewToken();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SaveAscii(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void TextWriter::SaveUnsigned(unsigned long long value)
{
    NewToken();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SaveAscii(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void TextWriter::save(float t)
{
    NewToken();
    const std::string text = FormatFloat(t);
    SaveAscii(text.data(), text.size());
}

void TextWriter::save(double t)
{
    NewToken();
    const std::string text = FormatDouble(t);
    SaveAscii(text.data(), text.size());
}

// A text is its length, one space, then the characters themselves.
void TextWriter::save(const std::wstring& t)
{
    SaveUnsigned(Utf16Length(t));
    m_text.push_back(L' ');
    m_text.append(t);
}

// A narrow text is widened byte by byte, as the archive's stream widens it.
void TextWriter::save(const std::string& t)
{
    SaveUnsigned(t.size());
    m_text.push_back(L' ');
    for (const char c : t)
        m_text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
}

} // namespace KyArchive
