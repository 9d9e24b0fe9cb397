/*
 * Checks ReceiveRing at the edges of its 8192 bytes, where a chunk is taken only if a slot stays
 * free afterwards, and the order in which bytes come out.
 */
#include "StagePanel/Common/ReceiveRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Fill(ReceiveRing& ring, size_t count)
{
    const std::vector<uint8_t> chunk(count, 'x');
    ASSERT_TRUE(ring.Append(chunk.data(), chunk.size()));
}

} // namespace

TEST(ReceiveRingTest, AChunkThatLeavesOneSlotFreeIsTaken)
{
    ReceiveRing ring;
    // 6143 + 2048 = 8191, one less than the size.
    Fill(ring, 6143);
    const std::vector<uint8_t> chunk(2048, 'y');
    EXPECT_TRUE(ring.Append(chunk.data(), chunk.size()));
    EXPECT_EQ(ring.Held(), 8191u);
    EXPECT_EQ(ring.Free(), 1u);
}

TEST(ReceiveRingTest, AChunkOfExactlyTheFreeSpaceIsDroppedAndWhatIsHeldStays)
{
    ReceiveRing ring;
    // 6144 + 2048 = 8192 would fill the ring, so none of the chunk is stored and the oldest byte
    // is still x.
    Fill(ring, 6144);
    const std::vector<uint8_t> chunk(2048, 'y');
    EXPECT_FALSE(ring.Append(chunk.data(), chunk.size()));
    EXPECT_EQ(ring.Held(), 6144u);
    EXPECT_EQ(ring.Take(), 'x');
}

TEST(ReceiveRingTest, BytesComeOutInOrderAndClearEmptiesTheRing)
{
    ReceiveRing ring;
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(ring.Append(bytes, 3));
    EXPECT_EQ(ring.Take(), 1);
    EXPECT_EQ(ring.Take(), 2);
    EXPECT_EQ(ring.Held(), 1u);
    ring.Clear();
    EXPECT_EQ(ring.Held(), 0u);
    EXPECT_EQ(ring.Free(), ReceiveRing::kSize);
}
