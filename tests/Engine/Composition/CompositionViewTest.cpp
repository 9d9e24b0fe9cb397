// The composition views on the offscreen platform: zoom steps, the wheel, fit,
// scroll sizes and offsets, showing nothing, and the busy animation, read back
// from what the views render.

#include "Engine/Composition/EngineProgramFluorescenceView.h"
#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace CompositionTest;

namespace {

// A shown view of a client size, set up as its dialog sets it up.
template <class View>
std::unique_ptr<View> MakeView(int width, int height)
{
    // The size is set before showing, so OnInitialUpdate meets a view that already has its client
    // size. The pending show, resize and paint events are then delivered here, so a test starts
    // from a settled layout. Fit mode is on at this point, which SetZoom and the tests reckon
    // with.
    auto view = std::make_unique<View>();
    view->resize(width, height);
    view->show();
    view->OnInitialUpdate();
    QApplication::processEvents();
    return view;
}

void SetZoom(CompositionView& view, double zoom)
{
    // Turning fit off puts back the zoom that the fit had replaced, so this has to come before the
    // ratio is set or it would overwrite it.
    if (view.GetFitMode())
        view.ToggleFit();
    view.GetZoomManager().SetZoomRatio(zoom);
    // Setting the ratio through the manager bypasses the view, so the scroll ranges are brought in
    // line by hand.
    view.UpdateScrollSizes();
}

void Wheel(CompositionView& view, int delta, bool shift)
{
    // sendEvent delivers synchronously, so the new zoom can be read as soon as this returns. The
    // turn goes in the vertical angle delta, where 120 is one notch of a common wheel; the pixel
    // delta stays empty.
    const QPointF at(10, 10);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

// Left half red, right half blue, four green rows at the bottom (rows from the bottom).
std::unique_ptr<CKyImage> HalvesPicture(uint32_t width, uint32_t height)
{
    return MakePicture(width, height, [width](uint32_t x, uint32_t y) {
        if (y < 4)
            return RGBQUAD{0, 255, 0, 0};
        // RGBQUAD lists blue first, so {0, 0, 255} is red. With an odd width the middle column
        // falls to the blue half.
        return x < width / 2 ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{255, 0, 0, 0};
    });
}

QRgb Rgb(const QImage& image, int x, int y)
{
    // The mask drops alpha, so results compare with plain 0xRRGGBB values. Here y counts from the
    // top, unlike the rows of the picture.
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(CompositionView, ZoomButtonsStepInTenthsBelowOneAndWholeRatiosAbove)
{
    struct Case
    {
        double from;
        bool in;
        double to;
    };
    // At exactly 1.0 the direction decides: in gives 2.0, out gives 0.9. A step that would leave
    // 0.1 to 10 is refused, not clamped: 9.5 would become 10.5 and 0.15 would become 0.05, so both
    // stay as they are.
    const Case cases[] = {
        {0.9, true, 1.0},  {9.0, true, 10.0},  {10.0, true, 10.0}, {0.5, true, 0.6}, {1.0, true, 2.0},
        {9.5, true, 9.5},  {1.0, false, 0.9},  {0.1, false, 0.1},  {2.0, false, 1.0}, {0.2, false, 0.1},
        {1.5, false, 0.5}, {0.15, false, 0.15},
    };
    auto view = MakeView<CEngineProgramMultiFocusView>(300, 200);
    CKyImage picture(100, 100, 24, 0);
    view->ShowPicture(&picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in ? "in from " : "out from ") << c.from);
        SetZoom(*view, c.from);
        view->ToggleFit();   // fit on again, to see that an applied step turns it off
        // Turning fit on has just replaced the ratio with the one that fits 100 x 100 into the
        // view, so the starting ratio is written again, this time with fit left on.
        view->GetZoomManager().SetZoomRatio(c.from);
        c.in ? view->ZoomIn() : view->ZoomOut();
        EXPECT_NEAR(view->GetZoom(), c.to, 1e-12);
        // The stored ratio must already be rounded, so that no binary remainder of a tenth builds
        // up over repeated steps.
        EXPECT_DOUBLE_EQ(view->GetZoom(), CompositionView::RoundRatio(view->GetZoom()));
        // A refused step changes nothing, fit mode included.
        EXPECT_EQ(view->GetFitMode(), c.from == c.to ? 1 : 0);
    }
}

TEST(CompositionView, TenStepsInAndOutComeBackToTheDecimalRatios)
{
    auto view = MakeView<CEngineProgramMultiFocusView>(300, 200);
    SetZoom(*view, 0.1);
    for (int i = 0; i < 9; ++i)
        view->ZoomIn();
    // Exact on purpose: adding 0.1 nine times to 0.1 in plain doubles ends just below 1.0, and the
    // next step in would then be a tenth instead of a whole ratio.
    EXPECT_EQ(view->GetZoom(), 1.0);
    for (int i = 0; i < 9; ++i)
        view->ZoomIn();
    EXPECT_EQ(view->GetZoom(), 10.0);
    // Nine steps lead to 1.0 and nine more to 0.1; the remaining twelve are refused at the lower
    // limit.
    for (int i = 0; i < 30; ++i)
        view->ZoomOut();
    EXPECT_EQ(view->GetZoom(), 0.1);
}

TEST(CompositionView, WheelStepsAHundredthOrATenthWithShiftClampedToTheRange)
{
    struct Case
    {
        double from;
        int delta;
        bool shift;
        double to;
    };
    // The sign of the delta counts, not its size: 960 moves as far as 120, and -1 as far as -120.
    // Unlike the buttons, the wheel clamps: 9.995 + 0.01 would be 10.005 and becomes 10.0, and
    // 0.15 - 0.1 becomes 0.1.
    const Case cases[] = {
        {1.0, 120, false, 1.01},  {1.0, -120, false, 0.99}, {1.0, 960, false, 1.01}, {1.0, -1, false, 0.99},
        {1.0, 120, true, 1.1},    {1.0, -120, true, 0.9},   {9.995, 120, false, 10.0}, {9.95, 120, true, 10.0},
        {0.105, -120, false, 0.1}, {0.15, -120, true, 0.1}, {10.0, 120, false, 10.0}, {0.1, -120, true, 0.1},
    };
    auto view = MakeView<CEngineProgramMultiFocusView>(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.delta << (c.shift ? " with Shift" : ""));
        // No picture is shown, so there is nothing to fit, and turning fit on below has to leave
        // this ratio alone; the expected values count from it.
        view->GetZoomManager().SetZoomRatio(c.from);
        if (!view->GetFitMode())
            view->ToggleFit();
        Wheel(*view, c.delta, c.shift);
        EXPECT_NEAR(view->GetZoom(), c.to, 1e-12);
        // Fit goes off even in the rows that start at a limit and keep their ratio, where a
        // refused button step would leave it on.
        EXPECT_EQ(view->GetFitMode(), 0);
    }
}

