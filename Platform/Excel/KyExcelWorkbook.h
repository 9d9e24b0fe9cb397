#pragma once
// KyExcel::Workbook: a new workbook in the Office Open XML format, written by
// libxlsxwriter. It holds sheets and cell formats, and is saved once: Save
// writes the file beside its final name, moves it there when complete and
// closes the workbook (its sheets and formats are gone afterwards, and every
// further call fails). A workbook dropped unsaved writes nothing.
//
// Rows and columns are counted from 0, up to XFD1048576. Every call that can
// fail returns false (or no value) and leaves the reason in Error().

#include "Platform/Excel/KyExcelExport.h"
#include "Platform/Excel/KyExcelFormat.h"
#include "Platform/Excel/KyExcelPicture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace KyExcel {

class Workbook;

// A cell format of a workbook, made by Workbook::AddFormat.
class KYEXCEL_API Format
{
public:
    const CellFormat& Description() const { return m_description; }

private:
    friend class Workbook;
    friend class Sheet;
    Format(const CellFormat& description, lxw_format* handle) : m_description(description), m_handle(handle) {}
    CellFormat m_description;
    lxw_format* m_handle;
};

class KYEXCEL_API Sheet
{
public:
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::wstring& Name() const { return m_name; }

    // An empty text leaves the cell blank (with the format, when given).
    bool WriteText(int row, int column, std::wstring_view text, const Format* format = nullptr);
    // A finite number.
    bool WriteNumber(int row, int column, double value, const Format* format = nullptr);
    // A date as its serial number; without a format it gets the short date
    // format (number format 14).
    bool WriteDate(int row, int column, int year, int month, int day, const Format* format = nullptr);

    // Joins the cells of the range into one, leaving their contents and formats
    // as they are (a merged cell shows its top-left cell).
    bool Merge(int firstRow, int lastRow, int firstColumn, int lastColumn);
    // Width in characters of the default font's digits, 0 to 255.
    bool SetColumnWidth(int firstColumn, int lastColumn, double width);
    // Height in points, 0 to 409.
    bool SetRowHeight(int row, double height);

    // Makes this the sheet the workbook opens at, and the only selected one.
    void Activate();

    // Places the picture with its top-left corner at the cell, in its own size,
    // and returns the cells it covers by the sizes set so far (a column width
    // or row height set later moves its end, as it moves it in the file).
    std::optional<PictureExtent> InsertPicture(int row, int column, const Picture& picture);

    uint32_t ColumnPixelWidth(int column) const;
    uint32_t RowPixelHeight(int row) const;

private:
    friend class Workbook;
    Sheet(Workbook& workbook, lxw_worksheet* handle, std::wstring name);
    bool IsOpen() const;
    bool Check(int error);
    // Hands the widths set so far to libxlsxwriter, just before the file is written.
    void WriteColumnWidths();
    lxw_format* HandleOf(const Format* format) const;

    Workbook& m_workbook;
    lxw_worksheet* m_handle;
    std::wstring m_name;
    std::map<int, double> m_columnWidths;
    std::map<int, double> m_rowHeights;
};

class KYEXCEL_API Workbook
{
public:
    Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook();

    // False when libxlsxwriter could not make the workbook, and after Save.
    bool IsOpen() const { return m_book != nullptr; }

    // A new sheet at the end; null when the name is refused (empty, over 31
    // characters, one of []:*?/\, taken) or the workbook is closed.
    Sheet* AddSheet(const std::wstring& name);
    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    Sheet* GetSheet(int index) const;

    // The format of the description; the same description gives the same format.
    const Format* AddFormat(const CellFormat& description);

    // The default font every cell is written in.
    static constexpr const wchar_t* kDefaultFontName = L"Calibri";
    static constexpr double kDefaultFontSize = 11.0;

    // Writes the file and closes the workbook; false on any failure, an older
    // file of that name then staying as it was.
    bool Save(const std::filesystem::path& file);

    const std::string& Error() const { return m_error; }

private:
    friend class Sheet;
    // Closes the workbook into the given file name.
    bool Close(const std::filesystem::path& file);
    // Closes the workbook without keeping a file.
    void Discard();
    void Fail(std::string reason) { m_error = std::move(reason); }

    lxw_workbook* m_book = nullptr;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<std::unique_ptr<Format>> m_formats;
    lxw_format* m_blank = nullptr;
    std::string m_error;
};

} // namespace KyExcel
