// The live picture end to end: the emulator chosen from the camera menu, live
// started, frames through the grab thread to the renderer, zoom, fit, actual
// size, scrolling, the crosshair, and the grab thread's end.

#include "tests/Velkaro/ViewerTestSupport.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineDrawOverlayProperties.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QWheelEvent>

#include <chrono>

using namespace ViewerTest;
using namespace std::chrono_literals;

namespace {

// Closing ends the grab thread within one frame wait (1 s) and one pause; the
// rest is room for a loaded machine.
constexpr auto kCloseBound = 5s;
// A read of the window thread waits at most for a short lock step, never for
// a GrabSource's frame wait (1 s).
constexpr auto kReadBound = 500ms;

class VelkaroLive : public ::testing::Test
{
protected:
    void SetUp() override { PlayTestPicture(); }
};

TEST_F(VelkaroLive, BeforeAnyFrameTheViewShowsABlackStartPicture)
{
    Viewer viewer;
    CKyImage live;
    viewer.View()->CopyLiveImage(live);
    EXPECT_EQ(live.GetWidth(), 640u);
    EXPECT_EQ(live.GetHeight(), 480u);
    const QImage shown = viewer.Rendered();
    EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(100, 200, 640, 480)), (Rgb{0, 0, 0}));
    EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(540, 300, 640, 480)), (Rgb{0, 0, 0}));
}

TEST_F(VelkaroLive, ALogoInTheCurrentFolderIsTheStartPicture)
{
    // Each test runs in a process of its own, so the folder change stays here.
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("current");
    std::filesystem::current_path(folder);
    CKyImage logo;
    ASSERT_NE(logo.Create(200, 100, 24, 1), nullptr);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            logo.SetPixelColor(x, y, 0x00284CB4); // red 180, green 76, blue 40
    ASSERT_EQ(logo.Save(L"Logo.jpg", 3), 1);

    Viewer viewer;
    CKyImage live;
    viewer.View()->CopyLiveImage(live);
    EXPECT_EQ(live.GetWidth(), 200u);
    EXPECT_EQ(live.GetHeight(), 100u);
    const QImage shown = viewer.Rendered();
    EXPECT_TRUE(Near(viewer.RenderedAt(shown, viewer.ViewPoint(30, 30, 200, 100)), (Rgb{180, 76, 40}), 6));
    EXPECT_EQ(viewer.RenderedAt(shown, QPoint(2, 2)), kBackground);
}

TEST_F(VelkaroLive, EmulatorFramesReachTheViewUprightAndCentred)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    EXPECT_EQ(viewer.app->GetActiveIndex(), 0);
    viewer.View()->viewport()->update();
    QTest::qWait(50);
    const QImage shown = viewer.Rendered();
    struct Probe
    {
        int x, y;
        Rgb colour;
    };
    for (const Probe& probe : {Probe{70, 25, kBar}, Probe{40, 80, kTopLeft}, Probe{250, 50, kTopRight},
                               Probe{50, 200, kBottomLeft}, Probe{260, 210, kBottomRight}}) {
        SCOPED_TRACE(testing::Message() << "picture point " << probe.x << ", " << probe.y);
        EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(probe.x + 0.5, probe.y + 0.5)), probe.colour);
    }
    // Around the picture: the view's background.
    EXPECT_EQ(viewer.RenderedAt(shown, QPoint(2, 2)), kBackground);
    EXPECT_GT(viewer.View()->GetShownFrameCount(), 0u);
}

TEST_F(VelkaroLive, AFrameSizeChangeRenewsTheLiveImageAndTheScrollSizes)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.Click(CVelkaroDlg::IDC_ZOOM_ACTUAL);
    // A slide show of a picture larger than the view.
    PlayTestPicture(1600, 1200);
    viewer.app->GetCameraManager().GetActiveDevice()->StopGrab();
    viewer.app->GetCameraManager().GetActiveDevice()->StartGrab();
    ASSERT_TRUE(viewer.WaitForPictureFrames(1600, 1200));
    EXPECT_EQ(viewer.View()->GetObjectManager()->GetImgWidth(), 1600);
    EXPECT_EQ(viewer.View()->GetObjectManager()->GetImgHeight(), 1200);
    // The posted format message recomputes the scroll range on the window thread.
    ASSERT_TRUE(WaitFor([&] { return viewer.View()->horizontalScrollBar()->maximum() > 0; }));
    const QSize client = viewer.View()->viewport()->size();
    EXPECT_EQ(viewer.View()->horizontalScrollBar()->maximum(), 1600 - client.width());
    EXPECT_EQ(viewer.View()->verticalScrollBar()->maximum(), 1200 - client.height());
}

