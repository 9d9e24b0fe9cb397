#pragma once
// The hardness testers as data. Each tester belongs to a group that shares
// one command set (request texts, the codes whose turret place the model
// records itself, the answers waited for and how long, the polled codes and
// the answers' line delimiter) and one reply parser (HardnessReplyParser.h);
// each has its own row of defaults. The model classes
// (HardnessDeviceModels.h) each take their row.

#include "Dantrel/DantrelExport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CHardnessDeviceBase;

namespace HardnessModelTable {

enum class Group
{
    MitutoyoHM,      // the HM and HV testers: "#" commands, forces in mN or N
    MitutoyoHM221,   // other timer and force commands, forces set by value
    MitutoyoMVK,     // a reduced "#" set; the turret is not driven
    FutureTechFM700, // STX commands ended by ETX
    MatsuzawaMMTX3,  // STX commands; forces by a fixed table; the turret is not driven
    MatsuzawaX7,     // STX commands ended by CR alone; forces by list index
    NotUseSerial,    // no link: nothing sent, the turret recorded
};

struct CommandSet
{
    std::vector<std::pair<uint32_t, const wchar_t*>> requests;
    // Codes without a request whose place the model records as the turret position.
    std::vector<std::pair<uint32_t, int>> turretPlaces;
    std::vector<uint32_t> waitedCodes;
    // Answer waits in milliseconds; the others wait 5000.
    std::vector<std::pair<uint32_t, int>> timeouts;
    std::vector<int> pollCodes;
    // Of the tester's answer lines.
    const char* delimiter;
};

struct Row
{
    const wchar_t* name;
    Group group;
    // Without a link the serial settings and the delay keep their values.
    bool useSerial;
    // CSerialDevicePropertiesBase's stop-bits code (one or two).
    int stopBits;
    std::array<double, 4> lenses;
    std::array<int, 2> indenters;
    // In grams-force, ascending.
    std::vector<double> forces;
    double currentForce;
    // The lamp levels code 3 accepts; none when it cannot be set.
    std::optional<std::pair<int, int>> illumination;
};

DANTREL_API const CommandSet& Commands(Group group);

// The model's defaults into its settings, under its device lock.
DANTREL_API void ApplyDefaults(CHardnessDeviceBase& device, const Row& row);
// The request text of a code; empty when the group has none.
DANTREL_API std::wstring Request(const Row& row, uint32_t code);
// The turret place a code records without a request; none for other codes.
DANTREL_API std::optional<int> TurretPlace(const Row& row, uint32_t code);
DANTREL_API int IsWaitReply(const Row& row, uint32_t code);
DANTREL_API int ReplyTimeout(const Row& row, uint32_t code);
DANTREL_API int PollSignals(const Row& row, std::vector<int>& codes);

// The rows, in the manager's list order.
DANTREL_API extern const Row kNotUseSerial;
DANTREL_API extern const Row kMitutoyoHM101;
DANTREL_API extern const Row kMitutoyoHM112;
DANTREL_API extern const Row kMitutoyoHM114;
DANTREL_API extern const Row kMitutoyoHM122;
DANTREL_API extern const Row kMitutoyoHM124;
DANTREL_API extern const Row kMitutoyoHM221;
DANTREL_API extern const Row kMitutoyoHV112;
DANTREL_API extern const Row kMitutoyoHV114;
DANTREL_API extern const Row kMitutoyoMVKH1;
DANTREL_API extern const Row kMitutoyoMVKH2;
DANTREL_API extern const Row kMitutoyoMVKH3;
DANTREL_API extern const Row kFutureTechFM700;
DANTREL_API extern const Row kMatsuzawaMMTX3;
DANTREL_API extern const Row kMatsuzawaMMTX7;
DANTREL_API extern const Row kMatsuzawaVMTX7;

} // namespace HardnessModelTable
