/*
 * Holds a fixed table of dye names with a colour each, and a second table that cuts it into headed
 * groups. A group stores only its length, so its dyes are found by adding up the lengths before
 * it; the order of both tables is therefore part of the data. Both are compile-time constants, and
 * callers get read-only spans over them.
 */
#include "Engine/Composition/FluorescenceDyes.h"

#include <array>

namespace {

// Each row is a name and its red, green and blue from 0 to 255. Rows must stay in the order of
// kGroups, since nothing in a row names its group. Colours repeat, with 192, 32, 32 on many rows,
// so a colour does not identify a dye. The size is fixed by kDyeCount: a row too many does not
// compile, but a row too few does and leaves a zeroed entry at the end.
constexpr std::array<FluorescenceDye, FluorescenceDyes::kDyeCount> kDyes = {{
    // Reactive and conjugated probes
    {L"Hydroxycoumarin", 101, 0, 168},
    {L"Aminocoumarin", 0, 26, 255},
    {L"Methoxycoumarin", 77, 0, 230},
    {L"Cascade Blue", 48, 0, 255},
    {L"Pacific Blue", 0, 77, 255},
    {L"Pacific Orange", 149, 255, 0},
    {L"Lucifer Yellow", 66, 255, 0},
    {L"NBD", 106, 255, 0},
    {L"R-Phycoerythrin (PE)", 248, 255, 0},
    {L"PE-Cy5 conjugates", 192, 32, 32},
    {L"PE-Cy7 conjugates", 192, 32, 32},
    {L"Red 613", 255, 126, 0},
    {L"PerCP", 192, 32, 32},
    {L"TruRed", 192, 32, 32},
    {L"FluorX", 36, 255, 0},
    {L"Fluorescein", 33, 255, 0},
    {L"BODIPY-FL", 7, 255, 0},
    {L"TRITC", 226, 255, 0},
    {L"X-Rhodamine", 240, 255, 0},
    {L"Lissamine Rhodamine B", 248, 216, 0},
    {L"Texas Red", 255, 118, 0},
    {L"Allophycocyanin (APC)", 192, 32, 32},
    {L"APC-Cy7 conjugates", 192, 32, 32},
    // Alexa Fluor dyes
    {L"Alexa Fluor 350", 0, 10, 255},
    {L"Alexa Fluor 405", 54, 0, 255},
    {L"Alexa Fluor 430", 109, 255, 0},
    {L"Alexa Fluor 488", 33, 255, 0},
    {L"Alexa Fluor 500", 55, 255, 0},
    {L"Alexa Fluor 514", 117, 255, 0},
    {L"Alexa Fluor 532", 164, 255, 0},
    {L"Alexa Fluor 546", 226, 255, 0},
    {L"Alexa Fluor 555", 211, 255, 0},
    {L"Alexa Fluor 568", 255, 165, 0},
    {L"Alexa Fluor 594", 255, 106, 0},
    {L"Alexa Fluor 610", 255, 63, 0},
    {L"Alexa Fluor 633", 255, 0, 0},
    {L"Alexa Fluor 647", 192, 32, 32},
    {L"Alexa Fluor 660", 192, 32, 32},
    {L"Alexa Fluor 680", 192, 32, 32},
    {L"Alexa Fluor 700", 192, 32, 32},
    {L"Alexa Fluor 750", 192, 32, 32},
    {L"Alexa Fluor 790", 192, 32, 32},
    // Cy dyes
    {L"Cy2", 0, 255, 51},
    {L"Cy3", 219, 255, 0},
    {L"Cy3B", 226, 255, 0},
    {L"Cy3.5", 255, 192, 0},
    {L"Cy5", 192, 32, 32},
    {L"Cy5.5", 192, 32, 32},
    {L"Cy7", 192, 32, 32},
    // DyLight dyes
    {L"DyLight 350", 23, 0, 255},
    {L"DyLight 405", 57, 0, 255},
    {L"DyLight 488", 29, 255, 0},
    {L"DyLight 549", 240, 255, 0},
    {L"DyLight 594", 255, 106, 0},
    {L"DyLight 633", 192, 32, 32},
    {L"DyLight 649", 192, 32, 32},
    {L"DyLight 680", 192, 32, 32},
    {L"DyLight 750", 192, 32, 32},
    {L"DyLight 800", 192, 32, 32},
    // Nucleic acid probes
    {L"Hoechst 33342", 0, 219, 255},
    {L"DAPI", 0, 77, 255},
    {L"Hoechst 33258", 0, 194, 255},
    {L"SYTOX Blue", 0, 204, 255},
    {L"Chromomycin A3", 237, 255, 0},
    {L"Mithramycin", 237, 255, 0},
    {L"YOYO-1", 0, 255, 13},
    {L"Ethidium Bromide", 255, 98, 0},
    {L"Acridine Orange", 73, 255, 0},
    {L"SYTOX Green", 47, 255, 0},
    {L"TOTO-1, TO-PRO-1", 84, 255, 0},
    {L"Thiazole Orange", 73, 255, 0},
    {L"Propidium Iodide (PI)", 255, 110, 0},
    {L"LDS 751", 255, 149, 0},
    {L"7-AAD", 255, 0, 0},
    {L"SYTOX Orange", 219, 255, 0},
    {L"TOTO-3, TO-PRO-3", 192, 32, 32},
    {L"DRAQ5", 192, 32, 32},
    // Cell function probes
    {L"Indo-1", 255, 255, 255},
    {L"Fluo-3", 58, 255, 0},
    {L"DCFH", 91, 255, 0},
    {L"DHR", 87, 255, 0},
    {L"SNARF", 255, 255, 255},
    // Fluorescent Proteins
    {L"Y66H", 0, 10, 255},
    {L"Y66F", 0, 255, 26},
    {L"EBFP", 0, 41, 255},
    {L"EBFP2", 0, 41, 255},
    {L"Azurite", 0, 36, 255},
    {L"GFPuv", 0, 255, 26},
    {L"T-Sapphire", 4, 255, 0},
    {L"TagBFP", 0, 87, 255},
    {L"Cerulean", 0, 179, 255},
    {L"mCFP", 0, 179, 255},
    {L"ECFP", 0, 189, 255},
    {L"CyPet", 0, 189, 255},
    {L"Y66W", 0, 230, 255},
    {L"dKeima-Red", 255, 114, 0},
    {L"mKeima-Red", 255, 98, 0},
    {L"TagCFP", 0, 204, 255},
    {L"AmCyan1", 0, 250, 255},
    {L"mTFP1 (Teal)", 0, 255, 230},
    {L"S65A", 0, 255, 77},
    {L"Midoriishi-Cyan", 0, 255, 191},
    {L"Wild Type GFP", 0, 255, 26},
    {L"S65C", 0, 255, 38},
    {L"TurboGFP", 0, 255, 102},
    {L"TagGFP", 0, 255, 64},
    {L"TagGFP2", 0, 255, 51},
    {L"AcGFP1", 0, 255, 0},
    {L"S65L", 0, 255, 0},
    {L"Emerald", 0, 255, 13},
    {L"S65T", 4, 255, 0},
    {L"EGFP", 0, 255, 38},
    {L"Azami-Green", 0, 255, 64},
    {L"ZsGreen1", 0, 255, 64},
    {L"Dronpa-Green", 29, 255, 0},
    {L"TagYFP", 51, 255, 0},
    {L"EYFP", 62, 255, 0},
    {L"Topaz", 62, 255, 0},
    {L"Venus", 66, 255, 0},
    {L"mCitrine", 69, 255, 0},
    {L"YPet", 73, 255, 0},
    {L"TurboYFP", 102, 255, 0},
    {L"PhiYFP", 98, 255, 0},
    {L"PhiYFP-m", 98, 255, 0},
    {L"ZsYellow1", 106, 255, 0},
    {L"mBanana", 157, 255, 0},
    {L"Kusabira-Orange", 179, 255, 0},
    {L"mOrange", 189, 255, 0},
    {L"mOrange2", 200, 255, 0},
    {L"mKO", 179, 255, 0},
    {L"TurboRFP", 233, 255, 0},
    {L"tdTomato", 255, 251, 0},
    {L"DsRed-Express2", 255, 251, 0},
    {L"TagRFP", 255, 239, 0},
    {L"DsRed monomer", 255, 208, 0},
    {L"DsRed2 (\"RFP\")", 255, 247, 0},
    {L"mStrawberry", 255, 192, 0},
    {L"TurboFP602", 255, 169, 0},
    {L"AsRed2", 255, 208, 0},
    {L"mFRP1", 255, 149, 0},
    {L"J-Red", 255, 137, 0},
    {L"mCherry", 255, 137, 0},
    {L"HcRed1", 255, 106, 0},
    {L"mKate2", 255, 47, 0},
    {L"Katushka (TurboFP635)", 255, 39, 0},
    {L"mKate (TagFP635)", 255, 39, 0},
    {L"TurboFP635", 255, 39, 0},
    {L"mPlum", 255, 0, 0},
    {L"mRaspberry", 255, 78, 0},
    {L"mNeptune", 255, 0, 0},
    {L"E2-Crimson", 255, 0, 0},
    // Other probes
    {L"Monochlorobimane", 0, 107, 255},
    {L"Calcein", 26, 255, 0},
    {L"HyPer", 22, 255, 0},
}};

// Lengths in table order. A group's first dye is at the sum of the lengths above it: Cy dyes start
// at 23 + 19 = 42, which is Cy2, and run to 48, which is Cy7. A new dye needs its row inside the
// group's block, and that group's count and kDyeCount raised with it. The total checked below does
// not notice a row put into another group's block.
constexpr std::array<FluorescenceDyeGroup, FluorescenceDyes::kGroupCount> kGroups = {{
    {L"Reactive and conjugated probes", 23},
    {L"Alexa Fluor dyes", 19},
    {L"Cy dyes", 7},
    {L"DyLight dyes", 10},
    {L"Nucleic acid probes", 18},
    {L"Cell function probes", 5},
    {L"Fluorescent Proteins", 69},
    {L"Other probes", 3},
}};

// Being constexpr, the sum is available to the static_assert below: 23 + 19 + 7 + 10 + 18 + 5 + 69
// + 3 = 154.
constexpr int GroupTotal()
{
    int total = 0;
    for (const FluorescenceDyeGroup& group : kGroups)
        total += group.count;
    return total;
}
// Stops the build when a group's count changes without kDyeCount, or the reverse; it compares
// totals, not the rows themselves.
static_assert(GroupTotal() == FluorescenceDyes::kDyeCount, "every dye belongs to one group");

} // namespace

namespace FluorescenceDyes {

// The span points at static constant data, so it stays valid for the whole run and may be read
// from several threads at once.
std::span<const FluorescenceDye> Dyes()
{
    return kDyes;
}

// To walk the dyes by group, keep a running start: take count dyes of Dyes() from there, then add
// count to it. It begins at 0, is 23, 42 and 49 after the first three groups, and 154 after the
// last.
std::span<const FluorescenceDyeGroup> Groups()
{
    return kGroups;
}

} // namespace FluorescenceDyes
