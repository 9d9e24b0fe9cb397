#pragma once
// Window messages between threads and widgets: a process-wide table of
// registered message names, and one event type that carries (message, wParam,
// lParam) to a QObject, which handles it in its event() override.

#include "Platform/KyPlatformExport.h"

#include <QEvent>
#include <cstdint>
#include <string_view>

class QObject;

namespace KyUi {

// First id of the private message range (WM_USER).
constexpr uint32_t kUserMessage = 0x0400;

// The same name gives the same id for the whole process; ids start at 0xC000.
// An empty name gives 0.
KYPLATFORM_API uint32_t RegisterWindowMessage(std::wstring_view name);

class KYPLATFORM_API KyMessageEvent : public QEvent
{
public:
    KyMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam);

    static QEvent::Type EventType();

    uint32_t Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

    // What SendMessage hands back to its caller.
    void SetResult(intptr_t result) { m_result = result; }
    intptr_t Result() const { return m_result; }

private:
    uint32_t m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    intptr_t m_result = 0;
};

// Queues the message for the target's thread and returns at once; false when
// there is no target.
KYPLATFORM_API bool PostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Delivers the message and returns the handler's result. From another thread
// the caller blocks until the target's thread has handled it, so a thread that
// the target's thread may wait for must post instead.
KYPLATFORM_API intptr_t SendMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace KyUi
