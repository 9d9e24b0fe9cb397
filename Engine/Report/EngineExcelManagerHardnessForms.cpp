// The hardness report forms of the Excel manager: Basic and the TypeA
// certificate.

#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Report/EngineExcelCertificate.h"
#include "Engine/Report/EngineExcelReportControl.h"

#include <clocale>
#include <cmath>
#include <cwchar>
#include <locale.h>

using namespace EngineExcelReport;

namespace {

// How near -1 a cell must read to mean "no value in this scale".
constexpr double kNoValueTolerance = 1e-8;
constexpr double kNoValue = -1.0;

// Whether the longest number the text begins with, read as the C library
// reads one in the classic locale (0 when there is none), is -1.
bool ReadsNoValue(const std::wstring& text)
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = classic ? wcstod_l(text.c_str(), nullptr, classic) : 0.0;
    return std::fabs(value - kNoValue) <= kNoValueTolerance;
}

// The columns of a reading's block: 1 to 7, then the scales; the judgement
// is left out.
std::vector<EngineExcelCertificate::Item> ReadingItems(const CEngineReportCtrl& control, const GridRow& row)
{
    std::vector<EngineExcelCertificate::Item> items;
    for (int column = kHardnessNameColumn + 1; column <= kHardnessLastColumn; ++column) {
        if (column == kHardnessJudgementColumn)
            continue;
        std::wstring text = CellText(row, column);
        if (!ReadsNoValue(text))
            items.push_back({control.GetColumnName(column), std::move(text)});
    }
    return items;
}

} // namespace

int CEngineExcelManager::CreateXlsReportFormHardness_Basic(CEngineReportCtrl* results,
                                                           CEngineReportCtrl* statistics, const wchar_t* fileName,
                                                           const std::wstring& image, const std::wstring& graph)
{
    if (!results || !statistics || !fileName)
        return 0;
    ResultsReport report;
    report.sheetString = kHardnessSheetString;
    report.columns = Columns::All;
    report.rows = RowObject::Hardness;
    report.pictures = {image, graph};
    return WriteResultsReport(m_properties, *results, *statistics, fileName, report);
}

int CEngineExcelManager::CreateXlsReportFormHardness_TypeA(CEngineReportCtrl* results, const wchar_t* fileName)
{
    if (!results || !fileName)
        return 0;
    return EngineExcelCertificate::WriteReport(
        m_properties, *results, fileName, kHardnessSheetString, RowObject::Hardness,
        [results](EngineExcelCertificate& certificate, const GridRow& row) {
            certificate.WriteBlock(CellText(row, kHardnessNameColumn), ReadingItems(*results, row));
        });
}
