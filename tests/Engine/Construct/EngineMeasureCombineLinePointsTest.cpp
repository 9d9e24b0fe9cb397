// The constructed line (through points, perpendicular, bisecting, tangents),
// the intersection point of every pairing of its table, and the segment
// points (even division, percentage, angle), from real measured shapes.

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Construct/EngineMeasureCombineObjectIntersectionPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectLine.h"
#include "Engine/Construct/EngineMeasureCombineObjectSegmentPoint.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "tests/Engine/Construct/CombineTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <typeinfo>
#include <vector>

using CombineTest::Near;
using CombineTest::OnCircle;
using CombineTest::Option;
using CombineTest::Options;
using CombineTest::Owned;
using CombineTest::P;
using CombineTest::PointOf;
using CombineTest::Sources;
using CombineTest::Through;
using MeasureTest::Raw;

namespace R = EngineMeasureResult;

namespace {

using Line = CEngineMeasureCombineObjectLine;
using Intersection = CEngineMeasureCombineObjectIntersectionPoint;
using Segment = CEngineMeasureCombineObjectSegmentPoint;

std::vector<CKyPoint3D> PointsOf(const CKyPoint3DArray& array)
{
    return std::vector<CKyPoint3D>(array.begin(), array.end());
}

// ---- constructed line

struct LineOfferCase
{
    const char* name;
    std::function<void(Owned&)> select;
    // Expected pairs of option bits and object mask: {6, 4} is bits 2 and 4 offered together for
    // two circles. An empty list also means that CanCombineObject must return 0.
    std::vector<CombineTest::Offer> offers;
};

TEST(EngineMeasureCombineLinePointsTest, LineOffersForEachSelection)
{
    // Builds a filler for n point objects. The inner lambda takes n by value because it is called
    // from the table long after this call has returned. The points (0, 0), (1, 2), (2, 4) and so
    // on are distinct, so two of them already settle a line.
    const auto points = [](int n) {
        return [n](Owned& o) {
            for (int i = 0; i < n; ++i)
                o.Add(CombineTest::Point(i, 2 * i));
        };
    };
    const LineOfferCase cases[] = {
        {"one point", points(1), {}},
        {"two points", points(2), {{0, 0}}},
        {"five centre points",
         [](Owned& o) {
             for (int i = 0; i < 5; ++i)
                 o.Add(CombineTest::Selected(10001));
         },
         {{0, 0}}},
        {"point and line", [](Owned& o) {
             o.Add(CombineTest::Point(0, 5));
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
         }, {{0, 3}}},
        {"line and point", [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Point(0, 5));
         }, {{0, 3}}},
        {"crossing lines", [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Line(P(0, 5), P(10, 8)));
         }, {{1, 2}}},
        {"parallel lines", [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Line(P(0, 5), P(10, 5)));
         }, {}},
        {"circles apart", [](Owned& o) {
             o.Add(CombineTest::Circle(P(0, 0), 5));
             // The centres are 20 apart and the radii add up to 8, so both kinds of tangent exist
             // and both bits are set: 2 + 4 = 6.
             o.Add(CombineTest::Circle(P(20, 0), 3));
         }, {{6, 4}}},
        {"overlapping circles", [](Owned& o) {
             o.Add(CombineTest::Circle(P(0, 0), 5));
             // The distance 4 lies between the radii's difference 2 and their sum 8. The circles
             // overlap, no inner tangent exists and bit 4 alone remains.
             o.Add(CombineTest::Circle(P(4, 0), 3));
         }, {{4, 4}}},
        {"concentric circles", [](Owned& o) {
             o.Add(CombineTest::Circle(P(0, 0), 5));
             o.Add(CombineTest::Circle(P(0, 0), 3));
         }, {}},
        {"point and circle", [](Owned& o) {
             o.Add(CombineTest::Point(0, 0));
             o.Add(CombineTest::Circle(P(20, 0), 3));
         }, {}},
        {"line and circle", [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Circle(P(20, 0), 3));
         }, {}},
    };
    for (const LineOfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        Owned owned;
        c.select(owned);
        Line line;
        Options options;
        EXPECT_EQ(line.CanCombineObject(owned.sources, options), c.offers.empty() ? 0 : 1);
        EXPECT_EQ(CombineTest::OffersOf(options, 10006), c.offers);
    }
}

// Calculates a line from copies of the sources and the option. Whatever the calculation writes
// into the option is lost here, so the tangent test, which reads its result from there, calls
// CalcCombineObject itself. The line is returned on failure too, so callers can check that it
// holds no points.
std::unique_ptr<Line> LineOf(Sources sources, CEngineMeasureCombineOption option, int expected = 1)
{
    auto line = std::make_unique<Line>();
    EXPECT_EQ(line->CalcCombineObject(sources, option), expected);
    return line;
}

