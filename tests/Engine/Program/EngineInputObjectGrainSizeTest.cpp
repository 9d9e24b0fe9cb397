// The grain-size tool with the real grain-size program: the test patterns'
// geometry, intercepts counted against the boundary crossings of made grain
// pictures, the intercept edits, the planimetric grains of a grid and of
// Voronoi cells with their split and merge edits, the G numbers of the
// program's result record, the drawing, and the tool without its inputs.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Program/EngineInputObjectGrainSize.h"
#include "Engine/Program/EngineProgramGrainsize.h"
#include "Engine/Program/EngineProgramGrainsizeResultData.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Engine/Program/ToolEvents.h"
#include "tests/Support/GrainPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using Tool = CEngineInputObjectGrainSize;
using GrainPicture::Picture;

constexpr double kPi = std::numbers::pi;

// The tool selected in a host view over the picture, with the program and
// the picture attached and its callback codes recorded.
struct GrainScene : ToolEvents
{
    explicit GrainScene(const Picture& picture) : ToolEvents(tool), view(picture.width, picture.height)
    {
        picture.ToImage(image);
        view.input.SelectInputObject(&tool);
        tool.SetProgramGrainsize(&program);
        tool.SetImage(&image);
        tool.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    ~GrainScene() { view.input.UnSelectInputObject(); }

    void Planimetric(double smooth = 1.0, double tolerance = 10.0)
    {
        program.SetMethod(CEngineProgramGrainsize::kMethodPlanimetric);
        program.SetPlanimetricSmooth(smooth);
        program.SetPlanimetricTolerance(tolerance);
    }

    CEngineProgramGrainsize program;
    CKyImage image;
    InputTest::HostView view;
    Tool tool;
    std::vector<int> codes;
};

// --- geometry -------------------------------------------------------------------

struct SegmentCase
{
    double x1, y1, x2, y2, length;
};

void ExpectSegment(const Tool::PatternSegment& segment, const SegmentCase& expected)
{
    EXPECT_NEAR(segment.from.x, expected.x1, 1e-9);
    EXPECT_NEAR(segment.from.y, expected.y1, 1e-9);
    EXPECT_NEAR(segment.to.x, expected.x2, 1e-9);
    EXPECT_NEAR(segment.to.y, expected.y2, 1e-9);
    EXPECT_NEAR(segment.length, expected.length, 1e-9);
}

TEST(EngineInputObjectGrainSizeTest, PatternsFollowTheTestFigure)
{
    GrainScene scene(GrainPicture::Grid(1000, 800, 37));
    // Pattern 0, 90 %, 10 lines: from x 50 to 950 at y 40, 120, ..., 760.
    Tool::Pattern pattern = scene.tool.GetPattern();
    ASSERT_EQ(pattern.segments.size(), 10u);
    EXPECT_TRUE(pattern.circles.empty());
    for (int i = 0; i < 10; ++i)
        ExpectSegment(pattern.segments[static_cast<std::size_t>(i)], {50, 40.0 + 80 * i, 950, 40.0 + 80 * i, 900});
    scene.tool.Calculate();
    EXPECT_NEAR(scene.tool.GetInterceptLineDistance(), 9000.0, 1e-9);

    scene.program.SetInterceptPattern(Tool::kPatternVertical);
    pattern = scene.tool.GetPattern();
    ASSERT_EQ(pattern.segments.size(), 10u);
    ExpectSegment(pattern.segments[0], {50, 40, 50, 760, 720});
    ExpectSegment(pattern.segments[9], {950, 40, 950, 760, 720});

    // Pattern 2: the square of side 720 from x 140, y 40, each piece 5 % short at both ends.
    scene.program.SetInterceptPattern(Tool::kPatternSquare);
    pattern = scene.tool.GetPattern();
    ASSERT_EQ(pattern.segments.size(), 4u);
    ExpectSegment(pattern.segments[0], {140, 76, 140, 724, 648});
    ExpectSegment(pattern.segments[1], {176, 760, 824, 760, 648});
    const double t = 0.05 * 720 * std::sqrt(2.0);
    const double inset = t / std::sqrt(2.0);
    ExpectSegment(pattern.segments[2], {140 + inset, 40 + inset, 860 - inset, 760 - inset, 720 * std::sqrt(2.0) - 2 * t});
    ExpectSegment(pattern.segments[3], {860 - inset, 40 + inset, 140 + inset, 760 - inset, 720 * std::sqrt(2.0) - 2 * t});

    // Pattern 3 with three circles: L = 648 about the square's centre.
    scene.program.SetInterceptPattern(Tool::kPatternCircles);
    pattern = scene.tool.GetPattern();
    EXPECT_TRUE(pattern.segments.empty());
    const double diameters[] = {171.9144, 343.764, 515.6784};
    ASSERT_EQ(pattern.circles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(pattern.circles[i].radius * 2, diameters[i], 1e-9);
        EXPECT_EQ(pattern.circles[i].centre, CKyPoint3D(500, 400, 0));
    }
    scene.tool.Calculate();
    EXPECT_NEAR(scene.tool.GetInterceptLineDistance(), kPi * 1031.3568, 1e-9);
    for (const auto& [count, circles] : {std::pair{0, 1u}, {1, 1u}, {2, 2u}, {7, 3u}}) {
        scene.program.SetInterceptCircleCount(count);
        EXPECT_EQ(scene.tool.GetPattern().circles.size(), circles) << count;
    }

    // Pattern 4: the square's pieces, then the circles.
    scene.program.SetInterceptPattern(Tool::kPatternSquareAndCircles);
    pattern = scene.tool.GetPattern();
    EXPECT_EQ(pattern.segments.size(), 4u);
    EXPECT_EQ(pattern.circles.size(), 3u);
    EXPECT_NEAR(pattern.Length(), 2 * 648 + 2 * (720 * std::sqrt(2.0) - 2 * t) + kPi * 1031.3568, 1e-9);

    // A portrait picture puts the square at the left of the pattern's box.
    scene.view.input.SetImageSize(QSizeF(400, 1000));
    scene.program.SetInterceptPattern(Tool::kPatternSquare);
    ExpectSegment(scene.tool.GetPattern().segments[0], {20, 500 - 180 + 18, 20, 500 + 180 - 18, 324});

    scene.program.SetInterceptPattern(5);
    EXPECT_EQ(scene.tool.GetPattern().Length(), 0.0);
}

TEST(EngineInputObjectGrainSizeTest, FewerThanTwoLinesLayNoLines)
{
    GrainScene scene(GrainPicture::Grid(1000, 800, 37));
    for (const int pattern : {Tool::kPatternHorizontal, Tool::kPatternVertical})
        for (const int lines : {1, 0, -3}) {
            scene.program.SetInterceptPattern(pattern);
            scene.program.SetInterceptLineCount(lines);
            EXPECT_TRUE(scene.tool.GetPattern().segments.empty());
            scene.tool.Calculate();
            EXPECT_EQ(scene.tool.GetInterceptLineDistance(), 0.0);
            EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), 0);
        }
    // The square does not use the line count.
    scene.program.SetInterceptPattern(Tool::kPatternSquare);
    EXPECT_EQ(scene.tool.GetPattern().segments.size(), 4u);
}

