#pragma once
// CEngineHardnessConvertTable: one hardness conversion table, rows of
// equivalent values with one column per hardness value type. Row r is element
// r of every included column; a column whose include flag is 0 is ignored by
// the conversions even when it holds values. -1 marks a row without a figure
// on that scale (a blank). The name identifies the table in its set and names
// its settings archive.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Hardness/EngineHardnessValueType.h"

#include <array>
#include <string>
#include <vector>

class ENGINE_API CEngineHardnessConvertTable
{
public:
    // The value of a row that has no figure on a scale.
    static constexpr double kBlank = -1.0;

    CEngineHardnessConvertTable();
    CEngineHardnessConvertTable(const CEngineHardnessConvertTable&) = default;
    CEngineHardnessConvertTable& operator=(const CEngineHardnessConvertTable&) = default;
    virtual ~CEngineHardnessConvertTable();

    // Tables are equal when their names are, exactly (case counts).
    int operator==(const CEngineHardnessConvertTable& other) const { return m_name == other.m_name ? 1 : 0; }
    int operator!=(const CEngineHardnessConvertTable& other) const { return m_name != other.m_name ? 1 : 0; }

    std::wstring GetTableName() const { return m_name; }
    void SetTableName(const wchar_t* name) { m_name = name ? name : L""; }

    // The column of a value type (0 to 22), edited in place through the
    // pointer; null for any other index.
    std::vector<double>* GetHardnessColumnArray(int type);
    const std::vector<double>* GetHardnessColumnArray(int type) const;
    // The include flag of a value type; other indexes are ignored (set) or 0 (get).
    void SetColumnInclude(int type, int include);
    int GetColumnInclude(int type) const;

    // A value within 1e-8 of -1 is a blank.
    static bool IsBlank(double value);

private:
    std::wstring m_name;
    std::array<std::vector<double>, kHardnessValueTypeCount> m_columns;
    std::array<int, kHardnessValueTypeCount> m_include{};
};
