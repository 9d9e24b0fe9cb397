#pragma once
// Cell references of the package ("B7": column letters, then the row number
// from 1), within the sheet's bounds A1 to XFD1048576. Rows and columns here
// count from 0.

#include <optional>
#include <string>
#include <string_view>

namespace KyExcel {

struct CellPosition
{
    int row = 0;
    int column = 0;
};

// No value for anything but a reference within the sheet.
std::optional<CellPosition> ParseCellReference(std::string_view reference);
// A row number of the package (1 to 1048576) as a row from 0.
std::optional<int> ParseRowNumber(std::string_view number);

std::string CellReference(int row, int column);

} // namespace KyExcel
