/*
 * Reads and writes report flags under m_reportKey, the key path held by the object, through
 * ReadFlag and WriteFlag; the flags themselves are not kept in the object, so objects with the
 * same key address the same flags.
 */
#include "Engine/Program/EngineProgramReportFlagsAtKey.h"

#include "Engine/Report/EngineProgramReportOptions.h"

using namespace EngineProgramReportValue;

int CEngineProgramReportFlagsAtKey::IsReportIncludeImage() const
{
    return ReadFlag(m_reportKey, kIncludeImage);
}

int CEngineProgramReportFlagsAtKey::IsReportIncludeGraph() const
{
    return ReadFlag(m_reportKey, kIncludeGraph);
}

int CEngineProgramReportFlagsAtKey::IsReportAutoSave() const
{
    return ReadFlag(m_reportKey, kAutoSave);
}

void CEngineProgramReportFlagsAtKey::SetReportIncludeImage(int value)
{
    WriteFlag(m_reportKey, kIncludeImage, value);
}

void CEngineProgramReportFlagsAtKey::SetReportIncludeGraph(int value)
{
    WriteFlag(m_reportKey, kIncludeGraph, value);
}

void CEngineProgramReportFlagsAtKey::SetReportAutoSave(int on)
{
    WriteFlag(m_reportKey, kAutoSave, on);
}
