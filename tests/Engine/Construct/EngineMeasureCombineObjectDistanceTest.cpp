// The constructed distance between real measured shapes of known geometry:
// every pairing in every variant it is offered, against hand values; its
// results and label, reference points, plain drawn lines, the degenerate
// cases and damaged options; drawing, hit test and moves.

#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"

#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using CombineTest::Near;
using CombineTest::Offer;
using CombineTest::OffersOf;
using CombineTest::Option;
using CombineTest::Options;
using CombineTest::Owned;
using CombineTest::P;
using CombineTest::PointOf;
using CombineTest::Sources;
using CombineTest::Through;
using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Distance = CEngineMeasureCombineObjectDistance;

// The expected lengths between lines at right angles are multiples of this: when both ends lie
// 12.5 from the crossing, one on each line, the segment is 12.5 times the root of 2.
const double kRoot2 = std::sqrt(2.0);

// The distance of the sources in the variant; null when it is refused.
std::unique_ptr<Distance> Measure(Sources sources, uint32_t variant, uint32_t mask,
                                  CEngineMeasureCombineOption* record = nullptr)
{
    // A new object per call, so nothing from an earlier calculation can reach the result. The
    // caller's sources have to stay alive through the call.
    auto distance = std::make_unique<Distance>();
    CEngineMeasureCombineOption option = Option(10003, variant, mask);
    CEngineMeasureCombineOption& used = record ? *record : option;
    // The caller's record is overwritten here, so whatever it held is lost. After the call it
    // holds what the calculation wrote into it, which is how the tests get at the recorded
    // reference points.
    if (record)
        used = Option(10003, variant, mask);
    // A return of 1 means success. The callers check for null before they read a result, since a
    // refused distance is destroyed here.
    if (distance->CalcCombineObject(sources, used) != 1)
        return nullptr;
    return distance;
}

using Select = std::function<void(Owned&)>;

// Gives a recipe, not objects: the coordinates are copied into the lambda and two new points are
// made each time it runs on an Owned. The Z values are passed on, which the planar distance
// ignores and the Z distance needs.
Select Points(CKyPoint3D a, CKyPoint3D b)
{
    return [=](Owned& o) {
        o.Add(CombineTest::Point(a.x, a.y, a.z));
        o.Add(CombineTest::Point(b.x, b.y, b.z));
    };
}

// Builds the two sources when the recipe runs, not when the table is written. The fold over the
// comma operator runs from left to right, so the sources are added in the order of the arguments;
// the rows that swap a circle and a point depend on that.
template <typename... Makers> Select Pair(Makers... makers)
{
    return [=](Owned& o) { (o.Add(makers()), ...); };
}

// The makers from here on capture by value, because the tables call them long after the arguments
// are gone.
auto PointAt(double x, double y)
{
    return [=] { return CombineTest::Point(x, y); };
}
auto LineOf(CKyPoint3D a, CKyPoint3D b)
{
    return [=] { return CombineTest::Line(a, b); };
}
auto CircleAt(CKyPoint3D c, double r)
{
    return [=] { return CombineTest::Circle(c, r); };
}
// The angles are in degrees: 90 to 270 about (10, 0) is the half with x below 10.
auto ArcAt(CKyPoint3D c, double r, double first, double last)
{
    return [=] { return CombineTest::Arc(c, r, first, last); };
}
auto EllipseAt(CKyPoint3D c, double a, double b)
{
    return [=] { return CombineTest::Ellipse(c, a, b); };
}
// Takes the four edges, while the distance is measured from the centre: 0, 0, 10, 6 has its centre
// at (5, 3).
auto RectangleOf(double left, double top, double right, double bottom)
{
    return [=] { return CombineTest::Rectangle(left, top, right, bottom); };
}

// One pairing in one variant, with its length and, where given, its two ends.
struct DistanceCase
{
    const char* name;
    Select select;
    uint32_t mask;
    // 2 asks for the middle distance, 4 for the smallest, 8 for the largest and 1 for the Z
    // distance.
    uint32_t variant;
    double distance;
    // The order of the ends follows the kinds and the variant, not the selection: a circle chosen
    // before a point still has the point as its first end. For a line and a circle the middle
    // distance starts at the centre, the other two at the foot on the line.
    std::optional<CKyPoint3D> first;
    // An end left empty is not compared. The rows for the largest distance of two circles or arcs
    // do so and rely on the length and the extents.
    std::optional<CKyPoint3D> second;
    // The ends are compared at ten times this value. The rows with an ellipse widen it to 1e-4.
    double tolerance = 1e-9;
};

