// The edge tools' handling: points, callback codes and cursor through real
// events, the searches' counts and lists, their drawing, pictures and clicks
// that give nothing, bands and rings reaching far beyond the picture, and live
// video.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Input/EdgeToolMechanics.h"
#include "Engine/Input/EngineInputExtendObjectArc.h"
#include "Engine/Input/EngineInputExtendObjectCircle.h"
#include "Engine/Input/EngineInputExtendObjectLine.h"
#include "Engine/Input/EngineInputExtendObjectLineEdge.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using EdgePictures::Disc;
using EdgePictures::StraightEdge;
using EdgePictures::Tones;
using InputTest::HostView;

using namespace EdgeToolTest;

bool OrangeRed(const QColor& c)
{
    return c.red() > 150 && c.green() < 120 && c.blue() < 60;
}

CKyImage VerticalEdge(double x, Tones tones = Tones{200, 50})
{
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, StraightEdge{x, 100.0, 90.0}, tones);
    return image;
}

CKyImage DiscPicture(const Disc& disc)
{
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, disc, Tones{200, 50});
    return image;
}

CKyImage Flat()
{
    CKyImage image;
    EdgePictures::Render(
        image, kWidth, kHeight, 8, [](double, double) { return false; }, Tones{});
    return image;
}

// --- the line-edge tool ------------------------------------------------------

