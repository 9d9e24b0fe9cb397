#pragma once
// CKyEvent: a signal that threads wait on, with manual or automatic reset and
// a bounded wait, in place of the Windows event object.

#include "Platform/KyPlatformExport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KYPLATFORM_API CKyEvent
{
public:
    // A manual-reset event stays set until Reset; an auto-reset event releases one
    // waiter and clears itself.
    explicit CKyEvent(bool manualReset = false, bool initiallySet = false);
    CKyEvent(const CKyEvent&) = delete;
    CKyEvent& operator=(const CKyEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until the event is set or the time-out passes; true when it was set.
    bool Wait(std::chrono::milliseconds timeout);

    // A pulse releases every wait whose ticket was taken before it, also one
    // that begins only after the pulse, and leaves the event clear. Setting
    // and at once resetting the event would miss a waiter not yet woken.
    void Pulse();
    uint64_t Ticket() const;
    // As Wait, and true at once when a pulse came after the ticket was taken.
    bool Wait(std::chrono::milliseconds timeout, uint64_t ticket);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_set;
    uint64_t m_pulses = 0;
};
