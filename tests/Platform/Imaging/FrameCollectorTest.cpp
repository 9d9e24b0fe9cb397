// The frames a file gives with every frame kept: numbered in file order, of
// the file's type, and refused once they grow beyond their budget together.

#include "Platform/Imaging/Codec.h"

#include <gtest/gtest.h>

using namespace KyImaging;

namespace {

std::unique_ptr<Image> Frame(uint32_t width, uint32_t height, bool alpha = false)
{
    auto frame = std::make_unique<Image>(width, height, 24, FormatPng);
    if (alpha)
        frame->AlphaCreate();
    return frame;
}

TEST(FrameCollector, KeepsFramesInOrderWithTheFilesType)
{
    Image image(4, 4, 24, FormatGif);
    image.SetRetreiveAllFrames(true);
    FrameCollector frames(image, FormatGif);
    ASSERT_TRUE(frames.Wanted());
    frames.AddCopy(image);
    frames.Add(Frame(7, 3));
    frames.Add(Frame(2, 9));
    frames.MoveInto(image);
    ASSERT_EQ(image.GetFrame(0)->GetWidth(), 4u);
    ASSERT_EQ(image.GetFrame(1)->GetWidth(), 7u);
    ASSERT_EQ(image.GetFrame(2)->GetHeight(), 9u);
    EXPECT_EQ(image.GetFrame(3), nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(image.GetFrame(i)->GetFrame(), i);
        EXPECT_EQ(image.GetFrame(i)->GetNumFrames(), 3);
        EXPECT_EQ(image.GetFrame(i)->GetType(), uint32_t(FormatGif));
        EXPECT_FALSE(image.GetFrame(i)->GetRetreiveAllFrames());
        // A frame belongs to its image and cannot be replaced on its own.
        EXPECT_FALSE(image.GetFrame(i)->Destroy());
    }
}

TEST(FrameCollector, RefusesFramesBeyondTheirBudgetTogether)
{
    Image image(1, 1, 24);
    image.SetRetreiveAllFrames(true);
    // A 10 x 10 colour frame holds 10 rows of 32 bytes; its alpha 100 more.
    FrameCollector frames(image, FormatTif, 1000);
    frames.Add(Frame(10, 10));
    frames.Add(Frame(10, 10, true));
    frames.Add(Frame(5, 5));
    EXPECT_THROW(frames.Add(Frame(10, 10)), CodecError);
    Image quiet(1, 1, 24);
    EXPECT_FALSE(FrameCollector(quiet, FormatTif).Wanted());
}

} // namespace
