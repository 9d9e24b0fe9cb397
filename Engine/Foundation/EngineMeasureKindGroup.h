#pragma once
// Measurement kinds share per-kind settings in 19 groups: the display flags of
// the display properties and the result-display sets of the application manager.

namespace EngineMeasureKind {

inline constexpr int kGroupCount = 19;
// The analysis-program object, which has a result-display set of its own (the 20th).
inline constexpr int kProgramObject = 1100;

// The group (0 to 18) of a measurement or constructed-measurement type id; -1
// for any other id.
inline int Group(int typeId)
{
    switch (typeId) {
    case 1001: return 0;
    case 1002: case 10006: return 1;
    case 1003: case 10007: return 2;
    case 1008: case 10008: return 3;
    case 1006: return 4;
    case 1005: return 5;
    case 1007: return 6;
    case 1004: case 10009: return 7;
    case 10004: return 8;
    case 10001: return 9;
    case 10011: return 10;
    case 10012: return 11;
    case 10003: return 12;
    case 10015: return 13;
    case 10002: return 14;
    case 10013: return 15;
    case 10014: return 16;
    case 10005: return 17;
    case 10010: return 18;
    default: return -1;
    }
}

} // namespace EngineMeasureKind
