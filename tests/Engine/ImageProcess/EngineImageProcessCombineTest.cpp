// The multi-focus combiner's frames, slot store and swap files.

#include "tests/Engine/ImageProcess/CombineTestSupport.h"

#include <fstream>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using CombineTest::FillSlot;
using CombineTest::FrameWords;
using CombineTest::MakePicture;
using CombineTest::MakeStack;
using CombineTest::ReadSlot;
using CombineTest::SwapFiles;
using CombineTest::Wide;

namespace {

constexpr int kSmall = 16; // pads to 20 x 20 work pixels

// Copies only the texts, in the order the boxes were recorded, so one comparison with a vector
// checks their number, wording and order together.
std::vector<std::wstring> MessageTexts()
{
    std::vector<std::wstring> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// Checks fixed pairs first and then sweeps the whole range for the two properties the rest of the
// code relies on. The pairs show that the nearest multiple of 4 is not enough: 1024 could go to
// 1028 = 4 x 257, but that has a large prime factor and the result is 1152 = 128 x 9.
TEST(EngineImageProcessCombineTest, UpSizePadsToSmallFactorsAndMatchesTheWorkedExamples)
{
    const std::pair<int, int> examples[] = {{480, 512},  {640, 672},   {1024, 1152}, {1920, 2048}, {2592, 2688},
                                            {900, 960},  {1000, 1024}, {2448, 2560}, {2048, 2304}, {8, 12},
                                            {16, 20},    {16380, 16384}};
    for (const auto& [n, padded] : examples)
        EXPECT_EQ(CEngineImageProcessCombine::UpSize(n), padded) << n;
    // 16380 + 4 is exactly 16384, while 16381 would need at least 16385. The result 0 says that no
    // padded size exists.
    EXPECT_EQ(CEngineImageProcessCombine::UpSize(16381), 0);
    // For any permitted side the padded size leaves at least 4 pixels of margin, both sides
    // together, and stays a multiple of 4. ASSERT stops at the first bad side instead of reporting
    // thousands.
    for (int n = 1; n <= CEngineImageProcessCombine::kMaxSide; ++n) {
        const int padded = CEngineImageProcessCombine::UpSize(n);
        ASSERT_TRUE(padded >= n + 4 && padded % 4 == 0) << n;
    }
}

// Runs one table of bad arrays through PrepareImageBuffer and checks after each that the combiner
// is still empty: no blocks, no slot size, no frames and no transform plans. The refusals are
// reported by return code alone, without a message box, and the swap folder is never created.
TEST(EngineImageProcessCombineTest, BadFrameArraysAreRefusedBeforeAnyAllocation)
{
    const auto folder = KyTest::MakeTemporaryFolder("refused");
    CombineTest::Stack many = MakeStack(101, 4, 4, 1);
    CombineTest::Stack narrower = MakeStack(3, 10, 8, 1);
    narrower.pictures[2] = MakePicture(8, 8, 9);
    // Replacing the picture destroyed the old one, so the raw pointer kept beside it has to be
    // renewed.
    narrower.pointers[2] = narrower.pictures[2].get();
    // The null comes last and the invalid picture below comes first, so a check that looks at only
    // one end of the array would miss one of the two.
    CombineTest::Stack withNull = MakeStack(2, 8, 8, 1);
    withNull.pointers.push_back(nullptr);
    CKyImage invalid;
    CombineTest::Stack withInvalid = MakeStack(2, 8, 8, 1);
    withInvalid.pointers.insert(withInvalid.pointers.begin(), &invalid);
    CombineTest::Stack huge;
    // One pixel over the limit in width and a single row high, so the picture itself stays small.
    huge.pictures.push_back(std::make_unique<CKyImage>(16381, 1, 24, 1));
    huge.pointers.push_back(huge.pictures[0].get());

    struct Case
    {
        const char* what;
        // Raw pointers into the stacks above, which own the pictures and must outlive the table.
        std::vector<CKyImage*> frames;
        int result;
    };
    const Case cases[] = {
        {"no picture", {}, -1},
        {"101 pictures", many.pointers, -2},
        {"one picture 2 pixels narrower", narrower.pointers, -3},
        {"a null picture", withNull.pointers, -3},
        {"an invalid picture", withInvalid.pointers, -3},
        {"a side above 16380", huge.pointers, -4},
    };
    for (const Case& c : cases) {
        CEngineImageProcessCombine combine(4, Wide(folder));
        // The table is const, so the call works on its own copy of the pointers.
        std::vector<CKyImage*> frames = c.frames;
        EXPECT_EQ(combine.PrepareImageBuffer(frames), c.result) << c.what;
        EXPECT_EQ(combine.GetBlockCount(), 0) << c.what;
        EXPECT_EQ(combine.GetSlotSize(), 0) << c.what;
        EXPECT_EQ(combine.GetFrameCount(), 0) << c.what;
        EXPECT_FALSE(combine.m_dft.m_plansPresent) << c.what;
    }
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(CombineTest::SwapFolder(folder)));
}

// Follows a single 640 x 480 frame through loading. The sides pad to 672 x 512, which puts the
// picture at offset (672 - 640) / 2 = (512 - 480) / 2 = 16, and the plans are made for the padded
// size, not for the picture size.
TEST(EngineImageProcessCombineTest, OneFrameIsLoadedAtTheOffsetWithTheWorkSlotsInitialised)
{
    const auto folder = KyTest::MakeTemporaryFolder("geometry");
    CombineTest::Stack stack = MakeStack(1, 640, 480, 7);
    CEngineImageProcessCombine combine(4, Wide(folder));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);

