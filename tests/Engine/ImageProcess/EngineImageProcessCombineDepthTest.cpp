// The multi-focus combiner's depth map: the focus measure and its sample
// pattern, region removal and the filling of pixels without a depth.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::ReadSlot;

namespace {

using Combine = CEngineImageProcessCombine;

// A combiner loaded with frames, with helpers to reach its depth map.
class EngineImageProcessCombineDepthTest : public testing::Test
{
protected:
    void Load(std::vector<std::unique_ptr<CKyImage>> pictures)
    {
        m_stack = FocusTest::StackOf(std::move(pictures));
        m_combine = std::make_unique<Combine>(2, CombineTest::Wide(m_folder));
        ASSERT_EQ(m_combine->PrepareImageBuffer(m_stack.pointers), 1);
        m_nW = m_combine->GetPaddedWidth();
        m_nH = m_combine->GetPaddedHeight();
        m_offset = m_combine->GetImageOffset();
    }

    void LoadTextures(int count, int width, int height)
    {
        std::vector<std::unique_ptr<CKyImage>> pictures;
        for (int i = 0; i < count; ++i)
            pictures.push_back(FocusTest::MakeTexture(width, height, 40 + uint32_t(i)));
        Load(std::move(pictures));
    }

    std::vector<uint32_t> Depth() { return ReadSlot(*m_combine, Combine::kSlotDepth); }

    void WriteDepth(const std::vector<uint32_t>& words)
    {
        CombineSlotHold hold(*m_combine, Combine::kSlotDepth, CombineSlotHold::Write);
        ASSERT_TRUE(hold);
        std::copy(words.begin(), words.end(), hold.Words());
    }

    size_t At(int row, int column) const { return size_t(row) * m_nW + column; }

    const std::filesystem::path m_folder = KyTest::MakeTemporaryFolder("depth");
    CombineTest::Stack m_stack;
    std::unique_ptr<Combine> m_combine;
    int m_nW = 0;
    int m_nH = 0;
    int m_offset = 0;
};

// Flat frames fail the contrast gate wherever the pattern stays inside the
// picture; the depth flow then puts every pixel on the first listed frame.
TEST_F(EngineImageProcessCombineDepthTest, FlatFramesGetNoDepthAndFlowToTheFirstFrame)
{
    std::vector<std::unique_ptr<CKyImage>> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(FocusTest::Flat(60, 40, 50, 120, 220));
    Load(std::move(pictures));
    ASSERT_EQ(m_combine->detail(5, 1, 710), 1);
    std::vector<uint32_t> depth = Depth();
    // The blur brings the black padding 2 pixels in, the pattern reaches 2.
    for (int r = m_offset + 5; r < m_offset + 40 - 5; ++r)
        for (int c = m_offset + 5; c < m_offset + 60 - 5; ++c)
            ASSERT_EQ(depth[At(r, c)], Combine::kDepthNone) << r << ", " << c;
    ASSERT_EQ(m_combine->removeislands(5), 1);
    ASSERT_EQ(m_combine->DoDepthflow(), 1);
    depth = Depth();
    for (int r = 0; r < m_nH; ++r)
        for (int c = 0; c < m_nW; ++c)
            ASSERT_EQ(depth[At(r, c)], Combine::kDepthSet) << r << ", " << c;
}

// An empty pixel (flag 2) among a pixel's samples leaves it unmeasured; with
// spacing 1 the samples are its 5 x 5 neighbourhood.
TEST_F(EngineImageProcessCombineDepthTest, AnEmptySampleLeavesThePixelUnmeasured)
{
    LoadTextures(2, 48, 40);
    const int row = m_offset + 20;
    const int column = m_offset + 24;
    {
        CombineSlotHold frame(*m_combine, 1, CombineSlotHold::Write);
        ASSERT_TRUE(frame);
        frame.Words()[At(row, column)] = Combine::kEmptyPixel;
    }
    // No blur, so that the empty pixel stays where it is.
    ASSERT_EQ(m_combine->detail(5, 1, 700), 1);
    const std::vector<uint32_t> depth = Depth();
    // Frame 1 is never chosen within reach of its empty pixel.
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc)
            EXPECT_NE(depth[At(row + dr, column + dc)], Combine::FrameDepth(1)) << dr << ", " << dc;
    // Frame 0 alone: inside the reach nothing is measured at all.
    LoadTextures(1, 48, 40);
    {
        CombineSlotHold frame(*m_combine, 0, CombineSlotHold::Write);
        frame.Words()[At(row, column)] = Combine::kEmptyPixel;
    }
    ASSERT_EQ(m_combine->detail(5, 1, 700), 1);
    const std::vector<uint32_t> alone = Depth();
    int measuredOutside = 0;
    for (int dr = -4; dr <= 4; ++dr)
        for (int dc = -4; dc <= 4; ++dc) {
            const uint32_t word = alone[At(row + dr, column + dc)];
            if (std::abs(dr) <= 2 && std::abs(dc) <= 2) {
                EXPECT_EQ(word, Combine::kDepthNone) << dr << ", " << dc;
            } else {
                measuredOutside += word == Combine::FrameDepth(0);
            }
        }
    EXPECT_GT(measuredOutside, 0);
}

