// The depth map of the multi-focus combiner: which frame is sharpest at each
// work pixel (detail), the removal of small regions (removeislands) and the
// smooth filling of pixels without a depth (DoDepthflow, DepthFlow). All
// arithmetic is 32-bit integer arithmetic with division toward zero.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include "Platform/Ui/KyMessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSamples = 25;
constexpr int kSide = 5;
constexpr int kCentre = 12;
// Below this contrast of the inner samples against the outer ones a pixel is
// too flat to be measured.
constexpr int kLeastContrast = 500;
// Slopes across the pattern are taken out in steps of the row sum over these.
constexpr int kSlopeDivisor = 20;
constexpr int kCombinedSlopeDivisor = 10;
constexpr uint32_t kRealPixel = 1;
// Mode codes: channel set in the hundreds, blur in bit 0 of the tens.
constexpr int kChannelRed = 1;
constexpr int kChannelGreen = 2;
constexpr int kChannelBlue = 4;

// Word offsets of the 25 samples around a pixel, row-major over the 5 x 5
// pattern. The inner diagonals and the corners sit half a spacing closer to
// the centre, so that with a wide spacing they still follow the edges.
struct SamplePattern
{
    int64_t offset[kSamples];
};

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

SamplePattern MakePattern(int spacing, int width)
{
    const int half = spacing / 2;
    SamplePattern pattern{};
    for (int a = 0; a < kSide; ++a)
        for (int b = 0; b < kSide; ++b) {
            int dr = (a - 2) * spacing;
            int dc = (b - 2) * spacing;
            const bool innerDiagonal = (a == 1 || a == 3) && (b == 1 || b == 3);
            const bool corner = (a == 0 || a == 4) && (b == 0 || b == 4);
            if (innerDiagonal) {
                dr = Sign(a - 2) * (spacing - half);
                dc = Sign(b - 2) * (spacing - half);
            } else if (corner) {
                dr = Sign(a - 2) * (2 * spacing - half);
                dc = Sign(b - 2) * (2 * spacing - half);
            }
            pattern.offset[a * kSide + b] = int64_t(dr) * width + dc;
        }
    return pattern;
}

bool IsInner(int i)
{
    const int a = i / kSide;
    const int b = i % kSide;
    return a >= 1 && a <= 3 && b >= 1 && b <= 3;
}

// 16 x the inner nine against 9 x the outer sixteen: 0 on a flat patch.
int Contrast(const int* v)
{
    int inner = 0;
    int outer = 0;
    for (int i = 0; i < kSamples; ++i)
        (IsInner(i) ? inner : outer) += v[i];
    return 16 * inner - 9 * outer;
}

// The measure of one channel over the 25 sample values v.
int ChannelMeasure(const int* v, int slopeDivisor, int replaceBelow, int allowance)
{
    int row[kSide] = {};
    int column[kSide] = {};
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j < kSide; ++j) {
            row[k] += v[k * kSide + j];
            column[k] += v[j * kSide + k];
        }
    // A steady slope across the pattern is no detail: take it out of the
    // inner samples, vertically and then horizontally.
    int c[kSamples];
    std::copy(v, v + kSamples, c);
    if ((row[1] - row[2]) * (row[2] - row[3]) > 0) {
        const int s = (row[1] - row[3]) / slopeDivisor;
        for (int b = 1; b <= 3; ++b) {
            c[1 * kSide + b] -= s;
            c[3 * kSide + b] += s;
        }
    }
    if ((column[1] - column[2]) * (column[2] - column[3]) > 0) {
        const int t = (column[1] - column[3]) / slopeDivisor;
        for (int a = 1; a <= 3; ++a) {
            c[a * kSide + 1] -= t;
            c[a * kSide + 3] += t;
        }
    }
    int sum = 0;
    for (int i = 0; i < kSamples; ++i)
        sum += v[i];
    const int mean = sum / kSamples;
    int u = 0;
    for (int i = 0; i < kSamples; ++i)
        if (IsInner(i))
            u += std::abs(mean - c[i]);
    u /= 2;
    if (u < replaceBelow) {
        const int edges = c[7] + c[11] + c[13] + c[17];
        const int diagonals = c[6] + c[8] + c[16] + c[18];
        u = std::abs(5 * c[kCentre] + 3 * edges + 2 * diagonals - sum) * 5 / 8;
    }
    return u > allowance ? u - allowance : 0;
}

int ChannelOf(uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFF);
}

