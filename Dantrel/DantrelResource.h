#pragma once
// The language resources of the serial-instrument library: its language
// libraries lie in "Resource/Ko|En" beside it ("Dantrel.Resource.rcc"); texts
// and pictures come from the current module (the one a running setup sheet
// takes them from), else from the Korean resources built into the library.
// Picture "1025.png" holds the setup pages' icons: a gear, then a plug.

#include "Dantrel/DantrelExport.h"

#include <QString>

#include <string_view>

class ModuleResources;
class ScopedResourceModule;

namespace DantrelResource {

DANTREL_API ModuleResources& Resources();

// The text of an id from the current module, else from the built-in table.
DANTREL_API QString Text(std::wstring_view id);

// Makes a module current for its lifetime (a setup sheet's run) and restores
// the previous one afterwards.
class DANTREL_API ScopedCurrentModule
{
public:
    explicit ScopedCurrentModule(const ScopedResourceModule* module);
    ScopedCurrentModule(const ScopedCurrentModule&) = delete;
    ScopedCurrentModule& operator=(const ScopedCurrentModule&) = delete;
    ~ScopedCurrentModule();

private:
    const ScopedResourceModule* m_previous;
};

} // namespace DantrelResource
