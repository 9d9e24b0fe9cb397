// Weighted-average stacking: every frame is weighted per pixel by how much
// fine detail it shows there (its difference from a low-passed copy of
// itself, smoothed), the frames are averaged with these weights, and the
// average gets a mild frequency-domain filter and a contrast stretch.

#include "Engine/ImageProcess/EngineImageProcessCombine.h"

#include <algorithm>

namespace {

// The result loses only its finest frequencies.
constexpr float kResultLow = 0.65f;
constexpr float kResultHigh = 1.0f;
constexpr double kWeightedContrast = 15.0;
// 64-bit sums of a channel: low words in the usual sum slots, high words in
// pyramid slots, which this method does not use.
constexpr int kSumLow[3] = {131, 132, 129};
constexpr int kSumHigh[3] = {112, 113, 114};
constexpr int kWeights = 128;
constexpr int kWeightSums = 133;
constexpr int kZeroed[] = {128, 129, 130, 131, 132, 133, 112, 113, 114};
constexpr int kShifts[3] = {16, 8, 0};

} // namespace

// The two variants differ in the low pass that the detail is measured
// against, the detail's terms, the smoothing and how weights combine.
struct CEngineImageProcessCombine::WeightedRule
{
    float lowpassHigh;
    int detailDivisor;
    int leastDetail;
    int smoothings;
    // The frame with the larger detail takes the pixel over.
    bool takeOver;
};

int CEngineImageProcessCombine::DoWeightedAverageMultiFocus(std::vector<CKyImage*>& frames, CKyImage* output)
{
    return CombineOnDemand(frames, output, [this] {
        m_dft.m_low = kResultLow;
        m_dft.m_high = kResultHigh;
        if (const int r = ImmediateHighpass(); r != 1)
            return r;
        if (const int r = FilterWeighted(); r != 1)
            return r;
        for (int slot = kSlotFirstTemp; slot < kSlots; ++slot)
            DiscardBuffer(slot);
        if (const int r = MakeResultFrame(); r != 1)
            return r;
        return contrast(kWeightedContrast);
    });
}

int CEngineImageProcessCombine::FilterWeighted()
{
    return FilterWeightedWith(WeightedRule{0.3f, 64, 3, 5, false});
}

int CEngineImageProcessCombine::FilterWeightedWC()
{
    return FilterWeightedWith(WeightedRule{1.0f, 32, 4, 25, true});
}

