// Pyramid focus stacking: level tables, slot sizes, margins, the gains of the
// weighted reconstruction and the depth vote of the pyramid depth map.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::ReadSlot;

namespace {

using Combine = CEngineImageProcessCombine;

struct Loaded
{
    std::filesystem::path folder = KyTest::MakeTemporaryFolder("pyramid");
    CombineTest::Stack stack;
    std::unique_ptr<Combine> combine;
};

Loaded Load(int width, int height, int frames = 1)
{
    Loaded loaded;
    loaded.stack = CombineTest::MakeStack(frames, width, height, 5);
    loaded.combine = std::make_unique<Combine>(2, CombineTest::Wide(loaded.folder));
    EXPECT_EQ(loaded.combine->PrepareImageBuffer(loaded.stack.pointers), 1);
    loaded.combine->initialize_pyramid();
    return loaded;
}

TEST(EngineImageProcessCombinePyramidTest, LevelTablesFollowThePaddedSize)
{
    struct Case
    {
        int width;
        int height;
        std::vector<int> widths;
        std::vector<int> heights;
        int64_t size;
    };
    const Case cases[] = {
        {640, 480, {676, 340, 172, 88, 46, 26, 16, 10, 8, 6, 6}, {516, 260, 132, 68, 36, 20, 12, 8, 6, 6, 6}, 119656},
        {8, 8, {16, 10, 8, 6, 6}, {16, 10, 8, 6, 6}, 236},
        {16, 80, {24, 14, 10, 8, 6, 6, 6, 6}, {88, 46, 26, 16, 10, 8, 6, 6}, 1212},
    };
    for (const Case& c : cases) {
        const CombinePyramidLevels levels = CombinePyramidLevels::For(Combine::UpSize(c.width), Combine::UpSize(c.height));
        const int count = static_cast<int>(c.widths.size()) - 2;
        ASSERT_EQ(levels.count, count) << c.width << " x " << c.height;
        int64_t offset = 0;
        for (int L = 0; L <= count + 1; ++L) {
            EXPECT_EQ(levels.width[L], c.widths[L]) << c.width << " level " << L;
            EXPECT_EQ(levels.height[L], c.heights[L]) << c.width << " level " << L;
            if (L >= 1) {
                EXPECT_EQ(levels.offset[L], offset) << c.width << " level " << L;
                offset += levels.Elements(L);
            }
        }
        EXPECT_EQ(levels.size, c.size) << c.width;
    }
    // Levels raised to an even size count as widened and heightened.
    const CombinePyramidLevels small = CombinePyramidLevels::For(12, 12);
    EXPECT_TRUE(small.widened[2] && small.heightened[2]);
    EXPECT_FALSE(small.widened[1] || small.widened[3] || small.widened[4]);
}

// Slots 115 - 117 hold three pyramids: for frames 32 pixels high or less
// that is more than the padded area with its margin.
TEST(EngineImageProcessCombinePyramidTest, SlotsHoldThreePyramidsOfNarrowFrames)
{
    const struct
    {
        int width;
        int height;
        int64_t words;
    } cases[] = {{16, 80, 3636}, {32, 32, 3 * 916}, {640, 480, 688 * 528}, {8, 8, 28 * 28}};
    for (const auto& c : cases) {
        EXPECT_EQ(Combine::SlotSizeFor(c.width, c.height), c.words * 4) << c.width << " x " << c.height;
        Loaded loaded = Load(c.width, c.height);
        EXPECT_EQ(loaded.combine->GetSlotSize(), c.words * 4);
        EXPECT_LE(3 * loaded.combine->GetPyramidLevels().size, c.words);
    }
}

// Level 2 of 8 x 8 frames (8 x 8, raised from 7) has three margin columns
// and rows at its end; the one-element fill keeps two columns there.
TEST(EngineImageProcessCombinePyramidTest, MarginsRepeatTheOutermostInnerValues)
{
    Loaded loaded = Load(8, 8);
    Combine& combine = *loaded.combine;
    constexpr int kSide = 8;
    std::vector<int32_t> level(kSide * kSide);
    const auto fresh = [&] {
        for (int i = 0; i < kSide * kSide; ++i)
            level[i] = 1000 + i;
    };
    const auto at = [&](int r, int c) { return level[r * kSide + c]; };
    fresh();
    combine.psetEdges(level.data(), 2);
    for (int r = 0; r < kSide; ++r) {
        const int inner = std::clamp(r, 2, 4);
        for (int c = 0; c < kSide; ++c)
            EXPECT_EQ(at(r, c), 1000 + inner * kSide + std::clamp(c, 2, 4)) << r << ", " << c;
    }
    fresh();
    combine.psetEdges_small(level.data(), 2);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            EXPECT_EQ(at(r, c), 1000 + std::clamp(r, 1, 6) * kSide + std::clamp(c, 1, 5)) << r << ", " << c;
    // Level 0 has no raised sides: two margin columns and rows at each end.
    const int w0 = combine.GetPyramidLevels().width[0];
    std::vector<int32_t> zero(size_t(w0) * w0);
    for (size_t i = 0; i < zero.size(); ++i)
        zero[i] = int32_t(i);
    combine.psetEdges(zero.data(), 0);
    EXPECT_EQ(zero[size_t(w0 - 1) * w0 + w0 - 1], int32_t((w0 - 3) * w0 + w0 - 3));
}

// One frame through the weighted reconstruction: where its contrast (the
// weight) is large, sum / q gives the coefficient times a(L) / 100, 145 %
// at level 0, 141 % at level 1, 137 % at level 2; from level 3 up the gain is
// 1. Small weights round q down: a weight of 1 drops the coefficient, a
// doubled one doubles it. A weight of 0 leaves the expanded coarser level.
TEST(EngineImageProcessCombinePyramidTest, WeightedReconstructionStrengthensFineLevels)
{
    Loaded loaded = Load(640, 480);
    Combine& combine = *loaded.combine;
    FocusTest::Run primer;
    ASSERT_EQ(combine.PyramidWeightedAverageMultiFocus(loaded.stack.pointers, primer.output.get()), 1);
    const CombinePyramidLevels& levels = combine.GetPyramidLevels();
    struct Case
    {
        int level;
        int32_t weight;
        int32_t coefficient;
        int32_t coarse;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 1000, 40, 0, 58},  {2, 1000, 40, 0, 56}, {3, 1000, 40, 0, 54}, {4, 1000, 40, 0, 40},
        {1, 1000, -40, 0, -58}, {1, 1, 40, 0, 0},    {1, 2, 40, 0, 80},    {1, 0, 40, 50, 50},
        {2, 0, 40, 50, 50},     {1, 1000, 40, 50, 108},
    };
    for (const Case& c : cases) {
        const int fine = c.level - 1;
        const size_t fineElements = size_t(levels.Elements(fine));
        std::vector<int32_t> coarse(size_t(levels.Elements(c.level)), c.coarse);
        std::vector<int32_t> sums(fineElements, c.weight * c.coefficient);
        std::vector<int32_t> weights(fineElements, c.weight);
        std::vector<int32_t> expanded(fineElements), smoothed(fineElements);
        combine.pWascend(coarse.data(), c.level, sums.data(), weights.data(), expanded.data(), smoothed.data());
        const int w = levels.width[fine];
        EXPECT_EQ(sums[size_t(w) * 10 + 10], c.expected) << "level " << c.level << " weight " << c.weight;
    }
}

