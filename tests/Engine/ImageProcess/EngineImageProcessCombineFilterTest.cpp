// The combiner's frequency-domain filter driving: mask builders, filtering
// of frames and of the stack, transform output, and the editing layer.

#include "tests/Engine/ImageProcess/FocusStackTestSupport.h"

using CombineTest::ReadSlot;

namespace {

using Combine = CEngineImageProcessCombine;

// The colour bytes of the padded area (filters write only those).
std::vector<uint32_t> Colours(const Combine& combine, std::vector<uint32_t> words)
{
    // A slot can be larger than the padded picture, so the words past width times height are cut
    // off before comparing.
    words.resize(size_t(combine.GetPaddedWidth()) * combine.GetPaddedHeight());
    // Clears the top byte, so 0x5A5A5A5A becomes 0x005A5A5A and two slots that differ only in that
    // byte compare equal.
    for (uint32_t& word : words)
        word &= 0x00FFFFFFu;
    return words;
}
using DFT = CEngineImageProcessCombineDFT;

// Each test gets its own fixture with a freshly loaded combiner in m_combine. Tests that need an
// untouched reference call Load again, which reads the same pictures into a second combiner.
class EngineImageProcessCombineFilterTest : public testing::Test
{
protected:
    void SetUp() override { m_combine = Load(); }

    std::unique_ptr<Combine> Load()
    {
        auto combine = std::make_unique<Combine>(2, CombineTest::Wide(m_folder));
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(combine->PrepareImageBuffer(m_stack.pointers), 1);
        return combine;
    }

    // Slot 100 after the stack mean was filtered with a low pass.
    std::vector<uint32_t> StackLowpass(Combine& combine, float high)
    {
        // Both limits must be in place before ImmediateLowpass, which builds the mask from them;
        // FilterStack then applies that mask, so a limit set later would not reach the result.
        combine.GetDFT().m_low = 0.0f;
        combine.GetDFT().m_high = high;
        EXPECT_EQ(combine.ImmediateLowpass(), 1);
        EXPECT_EQ(combine.FilterStack(), 1);
        return ReadSlot(combine, Combine::kSlotOut);
    }

    // Fills the whole result slot with a pattern. If the slot still equals Marked() after a step,
    // that step wrote nothing there. The hold ends with the function, leaving the slot free for
    // the step under test.
    void Mark()
    {
        CombineSlotHold out(*m_combine, Combine::kSlotOut, CombineSlotHold::Write);
        // GetSlotSize counts bytes, hence the division by 4 for 32-bit words.
        std::fill(out.Words(), out.Words() + m_combine->GetSlotSize() / 4, 0x5A5A5A5Au);
    }

    std::vector<uint32_t> Marked() const
    {
        return std::vector<uint32_t>(size_t(m_combine->GetSlotSize() / 4), 0x5A5A5A5Au);
    }

