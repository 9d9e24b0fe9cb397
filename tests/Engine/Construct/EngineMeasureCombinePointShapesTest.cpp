// The constructed centre point and the circle, arc and ellipse made through
// selected points, from real measured shapes of known geometry.

#include "Engine/Construct/EngineMeasureCombineObjectArc.h"
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircle.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineObjectEllipse.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

using CombineTest::Near;
using CombineTest::OnCircle;
using CombineTest::Owned;
using CombineTest::OnEllipse;
using CombineTest::Option;
using CombineTest::Options;
using CombineTest::P;
using CombineTest::PointOf;
using CombineTest::Sources;
using CombineTest::Through;
using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using CenterPoint = CEngineMeasureCombineObjectCenterPoint;

// The centre point of the sources; NaN when the calculation refuses them.
CKyPoint3D CentreOf(Sources sources)
{
    // A refused calculation yields NaN, which equals no number and so cannot be mistaken for a
    // centre at the origin. Exceptions are not caught here.
    CenterPoint centre;
    CEngineMeasureCombineOption option = Option(10001, 1);
    if (centre.CalcCombineObject(sources, option) != 1)
        return P(std::nan(""), std::nan(""), std::nan(""));
    EXPECT_EQ(centre.GetPointCount(), 1);
    return PointOf(centre, 0);
}

struct CentreCase
{
    const char* name;
    // Builds the sources when the case runs. They go into the caller's Owned, which has to live
    // until the centre has been calculated.
    std::function<void(Owned&)> select;
    CKyPoint3D centre;
    // 1e-9 where the centre follows directly from the points, 1e-4 where a fitted ellipse takes
    // part.
    double tolerance;
};

