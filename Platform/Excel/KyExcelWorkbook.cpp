/*
 * Builds a workbook through libxlsxwriter and saves it by way of a ReplacementFile. Workbook owns
 * the library's book and the Sheet and Format objects, which hold bare handles into that book.
 * Sheets check their arguments, pass cells on at once and report failures to the workbook's one
 * error text. Column widths are the exception: they are collected in the sheet and handed over in
 * Close. Save and Discard both end in Close, which releases the book, so a pointer from AddSheet
 * or AddFormat is valid only until then.
 */
#include "Platform/Excel/KyExcelWorkbook.h"

#include "Platform/Excel/KyExcelReplacementFile.h"
#include "Platform/Excel/KyExcelText.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KyExcel {
namespace {

constexpr double kLargestColumnWidth = 255.0;
constexpr double kLargestRowHeight = 409.0;

bool IsCell(int row, int column)
{
    return row >= 0 && row <= kLastRow && column >= 0 && column <= kLastColumn;
}

// libxlsxwriter takes 0 for "no colour", so black has a code of its own.
lxw_color_t ColorOf(uint32_t rgb)
{
    // The top byte is dropped first, so 0xFF000000 counts as black as well.
    rgb &= 0xFFFFFF;
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t BorderOf(BorderStyle style)
{
    switch (style) {
    case BorderStyle::Thin:
        return LXW_BORDER_THIN;
    case BorderStyle::Medium:
        return LXW_BORDER_MEDIUM;
    case BorderStyle::None:
        break;
    }
    return LXW_BORDER_NONE;
}

void Describe(lxw_format* format, const CellFormat& description)
{
    if (description.centred)
        format_set_align(format, LXW_ALIGN_CENTER);
    if (description.centred || description.verticallyCentred)
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    // Pairs each side with its two setters, so that one loop serves all four. Sides without a
    // border are left untouched and get no colour either.
    const struct
    {
        BorderStyle style;
        void (*set)(lxw_format*, uint8_t);
        void (*color)(lxw_format*, lxw_color_t);
    } sides[] = {{description.left, format_set_left, format_set_left_color},
                 {description.right, format_set_right, format_set_right_color},
                 {description.top, format_set_top, format_set_top_color},
                 {description.bottom, format_set_bottom, format_set_bottom_color}};
    for (const auto& side : sides) {
        if (side.style == BorderStyle::None)
            continue;
        side.set(format, BorderOf(side.style));
        side.color(format, LXW_COLOR_BLACK);
    }
    if (description.fill) {
        // In a solid pattern the foreground colour is the one that fills the cell.
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_fg_color(format, ColorOf(*description.fill));
    }
    if (description.fontSize > 0)
        format_set_font_size(format, description.fontSize);
    if (description.fontColor)
        format_set_font_color(format, ColorOf(*description.fontColor));
    // The index is passed as one byte, so 256 would wrap to 0. Index 0 is the general format,
    // which a new format has already.
    if (description.numberFormat > 0 && description.numberFormat < 256)
        format_set_num_format_index(format, static_cast<uint8_t>(description.numberFormat));
}

} // namespace

Sheet::Sheet(Workbook& workbook, lxw_worksheet* handle, std::wstring name)
    : m_workbook(workbook), m_handle(handle), m_name(std::move(name))
{
}

bool Sheet::IsOpen() const
{
    if (m_workbook.IsOpen())
        return true;
    m_workbook.Fail("the workbook is closed");
    return false;
}

// Takes an int because the header only forward-declares the library's structs and does not know
// lxw_error. A success leaves an earlier reason in Error() as it was.
bool Sheet::Check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    m_workbook.Fail(lxw_strerror(static_cast<lxw_error>(error)));
    return false;
}

// A null handle tells the library to use the default format.
lxw_format* Sheet::HandleOf(const Format* format) const
{
    return format ? format->m_handle : nullptr;
}

bool Sheet::WriteText(int row, int column, std::wstring_view text, const Format* format)
{
    if (!IsOpen())
        return false;
    if (!IsCell(row, column)) {
        m_workbook.Fail("the cell lies outside the sheet");
        return false;
    }
    if (text.empty()) {
        // libxlsxwriter drops an empty text; a blank cell still replaces what
        // was written there before.
        return Check(worksheet_write_blank(m_handle, row, column, format ? HandleOf(format) : m_workbook.m_blank));
    }
    const std::optional<std::string> utf8 = ToUtf8(text);
    if (!utf8) {
        m_workbook.Fail("the text is not valid Unicode");
        return false;
    }
    return Check(worksheet_write_string(m_handle, row, column, utf8->c_str(), HandleOf(format)));
}

bool Sheet::WriteNumber(int row, int column, double value, const Format* format)
{
    if (!IsOpen())
        return false;
    // A worksheet has no numeric form for NaN or infinity. When the cell is wrong too, the number
    // is the reason reported.
    if (!std::isfinite(value) || !IsCell(row, column)) {
        m_workbook.Fail(std::isfinite(value) ? "the cell lies outside the sheet" : "the number is not finite");
        return false;
    }
    return Check(worksheet_write_number(m_handle, row, column, value, HandleOf(format)));
}

