/*
 * Collects group codes with their values in order and writes the list out in either file form.
 * Adding stores a value as given, without a look at its code. Writing derives the kind from the
 * code, has Check refuse a value that does not suit it, and only then appends the bytes. A wrong
 * value therefore shows up at writing time, when the output already holds the groups before it.
 * The code tables serve the reader as well.
 */
#include "Platform/Dxf/KyDxfGroupStream.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::string CodeName(int code)
{
    return "group " + std::to_string(code);
}

void AppendLittleEndian(std::string& out, uint64_t value, int bytes)
{
    // The least significant byte goes first: 0x1234 in 2 bytes becomes 34 12. Higher bytes are
    // dropped, so -2 cast to 64 bits and written in 2 bytes gives FE FF.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Shortest text that reads back as the same double, always with a decimal
// point or an exponent so that readers see a real number.
std::string FormatReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    // to_chars writes 3.0 as "3", which becomes "3.0" here; "0.5" and "1e+30" already show that
    // they are real.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

bool InRange(int code, int first, int last)
{
    return code >= first && code <= last;
}

} // namespace

CKyDxfGroupStream::ValueKind CKyDxfGroupStream::KindOf(int code)
{
    // The first range that holds the code decides. A code in none of them, defined or not, counts
    // as a string, so callers that must refuse unknown codes ask IsDefinedCode first.
    if (InRange(code, 10, 59) || InRange(code, 110, 149) || InRange(code, 210, 239) || InRange(code, 460, 469) ||
        InRange(code, 1010, 1059))
        return ValueKind::Double;
    if (InRange(code, 60, 79) || InRange(code, 170, 179) || InRange(code, 270, 289) || InRange(code, 370, 389) ||
        InRange(code, 400, 409) || InRange(code, 1060, 1070))
        return ValueKind::Int16;
    if (InRange(code, 90, 99) || InRange(code, 420, 429) || InRange(code, 440, 459) || code == 1071)
        return ValueKind::Int32;
    if (InRange(code, 160, 169))
        return ValueKind::Int64;
    if (InRange(code, 290, 299))
        return ValueKind::Bool;
    return ValueKind::String;
}

bool CKyDxfGroupStream::IsDefinedCode(int code)
{
    // The gaps are 80 to 89, 150 to 159, 180 to 209, 240 to 269 and 482 to 999 without 999 itself.
    return InRange(code, 0, 79) || InRange(code, 90, 149) || InRange(code, 160, 179) || InRange(code, 210, 239) ||
           InRange(code, 270, 481) || code == 999 || InRange(code, 1000, 1071);
}

bool CKyDxfGroupStream::IsBinaryChunk(int code)
{
    return InRange(code, 310, 319) || code == 1004;
}

std::string_view CKyDxfGroupStream::BinarySentinel()
{
    // 18 characters of name, CR, LF, the 0x1A byte and the NUL make the 22 bytes.
    static constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    // The terminating NUL belongs to the sentinel.
    return std::string_view(kSentinel, sizeof(kSentinel));
}

void CKyDxfGroupStream::Add(int code, std::string_view text)
{
    Group group;
    group.code = code;
    group.isText = true;
    group.text = std::string(text);
    m_groups.push_back(std::move(group));
}

void CKyDxfGroupStream::Add(int code, double value)
{
    Group group;
    group.code = code;
    group.isReal = true;
    group.real = value;
    m_groups.push_back(std::move(group));
}

void CKyDxfGroupStream::AddInt(int code, int64_t value)
{
    Group group;
    group.code = code;
    group.integer = value;
    m_groups.push_back(std::move(group));
}

void CKyDxfGroupStream::AddHandle(int code, uint32_t handle)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), handle, 16);
    std::string text(buffer, result.ptr);
    // to_chars writes the digits a to f in lower case; 0x2af must come out as "2AF".
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    Add(code, text);
}

void CKyDxfGroupStream::SetInt(std::size_t index, int64_t value)
{
    // The index is the Size() taken just before the count was added, and stays right because
    // groups are only ever added at the end. An index past the end is ignored.
    if (index < m_groups.size()) {
        m_groups[index].isText = false;
        m_groups[index].isReal = false;
        m_groups[index].integer = value;
    }
}

