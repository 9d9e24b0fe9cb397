// Depth-map stacking: the picture is built from the frames that the depth
// map chooses, after the map has been cleaned, filled and smoothed in the
// frequency domain; the result is kept as a hidden extra frame, filtered
// mildly and stretched. Also the two exported depth-map operations that no
// method calls (checkdepth, redraw_picture).

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int kStackMode = 710;
constexpr int kSharpSize = 5;
constexpr int kSharpSpacing = 1;
constexpr int kSharpIslands = 5;
constexpr int kSoftSize = 15;
constexpr int kSoftSpacing = 3;
constexpr int kSoftIslands = 12;
// The depth map keeps only its coarse quarter of frequencies; the result
// frame loses only the finest quarter.
constexpr float kDepthLow = 0.0f;
constexpr float kDepthHigh = 0.25f;
constexpr float kFrameLow = 0.75f;
constexpr float kFrameHigh = 1.0f;
constexpr double kStackContrast = 5.0;
// Padded areas of at least this many thousand words stretch up to 255.
constexpr int64_t kFullRangeThousands = 245;
// A pixel moves to the neighbouring frame only when that frame's curvature
// is this much clearer.
constexpr int kCurvatureMargin = 10;
const wchar_t* const kResultFrameName = L"DuplicateOutputFrame";

uint32_t ColourSum(uint32_t word)
{
    return ((word >> 16) & 0xFF) + ((word >> 8) & 0xFF) + (word & 0xFF);
}

} // namespace

int CEngineImageProcessCombine::DoStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    return DepthMapStack(frames, output, kSharpSize, kSharpSpacing, kSharpIslands);
}

int CEngineImageProcessCombine::DoSoftStackMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    return DepthMapStack(frames, output, kSoftSize, kSoftSpacing, kSoftIslands);
}

int CEngineImageProcessCombine::DepthMapStack(std::vector<CKyImage*>& frames, CKyImage* output, int size,
                                              int spacing, int islands)
{
    return CombineOnDemand(frames, output, [&] {
        if (const int r = detail(size, spacing, kStackMode); r != 1)
            return r;
        if (const int r = removeislands(islands); r != 1)
            return r;
        if (const int r = DoDepthflow(); r != 1)
            return r;
        return DepthMapTail();
    });
}

// From the filled depth map to the stretched result in slot 100.
int CEngineImageProcessCombine::DepthMapTail()
{
    // The depth map is made: its scratch goes.
    for (int slot = kSlotFirstTemp; slot < kSlots; ++slot)
        DiscardBuffer(slot);
    m_dft.m_low = kDepthLow;
    m_dft.m_high = kDepthHigh;
    if (const int r = ImmediateLowpass(); r != 1)
        return r;
    if (const int r = FilterDM(); r != 1)
        return r;
    if (const int r = dftouttodepth(); r != 1)
        return r;
    if (const int r = StackInterpolate(); r != 1)
        return r;
    if (const int r = MakeResultFrame(); r != 1)
        return r;
    m_dft.m_low = kFrameLow;
    m_dft.m_high = kFrameHigh;
    if (const int r = ImmediateHighpass(); r != 1)
        return r;
    if (const int r = FilterActive(); r != 1)
        return r;
    if (const int r = CopyToResultFrame(); r != 1)
        return r;
    return contrast(kStackContrast);
}

// The result becomes an extra frame, hidden from the frame list, that the
// last steps work on. With 100 frames no frame slot is left: the result
// frame is then slot 100 itself.
int CEngineImageProcessCombine::MakeResultFrame()
{
    if (!Loaded())
        return 0;
    if (m_frameCount < kMaxFrames) {
        const int slot = m_frameCount++;
        m_slots[slot].name = kResultFrameName;
        m_slots[slot].hidden = 1;
        refresh_used_list();
        m_activeFrame = slot;
    } else {
        m_activeFrame = kSlotOut;
    }
    return CopyToResultFrame();
}

// Slot 100 into the result frame: the empty pixel stays empty, every other
// word becomes a real pixel of its colour.
int CEngineImageProcessCombine::CopyToResultFrame()
{
    if (!Loaded())
        return 0;
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Read);
    CombineSlotHold frame(*this, m_activeFrame, CombineSlotHold::Write);
    if (!out || !frame)
        return -4;
    const uint32_t* from = out.Words();
    uint32_t* to = frame.Words();
    const uint32_t empty = m_emptyPixel;
    const int64_t words = m_slotSize / 4;
    const int64_t rows = (words + m_nW - 1) / m_nW;
    const int64_t nW = m_nW;
    RunSplit(m_nW, rows, [=](int start, int step) {
        for (int64_t r = start; r < rows; r += step)
            for (int64_t i = r * nW, end = std::min(i + nW, words); i < end; ++i)
                to[i] = from[i] == empty ? kEmptyPixel : (from[i] & 0x00FFFFFFu) | 0x01000000u;
    });
    return 1;
}

