/*
 * Answers text and picture lookups for the viewer. The text overloads all end in the one that
 * takes a string key, which asks the language module first and then the built-in table. That table
 * is parsed on first use and kept for the rest of the run.
 */
#include "Velkaro/VelkaroResource.h"

#include "Platform/Ui/ScopedResourceModule.h"

#include <QFile>

#include <atomic>
#include <map>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVelkaroResources()
{
    // Resources in a static library are registered only if something refers to them; these macros
    // make that reference.
    Q_INIT_RESOURCE(Tolm_builtin);
    Q_INIT_RESOURCE(VelkaroPictures);
}

namespace VelkaroResource {

namespace {

using StringTable = std::map<std::wstring, std::wstring, std::less<>>;

// Holds no ownership: set it to null before the module is destroyed.
std::atomic<const ScopedResourceModule*> g_module = nullptr;

const StringTable& BuiltinTable()
{
    static const StringTable table = [] {
        InitBuiltinResources();
        QFile file(QStringLiteral(":/Velkaro/Builtin/strings.tsv"));
        return file.open(QIODevice::ReadOnly) ? ScopedResourceModule::ParseTable(file.readAll()) : StringTable();
    }();
    return table;
}

} // namespace

void InitBuiltinResources()
{
    static const bool done = [] {
        InitVelkaroResources();
        return true;
    }();
    (void)done;
}

std::wstring LanguageLibraryPath(const std::wstring& programFolder)
{
    return programFolder + L"/Resource/Ko/Tolm.Resource.rcc";
}

QString LanguageLibraryMapRoot()
{
    return QStringLiteral("/Velkaro/Ko");
}

void SetLanguageModule(const ScopedResourceModule* module)
{
    g_module = module;
}

const ScopedResourceModule* LanguageModule()
{
    return g_module;
}

std::wstring String(std::wstring_view key)
{
    // The pointer is read once, so the test and the lookup use the same module. The fallback works
    // per key, so a partly filled module still gets its other texts from the built-in table.
    if (const ScopedResourceModule* module = g_module; module && module->Contains(key))
        return module->String(key);
    const StringTable& table = BuiltinTable();
    const auto found = table.find(key);
    return found == table.end() ? std::wstring() : found->second;
}

std::wstring String(int id)
{
    // Ids share the key space of the dialog texts: 107 is looked up as "107".
    return String(std::to_wstring(id));
}

QString Text(int id)
{
    return QString::fromStdWString(String(id));
}

QString Text(std::wstring_view key)
{
    return QString::fromStdWString(String(key));
}

QString PicturePath(int id)
{
    InitBuiltinResources();
    return QStringLiteral(":/Velkaro/Pictures/%1.png").arg(id);
}

QIcon ButtonIcon(int normalId, int hotId)
{
    QIcon icon;
    icon.addFile(PicturePath(normalId), QSize(), QIcon::Normal);
    icon.addFile(PicturePath(hotId), QSize(), QIcon::Active);
    return icon;
}

} // namespace VelkaroResource
