#include "Platform/Sync/KyEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(KyEventTest, WaitTimesOutWhenNotSet)
{
    CKyEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(KyEventTest, AutoResetReleasesOneWaitThenClears)
{
    CKyEvent event(false, true);
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0ms));
}

TEST(KyEventTest, ManualResetStaysSetUntilReset)
{
    CKyEvent event(true, false);
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_TRUE(event.Wait(0ms));
    event.Reset();
    EXPECT_FALSE(event.Wait(0ms));
}

TEST(KyEventTest, SetFromAnotherThreadWakesTheWaiter)
{
    CKyEvent event;
    std::thread setter([&event] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(5s));
    setter.join();
}

TEST(KyEventTest, ManualResetWakesEveryWaiter)
{
    CKyEvent event(true, false);
    std::atomic<int> woken = 0;
    std::thread waiters[3];
    for (auto& waiter : waiters)
        waiter = std::thread([&] {
            if (event.Wait(5s))
                ++woken;
        });
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 3);
}
