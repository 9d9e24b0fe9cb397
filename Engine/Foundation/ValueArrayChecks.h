#pragma once
// Index checks shared by the value arrays: an index outside the array is the
// framework's invalid-argument error (E_INVALIDARG on Windows).

#include <stdexcept>
#include <string>

namespace KyValueArray {

inline void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw std::invalid_argument("array index " + std::to_string(index) + " outside 0.." +
                                    std::to_string(count - 1));
}

// Removing count elements from index on must stay inside the array; 64-bit
// arithmetic so that a large count cannot wrap around.
inline void CheckRange(int index, int count, int size)
{
    if (index < 0 || count < 0 || static_cast<long long>(index) + count > size)
        throw std::invalid_argument("array range " + std::to_string(index) + "+" + std::to_string(count) +
                                    " outside an array of " + std::to_string(size));
}

} // namespace KyValueArray