TEST(EngineInputEdgeToolsTest, TheLineEdgeLineFollowsTheCursorThenANewLineStarts)
{
    CKyImage image = VerticalEdge(120.3);
    Scene<CEngineInputExtendObjectLineEdge> scene(&image);
    auto& tool = scene.tool;
    scene.view.Click(60, 100);
    EXPECT_EQ(scene.codes, (std::vector<int>{0}));
    EXPECT_EQ(tool.CanFindEdge(), 0);
    EXPECT_EQ(Cursor(), 2);
    scene.view.MoveTo(100, 150);
    scene.view.MoveTo(140, 160);
    EXPECT_EQ(scene.codes, (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(tool.GetMovingPoint(), CKyPoint3D(140, 160, 0));
    // The line runs from the click to the cursor, its arrowhead on the cursor.
    const QImage following = DrawAlone(tool);
    EXPECT_FALSE(Black(following.pixelColor(100, 130)));
    // Inside the arrowhead, 9 px back from its tip and 2.3 px off the line.
    EXPECT_FALSE(Black(following.pixelColor(131, 156))) << "arrowhead";
    EXPECT_TRUE(Black(following.pixelColor(134, 150))) << "beside the arrowhead";
    EXPECT_TRUE(Black(following.pixelColor(100, 100)));
    // One point: no search and no code 1.
    tool.FindEdge();
    EXPECT_EQ(tool.IsDetected(), 0);
    EXPECT_EQ(scene.codes.back(), 3);
    scene.view.Click(180, 100);
    EXPECT_EQ(tool.CanFindEdge(), 1);
    EXPECT_EQ(scene.codes.back(), 0);
    tool.FindEdge();
    EXPECT_EQ(scene.codes.back(), 1);
    ASSERT_EQ(tool.IsDetected(), 1);
    EXPECT_NEAR(tool.GetPoint().x, 120.3, 0.05);
    // The found point's cross, 6 px each way (its vertical arm covers most of
    // column 120; the horizontal arm lies half on rows 99 and 100).
    const QImage found = DrawAlone(tool);
    EXPECT_TRUE(OrangeRed(found.pixelColor(120, 94)));
    EXPECT_TRUE(OrangeRed(found.pixelColor(120, 105)));
    EXPECT_TRUE(Black(found.pixelColor(120, 92)));
    EXPECT_FALSE(Black(found.pixelColor(125, 100)));
    // A third click starts a new line with one point.
    scene.view.Click(30, 30);
    EXPECT_EQ(tool.GetPointCount(), 1);
    EXPECT_EQ(tool.CanFindEdge(), 0);
    tool.ResetTool();
    EXPECT_EQ(tool.GetPointCount(), 0);
    EXPECT_EQ(tool.IsDetected(), 0);
    EXPECT_EQ(DrawAlone(tool).pixelColor(120, 100), QColor(Qt::black)) << "nothing without points";
}

TEST(EngineInputEdgeToolsTest, TheLineEdgeFindsNothingOnAUniformAreaOrWithoutAnImage)
{
    CKyImage flat = Flat();
    Scene<CEngineInputExtendObjectLineEdge> scene(&flat);
    scene.view.Click(20, 50);
    scene.view.Click(200, 60);
    scene.tool.FindEdge();
    EXPECT_EQ(scene.tool.IsDetected(), 0);
    const QImage drawn = DrawAlone(scene.tool);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_FALSE(OrangeRed(drawn.pixelColor(x, y))) << "no cross at " << x << ", " << y;
    // Two points but no image: code 1, then nothing.
    scene.tool.SetImage(nullptr);
    scene.codes.clear();
    scene.tool.FindEdge();
    EXPECT_EQ(scene.codes, (std::vector<int>{1}));
    EXPECT_EQ(scene.tool.IsDetected(), 0);
    // Copies share the borrowed image and keep the points.
    CKyImage image = VerticalEdge(100.5);
    scene.tool.SetImage(&image);
    CEngineInputExtendObjectLineEdge copy(scene.tool);
    EXPECT_EQ(copy.GetImage(), &image);
    EXPECT_EQ(copy.GetPointCount(), 2);
    std::unique_ptr<CEngineDrawObjectBase> fresh(scene.tool.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 200);
    EXPECT_EQ(fresh->GetPointCount(), 0);
}

TEST(EngineInputEdgeToolsTest, InLiveVideoTheSearchReadsTheTurnedImageAndGivesTheStageHeight)
{
    // A vertical edge at x = 130.3 of the image; the camera turned 30 degrees.
    const StraightEdge edge{130.3, 100.0, 90.0};
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, edge, Tones{200, 50});
    LiveScene<CEngineInputExtendObjectLineEdge> scene(&image, 30.0);
    // A click at the stage stays where it is.
    scene.ClickAt(100, 50);
    EXPECT_NEAR(scene.tool.GetPoints()->GetAt(0).x, 100, 1e-9);
    EXPECT_NEAR(scene.tool.GetPoints()->GetAt(0).y, 50, 1e-9);
    scene.ClickAt(160, 50);
    scene.tool.FindEdge();
    ASSERT_EQ(scene.tool.IsDetected(), 1);
    const CKyPoint3D found = scene.tool.GetPoint();
    EXPECT_NEAR(found.z, 12.0, 1e-9) << "the stage height in micrometres";
    // Mapped onto the image the point lies on the edge.
    const EdgeToolMechanics::ImageMapping mapping(scene.tool, image);
    const CKyPoint3D onImage = mapping.ToImage(found);
    EXPECT_NEAR(edge.Distance(onImage.x, onImage.y), 0.0, 0.05);
}

TEST(EngineInputEdgeToolsTest, InLiveVideoTheCircleIsFoundOnTheTurnedImage)
{
    const Disc disc{125.4, 95.7, 40.3};
    CKyImage image = DiscPicture(disc);
    LiveScene<CEngineInputExtendObjectCircle> scene(&image, -40.0);
    // The disc's centre in tool coordinates: the image mapping's inverse.
    const EdgeToolMechanics::ImageMapping mapping(scene.tool, image);
    const CKyPoint3D centre = mapping.ToTool(CKyPoint3D(disc.cx, disc.cy, 0));
    scene.ClickAt(std::round(centre.x - disc.radius), std::round(centre.y));
    scene.ClickAt(std::round(centre.x + disc.radius), std::round(centre.y));
    scene.tool.FindEdge();
    CKyPoint3D fitted;
    double radius = 0.0;
    ASSERT_EQ(CEngineArithmeticGeometry().GetFitCircle(*scene.tool.GetDetectedPoints(), fitted, radius,
                                                       CEngineArithmeticGeometry::FC_LEASTSQUARES),
              1);
    EXPECT_NEAR(fitted.x, centre.x, 0.1);
    EXPECT_NEAR(fitted.y, centre.y, 0.1);
    EXPECT_NEAR(radius, disc.radius, 0.1);
}

// --- the line edge fit ---------------------------------------------------------

TEST(EngineInputEdgeToolsTest, TheLineBandYieldsOnePointPerThirdRasterPoint)
{
    ScopedProperties properties;
    // A horizontal edge at y = 100.4 under bands of 9 and 120 raster points.
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, StraightEdge{0, 100.4, 0}, Tones{200, 50});
    struct Case
    {
        double from;
        double to;
        int weight;
        int points;
    };
    // A band of one raster point finds one point, through which no line can
    // be fitted: both lists stay empty.
    const Case cases[] = {{50, 59, 20, 3}, {50, 170, 20, 40}, {170, 50, 21, 40}, {60, 61, 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ", weight " << c.weight);
        Properties().SetLineWeight(c.weight);
        Scene<CEngineInputExtendObjectLine> scene(&image);
        scene.view.Click(c.from, 100);
        scene.view.MoveTo(c.to, 90);
        scene.view.Click(c.to, 100);
        EXPECT_EQ(scene.codes, (std::vector<int>{0, 3, 0}));
        scene.tool.FindEdge();
        EXPECT_EQ(scene.codes.back(), 1);
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), c.points);
        EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
        for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints())
            EXPECT_NEAR(p.y, 100.4, 0.05);
    }
}

