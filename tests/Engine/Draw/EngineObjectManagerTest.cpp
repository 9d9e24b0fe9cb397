/*
 * Exercises CEngineObjectManager through its public calls: keeping a list of drawable objects,
 * drawing them, locking, and turning stage counters into other units and image positions. Counted
 * objects add to an int when they are destroyed, and a vector of DrawCall records shows what
 * reached the objects during Draw. Tests that add objects empty the list again before the manager
 * goes out of scope, and a flag on the removing call says whether the objects are deleted too. The
 * conversion tests that need a real scale create a ScopedCalibration first, because the result
 * depends on calibration kept outside the manager.
 */
#include "tests/Engine/Draw/DrawTestSupport.h"

#include <gtest/gtest.h>

using namespace DrawTest;

namespace {

// An object that counts its own destruction.
RecordingObject* CountedObject(int* destroyed, std::vector<DrawCall>* calls = nullptr)
{
    RecordingObject* object = NewObjectAt(0, 0, Qt::red, calls);
    // The object keeps a pointer to the counter, so the caller's int has to outlive it.
    object->CountDestructionIn(destroyed);
    return object;
}

// Callers look at the recorded draw calls and not at the pixels, so the image is thrown away.
void DrawOnce(CEngineObjectManager& manager, int renderType)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // Declared after the image so that it is destroyed first: a QPainter has to finish before its
    // paint device goes away.
    QPainter painter(&image);
    manager.Draw(painter, 1.0, CKyPoint3D(), 0.0, renderType);
}

} // namespace

// A virtual call picks its function by position in the table, so code built against one order
// calls the wrong function once an entry is moved or inserted. Reordering the virtual functions of
// the class means changing this list as well.
TEST(EngineObjectManagerTest, VirtualOperationsKeepTheirTableOrder)
{
    using M = CEngineObjectManager;
    ExpectSlotsInOrder({
        VirtualSlot(&M::Draw), VirtualSlot(&M::AddObject), VirtualSlot(&M::RemoveAll), VirtualSlot(&M::RemoveAt),
        VirtualSlot(&M::RemoveObject), VirtualSlot(&M::GetObjectW), VirtualSlot(&M::SetObject),
        VirtualSlot(&M::GetObjectsCount), VirtualSlot(&M::Lock), VirtualSlot(&M::Unlock),
        VirtualSlot(&M::SetLiveVideoView), VirtualSlot(&M::IsLiveVideoView), VirtualSlot(&M::SetParentView),
        VirtualSlot(&M::GetParentView), VirtualSlot(&M::SetCounterDRO), VirtualSlot(&M::GetImageCenterPosition),
        VirtualSlot(&M::GetImageCenterPositionDRO), VirtualSlot(&M::GetCounterDRO_X),
        VirtualSlot(&M::GetCounterDRO_Y), VirtualSlot(&M::GetCounterDRO_Z), VirtualSlot(&M::GetCounterUnit),
        VirtualSlot(&M::IsUse), VirtualSlot(&M::SetUse), VirtualSlot(&M::DXFExport), VirtualSlot(&M::SetImgWidth),
        VirtualSlot(&M::SetImgHeight), VirtualSlot(&M::GetImgWidth), VirtualSlot(&M::GetImgHeight),
        VirtualSlot(&M::SetRenderType), VirtualSlot(&M::GetRenderType),
    });
}

// AddObject returns the index of the new entry, so two additions give 0 and 1. A null pointer
// gives -1 and takes no entry, which is why the count stays at 2.
TEST(EngineObjectManagerTest, AddedObjectsGetIndexesAndTheirParent)
{
    CEngineObjectManager manager;
    RecordingObject* first = NewObjectAt(0, 0);
    RecordingObject* second = NewObjectAt(0, 0);
    EXPECT_EQ(manager.AddObject(first), 0);
    EXPECT_EQ(manager.AddObject(second), 1);
    EXPECT_EQ(manager.AddObject(nullptr), -1);
    EXPECT_EQ(manager.GetObjectsCount(), 2);
    EXPECT_EQ(first->GetParentManager(), &manager);
    CEngineDrawObjectBase* out = nullptr;
    // The return value reports success; the object itself comes back through the second argument.
    EXPECT_EQ(manager.GetObjectW(1, out), 1);
    EXPECT_EQ(out, second);
    manager.RemoveAll(1);
    EXPECT_EQ(manager.GetObjectsCount(), 0);
}

