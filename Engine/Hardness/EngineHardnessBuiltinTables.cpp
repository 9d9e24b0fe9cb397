/*
 * Turns CSV text compiled into the program into conversion tables, in the fixed order of the list
 * below. Build reads one resource per list entry and hands its bytes to FromCsv, which splits them
 * into lines and cells, maps the header cells to value types and then appends one figure per
 * included column for each row. Lines and cells are views into the caller's text, so that text has
 * to stay alive until FromCsv returns.
 */
#include "Engine/Hardness/EngineHardnessBuiltinTables.h"

#include <QFile>
#include <QString>

#include <charconv>
#include <string>
#include <system_error>

namespace EngineHardnessBuiltinTables {
namespace {

struct BuiltinTable
{
    const wchar_t* name;
    const char* file;
};

// "Astm Catridge Brass" is spelt so on purpose: the name is the table's
// identity and its file name in the settings folder.
constexpr BuiltinTable kTables[] = {
    {L"Basic Hard", "basic-hard.csv"},
    {L"Basic Soft", "basic-soft.csv"},
    {L"Astm Hard", "astm-hard.csv"},
    {L"Astm Soft", "astm-soft.csv"},
    {L"Astm Catridge Brass", "astm-catridge-brass.csv"},
    {L"Astm Wrought Aluminum", "astm-wrought-aluminum.csv"},
    {L"Astm Copper", "astm-copper.csv"},
    {L"Astm Nickel", "astm-nickel.csv"},
    {L"Astm Alloyed White Irons", "astm-alloyed-white-irons.csv"},
    {L"BS", "bs.csv"},
    {L"DIN", "din.csv"},
    {L"SAE Steel 1", "sae-steel-1.csv"},
};

constexpr const char* kResourceFolder = ":/Engine/HardnessTables/";

// The lines of the text without their line ends (LF or CR LF).
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further LF, end is npos and substr takes all that is left. Text that ends in
        // LF gives no extra empty line, because the loop stops once nothing remains.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Splits at every comma, with no quoting. An empty cell keeps its place: "60,,697" gives "60", ""
// and "697", so that a cell's index stays its column's index.
std::vector<std::string_view> Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    while (true) {
        const std::size_t comma = line.find(',');
        cells.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return cells;
        line.remove_prefix(comma + 1);
    }
}

int ValueTypeOf(std::string_view name)
{
    // Widens character by character, which suits plain ASCII headers. The match is exact, case and
    // spaces included.
    const std::wstring wide(name.begin(), name.end());
    for (int type = 0; type < kHardnessValueTypeCount; ++type)
        if (wide == GetHardnessValueTypeName(type))
            return type;
    return -1;
}

double CellValue(std::string_view cell)
{
    double value = CEngineHardnessConvertTable::kBlank;
    // from_chars ignores the locale, so the decimal sign is a point on every system. The check on
    // end makes "12.5x" a blank instead of 12.5.
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size())
        return CEngineHardnessConvertTable::kBlank;
    return value;
}

} // namespace

CEngineHardnessConvertTable FromCsv(const wchar_t* name, std::string_view text)
{
    CEngineHardnessConvertTable table;
    table.SetTableName(name);
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty())
        return table;
    // One entry per header cell: its value type, or -1 for a column to skip. Skipped columns keep
    // their entry so that the index still fits the cells of each row.
    std::vector<int> types;
    for (std::string_view header : Cells(lines.front())) {
        // A type named twice keeps its first column.
        const int type = ValueTypeOf(header);
        // The include flag doubles as the record of the types this header has already named.
        const bool fresh = type >= 0 && !table.GetColumnInclude(type);
        types.push_back(fresh ? type : -1);
        if (fresh)
            table.SetColumnInclude(type, 1);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::vector<std::string_view> cells = Cells(lines[i]);
        for (std::size_t column = 0; column < types.size(); ++column) {
            if (types[column] < 0)
                continue;
            // Every row adds one value to each included column, blank or not. Leaving out a
            // missing cell would shift the later figures of that column against the other columns.
            const double value = column < cells.size() ? CellValue(cells[column]) : CEngineHardnessConvertTable::kBlank;
            table.GetHardnessColumnArray(types[column])->push_back(value);
        }
    }
    return table;
}

std::vector<CEngineHardnessConvertTable> Build()
{
    std::vector<CEngineHardnessConvertTable> tables;
    tables.reserve(std::size(kTables));
    for (const BuiltinTable& builtin : kTables) {
        QFile file(QString::fromLatin1(kResourceFolder) + QString::fromLatin1(builtin.file));
        // A resource that does not open counts as empty text, so its table is still added under
        // its name, without rows, and the order of the set holds.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        tables.push_back(FromCsv(builtin.name, std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }
    return tables;
}

} // namespace EngineHardnessBuiltinTables
