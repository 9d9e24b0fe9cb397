#pragma once
// FrameWorkers: a few threads that a draw manager keeps for the rows of large
// frames (conversion on upload, scaling on paint), so that no upload or paint
// starts threads of its own. Run shares the parts of one job between the
// calling thread and the workers: every thread claims the next part not yet
// taken, the caller too, so a job never waits for a worker that has not
// begun. The caller then waits only for parts being computed at that moment;
// workers only compute and take no lock but the pool's own.
//
// The threads start with the first job that has more than one part and are
// joined by the destructor. A pool whose threads cannot be started runs every
// job on the calling thread.

#include "Engine/Foundation/EngineExport.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ENGINE_API FrameWorkers
{
public:
    // The number of worker threads a draw manager keeps on this machine: the
    // rows of a frame are bound by memory, which a few cores saturate.
    static int DefaultThreads();

    explicit FrameWorkers(int threads = DefaultThreads());
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;
    ~FrameWorkers();

    // Worker threads besides the caller; 0 runs everything on the caller.
    int Threads() const { return m_threadCount; }
    // Calls part(i) once for every i in [0, parts) and returns when all calls
    // have returned. part must not throw and must not call Run of this pool.
    void Run(int parts, const std::function<void(int)>& part);

private:
    struct Job;

    void StartThreads();
    void Work();
    // Claims and runs parts of job until none is left.
    static void RunParts(Job& job);

    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    bool m_started = false;
    std::vector<std::thread> m_threads;
};