TEST(EngineInputEdgeToolsTest, ASpeckCrossingTheBandIsAnOutlierAndOutliersComeLastFoundFirst)
{
    // A vertical edge at x = 120.3 with two specks of dirt over it, three rows
    // high, that move it 6 px right at the scan of row 59 and 6 px left at the
    // scan of row 131.
    CKyImage image;
    EdgePictures::Render(
        image, kWidth, kHeight, 8,
        [](double x, double y) {
            if (y >= 58 && y < 61)
                return x >= 126.3;
            if (y >= 130 && y < 133)
                return x >= 114.3;
            return x >= 120.3;
        },
        Tones{220, 30});
    Scene<CEngineInputExtendObjectLine> scene(&image);
    scene.view.Click(120, 20);
    scene.view.Click(120, 180);
    scene.tool.FindEdge();
    const CKyPoint3DArray& outliers = *scene.tool.GetOutlierPoints();
    ASSERT_EQ(outliers.GetCount(), 2);
    EXPECT_GT(outliers[0].y, outliers[1].y) << "the last found comes first";
    EXPECT_NEAR(outliers[0].x, 114.3, 0.2);
    EXPECT_NEAR(outliers[0].y, 131, 1e-9);
    EXPECT_NEAR(outliers[1].x, 126.3, 0.2);
    EXPECT_NEAR(outliers[1].y, 59, 1e-9);
    for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints())
        EXPECT_NEAR(p.x, 120.3, 0.05);
    // Both lists are drawn: the band, the found points and the outliers.
    const QImage drawn = DrawAlone(scene.tool);
    const CKyPoint3D outlier = outliers[0];
    // The crosses' vertical arms, 2 px below the points.
    const QColor cross = drawn.pixelColor(int(outlier.x), int(outlier.y) + 2);
    EXPECT_GT(cross.green(), cross.red() + 50) << "outliers in dark green";
    const CKyPoint3D found = scene.tool.GetDetectedPoints()->GetAt(0);
    EXPECT_TRUE(OrangeRed(drawn.pixelColor(int(found.x), int(found.y) + 2))) << "found points in orange red";
    scene.tool.ResetTool();
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetPointCount(), 0);
}

// --- the circle and arc edge fits --------------------------------------------------