TEST(EngineMeasureCombinePointShapesTest, CentresOfEveryKindOfSource)
{
    // Several expected centres tell a centroid from a mean of vertices. The bent polyline (0, 0),
    // (30, 0), (30, 30) has its area centroid at (60/3, 30/3) = (20, 10). The straight one weights
    // its edges by length: (10 * 5 + 30 * 25) / 40 = 20, while its vertices would average 16.7.
    const CentreCase cases[] = {
        {"line", [](Owned& o) { o.Add(CombineTest::Line(P(0, 0), P(10, 6))); }, P(5, 3), 1e-9},
        {"fitted line of four points",
         [](Owned& o) { o.Add(Through<CEngineMeasureObjectLine>({P(0, 1), P(10, 1), P(20, 1), P(30, 1)})); },
         P(15, 1), 1e-9},
        {"circle through (0, 10), (10, 0), (20, 10)",
         [](Owned& o) { o.Add(Through<CEngineMeasureObjectCircle>({P(0, 10), P(10, 0), P(20, 10)})); }, P(10, 10),
         1e-9},
        {"arc", [](Owned& o) { o.Add(CombineTest::Arc(P(-4, 7), 12.0, 30.0, 150.0)); }, P(-4, 7), 1e-9},
        {"ellipse", [](Owned& o) { o.Add(CombineTest::Ellipse(P(30, 40), 8.0, 4.0)); }, P(30, 40), 1e-4},
        {"polygon", [](Owned& o) {
             o.Add(Through<CEngineMeasureObjectPolygon>({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}));
         },
         P(5, 5), 1e-9},
        {"polyline enclosing area",
         [](Owned& o) { o.Add(Through<CEngineMeasureObjectPolyline>({P(0, 0), P(30, 0), P(30, 30)})); },
         P(20, 10), 1e-9},
        {"polyline on one line, its edges' centroid",
         [](Owned& o) { o.Add(Through<CEngineMeasureObjectPolyline>({P(0, 0), P(10, 0), P(40, 0)})); }, P(20, 0),
         1e-9},
        {"rectangle given by a point on each side",
         [](Owned& o) {
             // The first two points give the base line y = 0, and the others each fix one side: x
             // = 12, y = 8 and x = -2. The centre is ((12 - 2) / 2, 8 / 2) = (5, 4); the base
             // points are not corners.
             o.Add(Through<CEngineMeasureObjectRectangle>({P(0, 0), P(10, 0), P(12, 5), P(5, 8), P(-2, 4)}));
         },
         P(5, 4), 1e-9},
        {"turned rectangle",
         [](Owned& o) {
             // The square of side 10 turned by 45 degrees about (0, 0).
             const double h = 10.0 / std::sqrt(2.0);
             // The corners are (0, 0), (h, h), (0, 2h) and (-h, h). The last three points are the
             // middles of the remaining sides, and the diagonals cross at (0, h).
             o.Add(Through<CEngineMeasureObjectRectangle>(
                 {P(0, 0), P(h, h), P(h / 2, 1.5 * h), P(-h / 2, 1.5 * h), P(-h / 2, h / 2)}));
         },
         P(0, 10.0 / std::sqrt(2.0)), 1e-9},
        {"a point and a circle centred at (10, 20)",
         [](Owned& o) {
             // Each source counts once whatever its size, so the result is the plain mean of (0,
             // 0) and (10, 20).
             o.Add(CombineTest::Point(0, 0));
             o.Add(CombineTest::Circle(P(10, 20), 5.0));
         },
         P(5, 10), 1e-9},
        {"three points, z 2, 4 and 6",
         [](Owned& o) {
             // Heights are averaged like the other coordinates: (2 + 4 + 6) / 3 = 4.
             o.Add(CombineTest::Point(0, 0, 2));
             o.Add(CombineTest::Point(3, 0, 4));
             o.Add(CombineTest::Point(0, 3, 6));
         },
         P(1, 1, 4), 1e-9},
        {"two points",
         [](Owned& o) {
             o.Add(CombineTest::Point(-2, 8));
             o.Add(CombineTest::Point(6, 4));
         },
         P(2, 6), 1e-9},
        {"constructed circle, arc and ellipse and a centre point",
         [](Owned& o) {
             // The local point lists are destroyed when this function returns, before the centre
             // is calculated. The constructed shapes must therefore hold their own points and
             // results and not lean on their sources.
             Owned points;
             for (const CKyPoint3D& p : OnCircle(P(40, 0), 10.0, 5, 0.0, 40.0))
                 points.Add(CombineTest::Point(p.x, p.y));
             auto circle = std::make_unique<CEngineMeasureCombineObjectCircle>();
             auto arc = std::make_unique<CEngineMeasureCombineObjectArc>();
             auto ellipse = std::make_unique<CEngineMeasureCombineObjectEllipse>();
             auto centre = std::make_unique<CenterPoint>();
             CEngineMeasureCombineOption c = Option(10007, 0);
             CEngineMeasureCombineOption a = Option(10008, 0);
             EXPECT_EQ(circle->CalcCombineObject(points.sources, c), 1);
             EXPECT_EQ(arc->CalcCombineObject(points.sources, a), 1);
             Owned five;
             for (const CKyPoint3D& p : OnEllipse(P(-40, 0), 9.0, 3.0))
                 five.Add(CombineTest::Point(p.x, p.y));
             CEngineMeasureCombineOption e = Option(10009, 0);
             EXPECT_EQ(ellipse->CalcCombineObject(five.sources, e), 1);
             Owned two;
             two.Add(CombineTest::Point(0, 30));
             two.Add(CombineTest::Point(0, 50));
             CEngineMeasureCombineOption p = Option(10001, 1);
             EXPECT_EQ(centre->CalcCombineObject(two.sources, p), 1);
             // The four centres average to x = (40 + 40 - 40 + 0) / 4 = 10 and y = 40 / 4 = 10.
             // The constructed centre point counts with its own position.
             o.Add(std::move(circle));
             o.Add(std::move(arc));
             o.Add(std::move(ellipse));
             o.Add(std::move(centre));
         },
         // (40, 0), (40, 0), (-40, 0), (0, 40).
         P(10, 10), 1e-4},
    };
    for (const CentreCase& c : cases) {
        // A fresh list for each case, as sources left from the one before would shift the mean.
        Owned owned;
        c.select(owned);
        EXPECT_TRUE(Near(CentreOf(owned.sources), c.centre, c.tolerance)) << c.name;
    }
}

