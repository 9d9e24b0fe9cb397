/*
 * Exercises what measurement objects share: a list of results keyed by type, reference and
 * judgement settings, a text label and a live result box drawn during entry. Results are added or
 * calculated first, then turned into label text or drawn, and the drawing tests find the box by
 * its blended colour in a rendered image. Decimal places, unit, colours and the choice of shown
 * results live outside the objects, so tests that depend on them set them before building
 * anything. The slot tests guard the order of the virtual functions.
 */
#include "Engine/Measure/EngineMeasureObjectBase.h"

#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using DrawTest::ExpectSlotsInOrder;
using DrawTest::VirtualSlot;
using MeasureTest::TypesOf;

namespace {

CEngineMeasureValueSet Value(int type, double raw, int visible = 0)
{
    CEngineMeasureValueSet value;
    value.SetResultType(type);
    value.SetDoubleValue(raw);
    value.SetVisible(visible);
    return value;
}

TEST(EngineMeasureObjectBaseTest, VirtualOperationsKeepTheirOrder)
{
    using B = CEngineMeasureObjectBase;
    // Listed in the order the virtual table has to keep. Inserting, removing or swapping an
    // operation moves other slots, and callers built against the previous order would then reach
    // the wrong function.
    ExpectSlotsInOrder({
        VirtualSlot(&B::DrawRealTimeResult),
        VirtualSlot(&B::CalcResultValue),
        VirtualSlot(&B::AddResult),
        VirtualSlot(&B::GetResultValue),
        VirtualSlot(&B::GetResultValueIndex),
        VirtualSlot(&B::GetResultsCounts),
        VirtualSlot(&B::RemoveAllResult),
        VirtualSlot(&B::RemoveAtResult),
        VirtualSlot(&B::RemoveTypeResult),
        VirtualSlot(&B::GetDefaultResultType),
        VirtualSlot(&B::SetDefaultResultType),
        VirtualSlot(&B::IsVisibleResultValue),
        VirtualSlot(&B::SetVisibleResultValue),
        VirtualSlot(&B::UpdateResultDisplay),
        VirtualSlot(&B::GetResultDisplayPtr),
        VirtualSlot(&B::GetReferenceUse),
        VirtualSlot(&B::SetReferenceUse),
        VirtualSlot(&B::GetReferenceValue),
        VirtualSlot(&B::SetReferenceValue),
        VirtualSlot(&B::GetJudgmentLowerUse),
        VirtualSlot(&B::SetJudgmentLowerUse),
        VirtualSlot(&B::GetJudgmentUpperUse),
        VirtualSlot(&B::SetJudgmentUpperUse),
        VirtualSlot(&B::SetJudgmentLower),
        VirtualSlot(&B::GetJudgmentLower),
        VirtualSlot(&B::SetJudgmentUpper),
        VirtualSlot(&B::GetJudgmentUpper),
        VirtualSlot(&B::CloneFrom),
    });
}

TEST(EngineMeasureObjectBaseTest, LabelKeepsTheDrawObjectsOrderThenItsOwnSix)
{
    using L = CEngineMeasureResultDisplayBase;
    // The draw object's last operation, then the label's.
    EXPECT_EQ(VirtualSlot(&L::DXFExport), VirtualSlot(&CEngineDrawObjectBase::DXFExport));
    // Equal slots show that the label overrides the draw object's operation; a changed signature
    // would open a new slot, and calls through the base would miss it.
    EXPECT_EQ(VirtualSlot(&L::Draw), VirtualSlot(&CEngineDrawObjectBase::Draw));
    EXPECT_EQ(VirtualSlot(&L::HitTest), VirtualSlot(&CEngineDrawObjectBase::HitTest));
    const std::ptrdiff_t last = VirtualSlot(&CEngineDrawObjectBase::DXFExport);
    const std::ptrdiff_t own[] = {VirtualSlot(&L::SetParent),       VirtualSlot(&L::GetParent),
                                  VirtualSlot(&L::SetResultString), VirtualSlot(&L::GetResultString),
                                  VirtualSlot(&L::SetResultBox),    VirtualSlot(&L::GetResultBox)};
    for (std::size_t i = 0; i < std::size(own); ++i)
        EXPECT_EQ(own[i], last + 1 + static_cast<std::ptrdiff_t>(i)) << "own operation " << i + 1;
    // Slots count from 0: two for the destructor and 45 operations make 47, so the last is 46 and
    // the label's six take 47 to 52. Two destructor slots are a trait of the Itanium C++ ABI.
    EXPECT_EQ(last, 46) << "the destructor's two slots and 45 operations";
}

TEST(EngineMeasureObjectBaseTest, ANewBaseIsEmptyAndComputesNothing)
{
    CEngineMeasureObjectBase measure;
    EXPECT_EQ(measure.GetResultsCounts(), 0);
    EXPECT_EQ(measure.GetDefaultResultType(), 0);
    EXPECT_EQ(measure.IsVisibleResultValue(), 0);
    // The base returns 1 although it computes nothing, so that return value does not prove that a
    // result was added.
    EXPECT_EQ(measure.CalcResultValue(4), 1);
    EXPECT_EQ(measure.GetResultsCounts(), 0);
    EXPECT_EQ(measure.GetResultDisplayPtr()->GetType(), CEngineMeasureResultDisplayBase::kType);
    EXPECT_TRUE(measure.GetResultDisplayPtr()->GetResultString().empty());
}

TEST(EngineMeasureObjectBaseTest, AResultTypeIsHeldOnceAtItsFirstPlace)
{
    CEngineMeasureObjectBase measure;
    // The third value has a type already held: it replaces 10.0 by 12.0 and hidden by visible,
    // while type 4 stays in front of type 1.
    for (CEngineMeasureValueSet value : {Value(4, 10.0), Value(1, 5.0), Value(4, 12.0, 1)})
        measure.AddResult(value);
    EXPECT_EQ(TypesOf(measure), (std::vector<int>{4, 1}));
    CEngineMeasureValueSet distance;
    ASSERT_EQ(measure.GetResultValue(4, distance), 1);
    EXPECT_TRUE(distance == Value(4, 12.0, 1));

    // A failed lookup returns 0 and leaves the output argument as it was, so callers have to look
    // at the return value. With two results held, -1 and 2 are the nearest bad indices.
    CEngineMeasureValueSet untouched = Value(99, 7.0);
    EXPECT_EQ(measure.GetResultValue(7, untouched), 0);
    EXPECT_TRUE(untouched == Value(99, 7.0));
    EXPECT_EQ(measure.GetResultValueIndex(-1, untouched), 0);
    EXPECT_EQ(measure.GetResultValueIndex(2, untouched), 0);
    EXPECT_TRUE(untouched == Value(99, 7.0));

    // Removing an absent type or a bad index changes nothing.
    measure.RemoveTypeResult(7);
    EXPECT_EQ(TypesOf(measure), (std::vector<int>{4, 1}));
    measure.RemoveAtResult(5);
    measure.RemoveAtResult(-1);
    EXPECT_EQ(TypesOf(measure), (std::vector<int>{4, 1}));
    measure.RemoveAtResult(0);
    EXPECT_EQ(TypesOf(measure), (std::vector<int>{1}));
    CEngineMeasureValueSet again = Value(4, 1.0);
    // Type 4 was removed, so it now goes to the end, giving 1, 4; removing 1 then leaves 4 alone.
    measure.AddResult(again);
    measure.RemoveTypeResult(1);
    EXPECT_EQ(TypesOf(measure), (std::vector<int>{4}));
    measure.RemoveAllResult();
    EXPECT_EQ(measure.GetResultsCounts(), 0);
}

TEST(EngineMeasureObjectBaseTest, ReferenceAndJudgementValuesPerResultType)
{
    CEngineMeasureObjectBase m;
    using IntSet = std::function<void(int, int)>;
    using IntGet = std::function<int(int)>;
    using RealSet = std::function<void(int, double)>;
    using RealGet = std::function<double(int)>;
    const std::pair<IntSet, IntGet> flags[] = {
        {[&](int t, int v) { m.SetReferenceUse(t, v); }, [&](int t) { return m.GetReferenceUse(t); }},
        {[&](int t, int v) { m.SetJudgmentLowerUse(t, v); }, [&](int t) { return m.GetJudgmentLowerUse(t); }},
        {[&](int t, int v) { m.SetJudgmentUpperUse(t, v); }, [&](int t) { return m.GetJudgmentUpperUse(t); }},
    };
    const std::pair<RealSet, RealGet> reals[] = {
        {[&](int t, double v) { m.SetReferenceValue(t, v); }, [&](int t) { return m.GetReferenceValue(t); }},
        {[&](int t, double v) { m.SetJudgmentLower(t, v); }, [&](int t) { return m.GetJudgmentLower(t); }},
        {[&](int t, double v) { m.SetJudgmentUpper(t, v); }, [&](int t) { return m.GetJudgmentUpper(t); }},
    };
    // n gives a different value per map: the flags end at 11, 12 and 13, the reals at 4.5, 5.5 and
    // 6.5. A setter writing into another's map would show up in the zero check before the next
    // write or in the two checks at the end.
    int n = 1;
    for (const auto& [set, get] : flags) {
        EXPECT_EQ(get(4), 0);
        set(4, n);
        set(4, n + 10);
        set(8, 1);
        EXPECT_EQ(get(4), n + 10);
        EXPECT_EQ(get(8), 1);
        EXPECT_EQ(get(9), 0);
        ++n;
    }
    for (const auto& [set, get] : reals) {
        EXPECT_EQ(get(4), 0.0);
        set(4, n + 0.5);
        EXPECT_EQ(get(4), n + 0.5);
        EXPECT_EQ(get(9), 0.0);
        ++n;
    }
    // Each map is its own.
    EXPECT_EQ(m.GetReferenceUse(4), 11);
    EXPECT_EQ(m.GetJudgmentUpper(4), 6.5);
}

TEST(EngineMeasureObjectBaseTest, LabelTextListsTheVisibleResultsInOrder)
{
    // Both settings live in shared managers and shape the text, so they are set first: two
    // decimals, and mm as the unit of a distance.
    EngineApplicationManager()->SetDecimalPoint(2);
    EngineCalibrationManager()->SetCurUnit(2);
    CEngineMeasureObjectBase measure;
    for (CEngineMeasureValueSet value : {Value(4, 10.0, 1), Value(7, 45.0, 0), Value(1, 3.0, 1)})
        measure.AddResult(value);
    measure.UpdateResultDisplay();
    // The hidden type 7 is passed over. Lines are joined by CR LF with none at the end, and type
    // 1, shown without a unit, still keeps the space after its value.
    EXPECT_EQ(measure.GetResultDisplayPtr()->GetResultString(), L"거리 : 10.00 mm\r\nX : 3.00 ");
    for (CEngineMeasureValueSet value : {Value(4, 10.0, 0), Value(1, 3.0, 0)})
        measure.AddResult(value);
    measure.UpdateResultDisplay();
    EXPECT_TRUE(measure.GetResultDisplayPtr()->GetResultString().empty());
}

TEST(EngineMeasureObjectBaseTest, AClonedLineOwnsItsResultsAndLabel)
{
    ShapeTest::UseVividColoursEverywhere();
    MeasureTest::ShowResults(1002, {4});
    CEngineObjectManager manager;
    auto source = MeasureTest::Make<CEngineMeasureObjectLine>({{20, 100, 0}, {80, 100, 0}}, &manager);
    source->SetReferenceValue(4, 60.0);
    source->SetJudgmentUpperUse(4, 1);
    source->SetShowEndCap(1);
    // The caller owns the returned object; 1 asks for a copy and 0, further down, for an empty
    // object of the same class.
    std::unique_ptr<CEngineDrawObjectBase> copy(source->AllocateObject(1));
    auto* clone = dynamic_cast<CEngineMeasureObjectLine*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetUUID(), source->GetUUID());
    ASSERT_EQ(clone->GetResultsCounts(), source->GetResultsCounts());
    for (int i = 0; i < clone->GetResultsCounts(); ++i) {
        CEngineMeasureValueSet mine;
        CEngineMeasureValueSet theirs;
        clone->GetResultValueIndex(i, mine);
        source->GetResultValueIndex(i, theirs);
        EXPECT_TRUE(mine == theirs) << i;
        // The owner must be the clone: the source is destroyed further down, and a pointer copied
        // from it would dangle.
        EXPECT_EQ(mine.GetOwnerObject(), clone);
    }
    EXPECT_EQ(clone->GetReferenceValue(4), 60.0);
    EXPECT_EQ(clone->GetJudgmentUpperUse(4), 1);
    EXPECT_EQ(clone->GetShowEndCap(), 1);
    EXPECT_EQ(clone->GetDefaultResultType(), 4);
    EXPECT_EQ(clone->IsVisibleResultValue(), 1);
    CEngineMeasureResultDisplayBase& label = *clone->GetResultDisplayPtr();
    EXPECT_EQ(label.GetParent(), clone);
    EXPECT_EQ(label.GetResultString(), source->GetResultDisplayPtr()->GetResultString());
    EXPECT_EQ(label.GetPointCount(), 2);
    EXPECT_EQ(label.GetStatus(), CEngineDrawObjectBase::kStatusComplete);