TEST(EngineInputEdgeToolsTest, TheRingLiesOnTheDiameterAndACleanEdgeGivesAPointPerScan)
{
    const Disc disc{120.0, 100.0, 50.4};
    CKyImage image = DiscPicture(disc);
    Scene<CEngineInputExtendObjectCircle> scene(&image);
    EngineApplicationManager()->SetCursor(7);
    scene.view.Click(70, 100);
    EXPECT_EQ(Cursor(), 7) << "a click leaves the cursor";
    scene.view.MoveTo(150, 100);
    EXPECT_EQ(Cursor(), 2) << "a move sets the arrow";
    // The ring follows the cursor: through the click and the cursor.
    const QImage following = DrawAlone(scene.tool);
    EXPECT_FALSE(Black(following.pixelColor(110, 60)));
    EXPECT_TRUE(Black(following.pixelColor(110, 100)));
    scene.view.Click(170, 100);
    EXPECT_EQ(scene.codes, (std::vector<int>{0, 3, 0}));
    scene.tool.FindEdge();
    EXPECT_EQ(scene.codes.back(), 1);
    // The ring of radius 50 about (120, 100): each scan from 40 to 60.
    const std::vector<EdgeToolMechanics::Scan> scans = EdgeToolMechanics::RingScans(
        CKyPoint3D(120, 100, 0), 50, 10, EdgeToolMechanics::RingSide::Opposite, image);
    const int rasterPoints =
        CEngineArithmeticGeometry().GetCirclePoints(CKyPoint3D(120, 100, 0), 50).GetCount();
    EXPECT_EQ(static_cast<int>(scans.size()), (rasterPoints + 2) / 3);
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount() + scene.tool.GetOutlierPoints()->GetCount(),
              static_cast<int>(scans.size()));
    for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints())
        EXPECT_NEAR(std::hypot(p.x - disc.cx, p.y - disc.cy), disc.radius, 0.1);
}

TEST(EngineInputEdgeToolsTest, TheArcSectorIsAllButTheLargestGap)
{
    using Arc = CEngineInputExtendObjectArc;
    const CKyPoint3D c(100, 100, 0);
    const auto at = [&](double screenDegrees) {
        const double r = screenDegrees * std::numbers::pi / 180.0;
        return CKyPoint3D(c.x + 40 * std::cos(r), c.y + 40 * std::sin(r), 0);
    };
    const auto sector = [&](std::initializer_list<double> directions) {
        CKyPoint3DArray points;
        for (double d : directions)
            points.Add(at(d));
        return Arc::SectorOf(c, points);
    };
    // Directions 10, 50 and 90 (clockwise on screen): angles 350, 310, 270;
    // the largest gap (280) is the wrap, so the sector runs from 10 to 90.
    const Arc::Sector small = sector({10, 50, 90});
    EXPECT_NEAR(small.low, 350, 1e-9);
    EXPECT_NEAR(small.high, 270, 1e-9);
    EXPECT_NEAR(small.gap, 280, 1e-9);
    EXPECT_TRUE(small.Contains(EdgeToolMechanics::ArcAngle(c, at(30))));
    EXPECT_FALSE(small.Contains(EdgeToolMechanics::ArcAngle(c, at(180))));
    // 0, 120 and 240: all gaps 120, the wrap (index 0) wins; 0 to 120 is left out.
    const Arc::Sector tie = sector({0, 120, 240});
    EXPECT_NEAR(tie.low, 240, 1e-9);
    EXPECT_NEAR(tie.high, 0, 1e-9);
    EXPECT_FALSE(tie.Contains(EdgeToolMechanics::ArcAngle(c, at(60))));
    EXPECT_TRUE(tie.Contains(EdgeToolMechanics::ArcAngle(c, at(180))));
    EXPECT_TRUE(tie.Contains(EdgeToolMechanics::ArcAngle(c, at(300))));
    // The gap's ends belong to the sector.
    EXPECT_TRUE(tie.Contains(240));
    EXPECT_TRUE(tie.Contains(0));
    EXPECT_TRUE(small.Contains(350));
    EXPECT_TRUE(small.Contains(270));
    const double one = 1.0;
    const double two = 2.0;
    EXPECT_EQ(Arc::PtAngleSorter(&one, &two), -1);
    EXPECT_EQ(Arc::PtAngleSorter(&two, &one), 1);
    EXPECT_EQ(Arc::PtAngleSorter(&one, &one), 0);
}

