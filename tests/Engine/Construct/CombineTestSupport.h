/*
 * Builds small shapes of known geometry for the tests of constructed measurements and alignments,
 * and reads their results back. Vertex generators such as OnCircle and OnEllipse feed Through,
 * which adds the points one by one and completes the shape; shapes that need no computed vertices
 * go through MeasureTest::Make. Selected turns a type number into one object, and SelectionOf
 * gathers several in an Owned, which must outlive each use of its raw source pointers. On the
 * result side, OffersOf reduces option records to comparable pairs, and PointOf with Near compares
 * coordinates. A failed expectation inside a helper is recorded, but the calling test runs on.
 */
#pragma once
// Helpers of the constructed-measurement tests: measured shapes of known
// geometry made from their vertices, source arrays, option records, and the
// two points of an object.

#include "Engine/Construct/EngineMeasureAlignObject.h"
#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"
#include "Engine/Construct/EngineMeasureCombineObjectCenterPoint.h"
#include "Engine/Construct/EngineMeasureCombineObjectCircle.h"
#include "Engine/Construct/EngineMeasureCombineObjectDistance.h"
#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Draw/EngineDrawObjectLine.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Engine/Measure/EngineMeasureObjectRectangle.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace CombineTest {

using Sources = std::vector<CEngineCastingMeasureObject*>;
using Options = std::vector<CEngineMeasureCombineOption>;

inline CKyPoint3D P(double x, double y, double z = 0.0)
{
    return CKyPoint3D(x, y, z);
}

inline std::unique_ptr<CEngineMeasureObjectPoint> Point(double x, double y, double z = 0.0,
                                                        CEngineObjectManager* manager = nullptr)
{
    return MeasureTest::Make<CEngineMeasureObjectPoint>({P(x, y, z)}, manager);
}

inline std::unique_ptr<CEngineMeasureObjectLine> Line(CKyPoint3D a, CKyPoint3D b)
{
    return MeasureTest::Make<CEngineMeasureObjectLine>({a, b});
}