// --- intercepts -----------------------------------------------------------------

// Entries from a grain into a boundary along the samples, the way a test line
// meets boundaries; samples outside the picture are skipped.
int Entries(const Picture& picture, const std::vector<std::pair<int, int>>& samples)
{
    int entries = 0;
    bool previousInGrain = false;
    bool first = true;
    for (const auto& [x, y] : samples) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            continue;
        const bool inGrain = !picture.IsBoundary(x, y);
        if (!first && previousInGrain && !inGrain)
            ++entries;
        previousInGrain = inGrain;
        first = false;
    }
    return entries;
}

// The pixels a test piece passes over: the raster of a segment, and one
// sample per unit of arc of a circle.
int Crossings(const Picture& picture, const Tool::Pattern& pattern)
{
    int crossings = 0;
    const CEngineArithmeticGeometry geometry;
    for (const Tool::PatternSegment& segment : pattern.segments) {
        std::vector<std::pair<int, int>> samples;
        for (const CKyPoint3D& p : geometry.GetLinePoints(segment.from, segment.to))
            samples.emplace_back(int(p.x), int(p.y));
        crossings += Entries(picture, samples);
    }
    for (const Tool::PatternCircle& circle : pattern.circles) {
        std::vector<std::pair<int, int>> samples;
        const double circumference = 2 * kPi * circle.radius;
        for (int k = 0; k < circumference; ++k) {
            const double a = 2 * kPi * k / circumference;
            samples.emplace_back(int(circle.centre.x + circle.radius * std::cos(a)),
                                 int(circle.centre.y + circle.radius * std::sin(a)));
        }
        crossings += Entries(picture, samples);
    }
    return crossings;
}

