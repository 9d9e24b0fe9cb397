#pragma once
// Pictures in workbooks: PNG files held in memory, and where one placed at a
// cell ends. A picture sits at 96 dots per inch, scale 1, without offset, so
// its size on the sheet is its size in pixels. Where it ends follows the pixel
// sizes of the columns and rows it covers, by libxlsxwriter's rules (which it
// applies when it writes the anchor but does not report):
//   column of width w characters: 0 px for 0, round(12 w) below 1, round(7 w) + 5
//   otherwise; 64 px when its width was never set;
//   row of height h points: the whole part of 4 h / 3; 20 px when never set.
// The picture starts in the first cell at or after the given one that has a
// size, and ends in the cell where its remaining size is smaller than the
// cell's: a picture exactly as wide as its column ends at the left edge of the
// next one.

#include "Platform/Excel/KyExcelExport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KyExcel {

// The largest row and column numbers of a sheet (from 0): XFD1048576.
inline constexpr int kLastRow = 1048575;
inline constexpr int kLastColumn = 16383;

inline constexpr uint32_t kDefaultColumnPixels = 64;
inline constexpr uint32_t kDefaultRowPixels = 20;
// One pixel in the drawing unit of the package (EMU).
inline constexpr int64_t kEmuPerPixel = 9525;

struct Picture
{
    std::vector<uint8_t> png;
    uint32_t width = 0;  // pixels
    uint32_t height = 0; // pixels
};

// Takes a PNG file's bytes after checking its signature and chunk layout, with
// the size from its header and without a resolution chunk (libxlsxwriter would
// scale by it, and 96 dpi cannot be written there exactly). No value, with the
// reason in error, for anything else.
KYEXCEL_API std::optional<Picture> PictureFromPng(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

// The cells a picture covers: its top-left cell and the cell of its "to"
// corner, rows and columns counted from 0.
struct PictureExtent
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool operator==(const PictureExtent&) const = default;
};

KYEXCEL_API uint32_t ColumnPixels(double widthInCharacters);
KYEXCEL_API uint32_t RowPixels(double heightInPoints);

// Where a picture of width x height pixels placed at (row, column) lies, given
// the pixel size of every column and row. The search stops at the sheet's last
// row and column.
KYEXCEL_API PictureExtent PlacePicture(int row, int column, uint32_t width, uint32_t height,
                                       const std::function<uint32_t(int)>& columnPixels,
                                       const std::function<uint32_t(int)>& rowPixels);

} // namespace KyExcel
