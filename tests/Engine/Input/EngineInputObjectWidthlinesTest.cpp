// The width-lines tool through real events in a host view: which line a
// press grabs, dragging a line and the width, the cursor, the arrow keys, the
// drawn rectangle and the detection it shares with the box, and the drawing.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputObjectWidthlines.h"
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

using Lines = CEngineInputObjectWidthlines;
using InputTest::HostView;

// The value belongs to the application manager and not to a scene, so it outlives a test. Tests
// therefore write a marker such as -5 before a move to see whether the move sets the cursor.
int Cursor()
{
    return EngineApplicationManager()->GetCursor();
}

// The lines get different y and z values, (7, 3) and (9, 4), so a test can see that a drag or a
// key changes x alone and does not mix up the two points.
void Place(Lines& lines, double x0, double x1)
{
    CKyPoint3D p0(x0, 7, 3);
    CKyPoint3D p1(x1, 9, 4);
    lines.SetPoint(0, p0);
    lines.SetPoint(1, p1);
}

CKyPoint3D At(Lines& lines, int index)
{
    return lines.GetPoints()->GetAt(index);
}

// sendEvent delivers straight to the view and returns when the key is handled, so the view needs
// no focus and the results can be checked on the next line.
void Key(QWidget& view, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

// A host view (image 200 x 150 at zoom 1) with the lines at x = 50 and 120.
struct Scene
{
    Scene()
    {
        view.input.SelectInputObject(&lines);
        Place(lines, 50, 120);
        // Set after Place, so codes holds only what the events of the test report. The callback
        // keeps the address of this scene, which therefore has to stay where it was built.
        lines.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    // Members are destroyed in reverse order, the lines before the view. Unselecting first keeps
    // the view from holding a tool that no longer exists.
    ~Scene() { view.input.UnSelectInputObject(); }

    HostView view;
    Lines lines;
    std::vector<int> codes;
};

TEST(EngineInputObjectWidthlinesTest, APressGrabsTheNearLineLineZeroFirst)
{
    struct Case
    {
        double x0;
        double x1;
        double press;
        int line;
    };
    const Case cases[] = {
        {100, 103, 102, 0}, {100, 103, 98, 0}, {100, 200, 106, -1},
        {100, 200, 195, 1}, {100, 200, 205, 1}, {200, 100, 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lines " << c.x0 << ", " << c.x1 << ", press at " << c.press);
        // Wider than the usual 200 pixels, as some cases press at 195 and 205.
        HostView view(400, 150);
        Lines lines;
        view.input.SelectInputObject(&lines);
        Place(lines, c.x0, c.x1);
        std::vector<int> codes;
        lines.SetInputDataUpdateCallBack([&codes](int code) { codes.push_back(code); });
        // The y of the press does not matter.
        for (double y : {5.0, 140.0}) {
            view.Press(c.press, y);
            EXPECT_EQ(lines.GetLine(), c.line);
            view.Release(c.press, y);
        }
        // Two presses and two releases, each reported with 2, including the case where no line is
        // grabbed.
        EXPECT_EQ(codes, (std::vector<int>{2, 2, 2, 2}));
        view.input.UnSelectInputObject();
    }
}

TEST(EngineInputObjectWidthlinesTest, DraggingALineMovesOnlyItsXAndTheWidthStaysItsDistance)
{
    Scene scene;
    CKyPoint3DArray detected;
    // Sets the detected flag, so that the drag below has something to clear.
    scene.lines.SetAutoDetect(1, detected);
    EngineApplicationManager()->SetCursor(-5);
    scene.view.MoveTo(60, 40);
    EXPECT_EQ(Cursor(), 2);
    scene.view.MoveTo(124, 40);
    EXPECT_EQ(Cursor(), 8);
    EXPECT_TRUE(scene.codes.empty()) << "hovering tells nothing";
    // Line 1 dragged to the left of line 0.
    scene.view.Press(118, 100);
    EngineApplicationManager()->SetCursor(-5);
    scene.view.MoveTo(80, 20);
    EXPECT_EQ(Cursor(), 8);
    scene.view.MoveTo(30, 60);
    scene.view.Release(30, 60);
    EXPECT_EQ(scene.codes, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(At(scene.lines, 1), CKyPoint3D(30, 9, 4)) << "y and z stay";
    EXPECT_EQ(At(scene.lines, 0), CKyPoint3D(50, 7, 3));
    EXPECT_DOUBLE_EQ(scene.lines.GetWidth(), 20.0);
    EXPECT_EQ(scene.lines.IsAutoDetected(), 0) << "a move of a line clears the detection";
    // After the release moves only hover.
    scene.view.MoveTo(90, 60);
    EXPECT_EQ(At(scene.lines, 1).x, 30);
    EXPECT_EQ(scene.codes.size(), 4u);
}

TEST(EngineInputObjectWidthlinesTest, LeftAndRightMoveTheStoredLineUpAndDownOnlyClearTheDetection)
{
    Scene scene;
    // The keys act on the line grabbed last, and it stays stored after the release.
    scene.view.Press(120, 50);
    scene.view.Release(120, 50);
    scene.codes.clear();
    CKyPoint3DArray detected;
    scene.lines.SetAutoDetect(1, detected);
    Key(scene.view, Qt::Key_Left);
    Key(scene.view, Qt::Key_Left);
    Key(scene.view, Qt::Key_Right);
    Key(scene.view, Qt::Key_Left);
    // One pixel for each key: 120 - 1 - 1 + 1 - 1 = 118.
    EXPECT_EQ(At(scene.lines, 1), CKyPoint3D(118, 9, 4));
    EXPECT_EQ(scene.codes, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(scene.lines.IsAutoDetected(), 0);
    scene.lines.SetAutoDetect(1, detected);
    scene.codes.clear();
    Key(scene.view, Qt::Key_Up);
    Key(scene.view, Qt::Key_Down);
    EXPECT_EQ(scene.lines.IsAutoDetected(), 0);
    EXPECT_TRUE(scene.codes.empty());
    EXPECT_EQ(At(scene.lines, 1), CKyPoint3D(118, 9, 4));
    EXPECT_EQ(At(scene.lines, 0), CKyPoint3D(50, 7, 3));
    // A press away from both lines forgets the stored line: keys do nothing.
    scene.view.Press(85, 50);
    scene.view.Release(85, 50);
    scene.lines.SetAutoDetect(1, detected);
    scene.codes.clear();
    Key(scene.view, Qt::Key_Right);
    EXPECT_EQ(scene.lines.IsAutoDetected(), 1);
    EXPECT_TRUE(scene.codes.empty());
}

TEST(EngineInputObjectWidthlinesTest, ADragAwayFromTheLinesDrawsTheRectangleGetAOIReports)
{
    Scene scene;
    scene.view.Drag(80, 140, 20, 30);
    EXPECT_EQ(scene.lines.GetLine(), -1);
    // Drawn from the lower right to the upper left, yet reported with the smaller coordinates
    // first.
    EXPECT_EQ(scene.lines.GetAOI(), CKyRect(20, 30, 80, 140));
    EXPECT_EQ(At(scene.lines, 0).x, 50) << "the lines stay";
    EXPECT_EQ(At(scene.lines, 1).x, 120);
    // Clamped to the image.
    scene.view.input.SetLiveVideoView(1);
    // In live video the rectangle is shifted by (100, 75), half the image size: 20 and 80 become
    // 120 and 180, and 30 becomes 105. The bottom would be 140 + 75 = 215 and is held at 149, the
    // last row.
    EXPECT_EQ(scene.lines.GetAOI(), CKyRect(120, 105, 180, 149));
    scene.view.input.SetLiveVideoView(0);
    Lines alone;
    EXPECT_EQ(alone.GetAOI(), CKyRect());
    CKyPoint3DArray points;
    points.Add(CKyPoint3D(3, 4, 0));
    // A detection reported as failed still stores its points, and the caption then says that no
    // indentation could be detected.
    scene.lines.SetAutoDetect(0, points);
    EXPECT_EQ(scene.lines.GetAutoDetectCaption(), L"압흔을 감지할 수 없습니다.");
    EXPECT_EQ(scene.lines.GetAutoDetectPoints().GetCount(), 1);
    const Lines copy(scene.lines);
    EXPECT_EQ(copy.GetAutoDetectPoints().GetCount(), 1);
    // The caller owns the allocated object, hence the unique_ptr.
    std::unique_ptr<CEngineDrawObjectBase> fresh(scene.lines.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 104);
    EXPECT_EQ(fresh->GetPointCount(), 2);
}

TEST(EngineInputObjectWidthlinesTest, WithoutTwoPointsAPressIsRefusedAndAMoveDoesNothing)
{
    Scene scene;
    scene.lines.RemoveAllPoint();
    CKyPoint3D p(50, 10, 0);
    // Called directly, so the exception reaches the check without having to pass through Qt's
    // event delivery, which does not support exceptions.
    EXPECT_THROW(scene.lines.OnLButtonDown(0, p, 1.0), std::invalid_argument);
    EngineApplicationManager()->SetCursor(-5);
    scene.view.MoveTo(50, 10);
    EXPECT_EQ(Cursor(), -5);
    EXPECT_TRUE(scene.codes.empty());
}

// Painted on plain black at scale 1, so a pixel has the same coordinates as in the image and shows
// only what the tool itself adds.
QImage DrawAlone(Lines& lines)
{
    QImage target(200, 150, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    lines.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
    // The painter must be finished before the image it paints on is returned.
    painter.end();
    return target;
}

TEST(EngineInputObjectWidthlinesTest, TheDrawingShadesOutsideTheBandAndShowsTheGrabbedLine)
{
    Scene scene;
    // Line 0 right of line 1: shading by the smaller and larger x.
    Place(scene.lines, 120, 50);
    const QImage plain = DrawAlone(scene.lines);
    const QColor shade = plain.pixelColor(20, 75);
    EXPECT_GT(shade.green(), 20);
    EXPECT_LT(shade.green(), 80);
    EXPECT_EQ(plain.pixelColor(160, 5), shade);
    EXPECT_EQ(plain.pixelColor(85, 75), QColor(Qt::black)) << "inside the band";
    for (int y : {0, 75, 149}) {
        EXPECT_GT(plain.pixelColor(50, y).green(), shade.green() + 40) << "line at 50, row " << y;
        EXPECT_GT(plain.pixelColor(120, y).green(), shade.green() + 40) << "line at 120, row " << y;
    }
    scene.view.Press(51, 40);
    scene.view.Release(51, 40);
    ASSERT_EQ(scene.lines.GetLine(), 1);
    const QImage grabbed = DrawAlone(scene.lines);
    const QColor line = grabbed.pixelColor(50, 75);
    EXPECT_GT(line.red(), 120) << "the grabbed line in red";
    EXPECT_GT(line.red(), line.green());
    const QColor other = grabbed.pixelColor(120, 75);
    EXPECT_LT(other.red(), other.green()) << "the other line stays green";
    // Starts 20 pixels from the line at 50, so it draws a rectangle instead of moving a line. The
    // rectangle stays visible after the release as an outline: (85, 20) is on its top edge, and
    // (85, 40) inside it stays black.
    scene.view.Drag(70, 20, 100, 60);
    const QImage drawn = DrawAlone(scene.lines);
    EXPECT_GT(drawn.pixelColor(85, 20).red(), 200) << "the drawn rectangle";
    EXPECT_EQ(drawn.pixelColor(85, 40), QColor(Qt::black));
}

} // namespace
