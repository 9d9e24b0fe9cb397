/*
 * Turns four old palette numbers into 0xRRGGBB colours: 10 gives 0xFF0000, while an unlisted index
 * such as 11 gives nullopt.
 */
#include "Platform/Excel/KyExcelFormat.h"

namespace KyExcel {

std::optional<uint32_t> PaletteColor(int index)
{
    switch (index) {
    case kPaletteRed:
        return 0xFF0000;
    case kPaletteBlue:
        return 0x0000FF;
    case kPaletteGreen:
        return 0x008000;
    case kPaletteGray80:
        return 0x333333;
    default:
        return std::nullopt;
    }
}

} // namespace KyExcel
