/*
 * Races a thread that streams live frames through a manager against the end of a management, over
 * twenty runs, and counts the frames that reach a dialog once EndManagement has returned.
 */
#include "Engine/Calibration/EngineCalibrationManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(EngineCalibrationManagerThreadTest, NoFrameReachesADialogAfterItsManagementEnded)
{
    struct Dialog : CEngineCalibrationManagementBase
    {
        std::atomic<bool> ended{false};
        std::atomic<int> lateFrames{0};
        std::atomic<int> frames{0};
        void SetLiveImage(const uint8_t*, int, int, int, std::size_t) override
        {
            if (ended)
                ++lateFrames;
            ++frames;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    CEngineCalibrationManager store(false);
    for (int run = 0; run < 20; ++run) {
        Dialog dialog;
        store.BeginManagement(&dialog);
        std::atomic<bool> stop{false};
        std::thread frameThread([&] {
            const uint8_t frame[12] = {};
            for (int i = 0; i < 100000 && !stop; ++i)
                store.SetLiveImage(frame, 2, 2, 24, sizeof frame);
        });
        while (dialog.frames < 3)
            std::this_thread::yield();
        store.EndManagement();
        // Raised only after EndManagement has returned, so a call that still enters the override
        // from here on counts as late.
        dialog.ended = true;
        stop = true;
        // The thread is joined before the count is read.
        frameThread.join();
        EXPECT_EQ(dialog.lateFrames, 0);
    }
}