// Runs each row through a first calculation, with no recorded points in the option, and compares
// the length, the ends and the X and Y extents.
TEST(EngineMeasureCombineObjectDistanceTest, DistancesAgainstHandValues)
{
    // Arcs are measured as whole circles: the smallest distance from (30, 0) to the left half arc
    // ends at (20, 0), which is not on that half. Parallel lines are measured at the mean of their
    // middles: 10 and 7 give x = 8.5. On crossing lines both ends lie equally far from the
    // crossing. With the crossing at (20, 0), one line spans 10 to 20 from it and the other 5 to
    // 15, so the smallest uses 5, the largest 20 and the middle their mean, 12.5.
    const DistanceCase cases[] = {
        {"two points, middle", Points(P(10, 20, 5), P(13, 24, 2)), 1, 2, 5.0, P(10, 20, 5), P(13, 24, 2)},
        {"point and circle, middle", Pair(PointAt(30, 0), CircleAt(P(10, 0), 10)), 5, 2, 20.0, P(30, 0), P(10, 0)},
        {"point and circle, largest", Pair(PointAt(30, 0), CircleAt(P(10, 0), 10)), 5, 8, 30.0, P(30, 0), P(0, 0)},
        {"point and circle, smallest", Pair(PointAt(30, 0), CircleAt(P(10, 0), 10)), 5, 4, 10.0, P(30, 0),
         P(20, 0)},
        {"circle and point, largest", Pair(CircleAt(P(10, 0), 10), PointAt(30, 0)), 5, 8, 30.0, P(30, 0), P(0, 0)},
        {"point inside a circle, largest", Pair(PointAt(12, 0), CircleAt(P(10, 0), 10)), 5, 8, 12.0, P(12, 0),
         P(0, 0)},
        {"point inside a circle, smallest", Pair(PointAt(12, 0), CircleAt(P(10, 0), 10)), 5, 4, 8.0, P(12, 0),
         P(20, 0)},
        {"point and the left half arc, middle", Pair(PointAt(30, 0), ArcAt(P(10, 0), 10, 90, 270)), 9, 2, 20.0,
         P(30, 0), P(10, 0)},
        {"point and the left half arc, largest", Pair(PointAt(30, 0), ArcAt(P(10, 0), 10, 90, 270)), 9, 8, 30.0,
         P(30, 0), P(0, 0)},
        {"point and the left half arc, smallest", Pair(PointAt(30, 0), ArcAt(P(10, 0), 10, 90, 270)), 9, 4, 10.0,
         P(30, 0), P(20, 0)},
        {"point and line", Pair(PointAt(5, 10), LineOf(P(0, 0), P(20, 0))), 3, 2, 10.0, P(5, 10), P(5, 0)},
        {"oblique line and point", Pair(LineOf(P(0, 0), P(10, 10)), PointAt(10, 0)), 3, 2, 10.0 / kRoot2,
         P(10, 0), P(5, 5)},
        {"point and ellipse", Pair(PointAt(0, 0), EllipseAt(P(30, 40), 8, 4)), 17, 2, 50.0, P(0, 0), P(30, 40),
         1e-4},
        {"point and rectangle: from the rectangle", Pair(PointAt(5, 13), RectangleOf(0, 0, 10, 6)), 129, 2, 10.0,
         P(5, 3), P(5, 13)},
        {"rectangle and ellipse", Pair(RectangleOf(0, 0, 10, 6), EllipseAt(P(35, 43), 8, 4)), 144, 2, 50.0,
         P(5, 3), P(35, 43), 1e-4},
        {"ellipse and line", Pair(EllipseAt(P(10, 30), 8, 4), LineOf(P(0, 0), P(20, 0))), 18, 2, 30.0, P(10, 30),
         P(10, 0), 1e-4},
        {"line and rectangle", Pair(LineOf(P(0, -7), P(20, -7)), RectangleOf(0, 0, 10, 6)), 130, 2, 10.0, P(5, 3),
         P(5, -7)},
        {"line and circle, middle", Pair(LineOf(P(-20, 0), P(40, 0)), CircleAt(P(10, 30), 10)), 6, 2, 30.0,
         P(10, 30), P(10, 0)},
        {"line and circle, largest", Pair(LineOf(P(-20, 0), P(40, 0)), CircleAt(P(10, 30), 10)), 6, 8, 40.0,
         P(10, 0), P(10, 40)},
        {"line and circle, smallest", Pair(LineOf(P(-20, 0), P(40, 0)), CircleAt(P(10, 30), 10)), 6, 4, 20.0,
         P(10, 0), P(10, 20)},
        {"arc and line, middle", Pair(ArcAt(P(10, 30), 10, 0, 180), LineOf(P(-20, 0), P(40, 0))), 10, 2, 30.0,
         P(10, 30), P(10, 0)},
        {"arc and line, largest", Pair(ArcAt(P(10, 30), 10, 0, 180), LineOf(P(-20, 0), P(40, 0))), 10, 8, 40.0,
         P(10, 0), P(10, 40)},
        {"arc and line, smallest", Pair(ArcAt(P(10, 30), 10, 0, 180), LineOf(P(-20, 0), P(40, 0))), 10, 4, 20.0,
         P(10, 0), P(10, 20)},
        {"two circles, middle", Pair(CircleAt(P(0, 0), 5), CircleAt(P(20, 0), 3)), 4, 2, 20.0, P(0, 0), P(20, 0)},
        {"two circles, largest", Pair(CircleAt(P(0, 0), 5), CircleAt(P(20, 0), 3)), 4, 8, 28.0, {}, {}},
        {"two circles, smallest", Pair(CircleAt(P(0, 0), 5), CircleAt(P(20, 0), 3)), 4, 4, 12.0, P(5, 0),
         P(17, 0)},
        {"circle and arc, middle", Pair(CircleAt(P(0, 0), 5), ArcAt(P(0, 20), 3, 0, 90)), 12, 2, 20.0, P(0, 0),
         P(0, 20)},
        {"circle and arc, largest", Pair(CircleAt(P(0, 0), 5), ArcAt(P(0, 20), 3, 0, 90)), 12, 8, 28.0, {}, {}},
        {"circle and arc, smallest", Pair(CircleAt(P(0, 0), 5), ArcAt(P(0, 20), 3, 0, 90)), 12, 4, 12.0, P(0, 5),
         P(0, 17)},
        {"two arcs, middle", Pair(ArcAt(P(0, 0), 5, 10, 100), ArcAt(P(0, 20), 3, 200, 300)), 8, 2, 20.0, P(0, 0),
         P(0, 20)},
        {"two arcs, smallest", Pair(ArcAt(P(0, 0), 5, 10, 100), ArcAt(P(0, 20), 3, 200, 300)), 8, 4, 12.0, P(0, 5),
         P(0, 17)},
        {"two arcs, largest", Pair(ArcAt(P(0, 0), 5, 10, 100), ArcAt(P(0, 20), 3, 200, 300)), 8, 8, 28.0, {}, {}},
        {"circle and ellipse", Pair(CircleAt(P(0, 0), 5), EllipseAt(P(30, 40), 8, 4)), 20, 2, 50.0, P(30, 40),
         P(0, 0), 1e-4},
        {"circle and rectangle", Pair(CircleAt(P(5, 23), 4), RectangleOf(0, 0, 10, 6)), 132, 2, 20.0, P(5, 3),
         P(5, 23)},
        {"arc and rectangle", Pair(RectangleOf(0, 0, 10, 6), ArcAt(P(5, 23), 4, 0, 120)), 136, 2, 20.0, P(5, 3),
         P(5, 23)},
        {"arc and ellipse", Pair(ArcAt(P(0, 0), 4, 0, 120), EllipseAt(P(-30, 40), 8, 4)), 24, 2, 50.0, P(-30, 40),
         P(0, 0), 1e-4},
        {"two ellipses", Pair(EllipseAt(P(0, 0), 8, 4), EllipseAt(P(30, 40), 6, 5)), 16, 2, 50.0, P(0, 0),
         P(30, 40), 1e-4},
        {"two rectangles", Pair(RectangleOf(0, 0, 10, 6), RectangleOf(30, 40, 40, 46)), 128, 2, 50.0, P(5, 3),
         P(35, 43)},
        // Two lines.
        {"parallel lines, middle", Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(4, 7), P(10, 7))), 2, 2, 7.0,
         P(8.5, 0), P(8.5, 7)},
        {"lines crossing at their middles, middle", Pair(LineOf(P(-10, 0), P(10, 0)), LineOf(P(0, -10), P(0, 10))),
         2, 2, 0.0, P(0, 0), P(0, 0)},
        {"lines crossing at their middles, smallest: beyond the first line's second end",
         Pair(LineOf(P(-10, 0), P(10, 0)), LineOf(P(0, -10), P(0, 10))), 2, 4, 10.0 * kRoot2, P(10, 0),
         P(0, -10)},
        {"lines crossing at their middles, largest: by its first end",
         Pair(LineOf(P(-10, 0), P(10, 0)), LineOf(P(0, -10), P(0, 10))), 2, 8, 10.0 * kRoot2, P(-10, 0),
         P(0, 10)},
        {"lines meeting at a corner, largest", Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(0, 0), P(0, 20))), 2, 8,
         std::hypot(20.0, 20.0), P(20, 0), P(0, 20)},
        {"crossing on the first line only, middle", Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(10, 5), P(10, 15))), 2,
         2, 7.5 * kRoot2, P(17.5, 0), P(10, 7.5)},
        {"crossing on the first line only, smallest", Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(10, 5), P(10, 15))),
         2, 4, 0.0, P(10, 0), P(10, 0)},
        {"crossing on the first line only, largest", Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(10, 5), P(10, 15))),
         2, 8, 15.0 * kRoot2, P(25, 0), P(10, 15)},
        {"crossing on neither line, middle", Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 5), P(20, 15))), 2, 2,
         12.5 * kRoot2, P(7.5, 0), P(20, 12.5)},
        {"crossing on neither line, smallest", Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 5), P(20, 15))), 2, 4,
         5.0 * kRoot2, P(15, 0), P(20, 5)},
        {"crossing on neither line, largest", Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 5), P(20, 15))), 2, 8,
         20.0 * kRoot2, P(0, 0), P(20, 20)},
        {"lines on one line, middle: across them", Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 0), P(30, 0))), 2,
         2, 0.0, P(15, 0), P(15, 0)},
    };
    for (const DistanceCase& c : cases) {
        // Owns the row's shapes and is renewed for each row, so two sources are what the
        // calculation sees.
        Owned owned;
        c.select(owned);
        std::unique_ptr<Distance> distance = Measure(owned.sources, c.variant, c.mask);
        // Has to stop the test, as the lines below dereference the pointer. The row's name tells
        // which pairing was refused.
        ASSERT_NE(distance, nullptr) << c.name;
        // Result type 4 is the planar distance, 5 and 6 are its extents along X and Y, and 14 is
        // the Z distance.
        EXPECT_NEAR(Raw(*distance, 4), c.distance, c.tolerance) << c.name;
        // Guards the reads of points 0 and 1 that follow.
        ASSERT_EQ(distance->GetPointCount(), 2) << c.name;
        if (c.first) {
            EXPECT_TRUE(Near(PointOf(*distance, 0), *c.first, c.tolerance * 10)) << c.name;
        }
        if (c.second) {
            EXPECT_TRUE(Near(PointOf(*distance, 1), *c.second, c.tolerance * 10)) << c.name;
        }
        // Every distance is the length of its segment, but where the Z distance is asked.
        EXPECT_NEAR(std::hypot(Raw(*distance, 5), Raw(*distance, 6)), c.distance, c.tolerance * 10) << c.name;
    }
}

