/*
 * Filters colour frames and depth maps in the frequency domain on a pool of workers. Reset sizes
 * the FFT plans, an input step spreads pixels into float arrays, TransformIn makes spectra, Filter
 * scales them by a mask that a builder such as Low or Stop filled, and TransformOut leads back to
 * values for Out3, Out1 or OutToDM. The arrays are transposed: each picture column x is one line
 * of H + 2 floats, the room that H / 2 + 1 complex values need, so transforms work in place. Four
 * state flags tell which data the arrays hold, and a transform called out of turn does nothing.
 */
#include "Engine/ImageProcess/EngineImageProcessCombineDFT.h"

#include "Engine/ImageProcess/CombineWorkers.h"

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The constants of a half and of a whole turn in the mask formulas.
constexpr float kHalfTurn = 1.570795f;
constexpr float kTurn = 3.14159f;
const float kRootTwo = std::sqrt(2.0f);
// Below this the first mask value is not used to normalise the filter.
constexpr float kLeastMaskScale = 0.0009765625f;
// Bit of a depth word that no step may change.
constexpr uint32_t kFixedDepth = 0x40000;
// Set on each word that OutToDM writes. It lies above the 16 depth bits that In1 reads, so it
// never enters a transform.
constexpr uint32_t kHasDepth = 0x20000;
// The knee of the weighted accumulation starts above this byte value.
constexpr int kKneeStart = 192;
// InStack's channel minimum starts here, so an offset never exceeds it.
constexpr float kStackMinimumStart = 105.0f;
// Columns that one worker gathers at a time in the column pass: few passes
// over the rows, and the gathered block still fits a core's cache.
constexpr int kColumnBlock = 8;

// A float clamped into lo .. hi before it becomes an int, so that no value
// (NaN included, which gives lo) converts out of range.
int ClampToInt(float value, int lo, int hi)
{
    // The test is negated because comparisons with NaN are false: NaN then leaves here and cannot
    // reach the cast.
    if (!(value > static_cast<float>(lo)))
        return lo;
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

uint8_t ChannelByte(uint32_t word, int shift)
{
    return static_cast<uint8_t>(word >> shift);
}

// Compresses bright bytes so that highlights weigh a little less in the sum. 191 stays 191, 192
// becomes 192 - 8 / 8 = 191 and 255 becomes 255 - 71 / 8 = 247, so the curve has no jump and never
// falls.
int Knee(int v)
{
    return v < kKneeStart ? v : v - (v - 184) / 8;
}

// Plans and scratch rows of one worker: KISS FFT's real plans keep a work
// buffer inside, so no two threads may share one.
struct WorkerPlans
{
    // Null until Create fills them, so the destructor can also run after a Create that failed
    // half-way.
    kiss_fftr_cfg rowForward = nullptr;
    kiss_fftr_cfg rowInverse = nullptr;
    kiss_fft_cfg columnForward = nullptr;
    kiss_fft_cfg columnInverse = nullptr;
    std::vector<float> row;
    std::vector<kiss_fft_cpx> rowSpectrum;
    std::vector<kiss_fft_cpx> columns;
    std::vector<kiss_fft_cpx> results;

    WorkerPlans() = default;
    // The struct owns its plans through raw pointers, and a copy would free them a second time.
    WorkerPlans(const WorkerPlans&) = delete;
    WorkerPlans& operator=(const WorkerPlans&) = delete;
    ~WorkerPlans()
    {
        kiss_fftr_free(rowForward);
        kiss_fftr_free(rowInverse);
        kiss_fft_free(columnForward);
        kiss_fft_free(columnInverse);
    }

    // Rows of the arrays have nH values and columns have nW, hence the swapped lengths; the second
    // argument 1 asks for the inverse direction. A failed plan gives false, while a failed resize
    // throws, so the caller must handle both.
    bool Create(int nW, int nH)
    {
        rowForward = kiss_fftr_alloc(nH, 0, nullptr, nullptr);
        rowInverse = kiss_fftr_alloc(nH, 1, nullptr, nullptr);
        columnForward = kiss_fft_alloc(nW, 0, nullptr, nullptr);
        columnInverse = kiss_fft_alloc(nW, 1, nullptr, nullptr);
        if (!rowForward || !rowInverse || !columnForward || !columnInverse)
            return false;
        row.resize(static_cast<size_t>(nH));
        rowSpectrum.resize(static_cast<size_t>(nH / 2 + 1));
        // Column c of a block occupies nW consecutive values from c * nW, the contiguous input
        // that the FFT call needs.
        columns.resize(static_cast<size_t>(kColumnBlock) * nW);
        results.resize(static_cast<size_t>(kColumnBlock) * nW);
        return true;
    }
};

// Worker `share` of `shares` transforms one contiguous range of the H / 2 + 1
// columns, a block of columns at a time: each row then gives whole cache lines,
// and no two workers write into the same line but at the ends of their ranges.
void TransformColumns(WorkerPlans& plan, kiss_fft_cpx* spectrum, int nW, int columns, int share, int shares,
                      bool inverse)
{
    // Both ends use the same formula, so neighbouring ranges meet without gap or overlap. Nine
    // columns in four shares give 0..2, 2..4, 4..6 and 6..9, with each end excluded. The product
    // is taken in 64 bits before the division.
    const int end = int(int64_t(columns) * (share + 1) / shares);
    for (int first = int(int64_t(columns) * share / shares); first < end; first += kColumnBlock) {
        // The last block of a range may be narrower than kColumnBlock.
        const int count = std::min(kColumnBlock, end - first);
        for (int x = 0; x < nW; ++x) {
            const kiss_fft_cpx* row = spectrum + int64_t(x) * columns + first;
            for (int c = 0; c < count; ++c)
                plan.columns[size_t(c) * nW + x] = row[c];
        }
        for (int c = 0; c < count; ++c)
            kiss_fft(inverse ? plan.columnInverse : plan.columnForward, &plan.columns[size_t(c) * nW],
                     &plan.results[size_t(c) * nW]);
        // The results go back to the places they were gathered from, so the spectrum keeps its
        // layout.
        for (int x = 0; x < nW; ++x) {
            kiss_fft_cpx* row = spectrum + int64_t(x) * columns + first;
            for (int c = 0; c < count; ++c)
                row[c] = plan.results[size_t(c) * nW + x];
        }
    }
}

} // namespace

