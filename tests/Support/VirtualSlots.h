#pragma once
// Checks of the order of virtual operations, which is part of a library's
// interface where hosts call through an object's table.

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace KyTest {

// The table slot of a virtual member function (Itanium C++ ABI: a pointer to a
// virtual member holds 1 + the slot's byte offset); -1 for a non-virtual one.
template <typename MemberFunction> std::ptrdiff_t VirtualSlot(MemberFunction function)
{
    static_assert(sizeof(MemberFunction) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &function, sizeof raw);
    if ((raw[0] & 1) == 0)
        return -1;
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The destructor takes the first two slots (complete and deleting); the listed
// operations must follow it in this order, from slot first on.
inline void ExpectSlotsInOrder(const std::vector<std::ptrdiff_t>& order, std::ptrdiff_t first = 2)
{
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], static_cast<std::ptrdiff_t>(i) + first)
            << "operation " << i + 1 << " of the list";
}

} // namespace KyTest
