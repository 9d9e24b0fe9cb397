// The filter files of the Excel manager: template workbooks whose
// placeholder cells ("{name:item}", "{IMAGE}" ...) are filled from a
// measurement or a hardness report control. The template is read and filled
// in memory and the output written beside its final name, so a template that
// cannot be read or a failed save leaves the older output as it was, and the
// template may be the output itself.

#include "Engine/Report/EngineExcelManager.h"

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Hardness/EngineHardnessResultData.h"
#include "Engine/Hardness/EngineHardnessValueType.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Report/EngineExcelReportControl.h"
#include "Platform/Excel/KyExcelExistingWorkbook.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace EngineExcelReport;

namespace {

namespace R = EngineMeasureResult;

// A placeholder's content is the text between its braces without the blanks
// around it; the object name is what stands before the first colon (empty
// without one), the item what follows it (the whole content without one).
struct Placeholder
{
    std::wstring content;
    std::wstring object;
    std::wstring item;
};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::optional<Placeholder> PlaceholderOf(const std::wstring& text)
{
    if (text.size() < 2 || text.front() != L'{' || text.back() != L'}')
        return std::nullopt;
    std::wstring_view content(text);
    content = content.substr(1, content.size() - 2);
    while (!content.empty() && IsBlank(content.front()))
        content.remove_prefix(1);
    while (!content.empty() && IsBlank(content.back()))
        content.remove_suffix(1);
    Placeholder placeholder;
    placeholder.content = content;
    const std::size_t colon = content.find(L':');
    if (colon == std::wstring_view::npos) {
        placeholder.item = content;
    } else {
        placeholder.object = content.substr(0, colon);
        placeholder.item = content.substr(colon + 1);
    }
    return placeholder;
}

bool BeginsWithEither(const std::wstring& content, const wchar_t* korean, const wchar_t* english)
{
    return content.starts_with(korean) || content.starts_with(english);
}

// The measurement items, tested in this order: the first match wins. A
// Korean keyword must equal the item, an English one begin it; "X", "Y" and
// "Z" have only the Korean form.
struct MeasurementKeyword
{
    const wchar_t* korean;
    const wchar_t* english;
    int resultType;
};

constexpr MeasurementKeyword kMeasurementKeywords[] = {
    {L"X", nullptr, R::kX},
    {L"Y", nullptr, R::kY},
    {L"Z", nullptr, R::kZ},
    {L"거리차X", L"DISTANCEDIFFERENCEX", R::kDistanceX},
    {L"거리차Y", L"DISTANCEDIFFERENCEY", R::kDistanceY},
    {L"거리", L"DISTANCE", R::kDistance},
    {L"각도", L"ANGLE", R::kAngle},
    {L"반지름", L"RADIUS", R::kRadius},
    {L"지름", L"DIAMETER", R::kDiameter},
    {L"진직도", L"STRAIGHTNESS", R::kStraightness},
    {L"길이", L"LENGTH", R::kLength},
    {L"면적", L"AREA", R::kArea},
    {L"위치도", L"POSITION", R::kPosition},
    {L"Z축거리", L"ZDISTANCE", R::kZDistance},
    {L"진원도", L"CIRCULARITY", R::kCircularity},
    {L"동심도", L"CONCENTRICITY", R::kConcentricity},
    {L"평행도", L"PARALLELISM", R::kParallelism},
    {L"직각도", L"PERPENDICULARITY", R::kPerpendicularity},
    {L"평면도", L"FLATNESS", R::kFlatness},
    {L"장축반지름", L"MAJORRADIUS", R::kMajorRadius},
    {L"단축반지름", L"MINORRADIUS", R::kMinorRadius},
    {L"장축지름", L"MAJORDIAMETER", R::kMajorDiameter},
    {L"단축지름", L"MINORDIAMETER", R::kMinorDiameter},
    {L"너비", L"WIDTH", R::kWidth},
    {L"높이", L"HEIGHT", R::kHeight},
    {L"정방향경최소", L"FERETMIN", R::kFeretMinimum},
    {L"정방향경최대", L"FERETMAX", R::kFeretMaximum},
    {L"정방향경평균", L"FERETMEAN", R::kFeretMean},
    {L"정방향경최대각", L"FERETORIENTATION", R::kFeretAngle},
    {L"정방향경최대최소비율(%)", L"FERETRATIO(%)", R::kFeretRatio},
};

// The result type an item names; 0 for none.
int ResultTypeOf(const std::wstring& item)
{
    for (const MeasurementKeyword& keyword : kMeasurementKeywords) {
        if (item == keyword.korean || (keyword.english && item.starts_with(keyword.english)))
            return keyword.resultType;
    }
    return 0;
}

// The hardness items: every keyword must equal the item.
struct HardnessKeyword
{
    const wchar_t* keyword;
    int column;
};

constexpr HardnessKeyword kHardnessKeywords[] = {
    {L"측정순번", 1}, {L"MEASURINGORDER", 1}, {L"INDEX", 1}, {L"경화능거리", 2}, {L"DEPTH", 2},
    {L"Distance", 2}, {L"X", 3},              {L"Y", 4},     {L"D1", 5},         {L"D2", 6},
    {L"하중", 7},     {L"TESTFORCE", 7},      {L"판정", 8},  {L"JUDGEMENT", 8},  {L"JUDGE", 8},
};

// The hardness control column an item names, the scales by their type names.
std::optional<int> HardnessColumnOf(const std::wstring& item)
{
    for (const HardnessKeyword& keyword : kHardnessKeywords) {
        if (item == keyword.keyword)
            return keyword.column;
    }
    for (int type = 0; type < kHardnessValueTypeCount; ++type) {
        if (item == GetHardnessValueTypeName(type))
            return kHardnessFirstScaleColumn + type;
    }
    return std::nullopt;
}

// A picture file read once, when a placeholder first asks for it.
class PictureFile
{
public:
    explicit PictureFile(const std::wstring& file) : m_file(file) {}

