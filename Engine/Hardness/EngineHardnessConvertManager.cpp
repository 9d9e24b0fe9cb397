#include "Engine/Hardness/EngineHardnessConvertManager.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Hardness/EngineHardnessBuiltinTables.h"
#include "Engine/Hardness/EngineHardnessConvertArchive.h"
#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kDefaultTable = L"Basic Hard";
constexpr int kDefaultValueType = HARDNESS_HRC;
// Source values closer than this count as equal.
constexpr double kEqualSource = 1e-8;

// The smallest and largest figure of a column; none when it holds only blanks.
std::optional<std::pair<double, double>> FigureRange(const std::vector<double>& column)
{
    std::optional<std::pair<double, double>> range;
    for (const double value : column) {
        if (CEngineHardnessConvertTable::IsBlank(value))
            continue;
        if (!range)
            range.emplace(value, value);
        range->first = std::min(range->first, value);
        range->second = std::max(range->second, value);
    }
    return range;
}

bool InRange(const std::vector<double>& column, double value)
{
    const auto range = FigureRange(column);
    return range && range->first <= value && value <= range->second;
}

// The rows of one table that a conversion uses: the nearest row of the source
// column and the row that held the lead before it in the scan (none when the
// nearest row led from the start).
struct NearestRows
{
    std::size_t nearest = 0;
    std::optional<std::size_t> second;
};

// Scans from the first row; only a strictly smaller distance takes over, so
// ties keep the earlier row. The column holds at least one row.
NearestRows FindNearestRows(const std::vector<double>& source, double value)
{
    NearestRows rows;
    std::optional<std::size_t> nearest;
    double best = std::numeric_limits<double>::max();
    for (std::size_t row = 0; row < source.size(); ++row) {
        const double distance = std::fabs(source[row] - value);
        if (distance < best) {
            rows.second = nearest;
            nearest = row;
            best = distance;
        }
    }
    rows.nearest = nearest.value_or(0);
    return rows;
}

double ValueAt(const std::vector<double>& column, std::size_t row)
{
    return row < column.size() ? column[row] : CEngineHardnessConvertTable::kBlank;
}

// One table's conversion. A value means the walk ends with it; none means the
// walk goes on with `carried` as the result so far.
std::optional<double> ConvertThrough(const CEngineHardnessConvertTable& table, double value, int fromType,
                                     int toType, double& carried)
{
    const std::vector<double>& source = *table.GetHardnessColumnArray(fromType);
    const std::vector<double>& target = *table.GetHardnessColumnArray(toType);
    carried = CEngineHardnessConvertTable::kBlank;
    if (target.empty())
        return std::nullopt;
    const NearestRows rows = FindNearestRows(source, value);
    const double m = ValueAt(target, rows.nearest);
    // A blank at the nearest row gives nothing from this table.
    if (CEngineHardnessConvertTable::IsBlank(m))
        return std::nullopt;
    carried = m;
    if (!rows.second || CEngineHardnessConvertTable::IsBlank(source[*rows.second]) || *rows.second >= target.size())
        return std::nullopt;
    const double l = target[*rows.second];
    const double gN = source[rows.nearest];
    const double gS = source[*rows.second];
    // Without a usable second point (a blank there, or a source value equal to
    // the nearest one) the nearest row's value stands.
    if (CEngineHardnessConvertTable::IsBlank(l) || std::fabs(gN - gS) <= kEqualSource)
        return std::nullopt;
    // The straight line through both rows, also beyond the nearest one.
    return m * (value - gS) / (gN - gS) + l * (value - gN) / (gS - gN);
}

// "DIN" before "din" before "Dio": compared in upper case, as Windows lists a
// folder, and exactly where that leaves a tie.
bool ListedBefore(const std::pair<std::wstring, fs::path>& a, const std::pair<std::wstring, fs::path>& b)
{
    const QString upperA = QString::fromStdWString(a.first).toUpper();
    const QString upperB = QString::fromStdWString(b.first).toUpper();
    const int order = QString::compare(upperA, upperB, Qt::CaseSensitive);
    return order != 0 ? order < 0 : a.first < b.first;
}

// The folder's regular files that a reading considers (names and paths),
// passing over folders, names starting with "." and names that are no text.
std::vector<std::pair<std::wstring, fs::path>> ListTableFiles(const fs::path& folder)
{
    std::vector<std::pair<std::wstring, fs::path>> files;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code kindError;
        if (!entry->is_regular_file(kindError))
            continue;
        std::wstring name;
        try {
            name = KyFolders::FromPath(entry->path().filename());
        } catch (const KyText::ConversionError&) {
            continue;
        }
        if (name.empty() || name.front() == L'.')
            continue;
        files.emplace_back(std::move(name), entry->path());
    }
    std::sort(files.begin(), files.end(), ListedBefore);
    return files;
}

