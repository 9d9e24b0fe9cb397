// Weighted-average stacking: the soft knee of the averaged bytes, pixels
// without detail, one frame, and the variant in which the more detailed
// frame takes a pixel over.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::ReadSlot;

namespace {

using Combine = CEngineImageProcessCombine;

int Knee(int v)
{
    return v < 192 ? v : v - (v - 184) / 8;
}

class EngineImageProcessCombineWeightedTest : public testing::Test
{
protected:
    void Load(CombineTest::Stack&& stack)
    {
        m_stack = std::move(stack);
        Load(m_stack.pointers);
    }

    void Load(const std::vector<CKyImage*>& pointers)
    {
        m_stack.pointers = pointers;
        m_combine = std::make_unique<Combine>(2, CombineTest::Wide(m_folder));
        ASSERT_EQ(m_combine->PrepareImageBuffer(m_stack.pointers), 1);
        m_nW = m_combine->GetPaddedWidth();
        m_offset = m_combine->GetImageOffset();
    }

    // A high pass from 1 up: a flat mask, so the final filter changes nothing.
    void PassEverything()
    {
        m_combine->GetDFT().m_low = 1.0f;
        m_combine->GetDFT().m_high = 1.0f;
        ASSERT_EQ(m_combine->ImmediateHighpass(), 1);
    }

    // The colour bytes of slot 100 at picture pixel (x, y).
    uint32_t OutBytes(const std::vector<uint32_t>& out, int x, int y) const
    {
        return out[size_t(m_offset + y) * m_nW + m_offset + x] & 0xFFFFFF;
    }

    static uint32_t KneeBytes(const RGBQUAD& c)
    {
        return uint32_t(Knee(c.rgbBlue)) | uint32_t(Knee(c.rgbGreen)) << 8 | uint32_t(Knee(c.rgbRed)) << 16;
    }

    const std::filesystem::path m_folder = KyTest::MakeTemporaryFolder("weighted");
    CombineTest::Stack m_stack;
    std::unique_ptr<Combine> m_combine;
    int m_nW = 0;
    int m_offset = 0;
};

// Two equal frames average to the frame's own bytes after the knee: 255
// becomes 247.
TEST_F(EngineImageProcessCombineWeightedTest, EqualFramesGiveTheKneedBytes)
{
    auto picture = CombineTest::MakePicture(64, 48, 9);
    for (int x = 0; x < 6; ++x)
        picture->SetPixelColor(x, 10, RGBQUAD{255, uint8_t(185 + x), uint8_t(190 + x), 0});
    CombineTest::Stack stack;
    stack.pointers = {picture.get(), picture.get()};
    Load(std::move(stack));
    PassEverything();
    ASSERT_EQ(m_combine->FilterWeighted(), 1);
    const std::vector<uint32_t> out = ReadSlot(*m_combine, Combine::kSlotOut);
    EXPECT_EQ(OutBytes(out, 0, 10) & 0xFF, 247u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(OutBytes(out, x, y), KneeBytes(picture->GetPixelColor(x, y))) << x << ", " << y;
}

// Where no frame shows detail every frame weighs 1: the plain mean of the
// kneed bytes, here (100 + 198) / 2.
TEST_F(EngineImageProcessCombineWeightedTest, PixelsWithoutDetailTakeThePlainMean)
{
    std::vector<std::unique_ptr<CKyImage>> pictures;
    pictures.push_back(FocusTest::Flat(120, 100, 100, 100, 100));
    pictures.push_back(FocusTest::Flat(120, 100, 200, 200, 200));
    Load(FocusTest::StackOf(std::move(pictures)));
    PassEverything();
    ASSERT_EQ(m_combine->FilterWeighted(), 1);
    const std::vector<uint32_t> out = ReadSlot(*m_combine, Combine::kSlotOut);
    for (int y = 40; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            ASSERT_EQ(OutBytes(out, x, y), 149u * 0x010101u) << x << ", " << y;
}

// One frame is its own average: it goes to slot 100 as it is, the saved
// filter comes back, and the method's result is that frame stretched.
TEST_F(EngineImageProcessCombineWeightedTest, OneFrameIsItsOwnAverage)
{
    auto picture = CombineTest::MakePicture(50, 40, 12);
    CombineTest::Stack stack;
    stack.pointers = {picture.get()};
    Load(std::move(stack));
    CEngineImageProcessCombineDFT& dft = m_combine->GetDFT();
    dft.m_low = 0.65f;
    dft.m_high = 1.0f;
    ASSERT_EQ(m_combine->ImmediateHighpass(), 1);
    ASSERT_EQ(m_combine->FilterWeighted(), 1);
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), ReadSlot(*m_combine, 0));
    EXPECT_EQ(dft.m_low, 0.65f);
    EXPECT_EQ(dft.m_high, 1.0f);
    EXPECT_EQ(m_combine->GetFilterCode(), Combine::kCodeHighpass);
    std::vector<float> mask(size_t(dft.MaskFloats()));
    dft.High(mask.data());
    const std::vector<uint32_t> built = ReadSlot(*m_combine, Combine::kSlotDftFilter);
    EXPECT_EQ(std::memcmp(built.data(), mask.data(), mask.size() * sizeof(float)), 0);

    // Through the method: the padding gives lo = 0 and random bytes reach
    // 255, so with x = 15 the stretch is 255 / (255 - 8 - 7.5) x (c - 7.5).
    CKyImage output;
    Combine combine(2, CombineTest::Wide(m_folder));
    ASSERT_EQ(combine.DoWeightedAverageMultiFocus(m_stack.pointers, &output), 1);
    const double m = 255.0 / 239.5;
    const auto stretch = [m](int c) { return std::clamp(int(m * (c - 7.5)), 0, 255); };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const RGBQUAD in = picture->GetPixelColor(x, y);
            const RGBQUAD out = output.GetPixelColor(x, y);
            ASSERT_EQ(out.rgbBlue, stretch(in.rgbBlue)) << x << ", " << y;
            ASSERT_EQ(out.rgbGreen, stretch(in.rgbGreen)) << x << ", " << y;
            ASSERT_EQ(out.rgbRed, stretch(in.rgbRed)) << x << ", " << y;
        }
}

// A flat first frame weighs 1 where a detailed second one weighs more: in
// the variant the second takes those pixels over, in the average it only
// outweighs the first.
TEST_F(EngineImageProcessCombineWeightedTest, TheMoreDetailedFrameTakesPixelsOverInTheVariant)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    auto flat = FocusTest::Flat(kWidth, kHeight, 100, 100, 100);
    auto texture = CombineTest::MakePicture(kWidth, kHeight, 14);
    auto second = FocusTest::Join(*flat, *texture, kWidth / 2);
    std::vector<uint32_t> outputs[2];
    for (const bool variant : {true, false}) {
        Load({flat.get(), second.get()});
        PassEverything();
        ASSERT_EQ(variant ? m_combine->FilterWeightedWC() : m_combine->FilterWeighted(), 1);
        outputs[variant] = ReadSlot(*m_combine, Combine::kSlotOut);
    }
    // The flat frame shows detail only near the picture's edges (the
    // padding is black); the smoothing carries it some way in.
    int averaged = 0;
    for (int y = 20; y < kHeight - 20; ++y)
        for (int x = kWidth / 2 + 10; x < kWidth - 20; ++x) {
            const uint32_t expected = KneeBytes(second->GetPixelColor(x, y));
            ASSERT_EQ(OutBytes(outputs[true], x, y), expected) << x << ", " << y;
            averaged += OutBytes(outputs[false], x, y) != expected;
        }
    EXPECT_GT(averaged, 0);
}

} // namespace