    void PlaceAt(KyExcel::ExistingWorkbook& workbook, int sheet, int row, int column)
    {
        if (!m_read) {
            m_picture = LoadPicture(m_file);
            m_read = true;
        }
        if (m_picture)
            workbook.AnchorPicture(sheet, row, column, *m_picture);
    }

private:
    const std::wstring& m_file;
    bool m_read = false;
    std::optional<KyExcel::Picture> m_picture;
};

using FillPlaceholder = std::function<void(KyExcel::ExistingWorkbook&, int sheet, const KyExcel::StoredText& cell,
                                           const Placeholder& placeholder)>;

// Reads the template, fills its placeholders, sheet by sheet and cell by
// cell, and saves it as the output. 1 when saved.
int FillFilterFile(const wchar_t* templateName, const wchar_t* outputName, const FillPlaceholder& fill)
{
    std::filesystem::path templateFile;
    try {
        templateFile = KyFolders::ToPath(templateName);
    } catch (const KyText::ConversionError&) {
        return 0;
    }
    // Nothing here reads the binary format: the user is told the template
    // cannot be used.
    if (KyExcel::DetectFileKind(templateFile) == KyExcel::FileKind::BinaryXls) {
        ShowSaveFailure(true);
        return 0;
    }
    std::string error;
    const std::unique_ptr<KyExcel::ExistingWorkbook> workbook = KyExcel::ExistingWorkbook::Open(templateFile, error);
    if (!workbook)
        return 0;
    for (int sheet = 0; sheet < workbook->SheetCount(); ++sheet) {
        for (const KyExcel::StoredText& cell : workbook->TextCells(sheet)) {
            if (const std::optional<Placeholder> placeholder = PlaceholderOf(cell.text))
                fill(*workbook, sheet, cell, *placeholder);
        }
    }
    return SaveReport(*workbook, outputName, nullptr, true) ? 1 : 0;
}

// The cell each (object name, result type) writes: the last row whose
// measurement has a result of that type.
std::map<std::pair<std::wstring, int>, std::wstring> MeasurementValues(const CEngineReportCtrl& control)
{
    std::map<std::pair<std::wstring, int>, std::wstring> values;
    for (const GridRow* row : *control.GetRowListPointer()) {
        CEngineDrawObjectBase* object = ObjectOf(*row);
        CEngineMeasureObjectBase* measure = MeasurementOf(object);
        if (!measure)
            continue;
        const std::wstring name = object->GetName();
        for (int index = 0; index < measure->GetResultsCounts(); ++index) {
            CEngineMeasureValueSet result;
            if (measure->GetResultValueIndex(index, result))
                values[{name, result.GetResultType()}] = CellText(*row, result.GetResultType() + 1);
        }
    }
    return values;
}

// The last row of each reading's name.
std::map<std::wstring, const GridRow*> HardnessRows(const CEngineReportCtrl& control)
{
    std::map<std::wstring, const GridRow*> rows;
    for (const GridRow* row : *control.GetRowListPointer()) {
        if (const CEngineHardnessResultData* record = RecordOf(*row))
            rows[record->GetName()] = row;
    }
    return rows;
}

} // namespace

