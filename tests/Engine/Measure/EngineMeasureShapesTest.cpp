// What the circle, arc, ellipse, polyline, polygon and rectangle measurements
// share, one table row per kind: their settings at construction, the results
// in order and the label's anchor, too few vertices, moves, clones and the
// live result while a shape is entered.

#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectEllipse.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/EngineMeasureObjectPolyline.h"
#include "Engine/Measure/EngineMeasureObjectRectangle.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <typeinfo>
#include <vector>

using MeasureTest::LabelPoint;
using MeasureTest::TypesOf;

namespace {

// One row feeds every TEST_P below, so a change to a shape's result list or anchor must be made
// here as well.
struct Kind
{
    const char* name;
    int typeId;
    int defaultResult;
    int completionPoints;
    std::function<CEngineDrawObjectBase*()> make;
    std::vector<CKyPoint3D> vertices;
    // Result types in the order in which completion stores them. The order is compared too, and it
    // isn't sorted: 13 comes last for the circle but before 26 for the polygon.
    std::vector<int> results;
    // First point of the label. The three circle vertices have their right angle at (0, 0), so the
    // centre is the midpoint of (10, 0) and (0, 10), which is (5, 5).
    CKyPoint3D anchor;
    // The ellipse's fit works in single precision.
    double tolerance;
    bool liveResult;
};

// Googletest finds this overload through the type's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo(const Kind& kind, std::ostream* os)
{
    *os << kind.name;
}

// Hides the concrete class behind one signature, so that different shapes fit in one table. The
// lambda returns a Shape pointer, which std::function converts to the drawing base.
template <typename Shape> std::function<CEngineDrawObjectBase*()> Maker()
{
    return [] { return new Shape(); };
}

// Five points of the ellipse about (100, 50) with semi-axes 40 along x and 20.
std::vector<CKyPoint3D> EllipsePoints()
{
    std::vector<CKyPoint3D> points;
    for (int i = 0; i < 5; ++i) {
        // Spreads the points evenly in the parameter; the 0.3 radian start keeps them off the ends
        // of the axes. The first lies at about (138.2, 55.9).
        const double t = 2.0 * std::numbers::pi * i / 5.0 + 0.3;
        points.emplace_back(100.0 + 40.0 * std::cos(t), 50.0 + 20.0 * std::sin(t), 0.0);
    }
    return points;
}

const std::vector<CKyPoint3D> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// Taken as a polygon, the rectangle's five points cross themselves, with cross products 0, 4000,
// 1000, -2000 and 0, so 3000 in sum. The centroid's y is (40 * 4000 + 60 * 1000 - 40 * 2000) / (3
// * 3000) = 140 / 9, and its x is 50.
const Kind kKinds[] = {
    {"Circle", 1003, 8, 3, Maker<CEngineMeasureObjectCircle>(), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
     {1, 2, 8, 9, 12, 13}, {5, 5, 0}, 1e-9, true},
    {"Arc", 1008, 8, 3, Maker<CEngineMeasureObjectArc>(), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {1, 2, 8, 9, 13},
     {5, 5, 0}, 1e-9, true},
    {"Ellipse", 1004, 20, 5, Maker<CEngineMeasureObjectEllipse>(), EllipsePoints(),
     {1, 2, 20, 21, 22, 23, 12, 7, 13}, {100, 50, 0}, 1e-3, true},
    {"Polyline", 1005, 11, 2, Maker<CEngineMeasureObjectPolyline>(), kSquare, {1, 2, 11, 13}, {5, 5, 0}, 1e-9,
     true},
    {"Polygon", 1006, 11, 2, Maker<CEngineMeasureObjectPolygon>(), kSquare, {1, 2, 11, 12, 13, 26, 27, 28, 29, 30},
     {5, 5, 0}, 1e-9, true},
    // The label hangs off the centroid of the five points taken as a polygon.
    {"Rectangle", 1007, 12, 5, Maker<CEngineMeasureObjectRectangle>(),
     {{0, 0, 0}, {100, 0, 0}, {50, 40, 0}, {0, 20, 0}, {100, 20, 0}}, {1, 2, 11, 12, 24, 25, 13},
     {50, 140.0 / 9.0, 0}, 1e-9, false},
};

class MeasureShapes : public testing::TestWithParam<Kind>
{
protected:
    // A new shape of the kind with the first count of its vertices.
    std::unique_ptr<CEngineDrawObjectBase> Make(int count, CEngineObjectManager* manager = nullptr) const
    {
        std::unique_ptr<CEngineDrawObjectBase> shape(GetParam().make());
        // Null by default; the completion test relies on that when it expects 0 for result 13.
        shape->SetParentManager(manager);
        for (int i = 0; i < count; ++i) {
            // The row is const, so AddPoint gets a local copy. The count must not exceed the
            // number of vertices, as the index isn't checked.
            CKyPoint3D p = GetParam().vertices[static_cast<size_t>(i)];
            shape->AddPoint(p);
        }
        return shape;
    }
    std::unique_ptr<CEngineDrawObjectBase> MakeComplete(CEngineObjectManager* manager = nullptr) const
    {
        auto shape = Make(static_cast<int>(GetParam().vertices.size()), manager);
        // EXPECT and not ASSERT, because ASSERT works only in functions that return void. A
        // failure is recorded and the shape still comes back.
        EXPECT_EQ(shape->Completion(), 1);
        return shape;
    }
    // Reaches the measuring side of a shape through the manager's lookup, without naming the
    // concrete class. The reference belongs to the shape and must not outlive it.
    static CEngineMeasureObjectBase& Measure(CEngineDrawObjectBase& shape)
    {
        CEngineMeasureObjectBase* measure = CEngineMeasureManager::GetMeasureObjectBase(&shape);
        EXPECT_NE(measure, nullptr);
        return *measure;
    }
    ::testing::AssertionResult Near(const CKyPoint3D& actual, double x, double y) const
    {
        const double tolerance = GetParam().tolerance;
        if (std::fabs(actual.x - x) <= tolerance && std::fabs(actual.y - y) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << actual.x << ", " << actual.y << ") is not (" << x << ", " << y << ")";
    }
};

TEST_P(MeasureShapes, ANewShapeTakesItsKindsSettings)
{
    const Kind& kind = GetParam();
    // Drawing off and result on are opposite values, so a shape that mixed up the two flags would
    // fail. Both are set before Make, since a new shape takes them at construction.
    EngineApplicationManager()->GetEngineDisplayPropertiesPtr()->SetShowObjectImageOnCreated(kind.typeId, 0);
    MeasureTest::ResultProperties(kind.typeId).SetShow(1);
    auto shape = Make(0);
    CEngineMeasureObjectBase& measure = Measure(*shape);
    EXPECT_EQ(shape->GetType(), kind.typeId);
    EXPECT_EQ(measure.GetDefaultResultType(), kind.defaultResult);
    EXPECT_EQ(shape->GetCompletionPoints(), kind.completionPoints);
    EXPECT_EQ(shape->GetVisible(), 0);
    EXPECT_EQ(measure.IsVisibleResultValue(), 1);
    EXPECT_EQ(measure.GetResultDisplayPtr()->GetParent(), shape.get());
    // Deleting through either base deletes the whole shape.
    std::unique_ptr<CEngineMeasureObjectBase> asMeasure(&Measure(*kind.make()));
    std::unique_ptr<CEngineDrawObjectBase> asDrawing(kind.make());
}

TEST_P(MeasureShapes, CompletionStoresTheResultsInOrderAndAnchorsTheLabel)
{
    const Kind& kind = GetParam();
    auto shape = MakeComplete();
    CEngineMeasureObjectBase& measure = Measure(*shape);
    EXPECT_EQ(TypesOf(measure), kind.results);
    EXPECT_EQ(shape->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    CEngineMeasureValueSet value;
    for (int i = 0; measure.GetResultValueIndex(i, value); ++i) {
        EXPECT_EQ(value.GetOwnerObject(), shape.get());
        EXPECT_EQ(value.GetRadiusType(), 1);
    }
    // Without a manager there is no position.
    EXPECT_DOUBLE_EQ(MeasureTest::Raw(measure, 13), 0.0);
    EXPECT_TRUE(Near(LabelPoint(measure, 0), kind.anchor.x, kind.anchor.y));
    // The second label point sits 50 to the right of the anchor and 30 above it, with y growing
    // downwards: (55, -25) for the circle.
    EXPECT_TRUE(Near(LabelPoint(measure, 1), kind.anchor.x + 50, kind.anchor.y - 30));
    EXPECT_EQ(measure.GetResultDisplayPtr()->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
}

TEST_P(MeasureShapes, TooFewVerticesComputeNothing)
{
    const Kind& kind = GetParam();
    // One vertex short of completion: two for the circle, four for the ellipse, one for the
    // polyline.
    auto shape = Make(kind.completionPoints - 1);
    CEngineMeasureObjectBase& measure = Measure(*shape);
    EXPECT_EQ(shape->Completion(), 0);
    EXPECT_EQ(measure.CalcResultValue(kind.defaultResult), 0);
    EXPECT_EQ(measure.GetResultsCounts(), 0);
    EXPECT_EQ(shape->GetStatus(), CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(measure.GetResultDisplayPtr()->GetPointCount(), 0);
    EXPECT_EQ(shape->DXFExport(), nullptr);
}

TEST_P(MeasureShapes, MovingAllVerticesReanchorsAndThenMovesTheLabel)
{
    const Kind& kind = GetParam();
    auto shape = MakeComplete();
    CEngineMeasureObjectBase& measure = Measure(*shape);
    CKyPoint3D delta(5, 5, 0);
    // Index -1 moves all vertices at once. The label is first anchored on the new centre and then
    // shifted by delta as well, so the circle's label goes from (5, 5) to (15, 15) while result X
    // goes only from 5 to 10.
    shape->OffsetPoint(delta, -1);
    EXPECT_NEAR(MeasureTest::Raw(measure, 1), kind.anchor.x + 5, 1e-3) << "X follows the vertices";
    EXPECT_TRUE(Near(LabelPoint(measure, 0), kind.anchor.x + 10, kind.anchor.y + 10));
    EXPECT_TRUE(Near(LabelPoint(measure, 1), kind.anchor.x + 60, kind.anchor.y - 20));
}

TEST_P(MeasureShapes, ACloneIsAShapeOfTheSameKindWithItsOwnResults)
{
    auto source = MakeComplete();
    std::unique_ptr<CEngineDrawObjectBase> copy(source->AllocateObject(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*source));
    CEngineMeasureObjectBase& clone = Measure(*copy);
    CEngineMeasureObjectBase& original = Measure(*source);
    // Has to stop the test on a difference, as the loop reads both lists by one index.
    ASSERT_EQ(clone.GetResultsCounts(), original.GetResultsCounts());
    for (int i = 0; i < clone.GetResultsCounts(); ++i) {
        CEngineMeasureValueSet mine;
        CEngineMeasureValueSet theirs;
        clone.GetResultValueIndex(i, mine);
        original.GetResultValueIndex(i, theirs);
        // Equality leaves out the owner, hence the separate check that the clone's results point
        // to the clone.
        EXPECT_TRUE(mine == theirs) << i;
        EXPECT_EQ(mine.GetOwnerObject(), copy.get());
    }
    EXPECT_EQ(clone.GetResultDisplayPtr()->GetParent(), copy.get());
    EXPECT_EQ(copy->Completion(), 1);
    std::unique_ptr<CEngineDrawObjectBase> fresh(source->AllocateObject(0));
    EXPECT_EQ(typeid(*fresh), typeid(*source));
    EXPECT_EQ(fresh->GetPointCount(), 0);
    EXPECT_EQ(Measure(*fresh).GetResultsCounts(), 0);
}

// While a vertex is dragged (the shape no longer complete) the default result
// shows beside the last vertex in a grey box, except for the rectangle; the
// label shows only once complete.
TEST_P(MeasureShapes, TheDefaultResultShowsBesideTheCursorWhileEntered)
{
    const Kind& kind = GetParam();
    ShapeTest::UseVividColoursEverywhere();
    MeasureTest::ShowResults(kind.typeId, {kind.defaultResult});
    // Declared before the shape, so that it is destroyed after the shape that points to it.
    CEngineObjectManager manager;
    auto shape = MakeComplete(&manager);
    const QColor grey(102, 102, 102);
    const QColor label = ToQColor(ShapeTest::kDimBackground);
    // Image pixel (0, 0) at (100, 100), so that the labels above the shapes show.
    const CKyPoint3D origin(100, 100, 0);
    QImage image = ShapeTest::Render(*shape, 1.0, origin, 0, 0.0, QSize(400, 300));
    EXPECT_FALSE(MeasureTest::ExtentOf(image, label).isEmpty());

    // Setting the status alone puts the complete shape into the dragging state, without any mouse
    // input.
    shape->SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    image = ShapeTest::Render(*shape, 1.0, origin, 0, 0.0, QSize(400, 300));
    EXPECT_TRUE(MeasureTest::ExtentOf(image, label).isEmpty());
    const QRect box = MeasureTest::ExtentOf(image, grey, 4);
    if (!kind.liveResult) {
        EXPECT_TRUE(box.isEmpty());
        return;
    }
    ASSERT_FALSE(box.isEmpty());
    const CKyPoint3D last = kind.vertices.back();
    // The box starts 10 pixels right of the last vertex, with its top at the vertex's height:
    // (110, 110) for the circle's (0, 10). The 1.5 leaves room for pixel rounding.
    EXPECT_NEAR(box.left(), origin.x + last.x + 10, 1.5);
    EXPECT_NEAR(box.top(), origin.y + last.y, 1.5);
}

// Googletest needs unique names made of letters, digits and underscores here, so new rows must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Kinds, MeasureShapes, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
