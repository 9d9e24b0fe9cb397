// The fair mutex: takers are served in the order in which they queued, so a
// thread that lets go and takes the lock again at once cannot overtake a
// waiting one (as it can with glibc's std::mutex).

#include "Platform/Sync/KyFairMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Waits, bounded, until that many takers queue behind the holder.
bool WaitForQueue(const CKyFairMutex& mutex, uint64_t waiting)
{
    // Compares for equality, so the caller must ask for a count that the queue reaches and keeps
    // while the lock is held. On false the test fails instead of hanging.
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (mutex.Waiting() == waiting)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

} // namespace

TEST(KyFairMutexThreadTest, AHolderThatTakesItAgainAtOnceQueuesBehindTheWaitingThread)
{
    CKyFairMutex mutex;
    std::string order;
    mutex.lock();
    std::thread waiting([&] {
        std::lock_guard lock(mutex);
        order += 'B';
    });
    // Without this the main thread could take the lock again before the other one has queued, and
    // "AB" would be a correct result.
    ASSERT_TRUE(WaitForQueue(mutex, 1));
    mutex.unlock();
    {
        // Asks for the lock right after letting it go. The other thread is first in the queue, so
        // this waits until 'B' is written.
        std::lock_guard lock(mutex);
        order += 'A';
    }
    waiting.join();
    EXPECT_EQ(order, "BA");
    EXPECT_EQ(mutex.Waiting(), 0u);
}

TEST(KyFairMutexThreadTest, TakersAreServedInTheOrderInWhichTheyQueued)
{
    constexpr int kTakers = 5;
    CKyFairMutex mutex;
    std::vector<int> order;
    std::vector<std::thread> takers;
    mutex.lock();
    for (int n = 0; n < kTakers; ++n) {
        takers.emplace_back([&, n] {
            // The lock under test also guards the vector, so the order of entries is the order of
            // service.
            std::lock_guard lock(mutex);
            order.push_back(n);
        });
        // Starts the next thread only when this one is queued, which makes the queue order
        // certain: before taker 2 starts, 0 and 1 are waiting.
        ASSERT_TRUE(WaitForQueue(mutex, static_cast<uint64_t>(n) + 1)) << n;
    }
    mutex.unlock();
    for (auto& taker : takers)
        taker.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(KyFairMutexThreadTest, TryLockSucceedsOnlyOnAFreeLock)
{
    CKyFairMutex mutex;
    ASSERT_TRUE(mutex.try_lock());
    std::thread other([&] { EXPECT_FALSE(mutex.try_lock()); });
    other.join();
    mutex.unlock();
    // The refused attempt above must leave no claim behind, or the lock would not be free here.
    // The thread that takes it also releases it.
    std::thread again([&] {
        EXPECT_TRUE(mutex.try_lock());
        mutex.unlock();
    });
    again.join();
}

TEST(KyFairMutexThreadTest, ExcludesEveryOtherTakerWhileHeld)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    CKyFairMutex mutex;
    // Plain variables on purpose: only the mutex protects them, so a failure to exclude can show
    // as lost increments. The expected total is 6 * 2000 = 12000.
    long counter = 0;
    int inside = 0;
    int overlaps = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard lock(mutex);
                // A sole holder raises inside from 0 to 1; another value means that two threads
                // are in the section. It is lowered again before the guard releases the lock.
                if (++inside != 1)
                    ++overlaps;
                ++counter;
                --inside;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(overlaps, 0);
}
