// Focus stacking on Laplacian pyramids: every frame's channels are split
// into detail levels, weighted or selected per element by the local contrast
// of the frame's grey picture, and put together again with a mild gain on the
// fine levels. Also the depth map that the selection gives. All arithmetic is
// 32-bit integer arithmetic with division toward zero.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The weights of the two stackings: fine-level gain (P1), output gain (P2)
// and coarse-level gain (P3), in per cent.
constexpr int kWeightedP1 = 150;
// Sums in the weighted stacking are already divided by 16, so PyramidOutput turns a stored 200
// with gain 110 into 200 * 16 * 110 / 1600 = 220.
constexpr int kWeightedP2 = 110;
constexpr int kWeightedP3 = 90;
constexpr int kMaximumP1 = 125;
constexpr int kMaximumP2 = 107;
constexpr int kMaximumP3 = 93;
// The 5 x 5 mean is not worth splitting over fewer rows.
constexpr int kLeastMeanRows = 511;
// Levels below this number take the fine-level gain.
constexpr int kGainLevels = 4;
// The depth map looks at three levels, with this coefficient threshold a level.
constexpr int kDepthLevels = 3;
// Coefficients carry 16 units per grey step (see PinChannel), so 48 is three grey steps.
// PyramidDepth1 scales it by level: with three levels, level 2 must pass 96, level 1 must pass 48,
// and level 0 is tested against twice the value, 96.
constexpr int kDepthThreshold = 48;
constexpr int kDepthIslands = 5;

// Right shifts that bring a channel to the low byte, indexed by channel number: 1 red, 2 green, 3
// blue. Entry 0 is only a placeholder, since ChannelPyramid rejects 0.
constexpr int kChannelShift[4] = {0, 16, 8, 0};

// The 1 2 1 kernel at element at of a level width wide (sum 16).
int Kernel(const int32_t* a, int64_t at, int width)
{
    // Reads one element beyond at on each side, so at must not lie in the outermost row or column.
    // Callers therefore walk rows 1 to h - 2 and columns 1 to w - 2, and fill the outer ring of
    // their result afterwards.
    const int32_t* up = a + at - width;
    const int32_t* down = a + at + width;
    return up[-1] + 2 * up[0] + up[1] + 2 * a[at - 1] + 4 * a[at] + 2 * a[at + 1] + down[-1] + 2 * down[0] + down[1];
}

// The rest of the code reads a record as a plain word: bit 0 says that a frame was recorded, and
// the bits from 16 up give its number, so frame 5 reads as 5 << 16 | 1. A zero word therefore
// means that no frame was chosen, which is distinct from frame 0.
uint32_t Record(int frame)
{
    CEngineImageProcessCombinePDEPTH record{};
    record.parts.flag = 1;
    record.parts.frame = static_cast<uint16_t>(frame);
    return record.value;
}

} // namespace

// Lays out the levels for an nW x nH picture. Each level has a margin of two around its inner
// elements, hence the + 4. Level 0 lives in slots of its own, so offsets count from level 1. A
// width of 100 gives 104, 54, 30, 18, 12, 8, 6.
CombinePyramidLevels CombinePyramidLevels::For(int nW, int nH)
{
    CombinePyramidLevels p;
    p.width[0] = nW + 4;
    p.height[0] = nH + 4;
    p.width[1] = nW / 2 + 4;
    p.height[1] = nH / 2 + 4;
    int L = 1;
    for (; L < kMaxCount; ++L) {
        // Both sides must have arrived, so the longer one decides the number of levels. The
        // shorter one waits meanwhile: a side of 6 gives 2 / 2 + 4 = 5, is widened to 6 and so
        // stays 6.
        if (p.width[L] == kTopSide && p.height[L] == kTopSide)
            break;
        p.offset[L + 1] = p.offset[L] + p.Elements(L);
        int w = (p.width[L] - 4) / 2 + 4;
        int h = (p.height[L] - 4) / 2 + 4;
        // Sides from level 2 on are kept even. A width of 54 halves to 25 + 4 = 29 and becomes 30;
        // the flag remembers that the added column is margin, not picture, so that LastColumn
        // leaves it out.
        if (w % 2 != 0) {
            ++w;
            p.widened[L + 1] = 1;
        }
        if (h % 2 != 0) {
            ++h;
            p.heightened[L + 1] = 1;
        }
        p.width[L + 1] = w;
        p.height[L + 1] = h;
    }
    p.count = L;
    // One further level of the top level's size follows it, because the descent also reduces the
    // top level and needs room for the result. The arrays must thus have an entry count + 1, and
    // size, the length of one whole pyramid section, includes this extra level.
    p.offset[L + 1] = p.offset[L] + p.Elements(L);
    p.width[L + 1] = p.width[L];
    p.height[L + 1] = p.height[L];
    p.size = p.offset[L + 1] + p.Elements(L + 1);
    return p;
}

int CombinePyramidLevels::LastRow(int level) const
{
    // The margin below the inner rows is two rows, or three where a padding row was added. With a
    // height of 30 the last inner row is 26 if the level was heightened and 27 if not.
    return height[level] - 1 - (level != 0 && heightened[level] ? 3 : 2);
}

int CombinePyramidLevels::LastColumn(int level) const
{
    return width[level] - 1 - (level >= 2 && widened[level] ? 3 : 2);
}

// --- level tables and margins ----------------------------------------------------

void CEngineImageProcessCombine::initialize_pyramid()
{
    m_pyramid = CombinePyramidLevels::For(m_nW, m_nH);
    m_pyramidLevels = m_pyramid.count;
}

// Gives 0 when nothing is loaded and -4 when a slot cannot be held; in the latter case the slots
// before it are already zeroed. The stacking steps add to, or compare with, what these slots hold,
// so they must start from zeros.
int CEngineImageProcessCombine::PyramidClear()
{
    if (!Loaded())
        return 0;
    for (int slot = kSlotFirstPyramid; slot < kSlotGrab; ++slot) {
        CombineSlotHold hold(*this, slot, CombineSlotHold::Write);
        if (!hold)
            return -4;
        std::fill(hold.Words(), hold.Words() + m_slotSize / 4, 0u);
    }
    initialize_pyramid();
    return 1;
}

