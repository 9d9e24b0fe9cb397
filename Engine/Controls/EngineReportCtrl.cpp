#include "Engine/Controls/EngineReportCtrl.h"

#include <charconv>
#include <limits>
#include <string>

CEngineReportCtrl::CEngineReportCtrl(QWidget* parent) : GridControl(parent)
{
    setAlternatingRowColors(true);
}

CEngineReportCtrl::~CEngineReportCtrl() = default;

double CEngineReportCtrl::TextToNumber(const std::wstring& text)
{
    std::string kept;
    for (const wchar_t c : text) {
        if ((c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || c == L'.')
            kept.push_back(char(c));
    }
    // One sign, then digits with at most one point: the prefix strtod takes
    // from such text (no exponent and no letters are left).
    size_t start = 0;
    const bool negative = !kept.empty() && kept[0] == '-';
    if (!kept.empty() && (kept[0] == '-' || kept[0] == '+'))
        start = 1;
    if (start >= kept.size() || kept[start] == '-' || kept[start] == '+')
        return 0;
    const char* first = kept.data() + start;
    const char* last = kept.data() + kept.size();
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec == std::errc::invalid_argument)
        return 0;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double gives infinity, too small (only zeros before
        // the first digit that counts) gives 0, as strtod does.
        const char* digit = first;
        while (digit < result.ptr && *digit == '0')
            ++digit;
        value = (digit < result.ptr && *digit != '.') ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

int CEngineReportCtrl::CompareItems(const GridItem* pItem1, const GridItem* pItem2) const
{
    if (!pItem1 || !pItem2 || !pItem1->IsString() || !pItem2->IsString())
        return GridControl::CompareItems(pItem1, pItem2);
    const double number1 = TextToNumber(std::get<std::wstring>(pItem1->GetValue()));
    const double number2 = TextToNumber(std::get<std::wstring>(pItem2->GetValue()));
    if (number2 > number1)
        return -1;
    if (number1 == number2)
        return 0;
    return 1;
}
