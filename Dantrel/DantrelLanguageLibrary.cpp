/*
 * Keeps one loaded language library together with its code, and changes the two only after a load
 * has succeeded.
 */
#include "Dantrel/DantrelLanguageLibrary.h"

#include "Dantrel/DantrelErrorBox.h"
#include "Dantrel/DantrelResource.h"
#include "Platform/Ui/ModuleResources.h"
#include "Platform/Ui/ScopedResourceModule.h"

DantrelLanguageLibrary::DantrelLanguageLibrary() : m_language(ModuleResources::kKorean) {}

// Defined here because the unique_ptr needs the complete ScopedResourceModule to delete it.
DantrelLanguageLibrary::~DantrelLanguageLibrary() = default;

void DantrelLanguageLibrary::LoadKorean()
{
    if (!SetLanguage(ModuleResources::kKorean))
        DantrelErrorBox::Show(DantrelErrorBox::kResourceBroken);
}

bool DantrelLanguageLibrary::SetLanguage(int languageCode)
{
    const ModuleResources& resources = DantrelResource::Resources();
    // Loaded into a local first, so a failure returns before the old library is replaced.
    auto library = ScopedResourceModule::Load(resources.LanguageLibraryPath(languageCode),
                                              resources.MapRoot(languageCode));
    if (!library)
        return false;
    m_library = std::move(library);
    m_language = languageCode;
    return true;
}
