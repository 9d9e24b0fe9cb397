#pragma once
// EngineExcelReport: what the Excel report forms and the analysis programs'
// reports share.
//   Text to cell: an empty text stays an empty text cell; a text that is all
//   one number (a sign, digits with at most one point, at least one digit:
//   "12.5", "-3", "+4", ".5") is written as that number; anything else
//   ("1-2", ".", "-", "1.2.3", "12 mm", "1e5") as text.
//   File names: a path that ends in ".xls" or ".xlsx" (any case) is the file;
//   any other path is a folder, where a report is named by its prefix and the
//   local date, "<folder>/<prefix>_YYYYMMDD.xlsx", or "..._YYYYMMDD(N).xlsx"
//   with the first free N from 1 when that name is taken. Every workbook is
//   written in the Office Open XML format, also under a ".xls" name.
//   Pictures: a file read as an image, placed with its top-left corner in a
//   cell at 96 dpi, scale 1, without offset; a file that cannot be read is not
//   placed.
//   Saving: a failed save shows string 8104 (OK, owned by the active window,
//   the application's name as caption); rows a report exported are marked
//   reported only after it was saved.

#include "Engine/Foundation/EngineExport.h"
#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "Platform/Excel/KyExcelFormat.h"
#include "Platform/Excel/KyExcelPicture.h"
#include "Platform/Excel/KyExcelWorkbook.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CEngineDrawObjectBase;
class CEngineHardnessResultData;

namespace EngineExcelReport {

inline constexpr int kSaveFailedString = 8104;

// The value of a text that is all one number.
ENGINE_API std::optional<double> NumberOfText(std::wstring_view text);
// Writes the text by the text-to-cell rule.
ENGINE_API bool WriteCellText(KyExcel::Sheet& sheet, int row, int column, const std::wstring& text,
                              const KyExcel::Format* format = nullptr);
// The same into a cell of an existing workbook, which keeps the cell's style.
ENGINE_API bool WriteCellText(KyExcel::ExistingWorkbook& workbook, int sheet, int row, int column,
                              const std::wstring& text);

// Whether a report form would have chosen the older binary format for the
// name (it ends in ".xls", any case); it gets an OOXML workbook all the same.
ENGINE_API bool NamesOlderFormat(const std::wstring& fileName);
// The file of a report given a file or a folder (see above), on the local date.
ENGINE_API std::wstring ReportFileName(const std::wstring& path, const std::wstring& prefix);

// The picture file in memory as PNG; no value when it cannot be read.
ENGINE_API std::optional<KyExcel::Picture> LoadPicture(const std::wstring& file);
ENGINE_API std::optional<KyExcel::PictureExtent> PlacePicture(KyExcel::Sheet& sheet, int row, int column,
                                                              const std::wstring& file);
// Stacked: the first picture at column 0 of firstRow, each further one at
// column 0 of the row after the bottom row of the picture placed before it.
// Empty names and unreadable files are skipped. Returns the bottom row of the
// last picture placed, or firstRow - 1 when none was.
ENGINE_API int PlaceStacked(KyExcel::Sheet& sheet, int firstRow, const std::vector<std::wstring>& files);
// Side by side on one row: the first picture at column 0, each further one in
// the column after the rightmost column of the one before. A picture that was
// not placed leaves its column free for the next (KeepsNoColumn), or counts as
// covering just the column it would have started in (KeepsItsColumn).
enum class MissingPicture { KeepsNoColumn, KeepsItsColumn };
ENGINE_API std::vector<std::optional<KyExcel::PictureExtent>>
PlaceSideBySide(KyExcel::Sheet& sheet, int row, const std::vector<std::wstring>& files, MissingPicture missing);
// The same through a placer that puts a picture file at (row, column) and
// gives the cells it covers, or no value when it was not placed.
using PicturePlacer =
    std::function<std::optional<KyExcel::PictureExtent>(int row, int column, const std::wstring& file)>;
ENGINE_API std::vector<std::optional<KyExcel::PictureExtent>>
PlaceSideBySide(const PicturePlacer& place, int row, const std::vector<std::wstring>& files, MissingPicture missing);
// Anchors the picture at the cell of a sheet of an existing workbook, in its
// own size, and gives the cells it covers when the sheet's columns and rows
// keep their default sizes (as an appended sheet's do).
ENGINE_API std::optional<KyExcel::PictureExtent> AnchorPicture(KyExcel::ExistingWorkbook& workbook, int sheet,
                                                               int row, int column, const KyExcel::Picture& picture);

// The two formats of the analysis programs' tables: the header (centred,
// thin black borders with a medium bottom, solid fill RGB(213, 234, 255)) and
// the data cells (centred, thin black borders).
ENGINE_API KyExcel::CellFormat ProgramHeaderFormat();
ENGINE_API KyExcel::CellFormat ProgramDataFormat();

// The measurement objects or hardness records whose rows a report exported,
// marked reported once the report is saved.
class ENGINE_API ReportedRows
{
public:
    void Add(CEngineDrawObjectBase* object);
    void Add(CEngineHardnessResultData* record);
    void MarkReported();

private:
    std::vector<CEngineDrawObjectBase*> m_objects;
    std::vector<CEngineHardnessResultData*> m_records;
};

// The message box of a failed save; the certificates and the filter files add
// a line of as many spaces as the message has characters.
ENGINE_API void ShowSaveFailure(bool withSpaceLine = false);
// Saves the workbook under the file name (a wide path), without a message.
ENGINE_API bool SaveWorkbook(KyExcel::Workbook& workbook, const std::wstring& file);
// Saves the workbook under the file name; on success marks the rows, on
// failure shows the message. True when saved.
ENGINE_API bool SaveReport(KyExcel::Workbook& workbook, const std::wstring& file, ReportedRows* rows = nullptr,
                           bool withSpaceLine = false);

// The same for a changed existing workbook, written beside the file and
// moved over it when complete.
ENGINE_API bool SaveReport(KyExcel::ExistingWorkbook& workbook, const std::wstring& file,
                           ReportedRows* rows = nullptr, bool withSpaceLine = false);

// Opens a saved report with the desktop's application for it.
ENGINE_API void OpenReport(const std::wstring& file);

} // namespace EngineExcelReport
