#pragma once
// What the tests of the Excel report forms share: report controls filled the
// way a host fills them (measurement, hardness and statistics rows), the
// workbooks read back through openpyxl, and LibreOffice reading the same
// texts from every sheet.

#include "Engine/Controls/EngineReportCtrl.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Hardness/EngineHardnessResultData.h"
#include "Engine/Hardness/EngineHardnessValueType.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Report/EngineExcelManager.h"
#include "Platform/Folders/KyFolders.h"
#include "tests/Platform/Excel/ExcelOracle.h"
#include "tests/Support/PythonOracle.h"
#include "tests/Support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ReportFormTest {

inline constexpr int kResultTypes = 30;
inline constexpr const wchar_t* kSaveFailed = L"엑셀 파일을 생성할 수 없습니다.";

inline std::wstring Wide(const std::filesystem::path& path)
{
    return KyFolders::FromPath(path);
}

inline QString Q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The title of result type t's column: its name, or "T<t>" for a type without one.
inline std::wstring ResultTitle(int type)
{
    const std::wstring name = CEngineMeasureManager::GetResultName(type);
    return name.empty() ? L"T" + std::to_wstring(type) : name;
}

// The text a host shows for a result: three decimals in the current unit.
inline std::wstring ResultText(CEngineMeasureObjectBase& measure, int type)
{
    CEngineMeasureValueSet value;
    if (!measure.GetResultValue(type, value))
        return {};
    return value.GetDoubleString(0, 3, 0, 1, nullptr);
}

// A measurement report control: "Show/Hide", "Name", then the title of
// result type t at column t + 1; a row per object with "Show", its name and
// the text of each of its results.
class MeasurementControl
{
public:
    MeasurementControl()
    {
        control.InsertColumn(0, L"Show/Hide", 40);
        control.InsertColumn(1, L"Name", 80);
        for (int type = 1; type <= kResultTypes; ++type)
            control.InsertColumn(type + 1, ResultTitle(type), 60);
    }

    // measure is the object's measurement side (null for an object without one).
    GridRow* Add(CEngineDrawObjectBase& object, CEngineMeasureObjectBase* measure)
    {
        auto row = control.CreateRow();
        row->GetItem(0)->SetValue(std::wstring(L"Show"));
        row->GetItem(1)->SetValue(object.GetName());
        for (int type = 1; measure && type <= kResultTypes; ++type) {
            const std::wstring text = ResultText(*measure, type);
            if (!text.empty())
                row->GetItem(type + 1)->SetValue(text);
        }
        row->SetData(reinterpret_cast<uintptr_t>(&object));
        return control.AddRow(std::move(row));
    }

    CEngineReportCtrl control;
};

inline std::wstring Fixed(double value)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.3f", value);
    return text;
}

inline const std::vector<std::wstring>& HardnessTitles()
{
    static const std::vector<std::wstring> titles = [] {
        std::vector<std::wstring> made{L"Name", L"Index", L"Depth", L"X", L"Y", L"D1", L"D2", L"Force", L"Judge"};
        for (int type = 0; type < kHardnessValueTypeCount; ++type)
            made.push_back(GetHardnessValueTypeName(type));
        return made;
    }();
    return titles;
}

// A hardness report control in its fixed column layout: a row per record, the
// numbers with three decimals ("-1.000" where a scale has no value).
class HardnessControl
{
public:
    HardnessControl()
    {
        for (std::size_t column = 0; column < HardnessTitles().size(); ++column)
            control.InsertColumn(static_cast<int>(column), HardnessTitles()[column], 60);
    }

