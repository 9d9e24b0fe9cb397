#include "Engine/Draw/FrameScaler.h"

#include "Engine/Draw/FrameWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
// Target pixels of one band of rows shared out over workers, and pictures of
// fewer pixels than this many bands, which stay on the calling thread.
constexpr int64_t kPixelsPerBand = 64 * 1024;
constexpr int64_t kSharedFromBands = 4;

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

// Horizontal weights of two neighbouring target pixels, four channels each.
struct WeightPair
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

// What the rows of one target row are made from. Every form blends down the
// column first and then across, with the same fixed-point steps, so all give
// the same bytes.
struct RowSource
{
    const uint32_t* top;
    const uint32_t* bottom;
    int rowWeight;
    const std::vector<Sample>& columns;
    const std::vector<WeightPair>& pairs;
};

using RowFunction = void (*)(const RowSource& source, uint32_t* target, std::vector<int16_t>& scratch);

// a + (b - a) × weight on one channel; arithmetic shift, as on the vectors.
int Lerp(int a, int b, int weight)
{
    return a + (((b - a) * weight) >> kWeightBits);
}

uint32_t LerpPixel(uint32_t a, uint32_t b, int weight)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= static_cast<uint32_t>(Lerp(static_cast<int>((a >> shift) & 0xFFu),
                                             static_cast<int>((b >> shift) & 0xFFu), weight))
                  << shift;
    return result;
}

void ScaleRowPlain(const RowSource& source, uint32_t* target, std::vector<int16_t>&)
{
    for (const Sample& column : source.columns) {
        const uint32_t left = LerpPixel(source.top[column.index], source.bottom[column.index], source.rowWeight);
        const uint32_t right =
            LerpPixel(source.top[column.index + 1], source.bottom[column.index + 1], source.rowWeight);
        *target++ = LerpPixel(left, right, column.weight);
    }
}

#if defined(__SSE2__)
// Two neighbouring source pixels from each of two places in a row.
inline __m128i LoadPairs(const uint32_t* row, int first, int second)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(row + second)));
}

// a + (b - a) × weight on 16-bit channels; |b - a| × 128 fits in 16 bits.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i weight)
{
    return _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), weight), kWeightBits));
}

// Two target pixels a step: both rows' neighbour pairs are blended down the
// column, then each pixel's pair across.
void ScaleRowSse2(const RowSource& source, uint32_t* target, std::vector<int16_t>&)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vertical = _mm_set1_epi16(static_cast<short>(source.rowWeight));
    const std::vector<Sample>& columns = source.columns;
    const std::size_t count = columns.size();
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const int first = columns[i].index;
        const int second = columns[i + 1].index;
        const __m128i t = LoadPairs(source.top, first, second);
        const __m128i b = LoadPairs(source.bottom, first, second);
        const __m128i v0 = Lerp16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), vertical);
        const __m128i v1 = Lerp16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), vertical);
        const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.pairs[i / 2].weights));
        const __m128i h = Lerp16(_mm_unpacklo_epi64(v0, v1), _mm_unpackhi_epi64(v0, v1), weights);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(h, h));
    }
    if (i < count) {
        const int first = columns[i].index;
        const __m128i t =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.top + first)), zero);
        const __m128i b =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.bottom + first)), zero);
        const __m128i v = Lerp16(t, b, vertical);
        const __m128i h = Lerp16(v, _mm_unpackhi_epi64(v, v), _mm_set1_epi16(static_cast<short>(columns[i].weight)));
        target[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
    }
}

#define KY_AVX2 __attribute__((target("avx2")))
// How far ahead in a source row the blend down the column asks for pixels:
// the frame is too large for the cache, and two rows at a time are more
// streams than the hardware's prefetch follows well.
constexpr int kPrefetchPixels = 128;

KY_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i weight)
{
    return _mm256_add_epi16(a, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, a), weight), kWeightBits));
}