    // Members are built in this order and destroyed in reverse: the folder and the pictures exist
    // before SetUp loads the combiner, and they outlive it.
    const std::filesystem::path m_folder = KyTest::MakeTemporaryFolder("filter");
    CombineTest::Stack m_stack = CombineTest::MakeStack(3, 40, 30, 6);
    std::unique_ptr<Combine> m_combine;
};

TEST_F(EngineImageProcessCombineFilterTest, MaskBuildersBuildTheMaskAndSetTheEditingState)
{
    // Pairs a builder with the DFT function whose mask it must reproduce, and with the sub-mode
    // and code it must leave behind.
    struct Case
    {
        int (Combine::*builder)();
        void (DFT::*mask)(float*);
        int subMode;
        int code;
    };
    const Case cases[] = {
        {&Combine::ImmediateLowpass, &DFT::Low, 1, Combine::kCodeLowpass},
        {&Combine::ImmediateHighpass, &DFT::High, 2, Combine::kCodeHighpass},
        {&Combine::ImmediateBandpass, &DFT::Pass, 2, Combine::kCodeBandpass},
        {&Combine::ImmediateBandstop, &DFT::Stop, 2, Combine::kCodeBandstop},
        {&Combine::ImmediateButterworth, &DFT::Butterworth, 2, Combine::kCodeButterworth},
    };
    DFT& dft = m_combine->GetDFT();
    dft.m_low = 0.2f;
    dft.m_high = 0.4f;
    for (const Case& c : cases) {
        // 7 and 0 are values no row expects afterwards, so state left by the previous row cannot
        // make the checks pass.
        m_combine->SetSubMode(7);
        dft.m_filteringOn = 0;
        ASSERT_EQ(((*m_combine).*c.builder)(), 1) << c.code;
        EXPECT_EQ(m_combine->GetSubMode(), c.subMode);
        EXPECT_EQ(m_combine->GetFilterCode(), c.code);
        EXPECT_EQ(m_combine->GetCurrentCommand(), c.code);
        EXPECT_TRUE(dft.m_filteringOn);
        EXPECT_TRUE(m_combine->GetFirstEditFlag());
        // The slot is read as integer words but holds floats, so the comparison is bit for bit and
        // covers only the first MaskFloats() entries.
        std::vector<float> mask(size_t(dft.MaskFloats()));
        (dft.*c.mask)(mask.data());
        const std::vector<uint32_t> built = ReadSlot(*m_combine, Combine::kSlotDftFilter);
        EXPECT_EQ(std::memcmp(built.data(), mask.data(), mask.size() * sizeof(float)), 0) << c.code;
    }
}

// A parameter change re-filters the stored spectra into slot 100, as the
// stack filtered afresh with the new mask; the same parameters again only
// set the refresh flag.
TEST_F(EngineImageProcessCombineFilterTest, EditingFiltersOnceForTheSameParameters)
{
    // Filters with 0.3 first, so that the edit to 0.5 below starts from stored spectra and a
    // different mask. A second combiner that only ever saw 0.5 gives the expected words.
    StackLowpass(*m_combine, 0.3f);
    auto fresh = Load();
    const std::vector<uint32_t> expected = StackLowpass(*fresh, 0.5f);
    m_combine->GetDFT().m_high = 0.5f;
    ASSERT_EQ(m_combine->editlowpass(), 1);
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), expected);
    Mark();
    ASSERT_EQ(m_combine->editlowpass(), 1);
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), Marked());
    EXPECT_TRUE(m_combine->GetRefreshFlag());
    // The filter code's edit, with a change, filters again.
    m_combine->GetDFT().m_high = 0.3f;
    ASSERT_EQ(m_combine->rework_filter(), 1);
    // Only colours can match here: Mark left 0x5A in the top bytes, and the filter does not
    // overwrite them, while the fresh combiner never had the pattern.
    EXPECT_EQ(Colours(*m_combine, ReadSlot(*m_combine, Combine::kSlotOut)),
              Colours(*m_combine, StackLowpass(*Load(), 0.3f)));
}

// Filtering all frames filters each listed frame in place and clears the
// command and the filter code, after which rework_filter has nothing to do.
TEST_F(EngineImageProcessCombineFilterTest, FilteringAllFramesLeavesNothingToRework)
{
    m_combine->GetDFT().m_high = 0.4f;
    ASSERT_EQ(m_combine->ImmediateLowpass(), 1);
    // The expected frames are computed before filterallframes runs, because it overwrites the
    // frame slots that serve as input.
    std::vector<std::vector<uint32_t>> expected;
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<uint32_t> words = ReadSlot(*m_combine, frame);
        // The output starts as a copy of the input, so bytes that filterframe does not write equal
        // those left by filtering in place.
        std::vector<uint32_t> filtered = words;
        ASSERT_EQ(m_combine->filterframe(words.data(), filtered.data()), 1);
        expected.push_back(filtered);
    }
    ASSERT_EQ(m_combine->filterallframes(), 1);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(ReadSlot(*m_combine, frame), expected[frame]) << frame;
    EXPECT_EQ(m_combine->GetCurrentCommand(), 0);
    EXPECT_EQ(m_combine->GetFilterCode(), 0);
    Mark();
    const int subMode = m_combine->GetSubMode();
    ASSERT_EQ(m_combine->rework_filter(), 1);
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), Marked());
    EXPECT_EQ(m_combine->GetSubMode(), subMode);
}