struct CEngineImageProcessCombineDFT::TransformPlans
{
    // Indexed by the start value that a worker receives. The transforms run exactly as many
    // workers as there are entries, so each has plans of its own.
    std::vector<std::unique_ptr<WorkerPlans>> workers;
};

CEngineImageProcessCombineDFT::CEngineImageProcessCombineDFT(unsigned threads) : m_threads(threads == 0 ? 1 : threads)
{
}

CEngineImageProcessCombineDFT::~CEngineImageProcessCombineDFT()
{
    Destroy();
}

unsigned CEngineImageProcessCombineDFT::Workers() const
{
    return CombineWorkers::Count(m_threads, m_nW, m_nH);
}

void CEngineImageProcessCombineDFT::Reset(int nW, int nH)
{
    // An unchanged size keeps the plans, the state flags and the mask flag, so calling this for
    // every frame costs almost nothing.
    if (m_plansPresent && nW == m_nW && nH == m_nH)
        return;
    Destroy();
    m_nW = nW;
    m_nH = nH;
    // The real transform runs along rows of H values, which must be even.
    if (nW <= 0 || nH <= 0 || nH % 2 != 0)
        return;
    try {
        // The plans are built in a local and moved to the member only when all workers succeeded.
        // Any failure frees the partial set and leaves m_plansPresent at 0, which turns the
        // transforms into no-ops.
        auto plans = std::make_unique<TransformPlans>();
        // The count depends on m_nW and m_nH, so both must be stored before this call.
        const unsigned workers = Workers();
        for (unsigned t = 0; t < workers; ++t) {
            auto worker = std::make_unique<WorkerPlans>();
            if (!worker->Create(nW, nH))
                return;
            plans->workers.push_back(std::move(worker));
        }
        m_plans = std::move(plans);
        m_plansPresent = 1;
    } catch (const std::bad_alloc&) {
    }
}

void CEngineImageProcessCombineDFT::Destroy()
{
    if (!m_plansPresent)
        return;
    m_plans.reset();
    m_plansPresent = 0;
    m_singleSpectrum = 0;
    m_colourSpectra = 0;
    m_singleSpatial = 0;
    m_colourSpatial = 0;
    // A mask is laid out for one size, so after a change of size it has to be built again before
    // Filter acts.
    m_maskPresent = 0;
}

// --- input ----------------------------------------------------------------------

