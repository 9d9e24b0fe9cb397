/*
 * Keeps two maps of the picture in step, one selection byte and one overlay colour per pixel, and
 * draws the overlay over the image. DoRange makes both anew by testing each pixel against the grey
 * or colour ranges; manual lines, circles, polygons and colour fills then change them in place
 * with the current brush. Clicks feed either the area of interest, whose shapes are kept as an
 * ordered list of records, or a manual edit, which needs maps of the present picture's size.
 * CreateBinaryBuffer joins the results: the selection, set to 0 outside the area of interest. Rows
 * count from the top here, while the image stores them from the bottom, so reads from the image
 * turn the row over.
 */
#include "Engine/Program/EngineInputObjectParticleAnalysis.h"

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineRegisteredMessages.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "Platform/Ui/KyInputKeys.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The selection byte of a marked pixel. PaintPasses reaches the same value by negating a 1, so the
// two must stay equal.
constexpr uint8_t kSelected = 255;
const QColor kPreviewMagenta(255, 0, 255);
constexpr double kOutlineDashOffset = 10.0;

uint32_t AoiUpdateMessage()
{
    // Registered on the first call and kept, so later posts reuse the same id.
    static const uint32_t id = KyUi::RegisterWindowMessage(kParticleAnalysisAoiUpdateName);
    return id;
}

bool Inside(int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

// Tests the coordinates before they are truncated: -0.5 would become 0 and wrongly count as
// inside. A coordinate that is not a number fails the comparisons and is outside.
bool InsideImage(const CKyPoint3D& p, int width, int height)
{
    return p.x >= 0.0 && p.y >= 0.0 && p.x < width && p.y < height;
}

// The value held to lowest ... highest; lowest for a value that is not a number.
int HeldTo(double v, int lowest, int highest)
{
    if (!(v > lowest))
        return lowest;
    if (!(v < highest))
        return highest;
    // Only values strictly between the bounds get here, so the cast cannot overflow; it truncates
    // towards zero.
    return static_cast<int>(v);
}

// Gives 1, 0 or -1; a value that is not a number gives 0.
int Sign(double v)
{
    return (v > 0.0) - (v < 0.0);
}

// A set of byte values as one comparison: v passes when (v - start) mod 256
// <= span, the answer inverted for a wrapped range.
struct ChannelRange
{
    // The defaults let every value pass. invert must be 0 or 1, since it is combined by exclusive
    // or with a comparison result of 0 or 1.
    uint8_t start = 0;
    uint8_t span = 255;
    uint8_t invert = 0;

    // Any difference modulo 256 is at most 255, so this passes everything, and the same range
    // inverted passes nothing.
    static constexpr ChannelRange All() { return {0, 255, 0}; }
    static constexpr ChannelRange None() { return {0, 255, 1}; }
    // low <= v <= high; with low above high the range wraps: v >= low or
    // v <= high, every value but those between.
    static ChannelRange Of(int low, int high)
    {
        // A wrapped range is stored as the gap it leaves out, inverted. Of(100, 150) gives start
        // 100, span 50: 90 - 100 becomes 246 and fails. Of(200, 50) gives the gap 51 to 199, start
        // 51, span 148: for 220 the difference 169 lies outside the gap, so it passes.
        const bool wraps = low > high;
        // In 64 bits the added or subtracted 1 cannot overflow, even when a bound is the largest
        // or smallest int.
        const int64_t first = wraps ? int64_t{high} + 1 : low;
        const int64_t last = wraps ? int64_t{low} - 1 : high;
        const int64_t from = std::max<int64_t>(first, 0);
        const int64_t to = std::min<int64_t>(last, 255);
        // Nothing of the interval lies in 0 to 255. For a plain range no byte can pass; for a
        // wrapped one the gap is empty, as in Of(51, 50), so every byte passes.
        if (from > to)
            return wraps ? All() : None();
        return {static_cast<uint8_t>(from), static_cast<uint8_t>(to - from), static_cast<uint8_t>(wraps)};
    }
    // Centre 10 with tolerance 20 gives 0 to 30. For a byte centre and a tolerance that is not
    // negative, low stays at or below high, so the range never wraps.
    static ChannelRange Around(int centre, int tolerance)
    {
        return Of(std::max(0, centre - tolerance), std::min(255, centre + tolerance));
    }

    uint8_t Passes(int v) const { return static_cast<uint8_t>((static_cast<uint8_t>(v - start) <= span) ^ invert); }
};

#if defined(__SSE2__)
// The colour test of 16 stored pixels (48 bytes: blue, green, red each) at
// once: each byte against its channel's range, then a pixel's three answers
// joined. passes gets 1 or 0 per pixel.
class ColourBlockTest
{
public:
    ColourBlockTest(const ChannelRange& red, const ChannelRange& green, const ChannelRange& blue)
    {
        // 48 bytes are the shortest run that is whole in both 16-byte vectors and 3-byte pixels.
        // The three vectors therefore start at different channels: blue at byte 0, green at byte
        // 16, red at byte 32.
        alignas(16) uint8_t start[kBytes];
        alignas(16) uint8_t span[kBytes];
        alignas(16) uint8_t invert[kBytes];
        const ChannelRange* byChannel[] = {&blue, &green, &red};
        for (int i = 0; i < kBytes; ++i) {
            const ChannelRange& range = *byChannel[i % 3];
            start[i] = range.start;
            span[i] = range.span;
            // Widened to a full byte mask, because the vector comparison answers 0xFF or 0 rather
            // than 1 or 0.
            invert[i] = range.invert != 0 ? 0xFF : 0;
        }
        for (int j = 0; j < 3; ++j) {
            m_start[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(start + 16 * j));
            m_span[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(span + 16 * j));
            m_invert[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(invert + 16 * j));
        }
    }

    static constexpr int kPixels = 16;

    void Test(const uint8_t* pixels, uint8_t* passes) const
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i answers[4];
        for (int j = 0; j < 3; ++j) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * j));
            // SSE2 has no unsigned byte comparison. The saturating subtraction leaves 0 exactly
            // when the wrapped difference is at most the span, and the comparison with zero below
            // turns that into 0xFF.
            const __m128i over = _mm_subs_epu8(_mm_sub_epi8(bytes, m_start[j]), m_span[j]);
            answers[j] = _mm_xor_si128(_mm_cmpeq_epi8(over, zero), m_invert[j]);
        }
        // Padding so that the third vector has a successor. The last pixel starts at byte 45 and
        // needs only bytes 46 and 47, so the zeros never enter an answer that is read.
        answers[3] = zero;
        // A pixel's three answers joined at its first byte: each byte with
        // the next two, carried across the vectors.
        alignas(16) uint8_t joined[kBytes];
        for (int j = 0; j < 3; ++j) {
            // The right shift moves byte i + 1 to place i; the freed top byte is filled with the
            // first byte of the following vector. The next line does the same for byte i + 2.
            const __m128i next = _mm_or_si128(_mm_srli_si128(answers[j], 1), _mm_slli_si128(answers[j + 1], 15));
            const __m128i after = _mm_or_si128(_mm_srli_si128(answers[j], 2), _mm_slli_si128(answers[j + 1], 14));
            _mm_store_si128(reinterpret_cast<__m128i*>(joined + 16 * j),
                            _mm_and_si128(_mm_and_si128(answers[j], next), after));
        }
        // Only the byte at each pixel's start holds its joined answer; the bytes between mix two
        // pixels and are skipped.
        for (int k = 0; k < kPixels; ++k)
            passes[k] = joined[3 * k] & 1;
    }

