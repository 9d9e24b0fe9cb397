// The six constructed tolerances: what each accepts and the values of the
// worked cases (vertical lines, tilted planes and crossing lines among them),
// and the marker they share: completion, view test, bounds, the widened hit
// area, moves and the symbols rendered into an image.

#include "Engine/Construct/EngineMeasureCombineObjectCircularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectConcentricity.h"
#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"
#include "Engine/Construct/EngineMeasureCombineObjectParallelism.h"
#include "Engine/Construct/EngineMeasureCombineObjectPerpendicularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include <QImage>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <stdexcept>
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
using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace R = EngineMeasureResult;

namespace {

using Straightness = CEngineMeasureCombineObjectStraightness;
using Circularity = CEngineMeasureCombineObjectCircularity;
using Concentricity = CEngineMeasureCombineObjectConcentricity;
using Parallelism = CEngineMeasureCombineObjectParallelism;
using Perpendicularity = CEngineMeasureCombineObjectPerpendicularity;
using Flatness = CEngineMeasureCombineObjectFlatness;
using Tolerance = CEngineMeasureCombineObjectTolerance;

// The tolerance of the kind computed from the sources with its offer's
// option; null when the calculation refuses them.
template <typename Kind> std::unique_ptr<Kind> Computed(Sources sources)
{
    // A kind that refuses its sources must be left empty, and that is checked here for each
    // refused set in the tests below. The checks are EXPECTs, so a leftover point or result is
    // reported and the caller still gets null. An exception from the calculation passes straight
    // through to the test.
    auto kind = std::make_unique<Kind>();
    // The option has to carry the kind's own type number. Parallelism given the option 10014
    // returns 0 further down, which this helper would report as a refusal of the sources.
    CEngineMeasureCombineOption option = Option(Kind::kType, 0);
    if (kind->CalcCombineObject(sources, option) != 1) {
        EXPECT_EQ(kind->GetPointCount(), 0);
        EXPECT_EQ(kind->GetResultsCounts(), 0);
        return nullptr;
    }
    return kind;
}

// The one value of a tolerance, checked to be its only result and listed.
double ValueOf(CEngineMeasureObjectBase& measure, int resultType)
{
    // Comparing the whole list catches a missing result as well as an extra one. The value is read
    // even when this fails, since an EXPECT does not return.
    EXPECT_EQ(TypesOf(measure), std::vector<int>{resultType});
    CEngineMeasureValueSet value;
    EXPECT_TRUE(measure.GetResultValue(resultType, value));
    EXPECT_EQ(value.IsVisible(), 1);
    // The 0 reads the value in the units it was computed in, so the expected numbers in the cases
    // are plain pixel distances. The conversion test passes 1 instead to get the calibrated unit.
    return value.GetDoubleValue(0, nullptr);
}

std::unique_ptr<CEngineMeasureObjectLine> LineThrough(const std::vector<CKyPoint3D>& points)
{
    return Through<CEngineMeasureObjectLine>(points);
}

std::unique_ptr<CEngineMeasureObjectCircle> CircleThrough(const std::vector<CKyPoint3D>& points)
{
    return Through<CEngineMeasureObjectCircle>(points);
}

// Builds one fitted line from the points and returns its straightness in pixels. A refusal gives
// NaN, which fails every EXPECT_NEAR it meets, so a test reports it without touching a null
// pointer. The anchor is written only on success and may be left out.
double Straight(const std::vector<CKyPoint3D>& points, CKyPoint3D* anchor = nullptr)
{
    // Declared before the tolerance, so the source line outlives the object computed from it.
    Owned owned;
    owned.Add(LineThrough(points));
    std::unique_ptr<Straightness> s = Computed<Straightness>(owned.sources);
    if (s == nullptr)
        return std::nan("");
    if (anchor != nullptr)
        *anchor = PointOf(*s, 0);
    return ValueOf(*s, R::kStraightness);
}

TEST(EngineMeasureCombineToleranceTest, StraightnessIsTheSpreadAcrossTheFittedLine)
{
    CKyPoint3D anchor;
    // The worked case: a horizontal fitted line, points 1 above and below.
    EXPECT_NEAR(Straight({P(0, 1), P(1, -1), P(2, -1), P(3, 1)}, &anchor), 2.0, 1e-9);
    // The anchor is the mean of the points: x is (0 + 1 + 2 + 3) / 4 = 1.5 and y is (1 − 1 − 1 +
    // 1) / 4 = 0.
    EXPECT_TRUE(Near(anchor, P(1.5, 0), 1e-9));
    // All four points satisfy y = x / 2, so nothing lies off the fitted line and the spread is 0
    // although the line is tilted.
    EXPECT_NEAR(Straight({P(0, 0), P(10, 5), P(20, 10), P(30, 15)}), 0.0, 1e-9);
    // A vertical line is measured across itself, not along x: a straight one
    // gives 0, not its length, and one bent by 1 either side gives 2.
    EXPECT_NEAR(Straight({P(5, 0), P(5, 10), P(5, 20), P(5, 30)}, &anchor), 0.0, 1e-9);
    EXPECT_TRUE(Near(anchor, P(5, 15), 1e-9));
    // The x values 6, 4, 4, 6 have the mean 5 and no trend along y, so the fitted line is x = 5
    // with the points 1 to either side of it.
    EXPECT_NEAR(Straight({P(6, 0), P(4, 10), P(4, 20), P(6, 30)}), 2.0, 1e-9);
    // The same bent set turned by 30 degrees.
    const double c = std::cos(std::numbers::pi / 6.0);
    const double s = std::sin(std::numbers::pi / 6.0);
    // About their mean the original points have a sum of squares of 5 along x and 4 along y, with
    // no cross term. A fit that minimises the distance across the line therefore turns with the
    // points and the spread stays 2. A fit that minimised y alone would find another slope here
    // and miss that value.
    std::vector<CKyPoint3D> turned;
    for (const CKyPoint3D& p : {P(0, 1), P(1, -1), P(2, -1), P(3, 1)})
        turned.push_back(P(100 + c * p.x - s * p.y, 50 + s * p.x + c * p.y));
    EXPECT_NEAR(Straight(turned), 2.0, 1e-9);
}

TEST(EngineMeasureCombineToleranceTest, CircularityAndConcentricityOfFittedCircles)
{
    // Eight points alternately 9.9 and 10.1 from (50, 40).
    std::vector<CKyPoint3D> ring;
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4.0;
        // Even steps fall on the axes at 9.9 and odd steps on the diagonals at 10.1. Both groups
        // of four are symmetric about (50, 40), so the fitted centre stays there, and the value is
        // 10.1 − 9.9 = 0.2 whatever radius the fit settles on.
        const double r = i % 2 == 0 ? 9.9 : 10.1;
        ring.push_back(P(50 + r * std::cos(a), 40 + r * std::sin(a)));
    }
    Owned one;
    one.Add(CircleThrough(ring));
    std::unique_ptr<Circularity> circularity = Computed<Circularity>(one.sources);
    ASSERT_NE(circularity, nullptr);
    EXPECT_NEAR(ValueOf(*circularity, R::kCircularity), 0.2, 1e-9);
    EXPECT_TRUE(Near(PointOf(*circularity, 0), P(50, 40), 1e-9));