void CEngineImageProcessCombineDFT::In3(const uint32_t* pixels, float* red, float* green, float* blue, int monochrome)
{
    // Only InStack takes an offset out of the values. Clearing the offsets here keeps Out3 from
    // adding one left over from an earlier stack.
    m_redOffset = m_greenOffset = m_blueOffset = 0.0f;
    const int nW = m_nW;
    // The two extra rows are read from the frame too, so it must hold nW * (nH + 2) words. They
    // land in the padding floats, which the forward transform overwrites.
    const int rows = m_nH + 2;
    CombineWorkers::Run(Workers(), [=](int start, int step) {
        for (int y = start; y < rows; y += step) {
            const uint32_t* line = pixels + int64_t(y) * nW;
            for (int x = 0; x < nW; ++x) {
                // Transposed index: with nH = 4 a line has 6 floats, and pixel x = 2, y = 1 goes
                // to 2 * 6 + 1 = 13.
                const int64_t at = int64_t(x) * rows + y;
                red[at] = ChannelByte(line[x], 16);
                // With monochrome the green and blue arrays are not touched here.
                if (!monochrome) {
                    green[at] = ChannelByte(line[x], 8);
                    blue[at] = ChannelByte(line[x], 0);
                }
            }
        }
    });
    m_colourSpatial = 1;
    m_singleSpatial = 0;
}

void CEngineImageProcessCombineDFT::In1(const uint32_t* depth, float* array)
{
    const int nW = m_nW;
    const int rows = m_nH + 2;
    CombineWorkers::Run(Workers(), [=](int start, int step) {
        for (int y = start; y < rows; y += step) {
            const uint32_t* line = depth + int64_t(y) * nW;
            // Only the low 16 bits are depth; the flag bits above them must not enter the
            // transform as huge values.
            for (int x = 0; x < nW; ++x)
                array[int64_t(x) * rows + y] = static_cast<float>(line[x] & 0xFFFF);
        }
    });
    m_redOffset = m_greenOffset = m_blueOffset = 0.0f;
    m_singleSpatial = 1;
    m_colourSpatial = 0;
}

// Works in two phases. Any mode but -1 adds one frame, times its weights, to 64-bit sums, and mode
// -1 divides the sums by weightSums and fills the float arrays. Only the second phase changes the
// state flags, so a transform has to wait for it.
void CEngineImageProcessCombineDFT::InWeighted(const uint32_t* frame, int mode, CombineWeightedSum red,
                                               CombineWeightedSum green, CombineWeightedSum blue,
                                               const int32_t* weights, const int32_t* weightSums, float* redOut,
                                               float* greenOut, float* blueOut, int monochrome)
{
    const int nW = m_nW;
    const int rows = m_nH + 2;
    const CombineWeightedSum sums[3] = {red, green, blue};
    const int shifts[3] = {16, 8, 0};
    const int channels = monochrome ? 1 : 3;
    if (mode != -1) {
        // The local arrays are captured by reference, so Run must not return before its workers
        // are done. Workers take rows by start and step, which keeps two of them from updating the
        // same pixel's sum.
        CombineWorkers::Run(Workers(), [=, &sums, &shifts](int start, int step) {
            for (int y = start; y < rows; y += step)
                for (int64_t at = int64_t(y) * nW, end = at + nW; at < end; ++at) {
                    const int64_t e = weights[at];
                    if (e == 0)
                        continue;
                    for (int c = 0; c < channels; ++c) {
                        if (!sums[c].low)
                            continue;
                        const int64_t product = e * Knee(ChannelByte(frame[at], shifts[c]));
                        // Each sum is stored as two 32-bit halves in separate arrays and joined
                        // for the addition. Byte 200 passes the knee as 198, so weight 3 adds 594,
                        // while weight -3 gives -594 and sets the sum to 594.
                        uint64_t sum = (uint64_t(sums[c].high[at]) << 32) | sums[c].low[at];
                        // A negative weight hands the pixel to this frame.
                        sum = product < 0 ? uint64_t(-product) : sum + uint64_t(product);
                        sums[c].low[at] = static_cast<uint32_t>(sum);
                        sums[c].high[at] = static_cast<uint32_t>(sum >> 32);
                    }
                }
        });
        return;
    }
    float* const outputs[3] = {redOut, greenOut, blueOut};
    CombineWorkers::Run(Workers(), [=, &sums, &outputs](int start, int step) {
        for (int y = start; y < rows; y += step)
            for (int x = 0; x < nW; ++x) {
                const int64_t at = int64_t(y) * nW + x;
                const int64_t weightSum = weightSums[at];
                for (int c = 0; c < channels; ++c) {
                    if (!sums[c].low || !outputs[c])
                        continue;
                    const int64_t sum = int64_t((uint64_t(sums[c].high[at]) << 32) | sums[c].low[at]);
                    // The division is an integer one and drops the fraction: a sum of 594 over a
                    // weight sum of 3 gives 198. A pixel that no weight reached has a zero divisor
                    // and becomes 0.
                    outputs[c][int64_t(x) * rows + y] = weightSum != 0 ? static_cast<float>(sum / weightSum) : 0.0f;
                }
            }
    });
    m_redOffset = m_greenOffset = m_blueOffset = 0.0f;
    m_colourSpatial = 1;
    m_singleSpatial = 0;
}

