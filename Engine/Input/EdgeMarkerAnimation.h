#pragma once
// EdgeMarkerAnimation: the worker that steps the edge marker of the mouse and
// crosshairs tools. While an edge is detected it moves the highlighted quarter
// on (0 to 3) every 100 ms and calls the tool's step routine; a cleared flag
// ends it after its current wait, Stop at once. The edge flag and the step are
// read and written by the tool's thread and the worker, so both are atomics;
// the thread record has a lock of its own, never held while the worker calls out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class EdgeMarkerAnimation
{
public:
    static constexpr std::chrono::milliseconds kStepTime{100};
    static constexpr int kQuarters = 4;

    EdgeMarkerAnimation() = default;
    EdgeMarkerAnimation(const EdgeMarkerAnimation&) = delete;
    EdgeMarkerAnimation& operator=(const EdgeMarkerAnimation&) = delete;
    // Stops and joins the worker.
    ~EdgeMarkerAnimation();

    std::atomic<int> edgeDetected{0};
    std::atomic<int> step{0};

    // The edge flag and the step of another animation (copies of a tool take
    // these, never its worker).
    void CopyState(const EdgeMarkerAnimation& other)
    {
        edgeDetected.store(other.edgeDetected.load());
        step.store(other.step.load());
    }

    // Unless a worker runs, sets the step to 0 and starts one on body (which
    // calls Animate); a worker that has ended is joined first.
    void Run(std::function<void()> body);
    // Ends the worker at its next wait and waits for it; from the worker
    // itself (its step routine) it only asks for the end.
    void Stop();
    // The worker's loop: while an edge is detected, the next step, a wait of
    // kStepTime, then onStep; Stop ends the wait without onStep.
    void Animate(const std::function<void()>& onStep);

private:
    // Waits one step; false when Stop asked for the end.
    bool WaitStep();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_running = false;
    bool m_stopRequested = false;
};
