/*
 * Fixes the rules of the event: timed waits, automatic and manual reset, waking other threads, and
 * pulses that release waits by ticket. The first constructor argument selects manual reset, the
 * second the initial state. Waits of 0 ms serve to test the state, and the long waits are only
 * upper limits for a wake-up that should come sooner.
 */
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
    // Even a wait of no length uses up the set state of an automatic event.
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
    // No need to know that the threads wait already: the event stays set, so a late one passes
    // too.
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 3);
}

TEST(KyEventTest, APulseReleasesTheWaitsOfEarlierTicketsOnlyAndLeavesTheEventClear)
{
    CKyEvent event;
    // Taken before the thread starts. Inside the thread it might be drawn after the pulse, and the
    // wait would then run into its time-out.
    const uint64_t before = event.Ticket();
    std::atomic<bool> released = false;
    std::thread waiter([&] { released = event.Wait(5s, before); });
    // Whether the waiter waits already or not, the pulse reaches it.
    event.Pulse();
    waiter.join();
    EXPECT_TRUE(released);
    // A wait that begins after the pulse with the old ticket returns at once.
    EXPECT_TRUE(event.Wait(0ms, before));
    EXPECT_FALSE(event.IsSet());
    // A new ticket waits for the event or the next pulse.
    EXPECT_FALSE(event.Wait(20ms, event.Ticket()));
    event.Set();
    // An ordinary Set also satisfies a wait with a current ticket, and that wait clears the event.
    EXPECT_TRUE(event.Wait(0ms, event.Ticket()));
    EXPECT_FALSE(event.IsSet());
}

TEST(KyEventTest, APulseClearsASetEventSoThatPlainWaitsTimeOut)
{
    CKyEvent event(false, true);
    event.Pulse();
    // A wait without a ticket gains nothing from a pulse that came before it.
    EXPECT_FALSE(event.Wait(0ms));
}
