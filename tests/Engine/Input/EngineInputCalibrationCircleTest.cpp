// The automatic circle tool, the camera-angle tool and the circle tool with
// angle on rendered discs of known centre and radius, with the stage moved
// between the two captures of the angle tools.

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Input/EngineInputCalibrationObjectCameraAngle.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAuto.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAutoWithAngle.h"
#include "tests/Engine/Input/CalibrationTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using CalibrationTest::Owner;
using EdgePictures::Disc;
using EdgePictures::Tones;
using Auto = CEngineInputCalibrationObjectCircleAuto;
using Angle = CEngineInputCalibrationObjectCameraAngle;
using WithAngle = CEngineInputCalibrationObjectCircleAutoWithAngle;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

template <class Inside>
void Render(CKyImage& image, Inside inside, int bits = 8, Tones tones = {200, 50}, int width = kWidth,
            int height = kHeight)
{
    EdgePictures::Render(image, width, height, bits, inside, tones);
}

void Detect(Auto& tool, CKyImage& image, const CKyPoint3D& marker)
{
    CKyPoint3D at = marker;
    tool.SetPoint(0, at);
    Owner owner(tool, &image);
    tool.RunTransfer();
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_TRUE(owner.AllOnThisThread());
}

struct DiscCase
{
    Disc disc;
    int bits;
    Tones tones;
};

TEST(EngineInputCalibrationCircleTest, AutomaticCircleGivesTheRenderedDiameterAndCentreAfterRefinement)
{
    const DiscCase cases[] = {
        {{200.3, 150.6, 40.0}, 8, {200, 50}},
        {{180.7, 140.2, 55.7}, 8, {50, 200}},
        {{210.0, 160.0, 33.3}, 24, {200, 50}},
        {{199.5, 149.5, 80.2}, 24, {50, 200}},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.disc.radius) + " at " + std::to_string(c.bits) + " bits");
        CKyImage image;
        Render(image, c.disc, c.bits, c.tones);
        Auto tool;
        Detect(tool, image, CKyPoint3D(c.disc.cx + 3, c.disc.cy - 2, 0));
        EXPECT_NEAR(tool.GetAvgDist(), 2 * c.disc.radius, 0.2);
        EXPECT_NEAR(tool.GetDetectedCenter().x, c.disc.cx, 0.1);
        EXPECT_NEAR(tool.GetDetectedCenter().y, c.disc.cy, 0.1);
        EXPECT_NEAR(tool.GetDetectedRadius() * 2, tool.GetAvgDist(), 1e-12);
    }
}

TEST(EngineInputCalibrationCircleTest, TheSmallestCircleHoldingTheMarkerWinsAndConcentricRingsGiveOne)
{
    // A ring with a disc inside it, their centres 60 px apart (more than
    // min(W, H) / 10 = 30).
    CalibrationTest::Ring big{200, 150, 120, 116};
    Disc small{260, 150, 30};
    CKyImage nested;
    Render(nested, [&](double x, double y) { return big(x, y) || small(x, y); });
    struct Case
    {
        CKyPoint3D marker;
        double diameter;
    };
    // The ring is found on one of its two edges (232 or 240).
    const Case cases[] = {{{260, 150, 0}, 60}, {{140, 150, 0}, 236}, {{390, 20, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.marker.x));
        Auto tool;
        Detect(tool, nested, c.marker);
        if (c.diameter == 0)
            EXPECT_EQ(tool.GetAvgDist(), 0.0);
        else
            EXPECT_NEAR(tool.GetAvgDist(), c.diameter, 4.5);
    }

    CKyImage concentric;
    Render(concentric, [](double x, double y) {
        return CalibrationTest::Ring{200, 150, 100, 96}(x, y) || CalibrationTest::Ring{200, 150, 50, 46}(x, y);
    });
    EXPECT_EQ(CalibrationDetection::HoughCircles(concentric).size(), 1u);

    // The rule itself: of equal radii the later one.
    using CalibrationDetection::Circle;
    Circle chosen;
    ASSERT_TRUE(Auto::SmallestHolding({{0, 0, 10}, {1, 0, 5}, {2, 0, 5}, {50, 50, 1}}, CKyPoint3D(1, 0, 0), chosen));
    EXPECT_EQ(chosen.x, 2.0);
    EXPECT_FALSE(Auto::SmallestHolding({{50, 50, 1}}, CKyPoint3D(1, 0, 0), chosen));
}

// Deep pink (255, 20, 147) within a pixel of the point.
bool PinkNear(const QImage& image, const QPoint& at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb p = image.pixel(at.x() + dx, at.y() + dy);
            if (qRed(p) > 120 && qRed(p) > qGreen(p) + 50 && qBlue(p) > qGreen(p) + 20)
                return true;
        }
    return false;
}

