// The customer report forms of the Excel manager: the MES edition's report
// (PANDRMES) and the sheet appended to a customer's workbook (Olmuth
// Drevak). Both write every cell as text.

#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Report/EngineExcelReportControl.h"
#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

using namespace EngineExcelReport;

namespace {

// The colour value of a cell the host painted red (0x00BBGGRR).
constexpr uint32_t kHostRed = 0x0000FF;
// Counted from zero, so two rows stay empty above the pictures.
constexpr int kPandrmesPictureRow = 2;

using TextRows = std::vector<std::vector<KyExcel::TextCell>>;

// The appended sheet: the column titles, then a row per exported row.
TextRows OlmuthDrevakRows(const CEngineReportCtrl& control, const std::vector<const GridRow*>& rows)
{
    // One column list serves both the titles and the cells, which keeps every value under its own
    // title.
    const std::vector<int> columns = ColumnsOf(control, Columns::WithoutShowHide);
    // The table starts with its title row, so it is never empty and its size is the number of
    // exported rows plus one.
    TextRows table(1);
    for (int column : columns)
        table.front().push_back({control.GetColumnName(column), false});
    for (const GridRow* row : rows) {
        std::vector<KyExcel::TextCell>& cells = table.emplace_back();
        for (int column : columns) {
            // A missing item still adds an empty, unmarked cell; skipping it would shift the rest
            // of the row one column to the left.
            const GridItem* item = row->GetItem(column);
            cells.push_back({item ? item->FormatItem() : std::wstring(),
                             item && item->GetBackgroundColor() == kHostRed});
        }
    }
    return table;
}

// With no workbook file yet, the sheet goes into a new workbook.
bool WriteNewWorkbook(const std::wstring& file, const std::wstring& sheetName, const TextRows& table,
                      const std::vector<std::wstring>& pictures, ReportedRows& reported)
{
    KyExcel::Workbook workbook;
    // A workbook that did not open and a sheet that could not be added both end as a null sheet,
    // so one message covers them and no file is written.
    KyExcel::Sheet* sheet = workbook.IsOpen() ? workbook.AddSheet(sheetName) : nullptr;
    if (!sheet) {
        ShowSaveFailure();
        return false;
    }
    KyExcel::CellFormat redFill;
    redFill.fill = KyExcel::PaletteColor(KyExcel::kPaletteRed);
    // One format serves all red cells; the others are written with none.
    const KyExcel::Format* red = workbook.AddFormat(redFill);
    for (std::size_t row = 0; row < table.size(); ++row) {
        for (std::size_t column = 0; column < table[row].size(); ++column) {
            const KyExcel::TextCell& cell = table[row][column];
            sheet->WriteText(static_cast<int>(row), static_cast<int>(column), cell.text, cell.red ? red : nullptr);
        }
    }
    sheet->Activate();
    // Five exported rows make a table of six, on rows 0 to 5. The pictures then start at row 7,
    // with row 6 empty between.
    PlaceSideBySide(*sheet, static_cast<int>(table.size()) + 1, pictures, MissingPicture::KeepsItsColumn);
    return SaveReport(workbook, file, &reported);
}

// The sheet appended to the workbook the file holds. A file that cannot be
// read (damaged, refused, the binary format) is left as it was.
bool AppendToWorkbook(const std::filesystem::path& path, const std::wstring& file, const std::wstring& sheetName,
                      const TextRows& table, const std::vector<std::wstring>& pictures, ReportedRows& reported)
{
    std::string error;
    const std::unique_ptr<KyExcel::ExistingWorkbook> workbook = KyExcel::ExistingWorkbook::Open(path, error);
    // The order of the tests matters, as AppendSheet needs an opened workbook. Either failure
    // returns before SaveReport, which is what keeps the file on disk unchanged.
    if (!workbook || !workbook->AppendSheet(sheetName, table)) {
        ShowSaveFailure();
        return false;
    }
    // The new sheet is the last one, so its index is read after the append: a file with three
    // sheets now has four, and the index is 3.
    const int sheet = workbook->SheetCount() - 1;
    // This form of PlaceSideBySide takes a function that places one picture, since the target here
    // is an existing workbook and a sheet index, not a Sheet. A picture that cannot be loaded
    // returns no extent, and with KeepsItsColumn it still holds its place in the row.
    PlaceSideBySide(
        [&workbook, sheet](int row, int column, const std::wstring& picture) -> std::optional<KyExcel::PictureExtent> {
            const std::optional<KyExcel::Picture> loaded = LoadPicture(picture);
            if (!loaded)
                return std::nullopt;
            return AnchorPicture(*workbook, sheet, row, column, *loaded);
        },
        static_cast<int>(table.size()) + 1, pictures, MissingPicture::KeepsItsColumn);
    return SaveReport(*workbook, file, &reported);
}

// The pictures side by side from row 2, the titles two rows below the lower
// of them (row 3 without any), the exported rows below as text.
void WritePandrmesResults(KyExcel::Sheet& sheet, const CEngineReportCtrl& results,
                          const CEngineExcelProperties& options, const std::wstring& firstPicture,
                          const std::wstring& secondPicture, ReportedRows& reported)
{
    // Starts one row above the pictures, so that bottom + 2 is row 3 when neither has an extent.
    // If they end at rows 12 and 20, bottom becomes 20 and the titles go to row 22.
    int bottom = kPandrmesPictureRow - 1;
    for (const auto& extent :
         PlaceSideBySide(sheet, kPandrmesPictureRow, {firstPicture, secondPicture}, MissingPicture::KeepsItsColumn)) {
        if (extent)
            bottom = std::max(bottom, extent->lastRow);
    }
    WriteTable(sheet, bottom + 2, results, ColumnsOf(results, Columns::WithoutShowHide),
               ExportedRows(results, options, RowObject::Measurement, reported), CellsAs::Text);
}

} // namespace

