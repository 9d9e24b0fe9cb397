#pragma once
// A double as the registry values of the scale bar and its dialog keep it:
// the eight bytes of a little-endian IEEE value.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace RegistryDouble {

inline std::vector<uint8_t> ToBytes(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

// No value for any other number of bytes.
inline std::optional<double> FromBytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() != 8)
        return std::nullopt;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace RegistryDouble
