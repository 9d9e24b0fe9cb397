/*
 * Passes the library's resource lookups to one shared ModuleResources object, and lets
 * ScopedResourceHandle switch the current module for the length of a scope.
 */
#include "Optiren/OptirenResource.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Ui/ModuleResources.h"

#include <QString>

namespace OptirenResource {

namespace {

ModuleResources& Resources()
{
    // Built at the first call, so use during static initialisation elsewhere also works. The
    // function's own address tells ModuleFolder which module to look for.
    static ModuleResources resources(L"Optiren", KyFolders::ModuleFolder(reinterpret_cast<const void*>(&Resources)));
    return resources;
}

} // namespace

std::wstring LibraryFolder()
{
    return Resources().LibraryFolder();
}

std::wstring LanguageLibraryPath(int languageCode)
{
    return Resources().LanguageLibraryPath(languageCode);
}

QString MapRoot(int languageCode)
{
    return Resources().MapRoot(languageCode);
}

const ScopedResourceModule* CurrentModule()
{
    return Resources().CurrentModule();
}

const ScopedResourceModule* SetCurrentModule(const ScopedResourceModule* module)
{
    return Resources().SetCurrentModule(module);
}

std::wstring String(std::wstring_view id)
{
    return Resources().String(id);
}

QString Text(std::wstring_view id)
{
    return QString::fromStdWString(String(id));
}

QString Picture(const QString& name)
{
    return Resources().Picture(name);
}

} // namespace OptirenResource

// Keeps the module that SetCurrentModule hands back, for the destructor to restore. Nested handles
// must therefore end in reverse order.
ScopedResourceHandle::ScopedResourceHandle(const ScopedResourceModule* module)
    : m_previous(OptirenResource::SetCurrentModule(module))
{
}

ScopedResourceHandle::~ScopedResourceHandle()
{
    OptirenResource::SetCurrentModule(m_previous);
}
