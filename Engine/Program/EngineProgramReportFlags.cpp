/*
 * Pairs the key path passed on each call with a fixed value name and hands both to ReadFlag or
 * WriteFlag, so the class holds no state and a query reads the flag again each time.
 */
#include "Engine/Program/EngineProgramReportFlags.h"

#include "Engine/Report/EngineProgramReportOptions.h"

using namespace EngineProgramReportValue;

int CEngineProgramReportFlags::IsReportIncludeImage(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeImage);
}

int CEngineProgramReportFlags::IsReportIncludeGraph(const std::wstring& key) const
{
    return ReadFlag(key, kIncludeGraph);
}

int CEngineProgramReportFlags::IsReportAutoSave(const std::wstring& key) const
{
    return ReadFlag(key, kAutoSave);
}

// The int goes to WriteFlag as given, not reduced to 0 or 1.
void CEngineProgramReportFlags::SetReportIncludeImage(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeImage, value);
}

void CEngineProgramReportFlags::SetReportIncludeGraph(const std::wstring& key, int value)
{
    WriteFlag(key, kIncludeGraph, value);
}

void CEngineProgramReportFlags::SetReportAutoSave(const std::wstring& key, int on)
{
    WriteFlag(key, kAutoSave, on);
}
