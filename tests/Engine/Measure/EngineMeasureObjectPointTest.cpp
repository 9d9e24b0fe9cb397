/*
 * Checks the point measurement: the mean of its vertices as X, Y and Z, the position result
 * against reference values, and the label that shows them. A point completes from one vertex on;
 * Completion stores the results, takes each one's visible flag from the properties of kind 1001
 * and places the label at the mean. Those properties are shared by the points of the kind, so the
 * tests set them before they make a point. Later tests follow the results and the label through
 * moves, drawing and cloning.
 */
#include "Engine/Measure/EngineMeasureObjectPoint.h"

#include "Engine/Measure/EngineMeasureManager.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using MeasureTest::LabelPoint;
using MeasureTest::Make;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Point = CEngineMeasureObjectPoint;

TEST(EngineMeasureObjectPointTest, ANewPointTakesItsKindsSettings)
{
    // Both settings must be in place before the constructor runs, as the point takes them over
    // when it is made.
    EngineApplicationManager()->GetEngineDisplayPropertiesPtr()->SetShowObjectImageOnCreated(1001, 0);
    MeasureTest::ResultProperties(1001).SetShow(1);
    Point point;
    EXPECT_EQ(point.GetType(), 1001);
    EXPECT_EQ(point.GetDefaultResultType(), 0);
    EXPECT_EQ(point.GetCompletionPoints(), 1);
    EXPECT_EQ(point.GetVisible(), 0);
    EXPECT_EQ(point.IsVisibleResultValue(), 1);
    EXPECT_EQ(point.GetResultDisplayPtr()->GetParent(), &point);
    EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(&point), &point);
    // Deleting through either base deletes the whole point.
    std::unique_ptr<CEngineMeasureObjectBase> asMeasure(new Point());
    // Both objects are deleted at the end of the test through a base pointer, which needs a
    // virtual destructor in each of the two bases.
    std::unique_ptr<CEngineDrawObjectBase> asDrawing(new Point());
}

