/*
 * Creates the library's one resource object on first use and reads texts through it.
 */
#include "Dantrel/DantrelResource.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Ui/ModuleResources.h"

namespace DantrelResource {

ModuleResources& Resources()
{
    // A function's own address identifies the module whose folder is wanted.
    static ModuleResources resources(L"Dantrel",
                                     KyFolders::ModuleFolder(reinterpret_cast<const void*>(&Resources)));
    return resources;
}

QString Text(std::wstring_view id)
{
    return QString::fromStdWString(Resources().String(id));
}

} // namespace DantrelResource
