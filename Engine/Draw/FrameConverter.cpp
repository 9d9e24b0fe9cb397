#include "Engine/Draw/FrameConverter.h"

#include "Engine/Draw/FrameWorkers.h"

#include <QRgb>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KY_FRAME_CONVERTER_X86 1
#endif

static_assert(std::endian::native == std::endian::little, "pixel packing assumes little-endian words");

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// Target bytes a streamed store writes at once; a row is begun by plain
// stores up to that alignment.
constexpr uintptr_t kStreamAlignment = 32;

using RowFunction = void (*)(const unsigned char* source, uint32_t* target, int width);
// A vector row converts the pixels its whole steps cover and returns how many.
using VectorFunction = int (*)(const unsigned char* source, uint32_t* target, int width);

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

// Four pixels (twelve bytes B G R B G R ...) at a time from three words.
void ConvertBgr24Row(const unsigned char* source, uint32_t* target, int width)
{
    int x = 0;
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

void ConvertBgra32Row(const unsigned char* source, uint32_t* target, int width)
{
    for (int x = 0; x < width; ++x)
        target[x] = qPremultiply(LoadWord(source + 4 * x));
}

RowFunction PlainRow(FrameConverter::SourceFormat format)
{
    switch (format) {
    case FrameConverter::SourceFormat::Bgr555:
        return ConvertBgr555Row;
    case FrameConverter::SourceFormat::Bgr24:
        return ConvertBgr24Row;
    case FrameConverter::SourceFormat::Bgra32:
        return ConvertBgra32Row;
    case FrameConverter::SourceFormat::Grey8:
        break;
    }
    return ConvertGreyRow;
}

#ifdef KY_FRAME_CONVERTER_X86
// The vector rows. Each converts what whole steps cover and leaves the rest of
// the row to the plain loop, so no load reads past the row's last pixel.
// Streamed rows need a target aligned to kStreamAlignment; their stores pass
// the cache and are ordered by the fence at the end of a conversion. The plain
// pixels of a streamed row pass the cache too: a cached store to a line that
// streamed stores are filling costs more than the whole line.

#define KY_SSSE3 __attribute__((target("ssse3")))
#define KY_AVX2 __attribute__((target("avx2")))

template <bool Stream>
KY_SSSE3 inline void Store4(uint32_t* target, __m128i pixels)
{
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target), pixels);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), pixels);
}

template <bool Stream>
KY_AVX2 inline void Store8(uint32_t* target, __m256i pixels)
{
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(target), pixels);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), pixels);
}

KY_SSSE3 inline __m128i Expand5(__m128i value)
{
    return _mm_or_si128(_mm_slli_epi16(value, 3), _mm_srli_epi16(value, 2));
}

KY_AVX2 inline __m256i Expand5(__m256i value)
{
    return _mm256_or_si256(_mm256_slli_epi16(value, 3), _mm256_srli_epi16(value, 2));
}

// Eight 5-5-5 words to eight bytes each of blue | green << 8 and red | 255 << 8.
KY_SSSE3 inline void Split555(__m128i words, __m128i& blueGreen, __m128i& redAlpha)
{
    const __m128i five = _mm_set1_epi16(31);
    const __m128i blue = Expand5(_mm_and_si128(words, five));
    const __m128i green = Expand5(_mm_and_si128(_mm_srli_epi16(words, 5), five));
    const __m128i red = Expand5(_mm_and_si128(_mm_srli_epi16(words, 10), five));
    blueGreen = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
    redAlpha = _mm_or_si128(red, _mm_set1_epi16(static_cast<short>(0xFF00)));
}

KY_AVX2 inline void Split555(__m256i words, __m256i& blueGreen, __m256i& redAlpha)
{
    const __m256i five = _mm256_set1_epi16(31);
    const __m256i blue = Expand5(_mm256_and_si256(words, five));
    const __m256i green = Expand5(_mm256_and_si256(_mm256_srli_epi16(words, 5), five));
    const __m256i red = Expand5(_mm256_and_si256(_mm256_srli_epi16(words, 10), five));
    blueGreen = _mm256_or_si256(blue, _mm256_slli_epi16(green, 8));
    redAlpha = _mm256_or_si256(red, _mm256_set1_epi16(static_cast<short>(0xFF00)));
}

