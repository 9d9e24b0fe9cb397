/*
 * Checks a store of alignment records kept per view, where a view is known to the tests only by
 * the address used as its key. Records are built by a helper, added under a key, selected by index
 * and removed from the end; after such a step the tests read back the count, the current index or
 * the current record. Lookups that find no record are expected to give an all-default one. The
 * last test works on the shared manager and therefore clears its key again, while the others build
 * their own.
 */
#include "Engine/Foundation/EngineAlignmentDataManager.h"

#include <gtest/gtest.h>

namespace {

// The pivot is half the centre with z fixed at 1, so Record(1, 2, 3) has the pivot (0.5, 1, 1).
// Records made from different numbers therefore differ in centre, angle and pivot.
CEngineAlignmentData Record(double x, double y, double angle)
{
    CEngineAlignmentData record;
    record.SetCenter(CKyPoint3D(x, y, 0.0));
    record.SetAngle(angle);
    record.SetRotatePivot(CKyPoint3D(x / 2, y / 2, 1.0));
    return record;
}

// What a lookup must equal when no record is current: default centre, angle and pivot.
const CEngineAlignmentData kZero;

// Only the addresses of these two serve, as distinct keys; their values are never read.
int viewA;
int viewB;

} // namespace

TEST(EngineAlignmentDataTest, EqualityToleratesCoordinatesButNotAngles)
{
    const CEngineAlignmentData record = Record(10, 20, 30);
    CEngineAlignmentData nearly = record;
    // An offset of 1e-9 in x stays within the tolerance of the point comparison, while the same
    // offset on the angle below already breaks equality.
    nearly.SetCenter(CKyPoint3D(10 + 1e-9, 20, 0.0));
    EXPECT_EQ(record == nearly, 1);
    EXPECT_EQ(record != nearly, 0);
    CEngineAlignmentData turned = record;
    turned.SetAngle(30 + 1e-9);
    EXPECT_EQ(record == turned, 0);
    EXPECT_EQ(record != turned, 1);
    CEngineAlignmentData moved = record;
    // Record(10, 20, 30) has the pivot (5, 10, 1), so only z differs, by 0.001, which is more than
    // the tolerance allows.
    moved.SetRotatePivot(CKyPoint3D(5, 10, 1.001));
    EXPECT_EQ(record == moved, 0);

    const CEngineAlignmentData fresh;
    EXPECT_EQ(fresh.GetAngle(), 0);
    EXPECT_TRUE(fresh.GetCenter() == CKyPoint3D());
    EXPECT_TRUE(fresh.GetRotatePivot() == CKyPoint3D());
    EXPECT_TRUE(Record(1, 2, 3).GetRotatePivot() == CKyPoint3D(0.5, 1, 1));
}

TEST(EngineAlignmentDataManagerTest, ANewManagerKnowsNoView)
{
    CEngineAlignmentDataManager manager;
    for (void* key : {static_cast<void*>(&viewA), static_cast<void*>(nullptr)}) {
        EXPECT_EQ(manager.GetCurrentAlignment(key), -1);
        EXPECT_EQ(manager.GetAlignementCount(key), 0);
        EXPECT_TRUE(manager.GetCurrentAlignmentData(key) == kZero);
    }
}

TEST(EngineAlignmentDataManagerTest, AddSelectAndRemove)
{
    CEngineAlignmentDataManager manager;
    const CEngineAlignmentData r1 = Record(1, 2, 3);
    const CEngineAlignmentData r2 = Record(4, 5, 6);
    manager.AddAlignment(&viewA, r1, 1);
    // The last argument decides whether the new record becomes current. With 0 the index stays at
    // 0, where adding r1 with 1 had put it.
    manager.AddAlignment(&viewA, r2, 0);
    EXPECT_EQ(manager.GetAlignementCount(&viewA), 2);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), 0);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewA) == r1);
    manager.SetCurrentAlignment(&viewA, 1);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewA) == r2);

    manager.RemoveLastAlignment(&viewA);
    EXPECT_EQ(manager.GetAlignementCount(&viewA), 1);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), 0);
    manager.RemoveLastAlignment(&viewA);
    EXPECT_EQ(manager.GetAlignementCount(&viewA), 0);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), -1);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewA) == kZero);
    // Removing from an empty list must change nothing: the count stays 0 and the index stays -1.
    manager.RemoveLastAlignment(&viewA);
    EXPECT_EQ(manager.GetAlignementCount(&viewA), 0);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), -1);
}