    EXPECT_EQ(combine.GetPaddedWidth(), 672);
    EXPECT_EQ(combine.GetPaddedHeight(), 512);
    EXPECT_EQ(combine.GetImageOffset(), 16);
    // A slot is 16 words wider and 16 rows higher than the padded area: 688 x 528 words of 4
    // bytes, 1453056 bytes.
    EXPECT_EQ(combine.GetSlotSize(), int64_t(688) * 528 * 4);
    EXPECT_EQ(combine.GetFrameCount(), 1);
    EXPECT_EQ(combine.GetActiveFrame(), 0);
    EXPECT_EQ(combine.GetFrameList(), std::vector<int>{0});
    EXPECT_TRUE(combine.m_dft.m_plansPresent);
    EXPECT_EQ(combine.m_dft.GetWidth(), 672);
    EXPECT_EQ(combine.m_dft.GetHeight(), 512);

    EXPECT_EQ(ReadSlot(combine, 0), FrameWords(combine, *stack.pictures[0]));
    // The padded area takes the first 672 x 512 = 344064 words of the slot without gaps between
    // rows. The other 19200 of its 363264 words form one tail, which must stay zero.
    const int64_t area = int64_t(672) * 512;
    // Starting value of the three work slots that are filled during loading. They matter for the
    // block counts in the later tests, because each of them occupies a block as soon as
    // PrepareImageBuffer returns.
    const std::pair<int, uint32_t> fills[] = {{103, 0x00010000u}, {101, 0x02000000u}, {100, 0x02000000u}};
    for (const auto& [slot, value] : fills) {
        const std::vector<uint32_t> words = ReadSlot(combine, slot);
        EXPECT_EQ(std::count(words.begin(), words.begin() + area, value), area) << slot;
        EXPECT_EQ(std::count(words.begin() + area, words.end(), 0u), int64_t(words.size()) - area) << slot;
    }