private:
    static constexpr int kBytes = 48;
    __m128i m_start[3];
    __m128i m_span[3];
    __m128i m_invert[3];
};
#endif

// The grey level of CKyImage::GetPixelGray.
int GreyLevel(int red, int green, int blue)
{
    // The weights add up to 1024, so the shift by 10 brings white (255, 255, 255) back to 255 and
    // the level stays within 0 to 255.
    return (red * 306 + green * 601 + blue * 117) >> 10;
}

// Whether a picture's pixels pass a test on their grey level, or on their
// red, green and blue together; rows counted from the top. 24-bit pictures
// and 8-bit ones with a full palette are read from their bytes (the palette
// answered once per index), every other kind through GetPixelColor.
class PixelTest
{
public:
    // A grey test over the grey level.
    PixelTest(CKyImage& image, const ChannelRange& grey) : PixelTest(image)
    {
        // The delegated constructor has already settled the kind. The mode and the ranges must be
        // set before TableIndices, which runs them over the palette.
        m_grey = true;
        m_range0 = grey;
        TableIndices();
    }
    // A colour test: each channel passes its own range.
    PixelTest(CKyImage& image, const ChannelRange& red, const ChannelRange& green, const ChannelRange& blue)
        : PixelTest(image)
    {
        m_range0 = red;
        m_range1 = green;
        m_range2 = blue;
        TableIndices();
    }

    // 1 for each pixel of the row that passes, else 0, into passes.
    void ForRow(int row, uint8_t* passes) const
    {
        // Writes through a byte pointer may alias the members, so the loops use local copies that
        // need not be read again after each write.
        const int width = m_width;
        const ChannelRange r0 = m_range0;
        const ChannelRange r1 = m_range1;
        const ChannelRange r2 = m_range2;
        if (m_kind == Kind::Colour) {
            // Stored pixels are blue, green, red, so p[2] is the red byte.
            const uint8_t* p = Row(row);
            if (m_grey) {
                for (int x = 0; x < width; ++x, p += 3)
                    passes[x] = r0.Passes(GreyLevel(p[2], p[1], p[0]));
            } else {
                int x = 0;
#if defined(__SSE2__)
                const ColourBlockTest block(r0, r1, r2);
                // Takes whole blocks only, so the 48-byte read stays within the row's pixels. With
                // a width of 50, three blocks cover 48 pixels and the loop below does the last
                // two.
                for (; x + ColourBlockTest::kPixels <= width; x += ColourBlockTest::kPixels, p += 3 * ColourBlockTest::kPixels)
                    block.Test(p, passes + x);
#endif
                // Does the pixels left over from the blocks, or the whole row without SSE2. The
                // answers are 1 or 0, so a bitwise and joins them without branches.
                for (; x < width; ++x, p += 3)
                    passes[x] = r0.Passes(p[2]) & r1.Passes(p[1]) & r2.Passes(p[0]);
            }
        } else if (m_kind == Kind::Indexed) {
            const uint8_t* p = Row(row);
            const std::array<uint8_t, 256> byIndex = m_byIndex;
            for (int x = 0; x < width; ++x)
                passes[x] = byIndex[p[x]];
        } else {
            // GetPixelColor counts rows from the bottom.
            const int y = m_height - 1 - row;
            for (int x = 0; x < width; ++x) {
                const RGBQUAD c = m_image.GetPixelColor(x, y, 0);
                passes[x] = Passes(c.rgbRed, c.rgbGreen, c.rgbBlue);
            }
        }
    }

private:
    enum class Kind
    {
        Other,
        Indexed,
        Colour,
    };

    explicit PixelTest(CKyImage& image)
        : m_image(image), m_width(static_cast<int>(image.GetWidth())), m_height(static_cast<int>(image.GetHeight())),
          m_bits(image.GetBits(0)), m_stride(image.GetEffWidth())
    {
        // Without direct access to the bytes the kind stays Other, and ForRow asks for each
        // pixel's colour.
        if (m_bits == nullptr)
            return;
        // The indexed kind needs a palette of 256 entries because TableIndices reads an entry for
        // every possible byte value.
        if (image.GetBpp() == 24 && image.GetNumColors() == 0)
            m_kind = Kind::Colour;
        else if (image.GetBpp() == 8 && image.GetNumColors() == 256 && image.GetPalette() != nullptr)
            m_kind = Kind::Indexed;
    }