int CEngineExcelManager::CreateXlsFilterFile(CEngineReportCtrl* results, const wchar_t* templateName,
                                             const wchar_t* outputName, const std::wstring& image,
                                             const std::wstring& imageWithDiagram, const std::wstring& diagram)
{
    if (!results || !templateName || !outputName)
        return 0;
    const std::map<std::pair<std::wstring, int>, std::wstring> values = MeasurementValues(*results);
    PictureFile imagePicture(image);
    PictureFile bothPicture(imageWithDiagram);
    PictureFile diagramPicture(diagram);
    return FillFilterFile(templateName, outputName,
                          [&](KyExcel::ExistingWorkbook& workbook, int sheet, const KyExcel::StoredText& cell,
                              const Placeholder& placeholder) {
                              PictureFile* picture = nullptr;
                              if (BeginsWithEither(placeholder.content, L"이미지", L"IMAGE"))
                                  picture = &imagePicture;
                              else if (BeginsWithEither(placeholder.content, L"도면포함이미지", L"DIAGRAMWITHIMAGE"))
                                  picture = &bothPicture;
                              else if (BeginsWithEither(placeholder.content, L"도면", L"DIAGRAM"))
                                  picture = &diagramPicture;
                              if (picture) {
                                  workbook.SetEmptyText(sheet, cell.row, cell.column);
                                  picture->PlaceAt(workbook, sheet, cell.row, cell.column);
                                  return;
                              }
                              const int type = ResultTypeOf(placeholder.item);
                              const auto found = type ? values.find({placeholder.object, type}) : values.end();
                              if (found == values.end())
                                  workbook.SetEmptyText(sheet, cell.row, cell.column);
                              else
                                  WriteCellText(workbook, sheet, cell.row, cell.column, found->second);
                          });
}

int CEngineExcelManager::CreateXlsHardnessFilterFile(CEngineReportCtrl* results, const wchar_t* templateName,
                                                     const wchar_t* outputName, const std::wstring& image,
                                                     const std::wstring& graph)
{
    if (!results || !templateName || !outputName)
        return 0;
    const std::map<std::wstring, const GridRow*> rows = HardnessRows(*results);
    PictureFile imagePicture(image);
    PictureFile graphPicture(graph);
    return FillFilterFile(templateName, outputName,
                          [&](KyExcel::ExistingWorkbook& workbook, int sheet, const KyExcel::StoredText& cell,
                              const Placeholder& placeholder) {
                              // The hardness pictures keep their marker's text.
                              if (BeginsWithEither(placeholder.content, L"이미지", L"IMAGE")) {
                                  imagePicture.PlaceAt(workbook, sheet, cell.row, cell.column);
                                  return;
                              }
                              if (BeginsWithEither(placeholder.content, L"그래프", L"GRAPH")) {
                                  graphPicture.PlaceAt(workbook, sheet, cell.row, cell.column);
                                  return;
                              }
                              const std::optional<int> column = HardnessColumnOf(placeholder.item);
                              const auto found = column ? rows.find(placeholder.object) : rows.end();
                              if (found == rows.end())
                                  workbook.SetEmptyText(sheet, cell.row, cell.column);
                              else
                                  WriteCellText(workbook, sheet, cell.row, cell.column,
                                                CellText(*found->second, *column));
                          });
}