// Follows one pair of points through both of its variants: which results are listed and in what
// order, where the label is placed, and what is written back into the option.
TEST(EngineMeasureCombineObjectDistanceTest, ResultsAndLabelOfTwoMeasuredPoints)
{
    // All four types are switched on, so a type missing from a list below is missing because the
    // variant does not produce it, not because it is hidden.
    MeasureTest::ShowResults(10003, {4, 5, 6, 14});
    Owned owned;
    Points(P(10, 20, 5), P(13, 24, 2))(owned);
    CEngineMeasureCombineOption record;
    // Passing a record here lets the test see what the calculation leaves in the caller's option.
    std::unique_ptr<Distance> planar = Measure(owned.sources, 2, 1, &record);
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // The Z distance, 14, is absent from the planar variant although it is switched on.
    EXPECT_EQ(TypesOf(*planar), (std::vector<int>{4, 5, 6}));
    // The root of 3 * 3 + 4 * 4. The Z values differ by 3 and would make it about 5.83 if they
    // counted.
    EXPECT_DOUBLE_EQ(Raw(*planar, 4), 5.0);
    EXPECT_DOUBLE_EQ(Raw(*planar, 5), 3.0);
    EXPECT_DOUBLE_EQ(Raw(*planar, 6), 4.0);
    // Label point 0 is the middle between the ends in X, Y and Z: (10 + 13) / 2, (20 + 24) / 2, (5
    // + 2) / 2.
    EXPECT_TRUE(Near(LabelPoint(*planar, 0), P(11.5, 22, 3.5)));
    // Label point 1 stands 50 to the right of the middle and 30 less in Y, at the same Z: 11.5 +
    // 50 and 22 - 30.
    EXPECT_TRUE(Near(LabelPoint(*planar, 1), P(61.5, -8, 3.5)));
    const std::wstring text = planar->GetResultDisplayPtr()->GetResultString();
    // Three results make three lines of text, so two breaks stand between them and none follows
    // the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 2);
    // The first calculation records its ends in the caller's option and its own.
    ASSERT_EQ(record.GetPointArray()->GetCount(), 2);
    EXPECT_TRUE(Near(record.GetPointArray()->GetAt(0), P(10, 20, 5)));
    EXPECT_TRUE(Near(record.GetPointArray()->GetAt(1), P(13, 24, 2)));
    // The object's own option holds the recorded points too, not the option as it was before the
    // calculation.
    EXPECT_EQ(*planar->GetCombineOption(), record);

    std::unique_ptr<Distance> z = Measure(owned.sources, 1, 1);
    ASSERT_NE(z, nullptr);
    // The Z distance takes the place of the planar one at the head of the list; the extents follow
    // as before.
    EXPECT_EQ(TypesOf(*z), (std::vector<int>{14, 5, 6}));
    // Z falls from 5 to 2, yet the result is 3: the distance has no sign.
    EXPECT_DOUBLE_EQ(Raw(*z, 14), 3.0);
    EXPECT_DOUBLE_EQ(Raw(*z, 5), 3.0);
}