// Runs the same pair in both orders: the line has to find out which source is the point, since the
// foot must be the second vertex either way.
TEST(EngineMeasureCombineLinePointsTest, PerpendicularRunsFromThePointToItsFoot)
{
    for (bool pointFirst : {true, false}) {
        SCOPED_TRACE(pointFirst);
        Owned owned;
        auto point = MeasureTest::Make<CEngineMeasureObjectPoint>({P(10, 20, 3), P(14, 24, 5)});
        auto line = CombineTest::Line(P(0, 0), P(40, 40));
        if (pointFirst) {
            owned.Add(std::move(point));
            owned.Add(std::move(line));
        } else {
            owned.Add(std::move(line));
            owned.Add(std::move(point));
        }
        std::unique_ptr<Line> made = LineOf(owned.sources, Option(10006, 0, 3));
        ASSERT_EQ(made->GetPointCount(), 2);
        // The mean of the point's vertices, then its foot on the line.
        EXPECT_TRUE(Near(PointOf(*made, 0), P(12, 22, 4)));
        EXPECT_TRUE(Near(PointOf(*made, 1), P(17, 17, 0), 1e-9));
        // Measured in the plane: the offsets are 5 and -5, giving sqrt(50). The height difference
        // of 4 is left out; with it the value would be sqrt(66).
        EXPECT_NEAR(Raw(*made, R::kDistance), 5.0 * std::sqrt(2.0), 1e-9);
        EXPECT_EQ(made->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    }
    // An option that names no point and line is refused.
    Owned two;
    two.Add(CombineTest::Line(P(0, 0), P(40, 40)));
    two.Add(CombineTest::Line(P(0, 10), P(40, 0)));
    EXPECT_EQ(LineOf(two.sources, Option(10006, 0, 3), 0)->GetPointCount(), 0);
    // Borrows the first line, which the selection keeps owning. A wrong number of sources throws,
    // unlike the wrong kinds of source above, which return 0.
    Sources one{two.sources[0]};
    Line line;
    CEngineMeasureCombineOption option = Option(10006, 0, 3);
    EXPECT_THROW(line.CalcCombineObject(one, option), std::invalid_argument);
}

// The line is built from end points, not from the angle. The ends nearer to the crossing give the
// first midpoint and the farther ones the second, so with arms of unequal length the result does
// not halve the angle between them.
TEST(EngineMeasureCombineLinePointsTest, BisectingLineJoinsTheMidPointsOfNearAndFarEnds)
{
    // An L shape meeting at (0, 0): M1 at the corner, M2 between the far ends.
    Owned l;
    l.Add(CombineTest::Line(P(0, 0), P(40, 0)));
    // Its far end is stored first, so the near end has to be chosen by distance and not by vertex
    // index. The far ends (40, 0) and (0, 20) then give the midpoint (20, 10).
    l.Add(CombineTest::Line(P(0, 20), P(0, 0)));
    std::unique_ptr<Line> corner = LineOf(l.sources, Option(10006, 1, 2));
    EXPECT_TRUE(Near(PointOf(*corner, 0), P(0, 0)));
    EXPECT_TRUE(Near(PointOf(*corner, 1), P(20, 10)));
    // Crossing lines: the near ends are those closer to the crossing.
    Owned x;
    x.Add(CombineTest::Line(P(-10, 0), P(30, 0)));
    // The lines cross at (0, 0). The near ends (-10, 0) and (0, -5) give (-5, -2.5), the far ends
    // (30, 0) and (0, 50) give (15, 25). The joined line misses the crossing itself.
    x.Add(CombineTest::Line(P(0, 50), P(0, -5)));
    std::unique_ptr<Line> crossing = LineOf(x.sources, Option(10006, 1, 2));
    EXPECT_TRUE(Near(PointOf(*crossing, 0), P(-5, -2.5)));
    EXPECT_TRUE(Near(PointOf(*crossing, 1), P(15, 25)));
    // Parallel lines give no points, so no line.
    Owned parallel;
    parallel.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    parallel.Add(CombineTest::Line(P(0, 5), P(10, 5)));
    EXPECT_EQ(LineOf(parallel.sources, Option(10006, 1, 2), 0)->GetPointCount(), 0);
}

TEST(EngineMeasureCombineLinePointsTest, TangentsComeBackInTheOptionAndTouchBothCircles)
{
    struct TangentCase
    {
        CKyPoint3D c1;
        double r1;
        CKyPoint3D c2;
        double r2;
        // One tangent kind at a time: 2 for the inner pair, 4 for the outer pair.
        uint32_t variant;
        // Touching points in all, two for each tangent line, so 4 means two lines.
        int points;
    };
    // The third case has equal radii, where the outer tangents run parallel to the line of
    // centres. The last has overlapping circles (distance 4, radii 5 and 3), which leaves the
    // outer tangents alone.
    const TangentCase cases[] = {
        {P(0, 0), 2, P(10, 0), 1, 4, 4},  {P(0, 0), 2, P(10, 0), 1, 2, 4},  {P(30, 40), 5, P(-20, 10), 5, 4, 4},
        {P(30, 40), 5, P(-20, 10), 8, 2, 4}, {P(0, 0), 5, P(4, 0), 3, 4, 4},
    };
    const CEngineArithmeticGeometry geometry;
    for (const TangentCase& c : cases) {
        SCOPED_TRACE(c.variant);
        Owned owned;
        owned.Add(CombineTest::Circle(c.c1, c.r1));
        owned.Add(CombineTest::Circle(c.c2, c.r2));
        CEngineMeasureCombineOption option = Option(10006, c.variant, 4);
        Line line;
        EXPECT_EQ(line.CalcCombineObject(owned.sources, option), 1);
        // Success with an empty line: the two tangents are separate lines, so their points stay in
        // the option, from which the manager makes one object per pair.
        EXPECT_EQ(line.GetPointCount(), 0);
        EXPECT_EQ(line.GetCombineOption()->GetPointArray()->GetCount(), 0);
        const std::vector<CKyPoint3D> touching = PointsOf(*option.GetPointArray());
        ASSERT_EQ(static_cast<int>(touching.size()), c.points);
        for (std::size_t i = 0; i + 1 < touching.size(); i += 2) {
            const CKyPoint3D& t1 = touching[i];
            const CKyPoint3D& t2 = touching[i + 1];
            // On their circles, and the line through them square to both radii.
            EXPECT_NEAR(geometry.GetDistance(t1, c.c1, 0), c.r1, 1e-6);
            EXPECT_NEAR(geometry.GetDistance(t2, c.c2, 0), c.r2, 1e-6);
            const double dx = t2.x - t1.x;
            const double dy = t2.y - t1.y;
            EXPECT_NEAR((t1.x - c.c1.x) * dx + (t1.y - c.c1.y) * dy, 0.0, 1e-6);
            EXPECT_NEAR((t2.x - c.c2.x) * dx + (t2.y - c.c2.y) * dy, 0.0, 1e-6);
            // Inner tangents pass between the centres, outer ones beside them.
            const double s1 = dx * (c.c1.y - t1.y) - dy * (c.c1.x - t1.x);
            // Both values are cross products telling on which side of the tangent a centre lies.
            // Their sizes are the tangent's length times r1 and r2, so the product stays well away
            // from zero here and its sign is reliable. Opposite signs mean different sides.
            const double s2 = dx * (c.c2.y - t1.y) - dy * (c.c2.x - t1.x);
            EXPECT_EQ(s1 * s2 < 0, c.variant == 2);
        }
    }
}

TEST(EngineMeasureCombineLinePointsTest, LineThroughPointsAndOptionsOfAnotherKind)
{
    Owned owned;
    for (const CKyPoint3D& p : {P(0, 1), P(10, 1), P(20, 1)})
        owned.Add(CombineTest::Point(p.x, p.y));
    std::unique_ptr<Line> line = LineOf(owned.sources, Option(10006, 0, 0));
    EXPECT_EQ(line->GetPointCount(), 3);
    EXPECT_NEAR(Raw(*line, R::kDistance), 20.0, 1e-9);
    EXPECT_EQ(line->GetCombineOption()->GetType(), 10006);
    EXPECT_EQ(LineOf(owned.sources, Option(10005, 0, 0), 0)->GetPointCount(), 0);
    // Coinciding points make no line.
    Owned same;
    same.Add(CombineTest::Point(3, 3));
    same.Add(CombineTest::Point(3, 3));
    LineOf(same.sources, Option(10006, 0, 0), 0);
    // Adds a point object that was given no vertices. It makes the calculation throw, where the
    // two coinciding points alone merely returned 0.
    same.Add(std::make_unique<CEngineMeasureObjectPoint>());
    Line empty;
    CEngineMeasureCombineOption option = Option(10006, 0, 0);
    EXPECT_THROW(empty.CalcCombineObject(same.sources, option), std::invalid_argument);
}

// ---- intersection point

// The crossings offered for the pair, and the offer's mask; none offered: empty.
std::vector<CKyPoint3D> Crossings(Sources sources, uint32_t* mask = nullptr)
{
    Intersection prototype;
    Options options;
    const int offered = prototype.CanCombineObject(sources, options);
    EXPECT_EQ(static_cast<std::size_t>(offered), options.size());
    // Leaves before the mask is written, so a caller's start value survives when nothing is
    // offered.
    if (options.empty())
        return {};
    EXPECT_EQ(options[0].GetType(), 10002);
    EXPECT_EQ(options[0].GetOption(), 1u);
    if (mask != nullptr)
        *mask = options[0].GetObjectsTypeCombine();
    return PointsOf(*options[0].GetPointArray());
}

struct Figure
{
    // A factory and not an object: the selection takes ownership of what it is given, and each
    // case is built twice, once in each order.
    std::function<std::unique_ptr<CEngineDrawObjectBase>()> make;
    // The distance of a point from the figure: its fitted line, circle,
    // ellipse or outline.
    std::function<double(const CKyPoint3D&)> off;
};

// Smallest distance from p to an edge of the outline. Consecutive corners must differ, because the
// projection divides by the squared edge length; for the same reason a closed outline must not
// repeat its first corner at the end. With no corners the result is the largest double, which
// fails the distance limit of the tests.
double FromSegments(const std::vector<CKyPoint3D>& corners, bool closed, const CKyPoint3D& p)
{
    double best = std::numeric_limits<double>::max();
    const std::size_t n = corners.size();
    // A closed outline of n corners has n edges, an open one n - 1: four corners give edges 0 to 3
    // or 0 to 2. Adding 1 on the left avoids writing n - 1, which would wrap around for an empty
    // list because the size is unsigned.
    for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const CKyPoint3D& a = corners[i];
        const CKyPoint3D& b = corners[(i + 1) % n];
        const double lx = b.x - a.x;
        const double ly = b.y - a.y;
        // Position of the projected point along the edge, 0 at a and 1 at b. Clamping makes a
        // point beyond an end measure to that end, so the edge is not treated as an endless line.
        const double t = std::clamp(((p.x - a.x) * lx + (p.y - a.y) * ly) / (lx * lx + ly * ly), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * lx, p.y - a.y - t * ly));
    }
    return best;
}