bool NearBoundary(const Picture& picture, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < picture.width && y + dy < picture.height &&
                picture.IsBoundary(x + dx, y + dy))
                return true;
    return false;
}

TEST(EngineInputObjectGrainSizeTest, InterceptsAreTheBoundaryCrossingsOfTheGrid)
{
    // A period at which no test piece passes within a few pixels of a grid
    // corner after crossing a boundary, so that every crossing stands apart.
    const Picture grid = GrainPicture::Grid(1000, 800, 58);
    GrainScene scene(grid);
    for (const int pattern : {0, 1, 2, 3, 4}) {
        scene.program.SetInterceptPattern(pattern);
        const int expected = Crossings(grid, scene.tool.GetPattern());
        ASSERT_GT(expected, 20) << pattern;
        for (const int boundary : {0, 1}) {
            scene.program.SetBoundaryType(boundary);
            scene.tool.Calculate();
            EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), expected) << "pattern " << pattern << " type " << boundary;
            EXPECT_NEAR(scene.tool.GetInterceptLineDistance(), scene.tool.GetPattern().Length(), 1e-9);
        }
        // Every intercept lies at a boundary: on it or on the grain pixel before it.
        scene.program.SetBoundaryType(0);
        scene.tool.Calculate();
        for (const CKyPoint3D& p : scene.tool.GetInterceptPoints())
            EXPECT_TRUE(NearBoundary(grid, int(p.x), int(p.y))) << p.x << ", " << p.y;
        scene.program.SetBoundaryType(2);
        scene.tool.Calculate();
        EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), 0);
    }
}

TEST(EngineInputObjectGrainSizeTest, SensitivityTypesChooseTheEdgeThreshold)
{
    // Faint boundaries in the left third, fainter ones in the middle third,
    // strong ones on the right: each lower threshold keeps one more kind.
    const Picture grid = GrainPicture::Grid(1000, 800, 37);
    GrainScene scene(grid);
    for (int y = 0; y < 800; ++y) {
        uint8_t* row = scene.image.GetBits(static_cast<uint32_t>(799 - y));
        for (int x = 0; x < 666; ++x)
            if (grid.IsBoundary(x, y))
                row[x] = x < 333 ? 145 : 120;
    }
    std::vector<int> counts;
    for (const int sensitivity : {0, 1, 2, 5}) {
        scene.program.SetSensitivityType(sensitivity);
        scene.tool.Calculate();
        counts.push_back(scene.tool.GetNumberOfIntercepts());
    }
    EXPECT_LT(counts[0], counts[1]);
    EXPECT_LT(counts[1], counts[2]);
    EXPECT_EQ(counts[2], Crossings(grid, scene.tool.GetPattern()));
    EXPECT_EQ(counts[3], counts[1]) << "an unknown type is the middle one";
}