// A pair of type numbers and what it should be offered. A constructed kind counts as the shape it
// yields: 10006, a constructed line, and 1008, an arc, share the mask 2 + 8 = 10.
struct OfferCase
{
    int first;
    int second;
    // In the order of the offers, which the comparison keeps to. Empty means that the pair is
    // refused.
    std::vector<uint32_t> variants;
    // Goes with each of the row's variants; the rows without variants leave it at 0, where it is
    // not read.
    uint32_t mask;
};

// Checks the offers by kind first, then those of two lines, which depend on their geometry and so
// are not in the first table, and last a wrong number of sources.
TEST(EngineMeasureCombineObjectDistanceTest, PairsAreOfferedTheirVariantsInEitherOrder)
{
    const std::vector<uint32_t> middle = {2};
    // Middle, largest, smallest: the order of the offers, not that of the numbers.
    const std::vector<uint32_t> all = {2, 8, 4};
    // The Z distance is offered to two measured points alone. Once one of them is a constructed
    // point, as in the row of 1001 and 10001, the middle distance is what remains.
    const OfferCase cases[] = {
        {1001, 1001, {2, 1}, 1}, {1001, 10001, middle, 1}, {10002, 10005, middle, 1}, {1001, 1002, middle, 3},
        {1001, 1003, all, 5},    {10001, 1008, all, 9},    {1001, 1004, middle, 17},  {1001, 1007, middle, 129},
        {1002, 1003, all, 6},    {10006, 1008, all, 10},   {1002, 1004, middle, 18},  {1002, 1007, middle, 130},
        {1003, 1003, all, 4},    {1003, 1008, all, 12},    {10007, 1004, middle, 20}, {1003, 1007, middle, 132},
        {1008, 10008, all, 8},   {1008, 1004, middle, 24}, {1008, 1007, middle, 136}, {1004, 10009, middle, 16},
        {1004, 1007, middle, 144}, {1007, 1007, middle, 128},
        // No distance with outlines, plain drawables or other constructions.
        {1005, 1001, {}, 0},     {1006, 1003, {}, 0},      {1002, 2, {}, 0},          {1001, 10003, {}, 0},
        {10004, 1002, {}, 0},    {1003, 11001, {}, 0},
    };
    for (const OfferCase& c : cases) {
        // The mask and the order of the variants have to be the same whichever source was selected
        // first.
        for (bool swapped : {false, true}) {
            Owned owned = CombineTest::SelectionOf({swapped ? c.second : c.first, swapped ? c.first : c.second});
            Distance prototype;
            Options options;
            // The return value says whether there was an offer, not how many: three variants still
            // return 1.
            EXPECT_EQ(prototype.CanCombineObject(owned.sources, options), c.variants.empty() ? 0 : 1);
            std::vector<Offer> expected;
            for (uint32_t variant : c.variants)
                expected.push_back({variant, c.mask});
            EXPECT_EQ(OffersOf(options, 10003), expected)
                << c.first << " and " << c.second << (swapped ? ", swapped" : "");
        }
    }

    // Lines: the smallest and largest distances only where they are not parallel.
    const std::function<void(Owned&)> parallel = Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(4, 7), P(10, 7)));
    // The directions (20, 0) and (6, 10) are not parallel, so the pair gets all three variants.
    const std::function<void(Owned&)> crossing = Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(4, 7), P(10, 17)));
    // Two lines on one line get the three offers as well, although the calculation refuses the
    // smallest and the largest for them; the test of degenerate geometry below holds that side.
    const std::function<void(Owned&)> collinear = Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 0), P(30, 0)));
    // Both points of the second line are the same spot, so it has no direction. That takes even
    // the middle distance from the pair.
    const std::function<void(Owned&)> unfitted = [](Owned& o) {
        o.Add(CombineTest::Line(P(0, 0), P(20, 0)));
        o.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3)}, nullptr, false));
    };
    // Holds pointers to the recipes above, which therefore have to outlive this table.
    const std::pair<const std::function<void(Owned&)>*, std::vector<Offer>> lines[] = {
        {&parallel, {{2, 2}}},
        {&crossing, {{2, 2}, {8, 2}, {4, 2}}},
        {&collinear, {{2, 2}, {8, 2}, {4, 2}}},
        {&unfitted, {}},
    };
    for (const auto& [select, expected] : lines) {
        Owned owned;
        (*select)(owned);
        Distance prototype;
        Options options;
        // The return value is left aside, as the list of offers already tells the outcome.
        prototype.CanCombineObject(owned.sources, options);
        EXPECT_EQ(OffersOf(options, 10003), expected);
    }

    // Not two sources.
    Owned three;
    // The recipe adds two points and the next line a third. Any two of them would be offered a
    // distance, so it is the number that is refused.
    Points(P(0, 0), P(1, 1))(three);
    three.Add(CombineTest::Point(2, 2));
    Distance prototype;
    Options options;
    EXPECT_EQ(prototype.CanCombineObject(three.sources, options), 0);
    // Removes entries from the list of sources, not the objects, until one source is left.
    three.sources.pop_back();
    three.sources.pop_back();
    EXPECT_EQ(prototype.CanCombineObject(three.sources, options), 0);
    // The same list went through both refused calls, so neither may have added to it.
    EXPECT_TRUE(options.empty());
}