    Owned two;
    two.Add(CombineTest::Circle(P(10, 10), 5));
    two.Add(CombineTest::Circle(P(13, 14), 8));
    std::unique_ptr<Concentricity> concentricity = Computed<Concentricity>(two.sources);
    ASSERT_NE(concentricity, nullptr);
    // The centres are (3, 4) apart, a distance of 5, and the value is twice that, the diameter of
    // a zone around one centre that reaches the other. The radii 5 and 8 play no part. The anchor
    // is the midpoint of the two centres.
    EXPECT_NEAR(ValueOf(*concentricity, R::kConcentricity), 10.0, 1e-9);
    EXPECT_TRUE(Near(PointOf(*concentricity, 0), P(11.5, 12), 1e-9));

    // Coinciding centres are a valid result of 0, not a refusal, so the pointer must not be null.
    Owned same;
    same.Add(CombineTest::Circle(P(30, 20), 5));
    same.Add(CombineTest::Circle(P(30, 20), 5));
    std::unique_ptr<Concentricity> none = Computed<Concentricity>(same.sources);
    ASSERT_NE(none, nullptr);
    EXPECT_NEAR(ValueOf(*none, R::kConcentricity), 0.0, 1e-9);

    // Circles that fit none: collinear points.
    Owned flat;
    flat.Add(MeasureTest::Make<CEngineMeasureObjectCircle>({P(0, 0), P(1, 1), P(2, 2), P(3, 3)}, nullptr, false));
    EXPECT_EQ(Computed<Circularity>(flat.sources), nullptr);
    // The set now holds the unfittable circle first and a good one second. The count is right for
    // a concentricity, so the refusal must come from the first circle having no fit.
    flat.Add(CombineTest::Circle(P(30, 20), 5));
    EXPECT_EQ(Computed<Concentricity>(flat.sources), nullptr);
}

// Two lines, a1 to a2 and b1 to b2, with the values both orientation kinds must give for them in
// pixels. The pair is handed over in this order, so a case can put the shorter line first or
// second.
struct PairCase
{
    const char* name;
    CKyPoint3D a1, a2, b1, b2;
    // The difference between the signed distances of the longer line's two ends from the reference
    // line.
    double parallelism;
    // The length of the longer line's shadow on the direction of the reference line.
    double perpendicularity;
};