int CEngineImageProcessCombine::FilterDM()
{
    if (!Loaded())
        return 0;
    m_dft.Reset(m_nW, m_nH);
    {
        CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Read);
        CombineSlotHold array(*this, kSlotDftRed, CombineSlotHold::Write);
        if (!depth || !array)
            return -4;
        m_dft.In1(depth.Words(), array.Floats());
        m_dft.TransformIn1(array.Floats());
    }
    if (!CopyBuffer(kSlotDftRed, kSlotDftRedStore))
        return -4;
    m_dft.m_storedSingle = 1;
    m_dft.m_storedColour = 0;
    CombineSlotHold array(*this, kSlotDftRed, CombineSlotHold::Write);
    CombineSlotHold mask(*this, kSlotDftFilter, CombineSlotHold::Read);
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    if (!array || !mask || !out)
        return -4;
    m_dft.Filter(mask.Floats(), array.Floats(), nullptr, nullptr, m_monochrome);
    m_dft.TransformOut1(array.Floats());
    m_dft.Out1(out.Words(), m_frameCount * 255, array.Floats());
    return 1;
}

int CEngineImageProcessCombine::dftouttodepth()
{
    if (!Loaded())
        return 0;
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    CombineSlotHold array(*this, kSlotDftRed, CombineSlotHold::Read);
    if (!depth || !array)
        return -4;
    m_dft.OutToDM(depth.Words(), m_frameCount * 255, array.Floats());
    return 1;
}

// Every pixel from the frame its depth lies on, blended toward the next frame
// by the depth's fraction; frames are visited one at a time.
int CEngineImageProcessCombine::StackInterpolate()
{
    if (!Loaded())
        return 0;
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Read);
    if (!out || !depth)
        return -4;
    uint32_t* result = out.Words();
    const uint32_t* d = depth.Words();
    const int nW = m_nW;
    const int nH = m_nH;
    RunSplit(nW, nH, [=](int start, int step) {
        for (int r = start; r < nH; r += step)
            for (int64_t i = int64_t(r) * nW, end = i + nW; i < end; ++i)
                if (d[i] & kDepthNone)
                    result[i] = kEmptyPixel;
    });
    for (int f = 0; f < m_frameCount; ++f) {
        const bool blend = f + 1 < m_frameCount && !m_slots[f + 1].hidden;
        CombineSlotHold frame(*this, f, CombineSlotHold::Read);
        CombineSlotHold next(*this, blend ? f + 1 : f, CombineSlotHold::Read);
        if (!frame || !next)
            return -4;
        const uint32_t* here = frame.Words();
        const uint32_t* there = next.Words();
        const uint32_t slot = static_cast<uint32_t>(f);
        RunSplit(nW, nH, [=](int start, int step) {
            for (int r = start; r < nH; r += step)
                for (int64_t i = int64_t(r) * nW, end = i + nW; i < end; ++i) {
                    const uint32_t word = d[i];
                    if ((word & kDepthNone) || ((word & 0xFFFF) >> 8) != slot)
                        continue;
                    if (!blend) {
                        result[i] = here[i];
                        continue;
                    }
                    const uint32_t a = word & 0xFF;
                    uint32_t mixed = 0x01000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t next = (there[i] >> shift) & 0xFF;
                        const uint32_t own = (here[i] >> shift) & 0xFF;
                        mixed |= (next * a + own * (255 - a)) / 255 << shift;
                    }
                    result[i] = mixed;
                }
        });
        next.Release();
        frame.Release();
        DropFrame(f);
    }
    return 1;
}

int CEngineImageProcessCombine::FilterActive()
{
    if (!Loaded())
        return 0;
    m_dft.Reset(m_nW, m_nH);
    if (const int r = dftIn(); r != 1)
        return r;
    if (const int r = StoreColourSpectra(); r != 1)
        return r;
    return FilterColourOut(kSlotOut);
}