// The means are x (0 + 2 + 1) / 3 = 1, y (0 + 0 + 3) / 3 = 1 and z (3 + 6 + 9) / 3 = 6. Y is not
// among the shown results: it is still stored, but flagged invisible and left out of the label's
// text.
TEST(EngineMeasureObjectPointTest, ResultsOfTheMeanOfTheVertices)
{
    MeasureTest::ShowResults(1001, {1, 3});
    auto point = Make<Point>({{0, 0, 3}, {2, 0, 6}, {1, 3, 9}});
    EXPECT_EQ(TypesOf(*point), (std::vector<int>{1, 2, 3, 13}));
    EXPECT_DOUBLE_EQ(Raw(*point, 1), 1.0);
    EXPECT_DOUBLE_EQ(Raw(*point, 2), 1.0);
    EXPECT_DOUBLE_EQ(Raw(*point, 3), 6.0);
    EXPECT_DOUBLE_EQ(Raw(*point, 13), 0.0);
    EXPECT_EQ(point->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // Listed as the kind's result properties say.
    CEngineMeasureValueSet value;
    point->GetResultValue(1, value);
    EXPECT_EQ(value.IsVisible(), 1);
    EXPECT_EQ(value.GetOwnerObject(), point.get());
    point->GetResultValue(2, value);
    EXPECT_EQ(value.IsVisible(), 0);
    EXPECT_EQ(point->GetResultDisplayPtr()->GetResultString(), L"X : 1.000 \r\nZ : 6.000 ");
    // The label hangs 50 right of and 30 above the mean.
    EXPECT_EQ(LabelPoint(*point, 0), CKyPoint3D(1, 1, 6));
    EXPECT_EQ(LabelPoint(*point, 1), CKyPoint3D(51, -29, 6));
    EXPECT_EQ(point->GetResultDisplayPtr()->GetStatus(), CEngineDrawObjectBase::kStatusComplete);
}

// Y is the mean 1 with its sign turned; the label's anchor keeps the plain 1, since it is placed
// on the image.
TEST(EngineMeasureObjectPointTest, YIsNegatedInALiveVideoView)
{
    CEngineObjectManager manager;
    manager.SetLiveVideoView(1);
    auto point = Make<Point>({{0, 0, 0}, {2, 0, 0}, {1, 3, 0}}, &manager);
    EXPECT_DOUBLE_EQ(Raw(*point, 1), 1.0);
    EXPECT_DOUBLE_EQ(Raw(*point, 2), -1.0);
    // The label stays in image pixels.
    EXPECT_EQ(LabelPoint(*point, 0), CKyPoint3D(1, 1, 0));
}

TEST(EngineMeasureObjectPointTest, WithoutAVertexNothingIsComputed)
{
    Point point;
    EXPECT_EQ(point.Completion(), 0);
    EXPECT_EQ(point.CalcResultValue(1), 0);
    EXPECT_EQ(point.GetResultsCounts(), 0);
    EXPECT_EQ(point.GetStatus(), CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(point.DXFExport(), nullptr);
    // A type the point lacks stores nothing.
    CKyPoint3D p(4, 5, 0);
    point.AddPoint(p);
    // The return value tells that there were enough vertices to compute from, not that a result
    // was stored.
    EXPECT_EQ(point.CalcResultValue(4), 1);
    EXPECT_EQ(point.GetResultsCounts(), 0);
}

// X is 10 from its reference and Y is 10 from its own, so the distance is the root of 200, about
// 14.14, and the position twice that, about 28.28.
TEST(EngineMeasureObjectPointTest, PositionIsTwiceTheDistanceFromTheReferenceInTheCurrentUnit)
{
    // The calibration has to be a named variable: an unnamed temporary would be destroyed at the
    // end of this statement, before the point is made.
    DrawTest::ScopedCalibration calibration(2.0, 1);
    CEngineMeasureResultProperties& properties = MeasureTest::ResultProperties(1001);
    properties.SetReferenceValueUse(1, 1);
    properties.SetReferenceValueUse(2, 1);
    properties.SetReferenceValue(1, 10.0);
    properties.SetReferenceValue(2, 20.0);
    properties.SetBoolProperty(13, 1);
    CEngineObjectManager manager;
    // X 20 um, Y 10 um.
    auto point = Make<Point>({{10, 5, 0}}, &manager);
    EXPECT_NEAR(Raw(*point, 13), 2.0 * std::sqrt(200.0), 1e-9);
    CEngineMeasureValueSet position;
    point->GetResultValue(13, position);
    EXPECT_EQ(position.IsVisible(), 1);
    // Position is in the current unit already.
    EXPECT_NEAR(position.GetDoubleValue(1, nullptr), 2.0 * std::sqrt(200.0), 1e-9);

    // Without a manager, or with one reference unused, it is 0.
    EXPECT_DOUBLE_EQ(Raw(*Make<Point>({{10, 5, 0}}), 13), 0.0);
    // Both references must be in use; with Y's switched off the position is 0 rather than the
    // distance along X alone.
    properties.SetReferenceValueUse(2, 0);
    EXPECT_DOUBLE_EQ(Raw(*Make<Point>({{10, 5, 0}}, &manager), 13), 0.0);
}

// The vertices move to (15, 15) and (35, 35), with their mean at (25, 25). Unlike the line's
// label, this one does not get the offset a second time, which would put it at (30, 20).
TEST(EngineMeasureObjectPointTest, MovingThePointRecomputesAndReanchors)
{
    auto point = Make<Point>({{10, 20, 0}, {30, 40, 0}});
    CKyPoint3D delta(5, -5, 0);
    point->OffsetPoint(delta, -1);
    EXPECT_DOUBLE_EQ(Raw(*point, 1), 25.0);
    EXPECT_DOUBLE_EQ(Raw(*point, 2), 25.0);
    // The draw object's move completes again, which places the label afresh.
    EXPECT_EQ(LabelPoint(*point, 0), CKyPoint3D(25, 25, 0));
    EXPECT_EQ(LabelPoint(*point, 1), CKyPoint3D(75, -5, 0));

    CKyPoint3D one(10, 0, 0);
    // Only the second vertex moves, to (45, 35), so the mean moves by half the offset: x is (15 +
    // 45) / 2 = 30.
    point->OffsetPoint(one, 1);
    EXPECT_DOUBLE_EQ(Raw(*point, 1), 30.0);
    EXPECT_EQ(LabelPoint(*point, 0), CKyPoint3D(30, 25, 0));
}

TEST(EngineMeasureObjectPointTest, LabelIsDrawnWhenCompleteAndShown)
{
    ShapeTest::UseVividColoursEverywhere();
    MeasureTest::ShowResults(1001, {1});
    auto point = Make<Point>({{40, 100, 0}});
    const QColor box = ToQColor(ShapeTest::kDimBackground);
    QRect drawn = MeasureTest::ExtentOf(ShapeTest::Render(*point, 1.0, {0, 0, 0}), box);
    // The vertex is at x = 40 and the label hangs 50 to its right.
    EXPECT_NEAR(drawn.left(), 90, 1);
    // The bounds take in the label's box once it was drawn.
    const CKyRect bound = point->GetBoundRect();
    EXPECT_DOUBLE_EQ(bound.left, 40.0);
    // QRect::right() is the last column inside the box, one less than its edge, hence the + 1.
    EXPECT_NEAR(bound.right, drawn.right() + 1, 1.5);
    point->SetVisibleResultValue(0);
    EXPECT_TRUE(MeasureTest::ExtentOf(ShapeTest::Render(*point, 1.0, {0, 0, 0}), box).isEmpty());
    // With the result hidden the bounds shrink back to the vertex itself, although the label was
    // drawn before.
    EXPECT_EQ(point->GetBoundRect(), CKyRect(40.0, 100.0, 40.0, 100.0));
    // A point being entered shows no result.
    point->SetVisibleResultValue(1);
    point->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    CEngineObjectManager manager;
    point->SetParentManager(&manager);
    EXPECT_TRUE(MeasureTest::ExtentOf(ShapeTest::Render(*point, 1.0, {0, 0, 0}), box).isEmpty());
}

// The copied results must name the clone as their owner, or they would still point to the
// original. The label is copied along: 1 + 50 and 2 - 30 give (51, -28), and z stays 3.
TEST(EngineMeasureObjectPointTest, ACloneIsAPointOfItsOwn)
{
    auto point = Make<Point>({{1, 2, 3}});
    // AllocateObject hands over a new object through the drawing base, and the unique_ptr takes
    // ownership of it.
    std::unique_ptr<CEngineDrawObjectBase> copy(point->AllocateObject(1));
    auto* clone = dynamic_cast<Point*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_DOUBLE_EQ(Raw(*clone, 3), 3.0);
    CEngineMeasureValueSet z;
    clone->GetResultValue(3, z);
    EXPECT_EQ(z.GetOwnerObject(), clone);
    EXPECT_EQ(LabelPoint(*clone, 1), CKyPoint3D(51, -28, 3));
}

} // namespace
