// The image-tiling layer while a worker adds and removes tiles: the view
// renders and the user drags the selected tile all the while.

#include "Engine/Input/EngineInputObjectImageTilingObjectLayer.h"

#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

using Layer = CEngineInputObjectImageTilingObjectLayer;

TEST(EngineInputImageTilingLayerThreadTest, AWorkerChangesTheTilesWhileTheViewRendersAndTheUserDrags)
{
    EdgeToolTest::Scene<Layer> scene(nullptr, 200, 150);
    Layer& layer = scene.tool;
    layer.SetImgSize(CKyRect(0, 0, 200, 150));
    // The records never move: the worker's tiles point into a deque.
    CKyPoint3D kept(100, 75, 0);
    std::deque<CKyPoint3D> records(400, CKyPoint3D(60, 40, 0));
    QImage tile(40, 30, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::red);
    layer.AddLayer(tile, &kept);
    layer.SelectLayer(0);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Tiles go in behind the kept one and come out again, so tile 0 stays
        // the kept record.
        for (CKyPoint3D& record : records) {
            layer.InsertImage(1, tile, &record);
            if (layer.GetLayerCount() > 3)
                layer.RemoveImage(layer.GetLayerCount() - 1);
        }
        done = true;
    });
    int rounds = 0;
    while (!done || rounds < 20) {
        scene.view.Render();
        scene.view.Drag(100, 75, 101, 75);
        scene.view.Drag(101, 75, 100, 75);
        ++rounds;
    }
    worker.join();

    EXPECT_EQ(kept, CKyPoint3D(100, 75, 0)) << "every drag there and back";
    EXPECT_EQ(layer.GetLayerCount(), 3);
    for (const CKyPoint3D& record : records)
        EXPECT_EQ(record, CKyPoint3D(60, 40, 0)) << "only the selected tile moves";
    layer.RemoveImage(-1);
    EXPECT_EQ(layer.GetLayerCount(), 0);
}

} // namespace
