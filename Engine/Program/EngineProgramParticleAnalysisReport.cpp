// CEngineProgramParticleAnalysis::SendExcel: three tables and four pictures
// stacked on one sheet.

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "Engine/Report/EngineExcelReport.h"
#include "Engine/Report/EngineExcelReportControl.h"

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kSheetName = L"ParticleAnalysis";
constexpr double kColumnWidth = 18.0;

// The widths of the first table's and the second table's columns by column id.
double WidthOfColumn(int id)
{
    switch (id) {
    case 10:
    case 30:
    case 35:
    case 40:
        return 20.0;
    case 16:
    case 17:
    case 18:
        return 24.0;
    case 23:
        return 27.0;
    default:
        return kColumnWidth;
    }
}

enum class Widths
{
    ByColumnId,
    Plain
};

struct Formats
{
    const KyExcel::Format* header = nullptr;
    const KyExcel::Format* data = nullptr;
};

// The control's displayed columns from sheet column 0, their titles in row
// first, each control row in row first + 1 + its index. Columns 0 to the
// number of columns get their widths (a later table sets them again), one
// column at a time, before any picture is placed by them. The control's rows.
int WriteTable(KyExcel::Sheet& sheet, const CEngineReportCtrl& control, int first, Widths widths,
               const Formats& formats)
{
    using namespace EngineExcelReport;
    const std::vector<int> columns = ColumnsOf(control, Columns::All);
    const std::size_t count = columns.size();
    for (std::size_t i = 0; i <= count; ++i) {
        const bool byId = widths == Widths::ByColumnId && i < count;
        const int column = static_cast<int>(i);
        sheet.SetColumnWidth(column, column, byId ? WidthOfColumn(columns[i]) : kColumnWidth);
    }
    WriteTitles(sheet, first, control, columns, formats.header);
    int index = 0;
    for (const GridRow* row : *control.GetRowListPointer())
        WriteCells(sheet, first + 1 + index++, *row, columns, CellsAs::Rule, formats.data);
    return control.GetRowCount();
}

bool Given(const wchar_t* picture)
{
    return picture != nullptr && picture[0] != L'\0';
}

// Places the picture at column 0 of row and returns the row after it; row
// itself when the picture is absent or cannot be read.
int PlaceBelow(KyExcel::Sheet& sheet, int row, const wchar_t* picture)
{
    if (!Given(picture))
        return row;
    const auto extent = EngineExcelReport::PlacePicture(sheet, row, 0, picture);
    return extent ? extent->lastRow + 1 : row;
}

} // namespace

void CEngineProgramParticleAnalysis::SendExcel(CEngineReportCtrl* report1, CEngineReportCtrl* report2,
                                               CEngineReportCtrl* report3, CEngineReportCtrl*,
                                               const wchar_t* file, const wchar_t* picture1,
                                               const wchar_t* picture2, const wchar_t* picture3,
                                               const wchar_t* picture4)
{
    if (file == nullptr)
        return;
    KyExcel::Workbook workbook;
    if (!workbook.IsOpen())
        return;
    // Without the sheet the workbook is saved empty.
    if (KyExcel::Sheet* sheet = workbook.AddSheet(kSheetName)) {
        const Formats formats{workbook.AddFormat(EngineExcelReport::ProgramHeaderFormat()),
                              workbook.AddFormat(EngineExcelReport::ProgramDataFormat())};
        int row = 0;
        if (report1 != nullptr)
            row = WriteTable(*sheet, *report1, 0, Widths::ByColumnId, formats) + 2;
        if (report3 != nullptr)
            row += WriteTable(*sheet, *report3, row, Widths::ByColumnId, formats) + 3;
        row = PlaceBelow(*sheet, row, picture3);
        if (report2 != nullptr)
            row += WriteTable(*sheet, *report2, row, Widths::Plain, formats) + 2;
        row = PlaceBelow(*sheet, row, picture4);
        EngineExcelReport::PlaceSideBySide(
            *sheet, row, {Given(picture1) ? picture1 : L"", Given(picture2) ? picture2 : L""},
            EngineExcelReport::MissingPicture::KeepsNoColumn);
    }
    const std::wstring name(file);
    if (EngineExcelReport::SaveReport(workbook, name))
        EngineExcelReport::OpenReport(name);
}