TEST(EngineMeasureCombinePointShapesTest, CentreIsAMeasuredPointOfTheCentre)
{
    // Turns on results 1 and 2 for type 10001; the checks below read x under 1 and y under 2.
    MeasureTest::ShowResults(10001, {1, 2});
    for (int live : {0, 1}) {
        // Declared before the centre point, so it is destroyed after it and the parent pointer
        // stays valid throughout.
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        Owned owned;
        owned.Add(CombineTest::Circle(P(10, 20), 5.0));
        CenterPoint centre;
        centre.SetParentManager(&manager);
        // Type 10004 with variant 9 does not belong to a centre point, whose type is 10001, yet
        // the calculation must succeed.
        CEngineMeasureCombineOption option = Option(10004, 9);
        ASSERT_EQ(centre.CalcCombineObject(owned.sources, option), 1);
        EXPECT_EQ(centre.GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        EXPECT_EQ(TypesOf(centre), (std::vector<int>{1, 2}));
        EXPECT_NEAR(Raw(centre, 1), 10.0, 1e-9);
        // Live view turns the sign of the y result. The position itself does not change, as the
        // label points below are the same in both rounds.
        EXPECT_NEAR(Raw(centre, 2), live ? -20.0 : 20.0, 1e-9);
        EXPECT_TRUE(Near(LabelPoint(centre, 0), P(10, 20), 1e-9));
        // The second label point lies 50 to the right of the centre and 30 less in y: (10 + 50, 20
        // - 30).
        EXPECT_TRUE(Near(LabelPoint(centre, 1), P(60, -10), 1e-9));
        EXPECT_NE(centre.GetResultDisplayPtr()->GetResultString(), L"");
        // Neither compared nor kept: the option is another kind's.
        EXPECT_EQ(*centre.GetCombineOption(), CEngineMeasureCombineOption());
    }
}

TEST(EngineMeasureCombinePointShapesTest, CentreSkipsSourcesThatHaveNone)
{
    // Collinear vertices fit no circle or ellipse, coinciding ones no line:
    // such sources add no centre at the origin.
    Owned owned;
    // The one source here with a centre. If the six others counted as points at the origin, the
    // mean would be (6/7, 8/7) instead of (6, 8).
    owned.Add(CombineTest::Point(6, 8));
    owned.Add(MeasureTest::Make<CEngineMeasureObjectCircle>({P(0, 0), P(5, 0), P(10, 0)}, nullptr, false));
    owned.Add(MeasureTest::Make<CEngineMeasureObjectArc>({P(0, 0), P(5, 0), P(10, 0)}, nullptr, false));
    owned.Add(MeasureTest::Make<CEngineMeasureObjectEllipse>({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)},
                                                             nullptr, false));
    owned.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3)}, nullptr, false));
    owned.Add(MeasureTest::Make<CEngineMeasureObjectPolygon>({}, nullptr, false));
    // A distance has no centre and is passed over in the calculation, although a selection that
    // contains one is not offered for combining.
    owned.Add(std::make_unique<CEngineMeasureCombineObjectDistance>());
    EXPECT_TRUE(Near(CentreOf(owned.sources), P(6, 8)));

    // None left: 0, with the former point gone.
    owned.sources.erase(owned.sources.begin());
    CenterPoint centre;
    CKyPoint3D old(1, 1, 0);
    // Gives the object an earlier position, to show that a failed calculation clears it and does
    // not leave an outdated point behind.
    centre.AddPoint(old);
    CEngineMeasureCombineOption option = Option(10001, 1);
    EXPECT_EQ(centre.CalcCombineObject(owned.sources, option), 0);
    EXPECT_EQ(centre.GetPointCount(), 0);
    Sources none;
    EXPECT_EQ(centre.CalcCombineObject(none, option), 0);

    // Centres whose sum leaves the number range give no centre, not infinity.
    Owned far;
    // The sum 3e308 exceeds the largest double, about 1.8e308, though the mean of 1.5e308 would
    // fit. The overflow must end in 0 and no point.
    far.Add(CombineTest::Point(1.5e308, 0));
    far.Add(CombineTest::Point(1.5e308, 0));
    EXPECT_EQ(centre.CalcCombineObject(far.sources, option), 0);
    EXPECT_EQ(centre.GetPointCount(), 0);
}