// Out-of-range values that end an edit: a band width outside 0 .. 1 and a
// negative threshold or brightness are clamped, and nothing else happens.
TEST_F(EngineImageProcessCombineFilterTest, OutOfRangeValuesAreClampedAndEndTheEdit)
{
    // Gives the edits a filtered stack to work on.
    StackLowpass(*m_combine, 0.3f);
    DFT& dft = m_combine->GetDFT();
    struct Case
    {
        const char* what;
        float* value;
        float given;
        float clamped;
        int (Combine::*edit)();
    };
    const Case cases[] = {
        {"band width", &dft.m_bandWidth, 1.5f, 1.0f, &Combine::editbandstop},
        {"band width", &dft.m_bandWidth, -0.5f, 0.0f, &Combine::editbandstop},
        {"threshold", &dft.m_threshold, -3.0f, 0.0f, &Combine::editthreshold},
        {"brightness", &dft.m_brightness, -1.0f, 0.0f, &Combine::editbrightness},
    };
    for (const Case& c : cases) {
        Mark();
        const int subMode = m_combine->GetSubMode();
        const int command = m_combine->GetCurrentCommand();
        *c.value = c.given;
        // Clamping is not a failure: the edit still returns 1. For example, a band width of 1.5
        // becomes 1.0, and slot 100, sub-mode and command stay as they were.
        ASSERT_EQ(((*m_combine).*c.edit)(), 1) << c.what;
        EXPECT_EQ(*c.value, c.clamped) << c.what;
        EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), Marked()) << c.what;
        EXPECT_EQ(m_combine->GetSubMode(), subMode) << c.what;
        EXPECT_EQ(m_combine->GetCurrentCommand(), command) << c.what;
    }
    // A band width within range then edits.
    dft.m_bandWidth = 0.5f;
    // The counterpart to the loop: it shows that editbandstop does write slot 100 here, so the
    // surviving marks above come from the clamping.
    Mark();
    ASSERT_EQ(m_combine->editbandstop(), 1);
    EXPECT_NE(ReadSlot(*m_combine, Combine::kSlotOut), Marked());
}

