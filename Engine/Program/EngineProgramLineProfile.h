#pragma once
// CEngineProgramLineProfile: the line-profile program. It keeps the registry
// key of its report options (given at construction; copies keep it) and writes
// the Excel report of a profile drawn with the line-profile tool: the distance
// and the red, green, blue and gray values along the line (at most 100
// samples), their statistics over every point, and up to two pictures.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Program/EngineProgramReportFlagsAtKey.h"

#include <string>

class CEngineInputObjectLineProfile;

class ENGINE_API CEngineProgramLineProfile : public CEngineProgramReportFlagsAtKey
{
public:
    explicit CEngineProgramLineProfile(const std::wstring& key);
    CEngineProgramLineProfile(const CEngineProgramLineProfile&) = default;
    CEngineProgramLineProfile& operator=(const CEngineProgramLineProfile&) = default;
    virtual ~CEngineProgramLineProfile();

    // Writes the report of the tool's last profile: at the path when it ends
    // in ".xls" or ".xlsx" (any case), else into that folder under the dated
    // name "LineProfile_YYYYMMDD.xlsx". Either picture may be null. On success
    // the report is opened; a failed save shows message 8104. A null profile
    // or path writes nothing.
    void SendExcel(CEngineInputObjectLineProfile* profile, const wchar_t* path, const wchar_t* picture1,
                   const wchar_t* picture2);
};
