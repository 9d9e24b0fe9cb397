#include "Engine/Draw/FrameConverter.h"

#include <QRgb>

#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KY_FRAME_CONVERTER_SSSE3 1
#endif

static_assert(std::endian::native == std::endian::little, "pixel packing assumes little-endian words");

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t LoadWord(const unsigned char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void ConvertGreyRow(const unsigned char* source, uint32_t* target, int width)
{
    for (int x = 0; x < width; ++x)
        target[x] = kOpaque | (static_cast<uint32_t>(source[x]) * 0x010101u);
}

// Five bits to eight, the top bits repeated in the low ones.
uint32_t Expand5(uint32_t value)
{
    return (value << 3) | (value >> 2);
}

void ConvertBgr555Row(const unsigned char* source, uint32_t* target, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t v = static_cast<uint32_t>(source[2 * x]) | (static_cast<uint32_t>(source[2 * x + 1]) << 8);
        target[x] = kOpaque | (Expand5((v >> 10) & 31u) << 16) | (Expand5((v >> 5) & 31u) << 8) | Expand5(v & 31u);
    }
}

// Four pixels (twelve bytes B G R B G R ...) at a time from three words, from
// pixel x on.
void ConvertBgr24Words(const unsigned char* source, uint32_t* target, int x, int width)
{
    source += 3 * static_cast<int64_t>(x);
    for (; x + 4 <= width; x += 4, source += 12) {
        const uint32_t w0 = LoadWord(source);
        const uint32_t w1 = LoadWord(source + 4);
        const uint32_t w2 = LoadWord(source + 8);
        target[x] = kOpaque | (w0 & 0x00FFFFFFu);
        target[x + 1] = kOpaque | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
        target[x + 2] = kOpaque | (w1 >> 16) | ((w2 & 0xFFu) << 16);
        target[x + 3] = kOpaque | (w2 >> 8);
    }
    for (; x < width; ++x, source += 3)
        target[x] = kOpaque | (static_cast<uint32_t>(source[2]) << 16) | (static_cast<uint32_t>(source[1]) << 8) |
                    source[0];
}

#ifdef KY_FRAME_CONVERTER_SSSE3
// One byte shuffle turns four B G R triples into four B G R A words. A load
// takes sixteen bytes for twelve, so the loop stops two pixels early and the
// word loop finishes the row without reading past it.
__attribute__((target("ssse3"))) void ConvertBgr24RowSsse3(const unsigned char* source, uint32_t* target,
                                                           int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * static_cast<int64_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    ConvertBgr24Words(source, target, x, width);
}

const bool kHasSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

void ConvertBgr24Row(const unsigned char* source, uint32_t* target, int width)
{
#ifdef KY_FRAME_CONVERTER_SSSE3
    if (kHasSsse3) {
        ConvertBgr24RowSsse3(source, target, width);
        return;
    }
#endif
    ConvertBgr24Words(source, target, 0, width);
}

void ConvertBgra32Row(const unsigned char* source, uint32_t* target, int width)
{
    for (int x = 0; x < width; ++x)
        target[x] = qPremultiply(LoadWord(source + 4 * x));
}

} // namespace

FrameConverter::SourceFormat FrameConverter::FormatOf(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 16:
        return SourceFormat::Bgr555;
    case 24:
        return SourceFormat::Bgr24;
    case 32:
        return SourceFormat::Bgra32;
    default:
        return SourceFormat::Grey8;
    }
}

int FrameConverter::BytesPerPixel(SourceFormat format)
{
    switch (format) {
    case SourceFormat::Bgr555:
        return 2;
    case SourceFormat::Bgr24:
        return 3;
    case SourceFormat::Bgra32:
        return 4;
    case SourceFormat::Grey8:
        break;
    }
    return 1;
}

int64_t FrameConverter::RowStride(int width, int bitsPerPixel)
{
    return (static_cast<int64_t>(width) * (bitsPerPixel / 8) + 3) & ~int64_t{3};
}

bool FrameConverter::StrideHoldsRow(int width, SourceFormat format, int64_t stride)
{
    return stride >= static_cast<int64_t>(width) * BytesPerPixel(format);
}

bool FrameConverter::Convert(int width, int height, SourceFormat format, const unsigned char* bits, int64_t stride,
                             bool bottomUp, QImage& target)
{
    if (width <= 0 || height <= 0 || bits == nullptr)
        return false;
    if (!StrideHoldsRow(width, format, stride))
        return false;
    if (static_cast<int64_t>(width) * 4 > std::numeric_limits<int>::max())
        return false;

    QImage converted;
    const bool reuse = target.width() == width && target.height() == height &&
                       target.format() == QImage::Format_ARGB32_Premultiplied;
    QImage& output = reuse ? target : converted;
    if (!reuse) {
        converted = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (converted.isNull())
            return false;
    }

    for (int y = 0; y < height; ++y) {
        const int64_t sourceRow = bottomUp ? height - 1 - y : y;
        const unsigned char* source = bits + sourceRow * stride;
        auto* row = reinterpret_cast<uint32_t*>(output.scanLine(y));
        switch (format) {
        case SourceFormat::Grey8:
            ConvertGreyRow(source, row, width);
            break;
        case SourceFormat::Bgr555:
            ConvertBgr555Row(source, row, width);
            break;
        case SourceFormat::Bgr24:
            ConvertBgr24Row(source, row, width);
            break;
        case SourceFormat::Bgra32:
            ConvertBgra32Row(source, row, width);
            break;
        }
    }
    if (!reuse)
        target = std::move(converted);
    return true;
}
