/*
 * Gives the grain-size settings their starting values and hands storage and reporting to the
 * shared archive and report helpers.
 */
#include "Engine/Program/EngineProgramGrainsize.h"

#include "Engine/Program/EngineProgramArchive.h"
#include "Engine/Program/EngineProgramTablesReport.h"

CEngineProgramGrainsize::CEngineProgramGrainsize()
{
    DefaultProperty();
}

CEngineProgramGrainsize::~CEngineProgramGrainsize() = default;

// The constructor runs this after the member initialisers, so a default changed only in the header
// has no effect. The base class's report options are not touched.
void CEngineProgramGrainsize::DefaultProperty()
{
    m_method = kMethodIntercept;
    m_interceptPattern = 0;
    m_interceptPatternSize = 90;
    m_interceptLineCount = 10;
    m_interceptCircleCount = 3;
    m_boundaryType = 0;
    m_sensitivityType = 1;
    m_planimetricSmooth = 20.0;
    m_planimetricTolerance = 10.0;
    m_standard = 0;
}

int CEngineProgramGrainsize::WriteProperty(const wchar_t* name) const
{
    return EngineProgramArchive::Write(name, kDefaultName, *this);
}

int CEngineProgramGrainsize::ReadProperty(const wchar_t* name)
{
    return EngineProgramArchive::Read(name, kDefaultName, *this);
}

void CEngineProgramGrainsize::SendExcel(CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file,
                                        const wchar_t* picture1, const wchar_t* picture2)
{
    // No setting is passed on: the report depends only on the sheet name and the arguments.
    EngineProgramTablesReport::Send(kSheetName, first, second, file, picture1, picture2);
}
