// CEngineProgramManualCount::SendExcel: the manual count's workbook. Table A
// (the entries, numbered from 1, with their summary rows beneath), picture 2,
// table C, picture 3 and picture 1 follow one another down the sheet; every
// cell is text, so "12.5" stays the text a host put in its control.

#include "Engine/Program/EngineProgramManualCount.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Report/EngineExcelReport.h"
#include "Engine/Report/EngineExcelReportControl.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using EngineExcelReport::CellText;
using EngineExcelReport::Columns;
using EngineExcelReport::ColumnsOf;

constexpr const wchar_t* kReportPrefix = L"ManualCount";
constexpr const wchar_t* kSheetName = L"ManualCount";
constexpr double kColumnWidth = 18.0;
constexpr uint32_t kTableCHeaderFill = 0xD5FFEA; // RGB(213, 255, 234)
constexpr uint32_t kSummaryFill = 0xF5F5F5;      // RGB(245, 245, 245)
// Table A: the column of the entry numbers and the column in the group's colour.
constexpr int kNumberColumnId = 0;
constexpr int kGroupColumnId = 1;
// Table C: the column in the group's colour.
constexpr int kTableCColouredColumnId = 0;

std::wstring TextOf(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

class ManualCountSheet
{
public:
    ManualCountSheet(KyExcel::Workbook& workbook, KyExcel::Sheet& sheet) : m_workbook(workbook), m_sheet(sheet)
    {
        KyExcel::CellFormat header = EngineExcelReport::ProgramHeaderFormat();
        m_header = workbook.AddFormat(header);
        header.fill = kTableCHeaderFill;
        m_headerC = workbook.AddFormat(header);
        KyExcel::CellFormat data = EngineExcelReport::ProgramDataFormat();
        m_data = workbook.AddFormat(data);
        data.fill = kSummaryFill;
        m_summary = workbook.AddFormat(data);
    }

    // Rows 0 on; returns the row after the gap below the summary.
    int TableA(const CEngineReportCtrl& entries, const CEngineReportCtrl& summaries)
    {
        const std::vector<int> order = ColumnsOf(entries, Columns::All);
        SetColumnWidths(static_cast<int>(order.size()));
        Write(0, 0, entries.GetColumnName(kNumberColumnId), m_header);
        int column = 1;
        for (int id : order)
            if (id != kNumberColumnId)
                Write(0, column++, entries.GetColumnName(id), m_header);

        for (const GridRow* row : *entries.GetRowListPointer()) {
            const int at = row->GetRowId() + 1;
            Write(at, 0, std::to_wstring(at), m_data);
            column = 1;
            for (int id : order)
                if (id != kNumberColumnId)
                    Write(at, column++, CellText(*row, id),
                          id == kGroupColumnId ? Coloured(row->GetItem(id)) : m_data);
        }

        const int first = entries.GetRowCount() + 1;
        for (const GridRow* row : *summaries.GetRowListPointer()) {
            const int at = row->GetRowId() + first;
            Write(at, 0, CellText(*row, 0), m_summary);
            column = 1;
            // The summary's cell k - 1 stands under the entries' column k; the
            // group column has none.
            for (int id : order)
                if (id != kNumberColumnId)
                    Write(at, column++, id == kGroupColumnId ? std::wstring() : CellText(*row, id - 1), m_summary);
        }
        return first + summaries.GetRowCount() + 2;
    }

    // From row r on; returns the row after the gap below it.
    int TableC(const CEngineReportCtrl& table, int r)
    {
        const std::vector<int> order = ColumnsOf(table, Columns::All);
        SetColumnWidths(static_cast<int>(order.size()));
        for (std::size_t column = 0; column < order.size(); ++column)
            Write(r, static_cast<int>(column), table.GetColumnName(order[column]), m_headerC);
        for (const GridRow* row : *table.GetRowListPointer()) {
            const int at = r + 1 + row->GetRowId();
            for (std::size_t column = 0; column < order.size(); ++column) {
                const int id = order[column];
                Write(at, static_cast<int>(column), CellText(*row, id),
                      id == kTableCColouredColumnId ? Coloured(row->GetItem(id)) : m_data);
            }
        }
        return r + table.GetRowCount() + 2;
    }

    // Places the picture at the row; the row below it, or the row itself when
    // there is no picture.
    int Picture(int r, const wchar_t* file)
    {
        const std::optional<KyExcel::PictureExtent> extent =
            EngineExcelReport::PlacePicture(m_sheet, r, 0, TextOf(file));
        return extent ? extent->lastRow + 1 : r;
    }

private:
    // Columns 0 to last get the tables' width.
    void SetColumnWidths(int last)
    {
        m_sheet.SetColumnWidth(0, last, kColumnWidth);
    }

    void Write(int row, int column, const std::wstring& text, const KyExcel::Format* format)
    {
        m_sheet.WriteText(row, column, text, format);
    }

    // The data format in the cell's text colour; the workbook keeps one format
    // per colour. A cell in the control's own colour keeps the data format.
    const KyExcel::Format* Coloured(const GridItem* item)
    {
        if (item == nullptr || item->GetTextColor() == GridItem::kDefaultColor)
            return m_data;
        const uint32_t colour = item->GetTextColor();
        KyExcel::CellFormat format = EngineExcelReport::ProgramDataFormat();
        format.fontColor = ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
        return m_workbook.AddFormat(format);
    }

    KyExcel::Workbook& m_workbook;
    KyExcel::Sheet& m_sheet;
    const KyExcel::Format* m_header = nullptr;
    const KyExcel::Format* m_headerC = nullptr;
    const KyExcel::Format* m_data = nullptr;
    const KyExcel::Format* m_summary = nullptr;
};

} // namespace

void CEngineProgramManualCount::SendExcel(CEngineReportCtrl* report1, CEngineReportCtrl* report2,
                                          CEngineReportCtrl* report3, const wchar_t* fileName,
                                          const wchar_t* picture1, const wchar_t* picture2, const wchar_t* picture3)
{
    // Without a name there is no folder to put the report in.
    if (TextOf(fileName).empty())
        return;
    const std::wstring file = EngineExcelReport::ReportFileName(fileName, kReportPrefix);
    KyExcel::Workbook workbook;
    if (!workbook.IsOpen())
        return;
    if (KyExcel::Sheet* sheet = workbook.AddSheet(kSheetName)) {
        ManualCountSheet report(workbook, *sheet);
        int r = 0;
        if (report1 && report3)
            r = report.TableA(*report1, *report3);
        r = report.Picture(r, picture2);
        if (report2)
            r = report.TableC(*report2, r);
        r = report.Picture(r, picture3);
        report.Picture(r, picture1);
    }
    if (EngineExcelReport::SaveReport(workbook, file))
        EngineExcelReport::OpenReport(file);
}