    void TableIndices()
    {
        if (m_kind != Kind::Indexed)
            return;
        const RGBQUAD* palette = m_image.GetPalette();
        for (std::size_t i = 0; i < m_byIndex.size(); ++i)
            m_byIndex[i] = Passes(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    }

    uint8_t Passes(int red, int green, int blue) const
    {
        if (m_grey)
            return m_range0.Passes(GreyLevel(red, green, blue));
        return m_range0.Passes(red) & m_range1.Passes(green) & m_range2.Passes(blue);
    }

    // Stored rows count from the bottom.
    const uint8_t* Row(int row) const
    {
        // Widened before the multiplication so that the offset of a large picture does not
        // overflow an int.
        return m_bits + static_cast<std::size_t>(m_height - 1 - row) * m_stride;
    }

    // Held by reference along with a pointer to its bytes: the image must outlive the test and
    // keep its buffer meanwhile.
    CKyImage& m_image;
    int m_width;
    int m_height;
    const uint8_t* m_bits;
    std::size_t m_stride;
    Kind m_kind = Kind::Other;
    bool m_grey = false;
    ChannelRange m_range0;
    ChannelRange m_range1;
    ChannelRange m_range2;
    std::array<uint8_t, 256> m_byIndex{};
};

// The first x from `from` below `end` whose byte is not 0, or end; eight
// bytes at a time through the stretches a fill has already taken.
int SkipZeros(const uint8_t* row, int from, int end)
{
    // Reads eight bytes only while eight remain before end. A word that is not zero stops the loop
    // at its start, and the byte loop finds the exact place, so byte order does not matter. If
    // only byte 10 of 11 is set, one word is skipped and the byte loop goes from 8 to 10.
    for (uint64_t word = 0; end - from >= 8; from += 8) {
        std::memcpy(&word, row + from, sizeof word);
        if (word != 0)
            break;
    }
    while (from < end && row[from] == 0)
        ++from;
    return from;
}

// The first x from `from` below `end` whose byte is 0, or end.
int RunEnd(const uint8_t* row, int from, int end)
{
    // ColourFill passes x + 1, which equals the width at the last column. The check also keeps a
    // negative length from turning into a huge unsigned one.
    if (from >= end)
        return end;
    const void* zero = std::memchr(row + from, 0, static_cast<std::size_t>(end - from));
    return zero != nullptr ? static_cast<int>(static_cast<const uint8_t*>(zero) - row) : end;
}

// The first x of the run of non-zero bytes that ends at `at` (at itself
// counted whatever its byte).
int RunStart(const uint8_t* row, int at)
{
    // Searches only the bytes before at. A last zero at index 3 gives a start of 4; with no zero,
    // or with at equal to 0, the run starts at 0.
    const void* zero = memrchr(row, 0, static_cast<std::size_t>(at));
    return zero != nullptr ? static_cast<int>(static_cast<const uint8_t*>(zero) - row) + 1 : 0;
}

// passes[x] (1 or 0) kept only where selection[x] is not the written value.
void KeepUnwritten(uint8_t* passes, const uint8_t* selection, uint8_t written, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi8(static_cast<char>(written));
    for (; x + 16 <= width; x += 16) {
        auto* at = reinterpret_cast<__m128i*>(passes + x);
        // 0xFF where the brush's value already stands; the and-not below clears passes there and
        // keeps the other bytes.
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(selection + x)), value);
        _mm_storeu_si128(at, _mm_andnot_si128(same, _mm_loadu_si128(at)));
    }
#endif
    for (; x < width; ++x)
        passes[x] &= static_cast<uint8_t>(selection[x] != written);
}