TEST(EngineMeasureCombineToleranceTest, OrientationOfTheLongerLineAgainstTheShorter)
{
    // The shorter line of each pair is the reference. With the reference along x, the two values
    // are simply the differences of the longer line's ends in y and in x: "leaning" runs from (10,
    // −40) to (13, 40), which gives a parallelism of 80 and a perpendicularity of 3.
    const PairCase cases[] = {
        // Parallel lines of different lengths, whatever their offset.
        {"parallel", P(0, 0), P(40, 0), P(-10, 17), P(90, 17), 0.0, 100.0},
        // 100 pixels long, one end 1 pixel further from the reference.
        {"one pixel off", P(0, 0), P(30, 0), P(0, 20), P(std::sqrt(100.0 * 100.0 - 1.0), 21), 1.0,
         std::sqrt(100.0 * 100.0 - 1.0)},
        // Crossing the reference with the ends 5 on either side: signed
        // distances give 10, where unsigned ones gave 0.
        {"crossing", P(0, 0), P(30, 0), P(0, -5), P(60, 5), 10.0, 60.0},
        // At right angles, and leaning so that the shadow is 3 long.
        {"right angle", P(0, 0), P(30, 0), P(10, -40), P(10, 40), 80.0, 0.0},
        {"leaning", P(0, 0), P(30, 0), P(10, -40), P(13, 40), 80.0, 3.0},
        // Vertical reference.
        {"vertical reference", P(5, 0), P(5, 30), P(0, -50), P(2, 50), 2.0, 100.0},
        // The second line shorter: it is the reference.
        {"second shorter", P(0, 20), P(100, 22), P(0, 0), P(30, 0), 2.0, 100.0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Owned owned;
        owned.Add(CombineTest::Line(c.a1, c.a2));
        owned.Add(CombineTest::Line(c.b1, c.b2));
        std::unique_ptr<Parallelism> parallelism = Computed<Parallelism>(owned.sources);
        // The next lines dereference the pointer, so this has to be an ASSERT. It leaves the whole
        // test, and the cases after a refused one are then not run.
        ASSERT_NE(parallelism, nullptr);
        EXPECT_NEAR(ValueOf(*parallelism, R::kParallelism), c.parallelism, 1e-9);
        // Parallelism is anchored at the mean of all four line ends. For "crossing" that is x = (0
        // + 30 + 0 + 60) / 4 = 22.5 and y = (0 + 0 − 5 + 5) / 4 = 0.
        const CKyPoint3D mean = P((c.a1.x + c.a2.x + c.b1.x + c.b2.x) / 4, (c.a1.y + c.a2.y + c.b1.y + c.b2.y) / 4);
        EXPECT_TRUE(Near(PointOf(*parallelism, 0), mean, 1e-9));
        // Computed from the same sources as the parallelism above, so the expected value also
        // relies on that first calculation leaving the lines as they were.
        std::unique_ptr<Perpendicularity> perpendicularity = Computed<Perpendicularity>(owned.sources);
        ASSERT_NE(perpendicularity, nullptr);
        EXPECT_NEAR(ValueOf(*perpendicularity, R::kPerpendicularity), c.perpendicularity, 1e-9);
    }
}

TEST(EngineMeasureCombineToleranceTest, PerpendicularityIsAnchoredBetweenTheFeetOnTheReference)
{
    Owned owned;
    owned.Add(CombineTest::Line(P(0, 10), P(30, 10)));
    owned.Add(CombineTest::Line(P(10, -40), P(13, 40)));
    std::unique_ptr<Perpendicularity> p = Computed<Perpendicularity>(owned.sources);
    ASSERT_NE(p, nullptr);
    // The reference is the 30-pixel line at y = 10. The ends (10, −40) and (13, 40) have their
    // feet on it at (10, 10) and (13, 10), and the anchor is halfway between them. The mean of the
    // four line ends, which parallelism uses, would be (13.25, 5).
    EXPECT_TRUE(Near(PointOf(*p, 0), P(11.5, 10), 1e-9));
    // Equally long lines: the first is the reference.
    Owned equal;
    equal.Add(CombineTest::Line(P(0, 0), P(0, 40)));
    equal.Add(CombineTest::Line(P(10, 0), P(50, 3)));
    std::unique_ptr<Perpendicularity> q = Computed<Perpendicularity>(equal.sources);
    ASSERT_NE(q, nullptr);
    // The first line is 40 long and the second about 40.11, so the first serves as the reference.
    // The second line's ends fall on it at (0, 0) and (0, 3), which gives a shadow of 3 and an
    // anchor at (0, 1.5).
    EXPECT_NEAR(ValueOf(*q, R::kPerpendicularity), 3.0, 1e-9);
    EXPECT_TRUE(Near(PointOf(*q, 0), P(0, 1.5), 1e-9));
}

// Works like Straight, with NaN for a refusal and an optional anchor, but adds each point as a
// source of its own, because flatness is computed from a selection of point objects and not from
// one object with many points.
double Flat(const std::vector<CKyPoint3D>& points, CKyPoint3D* anchor = nullptr)
{
    Owned owned;
    for (const CKyPoint3D& p : points)
        owned.Add(CombineTest::Point(p.x, p.y, p.z));
    std::unique_ptr<Flatness> flatness = Computed<Flatness>(owned.sources);
    if (flatness == nullptr)
        return std::nan("");
    if (anchor != nullptr)
        *anchor = PointOf(*flatness, 0);
    return ValueOf(*flatness, R::kFlatness);
}

TEST(EngineMeasureCombineToleranceTest, FlatnessIsTheSpreadOfHeightsAboutTheFittedPlane)
{
    CKyPoint3D anchor;
    EXPECT_NEAR(Flat({P(0, 0, 7), P(100, 0, 7), P(0, 80, 7), P(300, 200, 7)}, &anchor), 0.0, 1e-9);
    // The mean of the points again: x is (0 + 100 + 0 + 300) / 4 = 100 and y is (0 + 0 + 80 + 200)
    // / 4 = 70, at the common height 7.
    EXPECT_TRUE(Near(anchor, P(100, 70, 7), 1e-9));
    // Tilted but flat: z = 0.5 x − 0.25 y + 3.
    std::vector<CKyPoint3D> tilted;
    // The listed points give only x and y. The height is computed from the plane's equation, so
    // every point lies exactly on the plane, and any spread would come from ignoring the tilt.
    for (const CKyPoint3D& p : {P(0, 0), P(100, 0), P(0, 80), P(300, 200), P(45, 17)})
        tilted.push_back(P(p.x, p.y, 0.5 * p.x - 0.25 * p.y + 3.0));
    EXPECT_NEAR(Flat(tilted), 0.0, 1e-9);
    // The centre of a tilted 3 x 3 grid 4 above the others: the plane rises
    // by 4/9 and keeps its tilt, so the spread is 4.
    std::vector<CKyPoint3D> bump;
    // Index 4 is the middle of the grid at (20, 30). Once the plane has risen by 4/9, that point
    // is 32/9 above it and the other eight are 4/9 below, and 32/9 + 4/9 gives the spread of 4.
    for (int i = 0; i < 9; ++i) {
        const double x = 20.0 * (i % 3);
        const double y = 30.0 * (i / 3);
        bump.push_back(P(x, y, 0.5 * x - 0.25 * y + (i == 4 ? 4.0 : 0.0)));
    }
    EXPECT_NEAR(Flat(bump, &anchor), 4.0, 1e-9);
    // The anchor has the height of the fitted plane at the grid's centre, 10 − 7.5 + 4/9, and not
    // that of the raised point itself, which is 6.5.
    EXPECT_TRUE(Near(anchor, P(20, 30, 10.0 - 7.5 + 4.0 / 9.0), 1e-9));
    // Points on one line still give a value: heights across it do not count.
    EXPECT_NEAR(Flat({P(0, 0, 1), P(10, 10, 2), P(20, 20, 3), P(30, 30, 4)}), 0.0, 1e-9);
    // The heights 1, 3, 3, 1 have no trend along the line, so the plane stays level there at the
    // mean of 2, with the points 1 above and 1 below.
    EXPECT_NEAR(Flat({P(0, 0, 1), P(10, 10, 3), P(20, 20, 3), P(30, 30, 1)}), 2.0, 1e-9);
    // Points on one spot: the spread of the heights.
    EXPECT_NEAR(Flat({P(5, 5, 1), P(5, 5, 4), P(5, 5, 2)}), 3.0, 1e-9);
}

TEST(EngineMeasureCombineToleranceTest, FlatnessConvertsAsAZDistance)
{
    // 2 µm per pixel in millimetres: the heights, in micrometres, are not
    // scaled by the pixel size.
    DrawTest::ScopedCalibration calibration(2.0, CEngineCalibrationManager::kMillimetre);
    // A bare value set is enough here, since the result type alone decides how the number is
    // converted. No measured object takes part.
    CEngineMeasureValueSet value;
    value.SetResultType(R::kFlatness);
    value.SetDoubleValue(250.0);
    EXPECT_NEAR(value.GetDoubleValue(1, nullptr), 0.25, 1e-12);
    // The same 250 now counts as pixels: 250 × 2 µm is 500 µm, or 0.5 mm. As a flatness it was 250
    // µm, or 0.25 mm.
    value.SetResultType(R::kStraightness);
    EXPECT_NEAR(value.GetDoubleValue(1, nullptr), 0.5, 1e-12);
}

// One selection and the kinds that must offer themselves for it. The sources are built by a
// function, so each case fills the Owned that the loop hands it.
struct OfferCase
{
    const char* name;
    std::function<void(Owned&)> select;
    // Type numbers in the order in which the loop asks the kinds, since the lists are compared
    // element by element. Two lines must therefore give 10013 before 10014.
    std::vector<int> offered;
};

TEST(EngineMeasureCombineToleranceTest, EachKindIsOfferedForItsSelection)
{
    // The returned function captures the points by value. The parameter is gone by the time the
    // loop calls the function, so a reference would dangle.
    const auto line = [](std::vector<CKyPoint3D> points) {
        return [points](Owned& o) { o.Add(LineThrough(points)); };
    };
    const OfferCase cases[] = {
        {"line of two points", line({P(0, 0), P(10, 0)}), {}},
        {"line of three points", line({P(0, 0), P(5, 1), P(10, 0)}), {10010}},
        {"circle of three points", [](Owned& o) { o.Add(CircleThrough(OnCircle(P(0, 0), 5, 3))); }, {}},
        {"circle of four points", [](Owned& o) { o.Add(CircleThrough(OnCircle(P(0, 0), 5, 4))); }, {10011}},
        {"two circles",
         [](Owned& o) {
             o.Add(CombineTest::Circle(P(0, 0), 5));
             o.Add(CombineTest::Circle(P(1, 0), 5));
         },
         {10012}},
        {"two points", [](Owned& o) { o.Add(CombineTest::Point(0, 0)); o.Add(CombineTest::Point(1, 0)); }, {}},
        {"three points",
         [](Owned& o) {
             // The points are (0, 0), (1, 1) and (2, 4), which are not on one line.
             for (int i = 0; i < 3; ++i)
                 o.Add(CombineTest::Point(i, i * i));
         },
         {10015}},
        {"two lines",
         [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Line(P(0, 5), P(10, 6)));
         },
         {10013, 10014}},
        {"line and point",
         [](Owned& o) {
             o.Add(CombineTest::Line(P(0, 0), P(10, 0)));
             o.Add(CombineTest::Point(0, 5));
         },
         {}},
        {"three lines",
         [](Owned& o) {
             // The orientation kinds take exactly two lines. A third one must withdraw both
             // offers, not be passed over.
             for (int i = 0; i < 3; ++i)
                 o.Add(CombineTest::Line(P(0, i), P(10, i)));
         },
         {}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        Owned owned;
        c.select(owned);
        std::vector<std::unique_ptr<Tolerance>> kinds;
        kinds.push_back(std::make_unique<Straightness>());
        kinds.push_back(std::make_unique<Circularity>());
        kinds.push_back(std::make_unique<Concentricity>());
        kinds.push_back(std::make_unique<Parallelism>());
        kinds.push_back(std::make_unique<Perpendicularity>());
        kinds.push_back(std::make_unique<Flatness>());
        // One list is shared by all the kinds. Each kind that accepts the selection appends its
        // option to it, so its entries must run parallel to the type numbers gathered in offered.
        Options options;
        std::vector<int> offered;
        for (const auto& kind : kinds)
            if (kind->CanCombineObject(owned.sources, options) == 1)
                offered.push_back(kind->GetType());
        EXPECT_EQ(offered, c.offered);
        // The loop below indexes both lists with the same i, so unequal lengths must stop the test
        // here.
        ASSERT_EQ(options.size(), offered.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].GetType(), offered[i]);
            EXPECT_EQ(options[i].GetOption(), 0u);
            EXPECT_EQ(options[i].GetObjectsTypeCombine(), 0u);
        }
    }
}

