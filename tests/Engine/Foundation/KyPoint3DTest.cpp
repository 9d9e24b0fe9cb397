/*
 * Tests a point of three double coordinates and the array that holds such points. MakeArray builds
 * the arrays that the later tests compare as wholes, and ExpectPoint checks coordinates to 1e-12,
 * far tighter than the tolerance inside the point's own ==, so a drift that == would accept still
 * fails. The array's == inherits the looser tolerance. Tests of refused calls take a copy of the
 * array first and compare with it afterwards, to show that the call changed nothing.
 */
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

CKyPoint3DArray MakeArray(std::initializer_list<CKyPoint3D> points)
{
    CKyPoint3DArray array;
    for (const auto& point : points)
        array.Add(point);
    return array;
}

void ExpectPoint(const CKyPoint3D& actual, double x, double y, double z)
{
    EXPECT_NEAR(actual.x, x, 1e-12);
    EXPECT_NEAR(actual.y, y, 1e-12);
    EXPECT_NEAR(actual.z, z, 1e-12);
}

} // namespace

TEST(KyPoint3DTest, ConstructorsConvertToDouble)
{
    ExpectPoint(CKyPoint3D(), 0, 0, 0);
    ExpectPoint(CKyPoint3D(1, -2, 3), 1, -2, 3);
    // These floats are exact in binary, so widening them loses nothing. A value such as 0.1f would
    // miss 0.1 by about 1.5e-9 and fail the 1e-12 check.
    ExpectPoint(CKyPoint3D(1.5f, -2.25f, 0.5f), 1.5, -2.25, 0.5);
    ExpectPoint(CKyPoint3D(0.1, 0.2, 0.3), 0.1, 0.2, 0.3);
    // Mixed argument types must still select one constructor, and 0.5 must not be cut to an int 0.
    ExpectPoint(CKyPoint3D(0.5, 7, 0), 0.5, 7, 0);
}

TEST(KyPoint3DTest, EqualityUsesTheTolerancePerCoordinate)
{
    struct Case
    {
        CKyPoint3D other;
        int equal;
    };
    const CKyPoint3D origin;
    // A difference of 1e-8 still counts as equal and 2e-8 on a single axis is enough to fail, so
    // the bound lies between them and includes 1e-8.
    const Case cases[] = {
        {{1e-8, -1e-8, 0.0}, 1},   {{2e-8, 0.0, 0.0}, 0}, {{0.0, 2e-8, 0.0}, 0},
        {{0.0, 0.0, -2e-8}, 0},    {{0.0, 0.0, 1e-8}, 1}, {{1e-9, 1e-9, 1e-9}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(origin == c.other, c.equal) << c.other.x << " " << c.other.y << " " << c.other.z;
        EXPECT_EQ(origin != c.other, 1 - c.equal);
    }
}

TEST(KyPoint3DTest, ArithmeticAndSetters)
{
    CKyPoint3D a(1, 2, 3);
    const CKyPoint3D b(0.5, -1.0, 2.0);
    ExpectPoint(a + b, 1.5, 1, 5);
    // Also shows that a + b left a alone: had it stored its sum, x would be 1.5 - 0.5 = 1 here.
    ExpectPoint(a - b, 0.5, 3, 1);
    // The addresses are compared because += must return the left operand itself, not a temporary.
    CKyPoint3D& same = (a += b);
    EXPECT_EQ(&same, &a);
    ExpectPoint(a, 1.5, 1, 5);
    a.SetX(7);
    a.SetY(8);
    a.SetZ(9);
    EXPECT_EQ(a.GetX(), 7);
    EXPECT_EQ(a.GetY(), 8);
    EXPECT_EQ(a.GetZ(), 9);
    a.SetPoint(-1, -2, -3);
    ExpectPoint(a, -1, -2, -3);
}

TEST(KyPoint3DTest, RotationTurnsClockwiseOnTheScreenAndKeepsZ)
{
    struct Case
    {
        CKyPoint3D point, center;
        double angle;
        CKyPoint3D expected;
    };
    // Angles are in degrees, and with y growing downwards +90 takes the offset (1, 0) to (0, 1).
    // Fourth case: (2, 3) about (2, 2) has offset (0, 1), which turns to (-1, 0) and lands on (1,
    // 2). The centre's z of 7 in the third case must not leak into the result.
    const Case cases[] = {
        {{1, 0, 5}, {0, 0, 0}, 90, {0, 1, 5}},
        {{1, 0, 5}, {0, 0, 0}, -90, {0, -1, 5}},
        {{3, 2, 0}, {2, 2, 7}, 180, {1, 2, 0}},
        {{2, 3, 1}, {2, 2, 0}, 90, {1, 2, 1}},
        {{4, 4, 0}, {1, 1, 0}, 360, {4, 4, 0}},
    };
    for (const auto& c : cases) {
        const CKyPoint3D copy = c.point.RotatePointDuplicate(c.center, c.angle);
        // Sine and cosine of such angles are not exact in double, so x and y need a margin, while
        // z is passed through and can be compared exactly.
        EXPECT_NEAR(copy.x, c.expected.x, 1e-12) << c.angle;
        EXPECT_NEAR(copy.y, c.expected.y, 1e-12) << c.angle;
        EXPECT_EQ(copy.z, c.expected.z);
        CKyPoint3D turned = c.point;
        turned.RotatePoint(c.center, c.angle);
        EXPECT_TRUE(turned == copy);
    }
    const CKyPoint3D point(1, 0, 5);
    point.RotatePointDuplicate(CKyPoint3D(), 45);
    ExpectPoint(point, 1, 0, 5);
}

TEST(KyPoint3DArrayTest, AddReturnsTheIndexAndGetAtCopies)
{
    CKyPoint3DArray array;
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.Add(CKyPoint3D(1, 2, 3)), 0);
    EXPECT_EQ(array.Add(CKyPoint3D(4, 5, 6)), 1);
    EXPECT_EQ(array.GetCount(), 2);
    CKyPoint3D copy = array.GetAt(1);
    copy.SetX(100);
    ExpectPoint(array.GetAt(1), 4, 5, 6);
}