    GridRow* Add(CEngineHardnessResultData& record, int index, const std::wstring& judge = L"OK")
    {
        auto row = control.CreateRow();
        const std::vector<std::wstring> cells{record.GetName(),           std::to_wstring(index),
                                              Fixed(0.05 * index),        Fixed(record.GetX()),
                                              Fixed(record.GetY()),       Fixed(record.GetMMD1()),
                                              Fixed(record.GetMMD2()),    Fixed(record.GetTestForce()),
                                              judge};
        for (std::size_t column = 0; column < cells.size(); ++column)
            row->GetItem(static_cast<int>(column))->SetValue(cells[column]);
        for (int type = 0; type < kHardnessValueTypeCount; ++type)
            row->GetItem(9 + type)->SetValue(Fixed(record.GetHardness(type)));
        row->SetData(reinterpret_cast<uintptr_t>(&record));
        return control.AddRow(std::move(row));
    }

    CEngineReportCtrl control;
};

// A statistics control: "Show/Hide", the statistic's name, a number and a
// text, one row per name.
inline void FillStatistics(CEngineReportCtrl& control, const std::vector<std::wstring>& names)
{
    control.InsertColumn(0, L"Show/Hide", 40);
    control.InsertColumn(1, L"Statistic", 80);
    control.InsertColumn(2, L"Value", 60);
    control.InsertColumn(3, L"Note", 60);
    double value = 1.5;
    for (const std::wstring& name : names) {
        auto row = control.CreateRow();
        row->GetItem(0)->SetValue(std::wstring(L"Show"));
        row->GetItem(1)->SetValue(name);
        row->GetItem(2)->SetValue(value);
        row->GetItem(3)->SetValue(std::wstring(L"n/a"));
        value *= 2;
        control.AddRow(std::move(row));
    }
}

inline QJsonObject Cell(const QJsonObject& sheet, const std::string& reference)
{
    return KyTest::CellOf(sheet, reference.c_str());
}

inline std::string Reference(int row, int column)
{
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The cell at (row, column), counted from 0.
inline QJsonObject CellAt(const QJsonObject& sheet, int row, int column)
{
    return Cell(sheet, Reference(row, column));
}

inline QString TextAt(const QJsonObject& sheet, int row, int column)
{
    return CellAt(sheet, row, column)["value"].toString();
}

// Where the sheet's pictures start, as (row, column) pairs in order.
inline std::vector<std::pair<int, int>> PictureCells(const QJsonObject& sheet)
{
    std::vector<std::pair<int, int>> cells;
    for (const QJsonValue& image : sheet["images"].toArray()) {
        const QJsonObject from = image.toObject()["from"].toObject();
        cells.emplace_back(from["row"].toInt(), from["col"].toInt());
    }
    return cells;
}

// The values of a sheet as openpyxl reads them, as texts by (row, column);
// cells with a number format other than General, and formulas (which
// LibreOffice calculates), map to "<formatted>".
inline std::map<std::pair<int, int>, std::string> ValuesOf(const QJsonObject& sheet)
{
    static const QRegularExpression reference("^([A-Z]+)([0-9]+)$");
    std::map<std::pair<int, int>, std::string> values;
    const QJsonObject cells = sheet["cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonValue value = it.value().toObject()["value"];
        if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
            continue;
        const QRegularExpressionMatch match = reference.match(it.key());
        int column = 0;
        for (const QChar letter : match.captured(1))
            column = column * 26 + (letter.unicode() - 'A' + 1);
        const std::pair<int, int> at{match.captured(2).toInt() - 1, column - 1};
        if (it.value().toObject()["number_format"].toString() != "General" ||
            it.value().toObject()["type"].toString() == "f") {
            values[at] = "<formatted>";
        } else if (value.isDouble()) {
            const double number = value.toDouble();
            values[at] = number == std::floor(number) && std::fabs(number) < 1e15
                             ? std::to_string(static_cast<long long>(number))
                             : QString::number(number, 'g', 15).toStdString();
        } else {
            values[at] = value.toVariant().toString().toStdString();
        }
    }
    return values;
}

// A template as a user makes one in a spreadsheet program, written by
// openpyxl from its description (see tests/data/Engine/Report/make_template.py).
inline std::filesystem::path MakeTemplate(const std::filesystem::path& file, const QJsonObject& description)
{
    const std::filesystem::path json = file.parent_path() / (file.stem().string() + ".json");
    KyTest::WriteFile(json, QJsonDocument(description).toJson().toStdString());
    KyTest::RunPythonOracle("Engine/Report/make_template.py",
                            {QString::fromStdString(json.string()), QString::fromStdString(file.string())},
                            "the template " + file.filename().string());
    return file;
}

// A CSV text as LibreOffice writes it: fields split by commas, quoted where
// they hold a comma or a quote, rows by line ends.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                field.push_back('"');
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field.push_back(c);
        }
    }
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    return rows;
}

