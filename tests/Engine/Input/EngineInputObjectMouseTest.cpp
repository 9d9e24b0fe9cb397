// The mouse tool: the point it keeps through real events with the Shift
// constraint and the live-view correction, its codes and cursor, its drawing,
// and the edge test on synthetic steps with every way a test cannot be made.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputObjectMouse.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using InputTest::HostView;
using InputTest::MakeStepFrame;
using InputTest::ScopedKeyState;
using InputTest::StepFrame;

// Green must exceed 100 and lead red and blue by more than 40, so faint traces at the rim of a
// line do not pass.
bool Greenish(const QColor& c)
{
    return c.green() > 100 && c.green() > c.red() + 40 && c.green() > c.blue() + 40;
}

bool OrangeRed(const QColor& c)
{
    return c.red() > 100 && c.red() > c.green() + 60 && c.blue() < 40;
}

// The tool drawn alone on black, its centre at (50.5, 40.5) for the point (50, 40).
QImage DrawAlone(CEngineInputObjectMouse& tool, double angle = 0.0, int renderType = 0)
{
    // Pixel positions in the tests assume the point (50, 40), so they place the tool there before
    // drawing.
    QImage target(120, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    tool.Draw(painter, 1.0, CKyPoint3D(0.5, 0.5, 0.0), angle, renderType);
    return target;
}

// Whether the edge marker is shown: the ring takes the edge colour.
bool ShowsEdge(CEngineInputObjectMouse& tool)
{
    // Pixel (60, 50) is 10 right of and 10 below the cursor's centre, on the ring about 14 pixels
    // out. The tool must have been placed at (50, 40) with its cursor shown, or the answer is
    // false whatever the edge state.
    const QImage image = DrawAlone(tool);
    return OrangeRed(image.pixelColor(60, 50));
}

// Stores the point through SavePoint and not through a mouse move, because a move clears the edge
// state. Tests can therefore run an edge test at one place and look at the result at another.
void PlaceAt(CEngineInputObjectMouse& tool, double x, double y)
{
    CKyPoint3D p(x, y, 0.0);
    tool.SavePoint(p, CEngineInputObjectMouse::kCodeMoved);
}

// The host view turns real widget events into tool calls. Every position replaces the single
// point, so the count stays 1 however many events arrive.
TEST(EngineInputObjectMouseTest, MovesAndPressesKeepOnePointAndReportIt)
{
    HostView view;
    CEngineInputObjectMouse tool;
    std::vector<int> codes;
    tool.SetInputDataUpdateCallBack([&codes](int code) { codes.push_back(code); });
    view.input.SelectInputObject(&tool);
    EXPECT_EQ(tool.GetType(), 101);
    view.MoveTo(17, 23);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(17, 23, 0));
    view.Press(18, 23);
    view.Release(18, 23);
    view.MoveTo(30, 5);
    EXPECT_EQ(tool.GetPointCount(), 1);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(30, 5, 0));
    // Two moves report 2 and the press between them 0; the release adds no code.
    EXPECT_EQ(codes, (std::vector<int>{2, 0, 2}));
    // Cursor number 1 of the application appears on the view as Qt's blank cursor, since the tool
    // draws its own.
    EXPECT_EQ(EngineApplicationManager()->GetCursor(), 1);
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
    // Every other button event only keeps the cursor hidden.
    CKyPoint3D p(1, 1, 0);
    // The handlers share one signature, so a list of member pointers covers all five. The cursor
    // is set to 2 before each call to make the change back to 1 visible.
    for (auto handler : {&CEngineInputObjectMouse::OnLButtonDblClk, &CEngineInputObjectMouse::OnLButtonUp,
                         &CEngineInputObjectMouse::OnRButtonDown, &CEngineInputObjectMouse::OnRButtonDblClk,
                         &CEngineInputObjectMouse::OnRButtonUp}) {
        EngineApplicationManager()->SetCursor(2);
        (tool.*handler)(0, p, 1.0);
        EXPECT_EQ(EngineApplicationManager()->GetCursor(), 1);
    }
    // The point (1, 1) handed to those handlers was neither stored nor reported.
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(30, 5, 0));
    EXPECT_EQ(codes.size(), 3u);
}

