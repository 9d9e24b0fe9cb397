// The grain-size tool's lock: a render thread paints the planimetric
// boundaries and edit paths while the user's thread drags, applies the edits
// and calculates again. Every picture painted shows one whole state of the
// drawn copies.

#include "Engine/Input/EngineInputManager.h"
#include "Engine/Program/EngineInputObjectGrainSize.h"
#include "Engine/Program/EngineProgramGrainsize.h"
#include "tests/Engine/Program/ToolEvents.h"
#include "tests/Support/GrainPicture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Tool = CEngineInputObjectGrainSize;

TEST(EngineInputObjectGrainSizeThreadTest, PaintingWhileTheUserEditsSeesWholeStates)
{
    const GrainPicture::Picture grid = GrainPicture::Grid(40 * 6 + 2, 40 * 4 + 2, 40);
    CKyImage image;
    grid.ToImage(image);
    CEngineProgramGrainsize program;
    program.SetMethod(CEngineProgramGrainsize::kMethodPlanimetric);
    program.SetPlanimetricSmooth(1.0);
    CEngineInputManager input;
    input.SetImageSize(QSizeF(grid.width, grid.height));
    Tool tool;
    input.SelectInputObject(&tool);
    tool.SetProgramGrainsize(&program);
    tool.SetImage(&image);
    tool.Calculate();
    ToolEvents events(tool);

    std::atomic<bool> done{false};
    std::atomic<int> paints{0};
    std::atomic<int> torn{0};
    std::thread painter([&] {
        QImage target(grid.width, grid.height, QImage::Format_ARGB32_Premultiplied);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            target.fill(Qt::black);
            {
                QPainter painter(&target);
                tool.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
            }
            // The boundaries are always there: a state without them would be torn.
            int red = 0;
            for (int y = 0; y < grid.height; ++y)
                for (int x = 0; x < grid.width; ++x)
                    red += target.pixel(x, y) == qRgb(255, 0, 0);
            if (red < grid.width)
                torn.fetch_add(1);
            paints.fetch_add(1);
        }
    });

    for (int round = 0; round < 200; ++round) {
        tool.SetEditMode(round % 2 ? Tool::kEditRemove : Tool::kEditAdd);
        events.Drag(38 + round % 30, 38, 83, 83 + round % 30);
        events.Drag(196, 100 + round % 30, 206, 100 + round % 30);
        if (round % 5 == 4)
            tool.Calculate();
        else
            tool.EditPlanimetricApply();
    }
    // Let the painter see the last state at least once.
    const int seen = paints.load();
    const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (paints.load() < seen + 2 && std::chrono::steady_clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done.store(true);
    painter.join();
    input.UnSelectInputObject();

    EXPECT_GE(paints.load(), seen + 2);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(paints.load(), 10);
    EXPECT_EQ(tool.GetGrainCount(), grid.grains) << "the last round calculates again";
}

} // namespace