// A workbook file and what openpyxl read from it.
struct DescribedFile
{
    std::filesystem::path file;
    QJsonObject description;
};

// LibreOffice, in one call for all the files, reads from every sheet the
// values openpyxl reads; a formatted cell (the certificate's date) only has
// to show something. The files need not end in ".xlsx".
inline void ExpectLibreOfficeReadsAlike(const std::vector<DescribedFile>& described,
                                        const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const DescribedFile& entry : described)
        files.push_back(entry.file);
    const std::map<std::string, std::string> texts = KyTest::ConvertToCsv(files, folder / "office");
    for (const auto& [file, description] : described) {
        for (const QJsonValue& sheetValue : description["sheets"].toArray()) {
            const QJsonObject sheet = sheetValue.toObject();
            const std::string key = file.stem().string() + "-" + sheet["name"].toString().toStdString();
            const auto found = texts.find(key);
            if (found == texts.end()) {
                ADD_FAILURE() << "LibreOffice wrote no text of " << key;
                continue;
            }
            std::map<std::pair<int, int>, std::string> read;
            const auto rows = ParseCsv(found->second);
            for (std::size_t row = 0; row < rows.size(); ++row) {
                for (std::size_t column = 0; column < rows[row].size(); ++column) {
                    if (!rows[row][column].empty())
                        read[{int(row), int(column)}] = rows[row][column];
                }
            }
            const auto expected = ValuesOf(sheet);
            for (const auto& [at, value] : expected) {
                const auto cell = read.find(at);
                if (cell == read.end()) {
                    ADD_FAILURE() << key << " " << Reference(at.first, at.second) << ": LibreOffice reads nothing, "
                                  << "openpyxl " << value;
                } else if (value != "<formatted>") {
                    EXPECT_EQ(cell->second, value) << key << " " << Reference(at.first, at.second);
                }
            }
            for (const auto& [at, value] : read) {
                EXPECT_TRUE(expected.count(at)) << key << " " << Reference(at.first, at.second)
                                                << ": LibreOffice alone reads " << value;
            }
        }
    }
}

// The test's workbooks: each is read back by openpyxl when asked, and all go
// through LibreOffice at the end of the test.
class Workbooks
{
public:
    explicit Workbooks(const std::string& name) : m_folder(KyTest::MakeTemporaryFolder(name)) {}
    ~Workbooks()
    {
        if (!m_files.empty() && !::testing::Test::HasFatalFailure())
            ExpectLibreOfficeReadsAlike(m_files, m_folder);
    }
    Workbooks(const Workbooks&) = delete;
    Workbooks& operator=(const Workbooks&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path Path(const std::string& file) const { return m_folder / file; }

    // The workbook as openpyxl describes it (a name that openpyxl refuses, such
    // as "*.xls", is read through a copy); it goes through LibreOffice later.
    QJsonObject Describe(const std::filesystem::path& file)
    {
        std::filesystem::path readable = file;
        if (file.extension() != ".xlsx") {
            readable = m_folder / "copies" / (file.stem().string() + ".xlsx");
            std::filesystem::create_directories(readable.parent_path());
            std::filesystem::copy_file(file, readable, std::filesystem::copy_options::overwrite_existing);
        }
        const QJsonObject description = KyTest::DescribeXlsx(readable);
        m_files.push_back({file, description});
        return description;
    }

private:
    std::filesystem::path m_folder;
    std::vector<DescribedFile> m_files;
};

} // namespace ReportFormTest