    // Frame names count from 1 while slots count from 0, so slot 0 is Image-1. The names also
    // become the swap file names, such as Image-4.czb for slot 3.
    const std::pair<int, const wchar_t*> names[] = {
        {0, L"Image-1"},      {1, L"*** Not Initialized ***"}, {100, L"Out"},         {101, L"Picture"},
        {102, L"Backup"},     {103, L"Depth"},                 {104, L"Svdepth"},     {105, L"Dftrio"},
        {107, L"Dftbio"},     {108, L"Dftrstore"},             {110, L"Dftbstore"},   {111, L"Dftfilter"},
        {112, L"Pyramid112"}, {126, L"Pyramid126"},            {127, L"Grab"},        {128, L"Temp128"},
        {135, L"Temp135"}};
    for (const auto& [slot, name] : names)
        EXPECT_EQ(combine.GetSlot(slot).name, name) << slot;
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Without a set budget small frames get 136 blocks, one for each slot from 0 to 135, so nothing
// has to be swapped. With a budget the block count follows it exactly, down to a minimum of 7;
// room for 6 makes the load fail with -4 and a message.
TEST(EngineImageProcessCombineTest, SmallFramesGetAllBlocksAndABudgetLimitsThem)
{
    CombineTest::Stack stack = MakeStack(2, 8, 8, 3);
    CEngineImageProcessCombine plenty(1, L"");
    ASSERT_EQ(plenty.PrepareImageBuffer(stack.pointers), 1);
    EXPECT_EQ(plenty.GetBlockCount(), 136);

    for (const int blocks : {7, 9, 40}) {
        CEngineImageProcessCombine combine(1, L"");
        combine.SetMemoryBudget(CombineTest::BudgetFor(blocks, 8, 8));
        ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
        EXPECT_EQ(combine.GetBlockCount(), blocks);
    }

    // Code -4 is also the answer to an oversized picture, but here it comes with a message box,
    // and the combiner is left without blocks.
    CEngineImageProcessCombine starved(1, L"");
    starved.SetMemoryBudget(CombineTest::BudgetFor(6, 8, 8));
    EXPECT_EQ(starved.PrepareImageBuffer(stack.pointers), -4);
    EXPECT_EQ(starved.GetBlockCount(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Insufficient memory"});

    const uint64_t budget = CEngineImageProcessCombine::SystemMemoryBudget();
    EXPECT_GT(budget, 0u);
    // The budget may claim at most half of the physical memory, computed here independently from
    // page count and page size.
    EXPECT_LE(budget, uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) / 2);
}

// Sends frame 1 through slot 100 and out into a picture, then compares the colours with the
// source. This covers the way in and out together: the offset added on loading has to be taken off
// again on writing.
TEST(EngineImageProcessCombineTest, OutputPictureHoldsTheResultSlotAndDropsTheFlag)
{
    CombineTest::Stack stack = MakeStack(2, 37, 23, 11);
    CEngineImageProcessCombine combine(2, L"");
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    ASSERT_EQ(combine.CopyBuffer(1, 100), 1);
    EXPECT_EQ(combine.GetSlot(100).changed, 1);
    {
        // A flag byte of 2 must not reach the picture.
        CombineSlotHold out(combine, 100, CombineSlotHold::Write);
        ASSERT_TRUE(out);
        // This word is row offset, column offset of the work area, so it belongs to the picture
        // and not to the margin. Only its top byte is touched and the colour below it stays as it
        // was.
        out.Words()[combine.GetImageOffset() * combine.GetPaddedWidth() + combine.GetImageOffset()] |= 0x02000000u;
    }
    // Starts with another size and depth on purpose: the call has to turn it into 37 x 23 with 24
    // bits instead of writing into what is there.
    CKyImage output(5, 5, 8, 1);
    ASSERT_EQ(combine.WriteOutputPicture(&output), 1);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output.GetWidth(), 37u);
    EXPECT_EQ(output.GetHeight(), 23u);
    EXPECT_EQ(output.GetBpp(), 24);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const RGBQUAD a = output.GetPixelColor(x, y);
            const RGBQUAD b = stack.pictures[1]->GetPixelColor(x, y);
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
        }
    // Writing the picture must give back its lock on the slot, or the block could never be handed
    // on.
    EXPECT_EQ(combine.GetSlot(100).locks, 0);
    EXPECT_EQ(combine.WriteOutputPicture(nullptr), -3);
}

TEST(EngineImageProcessCombineTest, PalettePicturesLoadThroughTheirColours)
{
    CKyImage grey(9, 7, 8, 1);
    grey.SetGrayPalette();
    // The largest index is 8 x 20 + 6 = 166, which fits a byte, and since y stays below 20 no two
    // pixels share an index. A swapped row or column therefore shows.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            grey.SetPixelIndex(x, y, static_cast<uint8_t>(x * 20 + y));
    std::vector<CKyImage*> frames = {&grey};
    CEngineImageProcessCombine combine(1, L"");
    ASSERT_EQ(combine.PrepareImageBuffer(frames), 1);
    EXPECT_EQ(ReadSlot(combine, 0), FrameWords(combine, grey));
}

