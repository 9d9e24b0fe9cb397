#pragma once
// ModuleResources: the language resources of a module that keeps resources
// built into itself (the camera and serial libraries). It knows where the
// module's language libraries lie beside it, which loaded library is current
// (the one a running dialog takes its texts from) and looks texts and pictures
// up there first, then in the Korean table compiled into the module under
// ":/<Module>/Builtin".

#include "Platform/KyPlatformExport.h"

#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class ScopedResourceModule;

class KYPLATFORM_API ModuleResources
{
public:
    // Language codes.
    static constexpr int kEnglish = 0;
    static constexpr int kKorean = 1;

    // The module's name (also the stem of its language libraries) and the
    // folder that holds the module's file.
    ModuleResources(std::wstring moduleName, std::wstring libraryFolder);
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

    const std::wstring& LibraryFolder() const { return m_folder; }
    // "<library folder>/Resource/Ko/<Module>.Resource.rcc" for 1, ".../En/..."
    // for 0, and directly in "Resource" for any other code.
    std::wstring LanguageLibraryPath(int languageCode) const;
    // The map root a language library of that code is registered under.
    QString MapRoot(int languageCode) const;

    // The module dialogs take their texts from; null: the built-in table.
    const ScopedResourceModule* CurrentModule() const { return m_current; }
    // Makes the module current and returns the previous one.
    const ScopedResourceModule* SetCurrentModule(const ScopedResourceModule* module);

    // The text of an id from the current module, else from the built-in table;
    // empty when neither has it.
    std::wstring String(std::wstring_view id) const;
    // The resource path of a picture: the current module's when it holds one of
    // that name, else the built-in one.
    QString Picture(const QString& name) const;

    // Makes a module current for its lifetime (a dialog's run) and restores the
    // previous one afterwards.
    class KYPLATFORM_API ScopedCurrent
    {
    public:
        ScopedCurrent(ModuleResources& resources, const ScopedResourceModule* module);
        ScopedCurrent(const ScopedCurrent&) = delete;
        ScopedCurrent& operator=(const ScopedCurrent&) = delete;
        ~ScopedCurrent();

    private:
        ModuleResources& m_resources;
        const ScopedResourceModule* m_previous;
    };

private:
    using StringTable = std::map<std::wstring, std::wstring, std::less<>>;
    const StringTable& BuiltinTable() const;

    const std::wstring m_module;
    const std::wstring m_folder;
    std::atomic<const ScopedResourceModule*> m_current = nullptr;
    mutable std::once_flag m_builtinLoaded;
    mutable StringTable m_builtin;
};
