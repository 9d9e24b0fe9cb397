#pragma once
// The language resources of the serial-instrument library: its language
// libraries lie in "Resource/Ko|En" beside it ("Dantrel.Resource.rcc"); texts
// and pictures come from the current module (the one a running setup sheet
// takes them from), else from the Korean resources built into the library.
// Picture "1025.png" holds the setup pages' icons: a gear, then a plug. A
// setup sheet makes its manager's library current while it runs
// (ModuleResources::ScopedCurrent).

#include "Dantrel/DantrelExport.h"

#include <QString>
#include <string_view>

class ModuleResources;

namespace DantrelResource {

DANTREL_API ModuleResources& Resources();

// The text of an id from the current module, else from the built-in table.
DANTREL_API QString Text(std::wstring_view id);

} // namespace DantrelResource