TEST(EngineMeasureCombineToleranceTest, RefusedCalculationsChangeNothingOrLeaveNoPoint)
{
    Owned lines;
    lines.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    lines.Add(CombineTest::Line(P(0, 5), P(10, 6)));
    Parallelism parallelism;
    CEngineMeasureCombineOption other = Option(10014, 0);
    // An option of another type is turned down with 0 before anything is stored: the object's own
    // option must still equal a default one.
    EXPECT_EQ(parallelism.CalcCombineObject(lines.sources, other), 0);
    EXPECT_EQ(*parallelism.GetCombineOption(), CEngineMeasureCombineOption());
    // A line on one spot fits none.
    Owned spot;
    spot.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    // Three equal points give no direction, so the line has no fit. It stands second, after a good
    // line, and both orientation kinds must still refuse the pair.
    spot.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3), P(3, 3)}, nullptr, false));
    EXPECT_EQ(Computed<Parallelism>(spot.sources), nullptr);
    EXPECT_EQ(Computed<Perpendicularity>(spot.sources), nullptr);
    // Missing sources and sources without points.
    Sources none;
    Straightness straightness;
    CEngineMeasureCombineOption own = Option(10010, 0);
    // A wrong number of sources is an error of the caller and throws, in contrast to sources that
    // cannot be fitted, which make the calculation return 0.
    EXPECT_THROW(straightness.CalcCombineObject(none, own), std::invalid_argument);
    Owned empty;
    empty.Add(CombineTest::Point(0, 0));
    empty.Add(CombineTest::Point(1, 0));
    // The third point object has no coordinates. The count of three satisfies flatness, so the
    // exception has to come from the check for points.
    empty.Add(std::make_unique<CEngineMeasureObjectPoint>());
    Flatness flatness;
    CEngineMeasureCombineOption flat = Option(10015, 0);
    EXPECT_THROW(flatness.CalcCombineObject(empty.sources, flat), std::invalid_argument);
    Perpendicularity perpendicularity;
    CEngineMeasureCombineOption square = Option(10014, 0);
    Sources one{lines.sources[0]};
    EXPECT_THROW(perpendicularity.CalcCombineObject(one, square), std::invalid_argument);
}