// In two passes: the source columns the row needs are blended down into
// scratch (16 bits a channel, four pixels a step), then four target pixels a
// step blend across, each from one load of its two neighbours in scratch.
KY_AVX2 void ScaleRowAvx2(const RowSource& source, uint32_t* target, std::vector<int16_t>& scratch)
{
    const std::vector<Sample>& columns = source.columns;
    const int firstColumn = columns.front().index;
    const int columnCount = columns.back().index + 2 - firstColumn;
    scratch.resize(static_cast<std::size_t>(columnCount) * 4);
    int16_t* blended = scratch.data();
    const uint32_t* top = source.top + firstColumn;
    const uint32_t* bottom = source.bottom + firstColumn;

    const __m256i vertical = _mm256_set1_epi16(static_cast<short>(source.rowWeight));
    int c = 0;
    for (; c + 4 <= columnCount; c += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(top + c + kPrefetchPixels), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(bottom + c + kPrefetchPixels), _MM_HINT_T0);
        const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + c)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + 4 * c), Lerp16(t, b, vertical));
    }
    for (; c < columnCount; ++c)
        for (int channel = 0; channel < 4; ++channel) {
            const int shift = 8 * channel;
            blended[4 * c + channel] = static_cast<int16_t>(Lerp(static_cast<int>((top[c] >> shift) & 0xFFu),
                                                                 static_cast<int>((bottom[c] >> shift) & 0xFFu),
                                                                 source.rowWeight));
        }

    const auto neighbours = [&](std::size_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + 4 * (columns[i].index - firstColumn)));
    };
    const std::size_t count = columns.size();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Lanes hold pixels i, i + 2 and i + 1, i + 3; each neighbour pair is left | right.
        const __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(neighbours(i)), neighbours(i + 2), 1);
        const __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(neighbours(i + 1)), neighbours(i + 3), 1);
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source.pairs[i / 2].weights));
        const __m256i h = Lerp16(_mm256_unpacklo_epi64(even, odd), _mm256_unpackhi_epi64(even, odd), weights);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(h, h), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm256_castsi256_si128(packed));
    }
    for (; i < count; ++i) {
        const int16_t* pair = blended + 4 * (columns[i].index - firstColumn);
        uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel)
            pixel |= static_cast<uint32_t>(Lerp(pair[channel], pair[4 + channel], columns[i].weight)) << (8 * channel);
        target[i] = pixel;
    }
}
#endif

RowFunction ChooseRowFunction(FrameConverter::Instructions instructions)
{
#if defined(__SSE2__)
    switch (std::min(instructions, FrameConverter::BestInstructions())) {
    case FrameConverter::Instructions::Avx2:
        return ScaleRowAvx2;
    case FrameConverter::Instructions::Ssse3:
        return ScaleRowSse2;
    case FrameConverter::Instructions::Plain:
        break;
    }
#else
    (void)instructions;
#endif
    return ScaleRowPlain;
}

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

bool FrameScaler::DrawOpaque(const QImage& frame, QImage& target, const QRectF& destination, FrameWorkers* workers,
                             FrameConverter::Instructions instructions)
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
    const RowFunction scaleRow = ChooseRowFunction(instructions);
    const auto scaleRows = [&](int from, int to) {
        std::vector<int16_t> scratch;
        for (int y = from; y < to; ++y) {
            const Sample& row = rows[static_cast<std::size_t>(y - firstRow)];
            const RowSource rowSource{reinterpret_cast<const uint32_t*>(source + row.index * sourceStride),
                                      reinterpret_cast<const uint32_t*>(source + (row.index + 1) * sourceStride),
                                      row.weight, columns, pairs};
            scaleRow(rowSource, reinterpret_cast<uint32_t*>(output + y * outputStride) + firstColumn, scratch);
        }
    };

    // A large picture is shared out in bands of rows: one pass is bound by the
    // latency of reading the frame, which more cores hide.
    const int64_t pixels = static_cast<int64_t>(covered.width()) * covered.height();
    if (workers == nullptr || pixels < kSharedFromBands * kPixelsPerBand) {
        scaleRows(firstRow, lastRow);
        return true;
    }
    const int rowsPerBand = static_cast<int>(std::clamp<int64_t>(kPixelsPerBand / covered.width(), 1, lastRow - firstRow));
    const int bands = (lastRow - firstRow + rowsPerBand - 1) / rowsPerBand;
    workers->Run(bands, [&](int band) {
        const int from = firstRow + band * rowsPerBand;
        scaleRows(from, std::min(lastRow, from + rowsPerBand));
    });
    return true;
}
