/*
 * Opens the real calibration dialogs on the GUI thread while a second thread keeps pushing frames
 * and stage readings through the shared store. Each run opens the calibration dialog, then the
 * camera angle dialog, and ends them in different ways, in the second test also right after a
 * detection was asked for. The frame thread outlives the dialogs, so frames also arrive between
 * them, when none is open.
 */
#include "tests/Engine/CalibrationDialogs/CalibrationDialogTestSupport.h"

#include <atomic>
#include <thread>

using namespace CalibrationDialogTest;

namespace {

// Frames of two sizes and depths, and stage readings, pushed through the store
// from a thread of its own for as long as it lives, at 500 frames a second (a
// fast camera).
class FrameThread
{
public:
    FrameThread()
    {
        Picture(m_colour, [](double x, double) { return x > 20; }, 24, 64, 48);
        Picture(m_grey, [](double, double y) { return y > 10; }, 8, 40, 30);
        // Started last, because Run reads both pictures and they must be rendered before it does.
        m_thread = std::thread([this] { Run(); });
    }
    ~FrameThread()
    {
        // Run leaves its loop only on this flag, so it has to be set before the join, which would
        // otherwise never return.
        m_stop = true;
        m_thread.join();
    }
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

    long Pushed() const { return m_pushed.load(); }

private:
    void Run()
    {
        CEngineCalibrationManager* store = EngineCalibrationManager();
        for (long i = 0; !m_stop; ++i) {
            // Even turns push the 64x48 colour frame and odd ones the 40x30 grey frame, so size
            // and depth change with every push.
            CKyImage& frame = i % 2 ? m_grey : m_colour;
            store->SetLiveImage(frame.GetBits(0), int(frame.GetWidth()), int(frame.GetHeight()), frame.GetBpp(),
                                FrameBytes(frame));
            store->SetCounterDRO(double(i % 7), 0.0, 0.0, 2);
            m_pushed.store(i + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    CKyImage m_colour;
    CKyImage m_grey;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_pushed{0};
    std::thread m_thread;
};

// The dialog has taken a live frame: its picture has one of the pushed sizes.
bool TookAFrame(CalibrationManagementDialog& dialog)
{
    // qWaitFor handles events while it waits, which lets the dialog take frames. The tests open
    // with pictures of other sizes, so either size here must come from the thread.
    return QTest::qWaitFor(
        [&] {
            const QSize size = dialog.GetPictureSize();
            return size == QSize(64, 48) || size == QSize(40, 30);
        },
        30000);
}

// While the GUI thread handles no events, frames keep being handed off.
void FramesGoOnWithoutTheGuiThread(const FrameThread& frames)
{
    const long before = frames.Pushed();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Plain sleeps handle no events here. If a push waited for the GUI thread, the count would
    // stand still until the deadline and the check below would fail.
    while (frames.Pushed() < before + 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(frames.Pushed(), before + 20);
}

} // namespace

TEST(EngineCalibrationDialogThreadTest, FramesFromAnotherThreadReachOnlyTheOpenDialog)
{
    KyTest::UseTemporaryAppData();
    CKyImage picture;
    Picture(picture, [](double, double) { return false; }, 24, 100, 80);
    FrameThread frames;
    for (int run = 0; run < 6; ++run) {
        RunCalibration(L"Scope", picture, 1, [&](CEngineCalibrationDlg& dialog) {
            EXPECT_TRUE(TookAFrame(dialog));
            FramesGoOnWithoutTheGuiThread(frames);
            // Runs 0 and 3 close the dialog, 1 and 4 accept it, and 2 and 5 leave it open for the
            // helper to cancel.
            if (run % 3 == 0)
                dialog.close();
            else if (run % 3 == 1)
                dialog.OnOK();
        });
        EXPECT_EQ(EngineCalibrationManager()->GetManagementModalDialog(), nullptr);
        RunCameraAngle(L"Scope", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
            EXPECT_TRUE(TookAFrame(dialog));
            FramesGoOnWithoutTheGuiThread(frames);
            if (run % 2)
                dialog.close();
        });
        EXPECT_EQ(EngineCalibrationManager()->IsCalibrationManagementModal(), 0);
    }
    EXPECT_GT(frames.Pushed(), 0);
}

TEST(EngineCalibrationDialogThreadTest, ADialogClosedDuringADetectionEndsWhileFramesArrive)
{
    KyTest::UseTemporaryAppData();
    CKyImage picture;
    DiscPicture(picture, 160, kHeight / 2, 24);
    FrameThread frames;
    for (int run = 0; run < 4; ++run) {
        RunCalibration(L"Scope", picture, 1, [&](CEngineCalibrationDlg& dialog) {
            CEngineCalibrationDrawViewStatic& view = *dialog.GetView();
            ASSERT_TRUE(TookAFrame(dialog));
            // The point is taken from the view and not from the image, whose size changes from
            // frame to frame.
            QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 4, view.height() / 2));
            // Odd runs wait for the detection, while even runs go straight on to the cancelling of
            // the dialog.
            if (run % 2)
                WaitForDetection(view.GetCircleAutoWithAngleTool());
        });
        RunCameraAngle(L"Scope", picture, [&](CEngineCameraAngleCalibrationDlg& dialog) {
            ASSERT_TRUE(TookAFrame(dialog));
            dialog.OnBnClickedButtonCameraAngleCalibrationLeft();
            if (run % 2)
                WaitForDetection(dialog.GetView()->GetCameraAngleTool());
        });
    }
    EXPECT_EQ(EngineCalibrationManager()->GetManagementModalDialog(), nullptr);
}