// A tolerance at (100, 60) with its label shown, drawn in vivid colours.
class Marker : public testing::Test
{
protected:
    void SetUp() override
    {
        ShapeTest::UseVividColoursEverywhere();
        MeasureTest::ResultProperties(10010).SetShow(1);
        // The mean of the points is (100, 60.33…), so the tests read the anchor back with PointOf
        // and express positions relative to it. The fitted line is level at that height, with one
        // point 2/3 off and two points 1/3 off on the other side, a value of 1.
        m_owned.Add(LineThrough({P(60, 60), P(100, 61), P(140, 60)}));
    }

    std::unique_ptr<Straightness> Made()
    {
        std::unique_ptr<Straightness> s = Computed<Straightness>(m_owned.sources);
        EXPECT_NE(s, nullptr);
        s->SetVisible(1);
        ShapeTest::UseVividColours(*s->GetEngineDisplayPropertiesPtr());
        return s;
    }

    // Holds the source line for the length of one test. Each TEST_F gets a new fixture and with it
    // a new line.
    Owned m_owned;
};

TEST_F(Marker, CompletionHangsTheLabelOffTheMarkersCorner)
{
    std::unique_ptr<Straightness> s = Made();
    const CKyPoint3D anchor = PointOf(*s, 0);
    EXPECT_EQ(s->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // With y running downwards, (+8, −8) is the upper right corner of the 16-pixel frame around
    // the anchor. The second label point follows at (+50, −30) and takes over the anchor's z,
    // while the first has z 0.
    EXPECT_TRUE(Near(LabelPoint(*s, 0), P(anchor.x + 8, anchor.y - 8, 0)));
    EXPECT_TRUE(Near(LabelPoint(*s, 1), P(anchor.x + 50, anchor.y - 30, anchor.z)));
    EXPECT_FALSE(s->GetResultDisplayPtr()->GetResultString().empty());
    // A vertex being moved stays so.
    s->SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    EXPECT_EQ(s->Completion(), 1);
    EXPECT_EQ(s->GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
    // A tolerance without points must make Completion throw, while the plain queries answer 0 or
    // null.
    Straightness empty;
    EXPECT_THROW(empty.Completion(), std::invalid_argument);
    EXPECT_EQ(empty.IsValidMultiPoints(), 0);
    EXPECT_EQ(empty.GetCompletionPoints(), 0);
    EXPECT_EQ(empty.DXFExport(), nullptr);
}

TEST_F(Marker, ViewTestBoundsAndMoves)
{
    std::unique_ptr<Straightness> s = Made();
    const CKyPoint3D anchor = PointOf(*s, 0);
    QSizeF size(200, 100);
    // Inside with its edges, outside by one pixel.
    EXPECT_EQ(s->IsValidViewPort(size, 1.0, P(100 - anchor.x, 0), 0.0), 1);
    // The view position is anchor × zoom + offset, so these offsets put the marker at (100, 100)
    // and then (100, 101) in a view 200 wide and 100 high. The bottom edge itself still counts as
    // inside.
    EXPECT_EQ(s->IsValidViewPort(size, 1.0, P(100 - anchor.x, 100 - anchor.y), 0.0), 1);
    EXPECT_EQ(s->IsValidViewPort(size, 1.0, P(100 - anchor.x, 101 - anchor.y), 0.0), 0);
    // At zoom 2 the x position is 2 × anchor.x − 2 × anchor.x − 1 = −1, just beyond the left edge.
    EXPECT_EQ(s->IsValidViewPort(size, 2.0, P(-2 * anchor.x - 1, 0), 0.0), 0);
    // Outside the view: neither marker nor label is drawn.
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*s, 1.0, P(-anchor.x - 1, 0), 0)), 0);
    // In live video the point turns about the frame centre first.
    ShapeTest::LiveManager live(P(0, 0));
    s->SetParentManager(&live);
    EXPECT_EQ(s->IsValidViewPort(size, 1.0, P(0, 0), 0.0), 1);
    // Half a turn about (0, 0) takes the anchor from (100, 60.33) to (−100, −60.33), which is
    // outside the view.
    EXPECT_EQ(s->IsValidViewPort(size, 1.0, P(0, 0), 180.0), 0);
    // The manager is a local declared after the marker and is destroyed before it, so the pointer
    // is taken back here. The checks that follow also expect a marker without live video.
    s->SetParentManager(nullptr);

    // Bounds: the anchor, joined with the label's.
    const CKyRect label = s->GetResultDisplayPtr()->GetBoundRect();
    const CKyRect bound = s->GetBoundRect();
    EXPECT_DOUBLE_EQ(bound.left, std::min(anchor.x, label.left));
    EXPECT_DOUBLE_EQ(bound.bottom, std::max(anchor.y, label.bottom));
    s->SetVisibleResultValue(0);
    // With the result value hidden the label no longer counts, and the bounds shrink to a
    // rectangle of no size at the anchor.
    EXPECT_EQ(s->GetBoundRect(), CKyRect(anchor.x, anchor.y, anchor.x, anchor.y));

    // Moving all points moves the label along; the value stays.
    s->SetVisibleResultValue(1);
    const double value = Raw(*s, R::kStraightness);
    CKyPoint3D delta(10, -4, 0);
    const CKyPoint3D text = LabelPoint(*s, 1);
    // The index −1 moves all the points. The label's corner ends at 8 + 10 = 18 and −8 − 4 = −12
    // from the old anchor.
    s->OffsetPoint(delta, -1);
    EXPECT_TRUE(Near(PointOf(*s, 0), P(anchor.x + 10, anchor.y - 4)));
    EXPECT_TRUE(Near(LabelPoint(*s, 0), P(anchor.x + 18, anchor.y - 12)));
    EXPECT_TRUE(Near(LabelPoint(*s, 1), P(text.x + 10, text.y - 4, text.z)));
    s->OffsetPoint(delta, 0);
    // Index 0 names the single point and must carry the label along as well. After two moves the
    // text is at 50 + 2 × 10 = 70 and −30 − 2 × 4 = −38 from the first anchor.
    EXPECT_TRUE(Near(LabelPoint(*s, 1), P(anchor.x + 70, anchor.y - 38, anchor.z)));
    // Compared exactly, because a move must leave the stored value untouched and not compute it
    // again.
    EXPECT_EQ(Raw(*s, R::kStraightness), value);
}

