/*
 * Writes a certificate onto one sheet from top to bottom: the fixed layout, then a block per
 * exported row, then the footer. Almost every cell goes through Merged with a format from
 * FormatOf, which registers it with the workbook. The blocks and the footer are tied together by
 * m_nextRow, which each block moves down, so WriteBlock calls must come before WriteFooter.
 * WriteReport runs the whole sequence inside the callback it hands to WriteNewReport.
 */
#include "Engine/Report/EngineExcelCertificate.h"

#include "Engine/Report/EngineExcelReport.h"

#include <ctime>

namespace {

// Rows and columns count from zero, so the last index of 15 gives sixteen columns.
constexpr int kLastColumn = 15;
constexpr double kColumnWidth = 5.0;
constexpr double kRowHeight = 16.5;
constexpr double kTitleRowHeight = 37.5;
constexpr double kSpacerRowHeight = 4.5;
constexpr double kRemarksRowHeight = 43.5;
constexpr double kJudgementRowHeight = 24.5;
constexpr double kTitleFontSize = 28.0;
constexpr double kApprovalFontSize = 11.0;

constexpr uint32_t kApprovalFill = 0xF2F2F2;  // RGB(242, 242, 242)
constexpr uint32_t kLabelFill = 0xDDEBF7;     // RGB(221, 235, 247)
constexpr uint32_t kHeaderFill = 0xC6E0B4;    // RGB(198, 224, 180)
constexpr uint32_t kItemFill = 0xE2EFDA;      // RGB(226, 239, 218)
constexpr uint32_t kFooterFill = 0xFCE4D6;    // RGB(252, 228, 214)

} // namespace

EngineExcelCertificate::EngineExcelCertificate(KyExcel::Workbook& workbook, KyExcel::Sheet& sheet)
    : m_workbook(workbook), m_sheet(sheet)
{
}

const KyExcel::Format* EngineExcelCertificate::FormatOf(bool bordered, std::optional<uint32_t> fill,
                                                        double fontSize, int numberFormat)
{
    KyExcel::CellFormat format;
    format.centred = true;
    if (bordered)
        format.SetBorder(KyExcel::BorderStyle::Thin);
    format.fill = fill;
    format.fontSize = fontSize;
    format.numberFormat = numberFormat;
    return m_workbook.AddFormat(format);
}

void EngineExcelCertificate::Merged(int firstRow, int lastRow, int firstColumn, int lastColumn,
                                    const std::wstring& text, const KyExcel::Format* format, Content content)
{
    // The blank pass comes first: a merged range draws its borders from the formats of its own
    // cells, and the text written afterwards replaces the blank in the top-left cell.
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column)
            m_sheet.WriteText(row, column, L"", format);
    }
    // By rule, even an empty text is handed on; as plain text an empty one is skipped, since the
    // blank is already there.
    if (content == Content::ByRule)
        EngineExcelReport::WriteCellText(m_sheet, firstRow, firstColumn, text, format);
    else if (!text.empty())
        m_sheet.WriteText(firstRow, firstColumn, text, format);
    // A range of one cell has nothing to merge. Rows 1 to 2 of column 9 alone still count as a
    // range of two.
    if (firstRow != lastRow || firstColumn != lastColumn)
        m_sheet.Merge(firstRow, lastRow, firstColumn, lastColumn);
}

void EngineExcelCertificate::WriteLayout()
{
    m_sheet.SetColumnWidth(0, kLastColumn, kColumnWidth);
    for (int row : {0, 1, 3, 5, 7, 8})
        m_sheet.SetRowHeight(row, kRowHeight);
    m_sheet.SetRowHeight(2, kTitleRowHeight);
    m_sheet.SetRowHeight(4, kSpacerRowHeight);
    m_sheet.SetRowHeight(6, kSpacerRowHeight);
    WriteTitleAndApproval();
    WriteLabelRow();
    WriteTableHeader();
}

void EngineExcelCertificate::WriteTitleAndApproval()
{
    Merged(1, 2, 0, 7, L"검사성적서", FormatOf(false, std::nullopt, kTitleFontSize));
    const KyExcel::Format* label = FormatOf(true, kApprovalFill, kApprovalFontSize);
    const KyExcel::Format* signature = FormatOf(true, std::nullopt, kApprovalFontSize);
    Merged(1, 2, 9, 9, L"결재", label);
    const wchar_t* roles[] = {L"작 성", L"검 토", L"승 인"};
    for (int at = 0; at < 3; ++at) {
        // Each role takes two columns: 10-11, 12-13 and 14-15, which ends exactly at the last
        // column.
        const int column = 10 + 2 * at;
        Merged(1, 1, column, column + 1, roles[at], label);
        Merged(2, 2, column, column + 1, L"", signature);
    }
}