TEST(EngineInputEdgeToolsTest, TheArcSearchesItsSectorOnly)
{
    const Disc disc{120.0, 100.0, 60.3};
    CKyImage image = DiscPicture(disc);
    Scene<CEngineInputExtendObjectArc> scene(&image);
    // Directions 0, 120 and 240 on screen, as exact points (clicks rounded to
    // whole pixels would break the tie): the part from 0 to 120 is left out.
    for (double d : {0.0, 120.0, 240.0}) {
        const double r = d * std::numbers::pi / 180.0;
        CKyPoint3D click(disc.cx + disc.radius * std::cos(r), disc.cy + disc.radius * std::sin(r), 0);
        scene.tool.OnLButtonDown(0, click, 1.0);
    }
    EXPECT_EQ(scene.tool.CanFindEdge(), 1);
    scene.tool.FindEdge();
    ASSERT_GT(scene.tool.GetDetectedPoints()->GetCount(), 50);
    for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints()) {
        const double direction =
            std::fmod(std::atan2(p.y - disc.cy, p.x - disc.cx) * 180 / std::numbers::pi + 360, 360);
        EXPECT_FALSE(direction > 2 && direction < 118) << direction;
    }
    // The drawn sector is the same: more than half the circle, the gap left out.
    const QImage drawn = DrawAlone(scene.tool);
    const auto onRing = [&](double degrees) {
        const double r = degrees * std::numbers::pi / 180.0;
        return drawn.pixelColor(int(disc.cx + disc.radius * std::cos(r)), int(disc.cy + disc.radius * std::sin(r)));
    };
    EXPECT_TRUE(Black(onRing(60)));
    for (double d : {150.0, 180.0, 270.0, 300.0})
        EXPECT_FALSE(Black(onRing(d))) << d;
    // A fourth click starts a new sector.
    scene.view.Click(10, 10);
    EXPECT_EQ(scene.tool.GetPointCount(), 1);
}

TEST(EngineInputEdgeToolsTest, TheArcPreviewIsAStraightBandUntilThreePointsFormACircle)
{
    CKyImage image = DiscPicture(Disc{120, 100, 60});
    Scene<CEngineInputExtendObjectArc> scene(&image);
    scene.view.Click(60, 100);
    scene.view.MoveTo(180, 100);
    const QImage one = DrawAlone(scene.tool);
    EXPECT_FALSE(Black(one.pixelColor(120, 100))) << "a band from the click to the cursor";
    scene.view.Click(180, 100);
    // The cursor resting on a click: still the straight band.
    scene.view.MoveTo(180, 100);
    const QImage resting = DrawAlone(scene.tool);
    EXPECT_FALSE(Black(resting.pixelColor(120, 100)));
    // The cursor above the middle: an arc through (60, 100), (120, 40) and (180, 100).
    scene.view.MoveTo(120, 40);
    const QImage arc = DrawAlone(scene.tool);
    EXPECT_TRUE(Black(arc.pixelColor(120, 100))) << "no straight band";
    EXPECT_FALSE(Black(arc.pixelColor(120, 40)));
    EXPECT_FALSE(Black(arc.pixelColor(78, 58)));
    EXPECT_TRUE(Black(arc.pixelColor(120, 160))) << "the gap below is not drawn";
}

// --- what gives nothing ------------------------------------------------------------------