// Lines that were drawn, not measured, go through the same calculation under the mask of two
// lines.
TEST(EngineMeasureCombineObjectDistanceTest, PlainDrawnLinesAreMeasuredAsTheLineDistanceToolHandsThem)
{
    CEngineDrawObjectLine upper;
    CEngineDrawObjectLine lower;
    // Both lines are level and have their middles at x = 15, so the distance runs straight from
    // (15, 0) to (15, 12).
    CKyPoint3D a(0, 0, 0), b(30, 0, 0), c(5, 12, 0), d(25, 12, 0);
    upper.AddPoint(a);
    upper.AddPoint(b);
    lower.AddPoint(c);
    lower.AddPoint(d);
    Sources sources{&upper, &lower};
    std::unique_ptr<Distance> distance = Measure(sources, 2, 2);
    ASSERT_NE(distance, nullptr);
    EXPECT_NEAR(Raw(*distance, 4), 12.0, 1e-9);
    EXPECT_TRUE(Near(PointOf(*distance, 0), P(15, 0)));
    EXPECT_TRUE(Near(PointOf(*distance, 1), P(15, 12)));
    EXPECT_NEAR(Raw(*distance, 5), 0.0, 1e-9);
    EXPECT_NEAR(Raw(*distance, 6), 12.0, 1e-9);
    // Drawn lines are measured but never offered.
    Options options;
    // Here the offer and the calculation part: the sources just computed from are turned down when
    // the same object is asked whether it can combine them.
    EXPECT_EQ(distance->CanCombineObject(sources, options), 0);
}

// An option that already holds two reference points is measured from those points, not from the
// lines as they are now. The first calculation fills the option, the second reads it.
TEST(EngineMeasureCombineObjectDistanceTest, LaterCalculationsOfTwoLinesUseTheRecordedPoints)
{
    Owned first;
    // Gives 7 between (8.5, 0) and (8.5, 7), the two points that the record then holds.
    Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(4, 7), P(10, 7)))(first);
    CEngineMeasureCombineOption record;
    ASSERT_NE(Measure(first.sources, 2, 2, &record), nullptr);
    ASSERT_EQ(record.GetPointArray()->GetCount(), 2);

    // The lines have moved since; the recorded points still hold.
    Owned moved;
    // These lines are far from the first pair and not parallel, so a distance worked out from them
    // could not come to 7 at x = 8.5.
    Pair(LineOf(P(0, 0), P(20, 3)), LineOf(P(4, 40), P(10, 50)))(moved);
    Distance again;
    // Taken before the second calculation, to show afterwards that the two points were neither
    // replaced nor joined by others.
    const CEngineMeasureCombineOption before = record;
    ASSERT_EQ(again.CalcCombineObject(moved.sources, record), 1);
    EXPECT_NEAR(Raw(again, 4), 7.0, 1e-9);
    EXPECT_TRUE(Near(PointOf(again, 0), P(8.5, 0), 1e-9));
    EXPECT_TRUE(Near(PointOf(again, 1), P(8.5, 7), 1e-9));
    // Nothing more is recorded.
    EXPECT_EQ(record, before);

    // Turned references: the normal lines at them are parallel, so the
    // distance between them is theirs.
    CEngineMeasureCombineOption turned = Option(10003, 2, 2);
    // From (10, 10) to (13, 14) the steps are 3 and 4, so the distance has to be 5, whatever the
    // lines themselves do.
    turned.GetPointArray()->Add(P(10, 10));
    turned.GetPointArray()->Add(P(13, 14));
    Distance fromTurned;
    ASSERT_EQ(fromTurned.CalcCombineObject(moved.sources, turned), 1);
    EXPECT_NEAR(Raw(fromTurned, 4), 5.0, 1e-9);
}

// A selection with an option that cannot give a distance.
struct RefusedCase
{
    const char* name;
    Select select;
    uint32_t variant;
    uint32_t mask;
    // Put into the option before the calculation, as if recorded earlier. Empty stands for a first
    // calculation.
    std::vector<CKyPoint3D> references;
};