// Distance from the endless line through a and b: the cross product divided by the length, so the
// two points must differ. A crossing beyond the drawn ends passes. Both lambdas copy their values,
// as they outlive the parameters.
Figure LineFigure(CKyPoint3D a, CKyPoint3D b)
{
    return {[=] { return std::unique_ptr<CEngineDrawObjectBase>(CombineTest::Line(a, b)); },
            [=](const CKyPoint3D& p) {
                return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
            }};
}

Figure CircleFigure(CKyPoint3D c, double r)
{
    return {[=] { return std::unique_ptr<CEngineDrawObjectBase>(CombineTest::Circle(c, r)); },
            [=](const CKyPoint3D& p) { return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r); }};
}

// The two angles only reach the built object. The distance is taken from the full circle, so a
// crossing outside the sweep is accepted here and the expected count decides whether it should
// exist.
Figure ArcFigure(CKyPoint3D c, double r, double first, double last)
{
    return {[=] { return std::unique_ptr<CEngineDrawObjectBase>(CombineTest::Arc(c, r, first, last)); },
            [=](const CKyPoint3D& p) { return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r); }};
}

// An upright ellipse: its distance as the level of (x/a)² + (y/b)² off 1,
// scaled to pixels.
Figure EllipseFigure(CKyPoint3D c, double a, double b)
{
    return {[=] { return std::unique_ptr<CEngineDrawObjectBase>(CombineTest::Ellipse(c, a, b)); },
            [=](const CKyPoint3D& p) {
                const double u = (p.x - c.x) / a;
                const double v = (p.y - c.y) / b;
                // Scaling by the shorter half axis never overstates the real distance. For half
                // axes 8 and 4, a point 0.5 beyond the long end has level 1.0625 and counts as
                // 0.25.
                return std::fabs(std::sqrt(u * u + v * v) - 1.0) * std::min(a, b);
            }};
}