// The focus measure of the pixel at centre, 0 when it is not measured.
int PixelMeasure(const uint32_t* centre, const SamplePattern& pattern, int channels, int allowance, bool monochrome)
{
    uint32_t words[kSamples];
    uint32_t flags = 0;
    for (int i = 0; i < kSamples; ++i) {
        words[i] = centre[pattern.offset[i]];
        flags |= words[i] >> 24;
    }
    // Every sample must be a pixel of the frame; padding that was never
    // written (flag 0) does not stop the measure.
    if (flags != kRealPixel)
        return 0;
    if (channels == 0) {
        int v[kSamples];
        for (int i = 0; i < kSamples; ++i)
            v[i] = monochrome ? 3 * ChannelOf(words[i], 16)
                              : ChannelOf(words[i], 16) + ChannelOf(words[i], 8) + ChannelOf(words[i], 0);
        if (3 * std::abs(Contrast(v)) < kLeastContrast)
            return 0;
        return 3 * ChannelMeasure(v, kCombinedSlopeDivisor, 3 * allowance, allowance);
    }
    static constexpr int kShifts[3] = {16, 8, 0};
    static constexpr int kBits[3] = {kChannelRed, kChannelGreen, kChannelBlue};
    int v[3][kSamples];
    int gate = 0;
    for (int ch = 0; ch < 3; ++ch) {
        for (int i = 0; i < kSamples; ++i)
            v[ch][i] = ChannelOf(words[i], kShifts[ch]);
        gate += std::abs(Contrast(v[ch]));
    }
    if (gate < kLeastContrast)
        return 0;
    int enabled = 0;
    int nonZero = 0;
    int sum = 0;
    for (int ch = 0; ch < 3; ++ch) {
        if (!(channels & kBits[ch]))
            continue;
        // Blue is the noisiest channel: its fallback measure starts lower.
        const int replaceBelow = ch == 2 ? allowance : 3 * allowance;
        const int m = ChannelMeasure(v[ch], kSlopeDivisor, replaceBelow, allowance);
        ++enabled;
        nonZero += m != 0;
        sum += m;
    }
    if (enabled >= 2 && nonZero < 2)
        return 0;
    return sum;
}

int NearestFrame(uint32_t depth)
{
    return static_cast<int>(((depth & 0xFFFF) + 128) / 256);
}

// Labels the regions of the depth map: a region grows from a seed over the
// 4-neighbours that carry a depth and whose nearest frame `joins` the seed's.
// Returns each pixel's region (0 for none) and fills sizes per region.
template <class Joins>
std::vector<int32_t> LabelRegions(const uint32_t* depth, int width, int height, Joins joins,
                                  std::vector<int64_t>& sizes)
{
    const int64_t count = int64_t(width) * height;
    std::vector<int32_t> label(static_cast<size_t>(count), 0);
    std::vector<int64_t> stack;
    sizes.assign(1, 0);
    for (int64_t p = 0; p < count; ++p) {
        if (label[p] != 0 || (depth[p] & (CEngineImageProcessCombine::kDepthNone | CEngineImageProcessCombine::kDepthFixed)))
            continue;
        const int32_t id = static_cast<int32_t>(sizes.size());
        sizes.push_back(0);
        const int seed = NearestFrame(depth[p]);
        label[p] = id;
        stack.push_back(p);
        while (!stack.empty()) {
            const int64_t q = stack.back();
            stack.pop_back();
            ++sizes[id];
            const int row = static_cast<int>(q / width);
            const int column = static_cast<int>(q % width);
            const int64_t neighbours[4] = {column > 0 ? q - 1 : -1, row > 0 ? q - width : -1,
                                           row + 1 < height ? q + width : -1, column + 1 < width ? q + 1 : -1};
            for (const int64_t n : neighbours) {
                if (n < 0 || label[n] == id || !(depth[n] & CEngineImageProcessCombine::kDepthSet) ||
                    !joins(seed, NearestFrame(depth[n])))
                    continue;
                label[n] = id;
                stack.push_back(n);
            }
        }
    }
    return label;
}

// Every pixel that is not fixed, in a region of fewer than least pixels,
// loses its depth.
void ClearSmallRegions(uint32_t* depth, const std::vector<int32_t>& label, const std::vector<int64_t>& sizes,
                       int64_t least)
{
    for (size_t p = 0; p < label.size(); ++p)
        if (label[p] != 0 && !(depth[p] & CEngineImageProcessCombine::kDepthFixed) && sizes[label[p]] < least)
            depth[p] = CEngineImageProcessCombine::kDepthNone;
}

} // namespace