// Seven blocks and five frames: which slot gives up its block at each GetBuffer.
// Frames go before work slots, the most recently used frame first; among work
// slots the least recently used; unchanged slots before changed ones; slot 135
// is never aged and an age of 0 never wins.
TEST(EngineImageProcessCombineTest, VictimsFollowTheAgeOrder)
{
    const auto folder = KyTest::MakeTemporaryFolder("victims");
    CombineTest::Stack stack = MakeStack(5, kSmall, kSmall, 21);
    CEngineImageProcessCombine combine(1, Wide(folder));
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, kSmall, kSmall));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    ASSERT_EQ(combine.GetBlockCount(), 7);
    // Five frames and the three filled work slots need eight blocks, one more than there are, so
    // one frame is already on file when loading ends.
    EXPECT_EQ(combine.GetSlot(3).memory, nullptr);
    EXPECT_EQ(combine.GetSlot(3).onFile, 1);
    EXPECT_EQ(SwapFiles(folder), std::vector<std::string>{"Image-4.czb"});

    struct Step
    {
        int slot;
        CombineSlotHold::Access access;
        int victim;
    };
    const auto R = CombineSlotHold::Read;
    const auto W = CombineSlotHold::Write;
    // Slot 135 is read and unchanged when slot 128 comes back, yet changed frame 0 gives way,
    // since 135 has no age. In the last two steps no frame is left in memory, so the work slots go
    // by last use: 103, then 101.
    const Step steps[] = {
        {128, R, 4},   {3, R, 128},   {129, W, 3},   {4, R, 2},     {2, R, 4},     {130, R, 2},
        {131, R, 130}, {132, W, 131}, {133, R, 1},   {134, R, 133}, {135, R, 134}, {128, R, 0},
        {0, R, 128},   {131, R, 0},   {1, R, 131},   {2, R, 1},     {3, W, 2},     {4, W, 3},
        {0, W, 4},     {133, W, 0},   {134, W, 103}, {128, W, 101},
    };
    int index = 0;
    for (const Step& step : steps) {
        // Noted before the hold, since the hold itself moves the block.
        std::vector<int> before;
        for (int slot = 0; slot < CEngineImageProcessCombine::kSlots; ++slot)
            if (combine.GetSlot(slot).memory)
                before.push_back(slot);
        {
            CombineSlotHold hold(combine, step.slot, step.access);
            ASSERT_TRUE(hold) << "step " << index;
        }
        std::vector<int> lost;
        for (const int slot : before)
            if (!combine.GetSlot(slot).memory)
                lost.push_back(slot);
        // Exactly one slot may lose its block in a step; a second loss or none fails as well as
        // the wrong one.
        EXPECT_EQ(lost, std::vector<int>{step.victim}) << "step " << index << " (slot " << step.slot << ")";
        ++index;
    }
    // Work slots that were only read, such as 130 and 131, were taken over without being saved and
    // so have no file. Depth and Picture appear because the last two steps pushed out changed
    // slots.
    EXPECT_EQ(SwapFiles(folder), (std::vector<std::string>{"Depth.czb", "Image-1.czb", "Image-2.czb", "Image-3.czb",
                                                            "Image-4.czb", "Image-5.czb", "Picture.czb"}));
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(ReadSlot(combine, frame), FrameWords(combine, *stack.pictures[frame])) << frame;
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Fills 12 frames and 36 work slots through 7 blocks, so nearly every read has to bring a slot
// back from its file and push another one out. The second half checks that FreeMemory and the
// destructor each remove the swap folder, and that the combiner can be loaded again in between.
TEST(EngineImageProcessCombineTest, EverySlotReadsBackAsWrittenWhileSwappingAndNoFileOutlivesTheWork)
{
    const auto folder = KyTest::MakeTemporaryFolder("readback");
    CombineTest::Stack stack = MakeStack(12, 41, 29, 100);
    {
        CEngineImageProcessCombine combine(4, Wide(folder));
        combine.SetMemoryBudget(CombineTest::BudgetFor(7, 41, 29));
        ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
        std::map<int, std::vector<uint32_t>> expected;
        for (int frame = 0; frame < 12; ++frame)
            expected[frame] = FrameWords(combine, *stack.pictures[frame]);
        for (int slot = 100; slot < CEngineImageProcessCombine::kSlots; ++slot)
            expected[slot] = FillSlot(combine, slot, 1000u + slot);

        struct stat info{};
        ASSERT_EQ(stat(CombineTest::SwapFolder(folder).c_str(), &info), 0);
        // The swap files hold picture data, so the folder is open to its owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Of 48 slots at most 7 can be in memory, so at least 41 must have a file. There may be
        // more, because a slot read back into memory can keep its file.
        EXPECT_GE(SwapFiles(folder).size(), expected.size() - 7);

        // A fixed seed gives the same sequence of swaps on every run with the same library, so a
        // failure can be repeated. Three rounds also cover slots that were swapped in and out
        // before.
        std::mt19937 random(5);
        for (int round = 0; round < 3; ++round) {
            std::vector<int> order;
            for (const auto& [slot, words] : expected)
                order.push_back(slot);
            std::shuffle(order.begin(), order.end(), random);
            for (const int slot : order)
                ASSERT_EQ(ReadSlot(combine, slot), expected[slot]) << "slot " << slot << " round " << round;
        }
        // A lock left behind by any of the reads would take a block out of use for good.
        for (int slot = 0; slot < CEngineImageProcessCombine::kSlots; ++slot)
            EXPECT_EQ(combine.GetSlot(slot).locks, 0) << slot;

        combine.FreeMemory();
        EXPECT_FALSE(std::filesystem::exists(CombineTest::SwapFolder(folder)));
        EXPECT_EQ(combine.GetBlockCount(), 0);
        EXPECT_EQ(combine.GetFrameCount(), 0);
        EXPECT_FALSE(combine.m_dft.m_plansPresent);

        // A second load starts again at frame slot 0.
        CombineTest::Stack second = MakeStack(8, 41, 29, 300);
        ASSERT_EQ(combine.PrepareImageBuffer(second.pointers), 1);
        EXPECT_EQ(combine.GetFrameCount(), 8);
        EXPECT_EQ(combine.GetSlot(0).name, L"Image-1");
        // Slot 8 held a frame in the first load of 12; its old name must not survive into a load
        // of 8.
        EXPECT_EQ(combine.GetSlot(8).name, L"*** Not Initialized ***");
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_EQ(ReadSlot(combine, frame), FrameWords(combine, *second.pictures[frame])) << frame;
        // Eight frames do not fit 7 blocks, so the folder removed by FreeMemory has to be created
        // again.
        EXPECT_FALSE(SwapFiles(folder).empty());
    }
    // The destructor clears the work as well.
    EXPECT_FALSE(std::filesystem::exists(CombineTest::SwapFolder(folder)));
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// One frame and three filled work slots leave 3 of 7 blocks free, and slots 128 to 130 use them
// up. Slot 131 then has to take over a block full of 0xA5 words, and must not see them.
TEST(EngineImageProcessCombineTest, ABlockTakenOverFromAnotherSlotStartsCleared)
{
    CombineTest::Stack stack = MakeStack(1, kSmall, kSmall, 4);
    CEngineImageProcessCombine combine(1, L"");
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, kSmall, kSmall));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    for (const int slot : {128, 129, 130}) {
        // Written but released unchanged: its block is taken over without a file.
        CombineSlotHold hold(combine, slot, CombineSlotHold::Read);
        ASSERT_TRUE(hold);
        // Fills the whole slot including the tail behind the padded area, so clearing only the
        // area would be noticed.
        std::fill(hold.Words(), hold.Words() + combine.GetSlotSize() / 4, 0xA5A5A5A5u);
    }
    const std::vector<uint32_t> words = ReadSlot(combine, 131);
    EXPECT_EQ(combine.GetSlot(128).memory, nullptr);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0u), int64_t(words.size()));
    // The written words were never saved, because the hold was for reading, so slot 128 also comes
    // back as zeros.
    EXPECT_EQ(ReadSlot(combine, 128), std::vector<uint32_t>(words.size(), 0u));
}

