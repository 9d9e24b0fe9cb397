// The manual line and circle calibration tools through real events in a host
// view: their marks and hit boxes, drags, codes and the length box.

#include "Engine/Input/EngineInputCalibrationObjectCircle.h"
#include "Engine/Input/EngineInputCalibrationObjectLine.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using InputTest::HostView;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Notes each code the tool sends, in order of arrival. The callback holds this object's address,
// so a Recorder must stay where it was built and exist whenever the tool sends a code.
struct Recorder
{
    explicit Recorder(CEngineInputObjectBase& tool)
    {
        tool.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    std::vector<int> codes;
};

void Place(CEngineInputObjectBase& tool, CKyPoint3D a, CKyPoint3D b)
{
    tool.SetPoint(0, a);
    tool.SetPoint(1, b);
}

// Compares x and y only, each to within 1e-9; z plays no part.
bool Near(const CKyPoint3D& p, double x, double y)
{
    return std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9;
}

TEST(EngineInputCalibrationManualTest, LineMarksStandAcrossTheLineThroughBothPoints)
{
    CEngineInputCalibrationObjectLine tool;
    EXPECT_EQ(tool.GetType(), 300);
    EXPECT_EQ(tool.GetPointCount(), 2);
    Place(tool, CKyPoint3D(100, 200, 0), CKyPoint3D(300, 200, 0));
    // The line is level, so its marks stand upright and reach 40 px to either side of their point:
    // 200 - 40 = 160 and 200 + 40 = 240. Either end may come first in the array, hence the two
    // alternatives.
    EXPECT_TRUE(Near(tool.GetMark(0)[0], 100, 160) || Near(tool.GetMark(0)[1], 100, 160));
    EXPECT_TRUE(Near(tool.GetMark(0)[0], 100, 240) || Near(tool.GetMark(0)[1], 100, 240));
    EXPECT_TRUE(Near(tool.GetMark(1)[0], 300, 160) || Near(tool.GetMark(1)[1], 300, 160));
    // Coincident points: both marks upright on the same spot.
    Place(tool, CKyPoint3D(50, 50, 0), CKyPoint3D(50, 50, 0));
    // Two equal points give no direction to stand across, so the upright mark of 40 px each way is
    // the rule for that case.
    EXPECT_NEAR(tool.GetMark(0)[0].x, 50, 1e-9);
    EXPECT_NEAR(std::abs(tool.GetMark(0)[0].y - 50), 40, 1e-9);
    // (50, 60) lies on both marks at once, and the first point wins the tie.
    CKyPoint3D press(50, 60, 0);
    tool.OnLButtonDown(0, press, 1);
    EXPECT_EQ(tool.GetDraggedIndex(), 0);
}

TEST(EngineInputCalibrationManualTest, LineToolGrabsTheMarkCrossingTheSquareAndDragsIt)
{
    HostView view(kWidth, kHeight);
    CEngineInputCalibrationObjectLine tool;
    view.input.SelectInputObject(&tool);
    Recorder recorder(tool);
    Place(tool, CKyPoint3D(100, 200, 0), CKyPoint3D(300, 200, 0));

    // Both presses are at y 230, inside the 160 to 240 reach of mark 0 at x 100. Being 4 px beside
    // it misses and 2 px beside it grabs, so the limit lies in between.
    view.Press(104, 230);
    EXPECT_EQ(tool.GetDraggedIndex(), -1);
    EXPECT_FALSE(tool.IsDragging());
    view.Release(104, 230);
    view.Press(102, 230);
    EXPECT_EQ(tool.GetDraggedIndex(), 0);
    view.Release(102, 230);

    // Hovering finds the mark without grabbing it.
    view.MoveTo(298, 170);
    EXPECT_EQ(tool.GetHoveredIndex(), 1);
    view.Press(298, 170);
    // The press is 2 px beside mark 1 and 30 px above its point, yet the move puts the point
    // exactly under the cursor. Keeping the grab offset would have given (252, 210) instead of
    // (250, 180).
    EXPECT_EQ(tool.GetDraggedIndex(), 1);
    view.MoveTo(250, 180);
    EXPECT_EQ(tool.GetHoveredIndex(), 1); // kept while dragging
    view.Release(250, 180);
    EXPECT_TRUE(Near(tool.GetPoints()->GetAt(1), 250, 180));
    // From (100, 200) to (250, 180) is the root of 150² + 20² = 22900, about 151.327.
    EXPECT_NEAR(tool.GetPixelLength(), 151.327, 1e-3);
    // The marks turned to the new direction.
    const CKyPoint3DArray mark = tool.GetMark(1);
    // The line now runs along (150, -20), so a mark standing across it has a zero dot product with
    // that vector.
    const double dx = mark[1].x - mark[0].x, dy = mark[1].y - mark[0].y;
    EXPECT_NEAR(dx * 150 + dy * -20, 0.0, 1e-9);
    EXPECT_EQ(tool.GetDraggedIndex(), -1);
    // Press, release, press, release, move, press, move, release: one 2 each.
    EXPECT_EQ(recorder.codes, std::vector<int>(8, 2));
    // The tool was declared after the view and is destroyed before it, so it is deselected while
    // it still exists.
    view.input.UnSelectInputObject();
}

TEST(EngineInputCalibrationManualTest, CircleHitBoxIsHalfOpenAndGrowsWhenZoomedOut)
{
    struct Case
    {
        double x, y, zoom;
        int index;
    };
    // At zoom 1 an offset of +5 hits and -5 misses, on x and y alike: the lower edge is outside
    // the box and the upper edge inside. The zoom rows fit a half size of 5 / zoom, so 8 px off
    // hits at 0.5 (10 px) and misses at 2 (2.5 px). The last row shows that the middle between the
    // points grabs neither.
    const Case cases[] = {
        {108, 105, 0.5, 0}, {108, 105, 2, -1}, {105, 100, 1, 0}, {100, 105, 1, 0},
        {95, 100, 1, -1},   {100, 95, 1, -1},  {145, 100, 1, 1}, {120, 100, 1, -1},
    };
    for (const Case& c : cases) {
        CEngineInputCalibrationObjectCircle tool;
        EXPECT_EQ(tool.GetType(), 301);
        Place(tool, CKyPoint3D(100, 100, 0), CKyPoint3D(140, 100, 0));
        CKyPoint3D press(c.x, c.y, 0);
        tool.OnLButtonDown(0, press, c.zoom);
        EXPECT_EQ(tool.GetDraggedIndex(), c.index) << c.x << "," << c.y << " at " << c.zoom;
        // A press that misses must leave the tool idle, so the dragging state has to agree with
        // the index.
        EXPECT_EQ(tool.IsDragging(), c.index >= 0);
    }
}

TEST(EngineInputCalibrationManualTest, CircleToolDrawsItsDiameterCircleDotsAndLengthBox)
{
    HostView view(kWidth, kHeight);
    CEngineInputCalibrationObjectCircle tool;
    view.input.SelectInputObject(&tool);
    Recorder recorder(tool);
    Place(tool, CKyPoint3D(100, 100, 0), CKyPoint3D(140, 100, 0));
    view.Press(140, 100);
    view.MoveTo(180, 100);
    view.Release(180, 100);
    // The two points are the ends of a diameter, so the length is the full 180 - 100 = 80 and not
    // the radius.
    EXPECT_NEAR(tool.GetPixelLength(), 80.0, 1e-12);
    EXPECT_EQ(recorder.codes, std::vector<int>(3, 2));

    const QImage image = view.Render();
    // The circle through (140, 60), centre (140, 100), radius 40, in pale green.
    const QRgb top = image.pixel(view.ClientPoint(140, 60));
    // Only the balance of the colours is tested, which leaves room for smoothing at the edge of a
    // thin line.
    EXPECT_GT(qGreen(top), 100);
    EXPECT_GT(qGreen(top), qBlue(top));
    // A dot at each point, steel blue at its rim.
    const QRgb dot = image.pixel(view.ClientPoint(100, 102));
    EXPECT_GT(qBlue(dot), qRed(dot));
    // The dark box at the top left with green text inside.
    EXPECT_LT(qGreen(image.pixel(12, 12)), 40);
    // One pixel that is bright and more green than red is enough, so the check doesn't depend on
    // the font or on where a glyph falls. The box is probed in plain client pixels, without
    // ClientPoint, because it sits in the view's corner and not on the picture.
    bool text = false;
    for (int y = 15; y < 30; ++y)
        for (int x = 15; x < 60; ++x)
            text = text || (qGreen(image.pixel(x, y)) > 120 && qRed(image.pixel(x, y)) < qGreen(image.pixel(x, y)));
    EXPECT_TRUE(text);
    view.input.UnSelectInputObject();
}

TEST(EngineInputCalibrationManualTest, WithoutTwoPointsAPressIsRefusedAndMovesDoNothing)
{
    CEngineInputCalibrationObjectLine line;
    // Leaves the tool with a single point, which a press must refuse by throwing while a move
    // passes quietly.
    line.GetPoints()->RemoveAt(1);
    CKyPoint3D p(1, 1, 0);
    EXPECT_THROW(line.OnLButtonDown(0, p, 1), std::invalid_argument);
    // Attached only after the refused press, so the empty list speaks for the move alone.
    Recorder recorder(line);
    line.OnMouseMove(0, p, 1);
    EXPECT_TRUE(recorder.codes.empty());
    // No callback: state changes all the same.
    CEngineInputCalibrationObjectCircle circle;
    CKyPoint3D a(0, 0, 0);
    // A new circle tool has its first point within reach of (0, 0), so this press starts a drag
    // without any point being placed.
    circle.OnLButtonDown(0, a, 1);
    EXPECT_TRUE(circle.IsDragging());
    std::unique_ptr<CEngineDrawObjectBase> fresh(circle.AllocateObject(1));
    EXPECT_EQ(fresh->GetType(), 301);
    EXPECT_EQ(fresh->GetPointCount(), 2);
    // Copies take the points and the state.
    CEngineInputCalibrationObjectCircle copy(circle);
    // The copy is made in the middle of a drag and must carry on with the same index.
    EXPECT_TRUE(copy.IsDragging());
    EXPECT_EQ(copy.GetDraggedIndex(), 0);
}

} // namespace