TEST(EngineInputEdgeToolsTest, EqualOrCollinearClicksAndFlatPicturesGiveEmptyLists)
{
    CKyImage flat = Flat();
    CKyImage edge = VerticalEdge(120.3);
    struct Case
    {
        const char* what;
        CKyImage* image;
        std::vector<CKyPoint3D> clicks;
    };
    const std::vector<Case> lineCases = {
        {"equal clicks", &edge, {{120, 100, 0}, {120, 100, 0}}},
        {"a flat picture", &flat, {{120, 20, 0}, {120, 180, 0}}},
        {"clicks a pixel apart", &edge, {{120, 100, 0}, {121, 100, 0}}},
    };
    for (const Case& c : lineCases) {
        SCOPED_TRACE(std::string("line: ") + c.what);
        Scene<CEngineInputExtendObjectLine> scene(c.image);
        for (const CKyPoint3D& p : c.clicks)
            scene.view.Click(p.x, p.y);
        EXPECT_NO_THROW(scene.tool.FindEdge());
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
    }
    const std::vector<Case> circleCases = {
        {"equal clicks", &edge, {{120, 100, 0}, {120, 100, 0}}},
        {"a flat picture", &flat, {{70, 100, 0}, {170, 100, 0}}},
    };
    for (const Case& c : circleCases) {
        SCOPED_TRACE(std::string("circle: ") + c.what);
        Scene<CEngineInputExtendObjectCircle> scene(c.image);
        for (const CKyPoint3D& p : c.clicks)
            scene.view.Click(p.x, p.y);
        EXPECT_NO_THROW(scene.tool.FindEdge());
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
    }
    const std::vector<Case> arcCases = {
        {"collinear clicks", &edge, {{100, 50, 0}, {100, 100, 0}, {100, 150, 0}}},
        {"coincident clicks", &edge, {{100, 50, 0}, {100, 50, 0}, {130, 80, 0}}},
        {"a flat picture", &flat, {{60, 100, 0}, {120, 40, 0}, {180, 100, 0}}},
    };
    for (const Case& c : arcCases) {
        SCOPED_TRACE(std::string("arc: ") + c.what);
        Scene<CEngineInputExtendObjectArc> scene(c.image);
        for (const CKyPoint3D& p : c.clicks)
            scene.view.Click(p.x, p.y);
        scene.codes.clear();
        EXPECT_NO_THROW(scene.tool.FindEdge());
        EXPECT_EQ(scene.codes, (std::vector<int>{1}));
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
        EXPECT_NO_THROW(DrawAlone(scene.tool));
    }
    // Fewer points than a search needs, or no image: nothing, and no code 1.
    Scene<CEngineInputExtendObjectCircle> one(&edge);
    one.view.Click(100, 100);
    one.codes.clear();
    one.tool.FindEdge();
    EXPECT_TRUE(one.codes.empty());
    Scene<CEngineInputExtendObjectArc> none(nullptr);
    for (const CKyPoint3D& p : arcCases[2].clicks)
        none.view.Click(p.x, p.y);
    none.tool.FindEdge();
    EXPECT_EQ(none.tool.GetDetectedPoints()->GetCount(), 0);
}

// --- bands and rings far beyond the picture ---------------------------------------------

// Clicks the first point at zoom 1 and the second at a zoom so small that it
// lies about a billion pixels away, as a far click at a small zoom does.
template <class Tool> void ClickFar(Scene<Tool>& scene, const CKyPoint3D& first, const QPoint& farClient)
{
    scene.view.Click(first.x, first.y);
    scene.view.zoom.SetZoomRatio(1e-7);
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, farClient);
    scene.view.zoom.SetZoomRatio(1.0);
}

