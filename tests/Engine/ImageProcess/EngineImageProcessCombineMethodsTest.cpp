// The six combining methods of the multi-focus combiner on stacks made from
// one sharp picture: which frame each half of the result follows, identical
// and flat frames, narrow and tiny frames, 100 frames, and results that do
// not depend on the memory budget.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::BudgetFor;
using CombineTest::ReadSlot;
using FocusTest::Distance;
using FocusTest::MakeHalves;
using FocusTest::Methods;
using FocusTest::RunMethod;
using FocusTest::SamePixels;

namespace {

// The nearest frame of a depth word.
int NearestFrame(uint32_t depth)
{
    return static_cast<int>(((depth & 0xFFFF) + 128) / 256);
}

bool IsDepthMethod(const FocusTest::NamedMethod& method)
{
    const std::string name = method.name;
    return name == "DoStackMultiFocus" || name == "DoSoftStackMultiFocus" || name == "PyramidDoStackMultiFocus";
}

TEST(EngineImageProcessCombineMethodsTest, EachHalfFollowsTheFrameThatIsSharpThere)
{
    const auto folder = KyTest::MakeTemporaryFolder("halves");
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    FocusTest::HalvesStack halves = MakeHalves(kWidth, kHeight, 2.5, 7);
    CKyImage& left = *halves.stack.pictures[0];
    CKyImage& right = *halves.stack.pictures[1];
    // Away from the seam and from the picture's edges.
    const int margin = 12;
    const int split = halves.split;
    for (const auto& method : Methods()) {
        std::vector<uint32_t> depth;
        int nW = 0, offset = 0;
        FocusTest::Run run = RunMethod(method, halves.stack, 4, folder, 0, [&](CEngineImageProcessCombine& combine) {
            depth = ReadSlot(combine, CEngineImageProcessCombine::kSlotDepth);
            nW = combine.GetPaddedWidth();
            offset = combine.GetImageOffset();
        });
        ASSERT_EQ(run.result, 1) << method.name;
        CKyImage& out = *run.output;
        EXPECT_LT(Distance(out, left, margin, split - margin, margin, kHeight - margin),
                  Distance(out, right, margin, split - margin, margin, kHeight - margin))
            << method.name;
        EXPECT_LT(Distance(out, right, split + margin, kWidth - margin, margin, kHeight - margin),
                  Distance(out, left, split + margin, kWidth - margin, margin, kHeight - margin))
            << method.name;
        if (!IsDepthMethod(method))
            continue;
        // Work pixel (offset + i, offset + j) is column j, row i from the bottom.
        int wrong = 0;
        for (int i = margin; i < kHeight - margin; ++i)
            for (int j = margin; j < kWidth - margin; ++j) {
                if (std::abs(j - split) < margin)
                    continue;
                const int expected = j < split ? 0 : 1;
                wrong += NearestFrame(depth[size_t(offset + i) * nW + offset + j]) != expected;
            }
        EXPECT_EQ(wrong, 0) << method.name;
    }
}

// Equal frames: the first one's values stay, so two give what one gives. Not
// so in the weighted averages: the pyramid's weight sums double, and its
// rounded quotients with them, and one frame is left out of the frame
// averaging altogether (see their own tests).
TEST(EngineImageProcessCombineMethodsTest, IdenticalFramesGiveWhatOneFrameGives)
{
    const auto folder = KyTest::MakeTemporaryFolder("identical");
    auto sharp = FocusTest::MakeTexture(64, 48, 3);
    CombineTest::Stack one;
    one.pointers = {sharp.get()};
    CombineTest::Stack two;
    two.pointers = {sharp.get(), sharp.get()};
    for (const auto& method : Methods()) {
        const std::string name = method.name;
        if (name == "DoWeightedAverageMultiFocus" || name == "PyramidWeightedAverageMultiFocus")
            continue;
        FocusTest::Run single = RunMethod(method, one, 2, folder);
        FocusTest::Run pair = RunMethod(method, two, 2, folder);
        ASSERT_EQ(single.result, 1) << name;
        ASSERT_EQ(pair.result, 1) << name;
        EXPECT_TRUE(SamePixels(*single.output, *pair.output)) << name;
    }
}

// Flat frames have no detail: the depth map ends at the first listed frame
// everywhere, and the middle of the result keeps the frames' colour. The
// pyramids' coarse levels reach the black padding around the picture and
// their gains keep what they bring in, so there the colour holds only
// roughly.
TEST(EngineImageProcessCombineMethodsTest, FlatFramesKeepTheirColourInTheMiddle)
{
    const auto folder = KyTest::MakeTemporaryFolder("flat");
    constexpr int kWidth = 96;
    constexpr int kHeight = 80;
    const int colour[3] = {90, 140, 200};
    std::vector<std::unique_ptr<CKyImage>> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(FocusTest::Flat(kWidth, kHeight, 90, 140, 200));
    CombineTest::Stack stack = FocusTest::StackOf(std::move(pictures));
    for (const auto& method : Methods()) {
        const std::string name = method.name;
        std::vector<uint32_t> depth;
        int64_t area = 0;
        FocusTest::Run run = RunMethod(method, stack, 2, folder, 0, [&](CEngineImageProcessCombine& combine) {
            depth = ReadSlot(combine, CEngineImageProcessCombine::kSlotDepth);
            area = int64_t(combine.GetPaddedWidth()) * combine.GetPaddedHeight();
        });
        ASSERT_EQ(run.result, 1) << name;
        if (IsDepthMethod(method)) {
            int64_t elsewhere = 0;
            for (int64_t i = 0; i < area; ++i)
                elsewhere += depth[i] != CEngineImageProcessCombine::kDepthSet;
            EXPECT_EQ(elsewhere, 0) << name;
        }
        // The weighted average's knee takes 2 off a byte of 200; in the
        // pyramids every level's rounding toward zero takes about one more.
        const bool pyramid = name.rfind("Pyramid", 0) == 0 && !IsDepthMethod(method);
        const int tolerance = pyramid ? 10 : name == "DoWeightedAverageMultiFocus" ? 4 : 2;
        int away = 0;
        for (int y = 30; y < kHeight - 30; ++y)
            for (int x = 30; x < kWidth - 30; ++x) {
                const RGBQUAD c = run.output->GetPixelColor(x, y);
                const int bytes[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
                for (int k = 0; k < 3; ++k)
                    away += std::abs(bytes[k] - colour[k]) > tolerance;
            }
        EXPECT_EQ(away, 0) << name;
    }
}

// Narrow frames need pyramid slots larger than the picture slots; tiny ones
// leave the sample patterns and levels only a few pixels.
TEST(EngineImageProcessCombineMethodsTest, NarrowAndTinyFramesRunThroughEveryMethod)
{
    const auto folder = KyTest::MakeTemporaryFolder("narrow");
    const std::pair<int, int> sizes[] = {{16, 80}, {80, 16}, {8, 8}, {1, 1}, {32, 32}, {3, 40}};
    for (const auto& [width, height] : sizes) {
        std::vector<std::unique_ptr<CKyImage>> pictures;
        for (uint32_t seed = 1; seed <= 3; ++seed)
            pictures.push_back(FocusTest::MakeTexture(width, height, seed));
        CombineTest::Stack stack = FocusTest::StackOf(std::move(pictures));
        for (const auto& method : Methods()) {
            int64_t slotWords = 0;
            int64_t pyramid = 0;
            FocusTest::Run run = RunMethod(method, stack, 4, folder, 0, [&](CEngineImageProcessCombine& combine) {
                slotWords = combine.GetSlotSize() / 4;
                pyramid = combine.GetPyramidLevels().size;
            });
            ASSERT_EQ(run.result, 1) << method.name << " " << width << " x " << height;
            EXPECT_EQ(run.output->GetWidth(), uint32_t(width));
            EXPECT_EQ(run.output->GetHeight(), uint32_t(height));
            if (pyramid != 0) {
                EXPECT_GE(slotWords, 3 * pyramid) << width << " x " << height;
            }
        }
    }
}

// With 100 frames no frame slot is left for the result frame: slot 100
// serves, and the result is the one that fewer equal frames give.
TEST(EngineImageProcessCombineMethodsTest, HundredFramesKeepTheirResultFrameInTheResultSlot)
{
    const auto folder = KyTest::MakeTemporaryFolder("hundred");
    auto sharp = FocusTest::MakeTexture(24, 20, 5);
    CombineTest::Stack hundred;
    hundred.pointers.assign(100, sharp.get());
    for (const auto& method : Methods()) {
        if (!FocusTest::KeepsResultFrame(method))
            continue;
        const std::string name = method.name;
        // Two equal frames average to the same as a hundred; for the others
        // one frame already gives what equal frames give.
        CombineTest::Stack reference;
        reference.pointers.assign(name == "DoWeightedAverageMultiFocus" ? 2 : 1, sharp.get());
        FocusTest::Run expected = RunMethod(method, reference, 2, folder);
        int frames = 0, active = 0;
        std::wstring outName;
        FocusTest::Run run = RunMethod(method, hundred, 2, folder, 0, [&](CEngineImageProcessCombine& combine) {
            frames = combine.GetFrameCount();
            active = combine.GetActiveFrame();
            outName = combine.GetSlot(CEngineImageProcessCombine::kSlotOut).name;
        });
        ASSERT_EQ(expected.result, 1) << name;
        ASSERT_EQ(run.result, 1) << name;
        EXPECT_EQ(frames, 100) << name;
        EXPECT_EQ(active, CEngineImageProcessCombine::kSlotOut) << name;
        EXPECT_EQ(outName, L"Out") << name;
        EXPECT_TRUE(SamePixels(*run.output, *expected.output)) << name;
    }
}

// Fewer blocks than slots: slots go to swap files and come back, and the
// picture stays the same.
TEST(EngineImageProcessCombineMethodsTest, PicturesDoNotDependOnTheMemoryBudget)
{
    const auto folder = KyTest::MakeTemporaryFolder("budget");
    FocusTest::HalvesStack halves = MakeHalves(72, 40, 2.0, 11);
    halves.stack.pictures.push_back(FocusTest::MakeTexture(72, 40, 12));
    halves.stack.pointers.push_back(halves.stack.pictures.back().get());
    for (const auto& method : Methods()) {
        FocusTest::Run unlimited = RunMethod(method, halves.stack, 2, folder);
        ASSERT_EQ(unlimited.result, 1) << method.name;
        for (const int blocks : {7, 9}) {
            KyTest::ClearMessageBoxes();
            int blockCount = 0;
            bool swapped = false;
            // The work slots are given up at the end, so the files tell.
            FocusTest::Run run = RunMethod(method, halves.stack, 2, folder, BudgetFor(blocks, 72, 40),
                                           [&](CEngineImageProcessCombine& combine) {
                                               blockCount = combine.GetBlockCount();
                                               swapped = !CombineTest::SwapFiles(folder).empty();
                                           });
            EXPECT_EQ(blockCount, blocks);
            EXPECT_TRUE(swapped) << method.name << " with " << blocks << " blocks";
            ASSERT_EQ(run.result, 1) << method.name << " with " << blocks << " blocks";
            EXPECT_TRUE(KyTest::MessageBoxes().empty()) << method.name;
            EXPECT_TRUE(SamePixels(*run.output, *unlimited.output)) << method.name << " with " << blocks << " blocks";
        }
    }
}

// A method reads its frames from the caller's pictures while it runs and lets
// them go as it is done with them; afterwards the frames stay in the store,
// swapped out and read back like any slot, when the pictures are gone. The
// work slots are given up, the result stays.
TEST(EngineImageProcessCombineMethodsTest, FramesOutliveThePicturesAndWorkSlotsAreGivenUp)
{
    const auto folder = KyTest::MakeTemporaryFolder("outlive");
    using Combine = CEngineImageProcessCombine;
    for (const auto& method : Methods()) {
        CombineTest::Stack stack = CombineTest::MakeStack(5, 40, 30, 31);
        std::vector<std::vector<uint32_t>> expected;
        {
            Combine loaded(1, CombineTest::Wide(folder));
            ASSERT_EQ(loaded.PrepareImageBuffer(stack.pointers), 1);
            for (int frame = 0; frame < 5; ++frame)
                expected.push_back(ReadSlot(loaded, frame));
        }
        KyTest::ClearMessageBoxes();
        Combine combine(2, CombineTest::Wide(folder));
        combine.SetMemoryBudget(BudgetFor(7, 40, 30));
        CKyImage output;
        ASSERT_EQ((combine.*method.method)(stack.pointers, &output), 1) << method.name;
        stack.pictures.clear();
        stack.pointers.clear();
        for (int slot = Combine::kSlotFirstPyramid; slot < Combine::kSlots; ++slot) {
            EXPECT_EQ(combine.GetSlot(slot).memory, nullptr) << method.name << " slot " << slot;
            EXPECT_EQ(combine.GetSlot(slot).onFile, 0) << method.name << " slot " << slot;
        }
        // Seven blocks: reading the frames in turn sends the others to files.
        for (int round = 0; round < 2; ++round)
            for (int frame = 0; frame < 5; ++frame)
                EXPECT_EQ(ReadSlot(combine, frame), expected[frame]) << method.name << " frame " << frame;
        const std::vector<uint32_t> out = ReadSlot(combine, Combine::kSlotOut);
        EXPECT_NE(std::count(out.begin(), out.end(), 0u), int64_t(out.size())) << method.name;
        EXPECT_TRUE(KyTest::MessageBoxes().empty()) << method.name;
    }
}

// Every step holds its buffers through the checked hold: when every block is
// held elsewhere it ends with -4 after "Out of slots", and it runs once the
// blocks are free again.
TEST(EngineImageProcessCombineMethodsTest, StepsEndWithMinusFourWhenNoBufferCanBeHad)
{
    const auto folder = KyTest::MakeTemporaryFolder("noslots");
    CombineTest::Stack stack = CombineTest::MakeStack(9, 40, 30, 4);
    using Combine = CEngineImageProcessCombine;
    const std::pair<const char*, std::function<int(Combine&)>> steps[] = {
        {"detail", [](Combine& c) { return c.detail(5, 1, 710); }},
        {"removeislands", [](Combine& c) { return c.removeislands(5); }},
        {"DoDepthflow", [](Combine& c) { return c.DoDepthflow(); }},
        {"FilterDM", [](Combine& c) { return c.FilterDM(); }},
        {"dftouttodepth", [](Combine& c) { return c.dftouttodepth(); }},
        {"StackInterpolate", [](Combine& c) { return c.StackInterpolate(); }},
        {"FilterActive", [](Combine& c) { return c.FilterActive(); }},
        {"contrast", [](Combine& c) { return c.contrast(5); }},
        {"checkdepth", [](Combine& c) { return c.checkdepth(); }},
        {"redraw_picture", [](Combine& c) { return c.redraw_picture(); }},
        {"PyramidClear", [](Combine& c) { return c.PyramidClear(); }},
        {"PyramidWeight", [](Combine& c) { return c.PyramidWeight(0); }},
        {"PyramidMax", [](Combine& c) { return c.PyramidMax(0); }},
        {"FilterWeighted", [](Combine& c) { return c.FilterWeighted(); }},
        {"FilterStack", [](Combine& c) { return c.FilterStack(); }},
        {"ImmediateLowpass", [](Combine& c) { return c.ImmediateLowpass(); }},
        {"filterallframes", [](Combine& c) { return c.filterallframes(); }},
        {"dftIn", [](Combine& c) { return c.dftIn(); }},
    };
    for (const auto& [name, step] : steps) {
        Combine combine(2, CombineTest::Wide(folder));
        combine.SetMemoryBudget(BudgetFor(7, 40, 30));
        ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
        combine.initialize_pyramid();
        {
            std::vector<std::unique_ptr<CombineSlotHold>> holds;
            for (int slot = 2; slot < 9; ++slot) {
                holds.push_back(std::make_unique<CombineSlotHold>(combine, slot, CombineSlotHold::Read));
                ASSERT_TRUE(*holds.back());
            }
            KyTest::ClearMessageBoxes();
            EXPECT_EQ(step(combine), -4) << name;
            ASSERT_FALSE(KyTest::MessageBoxes().empty()) << name;
            EXPECT_EQ(KyTest::MessageBoxes().back().text, L"Out of slots") << name;
        }
        KyTest::ClearMessageBoxes();
        EXPECT_EQ(step(combine), 1) << name;
        EXPECT_TRUE(KyTest::MessageBoxes().empty()) << name;
    }
}

} // namespace
