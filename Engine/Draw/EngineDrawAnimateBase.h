#pragma once
// CEngineDrawAnimateBase: the timing part of a busy animation. Run starts a
// thread that advances a step counter (0 to the maximum step, then 0 again) at a
// fixed delay and calls the invalidate callback before each step so that the
// owner repaints; the owner calls Draw from its paint while the thread runs.
// Stop and the destructor wait for the thread to end (at most one delay plus one
// callback), so the callback must only ask for a repaint, never wait for the
// thread that stops the animation. A derived class calls Stop in its own
// destructor, before its part of the object goes away.
//
// Starting, stopping and restarting are one state machine under one lock, and
// the thread object is assigned before the thread can take that lock. The
// callback may stop the animation, start it again (the same thread goes on from
// step 0) or destroy the object; a Stop from another thread wins over a Run
// that the callback makes meanwhile. IncreaseStep and GetDelay are called on
// the animation thread with that lock held: an override must not call Run or
// Stop.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
    // Ends the animation thread and resets the step; nothing when it does not
    // run, but a thread that a Stop from its callback left finishing is waited for.
    void Stop();
    bool IsRunning() const;

    int GetStep() const { return m_step.load(); }
    int GetMaximumStep() const { return m_maximumStep.load(); }

protected:
    void SetMaximumStep(int maximumStep) { m_maximumStep.store(maximumStep); }

private:
    // The state shared with the animation thread; it outlives an object that
    // its own callback destroys.
    struct Control;

    static void AnimateThread(std::shared_ptr<Control> control, CEngineDrawAnimateBase* animation, uint64_t start);
    // Joins the thread, which has been told to stop, with the lock released;
    // Run and Stop on other threads wait until the join has ended.
    void JoinThread(std::unique_lock<std::mutex>& lock);
    // Waits until no other thread is joining the animation thread.
    void WaitForJoin(std::unique_lock<std::mutex>& lock);

    std::atomic<int> m_step{0};
    std::atomic<int> m_maximumStep{100};
    std::atomic<int> m_delay{17};
    std::shared_ptr<Control> m_control;
};
