#include "Engine/Program/EngineProgramArchive.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Platform/Folders/KyFolders.h"

namespace EngineProgramArchive {

std::wstring KeyOf(const wchar_t* name, const wchar_t* defaultName)
{
    if (name)
        return name;
    // An unknown folder stays unknown: no Program folder is made relative to
    // the current folder, and the archive then refuses the key.
    const std::wstring appData = EngineApplicationManager()->GetAppDataPath();
    if (!appData.empty())
        KyFolders::CreateFolders(KyFolders::Join(appData, kProgramFolder));
    return std::wstring(kProgramFolder) + L'\\' + defaultName;
}

} // namespace EngineProgramArchive
