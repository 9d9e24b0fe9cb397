/*
 * Compares each row of the box with the label, in SSE2 blocks of sixteen where available and
 * singly for the rest; Make sizes the buffer that Write fills.
 */
#include "Engine/ImageProcess/LabelMask.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LabelMask {
namespace {

constexpr uint8_t kForeground = 255;

// One row of a label's mask: 255 where the labels are the label, else 0.
void MaskRow(const int* labels, int count, int label, uint8_t* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(label);
    const auto equal = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(labels + at)), wanted);
    };
    for (; count - x >= 16; x += 16) {
        // A match is -1 in 32 bits; signed saturation keeps it -1 through 16 and 8 bits, which is
        // the byte 255, and the packs keep the pixel order.
        const __m128i low = _mm_packs_epi32(equal(x), equal(x + 4));
        const __m128i high = _mm_packs_epi32(equal(x + 8), equal(x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi16(low, high));
    }
#endif
    // Takes what the blocks leave: of 20 labels the last 4, or all of them without SSE2.
    for (; x < count; ++x)
        out[x] = labels[x] == label ? kForeground : 0;
}

} // namespace

void Write(const int* labels, int width, int label, int left, int top, int right, int bottom, uint8_t* out)
{
    // Both edges count: left 3 and right 7 give 5 columns.
    const int maskWidth = right - left + 1;
    for (int y = top; y <= bottom; ++y)
        MaskRow(labels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + left, maskWidth, label,
                out + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(maskWidth));
}

std::vector<uint8_t> Make(const int* labels, int width, int label, int left, int top, int right, int bottom)
{
    std::vector<uint8_t> mask(static_cast<std::size_t>(right - left + 1) *
                              static_cast<std::size_t>(bottom - top + 1));
    Write(labels, width, label, left, top, right, bottom, mask.data());
    return mask;
}

} // namespace LabelMask
