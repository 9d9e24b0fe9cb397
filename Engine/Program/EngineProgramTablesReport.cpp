/*
 * Copies up to two report tables onto one sheet of a new workbook, puts the pictures under them,
 * then saves and opens it. Send keeps the next free row in one variable: WriteTable returns the
 * row after its table, Send adds the gap, and the next table or the pictures start there. Both
 * tables use the same sheet columns, so where they overlap the widths of the later one hold.
 */
#include "Engine/Program/EngineProgramTablesReport.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Report/EngineExcelReport.h"

#include <string>
#include <vector>

namespace EngineProgramTablesReport {
namespace {

std::vector<int> DisplayedColumns(const CEngineReportCtrl& table)
{
    // The first call, without an array, gives the column count, and a negative one is taken as 0;
    // the second call fills the array.
    std::vector<int> columns(static_cast<std::size_t>(std::max(table.GetColumnOrderArray(nullptr, 0), 0)));
    if (!columns.empty())
        table.GetColumnOrderArray(columns.data(), static_cast<int>(columns.size()));
    return columns;
}

// Writes the table with its header at row `header` and sets the widths of its
// columns; the row after its last row.
int WriteTable(KyExcel::Sheet& sheet, const KyExcel::Format* headerFormat, const KyExcel::Format* dataFormat,
               const CEngineReportCtrl& table, int header)
{
    const std::vector<int> columns = DisplayedColumns(table);
    const int count = static_cast<int>(columns.size());
    sheet.SetColumnWidth(0, count, kColumnWidth);
    // Set after the range above, which also covers this column; the other way round it would end
    // up kColumnWidth wide.
    sheet.SetColumnWidth(count, count, kNextColumnWidth);
    for (int i = 0; i < count; ++i) {
        sheet.WriteText(header, i, table.GetColumnName(columns[static_cast<std::size_t>(i)]), headerFormat);
    }
    for (const GridRow* row : *table.GetRowListPointer()) {
        for (int i = 0; i < count; ++i) {
            if (const GridItem* cell = row->GetItem(columns[static_cast<std::size_t>(i)]))
                EngineExcelReport::WriteCellText(sheet, header + 1 + row->GetRowId(), i, cell->FormatItem(),
                                                 dataFormat);
        }
    }
    // With the header at row 0 and 5 rows this gives 6, and the second header lands on row 7. Rows
    // are placed by their row id, so ids must stay below the row count to keep clear of what
    // follows.
    return header + 1 + table.GetRowCount();
}

std::wstring TextOf(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

bool Send(const wchar_t* sheetName, CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file,
          const wchar_t* picture1, const wchar_t* picture2)
{
    if (file == nullptr)
        return false;
    KyExcel::Workbook workbook;
    if (KyExcel::Sheet* sheet = workbook.AddSheet(TextOf(sheetName))) {
        const KyExcel::Format* headerFormat = workbook.AddFormat(EngineExcelReport::ProgramHeaderFormat());
        const KyExcel::Format* dataFormat = workbook.AddFormat(EngineExcelReport::ProgramDataFormat());
        // One empty row after the first table, two after the second.
        int row = 0;
        if (first)
            row = WriteTable(*sheet, headerFormat, dataFormat, *first, row) + 1;
        if (second)
            row = WriteTable(*sheet, headerFormat, dataFormat, *second, row) + 2;
        // The pictures are placed by the widths the tables set.
        EngineExcelReport::PlaceSideBySide(*sheet, row, {TextOf(picture1), TextOf(picture2)},
                                           EngineExcelReport::MissingPicture::KeepsNoColumn);
    }
    if (!EngineExcelReport::SaveReport(workbook, file))
        return false;
    EngineExcelReport::OpenReport(file);
    return true;
}

} // namespace EngineProgramTablesReport
