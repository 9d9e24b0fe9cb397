/*
 * Maps a value type id to its display name through a table indexed by the id.
 */
#include "Engine/Hardness/EngineHardnessValueType.h"

namespace {

// The order must follow the enum, since the id is the index.
constexpr const wchar_t* kNames[kHardnessValueTypeCount] = {
    L"HV",    L"HK",    L"HB",    L"HBS",   L"HS",    L"HBW",   L"HRA",   L"HRB",
    L"HRC",   L"HRD",   L"HRE",   L"HRF",   L"HRG",   L"HRH",   L"HRK",   L"HR15N",
    L"HR30N", L"HR45N", L"HR15T", L"HR30T", L"HR45T", L"HR15W", L"TENS",
};

// 22 + 1 = 23 holds while TENS stays last.
static_assert(HARDNESS_TENS + 1 == kHardnessValueTypeCount);

} // namespace

const wchar_t* GetHardnessValueTypeName(int type)
{
    return type >= 0 && type < kHardnessValueTypeCount ? kNames[type] : L"";
}