// Columns first, then whole rows: the margin repeats the outermost inner
// column and row.
void CEngineImageProcessCombine::psetEdges(int32_t* level, int L) const
{
    const int w = m_pyramid.width[L];
    const int h = m_pyramid.height[L];
    // Two or three columns, depending on padding. In a widened level of width 30, columns 27 to 29
    // take the value of column 26; the padding column is thus treated exactly like margin.
    const int tailColumns = w - 1 - m_pyramid.LastColumn(L);
    const int tailRows = h - 1 - m_pyramid.LastRow(L);
    for (int y = 0; y < h; ++y) {
        int32_t* line = level + int64_t(y) * w;
        line[0] = line[1] = line[2];
        for (int k = 1; k <= tailColumns; ++k)
            line[w - k] = line[w - tailColumns - 1];
    }
    std::copy(level + 2 * w, level + 3 * w, level);
    std::copy(level + 2 * w, level + 3 * w, level + w);
    const int32_t* last = level + int64_t(h - tailRows - 1) * w;
    for (int k = 1; k <= tailRows; ++k)
        std::copy(last, last + w, level + int64_t(h - k) * w);
}

// Fills the narrower margin left by loops that compute rows 1 to h - 2 and columns 1 to w - 2. In
// a widened level the last computed column is overwritten too, so the two rightmost columns repeat
// column w - 3.
void CEngineImageProcessCombine::psetEdges_small(int32_t* level, int L) const
{
    const int w = m_pyramid.width[L];
    const int h = m_pyramid.height[L];
    const int tailColumns = L >= 2 && m_pyramid.widened[L] ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        int32_t* line = level + int64_t(y) * w;
        line[0] = line[1];
        for (int k = 1; k <= tailColumns; ++k)
            line[w - k] = line[w - tailColumns - 1];
    }
    std::copy(level + w, level + 2 * w, level);
    std::copy(level + int64_t(h - 2) * w, level + int64_t(h - 1) * w, level + int64_t(h - 1) * w);
}

// --- building the pyramids ---------------------------------------------------------

// (sum of the 25 values around + 12) / 25; the margin is filled as a level's,
// so that the reduce of the smallest level reads only what was written.
void CEngineImageProcessCombine::psmoothe(const int32_t* level, int L, int32_t* output)
{
    const int w = m_pyramid.width[L];
    const int h = m_pyramid.height[L];
    RunRows(w, h,
            [=](int start, int step) {
                // Sums over five rows are formed once per column and then reused by five
                // neighbouring outputs, so a row costs two short sums per element instead of 25
                // reads. Each share of the rows has a buffer of its own, as the shares may run
                // side by side.
                std::vector<int32_t> columns(static_cast<size_t>(w));
                for (int r = 2 + start; r <= h - 3; r += step) {
                    for (int c = 0; c < w; ++c) {
                        int32_t sum = 0;
                        for (int dr = -2; dr <= 2; ++dr)
                            sum += level[int64_t(r + dr) * w + c];
                        columns[c] = sum;
                    }
                    int32_t* line = output + int64_t(r) * w;
                    // Adding 12 before the division rounds the mean to the nearest whole number
                    // for the non-negative values found here: a sum of 37 gives 49 / 25 = 1, and
                    // 38 gives 50 / 25 = 2.
                    for (int c = 2; c <= w - 3; ++c)
                        line[c] = (columns[c - 2] + columns[c - 1] + columns[c] + columns[c + 1] + columns[c + 2] + 12) /
                                  25;
                }
            },
            kLeastMeanRows);
    psetEdges(output, L);
}

// Every inner element of level Lc into its 2 x 2 block of level Lc - 1.
void CEngineImageProcessCombine::ExpandLevel(const int32_t* coarse, int Lc, int32_t* expanded) const
{
    const int cw = m_pyramid.width[Lc];
    const int fw = m_pyramid.width[Lc - 1];
    const int lastRow = m_pyramid.LastRow(Lc);
    const int lastColumn = m_pyramid.LastColumn(Lc);
    RunRows(fw, lastRow - 1, [=](int start, int step) {
        for (int e = 2 + start; e <= lastRow; e += step) {
            // Coarse row e covers fine rows 2e - 2 and 2e - 1, so inner row 2 lands on rows 2 and
            // 3, and row 3 on rows 4 and 5. The same holds for columns. ReduceAndDetail gathers
            // its blocks with the same mapping, and pdascend uses its inverse.
            int32_t* top = expanded + int64_t(2 * e - 2) * fw;
            int32_t* bottom = top + fw;
            for (int x = 2; x <= lastColumn; ++x) {
                const int32_t v = coarse[int64_t(e) * cw + x];
                top[2 * x - 2] = top[2 * x - 1] = bottom[2 * x - 2] = bottom[2 * x - 1] = v;
            }
        }
    });
    psetEdges(expanded, Lc - 1);
}

// The kernel over the expanded level, / 16, one-element margin filled.
void CEngineImageProcessCombine::SmoothLevel(const int32_t* expanded, int L, int32_t* smoothed) const
{
    const int w = m_pyramid.width[L];
    const int h = m_pyramid.height[L];
    // The loop starts at row 1, inside the two-element margin, so expanded must have had its
    // margin filled by ExpandLevel first. The result goes to a separate buffer because each
    // element still needs its unsmoothed neighbours.
    RunRows(w, h, [=](int start, int step) {
        for (int r = 1 + start; r <= h - 2; r += step)
            for (int c = 1; c <= w - 2; ++c) {
                const int64_t at = int64_t(r) * w + c;
                smoothed[at] = Kernel(expanded, at, w) / 16;
            }
    });
    psetEdges_small(smoothed, L);
}

// One step down for a channel. It leaves the detail in level itself and writes the reduced level
// twice: at its offset in next, where the following step turns it into detail in turn, and one
// section (size elements) further on, where it stays untouched for PyramidReconstruct.
void CEngineImageProcessCombine::pdecend(int32_t* level, int L, int32_t* next, int32_t* scratch)
{
    psmoothe(level, L, scratch);
    const int64_t o1 = m_pyramid.offset[L + 1];
    // scratch serves twice here. It is first the smoothed source of the reduction and is then
    // overwritten by the expanded level; this works because ReduceAndDetail finishes the reduction
    // before it expands.
    ReduceAndDetail(scratch, level, L, next + o1, next + m_pyramid.size + o1, scratch, false);
}