// c × a / 255 rounded as qPremultiply does: (c·a + (c·a >> 8) + 128) >> 8, on
// 16-bit channels whose alpha is in the fourth of each four.
KY_SSSE3 inline __m128i Premultiply16(__m128i channels)
{
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xFF), 0xFF);
    const __m128i product = _mm_mullo_epi16(channels, alpha);
    const __m128i rounded = _mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), _mm_set1_epi16(0x80));
    return _mm_srli_epi16(rounded, 8);
}

KY_AVX2 inline __m256i Premultiply16(__m256i channels)
{
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(channels, 0xFF), 0xFF);
    const __m256i product = _mm256_mullo_epi16(channels, alpha);
    const __m256i rounded =
        _mm256_add_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(rounded, 8);
}

// Sixteen grey values, a quarter of them spread to B G R 255 by each shuffle.
template <bool Stream>
KY_SSSE3 int ConvertGreyRowSsse3(const unsigned char* source, uint32_t* target, int width)
{
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    const __m128i spread[4] = {
        _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1),
        _mm_setr_epi8(4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1),
        _mm_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1),
        _mm_setr_epi8(12, 12, 12, -1, 13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1),
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        for (int quarter = 0; quarter < 4; ++quarter)
            Store4<Stream>(target + x + 4 * quarter, _mm_or_si128(_mm_shuffle_epi8(grey, spread[quarter]), opaque));
    }
    return x;
}

template <bool Stream>
KY_SSSE3 int ConvertBgr555RowSsse3(const unsigned char* source, uint32_t* target, int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i blueGreen, redAlpha;
        Split555(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * x)), blueGreen, redAlpha);
        Store4<Stream>(target + x, _mm_unpacklo_epi16(blueGreen, redAlpha));
        Store4<Stream>(target + x + 4, _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
    return x;
}

// Four B G R triples to four B G R A words with one shuffle. A load takes
// sixteen bytes for twelve, so the loop stops two pixels early.
KY_SSSE3 inline __m128i SpreadBgr24(const unsigned char* source)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    return _mm_or_si128(_mm_shuffle_epi8(bgr, spread), _mm_set1_epi32(static_cast<int>(kOpaque)));
}

template <bool Stream>
KY_SSSE3 int ConvertBgr24RowSsse3(const unsigned char* source, uint32_t* target, int width)
{
    int x = 0;
    for (; x + 6 <= width; x += 4)
        Store4<Stream>(target + x, SpreadBgr24(source + 3 * static_cast<int64_t>(x)));
    return x;
}

template <bool Stream>
KY_SSSE3 int ConvertBgra32RowSsse3(const unsigned char* source, uint32_t* target, int width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x));
        const __m128i low = Premultiply16(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = Premultiply16(_mm_unpackhi_epi8(pixels, zero));
        const __m128i colours = _mm_andnot_si128(alphaMask, _mm_packus_epi16(low, high));
        Store4<Stream>(target + x, _mm_or_si128(colours, _mm_and_si128(pixels, alphaMask)));
    }
    return x;
}

template <bool Stream>
KY_AVX2 int ConvertGreyRowAvx2(const unsigned char* source, uint32_t* target, int width)
{
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    // Each value sits in the low byte of its word; copy it to the next two.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1, 4, 4,
                                            4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i words =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x)));
        Store8<Stream>(target + x, _mm256_or_si256(_mm256_shuffle_epi8(words, spread), opaque));
    }
    return x;
}

template <bool Stream>
KY_AVX2 int ConvertBgr555RowAvx2(const unsigned char* source, uint32_t* target, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i blueGreen, redAlpha;
        Split555(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 2 * x)), blueGreen, redAlpha);
        // Unpacking works within each half: pixels 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i low = _mm256_unpacklo_epi16(blueGreen, redAlpha);
        const __m256i high = _mm256_unpackhi_epi16(blueGreen, redAlpha);
        Store8<Stream>(target + x, _mm256_permute2x128_si256(low, high, 0x20));
        Store8<Stream>(target + x + 8, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return x + ConvertBgr555RowSsse3<Stream>(source + 2 * x, target + x, width - x);
}

