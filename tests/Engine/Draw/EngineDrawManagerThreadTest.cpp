#include "tests/Engine/Draw/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace DrawTest;

TEST(EngineDrawManagerThreadTest, FramesUploadedOnOneThreadRenderWholeOnAnother)
{
    // The grab thread's road: frames of two sizes and colours, each uploaded whole,
    // and objects added to the view's manager, while the window thread renders.
    View view(320, 240);
    ASSERT_EQ(view.draw.UpdateBitmap(64, 48, 24, nullptr, 0), 1);
    const QColor colours[] = {QColor(200, 0, 0), QColor(0, 0, 200)};
    Frame frames[] = {MakeSolidFrame(160, 120, colours[0]), MakeSolidFrame(100, 80, colours[1])};
    constexpr int kFrames = 200;
    std::atomic<int> uploaded{0};
    std::atomic<int> failures{0};

    std::thread grabber([&] {
        for (int i = 0; i < kFrames; ++i) {
            Frame& frame = frames[i % 2];
            if (view.Upload(frame, i % 3 == 0) != 1)
                failures.fetch_add(1);
            if (i % 20 == 0) {
                view.objects.Lock();
                view.objects.AddObject(NewObjectAt(1, 1, Qt::green));
                view.objects.Unlock();
            }
            uploaded.store(i + 1);
        }
    });

    int renders = 0;
    while (uploaded.load() < kFrames || renders == 0) {
        ASSERT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultOk);
        const QImage image = view.draw.GetRenderTargetImage();
        // The view's centre shows one frame or the other, never a mixture, once a
        // frame came; before that the empty-image colour.
        const QColor centre = image.pixelColor(160, 120);
        EXPECT_TRUE(ColourNear(centre, colours[0], 2) || ColourNear(centre, colours[1], 2) ||
                    ColourNear(centre, Qt::white, 0))
            << centre.red() << ", " << centre.green() << ", " << centre.blue();
        ++renders;
    }
    grabber.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(view.objects.GetObjectsCount(), kFrames / 20);
    EXPECT_GT(renders, 0);
}

TEST(EngineDrawManagerThreadTest, LargeZoomedFramesAreScaledInBandsWhileUploadsWait)
{
    // Big enough a view that the scaler shares the rows out to helper threads.
    View view(1024, 768);
    view.zoom.SetZoomRatio(0.7);
    Frame frame = MakeSolidFrame(1400, 1000, QColor(10, 200, 30));
    ASSERT_EQ(view.Upload(frame), 1);
    std::atomic<bool> done{false};
    std::thread grabber([&] {
        for (int i = 0; i < 20; ++i)
            view.Upload(frame, i % 2);
        done.store(true);
    });
    int renders = 0;
    while (!done.load() || renders < 3) {
        ASSERT_EQ(view.draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultOk);
        ++renders;
    }
    grabber.join();
    const QImage image = view.draw.GetRenderTargetImage();
    // 980 x 700 pixels about the centre (512, 384), every band filled.
    for (int y : {35, 200, 384, 500, 733})
        for (int x : {23, 300, 512, 1000})
            EXPECT_TRUE(ColourNear(image.pixelColor(x, y), QColor(10, 200, 30), 2)) << x << ", " << y;
    EXPECT_TRUE(ColourNear(image.pixelColor(10, 10), QColor(186, 192, 202), 1));
}