TEST(CompositionView, FitFillsTheClientAndTogglingOffReturnsTheZoomItReplaced)
{
    struct Case
    {
        uint32_t width;
        uint32_t height;
        double fit;
    };
    // The smaller of the two ratios of client to picture wins: 1000 x 500 gives 500 / 1000 = 0.5
    // across and 500 / 500 = 1.0 down, so 0.5. Pictures smaller than the client are enlarged, as
    // 100 x 50 is to 5.0.
    const Case cases[] = {{1000, 500, 0.5}, {250, 1000, 0.5}, {100, 50, 5.0}, {500, 500, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // A new view for each case, so that the zoom saved by the fit is the initial 1.0 and not
        // one left by the case before.
        auto view = MakeView<CEngineProgramMultiFocusView>(500, 500);
        ASSERT_EQ(view->GetFitMode(), 1);
        CKyImage picture(c.width, c.height, 24, 0);
        view->ShowPicture(&picture);
        EXPECT_DOUBLE_EQ(view->GetZoom(), c.fit);
        // The whole picture fits: no scroll range.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
        EXPECT_DOUBLE_EQ(view->GetSavedZoom(), 1.0);
        view->ToggleFit();
        EXPECT_EQ(view->GetFitMode(), 0);
        EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0) << "the zoom that the fit replaced";
    }

    auto view = MakeView<CEngineProgramMultiFocusView>(500, 500);
    CKyImage picture(1000, 500, 24, 0);
    view->ShowPicture(&picture);
    view->ToggleFit();   // back to 1.0
    view->ZoomIn();      // 2.0
    view->ZoomIn();      // 3.0
    view->ToggleFit();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
    EXPECT_DOUBLE_EQ(view->GetSavedZoom(), 3.0);
    view->ToggleFit();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 3.0);
    // A refit on resizing stores the zoom in force before it: off returns to the earlier fit.
    view->ToggleFit();
    // The new width decides: 300 / 1000 = 0.3 is less than 500 / 500 = 1.0. The refit happens
    // while the resize is handled, hence the event processing before the zoom is read.
    view->resize(300, 500);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.3);
    view->ToggleFit();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
}

