#include "Engine/Draw/EngineDrawAnimateCircularOrb.h"

#include <gtest/gtest.h>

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
    CEngineDrawAnimateCircularOrb orb;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    orb.SetDelay(0);
    orb.SetCallBackInvalidate([&](int) {
        std::lock_guard lock(mutex);
        if (++calls == 3) {
            orb.Stop();
            orb.Run();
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
}
