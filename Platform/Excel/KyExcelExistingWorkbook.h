#pragma once
// KyExcel::ExistingWorkbook: reads and changes a workbook file that exists (a
// template, or a workbook a sheet is appended to), in the Office Open XML
// format. The binary format of Excel 97-2003 is recognised by its content and
// refused. Opening checks the whole package (see KyExcelZip.h, KyExcelXml.h
// and KyExcelPackage.h for what is refused), every sheet, its cell references
// (up to XFD1048576) and its shared-string indexes; a refusal gives a reason
// and nothing. A workbook is also refused when it lists more than 10,000
// sheets, when two sheets are one part, or when its calculation chain is
// another kind of part. New sheet and picture ids are one more than the
// largest; a change that would need one beyond the largest int fails.
//
// Changes stay in memory until Save, which writes the whole package beside its
// final name and moves it there when complete; parts no change touched keep
// their stored bytes. Rows and columns count from 0; sheets are numbered in
// the workbook's order.

#include "Platform/Excel/KyExcelExport.h"
#include "Platform/Excel/KyExcelPicture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace KyExcel {

enum class FileKind { Ooxml, BinaryXls, Other };

// What a file is by its first bytes: a zip container (taken as OOXML), the
// compound file of a binary workbook (D0 CF 11 E0 A1 B1 1A E1), or neither.
KYEXCEL_API FileKind DetectFileKind(const std::filesystem::path& file);

// The used range of a sheet: from its first used row up to, not including,
// the row after the last, and the same for columns; all 0 for an empty sheet.
struct UsedRange
{
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};

// A stored cell that holds a text, where it lies.
struct StoredText
{
    int row = 0;
    int column = 0;
    std::wstring text;
};

// A cell of an appended sheet: its text, and whether it has a red fill.
struct TextCell
{
    std::wstring text;
    bool red = false;
};

class KYEXCEL_API ExistingWorkbook
{
public:
    // Null, with the reason in error, when the file is refused.
    static std::unique_ptr<ExistingWorkbook> Open(const std::filesystem::path& file, std::string& error);
    ExistingWorkbook(const ExistingWorkbook&) = delete;
    ExistingWorkbook& operator=(const ExistingWorkbook&) = delete;
    ~ExistingWorkbook();

    int SheetCount() const;
    // Empty for a sheet that does not exist.
    std::wstring SheetName(int sheet) const;
    UsedRange GetUsedRange(int sheet) const;
    // The text of a cell holding a shared or an inline string; empty for any
    // other cell.
    std::wstring ReadText(int sheet, int row, int column) const;
    // The cells of the sheet that ReadText finds a text in, row by row and
    // left to right, without visiting the empty cells of its used range.
    std::vector<StoredText> TextCells(int sheet) const;

    // Set a cell, which keeps its style (a new cell takes its row's or
    // column's); a formula in it is removed.
    bool SetText(int sheet, int row, int column, const std::wstring& text);
    bool SetNumber(int sheet, int row, int column, double value);
    bool SetEmptyText(int sheet, int row, int column);

    // Anchors the picture at the cell in its own size, in the sheet's drawing
    // (made when the sheet has none).
    bool AnchorPicture(int sheet, int row, int column, const Picture& picture);

    // Adds a sheet of text cells at the end, row after row from A1, with one
    // new style of a solid red fill for the cells marked red; it becomes the
    // only selected sheet and the one the workbook opens at.
    bool AppendSheet(const std::wstring& name, const std::vector<std::vector<TextCell>>& rows);

    bool Save(const std::filesystem::path& file);

    const std::string& Error() const;

private:
    struct Impl;
    explicit ExistingWorkbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace KyExcel