// With spacing 3 the pattern's corners sit at offsets 5 and its inner
// diagonals at 2: only a change there (or on the grid of 3) moves the
// measure of the centre pixel, which one frame leaves in slot 128.
TEST_F(EngineImageProcessCombineDepthTest, TheSamplePatternFollowsTheSpacing)
{
    LoadTextures(1, 64, 56);
    const int row = m_offset + 28;
    const int column = m_offset + 32;
    const auto measureWith = [&](int dr, int dc, uint32_t colour) {
        LoadTextures(1, 64, 56);
        {
            CombineSlotHold frame(*m_combine, 0, CombineSlotHold::Write);
            frame.Words()[At(row + dr, column + dc)] = colour | 0x01000000u;
        }
        EXPECT_EQ(m_combine->detail(2, 3, 700), 1);
        return ReadSlot(*m_combine, Combine::kSlotFirstTemp)[At(row, column)];
    };
    LoadTextures(1, 64, 56);
    ASSERT_EQ(m_combine->detail(2, 3, 700), 1);
    const uint32_t base = ReadSlot(*m_combine, Combine::kSlotFirstTemp)[At(row, column)];
    ASSERT_GT(base, 0u);
    // Channels moved one way or the other can leave the sum of their measures
    // as it was; three colours cannot all do so.
    const auto moves = [&](int dr, int dc) {
        for (const uint32_t colour : {0x000000u, 0xFFFFFFu, 0x00FF00u})
            if (measureWith(dr, dc, colour) != base)
                return true;
        return false;
    };
    struct Case
    {
        int dr;
        int dc;
        bool sampled;
    };
    const Case cases[] = {
        {5, 5, true},   {-5, 5, true},  {2, 2, true},  {-2, -2, true}, {0, 6, true},  {3, 0, true}, {-6, 3, true},
        {6, 6, false},  {3, 3, false},  {1, 1, false}, {4, 4, false},  {0, 5, false}, {1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moves(c.dr, c.dc), c.sampled) << c.dr << ", " << c.dc;
}

// Regions drawn into the depth map of 8 frames on a background of frame 5.
TEST_F(EngineImageProcessCombineDepthTest, RemoveIslandsClearsSmallRegions)
{
    LoadTextures(8, 60, 40);
    std::vector<uint32_t> depth(size_t(m_nW) * m_nH, Combine::FrameDepth(5));
    struct Region
    {
        const char* what;
        int row;
        std::vector<int> frames; // along the row from column 10
        bool kept;
    };
    const Region regions[] = {
        {"4 pixels of one frame", 4, {0, 0, 0, 0}, false},
        {"5 pixels of one frame, below 15", 8, {1, 1, 1, 1, 1}, false},
        {"14 pixels within one frame", 12, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, false},
        {"15 pixels of one frame", 16, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, true},
        {"15 pixels within one frame, runs of 4", 20, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}, false},
        {"16 pixels within one frame, runs of 8", 24, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, true},
    };
    for (const Region& region : regions)
        for (size_t k = 0; k < region.frames.size(); ++k)
            depth[At(region.row, 10 + int(k))] = Combine::FrameDepth(region.frames[k]);
    // A fixed pixel is never cleared, however small its region.
    depth[At(30, 30)] = Combine::FrameDepth(0) | Combine::kDepthFixed;
    WriteDepth(depth);
    ASSERT_EQ(m_combine->removeislands(5), 1);
    const std::vector<uint32_t> after = Depth();
    for (const Region& region : regions)
        for (size_t k = 0; k < region.frames.size(); ++k)
            EXPECT_EQ(after[At(region.row, 10 + int(k))],
                      region.kept ? Combine::FrameDepth(region.frames[k]) : Combine::kDepthNone)
                << region.what << " at " << k;
    EXPECT_EQ(after[At(30, 30)], Combine::FrameDepth(0) | Combine::kDepthFixed);
    EXPECT_EQ(after[At(2, 2)], Combine::FrameDepth(5));
}