// Two kinds of refusal are told apart. Geometry or options that cannot be computed empty the
// object, while a wrong number of sources or an option of another kind leaves it as it was.
TEST(EngineMeasureCombineObjectDistanceTest, DegenerateGeometryAndDamagedOptionsGiveNoDistance)
{
    // Sound in themselves: these points are 5 apart, so the rows that use them fail because of
    // their option alone.
    const Select twoPoints = Points(P(0, 0), P(3, 4));
    const Select parallel = Pair(LineOf(P(0, 0), P(20, 0)), LineOf(P(4, 7), P(10, 7)));
    const Select collinear = Pair(LineOf(P(0, 0), P(10, 0)), LineOf(P(20, 0), P(30, 0)));
    // The fits fail for want of shape: three points in a row make no circle, five in a row no
    // ellipse, and a rectangle whose first two points coincide has no direction for that side. In
    // the last row the points are 2e308 apart, beyond the largest double, so the difference
    // becomes infinite.
    const RefusedCase cases[] = {
        // No nearest or farthest point of a circle from its centre.
        {"point on the circle's centre, largest", Pair(PointAt(10, 0), CircleAt(P(10, 0), 10)), 8, 5, {}},
        {"point on the circle's centre, smallest", Pair(CircleAt(P(10, 0), 10), PointAt(10, 0)), 4, 5, {}},
        {"concentric circles, largest", Pair(CircleAt(P(10, 0), 10), CircleAt(P(10, 0), 4)), 8, 4, {}},
        {"concentric circle and arc, smallest", Pair(CircleAt(P(10, 0), 10), ArcAt(P(10, 0), 4, 0, 90)), 4, 12, {}},
        {"line through the circle's centre, largest", Pair(LineOf(P(0, 0), P(20, 0)), CircleAt(P(10, 0), 5)), 8, 6,
         {}},
        // Lines that do not cross have no smallest or largest distance.
        {"parallel lines, smallest", parallel, 4, 2, {}},
        {"parallel lines, largest", parallel, 8, 2, {}},
        {"lines on one line, smallest", collinear, 4, 2, {}},
        {"lines on one line, largest", collinear, 8, 2, {}},
        // Fits that fail.
        {"circle on a line", Pair(PointAt(0, 0), [] {
             return MeasureTest::Make<CEngineMeasureObjectCircle>({P(0, 5), P(5, 5), P(10, 5)}, nullptr, false);
         }),
         2, 5, {}},
        {"line on a spot", [](Owned& o) {
             o.Add(CombineTest::Point(0, 9));
             o.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3)}, nullptr, false));
         },
         2, 3, {}},
        {"ellipse on a line", Pair(PointAt(0, 0), [] {
             return MeasureTest::Make<CEngineMeasureObjectEllipse>({P(0, 1), P(1, 1), P(2, 1), P(3, 1), P(4, 1)},
                                                                   nullptr, false);
         }),
         2, 17, {}},
        {"rectangle without corners", Pair(PointAt(0, 0), [] {
             return MeasureTest::Make<CEngineMeasureObjectRectangle>({P(1, 1), P(1, 1), P(5, 5), P(6, 6), P(7, 7)},
                                                                     nullptr, false);
         }),
         2, 129, {}},
        {"point without vertices", [](Owned& o) {
             o.Add(CombineTest::Point(5, 5));
             o.Add(std::make_unique<CEngineMeasureObjectPoint>());
         },
         2, 1, {}},
        // Options that do not fit their sources, as an edited macro may hold.
        {"mask of a rectangle for two points", twoPoints, 2, 129, {}},
        {"mask of a circle for two points", twoPoints, 8, 5, {}},
        {"mask of two lines for two points", twoPoints, 2, 2, {}},
        {"no mask", twoPoints, 2, 0, {}},
        {"smallest distance of two points", twoPoints, 4, 1, {}},
        {"unknown variant", twoPoints, 16, 1, {}},
        {"Z distance of a point and a circle", Pair(PointAt(30, 0), CircleAt(P(10, 0), 10)), 1, 5, {}},
        {"Z distance of a constructed point", [](Owned& o) {
             o.Add(CombineTest::Point(0, 0, 3));
             o.Add(MeasureTest::Make<CEngineMeasureCombineObjectCenterPoint>({P(4, 4, 1)}));
         },
         1, 1, {}},
        {"Z distance of two lines", parallel, 1, 2, {}},
        {"a single reference point", parallel, 2, 2, {P(1, 1)}},
        {"coinciding reference points", parallel, 2, 2, {P(1, 1), P(1, 1)}},
        {"references of lines that do not cross, smallest", parallel, 4, 2, {P(0, 0), P(0, 7)}},
        {"references that are no numbers", parallel, 2, 2, {P(std::nan(""), 0), P(1, 1)}},
        // No distance that is no number.
        {"points at the ends of the number range", Points(P(1e308, 0), P(-1e308, 0)), 2, 1, {}},
    };
    for (const RefusedCase& c : cases) {
        Owned owned;
        c.select(owned);
        Distance distance;
        // A point from before, so that the count of 0 checked below shows that the refusal cleared
        // the object and not that it was empty from the start.
        CKyPoint3D old(7, 7, 0);
        distance.AddPoint(old);
        CEngineMeasureCombineOption option = Option(10003, c.variant, c.mask);
        for (const CKyPoint3D& reference : c.references)
            option.GetPointArray()->Add(reference);
        // Kept for comparison, as the calculation may write to the option it is given.
        const CEngineMeasureCombineOption given = option;
        // A refusal is a return of 0, and by then the points and the results are gone as well.
        EXPECT_EQ(distance.CalcCombineObject(owned.sources, option), 0) << c.name;
        EXPECT_EQ(distance.GetPointCount(), 0) << c.name;
        EXPECT_EQ(distance.GetResultsCounts(), 0) << c.name;
        // Nothing is recorded (points that are no numbers never compare equal).
        EXPECT_EQ(option.GetPointArray()->GetCount(), given.GetPointArray()->GetCount()) << c.name;
        // The variant in the option has to survive a refusal too, so that the caller still holds
        // what was asked for.
        EXPECT_EQ(option.GetOption(), given.GetOption()) << c.name;
    }

    // Not two sources, or an option of another kind: nothing changes.
    Owned owned;
    twoPoints(owned);
    // Shows that the selection is computable, so that the refusals below come from what is changed
    // in them.
    ASSERT_NE(Measure(owned.sources, 2, 1), nullptr);
    std::unique_ptr<Distance> distance = Measure(owned.sources, 2, 1);
    // A single source, with an option that fits the full pair.
    Sources one{owned.sources[0]};
    CEngineMeasureCombineOption option = Option(10003, 2, 1);
    EXPECT_EQ(distance->CalcCombineObject(one, option), 0);
    // The sources are right here and the type is not: 10004 is the angle.
    CEngineMeasureCombineOption angle = Option(10004, 1);
    EXPECT_EQ(distance->CalcCombineObject(owned.sources, angle), 0);
    // The earlier distance of 5 and both its ends remain, unlike in the rows above, where the old
    // point was removed.
    EXPECT_EQ(distance->GetPointCount(), 2);
    EXPECT_DOUBLE_EQ(Raw(*distance, 4), 5.0);
}

