#include "Engine/Draw/EngineDrawAnimateBase.h"

#include <algorithm>
#include <chrono>

CEngineDrawAnimateBase::CEngineDrawAnimateBase() = default;

CEngineDrawAnimateBase::~CEngineDrawAnimateBase()
{
    Stop();
    if (m_thread.joinable()) {
        // Destroyed from its own callback: the thread only leaves its loop now.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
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
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

void CEngineDrawAnimateBase::Run()
{
    if (m_run.load())
        return;
    m_step.store(0);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        // Stopped and restarted from its own callback: this thread goes on.
        m_run.store(true);
        return;
    }
    JoinFinishedThread();
    m_run.store(true);
    m_thread = std::thread(&CEngineDrawAnimateBase::AnimateThread, this);
}

void CEngineDrawAnimateBase::Stop()
{
    if (!m_run.load())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_run.store(false);
    }
    m_wake.notify_all();
    JoinFinishedThread();
    m_step.store(0);
}

void CEngineDrawAnimateBase::JoinFinishedThread()
{
    // A Stop from the callback cannot join its own thread; the next Run, Stop or
    // the destructor on another thread does.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CEngineDrawAnimateBase::AnimateThread()
{
    while (m_run.load()) {
        std::function<void(int)> callback;
        {
            std::lock_guard lock(m_mutex);
            callback = m_callback;
        }
        if (callback)
            callback(0);
        IncreaseStep();
        const auto delay = std::chrono::milliseconds(std::max(0, GetDelay()));
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, delay, [this] { return !m_run.load(); });
    }
}