// A discarded slot reads as zeros, also when its content was in a swap file,
// and its block is free again; a held slot keeps its content. Frames loaded
// by PrepareImageBuffer are never dropped.
TEST(EngineImageProcessCombineTest, ADiscardedSlotReadsAsZerosAndGivesItsBlockBack)
{
    const auto folder = KyTest::MakeTemporaryFolder("discard");
    CombineTest::Stack stack = MakeStack(2, kSmall, kSmall, 41);
    CEngineImageProcessCombine combine(1, Wide(folder));
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, kSmall, kSmall));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    // A block without an owner has a negative owner number.
    const auto freeBlocks = [&combine] {
        int count = 0;
        for (int block = 0; block < combine.GetBlockCount(); ++block)
            count += combine.GetBlock(block).owner < 0 ? 1 : 0;
        return count;
    };
    const std::vector<uint32_t> zeros(size_t(combine.GetSlotSize() / 4), 0u);
    FillSlot(combine, 130, 1);
    const int before = freeBlocks();
    combine.DiscardBuffer(130);
    EXPECT_EQ(combine.GetSlot(130).memory, nullptr);
    EXPECT_EQ(freeBlocks(), before + 1);
    EXPECT_EQ(ReadSlot(combine, 130), zeros);

    // Slot 128 goes to its swap file while the others are filled.
    FillSlot(combine, 128, 2);
    // By the age order the frames and the work slots filled during loading leave before slot 128,
    // so several slots have to be filled until its turn comes. The loop stops as soon as it is on
    // file.
    for (int slot = 129; slot < CEngineImageProcessCombine::kSlots && !combine.GetSlot(128).onFile; ++slot)
        FillSlot(combine, slot, 3 + slot);
    ASSERT_EQ(combine.GetSlot(128).onFile, 1);
    combine.DiscardBuffer(128);
    // The file must no longer count as the slot's content, or the next read would bring the old
    // words back.
    EXPECT_EQ(combine.GetSlot(128).onFile, 0);
    EXPECT_EQ(ReadSlot(combine, 128), zeros);

    const std::vector<uint32_t> held = FillSlot(combine, 131, 9);
    {
        CombineSlotHold hold(combine, 131, CombineSlotHold::Read);
        // The hold still has its pointer into the block, so the discard must do nothing here.
        combine.DiscardBuffer(131);
    }
    EXPECT_EQ(ReadSlot(combine, 131), held);

    const std::vector<uint32_t> frame = ReadSlot(combine, 0);
    combine.DropFrame(0);
    EXPECT_NE(combine.GetSlot(0).memory, nullptr);
    EXPECT_EQ(ReadSlot(combine, 0), frame);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Locks all 7 blocks through slots 128 to 134 and asks for an eighth slot. The request has to fail
