// Depth-map stacking: the interpolation between frames, the hidden result
// frame, the contrast stretch, and the two exported depth-map operations.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::ReadSlot;

namespace {

using Combine = CEngineImageProcessCombine;

class EngineImageProcessCombineStackTest : public testing::Test
{
protected:
    void Load(int frames, int width, int height)
    {
        m_stack = CombineTest::MakeStack(frames, width, height, 8);
        m_combine = std::make_unique<Combine>(2, CombineTest::Wide(m_folder));
        ASSERT_EQ(m_combine->PrepareImageBuffer(m_stack.pointers), 1);
        m_nW = m_combine->GetPaddedWidth();
        m_nH = m_combine->GetPaddedHeight();
    }

    void Write(int slot, const std::function<void(uint32_t*)>& fill)
    {
        CombineSlotHold hold(*m_combine, slot, CombineSlotHold::Write);
        ASSERT_TRUE(hold);
        fill(hold.Words());
    }

    size_t At(int row, int column) const { return size_t(row) * m_nW + column; }

    const std::filesystem::path m_folder = KyTest::MakeTemporaryFolder("stack");
    CombineTest::Stack m_stack;
    std::unique_ptr<Combine> m_combine;
    int m_nW = 0;
    int m_nH = 0;
};

// A depth between frames f and f + 1 blends their bytes by its fraction; a
// depth right on f recomposes f's bytes as a real pixel, unless f is the
// last frame or the next one is hidden, when f's word is taken as it is.
// The padding shows the difference: its words are 0 in every frame.
TEST_F(EngineImageProcessCombineStackTest, InterpolationFollowsTheDepthFraction)
{
    Load(3, 40, 30);
    const int offset = m_combine->GetImageOffset();
    const size_t onFrame = At(offset + 5, offset + 5);
    const size_t between = At(offset + 6, offset + 9);
    const size_t paddingOnFrame = At(0, 0);
    const size_t paddingOnLast = At(0, 1);
    const size_t none = At(offset + 7, offset + 7);
    Write(Combine::kSlotDepth, [&](uint32_t* depth) {
        depth[onFrame] = Combine::FrameDepth(1);
        depth[between] = Combine::FrameDepth(0) + 128;
        depth[paddingOnFrame] = Combine::FrameDepth(1);
        depth[paddingOnLast] = Combine::FrameDepth(2);
        depth[none] = Combine::kDepthNone;
    });
    ASSERT_EQ(m_combine->StackInterpolate(), 1);
    std::vector<uint32_t> out = ReadSlot(*m_combine, Combine::kSlotOut);
    const std::vector<uint32_t> frame0 = ReadSlot(*m_combine, 0);
    const std::vector<uint32_t> frame1 = ReadSlot(*m_combine, 1);
    EXPECT_EQ(out[onFrame], (frame1[onFrame] & 0xFFFFFF) | 0x01000000u);
    uint32_t blended = 0x01000000u;
    for (int shift = 0; shift < 24; shift += 8)
        blended |= (((frame1[between] >> shift) & 0xFF) * 128 + ((frame0[between] >> shift) & 0xFF) * 127) / 255
                   << shift;
    EXPECT_EQ(out[between], blended);
    EXPECT_EQ(out[paddingOnFrame], 0x01000000u);
    EXPECT_EQ(out[paddingOnLast], 0u);
    EXPECT_EQ(out[none], Combine::kEmptyPixel);
}

// A method keeps its result as an extra frame: hidden, active, counted in
// the frame count, out of the frame list; the frame before it then counts
// as the last one.
TEST_F(EngineImageProcessCombineStackTest, TheResultFrameIsHiddenAndEndsTheBlending)
{
    Load(3, 40, 30);
    CKyImage output;
    ASSERT_EQ(m_combine->DoStackMultiFocus(m_stack.pointers, &output), 1);
    EXPECT_EQ(m_combine->GetFrameCount(), 4);
    EXPECT_EQ(m_combine->GetActiveFrame(), 3);
    EXPECT_EQ(m_combine->GetFrameList(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_combine->GetSlot(3).name, L"DuplicateOutputFrame");
    EXPECT_TRUE(m_combine->GetSlot(3).hidden);
    // The result frame holds the output as real pixels.
    const std::vector<uint32_t> result = ReadSlot(*m_combine, 3);
    const int offset = m_combine->GetImageOffset();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t word = result[At(offset + y, offset + x)];
            ASSERT_EQ(word >> 24, 1u);
        }
    Write(Combine::kSlotDepth, [&](uint32_t* depth) { depth[At(0, 1)] = Combine::FrameDepth(2); });
    ASSERT_EQ(m_combine->StackInterpolate(), 1);
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut)[At(0, 1)], 0u);
}