// --- focus measure ---------------------------------------------------------------

int CEngineImageProcessCombine::detail(int size, int spacing, int mode)
{
    m_detailSize = size;
    m_detailSpacing = spacing;
    m_detailMode = mode;
    if (!Loaded())
        return 0;
    {
        CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
        CombineSlotHold best(*this, kSlotFirstTemp, CombineSlotHold::Write);
        if (!depth || !best)
            return -4;
        uint32_t* d = depth.Words();
        int32_t* b = best.Ints();
        const int nW = m_nW;
        RunSplit(m_nW, m_nH, [=, this](int start, int step) {
            for (int r = start; r < m_nH; r += step)
                for (int64_t i = int64_t(r) * nW, end = i + nW; i < end; ++i)
                    if (!(d[i] & kDepthFixed)) {
                        d[i] = kDepthNone;
                        b[i] = 0;
                    }
        });
    }
    const bool blur = mode != -1 && ((mode / 10) & 1);
    for (const int frame : std::vector<int>(m_frameList)) {
        int source = frame;
        if (blur) {
            if (!CopyBuffer(frame, kSlotFirstTemp + 3))
                return -4;
            if (const int r = detail2(); r != 1)
                return r;
            source = kSlotFirstTemp + 3;
        }
        if (const int r = detail1(source, frame); r != 1)
            return r;
        DropFrame(frame);
    }
    // The post-filter that the low bits of the mode select would change no
    // depth: every depth set above has a measure of at least 1.
    return 1;
}

// Two passes of the 1 2 1 kernel over the colour bytes of slot 131, through
// slot 132; the flag bytes and the outer rows and columns stay.
int CEngineImageProcessCombine::detail2()
{
    CombineSlotHold copy(*this, kSlotFirstTemp + 3, CombineSlotHold::Write);
    CombineSlotHold between(*this, kSlotFirstTemp + 4, CombineSlotHold::Write);
    if (!copy || !between)
        return -4;
    const int nW = m_nW;
    const int nH = m_nH;
    const auto pass = [&](const uint32_t* in, uint32_t* out) {
        RunSplit(nW, nH, [=](int start, int step) {
            for (int r = start; r < nH; r += step) {
                const uint32_t* line = in + int64_t(r) * nW;
                uint32_t* target = out + int64_t(r) * nW;
                if (r == 0 || r == nH - 1) {
                    std::copy(line, line + nW, target);
                    continue;
                }
                target[0] = line[0];
                target[nW - 1] = line[nW - 1];
                for (int c = 1; c < nW - 1; ++c) {
                    uint32_t word = line[c] & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const auto at = [&](int dr, int dc) { return ChannelOf(line[int64_t(dr) * nW + c + dc], shift); };
                        const int sum = at(-1, -1) + 2 * at(-1, 0) + at(-1, 1) + 2 * at(0, -1) + 4 * at(0, 0) +
                                        2 * at(0, 1) + at(1, -1) + 2 * at(1, 0) + at(1, 1);
                        word |= static_cast<uint32_t>(sum >> 4) << shift;
                    }
                    target[c] = word;
                }
            }
        });
    };
    pass(copy.Words(), between.Words());
    pass(between.Words(), copy.Words());
    return 1;
}

// The measure of one frame (read from slot source) at every pixel that the
// pattern fits around; a stronger measure than the best so far takes the
// pixel's depth to that frame.
int CEngineImageProcessCombine::detail1(int source, int frame)
{
    CombineSlotHold picture(*this, source, CombineSlotHold::Read);
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    CombineSlotHold best(*this, kSlotFirstTemp, CombineSlotHold::Write);
    if (!picture || !depth || !best)
        return -4;
    const int spacing = std::max(m_detailSpacing, 1);
    const SamplePattern pattern = MakePattern(spacing, m_nW);
    const int channels = m_detailMode == -1 ? 0 : (m_detailMode / 100) & 7;
    const int allowance = m_detailSize;
    const bool monochrome = m_monochrome != 0;
    const uint32_t* words = picture.Words();
    uint32_t* d = depth.Words();
    int32_t* b = best.Ints();
    const int nW = m_nW;
    const int first = 2 * spacing;
    const int lastRow = m_nH - 2 * spacing - 1;
    const int lastColumn = m_nW - 2 * spacing - 1;
    const uint32_t frameDepth = FrameDepth(frame);
    RunSplit(m_nW, m_nH, [=](int start, int step) {
        for (int r = first + start; r <= lastRow; r += step)
            for (int c = first; c <= lastColumn; ++c) {
                const int64_t i = int64_t(r) * nW + c;
                if (d[i] & kDepthFixed)
                    continue;
                const int measure = PixelMeasure(words + i, pattern, channels, allowance, monochrome);
                if (measure > b[i]) {
                    b[i] = measure;
                    d[i] = frameDepth;
                }
            }
    });
    return 1;
}