TEST_F(VelkaroLive, ZoomButtonsStepAsTheirTableSays)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    struct Case
    {
        double from;
        int button;
        double to;
    };
    const Case cases[] = {
        {0.9, CVelkaroDlg::IDC_ZOOM_IN, 1.0},  {1.0, CVelkaroDlg::IDC_ZOOM_IN, 2.0},
        {0.1, CVelkaroDlg::IDC_ZOOM_IN, 0.2},  {9.0, CVelkaroDlg::IDC_ZOOM_IN, 10.0},
        {1.0, CVelkaroDlg::IDC_ZOOM_OUT, 0.9}, {2.0, CVelkaroDlg::IDC_ZOOM_OUT, 1.0},
        {0.2, CVelkaroDlg::IDC_ZOOM_OUT, 0.1}, {3.0, CVelkaroDlg::IDC_ZOOM_ACTUAL, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " with button " << c.button);
        viewer.View()->GetZoomManager()->SetZoomRatio(c.from);
        viewer.Click(c.button);
        EXPECT_DOUBLE_EQ(viewer.Zoom(), c.to);
    }
}

TEST_F(VelkaroLive, ZoomStopsAtItsBoundsAndTheButtonsSaySo)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.View()->GetZoomManager()->SetZoomRatio(9.5);
    viewer.dialog->UpdateDialogControls();
    EXPECT_FALSE(viewer.Control(CVelkaroDlg::IDC_ZOOM_IN)->isEnabled());
    viewer.dialog->OnZoomIn();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 9.5);

    // Down from 1 in tenths to the last value not below 0.1.
    viewer.View()->GetZoomManager()->SetZoomRatio(1.0);
    std::vector<double> steps;
    for (int i = 0; i < 12; ++i) {
        viewer.dialog->OnZoomOut();
        steps.push_back(viewer.Zoom());
    }
    const std::vector<double> expected = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.1, 0.1, 0.1};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_DOUBLE_EQ(steps[i], expected[i]) << "step " << i;
    viewer.dialog->UpdateDialogControls();
    EXPECT_FALSE(viewer.Control(CVelkaroDlg::IDC_ZOOM_OUT)->isEnabled());

    // And up again in tenths lands on 1.0 before it steps in ones.
    for (int i = 0; i < 9; ++i)
        viewer.dialog->OnZoomIn();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
    viewer.dialog->OnZoomIn();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 2.0);
}

TEST_F(VelkaroLive, FitTakesTheSmallerRatioOfClientAndFrame)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.Click(CVelkaroDlg::IDC_ZOOM_FIT);
    const QSize client = viewer.View()->viewport()->size();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), std::min(static_cast<double>(client.height()) / kPictureHeight,
                                             static_cast<double>(client.width()) / kPictureWidth));
    // The fitted picture fills the view along its tighter side and shows centred.
    const QImage shown = viewer.Rendered();
    EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(40, 80)), kTopLeft);
    EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(260, 210)), kBottomRight);
}

TEST_F(VelkaroLive, FitWithoutACameraFitsA640By480Frame)
{
    Viewer viewer;
    ASSERT_EQ(viewer.app->GetCameraManager().GetActiveDevice(), nullptr);
    viewer.dialog->OnZoomFit();
    const QSize client = viewer.View()->viewport()->size();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), std::min(client.height() / 480.0, client.width() / 640.0));
}

TEST_F(VelkaroLive, WheelZoomsInHundredthsAndTenthsWithinItsBounds)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    struct Case
    {
        double from;
        int delta;
        bool shift;
        double to;
    };
    const Case cases[] = {
        {1.0, 120, false, 1.01}, {1.0, -120, false, 0.99}, {1.0, 120, true, 1.1},  {1.0, -120, true, 0.9},
        {0.1, -120, false, 0.1}, {0.1, -120, true, 0.1},   {9.95, 120, true, 10.0}, {10.0, 480, false, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " delta " << c.delta << " shift " << c.shift);
        viewer.View()->GetZoomManager()->SetZoomRatio(c.from);
        QWidget* viewport = viewer.View()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                          c.shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_DOUBLE_EQ(viewer.Zoom(), c.to);
    }
}

