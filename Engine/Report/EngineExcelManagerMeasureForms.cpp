// The measurement report forms of the Excel manager: Basic, TypeB and the
// TypeA certificate.

#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Report/EngineExcelCertificate.h"
#include "Engine/Report/EngineExcelReportControl.h"
#include "Platform/Text/KyText.h"

#include <QString>

#include <algorithm>
#include <ctime>

using namespace EngineExcelReport;

namespace {

// The value is compared after upper-casing, so this constant must stay in capitals; "=today()"
// then matches as well.
constexpr const wchar_t* kTodayFormula = L"=TODAY()";

// Today's local date as text. The C fields count years from 1900 and months from 0, so tm_year 130
// and tm_mon 0 give "2030-01-..", with month and day padded to two digits.
std::wstring TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the local struct, so no static buffer is shared with other threads.
    localtime_r(&now, &local);
    return KyText::FormatW(L"%4d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The title lines and their values, bordered, from row 0; the row of the
// column titles, one empty row below the longer of the two.
int WriteTitleBlock(KyExcel::Workbook& workbook, KyExcel::Sheet& sheet, const std::vector<std::wstring>& titles,
                    const std::vector<std::wstring>& values)
{
    // One format is added to the workbook and shared by the cells of both columns.
    const KyExcel::Format* bordered = workbook.AddFormat(KyExcel::CellFormat().SetBorder(KyExcel::BorderStyle::Thin));
    for (std::size_t row = 0; row < titles.size(); ++row)
        sheet.WriteText(static_cast<int>(row), 0, titles[row], bordered);
    for (std::size_t row = 0; row < values.size(); ++row) {
        // Only a value that is the formula and nothing else is replaced; with a blank around it,
        // it is written as typed. The date goes in as text, so the sheet keeps the day the report
        // was made.
        const bool today = QString::fromStdWString(values[row]).toUpper().toStdWString() == kTodayFormula;
        sheet.WriteText(static_cast<int>(row), 1, today ? TodayText() : values[row], bordered);
    }
    // With 3 titles and 5 values, rows 0 to 4 are filled, row 5 stays empty and 6 is returned.
    // With both lists empty the result is 1.
    return static_cast<int>(std::max(titles.size(), values.size())) + 1;
}

// A block per object: one item per result, its type t reading column t + 1.
std::vector<EngineExcelCertificate::Item> ResultItems(const CEngineReportCtrl& control, const GridRow& row,
                                                      CEngineMeasureObjectBase& measure)
{
    std::vector<EngineExcelCertificate::Item> items;
    for (int index = 0; index < measure.GetResultsCounts(); ++index) {
        CEngineMeasureValueSet result;
        // An index that yields no result is skipped, so there can be fewer items than
        // GetResultsCounts says; the rest keep the measurement's order.
        if (!measure.GetResultValueIndex(index, result))
            continue;
        // The same column supplies both the heading and the text, which keeps the two paired: type
        // 4 takes the name and the cell of column 5.
        const int column = result.GetResultType() + 1;
        items.push_back({control.GetColumnName(column), CellText(row, column)});
    }
    return items;
}

} // namespace

int CEngineExcelManager::CreateXlsReportForm_Basic(CEngineReportCtrl* results, CEngineReportCtrl* statistics,
                                                   const wchar_t* fileName, const std::wstring& image,
                                                   const std::wstring& imageWithDiagram,
                                                   const std::wstring& diagram)
{
    if (!results || !statistics || !fileName)
        return 0;
    ResultsReport report;
    // The order here is image, diagram, both together, while the parameters come as image, both
    // together, diagram. All three are strings, so the compiler would not notice a swap.
    report.pictures = {image, diagram, imageWithDiagram};
    return WriteResultsReport(m_properties, *results, *statistics, fileName, report);
}

int CEngineExcelManager::CreateXlsReportForm_TypeB(CEngineReportCtrl* results, CEngineReportCtrl* statistics,
                                                   const wchar_t* fileName, const std::wstring& image,
                                                   const std::wstring& imageWithDiagram,
                                                   const std::wstring& diagram,
                                                   const std::vector<std::wstring>& titles,
                                                   const std::vector<std::wstring>& values)
{
    if (!results || !statistics || !fileName)
        return 0;
    ResultsReport report;
    report.pictures = {image, diagram, imageWithDiagram};
    // The callback holds references to the caller's lists, which stay valid while
    // WriteResultsReport runs below. The row it returns is where the column titles go, so they
    // move down as the title block grows.
    report.above = [&titles, &values](KyExcel::Workbook& workbook, KyExcel::Sheet& sheet) {
        return WriteTitleBlock(workbook, sheet, titles, values);
    };
    return WriteResultsReport(m_properties, *results, *statistics, fileName, report);
}

int CEngineExcelManager::CreateXlsReportForm_TypeA(CEngineReportCtrl* results, const wchar_t* fileName)
{
    if (!results || !fileName)
        return 0;
    // This form takes no statistics control. The callback runs with one row and turns it into one
    // block: column 1 as its heading, the measurement's results as its items. It captures the
    // pointer by value, after the null check above.
    return EngineExcelCertificate::WriteReport(
        m_properties, *results, fileName, kResultsSheetString, RowObject::Measurement,
        [results](EngineExcelCertificate& certificate, const GridRow& row) {
            // A row without a measurement is left out, and still marked.
            if (CEngineMeasureObjectBase* measure = MeasurementOf(ObjectOf(row)))
                certificate.WriteBlock(CellText(row, 1), ResultItems(*results, row, *measure));
        });
}
