/*
 * Checks the manager's locking from two threads: drawing while the list changes, and whether
 * RemoveObject gives the lock back.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace DrawTest;

TEST(EngineObjectManagerThreadTest, ObjectsAddedAndRemovedWhileAnotherThreadDraws)
{
    CEngineObjectManager manager;
    std::atomic<bool> done{false};
    std::thread painter([&] {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        while (!done.load()) {
            // A new painter on each pass finishes before the image it draws on is destroyed.
            QPainter p(&image);
            manager.Draw(p, 1.0, CKyPoint3D(), 0.0, 1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        manager.AddObject(NewObjectAt(i % 64, i % 64));
        CEngineDrawObjectBase* object = nullptr;
        // Every third pass removes the oldest object, so 300 additions less 100 removals leave
        // 200. Only this thread removes, so the pointer stays valid between the two calls.
        if (i % 3 == 2 && manager.GetObjectW(0, object))
            manager.RemoveObject(object, 1);
    }
    done.store(true);
    painter.join();
    EXPECT_EQ(manager.GetObjectsCount(), 200);
    manager.RemoveAll(1);
}

TEST(EngineObjectManagerThreadTest, AfterRemovalAnotherThreadTakesTheLockAtOnce)
{
    CEngineObjectManager manager;
    RecordingObject* object = NewObjectAt(0, 0);
    manager.AddObject(object);
    ASSERT_EQ(manager.RemoveObject(object, 1), 1);
    // The lock is reentrant, so this thread could not notice one it had kept; another must try.
    // The async policy forces a real thread, where a deferred task would never become ready.
    auto other = std::async(std::launch::async, [&] {
        manager.Lock();
        manager.Unlock();
        return true;
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A miss releases the lock too.
    RecordingObject stranger;
    EXPECT_EQ(manager.RemoveObject(&stranger, 0), 0);
    auto again = std::async(std::launch::async, [&] {
        manager.Lock();
        manager.Unlock();
        return true;
    });
    EXPECT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
