#pragma once
// CEngineExcelManager: the process-wide writer of the Excel report forms,
// holding the export options. EngineExcelManager() creates it on first use
// with default options; the host loads and saves them ("ExcelProperty") when
// it chooses. The report forms come with the report controls they read.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Report/EngineExcelProperties.h"

#include <string>

namespace KyExcel {
class Workbook;
}

class ENGINE_API CEngineExcelManager
{
public:
    // The key of the options' archive.
    static constexpr const wchar_t* kPropertyKey = L"ExcelProperty";

    CEngineExcelManager() = default;
    CEngineExcelManager(const CEngineExcelManager&) = default;
    CEngineExcelManager& operator=(const CEngineExcelManager&) = default;
    virtual ~CEngineExcelManager();

    int LoadProperties();
    int SaveProperties();
    CEngineExcelProperties* GetProperties() { return &m_properties; }

    // Pixel width of the widest decimal digit in the workbook's default font,
    // at the display's logical resolution; 7 when it cannot be measured (no
    // workbook, no display).
    int getMaximumDigitWidth(const KyExcel::Workbook* workbook) const;

    // A diagnostic: a workbook with the sheet "QQQQQQ" and the picture at its
    // top-left cell, saved as "1.xlsx" in the temporary folder. 1 when saved.
    int TEST(const std::wstring& picture) const;

private:
    CEngineExcelProperties m_properties;
};

ENGINE_API CEngineExcelManager* EngineExcelManager();