// The active frame's bytes stretched so that the darkest and brightest few
// of them reach 0 and 255 (less a margin of x), into slot 100.
int CEngineImageProcessCombine::contrast(double x)
{
    if (!Loaded())
        return 0;
    const bool inPlace = m_activeFrame == kSlotOut;
    CombineSlotHold frame(*this, m_activeFrame, inPlace ? CombineSlotHold::Write : CombineSlotHold::Read);
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Read);
    CombineSlotHold out(*this, kSlotOut, CombineSlotHold::Write);
    if (!frame || !depth || !out)
        return -4;
    const uint32_t* words = frame.Words();
    const uint32_t* d = depth.Words();
    const int64_t area = int64_t(m_nW) * m_nH;
    std::array<int64_t, 256> histogram{};
    for (int64_t i = 0; i < area; ++i)
        if (!(d[i] & kDepthFixed)) {
            ++histogram[words[i] & 0xFF];
            ++histogram[(words[i] >> 8) & 0xFF];
            ++histogram[(words[i] >> 16) & 0xFF];
        }
    const int64_t limit = area / 1000 + 10;
    int lo = 256;
    for (int v = 0; v < 256; ++v)
        if (histogram[v] > limit) {
            lo = v;
            break;
        }
    int64_t hi = 255;
    if (area / 1000 < kFullRangeThousands) {
        hi = limit;
        for (int64_t v = 255; v > limit; --v)
            if (histogram[v] >= 1) {
                hi = v;
                break;
            }
    }
    const double l = std::min(lo + x / 2, x);
    const double r = static_cast<double>(hi) - (x + 1) / 2 - l;
    const double m = r == 0 ? 255.0 : 255.0 / r;
    // A negative range would turn the picture into its negative and clamp it
    // black: such a picture keeps its bytes.
    const bool stretch = r >= 0;
    uint32_t* result = out.Words();
    const int nW = m_nW;
    const int nH = m_nH;
    RunSplit(nW, nH, [=](int start, int step) {
        for (int row = start; row < nH; row += step)
            for (int64_t i = int64_t(row) * nW, end = i + nW; i < end; ++i) {
                const uint32_t own = words[i];
                if (d[i] & kDepthKeepFrame) {
                    result[i] = own;
                    continue;
                }
                uint32_t bytes = own & 0x00FFFFFFu;
                if (stretch) {
                    bytes = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const double c = static_cast<double>((own >> shift) & 0xFF);
                        bytes |= static_cast<uint32_t>(std::clamp(m * (c - l), 0.0, 255.0)) << shift;
                    }
                }
                result[i] = (result[i] & 0xFF000000u) | bytes;
            }
    });
    return 1;
}

// Moves a depth between two neighbouring frames where the other one's colour
// curvature across its neighbours is clearly the stronger.
int CEngineImageProcessCombine::checkdepth()
{
    if (!Loaded())
        return 0;
    const std::vector<int> list = m_frameList;
    if (list.size() < 4)
        return 1;
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Write);
    if (!depth)
        return -4;
    uint32_t* dm = depth.Words();
    const int64_t last = int64_t(m_nW) * m_nH - 1;
    for (size_t k = list.size() - 1; k >= 3; --k) {
        const int a = list[k], c = list[k - 1], d = list[k - 2], e = list[k - 3];
        CombineSlotHold fa(*this, a, CombineSlotHold::Read);
        CombineSlotHold fc(*this, c, CombineSlotHold::Read);
        CombineSlotHold fd(*this, d, CombineSlotHold::Read);
        CombineSlotHold fe(*this, e, CombineSlotHold::Read);
        if (!fa || !fc || !fd || !fe)
            return -4;
        for (int64_t i = 0; i < last; ++i) {
            uint32_t& word = dm[i];
            if (word == kDepthNone)
                continue;
            const int sa = static_cast<int>(ColourSum(fa.Words()[i]));
            const int sc = static_cast<int>(ColourSum(fc.Words()[i]));
            const int sd = static_cast<int>(ColourSum(fd.Words()[i]));
            const int se = static_cast<int>(ColourSum(fe.Words()[i]));
            const int m = std::abs(sd + sa - 2 * sc);
            const int o = std::abs(se + sc - 2 * sd);
            const int frame = static_cast<int>((word >> 8) & 0xFF);
            if (frame == c && (se - sd) * (sc - sd) > 0 && m < o - kCurvatureMargin)
                word = FrameDepth(d);
            else if (frame == d && (sd - sc) * (sa - sc) > 0 && o < m - kCurvatureMargin)
                word = FrameDepth(c);
        }
    }
    return 1;
}

// The picture of the nearest frames of the depth map, into slot 101.
int CEngineImageProcessCombine::redraw_picture()
{
    if (!Loaded())
        return 0;
    CombineSlotHold picture(*this, kSlotPicture, CombineSlotHold::Write);
    CombineSlotHold depth(*this, kSlotDepth, CombineSlotHold::Read);
    if (!picture || !depth)
        return -4;
    uint32_t* p = picture.Words();
    const uint32_t* d = depth.Words();
    const int64_t area = int64_t(m_nW) * m_nH;
    for (int64_t i = 0; i < area; ++i)
        if (d[i] & kDepthNone)
            p[i] = m_emptyPixel;
    for (int f = 0; f < m_frameCount; ++f) {
        CombineSlotHold frame(*this, f, CombineSlotHold::Read);
        if (!frame)
            return -4;
        const uint32_t* words = frame.Words();
        for (int64_t i = 0; i < area; ++i)
            if (!(d[i] & kDepthNone) && static_cast<int>(((d[i] & 0xFFFF) + 128) / 256) == f)
                p[i] = words[i];
    }
    return 1;
}