// ScopedKeyState supplies the state of the Shift key to the tool while the mouse events stay real.
TEST(EngineInputObjectMouseTest, ShiftKeepsThePointOnALineThroughTheLastPress)
{
    HostView view;
    CEngineInputObjectMouse tool;
    view.input.SelectInputObject(&tool);
    ScopedKeyState keys;
    // Before any press, Shift constrains nothing.
    keys.Set({KyUi::VK_SHIFT});
    view.MoveTo(7, 3);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(7, 3, 0));
    keys.Set({});
    // This press is made without Shift and sets the anchor at (0, 0), so the cases below read
    // directly as offsets from it.
    view.Press(0, 0);
    view.Release(0, 0);
    keys.Set({KyUi::VK_SHIFT});
    struct Case
    {
        double x, y;
        CKyPoint3D stored;
    };
    // The ratio of the legs decides the line. Legs of 9 and 4 still snap to the horizontal, while
    // 10 and 5 go to the diagonal, where both take the smaller leg: (10, 5) becomes (5, 5), and
    // (-6, 8) becomes (-6, 6) with the signs kept.
    const Case cases[] = {
        {10, 4, {10, 0, 0}},  // horizontal
        {10, 5, {5, 5, 0}},   // 45 degrees, the smaller leg
        {-6, 8, {-6, 6, 0}},  // 45 degrees the other way
        {3, 9, {0, 9, 0}},    // vertical
        {0, 0, {0, 0, 0}},
        {-9, -4, {-9, 0, 0}},
    };
    for (const Case& c : cases) {
        view.MoveTo(c.x, c.y);
        EXPECT_EQ(tool.GetPoint(), c.stored) << c.x << ", " << c.y;
    }
    keys.Set({});
    view.MoveTo(10, 4);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(10, 4, 0)) << "without Shift the point is as received";
}

// The stored point and the anchor part ways here: the press stores (10, 0) but anchors at the raw
// (10, 4).
TEST(EngineInputObjectMouseTest, APressWithShiftMovesTheAnchorToTheUnconstrainedPoint)
{
    HostView view;
    CEngineInputObjectMouse tool;
    view.input.SelectInputObject(&tool);
    ScopedKeyState keys;
    view.Press(0, 0);
    view.Release(0, 0);
    keys.Set({KyUi::VK_SHIFT});
    view.Press(10, 4);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(10, 0, 0));
    view.Release(10, 4);
    // From the anchor (10, 4), not (10, 0): a step of (10, 1) is horizontal.
    view.MoveTo(20, 5);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(20, 4, 0));
}

// The received point lies (10, 0) from the stage position (100, 50). Turned by -90 degrees that
// offset becomes (0, -10), which gives (100, 40); z passes through unchanged.
TEST(EngineInputObjectMouseTest, InLiveVideoThePointTurnsAboutTheStageByMinusTheCameraAngle)
{
    CEngineInputManager input;
    CEngineInputObjectMouse tool;
    input.SelectInputObject(&tool);
    input.SetImgWidth(200);
    input.SetImgHeight(150);
    // 1 um per pixel, counter in micrometres: the stage at (100, 50) pixels, the camera turned 90 degrees.
    DrawTest::ScopedCalibration calibration(1.0, CEngineCalibrationManager::kMicrometre, 90.0);
    input.SetCounterDRO(100, 50, 0, CEngineCalibrationManager::kMicrometre);
    CKyPoint3D received(110, 50, 3);
    tool.OnMouseMove(0, received, 1.0);
    EXPECT_EQ(tool.GetPoint(), CKyPoint3D(110, 50, 3)) << "outside live video the point stays";
    input.SetLiveVideoView(1);
    tool.OnMouseMove(0, received, 1.0);
    const CKyPoint3D turned = tool.GetPoint();
    // The turn goes through sine and cosine, whose results at 90 degrees are not exact, so x and y
    // are compared with a tolerance.
    EXPECT_NEAR(turned.x, 100.0, 1e-9);
    EXPECT_NEAR(turned.y, 40.0, 1e-9);
    EXPECT_DOUBLE_EQ(turned.z, 3.0);
    // A press stores its point by a handler of its own, so it must apply the same correction as a
    // move.
    tool.OnLButtonDown(0, received, 1.0);
    EXPECT_NEAR(tool.GetPoint().y, 40.0, 1e-9);
}

