#pragma once
// The cell formats the reports use: centring, thin or medium black borders per
// side, a solid fill, font size and colour, and a built-in number format.
// Colours are 0xRRGGBB. Reports that name colours of the old indexed palette
// take them through PaletteColor.

#include "Platform/Excel/KyExcelExport.h"

#include <cstdint>
#include <optional>

namespace KyExcel {

enum class BorderStyle : uint8_t { None, Thin, Medium };

// Palette numbers that reports use, as the old indexed palette numbers them.
inline constexpr int kPaletteRed = 10;
inline constexpr int kPaletteBlue = 12;
inline constexpr int kPaletteGreen = 17;
inline constexpr int kPaletteGray80 = 63;

// The built-in number format of short dates.
inline constexpr int kDateNumberFormat = 14;

// The RGB of a palette number above; no value for any other.
KYEXCEL_API std::optional<uint32_t> PaletteColor(int index);

struct CellFormat
{
    bool centred = false;           // horizontally and vertically
    bool verticallyCentred = false; // vertically only
    BorderStyle left = BorderStyle::None;
    BorderStyle right = BorderStyle::None;
    BorderStyle top = BorderStyle::None;
    BorderStyle bottom = BorderStyle::None; // borders are black
    std::optional<uint32_t> fill;           // solid
    double fontSize = 0;                    // points; 0 keeps the workbook's 11
    std::optional<uint32_t> fontColor;
    int numberFormat = 0; // built-in number format; 0 is General

    // The same border on every side.
    CellFormat& SetBorder(BorderStyle style)
    {
        left = right = top = bottom = style;
        return *this;
    }

    bool operator==(const CellFormat&) const = default;
};

} // namespace KyExcel