void CKyDxfGroupStream::Append(const CKyDxfGroupStream& other)
{
    // The groups land behind those already here, so an index taken in the other stream is off by
    // this stream's former size.
    m_groups.insert(m_groups.end(), other.m_groups.begin(), other.m_groups.end());
}

bool CKyDxfGroupStream::Check(const Group& group, ValueKind kind, std::string& error)
{
    if (kind == ValueKind::String) {
        if (!group.isText) {
            error = CodeName(group.code) + " takes a text";
            return false;
        }
        // The length of 3 is given because a view made from the bare literal would stop before the
        // NUL. A line break would shift the following lines in the text form, and a NUL would end
        // the string early in the binary form.
        if (group.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            error = CodeName(group.code) + " holds a line break or NUL";
            return false;
        }
        return true;
    }
    if (group.isText) {
        error = CodeName(group.code) + " takes a number";
        return false;
    }
    if (kind == ValueKind::Double) {
        // An integer is welcome where a real is due: AddInt(40, 5) is written as 5.0. The reverse
        // is refused below, even for a whole number such as 3.0.
        const double value = group.RealValue();
        if (!std::isfinite(value)) {
            error = CodeName(group.code) + " is not a finite number";
            return false;
        }
        return true;
    }
    if (group.isReal) {
        error = CodeName(group.code) + " takes an integer";
        return false;
    }
    const int64_t value = group.integer;
    // Int64 has no test of its own, since the stored value is already of that size.
    bool fits = true;
    if (kind == ValueKind::Int16)
        fits = value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
    else if (kind == ValueKind::Int32)
        fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    else if (kind == ValueKind::Bool)
        fits = value == 0 || value == 1;
    if (!fits) {
        error = CodeName(group.code) + " is out of range";
        return false;
    }
    return true;
}

bool CKyDxfGroupStream::ToText(std::string& out, std::string& error) const
{
    out.clear();
    for (const Group& group : m_groups) {
        const ValueKind kind = KindOf(group.code);
        if (!Check(group, kind, error))
            return false;
        std::string code = std::to_string(group.code);
        // Codes are right-aligned to three places: 0 becomes "  0", while 1071 keeps its four
        // digits.
        if (code.size() < 3)
            code.insert(0, 3 - code.size(), ' ');
        out += code;
        out += "\r\n";
        if (kind == ValueKind::String)
            out += group.text;
        else if (kind == ValueKind::Double)
            out += FormatReal(group.RealValue());
        else
            out += std::to_string(group.integer);
        out += "\r\n";
    }
    return true;
}

bool CKyDxfGroupStream::ToBinary(std::string& out, std::string& error) const
{
    out.assign(BinarySentinel());
    for (const Group& group : m_groups) {
        const ValueKind kind = KindOf(group.code);
        if (!Check(group, kind, error))
            return false;
        AppendLittleEndian(out, static_cast<uint16_t>(group.code), 2);
        switch (kind) {
        case ValueKind::String:
            out += group.text;
            out.push_back('\0');
            break;
        case ValueKind::Double: {
            const double value = group.RealValue();
            uint64_t bits = 0;
            // Copying the bits into an integer lets the bytes be put in order by shifts, whatever
            // order the machine uses.
            std::memcpy(&bits, &value, sizeof(bits));
            AppendLittleEndian(out, bits, 8);
            break;
        }
        case ValueKind::Int16:
            // Check has proved that the value fits, so cutting it to the low bytes loses nothing,
            // here and for the other sizes.
            AppendLittleEndian(out, static_cast<uint64_t>(group.integer), 2);
            break;
        case ValueKind::Int32:
            AppendLittleEndian(out, static_cast<uint64_t>(group.integer), 4);
            break;
        case ValueKind::Int64:
            AppendLittleEndian(out, static_cast<uint64_t>(group.integer), 8);
            break;
        case ValueKind::Bool:
            AppendLittleEndian(out, static_cast<uint64_t>(group.integer), 1);
            break;
        }
    }
    return true;
}