TEST_F(VelkaroLive, ScrollBarsMoveTheOffsetAndTheOffsetStaysInRange)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.View()->GetZoomManager()->SetZoomRatio(4.0);
    viewer.View()->UpdateScrollSizes();
    QScrollBar* horizontal = viewer.View()->horizontalScrollBar();
    QScrollBar* vertical = viewer.View()->verticalScrollBar();
    const QSize client = viewer.View()->viewport()->size();
    ASSERT_EQ(horizontal->maximum(), 4 * kPictureWidth - client.width());
    ASSERT_EQ(vertical->maximum(), 4 * kPictureHeight - client.height());
    // Centred: offsets 0 and the bars at half their range.
    EXPECT_DOUBLE_EQ(viewer.View()->GetOffsetManager()->GetScrollOffsetX(), 0.0);
    EXPECT_EQ(horizontal->value(), horizontal->maximum() / 2);

    // The bar at its start shows the picture's left edge at the view's left edge.
    horizontal->setValue(0);
    vertical->setValue(0);
    EXPECT_DOUBLE_EQ(viewer.View()->GetOffsetManager()->GetScrollOffsetX(), horizontal->maximum() * 0.5);
    EXPECT_DOUBLE_EQ(viewer.View()->GetOffsetManager()->GetScrollOffsetY(), vertical->maximum() * 0.5);
    const QImage shown = viewer.Rendered();
    const QPoint corner = viewer.ViewPoint(0, 0);
    EXPECT_NEAR(corner.x(), 0, 1);
    EXPECT_NEAR(corner.y(), 0, 1);
    EXPECT_EQ(viewer.RenderedAt(shown, QPoint(8, 8)), kTopLeft);
    EXPECT_EQ(viewer.RenderedAt(shown, viewer.ViewPoint(70, 25)), kBar);

    // Back to fit: the client is wider than the picture, offsets return to 0.
    viewer.Click(CVelkaroDlg::IDC_ZOOM_FIT);
    EXPECT_DOUBLE_EQ(viewer.View()->GetOffsetManager()->GetScrollOffsetX(), 0.0);
    EXPECT_DOUBLE_EQ(viewer.View()->GetOffsetManager()->GetScrollOffsetY(), 0.0);
    EXPECT_FALSE(horizontal->isVisible());
}

TEST_F(VelkaroLive, CrosshairCheckBoxTogglesTheOverlayAndSavesIt)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    CEngineDrawOverlayProperties* overlay = EngineApplicationManager()->GetEngineOverlayChartPropertiesPtr();
    const int before = overlay->IsCrosshairsShow();
    const QImage first = viewer.Rendered();

    viewer.Click(CVelkaroDlg::IDC_CROSSHAIR);
    EXPECT_EQ(overlay->IsCrosshairsShow() != 0, before == 0);
    EXPECT_EQ(viewer.Control(CVelkaroDlg::IDC_CROSSHAIR)->isChecked(), before == 0);
    CEngineDrawOverlayProperties saved;
    saved.SetCrosshairsShow(before);
    ASSERT_EQ(saved.ReadProperty(L"OverlayChartProperty"), 1);
    EXPECT_EQ(saved.IsCrosshairsShow(), overlay->IsCrosshairsShow());

    // The centre row of the picture looks different with and without it.
    const QImage second = viewer.Rendered();
    const int row = viewer.ViewPoint(0, kPictureHeight / 2.0).y();
    int differing = 0;
    for (int x = 0; x < first.width(); ++x)
        differing += first.pixel(x, row) != second.pixel(x, row) ? 1 : 0;
    for (int y = 0; y < first.height(); ++y)
        differing += first.pixel(first.width() / 2, y) != second.pixel(first.width() / 2, y) ? 1 : 0;
    EXPECT_GT(differing, 0);

    viewer.Click(CVelkaroDlg::IDC_CROSSHAIR);
    EXPECT_EQ(overlay->IsCrosshairsShow(), before);
    ASSERT_EQ(saved.ReadProperty(L"OverlayChartProperty"), 1);
    EXPECT_EQ(saved.IsCrosshairsShow(), before);
}