// Eight triples from two overlapping sixteen-byte loads; the second reads four
// bytes past the eighth triple, so the loop stops early and leaves the rest to
// the four-pixel loop.
template <bool Stream>
KY_AVX2 int ConvertBgr24RowAvx2(const unsigned char* source, uint32_t* target, int width)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                            5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        const unsigned char* bytes = source + 3 * static_cast<int64_t>(x);
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 12));
        const __m256i bgr = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        Store8<Stream>(target + x, _mm256_or_si256(_mm256_shuffle_epi8(bgr, spread), opaque));
    }
    return x + ConvertBgr24RowSsse3<Stream>(source + 3 * static_cast<int64_t>(x), target + x, width - x);
}

template <bool Stream>
KY_AVX2 int ConvertBgra32RowAvx2(const unsigned char* source, uint32_t* target, int width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(kOpaque));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * x));
        // Unpacking and packing both work within each half, so the order holds.
        const __m256i low = Premultiply16(_mm256_unpacklo_epi8(pixels, zero));
        const __m256i high = Premultiply16(_mm256_unpackhi_epi8(pixels, zero));
        const __m256i colours = _mm256_andnot_si256(alphaMask, _mm256_packus_epi16(low, high));
        Store8<Stream>(target + x, _mm256_or_si256(colours, _mm256_and_si256(pixels, alphaMask)));
    }
    return x + ConvertBgra32RowSsse3<Stream>(source + 4 * x, target + x, width - x);
}

template <bool Stream>
VectorFunction VectorRow(FrameConverter::SourceFormat format, FrameConverter::Instructions instructions)
{
    const bool avx2 = instructions == FrameConverter::Instructions::Avx2;
    switch (format) {
    case FrameConverter::SourceFormat::Bgr555:
        return avx2 ? ConvertBgr555RowAvx2<Stream> : ConvertBgr555RowSsse3<Stream>;
    case FrameConverter::SourceFormat::Bgr24:
        return avx2 ? ConvertBgr24RowAvx2<Stream> : ConvertBgr24RowSsse3<Stream>;
    case FrameConverter::SourceFormat::Bgra32:
        return avx2 ? ConvertBgra32RowAvx2<Stream> : ConvertBgra32RowSsse3<Stream>;
    case FrameConverter::SourceFormat::Grey8:
        break;
    }
    return avx2 ? ConvertGreyRowAvx2<Stream> : ConvertGreyRowSsse3<Stream>;
}

const FrameConverter::Instructions kBestInstructions = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return FrameConverter::Instructions::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return FrameConverter::Instructions::Ssse3;
    return FrameConverter::Instructions::Plain;
}();
#else
const FrameConverter::Instructions kBestInstructions = FrameConverter::Instructions::Plain;
#endif

// The row loops of a conversion, and whether its stores pass the cache.
struct RowPlan
{
    RowFunction plain;
    // None: the plain loop converts whole rows.
    VectorFunction vector = nullptr;
    bool streamed = false;
    int64_t bytesPerPixel = 1;
};

RowPlan PlanRows(FrameConverter::SourceFormat format, FrameConverter::Instructions instructions, bool stream)
{
    RowPlan plan{PlainRow(format)};
    plan.bytesPerPixel = FrameConverter::BytesPerPixel(format);
#ifdef KY_FRAME_CONVERTER_X86
    if (instructions != FrameConverter::Instructions::Plain) {
        plan.vector = stream ? VectorRow<true>(format, instructions) : VectorRow<false>(format, instructions);
        plan.streamed = stream;
    }
#else
    (void)instructions;
    (void)stream;
#endif
    return plan;
}

// Pixels from target up to the next streamed-store boundary, at most width.
int PixelsToAlignment(const uint32_t* target, int width)
{
    const uintptr_t misalignment = reinterpret_cast<uintptr_t>(target) % kStreamAlignment;
    const auto pixels = static_cast<int>((kStreamAlignment - misalignment) % kStreamAlignment / sizeof(uint32_t));
    return std::min(pixels, width);
}

