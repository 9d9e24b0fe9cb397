#include "Engine/Draw/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
// Target pixels worth one band of rows on a thread of its own, and the most bands.
constexpr int64_t kPixelsPerBand = 256 * 1024;
constexpr int kMostBands = 4;

// Where one target column or row samples the frame: the first of two
// neighbouring source pixels and the weight of the second.
struct Sample
{
    int index;
    int weight;
};

// Target pixels [first, last) whose centres lie in [start, end).
void CoveredRange(double start, double end, int size, int& first, int& last)
{
    first = std::max(0, static_cast<int>(std::ceil(start - 0.5)));
    last = std::min(size, static_cast<int>(std::ceil(end - 0.5)));
}

std::vector<Sample> Samples(int first, int last, double start, double sourcePerTarget, int sourceSize)
{
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(std::max(0, last - first)));
    for (int t = first; t < last; ++t) {
        const double s = std::clamp((t + 0.5 - start) * sourcePerTarget - 0.5, 0.0, sourceSize - 1.0);
        int index = static_cast<int>(s);
        int weight = static_cast<int>(std::lround((s - index) * kWeightOne));
        if (weight == kWeightOne) {
            ++index;
            weight = 0;
        }
        // The pair must stay inside the frame: the last pixel is the second of a pair.
        if (index >= sourceSize - 1) {
            index = sourceSize - 2;
            weight = kWeightOne;
        }
        samples.push_back({index, weight});
    }
    return samples;
}

#if defined(__SSE2__)
// Horizontal weights of two neighbouring target pixels, four channels each.
struct alignas(16) WeightPair
{
    int16_t weights[8];
};

std::vector<WeightPair> WeightPairs(const std::vector<Sample>& columns)
{
    std::vector<WeightPair> pairs((columns.size() + 1) / 2);
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (int channel = 0; channel < 4; ++channel)
            pairs[i / 2].weights[(i % 2) * 4 + channel] = static_cast<int16_t>(columns[i].weight);
    return pairs;
}

// Two neighbouring source pixels from each of two places in a row.
__m128i LoadPairs(const uint32_t* row, int first, int second)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(row + second)));
}

// a + (b - a) × weight on 16-bit channels; |b - a| × 128 fits in 16 bits.
__m128i Lerp16(__m128i a, __m128i b, __m128i weight)
{
    return _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), weight), kWeightBits));
}

// Two target pixels a step: both rows' neighbour pairs are blended down the
// column, then each pixel's pair across.
void ScaleRow(const uint32_t* top, const uint32_t* bottom, int rowWeight, const std::vector<Sample>& columns,
              const std::vector<WeightPair>& pairs, uint32_t* target)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vertical = _mm_set1_epi16(static_cast<short>(rowWeight));
    const std::size_t count = columns.size();
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const int first = columns[i].index;
        const int second = columns[i + 1].index;
        const __m128i t = LoadPairs(top, first, second);
        const __m128i b = LoadPairs(bottom, first, second);
        const __m128i v0 = Lerp16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), vertical);
        const __m128i v1 = Lerp16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), vertical);
        const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[i / 2].weights));
        const __m128i h = Lerp16(_mm_unpacklo_epi64(v0, v1), _mm_unpackhi_epi64(v0, v1), weights);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(h, h));
    }
    if (i < count) {
        const int first = columns[i].index;
        const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + first)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + first)), zero);
        const __m128i v = Lerp16(t, b, vertical);
        const __m128i h = Lerp16(v, _mm_unpackhi_epi64(v, v), _mm_set1_epi16(static_cast<short>(columns[i].weight)));
        target[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
    }
}
#else
struct WeightPair
{
};

std::vector<WeightPair> WeightPairs(const std::vector<Sample>&)
{
    return {};
}

uint32_t Lerp(uint32_t a, uint32_t b, int weight)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFFu);
        const int cb = static_cast<int>((b >> shift) & 0xFFu);
        result |= static_cast<uint32_t>(ca + (((cb - ca) * weight) >> kWeightBits)) << shift;
    }
    return result;
}

void ScaleRow(const uint32_t* top, const uint32_t* bottom, int rowWeight, const std::vector<Sample>& columns,
              const std::vector<WeightPair>&, uint32_t* target)
{
    for (const Sample& column : columns) {
        const uint32_t left = Lerp(top[column.index], bottom[column.index], rowWeight);
        const uint32_t right = Lerp(top[column.index + 1], bottom[column.index + 1], rowWeight);
        *target++ = Lerp(left, right, column.weight);
    }
}
#endif

bool Is32Bit(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32 ||
           image.format() == QImage::Format_ARGB32;
}

} // namespace

QRect FrameScaler::CoveredPixels(const QRectF& destination, const QSize& target)
{
    int firstColumn = 0;
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
    CoveredRange(destination.left(), destination.right(), target.width(), firstColumn, lastColumn);
    CoveredRange(destination.top(), destination.bottom(), target.height(), firstRow, lastRow);
    if (firstColumn >= lastColumn || firstRow >= lastRow)
        return {};
    return QRect(QPoint(firstColumn, firstRow), QPoint(lastColumn - 1, lastRow - 1));
}

bool FrameScaler::DrawOpaque(const QImage& frame, QImage& target, const QRectF& destination)
{
    if (frame.width() < 2 || frame.height() < 2 || !Is32Bit(frame) || !Is32Bit(target))
        return false;
    if (destination.width() <= 0.0 || destination.height() <= 0.0)
        return true;
    const QRect covered = CoveredPixels(destination, target.size());
    if (covered.isEmpty())
        return true;
    const int firstColumn = covered.left();
    const int firstRow = covered.top();
    const int lastRow = covered.bottom() + 1;

    const std::vector<Sample> columns = Samples(firstColumn, covered.right() + 1, destination.left(),
                                                frame.width() / destination.width(), frame.width());
    const std::vector<WeightPair> pairs = WeightPairs(columns);
    const std::vector<Sample> rows =
        Samples(firstRow, lastRow, destination.top(), frame.height() / destination.height(), frame.height());

    const uchar* source = frame.constBits();
    const qsizetype sourceStride = frame.bytesPerLine();
    uchar* output = target.bits();
    const qsizetype outputStride = target.bytesPerLine();
    const auto scaleRows = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const Sample& row = rows[static_cast<std::size_t>(y - firstRow)];
            const auto* top = reinterpret_cast<const uint32_t*>(source + row.index * sourceStride);
            const auto* bottom = reinterpret_cast<const uint32_t*>(source + (row.index + 1) * sourceStride);
            auto* out = reinterpret_cast<uint32_t*>(output + y * outputStride) + firstColumn;
            ScaleRow(top, bottom, row.weight, columns, pairs, out);
        }
    };

    // A large picture is shared out in bands of rows: one pass is bound by the
    // latency of reading the frame, which more cores hide.
    const int64_t pixels = static_cast<int64_t>(covered.width()) * covered.height();
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = static_cast<int>(std::clamp<int64_t>(pixels / kPixelsPerBand, 1, std::min(kMostBands, hardware)));
    const int rowsPerBand = (lastRow - firstRow + bands - 1) / bands;
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band) {
        const int from = firstRow + band * rowsPerBand;
        const int to = std::min(lastRow, from + rowsPerBand);
        if (from < to)
            helpers.emplace_back(scaleRows, from, to);
    }
    scaleRows(firstRow, std::min(lastRow, firstRow + rowsPerBand));
    for (std::thread& helper : helpers)
        helper.join();
    return true;
}