    // The label is the clone's own: still drawn once the source is gone.
    source.reset();
    const QImage image = ShapeTest::Render(*clone, 1.0, {0, 0, 0});
    const QRect box = MeasureTest::ExtentOf(image, ToQColor(ShapeTest::kDimBackground));
    EXPECT_FALSE(box.isEmpty());
    // The middle of the line is at x = 50 and the label's point lies 50 to its right, hence 100.
    EXPECT_NEAR(box.left(), 100, 1);
    // A clone without copy is a fresh line.
    std::unique_ptr<CEngineDrawObjectBase> fresh(clone->AllocateObject(0));
    auto* empty = dynamic_cast<CEngineMeasureObjectLine*>(fresh.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPointCount(), 0);
    EXPECT_EQ(empty->GetResultsCounts(), 0);
    EXPECT_EQ(empty->GetResultDisplayPtr()->GetParent(), empty);
}

// The live result box of a line entered in a 200 x 200 target, its distance
// shown beside the cursor point.
QRect LiveBoxAt(CKyPoint3D cursor)
{
    CEngineObjectManager manager;
    auto line = MeasureTest::Make<CEngineMeasureObjectLine>({{0, 0, 0}, {30, 40, 0}}, &manager, false);
    // Needed before drawing: without a computed distance no box appears, as the next test but one
    // checks.
    EXPECT_EQ(line->CalcResultValue(4), 1);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // The size passed differs from the 200 x 200 image, and the expectations below hold the
        // box to the image's edges, not to 640 x 480.
        line->DrawRealTimeResult(painter, cursor, QSize(640, 480), 1.0, {0, 0, 0}, 0.0);
    }
    // Grey at 0.8 over black.
    return MeasureTest::ExtentOf(image, QColor(102, 102, 102), 4);
}

