/*
 * Builds the one-sheet Excel report of a drawn line profile. SendExcel copies the tool's points
 * and passes them to WriteProfile, which sets the samples side by side from row 0, and to
 * WriteStatistics, which fills a table from row 6; PlacePictures then starts at row 12. These
 * fixed rows keep the blocks apart, so a block that grows needs the row constants after it moved.
 * The label formats are made once on the workbook and shared by both tables.
 */
#include "Engine/Program/EngineProgramLineProfile.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Input/EngineInputObjectLineProfile.h"
#include "Engine/Report/EngineExcelReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using Sample = CEngineInputObjectLineProfile::ResultData;

constexpr const wchar_t* kSheetName = L"LineProfile";
constexpr const wchar_t* kFilePrefix = L"LineProfile";
constexpr int kDistanceString = 8026;
constexpr int kStatisticsString = 8103;
constexpr int kFirstStatisticString = 8190; // minimum, maximum, range, sum, mean, variance, deviation, count
constexpr int kStatisticCount = 8;
// Limits the profile table to columns 1 to 100; column 0 holds the labels.
constexpr int kMostSamples = 100;
// Rows count from 0. The statistics fill rows 6 to 10, a heading and four channels, which leaves
// row 11 empty above the pictures.
constexpr int kStatisticsRow = 6;
constexpr int kPictureRow = 12;

// The four channels: their labels and palette colours, and a point's value.
enum Channel { kRed, kGreen, kBlue, kGray, kChannelCount };
constexpr std::array<const wchar_t*, kChannelCount> kChannelLabels{L"RED", L"GREEN", L"BLUE", L"GRAY"};
constexpr std::array<int, kChannelCount> kChannelPalette{KyExcel::kPaletteRed, KyExcel::kPaletteGreen,
                                                         KyExcel::kPaletteBlue, KyExcel::kPaletteGray80};

// The weights add up to 1, which keeps gray on the scale of the colours: (100, 200, 50) gives 30 +
// 118 + 5.5 = 153.5.
double Gray(const RGBQUAD& colour)
{
    return 0.3 * colour.rgbRed + 0.59 * colour.rgbGreen + 0.11 * colour.rgbBlue;
}

double ValueOf(const Sample& sample, int channel)
{
    switch (channel) {
    case kRed: return sample.colour.rgbRed;
    case kGreen: return sample.colour.rgbGreen;
    case kBlue: return sample.colour.rgbBlue;
    // Gray has no case of its own and is reached through the default.
    default: return Gray(sample.colour);
    }
}

// Distances and statistics pass through here and so follow the application's decimal-point
// setting; colour values and the point count are whole numbers and are written directly.
std::wstring Text(double value)
{
    return CEngineDoubleUtils(value).GetString(EngineApplicationManager()->GetDecimalPoint(), 0);
}

std::wstring String(int id)
{
    return EngineResourceManager()->GetResourceString(id);
}

// Micrometres per pixel of the current calibration node in the current unit,
// for the image of the tool's manager; no value without a node.
std::optional<double> LengthPerPixel(CEngineInputObjectLineProfile& profile)
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    const CEngineCalibrationNode* node = store->GetCurrentCalibrationNode();
    if (node == nullptr)
        return std::nullopt;
    // The cast is unchecked, so a parent manager has to be a CEngineObjectManager. Without a
    // parent the node is asked for the scale of a 0 x 0 image.
    auto* manager = static_cast<CEngineObjectManager*>(profile.GetParentManager());
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    return CEngineCalibrationManager::GetConvertUnit(node->GetUPP(width, height), 1, store->GetCurUnit());
}

// Minimum, maximum, range, sum, mean, variance and standard deviation.
std::array<double, 7> Statistics(const std::vector<Sample>& samples, int channel)
{
    // Needs at least one sample; WriteStatistics skips the call for an empty profile.
    double minimum = ValueOf(samples.front(), channel);
    double maximum = minimum;
    double sum = 0.0;
    for (const Sample& sample : samples) {
        const double value = ValueOf(sample, channel);
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
        sum += value;
    }
    const double count = static_cast<double>(samples.size());
    const double mean = sum / count;
    double squares = 0.0;
    for (const Sample& sample : samples)
        squares += (ValueOf(sample, channel) - mean) * (ValueOf(sample, channel) - mean);
    // The sample variance divides by count - 1. Values 10 and 20 have mean 15 and squares 50, so
    // the variance is 50 / 1 = 50 and the deviation about 7.07. A single point would divide by
    // zero; its squares are already 0 and serve as the variance.
    const double variance = samples.size() > 1 ? squares / (count - 1.0) : squares;
    const double deviation = samples.size() >= 2 ? std::sqrt(variance) : 0.0;
    return {minimum, maximum, maximum - minimum, sum, mean, variance, deviation};
}

struct LabelFormats
{
    std::array<const KyExcel::Format*, kChannelCount> channel{};
    const KyExcel::Format* count = nullptr;
};

LabelFormats MakeFormats(KyExcel::Workbook& workbook)
{
    LabelFormats formats;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        KyExcel::CellFormat description;
        description.fontColor = KyExcel::PaletteColor(kChannelPalette[channel]);
        formats.channel[channel] = workbook.AddFormat(description);
    }
    KyExcel::CellFormat count;
    count.verticallyCentred = true;
    formats.count = workbook.AddFormat(count);
    return formats;
}