// Kinds 1005 and 1006 use the corners as they are. Another value builds an upright rectangle from
// corners 0 and 2, so these must be opposite and at least three corners are needed. The distance
// treats all kinds but 1005 as closed.
Figure OutlineFigure(std::vector<CKyPoint3D> corners, int kind)
{
    return {[=]() -> std::unique_ptr<CEngineDrawObjectBase> {
                if (kind == 1005)
                    return Through<CEngineMeasureObjectPolyline>(corners);
                if (kind == 1006)
                    return Through<CEngineMeasureObjectPolygon>(corners);
                return CombineTest::Rectangle(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
            },
            [=](const CKyPoint3D& p) { return FromSegments(corners, kind != 1005, p); }};
}

struct CrossingCase
{
    const char* name;
    Figure first;
    Figure second;
    // Exact number of crossings. Without it an empty list would pass, since the distance checks
    // run once per point found.
    int count;
    uint32_t mask;
};

TEST(EngineMeasureCombineLinePointsTest, IntersectionPointsLieOnBothFiguresInEitherOrder)
{
    const std::vector<CKyPoint3D> square = {P(0, 0), P(40, 0), P(40, 30), P(0, 30)};
    // In the masks a line adds 2, a circle or arc 4, an ellipse 16. Against a line, polyline,
    // polygon and rectangle add 32, 64 and 128, so a rectangle gives 2 + 128 = 130. Against a
    // circle or ellipse an outline counts as a line, giving 6 and 18, and two outlines give 0.
    const CrossingCase cases[] = {
        {"two lines", LineFigure(P(0, 0), P(10, 10)), LineFigure(P(0, 10), P(10, 8)), 1, 2},
        {"line through a circle", LineFigure(P(-10, 3), P(10, 3)), CircleFigure(P(0, 0), 5), 2, 6},
        // The arc's whole circle: one crossing lies off the arc's sweep.
        {"line through an arc", LineFigure(P(-10, 3), P(10, 3)), ArcFigure(P(0, 0), 5, 0, 90), 2, 6},
        {"line through an ellipse", LineFigure(P(-20, 1), P(20, 2)), EllipseFigure(P(0, 0), 8, 4), 2, 18},
        {"line across a polyline", LineFigure(P(20, -10), P(20, 40)), OutlineFigure(square, 1005), 2, 34},
        {"line across a polygon", LineFigure(P(-10, 15), P(50, 15)), OutlineFigure(square, 1006), 2, 66},
        {"line across a rectangle", LineFigure(P(-10, 15), P(50, 15)), OutlineFigure(square, 1007), 2, 130},
        {"two circles", CircleFigure(P(0, 0), 5), CircleFigure(P(8, 0), 5), 2, 4},
        {"circle and arc", CircleFigure(P(0, 0), 5), ArcFigure(P(8, 0), 5, 100, 260), 2, 4},
        {"circle and ellipse", CircleFigure(P(0, 0), 6), EllipseFigure(P(0, 0), 8, 4), 4, 20},
        {"circle off the ellipse's centre", CircleFigure(P(5, 1), 4), EllipseFigure(P(0, 0), 8, 4), 2, 20},
        {"two ellipses", EllipseFigure(P(0, 0), 8, 4), EllipseFigure(P(3, 1), 4, 7), 4, 16},
        {"rectangle and circle", OutlineFigure(square, 1007), CircleFigure(P(40, 30), 10), 2, 6},
        {"polygon and ellipse", OutlineFigure(square, 1006), EllipseFigure(P(20, 15), 25, 10), 4, 18},
        {"polyline and polygon", OutlineFigure({P(-5, 10), P(20, 10), P(20, 50)}, 1005),
         OutlineFigure(square, 1006), 2, 0},
        {"polygon and rectangle", OutlineFigure({P(10, -10), P(30, -10), P(20, 10)}, 1006),
         OutlineFigure(square, 1007), 2, 0},
    };
    for (const CrossingCase& c : cases) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", swapped" : ""));
            Owned owned;
            owned.Add(swapped ? c.second.make() : c.first.make());
            owned.Add(swapped ? c.first.make() : c.second.make());
            // No row expects 99, so a mask that was never written cannot pass, not even where 0 is
            // expected.
            uint32_t mask = 99;
            const std::vector<CKyPoint3D> found = Crossings(owned.sources, &mask);
            EXPECT_EQ(static_cast<int>(found.size()), c.count);
            EXPECT_EQ(mask, c.mask);
            for (const CKyPoint3D& p : found) {
                EXPECT_LT(c.first.off(p), 1e-6) << p.x << ", " << p.y;
                EXPECT_LT(c.second.off(p), 1e-6) << p.x << ", " << p.y;
            }
        }
    }
}

