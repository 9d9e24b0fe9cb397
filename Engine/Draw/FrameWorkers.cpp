#include "Engine/Draw/FrameWorkers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

namespace {

// Most workers a draw manager keeps, and how long one pause of an idle worker
// or of a caller waiting for the last parts may last before it looks again.
constexpr int kMostDefaultThreads = 3;
constexpr std::chrono::milliseconds kPause{200};

} // namespace

struct FrameWorkers::Job
{
    Job(int count, const std::function<void(int)>& function) : parts(count), part(function) {}

    const int parts;
    const std::function<void(int)>& part;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;
};

int FrameWorkers::DefaultThreads()
{
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    // One processor stays for the caller; a single-processor machine gets none.
    return std::clamp(hardware - 1, 0, kMostDefaultThreads);
}

FrameWorkers::FrameWorkers(int threads) : m_threadCount(std::max(0, threads)) {}

FrameWorkers::~FrameWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Workers only compute, so each join lasts at most one part.
    for (std::thread& thread : m_threads)
        thread.join();
}

void FrameWorkers::StartThreads()
{
    m_started = true;
    try {
        for (int i = 0; i < m_threadCount; ++i) {
            m_threads.emplace_back([this] { Work(); });
            // Named here, so the name holds from the start.
            pthread_setname_np(m_threads.back().native_handle(), "FrameWorker");
        }
    } catch (const std::system_error&) {
        // The threads that did start serve; the caller covers the rest.
    }
}

void FrameWorkers::RunParts(Job& job)
{
    for (int i = job.next.fetch_add(1); i < job.parts; i = job.next.fetch_add(1)) {
        job.part(i);
        if (job.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == job.parts) {
            // Under the job's lock, so the caller cannot miss it between its check and its wait.
            std::lock_guard lock(job.mutex);
            job.allFinished.notify_all();
        }
    }
}

void FrameWorkers::Work()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_jobs.empty()) {
            m_wake.wait_for(lock, kPause);
            continue;
        }
        const std::shared_ptr<Job> job = m_jobs.front();
        lock.unlock();
        RunParts(*job);
        lock.lock();
        // Every part is taken: nobody needs to find this job any more.
        const auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
        if (it != m_jobs.end())
            m_jobs.erase(it);
    }
}

void FrameWorkers::Run(int parts, const std::function<void(int)>& part)
{
    if (parts <= 0)
        return;
    if (parts == 1 || m_threadCount == 0) {
        for (int i = 0; i < parts; ++i)
            part(i);
        return;
    }
    const auto job = std::make_shared<Job>(parts, part);
    bool shared = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            StartThreads();
        shared = !m_threads.empty();
        if (shared)
            m_jobs.push_back(job);
    }
    if (shared)
        m_wake.notify_all();
    RunParts(*job);
    if (!shared)
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
        if (it != m_jobs.end())
            m_jobs.erase(it);
    }
    // Only parts that a worker is computing right now are left.
    std::unique_lock lock(job->mutex);
    while (job->finished.load(std::memory_order_acquire) < parts)
        job->allFinished.wait_for(lock, kPause);
}
