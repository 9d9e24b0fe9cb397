#include "Engine/Draw/FrameWorkers.h"

#include "Engine/Draw/EngineDrawManager.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto kBound = std::chrono::seconds(20);

// Threads of this process named like the pool's workers.
int RunningWorkers()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "FrameWorker")
            ++count;
    }
    return count;
}

// A joined thread leaves the task list a moment after its join returns.
bool WorkersGone()
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (RunningWorkers() != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A gate that parts wait at until the test opens it (bounded, so a fault
// fails the test instead of hanging it).
class Gate
{
public:
    void Arrive()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait_for(lock, kBound, [&] { return m_open; });
    }
    bool WaitForArrivals(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_arrived >= count; });
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

} // namespace

TEST(FrameWorkersThreadTest, EveryPartRunsOnceBeforeRunReturns)
{
    struct Case
    {
        int threads;
        int parts;
    };
    const Case cases[] = {{0, 5}, {1, 1}, {1, 9}, {3, 2}, {3, 40}, {6, 1000}};
    for (const Case& c : cases) {
        FrameWorkers workers(c.threads);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> calls(static_cast<size_t>(c.parts));
            std::mutex mutex;
            std::set<std::thread::id> threads;
            workers.Run(c.parts, [&](int part) {
                calls[static_cast<size_t>(part)].fetch_add(1);
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
            for (int part = 0; part < c.parts; ++part) {
                ASSERT_EQ(calls[static_cast<size_t>(part)].load(), 1)
                    << c.threads << " threads, " << c.parts << " parts, part " << part;
            }
            ASSERT_LE(threads.size(), static_cast<size_t>(c.threads + 1));
            if (c.threads == 0 || c.parts == 1) {
                ASSERT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
            }
        }
    }
}

TEST(FrameWorkersThreadTest, ACallerDoesNotWaitForAWorkerThatIsBusyElsewhere)
{
    // The pool's one worker is held inside a part of another caller's job; a
    // second job then runs all its parts on its own caller and returns.
    FrameWorkers workers(1);
    Gate gate;
    std::thread first([&] { workers.Run(2, [&](int) { gate.Arrive(); }); });
    ASSERT_TRUE(gate.WaitForArrivals(2));
    std::mutex mutex;
    std::set<std::thread::id> threads;
    workers.Run(3, [&](int) {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    gate.Open();
    first.join();
}

TEST(FrameWorkersThreadTest, CallersOnSeveralThreadsShareOnePool)
{
    FrameWorkers workers(3);
    constexpr int kCallers = 4;
    constexpr int kRounds = 200;
    constexpr int kParts = 17;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<int> calls(kParts, 0);
                // Each part writes its own slot; Run must not return before all have.
                workers.Run(kParts, [&](int part) { ++calls[static_cast<size_t>(part)]; });
                for (int count : calls)
                    if (count != 1)
                        wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FrameWorkersThreadTest, TheWorkersStartWithTheFirstSharedJobAndEndWithThePool)
{
    ASSERT_EQ(RunningWorkers(), 0);
    {
        FrameWorkers workers(2);
        workers.Run(1, [](int) {});
        EXPECT_EQ(RunningWorkers(), 0);
        workers.Run(4, [](int) {});
        EXPECT_EQ(RunningWorkers(), 2);
    }
    EXPECT_TRUE(WorkersGone());
    // A draw manager keeps its pool; a large upload starts the workers and the
    // manager's end joins them.
    {
        QWidget window;
        window.resize(64, 48);
        auto draw = std::make_unique<CEngineDrawManager>();
        draw->Create(&window);
        std::vector<unsigned char> frame(static_cast<size_t>(1024 * 3 * 768), 0x40);
        ASSERT_EQ(draw->UpdateBitmap(1024, 768, 24, frame.data(), 0), 1);
        EXPECT_EQ(RunningWorkers(), draw->GetWorkerThreads());
        EXPECT_EQ(draw->GetWorkerThreads(), FrameWorkers::DefaultThreads());
        draw.reset();
        EXPECT_TRUE(WorkersGone());
    }
}