TEST_F(VelkaroLive, StopHaltsTheFramesAndClosingEndsTheGrabThread)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    EXPECT_EQ(CVelkaroView::RunningGrabThreads(), 1);
    viewer.Click(CVelkaroDlg::IDC_LIVE_STOP);
    EXPECT_EQ(viewer.View()->GetLive(), 0);
    // One frame may still be on its way; then nothing more comes.
    QTest::qWait(1200);
    const uint64_t stopped = viewer.View()->GetUploadedFrameCount();
    QTest::qWait(300);
    EXPECT_EQ(viewer.View()->GetUploadedFrameCount(), stopped);
    viewer.dialog->UpdateDialogControls();
    EXPECT_TRUE(viewer.Control(CVelkaroDlg::IDC_LIVE_START)->isEnabled());
    EXPECT_FALSE(viewer.Control(CVelkaroDlg::IDC_LIVE_STOP)->isEnabled());

    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    ASSERT_TRUE(WaitFor([&] { return viewer.View()->GetUploadedFrameCount() > stopped + 2; }));
    const auto start = std::chrono::steady_clock::now();
    viewer.CloseDialog();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCloseBound);
    EXPECT_TRUE(WaitFor([] { return CVelkaroView::RunningGrabThreads() == 0; }, 2s));
}

TEST_F(VelkaroLive, ClosingWhileFrameSizesChangeDoesNotHang)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    // Renewals post format messages that the window thread has not handled yet.
    CVideoDeviceBase* device = viewer.app->GetCameraManager().GetActiveDevice();
    PlayTestPicture(400, 300);
    device->StopGrab();
    device->StartGrab();
    const auto start = std::chrono::steady_clock::now();
    viewer.CloseDialog();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCloseBound);
    EXPECT_TRUE(WaitFor([] { return CVelkaroView::RunningGrabThreads() == 0; }, 2s));
}

TEST_F(VelkaroLive, ClosingJoinsAGrabThreadThatTheCameraHoldsUp)
{
    // Held for longer than any wait of the view's own: closing must wait for
    // the thread, which would otherwise run on into the camera manager that
    // the application destroys next.
    constexpr auto kHeldFor = 7s;
    CameraOptions() = TestCameraOptions();
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    ASSERT_TRUE(WaitFor([&] { return viewer.View()->GetUploadedFrameCount() > 2; }));
    GrabHold& hold = CameraGrabHold();
    hold.Arm();
    ASSERT_TRUE(hold.WaitHeld(10s));
    std::thread releaser([&] {
        std::this_thread::sleep_for(kHeldFor);
        hold.Release();
    });
    viewer.CloseDialog();
    const bool releasedBeforeClosed = hold.Released();
    const int running = CVelkaroView::RunningGrabThreads();
    releaser.join();
    EXPECT_TRUE(releasedBeforeClosed);
    EXPECT_EQ(running, 0);
}

TEST_F(VelkaroLive, CameraReadsOfTheWindowThreadDoNotWaitForTheGrabLoop)
{
    // A camera that sends no frames: every GrabSource of the loop waits its
    // whole second for one. Fit asks for the frame size, a capture of a still
    // for the bit depth, both through the camera manager.
    CameraOptions() = TestCameraOptions();
    CameraOptions().produceFrames = false;
    CameraOptions().stills = true;
    Viewer viewer(std::make_unique<ViewerTestManager>());
    viewer.ChooseCamera(QString::fromWCharArray(ViewerTestCamera::kDisplayName));
    viewer.Click(CVelkaroDlg::IDC_LIVE_START);
    ASSERT_EQ(viewer.View()->GetLive(), 1);
    // Samples spread over the grab's wait.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QTest::qWait(130 * round + 50);
        auto start = std::chrono::steady_clock::now();
        viewer.dialog->OnZoomFit();
        EXPECT_LT(std::chrono::steady_clock::now() - start, kReadBound) << "frame size";

        // Into the grab's next wait.
        QTest::qWait(400);
        AnswerSaveDialogWhenShown(QString());
        start = std::chrono::steady_clock::now();
        viewer.View()->CaptureToFile();
        EXPECT_LT(CameraLog().lastBppQuery.load() - start, kReadBound) << "bit depth";
        EXPECT_GE(CameraLog().lastBppQuery.load(), start);
    }
}

TEST_F(VelkaroLive, MinimisedMainWindowStopsGrabbing)
{
    Viewer viewer;
    viewer.StartEmulatorLive();
    viewer.dialog->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return viewer.dialog->isMinimized(); }));
    QTest::qWait(1200);
    const uint64_t minimised = viewer.View()->GetUploadedFrameCount();
    QTest::qWait(300);
    EXPECT_EQ(viewer.View()->GetUploadedFrameCount(), minimised);
    viewer.dialog->showNormal();
    EXPECT_TRUE(WaitFor([&] { return viewer.View()->GetUploadedFrameCount() > minimised + 2; }));
}

} // namespace
