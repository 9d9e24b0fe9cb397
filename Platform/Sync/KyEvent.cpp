/*
 * One mutex guards both the flag and the pulse count, and waiters sleep on one condition variable.
 * A caller takes a Ticket, then passes it to Wait, so a Pulse in between still releases it.
 */
#include "Platform/Sync/KyEvent.h"

CKyEvent::CKyEvent(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset), m_set(initiallySet)
{
}

void CKyEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void CKyEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CKyEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool CKyEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_set; }))
        return false;
    // Cleared under the lock that saw it set, so one Set lets only one auto-reset waiter through.
    if (!m_manualReset)
        m_set = false;
    return true;
}

void CKyEvent::Pulse()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_pulses;
        m_set = false;
    }
    m_changed.notify_all();
}

uint64_t CKyEvent::Ticket() const
{
    std::lock_guard lock(m_mutex);
    return m_pulses;
}

bool CKyEvent::Wait(std::chrono::milliseconds timeout, uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_set || m_pulses != ticket; }))
        return false;
    // Checked before the flag, so a waiter freed by a pulse leaves a later Set for another.
    if (m_pulses != ticket)
        return true;
    if (!m_manualReset)
        m_set = false;
    return true;
}
