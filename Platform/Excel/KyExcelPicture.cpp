/*
 * Turns PNG bytes into a Picture and works out which cells a picture reaches. PictureFromPng walks
 * the chunks once, reading the size from the first and copying the rest up to the end chunk.
 * PlacePicture runs the same one-dimensional search, Cover, over columns and over rows, asking the
 * caller's functions for each cell's pixels. ColumnPixels and RowPixels supply those sizes from
 * widths and heights. Nothing is kept between calls.
 */
#include "Platform/Excel/KyExcelPicture.h"

#include <cstring>
#include <string_view>

namespace KyExcel {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Largest picture side a PNG header may give (its own limit).
constexpr uint32_t kLargestSide = 0x7FFFFFFF;

uint32_t BigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

std::optional<Picture> Refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// The first cell at or after start with a size, and the cell where size
// pixels from its left or top edge end, with what is left in that cell.
struct Span
{
    int first;
    int last;
};

// A cell is passed when the remaining size is at least its own, so cells of 0 pixels inside the
// picture are stepped over. With cells of 64, a size of 100 from cell 0 leaves 36 and ends in cell
// 1; a size of 64 leaves 0 and also ends in cell 1. Both loops stop at lastIndex, whatever is left
// then.
Span Cover(int start, uint32_t size, int lastIndex, const std::function<uint32_t(int)>& pixels)
{
    int first = start;
    while (first < lastIndex && pixels(first) == 0)
        ++first;
    int last = first;
    uint64_t left = size;
    while (last < lastIndex) {
        const uint32_t cell = pixels(last);
        if (left < cell)
            break;
        left -= cell;
        ++last;
    }
    return {first, last};
}

} // namespace

std::optional<Picture> PictureFromPng(const std::vector<uint8_t>& bytes, std::string* error)
{
    if (bytes.size() < sizeof kPngSignature || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
        return Refuse(error, "not a PNG picture");
    Picture picture;
    picture.png.assign(bytes.begin(), bytes.begin() + sizeof kPngSignature);
    std::size_t at = sizeof kPngSignature;
    bool first = true;
    bool ended = false;
    while (!ended) {
        // A chunk has 12 bytes besides its data: length, type and checksum, 4 each. The position
        // never passes the end, because a chunk is accepted only when it fits, so this subtraction
        // cannot wrap.
        if (bytes.size() - at < 12)
            return Refuse(error, "the PNG picture is cut off");
        const uint32_t length = BigEndian32(&bytes[at]);
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // Comparing with what remains, instead of adding length to the position, keeps a huge
        // length from overflowing.
        if (length > bytes.size() - at - 12)
            return Refuse(error, "the PNG picture is cut off");
        const std::size_t chunkSize = 12 + std::size_t(length);
        if (first) {
            if (type != "IHDR" || length != 13)
                return Refuse(error, "the PNG picture has no header");
            // The data starts 8 bytes into the chunk, with the width first and the height 4 bytes
            // later.
            picture.width = BigEndian32(&bytes[at + 8]);
            picture.height = BigEndian32(&bytes[at + 12]);
            if (picture.width == 0 || picture.height == 0 || picture.width > kLargestSide ||
                picture.height > kLargestSide)
                return Refuse(error, "the PNG picture has no size");
            first = false;
        }
        ended = type == "IEND";
        // The end chunk is copied too before the loop stops; bytes after it are left out.
        // Checksums are carried over unexamined.
        if (type != "pHYs")
            picture.png.insert(picture.png.end(), bytes.begin() + at, bytes.begin() + at + chunkSize);
        at += chunkSize;
    }
    return picture;
}

uint32_t ColumnPixels(double widthInCharacters)
{
    constexpr double kDigitPixels = 7.0; // the widest digit of Calibri 11
    constexpr uint32_t kPadding = 5;
    // Written as a negation so that NaN also gives 0.
    if (!(widthInCharacters > 0))
        return 0;
    if (widthInCharacters < 1.0)
        return static_cast<uint32_t>(widthInCharacters * (kDigitPixels + kPadding) + 0.5);
    // A width of 8.43 gives 59.01, rounded to 59, plus 5: 64 pixels. At 1.0 both formulas give 12,
    // so the size does not jump there.
    return static_cast<uint32_t>(widthInCharacters * kDigitPixels + 0.5) + kPadding;
}

uint32_t RowPixels(double heightInPoints)
{
    if (!(heightInPoints > 0))
        return 0;
    // The fraction is cut, not rounded: 16 points make 21.33 and give 21 pixels.
    return static_cast<uint32_t>(4.0 / 3.0 * heightInPoints);
}

PictureExtent PlacePicture(int row, int column, uint32_t width, uint32_t height,
                           const std::function<uint32_t(int)>& columnPixels,
                           const std::function<uint32_t(int)>& rowPixels)
{
    const Span columns = Cover(column, width, kLastColumn, columnPixels);
    const Span rows = Cover(row, height, kLastRow, rowPixels);
    return {rows.first, columns.first, rows.last, columns.last};
}

} // namespace KyExcel
