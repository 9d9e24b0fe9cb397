/*
 * Holds the fixed data of the hardness testers and the few functions that read it. A model's row
 * names a group, Commands turns the group into its command set, and Request, TurretPlace,
 * IsWaitReply, ReplyTimeout and PollSignals each look up one signal code or list in that set.
 * ApplyDefaults goes the other way and writes a row into a device's settings under the device
 * lock. The shared lists must stay above the command sets and rows that copy them, because objects
 * in one source file are initialized in the order of their definition.
 */
#include "Dantrel/Hardness/HardnessModelTable.h"

#include "Dantrel/HardnessDeviceBase.h"

#include <algorithm>
#include <mutex>

namespace HardnessModelTable {

namespace {

using D = CHardnessDeviceBase;
using S = CSerialDevicePropertiesBase;
using P = CHardnessDevicePropertiesBase;

// The STX-framed commands; the literals are split so that no letter joins a
// hexadecimal escape.
#define STX L"\x02"
#define ETX L"\x03"

constexpr unsigned int kBaudRate = 9600;
constexpr unsigned int kDataBits = 8;
constexpr int kSerialDelay = 500;

// For the sets that have no turret requests: the code of each lens or indenter and the place to
// record for it, 0 to 3 for lenses A to D.
const std::vector<std::pair<uint32_t, int>> kRecordedTurret{
    {D::kSignalLensA, 0},     {D::kSignalLensA + 1, 1},     {D::kSignalLensA + 2, 2},
    {D::kSignalLensA + 3, 3}, {D::kSignalIndenterA, D::kTurretIndenterA}, {D::kSignalIndenterB, D::kTurretIndenterB}};

// Shared by the three Mitutoyo sets, so it also lists codes that one of them has no request for,
// such as 3 and 10 in the MVK set. Code 14 is not in it, so IsWaitReply gives 0 for the HM-221's
// force command.
const std::vector<uint32_t> kMitutoyoWaited{1, 2, 3, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22};
const std::vector<uint32_t> kStxWaited{3, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22};
// Codes missing from these lists get kDefaultReplyTimeout from ReplyTimeout.
const std::vector<std::pair<uint32_t, int>> kModeTimeouts{{D::kSignalRemote, 1000}, {D::kSignalLocal, 1000}};
const std::vector<std::pair<uint32_t, int>> kMatsuzawaTimeouts{
    {D::kSignalRemote, 1000}, {D::kSignalLocal, 1000}, {D::kSignalForceQuery, 500}};

// The braces follow the member order of CommandSet: requests, recorded turret places, waited
// codes, timeouts, polled codes, delimiter. The two code lists have the same type in part, so a
// swapped entry may still compile.
const CommandSet kMitutoyoHMCommands{
    {{1, L"#REMOTE\r\n"},
     {2, L"#LOCAL\r\n"},
     {3, L"#LAMP %d\r\n"},
     {5, L"#TABLE ?\r\n"},
     {6, L"#TIMER ?\r\n"},
     {7, L"#TIMER %d\r\n"},
     {10, L"#TURRET L\r\n"},
     {11, L"#TURRET R\r\n"},
     {12, L"#START\r\n"},
     {13, L"#FORCE ?\r\n"},
     {16, L"#TURRET ?\r\n"},
     {17, L"#TURRET OA\r\n"},
     {18, L"#TURRET OB\r\n"},
     {19, L"#TURRET OC\r\n"},
     {20, L"#TURRET OD\r\n"},
     {21, L"#TURRET IA\r\n"},
     {22, L"#TURRET IB\r\n"}},
    {},
    kMitutoyoWaited,
    kModeTimeouts,
    {D::kSignalForceQuery},
    "\r\n"};

// Differs from the HM set in the timer texts of codes 6 and 7 and in having code 14. It is a group
// of its own also because its force answers are scaled differently in the reply parser.
const CommandSet kMitutoyoHM221Commands{
    {{1, L"#REMOTE\r\n"},
     {2, L"#LOCAL\r\n"},
     {3, L"#LAMP %d\r\n"},
     {5, L"#TABLE ?\r\n"},
     {6, L"#DURATIONTIME ?\r\n"},
     {7, L"#DURATIONTIME %d\r\n"},
     {10, L"#TURRET L\r\n"},
     {11, L"#TURRET R\r\n"},
     {12, L"#START\r\n"},
     {13, L"#FORCE ?\r\n"},
     {14, L"#FORCE %/1000f\r\n"},
     {16, L"#TURRET ?\r\n"},
     {17, L"#TURRET OA\r\n"},
     {18, L"#TURRET OB\r\n"},
     {19, L"#TURRET OC\r\n"},
     {20, L"#TURRET OD\r\n"},
     {21, L"#TURRET IA\r\n"},
     {22, L"#TURRET IB\r\n"}},
    {},
    kMitutoyoWaited,
    kModeTimeouts,
    {D::kSignalForceQuery},
    "\r\n"};

// With no request for the lens and indenter codes, the turret position comes from kRecordedTurret
// instead of from an answer.
const CommandSet kMitutoyoMVKCommands{{{1, L"#REMOTE\r\n"},
                                       {2, L"#LOCAL\r\n"},
                                       {6, L"#LOADTIMER ?\r\n"},
                                       {7, L"#LOADTIMER %d\r\n"},
                                       {12, L"#START\r\n"},
                                       {13, L"#LOADWEIGHT ?\r\n"}},
                                      kRecordedTurret,
                                      kMitutoyoWaited,
                                      kModeTimeouts,
                                      {D::kSignalForceQuery},
                                      "\r\n"};

// Nothing is polled here, so PollSignals returns 0. Codes 21 and 22 send the same text, and the
// reply parser knows one indenter name for this group, which gives place 4. The lamp level is
// padded to two digits: level 5 goes out as LT05.
const CommandSet kFutureTechFM700Commands{{{3, STX L"LT%02d\r\n"},
                                           {12, STX L"SG" ETX L"\r\n"},
                                           {17, STX L"LA" ETX L"\r\n"},
                                           {18, STX L"LB" ETX L"\r\n"},
                                           {19, STX L"LC" ETX L"\r\n"},
                                           {20, STX L"LD" ETX L"\r\n"},
                                           {21, STX L"TL" ETX L"\r\n"},
                                           {22, STX L"TL" ETX L"\r\n"}},
                                          {},
                                          kStxWaited,
                                          {},
                                          {},
                                          "\r\n"};

// The requests end in CR LF but the answers are split at CR alone. A line feed left at the start
// of the next answer is removed by the parser's cleaning step.
const CommandSet kMatsuzawaMMTX3Commands{
    {{3, STX L"LT%02d\r\n"}, {12, STX L"SG\r\n"}, {13, STX L"RP\r\n"}},
    kRecordedTurret,
    kStxWaited,
    kMatsuzawaTimeouts,
    {D::kSignalForceQuery},
    "\r"};

// The one set that polls the turret as well as the force: the RT answer names the place, so no
// places are recorded.
const CommandSet kMatsuzawaX7Commands{{{3, STX L"LT%02d\r"},
                                       {4, STX L"RL\r"},
                                       {12, STX L"SG\r"},
                                       {13, STX L"RP\r"},
                                       {16, STX L"RT\r"},
                                       {17, STX L"LA\r"},
                                       {18, STX L"LB\r"},
                                       {19, STX L"LC\r"},
                                       {20, STX L"LD\r"},
                                       {21, STX L"TH\r"},
                                       {22, STX L"TK\r"}},
                                      {},
                                      kStxWaited,
                                      kMatsuzawaTimeouts,
                                      {D::kSignalForceQuery, D::kSignalTurretQuery},
                                      "\r"};

// Also what Commands falls back to. Empty lists make Request return an empty text, IsWaitReply 0
// and PollSignals 0.
const CommandSet kNotUseSerialCommands{{}, kRecordedTurret, {}, {}, {}, "\r\n"};

#undef STX
#undef ETX

// Returns a pointer into the table, or null when the code is absent, so that a stored 0 (the place
// of lens A) stays distinct from "not found". The pointer remains good because the tables live as
// long as the program. With a repeated code the first pair would win.
template <class Value> const Value* Find(const std::vector<std::pair<uint32_t, Value>>& pairs, uint32_t code)
{
    const auto found = std::find_if(pairs.begin(), pairs.end(), [code](const auto& p) { return p.first == code; });
    return found == pairs.end() ? nullptr : &found->second;
}

// In grams-force and ascending. Each row takes its own copy, and ApplyDefaults copies that again
// into the settings, so a user's changes to a force list never reach these.
const std::vector<double> kMitutoyoLowForces{10, 25, 50, 100, 200, 300, 500, 1000};
const std::vector<double> kMitutoyoMicroForces{1, 2, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};
const std::vector<double> kMatsuzawaMicroForces{1, 3, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000};
const std::vector<double> kVickersForces{1000, 2000, 3000, 5000, 10000, 20000, 30000, 50000};
const std::pair<int, int> kMitutoyoLamp{0, 15};
const std::pair<int, int> kSixBitLamp{0, 63};
// This range starts at 1, not 0 like the other two; its top value still fits the two digits of the
// LT request.
const std::pair<int, int> kX7Lamp{1, 64};

} // namespace

// The switch has no default label, so a compiler can warn when a new group is added without a
// case. The result refers to a constant table and is not a copy.
const CommandSet& Commands(Group group)
{
    switch (group) {
    case Group::MitutoyoHM:
        return kMitutoyoHMCommands;
    case Group::MitutoyoHM221:
        return kMitutoyoHM221Commands;
    case Group::MitutoyoMVK:
        return kMitutoyoMVKCommands;
    case Group::FutureTechFM700:
        return kFutureTechFM700Commands;
    case Group::MatsuzawaMMTX3:
        return kMatsuzawaMMTX3Commands;
    case Group::MatsuzawaX7:
        return kMatsuzawaX7Commands;
    case Group::NotUseSerial:
        break;
    }
    return kNotUseSerialCommands;
}

void ApplyDefaults(CHardnessDeviceBase& device, const Row& row)
{
    // Held to the end, so that code taking the same lock, such as ReceiveLines in the reply
    // parser, cannot meet a half-replaced force list.
    std::lock_guard lock(device.DeviceMutex());
    P& p = *device.GetHardnessProperties();
    if (row.useSerial) {
        p.SetBaudRate(kBaudRate);
        p.SetDataBits(kDataBits);
        p.SetParity(S::kParityNone);
        // Of the serial settings only the stop bits vary by row: two for the Mitutoyo testers, one
        // for the others.
        p.SetStopBits(row.stopBits);
        p.SetFlowControl(S::kFlowNone);
        p.SetDelay(kSerialDelay);
    } else {
        p.SetUseSerial(0);
    }
    p.SetTestForceUnit(P::kUnitGramForce);
    for (int lens = 0; lens < P::kLensCount; ++lens)
        p.SetLensMagnification(lens, row.lenses[lens]);
    for (int indenter = 0; indenter < P::kIndenterCount; ++indenter)
        p.SetIndenterType(indenter, row.indenters[indenter]);
    // Refers to the list inside the settings, which is replaced in place; forces the user added or
    // deleted are lost. For the MMT-X7 and VMT-X7 the order matters beyond display, because their
    // answers name a force by its place in this list.
    std::vector<double>& forces = *p.GetTestForceArrayPtr();
    forces.clear();
    forces.insert(forces.end(), row.forces.begin(), row.forces.end());
    // In every row this force is also an entry of the row's list; keep it so when editing a row,
    // or the current force will have no matching entry.
    p.SetCurrentTestForce(row.currentForce);
}

// Placeholders such as %d are still in the text, and the caller has to fill them in. Code 3 gives
// "#LAMP %d" with its line end for the HM-112 but an empty text for the MVK-H1.
std::wstring Request(const Row& row, uint32_t code)
{
    const wchar_t* const* text = Find(Commands(row.group).requests, code);
    return text ? std::wstring(*text) : std::wstring();
}

std::optional<int> TurretPlace(const Row& row, uint32_t code)
{
    // Tests the pointer and not the place, since place 0 is a valid result.
    if (const int* place = Find(Commands(row.group).turretPlaces, code))
        return *place;
    return std::nullopt;
}

// Looks at the waited list alone, so a 1 does not mean that the group has a request for the code.
int IsWaitReply(const Row& row, uint32_t code)
{
    const std::vector<uint32_t>& waited = Commands(row.group).waitedCodes;
    return std::find(waited.begin(), waited.end(), code) != waited.end() ? 1 : 0;
}

int ReplyTimeout(const Row& row, uint32_t code)
{
    const int* timeout = Find(Commands(row.group).timeouts, code);
    return timeout ? *timeout : CHardnessDeviceBase::kDefaultReplyTimeout;
}

// Appends to the caller's codes without clearing them, and returns 1 only if the group polls
// something.
int PollSignals(const Row& row, std::vector<int>& codes)
{
    const std::vector<int>& polled = Commands(row.group).pollCodes;
    codes.insert(codes.end(), polled.begin(), polled.end());
    return polled.empty() ? 0 : 1;
}

constexpr int kTwoStopBits = S::kStopTwo;
constexpr int kOneStopBit = S::kStopOne;
constexpr int kVickers = P::kIndenterVickers;

// The initializers follow the member order of Row. The stop bits given here are not applied,
// because ApplyDefaults skips the serial settings when useSerial is false.
const Row kNotUseSerial{L"NotUseSerial", Group::NotUseSerial, false, kOneStopBit, {50, 10, 0, 0}, {0, 0},
                        kMitutoyoLowForces, 10, std::nullopt};
// The HM set contains a lamp request, yet this row has no lamp range; the row, not the command
// set, says whether a model's lamp can be set.
const Row kMitutoyoHM101{L"Mitutoyo HM-101", Group::MitutoyoHM, true, kTwoStopBits, {50, 10, 0, 0}, {kVickers, 0},
                         kMitutoyoLowForces, 10, std::nullopt};
const Row kMitutoyoHM112{L"Mitutoyo HM-112", Group::MitutoyoHM, true, kTwoStopBits, {50, 10, 5, 0}, {kVickers, 0},
                         kMitutoyoLowForces, 10, kMitutoyoLamp};
const Row kMitutoyoHM114{L"Mitutoyo HM-114", Group::MitutoyoHM, true, kTwoStopBits, {100, 50, 10, 0}, {kVickers, 0},
                         kMitutoyoMicroForces, 10, kMitutoyoLamp};
const Row kMitutoyoHM122{L"Mitutoyo HM-122", Group::MitutoyoHM, true, kTwoStopBits, {50, 10, 5, 0}, {kVickers, 0},
                         kMitutoyoLowForces, 10, kMitutoyoLamp};
const Row kMitutoyoHM124{L"Mitutoyo HM-124",
                         Group::MitutoyoHM,
                         true,
                         kTwoStopBits,
                         {100, 50, 10, 0},
                         {kVickers, 0},
                         {0.5, 1, 2, 3, 4, 5, 10, 25, 50, 100, 200, 300, 500, 1000, 2000},
                         10,
                         kMitutoyoLamp};
// The list goes down to 0.05 gf. This group's parser keeps the reported force without rounding it,
// so such small values survive.
const Row kMitutoyoHM221{L"Mitutoyo HM-221",
                         Group::MitutoyoHM221,
                         true,
                         kTwoStopBits,
                         {100, 50, 10, 10},
                         {kVickers, 0},
                         {0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 3, 5, 10, 20, 30, 50, 100, 200, 300, 500, 1000, 2000},
                         10,
                         std::nullopt};
const Row kMitutoyoHV112{L"Mitutoyo HV-112",
                         Group::MitutoyoHM,
                         true,
                         kTwoStopBits,
                         {20, 10, 5, 0},
                         {kVickers, 0},
                         {200, 300, 500, 1000, 2500, 5000, 10000, 20000},
                         200,
                         kMitutoyoLamp};
const Row kMitutoyoHV114{L"Mitutoyo HV-114", Group::MitutoyoHM, true, kTwoStopBits, {20, 10, 5, 0}, {kVickers, 0},
                         kVickersForces, 1000, kMitutoyoLamp};
const Row kMitutoyoMVKH1{L"Mitutoyo MVK-H1", Group::MitutoyoMVK, true, kTwoStopBits, {40, 10, 0, 0}, {kVickers, 0},
                         kMitutoyoLowForces, 10, std::nullopt};
const Row kMitutoyoMVKH2{L"Mitutoyo MVK-H2", Group::MitutoyoMVK, true, kTwoStopBits, {40, 10, 0, 0}, {kVickers, 0},
                         kMitutoyoMicroForces, 10, std::nullopt};
const Row kMitutoyoMVKH3{L"Mitutoyo MVK-H3",
                         Group::MitutoyoMVK,
                         true,
                         kTwoStopBits,
                         {40, 10, 0, 0},
                         {kVickers, 0},
                         {0.05, 0.2, 0.3, 0.5, 1, 3, 5, 10, 25, 100, 200, 300, 500, 1000, 2000},
                         10,
                         std::nullopt};
// This group's answers carry turret places only, so they never change the current force set from
// this row.
const Row kFutureTechFM700{L"FutureTech FM-700", Group::FutureTechFM700, true, kOneStopBit, {40, 10, 5, 5},
                           {kVickers, 0}, kMitutoyoLowForces, 10, kSixBitLamp};
// The reply parser reads this tester's force places from its own table, kMMTX3Forces, which holds
// the same twelve values. Change both together.
const Row kMatsuzawaMMTX3{L"Matsuzawa MMT-X3", Group::MatsuzawaMMTX3, true, kOneStopBit, {40, 10, 0, 0},
                          {kVickers, 0}, kMatsuzawaMicroForces, 1, kSixBitLamp};
const Row kMatsuzawaMMTX7{L"Matsuzawa MMT-X7", Group::MatsuzawaX7, true, kOneStopBit, {40, 10, 0, 0},
                          {kVickers, 0}, kMatsuzawaMicroForces, 1, kX7Lamp};
// Place 1 in an answer means 1000 gf here but 1 gf for the MMT-X7, as each is looked up in the
// model's own force list.
const Row kMatsuzawaVMTX7{L"Matsuzawa VMT-X7", Group::MatsuzawaX7, true, kOneStopBit, {10, 0, 0, 0},
                          {kVickers, 0}, kVickersForces, 1000, kX7Lamp};

} // namespace HardnessModelTable