// Holes fill from their edges: one frame all round gives that frame, two
// frames on either side give depths between them, rising across the hole.
// The frames are large enough for the multigrid to reach two levels down.
TEST_F(EngineImageProcessCombineDepthTest, DepthFlowFillsHolesFromTheirEdges)
{
    std::vector<std::unique_ptr<CKyImage>> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(FocusTest::Flat(400, 300, 10, 20, 30));
    Load(std::move(pictures));
    std::vector<uint32_t> depth(size_t(m_nW) * m_nH, Combine::FrameDepth(3));
    for (int r = 140; r < 160; ++r)
        for (int c = 190; c < 210; ++c)
            depth[At(r, c)] = Combine::kDepthNone;
    WriteDepth(depth);
    ASSERT_EQ(m_combine->DoDepthflow(), 1);
    std::vector<uint32_t> after = Depth();
    for (int r = 140; r < 160; ++r)
        for (int c = 190; c < 210; ++c)
            ASSERT_EQ(after[At(r, c)], Combine::FrameDepth(3)) << r << ", " << c;

    for (int r = 0; r < m_nH; ++r)
        for (int c = 0; c < m_nW; ++c)
            depth[At(r, c)] = c < 200 ? Combine::FrameDepth(1) : Combine::FrameDepth(4);
    for (int r = 130; r < 170; ++r)
        for (int c = 180; c < 220; ++c)
            depth[At(r, c)] = Combine::kDepthNone;
    WriteDepth(depth);
    ASSERT_EQ(m_combine->DoDepthflow(), 1);
    after = Depth();
    for (int r = 135; r < 165; ++r) {
        uint32_t previous = 0;
        for (int c = 180; c < 220; ++c) {
            const uint32_t word = after[At(r, c)];
            ASSERT_EQ(word & ~0xFFFFu, Combine::kDepthSet) << r << ", " << c;
            const uint32_t value = word & 0xFFFF;
            EXPECT_GE(value, 1u * 256) << r << ", " << c;
            EXPECT_LE(value, 4u * 256) << r << ", " << c;
            EXPECT_GE(value + 2, previous) << r << ", " << c;
            previous = value;
        }
        const uint32_t middle = after[At(r, 200)] & 0xFFFF;
        EXPECT_GT(middle, 2u * 256) << r;
        EXPECT_LT(middle, 3u * 256) << r;
    }
}

// A pixel next to pixels with a depth takes the mean of their depths, in
// 1/256 of a frame, rounded.
TEST_F(EngineImageProcessCombineDepthTest, APixelBesideDepthsTakesTheirMean)
{
    LoadTextures(6, 30, 20);
    std::vector<uint32_t> depth(size_t(m_nW) * m_nH, Combine::kDepthNone);
    // Around (10, 10): three neighbours at frame 2, one at frame 5 + 128 / 256.
    depth[At(9, 9)] = Combine::FrameDepth(2);
    depth[At(9, 10)] = Combine::FrameDepth(2);
    depth[At(11, 11)] = Combine::FrameDepth(2);
    depth[At(10, 11)] = Combine::FrameDepth(5) + 128;
    // A fixed pixel keeps its word.
    depth[At(5, 20)] = Combine::kDepthNone | Combine::kDepthFixed;
    WriteDepth(depth);
    ASSERT_EQ(m_combine->DoDepthflow(), 1);
    const std::vector<uint32_t> after = Depth();
    const uint32_t mean = (4 / 2 + 256 * (3 * 512 + 5 * 256 + 128)) / 4;
    EXPECT_EQ(after[At(10, 10)], ((mean + 128) / 256) | Combine::kDepthSet);
    EXPECT_EQ(after[At(9, 9)], Combine::FrameDepth(2));
    EXPECT_EQ(after[At(10, 11)], Combine::FrameDepth(5) + 128);
    EXPECT_EQ(after[At(5, 20)], Combine::kDepthNone | Combine::kDepthFixed);
}

// Without any depth the whole map takes the first listed frame.
TEST_F(EngineImageProcessCombineDepthTest, DepthFlowWithoutAnyDepthGivesTheFirstFrame)
{
    LoadTextures(3, 30, 20);
    WriteDepth(std::vector<uint32_t>(size_t(m_nW) * m_nH, Combine::kDepthNone));
    ASSERT_EQ(m_combine->DoDepthflow(), 1);
    const std::vector<uint32_t> depth = Depth();
    for (int64_t i = 0; i < int64_t(m_nW) * m_nH; ++i)
        ASSERT_EQ(depth[i], Combine::kDepthSet) << i;
}

} // namespace