// The stretch: the darkest value seen more than W x H / 1000 + 10 times
// plus x / 2 (at most x) goes to 0, the brightest value seen, less
// (x + 1) / 2, to 255; padded areas of 245000 words and more always stretch
// up to 255. Where no value above that count is seen, the count itself is
// the brightest; with x = 15 that can give a range below 0, which would
// blacken the picture: then it stays as it is.
TEST_F(EngineImageProcessCombineStackTest, ContrastStretchesTheActiveFrame)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        double x;
        int brightest;
        std::vector<std::pair<int, int>> bytes; // active frame byte, result byte
        int fixedResult;
    };
    const Case cases[] = {
        // l = 2.5, r = 200 - 3 - 2.5.
        {"small area", 64, 48, 5, 200, {{0, 0}, {3, 0}, {10, 9}, {100, 127}, {150, 193}, {200, 255}}, 255},
        // l = 2.5, r = 255 - 3 - 2.5.
        {"245000 words", 500, 480, 5, 200, {{3, 0}, {10, 7}, {100, 99}, {150, 150}, {200, 201}}, 252},
        // l = 2.5, r = 14 - 3 - 2.5 (14 = 4032 / 1000 + 10).
        {"dark, x = 5", 64, 48, 5, 4, {{0, 0}, {3, 15}, {4, 45}}, 255},
        // l = 7.5, r = 14 - 8 - 7.5 < 0.
        {"dark, x = 15", 64, 48, 15, 4, {{0, 0}, {3, 3}, {4, 4}}, 250},
    };
    for (const Case& c : cases) {
        Load(1, c.width, c.height);
        const int64_t area = int64_t(m_nW) * m_nH;
        // Many zeros (lo = 0), every value from 10 (or 1) to the brightest.
        const int first = c.brightest > 10 ? 10 : 1;
        const auto grey = [&](int64_t i) -> uint32_t {
            if (i < area / 8)
                return 0;
            return uint32_t(first + i % (c.brightest - first + 1));
        };
        const size_t fixedBright = At(3, 3);
        const size_t keep = At(4, 4);
        Write(0, [&](uint32_t* frame) {
            for (int64_t i = 0; i < area; ++i)
                frame[i] = grey(i) * 0x010101u | 0x01000000u;
            for (const auto& [byte, expected] : c.bytes)
                frame[At(2, 10 + byte)] = uint32_t(byte) * 0x010101u | 0x01000000u;
            // A bright fixed pixel does not count in the histogram.
            frame[fixedBright] = 250u * 0x010101u | 0x01000000u;
            frame[keep] = 0x01030201u;
        });
        Write(Combine::kSlotDepth, [&](uint32_t* depth) {
            depth[fixedBright] = Combine::kDepthFixed;
            depth[keep] = Combine::kDepthKeepFrame;
        });
        ASSERT_EQ(m_combine->contrast(c.x), 1);
        const std::vector<uint32_t> out = ReadSlot(*m_combine, Combine::kSlotOut);
        for (const auto& [byte, expected] : c.bytes)
            EXPECT_EQ(out[At(2, 10 + byte)], uint32_t(expected) * 0x010101u | 0x02000000u) << c.what << ", " << byte;
        EXPECT_EQ(out[keep], 0x01030201u) << c.what;
        EXPECT_EQ(out[fixedBright] & 0xFF, uint32_t(c.fixedResult)) << c.what;
    }
}

// The picture of the nearest frames, and the empty pixel where no depth is.
TEST_F(EngineImageProcessCombineStackTest, RedrawPictureTakesTheNearestFrame)
{
    Load(3, 20, 16);
    Write(Combine::kSlotDepth, [&](uint32_t* depth) {
        depth[At(5, 5)] = Combine::FrameDepth(0) + 127;
        depth[At(5, 6)] = Combine::FrameDepth(0) + 128;
        depth[At(5, 7)] = Combine::FrameDepth(2);
    });
    ASSERT_EQ(m_combine->redraw_picture(), 1);
    const std::vector<uint32_t> picture = ReadSlot(*m_combine, Combine::kSlotPicture);
    EXPECT_EQ(picture[At(5, 5)], ReadSlot(*m_combine, 0)[At(5, 5)]);
    EXPECT_EQ(picture[At(5, 6)], ReadSlot(*m_combine, 1)[At(5, 6)]);
    EXPECT_EQ(picture[At(5, 7)], ReadSlot(*m_combine, 2)[At(5, 7)]);
    EXPECT_EQ(picture[At(6, 6)], Combine::kEmptyPixel);
}

// Four frames of grey sums (e, d, c, a) per pixel: a depth moves to the
// neighbouring frame whose curvature across its neighbours is clearly the
// stronger one.
TEST_F(EngineImageProcessCombineStackTest, CheckDepthMovesToTheClearerNeighbour)
{
    Load(4, 20, 16);
    struct Case
    {
        int sums[4]; // frames 0 .. 3
        int from;
        int to;
    };
    const Case cases[] = {
        {{300, 100, 300, 500}, 2, 1}, // at c = 2, d = 1 is the clearer one
        {{500, 300, 100, 300}, 1, 2}, // at d = 1, c = 2 is the clearer one
        {{300, 100, 300, 500}, 1, 1}, // d stays where c is no clearer
        {{100, 110, 120, 130}, 2, 2}, // a straight ramp: no curvature anywhere
        {{300, 100, 300, 500}, 0, 0}, // only frames c and d move
    };
    for (int frame = 0; frame < 4; ++frame)
        Write(frame, [&](uint32_t* words) {
            std::fill(words, words + int64_t(m_nW) * m_nH, 0x01000000u);
            for (size_t k = 0; k < std::size(cases); ++k) {
                const int s = cases[k].sums[frame];
                words[At(3, 2 + int(k))] = uint32_t(s / 3) | uint32_t(s / 3) << 8 | uint32_t(s - 2 * (s / 3)) << 16 |
                                           0x01000000u;
            }
        });
    Write(Combine::kSlotDepth, [&](uint32_t* depth) {
        for (size_t k = 0; k < std::size(cases); ++k)
            depth[At(3, 2 + int(k))] = Combine::FrameDepth(cases[k].from);
    });
    ASSERT_EQ(m_combine->checkdepth(), 1);
    const std::vector<uint32_t> depth = ReadSlot(*m_combine, Combine::kSlotDepth);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(depth[At(3, 2 + int(k))], Combine::FrameDepth(cases[k].to)) << k;
}

} // namespace