// With one object in the list only index 0 is valid: -1 lies before it, 1 is the first index past
// the end, and 5 is well beyond. Each refused call returns 0.
TEST(EngineObjectManagerTest, IndexesOutsideTheListChangeNothing)
{
    int destroyed = 0;
    CEngineObjectManager manager;
    manager.AddObject(CountedObject(&destroyed));
    RecordingObject spare;
    // Starts out pointing at a known object, so a failed GetObjectW that cleared or overwrote its
    // output would show.
    CEngineDrawObjectBase* untouched = &spare;
    for (int index : {-1, 1, 5}) {
        EXPECT_EQ(manager.RemoveAt(index, 1), 0) << index;
        EXPECT_EQ(manager.SetObject(index, &spare), 0) << index;
        EXPECT_EQ(manager.GetObjectW(index, untouched), 0) << index;
        EXPECT_EQ(untouched, &spare) << index;
    }
    EXPECT_EQ(manager.RemoveObject(&spare, 1), 0);
    EXPECT_EQ(manager.GetObjectsCount(), 1);
    EXPECT_EQ(destroyed, 0);
    // A refused SetObject must not leave its mark on the object either: the parent is still unset.
    EXPECT_EQ(spare.GetParentManager(), nullptr);
    manager.RemoveAll(1);
    EXPECT_EQ(destroyed, 1);
}

// Three objects go in. Taking out the first with flag 0 destroys nothing, RemoveAt(0, 1) then
// deletes the second, which has moved up to index 0, and RemoveAll(0) drops the third alive. The
// counter therefore ends at 1.
TEST(EngineObjectManagerTest, RemovalDeletesOnlyWhenAsked)
{
    int destroyed = 0;
    CEngineObjectManager manager;
    RecordingObject* kept = CountedObject(&destroyed);
    manager.AddObject(kept);
    manager.AddObject(CountedObject(&destroyed));
    RecordingObject* last = CountedObject(&destroyed);
    manager.AddObject(last);

    EXPECT_EQ(manager.RemoveObject(kept, 0), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(manager.RemoveAt(0, 1), 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager.GetObjectsCount(), 1);
    manager.RemoveAll(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager.GetObjectsCount(), 0);
    // Objects removed with flag 0 belong to the caller again, so the test frees these two itself.
    delete kept;
    delete last;
}

// Two entries share one pointer, so deleting once per entry would free the same memory twice. Each
// case empties the list by another route, and the counter must read 1 after all of them.
TEST(EngineObjectManagerTest, AnObjectAddedTwiceIsDeletedOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(CEngineObjectManager&, RecordingObject*)> remove;
    };
    const Case cases[] = {
        {"RemoveAll", [](CEngineObjectManager& m, RecordingObject*) { m.RemoveAll(1); }},
        {"RemoveObject then RemoveAll",
         [](CEngineObjectManager& m, RecordingObject* o) {
             // Asks for deletion while a second entry still holds the object; RemoveAll can only
             // handle that entry if the object is still alive.
             EXPECT_EQ(m.RemoveObject(o, 1), 1);
             m.RemoveAll(1);
         }},
        {"RemoveAt twice",
         [](CEngineObjectManager& m, RecordingObject*) {
             EXPECT_EQ(m.RemoveAt(0, 1), 1);
             EXPECT_EQ(m.RemoveAt(0, 1), 1);
         }},
    };
    for (const Case& c : cases) {
        int destroyed = 0;
        CEngineObjectManager manager;
        RecordingObject* twice = CountedObject(&destroyed);
        manager.AddObject(twice);
        manager.AddObject(twice);
        c.remove(manager, twice);
        EXPECT_EQ(destroyed, 1) << c.name;
        EXPECT_EQ(manager.GetObjectsCount(), 0) << c.name;
    }
}

