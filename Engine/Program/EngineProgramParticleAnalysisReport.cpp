// CEngineProgramParticleAnalysis::SendExcel: three tables and four pictures
// stacked on one sheet.

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "Engine/Report/EngineExcelReport.h"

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

std::wstring TextOf(const GridRow& row, int column)
{
    // A row with fewer cells than the displayed columns shows empty texts.
    const GridItem* item = row.GetItem(column);
    return item != nullptr ? item->FormatItem() : std::wstring();
}

// The control's displayed columns from sheet column 0, their titles in row
// first, each control row in row first + 1 + its index. Columns 0 to the
// number of columns get their widths (a later table sets them again), one
// column at a time, before any picture is placed by them. The control's rows.
int WriteTable(KyExcel::Sheet& sheet, const CEngineReportCtrl& control, int first, Widths widths,
               const Formats& formats)
{
    const int columns = control.GetColumnOrderArray(nullptr, 0);
    std::vector<int> order(static_cast<std::size_t>(columns));
    if (columns > 0)
        control.GetColumnOrderArray(order.data(), columns);
    for (int i = 0; i <= columns; ++i) {
        const bool byId = widths == Widths::ByColumnId && i < columns;
        sheet.SetColumnWidth(i, i, byId ? WidthOfColumn(order[static_cast<std::size_t>(i)]) : kColumnWidth);
    }
    for (int i = 0; i < columns; ++i)
        sheet.WriteText(first, i, control.GetColumnName(order[static_cast<std::size_t>(i)]), formats.header);
    int index = 0;
    for (const GridRow* row : *control.GetRowListPointer()) {
        for (int i = 0; i < columns; ++i)
            EngineExcelReport::WriteCellText(sheet, first + 1 + index, i,
                                             TextOf(*row, order[static_cast<std::size_t>(i)]), formats.data);
        ++index;
    }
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
