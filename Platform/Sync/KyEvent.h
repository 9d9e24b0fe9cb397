#pragma once
// CKyEvent: a signal that threads wait on, with manual or automatic reset and
// a bounded wait, in place of the Windows event object.

#include "Platform/KyPlatformExport.h"

#include <chrono>
#include <condition_variable>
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

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_set;
};