TEST(CompositionView, ScrollSizesFollowTheContentAndOffsetsStayWithinHalfTheOverhang)
{
    struct Case
    {
        uint32_t width;
        uint32_t height;
        double zoom;
    };
    const Case cases[] = {{200, 100, 1.0}, {1000, 800, 1.0}, {300, 250, 3.0}, {1001, 999, 0.7}, {5000, 20, 0.1}};
    auto view = MakeView<CEngineProgramMultiFocusView>(400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.zoom);
        CKyImage picture(c.width, c.height, 24, 0);
        view->ShowPicture(&picture);
        SetZoom(*view, c.zoom);
        // Far out of range and of opposite sign, so one update has to clamp at both ends.
        view->GetOffsetManager().SetScrollOffsetX(1e6);
        view->GetOffsetManager().SetScrollOffsetY(-1e6);
        view->UpdateScrollSizes();
        // Read after the update, because scroll bars that appear can take room from the viewport.
        const QSize client = view->viewport()->size();
        // The content size is cut to whole pixels before the client is subtracted. For 999 rows at
        // 0.7, 699.3 becomes 699; a client 300 high leaves a range of 399 and a lowest offset of
        // -199, the half being cut as well.
        const int contentWidth = int(c.width * c.zoom);
        const int contentHeight = int(c.height * c.zoom);
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), std::max(0, contentWidth - client.width()));
        EXPECT_EQ(view->verticalScrollBar()->maximum(), std::max(0, contentHeight - client.height()));
        EXPECT_EQ(view->GetOffsetManager().GetScrollOffsetX(),
                  contentWidth > client.width() ? (contentWidth - client.width()) / 2 : 0);
        EXPECT_EQ(view->GetOffsetManager().GetScrollOffsetY(),
                  contentHeight > client.height() ? -((contentHeight - client.height()) / 2) : 0);
    }
}

TEST(CompositionView, ScrollingMovesThePictureUnderTheClient)
{
    auto view = MakeView<CEngineProgramMultiFocusView>(400, 300);
    std::unique_ptr<CKyImage> picture = HalvesPicture(1000, 800);
    view->ShowPicture(picture.get());
    SetZoom(*view, 1.0);
    QScrollBar* horizontal = view->horizontalScrollBar();
    QScrollBar* vertical = view->verticalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0);
    ASSERT_GT(vertical->maximum(), 0);
    // Offset 0 is the centre: the bars stand in their middles.
    EXPECT_EQ(horizontal->value(), horizontal->maximum() / 2);
    EXPECT_EQ(vertical->value(), vertical->maximum() / 2);
    const QSize client = view->viewport()->size();

    // The offset is half the range less the bar's position, so the two ends have opposite signs.
    // With a range of 600, position 0 gives +300 and position 600 gives -300.
    horizontal->setValue(0);
    vertical->setValue(vertical->maximum());
    EXPECT_DOUBLE_EQ(view->GetOffsetManager().GetScrollOffsetX(), horizontal->maximum() * 0.5);
    EXPECT_DOUBLE_EQ(view->GetOffsetManager().GetScrollOffsetY(), -vertical->maximum() * 0.5);
    QImage shown = view->RenderImage();
    EXPECT_EQ(Rgb(shown, 0, 0), 0xFF0000u) << "the left edge of the picture at the left of the client";
    EXPECT_EQ(Rgb(shown, 0, client.height() - 1), 0x00FF00u) << "the bottom row at the bottom";

    horizontal->setValue(horizontal->maximum());
    shown = view->RenderImage();
    // Sampled at half height because the vertical bar still stands at the bottom, where the last
    // four lines are green.
    EXPECT_EQ(Rgb(shown, client.width() - 1, client.height() / 2), 0x0000FFu);
    EXPECT_EQ(Rgb(shown, 0, client.height() / 2), 0x0000FFu) << "the right half fills the client";
}