TEST(EngineMeasureCombinePointShapesTest, CentreRefusesAPointWithoutPlaceAndAShortRectangle)
{
    // These inputs raise an exception, unlike the shapes without a centre above, which are
    // skipped. A caller has to be ready for both outcomes.
    CEngineMeasureCombineOption option = Option(10001, 1);
    {
        Owned owned;
        owned.Add(CombineTest::Point(1, 1));
        // A measured point that was never given a vertex. The sound point before it does not save
        // the calculation.
        owned.Add(std::make_unique<CEngineMeasureObjectPoint>());
        CenterPoint centre;
        EXPECT_THROW(centre.CalcCombineObject(owned.sources, option), std::invalid_argument);
    }
    {
        Owned owned;
        // A rectangle needs five points, two for the base line and one for each other side. Here
        // the last is missing.
        owned.Add(MeasureTest::Make<CEngineMeasureObjectRectangle>({P(0, 0), P(10, 0), P(12, 5), P(5, 8)}, nullptr,
                                                                   false));
        CenterPoint centre;
        EXPECT_THROW(centre.CalcCombineObject(owned.sources, option), std::invalid_argument);
    }
    // Completing a centre point that holds no point raises the same exception.
    CenterPoint empty;
    EXPECT_THROW(empty.Completion(), std::invalid_argument);
}

struct OfferCase
{
    const char* name;
    std::vector<int> types;
    bool offered;
};

// Asks the kind about each selection and checks the answer inside the loop. The kind is passed as
// the base class, so one function serves the centre point, circle, arc and ellipse.
std::vector<bool> OffersFor(CEngineMeasureCombineObjectBase& kind, int type, const std::vector<OfferCase>& cases)
{
    std::vector<bool> offered;
    for (const OfferCase& c : cases) {
        Owned owned = CombineTest::SelectionOf(c.types);
        // Starts empty for each selection, since the next check ties a nonzero answer to a
        // nonempty list and leftovers would break that tie.
        Options options;
        const int result = kind.CanCombineObject(owned.sources, options);
        EXPECT_EQ(result != 0, !options.empty()) << c.name;
        if (result) {
            // Exactly one offer of the kind is expected, with variant 1 for the centre point and 0
            // for the others. These are the variants the calculations in these tests are given, as
            // in Option(10001, 1) and Option(10007, 0).
            EXPECT_EQ(CombineTest::OffersOf(options, type),
                      (std::vector<CombineTest::Offer>{{type == 10001 ? 1u : 0u, 0u}}))
                << c.name;
        }
        EXPECT_EQ(result != 0, c.offered) << c.name;
        offered.push_back(result != 0);
    }
    return offered;
}

TEST(EngineMeasureCombinePointShapesTest, WhichSelectionsAreOffered)
{
    CenterPoint centre;
    // A lone point is refused, measured or constructed, while two points or a single shape are
    // enough. One distance, angle, tolerance or plain draw object bars the whole selection, even
    // beside sources that would do by themselves.
    OffersFor(centre, 10001,
              {
                  {"one point", {1001}, false},
                  {"one centre point", {10001}, false},
                  {"two points", {1001, 1001}, true},
                  {"one line", {1002}, true},
                  {"one of each shape", {1003}, true},
                  {"ellipse", {1004}, true},
                  {"polyline", {1005}, true},
                  {"polygon", {1006}, true},
                  {"rectangle", {1007}, true},
                  {"arc", {1008}, true},
                  {"constructed line, circle, arc, ellipse", {10006}, true},
                  {"constructed ellipse", {10009}, true},
                  {"points of every kind", {1001, 10001, 10002, 10005}, true},
                  {"a point and a line", {1001, 1002}, true},
                  {"a distance among them", {1001, 1002, 10003}, false},
                  {"an angle", {10004}, false},
                  {"a tolerance", {1003, 10011}, false},
                  {"a plain draw object", {1003, 7}, false},
              });
    CEngineMeasureCombineObjectCircle circle;
    CEngineMeasureCombineObjectArc arc;
    // Shared by circle and arc, which follow the same rule: three or more points, measured or
    // constructed, and nothing else. Three points with a circle are refused although the points
    // alone would be enough.
    const std::vector<OfferCase> throughThree = {
        {"two points", {1001, 1001}, false},
        {"two points and a line", {1001, 1001, 1002}, false},
        {"three points", {1001, 10002, 10005}, true},
        {"four points and a centre point", {1001, 1001, 1001, 1001, 10001}, true},
        {"three points and a circle", {1001, 1001, 1001, 1003}, false},
    };
    OffersFor(circle, 10007, throughThree);
    OffersFor(arc, 10008, throughThree);
    CEngineMeasureCombineObjectEllipse ellipse;
    // The ellipse follows the same rule with a minimum of five. A line neither makes up for a
    // missing fifth point nor may accompany five.
    OffersFor(ellipse, 10009,
              {
                  {"four points", {1001, 1001, 1001, 1001}, false},
                  {"five points", {1001, 1001, 10001, 10002, 10005}, true},
                  {"five points and a line", {1001, 1001, 1001, 1001, 1001, 1002}, false},
                  {"four points and a line", {1001, 1001, 1001, 1001, 1002}, false},
              });
}

