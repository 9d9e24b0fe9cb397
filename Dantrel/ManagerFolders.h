#pragma once
// The folders of a manager of the library: "<local app data>/<maker>/
// <solution>/Dantrel" and the area's folder in it ("Counter", "Hardness"),
// which holds the area's record of the last activated device.

#include "Dantrel/DantrelExport.h"

#include <string>

namespace ManagerFolders {

struct Paths
{
    // The library's folder; empty when there is no home for the settings.
    std::wstring appData;
    // "<area>/Activated.ini" in it; empty with it.
    std::wstring activatedFile;
};

// Creates the area's folder and gives both paths; empty ones without a home.
DANTREL_API Paths Make(const std::wstring& makerName, const std::wstring& solutionName, const wchar_t* area);

} // namespace ManagerFolders