bool Sheet::WriteDate(int row, int column, int year, int month, int day, const Format* format)
{
    if (!IsOpen())
        return false;
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        m_workbook.Fail("not a date");
        return false;
    }
    // AddFormat returns the same object for an equal description, so a whole column of dates
    // shares one format.
    if (!format) {
        CellFormat date;
        date.numberFormat = kDateNumberFormat;
        format = m_workbook.AddFormat(date);
    }
    lxw_datetime date{year, month, day, 0, 0, 0.0};
    // The time is zero, so the serial number is whole: 1 January 2024 is 45292. WriteNumber checks
    // the cell.
    return WriteNumber(row, column, lxw_datetime_to_excel_datetime(&date), format);
}

bool Sheet::Merge(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (!IsOpen())
        return false;
    // Checking the two corners in order covers every cell between them. A range of one cell passes
    // here but is refused by the library, and Check reports that.
    if (!IsCell(firstRow, firstColumn) || !IsCell(lastRow, lastColumn) || firstRow > lastRow ||
        firstColumn > lastColumn) {
        m_workbook.Fail("not a range of the sheet");
        return false;
    }
    // An empty text without format records the range and touches no cell.
    return Check(worksheet_merge_range(m_handle, firstRow, firstColumn, lastRow, lastColumn, "", nullptr));
}

bool Sheet::SetColumnWidth(int firstColumn, int lastColumn, double width)
{
    if (!IsOpen())
        return false;
    // The negated comparison refuses NaN along with negative widths.
    if (!IsCell(0, firstColumn) || !IsCell(0, lastColumn) || firstColumn > lastColumn || !(width >= 0) ||
        width > kLargestColumnWidth) {
        m_workbook.Fail("not a column width");
        return false;
    }
    // One entry per column lets a later call change part of an earlier range. ColumnPixelWidth
    // reads the same map, so pictures are measured by widths the library has not yet received.
    for (int column = firstColumn; column <= lastColumn; ++column)
        m_columnWidths[column] = width;
    return true;
}

// libxlsxwriter keeps one entry per range and writes overlapping ranges as they
// came (a later range from the same column replaces the whole earlier one), so
// the widths go in once, as runs of equal width, when the workbook is written.
void Sheet::WriteColumnWidths()
{
    // The map is sorted by column, so a run ends at a gap or at a different width. Columns 0 to 5
    // set to 10 and then column 2 set to 20 give three runs: 0 to 1, 2, and 3 to 5. Columns never
    // set are not passed on and keep the default.
    for (auto run = m_columnWidths.begin(); run != m_columnWidths.end();) {
        int last = run->first;
        auto next = std::next(run);
        while (next != m_columnWidths.end() && next->first == last + 1 && next->second == run->second) {
            last = next->first;
            ++next;
        }
        Check(worksheet_set_column(m_handle, run->first, last, run->second, nullptr));
        run = next;
    }
}

bool Sheet::SetRowHeight(int row, double height)
{
    if (!IsOpen())
        return false;
    if (!IsCell(row, 0) || !(height >= 0) || height > kLargestRowHeight) {
        m_workbook.Fail("not a row height");
        return false;
    }
    // Heights go to the library at once, since each row has its own entry there. The height is
    // remembered only after it is accepted, so that RowPixelHeight agrees with the file.
    if (!Check(worksheet_set_row(m_handle, row, height, nullptr)))
        return false;
    m_rowHeights[row] = height;
    return true;
}

void Sheet::Activate()
{
    if (IsOpen())
        worksheet_activate(m_handle);
}

uint32_t Sheet::ColumnPixelWidth(int column) const
{
    // A missing entry and a width of 0 differ: the first gives 64 pixels, the second none, and a
    // picture placed there starts in a later column.
    const auto found = m_columnWidths.find(column);
    return found == m_columnWidths.end() ? kDefaultColumnPixels : ColumnPixels(found->second);
}

uint32_t Sheet::RowPixelHeight(int row) const
{
    const auto found = m_rowHeights.find(row);
    return found == m_rowHeights.end() ? kDefaultRowPixels : RowPixels(found->second);
}

std::optional<PictureExtent> Sheet::InsertPicture(int row, int column, const Picture& picture)
{
    if (!IsOpen())
        return std::nullopt;
    if (!IsCell(row, column) || picture.png.empty() || picture.width == 0 || picture.height == 0) {
        m_workbook.Fail(IsCell(row, column) ? "no picture" : "the cell lies outside the sheet");
        return std::nullopt;
    }
    // The other options stay zero, which means no offset; a scale of 1 keeps the pixel size that
    // PlacePicture reckons with.
    lxw_image_options options{};
    options.x_scale = 1.0;
    options.y_scale = 1.0;
    if (!Check(worksheet_insert_image_buffer_opt(m_handle, row, column, picture.png.data(), picture.png.size(),
                                                 &options)))
        return std::nullopt;
    // The library does not report where the picture ends, so it is computed here from the sheet's
    // own maps. The functions are used only during this call, so they may hold this.
    return PlacePicture(
        row, column, picture.width, picture.height, [this](int c) { return ColumnPixelWidth(c); },
        [this](int r) { return RowPixelHeight(r); });
}