TEST(EngineInputEdgeToolsTest, BandsAndRingsReachingFarBeyondThePictureSearchWhatIsInside)
{
    ScopedProperties properties;
    const double edgeX = 120.3;
    CKyImage image = VerticalEdge(edgeX);
    {
        SCOPED_TRACE("a band along the edge, its far end a billion pixels down");
        Scene<CEngineInputExtendObjectLine> scene(&image);
        ClickFar(scene, CKyPoint3D(120, 20, 0),
                 QPoint(InputTest::kClientWidth / 2, InputTest::kClientHeight - 1));
        ASSERT_GT(scene.tool.GetPoints()->GetAt(1).y, 1e9);
        scene.tool.FindEdge();
        EXPECT_GE(scene.tool.GetDetectedPoints()->GetCount(), 50);
        for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints())
            EXPECT_NEAR(p.x, edgeX, 0.1);
    }
    {
        SCOPED_TRACE("a band whose weight is ten million");
        Properties().SetLineWeight(10'000'000);
        Scene<CEngineInputExtendObjectLine> scene(&image);
        scene.view.Click(100, 20);
        scene.view.Click(100, 180);
        scene.tool.FindEdge();
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount() + scene.tool.GetOutlierPoints()->GetCount(), 54);
        for (const CKyPoint3D& p : *scene.tool.GetDetectedPoints())
            EXPECT_NEAR(p.x, edgeX, 0.1);
        Properties().SetLineWeight(20);
    }
    {
        SCOPED_TRACE("a ring of a billion pixels whose edge runs down the picture's edge");
        Scene<CEngineInputExtendObjectCircle> scene(&image);
        ClickFar(scene, CKyPoint3D(120, 100, 0),
                 QPoint(InputTest::kClientWidth - 1, InputTest::kClientHeight / 2));
        ASSERT_GT(scene.tool.GetPoints()->GetAt(1).x, 1e9);
        // The scans that reach the picture are a handful; those that read it
        // (a few in the margin may not) find the edge.
        const CKyPoint3D a = scene.tool.GetPoints()->GetAt(0);
        const CKyPoint3D b = scene.tool.GetPoints()->GetAt(1);
        const std::vector<EdgeToolMechanics::Scan> scans = EdgeToolMechanics::RingScans(
            CKyPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, 0), std::hypot(b.x - a.x, b.y - a.y) / 2,
            Properties().GetCircleWeight() / 2, EdgeToolMechanics::RingSide::Opposite, image);
        EXPECT_LE(scans.size(), 80U);
        int found = 0;
        for (const EdgeToolMechanics::Scan& scan : scans) {
            CKyPoint3D edge;
            if (EdgeToolMechanics::SearchScan(&image, scan.start, scan.end, EdgeToolMechanics::EdgeChoice::Strongest,
                                              {}, edge)) {
                ++found;
                EXPECT_NEAR(edge.x, edgeX, 0.1);
            }
        }
        EXPECT_GE(found, 60);
        // Points on one straight line fit no circle: both lists stay empty.
        EXPECT_NO_THROW(scene.tool.FindEdge());
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetOutlierPoints()->GetCount(), 0);
    }
    {
        SCOPED_TRACE("a ring whose weight is ten million");
        const Disc disc{120.0, 100.0, 50.4};
        CKyImage round = DiscPicture(disc);
        Properties().SetCircleWeight(10'000'000);
        Scene<CEngineInputExtendObjectCircle> scene(&round);
        scene.view.Click(70, 100);
        scene.view.Click(170, 100);
        scene.tool.FindEdge();
        EXPECT_GT(scene.tool.GetDetectedPoints()->GetCount(), 50);
        Properties().SetCircleWeight(20);
    }
    {
        SCOPED_TRACE("an arc with a click a billion pixels away");
        Scene<CEngineInputExtendObjectArc> scene(&image);
        scene.view.Click(120, 40);
        scene.view.Click(120, 160);
        scene.view.zoom.SetZoomRatio(1e-7);
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(InputTest::kClientWidth - 1, 150));
        scene.view.zoom.SetZoomRatio(1.0);
        EXPECT_NO_THROW(scene.tool.FindEdge());
    }
    {
        SCOPED_TRACE("a line-edge line to a billion pixels right");
        Scene<CEngineInputExtendObjectLineEdge> scene(&image);
        ClickFar(scene, CKyPoint3D(60, 100, 0),
                 QPoint(InputTest::kClientWidth - 1, InputTest::kClientHeight / 2));
        scene.tool.FindEdge();
        ASSERT_EQ(scene.tool.IsDetected(), 1);
        EXPECT_NEAR(scene.tool.GetPoint().x, edgeX, 0.1);
    }
}

} // namespace