TEST_F(Marker, HitTestWidensTheAreaAlongItsOwnSides)
{
    std::unique_ptr<Straightness> s = Made();
    const CKyPoint3D a = PointOf(*s, 0);
    // An area that ends 4 short of the anchor is hit; 6 short is not.
    CKyPoint3DArray short4 = ShapeTest::Square(a.x + 4, a.y - 10, a.x + 20, a.y + 10);
    CKyPoint3DArray short6 = ShapeTest::Square(a.x + 6, a.y - 10, a.x + 20, a.y + 10);
    EXPECT_EQ(s->HitTest(short4, 0), CEngineDrawObjectBase::kHitWhole);
    EXPECT_EQ(s->HitTest(short6, 0), CEngineDrawObjectBase::kHitNone);
    // The same diamond-shaped area, its first side at 45 degrees: widened
    // across its sides, not along x and y.
    const auto diamond = [&](double gap) {
        CKyPoint3DArray area;
        const double h = 10.0;
        const double cx = a.x + gap + h;
        area.Add(P(cx - h, a.y));
        area.Add(P(cx, a.y - h));
        area.Add(P(cx + h, a.y));
        area.Add(P(cx, a.y + h));
        return area;
    };
    // Widening by 5 across sides at 45 degrees pushes the corner out by 5 × √2, about 7.07. A gap
    // of 6.87 is therefore hit and one of 7.27 is not. Widening by 5 along x would reach neither.
    CKyPoint3DArray near = diamond(5.0 * std::sqrt(2.0) - 0.2);
    CKyPoint3DArray far = diamond(5.0 * std::sqrt(2.0) + 0.2);
    EXPECT_EQ(s->HitTest(near, 0), CEngineDrawObjectBase::kHitWhole);
    EXPECT_EQ(s->HitTest(far, 0), CEngineDrawObjectBase::kHitNone);
    // Three corners are refused; an object that is not complete is never hit.
    CKyPoint3DArray three;
    three.Add(P(0, 0));
    three.Add(P(200, 0));
    three.Add(P(0, 200));
    EXPECT_THROW(s->HitTest(three, 0), std::invalid_argument);
    // The area near was hit a moment ago, so the changed status alone must turn the answer into no
    // hit.
    s->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(s->HitTest(near, 0), CEngineDrawObjectBase::kHitNone);
}