// --- islands -------------------------------------------------------------------

int CEngineImageProcessCombine::removeislands(int size)
{
    m_islandSize = size;
    if (!Loaded())
        return 0;
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    if (!depth)
        return -4;
    uint32_t* d = depth.Words();
    const int frames = m_frameCount;
    std::vector<int64_t> sizes;
    // First pass: regions within one frame of their seed.
    std::vector<int32_t> label = LabelRegions(
        d, m_nW, m_nH,
        [frames](int seed, int f) { return f > std::max(seed - 2, -1) && f < std::min(seed + 2, frames); }, sizes);
    ClearSmallRegions(d, label, sizes, 3 * int64_t(size));
    // Second pass: regions on one frame.
    label = LabelRegions(d, m_nW, m_nH, [](int seed, int f) { return f == seed; }, sizes);
    ClearSmallRegions(d, label, sizes, size);
    return 1;
}

// --- depth flow -----------------------------------------------------------------

namespace {

int GridValue(const int32_t* values, int width, int row, int column)
{
    return values[int64_t(row) * width + column];
}

// The sum of the 3 x 3 neighbourhood of (row, column).
int NeighbourhoodSum(const int32_t* values, int width, int row, int column)
{
    int sum = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            sum += GridValue(values, width, row + dr, column + dc);
    return sum;
}

} // namespace

// The grid (W + 2) x (H + 2) of depth values (in 1/65536 of a frame) with
// set flags, the work area at (1, 1): a pixel's own depth, else the mean of
// its neighbours' depths; then every set pixel takes that depth.
int CEngineImageProcessCombine::ddf1(uint32_t* depth, int32_t* values, int32_t* flags)
{
    const int nW = m_nW;
    const int nH = m_nH;
    const int gridWidth = nW + 2;
    const int64_t gridWords = int64_t(gridWidth) * (nH + 2);
    std::fill(values, values + gridWords, 0);
    std::fill(flags, flags + gridWords, 0);
    RunSplit(nW, nH, [=](int start, int step) {
        for (int r = 1 + start; r <= nH - 2; r += step)
            for (int c = 1; c <= nW - 2; ++c) {
                const int64_t g = int64_t(r + 1) * gridWidth + c + 1;
                const uint32_t own = depth[int64_t(r) * nW + c];
                if (own & kDepthSet) {
                    values[g] = static_cast<int32_t>(own & 0xFFFF) * 256;
                    flags[g] = 1;
                    continue;
                }
                int count = 0;
                int sum = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const uint32_t n = depth[int64_t(r + dr) * nW + c + dc];
                        if ((dr != 0 || dc != 0) && (n & kDepthSet)) {
                            ++count;
                            sum += static_cast<int>(n & 0xFFFF);
                        }
                    }
                if (count != 0) {
                    values[g] = (count / 2 + 256 * sum) / count;
                    flags[g] = 1;
                }
            }
    });
    // ddf2, after every neighbour has been read.
    RunSplit(nW, nH, [=](int start, int step) {
        for (int r = 1 + start; r <= nH - 2; r += step)
            for (int c = 1; c <= nW - 2; ++c) {
                const int64_t g = int64_t(r + 1) * gridWidth + c + 1;
                uint32_t& own = depth[int64_t(r) * nW + c];
                if (flags[g] && !(own & kDepthFixed))
                    own = static_cast<uint32_t>((values[g] + 128) / 256) | kDepthSet;
            }
    });
    return 1;
}