// cleanly, with a message and no lock left on slot 135, and has to work once the holds are gone.
TEST(EngineImageProcessCombineTest, HoldsEndWithOutOfSlotsWhenEveryBlockIsLocked)
{
    CombineTest::Stack stack = MakeStack(1, kSmall, kSmall, 8);
    CEngineImageProcessCombine combine(1, Wide(KyTest::MakeTemporaryFolder("locked")));
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, kSmall, kSmall));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    {
        std::vector<std::unique_ptr<CombineSlotHold>> holds;
        for (int slot = 128; slot < 135; ++slot) {
            holds.push_back(std::make_unique<CombineSlotHold>(combine, slot, CombineSlotHold::Write));
            ASSERT_TRUE(*holds.back()) << slot;
        }
        CombineSlotHold refused(combine, 135, CombineSlotHold::Read);
        EXPECT_FALSE(refused);
        EXPECT_EQ(combine.GetBuffer(135), nullptr);
        // One message from the refused hold and one from the direct GetBuffer call.
        EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{L"Out of slots", L"Out of slots"}));
        EXPECT_EQ(combine.GetSlot(135).locks, 0);
        EXPECT_EQ(combine.GetBuffer(-1), nullptr);
        EXPECT_EQ(combine.GetBuffer(136), nullptr);
        EXPECT_EQ(combine.CopyBuffer(128, 135), 0);
        // CopyBuffer could get its source but not its target, so it has to release the source
        // again. The one lock left is that of the hold above.
        EXPECT_EQ(combine.GetSlot(128).locks, 1);
    }
    for (int slot = 128; slot < 135; ++slot) {
        EXPECT_EQ(combine.GetSlot(slot).locks, 0) << slot;
        // The holds were for writing, so ending them marks the slots as changed even though no
        // word was touched.
        EXPECT_EQ(combine.GetSlot(slot).changed, 1) << slot;
    }
    KyTest::ClearMessageBoxes();
    CombineSlotHold later(combine, 135, CombineSlotHold::Read);
    EXPECT_TRUE(later);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Four frames and three filled work slots occupy the 7 blocks exactly, all changed and none on
