#pragma once
// The language resources of the camera library: where its language libraries
// lie, the current resource module (the one a running dialog takes its texts
// from) and the text lookup with the built-in Korean table as fallback.

#include "Optiren/OptirenExport.h"

#include <string>
#include <string_view>

class QString;
class ScopedResourceModule;

namespace OptirenResource {

// Language codes.
constexpr int kEnglish = 0;
constexpr int kKorean = 1;

// The folder that holds the camera library itself.
OPTIREN_API std::wstring LibraryFolder();
// The language library of a code: "<library folder>/Resource/Ko/Optiren.Resource.rcc"
// for 1, ".../En/..." for 0, and directly in "Resource" for any other code.
OPTIREN_API std::wstring LanguageLibraryPath(int languageCode);
// The map root a language library of that code is registered under.
OPTIREN_API QString MapRoot(int languageCode);

// The module dialogs take their texts from; null: the built-in table.
OPTIREN_API const ScopedResourceModule* CurrentModule();
// Makes the module current and returns the previous one.
OPTIREN_API const ScopedResourceModule* SetCurrentModule(const ScopedResourceModule* module);

// The text of an id from the current module, else from the built-in table;
// empty when neither has it.
OPTIREN_API std::wstring String(std::wstring_view id);
OPTIREN_API QString Text(std::wstring_view id);
// The resource path of a picture of the current module, else the built-in one.
OPTIREN_API QString Picture(const QString& name);

} // namespace OptirenResource

// Makes a module current for its lifetime (a dialog's run) and restores the
// previous one afterwards.
class OPTIREN_API ScopedResourceHandle
{
public:
    explicit ScopedResourceHandle(const ScopedResourceModule* module);
    ScopedResourceHandle(const ScopedResourceHandle&) = delete;
    ScopedResourceHandle& operator=(const ScopedResourceHandle&) = delete;
    ~ScopedResourceHandle();

private:
    const ScopedResourceModule* m_previous;
};
