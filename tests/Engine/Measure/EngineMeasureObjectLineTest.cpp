/*
 * Checks the line measurement: its results from two or more vertices, what happens when no line
 * can be fitted, how it follows moves, and the text of its label. Vertices go in through AddPoint,
 * Completion fits the line and stores the results under type numbers, and the tests read them back
 * with Raw and the label's two points with LabelPoint. Known geometry runs as a parameterized
 * suite, while failures and moves have tests of their own. Display settings belong to kind 1002
 * rather than to one line, so a test changes them before it builds its line.
 */
#include "Engine/Measure/EngineMeasureObjectLine.h"

#include "Engine/Measure/EngineMeasureManager.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using MeasureTest::LabelPoint;
using MeasureTest::Make;
using MeasureTest::Raw;

namespace {

using Line = CEngineMeasureObjectLine;

// Expected values for a view that is not live. x and y are the middle of the line in image pixels.
// dx and dy are absolute, so a line from x = 10 to x = 0 still has dx 10. The angle is in degrees,
// counter-clockwise on the screen from the first vertex to the last, and a line straight down has
// 270, not -90.
struct LineCase
{
    const char* name;
    std::vector<CKyPoint3D> vertices;
    double x;
    double y;
    double distance;
    double dx;
    double dy;
    double angle;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineResults : public testing::TestWithParam<LineCase>
{
};

// The manager is set before Completion, so that the results are computed with its live-video
// setting in place. The check is an EXPECT because ASSERT macros need a function returning void; a
// line that fails to complete is therefore still returned.
std::unique_ptr<Line> MakeLine(const std::vector<CKyPoint3D>& vertices,
                               CEngineObjectManager* manager = nullptr)
{
    auto line = std::make_unique<Line>();
    line->SetParentManager(manager);
    for (CKyPoint3D p : vertices)
        line->AddPoint(p);
    EXPECT_EQ(line->Completion(), 1);
    return line;
}

TEST_P(LineResults, FromKnownVertices)
{
    const LineCase& c = GetParam();
    // The manager is declared before the line, so the line is destroyed first and does not outlive
    // the manager it points to.
    for (int live : {0, 1}) {
        CEngineObjectManager manager;
        manager.SetLiveVideoView(live);
        auto line = MakeLine(c.vertices, &manager);
        EXPECT_EQ(MeasureTest::TypesOf(*line), (std::vector<int>{1, 2, 4, 5, 6, 7, 13}));
        EXPECT_NEAR(Raw(*line, 1), c.x, 1e-9);
        // Of the results only the middle's y changes sign in live video: dy is a length, and the
        // angle already counts upwards on the screen.
        EXPECT_NEAR(Raw(*line, 2), live ? -c.y : c.y, 1e-9) << "live " << live;
        EXPECT_NEAR(Raw(*line, 4), c.distance, 1e-9);
        EXPECT_NEAR(Raw(*line, 5), c.dx, 1e-9);
        EXPECT_NEAR(Raw(*line, 6), c.dy, 1e-9);
        EXPECT_NEAR(Raw(*line, 7), c.angle, 1e-9);
        CEngineMeasureValueSet angle;
        line->GetResultValue(7, angle);
        EXPECT_EQ(angle.GetRadiusType(), 1);
        // The label hangs 50 right of and 30 above the middle, in image pixels.
        EXPECT_NEAR(LabelPoint(*line, 0).x, c.x, 1e-9);
        EXPECT_NEAR(LabelPoint(*line, 0).y, c.y, 1e-9);
        EXPECT_NEAR(LabelPoint(*line, 1).x, c.x + 50, 1e-9);
        EXPECT_NEAR(LabelPoint(*line, 1).y, c.y - 30, 1e-9);
    }
}

// Image y grows downwards, so the angle takes y negated. UpAndRight goes 30 right and 40 up:
// atan2(40, 30) is 53.13 degrees. DownAndLeft starts at (30, 40) and ends at the origin, which is
// 30 left and 40 up: atan2(40, -30) is 126.87 degrees. The names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineResults,
    testing::Values(LineCase{"LeftToRight", {{0, 0, 0}, {10, 0, 0}}, 5, 0, 10, 10, 0, 0},
                    LineCase{"Upwards", {{0, 10, 0}, {0, 0, 0}}, 0, 5, 10, 0, 10, 90},
                    LineCase{"Downwards", {{0, 0, 0}, {0, 10, 0}}, 0, 5, 10, 0, 10, 270},
                    LineCase{"RightToLeft", {{10, 4, 0}, {0, 4, 0}}, 5, 4, 10, 10, 0, 180},
                    LineCase{"UpAndRight", {{0, 0, 0}, {30, -40, 0}}, 15, -20, 50, 30, 40, 53.13010235415598},
                    LineCase{"DownAndLeft", {{30, 40, 0}, {0, 0, 0}}, 15, 20, 50, 30, 40, 126.86989764584402},
                    // More vertices are fitted: the ends of the fitted line over their extent.
                    LineCase{"ThreeOnALine", {{0, 2, 0}, {4, 2, 0}, {10, 2, 0}}, 5, 2, 10, 10, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMeasureObjectLineTest, ANewLineTakesItsKindsSettings)
{
    MeasureTest::ResultProperties(1002).SetShow(1);
    Line line;
    EXPECT_EQ(line.GetType(), 1002);
    EXPECT_EQ(line.GetDefaultResultType(), 4);
    EXPECT_EQ(line.GetCompletionPoints(), 2);
    EXPECT_EQ(line.GetShowStartCap(), 0);
    EXPECT_EQ(line.GetShowEndCap(), 0);
    EXPECT_EQ(line.IsVisibleResultValue(), 1);
    EXPECT_EQ(line.GetVisible(), 1);
    EXPECT_EQ(line.GetResultDisplayPtr()->GetParent(), &line);
    // The lookup returns the measuring base of the same object. The comparison converts &line to
    // that base, so it holds even if the base lies at another address within the line.
    EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(&line), &line);
}

// Two vertices are enough by count but span no length, so the fit fails before a result is stored,
// the label is placed or the status changes. The false leaves the completion to the test, which
// needs its return value.
TEST(EngineMeasureObjectLineTest, CoincidingVerticesGiveNoLine)
{
    auto line = Make<Line>({{3, 4, 0}, {3, 4, 0}}, nullptr, false);
    EXPECT_EQ(line->Completion(), 0);
    EXPECT_EQ(line->GetResultsCounts(), 0);
    EXPECT_EQ(line->GetStatus(), CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(line->GetResultDisplayPtr()->GetPointCount(), 0);
    EXPECT_EQ(line->DXFExport(), nullptr);
}

// With too few vertices CalcResultValue returns 0 and leaves the old results in place, whereas a
// failed fit returns 1 and removes the result asked for.
TEST(EngineMeasureObjectLineTest, OneVertexComputesNothingAndChangesNothing)
{
    auto line = Make<Line>({{0, 0, 0}, {10, 0, 0}});
    line->RemoveAtPoint(1);
    EXPECT_EQ(line->CalcResultValue(4), 0);
    EXPECT_DOUBLE_EQ(Raw(*line, 4), 10.0);
    EXPECT_EQ(line->GetResultsCounts(), 7);
}

TEST(EngineMeasureObjectLineTest, AFailedFitRemovesTheResultButKeepsThePosition)
{
    MeasureTest::ResultProperties(1002).SetBoolProperty(13, 1);
    auto line = Make<Line>({{0, 0, 0}, {10, 0, 0}});
    CKyPoint3D onTheFirst(0, 0, 0);
    // Moving the vertex this way does not recompute: the old results stay until one is asked for.
    line->SetPoint(1, onTheFirst);
    EXPECT_EQ(line->CalcResultValue(4), 1);
    EXPECT_TRUE(std::isnan(Raw(*line, 4)));
    // The position does not depend on the fit, so it survives and keeps the visible flag set for
    // it above.
    EXPECT_EQ(line->CalcResultValue(13), 1);
    CEngineMeasureValueSet position;
    ASSERT_EQ(line->GetResultValue(13, position), 1);
    EXPECT_EQ(position.IsVisible(), 1);
    // The line has no result 9, so nothing is stored and the count is the original seven less the
    // distance.
    EXPECT_EQ(line->CalcResultValue(9), 1);
    EXPECT_EQ(line->GetResultsCounts(), 6);
}

// The line becomes (0, 0) to (10, 10): its length is the root of 200, and running down to the
// right on the screen it has the angle 315.
TEST(EngineMeasureObjectLineTest, MovingOneVertexRecomputesAndReanchors)
{
    auto line = Make<Line>({{0, 0, 0}, {10, 0, 0}});
    CKyPoint3D delta(0, 10, 0);
    line->OffsetPoint(delta, 1);
    EXPECT_NEAR(Raw(*line, 4), std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(Raw(*line, 7), 315.0, 1e-9);
    EXPECT_EQ(LabelPoint(*line, 0), CKyPoint3D(5, 5, 0));
    EXPECT_EQ(LabelPoint(*line, 1), CKyPoint3D(55, -25, 0));
    // An index past the last vertex changes nothing.
    line->OffsetPoint(delta, 2);
    EXPECT_EQ(LabelPoint(*line, 0), CKyPoint3D(5, 5, 0));
}

// The vertices move to (5, 5) and (15, 5), so the middle is (10, 5). The label gets the offset on
// top of its new place and ends at (15, 10), away from the middle.
TEST(EngineMeasureObjectLineTest, MovingAllVerticesMovesTheReanchoredLabelToo)
{
    auto line = Make<Line>({{0, 0, 0}, {10, 0, 0}});
    CKyPoint3D delta(5, 5, 0);
    line->OffsetPoint(delta, -1);
    EXPECT_DOUBLE_EQ(Raw(*line, 1), 10.0);
    EXPECT_DOUBLE_EQ(Raw(*line, 2), 5.0);
    EXPECT_DOUBLE_EQ(Raw(*line, 4), 10.0);
    // Placed at the new middle by the completion, then moved by the offset.
    EXPECT_EQ(LabelPoint(*line, 0), CKyPoint3D(15, 10, 0));
    EXPECT_EQ(LabelPoint(*line, 1), CKyPoint3D(65, -20, 0));
}

TEST(EngineMeasureObjectLineTest, LabelListsTheShownResultsWhenComplete)
{
    ShapeTest::UseVividColoursEverywhere();
    MeasureTest::ShowResults(1002, {4, 7});
    auto line = Make<Line>({{20, 100, 0}, {80, 100, 0}});
    EXPECT_EQ(line->GetResultDisplayPtr()->GetResultString(), L"거리 : 60.000 px\r\n각도 : 0.000 \u00B0");
    // The label is found by its background colour. Its left edge is the middle, 50, plus the 50
    // the label hangs to the right.
    const QRect box =
        MeasureTest::ExtentOf(ShapeTest::Render(*line, 1.0, {0, 0, 0}), ToQColor(ShapeTest::kDimBackground));
    EXPECT_NEAR(box.left(), 100, 1);
    // Two lines of text.
    EXPECT_GT(box.height(), 2 * 10);
}

} // namespace