TEST(EngineInputCalibrationCircleTest, TheMarkerIsDraggedThroughRealEventsAndItsReleaseDetects)
{
    InputTest::HostView view(kWidth, kHeight);
    Auto tool;
    view.input.SelectInputObject(&tool);
    CKyImage image;
    Render(image, Disc{200, 150, 40});
    Owner owner(tool, &image);
    CKyPoint3D start(120, 150, 0);
    tool.SetPoint(0, start);

    // A press that misses neither drags nor detects.
    view.Press(140, 150);
    EXPECT_FALSE(tool.IsDragging());
    view.Release(140, 150);
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 0}));

    view.Press(122, 152);
    EXPECT_TRUE(tool.IsDragging());
    view.MoveTo(195, 145);
    EXPECT_EQ(tool.GetPoint().x, 195.0);
    EXPECT_EQ(tool.GetPoint().y, 145.0);
    view.Release(195, 145);
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_EQ(CalibrationTest::WithoutTicks(owner.Codes()), (std::vector<int>{2, 0, 2, 2, 3, 0, 4}));
    EXPECT_NEAR(tool.GetAvgDist(), 80.0, 0.2);

    // The circle shows in deep pink; a drag hides it at once.
    const QPoint edge = view.ClientPoint(240, 150);
    EXPECT_TRUE(PinkNear(view.Render(), edge));
    view.Press(195, 145);
    view.MoveTo(196, 145);
    EXPECT_EQ(tool.GetAvgDist(), 0.0);
    EXPECT_FALSE(PinkNear(view.Render(), edge));
    view.Release(196, 145);
    ASSERT_TRUE(owner.WaitForEnds(2));
    EXPECT_TRUE(owner.AllOnThisThread());
}

TEST(EngineInputCalibrationCircleTest, TheMarkersHitSquareGrowsWhenZoomedOut)
{
    struct Case
    {
        double zoom;
        double dx;
        bool hit;
    };
    const Case cases[] = {{1, 4.5, true}, {1, 5.5, false}, {0.5, 9.5, true}, {0.5, 10.5, false}, {2, 5.5, false}};
    for (const Case& c : cases) {
        Auto tool;
        CKyPoint3D marker(100, 100, 0);
        tool.SetPoint(0, marker);
        CKyPoint3D press(100 + c.dx, 100, 0);
        tool.OnLButtonDown(0, press, c.zoom);
        EXPECT_EQ(tool.IsDragging(), c.hit) << c.zoom << " " << c.dx;
    }
}

// --- the angle tools -----------------------------------------------------------

constexpr int kAngleWidth = 640;
constexpr int kAngleHeight = 480;

// The frame of a mark at (x, y), rendered once: the captures of a test come
// back to a few mark positions, and rendering, not detecting, is what costs.
CKyImage& Frame(double x, double y)
{
    static std::map<std::pair<double, double>, std::unique_ptr<CKyImage>> frames;
    std::unique_ptr<CKyImage>& frame = frames[{x, y}];
    if (!frame) {
        frame = std::make_unique<CKyImage>();
        Render(*frame, Disc{x, y, 30.0}, 8, {200, 50}, kAngleWidth, kAngleHeight);
    }
    return *frame;
}

// One capture as the dialog makes it: the stage position, then the start,
// the frame copied in on code 3.
void Capture(CEngineInputCalibrationAngleBase& tool, int side, double markX, double markY, double stageX,
             double stageY, int unit = 2)
{
    Owner owner(tool, &Frame(markX, markY));
    tool.SetCounterDRO(stageX, stageY, 0, unit);
    tool.RunTransfer(side);
    // A stage moved while the detection runs does not move its mark.
    tool.SetCounterDRO(stageX + 7, stageY + 3, 0, unit);
    ASSERT_TRUE(owner.WaitForEnds(1));
    EXPECT_TRUE(owner.AllOnThisThread());
}

struct AngleCase
{
    const char* name;
    double rightStageX;
    double rightStageY;
    double d;
    double angle;
};

