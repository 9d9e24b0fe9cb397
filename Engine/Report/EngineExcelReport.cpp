/*
 * Shared steps of the Excel reports: choosing a file name, turning text into cells, placing
 * pictures, saving and opening the result. Cell text passes through one number test, so new and
 * existing workbooks agree on what becomes a number. Pictures are loaded, re-encoded as PNG and
 * then placed, and the extents returned tell where the next one can start. Rows collected during
 * writing are marked as reported only after the save has succeeded; a failed save shows a message
 * and leaves them unmarked.
 */
#include "Engine/Report/EngineExcelReport.h"

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Hardness/EngineHardnessResultData.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QString>
#include <QThread>
#include <QUrl>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace EngineExcelReport {
namespace {

constexpr uint32_t kHeaderFill = 0xD5EAFF; // RGB(213, 234, 255)
constexpr int32_t kPictureDpi = 96;

// The size test must come first: for a text shorter than the ending, the subtraction would wrap
// around and substr would throw.
bool EndsWith(const std::wstring& text, std::wstring_view end)
{
    return text.size() >= end.size() && std::wstring_view(text).substr(text.size() - end.size()) == end;
}

std::wstring Upper(const std::wstring& text)
{
    return QString::fromStdWString(text).toUpper().toStdWString();
}

// A name that cannot be converted or examined counts as absent, so ReportFileName stops searching
// at it.
bool FileExists(const std::wstring& file)
{
    try {
        std::error_code error;
        return std::filesystem::exists(KyFolders::ToPath(file), error);
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

} // namespace

// Accepts an optional leading sign, digits and at most one point. "-1.50" and "+7" are numbers;
// "1e5", "1,000", " 3", "-" and "." stay text. "007" is a number too and loses its zeros in the
// cell.
std::optional<double> NumberOfText(std::wstring_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    int digits = 0;
    int points = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const wchar_t c = text[at];
        if (c >= L'0' && c <= L'9')
            ++digits;
        else if (c == L'.')
            ++points;
        else if (at != 0 || (c != L'+' && c != L'-'))
            return std::nullopt;
        // The cast loses nothing, since only digits, a point or a sign get this far.
        ascii.push_back(static_cast<char>(c));
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    // Beyond the range of a double it stays text.
    return KyText::ParseDouble(std::string_view(ascii));
}

// Empty text has no digits, so it goes to WriteText and its format is still passed on.
bool WriteCellText(KyExcel::Sheet& sheet, int row, int column, const std::wstring& text,
                   const KyExcel::Format* format)
{
    if (const std::optional<double> number = NumberOfText(text))
        return sheet.WriteNumber(row, column, *number, format);
    return sheet.WriteText(row, column, text, format);
}

bool WriteCellText(KyExcel::ExistingWorkbook& workbook, int sheet, int row, int column, const std::wstring& text)
{
    // Here empty text has its own call, which the filter files also use for placeholders without a
    // value.
    if (text.empty())
        return workbook.SetEmptyText(sheet, row, column);
    if (const std::optional<double> number = NumberOfText(text))
        return workbook.SetNumber(sheet, row, column, *number);
    return workbook.SetText(sheet, row, column, text);
}

// True for "a.xls" in either case but not for "a.xlsx", whose last four characters are "XLSX".
bool NamesOlderFormat(const std::wstring& fileName)
{
    return EndsWith(Upper(fileName), L".XLS");
}

// A path that ends in a workbook extension is the report file itself and is returned unchanged,
// even if it exists. Anything else is taken as a folder, in which a name is built from the prefix
// and the local date.
std::wstring ReportFileName(const std::wstring& path, const std::wstring& prefix)
{
    const std::wstring upper = Upper(path);
    if (EndsWith(upper, L".XLS") || EndsWith(upper, L".XLSX"))
        return path;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::wstring base =
        KyFolders::Join(path, prefix + KyText::FormatW(L"_%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                                                       local.tm_mday));
    std::wstring file = base + L".xlsx";
    // Takes the first free name: the plain one, then the same with "(1)", "(2)" and so on before
    // the extension.
    for (int number = 1; FileExists(file) && number > 0; ++number)
        file = base + L"(" + std::to_wstring(number) + L").xlsx";
    return file;
}

std::optional<KyExcel::Picture> LoadPicture(const std::wstring& file)
{
    if (file.empty())
        return std::nullopt;
    CKyImage image;
    if (!image.Load(file))
        return std::nullopt;
    // Set before encoding, so each picture is encoded with the same resolution whatever its own
    // file says.
    image.SetXDPI(kPictureDpi);
    image.SetYDPI(kPictureDpi);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    if (!image.Encode(buffer, size, KyImaging::FormatPng) || !buffer || size <= 0) {
        // The encoder's buffer belongs to this function, so it is released on the failure path as
        // well.
        CKyImage::FreeMemory(buffer);
        return std::nullopt;
    }
    // The bytes are copied so that the encoder's buffer can be freed before the picture is built
    // from them.
    const std::vector<uint8_t> png(buffer, buffer + size);
    CKyImage::FreeMemory(buffer);
    return KyExcel::PictureFromPng(png);
}

std::optional<KyExcel::PictureExtent> PlacePicture(KyExcel::Sheet& sheet, int row, int column,
                                                   const std::wstring& file)
{
    const std::optional<KyExcel::Picture> picture = LoadPicture(file);
    if (!picture)
        return std::nullopt;
    return sheet.InsertPicture(row, column, *picture);
}

// Each picture starts in the row below the last one placed. From firstRow 10, a picture ending in
// row 24 puts the next at 25, and a file that cannot be loaded takes no rows. With none placed the
// result is firstRow - 1, so the row after the result is free either way.
int PlaceStacked(KyExcel::Sheet& sheet, int firstRow, const std::vector<std::wstring>& files)
{
    int bottom = firstRow - 1;
    for (const std::wstring& file : files) {
        if (const std::optional<KyExcel::PictureExtent> extent = PlacePicture(sheet, bottom + 1, 0, file))
            bottom = extent->lastRow;
    }
    return bottom;
}

std::vector<std::optional<KyExcel::PictureExtent>>
PlaceSideBySide(KyExcel::Sheet& sheet, int row, const std::vector<std::wstring>& files, MissingPicture missing)
{
    return PlaceSideBySide(
        [&sheet](int top, int column, const std::wstring& file) { return PlacePicture(sheet, top, column, file); },
        row, files, missing);
}

// The result has one entry per file, empty for a missing picture, so indexes match the file list.
// If the first picture ends in column 7, the second goes to column 8. Should that one be missing,
// the third goes to 9 with KeepsItsColumn and to 8 otherwise.
std::vector<std::optional<KyExcel::PictureExtent>>
PlaceSideBySide(const PicturePlacer& place, int row, const std::vector<std::wstring>& files, MissingPicture missing)
{
    std::vector<std::optional<KyExcel::PictureExtent>> extents;
    int column = 0;
    for (const std::wstring& file : files) {
        extents.push_back(place(row, column, file));
        if (extents.back())
            column = extents.back()->lastColumn + 1;
        else if (missing == MissingPicture::KeepsItsColumn)
            column += 1;
    }
    return extents;
}

std::optional<KyExcel::PictureExtent> AnchorPicture(KyExcel::ExistingWorkbook& workbook, int sheet, int row,
                                                    int column, const KyExcel::Picture& picture)
{
    if (!workbook.AnchorPicture(sheet, row, column, picture))
        return std::nullopt;
    // The workbook call reports only success, so the extent is worked out here from the picture's
    // size and the default column and row sizes.
    return KyExcel::PlacePicture(
        row, column, picture.width, picture.height, [](int) { return KyExcel::kDefaultColumnPixels; },
        [](int) { return KyExcel::kDefaultRowPixels; });
}

KyExcel::CellFormat ProgramHeaderFormat()
{
    // Starts from the data format, so a change there reaches the header too; the medium bottom
    // line must be set afterwards to replace the thin one.
    KyExcel::CellFormat format = ProgramDataFormat();
    format.bottom = KyExcel::BorderStyle::Medium;
    format.fill = kHeaderFill;
    return format;
}

KyExcel::CellFormat ProgramDataFormat()
{
    KyExcel::CellFormat format;
    format.centred = true;
    format.SetBorder(KyExcel::BorderStyle::Thin);
    return format;
}

// Only the pointer is kept, so the object must live until MarkReported has run. Null is ignored,
// which spares MarkReported a check.
void ReportedRows::Add(CEngineDrawObjectBase* object)
{
    if (object)
        m_objects.push_back(object);
}

void ReportedRows::Add(CEngineHardnessResultData* record)
{
    if (record)
        m_records.push_back(record);
}

void ReportedRows::MarkReported()
{
    for (CEngineDrawObjectBase* object : m_objects)
        object->SetReportSended(1);
    for (CEngineHardnessResultData* record : m_records)
        record->SetReportSended(1);
}

void ShowSaveFailure(bool withSpaceLine)
{
    std::wstring text = EngineResourceManager()->GetResourceString(kSaveFailedString);
    // The added line holds as many blanks as the message has characters: the right side is
    // evaluated before text grows, so 20 characters gain a line break and 20 blanks.
    if (withSpaceLine)
        text += L"\r\n" + std::wstring(text.size(), L' ');
    KyUi::ShowMessageBox(QApplication::activeWindow(), text, QCoreApplication::applicationName().toStdWString(),
                         KyUi::MB_OK);
}

// A file name that cannot be converted to a path counts as a failed save, so callers have one
// failure to handle.
bool SaveWorkbook(KyExcel::Workbook& workbook, const std::wstring& file)
{
    try {
        return workbook.Save(KyFolders::ToPath(file));
    } catch (const KyText::ConversionError&) {
        return false;
    }
}

bool SaveReport(KyExcel::Workbook& workbook, const std::wstring& file, ReportedRows* rows, bool withSpaceLine)
{
    if (!SaveWorkbook(workbook, file)) {
        ShowSaveFailure(withSpaceLine);
        return false;
    }
    // Marking comes last, so rows of a report that was not saved still count as new for the next
    // export. A null rows pointer means there is nothing to mark.
    if (rows)
        rows->MarkReported();
    return true;
}

bool SaveReport(KyExcel::ExistingWorkbook& workbook, const std::wstring& file, ReportedRows* rows,
                bool withSpaceLine)
{
    bool saved = false;
    try {
        saved = workbook.Save(KyFolders::ToPath(file));
    } catch (const KyText::ConversionError&) {
    }
    if (!saved) {
        ShowSaveFailure(withSpaceLine);
        return false;
    }
    if (rows)
        rows->MarkReported();
    return true;
}

void OpenReport(const std::wstring& file)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no thread to hand the request to, so nothing is
    // opened.
    if (!application)
        return;
    // The queued call may run after this function has returned, so the lambda below holds its own
    // copy of the URL.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdWString(file));
    // The desktop services belong to the GUI thread.
    if (QThread::currentThread() == application->thread())
        QDesktopServices::openUrl(url);
    else
        QMetaObject::invokeMethod(application, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}

} // namespace EngineExcelReport