// The list twice, other, twice becomes other, twice: the first match goes and the rest keep their
// order. Nothing is destroyed despite flag 1, because the object is still listed. RemoveAll then
// destroys both objects, one time each.
TEST(EngineObjectManagerTest, RemoveObjectTakesOnlyTheFirstEntryOfAnObjectAddedTwice)
{
    int destroyed = 0;
    CEngineObjectManager manager;
    RecordingObject* twice = CountedObject(&destroyed);
    RecordingObject* other = CountedObject(&destroyed);
    manager.AddObject(twice);
    manager.AddObject(other);
    manager.AddObject(twice);
    EXPECT_EQ(manager.RemoveObject(twice, 1), 1);
    EXPECT_EQ(destroyed, 0);
    ASSERT_EQ(manager.GetObjectsCount(), 2);
    CEngineDrawObjectBase* out = nullptr;
    manager.GetObjectW(0, out);
    EXPECT_EQ(out, other);
    manager.GetObjectW(1, out);
    EXPECT_EQ(out, twice);
    manager.RemoveAll(1);
    EXPECT_EQ(destroyed, 2);
}

// SetObject neither deletes the object it displaces nor resets its parent, so old still names the
// manager although it is no longer listed. RemoveAll reaches only the replacement, hence a count
// of 1.
TEST(EngineObjectManagerTest, SetObjectReplacesAnEntryAndLeavesTheOldObjectAlive)
{
    int destroyed = 0;
    CEngineObjectManager manager;
    RecordingObject* old = CountedObject(&destroyed);
    manager.AddObject(old);
    RecordingObject* replacement = CountedObject(&destroyed);
    EXPECT_EQ(manager.SetObject(0, replacement), 1);
    EXPECT_EQ(replacement->GetParentManager(), &manager);
    EXPECT_EQ(old->GetParentManager(), &manager);
    manager.RemoveAll(1);
    EXPECT_EQ(destroyed, 1);
    delete old;
}

// One visible and one hidden object are drawn with each render type. Type 0 reaches only the
// visible one, giving 1 call; types 1 and 2 reach both, giving 2.
TEST(EngineObjectManagerTest, DrawPassesTheRenderTypeAndSkipsHiddenObjectsInTheNormalView)
{
    struct Case
    {
        int renderType;
        std::size_t expectedCalls;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 2}}) {
        std::vector<DrawCall> calls;
        CEngineObjectManager manager;
        manager.AddObject(NewObjectAt(1, 1, Qt::red, &calls));
        RecordingObject* hidden = NewObjectAt(2, 2, Qt::red, &calls);
        hidden->SetVisible(0);
        manager.AddObject(hidden);
        DrawOnce(manager, c.renderType);
        ASSERT_EQ(calls.size(), c.expectedCalls) << c.renderType;
        for (const DrawCall& call : calls)
            EXPECT_EQ(call.renderType, c.renderType);
        manager.RemoveAll(1);
    }
}

TEST(EngineObjectManagerTest, ASuspendedManagerDrawsNothing)
{
    std::vector<DrawCall> calls;
    CEngineObjectManager manager;
    manager.AddObject(NewObjectAt(1, 1, Qt::red, &calls));
    EXPECT_EQ(manager.IsUse(), 1);
    manager.SetUse(0);
    DrawOnce(manager, 1);
    EXPECT_TRUE(calls.empty());
    manager.SetUse(1);
    DrawOnce(manager, 1);
    // One call and not two: the Draw made while suspended was dropped, not postponed.
    EXPECT_EQ(calls.size(), 1u);
    manager.RemoveAll(1);
}

// Holds the lock twice and then adds, counts, draws and removes on the same thread. With a lock
// that is not recursive the second Lock would already block for good.
TEST(EngineObjectManagerTest, TheLockIsReentrantForItsHolder)
{
    CEngineObjectManager manager;
    EXPECT_EQ(manager.Lock(), 1);
    EXPECT_EQ(manager.Lock(), 1);
    manager.AddObject(NewObjectAt(0, 0));
    EXPECT_EQ(manager.GetObjectsCount(), 1);
    manager.SetUse(1);
    DrawOnce(manager, 0);
    manager.RemoveAll(1);
    // Each Lock needs its own Unlock; after the first one the thread still holds the lock.
    EXPECT_EQ(manager.Unlock(), 1);
    EXPECT_EQ(manager.Unlock(), 1);
}

