#pragma once
// CEngineProgramReportOptions: the six report options of the cast-iron,
// grain-size and particle-analysis programs, which derive from it. They are
// per-user registry values under a key path the host passes to every accessor
// ("SOFTWARE\<maker>\<solution>\..."), read and written at once, never cached:
//   "Include Image", "Include Graph", "Include Data", "Include Statistic" and
//   "AutoSave" (integers, 1 when missing), "AutoSavePath" (a folder, text).
// Readers open the key without creating it; setters create it. A key path the
// registry layer refuses reads as missing and is written nowhere.
//
// EngineProgramReportValue holds what the three-option forms of the manual
// count and the line profile share with it.

#include "Engine/Foundation/EngineExport.h"

#include <optional>
#include <string>

namespace EngineProgramReportValue {

inline constexpr const wchar_t* kIncludeImage = L"Include Image";
inline constexpr const wchar_t* kIncludeGraph = L"Include Graph";
inline constexpr const wchar_t* kIncludeData = L"Include Data";
inline constexpr const wchar_t* kIncludeStatistic = L"Include Statistic";
inline constexpr const wchar_t* kAutoSave = L"AutoSave";
inline constexpr const wchar_t* kAutoSavePath = L"AutoSavePath";

// The integer value under the key; 1 when the key or the value is missing or
// unreadable.
ENGINE_API int ReadFlag(const std::wstring& key, const wchar_t* valueName);
// Writes the integer value, creating the key when it does not exist.
ENGINE_API void WriteFlag(const std::wstring& key, const wchar_t* valueName, int value);

// Asks the user for an existing folder in a non-native folder chooser without
// parent and title, started at `start`; it runs on the GUI thread, also when
// called from another one. No value when cancelled or without a Qt application.
ENGINE_API std::optional<std::wstring> ChooseFolder(const std::wstring& start);

} // namespace EngineProgramReportValue

class ENGINE_API CEngineProgramReportOptions
{
public:
    int IsReportIncludeImage(const std::wstring& key) const;
    int IsReportIncludeGraph(const std::wstring& key) const;
    int IsReportIncludeData(const std::wstring& key) const;
    int IsReportIncludeStatistic(const std::wstring& key) const;
    int IsReportAutoSave(const std::wstring& key) const;

    void SetReportIncludeImage(const std::wstring& key, int value);
    void SetReportIncludeGraph(const std::wstring& key, int value);
    void SetReportIncludeData(const std::wstring& key, int value);
    void SetReportIncludeStatistic(const std::wstring& key, int value);
    // Writes "AutoSave"; when on is non-zero, also lets the user choose the
    // folder, starting at the stored one, and writes the choice to
    // "AutoSavePath" (the stored folder again when the chooser is cancelled).
    // Nothing, and no chooser, when the key cannot be created.
    void SetReportAutoSave(const std::wstring& key, int on);

    // The stored folder; empty when the key or the value is missing or the
    // folder is not an existing directory (the stored value is left alone).
    std::wstring GetReportAutoSavePath(const std::wstring& key) const;

protected:
    CEngineProgramReportOptions() = default;
    CEngineProgramReportOptions(const CEngineProgramReportOptions&) = default;
    CEngineProgramReportOptions& operator=(const CEngineProgramReportOptions&) = default;
    ~CEngineProgramReportOptions() = default;
};
