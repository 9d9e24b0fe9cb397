// The crosshairs tool: the position it reports with the offset and the stage
// reading, the frame pixel its edge test reads, and lines that always span the
// target.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputObjectCrosshairs.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using InputTest::MakeStepFrame;
using InputTest::StepFrame;

// The input properties' crosshair offset while this lives.
class ScopedCrosshairsOffset
{
public:
    // The offset lives in properties shared by the whole application, so it applies to each
    // crosshairs tool while the scope lasts.
    explicit ScopedCrosshairsOffset(CKyPoint3D offset)
    {
        Properties().SetCrosshairsOffset(offset);
    }
    // Goes back to a zero offset, not to the value found on entry, so scopes must not be nested:
    // the inner one would wipe out the outer one's offset.
    ~ScopedCrosshairsOffset() { Properties().SetCrosshairsOffset(CKyPoint3D()); }
    // Copying is ruled out because a copy's destructor would reset the offset while the original
    // scope still runs.
    ScopedCrosshairsOffset(const ScopedCrosshairsOffset&) = delete;
    ScopedCrosshairsOffset& operator=(const ScopedCrosshairsOffset&) = delete;

private:
    static CEngineInputProperties& Properties() { return *EngineApplicationManager()->GetEngineInputPropertiesPtr(); }
};

// Writes point 0 and leaves the tool's second point alone. The tool must still hold its points, as
// a new one does.
void Place(CEngineInputObjectCrosshairs& tool, double x, double y)
{
    CKyPoint3D p(x, y, 0.0);
    tool.SetPoint(0, p);
}

// Green must lead both other channels by more than 20, so greys and white fail however bright they
// are.
bool Greenish(const QColor& c)
{
    return c.green() > 60 && c.green() > c.red() + 20 && c.green() > c.blue() + 20;
}

// Red has to lead green by more than 60 with almost no blue: (255, 120, 0) passes, while a
// yellowish (255, 200, 0) fails with a lead of 55.
bool OrangeRed(const QColor& c)
{
    return c.red() > 100 && c.red() > c.green() + 60 && c.blue() < 40;
}

// The black background lets a test tell painted pixels from untouched ones. A point p is expected
// at origin + zoom x p on the target.
QImage DrawAlone(CEngineInputObjectCrosshairs& tool, int width, int height, double zoom, CKyPoint3D origin)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    tool.Draw(painter, zoom, origin, 0.0, 0);
    return target;
}

TEST(EngineInputObjectCrosshairsTest, ANewToolHoldsTwoZeroPoints)
{
    CEngineInputObjectCrosshairs tool;
    EXPECT_EQ(tool.GetType(), 102);
    EXPECT_EQ(tool.GetPointCount(), 2);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(0, 0, 0));
    tool.RemoveAllPoint();
    // Without points this tool throws, whereas the plain input base answers (0, 0, 0).
    EXPECT_THROW(tool.GetPoint(), std::invalid_argument);
    std::unique_ptr<CEngineDrawObjectBase> fresh(tool.AllocateObject(1));
    EXPECT_EQ(fresh->GetPointCount(), 2);
}

// The result is built in steps: the stored point, plus the configured offset, plus the stage
// reading once a manager is linked. Here (100, 50) and (2, -3) give (102, 47) before any reading.
TEST(EngineInputObjectCrosshairsTest, GetPointAddsTheOffsetAndTheStageReadingInPixels)
{
    CEngineInputManager input;
    CEngineInputObjectCrosshairs tool;
    Place(tool, 100, 50);
    ScopedCrosshairsOffset offset(CKyPoint3D(2, -3, 0.5));
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(102, 47, 0.5)) << "without an input manager no counter terms";
    input.SelectInputObject(&tool);
    input.SetImgWidth(640);
    input.SetImgHeight(480);
    {
        // At 5 micrometres per pixel, 0.5 mm is 500 / 5 = 100 pixels and 0.25 mm is 50, so x = 102
        // + 100 = 202 and y = 47 + 50 = 97. Z is not divided by the pixel size: 0.004 mm adds 4
        // micrometres.
        DrawTest::ScopedCalibration calibration(5.0, CEngineCalibrationManager::kMillimetre);
        input.SetCounterDRO(0.5, 0.25, 0.004, CEngineCalibrationManager::kMillimetre);
        const CKyPoint3D p = tool.GetPoint();
        EXPECT_NEAR(p.x, 202.0, 1e-9);
        EXPECT_NEAR(p.y, 97.0, 1e-9);
        EXPECT_NEAR(p.z, 0.5 + 4.0, 1e-9) << "Z in micrometres";
    }
    {
        // No active node: the reading (in the current unit) counts as pixels.
        EngineCalibrationManager()->SetCurUnit(CEngineCalibrationManager::kMillimetre);
        input.SetCounterDRO(7, 8, 0, CEngineCalibrationManager::kMillimetre);
        EXPECT_EQ(tool.GetPoint(), CKyPoint3D(109, 55, 0.5));
        // The calibration manager is shared, so the unit is put back for the tests that follow.
        EngineCalibrationManager()->SetCurUnit(CEngineCalibrationManager::kPixel);
    }
}

