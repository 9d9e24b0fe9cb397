#pragma once
// CEngineDrawAnimateBase: the timing part of a busy animation. Run starts a
// thread that advances a step counter (0 to the maximum step, then 0 again) at a
// fixed delay and calls the invalidate callback before each step so that the
// owner repaints; the owner calls Draw from its paint while the thread runs.
// Stop and the destructor wait for the thread to end (at most one delay plus one
// callback), so the callback must only ask for a repaint, never wait for the
// thread that stops the animation. A derived class calls Stop in its own
// destructor, before its part of the object goes away.

#include "Engine/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QPainter;

class ENGINE_API CEngineDrawAnimateBase
{
public:
    CEngineDrawAnimateBase();
    CEngineDrawAnimateBase(const CEngineDrawAnimateBase&) = delete;
    CEngineDrawAnimateBase& operator=(const CEngineDrawAnimateBase&) = delete;
    virtual ~CEngineDrawAnimateBase();

    // Draws the frame of the current step over the whole target.
    virtual void Draw(QPainter& painter, double zoom, CKyPoint3D origin) = 0;
    virtual void IncreaseStep();
    // Milliseconds between two steps; a negative delay counts as 0.
    virtual int GetDelay();
    virtual void SetDelay(int delay);

    // Called on the animation thread with the argument 0.
    void SetCallBackInvalidate(std::function<void(int)> callback);
    // Starts the animation thread from step 0; nothing when it already runs.
    void Run();
    // Ends the animation thread and resets the step; nothing when it does not run.
    void Stop();
    bool IsRunning() const { return m_run.load(); }

    int GetStep() const { return m_step.load(); }
    int GetMaximumStep() const { return m_maximumStep.load(); }

protected:
    void SetMaximumStep(int maximumStep) { m_maximumStep.store(maximumStep); }

private:
    void AnimateThread();
    // Joins a thread that has already been told to stop.
    void JoinFinishedThread();

    std::atomic<int> m_step{0};
    std::atomic<int> m_maximumStep{100};
    std::atomic<int> m_delay{17};
    std::atomic<bool> m_run{false};
    std::mutex m_mutex; // guards the callback and the wake-up of the sleeping thread
    std::condition_variable m_wake;
    std::function<void(int)> m_callback;
    std::thread m_thread;
};