TEST(EngineInputCalibrationCircleTest, TheCameraAngleComesFromTheMarksAndTheStagePositionsOfTheirFrames)
{
    const double small = std::atan(20.0 / 400.0) * 180 / std::numbers::pi;
    const AngleCase cases[] = {
        {"level", 0, 0, 0, 0},
        {"stage the other way", 20, 0, 0, 180},
        {"mark lower on the right", 0, 0, 20, small},
        {"mark higher on the right", 0, 0, -20, 360 - small},
        // The stage moved in y as well: a move, not a refusal.
        {"stage moved in y only", 10, 10, 0, 270},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Angle tool;
        Capture(tool, 0, 100, 240, 10, 0);
        EXPECT_EQ(tool.GetAngle(), Angle::kNoAngle);
        Capture(tool, 1, 500, 240 + c.d, c.rightStageX, c.rightStageY);
        ASSERT_TRUE(tool.IsFound(0) && tool.IsFound(1));
        EXPECT_NEAR(tool.GetAngle(), c.angle, 0.5);
        EXPECT_EQ(tool.GetMark(0).stage.x, 10.0);
        EXPECT_EQ(tool.GetMark(1).stage.x, c.rightStageX);
        EXPECT_NEAR(tool.GetMark(0).centre.x, 100.0, 0.1);
        EXPECT_NEAR(tool.GetMark(1).centre.y, 240 + c.d, 0.1);
    }

    // Repeating the right capture recomputes with the new mark; a capture
    // that finds nothing leaves the marks and the angle.
    Angle tool;
    Capture(tool, 0, 100, 240, 10, 0);
    Capture(tool, 1, 500, 240, 0, 0);
    Capture(tool, 1, 500, 260, 0, 0);
    EXPECT_NEAR(tool.GetAngle(), small, 0.5);
    EXPECT_TRUE(tool.LastDetectionFound());
    Capture(tool, 1, 100, 240, 0, 0); // the disc is in the left half only
    EXPECT_FALSE(tool.LastDetectionFound());
    EXPECT_NEAR(tool.GetMark(1).centre.y, 260, 0.1);
    EXPECT_NEAR(tool.GetAngle(), small, 0.5);
    // The same capture again is a found detection, not a missing one.
    Capture(tool, 1, 500, 260, 0, 0);
    EXPECT_TRUE(tool.LastDetectionFound());
    // The halves overlap by 5 px about the centre line.
    using CalibrationDetection::Circle;
    Circle chosen;
    EXPECT_TRUE(Angle::LargestOfSide({{323, 100, 10}}, 0, 640, 480, chosen));
    EXPECT_TRUE(Angle::LargestOfSide({{323, 100, 10}}, 1, 640, 480, chosen));
    EXPECT_FALSE(Angle::LargestOfSide({{326, 100, 10}}, 0, 640, 480, chosen));
    // The largest disc inside the picture wins.
    ASSERT_TRUE(Angle::LargestOfSide({{10, 100, 50}, {200, 100, 40}}, 0, 640, 480, chosen));
    EXPECT_EQ(chosen.x, 200.0);
}

TEST(EngineInputCalibrationCircleTest, ScaleAndAngleTogetherFromOneMillimetreOverFiveHundredPixels)
{
    WithAngle tool;
    Capture(tool, 0, 100, 240, 1, 0);
    Capture(tool, 1, 600, 240, 0, 0);
    EXPECT_NEAR(tool.GetPixelLength(), 500.0, 0.2);
    EXPECT_NEAR(tool.GetDroLength(), 1000.0, 1e-9);
    EXPECT_NEAR(tool.GetScale(), 2.0, 0.02);
    EXPECT_NEAR(tool.GetAngle(), 0.0, 0.5);
}

TEST(EngineInputCalibrationCircleTest, NoStageMoveAndCoincidentCentresAreRefusedWithTheMessage)
{
    struct Case
    {
        const char* name;
        double leftX, rightX;
        double leftStage, rightStage;
    };
    const Case cases[] = {
        {"no stage move", 100, 500, 0, 0},
        {"coincident centres", 320, 320, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind = 0; kind < 2; ++kind) {
            KyTest::ClearMessageBoxes();
            std::unique_ptr<CEngineInputCalibrationAngleBase> tool;
            if (kind == 0)
                tool = std::make_unique<Angle>();
            else
                tool = std::make_unique<WithAngle>();
            Capture(*tool, 0, c.leftX, 240, c.leftStage, 0);
            Capture(*tool, 1, c.rightX, 240, c.rightStage, 0);
            EXPECT_TRUE(tool->IsFound(1));
            EXPECT_EQ(tool->GetAngle(), Angle::kNoAngle);
            const auto boxes = KyTest::MessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, EngineResourceManager()->GetResourceString(8099));
        }
    }
}

TEST(EngineInputCalibrationCircleTest, ADoubleClickDetectsInTheHalfItFallsIn)
{
    struct Case
    {
        double x;
        int side;
    };
    const Case cases[] = {{320, 0}, {321, 1}, {10, 0}, {630, 1}};
    for (const Case& c : cases) {
        InputTest::HostView view(kAngleWidth, kAngleHeight);
        view.zoom.SetZoomRatio(0.5);
        WithAngle tool;
        view.input.SelectInputObject(&tool);
        CKyImage& frame = Frame(318, 240); // a candidate of both halves
        tool.CopyImage(frame);
        Owner owner(tool, &frame);
        QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, view.ClientPoint(c.x, 240));
        ASSERT_TRUE(owner.WaitForEnds(1)) << c.x;
        EXPECT_EQ(tool.IsFound(c.side), true) << c.x;
        EXPECT_EQ(tool.IsFound(1 - c.side), false) << c.x;
        view.input.UnSelectInputObject();
    }
}

} // namespace