TEST(EngineInputObjectGrainSizeTest, ClicksAddInterceptsOnThePatternAndRemoveThemWithinThreePixels)
{
    GrainScene scene(GrainPicture::Grid(1000, 800, 37));
    scene.tool.SetEditMode(Tool::kEditAdd);
    const auto added = [&](double x, double y) {
        const int before = scene.tool.GetNumberOfIntercepts();
        scene.codes.clear();
        scene.Press(x, y);
        const bool hit = scene.tool.GetNumberOfIntercepts() == before + 1;
        // A press that changes the intercepts leaves the report to the next move.
        EXPECT_EQ(scene.codes, hit ? std::vector<int>{} : std::vector<int>{Tool::kCodeChanged});
        return hit;
    };
    const auto last = [&] { return scene.tool.GetInterceptPoints()[scene.tool.GetNumberOfIntercepts() - 1]; };

    // Lines at y 40 + 80 i from x 50 to 950, hit within [y - 3, y + 3).
    EXPECT_TRUE(added(300, 122.9));
    EXPECT_EQ(last(), CKyPoint3D(300, 120, 0));
    EXPECT_TRUE(added(50, 117));
    EXPECT_FALSE(added(300, 123));
    EXPECT_FALSE(added(950, 120));
    EXPECT_FALSE(added(300, 80));

    scene.program.SetInterceptPattern(Tool::kPatternVertical);
    EXPECT_TRUE(added(147.5, 700));
    EXPECT_EQ(last(), CKyPoint3D(150, 700, 0));
    EXPECT_FALSE(added(153, 700));

    // The square: its left side, its bottom, then its diagonals.
    scene.program.SetInterceptPattern(Tool::kPatternSquare);
    EXPECT_TRUE(added(142, 300));
    EXPECT_EQ(last(), CKyPoint3D(140, 300, 0));
    EXPECT_FALSE(added(142, 75));
    EXPECT_TRUE(added(500, 758));
    EXPECT_EQ(last(), CKyPoint3D(500, 760, 0));
    EXPECT_TRUE(added(302.5, 200));
    EXPECT_EQ(last(), CKyPoint3D(302.5, 200, 0));
    EXPECT_TRUE(added(401, 500));
    EXPECT_FALSE(added(304, 200));
    EXPECT_FALSE(added(140 + 3, 450));

    // Circles of radius 85.9572, 171.882 and 257.8392 about (500, 400): a
    // ring of 3 around the press must cross one.
    scene.program.SetInterceptPattern(Tool::kPatternCircles);
    EXPECT_TRUE(added(500 + 85.9572 + 2.5, 400));
    EXPECT_TRUE(added(500, 400 - 257.8392 + 2.9));
    EXPECT_FALSE(added(500 + 120, 400));
    scene.program.SetInterceptCircleCount(2);
    EXPECT_FALSE(added(500, 400 - 257.8392 + 2.9));
    scene.program.SetInterceptPattern(Tool::kPatternSquareAndCircles);
    EXPECT_TRUE(added(500 - 171.882, 400));

    // Removal: the first intercept with p.x in [px - 3, px + 3) and p.y likewise.
    scene.tool.SetEditMode(Tool::kEditRemove);
    scene.program.SetInterceptPattern(Tool::kPatternHorizontal);
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Press(600, 200);
    scene.tool.SetEditMode(Tool::kEditRemove);
    const int count = scene.tool.GetNumberOfIntercepts();
    scene.codes.clear();
    scene.Press(600 - 3, 200);
    EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), count) << "3 pixels left of it";
    EXPECT_EQ(scene.codes, std::vector<int>{Tool::kCodeChanged});
    scene.codes.clear();
    scene.Press(600 + 3, 200);
    EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), count - 1) << "3 pixels right of it";
    EXPECT_TRUE(scene.codes.empty());
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Press(600, 200);
    scene.tool.SetEditMode(Tool::kEditRemove);
    scene.Press(600 - 2.9, 202.9);
    EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), count - 1) << "2.9 pixels left of it";
    // The intercepts after a removed one move up.
    const CKyPoint3D second = scene.tool.GetInterceptPoints()[1];
    scene.Press(scene.tool.GetInterceptPoints()[0].x, scene.tool.GetInterceptPoints()[0].y);
    EXPECT_EQ(scene.tool.GetInterceptPoints()[0], second);

    // Edit mode 0 changes nothing but reports; moves always report.
    scene.tool.SetEditMode(Tool::kEditNone);
    const CKyPoint3DArray before = scene.tool.GetInterceptPoints();
    scene.codes.clear();
    scene.Press(300, 120);
    scene.Move(310, 130);
    EXPECT_TRUE(scene.tool.GetInterceptPoints() == before);
    EXPECT_EQ(scene.codes, (std::vector<int>{Tool::kCodeChanged, Tool::kCodeChanged}));

    // Calculate discards the edits.
    scene.tool.Calculate();
    EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), Crossings(GrainPicture::Grid(1000, 800, 37), scene.tool.GetPattern()));
}

// --- planimetric ----------------------------------------------------------------

