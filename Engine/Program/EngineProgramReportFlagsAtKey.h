#pragma once
// CEngineProgramReportFlagsAtKey: the three report options of the line profile,
// which derives from it, under the key path given at construction: "Include
// Image", "Include Graph" and "AutoSave" as in CEngineProgramReportFlags, whose
// SetReportAutoSave writes the flag only. Copies keep the key.

#include "Engine/Foundation/EngineExport.h"

#include <string>

class ENGINE_API CEngineProgramReportFlagsAtKey
{
public:
    int IsReportIncludeImage() const;
    int IsReportIncludeGraph() const;
    int IsReportAutoSave() const;

    void SetReportIncludeImage(int value);
    void SetReportIncludeGraph(int value);
    void SetReportAutoSave(int on);

protected:
    explicit CEngineProgramReportFlagsAtKey(const std::wstring& key) : m_reportKey(key) {}
    CEngineProgramReportFlagsAtKey(const CEngineProgramReportFlagsAtKey&) = default;
    CEngineProgramReportFlagsAtKey& operator=(const CEngineProgramReportFlagsAtKey&) = default;
    ~CEngineProgramReportFlagsAtKey() = default;

private:
    std::wstring m_reportKey;
};