TEST(EngineAlignmentDataManagerTest, RemovingTheLastMakesTheNewLastCurrent)
{
    CEngineAlignmentDataManager manager;
    manager.AddAlignment(&viewA, Record(1, 2, 3), 1);
    manager.AddAlignment(&viewA, Record(4, 5, 6), 1);
    manager.AddAlignment(&viewA, Record(7, 8, 9), 1);
    // Moving the selection to 0 first matters: the index 1 found after the removal then shows that
    // the new last record was made current, not that the old selection was kept.
    manager.SetCurrentAlignment(&viewA, 0);
    manager.RemoveLastAlignment(&viewA);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), 1);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewA) == Record(4, 5, 6));
}

TEST(EngineAlignmentDataManagerTest, IndexIsStoredWithoutARangeTest)
{
    CEngineAlignmentDataManager manager;
    manager.AddAlignment(&viewA, Record(1, 2, 3), 1);
    manager.AddAlignment(&viewA, Record(4, 5, 6), 1);
    // With two records the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // index reads back as stored, and only the record lookup falls back to the default.
    for (int index : {5, 2, -3}) {
        manager.SetCurrentAlignment(&viewA, index);
        EXPECT_EQ(manager.GetCurrentAlignment(&viewA), index);
        EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewA) == kZero);
    }
    // A view without records may have an index stored too.
    manager.SetCurrentAlignment(&viewB, 0);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewB), 0);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewB) == kZero);
}

TEST(EngineAlignmentDataManagerTest, NullKeyStandsForTheOnlyView)
{
    CEngineAlignmentDataManager manager;
    const CEngineAlignmentData r1 = Record(1, 2, 3);
    manager.AddAlignment(&viewA, r1, 1);
    manager.AddAlignment(&viewA, Record(4, 5, 6), 0);
    EXPECT_EQ(manager.GetCurrentAlignment(nullptr), 0);
    EXPECT_EQ(manager.GetAlignementCount(nullptr), 2);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(nullptr) == r1);
    // Writing through the null key also reaches the list of viewA, since it is the only one.
    manager.SetCurrentAlignment(nullptr, 1);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), 1);

    // Adding under the null key makes a list of the null key itself.
    CEngineAlignmentDataManager other;
    other.AddAlignment(nullptr, r1, 1);
    EXPECT_EQ(other.GetAlignementCount(nullptr), 1);
    // The redirection works one way: a real key without records is not answered from the null
    // key's list.
    EXPECT_EQ(other.GetAlignementCount(&viewA), 0);
    other.RemoveLastAlignment(nullptr);
    EXPECT_EQ(other.GetAlignementCount(nullptr), 0);
}

TEST(EngineAlignmentDataManagerTest, RemoveMapForgetsOneView)
{
    CEngineAlignmentDataManager manager;
    manager.AddAlignment(&viewA, Record(1, 2, 3), 1);
    manager.AddAlignment(&viewB, Record(4, 5, 6), 1);
    manager.RemoveMap(&viewA);
    EXPECT_EQ(manager.GetAlignementCount(&viewA), 0);
    // The stored index goes together with the records, so the view looks as if it had never been
    // added.
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), -1);
    EXPECT_EQ(manager.GetAlignementCount(&viewB), 1);
    EXPECT_TRUE(manager.GetCurrentAlignmentData(&viewB) == Record(4, 5, 6));

    // A view without records keeps a stored index.
    manager.SetCurrentAlignment(&viewA, 3);
    manager.RemoveMap(&viewA);
    EXPECT_EQ(manager.GetCurrentAlignment(&viewA), 3);
}

TEST(EngineAlignmentDataManagerTest, OneManagerPerProcess)
{
    CEngineAlignmentDataManager* manager = EngineAlignmentDataManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, EngineAlignmentDataManager());
    manager->AddAlignment(&viewA, Record(1, 2, 3), 1);
    EXPECT_EQ(EngineAlignmentDataManager()->GetAlignementCount(&viewA), 1);
    // The shared manager outlives this test, so the record is taken out again to keep it from
    // showing up in later counts for viewA.
    manager->RemoveMap(&viewA);
}
