#pragma once
// CEngineExcelManager: the process-wide writer of the Excel report forms,
// holding the export options. EngineExcelManager() creates it on first use
// with default options; the host loads and saves them ("ExcelProperty") when
// it chooses. The report forms come with the report controls they read.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Report/EngineExcelProperties.h"

#include <string>
#include <vector>

class CEngineReportCtrl;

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

    // --- measurement reports ---------------------------------------------------
    // The results sheet (no "Show/Hide" column), the pictures stacked below it
    // (image, diagram, image with diagram) and, when neither NewDataOnly nor
    // SelectedOnly is set, the statistics sheet.
    int CreateXlsReportForm_Basic(CEngineReportCtrl* results, CEngineReportCtrl* statistics, const wchar_t* fileName,
                                  const std::wstring& image, const std::wstring& imageWithDiagram,
                                  const std::wstring& diagram);
    // Basic below a bordered block of title lines and their values (a value
    // "=TODAY()", in any case, becomes today's date "YYYY-MM-DD"); the column
    // titles come one empty row after the block.
    int CreateXlsReportForm_TypeB(CEngineReportCtrl* results, CEngineReportCtrl* statistics, const wchar_t* fileName,
                                  const std::wstring& image, const std::wstring& imageWithDiagram,
                                  const std::wstring& diagram, const std::vector<std::wstring>& titles,
                                  const std::vector<std::wstring>& values);
    // The inspection certificate: per object one row for each of its results,
    // the result type t reading control column t + 1, the name column 1.
    int CreateXlsReportForm_TypeA(CEngineReportCtrl* results, const wchar_t* fileName);

    // --- hardness reports ------------------------------------------------------
    // All columns of the hardness control (sheet "경도 결과"), the image and the
    // graph stacked below, and the statistics sheet as in Basic.
    int CreateXlsReportFormHardness_Basic(CEngineReportCtrl* results, CEngineReportCtrl* statistics,
                                          const wchar_t* fileName, const std::wstring& image,
                                          const std::wstring& graph);
    // The certificate with one row per column 1 to 7 and 9 to 31 of a reading,
    // leaving out the cells that read as -1 (no value in that scale).
    int CreateXlsReportFormHardness_TypeA(CEngineReportCtrl* results, const wchar_t* fileName);

    // --- filter files ------------------------------------------------------------
    // Fills the placeholders of a template workbook ("{name:item}", picture
    // markers) and writes the result to the output, which is replaced only when
    // the filled workbook is complete; the template may be the output.
    int CreateXlsFilterFile(CEngineReportCtrl* results, const wchar_t* templateName, const wchar_t* outputName,
                            const std::wstring& image, const std::wstring& imageWithDiagram,
                            const std::wstring& diagram);
    int CreateXlsHardnessFilterFile(CEngineReportCtrl* results, const wchar_t* templateName,
                                    const wchar_t* outputName, const std::wstring& image, const std::wstring& graph);

    // --- customer forms ----------------------------------------------------------
    // The pictures side by side at the top, the results below as text, and the
    // statistics sheet always.
    int CreateXlsReportSturvoPANDRMES(CEngineReportCtrl* results, CEngineReportCtrl* statistics,
                                      const wchar_t* fileName, const std::wstring& firstPicture,
                                      const std::wstring& secondPicture);
    // Appends the results as text on a new, active sheet to the workbook file
    // (a new workbook when there is no file), red cells with a red fill and the
    // pictures side by side below. The second control and the last text are
    // not used.
    int CreateXlsReportSturvoOlmuthDrevak(CEngineReportCtrl* results, CEngineReportCtrl* unused,
                                          const wchar_t* fileName, const wchar_t* sheetName,
                                          const std::wstring& firstPicture, const std::wstring& secondPicture,
                                          const std::wstring& unusedText);

private:
    CEngineExcelProperties m_properties;
};

ENGINE_API CEngineExcelManager* EngineExcelManager();