// A flat frame has no contrast away from the picture's edges, so its level-0
// weight sums stay 0 there.
TEST(EngineImageProcessCombinePyramidTest, FlatFrameHasNoWeightAwayFromItsEdges)
{
    const auto folder = KyTest::MakeTemporaryFolder("flatweights");
    std::vector<std::unique_ptr<CKyImage>> pictures;
    pictures.push_back(FocusTest::Flat(80, 64, 60, 60, 60));
    CombineTest::Stack stack = FocusTest::StackOf(std::move(pictures));
    Combine combine(2, CombineTest::Wide(folder));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    ASSERT_EQ(combine.PyramidClear(), 1);
    ASSERT_EQ(combine.PyramidWeight(0), 1);
    const int w0 = combine.GetPyramidLevels().width[0];
    const int offset = combine.GetImageOffset();
    for (const int slot : {118, 119, 120}) {
        const std::vector<uint32_t> weights = ReadSlot(combine, slot);
        int64_t edge = 0;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 80; ++c) {
                const uint32_t w = weights[size_t(offset + r + 2) * w0 + offset + c + 2];
                if (r >= 4 && r < 60 && c >= 4 && c < 76)
                    ASSERT_EQ(w, 0u) << slot << " at " << r << ", " << c;
                else
                    edge += w;
            }
        EXPECT_GT(edge, 0) << slot;
    }
}

// Two channels that agree give the depth: red with green first, then green
// with blue, then red with blue.
TEST(EngineImageProcessCombinePyramidTest, DepthVoteTakesTheFirstAgreeingPair)
{
    Loaded loaded = Load(40, 30, 6);
    Combine& combine = *loaded.combine;
    const int w0 = combine.GetPyramidLevels().width[0];
    const int nW = combine.GetPaddedWidth();
    const auto record = [](int frame) { return 1u | uint32_t(frame) << 16; };
    const uint32_t invalid = uint32_t(3) << 16;
    struct Case
    {
        uint32_t red, green, blue;
        uint32_t depth;
    };
    const Case cases[] = {
        {record(2), record(2), 0, Combine::FrameDepth(2)},
        {record(3), record(4), record(4), Combine::FrameDepth(4)},
        {record(3), record(4), record(3), Combine::FrameDepth(3)},
        {record(5), record(5), record(1), Combine::FrameDepth(5)},
        {record(3), record(4), record(5), Combine::kDepthNone},
        {invalid, record(3), 0, Combine::kDepthNone},
        {invalid, invalid, invalid, Combine::kDepthNone},
    };
    {
        CombineSlotHold red(combine, 128, CombineSlotHold::Write);
        CombineSlotHold green(combine, 129, CombineSlotHold::Write);
        CombineSlotHold blue(combine, 130, CombineSlotHold::Write);
        for (size_t k = 0; k < std::size(cases); ++k) {
            const size_t at = size_t(5 + 2) * w0 + 3 * k + 2;
            red.Words()[at] = cases[k].red;
            green.Words()[at] = cases[k].green;
            blue.Words()[at] = cases[k].blue;
        }
        CombineSlotHold depth(combine, Combine::kSlotDepth, CombineSlotHold::Write);
        depth.Words()[size_t(6) * nW + 1] = Combine::FrameDepth(4) | Combine::kDepthFixed;
    }
    ASSERT_EQ(combine.pdout3(), 1);
    const std::vector<uint32_t> depth = ReadSlot(combine, Combine::kSlotDepth);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(depth[size_t(5) * nW + 3 * k], cases[k].depth) << k;
    EXPECT_EQ(depth[size_t(6) * nW + 1], Combine::FrameDepth(4) | Combine::kDepthFixed);
    EXPECT_EQ(depth[size_t(6) * nW + 2], Combine::kDepthNone);
}

} // namespace
