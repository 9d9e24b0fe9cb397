#pragma once
// CKyDxfGroupStream: an ordered list of DXF group codes with their values, and
// its two file forms: text (code and value on a line each) and binary (the
// sentinel, then little-endian 16-bit codes and values sized by their code).
// The value's kind follows from the code, as the DXF format fixes it.

#include "Platform/Dxf/KyDxfExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KYDXF_API CKyDxfGroupStream
{
public:
    enum class ValueKind { String, Double, Int16, Int32, Int64, Bool };

    // The kind of value a group code carries.
    static ValueKind KindOf(int code);
    // Whether the format defines the code at all (0 to 481, the comment 999
    // and the extended data 1000 to 1071, less the unused ranges).
    static bool IsDefinedCode(int code);
    // Codes whose binary form is a chunk of bytes with a length byte before
    // it instead of a string (310 to 319 and 1004); hexadecimal in text.
    static bool IsBinaryChunk(int code);

    void Add(int code, std::string_view text);
    void Add(int code, const char* text) { Add(code, std::string_view(text)); }
    void Add(int code, double value);
    void AddInt(int code, int64_t value);
    // A handle (codes 5, 105, 320 to 369, 390 to 399, 480, 481) in upper-case hexadecimal.
    void AddHandle(int code, uint32_t handle);

    std::size_t Size() const { return m_groups.size(); }
    // Replaces the integer value of the group at index (a count written before its items).
    void SetInt(std::size_t index, int64_t value);
    void Append(const CKyDxfGroupStream& other);

    // The file forms; false with the reason in error when a value cannot be
    // written (not finite, a line break or NUL in a string, an integer out of
    // its code's range, a value of the wrong kind for its code).
    bool ToText(std::string& out, std::string& error) const;
    bool ToBinary(std::string& out, std::string& error) const;

    // The 22 bytes that open a binary drawing.
    static std::string_view BinarySentinel();

private:
    struct Group
    {
        int code = 0;
        bool isText = false;
        bool isReal = false;
        std::string text;
        double real = 0.0;
        int64_t integer = 0;
        // The number as a real, whether it was given as one or as an integer.
        double RealValue() const { return isReal ? real : static_cast<double>(integer); }
    };
    // The value converted to its code's kind; false when it cannot be.
    static bool Check(const Group& group, ValueKind kind, std::string& error);

    std::vector<Group> m_groups;
};