// file. A request for another slot must write a file first; when that fails, the slot that was to
// go must keep both its block and its changed mark, or its content would be lost.
TEST(EngineImageProcessCombineTest, AFullDiskKeepsEveryVictimInMemoryIntactAndChanged)
{
    const auto folder = KyTest::MakeTemporaryFolder("fulldisk");
    CombineTest::Stack stack = MakeStack(4, 40, 40, 60);
    CEngineImageProcessCombine combine(4, Wide(folder));
    combine.SetMemoryBudget(CombineTest::BudgetFor(7, 40, 40));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    std::map<int, std::vector<uint32_t>> before;
    for (int slot = 0; slot < CEngineImageProcessCombine::kSlots; ++slot)
        if (combine.GetSlot(slot).memory)
            before[slot] = ReadSlot(combine, slot);
    ASSERT_EQ(before.size(), 7u);

    void* refused = nullptr;
    {
        // The limit covers just this one request and ends with the block, so the checks below run
        // with normal file access.
        KyTest::ScopedFileSizeLimit limit(20);
        refused = combine.GetBuffer(128);
    }
    EXPECT_EQ(refused, nullptr);
    const std::vector<std::wstring> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    // With position 0, rfind matches only at the start of the text. Which file name follows the
    // folder is left open.
    EXPECT_EQ(texts[0].rfind(L"Failed to write the swap file " + Wide(CombineTest::SwapFolder(folder)), 0), 0u)
        << std::string(texts[0].begin(), texts[0].end());
    // A partly written file has to be removed, or it could later be taken for the slot's content.
    EXPECT_TRUE(SwapFiles(folder).empty());
    for (const auto& [slot, words] : before) {
        EXPECT_EQ(combine.GetSlot(slot).changed, 1) << slot;
        EXPECT_EQ(combine.GetSlot(slot).onFile, 0) << slot;
        // Reading goes last, since it is an access that updates the slot's age.
        EXPECT_EQ(ReadSlot(combine, slot), words) << slot;
    }

    // With room again the same request goes through and nothing was lost.
    KyTest::ClearMessageBoxes();
    EXPECT_FALSE(ReadSlot(combine, 128).empty());
    EXPECT_EQ(SwapFiles(folder).size(), 1u);
    for (const auto& [slot, words] : before)
        EXPECT_EQ(ReadSlot(combine, slot), words) << slot;
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
}

// Swap files that are not what the combiner wrote: each read ends with a
// message naming the file, gives its block back and leaves the slot on file.
TEST(EngineImageProcessCombineTest, ASwapFileThatCannotBeReadEndsTheHoldWithAMessage)
{
    const auto folder = KyTest::MakeTemporaryFolder("unreadable");
    const auto swapped = CombineTest::SwapFolder(folder) / "Image-4.czb";
    const auto other = CombineTest::SwapFolder(folder) / "other.bin";
    struct Case
    {
        const char* what;
        // Returns void because the ASSERT macros need that. A failed ASSERT inside leaves only the
        // lambda and does not end the test.
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(swapped); }},
        {"truncated", [&] { std::filesystem::resize_file(swapped, std::filesystem::file_size(swapped) - 1); }},
        {"a FIFO",
         [&] {
             std::filesystem::remove(swapped);
             // Opening a FIFO for reading normally waits for a writer, so a plain open here would
             // hang instead of failing.
             ASSERT_EQ(mkfifo(swapped.c_str(), 0600), 0);
         }},
        {"a folder",
         [&] {
             std::filesystem::remove(swapped);
             std::filesystem::create_directory(swapped);
         }},
        {"a link to a good copy",
         [&] {
             std::filesystem::rename(swapped, other);
             // The data behind the link is intact, so this case fails only if links themselves are
             // refused.
             std::filesystem::create_symlink(other, swapped);
         }},
        {"larger than a slot can code to",
         [&] { std::filesystem::resize_file(swapped, std::filesystem::file_size(swapped) * 100); }},
    };
    for (const Case& c : cases) {
        KyTest::ClearMessageBoxes();
        CombineTest::Stack stack = MakeStack(5, kSmall, kSmall, 70);
        CEngineImageProcessCombine combine(1, Wide(folder));
        combine.SetMemoryBudget(CombineTest::BudgetFor(7, kSmall, kSmall));
        ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
        ASSERT_EQ(combine.GetSlot(3).onFile, 1);
        c.damage();
        EXPECT_EQ(combine.GetBuffer(3), nullptr) << c.what;
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Failed to read the swap file " + Wide(swapped)})
            << c.what;
        EXPECT_EQ(combine.GetSlot(3).memory, nullptr) << c.what;
        EXPECT_EQ(combine.GetSlot(3).onFile, 1) << c.what;
        EXPECT_EQ(combine.GetSlot(3).locks, 0) << c.what;
        int freeBlocks = 0;
        for (int block = 0; block < combine.GetBlockCount(); ++block)
            freeBlocks += combine.GetBlock(block).owner < 0 ? 1 : 0;
        // All 7 blocks were in use, so one was vacated for slot 3. After the failed read it
        // belongs to nobody and has to count as free.
        EXPECT_EQ(freeBlocks, 1) << c.what;
        // Slot 3 is left out because its only copy is the damaged file.
        for (const int frame : {0, 1, 2, 4})
            EXPECT_EQ(ReadSlot(combine, frame), FrameWords(combine, *stack.pictures[frame])) << c.what;
        combine.FreeMemory();
        // Clears whatever a case has put there, such as other.bin, before the next case uses the
        // same folder.
        std::filesystem::remove_all(CombineTest::SwapFolder(folder));
    }
}