TEST(KyPoint3DArrayTest, IndexErrors)
{
    CKyPoint3DArray array = MakeArray({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    const CKyPoint3DArray before = array;
    // SetAt answers a bad index with 0 and does not grow the array: with three points, index 3 is
    // already out. GetAt throws for the same indices.
    EXPECT_EQ(array.SetAt(-1, CKyPoint3D(9, 9, 9)), 0);
    EXPECT_EQ(array.SetAt(3, CKyPoint3D(9, 9, 9)), 0);
    EXPECT_TRUE(array == before);
    EXPECT_EQ(array.SetAt(2, CKyPoint3D(9, 9, 9)), 1);
    ExpectPoint(array.GetAt(2), 9, 9, 9);

    EXPECT_THROW(array.GetAt(3), std::invalid_argument);
    EXPECT_THROW(array.GetAt(-1), std::invalid_argument);

    const CKyPoint3DArray full = array;
    // Removing nothing at the index just past the end is allowed, since 3 + 0 does not exceed the
    // count.
    EXPECT_NO_THROW(array.RemoveAt(3, 0));
    EXPECT_TRUE(array == full);
    EXPECT_THROW(array.RemoveAt(2, 2), std::invalid_argument);
    EXPECT_THROW(array.RemoveAt(-1, 1), std::invalid_argument);
    EXPECT_THROW(array.RemoveAt(0, -1), std::invalid_argument);
    // 1 + 0x7fffffff does not fit a signed 32-bit int, so a range check that simply adds index and
    // count could wrap negative and let this through.
    EXPECT_THROW(array.RemoveAt(1, 0x7fffffff), std::invalid_argument);
    EXPECT_TRUE(array == full);
}

TEST(KyPoint3DArrayTest, RemoveAtClosesTheGapInOrder)
{
    // The x of each point is its original index, so the survivors can be read off after a removal.
    CKyPoint3DArray array = MakeArray({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    array.RemoveAt(1, 2);
    EXPECT_TRUE(array == MakeArray({{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    // Without a count, one point is removed.
    array.RemoveAt(0);
    EXPECT_TRUE(array == MakeArray({{3, 0, 0}, {4, 0, 0}}));
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.Add(CKyPoint3D(1, 1, 1)), 0);
}

TEST(KyPoint3DArrayTest, EqualityComparesPointsWithinTheTolerance)
{
    const CKyPoint3DArray a = MakeArray({{1, 2, 3}, {4, 5, 6}});
    EXPECT_TRUE(a == MakeArray({{1 + 1e-9, 2 - 1e-9, 3 + 1e-9}, {4 + 1e-9, 5 + 1e-9, 6 - 1e-9}}));
    EXPECT_FALSE(a == MakeArray({{1, 2, 3}, {4, 5, 6.001}}));
    // The counts must match too; a common beginning is not enough.
    EXPECT_FALSE(a == MakeArray({{1, 2, 3}}));
    EXPECT_TRUE(a != MakeArray({{1, 2, 3}}));
    EXPECT_TRUE(CKyPoint3DArray() == CKyPoint3DArray());
}

TEST(KyPoint3DArrayTest, CopiesAreIndependent)
{
    CKyPoint3DArray source = MakeArray({{1, 1, 1}, {2, 2, 2}});
    CKyPoint3DArray copy(source);
    CKyPoint3DArray assigned;
    // The target starts with a point so that an assignment that appended instead of replacing
    // would leave three points.
    assigned.Add(CKyPoint3D(7, 7, 7));
    CKyPoint3DArray& result = (assigned = source);
    EXPECT_EQ(&result, &assigned);
    source.SetAt(0, CKyPoint3D(9, 9, 9));
    source.Add(CKyPoint3D(3, 3, 3));
    EXPECT_TRUE(copy == MakeArray({{1, 1, 1}, {2, 2, 2}}));
    EXPECT_TRUE(assigned == copy);
}