// Each kind's marker rendered alone at (50, 50) of a 100 x 100 target.
struct SymbolCase
{
    const char* name;
    std::function<std::unique_ptr<Tolerance>()> make;
    std::vector<QPoint> lit;
    std::vector<QPoint> dark;
};

// Builds a marker without any sources. The point is added before Completion, which throws on an
// object without points. The result value is switched off so that the symbol is all that can light
// a pixel.
template <typename Kind> std::unique_ptr<Tolerance> At50()
{
    auto kind = std::make_unique<Kind>();
    CKyPoint3D anchor = P(50, 50);
    kind->AddPoint(anchor);
    kind->Completion();
    kind->SetVisible(1);
    kind->SetVisibleResultValue(0);
    ShapeTest::UseVividColours(*kind->GetEngineDisplayPropertiesPtr());
    return kind;
}

TEST(EngineMeasureCombineToleranceTest, SymbolsAreDrawnInsideTheMarker)
{
    // Every symbol has the 16-pixel frame; inside it only its own lines.
    const SymbolCase cases[] = {
        {"straightness", At50<Straightness>, {{45, 50}, {55, 50}}, {{50, 46}, {50, 54}, {47, 55}}},
        {"flatness", At50<Flatness>, {{48, 45}, {52, 55}, {44, 55}, {56, 45}}, {{50, 50}, {46, 46}, {54, 54}}},
        {"parallelism", At50<Parallelism>, {{49, 44}, {45, 56}, {55, 44}, {51, 56}}, {{50, 50}, {46, 46}, {54, 54}}},
        {"perpendicularity", At50<Perpendicularity>, {{45, 56}, {55, 56}, {50, 45}}, {{46, 50}, {54, 50}, {55, 45}}},
        {"circularity", At50<Circularity>, {{56, 50}, {44, 50}, {50, 44}}, {{50, 50}, {53, 50}}},
        {"concentricity", At50<Concentricity>, {{56, 50}, {44, 50}, {53, 50}, {47, 50}}, {{50, 50}, {55, 55}}},
    };
    // The lit and dark points are chosen to tell similar symbols apart. Circularity has a ring 6
    // from the centre and must be dark at 3, where concentricity must show its second ring. The
    // two slanted lines of parallelism are likewise told from a flatness by where they meet the
    // top and bottom.
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Tolerance> kind = c.make();
        // The offset of 0.5 puts the anchor at 50.5, the middle of pixel 50, so that thin lines
        // cover whole pixels and can be checked by exact coordinates. The frame then runs from 42
        // to 58.
        const QImage image = ShapeTest::Render(*kind, 1.0, P(0.5, 0.5), 0, 0.0, QSize(100, 100));
        for (const QPoint& frame : {QPoint(42, 42), QPoint(58, 42), QPoint(58, 58), QPoint(42, 58), QPoint(50, 42)})
            EXPECT_TRUE(ShapeTest::At(image, frame.x(), frame.y(), ShapeTest::kLine, 90)) << frame.x() << ", "
                                                                                           << frame.y();
        for (const QPoint& p : c.lit)
            EXPECT_TRUE(ShapeTest::LitNear(image, p.x(), p.y(), 0)) << p.x() << ", " << p.y();
        for (const QPoint& p : c.dark)
            EXPECT_TRUE(ShapeTest::IsBlack(image, p.x(), p.y())) << p.x() << ", " << p.y();
        // Nothing outside the frame; the marker does not grow with the zoom.
        EXPECT_FALSE(ShapeTest::LitNear(image, 30, 50, 3));
        // At zoom 2 the anchor lands on 2 × 50 − 49.5 = 50.5 again. The frame must still be at 42,
        // where one that grew with the zoom would be at 34.
        const QImage zoomed = ShapeTest::Render(*kind, 2.0, P(-49.5, -49.5), 0, 0.0, QSize(100, 100));
        EXPECT_TRUE(ShapeTest::At(zoomed, 42, 50, ShapeTest::kLine, 90));
        EXPECT_TRUE(ShapeTest::IsBlack(zoomed, 38, 50));
    }
}