// The same rectangle is measured with the live view off and on, and its centre has to be (5, 3)
// both times.
TEST(EngineMeasureCombineObjectDistanceTest, RectangleCentreComesFromItsResultsInEveryView)
{
    for (int live : {0, 1}) {
        // Declared before the shapes so that it is destroyed after them: the rectangle is handed a
        // pointer to this manager.
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        Owned owned;
        owned.Add(CombineTest::Rectangle(0, 0, 10, 6, &manager));
        owned.Add(CombineTest::Point(5, 13));
        std::unique_ptr<Distance> distance = Measure(owned.sources, 2, 129);
        ASSERT_NE(distance, nullptr);
        // From (5, 3) to (5, 13). The streamed value tells which view failed.
        EXPECT_NEAR(Raw(*distance, 4), 10.0, 1e-9) << live;
        EXPECT_TRUE(Near(PointOf(*distance, 0), P(5, 3))) << live;
    }
}

// Shared by the drawing tests: known colours, and a level distance whose pixels can be worked out
// by hand.
class DistanceDrawing : public testing::Test
{
protected:
    void SetUp() override { ShapeTest::UseVividColoursEverywhere(); }

    // A complete horizontal distance from (20, 50) to (120, 50), shown.
    std::unique_ptr<Distance> Horizontal(CKyPoint3D from = P(20, 50), CKyPoint3D to = P(120, 50))
    {
        // The sources are destroyed when this method returns, so the tests draw, hit and move the
        // distance from what it holds itself.
        Owned owned;
        Points(from, to)(owned);
        std::unique_ptr<Distance> distance = Measure(owned.sources, 2, 1);
        // Not an ASSERT, because googletest's fatal assertions need a function that returns void.
        EXPECT_NE(distance, nullptr);
        distance->SetVisible(1);
        // With the label hidden, the lit pixels belong to the dimension line and its arrowheads
        // alone.
        distance->SetVisibleResultValue(0);
        ShapeTest::UseVividColours(*distance->GetEngineDisplayPropertiesPtr());
        return distance;
    }
};

// Samples single pixels on and beside the line. The line lies at y = 50 with its tips at x = 20
// and 120.
TEST_F(DistanceDrawing, DimensionLineWithAnArrowheadAtEachEnd)
{
    std::unique_ptr<Distance> distance = Horizontal();
    const QImage image = ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0);
    EXPECT_TRUE(ShapeTest::At(image, 70, 50, ShapeTest::kLine));
    // Each arrowhead runs 10 pixels back from its tip, 6 wide at its base.
    for (int x : {26, 114}) {
        EXPECT_TRUE(ShapeTest::At(image, x, 49, ShapeTest::kLine)) << x;
        EXPECT_TRUE(ShapeTest::At(image, x, 51, ShapeTest::kLine)) << x;
    }
    // At 8 pixels back the half width is 2.4, so the rows 48 and 52 lie at the edge of the head,
    // and a lit pixel near them is enough.
    for (int x : {28, 112}) {
        EXPECT_TRUE(ShapeTest::LitNear(image, x, 48, 0)) << x;
        EXPECT_TRUE(ShapeTest::LitNear(image, x, 52, 0)) << x;
    }
    // The same row is dark at the middle of the line, so what was lit in it came from the heads.
    EXPECT_TRUE(ShapeTest::IsBlack(image, 70, 48));
    // 12 pixels back from the left tip, past the base of the head.
    EXPECT_TRUE(ShapeTest::IsBlack(image, 32, 48));
    // Here and at 124 the pixels lie beyond the tips: the heads point outwards but end at the
    // measured points.
    EXPECT_TRUE(ShapeTest::IsBlack(image, 16, 50));
    EXPECT_TRUE(ShapeTest::IsBlack(image, 124, 50));

    // The arrowheads keep their size at any zoom: at half zoom the ends are
    // 50 pixels apart and the heads still 10 long.
    const QImage zoomed = ShapeTest::Render(*distance, 0.5, P(0.5, 0.5), 0);
    // At half zoom the tips are at 10 and 60 and the line at y = 25. The columns 18 and 52 are 8
    // back from the tips; heads that shrank with the zoom would be 5 long and leave them dark.
    EXPECT_TRUE(ShapeTest::LitNear(zoomed, 18, 23, 0));
    EXPECT_TRUE(ShapeTest::LitNear(zoomed, 52, 23, 0));
    // 13 back from the tip, so the head has not grown either.
    EXPECT_TRUE(ShapeTest::IsBlack(zoomed, 23, 23));

    distance->SetSelected(1);
    EXPECT_TRUE(ShapeTest::At(ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0), 70, 50, ShapeTest::kSelected));
    EXPECT_TRUE(ShapeTest::At(ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 1), 70, 50,
                              ShapeTest::kDiagramSelected));
    // Selection is taken back first, so that the next picture shows the effect of the mouse alone.
    distance->SetSelected(0);
    distance->SetMouseOvered(1);
    const QImage overed = ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0);
    EXPECT_TRUE(ShapeTest::At(overed, 70, 50, ShapeTest::kLine));
    // The halo shows beside the line, one row below it, while the line keeps its own colour.
    EXPECT_TRUE(ShapeTest::Tinted(overed, 70, 51, ShapeTest::kHalo));
}

