#pragma once
// The receive ring of a stage-panel port: the bytes of one burst, gathered by
// the receive thread and taken by the transaction object on the same thread.
// It holds at most kSize - 1 bytes; one slot always stays free.

#include <array>
#include <cstddef>
#include <cstdint>

class ReceiveRing
{
public:
    static constexpr size_t kSize = 8192;

    size_t Held() const { return (m_head + kSize - m_tail) % kSize; }
    size_t Free() const { return kSize - Held(); }

    // Stores a chunk only when it is shorter than the free space (a chunk of
    // exactly the free space is refused too); false when it was dropped.
    bool Append(const uint8_t* bytes, size_t count);

    // Takes the byte at the tail; the ring must hold one.
    uint8_t Take();

    // Empties the ring and clears its bytes.
    void Clear();

private:
    std::array<uint8_t, kSize> m_bytes{};
    size_t m_head = 0;
    size_t m_tail = 0;
};