// One list of points that is used twice: as separate point sources for the constructed shape and
// as the vertices of the measured one.
struct ThroughCase
{
    const char* name;
    std::vector<CKyPoint3D> points;
};

// A shape made through the points' measured points equals the measured shape
// through the same points: results, label and, for the arc, its span.
template <typename Combined, typename Measured> void ExpectSameAsMeasured(const std::vector<ThroughCase>& cases)
{
    for (const ThroughCase& c : cases) {
        Owned owned;
        for (const CKyPoint3D& p : c.points)
            owned.Add(CombineTest::Point(p.x, p.y, p.z));
        Combined combined;
        CEngineMeasureCombineOption option = Option(Combined::kType, 0);
        // The comparisons below need a finished shape. A failure here leaves the function, so the
        // remaining cases are not run.
        ASSERT_EQ(combined.CalcCombineObject(owned.sources, option), 1) << c.name;
        auto measured = Through<Measured>(c.points);
        // Points and results are compared without a tolerance. Both shapes get the same points in
        // the same order, so a difference in the last bit would mean that they are calculated in
        // different ways.
        EXPECT_EQ(*combined.GetPoints(), *measured->GetPoints()) << c.name;
        EXPECT_EQ(TypesOf(combined), TypesOf(*measured)) << c.name;
        for (int type : TypesOf(*measured))
            EXPECT_EQ(Raw(combined, type), Raw(*measured, type)) << c.name << " result " << type;
        EXPECT_TRUE(Near(LabelPoint(combined, 0), LabelPoint(*measured, 0))) << c.name;
        EXPECT_TRUE(Near(LabelPoint(combined, 1), LabelPoint(*measured, 1))) << c.name;
        // Unlike the centre point, these shapes keep the option they were made with.
        EXPECT_EQ(combined.GetCombineOption()->GetType(), Combined::kType);
    }
}

TEST(EngineMeasureCombinePointShapesTest, ShapesThroughPointsAreTheMeasuredShapes)
{
    // Twelve points from 5 to 302 degrees, 27 degrees apart. The shifts in x below take them off
    // the circle, so no circle passes through all of them and the two fits have to agree on a
    // compromise.
    std::vector<CKyPoint3D> noisy = OnCircle(P(120, -40), 35.0, 12, 5.0, 27.0);
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i].x += (i % 3 == 0 ? 0.4 : -0.3);
    const std::vector<ThroughCase> circles = {
        {"(0, 10), (10, 0), (20, 10)", {P(0, 10), P(10, 0), P(20, 10)}},
        {"twelve noisy points", noisy},
        {"points with heights", {P(0, 0, 5), P(8, 0, 6), P(8, 8, 7), P(0, 8, 8)}},
    };
    ExpectSameAsMeasured<CEngineMeasureCombineObjectCircle, CEngineMeasureObjectCircle>(circles);
    // The second case lists the quarter as 90, 0 and 45 degrees, so the span must not depend on
    // how the points are ordered differently between the two shapes. The third runs from 300 over
    // 360 to 60 degrees, where the end angle is numerically below the start.
    ExpectSameAsMeasured<CEngineMeasureCombineObjectArc, CEngineMeasureObjectArc>(
        {{"quarter, in order", OnCircle(P(0, 0), 10.0, 3, 0.0, 45.0)},
         {"the same points in another order", {P(0, 10), P(10, 0), P(7.0710678118654755, 7.0710678118654755)}},
         {"across the wrap", OnCircle(P(5, 5), 20.0, 5, 300.0, 30.0)}});
    std::vector<CKyPoint3D> turned;
    // Nine points 40 degrees apart on an ellipse with half axes 30 and 12, turned by 0.5 radians
    // and then moved to (200, 100). The turn must come before the move, or the centre would swing
    // around the origin.
    for (int i = 0; i < 9; ++i) {
        const double t = i * 2.0 * std::numbers::pi / 9.0;
        const double x = 30.0 * std::cos(t);
        const double y = 12.0 * std::sin(t);
        turned.push_back(P(200 + x * std::cos(0.5) - y * std::sin(0.5), 100 + x * std::sin(0.5) + y * std::cos(0.5)));
    }
    ExpectSameAsMeasured<CEngineMeasureCombineObjectEllipse, CEngineMeasureObjectEllipse>(
        {{"upright, eight points", OnEllipse(P(30, 40), 8.0, 4.0)}, {"turned, nine points", turned}});
}

