/*
 * Finds a module's texts and pictures in the current language library first and in the built-in
 * resources second. The current library is a non-owning atomic pointer, which ScopedCurrent swaps
 * in and later restores; whoever sets it must keep the library alive while it is current.
 */
#include "Platform/Ui/ModuleResources.h"

#include "Platform/Ui/ScopedResourceModule.h"

#include <QFile>

ModuleResources::ModuleResources(std::wstring moduleName, std::wstring libraryFolder)
    : m_module(std::move(moduleName)), m_folder(std::move(libraryFolder))
{
}

std::wstring ModuleResources::LanguageLibraryPath(int languageCode) const
{
    std::wstring path = m_folder + L"/Resource/";
    if (languageCode == kEnglish)
        path += L"En/";
    else if (languageCode == kKorean)
        path += L"Ko/";
    return path + m_module + L".Resource.rcc";
}

// The root has no leading colon; ScopedResourceModule adds it when it builds a resource path.
QString ModuleResources::MapRoot(int languageCode) const
{
    const QString module = QString::fromStdWString(m_module);
    switch (languageCode) {
    case kEnglish:
        return QStringLiteral("/%1/En").arg(module);
    case kKorean:
        return QStringLiteral("/%1/Ko").arg(module);
    default:
        return QStringLiteral("/%1/Root").arg(module);
    }
}

const ScopedResourceModule* ModuleResources::SetCurrentModule(const ScopedResourceModule* module)
{
    return m_current.exchange(module);
}

const ModuleResources::StringTable& ModuleResources::BuiltinTable() const
{
    // Threads that arrive together wait for a single load. If the file can't be opened the table
    // stays empty, and later calls don't try again.
    std::call_once(m_builtinLoaded, [this] {
        QFile file(QStringLiteral(":/%1/Builtin/strings.tsv").arg(QString::fromStdWString(m_module)));
        if (file.open(QIODevice::ReadOnly))
            m_builtin = ScopedResourceModule::ParseTable(file.readAll());
    });
    return m_builtin;
}

std::wstring ModuleResources::String(std::wstring_view id) const
{
    // The pointer is read once, so the check and the lookup use the same library even if another
    // thread switches it. An id present with an empty text returns that empty text and doesn't
    // reach the built-in table.
    if (const ScopedResourceModule* module = m_current; module && module->Contains(id))
        return module->String(id);
    const StringTable& table = BuiltinTable();
    const auto found = table.find(id);
    return found == table.end() ? std::wstring() : found->second;
}

QString ModuleResources::Picture(const QString& name) const
{
    if (const ScopedResourceModule* module = m_current) {
        const QString path = module->Picture(name);
        // The library's Picture only builds a path, so its existence is checked here.
        if (QFile::exists(path))
            return path;
    }
    return QStringLiteral(":/%1/Builtin/%2").arg(QString::fromStdWString(m_module), name);
}

// Scopes must end in reverse order of their creation, because each restores the pointer it found.
ModuleResources::ScopedCurrent::ScopedCurrent(ModuleResources& resources, const ScopedResourceModule* module)
    : m_resources(resources), m_previous(resources.SetCurrentModule(module))
{
}

ModuleResources::ScopedCurrent::~ScopedCurrent()
{
    m_resources.SetCurrentModule(m_previous);
}