TEST(EngineMeasureObjectBaseTest, LiveResultSitsBesideTheCursorAndStaysInTheTarget)
{
    const QRect free = LiveBoxAt({50, 50, 0});
    ASSERT_FALSE(free.isEmpty());
    EXPECT_NEAR(free.left(), 60, 1);
    EXPECT_NEAR(free.top(), 50, 1);
    const int width = free.width();
    const int height = free.height();
    EXPECT_GT(width, 20);

    // Near the right edge it ends 10 pixels left of the cursor; near the
    // bottom edge it ends at the cursor's height.
    const QRect right = LiveBoxAt({190, 50, 0});
    // Starting at 190 + 10 = 200 the box would lie outside the target, so it flips to the other
    // side of the cursor.
    EXPECT_NEAR(right.right(), 190 - 10, 1);
    EXPECT_NEAR(right.top(), 50, 1);
    // Same width as the free box: it is moved, not clipped.
    EXPECT_NEAR(right.width(), width, 1);

    const QRect bottom = LiveBoxAt({50, 195, 0});
    EXPECT_NEAR(bottom.left(), 60, 1);
    EXPECT_NEAR(bottom.bottom(), 195, 1);
    EXPECT_NEAR(bottom.height(), height, 1);
}

TEST(EngineMeasureObjectBaseTest, NoLiveResultWithoutTheDefaultResult)
{
    CEngineObjectManager manager;
    // CalcResultValue is not called here, so the line holds no distance to draw.
    auto line = MeasureTest::Make<CEngineMeasureObjectLine>({{0, 0, 0}, {30, 40, 0}}, &manager, false);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        line->DrawRealTimeResult(painter, {50, 50, 0}, QSize(), 1.0, {0, 0, 0}, 0.0);
    }
    EXPECT_EQ(ShapeTest::LitPixels(image), 0);
}