// Averages frames over several calls: mode 0 clears the sums, a positive mode adds a frame, and
// mode -1 turns the sums into means and moves each channel down by its minimum. The arrays must
// stay untouched between these calls, as they hold the running sums.
void CEngineImageProcessCombineDFT::InStack(const uint32_t* frame, int mode, float* red, float* green, float* blue,
                                            int monochrome)
{
    const int nW = m_nW;
    const int rows = m_nH + 2;
    float* const arrays[3] = {red, green, blue};
    const int channels = monochrome ? 1 : 3;
    if (mode == 0) {
        for (int c = 0; c < channels; ++c)
            std::fill(arrays[c], arrays[c] + ArrayFloats(), 0.0f);
        m_stackFrames = 0;
        return;
    }
    if (mode > 0) {
        // Sums of at most 100 bytes stay exact integers in a float.
        const int shifts[3] = {16, 8, 0};
        CombineWorkers::Run(Workers(), [=, &arrays, &shifts](int start, int step) {
            for (int y = start; y < rows; y += step)
                for (int x = 0; x < nW; ++x) {
                    const uint32_t word = frame[int64_t(y) * nW + x];
                    for (int c = 0; c < channels; ++c)
                        arrays[c][int64_t(x) * rows + y] += ChannelByte(word, shifts[c]);
                }
        });
        ++m_stackFrames;
        return;
    }
    // Other negative modes leave the arrays and flags as they are.
    if (mode != -1)
        return;
    float* const offsets[3] = {&m_redOffset, &m_greenOffset, &m_blueOffset};
    const int64_t floats = ArrayFloats();
    for (int c = 0; c < channels; ++c) {
        float* array = arrays[c];
        float minimum = kStackMinimumStart;
        for (int64_t i = 0; i < floats; ++i) {
            // Without any frame the sums are still 0, and dividing by the count would turn them
            // into NaN.
            if (m_stackFrames > 0)
                array[i] /= static_cast<float>(m_stackFrames);
            // Means from 120 to 240 keep the start value 105 and become 15 to 135; a channel with
            // a mean of 30 somewhere has 30 taken off instead. The value goes into the channel's
            // offset, which Out3 adds back in its normal mode.
            minimum = std::min(minimum, array[i]);
        }
        for (int64_t i = 0; i < floats; ++i)
            array[i] -= minimum;
        *offsets[c] = minimum;
    }
    m_colourSpatial = 1;
    m_singleSpatial = 0;
}

// --- transforms -------------------------------------------------------------------

// Rows first (real to complex along the H values of each of the W rows), then
// the H / 2 + 1 columns of complex values, each gathered from all rows.
void CEngineImageProcessCombineDFT::Forward(float* array)
{
    const int nW = m_nW;
    const int nH = m_nH;
    const int stride = nH + 2;
    const int columns = nH / 2 + 1;
    auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(array);
    // The number of plans is used, not a fresh Workers() call, so that plans[start] exists for
    // every worker.
    const unsigned workers = static_cast<unsigned>(m_plans->workers.size());
    auto& plans = m_plans->workers;
    CombineWorkers::Run(workers, [&](int start, int step) {
        WorkerPlans& plan = *plans[start];
        for (int x = start; x < nW; x += step) {
            float* line = array + int64_t(x) * stride;
            // The row is copied out first because the transform writes over the same line: nH
            // floats go in, and nH / 2 + 1 complex values come out and fill the padding as well.
            std::copy(line, line + nH, plan.row.begin());
            kiss_fftr(plan.rowForward, plan.row.data(), reinterpret_cast<kiss_fft_cpx*>(line));
        }
    });
    // A column takes one value from every row, so this pass needs the row pass to be complete.
    // Here start and step serve as share number and share count, not as a stride.
    CombineWorkers::Run(workers, [&](int start, int step) {
        TransformColumns(*plans[start], spectrum, nW, columns, start, step, false);
    });
}

