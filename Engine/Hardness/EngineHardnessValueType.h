#pragma once
// HARDNESS_VALUE_TYPE: the 23 hardness value types, the column vocabulary of
// the hardness conversion tables and of the hardness reports, with the one
// table of their display names.

#include "Engine/Foundation/EngineExport.h"

enum HARDNESS_VALUE_TYPE {
    HARDNESS_HV = 0,  // Vickers
    HARDNESS_HK,      // Knoop
    HARDNESS_HB,      // Brinell
    HARDNESS_HBS,     // Brinell, steel ball
    HARDNESS_HS,      // Shore scleroscope
    HARDNESS_HBW,     // Brinell, tungsten carbide ball
    HARDNESS_HRA,     // Rockwell A to K
    HARDNESS_HRB,
    HARDNESS_HRC,
    HARDNESS_HRD,
    HARDNESS_HRE,
    HARDNESS_HRF,
    HARDNESS_HRG,
    HARDNESS_HRH,
    HARDNESS_HRK,
    HARDNESS_HR15N,   // superficial Rockwell
    HARDNESS_HR30N,
    HARDNESS_HR45N,
    HARDNESS_HR15T,
    HARDNESS_HR30T,
    HARDNESS_HR45T,
    HARDNESS_HR15W,
    HARDNESS_TENS,    // tensile strength
};

// The number of value types, ids 0 to 22.
inline constexpr int kHardnessValueTypeCount = 23;

// The display name of a value type ("HV" ... "TENS"); empty for other ids.
ENGINE_API const wchar_t* GetHardnessValueTypeName(int type);
