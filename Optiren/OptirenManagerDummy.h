#pragma once
// COptirenManagerDummy: the interface through which a camera device calls back
// into its manager. The order of the virtual operations is fixed; this base
// answers as a manager without language library or folder would.

#include "Optiren/OptirenExport.h"

#include <string>

class ScopedResourceModule;

class OPTIREN_API COptirenManagerDummy
{
public:
    virtual ~COptirenManagerDummy() = default;

    // The live frame geometry changed. Takes the manager's lock, so a device
    // calls it only while it holds none of its own locks.
    virtual void NotifyFormatChange() {}
    // The loaded language library of the camera library, null when none.
    virtual const ScopedResourceModule* GetResourceInnstance() { return nullptr; }
    // The folder of the device property archives, without a trailing '/'.
    virtual std::wstring GetAppDataPath() { return {}; }
};