TEST(EngineMeasureCombinePointShapesTest, TheArcClonesItsSpan)
{
    Owned owned;
    // Points at 0, 45 and 90 degrees, which give the arc a real span to copy.
    for (const CKyPoint3D& p : OnCircle(P(0, 0), 10.0, 3, 0.0, 45.0))
        owned.Add(CombineTest::Point(p.x, p.y));
    CEngineMeasureCombineObjectArc arc;
    CEngineMeasureCombineOption option = Option(10008, 0);
    ASSERT_EQ(arc.CalcCombineObject(owned.sources, option), 1);
    std::unique_ptr<CEngineDrawObjectBase> clone(arc.AllocateObject(1));
    auto& copied = dynamic_cast<CEngineMeasureCombineObjectArc&>(*clone);
    EXPECT_EQ(copied.GetStartAngle(), arc.GetStartAngle());
    EXPECT_EQ(copied.GetEndAngle(), arc.GetEndAngle());
    EXPECT_EQ(copied.GetEndDf(), arc.GetEndDf());
    // Guards the comparisons above: if the value were zero, a clone that had copied nothing could
    // still look equal.
    EXPECT_NE(arc.GetEndDf(), 0.0);
}

TEST(EngineMeasureCombinePointShapesTest, ShapesThroughPointsTakeFirstPointsAndFailWithoutAShape)
{
    // A source holding two vertices gives its first.
    Owned owned;
    // Had the second vertex (100, 100) been taken as well, the circle would hold four points and
    // miss its centre. With the first alone it runs through (0, 10), (10, 0) and (20, 10).
    owned.Add(MeasureTest::Make<CEngineMeasureObjectPoint>({P(0, 10), P(100, 100)}));
    owned.Add(CombineTest::Point(10, 0));
    owned.Add(CombineTest::Point(20, 10));
    CEngineMeasureCombineObjectCircle circle;
    CEngineMeasureCombineOption option = Option(10007, 0);
    ASSERT_EQ(circle.CalcCombineObject(owned.sources, option), 1);
    EXPECT_EQ(circle.GetPointCount(), 3);
    // The centre is (10, 10) and the radius 10, so all three results checked here are 10.
    EXPECT_NEAR(Raw(circle, 1), 10.0, 1e-9);
    EXPECT_NEAR(Raw(circle, 2), 10.0, 1e-9);
    EXPECT_NEAR(Raw(circle, 8), 10.0, 1e-9);

    // Collinear points fit no circle or ellipse.
    Owned line;
    // Five points at x = 0, 3, 6, 9 and 12 with y = 1. That is enough for an ellipse, so the
    // refusal comes from their position and not from their number.
    for (int i = 0; i < 5; ++i)
        line.Add(CombineTest::Point(i * 3.0, 1.0));
    CEngineMeasureCombineObjectCircle flat;
    EXPECT_EQ(flat.CalcCombineObject(line.sources, option), 0);
    // A failed fit leaves no results behind that could be shown as if they were measured.
    EXPECT_EQ(flat.GetResultsCounts(), 0);
    CEngineMeasureCombineObjectEllipse ellipse;
    CEngineMeasureCombineOption forEllipse = Option(10009, 0);
    EXPECT_EQ(ellipse.CalcCombineObject(line.sources, forEllipse), 0);
    EXPECT_NE(ellipse.GetStatus(), CEngineDrawObjectBase::kStatusComplete);

    // A point without vertices is no source.
    Owned missing;
    // The two sound points come first, so the calculation meets the empty one last. It answers
    // with an exception and not with the 0 of a fit that finds no shape.
    missing.Add(CombineTest::Point(0, 0));
    missing.Add(CombineTest::Point(5, 0));
    missing.Add(std::make_unique<CEngineMeasureObjectPoint>());
    CEngineMeasureCombineObjectArc arc;
    CEngineMeasureCombineOption forArc = Option(10008, 0);
    EXPECT_THROW(arc.CalcCombineObject(missing.sources, forArc), std::invalid_argument);
}

} // namespace