TEST(EngineObjectManagerTest, ViewStateIsStoredAsGiven)
{
    CEngineObjectManager manager;
    QWidget view;
    // The starting values are read before any setter runs; each one differs from what is set
    // below, so a setter that did nothing would be noticed.
    EXPECT_EQ(manager.IsLiveVideoView(), 0);
    EXPECT_EQ(manager.GetCounterUnit(), 2);
    EXPECT_EQ(manager.GetRenderType(), 0);
    manager.SetLiveVideoView(1);
    manager.SetParentView(&view);
    manager.SetImgWidth(640);
    manager.SetImgHeight(480);
    manager.SetRenderType(2);
    manager.SetCounterDRO(1.5, -2.5, 3.5, 1);
    EXPECT_EQ(manager.IsLiveVideoView(), 1);
    EXPECT_EQ(manager.GetParentView(), &view);
    EXPECT_EQ(manager.GetImgWidth(), 640);
    EXPECT_EQ(manager.GetImgHeight(), 480);
    EXPECT_EQ(manager.GetRenderType(), 2);
    EXPECT_EQ(manager.GetCounterUnit(), 1);
    EXPECT_EQ(manager.GetCounterDRO_X(0), 1.5);
    EXPECT_EQ(manager.GetCounterDRO_Y(0), -2.5);
    EXPECT_EQ(manager.GetCounterDRO_Z(0), 3.5);
}

TEST(EngineObjectManagerTest, CountersInPixelsConvertToOne)
{
    // Nothing is calibrated: the current unit is pixels, and a conversion into
    // pixels gives 1.
    CEngineObjectManager manager;
    manager.SetCounterDRO(12.0, 34.0, 56.0, 2);
    EXPECT_EQ(manager.GetCounterDRO_X(1), 1.0);
    EXPECT_EQ(manager.GetCounterDRO_Y(1), 1.0);
    EXPECT_EQ(manager.GetCounterDRO_Z(1), 1.0);
}

// The current unit is 1, so a counter in unit 1 comes back unchanged, 0.5 in unit 2 becomes 500
// and 3000 in unit 0 becomes 3. Unit -1 has no conversion and yields 1.
TEST(EngineObjectManagerTest, CountersConvertToTheCurrentUnit)
{
    ScopedCalibration calibration(2.0, 1);
    CEngineObjectManager manager;
    struct Case
    {
        int counterUnit;
        double value;
        double converted;
    };
    for (const Case c : {Case{1, 12.5, 12.5}, Case{2, 0.5, 500.0}, Case{0, 3000.0, 3.0}, Case{-1, 7.0, 1.0}}) {
        // The three axes get different values, so a getter that read the wrong axis would fail.
        manager.SetCounterDRO(c.value, -c.value, 2 * c.value, c.counterUnit);
        // Argument 0 returns the number as it was set, 1 returns it converted.
        EXPECT_DOUBLE_EQ(manager.GetCounterDRO_X(0), c.value);
        EXPECT_DOUBLE_EQ(manager.GetCounterDRO_X(1), c.converted) << c.counterUnit;
        // Without a conversion the result is plain 1, whatever the size or sign of the counter.
        EXPECT_DOUBLE_EQ(manager.GetCounterDRO_Y(1), c.counterUnit < 0 ? 1.0 : -c.converted) << c.counterUnit;
        EXPECT_DOUBLE_EQ(manager.GetCounterDRO_Z(1), c.counterUnit < 0 ? 1.0 : 2 * c.converted) << c.counterUnit;
    }
}

// The pixel position is multiplied by the scale and then shifted by the offset: x is 100 * 1.5 +
// 10 = 160 and y is 50 * 1.5 + 20 = 95.
TEST(EngineObjectManagerTest, TheImageCentreLiesAtTheStagePositionInPixels)
{
    // 2 micrometres a pixel: a stage at (0.2 mm, 0.1 mm) is image pixel (100, 50).
    ScopedCalibration calibration(2.0, 1);
    CEngineObjectManager manager;
    // The image size does not enter the expected position, which comes from the stage alone.
    manager.SetImgWidth(640);
    manager.SetImgHeight(480);
    manager.SetCounterDRO(0.2, 0.1, 0.0, 2);
    const CKyPoint3D centre = manager.GetImageCenterPosition(1.5, CKyPoint3D(10, 20, 5));
    EXPECT_NEAR(centre.x, 100 * 1.5 + 10, 1e-9);
    EXPECT_NEAR(centre.y, 50 * 1.5 + 20, 1e-9);
    // The offset's z of 5 is not carried over.
    EXPECT_EQ(centre.z, 0.0);
    EXPECT_EQ(manager.GetImageCenterPositionDRO(1.5, CKyPoint3D(10, 20, 5)), centre);
}
