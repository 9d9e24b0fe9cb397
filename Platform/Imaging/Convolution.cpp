/*
 * Filters one row of interleaved byte pixels with a square window of weights. ConvolveRow sends
 * pixels whose window crosses the left or right edge to EdgeByte and the rest to an AVX2 loop,
 * when processor and kernel allow, with InnerBytesPlain finishing what remains; all three must
 * round alike or seams would show. The caller supplies kernel.size row pointers and decides what
 * stands in above and below the image, as only columns are clamped here. out must not overlap the
 * rows, which are still read after the first bytes are written.
 */
#include "Platform/Imaging/Convolution.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace KyImaging {
namespace {

// The division truncates toward zero before the offset is added: sum -7, factor 2 and offset 128
// give -3 + 128 = 125. factor must not be 0.
inline uint8_t FilteredByte(int64_t sum, const ConvolutionKernel& kernel)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(sum / kernel.factor + kernel.offset, 0, 255));
}

// The byte of pixel x, channel c, with the pixels beyond the edges repeated.
inline uint8_t EdgeByte(const uint8_t* const* rows, int32_t x, int c, int32_t width, int channels,
                        const ConvolutionKernel& kernel)
{
    const int32_t half = kernel.size / 2;
    int64_t sum = 0;
    for (int32_t j = 0; j < kernel.size; ++j)
        for (int32_t i = 0; i < kernel.size; ++i) {
            // In a row of 5 with size 3, column -1 reads column 0 and column 5 reads column 4.
            const int32_t sx = std::clamp(x + i - half, 0, width - 1);
            sum += int64_t(kernel.weights[j * kernel.size + i]) * rows[j][int64_t(sx) * channels + c];
        }
    return FilteredByte(sum, kernel);
}

// The bytes first to last (exclusive) of pixels whose window lies inside the row.
void InnerBytesPlain(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int channels,
                     const ConvolutionKernel& kernel)
{
    const int32_t half = kernel.size / 2;
    for (int64_t p = first; p < last; ++p) {
        int64_t sum = 0;
        for (int32_t j = 0; j < kernel.size; ++j) {
            // p counts bytes, not pixels, so the same channel of a neighbour is channels bytes
            // away: p = 12 with 3 channels and size 3 reads bytes 9, 12 and 15.
            const uint8_t* row = rows[j] + p - int64_t(half) * channels;
            for (int32_t i = 0; i < kernel.size; ++i)
                sum += int64_t(kernel.weights[j * kernel.size + i]) * row[int64_t(i) * channels];
        }
        out[p] = FilteredByte(sum, kernel);
    }
}

#if defined(__x86_64__)
// Enables AVX2 for the marked function alone, so the other code here still runs on processors
// without it.
#define KY_AVX2 __attribute__((target("avx2")))

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Every partial sum of 16-bit lanes stays within the weights' absolute sum
// times 255; a float quotient of two integers below 2^24 truncates to the
// integer quotient; offsets this small cannot overflow 32 bits.
bool FitsSixteenBits(const ConvolutionKernel& kernel)
{
    int64_t total = 0;
    for (int32_t t = 0; t < kernel.size * kernel.size; ++t)
        total += std::llabs(kernel.weights[t]);
    // The limit allows an absolute weight sum of up to 128 (128 * 255 = 32640), which also makes
    // each weight fit its 16-bit lane. A sharpening kernel of 9 and eight times -1 sums to 17 and
    // passes.
    return kernel.size == 3 && total * 255 <= 32767 && std::llabs(kernel.factor) < (1 << 24) &&
           std::llabs(kernel.offset) <= 65535;
}

// 16 bytes a step; returns the first byte it did not write.
KY_AVX2 int64_t InnerBytes3x3Avx2(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last,
                                  int channels, const ConvolutionKernel& kernel)
{
    __m256i weights[9];
    for (int t = 0; t < 9; ++t)
        weights[t] = _mm256_set1_epi16(static_cast<int16_t>(kernel.weights[t]));
    const __m256 factor = _mm256_set1_ps(static_cast<float>(kernel.factor));
    const __m256i offset = _mm256_set1_epi32(kernel.offset);
    const bool divide = kernel.factor != 1;
    int64_t p = first;
    // For 100 pixels of 3 channels, first 3 and last 297 give 18 steps and stop at 291, leaving 6
    // bytes to the plain loop. Loads reach one pixel beyond the step, which last keeps inside the
    // row.
    for (; p + 16 <= last; p += 16) {
        __m256i sum = _mm256_setzero_si256();
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const uint8_t* at = rows[j] + p + int64_t(i - 1) * channels;
                const __m256i bytes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
                sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(bytes, weights[3 * j + i]));
            }
        __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(sum));
        __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(sum, 1));
        if (divide) {
            // The truncating conversion matches the integer division in FilteredByte; a rounding
            // one would not.
            low = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(low), factor));
            high = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(high), factor));
        }
        low = _mm256_add_epi32(low, offset);
        high = _mm256_add_epi32(high, offset);
        // packs works within 128-bit lanes: put the four quarters back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
        // The two saturating packs do the clamp to 0..255: 70000 becomes 32767 and then 255, and
        // -3 becomes 0.
        const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), packed);
    }
    return p;
}
#endif

} // namespace

void ConvolveRow(const uint8_t* const* rows, uint8_t* out, int32_t width, int channels,
                 const ConvolutionKernel& kernel)
{
    const int32_t half = kernel.size / 2;
    // Here every pixel is an edge pixel. The mirrored loop below needs the width: with width 1 and
    // half 2, mirror would reach -1.
    if (width <= 2 * half) {
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out[int64_t(x) * channels + c] = EdgeByte(rows, x, c, width, channels, kernel);
        return;
    }
    for (int32_t x = 0; x < half; ++x)
        for (int c = 0; c < channels; ++c) {
            out[int64_t(x) * channels + c] = EdgeByte(rows, x, c, width, channels, kernel);
            const int32_t mirror = width - 1 - x;
            out[int64_t(mirror) * channels + c] = EdgeByte(rows, mirror, c, width, channels, kernel);
        }
    int64_t first = int64_t(half) * channels;
    const int64_t last = int64_t(width - half) * channels;
#if defined(__x86_64__)
    if (HasAvx2() && FitsSixteenBits(kernel))
        first = InnerBytes3x3Avx2(rows, out, first, last, channels, kernel);
#endif
    // Takes over at the first byte not yet written, which is the whole inner range when the AVX2
    // loop did not run.
    InnerBytesPlain(rows, out, first, last, channels, kernel);
}

} // namespace KyImaging