// In live video the stored point is an offset from the frame's centre. The reading of (3, 4) is
// set to show that it does not shift the pixel being tested.
TEST(EngineInputObjectCrosshairsTest, InLiveVideoTheEdgeTestReadsTheFrameAboutItsCentre)
{
    CEngineInputManager input;
    CEngineInputObjectCrosshairs tool;
    input.SelectInputObject(&tool);
    input.SetImgWidth(640);
    input.SetImgHeight(480);
    input.SetLiveVideoView(1);
    EngineCalibrationManager()->SetCurUnit(CEngineCalibrationManager::kMillimetre);
    input.SetCounterDRO(3, 4, 0, CEngineCalibrationManager::kMillimetre);
    // Point (10, -20) reads frame pixel (320 + 10, 240 - 20), whatever the stage reading.
    struct Case
    {
        int stepColumn;
        bool edge;
    };
    // The tested column is 320 + 10 = 330. A step one column to either side must not count, which
    // pins the conversion to the exact pixel.
    for (const Case c : {Case{330, true}, Case{331, false}, Case{329, false}}) {
        StepFrame frame = MakeStepFrame(640, 480, 24, c.stepColumn);
        Place(tool, 10, -20);
        tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
        tool.Stop();
        // Drawn where the edge test looked, the lines take the edge colour.
        const QImage image = DrawAlone(tool, 60, 60, 1.0, CKyPoint3D(17.5, 46.5, 0.0));
        EXPECT_EQ(OrangeRed(image.pixelColor(55, 30)), c.edge) << c.stepColumn;
    }
    EngineCalibrationManager()->SetCurUnit(CEngineCalibrationManager::kPixel);
}

TEST(EngineInputObjectCrosshairsTest, TheLinesSpanTheWholeTargetAtAnyZoom)
{
    CEngineInputObjectCrosshairs tool;
    Place(tool, 20, 10);
    for (double zoom : {0.25, 1.0, 3.0}) {
        SCOPED_TRACE(zoom);
        const QImage image = DrawAlone(tool, 300, 200, zoom, CKyPoint3D(100.5, 50.5, 0.0));
        const int x = static_cast<int>(100.5 + zoom * 20);
        const int y = static_cast<int>(50.5 + zoom * 10);
        EXPECT_TRUE(Greenish(image.pixelColor(x, 0)));
        EXPECT_TRUE(Greenish(image.pixelColor(x, 199)));
        EXPECT_TRUE(Greenish(image.pixelColor(0, y)));
        EXPECT_TRUE(Greenish(image.pixelColor(299, y)));
        // Five pixels off the crossing nothing is painted as long as no edge was found; the marker
        // fills this spot later in the test.
        EXPECT_EQ(image.pixelColor(x + 5, y + 5), QColor(Qt::black));
    }
    // The tool has no manager, so its point (20, 10) is read as a frame pixel directly, and column
    // 20 is where the step lies.
    StepFrame frame = MakeStepFrame(64, 48, 24, 20);
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
    tool.Stop();
    const QImage edged = DrawAlone(tool, 300, 200, 1.0, CKyPoint3D(100.5, 50.5, 0.0));
    EXPECT_TRUE(OrangeRed(edged.pixelColor(120, 0))) << "with an edge the lines take its colour";
    EXPECT_TRUE(OrangeRed(edged.pixelColor(125, 65))) << "a quarter of the marker";
    // Nothing clears the edge but another test.
    frame = MakeStepFrame(64, 48, 24, 0);
    // The frame is now flat and would clear the edge, but a size one byte too small keeps the test
    // from being made. The same call with the full size then turns the lines green again.
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size() - 1);
    EXPECT_TRUE(OrangeRed(DrawAlone(tool, 300, 200, 1.0, CKyPoint3D(100.5, 50.5, 0.0)).pixelColor(120, 0)))
        << "a short buffer is no test";
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
    EXPECT_TRUE(Greenish(DrawAlone(tool, 300, 200, 1.0, CKyPoint3D(100.5, 50.5, 0.0)).pixelColor(120, 0)));
}

} // namespace