TEST(EngineMeasureCombineLinePointsTest, IntersectionsThatFindNothing)
{
    const std::vector<CKyPoint3D> square = {P(0, 0), P(40, 0), P(40, 30), P(0, 30)};
    const std::vector<std::pair<const char*, std::function<void(Owned&)>>> cases = {
        {"parallel lines", [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Line(P(0, 5), P(10, 5)));
         }},
        {"point and line", [](Owned& o) {
             // The point lies exactly on the line, yet a point and a line are no intersection
             // pairing.
             o.Add(CombineTest::Point(0, 0));
             o.Add(CombineTest::Line(P(-5, -5), P(5, 5)));
         }},
        {"circle inside a rectangle", [&](Owned& o) {
             o.Add(CombineTest::Rectangle(0, 0, 40, 30));
             o.Add(CombineTest::Circle(P(20, 15), 5));
         }},
        {"three lines", [](Owned& o) {
             // These lines all meet at (-10, 0), but an intersection takes a pair, so three are
             // refused just as one is.
             for (int i = 0; i < 3; ++i)
                 o.Add(CombineTest::Line(P(0, i), P(10, 2 * i)));
         }},
        {"one line", [](Owned& o) { o.Add(CombineTest::Line(P(0, 0), P(10, 0))); }},
        // The edges are bounded: a line beside the polyline's last edge.
        {"line past a polyline", [&](Owned& o) {
             o.Add(Through<CEngineMeasureObjectPolyline>({P(0, 0), P(10, 0), P(10, 10)}));
             o.Add(CombineTest::Line(P(-5, 20), P(5, 20)));
         }},
    };
    for (const auto& [name, select] : cases) {
        SCOPED_TRACE(name);
        Owned owned;
        select(owned);
        EXPECT_TRUE(Crossings(owned.sources).empty());
    }
    // A polygon's closing edge counts; a polyline has none.
    const std::vector<CKyPoint3D> open = {P(0, 0), P(40, 0), P(40, 30), P(0, 30)};
    Owned polygon;
    polygon.Add(Through<CEngineMeasureObjectPolygon>(open));
    // The line stops at x = -5, before the figure begins, and still counts as endless: y = 15
    // meets the closing edge x = 0 and the edge x = 40.
    polygon.Add(CombineTest::Line(P(-10, 15), P(-5, 15)));
    EXPECT_EQ(Crossings(polygon.sources).size(), 2u);
    Owned polyline;
    polyline.Add(Through<CEngineMeasureObjectPolyline>(open));
    polyline.Add(CombineTest::Line(P(-10, 15), P(-5, 15)));
    EXPECT_EQ(Crossings(polyline.sources).size(), 1u);
    // Against an edge, an arc keeps its own sweep: the quarter from 0 to 90
    // (image directions) meets the vertical edge x = 3 once.
    Owned arc;
    // The edge meets the full circle at (3, 4) and (3, -4). With y pointing down, just (3, 4) lies
    // between 0 and 90 degrees. A line object in place of the edge would meet the arc's whole
    // circle, as the table above shows.
    arc.Add(Through<CEngineMeasureObjectPolyline>({P(3, -10), P(3, 10)}));
    arc.Add(CombineTest::Arc(P(0, 0), 5, 0, 90));
    const std::vector<CKyPoint3D> onArc = Crossings(arc.sources);
    ASSERT_EQ(onArc.size(), 1u);
    EXPECT_TRUE(Near(onArc[0], P(3, 4), 1e-9));
}