TEST(CompositionView, ShowingNothingEmptiesTheViewAndOnlyTheMultiFocusViewDropsItsRange)
{
    std::unique_ptr<CKyImage> picture = HalvesPicture(1000, 800);
    auto multiFocus = MakeView<CEngineProgramMultiFocusView>(400, 300);
    auto fluorescence = MakeView<CEngineProgramFluorescenceView>(400, 300);
    for (CompositionView* view : {static_cast<CompositionView*>(multiFocus.get()),
                                  static_cast<CompositionView*>(fluorescence.get())}) {
        view->ShowPicture(picture.get());
        // A fitted picture has no scroll range, so fit must be off and the picture larger than the
        // client for there to be a range to drop or keep.
        SetZoom(*view, 1.0);
        ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
        view->ShowPicture(nullptr);
        EXPECT_FALSE(view->GetPicture().IsValid());
        const QImage shown = view->RenderImage();
        // The picture covered the centre in red, blue or green, so white there cannot be a
        // remainder of it.
        EXPECT_EQ(Rgb(shown, shown.width() / 2, shown.height() / 2), 0xFFFFFFu) << "white background only";
    }
    EXPECT_EQ(multiFocus->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(multiFocus->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(fluorescence->horizontalScrollBar()->maximum(), 0) << "the fluorescence view keeps its last range";
}

TEST(CompositionView, ThePictureShownIsACopy)
{
    auto view = MakeView<CEngineProgramMultiFocusView>(200, 200);
    std::unique_ptr<CKyImage> picture = SolidPicture(50, 40, 10, 20, 30);
    view->ShowPicture(picture.get());
    // Wiping the caller's picture after it was shown would alter the view's pixels too if both
    // shared one buffer.
    picture->Clear(0);
    EXPECT_TRUE(SamePixels(view->GetPicture(), *SolidPicture(50, 40, 10, 20, 30)));
}

TEST(CompositionView, BusyAnimationIsDrawnAtTheSamePixelsAtEveryZoomAndScroll)
{
    auto view = MakeView<CEngineProgramMultiFocusView>(400, 300);
    // One colour everywhere the client can see, at every zoom below.
    std::unique_ptr<CKyImage> picture = SolidPicture(2000, 2000, 60, 120, 180);
    view->ShowPicture(picture.get());
    SetZoom(*view, 1.0);
    // Whole images are compared below, so the background must not change with zoom or scrolling.
    // Even at 0.5 the picture is 1000 x 1000 and covers the client.
    const QImage plain = view->RenderImage();

    view->StartBusyAnimation();
    EXPECT_EQ(view->GetObjectManager().GetObjectsCount(), 1);
    EXPECT_TRUE(view->GetBusyAnimation().GetOrb().IsRunning());
    // The orb's own thread stops; its step stays at 0 while its drawing stays in the view.
    view->GetBusyAnimation().GetOrb().Stop();
    ASSERT_EQ(view->GetObjectManager().GetObjectsCount(), 1);
    const QImage busy = view->RenderImage();
    // Without this check the comparisons in the loop would also pass if nothing were drawn.
    ASSERT_NE(busy, plain) << "the animation is drawn";

    struct Case
    {
        double zoom;
        int horizontal;   // scroll position, -1 for the centre
    };
    for (const Case& c : {Case{0.5, -1}, Case{4.0, -1}, Case{4.0, 0}, Case{0.5, 17}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scrolled to " << c.horizontal);
        SetZoom(*view, c.zoom);
        if (c.horizontal >= 0) {
            view->horizontalScrollBar()->setValue(c.horizontal);
            view->verticalScrollBar()->setValue(c.horizontal);
            // An offset of 0 would mean that the view is still centred and the case tests no
            // scrolling.
            ASSERT_NE(view->GetOffsetManager().GetScrollOffsetX(), 0.0);
        }
        EXPECT_EQ(view->RenderImage(), busy);
    }

    // The orb was already stopped above; stopping the animation must still take its object out of
    // the view.
    view->StopBusyAnimation();
    EXPECT_EQ(view->GetObjectManager().GetObjectsCount(), 0);
    EXPECT_EQ(view->GetBusyAnimation().GetOrb().GetStep(), 0);
    SetZoom(*view, 1.0);
    EXPECT_EQ(view->RenderImage(), plain) << "the animation is gone";
}

TEST(CompositionView, BusyAnimationRepaintsTheViewWhileItRuns)
{
    auto view = MakeView<CEngineProgramMultiFocusView>(200, 200);
    const int before = view->GetPaintCount();
    view->StartBusyAnimation();
    // Each of the orb's steps asks for a repaint; a few must arrive in time.
    for (int i = 0; i < 400 && view->GetPaintCount() < before + 3; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    EXPECT_GE(view->GetPaintCount(), before + 3);
    view->StopBusyAnimation();
    EXPECT_FALSE(view->GetBusyAnimation().GetOrb().IsRunning());
    // Destroying a view while its animation runs stops the animation first.
    view->StartBusyAnimation();
    view.reset();
    // Repaint requests that were still queued when the view went away get their chance to run
    // here, and must not reach the destroyed view.
    QApplication::processEvents();
}

TEST(CompositionView, TheAnimationObjectIgnoresTheViewsZoomAndMakesItsOwnKind)
{
    CEngineProgramMultiFocusCombineAnimateDraw animation;
    // The caller owns the allocated object, so it goes straight into a unique_ptr.
    std::unique_ptr<CEngineDrawObjectBase> made(animation.AllocateObject(0));
    ASSERT_NE(dynamic_cast<CEngineProgramMultiFocusCombineAnimateDraw*>(made.get()), nullptr);
    EXPECT_FALSE(static_cast<CEngineProgramMultiFocusCombineAnimateDraw*>(made.get())->GetOrb().IsRunning());
    EXPECT_EQ(animation.GetOrb().GetMaximumStep(), 900);
    EXPECT_EQ(animation.GetOrb().GetDelay(), 15);

    // Each call paints on a fresh white image, so nothing from an earlier drawing can hide a
    // difference. The animation is never started, which keeps its step the same across the calls;
    // zoom and origin alone vary.
    const auto draw = [&](double zoom, CKyPoint3D origin) {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        animation.Draw(painter, zoom, origin, 30.0, 0);
        return image;
    };
    const QImage reference = draw(1.0, CKyPoint3D());
    EXPECT_EQ(draw(4.0, CKyPoint3D(-120, 75, 0)), reference);
    EXPECT_EQ(draw(0.25, CKyPoint3D(33, -9, 0)), reference);

    int calls = 0;
    animation.SetCallBackInvalidate([&calls](int) { ++calls; });
    animation.Invalidate(0);
    // An empty function removes the callback. The second Invalidate must then do nothing, where
    // calling an empty std::function would throw, so the count stays at 1.
    animation.SetCallBackInvalidate({});
    animation.Invalidate(0);
    EXPECT_EQ(calls, 1);
}