TEST(EngineMeasureObjectBaseTest, AnEnteredLineShowsItsDistanceAtTheHoveredOrLastVertex)
{
    ShapeTest::UseVividColoursEverywhere();
    CEngineObjectManager manager;
    auto line = MeasureTest::Make<CEngineMeasureObjectLine>({{20, 30, 0}, {60, 90, 0}}, &manager, false);
    line->CalcResultValue(4);
    const QColor grey(102, 102, 102);
    QRect box = MeasureTest::ExtentOf(ShapeTest::Render(*line, 1.0, {0, 0, 0}), grey, 4);
    // The last vertex is (60, 90), and the box starts 10 pixels to its right.
    EXPECT_NEAR(box.left(), 70, 1);
    EXPECT_NEAR(box.top(), 90, 1);
    line->SetMouseOveredPoint(0);
    box = MeasureTest::ExtentOf(ShapeTest::Render(*line, 2.0, {5, 5, 0}), grey, 4);
    // Vertex 0 is now the anchor. Its position is scaled by 2 and shifted by 5, but the gap of 10
    // is not scaled: 40 + 5 + 10 = 55.
    EXPECT_NEAR(box.left(), 2 * 20 + 5 + 10, 1);
    EXPECT_NEAR(box.top(), 2 * 30 + 5, 1);
    // Without a manager there is no live result.
    line->SetParentManager(nullptr);
    EXPECT_TRUE(MeasureTest::ExtentOf(ShapeTest::Render(*line, 1.0, {0, 0, 0}), grey, 4).isEmpty());
}