std::optional<fs::path> TableFile(const fs::path& folder, const std::wstring& name)
{
    if (!CEngineHardnessConvertManager::IsTableFileName(name))
        return std::nullopt;
    try {
        return folder / KyFolders::ToPath(name);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

CEngineHardnessConvertManager::CEngineHardnessConvertManager() = default;

CEngineHardnessConvertManager::~CEngineHardnessConvertManager() = default;

void CEngineHardnessConvertManager::Default()
{
    m_tables = EngineHardnessBuiltinTables::Build();
    m_selectTable = kDefaultTable;
    m_selectHardnessValue = kDefaultValueType;
}

std::optional<fs::path> CEngineHardnessConvertManager::GetConvertTableFolder()
{
    const std::wstring appData = EngineApplicationManager()->GetAppDataPath();
    if (appData.empty())
        return std::nullopt;
    try {
        return KyFolders::ToPath(KyFolders::Join(appData, kFolderName));
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

bool CEngineHardnessConvertManager::IsTableFileName(std::wstring_view name)
{
    constexpr std::wstring_view kLeavesFolder(L"/\\\0", 3);
    return !name.empty() && name.front() != L'.' && name.find_first_of(kLeavesFolder) == std::wstring_view::npos;
}

int CEngineHardnessConvertManager::WriteProperty()
{
    const std::optional<fs::path> folder = GetConvertTableFolder();
    if (!folder)
        return 0;
    std::error_code folderError;
    fs::create_directories(*folder, folderError);
    if (!fs::is_directory(*folder, folderError))
        return 0;
    std::set<fs::path> written;
    for (const CEngineHardnessConvertTable& table : m_tables) {
        const std::optional<fs::path> file = TableFile(*folder, table.GetTableName());
        if (!file || !EngineHardnessConvertArchive::Save(*file, table))
            return 0;
        written.insert(*file);
    }
    // Tables taken out of the set would come back with the next reading. An
    // empty set is no set to keep (it reads back as the built-in one), and
    // writing it before any reading must not cost the stored tables.
    if (m_tables.empty())
        return 1;
    for (const auto& [name, file] : ListTableFiles(*folder)) {
        CEngineHardnessConvertTable stale;
        std::error_code error;
        if (!written.count(file) && EngineHardnessConvertArchive::Load(file, stale))
            fs::remove(file, error);
    }
    return 1;
}

int CEngineHardnessConvertManager::ReadProperty()
{
    m_tables.clear();
    if (const std::optional<fs::path> folder = GetConvertTableFolder()) {
        for (const auto& [name, file] : ListTableFiles(*folder)) {
            CEngineHardnessConvertTable table;
            if (EngineHardnessConvertArchive::Load(file, table) && IsTableFileName(table.GetTableName()))
                m_tables.push_back(std::move(table));
        }
    }
    if (m_tables.empty())
        Default();
    return 1;
}

int CEngineHardnessConvertManager::IsExistConvertValue(const wchar_t* name, int type, double value) const
{
    const std::wstring_view wanted = name ? name : L"";
    for (const CEngineHardnessConvertTable& table : m_tables) {
        if (table.GetTableName() != wanted)
            continue;
        if (!table.GetColumnInclude(type))
            return 0;
        if (InRange(*table.GetHardnessColumnArray(type), value))
            return 1;
    }
    return 0;
}

double CEngineHardnessConvertManager::GetConvertValue(double value, int fromType, int toType) const
{
    if (fromType == toType)
        return value;
    double result = CEngineHardnessConvertTable::kBlank;
    for (const CEngineHardnessConvertTable& table : m_tables) {
        // Each table answers only for values within its own source range, so
        // that a later table of the name serves what an earlier one lacks.
        if (table.GetTableName() != m_selectTable || !table.GetColumnInclude(fromType) ||
            !table.GetColumnInclude(toType) || !InRange(*table.GetHardnessColumnArray(fromType), value))
            continue;
        if (const std::optional<double> converted = ConvertThrough(table, value, fromType, toType, result))
            return *converted;
    }
    return result;
}

CEngineHardnessConvertManager* EngineHardnessConvertManager()
{
    static CEngineHardnessConvertManager manager;
    return &manager;
}