// By passes[x] (1 or 0): selection[x] 255 or 0, overlay[x] the colour or 0.
// The caller fences once after its last row.
void PaintPasses(const uint8_t* passes, uint8_t* selection, uint32_t* overlay, uint32_t colour, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i paint = _mm_set1_epi32(static_cast<int>(colour));
    // Streaming stores require an address that is a multiple of 16. Each step moves on by 16
    // pixels, or 64 bytes, so one check at the row's start holds for the entire row.
    const bool aligned = reinterpret_cast<uintptr_t>(overlay) % 16 == 0;
    for (; x + 16 <= width; x += 16) {
        // 0 - 1 wraps to 0xFF and 0 - 0 stays 0, so the mask is also the selection byte to store.
        const __m128i mask = _mm_sub_epi8(zero, _mm_loadu_si128(reinterpret_cast<const __m128i*>(passes + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(selection + x), mask);
        // Each mask byte is doubled here and doubled again below, giving a 32-bit mask for each of
        // the 16 pixels that keeps the colour or leaves 0.
        const __m128i low = _mm_unpacklo_epi8(mask, mask);
        const __m128i high = _mm_unpackhi_epi8(mask, mask);
        const __m128i pixels[] = {
            _mm_and_si128(paint, _mm_unpacklo_epi16(low, low)), _mm_and_si128(paint, _mm_unpackhi_epi16(low, low)),
            _mm_and_si128(paint, _mm_unpacklo_epi16(high, high)), _mm_and_si128(paint, _mm_unpackhi_epi16(high, high))};
        auto* out = reinterpret_cast<__m128i*>(overlay + x);
        // The overlay is far larger than the caches: aligned rows go straight to memory.
        if (aligned) {
            for (int i = 0; i < 4; ++i)
                _mm_stream_si128(out + i, pixels[i]);
        } else {
            for (int i = 0; i < 4; ++i)
                _mm_storeu_si128(out + i, pixels[i]);
        }
    }
#endif
    for (; x < width; ++x) {
        // The same negation for single pixels: 1 becomes 255 in the selection and an all-ones mask
        // over the colour.
        selection[x] = static_cast<uint8_t>(0 - passes[x]);
        overlay[x] = colour & (0u - passes[x]);
    }
}

// count pixels of the value from out on. A fill writes far more overlay than
// the caches hold, so the aligned middle goes straight to memory; the fill
// fences once at its end.
void FillPixels(uint32_t* out, std::size_t count, uint32_t value)
{
#if defined(__SSE2__)
    // Writes single pixels until the address reaches a multiple of 16, which the streaming stores
    // below require.
    for (; count > 0 && reinterpret_cast<uintptr_t>(out) % 16 != 0; --count)
        *out++ = value;
    const __m128i pixels = _mm_set1_epi32(static_cast<int>(value));
    for (; count >= 4; count -= 4, out += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), pixels);
#endif
    // The last pixels, at most three after the streaming loop; without SSE2 the whole run.
    std::fill_n(out, count, value);
}

// The pixels a colour fill may take, one byte per pixel (1 may join): of a
// colour the test passes and not yet written by the fill's brush. A row is
// tested when the fill first reaches it, so a small fill tests few rows.
class JoiningRows
{
public:
    // Keeps the test by reference and the selection by pointer, so both must outlive the object
    // and the selection must not be reallocated during the fill.
    JoiningRows(const PixelTest& test, const uint8_t* selection, uint8_t written, int width, int height)
        : m_test(test), m_selection(selection), m_written(written), m_width(width),
          m_rows(new uint8_t[static_cast<std::size_t>(width) * height]), m_tested(static_cast<std::size_t>(height), 0)
    {
    }

    uint8_t* Row(int y)
    {
        const std::size_t offset = static_cast<std::size_t>(y) * m_width;
        uint8_t* row = m_rows.get() + offset;
        // Each row is tested once. Testing it again would not only cost time but write over the
        // zeros that the fill has put in for the pixels it took.
        if (m_tested[static_cast<std::size_t>(y)] == 0) {
            m_test.ForRow(y, row);
            // Pixels that already hold the brush's value act as walls, so a fill does not pass
            // through an area marked by the same brush before.
            KeepUnwritten(row, m_selection + offset, m_written, m_width);
            m_tested[static_cast<std::size_t>(y)] = 1;
        }
        return row;
    }

private:
    const PixelTest& m_test;
    const uint8_t* m_selection;
    uint8_t m_written;
    int m_width;
    // The array starts uninitialised; a row has meaning only once its flag in m_tested is set.
    std::unique_ptr<uint8_t[]> m_rows;
    std::vector<uint8_t> m_tested;
};

// Scales by the zoom and then shifts by the origin, the same mapping as toView in Draw, so
// previews and outlines line up.
QPointF ViewPoint(const CKyPoint3D& p, double zoom, const CKyPoint3D& origin)
{
    return QPointF(origin.x + p.x * zoom, origin.y + p.y * zoom);
}

} // namespace

CEngineInputObjectParticleAnalysis::CEngineInputObjectParticleAnalysis()
{
    SetType(kType);
}

CEngineInputObjectParticleAnalysis::~CEngineInputObjectParticleAnalysis() = default;

CEngineDrawObjectBase* CEngineInputObjectParticleAnalysis::AllocateObject(int)
{
    // A fresh object with default state: neither the settings nor the selection of this one are
    // carried over.
    return new CEngineInputObjectParticleAnalysis();
}

void CEngineInputObjectParticleAnalysis::SetProgramParticleAnalysis(void* program)
{
    // The cast adjusts nothing, so the untyped pointer must have been made from a pointer to
    // exactly this class.
    m_program = static_cast<CEngineProgramParticleAnalysis*>(program);
}

// --- ranges --------------------------------------------------------------------

void CEngineInputObjectParticleAnalysis::SetRange(int channel, int low, int high, int apply)
{
    // The channel number is the index, so the order must follow the channel constants. An unknown
    // channel changes no range.
    Range* ranges[] = {&m_grey, &m_red, &m_green, &m_blue};
    if (channel >= kGrey && channel <= kBlue)
        *ranges[channel] = {low, high};
    if (apply != 0)
        DoRange(channel);
}

void CEngineInputObjectParticleAnalysis::GetRange(int channel, int& low, int& high) const
{
    const Range* ranges[] = {&m_grey, &m_red, &m_green, &m_blue};
    // An unknown channel leaves the caller's two values as they were.
    if (channel < kGrey || channel > kBlue)
        return;
    low = ranges[channel]->low;
    high = ranges[channel]->high;
}

// Builds the selection and overlay from the ranges alone, so manual edits made before are lost.
// Any colour other than kGrey runs the test of all three channels together. Without an image or a
// program the old maps stay.
void CEngineInputObjectParticleAnalysis::DoRange(int colour)
{
    if (m_image == nullptr || m_program == nullptr)
        return;
    const int width = static_cast<int>(m_image->GetWidth());
    const int height = static_cast<int>(m_image->GetHeight());
    // The size is stored before the checks below, because CanEdit compares it with the image's
    // size later.
    m_overlayWidth = width;
    m_overlayHeight = height;
    m_overlayChanged = 1;
    // Both maps are emptied first, so that a picture without pixels, or a failed allocation,
    // leaves a state in which CanEdit refuses edits and Draw paints nothing.
    m_selection.clear();
    m_overlay = QImage();
    if (width <= 0 || height <= 0 || m_image->GetBits(0) == nullptr)
        return;
    // A new QImage has undefined contents; the loop below writes every pixel of every row.
    m_overlay = QImage(width, height, QImage::Format_ARGB32);
    if (m_overlay.isNull())
        throw std::bad_alloc();
    m_selection.assign(static_cast<std::size_t>(width) * height, 0);
    const PixelTest test = colour == kGrey ? PixelTest(*m_image, ChannelRange::Of(m_grey.low, m_grey.high))
                                           : PixelTest(*m_image, ChannelRange::Of(m_red.low, m_red.high),
                                                       ChannelRange::Of(m_green.low, m_green.high),
                                                       ChannelRange::Of(m_blue.low, m_blue.high));
    const uint32_t paint = CurrentBrush().overlay;
    std::vector<uint8_t> passes(static_cast<std::size_t>(width));
    for (int row = 0; row < height; ++row) {
        test.ForRow(row, passes.data());
        uint8_t* selection = m_selection.data() + static_cast<std::size_t>(row) * width;
        auto* overlay = reinterpret_cast<uint32_t*>(m_overlay.scanLine(row));
        PaintPasses(passes.data(), selection, overlay, paint, width);
    }
#if defined(__SSE2__)
    // Streamed writes are weakly ordered. One fence after the last row puts them all before any
    // later write.
    _mm_sfence();
#endif
}