void CEngineImageProcessCombineDFT::Inverse(float* array)
{
    const int nW = m_nW;
    const int nH = m_nH;
    const int stride = nH + 2;
    const int columns = nH / 2 + 1;
    auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(array);
    const unsigned workers = static_cast<unsigned>(m_plans->workers.size());
    auto& plans = m_plans->workers;
    // The order of Forward is reversed, since the rows can become real only once the columns are
    // undone. KISS FFT does not normalise, so a round trip multiplies the values by nW * nH, which
    // the output steps divide out.
    CombineWorkers::Run(workers, [&](int start, int step) {
        TransformColumns(*plans[start], spectrum, nW, columns, start, step, true);
    });
    CombineWorkers::Run(workers, [&](int start, int step) {
        WorkerPlans& plan = *plans[start];
        for (int x = start; x < nW; x += step) {
            float* line = array + int64_t(x) * stride;
            const auto* values = reinterpret_cast<const kiss_fft_cpx*>(line);
            // The inverse writes its floats over the line that holds its input, so the input is
            // moved to scratch first.
            std::copy(values, values + columns, plan.rowSpectrum.begin());
            kiss_fftri(plan.rowInverse, plan.rowSpectrum.data(), line);
            // The two floats after the H values held spectrum; no later step
            // may see what they held.
            line[nH] = line[nH + 1] = 0.0f;
        }
    });
}

// After a transform the arrays hold exactly one kind of data.
void CEngineImageProcessCombineDFT::MarkOnly(int& state)
{
    // The argument is one of these four flags, passed by reference, so clearing has to come before
    // setting.
    m_singleSpectrum = m_colourSpectra = m_singleSpatial = m_colourSpatial = 0;
    state = 1;
}

// The step is Forward or Inverse; with monochrome it runs on the red array alone.
void CEngineImageProcessCombineDFT::TransformColour(void (CEngineImageProcessCombineDFT::*step)(float*), float* red,
                                                    float* green, float* blue, int monochrome)
{
    (this->*step)(red);
    if (!monochrome) {
        (this->*step)(green);
        (this->*step)(blue);
    }
}

void CEngineImageProcessCombineDFT::TransformIn(float* red, float* green, float* blue, int monochrome)
{
    // The flag check also stops a second call from transforming a spectrum again, because MarkOnly
    // has cleared m_colourSpatial by then.
    if (!m_colourSpatial || !m_plansPresent)
        return;
    TransformColour(&CEngineImageProcessCombineDFT::Forward, red, green, blue, monochrome);
    MarkOnly(m_colourSpectra);
}

void CEngineImageProcessCombineDFT::TransformIn1(float* array)
{
    if (!m_singleSpatial || !m_plansPresent)
        return;
    Forward(array);
    MarkOnly(m_singleSpectrum);
}

void CEngineImageProcessCombineDFT::TransformOut(float* red, float* green, float* blue, int monochrome)
{
    if (!m_colourSpectra || !m_plansPresent)
        return;
    TransformColour(&CEngineImageProcessCombineDFT::Inverse, red, green, blue, monochrome);
    MarkOnly(m_colourSpatial);
}

void CEngineImageProcessCombineDFT::TransformOut1(float* array)
{
    if (!m_singleSpectrum || !m_plansPresent)
        return;
    Inverse(array);
    MarkOnly(m_singleSpatial);
}

void CEngineImageProcessCombineDFT::ScaleSpectrum(const float* mask, float* spectrum) const
{
    // Dividing by mask[0] keeps the zero-frequency value, and so the mean level, unchanged. With
    // mask[0] = 0.5, an entry of 0.25 scales by 0.5. A mask that suppresses this value is used as
    // it is, which avoids a division by almost nothing.
    const float scale = mask[0] > kLeastMaskScale ? 1.0f / mask[0] : 1.0f;
    const int64_t values = MaskFloats();
    for (int64_t k = 0; k < values; ++k) {
        const float factor = scale * mask[k];
        // Real and imaginary part get the same factor, so the phase is kept.
        spectrum[2 * k] *= factor;
        spectrum[2 * k + 1] *= factor;
    }
}

void CEngineImageProcessCombineDFT::Filter(const float* mask, float* red, float* green, float* blue, int monochrome)
{
    // Filter leaves the state flags alone, so each further call before the inverse applies the
    // mask once more.
    if (!m_maskPresent)
        return;
    if (m_colourSpectra) {
        ScaleSpectrum(mask, red);
        if (!monochrome) {
            ScaleSpectrum(mask, green);
            ScaleSpectrum(mask, blue);
        }
    }
    // Single-array data, such as depth from In1, is passed in the red parameter.
    if (m_singleSpectrum)
        ScaleSpectrum(mask, red);
}

// --- output -------------------------------------------------------------------------