// The crossings are found while offering. CalcCombineObject takes the point from the option and
// does not intersect the sources again.
TEST(EngineMeasureCombineLinePointsTest, IntersectionPointTakesTheOptionsPoint)
{
    Owned owned;
    owned.Add(CombineTest::Line(P(-10, 3), P(10, 3)));
    owned.Add(CombineTest::Circle(P(0, 0), 5));
    Intersection prototype;
    Options options;
    ASSERT_EQ(prototype.CanCombineObject(owned.sources, options), 1);
    // As the manager does: one object per point, each from an option holding only it.
    for (const CKyPoint3D& p : PointsOf(*options[0].GetPointArray())) {
        CEngineMeasureCombineOption one = options[0];
        one.GetPointArray()->RemoveAll();
        one.GetPointArray()->Add(p);
        Intersection point;
        EXPECT_EQ(point.CalcCombineObject(owned.sources, one), 1);
        EXPECT_TRUE(Near(PointOf(point, 0), p));
        EXPECT_NEAR(Raw(point, R::kX), p.x, 1e-12);
        EXPECT_EQ(point.GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        EXPECT_EQ(*point.GetCombineOption(), CEngineMeasureCombineOption());
    }
    // Any type with points; none without points or with points that are no number.
    Sources none;
    // Type 10003 belongs to another construction and the source list is empty. Neither stops the
    // calculation: the point in the option is enough.
    CEngineMeasureCombineOption any = Option(10003, 0);
    any.GetPointArray()->Add(P(1, 2));
    Intersection point;
    EXPECT_EQ(point.CalcCombineObject(none, any), 1);
    CEngineMeasureCombineOption empty = Option(10002, 1);
    EXPECT_EQ(point.CalcCombineObject(none, empty), 0);
    CEngineMeasureCombineOption nan = Option(10002, 1);
    nan.GetPointArray()->Add(P(std::nan(""), 2));
    EXPECT_EQ(point.CalcCombineObject(none, nan), 0);
    // The two failed calls have left the point of the earlier success in place.
    EXPECT_TRUE(Near(PointOf(point, 0), P(1, 2)));
}

// ---- segment points

// The points the segment point gives for the option: the division points in
// the option, or the object's own point.
std::vector<CKyPoint3D> Placed(CEngineDrawObjectBase& source, uint32_t variant, double value, int expected = 1)
{
    Sources sources{&source};
    CEngineMeasureCombineOption option = Option(10005, variant);
    option.SetDoubleValue(value);
    Segment segment;
    EXPECT_EQ(segment.CalcCombineObject(sources, option), expected);
    EXPECT_EQ(*segment.GetCombineOption(), CEngineMeasureCombineOption());
    // The division bit changes where results go: the points are handed back in the option, ready
    // to become one object each, and the segment object itself stays empty.
    if (variant & Segment::kEvenDivision) {
        EXPECT_EQ(segment.GetPointCount(), 0);
        return PointsOf(*option.GetPointArray());
    }
    EXPECT_EQ(option.GetPointArray()->GetCount(), 0);
    if (expected == 1) {
        EXPECT_EQ(segment.GetStatus(), CEngineDrawObjectBase::kStatusComplete);
        EXPECT_NEAR(Raw(segment, R::kX), PointOf(segment, 0).x, 1e-12);
    }
    return PointsOf(*segment.GetPoints());
}

// Compares by index, so the sequence of the points is tested too. The size check leaves just this
// helper, which has to return void for it; the calling test goes on with its next check.
void ExpectPoints(const std::vector<CKyPoint3D>& actual, const std::vector<CKyPoint3D>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(Near(actual[i], expected[i], 1e-9)) << i;
}

TEST(EngineMeasureCombineLinePointsTest, SegmentPointsOfTheWorkedCases)
{
    // The first end has the larger x. This separates the two rules below: division starts from the
    // first end, percentages from the end with the smaller x.
    auto line = CombineTest::Line(P(40, 10), P(0, 10));
    // Both ends first, then the inner points from the first end on.
    ExpectPoints(Placed(*line, 1, 5), {P(40, 10), P(0, 10), P(30, 10), P(20, 10), P(10, 10)});
    // Both ends come out even for a count of 1, the same as for 2. For the 5 above, the step is 40
    // / (5 - 1) = 10.
    ExpectPoints(Placed(*line, 1, 2), {P(40, 10), P(0, 10)});
    ExpectPoints(Placed(*line, 1, 1), {P(40, 10), P(0, 10)});
    // Percentages count from the end of smaller x.
    ExpectPoints(Placed(*line, 2, 0), {P(0, 10)});
    ExpectPoints(Placed(*line, 2, 100), {P(40, 10)});
    ExpectPoints(Placed(*line, 2, 25), {P(10, 10)});

    // A full circle has no ends to count: 4 points are 360 / 4 = 90 degrees apart, where the open
    // line divides by the count less one.
    auto circle = CombineTest::Circle(P(50, 50), 10);
    // From the right, clockwise on the screen: the second point below.
    ExpectPoints(Placed(*circle, 1, 4), {P(60, 50), P(50, 60), P(40, 50), P(50, 40)});
    // A count of 0 succeeds with no points: the helper still expects the return value 1.
    ExpectPoints(Placed(*circle, 1, 0), {});
    // The angle counts counter-clockwise on the screen: 90 is above.
    ExpectPoints(Placed(*circle, 4, 90), {P(50, 40)});

    // The quarter arc from the top (270 in image directions) to the right:
    // its start, its end, the middle.
    auto arc = CombineTest::Arc(P(0, 0), 10, 270, 360);
    const std::vector<CKyPoint3D> three = Placed(*arc, 1, 3);
    ASSERT_EQ(three.size(), 3u);
    const double h = 10.0 / std::sqrt(2.0);
    // Which end comes first is left open; the inner point must follow both.
    EXPECT_TRUE((Near(three[0], P(0, -10), 1e-9) && Near(three[1], P(10, 0), 1e-9)) ||
                (Near(three[0], P(10, 0), 1e-9) && Near(three[1], P(0, -10), 1e-9)));
    // Halfway from 270 to 360 is 315 in image directions, up and to the right because y points
    // down. Counted counter-clockwise from the right the same place is 45, which the next check
    // asks for.
    EXPECT_TRUE(Near(three[2], P(h, -h), 1e-9));
    ExpectPoints(Placed(*arc, 4, 45), {P(h, -h)});
}

TEST(EngineMeasureCombineLinePointsTest, SegmentPointOffersAndRefusals)
{
    // Expected bits for each object type: 1002 gets division and percentage (1 and 2), 1003 and
    // 1008 get division and angle (1 and 4). The other three types get nothing.
    const std::vector<std::pair<int, std::vector<CombineTest::Offer>>> offers = {
        {1002, {{1, 0}, {2, 0}}}, {1003, {{1, 0}, {4, 0}}}, {1008, {{1, 0}, {4, 0}}},
        {1005, {}}, {1004, {}}, {1001, {}},
    };
    for (const auto& [type, expected] : offers) {
        SCOPED_TRACE(type);
        Owned owned = CombineTest::SelectionOf({type});
        Segment segment;
        Options options;
        // Two options may be added, but the return value is 1: here it tells whether something was
        // offered and is no count.
        EXPECT_EQ(segment.CanCombineObject(owned.sources, options), expected.empty() ? 0 : 1);
        EXPECT_EQ(CombineTest::OffersOf(options, 10005), expected);
    }
    Owned two = CombineTest::SelectionOf({1002, 1002});
    Options options;
    EXPECT_EQ(Segment().CanCombineObject(two.sources, options), 0);

    auto line = CombineTest::Line(P(0, 0), P(40, 10));
    auto circle = CombineTest::Circle(P(50, 50), 10);
    // Counts above 1000 and numbers that are not finite make no point.
    EXPECT_TRUE(Placed(*line, 1, 1001, 0).empty());
    // The limit itself is still allowed, and the two ends are included in the number.
    EXPECT_EQ(Placed(*line, 1, 1000).size(), 1000u);
    EXPECT_TRUE(Placed(*line, 1, std::numeric_limits<double>::infinity(), 0).empty());
    EXPECT_TRUE(Placed(*circle, 4, std::nan(""), 0).empty());
    EXPECT_TRUE(Placed(*line, 2, -std::numeric_limits<double>::infinity(), 0).empty());
    // A variant without the bits, and figures that fit none.
    EXPECT_TRUE(Placed(*line, 8, 3, 0).empty());
    // A line whose vertices coincide has no length to divide, so division and percentage both
    // return 0.
    auto spot = MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3), P(3, 3)}, nullptr, false);
    EXPECT_TRUE(Placed(*spot, 1, 4, 0).empty());
    EXPECT_TRUE(Placed(*spot, 2, 50, 0).empty());
    // Three points on one straight line fit no circle, so neither division nor angle has a centre
    // to work from.
    auto flat = MeasureTest::Make<CEngineMeasureObjectCircle>({P(0, 0), P(1, 1), P(2, 2)}, nullptr, false);
    EXPECT_TRUE(Placed(*flat, 1, 4, 0).empty());
    EXPECT_TRUE(Placed(*flat, 4, 30, 0).empty());
    // A replayed option already holding points gets the new ones in their place.
    Sources sources{line.get()};
    // The same option is used for both calls. A list that grew would hold 6 points after the
    // second one; 3 shows that it was replaced.
    CEngineMeasureCombineOption replayed = Option(10005, 1);
    replayed.SetDoubleValue(3);
    Segment segment;
    ASSERT_EQ(segment.CalcCombineObject(sources, replayed), 1);
    ASSERT_EQ(segment.CalcCombineObject(sources, replayed), 1);
    EXPECT_EQ(replayed.GetPointArray()->GetCount(), 3);
    Sources none;
    EXPECT_THROW(segment.CalcCombineObject(none, replayed), std::invalid_argument);
}

TEST(EngineMeasureCombineLinePointsTest, SegmentPointIsAMeasuredPointOfItsKind)
{
    Segment segment;
    EXPECT_EQ(segment.GetType(), 10005);
    EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(&segment), &segment);
    auto circle = CombineTest::Circle(P(50, 50), 10);
    Sources sources{circle.get()};
    CEngineMeasureCombineOption option = Option(10005, 4);
    // Half a turn from the right-hand side leads to x = 50 - 10 = 40.
    option.SetDoubleValue(180);
    ASSERT_EQ(segment.CalcCombineObject(sources, option), 1);
    std::unique_ptr<CEngineDrawObjectBase> clone(segment.AllocateObject(1));
    EXPECT_EQ(typeid(*clone), typeid(segment));
    // A clone is a new object with an identity of its own, while type, vertex and measured value
    // are taken over.
    EXPECT_NE(clone->GetUUID(), segment.GetUUID());
    EXPECT_TRUE(Near(PointOf(*clone, 0), P(40, 50), 1e-9));
    EXPECT_NEAR(Raw(*CEngineMeasureCombineManager::GetMeasureObjectBase(clone.get()), R::kX), 40.0, 1e-9);
}

} // namespace