void EngineExcelCertificate::WriteLabelRow()
{
    constexpr int kRow = 5;
    const KyExcel::Format* label = FormatOf(true, kLabelFill);
    const KyExcel::Format* box = FormatOf(true, std::nullopt);
    const wchar_t* labels[] = {L"품 명", L"Lot No.", L"작성자", L"작성일자"};
    for (int at = 0; at < 4; ++at) {
        // Label and value take two columns each, so labels start at 0, 4, 8 and 12 and the first
        // three value boxes at 2, 6 and 10. The fourth box, columns 14-15, is left to the date
        // below because it needs another number format.
        const int column = 4 * at;
        Merged(kRow, kRow, column, column + 1, labels[at], label);
        if (at < 3)
            Merged(kRow, kRow, column + 2, column + 3, L"", box);
    }
    const KyExcel::Format* date = FormatOf(true, std::nullopt, 0, KyExcel::kDateNumberFormat);
    // Formats and merges both cells first; the date then goes into the top-left cell, the one a
    // merged range shows.
    Merged(kRow, kRow, 14, 15, L"", date);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 130 and 4 become May 2030.
    m_sheet.WriteDate(kRow, 14, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
}

void EngineExcelCertificate::WriteTableHeader()
{
    const KyExcel::Format* header = FormatOf(true, kHeaderFill);
    const KyExcel::Format* item = FormatOf(true, kItemFill);
    // This heading covers row 7 only, leaving row 8 for its two subheadings; the other two
    // headings span both rows.
    Merged(7, 7, 0, 3, L"측  정", header);
    Merged(7, 8, 4, 10, L"측 정 치", header);
    Merged(7, 8, 11, 15, L"비 고", header);
    Merged(8, 8, 0, 1, L"원 형", item);
    Merged(8, 8, 2, 3, L"항 목", item);
}

void EngineExcelCertificate::WriteBlock(const std::wstring& name, const std::vector<Item>& items)
{
    // Without items the name's range would end one row above its start, so nothing is written and
    // m_nextRow stays put.
    if (items.empty())
        return;
    const KyExcel::Format* item = FormatOf(true, kItemFill);
    const KyExcel::Format* box = FormatOf(true, std::nullopt);
    const int first = m_nextRow;
    for (const Item& entry : items) {
        Merged(m_nextRow, m_nextRow, 2, 3, entry.title, item);
        Merged(m_nextRow, m_nextRow, 4, 10, entry.value, box, Content::ByRule);
        Merged(m_nextRow, m_nextRow, 11, 15, L"", box);
        ++m_nextRow;
    }
    // The name comes last because its height is known only now: three items from row 9 leave
    // m_nextRow at 12, and the name covers rows 9 to 11.
    Merged(first, m_nextRow - 1, 0, 1, name, item);
}

void EngineExcelCertificate::WriteFooter()
{
    // With m_nextRow at 12 the spacer is row 12, the remarks row 13 and the judgement row 14.
    // m_nextRow is not moved on, so a block written after the footer would land on these rows.
    const int spacer = m_nextRow;
    m_sheet.SetRowHeight(spacer, kSpacerRowHeight);
    m_sheet.SetRowHeight(spacer + 1, kRemarksRowHeight);
    m_sheet.SetRowHeight(spacer + 2, kJudgementRowHeight);
    const KyExcel::Format* label = FormatOf(true, kFooterFill);
    const KyExcel::Format* box = FormatOf(true, std::nullopt);
    Merged(spacer + 1, spacer + 1, 0, 1, L"비 고", label);
    Merged(spacer + 1, spacer + 1, 2, kLastColumn, L"", box);
    Merged(spacer + 2, spacer + 2, 0, 1, L"판 정", label);
    Merged(spacer + 2, spacer + 2, 2, kLastColumn, L"", box);
}

int EngineExcelCertificate::WriteReport(const CEngineExcelProperties& options, const CEngineReportCtrl& control,
                                        const std::wstring& file, int sheetString,
                                        EngineExcelReport::RowObject rows, const WriteRowBlock& block)
{
    using namespace EngineExcelReport;
    return WriteNewReport(
        file, sheetString,
        [&](KyExcel::Workbook& workbook, KyExcel::Sheet* sheet, ReportedRows& reported) {
            if (!sheet)
                return;
            // A certificate is made for each report, so its blocks start again at kFirstBlockRow.
            EngineExcelCertificate certificate(workbook, *sheet);
            certificate.WriteLayout();
            for (const GridRow* row : ExportedRows(control, options, rows, reported))
                block(certificate, *row);
            certificate.WriteFooter();
        },
        true);
}