// --- modes ---------------------------------------------------------------------

void CEngineInputObjectParticleAnalysis::SetAoiMode(int mode)
{
    m_aoiMode = mode;
    // Manual and area editing exclude each other; a negative mode only turns the area off and
    // leaves the manual mode alone.
    if (mode >= 0)
        m_manualMode = kManualOff;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectParticleAnalysis::SetAoiObj(int shape)
{
    // A first corner already set is dropped, so the next click starts the new shape instead of
    // finishing the old one.
    RemoveAllPoint();
    m_aoiShape = shape;
}

void CEngineInputObjectParticleAnalysis::ClearAoi()
{
    m_aoiList.clear();
    RemoveAllPoint();
    m_overlayChanged = 1;
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectParticleAnalysis::SetManualModeType(int mode)
{
    // Points collected in the former mode would otherwise count as the first points of the new
    // one.
    RemoveAllPoint();
    m_manualMode = mode;
    if (mode >= 0)
        m_aoiMode = kAoiOff;
}

void CEngineInputObjectParticleAnalysis::SetManualAdd(int add)
{
    // The brush is read when an edit is applied, so a change between two clicks decides how the
    // whole line or circle is written.
    m_manualAdd = add;
    m_aoiMode = kAoiOff;
}

// --- editing -------------------------------------------------------------------

bool CEngineInputObjectParticleAnalysis::CanEdit() const
{
    // The maps are indexed by the overlay's size and the image is read at the same places, so an
    // image of another size would lead to accesses out of bounds. DoRange brings the sizes
    // together again.
    return m_program != nullptr && m_image != nullptr && !m_selection.empty() && !m_overlay.isNull() &&
           static_cast<int>(m_image->GetWidth()) == m_overlayWidth &&
           static_cast<int>(m_image->GetHeight()) == m_overlayHeight;
}

CEngineInputObjectParticleAnalysis::Brush CEngineInputObjectParticleAnalysis::CurrentBrush() const
{
    // When removing, or without a program, the brush has its default values.
    if (m_manualAdd == 0 || m_program == nullptr)
        return {};
    using Program = CEngineProgramParticleAnalysis;
    const D3DCOLORVALUE c = m_program->GetObjectColor();
    return {kSelected, qRgba(Program::ChannelByte(c.r), Program::ChannelByte(c.g), Program::ChannelByte(c.b),
                             Program::ChannelByte(m_program->GetObjectTransparency()))};
}

// Writes the selection and the overlay together so that they keep showing the same pixels; a place
// outside the picture is ignored.
void CEngineInputObjectParticleAnalysis::Mark(int x, int y, const Brush& brush)
{
    if (!Inside(x, y, m_overlayWidth, m_overlayHeight))
        return;
    m_selection[static_cast<std::size_t>(y) * m_overlayWidth + x] = brush.selection;
    reinterpret_cast<uint32_t*>(m_overlay.scanLine(y))[x] = brush.overlay;
}

// Points outside are dropped one by one, so a line that leaves the picture still marks the part
// inside.
void CEngineInputObjectParticleAnalysis::MarkLine(const CKyPoint3D& from, const CKyPoint3D& to, const Brush& brush)
{
    for (const CKyPoint3D& p : CEngineArithmeticGeometry().GetLinePoints(from, to))
        if (InsideImage(p, m_overlayWidth, m_overlayHeight))
            Mark(static_cast<int>(p.x), static_cast<int>(p.y), brush);
}

void CEngineInputObjectParticleAnalysis::MarkCircle(const CKyPoint3D& a, const CKyPoint3D& b, const Brush& brush)
{
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray diameter;
    diameter.Add(a);
    diameter.Add(b);
    CKyPoint3D centre;
    double radius = 0.0;
    // When no circle can be fitted to the two points, nothing is marked.
    if (!geometry.GetFitCircle(diameter, centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES))
        return;
    // Only the part of the bounding square inside the picture.
    const int left = HeldTo(std::ceil(centre.x - radius), 0, m_overlayWidth);
    const int top = HeldTo(std::ceil(centre.y - radius), 0, m_overlayHeight);
    // The limits differ from those of left and top so that a circle beside the picture gives an
    // empty loop: off the left edge right becomes -1, off the right edge left becomes the width.
    // Centre 10 with radius 2.5 tests columns 8 to 12.
    const int right = HeldTo(std::floor(centre.x + radius), -1, m_overlayWidth - 1);
    const int bottom = HeldTo(std::floor(centre.y + radius), -1, m_overlayHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (geometry.PtInCircle(centre, radius, CKyPoint3D(x, y, 0)))
                Mark(x, y, brush);
}

// Tests each pixel in the polygon's bounding box. It needs at least one point; ClosePolygon adds
// one before calling.
void CEngineInputObjectParticleAnalysis::MarkPolygon(const CKyPoint3DArray& polygon, const Brush& brush)
{
    double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
    for (const CKyPoint3D& p : polygon) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const CEngineArithmeticGeometry geometry;
    // From the truncated least to the greatest coordinate, inside the picture.
    const int left = HeldTo(minX, 0, m_overlayWidth);
    const int top = HeldTo(minY, 0, m_overlayHeight);
    // As for the circle, -1 as the lower limit leaves the loops empty when the polygon lies wholly
    // above or to the left of the picture by a pixel or more.
    const int right = HeldTo(maxX, -1, m_overlayWidth - 1);
    const int bottom = HeldTo(maxY, -1, m_overlayHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (geometry.PtInPolygon(polygon, CKyPoint3D(x, y, 0)))
                Mark(x, y, brush);
}

// Fills the connected pixels whose channels each differ from the clicked colour by at most
// kFillTolerance. The comparison is with the clicked pixel, not the neighbour, so the fill does
// not drift along a slow gradient. The seed must lie inside the picture.
void CEngineInputObjectParticleAnalysis::ColourFill(int seedX, int seedY, const Brush& brush)
{
    const int width = m_overlayWidth;
    const int height = m_overlayHeight;
    const RGBQUAD seed = m_image->GetPixelColor(seedX, height - 1 - seedY, 0);
    const PixelTest similar(*m_image, ChannelRange::Around(seed.rgbRed, kFillTolerance),
                            ChannelRange::Around(seed.rgbGreen, kFillTolerance),
                            ChannelRange::Around(seed.rgbBlue, kFillTolerance));
    // Made before the first write, but reads a row of the selection only on reaching it; grow asks
    // for the row before writing there, so the values seen are those from before this fill.
    JoiningRows joining(similar, m_selection.data(), brush.selection, width, height);

    // Spans of joining pixels: each start grows to its whole span, whose
    // neighbouring rows one pixel wider on each side (8-connected) give the
    // starts of the next spans.
    struct Start
    {
        int x;
        int y;
    };
    std::vector<Start> starts;
    const auto pushRuns = [&starts, &joining, width, height](int left, int right, int y) {
        if (y < 0 || y >= height)
            return;
        const uint8_t* row = joining.Row(y);
        const int end = std::min(width, right + 1);
        // Pushes one start for each run of joining pixels. For the bytes 0 1 1 0 1 the starts are
        // 1 and 4. A run cut off at end is still taken whole, since grow extends it both ways.
        for (int x = SkipZeros(row, std::max(0, left), end); x < end; x = SkipZeros(row, RunEnd(row, x, end), end))
            starts.push_back({x, y});
    };
    const auto grow = [&](int x, int y, bool seedPixel) {
        uint8_t* row = joining.Row(y);
        // Two spans can push the same run. Whichever start comes first clears it, and the later
        // one ends here.
        if (!seedPixel && row[x] == 0)
            return;
        const int left = RunStart(row, x);
        // Searches from x + 1 because the seed's own byte may be 0; the span then still holds at
        // least the seed.
        const int right = RunEnd(row, x + 1, width) - 1;
        const std::size_t count = static_cast<std::size_t>(right - left + 1);
        // Cleared before the neighbouring rows are searched, so no pixel is taken twice and the
        // fill comes to an end.
        std::memset(row + left, 0, count);
        std::memset(m_selection.data() + static_cast<std::size_t>(y) * width + left, brush.selection, count);
        FillPixels(reinterpret_cast<uint32_t*>(m_overlay.scanLine(y)) + left, count, brush.overlay);
        pushRuns(left - 1, right + 1, y - 1);
        pushRuns(left - 1, right + 1, y + 1);
    };
    // The clicked pixel is written even when the brush has already written it.
    grow(seedX, seedY, true);
    while (!starts.empty()) {
        // Copied before the pop, because grow pushes new starts and may move the vector's storage.
        // The explicit stack keeps large areas from using up the call stack.
        const Start start = starts.back();
        starts.pop_back();
        grow(start.x, start.y, false);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Runs after the click's point was added, so at least one point is held. Line and circle wait for
// their second point and return with the first kept.
void CEngineInputObjectParticleAnalysis::ApplyManualClick()
{
    const int held = GetPointCount();
    const Brush brush = CurrentBrush();
    switch (m_manualMode) {
    case kManualLine:
        if (held < 2)
            return;
        MarkLine(m_points[0], m_points[1], brush);
        break;
    case kManualCircle:
        if (held < 2)
            return;
        MarkCircle(m_points[0], m_points[1], brush);
        break;
    case kManualFill: {
        const CKyPoint3D& p = m_points[held - 1];
        // A click outside the picture fills nothing, but its point is still removed below.
        if (InsideImage(p, m_overlayWidth, m_overlayHeight))
            ColourFill(static_cast<int>(p.x), static_cast<int>(p.y), brush);
        break;
    }
    default:
        // A polygon collects its points until the right button closes it.
        return;
    }
    // Only after the edit, which reads the held points.
    RemoveAllPoint();
    m_overlayChanged = 1;
}

void CEngineInputObjectParticleAnalysis::ClosePolygon()
{
    // The last mouse position becomes the final corner, so the marked shape matches the preview.
    m_points.Add(m_currentMousePoint);
    const int held = GetPointCount();
    const Brush brush = CurrentBrush();
    // Two points enclose no area, so they mark a line. Three points with the last two equal arise
    // when the mouse has not moved since the second click.
    if (held == 2 || (held == 3 && m_points[2] == m_points[1]))
        MarkLine(m_points[0], m_points[1], brush);
    else
        MarkPolygon(m_points, brush);
    RemoveAllPoint();
    m_overlayChanged = 1;
}

// --- input ---------------------------------------------------------------------

void CEngineInputObjectParticleAnalysis::ApplyShiftConstraint(CKyPoint3D& point) const
{
    const int held = GetPointCount();
    // Without a held point there is nothing to align with.
    if (held == 0 || (KyUi::GetAsyncKeyState(static_cast<int>(KyUi::VK_SHIFT)) & KyUi::kKeyDown) == 0)
        return;
    const CKyPoint3D& last = m_points[held - 1];
    const double dx = std::abs(point.x - last.x);
    const double dy = std::abs(point.y - last.y);
    // Snaps to the nearest of horizontal, vertical and diagonal as seen from the last point. From
    // (0, 0), the point (10, 3) becomes (10, 0) as 10 > 6; (10, 7) is neither flat nor steep
    // enough, so the longer side is cut to the shorter and it becomes (7, 7).
    if (dx > 2.0 * dy)
        point.y = last.y;
    else if (dy > 2.0 * dx)
        point.x = last.x;
    else if (dy < dx)
        point.x = last.x + dy * Sign(point.x - last.x);
    else
        point.y = last.y + dx * Sign(point.y - last.y);
}

void CEngineInputObjectParticleAnalysis::PostAoiMessage() const
{
    if (m_aoiWindow.isNull() || GetPointCount() == 0)
        return;
    // Posted rather than sent, so the mouse handler does not wait for the window.
    KyUi::PostMessage(m_aoiWindow.data(), AoiUpdateMessage(), 0, 0);
}

void CEngineInputObjectParticleAnalysis::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    if (m_manualMode < 0 && m_aoiMode <= 0)
        return;
    // A copy, so the caller's point stays as it was. The stored position serves the previews,
    // ClosePolygon and the shape in progress.
    CKyPoint3D p = point;
    ApplyShiftConstraint(p);
    m_currentMousePoint = p;
    CallInputDataUpdate(kCodeChanged);
    if (m_aoiMode > 0)
        PostAoiMessage();
}

void CEngineInputObjectParticleAnalysis::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    // With the ranges hidden a click edits nothing; it only stores the position and reports it
    // with its own code.
    if (m_showRange == 0) {
        m_currentMousePoint = point;
        CallInputDataUpdate(kCodeClicked);
        return;
    }
    CKyPoint3D p = point;
    if (m_aoiMode >= 1) {
        ApplyShiftConstraint(p);
        m_points.Add(p);
        // The second corner completes the shape. The record copies the points together with the
        // mode and shape of this moment, before the points are emptied for the next shape.
        if (GetPointCount() >= 2) {
            m_aoiList.push_back({m_aoiMode, m_aoiShape, m_points});
            RemoveAllPoint();
            m_overlayChanged = 1;
        }
        PostAoiMessage();
        return;
    }
    // An edit without the selection of the present picture is ignored.
    if (m_manualMode < 0 || !CanEdit())
        return;
    // Must come before the point is added, since it aligns with the last held point and would
    // otherwise compare the click with itself.
    ApplyShiftConstraint(p);
    m_points.Add(p);
    ApplyManualClick();
    CallInputDataUpdate(kCodeChanged);
}

void CEngineInputObjectParticleAnalysis::OnRButtonDown(uint32_t, CKyPoint3D&, double)
{
    // The right button serves only to close a polygon that has at least one point.
    if (m_manualMode != kManualPolygon || GetPointCount() == 0 || !CanEdit())
        return;
    ClosePolygon();
    CallInputDataUpdate(kCodeChanged);
}

// --- area of interest ------------------------------------------------------------

std::vector<CEngineInputObjectParticleAnalysis::AoiRecord>
CEngineInputObjectParticleAnalysis::AoiWithShapeInProgress() const
{
    // Works on a copy, so the unfinished shape, from the first corner to the mouse, never enters
    // the stored list.
    std::vector<AoiRecord> records = m_aoiList;
    if (m_aoiMode > 0 && GetPointCount() > 0) {
        AoiRecord drawn{m_aoiMode, m_aoiShape, {}};
        drawn.corners.Add(m_points[0]);
        drawn.corners.Add(m_currentMousePoint);
        records.push_back(drawn);
    }
    return records;
}

QPainterPath CEngineInputObjectParticleAnalysis::ShapePath(int shape, const CKyPoint3D& a, const CKyPoint3D& b)
{
    QPainterPath path;
    // Normalized, so the corners may be given in any order. An unknown shape yields an empty path,
    // which AoiPath skips.
    const QRectF box = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
    if (shape == kAoiRectangle)
        path.addRect(box);
    else if (shape == kAoiEllipse)
        path.addEllipse(box);
    return path;
}

// Applies the records in order to the area so far, so their order matters: adding A, subtracting B
// and adding B again gives A and B together, while a subtraction that comes first has no effect.
QPainterPath CEngineInputObjectParticleAnalysis::AoiPath(const std::vector<AoiRecord>& records)
{
    QPainterPath area;
    for (const AoiRecord& record : records) {
        if (record.corners.GetCount() < 2)
            continue;
        const QPainterPath shape = ShapePath(record.shape, record.corners[0], record.corners[1]);
        if (shape.isEmpty())
            continue;
        area = record.mode == kAoiAdd ? area.united(shape) : area.subtracted(shape);
    }
    return area;
}

// Counts the pixels of the area, including a shape being drawn. A mask, when given, must hold
// width * height * 4 bytes; it is left untouched when the function returns early with 0.
double CEngineInputObjectParticleAnalysis::GetAoiSize(unsigned char* mask) const
{
    const std::vector<AoiRecord> records = AoiWithShapeInProgress();
    if (records.empty() || m_image == nullptr)
        return 0.0;
    const int width = static_cast<int>(m_image->GetWidth());
    const int height = static_cast<int>(m_image->GetHeight());
    if (width <= 0 || height <= 0)
        return 0.0;
    QImage rendered(width, height, QImage::Format_ARGB32_Premultiplied);
    if (rendered.isNull())
        return 0.0;
    // On opaque black, any pixel with a blue value other than 0 has been reached by the white
    // fill.
    rendered.fill(qRgba(0, 0, 0, 255));
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&rendered);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(AoiPath(records), Qt::white);
    }
    // Every pixel the antialiased fill touches counts.
    double area = 0.0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
        for (int x = 0; x < width; ++x)
            area += qBlue(row[x]) != 0;
    }
    // At four bytes per pixel the rows have no padding, so a single copy takes the whole picture.
    if (mask != nullptr)
        std::memcpy(mask, rendered.constBits(), static_cast<std::size_t>(width) * height * 4);
    return area;
}

std::unique_ptr<unsigned char[]> CEngineInputObjectParticleAnalysis::CreateBinaryBuffer()
{
    // Also guarantees that the image has as many pixels as the selection, so the mask sized from
    // the selection below fits what GetAoiSize writes.
    if (!CanEdit())
        return nullptr;
    const std::size_t pixels = m_selection.size();
    auto buffer = std::make_unique<unsigned char[]>(pixels);
    std::memcpy(buffer.get(), m_selection.data(), pixels);
    if (m_aoiList.empty())
        return buffer;
    // Starts at zero, so if GetAoiSize returns early the whole buffer becomes unselected rather
    // than undefined.
    std::vector<unsigned char> mask(pixels * 4, 0);
    GetAoiSize(mask.data());
    // The mask's blue bytes: BGRA, so every fourth from the first.
    for (std::size_t i = 0; i < pixels; ++i)
        if (mask[i * 4] == 0)
            buffer[i] = 0;
    return buffer;
}

// --- drawing -------------------------------------------------------------------

void CEngineInputObjectParticleAnalysis::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    if (m_showRange == 0 || m_overlay.isNull())
        return;
    painter.save();
    const QTransform toView(zoom, 0.0, 0.0, zoom, origin.x, origin.y);
    // Only finished shapes clip the overlay; the one being drawn gets just its outline further
    // down.
    const QPainterPath aoi = toView.map(AoiPath(m_aoiList));
    DrawOverlay(painter, zoom, origin, aoi);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!aoi.isEmpty())
        DrawOutline(painter, aoi);
    if (m_aoiMode > 0 && GetPointCount() > 0)
        DrawOutline(painter, toView.map(ShapePath(m_aoiShape, m_points[0], m_currentMousePoint)));
    if (m_aoiMode < 0 && GetPointCount() > 0)
        DrawManualPreview(painter, zoom, origin);
    painter.restore();
}