// The coarser multigrid levels, each half the size plus 2 while both sides
// stay at least 16, values and then flags, one after the other in scratch.
int CEngineImageProcessCombine::LayOutFlowLevels(int32_t* scratch, int64_t words)
{
    int64_t used = 0;
    m_flowLevelCount = 1;
    for (;;) {
        const int k = m_flowLevelCount;
        const int width = m_flowWidth[k - 1] / 2 + 2;
        const int height = m_flowHeight[k - 1] / 2 + 2;
        const int64_t area = int64_t(width) * height;
        if (width < 16 || height < 16 || used + 2 * area > words)
            return 1;
        m_flowWidth[k] = width;
        m_flowHeight[k] = height;
        m_flowValues[k] = scratch + used;
        m_flowFlags[k] = scratch + used + area;
        used += 2 * area;
        ++m_flowLevelCount;
        if (m_flowLevelCount == kFlowLevels) {
            KyUi::ShowMessageBox(nullptr, L"depth_big is overflow", L"", KyUi::MB_OK);
            return 1;
        }
    }
}

void CEngineImageProcessCombine::ddf3(int32_t* values, const int32_t* flags, int32_t* copy) const
{
    const int width = m_nW + 2;
    const int height = m_nH + 2;
    std::copy(values, values + int64_t(width) * height, copy);
    RunSplit(width, height, [=](int start, int step) {
        for (int r = 1 + start; r <= height - 2; r += step)
            for (int c = 1; c <= width - 2; ++c)
                if (!flags[int64_t(r) * width + c])
                    values[int64_t(r) * width + c] = (NeighbourhoodSum(copy, width, r, c) + 5) / 9;
    });
}

int CEngineImageProcessCombine::DoDepthflow()
{
    if (!Loaded() || m_frameList.empty())
        return 0;
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    CombineSlotHold values(*this, kSlotFirstTemp + 1, CombineSlotHold::Write);
    CombineSlotHold flags(*this, kSlotFirstTemp + 2, CombineSlotHold::Write);
    CombineSlotHold levels(*this, kSlotFirstTemp + 3, CombineSlotHold::Write);
    CombineSlotHold copy(*this, kSlotFirstTemp, CombineSlotHold::Write);
    if (!depth || !values || !flags || !levels || !copy)
        return -4;
    const int width = m_nW + 2;
    const int height = m_nH + 2;
    ddf1(depth.Words(), values.Ints(), flags.Ints());
    m_flowValues[0] = values.Ints();
    m_flowFlags[0] = flags.Ints();
    m_flowWidth[0] = width;
    m_flowHeight[0] = height;
    LayOutFlowLevels(levels.Ints(), m_slotSize / 4);
    m_flowLevel = 0;
    m_flowCopy = copy.Ints();
    for (int i = 0; i < 4; ++i)
        DepthFlow(values.Ints(), width, height, flags.Ints());
    for (int i = 0; i < 2; ++i)
        ddf3(values.Ints(), flags.Ints(), copy.Ints());

    // ddf4: the rest between the first and the last listed frame.
    const int32_t lowest = m_frameList.front() * 65536;
    const int32_t highest = m_frameList.back() * 65536;
    uint32_t* d = depth.Words();
    const int32_t* v = values.Ints();
    const int32_t* f = flags.Ints();
    const int nW = m_nW;
    RunSplit(m_nW, m_nH, [=, this](int start, int step) {
        for (int r = start; r < m_nH; r += step)
            for (int c = 0; c < nW; ++c) {
                const int64_t g = int64_t(r + 1) * width + c + 1;
                uint32_t& own = d[int64_t(r) * nW + c];
                if (f[g] || (own & kDepthFixed))
                    continue;
                const int32_t value = std::clamp(v[g], lowest, highest);
                own = static_cast<uint32_t>((value + 128) / 256) | kDepthSet;
            }
    });
    m_flowLevelCount = 0;
    m_flowCopy = nullptr;
    m_flowValues.fill(nullptr);
    m_flowFlags.fill(nullptr);
    return 1;
}

// Coarse point (y, x) samples fine point (2y - 1, 2x - 1): a set point is
// taken as it is, an unset one as the mean of its neighbourhood.
void CEngineImageProcessCombine::df1(const int32_t* values, int width, int height, const int32_t* flags,
                                     int32_t* coarse, int coarseWidth, int coarseHeight, int32_t* coarseFlags) const
{
    RunSplit(coarseWidth, coarseHeight, [=](int start, int step) {
        for (int y = 1 + start; y <= coarseHeight - 2; y += step)
            for (int x = 1; x <= coarseWidth - 2; ++x) {
                const int fy = std::min(2 * y - 1, height - 2);
                const int fx = std::min(2 * x - 1, width - 2);
                const int64_t at = int64_t(y) * coarseWidth + x;
                if (flags[int64_t(fy) * width + fx]) {
                    coarse[at] = GridValue(values, width, fy, fx);
                    coarseFlags[at] = 1;
                } else {
                    coarse[at] = (NeighbourhoodSum(values, width, fy, fx) + 5) / 9;
                }
            }
    });
}