// Takes away one condition at a time from a distance that is drawn, and counts the lit pixels of
// the whole picture.
TEST_F(DistanceDrawing, NothingIsDrawnUnlessCompleteVisibleAndOfLength)
{
    // One result is shown so that the label has text to draw; a picture without lit pixels then
    // covers the label as well as the line.
    MeasureTest::ShowResults(10003, {4});
    std::unique_ptr<Distance> distance = Horizontal();
    distance->SetVisibleResultValue(1);
    // The starting point: with everything in place something is drawn, so the zeros below mean
    // something.
    EXPECT_GT(ShapeTest::LitPixels(ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0)), 0);
    distance->SetVisible(0);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0)), 0);
    // Made visible again, so that the status is the one thing that holds the drawing back.
    distance->SetVisible(1);
    distance->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*distance, 1.0, P(0.5, 0.5), 0)), 0);

    // Lines crossing at their middles: a middle distance of 0, its ends on one spot.
    Owned crossing;
    // The lines cross at (50, 50), which becomes both ends. A segment of no length gives the
    // arrowheads no direction.
    Pair(LineOf(P(40, 50), P(60, 50)), LineOf(P(50, 40), P(50, 60)))(crossing);
    std::unique_ptr<Distance> zero = Measure(crossing.sources, 2, 2);
    ASSERT_NE(zero, nullptr);
    zero->SetVisible(1);
    // The label is switched on and still nothing may be lit, so a distance of 0 hides its text
    // too.
    zero->SetVisibleResultValue(1);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*zero, 1.0, P(0.5, 0.5), 0)), 0);
}

// Uses three squares against the line from (20, 50) to (120, 50), then moves it by the index of a
// point: -1 for both ends, 0 or 1 for one of them.
TEST_F(DistanceDrawing, HitTestBoundsMovesAndNoDrawingEntity)
{
    std::unique_ptr<Distance> distance = Horizontal();
    using ShapeTest::Square;
    // Holds the whole line, so its edges do not cross it.
    CKyPoint3DArray whole = Square(10, 40, 130, 60);
    // Cuts through the middle and holds neither end.
    CKyPoint3DArray across = Square(60, 40, 80, 60);
    CKyPoint3DArray apart = Square(60, 60, 80, 80);
    EXPECT_EQ(distance->HitTest(whole, 0), CEngineDrawObjectBase::kHitWhole);
    // In point mode only a crossing counts.
    EXPECT_EQ(distance->HitTest(whole, 1), CEngineDrawObjectBase::kHitNone);
    EXPECT_EQ(distance->HitTest(across, 1), CEngineDrawObjectBase::kHitWhole);
    EXPECT_EQ(distance->HitTest(apart, 0), CEngineDrawObjectBase::kHitNone);
    // The height is 0: the bounds come from the two ends and leave out the arrowheads.
    EXPECT_EQ(distance->GetBoundRect(), CKyRect(20, 50, 120, 50));
    EXPECT_EQ(distance->DXFExport(), nullptr);
    EXPECT_EQ(distance->IsValidMultiPoints(), 0);
    EXPECT_EQ(distance->GetCompletionPoints(), 2);

    // All points move with the label, which keeps its place beside them.
    const CKyPoint3D label = LabelPoint(*distance, 1);
    CKyPoint3D delta(5, -3, 0);
    distance->OffsetPoint(delta, -1);
    EXPECT_TRUE(Near(PointOf(*distance, 0), P(25, 47)));
    EXPECT_TRUE(Near(LabelPoint(*distance, 1), P(label.x + 5, label.y - 3)));
    EXPECT_DOUBLE_EQ(Raw(*distance, 4), 100.0);
    // One point moves: the label is placed again, the distance stays as measured.
    CKyPoint3D along(10, 0, 0);
    // The second end goes from (125, 47) to (135, 47), while the first stays at (25, 47).
    distance->OffsetPoint(along, 1);
    EXPECT_TRUE(Near(PointOf(*distance, 1), P(135, 47)));
    // The middle is worked out anew: (25 + 135) / 2 = 80. The text then takes its usual place from
    // there, 50 to the right and 30 less in Y.
    EXPECT_TRUE(Near(LabelPoint(*distance, 0), P(80, 47)));
    EXPECT_TRUE(Near(LabelPoint(*distance, 1), P(130, 17)));
    // The ends are now 110 apart, but a move does not measure again, so the result is still 100.
    EXPECT_DOUBLE_EQ(Raw(*distance, 4), 100.0);
    // There is no point 2, so the call changes nothing and the second end stays where it was.
    distance->OffsetPoint(along, 2);
    EXPECT_TRUE(Near(PointOf(*distance, 1), P(135, 47)));

    distance->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    // The square still meets the line; it is the status that keeps it from being hit.
    EXPECT_EQ(distance->HitTest(whole, 0), CEngineDrawObjectBase::kHitNone);
}

} // namespace