int CEngineExcelManager::CreateXlsReportSturvoPANDRMES(CEngineReportCtrl* results, CEngineReportCtrl* statistics,
                                                       const wchar_t* fileName, const std::wstring& firstPicture,
                                                       const std::wstring& secondPicture)
{
    // A missing argument returns 0 without a message, before any workbook is made.
    if (!results || !statistics || !fileName)
        return 0;
    return WriteNewReport(fileName, kResultsSheetString,
                          [&](KyExcel::Workbook& workbook, KyExcel::Sheet* sheet, ReportedRows& reported) {
                              // Without a results sheet only the results are skipped; the
                              // statistics sheet is still attempted.
                              if (sheet)
                                  WritePandrmesResults(*sheet, *results, m_properties, firstPicture, secondPicture,
                                                       reported);
                              WriteStatisticsSheet(workbook, *statistics, CellsAs::Text);
                          });
}

int CEngineExcelManager::CreateXlsReportSturvoOlmuthDrevak(CEngineReportCtrl* results, CEngineReportCtrl* unused,
                                                           const wchar_t* fileName, const wchar_t* sheetName,
                                                           const std::wstring& firstPicture,
                                                           const std::wstring& secondPicture,
                                                           const std::wstring& /*unusedText*/)
{
    // The unused control is never read, yet it must not be null, or the call returns 0 without a
    // message.
    if (!results || !unused || !fileName || !sheetName)
        return 0;
    std::filesystem::path path;
    try {
        // A name that cannot be converted to a path throws; it is caught here so that the caller
        // gets the usual message and 0, not an exception.
        path = KyFolders::ToPath(fileName);
    } catch (const KyText::ConversionError&) {
        ShowSaveFailure();
        return 0;
    }
    // Filled while the rows are chosen and later handed to SaveReport, so the same object must go
    // through whichever branch writes the file.
    ReportedRows reported;
    // The cells are turned into text before the file is looked at, and both branches write this
    // same table.
    const TextRows table =
        OlmuthDrevakRows(*results, ExportedRows(*results, m_properties, RowObject::Measurement, reported));
    const std::vector<std::wstring> pictures{firstPicture, secondPicture};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before the error code, because a missing file may set that too, and here it is a
    // normal case that leads to a new workbook.
    if (status.type() == std::filesystem::file_type::not_found)
        return WriteNewWorkbook(fileName, sheetName, table, pictures, reported) ? 1 : 0;
    // Any other error leaves it open whether a file exists, for example when a folder may not be
    // read. Creating a new workbook could then replace an existing one, so nothing is written.
    if (error) {
        ShowSaveFailure();
        return 0;
    }
    return AppendToWorkbook(path, fileName, sheetName, table, pictures, reported) ? 1 : 0;
}