// count points on the circle, from the angle first (degrees, image direction)
// on by step.
inline std::vector<CKyPoint3D> OnCircle(CKyPoint3D centre, double radius, int count, double first = 0.0,
                                        double step = 0.0)
{
    // A step of 0 means an even spread over the full turn, so 3 points lie 120 degrees apart.
    if (step == 0.0)
        step = 360.0 / count;
    std::vector<CKyPoint3D> points;
    for (int i = 0; i < count; ++i) {
        // With first 90 and step 120 the angles are 90, 210 and 330 degrees.
        const double a = (first + i * step) * std::numbers::pi / 180.0;
        // The centre's z is dropped: each point gets z = 0.
        points.push_back(P(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
    }
    return points;
}

template <typename Shape> std::unique_ptr<Shape> Through(const std::vector<CKyPoint3D>& points,
                                                         CEngineObjectManager* manager = nullptr)
{
    auto shape = std::make_unique<Shape>();
    shape->SetParentManager(manager);
    // Each point is copied, so AddPoint works on the copy and the caller's list stays as it was.
    for (CKyPoint3D point : points)
        shape->AddPoint(point);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A shape that does not complete is therefore still returned.
    EXPECT_EQ(shape->Completion(), 1);
    return shape;
}

// Three points, at 90, 210 and 330 degrees, fix the circle. For centre (30, 40) and radius 10 they
// are (30, 50), about (21.34, 35) and about (38.66, 35).
inline std::unique_ptr<CEngineMeasureObjectCircle> Circle(CKyPoint3D centre, double radius)
{
    return Through<CEngineMeasureObjectCircle>(OnCircle(centre, radius, 3, 90.0));
}

// The arc through three points from first to last (degrees, image direction).
inline std::unique_ptr<CEngineMeasureObjectArc> Arc(CKyPoint3D centre, double radius, double first, double last)
{
    // Half the span as the step puts the second point in the middle of the arc, which settles the
    // way round: 0 to 90 gives points at 0, 45 and 90. The two angles must differ, since OnCircle
    // reads a step of 0 as an even spread.
    return Through<CEngineMeasureObjectArc>(OnCircle(centre, radius, 3, first, (last - first) / 2.0));
}

// The upright ellipse of semi-axes a (along x) and b through eight points.
inline std::vector<CKyPoint3D> OnEllipse(CKyPoint3D centre, double a, double b)
{
    std::vector<CKyPoint3D> points;
    for (int i = 0; i < 8; ++i) {
        // t is the parameter of the ellipse, not the angle seen from the centre. With semi-axes 8
        // and 4, i = 1 gives the offset (5.66, 2.83), which lies at about 27 degrees, not 45.
        const double t = i * std::numbers::pi / 4.0;
        points.push_back(P(centre.x + a * std::cos(t), centre.y + b * std::sin(t)));
    }
    return points;
}

inline std::unique_ptr<CEngineMeasureObjectEllipse> Ellipse(CKyPoint3D centre, double a, double b)
{
    return Through<CEngineMeasureObjectEllipse>(OnEllipse(centre, a, b));
}

// The axis-parallel rectangle from (left, top) to (right, bottom): its lower
// side first, then a point on each other side.
inline std::unique_ptr<CEngineMeasureObjectRectangle> Rectangle(double left, double top, double right,
                                                                double bottom,
                                                                CEngineObjectManager* manager = nullptr)
{
    // For (100, 100) to (110, 106) the middles are 105 and 103, and the points passed on are (100,
    // 106), (110, 106), (110, 103), (105, 100) and (100, 103).
    const double midX = (left + right) / 2.0;
    const double midY = (top + bottom) / 2.0;
    return Through<CEngineMeasureObjectRectangle>(
        {P(left, bottom), P(right, bottom), P(right, midY), P(midX, top), P(left, midY)}, manager);
}

// One selected object of a type: a real object where the engine has the
// kind (measured shapes of some geometry, constructed kinds, an alignment
// object, a plain drawn line), else an object that only carries the type.
inline std::unique_ptr<CEngineDrawObjectBase> Selected(int type)
{
    // Types without a case of their own, such as 10002 or 10006, end in the default branch. They
    // suit tests that look at the type alone, as such an object has no geometry set here.
    switch (type) {
    case 1001:
        return Point(1, 2);
    case 1002:
        return Line(P(0, 0), P(10, 5));
    case 1003:
        return Circle(P(40, 40), 5);
    case 1004:
        return Ellipse(P(60, 60), 8, 4);
    case 1005:
        return MeasureTest::Make<CEngineMeasureObjectPolyline>({P(0, 0), P(5, 0), P(5, 5)});
    case 1006:
        return MeasureTest::Make<CEngineMeasureObjectPolygon>({P(0, 0), P(5, 0), P(5, 5)});
    case 1007:
        return Rectangle(100, 100, 110, 106);
    case 1008:
        return Arc(P(80, 0), 5, 0, 90);
    case 2:
        return MeasureTest::Make<CEngineDrawObjectLine>({P(0, 0), P(3, 9)});
    case 10001:
        return std::make_unique<CEngineMeasureCombineObjectCenterPoint>();
    case 10003:
        return std::make_unique<CEngineMeasureCombineObjectDistance>();
    case 10004:
        return std::make_unique<CEngineMeasureCombineObjectAngle>();
    case 10007:
        return std::make_unique<CEngineMeasureCombineObjectCircle>();
    case 11001:
        return std::make_unique<CEngineMeasureAlignObjectXY>();
    default:
        return std::make_unique<MeasureTest::KindObject>(type);
    }
}

// Selected objects, owned, and their source array in selection order.
struct Owned
{
    // Both lists grow together in Add, so index i means the same object in each. The sources do
    // not own anything; they stay valid when an Owned is moved or its lists grow, because the
    // objects themselves stay where they are on the heap.
    std::vector<std::unique_ptr<CEngineDrawObjectBase>> objects;
    Sources sources;

    template <typename Object> Object& Add(std::unique_ptr<Object> object)
    {
        // The reference and the raw pointer are taken before the move, which leaves the parameter
        // empty. The reference keeps the concrete type, so a test can go on using the shape's own
        // methods.
        Object& added = *object;
        sources.push_back(object.get());
        objects.push_back(std::move(object));
        return added;
    }
};

inline Owned SelectionOf(const std::vector<int>& types)
{
    Owned owned;
    for (int type : types) {
        owned.Add(Selected(type));
        // Catches a case in Selected that builds an object of another type than the number asked
        // for, which would make a selection table test the wrong thing.
        EXPECT_EQ(owned.objects.back()->GetType(), type);
    }
    return owned;
}

inline CEngineMeasureCombineOption Option(int type, uint32_t variant, uint32_t mask = 0)
{
    // The point array and the double value stay as the constructor leaves them; a test that needs
    // them sets them afterwards.
    CEngineMeasureCombineOption option;
    option.SetType(type);
    option.SetOption(variant);
    option.SetObjectsTypeCombine(mask);
    return option;
}

inline CKyPoint3D PointOf(CEngineDrawObjectBase& object, int index)
{
    // Starts as NaN so that a GetPoint that writes nothing cannot pass for a real point: each
    // comparison with NaN is false, and Near then fails.
    CKyPoint3D point(std::nan(""), std::nan(""), std::nan(""));
    object.GetPoint(index, point);
    return point;
}

inline ::testing::AssertionResult Near(const CKyPoint3D& actual, const CKyPoint3D& expected, double tolerance = 1e-9)
{
    // The tolerance holds for each coordinate by itself, not for the distance, and a difference
    // equal to it still passes.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// The offers' variants and masks, in order.
struct Offer
{
    uint32_t variant;
    uint32_t mask;
    bool operator==(const Offer&) const = default;
};

// Checks what the pairs leave out: each option must have the given type, no points and a value of
// 0.
inline std::vector<Offer> OffersOf(const Options& options, int type)
{
    std::vector<Offer> offers;
    for (const CEngineMeasureCombineOption& option : options) {
        EXPECT_EQ(option.GetType(), type);
        EXPECT_EQ(option.GetPointArray()->GetCount(), 0);
        EXPECT_EQ(option.GetDoubleValue(), 0.0);
        offers.push_back({option.GetOption(), option.GetObjectsTypeCombine()});
    }
    return offers;
}

// Google Test finds this function by argument-dependent lookup, so it must stay in the namespace
// of Offer for failures to print the numbers.
inline void PrintTo(const Offer& offer, std::ostream* os)
{
    *os << "{" << offer.variant << ", " << offer.mask << "}";
}

} // namespace CombineTest
