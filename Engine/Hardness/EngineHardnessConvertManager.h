#pragma once
// CEngineHardnessConvertManager: a set of hardness conversion tables, the one
// the conversions use (selected by name) and a value type kept for the host.
// EngineHardnessConvertManager() is the process-wide set; a host may also make
// sets of its own. Each table is stored as one settings archive named like the
// table in the folder "ConvertTable" of the application-data folder; the host
// calls WriteProperty and ReadProperty itself, and the selection is never
// stored. There is no lock: a host keeps its calls on one thread at a time.
//
// A converted value comes from the first selected table that carries both
// scales and whose source column holds the value within the range of its
// figures: the row nearest to the value and the row that was nearest before it
// in the scan give the straight line through them. -1 means no conversion.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Hardness/EngineHardnessConvertTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ENGINE_API CEngineHardnessConvertManager
{
public:
    // The folder of the table archives below the application-data folder.
    static constexpr const wchar_t* kFolderName = L"ConvertTable";

    // An empty set, no table selected ("") and value type -1.
    CEngineHardnessConvertManager();
    CEngineHardnessConvertManager(const CEngineHardnessConvertManager&) = default;
    CEngineHardnessConvertManager& operator=(const CEngineHardnessConvertManager&) = default;
    virtual ~CEngineHardnessConvertManager();

    // The tables in set order, edited in place by the host.
    std::vector<CEngineHardnessConvertTable>* GetConvertTable() { return &m_tables; }
    const std::vector<CEngineHardnessConvertTable>* GetConvertTable() const { return &m_tables; }

    void SetSelectTable(const wchar_t* name) { m_selectTable = name ? name : L""; }
    std::wstring GetSelectTable() const { return m_selectTable; }
    void SetSelectHardnessValue(int type) { m_selectHardnessValue = type; }
    int GetSelectHardnessValue() const { return m_selectHardnessValue; }

    // Replaces the set by the twelve built-in tables and selects "Basic Hard"
    // and HRC. Nothing is written.
    void Default();

    // Writes every table to its file, in set order: 1, or 0 at the first
    // table that cannot be written (a name that cannot be a file name, see
    // IsTableFileName, or a failed write), the tables before it written and
    // the rest not. After a complete write of a set that is not empty the
    // folder's other files that read as table archives are removed, so that a
    // table taken out of the set stays out. 0 while the application-data
    // folder is unknown.
    int WriteProperty();
    // Replaces the set by the tables of the folder's files, in the order of
    // their names compared without case (as Windows lists them); folders,
    // names starting with "." (temporary files) and files that do not read
    // whole as a table archive, or hold a name that could not be written back,
    // are passed over. With no table read the set is the built-in one. The
    // selection is kept (unless the built-in set is taken). Always 1.
    int ReadProperty();

    // Walks the tables of that name in order: 0 at the first that does not
    // carry the type, 1 at the first whose column holds the value within the
    // range of its figures (blanks are no figures; a column without figures
    // has no range); 0 when the walk ends.
    int IsExistConvertValue(const wchar_t* name, int type, double value) const;
    // The value on scale toType through the selected table; the value itself
    // for equal types; -1 when no table converts it.
    double GetConvertValue(double value, int fromType, int toType) const;

    // A table name that can be its file name in the folder: not empty, not
    // "." or "..", not starting with "." (the names passed over when reading)
    // and without '/', '\' or NUL.
    static bool IsTableFileName(std::wstring_view name);
    // The folder of the table archives; none while the application-data folder
    // is unknown.
    static std::optional<std::filesystem::path> GetConvertTableFolder();

private:
    std::vector<CEngineHardnessConvertTable> m_tables;
    std::wstring m_selectTable;
    int m_selectHardnessValue = -1;
};

// The process-wide set, made on first use.
ENGINE_API CEngineHardnessConvertManager* EngineHardnessConvertManager();
