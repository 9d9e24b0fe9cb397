/*
 * Converts between the package's references, counted from 1, and rows and columns counted from 0;
 * the parsers refuse what lies beyond the sheet.
 */
#include "Platform/Excel/KyExcelCellReference.h"

#include "Platform/Excel/KyExcelPicture.h"

namespace KyExcel {

std::optional<int> ParseRowNumber(std::string_view number)
{
    // Seven digits are enough for 1048576 and keep the int from overflowing; "07" is refused for
    // its leading zero.
    if (number.empty() || number.size() > 7 || number.front() == '0')
        return std::nullopt;
    int row = 0;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return std::nullopt;
        row = row * 10 + (c - '0');
    }
    if (row < 1 || row > kLastRow + 1)
        return std::nullopt;
    return row - 1;
}

std::optional<CellPosition> ParseCellReference(std::string_view reference)
{
    std::size_t letters = 0;
    int column = 0;
    // Reading up to a fourth letter makes AAAA (18279) fail the bound check below.
    while (letters < reference.size() && letters < 4) {
        char c = reference[letters];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        ++letters;
    }
    if (letters == 0 || column > kLastColumn + 1)
        return std::nullopt;
    const std::optional<int> row = ParseRowNumber(reference.substr(letters));
    if (!row)
        return std::nullopt;
    return CellPosition{*row, column - 1};
}

std::string CellReference(int row, int column)
{
    std::string letters;
    // There is no zero digit, hence the minus one: column 27 gives B, then A, so "AB".
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters + std::to_string(row + 1);
}

} // namespace KyExcel
