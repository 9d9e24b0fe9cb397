/*
 * Builds a manager's library folder and record path from its maker, solution and area names,
 * creating the area's folder on the way.
 */
#include "Dantrel/ManagerFolders.h"

#include "Platform/Folders/KyFolders.h"

namespace ManagerFolders {

Paths Make(const std::wstring& makerName, const std::wstring& solutionName, const wchar_t* area)
{
    const std::wstring folder = KyFolders::LibraryDataFolder(makerName, solutionName, L"Dantrel");
    // Going on would join the area to an empty root, as in "/Hardness".
    if (folder.empty())
        return {};
    const std::wstring areaFolder = folder + L"/" + area;
    KyFolders::CreateFolders(areaFolder);
    return {folder, areaFolder + L"/Activated.ini"};
}

} // namespace ManagerFolders