// Two conditions keep the target black: no stored point, and a cursor switched off although a
// point exists.
TEST(EngineInputObjectMouseTest, DrawsItsCursorOnlyWithAPointAndWhenShown)
{
    CEngineInputObjectMouse tool;
    QImage black(120, 100, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    EXPECT_EQ(DrawAlone(tool), black) << "no point";
    PlaceAt(tool, 50, 40);
    tool.SetShowCursor(0);
    EXPECT_EQ(tool.GetShowCursor(), 0);
    EXPECT_EQ(DrawAlone(tool), black);
    tool.SetShowCursor(1);
    const QImage image = DrawAlone(tool);
    // The samples are relative to the centre at pixel (50, 40): the arms are still there 10 pixels
    // out and have ended at 20.
    EXPECT_TRUE(Greenish(image.pixelColor(60, 40))) << "the cross";
    EXPECT_TRUE(Greenish(image.pixelColor(50, 30))) << "the cross";
    EXPECT_TRUE(Greenish(image.pixelColor(60, 50))) << "the ring at 45 degrees";
    EXPECT_EQ(image.pixelColor(70, 40), QColor(Qt::black)) << "beyond the cross";
    EXPECT_EQ(image.pixelColor(55, 45), QColor(Qt::black)) << "no edge marker";
}

// The offset from the stage's view position to the cursor is (49, 39). A quarter turn makes it
// (-39, 49), which carries the cursor past the left border of the target.
TEST(EngineInputObjectMouseTest, InLiveVideoTheCursorTurnsAboutTheStagePosition)
{
    CEngineInputManager input;
    CEngineInputObjectMouse tool;
    input.SelectInputObject(&tool);
    input.SetImgWidth(100);
    input.SetImgHeight(100);
    input.SetCounterDRO(30, 40, 0, CEngineCalibrationManager::kPixel);
    input.SetLiveVideoView(1);
    PlaceAt(tool, 50, 40);
    // The counter reads 1 in pixel units: its view position is (1.5, 1.5). Turned by 90 degrees the
    // cursor centre (50.5, 40.5) goes to (1.5 - 39, 1.5 + 49) = (-37.5, 50.5): off the target.
    const QImage turned = DrawAlone(tool, 90.0, 0);
    EXPECT_FALSE(Greenish(turned.pixelColor(60, 40)));
    // The same angle is passed with render type 1 and the cursor stays in its unturned place, so
    // the turn depends on the render type as well as on live video.
    const QImage straight = DrawAlone(tool, 90.0, 1);
    EXPECT_TRUE(Greenish(straight.pixelColor(60, 40))) << "the whole drawing (render type 1) is not turned";
}

// An edge counts at exactly one column: with the step at 32, column 31 is too early and 33 too
// late. Frames with 8, 24 and 32 bits per pixel must agree, although their bytes are laid out
// differently.
TEST(EngineInputObjectMouseTest, AnEdgeUnderThePointShowsTheMarker)
{
    struct Case
    {
        const char* name;
        int bitsPerPixel;
        double x;
        bool edge;
    };
    // Bright from column 32 on: the first pixel past the step is the edge.
    const Case cases[] = {
        {"24 bits on the step", 24, 32.4, true}, {"24 bits before it", 24, 31, false},
        {"24 bits far from it", 24, 10, false},  {"32 bits on the step", 32, 32, true},
        {"8 bits on the step", 8, 32, true},     {"8 bits past it", 8, 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEngineInputObjectMouse tool;
        PlaceAt(tool, c.x, 20.7);
        StepFrame frame = MakeStepFrame(64, 48, c.bitsPerPixel, 32);
        tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
        // The result is kept in the tool, so the point can be moved to the spot where ShowsEdge
        // looks without losing it.
        PlaceAt(tool, 50, 40);
        EXPECT_EQ(ShowsEdge(tool), c.edge);
        if (c.edge) {
            const QImage image = DrawAlone(tool);
            EXPECT_TRUE(OrangeRed(image.pixelColor(55, 45))) << "a quarter of the marker";
            EXPECT_TRUE(Greenish(image.pixelColor(60, 40))) << "the cross keeps its colour";
        }
    }
}

// Near a border the window around the point is cut short. The step must still be found there, and
// a point beside it must still be refused.
TEST(EngineInputObjectMouseTest, TheWindowStopsAtTheFrameBorders)
{
    // Steps 3 pixels from the left and from the top border: windows of 13 columns or rows.
    CEngineInputObjectMouse tool;
    StepFrame frame = MakeStepFrame(64, 48, 24, 3);
    PlaceAt(tool, 3, 30);
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
    PlaceAt(tool, 50, 40);
    EXPECT_TRUE(ShowsEdge(tool));
    // One column past the step, still with a cut window, is no edge.
    PlaceAt(tool, 4, 30);
    tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
    PlaceAt(tool, 50, 40);
    EXPECT_FALSE(ShowsEdge(tool));

    CKyImage image;
    // The assertion stops the test if the image cannot be created, since the loops below write to
    // its pixels.
    ASSERT_NE(image.Create(48, 64, 24, 0), nullptr);
    // Picture rows from 3 on (counted from the top) are bright: stored rows below 61.
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 48; ++x)
            image.SetPixelColor(x, row, row < 61 ? 0xC8C8C8u : 0x282828u);
    // The step now runs across the picture, so this also shows that an edge between rows is found
    // and not just one between columns.
    PlaceAt(tool, 20, 3);
    tool.CheckEdgeDetect(&image);
    PlaceAt(tool, 50, 40);
    EXPECT_TRUE(ShowsEdge(tool)) << "the image form, cropped at the top";
    // Row 10 is seven rows below the step, inside the bright area.
    PlaceAt(tool, 20, 10);
    tool.CheckEdgeDetect(&image);
    PlaceAt(tool, 50, 40);
    EXPECT_FALSE(ShowsEdge(tool));
}

// A refused test must differ from one that finds nothing: it keeps the earlier result, while a
// completed test overwrites it. Both earlier results, edge and no edge, are run through each
// refusal.
TEST(EngineInputObjectMouseTest, ATestThatCannotBeMadeLeavesTheEdgeStateAsItWas)
{
    StepFrame frame = MakeStepFrame(64, 48, 24, 32);
    struct Case
    {
        const char* name;
        CKyPoint3D point;
        int width;
        int height;
        int bitsPerPixel;
        std::ptrdiff_t byteShortfall;
        bool nullData;
    };
    // NaN compares false with everything, so range checks of the form x < 0 or x >= width would
    // let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several cases sit right at a limit. In a frame 64 wide the last column is 63, so x = 64 is
    // outside. The value -0.5 would become column 0 if it were cut to an integer before its sign
    // was checked.
    const Case cases[] = {
        {"x at the width", {64, 20, 0}, 64, 48, 24, 0, false},
        {"y at the height", {32, 48, 0}, 64, 48, 24, 0, false},
        {"negative x", {-0.5, 20, 0}, 64, 48, 24, 0, false},
        {"negative y", {32, -3, 0}, 64, 48, 24, 0, false},
        {"NaN", {nan, 20, 0}, 64, 48, 24, 0, false},
        {"a frame 10 pixels wide", {5, 20, 0}, 10, 48, 24, 0, false},
        {"a frame 10 pixels high", {32, 5, 0}, 64, 10, 24, 0, false},
        {"one byte short", {32, 20, 0}, 64, 48, 24, 1, false},
        {"16 bits", {32, 20, 0}, 64, 48, 16, 0, false},
        {"1 bit", {32, 20, 0}, 64, 48, 1, 0, false},
        {"width 0", {0, 0, 0}, 0, 48, 24, 0, false},
        {"negative height", {32, 20, 0}, 64, -48, 24, 0, false},
        {"no data", {32, 20, 0}, 64, 48, 24, 0, true},
    };
    // A flat frame that finds no edge anywhere.
    StepFrame flat = MakeStepFrame(64, 48, 24, 0);
    for (bool before : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CEngineInputObjectMouse tool;
            // Column 32 lies on the step and column 10 far from it, which sets the starting state
            // to edge or no edge.
            PlaceAt(tool, before ? 32 : 10, 20);
            tool.CheckEdgeDetect(frame.bytes.data(), 64, 48, 24, frame.Size());
            PlaceAt(tool, 50, 40);
            // The case means something only if the starting state is right, so a mismatch ends the
            // test here.
            ASSERT_EQ(ShowsEdge(tool), before);
            PlaceAt(tool, c.point.x, c.point.y);
            // The flat frame's bytes: had the test been made, it would have cleared the edge.
            tool.CheckEdgeDetect(c.nullData ? nullptr : flat.bytes.data(), c.width, c.height, c.bitsPerPixel,
                                 flat.Size() - static_cast<std::size_t>(c.byteShortfall));
            // Drawing needs the usual place again: the case may have left the point outside the
            // frame or at NaN.
            PlaceAt(tool, 50, 40);
            EXPECT_EQ(ShowsEdge(tool), before);
        }
    }
    CEngineInputObjectMouse tool;
    PlaceAt(tool, 32, 20);
    tool.CheckEdgeDetect(frame.bytes.data(), 64, 48, 24, frame.Size());
    // The image form has two refusals of its own, a null pointer and an image that was never
    // created. The edge found just before must survive both.
    tool.CheckEdgeDetect(static_cast<CKyImage*>(nullptr));
    CKyImage empty;
    tool.CheckEdgeDetect(&empty);
    PlaceAt(tool, 50, 40);
    EXPECT_TRUE(ShowsEdge(tool));
    // A move clears it.
    CKyPoint3D p(1, 1, 0);
    // This goes through the real move handler, which drops the edge because the result belonged to
    // the old position. PlaceAt on the next line then shows that it is gone.
    tool.OnMouseMove(0, p, 1.0);
    PlaceAt(tool, 50, 40);
    EXPECT_FALSE(ShowsEdge(tool));
}

