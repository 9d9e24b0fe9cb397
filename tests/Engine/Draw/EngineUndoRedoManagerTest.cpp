/*
 * Tests the undo history, CEngineUndoRedoManager, and the actions it holds. The history owns its
 * actions, and destroying an action destroys those of its objects that its method number says it
 * owns. CountedObject and CountedAction note each destruction in static multisets, which the tests
 * compare with what they expect; the fixture clears both before each test because they are shared
 * by the whole program. Further tests cover swapping an object's pointer and id throughout the
 * history, and the small numbered value slots of an action.
 */
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineUndoRedoManager.h"

#include <QPainter>
#include <QSizeF>

#include <gtest/gtest.h>

#include <boost/uuid/uuid.hpp>

#include <set>

namespace {

// A drawable that counts its destructions, so that the test sees which objects
// the history destroyed and that their destructors ran.
class CountedObject : public CEngineDrawObjectBase
{
public:
    // A multiset keeps duplicates, so an object destroyed twice would count as 2. The addresses
    // are only compared and never followed, as the objects are gone.
    static inline std::multiset<const void*> destroyed;

    ~CountedObject() override { destroyed.insert(this); }
    // Only destruction matters here, so this and the overrides below do nothing or give fixed
    // answers.
    void Draw(QPainter&, double, CKyPoint3D, double, int) override {}
    int IsValidViewPort(QSizeF&, double, CKyPoint3D, double) override { return 1; }
    int IsValidMultiPoints() override { return 0; }
    int HitTest(CKyPoint3DArray&, int) override { return kHitNone; }
    int Completion() override { return 1; }
    int GetCompletionPoints() override { return 1; }
    CEngineDrawObjectBase* AllocateObject(int) override { return new CountedObject; }
};

// An action that says when it is destroyed.
class CountedAction : public CEngineUndoRedoAction
{
public:
    // The command number serves as the action's name in the record of destructions.
    explicit CountedAction(int command) { SetCommand(command); }
    static inline std::multiset<int> destroyed;
    // GetCommand can still be called here, since the base part of the object is destroyed after
    // this body.
    ~CountedAction() override { destroyed.insert(GetCommand()); }
};

// Makes a distinct id for each value by setting the first byte and its complement in the last:
// Id(1) has 0x01 and 0xFE, the rest zero. One of the two is always nonzero, so the id is never
// nil.
boost::uuids::uuid Id(unsigned char value)
{
    boost::uuids::uuid id{};
    id.data[0] = value;
    id.data[15] = static_cast<unsigned char>(~value);
    return id;
}

class EngineUndoRedoManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CountedObject::destroyed.clear();
        CountedAction::destroyed.clear();
    }
};

// On an empty history Undo and Redo return null, so callers have to check the result.
TEST_F(EngineUndoRedoManagerTest, NewHistoryHasNothingToUndoOrRedo)
{
    CEngineUndoRedoManager history;
    EXPECT_EQ(history.IsAllowUndo(), 0);
    EXPECT_EQ(history.IsAllowRedo(), 0);
    EXPECT_EQ(history.Undo(), nullptr);
    EXPECT_EQ(history.Redo(), nullptr);
    EXPECT_EQ(history.GetActionCount(), 0);
}

