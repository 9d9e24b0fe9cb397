#pragma once
// EngineProgramTablesReport: the Excel report of the cast-iron and grain-size
// programs, one routine that differs only in the sheet name. Up to two of the
// host's report controls are copied one below the other onto one sheet, every
// column in display order (header row in the header format, then each row at
// its row index in the data format, cells by the text-to-cell rule), with one
// empty row after the first table and two after the second; displayed columns are 20 characters wide and
// the column after them 18. Up to two pictures follow side by side on the
// next free row. The workbook is saved under the file name as it stands (an
// OOXML workbook whatever its extension) and opened once saved; a failed save
// shows message 8104.

#include "Engine/Foundation/EngineExport.h"

class CEngineReportCtrl;

namespace EngineProgramTablesReport {

inline constexpr double kColumnWidth = 20.0;
inline constexpr double kNextColumnWidth = 18.0;

// Null tables and pictures (or empty picture names) are left out; a null file
// writes nothing. True when the workbook was saved.
ENGINE_API bool Send(const wchar_t* sheetName, CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file,
                     const wchar_t* picture1, const wchar_t* picture2);

} // namespace EngineProgramTablesReport