// The sub-mode and command an edit leaves, by filtering state, output mode
// and the sub-mode it starts from.
TEST_F(EngineImageProcessCombineFilterTest, EditsMoveTheSubModeByTheirTables)
{
    StackLowpass(*m_combine, 0.3f);
    struct Case
    {
        int (Combine::*edit)();
        bool filtering;
        int outputMode;
        int from;
        int subMode;
        int command;
    };
    // In these rows output mode 2 can lead to sub-mode 10 with the brightness command, and mode 3
    // to 11 with the threshold command. Starting from 9, 10 or 12 leaves the filter's own code
    // instead: editbandstop in mode 3 goes from 6 to 11, but from 10 to 5.
    const Case cases[] = {
        {&Combine::editlowpass, false, 1, 5, 1, Combine::kCodeLowpass},
        {&Combine::editlowpass, false, 1, 0, 2, Combine::kCodeLowpass},
        {&Combine::editbutterworth, false, 1, 1, 4, Combine::kCodeButterworth},
        {&Combine::editbutterworth, false, 1, 6, 2, Combine::kCodeButterworth},
        {&Combine::edithighpass, true, 1, 5, 1, Combine::kCodeHighpass},
        {&Combine::edithighpass, true, 2, 9, 2, Combine::kCodeHighpass},
        {&Combine::edithighpass, true, 2, 6, 10, Combine::kCommandBrightness},
        {&Combine::editbandpass, true, 3, 4, 11, Combine::kCommandThreshold},
        {&Combine::editbandpass, true, 1, 12, 1, Combine::kCodeBandpass},
        {&Combine::editbandpass, true, 2, 0, 10, Combine::kCommandBrightness},
        {&Combine::editbandstop, false, 1, 3, 5, Combine::kCodeBandstop},
        {&Combine::editbandstop, false, 1, 4, 2, Combine::kCodeBandstop},
        {&Combine::editbandstop, false, 1, 7, 1, Combine::kCodeBandstop},
        {&Combine::editbandstop, true, 1, 3, 5, Combine::kCodeBandstop},
        {&Combine::editbandstop, true, 3, 6, 11, Combine::kCommandThreshold},
        {&Combine::editbandstop, true, 3, 10, 5, Combine::kCodeBandstop},
        {&Combine::editbandstop, true, 2, 9, 5, Combine::kCodeBandstop},
    };
    DFT& dft = m_combine->GetDFT();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // Edits change the sub-mode, so each row sets its full starting state and does not depend
        // on the row before it.
        dft.m_filteringOn = c.filtering;
        dft.m_outputMode = c.outputMode;
        m_combine->SetSubMode(c.from);
        ASSERT_EQ(((*m_combine).*c.edit)(), 1) << k;
        EXPECT_EQ(m_combine->GetSubMode(), c.subMode) << k;
        EXPECT_EQ(m_combine->GetCurrentCommand(), c.command) << k;
    }
}

// Unfiltered, a low pass edit shows its mask in slot 100.
TEST_F(EngineImageProcessCombineFilterTest, AnUnfilteredEditShowsItsMask)
{
    DFT& dft = m_combine->GetDFT();
    ASSERT_EQ(m_combine->ImmediateLowpass(), 1);
    // Must follow ImmediateLowpass, which switches filtering on. The new upper limit then makes
    // the edit's mask differ from the one just built.
    dft.m_filteringOn = 0;
    dft.m_high = 0.6f;
    ASSERT_EQ(m_combine->editlowpass(), 1);
    std::vector<float> mask(size_t(dft.MaskFloats()));
    dft.Low(mask.data());
    // Starts from slot 100 of a fresh combiner, so any word VisualizeFilter leaves alone has its
    // initial value on both sides.
    std::vector<uint32_t> expected = ReadSlot(*Load(), Combine::kSlotOut);
    dft.VisualizeFilter(expected.data(), mask.data());
    EXPECT_EQ(ReadSlot(*m_combine, Combine::kSlotOut), expected);
}

// The active frame in and out again without a filter keeps its bytes.
TEST_F(EngineImageProcessCombineFilterTest, TransformInAndOutKeepsTheActiveFrame)
{
    ASSERT_EQ(m_combine->dftReset(), 1);
    ASSERT_EQ(m_combine->dftIn(), 1);
    EXPECT_TRUE(m_combine->GetDFT().m_colourSpectra);
    ASSERT_EQ(m_combine->dftOut(), 1);
    const std::vector<uint32_t> frame = ReadSlot(*m_combine, m_combine->GetActiveFrame());
    const std::vector<uint32_t> out = ReadSlot(*m_combine, Combine::kSlotOut);
    // Widened before multiplying, so the product is formed in 64 bits.
    const int64_t area = int64_t(m_combine->GetPaddedWidth()) * m_combine->GetPaddedHeight();
    // The round trip must return the exact colour bytes, with no tolerance for rounding. The top
    // byte and words past the padded area are not compared.
    for (int64_t i = 0; i < area; ++i)
        ASSERT_EQ(out[i] & 0xFFFFFF, frame[i] & 0xFFFFFF) << i;
}

} // namespace
