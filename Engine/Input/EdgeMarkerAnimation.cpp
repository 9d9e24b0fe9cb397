#include "Engine/Input/EdgeMarkerAnimation.h"

#include <utility>

EdgeMarkerAnimation::~EdgeMarkerAnimation()
{
    Stop();
    // A tool deleted from its own step routine cannot join the worker it runs on.
    std::lock_guard lock(m_lock);
    if (m_thread.joinable())
        m_thread.detach();
}

void EdgeMarkerAnimation::Run(std::function<void()> body)
{
    std::thread finished;
    {
        std::lock_guard lock(m_lock);
        if (m_running)
            return;
        // The worker recorded its end under this lock and does nothing after it.
        finished = std::move(m_thread);
        step.store(0);
        m_stopRequested = false;
        m_running = true;
        m_thread = std::thread(std::move(body));
    }
    if (finished.joinable())
        finished.join();
}

void EdgeMarkerAnimation::Stop()
{
    std::thread worker;
    {
        std::lock_guard lock(m_lock);
        m_stopRequested = true;
        m_wake.notify_all();
        if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
            return;
        worker = std::move(m_thread);
    }
    // Bounded by the step routine the worker may be in: it waits for nothing
    // that this thread holds.
    worker.join();
}

bool EdgeMarkerAnimation::WaitStep()
{
    std::unique_lock lock(m_lock);
    return !m_wake.wait_for(lock, kStepTime, [this] { return m_stopRequested; });
}

void EdgeMarkerAnimation::Animate(const std::function<void()>& onStep)
{
    while (edgeDetected.load() != 0) {
        const int next = step.load() + 1;
        step.store(next >= kQuarters ? 0 : next);
        if (!WaitStep())
            break;
        onStep();
    }
    std::lock_guard lock(m_lock);
    m_running = false;
}