// The few pixels before and after a row's vector steps. In a streamed row they
// are converted into a small buffer and stored one word at a time past the cache.
void ConvertPlainPixels(const RowPlan& plan, const unsigned char* source, uint32_t* target, int count)
{
#ifdef KY_FRAME_CONVERTER_X86
    if (plan.streamed) {
        constexpr int kChunk = 16;
        uint32_t pixels[kChunk];
        while (count > 0) {
            const int chunk = std::min(count, kChunk);
            plan.plain(source, pixels, chunk);
            for (int i = 0; i < chunk; ++i)
                _mm_stream_si32(reinterpret_cast<int*>(target + i), static_cast<int>(pixels[i]));
            source += chunk * plan.bytesPerPixel;
            target += chunk;
            count -= chunk;
        }
        return;
    }
#endif
    plan.plain(source, target, count);
}

void ConvertRow(const RowPlan& plan, const unsigned char* source, uint32_t* target, int width)
{
    if (plan.vector == nullptr) {
        plan.plain(source, target, width);
        return;
    }
    const int head = plan.streamed ? PixelsToAlignment(target, width) : 0;
    ConvertPlainPixels(plan, source, target, head);
    const int done = head + plan.vector(source + head * plan.bytesPerPixel, target + head, width - head);
    ConvertPlainPixels(plan, source + done * plan.bytesPerPixel, target + done, width - done);
}

// A premultiplied image whose rows start on a cache line when their length is
// a whole number of lines (the usual camera widths): a streamed row then fills
// whole lines, and no line is shared with the row written next, which in a
// bottom-up frame is written long after.
QImage NewLineAlignedImage(int width, int height)
{
    constexpr std::size_t kLine = 64;
    const auto bytesPerLine = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = (bytesPerLine * static_cast<std::size_t>(height) + kLine - 1) / kLine * kLine;
    void* data = std::aligned_alloc(kLine, bytes);
    if (data == nullptr)
        return {};
    QImage image(static_cast<uchar*>(data), width, height, static_cast<qsizetype>(bytesPerLine),
                 QImage::Format_ARGB32_Premultiplied, [](void* storage) { std::free(storage); }, data);
    if (image.isNull())
        std::free(data);
    return image;
}

} // namespace

FrameConverter::Instructions FrameConverter::BestInstructions()
{
    return kBestInstructions;
}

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
    return Convert(width, height, format, bits, stride, bottomUp, target, Options());
}

bool FrameConverter::Convert(int width, int height, SourceFormat format, const unsigned char* bits, int64_t stride,
                             bool bottomUp, QImage& target, const Options& options)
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
        converted = NewLineAlignedImage(width, height);
        if (converted.isNull())
            return false;
    }

    // Row addresses come from one detach here, not from scanLine on the workers.
    uchar* const outputBits = output.bits();
    const qsizetype outputStride = output.bytesPerLine();
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const Instructions instructions = std::min(options.instructions, BestInstructions());
    const RowPlan plan = PlanRows(format, instructions, pixels * 4 >= options.streamedFromBytes);

    // Source rows are read in memory order, also when the target is filled
    // from the bottom: a forward stream is what the hardware's prefetch follows.
    const auto convertRows = [&](int from, int to) {
        for (int sourceRow = from; sourceRow < to; ++sourceRow) {
            const int64_t y = bottomUp ? height - 1 - sourceRow : sourceRow;
            ConvertRow(plan, bits + sourceRow * stride, reinterpret_cast<uint32_t*>(outputBits + y * outputStride),
                       width);
        }
#ifdef KY_FRAME_CONVERTER_X86
        // Streamed stores are weakly ordered: they must be out before the
        // part counts as done.
        if (plan.streamed)
            _mm_sfence();
#endif
    };

    if (options.workers != nullptr && options.workers->Threads() > 0 && pixels >= options.sharedFromPixels &&
        height > 1) {
        const int rowsPerPart = static_cast<int>(std::clamp<int64_t>(options.partPixels / width, 1, height));
        const int parts = (height + rowsPerPart - 1) / rowsPerPart;
        options.workers->Run(parts, [&](int part) {
            const int from = part * rowsPerPart;
            convertRows(from, std::min(height, from + rowsPerPart));
        });
    } else {
        convertRows(0, height);
    }
    if (!reuse)
        target = std::move(converted);
    return true;
}
