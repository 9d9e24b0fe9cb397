// The detections of the automatic calibration tools: one worker each, every
// callback on the GUI thread, a start while detecting ignored, a tool ended
// while its worker runs, and the stage position of the copied frame. A test
// hook holds a worker at its start, so no outcome depends on scheduling.

#include "Engine/Input/EngineInputCalibrationObjectCameraAngle.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAuto.h"
#include "Engine/Input/EngineInputCalibrationObjectLineHough.h"
#include "tests/Engine/Input/CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using CalibrationDetection::DetectionWorker;
using CalibrationTest::Owner;
using namespace std::chrono_literals;

// Holds every worker at its start until released; counts starts and ends.
class WorkerGate
{
public:
    // The hook reports stage 0 when a worker starts and another stage when it ends. A starting
    // worker is counted first and then blocks until the gate is open. Waiting releases the lock,
    // so Open and the counters stay reachable meanwhile, and the 30 s limit keeps a gate that is
    // never opened from hanging the run.
    WorkerGate()
    {
        DetectionWorker::SetWorkerHook([this](int stage) {
            std::unique_lock<std::mutex> lock(m_lock);
            if (stage == 0) {
                ++m_started;
                m_changed.notify_all();
                m_changed.wait_for(lock, 30s, [this] { return m_open; });
            } else {
                ++m_ended;
                m_changed.notify_all();
            }
        });
    }
    // The order matters: held workers have to be let go before their ends can be awaited, and the
    // hook uses this object, so it is removed only after that wait. The wait bound is set back for
    // the tests that follow, as one test shortens it.
    ~WorkerGate()
    {
        Open();
        WaitEnded(m_started);
        DetectionWorker::SetWorkerHook({});
        DetectionWorker::SetWaitBound(5000ms);
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Counts run over the gate's whole life, so n is a total and not a number of new starts. False
    // means that 30 s passed first.
    bool WaitStarted(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 30s, [&] { return m_started >= n; });
    }
    bool WaitEnded(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 30s, [&] { return m_ended >= n; });
    }
    int Started()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_started;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Once set it stays set, so workers that start later pass straight through.
    bool m_open = false;
    int m_started = 0;
    int m_ended = 0;
};

// The radius is 30, which is why a detected diameter is expected near 60.
void Disc(CKyImage& image, double x, double y, int width = 320, int height = 240)
{
    EdgePictures::Render(image, width, height, 8, EdgePictures::Disc{x, y, 30}, EdgePictures::Tones{200, 50});
}

TEST(EngineInputCalibrationThreadTest, TicksAndTheEndComeOnTheGuiThreadAndASecondStartIsIgnored)
{
    // Declared before the tool so that it is destroyed after it, and the hook stays valid while
    // the tool shuts down.
    WorkerGate gate;
    CKyImage frame;
    Disc(frame, 160, 120);
    CEngineInputCalibrationObjectCircleAuto tool;
    Owner owner(tool, &frame);
    CKyPoint3D marker(160, 120, 0);
    tool.SetPoint(0, marker);
    tool.RunTransfer();
    ASSERT_TRUE(gate.WaitStarted(1));
    EXPECT_TRUE(tool.IsRunning());
    // The first worker is still held here, so this call certainly meets a running detection. Had
    // it started another, the gate would count two starts.
    tool.RunTransfer();
    // The busy indicator ticks while the worker is held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Codes().size() >= 3; }, 30000));
    gate.Open();
    ASSERT_TRUE(owner.WaitForEnds(1));
    // Keeps the event loop turning a little after the end, so that a late tick or a second end
    // would show up in the codes read next.
    QTest::qWait(50);
    const std::vector<int> codes = owner.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 4), 1);
    EXPECT_EQ(codes.back(), 4);
    EXPECT_GE(std::count(codes.begin(), codes.end(), 2), 1);
    EXPECT_EQ(gate.Started(), 1);
    EXPECT_TRUE(owner.AllOnThisThread());
    EXPECT_FALSE(tool.IsRunning());
    EXPECT_NEAR(tool.GetAvgDist(), 60.0, 0.2);
}

