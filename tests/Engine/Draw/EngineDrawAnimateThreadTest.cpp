#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Records the callbacks of an animation and lets a test wait for a number of them.
class CallbackLog
{
public:
    std::function<void(int)> Callback()
    {
        return [this](int argument) {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_arguments.insert(argument);
            m_threads.insert(std::this_thread::get_id());
            m_changed.notify_all();
        };
    }
    bool WaitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_count >= count; });
    }
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    std::set<int> Arguments()
    {
        std::lock_guard lock(m_mutex);
        return m_arguments;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    std::set<int> m_arguments;
    std::set<std::thread::id> m_threads;
};

} // namespace

TEST(EngineDrawAnimateThreadTest, RunTwiceStartsOneThreadThatCallsBackWithZero)
{
    CallbackLog log;
    CEngineDrawAnimateCircularOrb orb;
    orb.SetDelay(1);
    orb.SetCallBackInvalidate(log.Callback());
    orb.Run();
    orb.Run();
    ASSERT_TRUE(log.WaitFor(5));
    EXPECT_TRUE(orb.IsRunning());
    orb.Stop();
    EXPECT_FALSE(orb.IsRunning());
    EXPECT_EQ(orb.GetStep(), 0);
    EXPECT_EQ(log.Threads().size(), 1u);
    EXPECT_NE(*log.Threads().begin(), std::this_thread::get_id());
    EXPECT_EQ(log.Arguments(), std::set<int>{0});

    // Stopped means stopped: no callback comes after Stop returned.
    const int count = log.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.Count(), count);
}

TEST(EngineDrawAnimateThreadTest, StopWithoutRunAndStopTwiceDoNothing)
{
    CEngineDrawAnimateCircularOrb orb;
    orb.Stop();
    EXPECT_FALSE(orb.IsRunning());
    orb.Run();
    orb.Stop();
    orb.Stop();
    EXPECT_FALSE(orb.IsRunning());
}

TEST(EngineDrawAnimateThreadTest, RunAgainAfterStopStartsFromStepZero)
{
    CallbackLog log;
    CEngineDrawAnimateCircularOrb orb;
    orb.SetDelay(0);
    orb.SetCallBackInvalidate(log.Callback());
    for (int round = 1; round <= 3; ++round) {
        orb.Run();
        ASSERT_TRUE(log.WaitFor(10 * round));
        orb.Stop();
        EXPECT_EQ(orb.GetStep(), 0);
    }
}

TEST(EngineDrawAnimateThreadTest, DestroyingARunningAnimationWaitsForItsThread)
{
    // A long delay keeps the thread asleep while the object goes away; the sanitizers
    // see any touch of the freed object.
    CallbackLog log;
    auto orb = std::make_unique<CEngineDrawAnimateCircularOrb>();
    orb->SetDelay(60000);
    orb->SetCallBackInvalidate(log.Callback());
    orb->Run();
    ASSERT_TRUE(log.WaitFor(1));
    orb.reset();
    EXPECT_EQ(log.Count(), 1);
}

TEST(EngineDrawAnimateThreadTest, TheCallbackMayStopAndRestartItsAnimation)
{
    // A restart from the first callback comes while Run may still be starting
    // the thread; many rounds give it every chance to overtake.
    struct Case
    {
        int restartAt;
        int rounds;
    };
    for (const Case c : {Case{1, 1000}, Case{3, 30}}) {
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(testing::Message() << "restart at call " << c.restartAt << ", round " << round);
            CEngineDrawAnimateCircularOrb orb;
            std::mutex mutex;
            std::condition_variable changed;
            int calls = 0;
            int stepAfterRestart = -1;
            std::set<std::thread::id> threads;
            orb.SetDelay(0);
            orb.SetCallBackInvalidate([&](int) {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                if (++calls == c.restartAt) {
                    orb.Stop();
                    orb.Run();
                } else if (calls == c.restartAt + 1) {
                    stepAfterRestart = orb.GetStep();
                }
                changed.notify_all();
            });
            orb.Run();
            {
                std::unique_lock lock(mutex);
                ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= 10; }));
            }
            orb.Stop();
            EXPECT_FALSE(orb.IsRunning());
            std::lock_guard lock(mutex);
            // The restarted animation goes on on the same thread, from step 0.
            EXPECT_EQ(threads.size(), 1u);
            EXPECT_EQ(stepAfterRestart, 0);
        }
    }
}

TEST(EngineDrawAnimateThreadTest, AStopFromTheOwnerWinsOverARunFromTheCallback)
{
    CEngineDrawAnimateCircularOrb orb;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool sawTheStop = false;
    orb.SetDelay(0);
    orb.SetCallBackInvalidate([&](int) {
        std::unique_lock lock(mutex);
        if (++calls > 1) {
            // The animation ran on after the owner's Stop: end it from here so
            // that the owner's join can return.
            orb.Stop();
            return;
        }
        changed.notify_all();
        lock.unlock();
        // Until the owner's Stop has begun, then a Run of the callback's own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (orb.IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        lock.lock();
        sawTheStop = !orb.IsRunning();
        lock.unlock();
        orb.Run();
    });
    orb.Run();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= 1; }));
    }
    orb.Stop();
    EXPECT_FALSE(orb.IsRunning());
    EXPECT_EQ(orb.GetStep(), 0);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(sawTheStop);
    EXPECT_EQ(calls, 1);
}

namespace {

// Signals when the last copy of the callback that holds it goes: then the
// animation thread has let go of its callback.
class CallbackReleased
{
public:
    void Signal()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

std::shared_ptr<void> SignalOnRelease(CallbackReleased& released)
{
    return std::shared_ptr<void>(nullptr, [&released](void*) { released.Signal(); });
}

} // namespace

TEST(EngineDrawAnimateThreadTest, AStopFromTheCallbackLeavesTheStepAtZero)
{
    CEngineDrawAnimateCircularOrb orb;
    CallbackReleased released;
    std::atomic<int> calls{0};
    orb.SetDelay(0);
    orb.SetCallBackInvalidate([&, token = SignalOnRelease(released)](int) {
        if (++calls == 3) {
            orb.Stop();
            orb.SetCallBackInvalidate(nullptr);
        }
    });
    orb.Run();
    ASSERT_TRUE(released.Wait());
    orb.Stop();
    EXPECT_FALSE(orb.IsRunning());
    EXPECT_EQ(orb.GetStep(), 0);
    EXPECT_EQ(calls.load(), 3);
}

TEST(EngineDrawAnimateThreadTest, AnAnimationMayBeDestroyedFromItsOwnCallback)
{
    // The sanitizers see any touch of the freed object by the thread that goes on.
    CallbackReleased released;
    auto orb = std::make_unique<CEngineDrawAnimateCircularOrb>();
    std::atomic<int> calls{0};
    orb->SetDelay(0);
    orb->SetCallBackInvalidate([&, token = SignalOnRelease(released)](int) {
        if (++calls == 2)
            orb.reset();
    });
    orb->Run();
    ASSERT_TRUE(released.Wait());
    EXPECT_EQ(orb, nullptr);
    EXPECT_EQ(calls.load(), 2);
}
