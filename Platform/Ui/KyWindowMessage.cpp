/*
 * Gives message names process-wide ids and carries messages to QObjects as KyMessageEvent.
 * PostMessage queues a heap event and returns, while SendMessage keeps its event on the stack
 * until the handler has run, then reads the result from it.
 */
#include "Platform/Ui/KyWindowMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <map>
#include <mutex>
#include <string>

namespace KyUi {

namespace {

struct MessageTable
{
    std::mutex mutex;
    std::map<std::wstring, uint32_t> ids;
    uint32_t next = 0xC000;
};

MessageTable& Table()
{
    // Built on first use, with initialization that C++ makes thread-safe, so static initializers
    // elsewhere may register names too.
    static MessageTable table;
    return table;
}

} // namespace

uint32_t RegisterWindowMessage(std::wstring_view name)
{
    if (name.empty())
        return 0;
    MessageTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Inserts only when the name is new: the first name gets 0xC000, the second 0xC001, and the
    // first again still finds 0xC000 without using up an id.
    auto [it, added] = table.ids.try_emplace(std::wstring(name), table.next);
    if (added)
        ++table.next;
    return it->second;
}

KyMessageEvent::KyMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type KyMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!target)
        return false;
    // Qt's event queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(target, new KyMessageEvent(message, wParam, lParam));
    return true;
}

intptr_t SendMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!target)
        return 0;
    KyMessageEvent event(message, wParam, lParam);
    // On the target's own thread a blocking queued call would deadlock, so the event is delivered
    // directly.
    if (target->thread() == QThread::currentThread() || !QCoreApplication::instance()) {
        QCoreApplication::sendEvent(target, &event);
    } else {
        QMetaObject::invokeMethod(
            target, [target, &event] { QCoreApplication::sendEvent(target, &event); },
            Qt::BlockingQueuedConnection);
    }
    return event.Result();
}

} // namespace KyUi
