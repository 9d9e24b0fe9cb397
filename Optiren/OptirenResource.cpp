#include "Optiren/OptirenResource.h"

#include "Optiren/ScopedResourceModule.h"
#include "Platform/Folders/KyFolders.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <map>

namespace OptirenResource {

namespace {

std::atomic<const ScopedResourceModule*> g_current = nullptr;

// The Korean table compiled into the library.
const std::map<std::wstring, std::wstring, std::less<>>& BuiltinTable()
{
    static const auto table = [] {
        QFile file(QStringLiteral(":/Optiren/Builtin/strings.tsv"));
        return file.open(QIODevice::ReadOnly) ? ScopedResourceModule::ParseTable(file.readAll())
                                              : std::map<std::wstring, std::wstring, std::less<>>();
    }();
    return table;
}

} // namespace

std::wstring LibraryFolder()
{
    return KyFolders::ModuleFolder(reinterpret_cast<const void*>(&LibraryFolder));
}

std::wstring LanguageLibraryPath(int languageCode)
{
    std::wstring path = LibraryFolder() + L"/Resource/";
    if (languageCode == kEnglish)
        path += L"En/";
    else if (languageCode == kKorean)
        path += L"Ko/";
    return path + L"Optiren.Resource.rcc";
}

QString MapRoot(int languageCode)
{
    switch (languageCode) {
    case kEnglish:
        return QStringLiteral("/Optiren/En");
    case kKorean:
        return QStringLiteral("/Optiren/Ko");
    default:
        return QStringLiteral("/Optiren/Root");
    }
}

const ScopedResourceModule* CurrentModule()
{
    return g_current;
}

const ScopedResourceModule* SetCurrentModule(const ScopedResourceModule* module)
{
    return g_current.exchange(module);
}

std::wstring String(std::wstring_view id)
{
    if (const ScopedResourceModule* module = g_current; module && module->Contains(id))
        return module->String(id);
    const auto& table = BuiltinTable();
    const auto found = table.find(id);
    return found == table.end() ? std::wstring() : found->second;
}

QString Text(std::wstring_view id)
{
    return QString::fromStdWString(String(id));
}

} // namespace OptirenResource

ScopedResourceHandle::ScopedResourceHandle(const ScopedResourceModule* module)
    : m_previous(OptirenResource::SetCurrentModule(module))
{
}

ScopedResourceHandle::~ScopedResourceHandle()
{
    OptirenResource::SetCurrentModule(m_previous);
}
