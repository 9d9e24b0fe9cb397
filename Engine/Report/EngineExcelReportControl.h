#pragma once
// How the Excel report forms read the host's report controls: the columns in
// display order (the results sheets leave out "Show/Hide"), a cell's text
// (empty for a missing cell), the object a row shows, the rows a form exports
// under NewDataOnly and SelectedOnly, and the plain tables of titles and rows
// that most sheets are made of.

#include "Engine/Report/EngineExcelReport.h"

#include <functional>
#include <string>
#include <vector>

class CEngineDrawObjectBase;
class CEngineExcelProperties;
class CEngineHardnessResultData;
class CEngineMeasureObjectBase;
class CEngineReportCtrl;
class GridRow;

namespace EngineExcelReport {

inline constexpr const wchar_t* kShowHideTitle = L"Show/Hide";
inline constexpr int kResultsSheetString = 8102;
inline constexpr int kStatisticsSheetString = 8103;
inline constexpr int kHardnessSheetString = 8224;

// The columns of a hardness control: the reading's name, its order, depth,
// X, Y, D1, D2, test force, the judgement, then its value in each hardness
// scale in the order of the value types (HV at 9 to TENS at 31).
inline constexpr int kHardnessNameColumn = 0;
inline constexpr int kHardnessJudgementColumn = 8;
inline constexpr int kHardnessFirstScaleColumn = 9;
inline constexpr int kHardnessLastColumn = 31;

enum class Columns { All, WithoutShowHide };
// How a table writes the cells of its rows: by the text-to-cell rule, or all
// as text (the customer forms).
enum class CellsAs { Rule, Text };
// What the data word of a row holds.
enum class RowObject { Measurement, Hardness };

// The column ids of the shown columns in display order.
std::vector<int> ColumnsOf(const CEngineReportCtrl& control, Columns which);
std::wstring CellText(const GridRow& row, int column);
CEngineDrawObjectBase* ObjectOf(const GridRow& row);
CEngineHardnessResultData* RecordOf(const GridRow& row);
// The measurement interface of an object, from the manager of its type's
// range: shapes and program objects, constructed measurements, alignments.
CEngineMeasureObjectBase* MeasurementOf(CEngineDrawObjectBase* object);

// The rows the form exports, in the control's row order: a row is left out
// when NewDataOnly is set and its object was reported, or SelectedOnly is set
// and the row is not selected. Their objects join reported, to be marked
// once the workbook is saved.
std::vector<const GridRow*> ExportedRows(const CEngineReportCtrl& control, const CEngineExcelProperties& options,
                                         RowObject kind, ReportedRows& reported);
// The statistics sheet is written only when neither option is set.
bool WantsStatistics(const CEngineExcelProperties& options);

// The resource string that names a sheet.
std::wstring SheetName(int stringId);

// The titles of the columns on one row from column 0, in the format when given.
void WriteTitles(KyExcel::Sheet& sheet, int row, const CEngineReportCtrl& control, const std::vector<int>& columns,
                 const KyExcel::Format* format = nullptr);
// The cells of one grid row from column 0, in the format when given.
void WriteCells(KyExcel::Sheet& sheet, int row, const GridRow& gridRow, const std::vector<int>& columns,
                CellsAs cells, const KyExcel::Format* format = nullptr);
// The titles at titleRow and the rows below it; the row after the last.
int WriteTable(KyExcel::Sheet& sheet, int titleRow, const CEngineReportCtrl& control,
               const std::vector<int>& columns, const std::vector<const GridRow*>& rows, CellsAs cells);
// The statistics sheet (string 8103): all columns' titles on row 0, each row
// at its row index + 1, never filtered. Left out when the sheet cannot be added.
void WriteStatisticsSheet(KyExcel::Workbook& workbook, const CEngineReportCtrl& statistics, CellsAs cells);

// A report in a new workbook: the sheet named by the string (null when it
// cannot be added; the workbook is saved all the same), filled by fill, then
// saved: a failure shows message 8104 (with the line of spaces when asked),
// a success marks the rows fill exported. 1 when saved; 0 without a message
// when no workbook can be made.
using FillReport = std::function<void(KyExcel::Workbook&, KyExcel::Sheet* sheet, ReportedRows& reported)>;
int WriteNewReport(const std::wstring& file, int sheetString, const FillReport& fill, bool withSpaceLine = false);

// The results reports (measurement Basic and TypeB, hardness Basic): a
// results sheet, with what the report puts above the table (it returns the
// table's title row), the table, the pictures stacked from the second row
// below it, the statistics sheet when WantsStatistics, and the save.
struct ResultsReport
{
    int sheetString = kResultsSheetString;
    Columns columns = Columns::WithoutShowHide;
    RowObject rows = RowObject::Measurement;
    std::function<int(KyExcel::Workbook&, KyExcel::Sheet&)> above;
    std::vector<std::wstring> pictures;
};
// 1 when the workbook was saved.
int WriteResultsReport(const CEngineExcelProperties& options, const CEngineReportCtrl& results,
                       const CEngineReportCtrl& statistics, const std::wstring& file, const ResultsReport& report);

} // namespace EngineExcelReport