// The contrast pyramid's step: the 2 x 2 mean (no smoothing) into the next
// level, and the squared detail of this one.
void CEngineImageProcessCombine::pdecendw(int32_t* level, int L, int32_t* next, int32_t* scratch)
{
    // level is both the source and the target. The means are complete before any element is
    // replaced by its squared detail, so the next level is built from the unchanged values.
    ReduceAndDetail(level, level, L, next + m_pyramid.offset[L + 1], nullptr, scratch, true);
}

// The 2 x 2 means of source into the inner elements of the next level (and
// of copy), margins filled; then level L less the expanded next level (or
// that difference squared), its one-element margin filled.
void CEngineImageProcessCombine::ReduceAndDetail(const int32_t* source, int32_t* level, int L, int32_t* coarse,
                                                 int32_t* copy, int32_t* scratch, bool squared)
{
    // The order matters: reduce, fill the margins of the new level, expand it, then subtract. The
    // new level has to be whole before it is expanded, and level keeps its original values until
    // the subtraction, which lets source be level itself.
    const int w = m_pyramid.width[L];
    const int h = m_pyramid.height[L];
    const int L1 = L + 1;
    const int w1 = m_pyramid.width[L1];
    const int lastRow = m_pyramid.LastRow(L1);
    const int lastColumn = m_pyramid.LastColumn(L1);
    RunRows(w1, lastRow - 1, [=](int start, int step) {
        for (int e = 2 + start; e <= lastRow; e += step) {
            const int32_t* top = source + int64_t(2 * e - 2) * w;
            const int32_t* bottom = top + w;
            // With a padded level the last block can reach one column into the margin of source,
            // for instance column 27 of a widened level of width 30. The margin of source must
            // therefore be filled before this runs.
            for (int x = 2; x <= lastColumn; ++x) {
                const int32_t v = (top[2 * x - 2] + top[2 * x - 1] + bottom[2 * x - 2] + bottom[2 * x - 1]) / 4;
                coarse[int64_t(e) * w1 + x] = v;
                if (copy)
                    copy[int64_t(e) * w1 + x] = v;
            }
        }
    });
    psetEdges(coarse, L1);
    if (copy)
        psetEdges(copy, L1);
    ExpandLevel(coarse, L1, scratch);
    RunRows(w, h, [=](int start, int step) {
        for (int r = 1 + start; r <= h - 2; r += step)
            for (int c = 1; c <= w - 2; ++c) {
                const int64_t at = int64_t(r) * w + c;
                // What is subtracted here is computed in the same way as what SmoothLevel adds
                // back on the way up, so without gains an unmixed level returns to its old value.
                // The detail can be negative; squaring drops the sign and leaves a measure of
                // contrast.
                const int32_t d = level[at] - Kernel(scratch, at, w) / 16;
                level[at] = squared ? d * d : d;
            }
    });
    psetEdges_small(level, L);
}

// Brings one channel of a frame into level 0 in slot 128. Bytes are scaled by 16, so 255 becomes
// 4080, which leaves the integer divisions of the descent four fractional bits to work with.
int CEngineImageProcessCombine::PinChannel(int frame, int shift)
{
    if (!Loaded())
        return 0;
    CombineSlotHold picture(*this, frame, CombineSlotHold::Read);
    CombineSlotHold level(*this, kSlotFirstTemp, CombineSlotHold::Write);
    if (!picture || !level)
        return -4;
    const uint32_t* words = picture.Words();
    int32_t* out = level.Ints();
    const int w0 = m_pyramid.width[0];
    const int nW = m_nW;
    // The picture has no margin, while level 0 has two elements on each side, so picture element
    // (r, c) goes to (r + 2, c + 2). PyramidOutput and pdout3 undo the same shift.
    RunSplit(m_nW, m_nH, [=, this](int start, int step) {
        for (int r = start; r < m_nH; r += step)
            for (int c = 0; c < nW; ++c)
                out[int64_t(r + 2) * w0 + c + 2] = static_cast<int32_t>((words[int64_t(r) * nW + c] >> shift) & 0xFF) * 16;
    });
    psetEdges(out, 0);
    picture.Release();
    DropFrame(frame);
    return 1;
}

int CEngineImageProcessCombine::pinr(int frame)
{
    return PinChannel(frame, 16);
}

int CEngineImageProcessCombine::ping(int frame)
{
    return PinChannel(frame, 8);
}

int CEngineImageProcessCombine::pinb(int frame)
{
    return PinChannel(frame, 0);
}

