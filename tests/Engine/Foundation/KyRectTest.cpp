/*
 * Tests a rectangle of four double edges and the array of such rectangles. Edges are compared
 * exactly, both by ExpectRect and by the rectangle's own ==, and the array's == is just as strict.
 * A rectangle whose left exceeds its right is accepted as it stands: its width is still positive,
 * yet it contains no point. In the array, SetAt answers a bad index with 0, while GetAt and
 * RemoveAt throw.
 */
#include "Engine/Foundation/KyRect.h"
#include "Engine/Foundation/KyRectArray.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void ExpectRect(const CKyRect& rect, double left, double top, double right, double bottom)
{
    EXPECT_EQ(rect.GetLeft(), left);
    EXPECT_EQ(rect.GetTop(), top);
    EXPECT_EQ(rect.GetRight(), right);
    EXPECT_EQ(rect.GetBottom(), bottom);
}

} // namespace

TEST(KyRectTest, ConstructorsTakeLeftTopRightBottom)
{
    // Four different values, so that any swap of edges shows; the fields are read directly as well
    // as through the getters.
    const CKyRect fromInts(1, 2, 3, 4);
    EXPECT_EQ(fromInts.left, 1);
    EXPECT_EQ(fromInts.right, 3);
    EXPECT_EQ(fromInts.top, 2);
    EXPECT_EQ(fromInts.bottom, 4);
    ExpectRect(CKyRect(1.5f, 2.5f, 3.5f, 4.5f), 1.5, 2.5, 3.5, 4.5);
    ExpectRect(CKyRect(0.1, 0.2, 0.3, 0.4), 0.1, 0.2, 0.3, 0.4);
    ExpectRect(CKyRect(), 0, 0, 0, 0);
    CKyRect rect;
    rect.SetRect(5, 6, 7, 8);
    ExpectRect(rect, 5, 6, 7, 8);
    rect.SetLeft(-1);
    rect.SetTop(-2);
    rect.SetRight(10);
    rect.SetBottom(20);
    ExpectRect(rect, -1, -2, 10, 20);
}

TEST(KyRectTest, EqualityIsExact)
{
    const CKyRect rect(0, 0, 10, 10);
    // Differences of 1e-9 and 1e-12 already make two rectangles unequal.
    const CKyRect cases[] = {{0, 0, 10, 10.000000001}, {0, 0, 20, 20}, {1e-12, 0, 10, 10}, {0, 0, 10, 9}};
    EXPECT_EQ(rect == CKyRect(0.0, 0.0, 10.0, 10.0), 1);
    EXPECT_EQ(rect != CKyRect(0.0, 0.0, 10.0, 10.0), 0);
    for (const auto& other : cases) {
        EXPECT_EQ(rect == other, 0);
        EXPECT_EQ(rect != other, 1);
    }
}

TEST(KyRectTest, InflateDeflateSizeAndCentre)
{
    CKyRect rect(10, 20, 30, 40);
    // Each edge moves outwards by the amount, so the width grows by twice that: 20 becomes 24.
    rect.InflateRect(2);
    ExpectRect(rect, 8, 18, 32, 42);
    rect.InflateRect(0.5);
    ExpectRect(rect, 7.5, 17.5, 32.5, 42.5);
    // The four amounts go to left, top, right and bottom: 7.5 - 1, 17.5 - 2, 32.5 + 3 and 42.5 +
    // 4. Deflating by the same amounts must restore the edges exactly, which works because halves
    // are exact in binary.
    rect.InflateRect(1.0, 2.0, 3.0, 4.0);
    ExpectRect(rect, 6.5, 15.5, 35.5, 46.5);
    rect.DeflateRect(1.0, 2.0, 3.0, 4.0);
    ExpectRect(rect, 7.5, 17.5, 32.5, 42.5);
    EXPECT_EQ(rect.Width(), 25);
    EXPECT_EQ(rect.Height(), 25);
    const CKyPoint3D centre = rect.CenterPoint();
    EXPECT_EQ(centre.x, 20);
    EXPECT_EQ(centre.y, 30);
    EXPECT_EQ(centre.z, 0);

    // Width is the absolute difference, |0 - 10| = 10, not -10.
    const CKyRect inverted(10, 0, 0, 10);
    EXPECT_EQ(inverted.Width(), 10);
    EXPECT_EQ(inverted.Height(), 10);
}

TEST(KyRectTest, PtInRectIsHalfOpen)
{
    struct Case
    {
        CKyRect rect;
        CKyPoint3D point;
        int inside;
    };
    // Left and top belong to the rectangle, right and bottom do not, and z is ignored. Edges are
    // not sorted first: with left 10 and right 0, x = 5 fails the left test and x = 10 fails the
    // right one. A rectangle of no size holds not even its own corner.
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 0}, 1},   {{0, 0, 10, 10}, {9.999, 9.999, 0}, 1},
        {{0, 0, 10, 10}, {10, 5, 0}, 0},  {{0, 0, 10, 10}, {5, 10, 0}, 0},
        {{0, 0, 10, 10}, {-0.1, 5, 0}, 0}, {{0, 0, 10, 10}, {5, 5, 1000}, 1},
        {{10, 0, 0, 10}, {5, 5, 0}, 0},   {{10, 0, 0, 10}, {10, 5, 0}, 0},
        {{0, 10, 10, 0}, {5, 5, 0}, 0},   {{3, 3, 3, 3}, {3, 3, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.PtInRect(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(KyRectArrayTest, EqualityIsExactPerField)
{
    CKyRectArray a;
    a.Add(CKyRect(0, 0, 10, 10));
    a.Add(CKyRect(1, 1, 2, 2));
    CKyRectArray b(a);
    EXPECT_TRUE(a == b);
    b.SetAt(1, CKyRect(1.0, 1.0, 2.0, 2.0 + 1e-12));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(CKyRectArray() == CKyRectArray());
}

TEST(KyRectArrayTest, IndexErrorsAndRemoval)
{
    CKyRectArray array;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array.Add(CKyRect(i, i, i + 1, i + 1)), i);
    EXPECT_EQ(array.SetAt(-1, CKyRect()), 0);
    EXPECT_EQ(array.SetAt(4, CKyRect()), 0);
    EXPECT_THROW(array.GetAt(4), std::invalid_argument);
    const CKyRectArray before = array;
    // Index 3 is valid by itself, but 3 + 2 goes past the four entries, and nothing may be removed
    // before that is noticed.
    EXPECT_THROW(array.RemoveAt(3, 2), std::invalid_argument);
    EXPECT_NO_THROW(array.RemoveAt(4, 0));
    EXPECT_TRUE(array == before);
    array.RemoveAt(1, 2);
    // Fatal, because GetAt below would throw on a shorter array.
    ASSERT_EQ(array.GetCount(), 2);
    ExpectRect(array.GetAt(0), 0, 0, 1, 1);
    ExpectRect(array.GetAt(1), 3, 3, 4, 4);
    CKyRectArray assigned;
    assigned = array;
    EXPECT_TRUE(assigned == array);
    // Clearing the source must leave the assigned copy with its two rectangles.
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(assigned.GetCount(), 2);
}