// Unset fine points from the coarse level, interpolated between the four
// coarse points around them.
void CEngineImageProcessCombine::df2(int32_t* values, int width, int height, const int32_t* flags,
                                     const int32_t* coarse, int coarseWidth) const
{
    const int rows = height / 2;
    RunSplit(width, rows, [=](int start, int step) {
        for (int y = start; y < rows; y += step)
            for (int x = 0; 2 * x + 1 < width; ++x) {
                const int p = GridValue(coarse, coarseWidth, y + 1, x + 1);
                const int q = GridValue(coarse, coarseWidth, y + 1, x + 2);
                const int r = GridValue(coarse, coarseWidth, y + 2, x + 1);
                const int s = GridValue(coarse, coarseWidth, y + 2, x + 2);
                const auto put = [&](int row, int column, int value) {
                    const int64_t at = int64_t(row) * width + column;
                    if (row < height && column < width && !flags[at])
                        values[at] = value;
                };
                put(2 * y + 1, 2 * x + 1, p);
                put(2 * y + 1, 2 * x + 2, (p + q + 1) / 2);
                put(2 * y + 2, 2 * x + 1, (p + r + 1) / 2);
                put(2 * y + 2, 2 * x + 2, (p + q + r + s + 2) / 4);
            }
    });
}

// No negative depth survives; unset points take the mean of their cross.
void CEngineImageProcessCombine::df3(int32_t* values, int width, int height, const int32_t* flags,
                                     int32_t* copy) const
{
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        values[i] = std::max(values[i], 0);
        copy[i] = values[i];
    }
    RunSplit(width, height, [=](int start, int step) {
        for (int r = 1 + start; r <= height - 2; r += step)
            for (int c = 1; c <= width - 2; ++c) {
                const int64_t at = int64_t(r) * width + c;
                if (!flags[at])
                    values[at] = (copy[at - 1] + copy[at] + copy[at + 1] + copy[at - width] + copy[at + width] + 3) / 5;
            }
    });
}

void CEngineImageProcessCombine::DepthFlow(int32_t* values, int width, int height, int32_t* flags)
{
    const int coarseWidth = width / 2 + 2;
    const int coarseHeight = height / 2 + 2;
    const int next = m_flowLevel + 1;
    if (std::max(width, height) < 64 || coarseWidth < 16 || coarseHeight < 16 || next >= m_flowLevelCount ||
        !m_flowCopy)
        return;
    int32_t* coarse = m_flowValues[next];
    int32_t* coarseFlags = m_flowFlags[next];
    const int64_t coarseArea = int64_t(coarseWidth) * coarseHeight;
    std::fill(coarse, coarse + coarseArea, 0);
    std::fill(coarseFlags, coarseFlags + coarseArea, 0);
    df1(values, width, height, flags, coarse, coarseWidth, coarseHeight, coarseFlags);
    // Edges copy their inner neighbours and stay unset.
    std::copy(coarse + coarseWidth, coarse + 2 * coarseWidth, coarse);
    std::copy(coarse + int64_t(coarseHeight - 2) * coarseWidth, coarse + int64_t(coarseHeight - 1) * coarseWidth,
              coarse + int64_t(coarseHeight - 1) * coarseWidth);
    for (int y = 0; y < coarseHeight; ++y) {
        int32_t* line = coarse + int64_t(y) * coarseWidth;
        line[0] = line[1];
        line[coarseWidth - 1] = line[coarseWidth - 2];
        coarseFlags[int64_t(y) * coarseWidth] = 0;
        coarseFlags[int64_t(y) * coarseWidth + coarseWidth - 1] = 0;
    }
    std::fill(coarseFlags, coarseFlags + coarseWidth, 0);
    std::fill(coarseFlags + int64_t(coarseHeight - 1) * coarseWidth, coarseFlags + coarseArea, 0);

    m_flowLevel = next;
    for (int i = 0; i < 3; ++i)
        DepthFlow(coarse, coarseWidth, coarseHeight, coarseFlags);
    m_flowLevel = next - 1;

    df2(values, width, height, flags, coarse, coarseWidth);
    df3(values, width, height, flags, m_flowCopy);
}