TEST(EngineInputCalibrationThreadTest, AToolEndedWhileDetectingWaitsABoundedTimeAndItsResultIsDropped)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        WorkerGate gate;
        // The worker is held on purpose, so the ending tool uses up its whole wait; 20 ms keeps
        // that short.
        DetectionWorker::SetWaitBound(20ms);
        CKyImage frame;
        Disc(frame, 160, 120);
        // The callback shares ownership of the counter, so the count can still be read and changed
        // after the tool is gone.
        auto calls = std::make_shared<int>(0);
        {
            std::unique_ptr<CEngineInputCalibrationAutoBase> tool;
            if (kind == 0)
                tool = std::make_unique<CEngineInputCalibrationObjectLineHough>();
            else if (kind == 1)
                tool = std::make_unique<CEngineInputCalibrationObjectCircleAuto>();
            else
                tool = std::make_unique<CEngineInputCalibrationObjectCameraAngle>();
            tool->CopyImage(frame);
            tool->SetInputDataUpdateCallBack([calls](int) { ++*calls; });
            // The start is called on the concrete type because the camera angle tool takes a side
            // as its argument and the other two take none.
            if (kind == 0)
                static_cast<CEngineInputCalibrationObjectLineHough&>(*tool).RunTransfer();
            else if (kind == 1)
                static_cast<CEngineInputCalibrationObjectCircleAuto&>(*tool).RunTransfer();
            else
                static_cast<CEngineInputCalibrationObjectCameraAngle&>(*tool).RunTransfer(0);
            ASSERT_TRUE(gate.WaitStarted(1));
        } // ends while its worker is held
        // Read once the tool is destroyed but with its worker still held, so any later call would
        // come from the abandoned detection.
        const int atEnd = *calls;
        gate.Open();
        ASSERT_TRUE(gate.WaitEnded(1));
        QTest::qWait(50); // the dropped result would have come now
        EXPECT_EQ(*calls, atEnd);
    }
}

// Without a gate the worker may be at any point when the tool ends, and several rounds vary that.
// There is nothing to compare: the test passes if no round crashes or hangs.
TEST(EngineInputCalibrationThreadTest, AToolEndedRightAfterItsStartJoinsItsWorker)
{
    for (int round = 0; round < 5; ++round) {
        CKyImage frame;
        Disc(frame, 160, 120);
        {
            CEngineInputCalibrationObjectCircleAuto tool;
            tool.CopyImage(frame);
            tool.RunTransfer();
        }
        // Delivers whatever is still queued for the GUI thread now that the tool no longer exists.
        QCoreApplication::processEvents();
    }
}

TEST(EngineInputCalibrationThreadTest, EachDetectionHasItsOwnWorkerAndTheMarkKeepsTheStageOfItsFrame)
{
    WorkerGate gate;
    // Opened at once, since this test needs the gate only to count workers.
    gate.Open();
    CEngineInputCalibrationObjectCameraAngle tool;
    for (int round = 0; round < 6; ++round) {
        CKyImage frame;
        // Even rounds put the disc on the left for side 0, odd rounds on the right for side 1. Its
        // height grows by 1 px a round, so a mark left from two rounds earlier would be 2 px off
        // and fail the 0.1 tolerance.
        const int side = round % 2;
        Disc(frame, side == 0 ? 60 : 260, 120 + round);
        Owner owner(tool, &frame);
        tool.SetCounterDRO(round, 0, 0, 2);
        tool.RunTransfer(side);
        // The stage moves on right after the start. In round 3 the mark must hold x 3 and y 0 from
        // before the start, not 103 and 50.
        tool.SetCounterDRO(100 + round, 50, 0, 2);
        ASSERT_TRUE(owner.WaitForEnds(1));
        EXPECT_TRUE(owner.AllOnThisThread());
        EXPECT_EQ(tool.GetMark(side).stage.x, double(round));
        EXPECT_EQ(tool.GetMark(side).stage.y, 0.0);
        EXPECT_NEAR(tool.GetMark(side).centre.y, 120 + round, 0.1);
    }
    EXPECT_TRUE(gate.WaitEnded(6));
    // Six detections with one tool make six starts, so no worker serves two of them.
    EXPECT_EQ(gate.Started(), 6);
}

TEST(EngineInputCalibrationThreadTest, FramesCopiedFromAnotherThreadMeetDetections)
{
    WorkerGate gate;
    gate.Open();
    CEngineInputCalibrationObjectCameraAngle tool;
    CKyImage frame;
    Disc(frame, 60, 120);
    // Gives the first detection a frame even if the grabber thread has not copied one yet.
    tool.CopyImage(frame);
    std::atomic<bool> stop{false};
    std::thread grabber([&] {
        CKyImage own;
        // The same disc as in the first frame, so each detection has the same answer whichever
        // copy it gets.
        Disc(own, 60, 120);
        while (!stop.load()) {
            tool.CopyImage(own);
            tool.SetCounterDRO(1, 2, 3, 2);
            std::this_thread::yield();
        }
    });
    Owner owner(tool);
    for (int round = 0; round < 5; ++round) {
        tool.RunTransfer(0);
        // One owner serves all rounds, so the awaited number of ends grows with each.
        ASSERT_TRUE(owner.WaitForEnds(round + 1));
    }
    // The grabber uses the tool and the flag by reference, so it has to be stopped and joined
    // before they go out of scope.
    stop.store(true);
    grabber.join();
    EXPECT_TRUE(tool.IsFound(0));
    EXPECT_TRUE(owner.AllOnThisThread());
}

} // namespace