// With the camera at 0 degrees an offset in x leaves column 32 and one in y stays on it. At 90
// degrees the roles swap: (5, 0) turns into a vertical offset and stays on the step, while (0, -5)
// turns into a horizontal one and leaves it.
TEST(EngineInputObjectMouseTest, InLiveVideoTheFrameIsReadAboutTheStageAndTurnedByTheCameraAngle)
{
    CEngineInputManager input;
    CEngineInputObjectMouse tool;
    input.SelectInputObject(&tool);
    input.SetImgWidth(64);
    input.SetImgHeight(48);
    input.SetLiveVideoView(1);
    StepFrame frame = MakeStepFrame(64, 48, 24, 32);
    struct Case
    {
        double angle;
        double dx, dy; // the point's offset from the stage position
        bool edge;
    };
    // Frame pixel (32 + dx, 24 + dy) turned about (32, 24): the edge is column 32.
    const Case cases[] = {
        {0.0, 0, 0, true}, {0.0, 5, 0, false}, {0.0, 0, -5, true}, {90.0, 5, 0, true}, {90.0, 0, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.dx << " " << c.dy);
        DrawTest::ScopedCalibration calibration(1.0, CEngineCalibrationManager::kMicrometre, c.angle);
        // At 1 micrometre per pixel the stage stands at pixel (100, 50), and that position
        // corresponds to the frame's centre (32, 24).
        input.SetCounterDRO(100, 50, 0, CEngineCalibrationManager::kMicrometre);
        PlaceAt(tool, 100 + c.dx, 50 + c.dy);
        tool.CheckEdgeDetect(frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel, frame.Size());
        tool.Stop();
        // Live video would shift and turn the drawn cursor away from the pixel ShowsEdge reads, so
        // it is off while drawing and on again for the next case.
        input.SetLiveVideoView(0);
        PlaceAt(tool, 50, 40);
        EXPECT_EQ(ShowsEdge(tool), c.edge);
        input.SetLiveVideoView(1);
    }
}

TEST(EngineInputObjectMouseTest, CopiesAndAllocationsStartWithoutAWorker)
{
    CEngineInputObjectMouse tool;
    PlaceAt(tool, 32, 20);
    StepFrame frame = MakeStepFrame(64, 48, 24, 32);
    tool.CheckEdgeDetect(frame.bytes.data(), 64, 48, 24, frame.Size());
    CEngineInputObjectMouse copy(tool);
    PlaceAt(copy, 50, 40);
    EXPECT_TRUE(ShowsEdge(copy)) << "the edge state is copied";
    // The copy has made no edge test of its own, and Stop must return all the same.
    copy.Stop();
    std::unique_ptr<CEngineDrawObjectBase> fresh(tool.AllocateObject(1));
    auto* mouse = dynamic_cast<CEngineInputObjectMouse*>(fresh.get());
    ASSERT_NE(mouse, nullptr);
    // An allocated mouse tool starts without a point, whereas new crosshairs hold two, and its
    // cursor is shown by default.
    EXPECT_EQ(mouse->GetPointCount(), 0);
    EXPECT_EQ(mouse->GetShowCursor(), 1);
}

} // namespace