TEST(EngineMeasureCombineToleranceTest, MousedOverSelectedMarkerIsHaloedThenSelected)
{
    ShapeTest::UseVividColoursEverywhere();
    std::unique_ptr<Tolerance> kind = At50<Parallelism>();
    // Both states are set at once. The line has to take the selected colour and the halo has to
    // remain visible beside it.
    kind->SetMouseOvered(1);
    kind->SetSelected(1);
    const QImage image = ShapeTest::Render(*kind, 1.0, P(0.5, 0.5), 0, 0.0, QSize(100, 100));
    // The frame's line in the selected colour, the halo beside it.
    EXPECT_TRUE(ShapeTest::At(image, 42, 50, ShapeTest::kSelected, 90));
    EXPECT_TRUE(ShapeTest::At(image, 41, 50, ShapeTest::kHalo, 90) ||
                ShapeTest::Tinted(image, 41, 50, ShapeTest::kHalo));
    // Diagram colours; an incomplete or hidden marker draws nothing.
    kind->SetMouseOvered(0);
    kind->SetSelected(0);
    EXPECT_TRUE(ShapeTest::At(ShapeTest::Render(*kind, 1.0, P(0.5, 0.5), 1, 0.0, QSize(100, 100)), 42, 50,
                              ShapeTest::kDiagramLine, 90));
    kind->SetVisible(0);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*kind, 1.0, P(0.5, 0.5), 0, 0.0, QSize(100, 100))), 0);
    // Made visible again, so that the second empty image can be put down to the status alone.
    kind->SetVisible(1);
    kind->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(ShapeTest::LitPixels(ShapeTest::Render(*kind, 1.0, P(0.5, 0.5), 0, 0.0, QSize(100, 100))), 0);
}

} // namespace