// A limit on the process's data makes the system refuse to map more blocks:
// the store goes on with the blocks it has. The sanitizers' shadow memory
// counts against that limit, so the test runs in plain builds only.
TEST(EngineImageProcessCombineTest, ABlockTheSystemRefusesIsDroppedAndTheStoreGoesOn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer shadow memory counts against the data limit";
#else
    const auto folder = KyTest::MakeTemporaryFolder("refusedmap");
    CombineTest::Stack stack = MakeStack(1, 300, 300, 90);
    CEngineImageProcessCombine combine(1, Wide(folder));
    combine.SetMemoryBudget(CombineTest::BudgetFor(20, 300, 300));
    ASSERT_EQ(combine.PrepareImageBuffer(stack.pointers), 1);
    ASSERT_EQ(combine.GetBlockCount(), 20);
    // Computed before the limit is lowered, as the vector needs memory of its own.
    const std::vector<uint32_t> frame = FrameWords(combine, *stack.pictures[0]);
    const int64_t words = combine.GetSlotSize() / 4;
    // Both multipliers are odd, so modulo 2^32 no two words of a slot are equal and two slots
    // differ at every index. A shifted word or a mixed-up slot is therefore noticed.
    const auto pattern = [](int slot, int64_t i) { return static_cast<uint32_t>(slot * 2654435761u + i * 40503u); };

    uint64_t dataBytes = 0;
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmData:", 0) == 0)
                dataBytes = std::stoull(line.substr(7)) * 1024;
    }
    ASSERT_GT(dataBytes, 0u);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &previous), 0);
    rlimit lowered = previous;
    // Room for small allocations, none for a block.
    lowered.rlim_cur = dataBytes + 256 * 1024;
    // The 256 KiB of slack must be smaller than a slot, or a further block could still be mapped
    // and the test would prove nothing.
    ASSERT_LT(256 * 1024, combine.GetSlotSize());
    // Only the soft limit goes down. The hard limit stays, which is what allows the old value to
    // be set again below.
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &lowered), 0);
    // Failures are collected here and asserted after the limit is restored; an ASSERT inside the
    // loop would return with the lowered limit still in force for the whole process.
    bool held = true;
    for (int slot = 128; slot < 136; ++slot) {
        void* memory = combine.GetBuffer(slot);
        held = held && memory;
        if (!memory)
            break;
        auto* out = static_cast<uint32_t*>(memory);
        for (int64_t i = 0; i < words; ++i)
            out[i] = pattern(slot, i);
        // Ends the access begun by GetBuffer and marks the words as changed. Without it the blocks
        // would stay locked and the later slots would find none.
        combine.UpdateBuffer(slot);
    }
    setrlimit(RLIMIT_DATA, &previous);
    ASSERT_TRUE(held);

    int mapped = 0, fresh = 0;
    for (int block = 0; block < combine.GetBlockCount(); ++block) {
        mapped += combine.GetBlock(block).address ? 1 : 0;
        fresh += combine.GetBlock(block).fresh;
    }
    // The frame and the three work slots filled during loading had each mapped a block before the
    // limit came down. The eight slots written under the limit had to share these four by
    // swapping.
    EXPECT_EQ(mapped, 4);
    // No block may still be waiting for its first use, since the ones the system refused are given
    // up.
    EXPECT_EQ(fresh, 0);
    for (int slot = 128; slot < 136; ++slot) {
        const std::vector<uint32_t> back = ReadSlot(combine, slot);
        ASSERT_EQ(int64_t(back.size()), words);
        for (int64_t i = 0; i < words; ++i)
            ASSERT_EQ(back[i], pattern(slot, i)) << slot << " word " << i;
    }
    // The frame had to give up its block as well, so it is checked after its way through the swap
    // file.
    EXPECT_EQ(ReadSlot(combine, 0), frame);
    EXPECT_TRUE(KyTest::MessageBoxes().empty());
#endif
}

} // namespace