TEST(EngineInputObjectGrainSizeTest, PlanimetricGrainsAreTheCellsAndApplyWithoutEditsKeepsThem)
{
    const struct
    {
        const char* name;
        Picture picture;
    } cases[] = {
        {"grid", GrainPicture::Grid(40 * 9 + 2, 40 * 7 + 2, 40)},
        {"grid cut at the edges", GrainPicture::Grid(350, 290, 40)},
        {"voronoi", GrainPicture::Voronoi(400, 320, 40, 11)},
        {"voronoi", GrainPicture::Voronoi(480, 360, 60, 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrainScene scene(c.picture);
        scene.Planimetric();
        scene.tool.Calculate();
        EXPECT_EQ(scene.tool.GetGrainCount(), c.picture.grains);
        EXPECT_EQ(scene.tool.GetNumberOfIntercepts(), 0);
        EXPECT_EQ(scene.tool.GetInterceptLineDistance(), 0.0);
        // Every boundary pixel lies in the picture's dark boundaries.
        const CKyPoint3DArray& boundary = scene.tool.GetBoundaryPoints();
        ASSERT_GT(boundary.GetCount(), 0);
        int offBoundary = 0;
        for (const CKyPoint3D& p : boundary)
            offBoundary += c.picture.IsBoundary(int(p.x), int(p.y)) ? 0 : 1;
        EXPECT_EQ(offBoundary, 0);
        const unsigned rest = unsigned(c.picture.width * c.picture.height - boundary.GetCount());
        EXPECT_EQ(scene.tool.GetAverageGrainArea(), double(rest / unsigned(c.picture.grains)));

        const int count = scene.tool.GetGrainCount();
        const double area = scene.tool.GetAverageGrainArea();
        const CKyPoint3DArray lines = boundary;
        scene.tool.SetEditMode(Tool::kEditAdd);
        scene.tool.EditPlanimetricApply();
        EXPECT_EQ(scene.tool.GetGrainCount(), count);
        EXPECT_EQ(scene.tool.GetAverageGrainArea(), area);
        EXPECT_TRUE(scene.tool.GetBoundaryPoints() == lines) << "the boundaries come back in index order";
        EXPECT_EQ(scene.tool.GetEditMode(), Tool::kEditNone);
    }
}

TEST(EngineInputObjectGrainSizeTest, BoundaryTypeOneFindsDarkGrainsBetweenBrightBoundaries)
{
    Picture grid = GrainPicture::Grid(40 * 6 + 2, 40 * 5 + 2, 40);
    GrainScene scene(grid);
    scene.image.Negative();
    scene.Planimetric();
    scene.program.SetBoundaryType(1);
    scene.tool.Calculate();
    EXPECT_EQ(scene.tool.GetGrainCount(), grid.grains);
}

TEST(EngineInputObjectGrainSizeTest, APictureWithoutMaximaHasNoGrains)
{
    Picture flat;
    flat.width = 120;
    flat.height = 90;
    flat.grain.assign(120 * 90, 0);
    GrainScene scene(flat);
    scene.Planimetric();
    scene.tool.Calculate();
    EXPECT_EQ(scene.tool.GetGrainCount(), 0);
    EXPECT_EQ(scene.tool.GetAverageGrainArea(), 0.0);
}

TEST(EngineInputObjectGrainSizeTest, EditsSplitAndMergeGrainsAndLooseLinesAreCleanedUp)
{
    const Picture grid = GrainPicture::Grid(40 * 6 + 2, 40 * 5 + 2, 40);
    GrainScene scene(grid);
    scene.Planimetric();
    scene.tool.Calculate();
    const int cells = grid.grains;
    ASSERT_EQ(scene.tool.GetGrainCount(), cells);
    const CKyPoint3DArray calculated = scene.tool.GetBoundaryPoints();

    // A line that ends inside a grain is removed and changes nothing.
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Drag(81, 100, 100, 100);
    EXPECT_GT(scene.tool.GetAddPath().GetCount(), 15);
    scene.tool.EditPlanimetricApply();
    EXPECT_EQ(scene.tool.GetGrainCount(), cells);
    EXPECT_TRUE(scene.tool.GetBoundaryPoints() == calculated);
    EXPECT_TRUE(scene.tool.GetAddPath().GetCount() == 0);

    // A diagonal across a grain, corner to corner, splits it: its steps are
    // closed so that the halves do not touch.
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Drag(38, 38, 83, 83);
    scene.tool.EditPlanimetricApply();
    EXPECT_EQ(scene.tool.GetGrainCount(), cells + 1);
    EXPECT_EQ(scene.tool.GetAverageGrainArea(),
              double(unsigned(grid.width * grid.height - scene.tool.GetBoundaryPoints().GetCount()) /
                     unsigned(cells + 1)));

    // A stroke across the boundary between two grains leaves two loose ends,
    // which the clean-up removes: the grains merge.
    scene.tool.SetEditMode(Tool::kEditRemove);
    scene.Drag(196, 140, 206, 140);
    EXPECT_GT(scene.tool.GetErasePath().GetCount(), 8);
    scene.tool.EditPlanimetricApply();
    EXPECT_EQ(scene.tool.GetGrainCount(), cells);
    EXPECT_TRUE(scene.tool.GetErasePath().GetCount() == 0);
}

TEST(EngineInputObjectGrainSizeTest, DragsExtendThePathOfTheEditModeOnlyInMethodOne)
{
    GrainScene scene(GrainPicture::Grid(202, 162, 40));
    scene.Planimetric();
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.codes.clear();
    scene.Press(10.5, 10);
    scene.Move(20.5, 15);
    scene.Move(20.5, 25);
    scene.Release(20, 25);
    const CKyPoint3DArray& path = scene.tool.GetAddPath();
    ASSERT_GT(path.GetCount(), 2);
    EXPECT_EQ(path[0], CKyPoint3D(10.5, 10, 0));
    EXPECT_EQ(path[path.GetCount() - 1], CKyPoint3D(20.5, 25, 0));
    // Neighbouring entries are at most one pixel apart: a closed line.
    for (int i = 1; i < path.GetCount(); ++i) {
        EXPECT_LE(std::abs(int(path[i].x) - int(path[i - 1].x)), 1);
        EXPECT_LE(std::abs(int(path[i].y) - int(path[i - 1].y)), 1);
    }
    EXPECT_EQ(scene.codes, std::vector<int>(3, Tool::kCodeChanged));
    // Without the button held, or in another planimetric method value, moves only report.
    const int length = path.GetCount();
    scene.Move(40, 40);
    EXPECT_EQ(path.GetCount(), length);
    scene.program.SetMethod(2);
    scene.Press(50, 50);
    scene.Move(60, 60);
    EXPECT_EQ(path.GetCount(), length + 1) << "the press adds its point, the drag nothing";
    scene.Release(60, 60);
    // A mode chosen after the press starts its path where the mouse is.
    scene.program.SetMethod(1);
    scene.tool.SetEditMode(Tool::kEditNone);
    scene.Press(70, 70);
    scene.tool.SetEditMode(Tool::kEditRemove);
    scene.Move(75, 71);
    ASSERT_EQ(scene.tool.GetErasePath().GetCount(), 1);
    EXPECT_EQ(scene.tool.GetErasePath()[0], CKyPoint3D(75, 71, 0));
}

TEST(EngineInputObjectGrainSizeTest, ApplySkipsBoundariesOutsideTheCurrentPicture)
{
    const Picture large = GrainPicture::Grid(40 * 6 + 2, 40 * 5 + 2, 40);
    GrainScene scene(large);
    scene.Planimetric();
    scene.tool.Calculate();
    CKyImage small;
    const Picture smaller = GrainPicture::Grid(40 * 3 + 2, 40 * 2 + 2, 40);
    smaller.ToImage(small);
    scene.tool.SetImage(&small);
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Drag(100, 60, 400, 60);
    scene.tool.EditPlanimetricApply();
    for (const CKyPoint3D& p : scene.tool.GetBoundaryPoints())
        ASSERT_TRUE(p.x < smaller.width && p.y < smaller.height) << p.x << ", " << p.y;
    EXPECT_GE(scene.tool.GetGrainCount(), smaller.grains);
    scene.tool.SetImage(&scene.image);
}

// --- results --------------------------------------------------------------------

TEST(EngineInputObjectGrainSizeTest, GrainSizeNumbersComeFromTheProgramsResultRecord)
{
    // At 1 um per pixel: the test lines' length in micrometres and the
    // intercepts counted from the geometry give ASTM E112's G.
    const Picture grid = GrainPicture::Grid(1000, 800, 37);
    GrainScene scene(grid);
    scene.tool.Calculate();
    CEngineProgramGrainsizeResultData intercept;
    intercept.SetInterceptLineLength(scene.tool.GetInterceptLineDistance());
    intercept.SetInterceptsCount(scene.tool.GetNumberOfIntercepts());
    intercept.CalcASTME112byIntercept();
    intercept.CalcKSD0205byIntercept();
    const double meanInterceptMillimetres = 9000.0 / Crossings(grid, scene.tool.GetPattern()) / 1000.0;
    const double g = -6.643856 * std::log10(meanInterceptMillimetres) - 3.288;
    EXPECT_NEAR(intercept.GetASTME112GNumber(), g, 1e-9);
    EXPECT_NEAR(intercept.GetKSD0205GNumber(), g - 0.0458, 1e-9);

    // Planimetric: ASTM E112's number from the grains per square millimetre
    // of a picture of 40 um cells, within the formula's rounding.
    const Picture cells = GrainPicture::Grid(40 * 25 + 2, 40 * 20 + 2, 40);
    GrainScene planimetric(cells);
    planimetric.Planimetric();
    planimetric.tool.Calculate();
    ASSERT_EQ(planimetric.tool.GetGrainCount(), 500);
    CEngineProgramGrainsizeResultData area;
    area.SetGrainCount(planimetric.tool.GetGrainCount());
    area.SetAverageGrainArea(planimetric.tool.GetAverageGrainArea());
    area.CalcASTME112byPlanimetric();
    const double grainsPerSquareMillimetre = 1e6 / planimetric.tool.GetAverageGrainArea();
    EXPECT_NEAR(area.GetASTME112GNumber(), 3.321928 * std::log10(grainsPerSquareMillimetre) - 2.954, 0.015);
}

// --- drawing --------------------------------------------------------------------

QImage Drawn(Tool& tool, int width, int height, double zoom, CKyPoint3D origin)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    tool.Draw(painter, zoom, origin, 0.0, 0);
    painter.end();
    return target;
}

bool Green(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.green() > 30 && c.red() < 10 && c.blue() < 10;
}

TEST(EngineInputObjectGrainSizeTest, TheInterceptMethodDrawsThePatternAndRedRings)
{
    GrainScene scene(GrainPicture::Grid(1000, 800, 37));
    QImage image = Drawn(scene.tool, 1000, 800, 1.0, CKyPoint3D());
    // The lines at y 40 + 80 i from x 50 to 950 (a 1-pixel pen over rows y - 1 and y).
    for (const int y : {40, 120, 760}) {
        EXPECT_TRUE(Green(image, 500, y) || Green(image, 500, y - 1)) << y;
        EXPECT_TRUE(Green(image, 52, y) || Green(image, 52, y - 1)) << y;
        EXPECT_EQ(image.pixelColor(500, y + 2), QColor(Qt::black)) << y;
        EXPECT_EQ(image.pixelColor(500, y - 3), QColor(Qt::black)) << y;
    }
    EXPECT_EQ(image.pixelColor(45, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(955, 40), QColor(Qt::black));

    // At zoom 0.5 from (10, 20), circles of the scaled radii.
    scene.program.SetInterceptPattern(Tool::kPatternCircles);
    image = Drawn(scene.tool, 600, 500, 0.5, CKyPoint3D(10, 20, 0));
    const double cx = 10 + 250;
    const double cy = 20 + 200;
    for (const double r : {85.9572, 171.882, 257.8392}) {
        const int x = int(cx + r * 0.5);
        EXPECT_TRUE(Green(image, x, int(cy)) || Green(image, x - 1, int(cy)) || Green(image, x + 1, int(cy))) << r;
    }
    EXPECT_EQ(image.pixelColor(int(cx + 30), int(cy)), QColor(Qt::black));

    // An intercept: a red ring of 3 view pixels, stroke 2, about its view position.
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Press(500 + 85.9572, 400);
    image = Drawn(scene.tool, 600, 500, 0.5, CKyPoint3D(10, 20, 0));
    const int rx = int(std::lround(10 + (500 + 85.9572) * 0.5));
    const int ry = 220;
    EXPECT_GT(image.pixelColor(rx + 3, ry).red(), 150);
    EXPECT_GT(image.pixelColor(rx - 3, ry).red(), 150);
    EXPECT_GT(image.pixelColor(rx, ry - 3).red(), 150);
    EXPECT_LT(image.pixelColor(rx, ry + 6).red(), 10);
}

TEST(EngineInputObjectGrainSizeTest, ThePlanimetricMethodPaintsBoundaryAndPathsOverTheImage)
{
    GrainScene scene(GrainPicture::Grid(40 * 4 + 2, 40 * 3 + 2, 40));
    scene.Planimetric();
    scene.tool.Calculate();
    const CKyPoint3D b = scene.tool.GetBoundaryPoints()[scene.tool.GetBoundaryPoints().GetCount() / 2];
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Drag(10, 10, 30, 10);
    scene.tool.SetEditMode(Tool::kEditRemove);
    scene.Drag(20, 5, 20, 15);

    // Zoom 2 from (4, 6): every image pixel a 2 x 2 cell.
    const QImage image = Drawn(scene.tool, 400, 300, 2.0, CKyPoint3D(4, 6, 0));
    const auto cell = [&](double x, double y) { return image.pixelColor(int(4 + 2 * x + 1), int(6 + 2 * y + 1)); };
    EXPECT_EQ(cell(b.x, b.y), QColor(255, 0, 0));
    EXPECT_EQ(cell(15, 10), QColor(255, 69, 0));
    EXPECT_EQ(cell(20, 10), QColor(0, 128, 0)) << "the erase path lies over the add path";
    EXPECT_EQ(cell(20, 7), QColor(0, 128, 0));
    EXPECT_EQ(cell(60, 60), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(4 + 2 * 15, 6 + 2 * 10), QColor(255, 69, 0)) << "the cell's top-left corner";

    // A further drag after a draw shows at once, and the add path stays under the erased pixel.
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.Drag(20, 12, 20, 30);
    const QImage again = Drawn(scene.tool, 400, 300, 2.0, CKyPoint3D(4, 6, 0));
    EXPECT_EQ(again.pixelColor(4 + 2 * 20 + 1, 6 + 2 * 25 + 1), QColor(255, 69, 0));
    EXPECT_EQ(again.pixelColor(4 + 2 * 20 + 1, 6 + 2 * 12 + 1), QColor(0, 128, 0));

    // Apply clears the paths from the picture.
    scene.tool.EditPlanimetricApply();
    const QImage applied = Drawn(scene.tool, 400, 300, 2.0, CKyPoint3D(4, 6, 0));
    EXPECT_NE(applied.pixelColor(4 + 2 * 25 + 1, 6 + 2 * 10 + 1), QColor(255, 69, 0));
}

TEST(EngineInputObjectGrainSizeTest, WithoutProgramPictureOrInputManagerNothingIsDrawnOrCalculated)
{
    const Picture grid = GrainPicture::Grid(1000, 800, 37);
    {
        GrainScene scene(grid);
        scene.tool.SetProgramGrainsize(nullptr);
        scene.tool.Calculate();
        EXPECT_EQ(scene.tool.GetInterceptLineDistance(), 0.0);
        EXPECT_TRUE(scene.tool.GetPattern().segments.empty());
        const QImage image = Drawn(scene.tool, 200, 200, 1.0, CKyPoint3D());
        EXPECT_EQ(image.pixelColor(100, 40), QColor(Qt::black));
        scene.codes.clear();
        scene.Press(300, 120);
        scene.Move(300, 130);
        EXPECT_TRUE(scene.codes.empty());
    }
    {
        GrainScene scene(grid);
        scene.tool.SetImage(nullptr);
        scene.tool.Calculate();
        scene.tool.EditPlanimetricApply();
        EXPECT_EQ(scene.tool.GetInterceptLineDistance(), 0.0);
        EXPECT_EQ(Drawn(scene.tool, 200, 200, 1.0, CKyPoint3D()).pixelColor(100, 40), QColor(Qt::black));
    }
    {
        CEngineProgramGrainsize program;
        CKyImage image;
        grid.ToImage(image);
        Tool tool;
        tool.SetProgramGrainsize(&program);
        tool.SetImage(&image);
        tool.Calculate();
        EXPECT_EQ(tool.GetInterceptLineDistance(), 0.0);
        EXPECT_EQ(Drawn(tool, 200, 200, 1.0, CKyPoint3D()).pixelColor(100, 40), QColor(Qt::black));
        std::unique_ptr<CEngineDrawObjectBase> other(tool.AllocateObject(1));
        EXPECT_EQ(other->GetType(), Tool::kType);
        EXPECT_EQ(static_cast<Tool*>(other.get())->GetImagePtr(), nullptr);
    }
}

TEST(EngineInputObjectGrainSizeTest, TheHostViewsMouseReachesTheTool)
{
    GrainScene scene(GrainPicture::Grid(40 * 5 + 2, 40 * 3 + 2, 40));
    scene.Planimetric();
    scene.tool.SetEditMode(Tool::kEditAdd);
    scene.view.Drag(20, 20, 60, 20);
    ASSERT_GT(scene.tool.GetAddPath().GetCount(), 30);
    EXPECT_EQ(scene.tool.GetAddPath()[0], CKyPoint3D(20, 20, 0));
    EXPECT_FALSE(scene.codes.empty());
    std::set<int> codes(scene.codes.begin(), scene.codes.end());
    EXPECT_EQ(codes, std::set<int>{Tool::kCodeChanged});
    // The view draws the tool over the picture.
    const QImage rendered = scene.view.Render();
    const QPoint at = scene.view.ClientPoint(40, 20);
    EXPECT_EQ(rendered.pixelColor(at), QColor(255, 69, 0));
}

} // namespace