template <class Byte>
void CEngineImageProcessCombineDFT::WriteColour(uint32_t* pixels, const float* red, const float* green,
                                                const float* blue, int monochrome, Byte byte) const
{
    const int rows = m_nH + 2;
    for (int y = 0; y < m_nH; ++y)
        for (int x = 0; x < m_nW; ++x) {
            const int64_t at = int64_t(x) * rows + y;
            uint32_t& word = pixels[int64_t(y) * m_nW + x];
            // The callback must return 0 to 255, as its results are shifted into the word without
            // a mask and a larger one would spill into the next channel.
            const uint32_t r = byte(red[at], m_redOffset);
            const uint32_t g = monochrome ? r : byte(green[at], m_greenOffset);
            const uint32_t b = monochrome ? r : byte(blue[at], m_blueOffset);
            // The top byte of the pixel survives, and the two rows past nH are never written.
            word = (word & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
}

void CEngineImageProcessCombineDFT::Out3(uint32_t* pixels, const float* red, const float* green, const float* blue,
                                         int monochrome)
{
    if (m_outputMode == kThresholdOutput) {
        Threshold(pixels, red, green, blue, monochrome);
        return;
    }
    if (m_outputMode == kBrightnessOutput) {
        Brightness(pixels, red, green, blue, monochrome);
        return;
    }
    // Dividing by the area assumes that both transforms have run. At 4 by 4 the area is 16, so a
    // value of 1600 gives 100 + 0.5, cut to 100; with a stack offset of 105 it gives 205.
    const float area = static_cast<float>(int64_t(m_nW) * m_nH);
    WriteColour(pixels, red, green, blue, monochrome,
                [area](float value, float offset) { return ClampToInt(value / area + 0.5f + offset, 0, 255); });
}

void CEngineImageProcessCombineDFT::Brightness(uint32_t* pixels, const float* red, const float* green,
                                               const float* blue, int monochrome)
{
    // Brightness and area are merged into one factor: brightness 2 and area 16 turn 1600 into 200.
    const float factor = m_brightness / static_cast<float>(int64_t(m_nW) * m_nH);
    WriteColour(pixels, red, green, blue, monochrome,
                [factor](float value, float) { return ClampToInt(value * factor + 0.5f, 0, 255); });
}

// The summed magnitude of the channels decides once for all three bytes; with
// monochrome only the red array exists, and its magnitude decides.
void CEngineImageProcessCombineDFT::Threshold(uint32_t* pixels, const float* red, const float* green,
                                              const float* blue, int monochrome)
{
    const float area = static_cast<float>(int64_t(m_nW) * m_nH);
    const int rows = m_nH + 2;
    for (int y = 0; y < m_nH; ++y)
        for (int x = 0; x < m_nW; ++x) {
            const int64_t at = int64_t(x) * rows + y;
            float magnitude = std::fabs(red[at]);
            if (!monochrome)
                magnitude += std::fabs(green[at]) + std::fabs(blue[at]);
            uint32_t& word = pixels[int64_t(y) * m_nW + x];
            // Absolute values let strong negative swings count as well. With area 16, the values
            // 1600, -800 and 0 sum to 2400 and compare 150.5 with the threshold.
            const bool bright = magnitude / area + 0.5f > m_threshold;
            word = (word & 0xFF000000u) | (bright ? 0x00FFFFFFu : 0u);
        }
}

void CEngineImageProcessCombineDFT::Out1(uint32_t* depth, int scale, const float* array)
{
    const float area = static_cast<float>(int64_t(m_nW) * m_nH);
    const int rows = m_nH + 2;
    // The threshold is set on a scale of 0 to 255 and is stretched to the depth range: 128 with a
    // scale of 1000 becomes about 502.
    const float limit = m_threshold * static_cast<float>(scale) / 255.0f;
    float factor = 1.0f / area;
    if (m_outputMode == kBrightnessOutput)
        factor *= m_brightness;
    for (int y = 0; y < m_nH; ++y)
        for (int x = 0; x < m_nW; ++x) {
            const float value = array[int64_t(x) * rows + y];
            uint32_t& word = depth[int64_t(y) * m_nW + x];
            if (m_outputMode == kThresholdOutput) {
                word = (word & 0xFF000000u) | (value / area + 0.5f > limit ? 0x00FFFFFFu : 0u);
                continue;
            }
            // A negative scale would put the upper bound below the lower one, so it counts as 0.
            const int c = ClampToInt(value * factor + 0.5f, 0, std::max(scale, 0));
            // The product is 64-bit because c may be as large as scale, and a scale of 0 must not
            // reach the division.
            const uint32_t grey = scale > 0 ? static_cast<uint32_t>(int64_t(c) * 255 / scale) : 0u;
            // Unlike the threshold branch this replaces the whole word. With scale 1000, c = 500
            // gives grey 127 in the low byte and 500 / 255 = 1 in the red byte.
            word = (static_cast<uint32_t>(c / 255) << 16) | grey;
        }
}

void CEngineImageProcessCombineDFT::OutToDM(uint32_t* depth, int limit, const float* array)
{
    const float area = static_cast<float>(int64_t(m_nW) * m_nH);
    const int rows = m_nH + 2;
    for (int y = 0; y < m_nH; ++y)
        for (int x = 0; x < m_nW; ++x) {
            uint32_t& word = depth[int64_t(y) * m_nW + x];
            if (word & kFixedDepth)
                continue;
            // The fraction is dropped without rounding. The limit has to fit 16 bits if In1 is to
            // read the same depth back, and must stay below kHasDepth so that depth and flag do
            // not mix.
            const int d = ClampToInt(array[int64_t(x) * rows + y] / area, 0, std::max(limit, 0));
            // Every other bit that the word had is lost here.
            word = static_cast<uint32_t>(d) | kHasDepth;
        }
}

// --- masks ----------------------------------------------------------------------------

// Rows i and W - 1 - i of a mask always match: rows 0 .. W / 2 are computed in
// order and each is written to its mirror row as well, so the middle row's
// values end up in both middle rows.
template <class Value>
void CEngineImageProcessCombineDFT::BuildMask(float* mask, Value value)
{
    const int columns = m_nH / 2 + 1;
    // The rising order matters for an even width: with W = 8, row 3 is copied to row 4, then row 4
    // is computed and copied back over row 3.
    for (int i = 0; i <= m_nW / 2; ++i) {
        float* row = mask + int64_t(i) * columns;
        for (int j = 0; j < columns; ++j)
            row[j] = value(i, j);
        // With an odd width the middle row is its own mirror, and std::copy must not be given a
        // target inside its source.
        if (m_nW - 1 - i != i)
            std::copy(row, row + columns, mask + int64_t(m_nW - 1 - i) * columns);
    }
    m_maskPresent = 1;
}

void CEngineImageProcessCombineDFT::Low(float* mask)
{
    const float a = m_low;
    const float b = m_high;
    const float w = static_cast<float>(m_nW);
    const float h = static_cast<float>(m_nH);
    BuildMask(mask, [=](int i, int j) {
        // At index 0 u and v are 1 and in the middle they reach 0, so the scaled distance is 1 at
        // the zero frequency and shrinks towards the highest ones.
        const float u = 1.0f - 2.0f * i / w;
        const float v = 1.0f - 2.0f * j / h;
        // With a = 0.5 and b = 0.25, distances from 0.5 up give c = 0 and a mask of 1. A distance
        // of 0.375 gives c = 0.125, ratio 0.5 and about 0.29, and below 0.25 the mask is 0.
        const float c = std::clamp((1.0f - a) - std::sqrt(u * u + v * v) / kRootTwo, 0.0f, 1.0f);
        if (c > b)
            return 0.0f;
        // For b = 0 only c = 0 gets this far, which makes a hard edge without dividing by zero.
        const float ratio = b > 0.0f ? c / b : 0.0f;
        return std::max(1.0f - std::sin(ratio * kHalfTurn), 0.0f);
    });
}

void CEngineImageProcessCombineDFT::High(float* mask)
{
    const float a = m_low;
    const float b = m_high;
    const float w = static_cast<float>(m_nW);
    const float h = static_cast<float>(m_nH);
    BuildMask(mask, [=](int i, int j) {
        const float u = 1.0f - 2.0f * i / w;
        const float v = 1.0f - 2.0f * j / h;
        // The mirror image of Low. With a = 0.5 and b = 0.25, distances up to 0.5 pass fully,
        // 0.625 gives about 0.29 and anything above 0.75 is blocked. The zero frequency at
        // distance 1 is then 0, so ScaleSpectrum does not normalise.
        const float c = std::clamp(std::sqrt(u * u + v * v) / kRootTwo - a, 0.0f, 1.0f);
        if (c > b)
            return 0.0f;
        const float ratio = b > 0.0f ? c / b : 0.0f;
        return std::max(std::sin(ratio * kHalfTurn - kTurn) + 1.0f, 0.0f);
    });
}

void CEngineImageProcessCombineDFT::Pass(float* mask)
{
    const float a = m_low;
    const float b = m_high;
    const int nW = m_nW;
    const int nH = m_nH;
    BuildMask(mask, [=](int i, int j) {
        const float x = kRootTwo * static_cast<float>(nW / 2 + 1 - i) / static_cast<float>(nW);
        const float y = kRootTwo * static_cast<float>(nH / 2 - j) / static_cast<float>(nH);
        // The + 1 in x pushes the first rows slightly past a distance of 1, and the clamp brings
        // them back.
        const float r = std::clamp(std::sqrt(x * x + y * y), 0.0f, 1.0f);
        const float t = a - b;
        // A band of no width passes nothing.
        if (r < t || r > t + 2.0f * b || b <= 0.0f)
            return 0.0f;
        // Half a sine wave spans the band from a - b to a + b and peaks at a. With a = 0.5 and b =
        // 0.25 the mask is 0 at 0.25, about 0.71 at 0.375 and 1 at 0.5.
        return std::max(std::sin((r - t) / (2.0f * b) * kTurn), 0.0f);
    });
}

void CEngineImageProcessCombineDFT::Stop(float* mask)
{
    const float a = m_low;
    const float b = m_high;
    const float width = m_bandWidth;
    const int nW = m_nW;
    const int nH = m_nH;
    // The cosine flank; a flank of no width leaves only the flat parts.
    const auto flank = [=](float d) {
        if (b <= 0.0f)
            return 0.0f;
        // The cosine falls from 1 at d = a to 0 at d = a + b; the limit at kHalfTurn keeps its
        // negative part out of the mask.
        const float q = (d - a) * (kTurn / (2.0f * b));
        return q > 0.0f && q < kHalfTurn ? std::cos(q) : 0.0f;
    };
    BuildMask(mask, [=](int i, int j) {
        const float x = kRootTwo * static_cast<float>(nW / 2 - i) / static_cast<float>(nW);
        const float y = kRootTwo * static_cast<float>(nH / 2 - j) / static_cast<float>(nH);
        const float r = std::sqrt(x * x + y * y);
        // This side passes the small distances. With width 0.5, a = 0.25 and b = 0.125, d equals
        // r: the mask is 1 up to 0.25, about 0.71 at 0.3125 and 0 from 0.375 on.
        float d = r - (width - 0.5f);
        float m = 0.0f;
        if (d < 2.0f * b + a)
            m = a >= d ? 1.0f : flank(d);
        // The other side measures from the far end and passes the large distances. With the same
        // numbers d = 1 - r, so the mask rises from 0.625 and is 1 above 0.75, and the stopped
        // band lies between the two flanks.
        d = (width + 0.5f) - r;
        if (!(d > 2.0f * b + a)) {
            const float second = a > d ? 1.0f : flank(d);
            // The larger side wins, so flanks that overlap do not add up past 1.
            m = std::max(m, second);
        }
        return m;
    });
}

void CEngineImageProcessCombineDFT::Butterworth(float* mask)
{
    const float a = m_low;
    const float order = m_butterworthOrder;
    const float cutoff = m_butterworthCutoff;
    const int nW = m_nW;
    const int nH = m_nH;
    BuildMask(mask, [=](int i, int j) {
        const float x = kRootTwo * static_cast<float>(nW / 2 + 1 - i) / static_cast<float>(nW);
        const float y = kRootTwo * static_cast<float>(nH / 2 + 1 - j) / static_cast<float>(nH);
        const float e = x * x + y * y - (1.0f - a);
        // The mask is 1 on the ring where e is 0. With cutoff 1, e = 0.1 makes the base 1, so the
        // mask is 0.5 there for any finite order; a higher order only steepens the fall. Squaring
        // e keeps a negative base out of pow.
        const float m = 1.0f / (std::pow(e * e * cutoff * cutoff * 100.0f, order) + 1.0f);
        // std::clamp would let NaN through, and one such factor would spread over the whole
        // picture in the inverse transform.
        return std::isnan(m) ? 0.0f : std::clamp(m, 0.0f, 1.0f);
    });
}

void CEngineImageProcessCombineDFT::VisualizeFilter(uint32_t* pixels, const float* mask)
{
    const int columns = m_nH / 2 + 1;
    // The drawing is centred at about half the picture's size: a 640 by 480 picture gets rows 120
    // to 359 and columns 160 to 480. Only mask rows 0 to W / 2 are drawn, since the rest mirror
    // them.
    const int top = (m_nH - m_nH / 2) / 2;
    const int left = (m_nW - m_nW / 2) / 2;
    for (int i = 0; i < m_nH / 2; ++i)
        for (int j = 0; j < m_nW / 2 + 1; ++j) {
            // The mask is transposed like the arrays, so the picture column j selects the mask
            // row.
            const float value = mask[int64_t(j) * columns + i];
            uint32_t g = 0;
            // NaN fails both tests and is drawn black, as are values below 0.001.
            if (value > 1.0f)
                g = 255;
            else if (value >= 0.001f)
                g = static_cast<uint32_t>(value * 255.0f);
            // The multiplication repeats the grey in three bytes, 0.5 giving 127 and 0x7F7F7F, and
            // leaves the top byte 0.
            pixels[int64_t(top + i) * m_nW + left + j] = g * 0x010101u;
        }
}