// After 1, 2, 3 are added, two undos and one redo leave 1 and 2 done and 3 undone. Adding 4
// destroys 3 and takes its index, 2, so the count is 3 again and nothing is left to redo.
TEST_F(EngineUndoRedoManagerTest, AddingAfterUndoDropsTheUndoneTail)
{
    CEngineUndoRedoManager history;
    auto* a = new CountedAction(1);
    auto* b = new CountedAction(2);
    auto* c = new CountedAction(3);
    EXPECT_EQ(history.AddAction(a), 0);
    EXPECT_EQ(history.AddAction(b), 1);
    EXPECT_EQ(history.AddAction(c), 2);
    EXPECT_EQ(history.Undo(), c);
    EXPECT_EQ(history.Undo(), b);
    EXPECT_EQ(history.Redo(), b);
    // Undo and Redo only move the position; the history still owns the actions they return.
    EXPECT_TRUE(CountedAction::destroyed.empty());

    auto* d = new CountedAction(4);
    EXPECT_EQ(history.AddAction(d), 2);
    EXPECT_EQ(CountedAction::destroyed, std::multiset<int>{3});
    EXPECT_EQ(history.GetActionCount(), 3);
    EXPECT_EQ(history.IsAllowRedo(), 0);

    EXPECT_EQ(history.Undo(), d);
    EXPECT_EQ(history.Undo(), b);
    EXPECT_EQ(history.Undo(), a);
    // Undoing past the start returns null and leaves the position where it was, so the next Redo
    // gives the first action.
    EXPECT_EQ(history.Undo(), nullptr);
    EXPECT_EQ(history.IsAllowUndo(), 0);
    EXPECT_EQ(history.Redo(), a);
    // Null even though an action has just been redone, so this call does not tell the position in
    // the history.
    EXPECT_EQ(history.GetCurrentAction(), nullptr);
}

// With everything undone the whole list is the undone tail: both actions are destroyed and the new
// one gets index 0.
TEST_F(EngineUndoRedoManagerTest, AddingAfterUndoingEverythingStartsAfresh)
{
    CEngineUndoRedoManager history;
    history.AddAction(new CountedAction(1));
    history.AddAction(new CountedAction(2));
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.AddAction(new CountedAction(3)), 0);
    EXPECT_EQ(CountedAction::destroyed, (std::multiset<int>{1, 2}));
    EXPECT_EQ(history.GetActionCount(), 1);
}

// Refused actions give -1. Were the same pointer stored twice, RemoveAll would delete it twice;
// the single 1 in the record shows it was held once.
TEST_F(EngineUndoRedoManagerTest, NullOrRepeatedActionIsNotTaken)
{
    CEngineUndoRedoManager history;
    auto* a = new CountedAction(1);
    EXPECT_EQ(history.AddAction(nullptr), -1);
    EXPECT_EQ(history.AddAction(a), 0);
    EXPECT_EQ(history.AddAction(a), -1);
    EXPECT_EQ(history.GetActionCount(), 1);
    history.RemoveAll();
    EXPECT_EQ(CountedAction::destroyed, std::multiset<int>{1});
}

