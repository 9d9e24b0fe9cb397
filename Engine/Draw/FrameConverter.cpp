#include "Engine/Draw/FrameConverter.h"

#include <QRgb>

#include <bit>
#include <cstring>
#include <limits>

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

bool FrameConverter::Convert(int width, int height, SourceFormat format, const unsigned char* bits, int64_t stride,
                             bool bottomUp, QImage& target)
{
    if (width <= 0 || height <= 0 || bits == nullptr)
        return false;
    if (stride < static_cast<int64_t>(width) * BytesPerPixel(format))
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
