// The box tool through real events in a host view: which handle a press
// grabs, what a drag of each handle changes and which cursor it shows, the
// hover cursors, the arrow keys, the drawn rectangle and GetAOI, the recorded
// detection, and the drawing.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputObjectBox.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Box = CEngineInputObjectBox;
using InputTest::HostView;

// The cursor number belongs to the application, not to a box, so it survives from one case to the
// next. Tests that check it first set -5, a value the tool is not expected to choose, to tell a
// cursor that was set from one left alone.
int Cursor()
{
    return EngineApplicationManager()->GetCursor();
}

// Overwrites points 0 and 1, so the box must already hold two, as a newly made one does. The
// points are stored in the order given, without sorting, which lets tests build a frame whose
// point 1 lies left of and above point 0.
void SetFrame(Box& box, CKyPoint3D p0, CKyPoint3D p1)
{
    box.SetPoint(0, p0);
    box.SetPoint(1, p1);
}

// GetPoints is reached through a const_cast so that a const box can be read; the point is returned
// by value and nothing is changed.
CKyPoint3D At(const Box& box, int index)
{
    return const_cast<Box&>(box).GetPoints()->GetAt(index);
}

// sendEvent delivers at once, so both events have been handled when this returns. It does not take
// ownership, which is why the events can live on the stack.
void Key(QWidget& view, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
}

