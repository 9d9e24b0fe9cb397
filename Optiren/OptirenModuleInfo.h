#pragma once
// The two records that cross from the camera library to its host: one
// connected camera, and one setup entry of the active camera.

#include "Optiren/OptirenExport.h"

#include <cstdint>
#include <string>

// One connected camera, as a family found it.
struct OPTIREN_API __OptirenModuleInfo
{
    std::wstring ModuleName;  // module name of the family that found it
    int32_t Type = 0;         // 1 capture device, 3 USB camera or emulator
    std::wstring DisplayName; // the menu entry
    std::wstring GUID;        // identifies the camera in its family; empty: chosen by Order
    int32_t Order = 0;        // index among the cameras of its family

    bool operator==(const __OptirenModuleInfo&) const = default;
};

// One setup entry of the active camera; the id goes back to SetupDevice.
struct OPTIREN_API __OptirenSetupProp
{
    std::wstring Name;
    uint32_t Id = 0;

    bool operator==(const __OptirenSetupProp&) const = default;
};
