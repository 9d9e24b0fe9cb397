// The combining methods over worker threads: the same picture (and depth
// map) with 1, 3 and 16 workers, and two combiners that edit filters at once.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

#include <thread>

using CombineTest::ReadSlot;
using FocusTest::Methods;
using FocusTest::RunMethod;
using FocusTest::SamePixels;

namespace {

class EngineImageProcessCombineMethodsThreadTest : public testing::TestWithParam<FocusTest::NamedMethod>
{
};

// 2040 x 300 frames pad to 2048 x 320 work pixels: level 0 splits over 16
// workers, level 1 (1028 wide) over 3.
TEST_P(EngineImageProcessCombineMethodsThreadTest, PictureDoesNotDependOnTheWorkerCount)
{
    const auto folder = KyTest::MakeTemporaryFolder("workers");
    FocusTest::HalvesStack halves = FocusTest::MakeHalves(2040, 300, 2.0, 21);
    const FocusTest::NamedMethod method = GetParam();
    std::vector<uint32_t> firstDepth;
    FocusTest::Run first;
    for (const int threads : {1, 3, 16}) {
        std::vector<uint32_t> depth;
        unsigned workers = 0;
        FocusTest::Run run = RunMethod(method, halves.stack, threads, folder, 0, [&](CEngineImageProcessCombine& c) {
            depth = ReadSlot(c, CEngineImageProcessCombine::kSlotDepth);
            workers = c.Workers(c.GetPaddedWidth(), c.GetPaddedHeight());
        });
        ASSERT_EQ(run.result, 1) << threads;
        EXPECT_EQ(workers, unsigned(threads));
        if (threads == 1) {
            first = std::move(run);
            firstDepth = std::move(depth);
            continue;
        }
        EXPECT_TRUE(SamePixels(*run.output, *first.output)) << threads << " workers";
        EXPECT_TRUE(depth == firstDepth) << threads << " workers";
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, EngineImageProcessCombineMethodsThreadTest, testing::ValuesIn(Methods()),
                         [](const testing::TestParamInfo<FocusTest::NamedMethod>& info) { return info.param.name; });

// The editing functions' last values are shared by every combiner of the
// process: two combiners on two threads edit at once, each many times.
TEST(EngineImageProcessCombineEditThreadTest, TwoCombinersEditFiltersAtOnce)
{
    const auto folder = KyTest::MakeTemporaryFolder("edits");
    CombineTest::Stack stack = CombineTest::MakeStack(2, 40, 30, 3);
    std::vector<int> failures(2, 0);
    const auto edit = [&](int index) {
        CEngineImageProcessCombine combine(1, CombineTest::Wide(folder / std::to_string(index)));
        if (combine.PrepareImageBuffer(stack.pointers) != 1 || combine.ImmediateLowpass() != 1 ||
            combine.FilterStack() != 1) {
            ++failures[index];
            return;
        }
        CEngineImageProcessCombineDFT& dft = combine.GetDFT();
        for (int i = 0; i < 200; ++i) {
            dft.m_low = 0.0f;
            dft.m_high = 0.1f + 0.001f * static_cast<float>(i % 50);
            if (combine.editlowpass() != 1 || combine.edithighpass() != 1 || combine.rework_filter() != 1)
                ++failures[index];
        }
    };
    std::thread other(edit, 1);
    edit(0);
    other.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

} // namespace