// A host view (image 200 x 150 at zoom 1) with the box selected, its frame
// (10, 10)-(110, 60) and its callback codes recorded.
struct Scene
{
    // The callback captures this, so a scene must stay where it was built and not be copied or
    // moved.
    Scene()
    {
        view.input.SelectInputObject(&box);
        SetFrame(box, CKyPoint3D(10, 10, 0), CKyPoint3D(110, 60, 0));
        box.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    // Members are destroyed in reverse order: codes, then box, then view. Unselecting here, while
    // all three still exist, keeps the manager inside the view from pointing at a destroyed box.
    ~Scene() { view.input.UnSelectInputObject(); }

    HostView view;
    Box box;
    std::vector<int> codes;
};

// The cases fix the reach of the handles. Edge x1 at 110 is grabbed from 115 but not from 116, so
// edges reach 5 pixels. The centre (60, 35) is grabbed from (70, 45) but not from (71, 46), so it
// reaches 10 in each direction. Corners hold where both coordinates are near: (14, 56) is 4 from
// x0 and 4 from y1.
TEST(EngineInputObjectBoxTest, APressGrabsTheHandleOfTheFirstTestThatHolds)
{
    struct Case
    {
        CKyPoint3D p0;
        CKyPoint3D p1;
        double x;
        double y;
        int handle;
    };
    const CKyPoint3D a(10, 10, 0);
    const CKyPoint3D b(110, 60, 0);
    // Handles are named after the points, not after left and top. With the frame given as (b, a),
    // a press at (60, 12) is 2 away from y1 = 10 and grabs kEdgeY1, although that edge is the
    // upper one.
    const Case cases[] = {
        {a, b, 14, 56, Box::kCornerX0Y1}, {a, b, 60, 13, Box::kEdgeY0},      {a, b, 62, 33, Box::kCentre},
        {a, b, 60, 35, Box::kCentre},     {a, b, 40, 30, Box::kNoHandle},    {a, b, 8, 12, Box::kCornerX0Y0},
        {a, b, 112, 57, Box::kCornerX1Y1}, {a, b, 106, 14, Box::kCornerX1Y0}, {a, b, 13, 30, Box::kEdgeX0},
        {a, b, 115, 30, Box::kEdgeX1},    {a, b, 60, 65, Box::kEdgeY1},      {a, b, 116, 30, Box::kNoHandle},
        {a, b, 60, 4, Box::kNoHandle},    {a, b, 70, 45, Box::kCentre},      {a, b, 71, 46, Box::kNoHandle},
        {a, b, 60, 66, Box::kNoHandle},
        // Both points alike: the corner tests come first.
        {a, a, 10, 10, Box::kCornerX0Y0},
        // Point 1 left of and above point 0: the tests use the points themselves.
        {b, a, 112, 58, Box::kCornerX0Y0}, {b, a, 60, 12, Box::kEdgeY1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << ", " << c.y);
        Scene scene;
        SetFrame(scene.box, c.p0, c.p1);
        scene.view.Press(c.x, c.y);
        EXPECT_EQ(scene.box.GetHandle(), c.handle);
        // Press and release each report code 2, also when no handle was grabbed.
        EXPECT_EQ(scene.codes, (std::vector<int>{2}));
        scene.view.Release(c.x, c.y);
        // The stored handle outlives the release because the arrow keys act on it later.
        EXPECT_EQ(scene.box.GetHandle(), c.handle) << "the handle stays stored";
        EXPECT_EQ(scene.codes, (std::vector<int>{2, 2}));
    }
}

// An edge takes over one mouse coordinate and ignores the other: dragging x0 from (10, 30) to (20,
// 35) gives x0 = 20 and leaves both y values. A corner takes both, and the centre shifts both
// points, here by (10, -5).
TEST(EngineInputObjectBoxTest, DraggingAHandleChangesWhatItHoldsAndShowsItsCursor)
{
    struct Case
    {
        double fromX;
        double fromY;
        double toX;
        double toY;
        CKyPoint3D p0;
        CKyPoint3D p1;
        int cursor; // -5: left as it was
    };
    // Corner cursors need the mouse near the corner's old place. A move to (113, 62) is within
    // reach of (110, 60) and shows 7, while (150, 100) is 40 pixels away on both axes and leaves
    // the -5. The edges show theirs even after a jump of 10 pixels.
    const Case cases[] = {
        {10, 30, 20, 35, {20, 10, 0}, {110, 60, 0}, 8},
        {60, 10, 65, 15, {10, 15, 0}, {110, 60, 0}, 6},
        {110, 30, 100, 35, {10, 10, 0}, {100, 60, 0}, 8},
        {60, 60, 65, 70, {10, 10, 0}, {110, 70, 0}, 6},
        // Corners: the cursor by the frame as it was before the move.
        {10, 10, 12, 14, {12, 14, 0}, {110, 60, 0}, 7},
        {110, 60, 113, 62, {10, 10, 0}, {113, 62, 0}, 7},
        {10, 60, 12, 63, {12, 10, 0}, {110, 63, 0}, 5},
        {110, 10, 108, 7, {10, 7, 0}, {108, 60, 0}, 5},
        {110, 60, 150, 100, {10, 10, 0}, {150, 100, 0}, -5},
        // The centre moves both points by the mouse's movement.
        {60, 35, 70, 30, {20, 5, 0}, {120, 55, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag from " << c.fromX << ", " << c.fromY);
        Scene scene;
        CKyPoint3DArray detected;
        scene.box.SetAutoDetect(1, detected);
        scene.view.Press(c.fromX, c.fromY);
        // Placed between press and move, so a cursor set by the press cannot pass for one set by
        // the drag.
        EngineApplicationManager()->SetCursor(-5);
        scene.view.MoveTo(c.toX, c.toY);
        EXPECT_EQ(At(scene.box, 0), c.p0);
        EXPECT_EQ(At(scene.box, 1), c.p1);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_EQ(scene.box.IsAutoDetected(), 0) << "a resize clears the detection";
        scene.view.Release(c.toX, c.toY);
        // One code each for the press, the move and the release.
        EXPECT_EQ(scene.codes, (std::vector<int>{2, 2, 2}));
        // After the release a move only hovers.
        scene.view.MoveTo(c.toX + 1, c.toY + 1);
        EXPECT_EQ(At(scene.box, 0), c.p0);
        EXPECT_EQ(At(scene.box, 1), c.p1);
        EXPECT_EQ(scene.codes.size(), 3u);
    }
    // The centre follows the mouse step by step.
    Scene scene;
    // Each move counts from the previous mouse position: 10 and then 5 in x, 0 and then 10 in y,
    // together (15, 10). Counting each from the press would add 10 and then 15, moving x by 25.
    scene.view.Press(60, 35);
    scene.view.MoveTo(70, 35);
    scene.view.MoveTo(75, 45);
    EXPECT_EQ(At(scene.box, 0), CKyPoint3D(25, 20, 0));
    EXPECT_EQ(At(scene.box, 1), CKyPoint3D(125, 70, 0));
}

// Hovering goes by the sorted bounds, unlike a press, which goes by the points as stored. Both
// ends of one diagonal share a cursor: (12, 8) and (108, 63) show 7, the other two corners show 5.
// Left and right edges show 8, upper and lower ones 6, the centre 4, and anywhere else 2.
TEST(EngineInputObjectBoxTest, HoverShowsTheCursorOfTheHandleByTheFrameBounds)
{
    struct Case
    {
        double x;
        double y;
        int cursor;
    };
    // Point 1 left of and above point 0: the bounds are the minimum and maximum.
    const Case cases[] = {
        {12, 8, 7},   {108, 63, 7}, {7, 58, 5},  {113, 12, 5}, {14, 30, 8},  {106, 30, 8},
        {60, 13, 6},  {60, 57, 6},  {68, 43, 4}, {50, 25, 4}, {40, 30, 2},  {116, 30, 2}, {60, 66, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hover at " << c.x << ", " << c.y);
        Scene scene;
        SetFrame(scene.box, CKyPoint3D(110, 60, 0), CKyPoint3D(10, 10, 0));
        EngineApplicationManager()->SetCursor(-5);
        scene.view.MoveTo(c.x, c.y);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_TRUE(scene.codes.empty()) << "hovering tells nothing";
    }
}

// The key's direction picks the coordinate and the stored handle picks the point. An edge handle
// names one coordinate only, so a key across it moves point 0: with edge x1 stored, Left takes x1
// from 110 to 109, but Up takes y0 from 10 to 9. The centre moves both points by 1.
TEST(EngineInputObjectBoxTest, ArrowKeysMoveWhatTheStoredHandleHolds)
{
    struct Case
    {
        double pressX;
        double pressY;
        int key;
        CKyPoint3D p0;
        CKyPoint3D p1;
    };
    const Case cases[] = {
        // Right arrow with the edge at y1 stored: x0 moves.
        {60, 60, Qt::Key_Right, {11, 10, 0}, {110, 60, 0}},
        {60, 60, Qt::Key_Down, {10, 10, 0}, {110, 61, 0}},
        {110, 30, Qt::Key_Left, {10, 10, 0}, {109, 60, 0}},
        {110, 30, Qt::Key_Up, {10, 9, 0}, {110, 60, 0}},
        {110, 60, Qt::Key_Right, {10, 10, 0}, {111, 60, 0}},
        {110, 60, Qt::Key_Up, {10, 10, 0}, {110, 59, 0}},
        {10, 60, Qt::Key_Left, {9, 10, 0}, {110, 60, 0}},
        {10, 60, Qt::Key_Down, {10, 10, 0}, {110, 61, 0}},
        {110, 10, Qt::Key_Right, {10, 10, 0}, {111, 60, 0}},
        {110, 10, Qt::Key_Down, {10, 11, 0}, {110, 60, 0}},
        {10, 10, Qt::Key_Left, {9, 10, 0}, {110, 60, 0}},
        {60, 35, Qt::Key_Left, {9, 10, 0}, {109, 60, 0}},
        {60, 35, Qt::Key_Down, {10, 11, 0}, {110, 61, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.pressX << ", " << c.pressY << ", key " << c.key);
        Scene scene;
        scene.view.Press(c.pressX, c.pressY);
        // The mouse is released first, so the keys work from the stored handle and not from a drag
        // in progress.
        scene.view.Release(c.pressX, c.pressY);
        CKyPoint3DArray detected;
        scene.box.SetAutoDetect(0, detected);
        // Drops the codes of the press and the release. The single 2 expected below then belongs
        // to the key, whose press and release events together move the frame by one pixel and
        // report once.
        scene.codes.clear();
        Key(scene.view, c.key);
        EXPECT_EQ(At(scene.box, 0), c.p0);
        EXPECT_EQ(At(scene.box, 1), c.p1);
        EXPECT_EQ(scene.codes, (std::vector<int>{2}));
        EXPECT_EQ(scene.box.IsAutoDetected(), 0);
    }
    // Another key with a handle stored only clears the detection.
    Scene scene;
    scene.view.Press(60, 60);
    scene.view.Release(60, 60);
    CKyPoint3DArray detected;
    scene.box.SetAutoDetect(1, detected);
    scene.codes.clear();
    // A letter key gets past the handle check, so the detection is cleared, but it moves nothing
    // and reports nothing.
    Key(scene.view, Qt::Key_A);
    EXPECT_EQ(scene.box.IsAutoDetected(), 0);
    EXPECT_TRUE(scene.codes.empty());
    EXPECT_EQ(At(scene.box, 0), CKyPoint3D(10, 10, 0));
    // Without a handle the keys do nothing at all.
    Scene idle;
    // No press has been made in this scene, so no handle is stored and even an arrow key leaves
    // the detection in place.
    idle.box.SetAutoDetect(1, detected);
    idle.codes.clear();
    Key(idle.view, Qt::Key_Right);
    EXPECT_EQ(idle.box.IsAutoDetected(), 1);
    EXPECT_TRUE(idle.codes.empty());
    EXPECT_EQ(At(idle.box, 0), CKyPoint3D(10, 10, 0));
}

// GetAOI gives sorted corners limited to valid pixel indices: in a 640 x 480 image, -5 becomes 0,
// 700 becomes 639 and (640, 480) becomes (639, 479). In live video the points count from the frame
// centre, so (-100, -50) turns into (-100 + 320, -50 + 240) = (220, 190).
TEST(EngineInputObjectBoxTest, TheDrawnRectangleIsReportedInFramePixels)
{
    struct Case
    {
        const char* what;
        int live;
        CKyPoint3D start;
        CKyPoint3D end;
        CKyRect area;
    };
    const Case cases[] = {
        {"clamped to the image", 0, {-5, 20, 0}, {700, 30, 0}, CKyRect(0, 20, 639, 30)},
        {"dragged up and left", 0, {300, 200, 0}, {100, 150, 0}, CKyRect(100, 150, 300, 200)},
        {"at the image's size", 0, {640, 480, 0}, {10, 10, 0}, CKyRect(10, 10, 639, 479)},
        {"live, centred on the frame", 1, {-100, -50, 0}, {100, 50, 0}, CKyRect(220, 190, 420, 290)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostView view(640, 480);
        Box box;
        view.input.SelectInputObject(&box);
        view.input.SetLiveVideoView(c.live);
        // Far from the frame's handles at (0, 0).
        CKyPoint3D start = c.start;
        CKyPoint3D end = c.end;
        // A press that grabs no handle starts a new rectangle. The frame is moved thousands of
        // units away so that none of the presses below can land on a corner, an edge or the
        // centre.
        SetFrame(box, CKyPoint3D(5000, 5000, 0), CKyPoint3D(6000, 6000, 0));
        // The handlers are called directly because some of the coordinates, such as -5 or 700, lie
        // outside the host view.
        box.OnLButtonDown(0, start, 1.0);
        box.OnMouseMove(0, end, 1.0);
        box.OnLButtonUp(0, end, 1.0);
        // Read after the release while the box is still selected: the finished rectangle is kept,
        // and the conversion depends on the parent manager.
        EXPECT_EQ(box.GetAOI(), c.area);
        view.input.SetLiveVideoView(0);
        view.input.UnSelectInputObject();
    }
    // This box was never selected, so it has no manager to give an image size and the answer is a
    // default rectangle.
    Box alone;
    EXPECT_EQ(alone.GetAOI(), CKyRect()) << "without a parent manager";
}

// The flag, the caption and the points are set together by one call. The Korean captions say that
// an indentation was detected, or that none can be detected.
TEST(EngineInputObjectBoxTest, TheDetectionIsRecordedWithItsCaption)
{
    Scene scene;
    CKyPoint3DArray points;
    points.Add(CKyPoint3D(1, 2, 3));
    points.Add(CKyPoint3D(4, 5, 6));
    scene.box.SetAutoDetect(1, points);
    // Emptying the caller's array must not reach into the box.
    points.RemoveAll();
    EXPECT_EQ(scene.box.IsAutoDetected(), 1);
    EXPECT_EQ(scene.box.GetAutoDetectCaption(), L"압흔이 감지되었습니다.");
    ASSERT_EQ(scene.box.GetAutoDetectPoints().GetCount(), 2) << "a copy of the points";
    EXPECT_EQ(scene.box.GetAutoDetectPoints()[1], CKyPoint3D(4, 5, 6));
    // The array is empty by now, so this call replaces the two recorded points with none.
    scene.box.SetAutoDetect(0, points);
    EXPECT_EQ(scene.box.GetAutoDetectCaption(), L"압흔을 감지할 수 없습니다.");
    EXPECT_EQ(scene.box.GetAutoDetectPoints().GetCount(), 0);
    // Hovering and drawing a rectangle leave it; the copy keeps everything.
    scene.box.SetAutoDetect(1, points);
    scene.view.MoveTo(12, 12);
    // A press at (40, 30) is beyond the reach of all handles, so this drag draws a rectangle and
    // leaves the frame alone. The detection describes the frame and therefore stays.
    scene.view.Drag(40, 30, 80, 50);
    EXPECT_EQ(scene.box.IsAutoDetected(), 1);
    const Box copy(scene.box);
    EXPECT_EQ(copy.IsAutoDetected(), 1);
    EXPECT_EQ(copy.GetAutoDetectCaption(), scene.box.GetAutoDetectCaption());
    EXPECT_EQ(copy.GetHandle(), Box::kNoHandle);
    // Unlike the copy above, an allocated box takes nothing from the scene's frame: it starts with
    // two points at zero.
    std::unique_ptr<CEngineDrawObjectBase> fresh(scene.box.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 103);
    ASSERT_EQ(fresh->GetPointCount(), 2);
    EXPECT_EQ(fresh->GetPoints()->GetAt(1), CKyPoint3D());
}

// The handle tests of a press read both points, so without them it throws. A plain move on the
// same empty box must pass quietly.
TEST(EngineInputObjectBoxTest, APressWithoutTwoPointsIsRefused)
{
    Box box;
    box.RemoveAllPoint();
    CKyPoint3D p(10, 10, 0);
    EXPECT_THROW(box.OnLButtonDown(0, p, 1.0), std::invalid_argument);
    EXPECT_NO_THROW(box.OnMouseMove(0, p, 1.0));
}

// Fills in the size of the scene's image, so that target pixels and frame coordinates agree in the
// tests.
QImage DrawAlone(Box& box, int width = 200, int height = 150)
{
    return EdgeToolTest::DrawAlone(box, width, height);
}

// The pixels are compared with black, the background that remains wherever the box paints nothing.
TEST(EngineInputObjectBoxTest, TheDrawingShadesOutsideTheFrameAndShowsTheGrabbedHandleAndTheDrawnRectangle)
{
    Scene scene;
    // Point 1 left of and above point 0: shading by the bounds.
    SetFrame(scene.box, CKyPoint3D(110, 60, 0), CKyPoint3D(10, 10, 0));
    const QImage plain = DrawAlone(scene.box);
    // This pixel lies above and left of the frame and serves as the reference. The samples right
    // of, above and below the frame must match it exactly, so the shaded areas may not overlap: a
    // pixel covered twice would differ.
    const QColor shade = plain.pixelColor(5, 5);
    // At an opacity of 0.2 over black a colour channel reaches at most 0.2 x 255 = 51, which fits
    // between the two limits.
    EXPECT_GT(shade.green(), 20) << "pale green at 0.2";
    EXPECT_LT(shade.green(), 80);
    for (const QPoint p : {QPoint(150, 100), QPoint(60, 100), QPoint(150, 30), QPoint(60, 5)})
        EXPECT_EQ(plain.pixelColor(p), shade) << p.x() << ", " << p.y();
    EXPECT_EQ(plain.pixelColor(30, 30), QColor(Qt::black)) << "inside the frame";
    EXPECT_GT(plain.pixelColor(60, 35).green(), plain.pixelColor(60, 35).red()) << "the centre cross";
    // The outline at y = 10 lies half on row 9.
    EXPECT_GT(plain.pixelColor(30, 9).green(), shade.green() + 20) << "the outline";
    // The grabbed edge at y1 (now the top) turns red.
    scene.view.Press(60, 10);
    scene.view.Release(60, 10);
    ASSERT_EQ(scene.box.GetHandle(), Box::kEdgeY1);
    // The same pixel is read with and without the grabbed edge, so the red must come from the grab
    // and not from the usual outline.
    const QColor edge = DrawAlone(scene.box).pixelColor(80, 9);
    EXPECT_GT(edge.red(), 120);
    EXPECT_GT(edge.red(), edge.green());
    EXPECT_LT(plain.pixelColor(80, 9).red(), 100);
    // A drawn rectangle is outlined in red, and stays after the release.
    scene.view.Drag(30, 20, 50, 40);
    const QImage grabbed = DrawAlone(scene.box);
    const QColor drawn = grabbed.pixelColor(40, 20);
    EXPECT_GT(drawn.red(), 200);
    EXPECT_LT(drawn.green(), 60);
    EXPECT_EQ(grabbed.pixelColor(40, 30), QColor(Qt::black)) << "inside the drawn rectangle";
    // A rectangle without height is not drawn.
    scene.view.Drag(30, 20, 50, 20);
    EXPECT_LT(DrawAlone(scene.box).pixelColor(40, 20).red(), 120);
    // Without two points nothing is drawn.
    scene.box.RemoveAllPoint();
    // Even the shading disappears, because it is derived from the frame's two points.
    EXPECT_EQ(DrawAlone(scene.box).pixelColor(5, 5), QColor(Qt::black));
}

} // namespace