TEST(EngineMeasureObjectBaseTest, BoundsLeaveOutALabelThatIsNotComplete)
{
    MeasureTest::ShowResults(1002, {4});
    CEngineMeasureObjectLine line;
    for (CKyPoint3D p : {CKyPoint3D(10, 20, 0), CKyPoint3D(30, 60, 0)})
        line.AddPoint(p);
    // Complete as a draw line, its label never placed.
    line.SetStatus(CEngineDrawObjectBase::kStatusComplete);
    // Visibility is confirmed first, so a rectangle without the label cannot be put down to hidden
    // results.
    ASSERT_EQ(line.IsVisibleResultValue(), 1);
    EXPECT_EQ(line.GetBoundRect(), CKyRect(10.0, 20.0, 30.0, 60.0));
    // Once complete the label counts: its point lies 50 right of and 30 above the middle.
    ASSERT_EQ(line.Completion(), 1);
    // The middle is (20, 40), so the label's point is (70, 10); it stretches the right side from
    // 30 to 70 and the top from 20 to 10.
    EXPECT_EQ(line.GetBoundRect(), CKyRect(10.0, 10.0, 70.0, 60.0));
    line.SetVisibleResultValue(0);
    EXPECT_EQ(line.GetBoundRect(), CKyRect(10.0, 20.0, 30.0, 60.0));
}

} // namespace