void WriteProfile(KyExcel::Sheet& sheet, const LabelFormats& formats, const std::vector<Sample>& samples,
                  std::optional<double> lengthPerPixel)
{
    sheet.WriteText(0, 0, String(kDistanceString));
    for (int channel = 0; channel < kChannelCount; ++channel)
        sheet.WriteText(1 + channel, 0, kChannelLabels[channel], formats.channel[channel]);
    // The labels stay on the sheet without points. Going on would call front() on an empty list
    // and divide by n = 0.
    if (samples.empty())
        return;
    const int count = static_cast<int>(samples.size());
    const int n = std::min(count, kMostSamples);
    const CKyPoint3D first = samples.front().position;
    for (int i = 1; i <= n; ++i) {
        // Whole-number division gives a step of at least 1 and keeps the index below count: 250
        // points give step 2 and indices 0, 2, up to 198, while 80 points are all written.
        const Sample& sample = samples[static_cast<size_t>(count / n * (i - 1))];
        // Straight-line distance from the first point, so the first column reads zero.
        const double pixels = std::hypot(sample.position.x - first.x, sample.position.y - first.y);
        // Without a calibration node the distance is written in pixels.
        sheet.WriteText(0, i, Text(lengthPerPixel ? pixels * *lengthPerPixel : pixels));
        // Rows 1 to 4 are fixed here and must match the Channel order that placed the labels.
        sheet.WriteText(1, i, std::to_wstring(sample.colour.rgbRed));
        sheet.WriteText(2, i, std::to_wstring(sample.colour.rgbGreen));
        sheet.WriteText(3, i, std::to_wstring(sample.colour.rgbBlue));
        // The cast drops the fraction, so 153.5 is shown as 153; the statistics work with the full
        // value.
        sheet.WriteText(4, i, std::to_wstring(static_cast<int>(Gray(sample.colour))));
    }
}

void WriteStatistics(KyExcel::Sheet& sheet, const LabelFormats& formats, const std::vector<Sample>& samples)
{
    sheet.WriteText(kStatisticsRow, 0, String(kStatisticsString));
    for (int i = 0; i < kStatisticCount; ++i)
        sheet.WriteText(kStatisticsRow, 1 + i, String(kFirstStatisticString + i));
    const int firstRow = kStatisticsRow + 1;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        sheet.WriteText(firstRow + channel, 0, kChannelLabels[channel], formats.channel[channel]);
        // A profile without points has no statistics: its cells stay empty.
        if (samples.empty())
            continue;
        // The order of the seven values must match the first seven headings, since each goes to
        // column 1 + i.
        const std::array<double, 7> values = Statistics(samples, channel);
        for (size_t i = 0; i < values.size(); ++i)
            sheet.WriteText(firstRow + channel, 1 + static_cast<int>(i), Text(values[i]));
    }
    // The eighth heading is the count. It is the same for every channel, so it is written once and
    // merged down the four channel rows.
    const int countColumn = kStatisticCount;
    sheet.WriteText(firstRow, countColumn, std::to_wstring(samples.size()), formats.count);
    sheet.Merge(firstRow, firstRow + kChannelCount - 1, countColumn, countColumn);
}

void PlacePictures(KyExcel::Sheet& sheet, const wchar_t* picture1, const wchar_t* picture2)
{
    // Picture 2 goes on top and picture 1 below its last row. If picture 2 is null or could not be
    // placed, picture 1 moves up to the first picture row.
    int row = kPictureRow;
    if (picture2 != nullptr) {
        if (const auto extent = EngineExcelReport::PlacePicture(sheet, kPictureRow, 0, picture2))
            row = extent->lastRow + 1;
    }
    if (picture1 != nullptr)
        EngineExcelReport::PlacePicture(sheet, row, 0, picture1);
}

} // namespace

CEngineProgramLineProfile::CEngineProgramLineProfile(const std::wstring& key) : CEngineProgramReportFlagsAtKey(key) {}

CEngineProgramLineProfile::~CEngineProgramLineProfile() = default;

void CEngineProgramLineProfile::SendExcel(CEngineInputObjectLineProfile* profile, const wchar_t* path,
                                          const wchar_t* picture1, const wchar_t* picture2)
{
    if (profile == nullptr || path == nullptr)
        return;
    const std::vector<Sample> samples = *profile->GetResult();
    const std::wstring file = EngineExcelReport::ReportFileName(path, kFilePrefix);

    KyExcel::Workbook workbook;
    KyExcel::Sheet* sheet = workbook.AddSheet(kSheetName);
    if (sheet == nullptr)
        return;
    const LabelFormats formats = MakeFormats(workbook);
    WriteProfile(*sheet, formats, samples, LengthPerPixel(*profile));
    WriteStatistics(*sheet, formats, samples);
    PlacePictures(*sheet, picture1, picture2);
    // Opening depends on the save, so a failed one never opens a file.
    if (EngineExcelReport::SaveReport(workbook, file))
        EngineExcelReport::OpenReport(file);
}