void CEngineInputObjectParticleAnalysis::DrawOverlay(QPainter& painter, double zoom, const CKyPoint3D& origin,
                                                     const QPainterPath& aoi)
{
    // The conversion is kept between draws. Any code that changes m_overlay must set
    // m_overlayChanged, or the former picture goes on being drawn.
    if (m_overlayChanged != 0) {
        m_overlayBitmap = m_overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_overlayChanged = 0;
    }
    painter.save();
    // Tests the list and not the path: when the shapes cancel out to an empty area, the empty clip
    // hides the whole overlay. The surrounding save and restore keep clip and opacity away from
    // the outlines.
    if (!m_aoiList.empty())
        painter.setClipPath(aoi, Qt::IntersectClip);
    painter.setOpacity(m_program != nullptr ? m_program->GetObjectTransparency() : 1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(origin.x, origin.y, m_overlayWidth * zoom, m_overlayHeight * zoom), m_overlayBitmap);
    painter.restore();
}

void CEngineInputObjectParticleAnalysis::DrawOutline(QPainter& painter, const QPainterPath& path)
{
    // Black dashes over a solid white line remain visible on both dark and light pictures.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.0));
    painter.drawPath(path);
    QPen dashed(Qt::black, 1.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(1.0);
    // Qt counts the offset in pen widths, which are pixels at this width of 1.
    dashed.setDashOffset(kOutlineDashOffset);
    painter.setPen(dashed);
    painter.drawPath(path);
}

// Shows what the next click, or for a polygon the right button, would mark with the mouse where it
// is. At least one point must be held, as Draw checks.
void CEngineInputObjectParticleAnalysis::DrawManualPreview(QPainter& painter, double zoom,
                                                           const CKyPoint3D& origin) const
{
    const int held = GetPointCount();
    const QPointF cursor = ViewPoint(m_currentMousePoint, zoom, origin);
    const QPointF first = ViewPoint(m_points[0], zoom, origin);
    const auto line = [&](const QPointF& to) {
        painter.setPen(QPen(kPreviewMagenta, 1.0));
        painter.drawLine(first, to);
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPreviewMagenta);
    switch (m_manualMode) {
    case kManualLine:
        line(cursor);
        break;
    case kManualCircle: {
        // The held point and the mouse go through the same fit as MarkCircle uses, so the preview
        // has the circle's final place and size.
        CKyPoint3DArray points = m_points;
        points.Add(m_currentMousePoint);
        CKyPoint3D centre;
        double radius = 0.0;
        if (CEngineArithmeticGeometry().GetFitCircle(points, centre, radius,
                                                     CEngineArithmeticGeometry::FC_LEASTSQUARES))
            painter.drawEllipse(ViewPoint(centre, zoom, origin), radius * zoom, radius * zoom);
        break;
    }
    case kManualPolygon:
        // One held point and the mouse form only a line, as do two when the mouse still rests on
        // the second; ClosePolygon makes the same distinction.
        if (held == 1) {
            line(cursor);
        } else if (held == 2 && m_points[1] == m_currentMousePoint) {
            line(ViewPoint(m_points[1], zoom, origin));
        } else {
            QPolygonF polygon;
            for (const CKyPoint3D& p : m_points)
                polygon << ViewPoint(p, zoom, origin);
            // The mouse stands in for the corner that ClosePolygon would add.
            polygon << cursor;
            painter.drawPolygon(polygon, Qt::WindingFill);
        }
        break;
    default:
        break;
    }
}