Workbook::Workbook()
{
    // libxlsxwriter takes the file name now and opens it only when closing, so
    // Save puts the real (temporary) name in its place then.
    m_book = workbook_new("unsaved.xlsx");
    // The object stays usable after a failure: m_book is null, and AddSheet, AddFormat and Save
    // then fail with a reason.
    if (!m_book) {
        Fail("cannot make a workbook");
        return;
    }
    // The library ignores a blank cell that has no format, so WriteText passes this plain one when
    // the caller gives none.
    m_blank = workbook_add_format(m_book);
}

Workbook::~Workbook()
{
    // After Save the book is gone and there is nothing left to free.
    if (m_book)
        Discard();
}

void Workbook::Discard()
{
    // libxlsxwriter frees a workbook only by writing it: into a temporary file
    // that is removed again.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // Without a temporary folder the empty path makes ReplacementFile fail, and Close then
    // receives an empty name. Otherwise the file is never committed, and its destructor removes it
    // when this function ends.
    const ReplacementFile abandoned(error ? std::filesystem::path() : folder / "abandoned.xlsx");
    // Close may record an error of its own. Save calls this after a failure whose reason the
    // caller still has to see, so that reason is put back.
    const std::string reason = m_error;
    Close(abandoned.TemporaryPath());
    m_error = reason;
}

Sheet* Workbook::AddSheet(const std::wstring& name)
{
    if (!m_book) {
        Fail("the workbook is closed");
        return nullptr;
    }
    const std::optional<std::string> utf8 = ToUtf8(name);
    if (!utf8 || name.empty()) {
        Fail("not a sheet name");
        return nullptr;
    }
    // Adding a sheet reports a refused name only as null; validating first gives the reason.
    const lxw_error valid = workbook_validate_sheet_name(m_book, utf8->c_str());
    if (valid != LXW_NO_ERROR) {
        Fail(lxw_strerror(valid));
        return nullptr;
    }
    lxw_worksheet* handle = workbook_add_worksheet(m_book, utf8->c_str());
    if (!handle) {
        Fail("the sheet cannot be added");
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. Held by pointer, a sheet keeps
    // its address while the vector grows, and callers can keep what they were given.
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, handle, name)));
    return m_sheets.back().get();
}

Sheet* Workbook::GetSheet(int index) const
{
    // Once the workbook is closed the count is 0, so every index gives null.
    if (index < 0 || index >= SheetCount())
        return nullptr;
    return m_sheets[index].get();
}

const Format* Workbook::AddFormat(const CellFormat& description)
{
    if (!m_book) {
        Fail("the workbook is closed");
        return nullptr;
    }
    // A format is shared by all callers with an equal description, so its handle must not be
    // changed after Describe has filled it.
    for (const auto& format : m_formats) {
        if (format->m_description == description)
            return format.get();
    }
    lxw_format* handle = workbook_add_format(m_book);
    if (!handle) {
        Fail("the format cannot be added");
        return nullptr;
    }
    Describe(handle, description);
    m_formats.push_back(std::unique_ptr<Format>(new Format(description, handle)));
    return m_formats.back().get();
}

bool Workbook::Save(const std::filesystem::path& file)
{
    if (!m_book) {
        Fail("the workbook is closed");
        return false;
    }
    // The temporary file comes first, since closing uses up the book. If it cannot be made, the
    // book is discarded all the same, so a failed Save cannot be tried again.
    ReplacementFile replacement(file);
    if (!replacement.IsCreated()) {
        Fail(replacement.Error());
        Discard();
        return false;
    }
    // On this return the destructor of replacement removes whatever was written, and the target
    // has not been touched.
    if (!Close(replacement.TemporaryPath()))
        return false;
    if (!replacement.Commit()) {
        Fail(replacement.Error());
        return false;
    }
    return true;
}

bool Workbook::Close(const std::filesystem::path& file)
{
    // The widths must go in while the sheets and the library's worksheets still exist: both are
    // gone by the end of this function.
    for (const auto& sheet : m_sheets)
        sheet->WriteColumnWidths();
    lxw_workbook* book = m_book;
    // Cleared before the book is written, so that the workbook counts as closed whatever the
    // outcome. The library frees the book even when writing fails, and a second close would free
    // it twice.
    m_book = nullptr;
    m_sheets.clear();
    m_formats.clear();
    m_blank = nullptr;
    // The name is freed with the workbook, by the C library's free.
    std::free(book->filename);
    // The copy comes from strdup because the library releases it with free. For an empty name the
    // path leads into a folder that does not exist, so opening fails and nothing is written, but
    // the memory is still released.
    book->filename = strdup(file.empty() ? "/nonexistent/unsaved.xlsx" : file.c_str());
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        Fail(lxw_strerror(error));
        return false;
    }
    // An empty name never counts as a saved file.
    return !file.empty();
}

} // namespace KyExcel