int CEngineImageProcessCombine::FilterWeightedWith(const WeightedRule& rule)
{
    if (!Loaded())
        return 0;
    if (m_frameList.empty())
        return 1;
    m_dft.Reset(m_nW, m_nH);
    const FilterState saved = SaveFilter();
    m_currentCommand = kCommandNone;
    m_dft.m_low = 0.0f;
    m_dft.m_high = rule.lowpassHigh;
    if (const int r = ImmediateLowpass(); r != 1)
        return r;
    // One frame is its own average.
    if (m_frameList.size() < 2) {
        if (!CopyBuffer(m_frameList.front(), kSlotOut))
            return -4;
        return RestoreFilter(saved);
    }
    const int64_t zeroed = (int64_t(m_nW) + 2) * (m_nH + 2);
    for (const int slot : kZeroed) {
        CombineSlotHold hold(*this, slot, CombineSlotHold::Write);
        if (!hold)
            return -4;
        std::fill(hold.Words(), hold.Words() + zeroed, 0u);
    }
    const int channels = m_monochrome ? 1 : 3;
    const int nW = m_nW;
    const int nH = m_nH;
    for (const int frame : std::vector<int>(m_frameList)) {
        {
            CombineSlotHold picture(*this, frame, CombineSlotHold::Read);
            CombineSlotHold weights(*this, kWeights, CombineSlotHold::Write);
            if (!picture || !weights)
                return -4;
            if (const int r = filterframe(picture.Words(), weights.Words()); r != 1)
                return r;
            // The detail: how far each byte lies from its low-passed value.
            const uint32_t* v = picture.Words();
            int32_t* w = weights.Ints();
            RunSplit(nW, nH, [=](int start, int step) {
                for (int r = start; r < nH; r += step)
                    for (int64_t i = int64_t(r) * nW, end = i + nW; i < end; ++i) {
                        int32_t sum = 0;
                        for (const int shift : kShifts) {
                            const int own = static_cast<int>((v[i] >> shift) & 0xFF);
                            const int low = static_cast<int>((static_cast<uint32_t>(w[i]) >> shift) & 0xFF);
                            const int d = own - low;
                            const int t = d * (d - own / rule.detailDivisor);
                            sum += t > rule.leastDetail ? t : 0;
                        }
                        w[i] = sum;
                    }
            });
            // In place, in reading order: each value sees the new values above
            // and to its left, so this runs on one thread.
            for (int pass = 0; pass < rule.smoothings; ++pass)
                for (int r = 1; r <= nH - 2; ++r)
                    for (int c = 1; c <= nW - 2; ++c) {
                        const int64_t i = int64_t(r) * nW + c;
                        int32_t sum = 0;
                        for (int dr = -1; dr <= 1; ++dr)
                            for (int dc = -1; dc <= 1; ++dc)
                                sum += w[i + int64_t(dr) * nW + dc];
                        w[i] = sum / 9;
                    }
            CombineSlotHold weightSums(*this, kWeightSums, CombineSlotHold::Write);
            if (!weightSums)
                return -4;
            int32_t* s = weightSums.Ints();
            const bool takeOver = rule.takeOver;
            RunSplit(nW, nH, [=](int start, int step) {
                for (int r = start; r < nH; r += step)
                    for (int64_t i = int64_t(r) * nW, end = i + nW; i < end; ++i) {
                        int32_t weight = w[i];
                        if (!takeOver) {
                            weight = weight == 0 ? 1 : weight;
                            s[i] += weight;
                        } else {
                            if (weight == 0 && s[i] == 0)
                                weight = 1;
                            if (s[i] == 1 && weight > s[i]) {
                                s[i] = weight;
                                weight = -weight;
                            } else {
                                s[i] += weight;
                            }
                        }
                        w[i] = weight;
                    }
            });
        }
        for (int ch = 0; ch < channels; ++ch) {
            CombineSlotHold picture(*this, frame, CombineSlotHold::Read);
            CombineSlotHold weights(*this, kWeights, CombineSlotHold::Read);
            CombineSlotHold low(*this, kSumLow[ch], CombineSlotHold::Write);
            CombineSlotHold high(*this, kSumHigh[ch], CombineSlotHold::Write);
            if (!picture || !weights || !low || !high)
                return -4;
            CombineWeightedSum sums[3] = {};
            sums[ch] = CombineWeightedSum{low.Words(), high.Words()};
            m_dft.InWeighted(picture.Words(), 1, sums[0], sums[1], sums[2], weights.Ints(), nullptr, nullptr, nullptr,
                             nullptr, m_monochrome);
        }
        DropFrame(frame);
    }
    for (int ch = 0; ch < channels; ++ch) {
        CombineSlotHold low(*this, kSumLow[ch], CombineSlotHold::Read);
        CombineSlotHold high(*this, kSumHigh[ch], CombineSlotHold::Read);
        CombineSlotHold weightSums(*this, kWeightSums, CombineSlotHold::Read);
        CombineSlotHold array(*this, kSlotDftRed + ch, CombineSlotHold::Write);
        if (!low || !high || !weightSums || !array)
            return -4;
        CombineWeightedSum sums[3] = {};
        sums[ch] = CombineWeightedSum{low.Words(), high.Words()};
        float* outputs[3] = {};
        outputs[ch] = array.Floats();
        m_dft.InWeighted(nullptr, -1, sums[0], sums[1], sums[2], nullptr, weightSums.Ints(), outputs[0], outputs[1],
                         outputs[2], m_monochrome);
    }
    if (const int r = TransformColourIn(); r != 1)
        return r;
    if (const int r = RestoreFilter(saved); r != 1)
        return r;
    if (const int r = StoreColourSpectra(); r != 1)
        return r;
    return FilterColourOut(kSlotOut);
}
