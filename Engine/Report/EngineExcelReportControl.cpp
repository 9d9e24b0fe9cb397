/*
 * Turns the rows of a report control into worksheet cells and carries a report from a new workbook
 * to the saved file. WriteResultsReport only supplies a fill callback; WriteNewReport makes the
 * workbook and its first sheet, runs the callback and saves. ColumnsOf decides which grid items
 * are read, and an id's position in its result becomes the sheet column, so a column left out
 * leaves no gap. ExportedRows collects the exported objects in a ReportedRows that travels by
 * reference to SaveReport, which marks them only after a successful save.
 */
#include "Engine/Report/EngineExcelReportControl.h"

#include "Engine/Construct/EngineMeasureAlignManager.h"
#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Hardness/EngineHardnessResultData.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Report/EngineExcelProperties.h"

#include <algorithm>

namespace EngineExcelReport {
namespace {

namespace T = EngineMeasureType;

bool Within(int type, int first, int last)
{
    return type >= first && type <= last;
}

// A row without an object counts as not reported, so NewDataOnly keeps it. The kind must match
// what the control stores in its rows, because it selects the type the data word is cast to.
bool IsReported(const GridRow& row, RowObject kind)
{
    if (kind == RowObject::Hardness) {
        const CEngineHardnessResultData* record = RecordOf(row);
        return record && record->IsReportSended();
    }
    const CEngineDrawObjectBase* object = ObjectOf(row);
    return object && object->IsReportSended();
}

} // namespace

std::vector<int> ColumnsOf(const CEngineReportCtrl& control, Columns which)
{
    // The array has room for every column and is then cut to the number of ids actually filled in:
    // with 10 columns and 8 returned, 8 ids remain. A negative count becomes 0 before the cast,
    // which would otherwise turn it into a huge size.
    std::vector<int> order(static_cast<std::size_t>(std::max(control.GetColumnCount(), 0)));
    order.resize(static_cast<std::size_t>(
        std::max(control.GetColumnOrderArray(order.data(), static_cast<int>(order.size())), 0)));
    // The column is recognised by its exact title, so one with a different spelling or a
    // translated title stays in the sheet.
    if (which == Columns::WithoutShowHide)
        std::erase_if(order, [&control](int column) { return control.GetColumnName(column) == kShowHideTitle; });
    return order;
}

std::wstring CellText(const GridRow& row, int column)
{
    const GridItem* item = row.GetItem(column);
    return item ? item->FormatItem() : std::wstring();
}

CEngineDrawObjectBase* ObjectOf(const GridRow& row)
{
    // The cast checks nothing; the caller has to know that the row shows a measurement and not a
    // hardness record.
    return reinterpret_cast<CEngineDrawObjectBase*>(row.GetData());
}

CEngineHardnessResultData* RecordOf(const GridRow& row)
{
    return reinterpret_cast<CEngineHardnessResultData*>(row.GetData());
}

CEngineMeasureObjectBase* MeasurementOf(CEngineDrawObjectBase* object)
{
    if (!object)
        return nullptr;
    const int type = object->GetType();
    // Program objects have a type range of their own but share the manager of the shapes. A type
    // outside all the ranges tested here ends in a null result.
    if (Within(type, T::kPoint, T::kArc) || Within(type, T::kProgramObject, T::kProgramObjectLast))
        return CEngineMeasureManager::GetMeasureObjectBase(object);
    if (Within(type, T::kCombineFirst, T::kCombineLast))
        return CEngineMeasureCombineManager::GetMeasureObjectBase(object);
    if (Within(type, T::kAlignFirst, T::kAlignLast))
        return CEngineMeasureAlignManager::GetMeasureObjectBase(object);
    return nullptr;
}

std::vector<const GridRow*> ExportedRows(const CEngineReportCtrl& control, const CEngineExcelProperties& options,
                                         RowObject kind, ReportedRows& reported)
{
    std::vector<const GridRow*> rows;
    for (const GridRow* row : *control.GetRowListPointer()) {
        // The two filters add up: with both options set, a row must be unreported and selected to
        // be exported.
        if (options.GetNewDataOnly() && IsReported(*row, kind))
            continue;
        if (options.GetSelectedOnly() && !row->IsSelected())
            continue;
        // The pointers refer to the control's own rows, so the result must be used before those
        // rows are changed or removed.
        rows.push_back(row);
        if (kind == RowObject::Hardness)
            reported.Add(RecordOf(*row));
        else
            reported.Add(ObjectOf(*row));
    }
    return rows;
}

bool WantsStatistics(const CEngineExcelProperties& options)
{
    return !options.GetNewDataOnly() && !options.GetSelectedOnly();
}

std::wstring SheetName(int stringId)
{
    CEngineResourceManager* resources = EngineResourceManager();
    return resources ? resources->GetResourceString(stringId) : std::wstring();
}

void WriteTitles(KyExcel::Sheet& sheet, int row, const CEngineReportCtrl& control, const std::vector<int>& columns,
                 const KyExcel::Format* format)
{
    // The index is the sheet column and the element is the control's column id: for columns {4, 0,
    // 2} the title of column 4 goes to sheet column 0.
    for (std::size_t at = 0; at < columns.size(); ++at)
        sheet.WriteText(row, static_cast<int>(at), control.GetColumnName(columns[at]), format);
}

void WriteCells(KyExcel::Sheet& sheet, int row, const GridRow& gridRow, const std::vector<int>& columns,
                CellsAs cells, const KyExcel::Format* format)
{
    for (std::size_t at = 0; at < columns.size(); ++at) {
        const std::wstring text = CellText(gridRow, columns[at]);
        // A cell showing "12.5" stays text in the first case and becomes the number 12.5 in the
        // second.
        if (cells == CellsAs::Text)
            sheet.WriteText(row, static_cast<int>(at), text, format);
        else
            WriteCellText(sheet, row, static_cast<int>(at), text, format);
    }
}

int WriteTable(KyExcel::Sheet& sheet, int titleRow, const CEngineReportCtrl& control,
               const std::vector<int>& columns, const std::vector<const GridRow*>& rows, CellsAs cells)
{
    WriteTitles(sheet, titleRow, control, columns);
    // With titles on row 3 and two grid rows, the data fill rows 4 and 5 and the result is 6.
    // Without grid rows the result is titleRow + 1.
    int row = titleRow + 1;
    for (const GridRow* gridRow : rows)
        WriteCells(sheet, row++, *gridRow, columns, cells);
    return row;
}

void WriteStatisticsSheet(KyExcel::Workbook& workbook, const CEngineReportCtrl& statistics, CellsAs cells)
{
    KyExcel::Sheet* sheet = workbook.AddSheet(SheetName(kStatisticsSheetString));
    if (!sheet)
        return;
    const std::vector<int> columns = ColumnsOf(statistics, Columns::All);
    WriteTitles(*sheet, 0, statistics, columns);
    // The sheet row comes from the row's own id and not from a running counter as in WriteTable;
    // id 0 lands on row 1, just below the titles.
    for (const GridRow* row : *statistics.GetRowListPointer())
        WriteCells(*sheet, row->GetRowId() + 1, *row, columns, cells);
}

int WriteNewReport(const std::wstring& file, int sheetString, const FillReport& fill, bool withSpaceLine)
{
    KyExcel::Workbook workbook;
    if (!workbook.IsOpen())
        return 0;
    ReportedRows reported;
    // The result of AddSheet is passed on unchecked, so a fill callback must test the sheet for
    // null before using it.
    fill(workbook, workbook.AddSheet(SheetName(sheetString)), reported);
    return SaveReport(workbook, file, &reported, withSpaceLine) ? 1 : 0;
}

int WriteResultsReport(const CEngineExcelProperties& options, const CEngineReportCtrl& results,
                       const CEngineReportCtrl& statistics, const std::wstring& file, const ResultsReport& report)
{
    // The callback captures by reference, which holds because WriteNewReport runs it before
    // returning.
    return WriteNewReport(file, report.sheetString,
                          [&](KyExcel::Workbook& workbook, KyExcel::Sheet* sheet, ReportedRows& reported) {
                              // Without a results sheet no row is exported and so none gets
                              // marked, but the statistics sheet is still attempted.
                              if (sheet) {
                                  const int titleRow = report.above ? report.above(workbook, *sheet) : 0;
                                  const std::vector<const GridRow*> rows =
                                      ExportedRows(results, options, report.rows, reported);
                                  const int nextFree = WriteTable(*sheet, titleRow, results,
                                                                  ColumnsOf(results, report.columns), rows,
                                                                  CellsAs::Rule);
                                  // The added 1 keeps one empty row under the table: if its last
                                  // row is 5, nextFree is 6 and the first picture starts on row 7.
                                  PlaceStacked(*sheet, nextFree + 1, report.pictures);
                              }
                              if (WantsStatistics(options))
                                  WriteStatisticsSheet(workbook, statistics, CellsAs::Rule);
                          });
}

} // namespace EngineExcelReport
