/*
 * Passes bytes through a circular buffer in arrival order.
 */
#include "StagePanel/Common/ReceiveRing.h"

bool ReceiveRing::Append(const uint8_t* bytes, size_t count)
{
    // Filling the last slot would make head equal tail, which Held counts as empty.
    if (count >= Free())
        return false;
    for (size_t i = 0; i < count; ++i) {
        m_bytes[m_head] = bytes[i];
        m_head = (m_head + 1) % kSize;
    }
    return true;
}

uint8_t ReceiveRing::Take()
{
    const uint8_t byte = m_bytes[m_tail];
    m_tail = (m_tail + 1) % kSize;
    return byte;
}

void ReceiveRing::Clear()
{
    m_head = 0;
    m_tail = 0;
    m_bytes.fill(0);
}
