#pragma once
// CKyFairMutex: a mutex that lets its takers in in the order in which they
// came (a ticket lock). glibc's std::mutex and std::shared_mutex promise no
// order: a thread that releases such a lock and takes it again at once wins
// over a thread that was woken to take it, and can hold that thread out for
// ever. Here a thread that comes back queues behind the ones already waiting.
//
// Header-only and plain standard C++, so that libraries that link no platform
// library (the stage panels) can use it too.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CKyFairMutex
{
public:
    CKyFairMutex() = default;
    CKyFairMutex(const CKyFairMutex&) = delete;
    CKyFairMutex& operator=(const CKyFairMutex&) = delete;

    // Waits for every earlier taker to have had its turn; the wait lasts as
    // long as their holds do.
    void lock()
    {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_nextTicket++;
        m_turn.wait(guard, [&] { return m_nowServing == ticket; });
    }

    bool try_lock()
    {
        std::lock_guard guard(m_mutex);
        if (m_nowServing != m_nextTicket)
            return false;
        ++m_nextTicket;
        return true;
    }

    void unlock()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_nowServing;
        }
        m_turn.notify_all();
    }

    // Takers queued behind the holder (0 when the lock is free or only held).
    uint64_t Waiting() const
    {
        std::lock_guard guard(m_mutex);
        return m_nextTicket - m_nowServing > 0 ? m_nextTicket - m_nowServing - 1 : 0;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    uint64_t m_nextTicket = 0;
    uint64_t m_nowServing = 0;
};
