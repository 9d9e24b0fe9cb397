#include "Engine/Draw/EngineDrawAnimateBase.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

struct CEngineDrawAnimateBase::Control
{
    std::mutex mutex;
    // Wakes the sleeping thread at a stop.
    std::condition_variable wake;
    // A join by another thread has ended.
    std::condition_variable joined;
    std::function<void(int)> callback;
    // The animation thread until it is joined, and its id while it may still run.
    std::thread thread;
    std::thread::id threadId;
    // Read without the lock by IsRunning; written under it.
    std::atomic<bool> running{false};
    // Counts the starts: a start from the callback goes on on the same thread.
    uint64_t start = 0;
    // Another thread joins the animation thread with the lock released.
    bool joining = false;
    // The object was destroyed from its own callback.
    bool orphaned = false;
};

CEngineDrawAnimateBase::CEngineDrawAnimateBase() : m_control(std::make_shared<Control>()) {}

CEngineDrawAnimateBase::~CEngineDrawAnimateBase()
{
    Stop();
    Control& control = *m_control;
    std::lock_guard lock(control.mutex);
    if (control.threadId == std::this_thread::get_id()) {
        // Destroyed from its own callback: the thread ends when the callback
        // returns and touches only the shared state from then on.
        control.orphaned = true;
        control.callback = nullptr;
        if (control.thread.joinable())
            control.thread.detach();
    }
}

void CEngineDrawAnimateBase::IncreaseStep()
{
    int step = m_step.load() + 1;
    if (step > m_maximumStep.load())
        step = 0;
    m_step.store(step);
}

int CEngineDrawAnimateBase::GetDelay()
{
    return m_delay.load();
}

void CEngineDrawAnimateBase::SetDelay(int delay)
{
    m_delay.store(delay);
}

void CEngineDrawAnimateBase::SetCallBackInvalidate(std::function<void(int)> callback)
{
    std::lock_guard lock(m_control->mutex);
    m_control->callback = std::move(callback);
}

bool CEngineDrawAnimateBase::IsRunning() const
{
    return m_control->running.load();
}

void CEngineDrawAnimateBase::Run()
{
    Control& control = *m_control;
    std::unique_lock lock(control.mutex);
    for (;;) {
        if (control.running)
            return;
        if (control.threadId == std::this_thread::get_id()) {
            // Stopped and started again from the callback: this thread goes on,
            // unless another thread is stopping it meanwhile.
            if (!control.joining) {
                m_step.store(0);
                ++control.start;
                control.running = true;
            }
            return;
        }
        if (control.joining) {
            WaitForJoin(lock);
            continue;
        }
        if (!control.thread.joinable())
            break;
        // Stopped from its callback and still finishing.
        JoinThread(lock);
    }
    m_step.store(0);
    ++control.start;
    control.running = true;
    // The thread takes the lock first, so it finds itself assigned.
    control.thread = std::thread(&CEngineDrawAnimateBase::AnimateThread, m_control, this, control.start);
    control.threadId = control.thread.get_id();
}

void CEngineDrawAnimateBase::Stop()
{
    Control& control = *m_control;
    std::unique_lock lock(control.mutex);
    for (;;) {
        if (control.threadId == std::this_thread::get_id()) {
            // From the callback: the thread leaves its loop when the callback
            // returns, and the next Run, Stop or destruction elsewhere joins it.
            if (control.running) {
                control.running = false;
                m_step.store(0);
            }
            return;
        }
        if (control.joining) {
            WaitForJoin(lock);
            continue;
        }
        if (!control.thread.joinable())
            return;
        const bool wasRunning = control.running;
        control.running = false;
        control.wake.notify_all();
        JoinThread(lock);
        if (wasRunning)
            m_step.store(0);
        return;
    }
}

void CEngineDrawAnimateBase::JoinThread(std::unique_lock<std::mutex>& lock)
{
    Control& control = *m_control;
    std::thread thread = std::move(control.thread);
    control.joining = true;
    lock.unlock();
    thread.join();
    lock.lock();
    control.joining = false;
    control.threadId = {};
    control.joined.notify_all();
}

void CEngineDrawAnimateBase::WaitForJoin(std::unique_lock<std::mutex>& lock)
{
    Control& control = *m_control;
    control.joined.wait(lock, [&] { return !control.joining; });
}

void CEngineDrawAnimateBase::AnimateThread(std::shared_ptr<Control> shared, CEngineDrawAnimateBase* animation,
                                           uint64_t start)
{
    Control& control = *shared;
    std::unique_lock lock(control.mutex);
    while (control.running) {
        std::function<void(int)> callback = control.callback;
        lock.unlock();
        if (callback)
            callback(0);
        callback = nullptr;
        lock.lock();
        if (control.orphaned)
            return;
        if (!control.running)
            break;
        if (control.start != start) {
            // Stopped and started again from the callback: from step 0 at once.
            start = control.start;
            continue;
        }
        animation->IncreaseStep();
        const auto delay = std::chrono::milliseconds(std::max(0, animation->GetDelay()));
        control.wake.wait_for(lock, delay, [&] { return !control.running; });
    }
}
