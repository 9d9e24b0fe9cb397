#include "Engine/Composition/CompositionWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <system_error>
#include <utility>

CompositionWorker::CompositionWorker(QObject* context) : m_context(context)
{
}

CompositionWorker::~CompositionWorker()
{
    WaitUntilDone();
    if (m_thread.joinable())
        m_thread.join();
}

bool CompositionWorker::Start(std::function<void()> job, std::function<void()> done)
{
    if (m_busy || !job)
        return false;
    // A thread left by an earlier job has posted its done call and ended.
    if (m_thread.joinable())
        m_thread.join();
    m_done = std::move(done);
    m_busy = true;
    try {
        m_thread = std::thread([this, job = std::move(job)] {
            try {
                job();
            } catch (...) {
                // What the job could not finish it leaves as it was; the done call still comes.
            }
            Post([this] { Finish(); });
        });
    } catch (const std::system_error&) {
        m_busy = false;
        m_done = {};
        return false;
    }
    return true;
}

void CompositionWorker::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_postedLock);
        m_posted.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void CompositionWorker::RunPosted()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_postedLock);
            if (m_posted.empty())
                return;
            call = std::move(m_posted.front());
            m_posted.pop_front();
        }
        // Only while the context lives: its calls reach into it.
        if (m_context)
            call();
    }
}

void CompositionWorker::Finish()
{
    // The done call is the thread's last act: the join returns at once.
    if (m_thread.joinable())
        m_thread.join();
    std::function<void()> done = std::move(m_done);
    m_done = {};
    if (done)
        done();
    m_busy = false;
}

void CompositionWorker::WaitUntilDone()
{
    // Processing events directly, unlike a nested QEventLoop, also works while
    // the application is quitting. A posted call wakes the wait.
    while (m_busy && m_context)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