// Builds the contrast pyramid that the three channel steps share: squared detail of level 0 in
// slot 132 and of the coarser levels in slot 133. Slot 131 is only working space.
int CEngineImageProcessCombine::pinw(int frame)
{
    if (!Loaded())
        return 0;
    const int N = m_pyramid.count;
    // With two or fewer levels in use this reports success without building anything, and the
    // contrast slots keep what they held.
    if (std::min(m_pyramidUseLevels, N + 1) <= 2)
        return 1;
    CombineSlotHold grey(*this, kSlotFirstTemp + 4, CombineSlotHold::Write);
    CombineSlotHold levels(*this, kSlotFirstTemp + 5, CombineSlotHold::Write);
    CombineSlotHold scratch(*this, kSlotFirstTemp + 3, CombineSlotHold::Write);
    if (!grey || !levels || !scratch)
        return -4;
    {
        // The block ends the read hold on the picture before DropFrame is called for the same
        // frame, as PinChannel does with its explicit Release.
        CombineSlotHold picture(*this, frame, CombineSlotHold::Read);
        if (!picture)
            return -4;
        const uint32_t* words = picture.Words();
        int32_t* out = grey.Ints();
        const int w0 = m_pyramid.width[0];
        const int nW = m_nW;
        RunSplit(m_nW, m_nH, [=, this](int start, int step) {
            for (int r = start; r < m_nH; r += step)
                for (int c = 0; c < nW; ++c) {
                    const uint32_t v = words[int64_t(r) * nW + c];
                    // The grey value is not scaled by 16 as the channels are. Detail then stays
                    // within 255 either way and its square within 65025, which matters because
                    // PyramidWeight1 multiplies it by coefficients and sums over the frames in 32
                    // bits.
                    out[int64_t(r + 2) * w0 + c + 2] =
                        static_cast<int32_t>(((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3;
                }
        });
        psetEdges(out, 0);
    }
    DropFrame(frame);
    // The loop includes N, so the top level is reduced once more into the extra level behind it
    // and itself becomes squared detail. Each pass needs the level that the previous pass wrote,
    // so the order cannot be changed.
    for (int L = 0; L <= N; ++L)
        pdecendw(L == 0 ? grey.Ints() : levels.Ints() + m_pyramid.offset[L], L, levels.Ints(), scratch.Ints());
    scratch.Release();
    if (m_lean)
        DiscardBuffer(scratch.Slot());
    return 1;
}

// Expects PinChannel to have filled slot 128, and replaces that level by its detail. Slot 129 then
// holds two sections: the details from offset 0 and the untouched reduced levels from offset size.
// The contrast slots 132 and 133 are left alone, so one contrast pyramid serves the three
// channels.
int CEngineImageProcessCombine::ptempbuild()
{
    if (!Loaded())
        return 0;
    CombineSlotHold level0(*this, kSlotFirstTemp, CombineSlotHold::Write);
    CombineSlotHold levels(*this, kSlotFirstTemp + 1, CombineSlotHold::Write);
    CombineSlotHold scratch(*this, kSlotFirstTemp + 3, CombineSlotHold::Write);
    if (!level0 || !levels || !scratch)
        return -4;
    for (int L = 0; L <= m_pyramid.count; ++L)
        pdecend(L == 0 ? level0.Ints() : levels.Ints() + m_pyramid.offset[L], L, levels.Ints(), scratch.Ints());
    scratch.Release();
    if (m_lean)
        DiscardBuffer(scratch.Slot());
    return 1;
}

// --- weighted average --------------------------------------------------------------

// The contrast pyramid of the frame, then one channel step per channel.
int CEngineImageProcessCombine::PyramidChannels(int frame, int (CEngineImageProcessCombine::*step)(int, int, int))
{
    // Contrast comes first because the channel steps read it. A result other than 1 ends the frame
    // at once, and the channels already added stay in the sums.
    if (const int r = pinw(frame); r != 1)
        return r;
    for (int channel = 1; channel <= 3; ++channel)
        if (const int r = (this->*step)(channel, frame, channel); r != 1)
            return r;
    return 1;
}

int CEngineImageProcessCombine::PyramidWeight(int frame)
{
    return PyramidChannels(frame, &CEngineImageProcessCombine::PyramidWeight1);
}

// The Laplacian pyramid of one channel of a frame in slots 128 and 129.
int CEngineImageProcessCombine::ChannelPyramid(int channel, int frame, int input)
{
    if (channel < 1 || channel > 3 || input < 1 || input > 3)
        return 0;
    if (const int r = PinChannel(frame, kChannelShift[input]); r != 1)
        return r;
    return ptempbuild();
}

// Every element adds its contrast times its coefficient / 16 to the sums and
// its contrast to the weight sums.
int CEngineImageProcessCombine::PyramidWeight1(int channel, int frame, int input)
{
    if (const int r = ChannelPyramid(channel, frame, input); r != 1)
        return r;
    const int64_t T = m_pyramid.size;
    // Passed to RunRows as the least number of rows worth splitting, so the small levels near the
    // top are not shared out among the threads.
    const unsigned shareRows = m_threads + 1;
    {
        CombineSlotHold levels(*this, kSlotFirstTemp + 1, CombineSlotHold::Read);
        CombineSlotHold contrast(*this, kSlotFirstTemp + 5, CombineSlotHold::Read);
        CombineSlotHold store(*this, 114 + channel, CombineSlotHold::Write);
        if (!levels || !contrast || !store)
            return -4;
        const int32_t* p = levels.Ints();
        const int32_t* w = contrast.Ints();
        int32_t* a = store.Ints();
        // The store slot has three sections of size elements: weighted sums, the reduced levels,
        // and weight sums. The extra level behind the top is not carried over, since the way back
        // up starts at level count.
        for (int L = m_pyramid.count; L >= 1; --L) {
            const int width = m_pyramid.width[L];
            const int64_t o = m_pyramid.offset[L];
            RunRows(width, m_pyramid.height[L],
                    [=, this](int start, int step) {
                        for (int r = start; r < m_pyramid.height[L]; r += step)
                            for (int64_t k = o + int64_t(r) * width, end = k + width; k < end; ++k) {
                                // The shift rounds down, unlike a division: a coefficient of -17
                                // gives -2 here, where / 16 would give -1.
                                a[k] += w[k] * (p[k] >> 4);
                                a[2 * T + k] += w[k];
                                // Assigned, not added, so after the last frame this section holds
                                // that frame's reduced levels alone. PyramidReconstruct takes the
                                // base of the top level from here.
                                a[T + k] = p[T + k] >> 4;
                            }
                    },
                    shareRows);
        }
    }
    // Level 0 is handled apart because its sums and weight sums lie in slots of their own, 112 to
    // 114 and 118 to 120, rather than in sections of the store.
    CombineSlotHold level0(*this, kSlotFirstTemp, CombineSlotHold::Read);
    CombineSlotHold contrast0(*this, kSlotFirstTemp + 4, CombineSlotHold::Read);
    CombineSlotHold sums(*this, 111 + channel, CombineSlotHold::Write);
    CombineSlotHold weights(*this, 117 + channel, CombineSlotHold::Write);
    if (!level0 || !contrast0 || !sums || !weights)
        return -4;
    const int32_t* p = level0.Ints();
    const int32_t* w = contrast0.Ints();
    int32_t* s = sums.Ints();
    int32_t* e = weights.Ints();
    const int width = m_pyramid.width[0];
    const int height = m_pyramid.height[0];
    RunRows(width, height,
            [=](int start, int step) {
                for (int r = start; r < height; r += step)
                    for (int64_t k = int64_t(r) * width, end = k + width; k < end; ++k) {
                        s[k] += w[k] * (p[k] >> 4);
                        e[k] += w[k];
                    }
            },
            shareRows);
    return 1;
}

// One step up in the weighted stacking: fine enters as a weighted sum of details and leaves as the
// finished level L - 1, ready to be the coarse input of the next step. L is the number of the
// coarse level.
void CEngineImageProcessCombine::pWascend(const int32_t* coarse, int L, int32_t* fine, const int32_t* fineWeights,
                                          int32_t* expanded, int32_t* smoothed)
{
    const int N = m_pyramid.count;
    ExpandLevel(coarse, L, expanded);
    SmoothLevel(expanded, L - 1, smoothed);
    // The gain fades with the level. With P1 = 150, L = 1 gives 100 + 50 * 11 / 12 = 145, L = 2
    // gives 141 and L = 3 gives 137; from L = 4 on it is 100.
    const int a = L < kGainLevels ? 100 + (m_pyramidP1 - 100) * (12 - L) / 12 : 100;
    // The coarse part is damped only slightly, and often not at all because of the whole-number
    // division. With P3 = 90 and N = 10, L = 8 gives 100 - 80 / 80 = 99, while L = 7 gives 70 / 80
    // = 0 and stays at 100.
    const int b = std::abs(L - N) <= 1 ? 100 : 100 + L * (m_pyramidP3 - 100) / (8 * N);
    const int width = m_pyramid.width[L - 1];
    const int height = m_pyramid.height[L - 1];
    RunRows(width, height, [=](int start, int step) {
        for (int r = start; r < height; r += step)
            for (int64_t k = int64_t(r) * width, end = k + width; k < end; ++k) {
                // The gain is applied by shrinking the divisor. A sum of 2900 with weight 290
                // averages 10; at a = 145 the divisor is 200 and the result 14. A weight of 0, or
                // one so small that it rounds to 0, such as 1, leaves just the coarse part and
                // avoids a division by zero.
                const int q = fineWeights[k] * 100 / a;
                if (L > 1)
                    fine[k] = q != 0 ? fine[k] / q + b * smoothed[k] / 100 : b * smoothed[k] / 100;
                else
                    fine[k] = q != 0 ? fine[k] / q + smoothed[k] : smoothed[k];
            }
    });
}

int CEngineImageProcessCombine::PyramidWToOut1(int channel, int outputSlot)
{
    return PyramidReconstruct(channel, outputSlot, true);
}

// Same result as the collapse used by PyramidStack, but the sum slots are kept, since
// PyramidReconstruct works on copies of them.
int CEngineImageProcessCombine::PyramidWToOut()
{
    for (int channel = 1; channel <= 3; ++channel)
        if (const int r = PyramidWToOut1(channel, kSlotFirstTemp + channel); r != 1)
            return r;
    return pWout3(kSlotFirstTemp + 1, kSlotFirstTemp + 2, kSlotFirstTemp + 3);
}

// Level 0 of the three channels to bytes of slot 100: the weighted stacking
// keeps coefficients / 16 (taken as signed 28-bit numbers), the selection
// keeps them whole.
int CEngineImageProcessCombine::PyramidOutput(int redSlot, int greenSlot, int blueSlot, bool weighted)
{
    if (!Loaded())
        return 0;
    CombineSlotHold red(*this, redSlot, CombineSlotHold::Read);
    CombineSlotHold green(*this, greenSlot, CombineSlotHold::Read);
    CombineSlotHold blue(*this, blueSlot, CombineSlotHold::Read);
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    if (!red || !green || !blue || !out)
        return -4;
    const int32_t* channels[3] = {red.Ints(), green.Ints(), blue.Ints()};
    uint32_t* words = out.Words();
    const int w0 = m_pyramid.width[0];
    const int nW = m_nW;
    const int64_t P2 = m_pyramidP2;
    // Works in 64 bits, so the gain cannot overflow. Both branches end in grey steps: a selected
    // 3200 with P2 = 107 gives 3200 * 107 / 1600 = 214. Overshoot from the gains is clamped, so a
    // weighted 240 with P2 = 110 gives 264 and is stored as 255.
    const auto toByte = [weighted, P2](int32_t v) -> uint32_t {
        int64_t value;
        if (weighted) {
            const int32_t signed28 = static_cast<int32_t>(static_cast<uint32_t>(v) << 4) >> 4;
            value = int64_t(signed28) * 16 * P2 / 1600;
        } else {
            value = int64_t(v) * P2 / 1600;
        }
        return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
    };
    RunSplit(m_nW, m_nH, [=, this, &channels](int start, int step) {
        for (int r = start; r < m_nH; r += step)
            for (int c = 0; c < nW; ++c) {
                const int64_t at = int64_t(r + 2) * w0 + c + 2;
                // Blue goes to the low byte, green to the next and red to the third; the top byte
                // is set to 1 in every output word.
                words[int64_t(r) * nW + c] = toByte(channels[2][at]) | toByte(channels[1][at]) << 8 |
                                             toByte(channels[0][at]) << 16 | 0x01000000u;
            }
    });
    return 1;
}

int CEngineImageProcessCombine::pWout3(int redSlot, int greenSlot, int blueSlot)
{
    return PyramidOutput(redSlot, greenSlot, blueSlot, true);
}

int CEngineImageProcessCombine::PyramidWeightedAverageMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    return PyramidStack(frames, output, &CEngineImageProcessCombine::PyramidWeight,
                        {kWeightedP1, kWeightedP2, kWeightedP3}, [this] {
                            return PyramidCollapse(&CEngineImageProcessCombine::PyramidWToOut1,
                                                   &CEngineImageProcessCombine::pWout3);
                        });
}

// Every frame through step, the weights, then finish (the reconstruction
// into slot 100). The pyramid slots are fresh after the load, so they read
// as zeros without being cleared; each frame is let go once its step is done.
int CEngineImageProcessCombine::PyramidStack(std::vector<CKyImage*>& frames, CKyImage* output,
                                             int (CEngineImageProcessCombine::*step)(int),
                                             const std::array<int, 3>& weights, const std::function<int()>& finish)
{
    return CombineOnDemand(frames, output, [&] {
        // No transform runs here before the depth-map tail, which makes its
        // plans again: they need not be held beside the pyramids.
        m_dft.Destroy();
        initialize_pyramid();
        // Walks a copy of the list, so the loop stays valid even if m_frameList changes while a
        // frame is processed.
        for (const int frame : std::vector<int>(m_frameList)) {
            if (const int r = (this->*step)(frame); r != 1)
                return r;
            DropFrame(frame);
        }
        // The gains are needed only on the way back up, so they are set after the frames and
        // before finish, which reads them from the members.
        m_pyramidP1 = weights[0];
        m_pyramidP2 = weights[1];
        m_pyramidP3 = weights[2];
        m_pyramidUseLevels = m_pyramid.count + 1;
        return finish();
    });
}

// The channels one after the other, each channel's pyramid slots given up
// once it is back at level 0; the chosen contrasts are not needed for it.
int CEngineImageProcessCombine::PyramidCollapse(int (CEngineImageProcessCombine::*channelOut)(int, int),
                                                int (CEngineImageProcessCombine::*out3)(int, int, int))
{
    for (int slot = 121; slot <= 126; ++slot)
        DiscardBuffer(slot);
    // The finished channels collect in slots 129 to 131, while PyramidReconstruct uses 128, 132
    // and 133 as working space. A later channel therefore cannot overwrite an earlier one before
    // out3 joins the three.
    for (int channel = 1; channel <= 3; ++channel) {
        if (const int r = (this->*channelOut)(channel, kSlotFirstTemp + channel); r != 1)
            return r;
        for (const int slot : {111 + channel, 114 + channel, 117 + channel})
            DiscardBuffer(slot);
    }
    return (this->*out3)(kSlotFirstTemp + 1, kSlotFirstTemp + 2, kSlotFirstTemp + 3);
}

// --- maximum contrast -----------------------------------------------------------------

int CEngineImageProcessCombine::PyramidMax(int frame)
{
    return PyramidChannels(frame, &CEngineImageProcessCombine::PyramidMax1);
}

// Every element keeps the coefficient of the frame with the highest contrast
// there; the depth record follows the strongest coefficient.
int CEngineImageProcessCombine::PyramidMax1(int channel, int frame, int input)
{
    if (const int r = ChannelPyramid(channel, frame, input); r != 1)
        return r;
    const int64_t T = m_pyramid.size;
    const uint32_t record = Record(frame);
    const unsigned shareRows = m_threads + 1;
    // One element: coefficient, contrast, chosen coefficient, chosen contrast
    // and depth record.
    const auto choose = [record](int32_t coefficient, int32_t contrast, int32_t& chosen, int32_t& chosenContrast,
                                 uint32_t& depth) {
        // This test must come first, as it compares with the coefficient chosen before this frame.
        // The two choices are independent: with 40 chosen at contrast 9, a new -50 at contrast 4
        // takes the depth record, yet 40 stays the coefficient.
        if (std::abs(chosen) < std::abs(coefficient))
            depth = record;
        // The comparison is strict, so on a tie the earlier frame wins, and an element whose
        // contrast is zero in every frame keeps its initial coefficient of 0.
        if (std::abs(chosenContrast) < std::abs(contrast)) {
            chosen = coefficient;
            chosenContrast = contrast;
        }
    };
    {
        CombineSlotHold levels(*this, kSlotFirstTemp + 1, CombineSlotHold::Read);
        CombineSlotHold contrast(*this, kSlotFirstTemp + 5, CombineSlotHold::Read);
        CombineSlotHold store(*this, 114 + channel, CombineSlotHold::Write);
        CombineSlotHold chosenContrast(*this, 123 + channel, CombineSlotHold::Write);
        if (!levels || !contrast || !store || !chosenContrast)
            return -4;
        const int32_t* p = levels.Ints();
        const int32_t* w = contrast.Ints();
        int32_t* a = store.Ints();
        // The third section of the store, which holds weight sums in the weighted stacking, holds
        // depth records here. The two stackings can therefore not share a filled store.
        auto* records = reinterpret_cast<uint32_t*>(a + 2 * T);
        int32_t* cc = chosenContrast.Ints();
        for (int L = m_pyramid.count; L >= 1; --L) {
            const int width = m_pyramid.width[L];
            const int height = m_pyramid.height[L];
            const int64_t o = m_pyramid.offset[L];
            RunRows(width, height,
                    [=](int start, int step) {
                        for (int r = start; r < height; r += step)
                            for (int64_t k = o + int64_t(r) * width, end = k + width; k < end; ++k) {
                                choose(p[k], w[k], a[k], cc[k], records[k]);
                                // As in the weighted stacking, the last frame's reduced levels
                                // remain here, but at full scale and not divided by 16. That is
                                // why PyramidOutput needs to know which stacking it serves.
                                a[T + k] = p[T + k];
                            }
                    },
                    shareRows);
        }
    }
    CombineSlotHold level0(*this, kSlotFirstTemp, CombineSlotHold::Read);
    CombineSlotHold contrast0(*this, kSlotFirstTemp + 4, CombineSlotHold::Read);
    CombineSlotHold chosen0(*this, 111 + channel, CombineSlotHold::Write);
    CombineSlotHold records0(*this, 117 + channel, CombineSlotHold::Write);
    CombineSlotHold chosenContrast0(*this, 120 + channel, CombineSlotHold::Write);
    if (!level0 || !contrast0 || !chosen0 || !records0 || !chosenContrast0)
        return -4;
    const int32_t* p = level0.Ints();
    const int32_t* w = contrast0.Ints();
    int32_t* a = chosen0.Ints();
    uint32_t* records = records0.Words();
    int32_t* cc = chosenContrast0.Ints();
    const int width = m_pyramid.width[0];
    const int height = m_pyramid.height[0];
    RunRows(width, height,
            [=](int start, int step) {
                for (int r = start; r < height; r += step)
                    for (int64_t k = int64_t(r) * width, end = k + width; k < end; ++k)
                        choose(p[k], w[k], a[k], cc[k], records[k]);
            },
            shareRows);
    return 1;
}

// One step up for the selection. fine already holds one frame's coefficient, so there is no weight
// to divide by, and the gain multiplies the detail directly.
void CEngineImageProcessCombine::pascend(const int32_t* coarse, int L, int32_t* fine, int32_t* expanded,
                                         int32_t* smoothed)
{
    const int N = m_pyramid.count;
    ExpandLevel(coarse, L, expanded);
    SmoothLevel(expanded, L - 1, smoothed);
    const int a = L < kGainLevels ? 100 + (m_pyramidP1 - 100) * (12 - L) / 12 : 100;
    // Damping grows with the square of the level but spares the four coarsest steps. With P3 = 93
    // and N = 10, L = 6 gives 100 - 252 / 100 = 98, L = 5 gives 99, and L = 3 stays at 100 because
    // 63 / 100 is 0.
    const int c = std::abs(L - N) > 3 ? 100 + L * (m_pyramidP3 - 100) * L / (N * N) : 100;
    const int width = m_pyramid.width[L - 1];
    const int height = m_pyramid.height[L - 1];
    RunRows(width, height, [=](int start, int step) {
        for (int r = start; r < height; r += step)
            for (int64_t k = int64_t(r) * width, end = k + width; k < end; ++k)
                fine[k] = L == 1 ? a * fine[k] / 100 + smoothed[k] : a * fine[k] / 100 + c * smoothed[k] / 100;
    });
}

int CEngineImageProcessCombine::PyramidToOut1(int channel, int outputSlot)
{
    return PyramidReconstruct(channel, outputSlot, false);
}

// One channel back from its pyramid (copied to slot 128) into outputSlot:
// the top level from its smoothed copy, then level after level expanded into
// the finer one, weighted by the weight sums or taken as selected.
int CEngineImageProcessCombine::PyramidReconstruct(int channel, int outputSlot, bool weighted)
{
    if (channel < 1 || channel > 3)
        return 0;
    // Working on copies keeps the channel's own slots intact, because the ascent overwrites the
    // details level by level. Level 0 goes straight to outputSlot, where the last step finishes it
    // in place.
    if (!CopyBuffer(111 + channel, outputSlot) || !CopyBuffer(114 + channel, kSlotFirstTemp))
        return -4;
    CombineSlotHold store(*this, kSlotFirstTemp, CombineSlotHold::Write);
    CombineSlotHold expanded(*this, kSlotFirstTemp + 4, CombineSlotHold::Write);
    CombineSlotHold smoothed(*this, kSlotFirstTemp + 5, CombineSlotHold::Write);
    if (!store || !expanded || !smoothed)
        return -4;
    int32_t* a = store.Ints();
    const int N = m_pyramid.count;
    const int64_t T = m_pyramid.size;
    const int64_t oN = m_pyramid.offset[N];
    const int P3 = m_pyramidP3;
    // The top level has no finished coarser level to build on, so its base is the reduced copy
    // scaled by P3, to which its mean or selected detail is added. For the selection, a copy of
    // 3000 at P3 = 93 contributes 2790. A zero weight leaves the base alone.
    for (int64_t k = oN, end = oN + m_pyramid.Elements(N); k < end; ++k) {
        const int32_t e = a[2 * T + k];
        const int32_t f = a[T + k];
        if (!weighted)
            a[k] = a[k] + f * P3 / 100;
        else
            a[k] = e != 0 ? f * P3 / 100 + a[k] / e : f * P3 / 100;
    }
    const auto ascend = [&](int L, int32_t* fine, const int32_t* fineWeights) {
        if (weighted)
            pWascend(a + m_pyramid.offset[L], L, fine, fineWeights, expanded.Ints(), smoothed.Ints());
        else
            pascend(a + m_pyramid.offset[L], L, fine, expanded.Ints(), smoothed.Ints());
    };
    // Must run from coarse to fine: each pass completes level L - 1 inside the store, and the next
    // pass expands exactly that level. Level 0 lies outside the store and is therefore done
    // separately below.
    for (int L = N; L >= 2; --L)
        ascend(L, a + m_pyramid.offset[L - 1], a + 2 * T + m_pyramid.offset[L - 1]);
    CombineSlotHold out(*this, outputSlot, CombineSlotHold::Write);
    CombineSlotHold weights(*this, 117 + channel, CombineSlotHold::Read);
    if (!out || !weights)
        return -4;
    ascend(1, out.Ints(), weights.Ints());
    return 1;
}

int CEngineImageProcessCombine::PyramidToOut()
{
    for (int channel = 1; channel <= 3; ++channel)
        if (const int r = PyramidToOut1(channel, kSlotFirstTemp + channel); r != 1)
            return r;
    return pout3(kSlotFirstTemp + 1, kSlotFirstTemp + 2, kSlotFirstTemp + 3);
}

int CEngineImageProcessCombine::pout3(int redSlot, int greenSlot, int blueSlot)
{
    return PyramidOutput(redSlot, greenSlot, blueSlot, false);
}

int CEngineImageProcessCombine::PyramidMaximumContrastMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    return PyramidStack(frames, output, &CEngineImageProcessCombine::PyramidMax,
                        {kMaximumP1, kMaximumP2, kMaximumP3}, [this] {
                            return PyramidCollapse(&CEngineImageProcessCombine::PyramidToOut1,
                                                   &CEngineImageProcessCombine::pout3);
                        });
}

// --- depth map from the selection ---------------------------------------------------------

void CEngineImageProcessCombine::pdascend(int32_t* fine, const int32_t* coarse, const uint32_t* coarseRecords,
                                          int fineLevel, uint32_t* fineRecords, int threshold, bool takeCoefficient)
{
    const int fw = m_pyramid.width[fineLevel];
    const int fh = m_pyramid.height[fineLevel];
    const int cw = m_pyramid.width[fineLevel + 1];
    RunRows(fw, fh, [=](int start, int step) {
        for (int e = 2 + start; e <= fh - 3; e += step)
            for (int x = 2; x <= fw - 3; ++x) {
                const int64_t k = int64_t(e) * fw + x;
                // Finds the coarse element whose block contains the fine one: fine rows 2 and 3
                // look at coarse row 2, rows 4 and 5 at coarse row 3. Only inner elements are
                // visited, so the margins of the fine records keep their values.
                const int64_t ck = int64_t((e - 2) / 2 + 2) * cw + (x - 2) / 2 + 2;
                // The coarse record wins only if its coefficient is above the threshold, has a
                // frame recorded and is stronger than the fine one. Clear fine detail thus keeps
                // its own frame, while flat places inherit from the coarser level.
                if (std::abs(coarse[ck]) > threshold && (coarseRecords[ck] & 1) &&
                    std::abs(fine[k]) < std::abs(coarse[ck])) {
                    fineRecords[k] = coarseRecords[ck];
                    // Taking the coefficient along lets a strong coarse decision travel on to
                    // still finer levels, where it is compared again with the detail found there.
                    if (takeCoefficient)
                        fine[k] = coarse[ck];
                }
            }
    });
}

int CEngineImageProcessCombine::PyramidDepth1(int channel, int levels, int threshold)
{
    if (channel < 1 || channel > 3)
        return 0;
    // The copy is needed because the passes below change both coefficients and records. Slot 131
    // is reused for each channel, while the resulting maps go to slots 128 to 130 and remain there
    // for pdout3.
    if (!CopyBuffer(114 + channel, kSlotFirstTemp + 3))
        return -4;
    CombineSlotHold store(*this, kSlotFirstTemp + 3, CombineSlotHold::Write);
    CombineSlotHold coefficients0(*this, 111 + channel, CombineSlotHold::Read);
    CombineSlotHold records0(*this, 117 + channel, CombineSlotHold::Read);
    CombineSlotHold map0(*this, 127 + channel, CombineSlotHold::Write);
    if (!store || !coefficients0 || !records0 || !map0)
        return -4;
    const int32_t* coefficients = coefficients0.Ints();
    const uint32_t* records = records0.Words();
    uint32_t* map = map0.Words();
    const int width = m_pyramid.width[0];
    const int height = m_pyramid.height[0];
    // Level 0 starts with its own records where the detail is strong, above 96 for a threshold of
    // 48, and with 0 elsewhere. The coarser levels can then fill in or replace entries.
    RunRows(width, height, [=](int start, int step) {
        for (int r = start; r < height; r += step)
            for (int64_t k = int64_t(r) * width, end = k + width; k < end; ++k)
                map[k] = std::abs(coefficients[k]) > 2 * threshold ? records[k] : 0u;
    });
    int32_t* a = store.Ints();
    const int64_t T = m_pyramid.size;
    auto* copiedRecords = reinterpret_cast<uint32_t*>(a + 2 * T);
    // Levels are counted with level 0 included, so three levels make level 2 the coarsest one
    // used. Level 2 is then passed into level 1, and level 1 into the map.
    const int top = std::min(levels - 1, m_pyramid.count);
    for (int n = top; n >= 2; --n)
        pdascend(a + m_pyramid.offset[n - 1], a + m_pyramid.offset[n], copiedRecords + m_pyramid.offset[n], n - 1,
                 copiedRecords + m_pyramid.offset[n - 1], n * threshold, true);
    // The slot is held for reading only. Casting the const away is acceptable because the last
    // argument is false, so pdascend compares these coefficients but does not write them.
    pdascend(const_cast<int32_t*>(coefficients), a + m_pyramid.offset[1], copiedRecords + m_pyramid.offset[1], 0, map,
             threshold, false);
    return 1;
}

// Two channels that agree on a frame give the depth.
int CEngineImageProcessCombine::pdout3()
{
    if (!Loaded())
        return 0;
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    CombineSlotHold red(*this, kSlotFirstTemp, CombineSlotHold::Read);
    CombineSlotHold green(*this, kSlotFirstTemp + 1, CombineSlotHold::Read);
    CombineSlotHold blue(*this, kSlotFirstTemp + 2, CombineSlotHold::Read);
    if (!depth || !red || !green || !blue)
        return -4;
    uint32_t* d = depth.Words();
    const uint32_t* maps[3] = {red.Words(), green.Words(), blue.Words()};
    const int w0 = m_pyramid.width[0];
    const int nW = m_nW;
    RunSplit(m_nW, m_nH, [=, this, &maps](int start, int step) {
        static constexpr int kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        for (int r = start; r < m_nH; r += step)
            for (int c = 0; c < nW; ++c) {
                uint32_t& word = d[int64_t(r) * nW + c];
                // Depths marked as fixed survive a new run; the remaining words are computed
                // afresh and become kDepthNone unless two channels agree.
                if (word & kDepthFixed)
                    continue;
                word = kDepthNone;
                const int64_t at = int64_t(r + 2) * w0 + c + 2;
                for (const auto& pair : kPairs) {
                    const uint32_t first = maps[pair[0]][at];
                    // Whole records are compared, so flag and frame must both match, and two empty
                    // records do not count as agreement. The order of the pairs does not affect
                    // the result: if more than one pair agrees, the three records are the same.
                    if ((first & 1) && first == maps[pair[1]][at]) {
                        word = FrameDepth(first >> 16);
                        break;
                    }
                }
            }
    });
    return 1;
}

int CEngineImageProcessCombine::PyramidDepth(int levels, int threshold)
{
    // Raises smaller requests to three levels, so a caller can ask for more levels but not for
    // fewer. PyramidDepth1 in turn limits the number to the levels that exist.
    levels = std::max(levels, kDepthLevels);
    for (int channel = 1; channel <= 3; ++channel) {
        if (const int r = PyramidDepth1(channel, levels, threshold); r != 1)
            return r;
        // Inside a method the channel's pyramid is done with once it gave
        // its depth records.
        if (m_lean)
            for (const int slot : {111 + channel, 114 + channel, 117 + channel})
                DiscardBuffer(slot);
    }
    return pdout3();
}

int CEngineImageProcessCombine::PyramidDoStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    // Passes the current gains, so PyramidStack writes the same values back and the caller's
    // settings stay in force. The frames go through the same selection as in the maximum stacking,
    // but its records are used for a depth map instead of its coefficients for a picture.
    return PyramidStack(frames, output, &CEngineImageProcessCombine::PyramidMax,
                        {m_pyramidP1, m_pyramidP2, m_pyramidP3}, [this] { return PyramidDepthStack(); });
}

// The selection's depth map, cleaned and filled, then the depth-map stacking.
int CEngineImageProcessCombine::PyramidDepthStack()
{
    // The chosen contrasts and the last frame's contrast are not read again.
    for (const int slot : {121, 122, 123, 124, 125, 126, kSlotFirstTemp + 4, kSlotFirstTemp + 5})
        DiscardBuffer(slot);
    // Replaces the value count + 1 that PyramidStack has just set. The steps that follow each
    // build on the depth map left by the one before, so the first result other than 1 ends the
    // chain and is returned.
    m_pyramidUseLevels = std::min(m_pyramid.count, kDepthLevels);
    if (const int r = PyramidDepth(m_pyramidUseLevels, kDepthThreshold); r != 1)
        return r;
    if (const int r = removeislands(kDepthIslands); r != 1)
        return r;
    if (const int r = DoDepthflow(); r != 1)
        return r;
    return DepthMapTail();
}
