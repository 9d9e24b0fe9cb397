// Objects removed from a listed object manager on another thread while the
// view's thread runs the selector, and input managers that end while another
// thread removes objects: the lists never keep an object past its deletion.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/EngineInputObjectSelector.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

CEngineDrawObjectPoint* NewPoint(double x, double y)
{
    auto* point = new CEngineDrawObjectPoint();
    CKyPoint3D p(x, y, 0.0);
    point->AddPoint(p);
    point->Completion();
    return point;
}

// Adds points about (50, 50) and removes them again with deletion, in turns.
void Churn(CEngineObjectManager& objects, const std::atomic<bool>& stop, int rounds)
{
    for (int i = 0; i < rounds && !stop.load(); ++i) {
        objects.AddObject(NewPoint(48 + i % 5, 50));
        objects.AddObject(NewPoint(50, 48 + i % 5));
        if (objects.GetObjectsCount() > 6) {
            objects.RemoveAt(0, 1);
            objects.RemoveAt(0, 1);
        }
        if (i % 50 == 49)
            objects.RemoveAll(1);
    }
}

TEST(EngineInputManagerThreadTest, ObjectsDeletedOnAnotherThreadLeaveTheSelectorsLists)
{
    CEngineZoomManager zoom;
    CEngineOffsetManager offset;
    CEngineObjectManager objects;
    CEngineInputManager input;
    input.SetZoomManager(&zoom);
    input.SetOffsetManager(&offset);
    input.SetClientSize(QSizeF(200, 200));
    input.SetImageSize(QSizeF(200, 200));
    input.AddObjectManager(&objects);
    CEngineInputObjectSelector selector;
    input.SelectInputObject(&selector);

    std::atomic<bool> stop{false};
    std::thread remover([&] { Churn(objects, stop, 2000); });
    // Clicks, drags and hovers over the churning points, as the view's thread delivers them.
    for (int i = 0; i < 600; ++i) {
        const QPoint at(48 + i % 7, 49 + i % 3);
        input.OnMouseMove(0, at);
        if (i % 3 == 0) {
            input.OnLButtonDown(KyUi::MK_LBUTTON, at);
            input.OnMouseMove(KyUi::MK_LBUTTON, QPoint(at.x() + 2, at.y() + 1));
            input.OnLButtonUp(0, QPoint(at.x() + 2, at.y() + 1));
        }
        std::vector<CEngineDrawObjectBase*> selection;
        input.GetSelectedObjectArray(selection);
    }
    stop.store(true);
    remover.join();
    objects.RemoveAll(1);
    std::vector<CEngineDrawObjectBase*> selection;
    input.GetSelectedObjectArray(selection);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(selector.GetMouseOverObject(), nullptr);
    input.UnSelectInputObject();
}

TEST(EngineInputManagerThreadTest, AnInputManagerCanEndWhileAnotherThreadRemovesObjects)
{
    CEngineObjectManager objects;
    std::atomic<bool> stop{false};
    std::thread remover([&] { Churn(objects, stop, 1 << 30); });
    for (int round = 0; round < 200; ++round) {
        auto input = std::make_unique<CEngineInputManager>();
        input->AddObjectManager(&objects);
        // The object cannot leave while its manager's lock is held; the input
        // manager's lock is taken first, as everywhere.
        input->Lock();
        objects.Lock();
        CEngineDrawObjectBase* first = nullptr;
        if (objects.GetObjectsCount() > 0)
            objects.GetObjectW(0, first);
        if (first != nullptr)
            input->SelectDrawObject(first);
        objects.Unlock();
        input->Unlock();
        input.reset();
    }
    stop.store(true);
    remover.join();
    objects.RemoveAll(1);
}

} // namespace
