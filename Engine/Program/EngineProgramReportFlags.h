#pragma once
// CEngineProgramReportFlags: the three report options of the manual count,
// which derives from it: "Include Image", "Include Graph" and "AutoSave" under
// the key path the host passes, as in CEngineProgramReportOptions, except that
// SetReportAutoSave writes the flag only (no chooser, no folder).

#include "Engine/Foundation/EngineExport.h"

#include <string>

class ENGINE_API CEngineProgramReportFlags
{
public:
    int IsReportIncludeImage(const std::wstring& key) const;
    int IsReportIncludeGraph(const std::wstring& key) const;
    int IsReportAutoSave(const std::wstring& key) const;

    void SetReportIncludeImage(const std::wstring& key, int value);
    void SetReportIncludeGraph(const std::wstring& key, int value);
    void SetReportAutoSave(const std::wstring& key, int on);

protected:
    CEngineProgramReportFlags() = default;
    CEngineProgramReportFlags(const CEngineProgramReportFlags&) = default;
    CEngineProgramReportFlags& operator=(const CEngineProgramReportFlags&) = default;
    ~CEngineProgramReportFlags() = default;
};