// Which of an action's objects its destruction destroys, by method.
struct OwnershipCase
{
    int method;
    bool target;
    bool copy;
    bool targets;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; its SetUp thus clears the records before each parameter.
class UndoRedoOwnership : public EngineUndoRedoManagerTest, public testing::WithParamInterface<OwnershipCase>
{
};

// Fills every place an action can hold an object, so that anything destroyed beyond what the
// method owns shows up as well as anything missed.
TEST_P(UndoRedoOwnership, DestroysWhatTheMethodOwnsWithItsDestructor)
{
    const OwnershipCase c = GetParam();
    auto* target = new CountedObject;
    auto* copy = new CountedObject;
    auto* first = new CountedObject;
    auto* second = new CountedObject;
    auto* source = new CountedObject;
    {
        // The inner scope ends the history before the records are read; its destruction destroys
        // the action and, through it, the owned objects.
        CEngineUndoRedoManager history;
        auto* action = new CEngineUndoRedoAction;
        action->SetMethod(c.method);
        action->SetTarget(target);
        action->SetAllocCopyObject(copy);
        action->AddTargetsObj(Id(1), first);
        // A null entry among the targets has to be passed over without cutting off the one after
        // it.
        action->AddTargetsObj(Id(2), nullptr);
        action->AddTargetsObj(Id(3), second);
        action->AddSourceObj(Id(4), source);
        history.AddAction(action);
    }
    // The source is never expected: no method in the table owns its source objects.
    std::multiset<const void*> expected;
    if (c.target)
        expected.insert(target);
    if (c.copy)
        expected.insert(copy);
    if (c.targets) {
        expected.insert(first);
        expected.insert(second);
    }
    EXPECT_EQ(CountedObject::destroyed, expected);
    // Frees whatever the action left alone. All five objects were alive together, so their
    // addresses differ and the lookup cannot confuse them.
    for (CountedObject* object : {target, copy, first, second, source})
        if (!CountedObject::destroyed.count(object))
            delete object;
}

// Methods 1 and 3 own the single target, 2 the copy and 4 the list of targets. Method 3 leaves its
// lists alone, and 0, 5 and 9 own nothing.
INSTANTIATE_TEST_SUITE_P(Methods, UndoRedoOwnership,
                         testing::Values(OwnershipCase{0, false, false, false}, OwnershipCase{1, true, false, false},
                                         OwnershipCase{2, false, true, false}, OwnershipCase{3, true, false, false},
                                         OwnershipCase{4, false, false, true}, OwnershipCase{5, false, false, false},
                                         OwnershipCase{9, false, false, false}));

// The same pointer is listed twice under one id in an action that owns its targets. Destroying
// entry by entry would free it twice, which the multiset would count as 2.
TEST_F(EngineUndoRedoManagerTest, ObjectHeldTwiceIsDestroyedOnce)
{
    auto* object = new CountedObject;
    {
        CEngineUndoRedoAction action;
        action.SetMethod(CEngineUndoRedoAction::kMethodOwnsTargets);
        action.AddTargetsObj(Id(1), object);
        action.AddTargetsObj(Id(1), object);
    }
    EXPECT_EQ(CountedObject::destroyed.count(object), 1u);
}

// Entries are matched by id, not by pointer: those with Id(7) get Id(9) and the new pointer, while
// the one with Id(8) keeps the old pointer. The method decides which fields are looked at, so the
// target list of the method 5 action and all of the method 1 action stay as they were.
TEST_F(EngineUndoRedoManagerTest, ReplacingAPointerReachesDoneAndUndoneActions)
{
    CEngineUndoRedoManager history;
    // Plain ints can stand in for drawables because their addresses are only stored and compared.
    // No action here may own one, or its destruction would try to delete a local variable.
    int oldObject = 0;
    int newObject = 0;
    auto* copyAction = new CEngineUndoRedoAction; // method 2: target and id
    copyAction->SetMethod(CEngineUndoRedoAction::kMethodOwnsCopy);
    copyAction->SetTarget(&oldObject);
    copyAction->SetMeasureObjId(Id(7));
    auto* listAction = new CEngineUndoRedoAction; // method 3: targets, then sources
    listAction->SetMethod(CEngineUndoRedoAction::kMethodOwnsTargetWithLists);
    listAction->AddTargetsObj(Id(7), &oldObject);
    listAction->AddTargetsObj(Id(8), &oldObject);
    listAction->AddSourceObj(Id(7), &oldObject);
    auto* sourceAction = new CEngineUndoRedoAction; // method 5: sources
    sourceAction->SetMethod(CEngineUndoRedoAction::kMethodSources);
    sourceAction->AddSourceObj(Id(7), &oldObject);
    sourceAction->AddTargetsObj(Id(7), &oldObject);
    auto* ownerAction = new CEngineUndoRedoAction; // method 1 keeps its target
    ownerAction->SetMethod(CEngineUndoRedoAction::kMethodOwnsTarget);
    ownerAction->SetMeasureObjId(Id(7));
    ownerAction->AddSourceObj(Id(7), &oldObject);
    history.AddAction(copyAction);
    history.AddAction(listAction);
    history.AddAction(sourceAction);
    history.AddAction(ownerAction);
    history.Undo();
    history.Undo(); // the last two are undone

    history.ReplaceSourceObjectPointer(Id(7), Id(9), &newObject);

    EXPECT_EQ(copyAction->GetTarget(), &newObject);
    EXPECT_EQ(copyAction->GetMeasureObjId(), Id(9));
    EXPECT_EQ(listAction->GetArrTargets()->at(0), &newObject);
    EXPECT_EQ(listAction->GetArrTargetsUUID()->at(0), Id(9));
    EXPECT_EQ(listAction->GetArrTargets()->at(1), &oldObject);
    EXPECT_EQ(listAction->GetArrSources()->at(0), &newObject);
    EXPECT_EQ(sourceAction->GetArrSources()->at(0), &newObject);
    EXPECT_EQ(sourceAction->GetArrTargets()->at(0), &oldObject);
    EXPECT_EQ(ownerAction->GetMeasureObjId(), Id(7));
    EXPECT_EQ(ownerAction->GetArrSources()->at(0), &oldObject);
    ownerAction->SetMethod(0); // the test's own object is not to be destroyed
}

// Ids and pointers are kept in two parallel lists that can differ in length. The id without a
// partner is still replaced, but no pointer is written or appended for it.
TEST_F(EngineUndoRedoManagerTest, IdsLongerThanPointersAreReplacedWithoutReadingPastThePointers)
{
    CEngineUndoRedoManager history;
    int object = 0;
    auto* action = new CEngineUndoRedoAction;
    action->SetMethod(CEngineUndoRedoAction::kMethodSources);
    action->GetArrSourcesUUID()->push_back(Id(7)); // an id without its pointer
    history.AddAction(action);
    history.ReplaceSourceObjectPointer(Id(7), Id(9), &object);
    EXPECT_EQ(action->GetArrSourcesUUID()->at(0), Id(9));
    EXPECT_TRUE(action->GetArrSources()->empty());
}

TEST(EngineUndoRedoAction, FreshActionAndItsSlots)
{
    CEngineUndoRedoAction action;
    EXPECT_EQ(action.GetMethod(), 0);
    EXPECT_EQ(action.GetCommand(), -1);
    EXPECT_TRUE(action.GetDescription().empty());
    EXPECT_EQ(action.GetTarget(), nullptr);
    EXPECT_EQ(action.GetAllocCopyObject(), nullptr);
    EXPECT_TRUE(action.GetMeasureObjId().is_nil());

    action.SetBool(0, 1);
    action.SetInt(3, 42);
    action.SetDouble(2, 2.5);
    action.SetColorref(1, 0x00FF8040u);
    action.SetDescription(L"선 이동");
    EXPECT_EQ(action.GetBool(0), 1);
    EXPECT_EQ(action.GetInt(3), 42);
    // A slot that was not set reads 0, so writing slot 3 did not spill into another.
    EXPECT_EQ(action.GetInt(0), 0);
    EXPECT_DOUBLE_EQ(action.GetDouble(2), 2.5);
    EXPECT_EQ(action.GetColorref(1), 0x00FF8040u);
    EXPECT_EQ(action.GetDescription(), L"선 이동");
}

class UndoRedoSlotsOutside : public testing::TestWithParam<int>
{
};

// Writes and reads every kind of slot at one index. There is 1 bool, 4 ints, 3 doubles and 2
// colours; index 2, for example, gives 7 for the int and the double and 0 for the other two.
TEST_P(UndoRedoSlotsOutside, StoreNothingAndReadZero)
{
    const int index = GetParam();
    CEngineUndoRedoAction action;
    action.SetBool(index, 7);
    action.SetInt(index, 7);
    action.SetDouble(index, 7.0);
    action.SetColorref(index, 7u);
    EXPECT_EQ(action.GetBool(index), index == 0 ? 7 : 0);
    EXPECT_EQ(action.GetInt(index), index >= 0 && index < 4 ? 7 : 0);
    EXPECT_EQ(action.GetDouble(index), index >= 0 && index < 3 ? 7.0 : 0.0);
    EXPECT_EQ(action.GetColorref(index), index >= 0 && index < 2 ? 7u : 0u);
}

// Covers the first index past the end of each kind, 1 for bools, 2 for colours, 3 for doubles and
// 4 for ints, along with a negative and a far one.
INSTANTIATE_TEST_SUITE_P(Indexes, UndoRedoSlotsOutside, testing::Values(-1, 0, 1, 2, 3, 4, 1000));

} // namespace
