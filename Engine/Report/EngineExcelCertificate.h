#pragma once
// EngineExcelCertificate: the one-page inspection certificate that the TypeA
// measurement and hardness forms write on a sheet: the fixed layout (title,
// approval box, the labels of row 5 with today's date, the table header on
// rows 7 and 8, sixteen columns of width 5), one block of rows per reported
// object from row 9, and the remarks and judgement footer below the blocks.
// Every cell is centred; bordered cells have a thin black border on every
// side; merged ranges carry their format on each of their cells, so that the
// borders show all round.

#include "Engine/Report/EngineExcelReportControl.h"
#include "Platform/Excel/KyExcelWorkbook.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CEngineExcelProperties;
class CEngineReportCtrl;
class GridRow;

class EngineExcelCertificate
{
public:
    static constexpr int kFirstBlockRow = 9;

    // One row of a block: the title of a control column and the cell's text,
    // written by the text-to-cell rule.
    struct Item
    {
        std::wstring title;
        std::wstring value;
    };

    EngineExcelCertificate(KyExcel::Workbook& workbook, KyExcel::Sheet& sheet);

    void WriteLayout();
    // The items on one row each, the name merged over columns 0-1 of all of
    // them; no items add nothing.
    void WriteBlock(const std::wstring& name, const std::vector<Item>& items);
    // The spacer, remarks and judgement rows below the last block.
    void WriteFooter();

    // A TypeA form: the certificate on the sheet named by the string, a block
    // per exported row as block writes it; a failed save shows message 8104
    // with its line of spaces. 1 when saved.
    using WriteRowBlock = std::function<void(EngineExcelCertificate&, const GridRow&)>;
    static int WriteReport(const CEngineExcelProperties& options, const CEngineReportCtrl& control,
                           const std::wstring& file, int sheetString, EngineExcelReport::RowObject rows,
                           const WriteRowBlock& block);

private:
    enum class Content { Text, ByRule };

    const KyExcel::Format* FormatOf(bool bordered, std::optional<uint32_t> fill, double fontSize = 0,
                                    int numberFormat = 0);
    // Formats every cell of the range, writes the text at its top-left cell
    // and merges it when it spans more than one cell.
    void Merged(int firstRow, int lastRow, int firstColumn, int lastColumn, const std::wstring& text,
                const KyExcel::Format* format, Content content = Content::Text);
    void WriteTitleAndApproval();
    void WriteLabelRow();
    void WriteTableHeader();

    KyExcel::Workbook& m_workbook;
    KyExcel::Sheet& m_sheet;
    int m_nextRow = kFirstBlockRow;
};
