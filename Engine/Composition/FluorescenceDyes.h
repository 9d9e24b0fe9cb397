#pragma once
// FluorescenceDyes: the built-in list of fluorescent dyes of the fluorescence
// dialog, 154 dyes in eight groups. Each dye has its name and the colour whose
// bytes mask a layer's pixels; the dyes are numbered 1 to 154 through the
// groups in table order. White dyes leave a layer unchanged.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <span>

struct FluorescenceDye
{
    const wchar_t* name;
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    // 0x00BBGGRR.
    constexpr uint32_t ColourRef() const
    {
        return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
    }
};

struct FluorescenceDyeGroup
{
    const wchar_t* name;
    // How many dyes of the table, following the groups before, are the group's.
    int count;
};

namespace FluorescenceDyes {

constexpr int kDyeCount = 154;
constexpr int kGroupCount = 8;

// The dyes in table order (dye number k is entry k - 1).
ENGINE_API std::span<const FluorescenceDye> Dyes();
ENGINE_API std::span<const FluorescenceDyeGroup> Groups();

} // namespace FluorescenceDyes
