/*
 * Holds the fixed data of the serial counter models, one row for each, and the two functions that
 * put a row to use. ApplyDefaults copies a row's line settings, period, axes and signal mask into
 * a device; Request later turns a signal into the text to send. The two are tied by the mask:
 * Request checks the device's current mask, which ApplyDefaults has set, and then uses the
 * signal's bit position as the index into the row's texts. Replies are not read here; a row only
 * carries the rule for the parser.
 */
#include "Dantrel/Counter/CounterModelTable.h"

#include "Dantrel/CounterDeviceBase.h"

#include <bit>

namespace CounterModelTable {

namespace {

using Family = ReplyFamily;
using Device = CCounterDeviceBase;
using Properties = CSerialDevicePropertiesBase;

// Axis flags lie one hex digit apart, unlike signal bits: Z is 0x100 here but 4 in a signal mask.
constexpr int kXYZ = Device::kAxisFlagX | Device::kAxisFlagY | Device::kAxisFlagZ; // 0x111
constexpr int kXY = Device::kAxisFlagX | Device::kAxisFlagY;                        // 0x11
constexpr int kXYW = Device::kAxisFlagX | Device::kAxisFlagY | Device::kAxisFlagW;  // 0x1011

// Signal masks in use.
constexpr int kZeroXYZ = 55;      // X, Y, Z, all, poll
// A mask is the sum of the bits at its texts' positions: 1 + 2 + 8 + 16 + 32 = 59 lets the W text
// (index 3) out and holds the Z text (index 2) back.
constexpr int kZeroXYW = 59;      // X, Y, W, all, poll
constexpr int kZeroXY = 51;       // X, Y, all, poll
constexpr int kPollOnly = 32;     // poll
constexpr int kZeroXYZInit = 311; // X, Y, Z, all, poll, initialisation
// Bits 5 to 8: 32 + 64 + 128 + 256. The axis signals are off, so the row that uses it has null
// texts for them.
constexpr int kPollParameters = 480; // poll, parameter A, parameter B, initialisation

constexpr SerialDefaults Framing(unsigned int baud, unsigned int dataBits, int parity, int stopBits,
                                 int flowControl = Properties::kFlowNone)
{
    return {baud, dataBits, parity, stopBits, flowControl};
}

constexpr int N = Properties::kParityNone;
constexpr int E = Properties::kParityEven;
constexpr int One = Properties::kStopOne;
constexpr int Two = Properties::kStopTwo;

// The position request of the readouts that answer STX, CR, LF.
constexpr const wchar_t* kStxRequest = L"\x02\r\n";

// Request texts: X, Y, Z, W, all, poll, parameter A, parameter B, initialisation.
constexpr RequestTexts kMitutoyoRequests{L"RX\r\n", L"RY\r\n", L"RZ\r\n", nullptr, L"RA\r\n", L"A\r\n"};
// The text for all axes is three commands in one string. There is no poll text here, so a row has
// to add its own with WithPoll.
constexpr RequestTexts kResetRequests{L"1 RESET= 0\r\n", L"1 RESET= 1\r\n", L"1 RESET= 2\r\n", nullptr,
                                      L"1 RESET= 0\r\n1 RESET= 1\r\n1 RESET= 2\r\n"};
// Here the reset of all axes is one command, while the poll is two lines in one string.
constexpr RequestTexts kNikonXYZRequests{L"RX\r\n", L"RY\r\n", L"RZ\r\n", nullptr, L"RXYZ\r\n", L"QXY\r\nQZ\r\n"};
constexpr RequestTexts kNikonXYRequests{L"RX\r\n", L"RY\r\n", nullptr, nullptr, L"RXY\r\n", L"QXY\r\n"};

// Takes the texts by value, so a shared list such as kMitutoyoRequests stays unchanged. Index 5
// belongs to signal 32, the poll; given an empty list, the result holds the poll text alone, which
// suits kPollOnly.
constexpr RequestTexts WithPoll(RequestTexts texts, const wchar_t* poll)
{
    texts[5] = poll;
    return texts;
}

// The last two parameters are in the reverse order of the fields they fill: trimBeforeTest comes
// before layout in the rule.
constexpr ReplyRule ThreeValues(const wchar_t* letters, const wchar_t* removed, CommaRule commas,
                                ValueLayout layout = ValueLayout::XYZ, bool trimBeforeTest = false)
{
    return {Family::ThreeValues, letters, removed, commas, trimBeforeTest, layout};
}

// For families that need no letters or layout from the row; the other fields keep their defaults.
constexpr ReplyRule Rule(Family family)
{
    return {family};
}

} // namespace

// Values go by position: name, port settings, axis flags, signal mask, period in milliseconds,
// highest parameter, second port's settings, requests, second port's requests, reply rule. The
// period and the highest parameter are both plain numbers, so swapping them would still compile.
// The empty braces after them mean that there is no second port.
const Row kMitutoyoMF{L"Mitutoyo MF", Framing(9600, 7, E, One), kXYZ, kZeroXYZ, 100, 0, {}, kMitutoyoRequests, {},
                      ThreeValues(L"XY", L"XYZ,+", CommaRule::Remove, ValueLayout::MitutoyoMF)};
const Row kMitutoyoKA{L"Mitutoyo KA", Framing(4800, 7, E, One), kXYZ, kZeroXYZ, 100, 0, {}, kMitutoyoRequests, {},
                      ThreeValues(L"XYZ", L"XYZ,+", CommaRule::Remove)};
const Row kMitutoyoMUX{L"Mitutoyo MUX", Framing(4800, 8, N, One), kXYZ, kPollOnly, 100, 0, {},
                       WithPoll({}, L"A\r\n"), {}, Rule(Family::MitutoyoMux)};
// The angle takes the W place: RQ stands at index 3, the Z text is null, and mask 59 matches both.
const Row kMitutoyoPJA3000{L"Mitutoyo PJ-A3000", Framing(9600, 7, E, One), kXYW, kZeroXYW, 100, 0, {},
                           {L"RX\r\n", L"RY\r\n", nullptr, L"RQ\r\n", L"RA\r\n", L"AQ\r\n"}, {},
                           ThreeValues(L"XYQ", L"XYQ,+", CommaRule::Remove, ValueLayout::XYAngle)};
const Row kAnilamWizard{L"Anilam Wizard", Framing(9600, 8, N, One), kXYZ, kZeroXYZ, 100, 0, {},
                        {L"X\r\n", L"Y\r\n", L"Z\r\n", nullptr, L"P\r\n", L"5\r\n"}, {},
                        Rule(Family::AxisLetterFirst)};
// Sends its readings unasked.
const Row kDevaWB30S{L"Deva WB-30S", Framing(9600, 8, N, One), kXYZ, 0, 100, 0, {}, {}, {}, Rule(Family::DevaTags)};
const Row kHeidenhainND{L"HeidenhainND", Framing(9600, 7, E, Two), kXYZ, kZeroXYZ, 100, 0, {},
                        WithPoll(kResetRequests, kStxRequest), {}, Rule(Family::HeidenhainSegments)};
// The Mitutoyo zero commands with another poll text. This is the one row that keeps commas and
// trims the line before the test.
const Row kFutureScience{L"FutureScience", Framing(115200, 7, E, One), kXYZ, kZeroXYZ, 100, 0, {},
                         WithPoll(kMitutoyoRequests, L"CMP?\r\n"), {},
                         ThreeValues(L"XYZ", L"XYZ:", CommaRule::Keep, ValueLayout::XYZ, true)};
const Row kUnionDH{L"Union DH", Framing(9600, 7, E, One), kXYZ, kZeroXYZ, 100, 0, {}, kMitutoyoRequests, {},
                   ThreeValues(L"XYZ", L"XYZ+", CommaRule::Blank)};
const Row kUnionDM{L"Union DM", Framing(9600, 8, E, One), kXY, kZeroXY, 100, 0, {},
                   {L"RX\r\n", L"RY\r\n", nullptr, nullptr, L"RA\r\n", L"READ\r\n"}, {},
                   ThreeValues(L"XYZ", L"XY+", CommaRule::Blank, ValueLayout::XY)};
// Two axes but mask 32, so a request to zero X or Y gives an empty text.
const Row kTopCon{L"TopCon", Framing(4800, 7, E, Two), kXY, kPollOnly, 100, 0, {}, WithPoll({}, L"R\r\n"), {},
                  Rule(Family::TopCon)};
// Mask 311 is 55 + 256; the added bit 8 lets out the text at index 8. The two nulls before it hold
// the places of the parameter texts, and leaving them out would move the last text to index 6.
const Row kOlympusSTM6{L"Olympus STM6",
                       Framing(19200, 8, E, Two),
                       kXYZ,
                       kZeroXYZInit,
                       250,
                       0,
                       {},
                       {L"1 RESET= 0\r\n", L"1 RESET= 1\r\n", L"1 RESET= 2\r\n", nullptr,
                        L"1 RESET= 0\r\n1 RESET= 1\r\n1 RESET= 2\r\n", L"1 READ?\r\n", nullptr, nullptr,
                        L"1 DOUT= 6\r\n|"},
                       {},
                       Rule(Family::OlympusStm6)};
const Row kOlympusSTM7{L"Olympus STM7", Framing(19200, 8, E, Two), kXYZ, kPollOnly, 100, 0, {},
                       WithPoll({}, L"1XYZ?\r\n"), {}, Rule(Family::OlympusStm7)};
// Its answers to the parameter commands ("1EIL ", "1DIL ") are dropped like
// every line that is no position line.
const Row kOlympusSTM7Auto{L"Olympus STM7 Auto",
                           Framing(19200, 8, E, Two),
                           kXYZ,
                           kPollParameters,
                           100,
                           255,
                           {},
                           {nullptr, nullptr, nullptr, nullptr, nullptr, L"1XYZ?\r\n", L"1EIL %d\r\n",
                            L"1DIL %d\r\n", L"1L 1\r\n|1V 1\r\n|1FILSW?\r\n|"},
                           {},
                           Rule(Family::OlympusStm7)};
const Row kRSFZ735{L"RSF Z735", Framing(9600, 8, N, One), kXYZ, kZeroXYZ, 100, 0, {},
                   {L"X\r\n", L"Y\r\n", L"Z\r\n", nullptr, L"X\r\nY\r\nZ\r\n", kStxRequest}, {},
                   Rule(Family::RsfSegments)};
// The one row with hardware flow control; the others take Framing's default of none.
const Row kQuadraCheckQC200{L"Quadra-Check 200", Framing(9600, 8, N, Two, Properties::kFlowHardware), kXYZ,
                            kZeroXYZ, 100, 0, {},
                            {L"KEY 3\r\n", L"KEY 4\r\n", L"KEY 5\r\n", nullptr, L"KEY 3\r\nKEY 4\r\nKEY 5\r\n",
                             L"KEY 16\r\n"},
                            {}, Rule(Family::QuadraCheckSegments)};
const Row kNikonMM{L"Nikon MM", Framing(9600, 8, N, Two), kXYZ, kZeroXYZ, 200, 0, {}, kNikonXYZRequests, {},
                   Rule(Family::NikonPair)};
// Has its own list because its text for all axes is RXYZ, where kNikonXYRequests has RXY.
const Row kNikonMM_XY{L"Nikon MM (Only XY)", Framing(9600, 8, N, Two), kXY, kZeroXY, 200, 0, {},
                      {L"RX\r\n", L"RY\r\n", nullptr, nullptr, L"RXYZ\r\n", L"QXY\r\n"}, {}, Rule(Family::NikonPair)};
const Row kNikonProjector{L"Nikon Projector", Framing(4800, 8, N, Two), kXY, kZeroXY, 100, 0, {}, kNikonXYRequests,
                          {}, Rule(Family::NikonProjector)};
const Row kNikonSC112{L"Nikon SC112", Framing(4800, 8, N, Two), kXY, kZeroXY, 500, 0, {}, kNikonXYRequests, {},
                      Rule(Family::NikonSc112)};
// X and Y on port 1, Z on port 2.
const Row kNikonSC113{L"Nikon SC113",
                      Framing(4800, 8, N, Two),
                      kXYZ,
                      kZeroXYZ,
                      250,
                      0,
                      Framing(4800, 8, N, Two),
                      kNikonXYRequests,
                      {nullptr, nullptr, L"RZ\r\n", nullptr, L"RZ\r\n", L"QZ\r\n"},
                      Rule(Family::NikonSc113)};
// This row, kNikonSC213 and kNikonMM differ only in their names, so a correction to one probably
// concerns the other two.
const Row kNikonSC212{L"Nikon SC212", Framing(9600, 8, N, Two), kXYZ, kZeroXYZ, 200, 0, {}, kNikonXYZRequests, {},
                      Rule(Family::NikonPair)};
const Row kNikonSC213{L"Nikon SC213", Framing(9600, 8, N, Two), kXYZ, kZeroXYZ, 200, 0, {}, kNikonXYZRequests, {},
                      Rule(Family::NikonPair)};

// Overwrites the current settings, including changes made since the last call. The row's name and
// highest parameter are left to the caller.
void ApplyDefaults(CCounterDeviceBase& device, const Row& row)
{
    CCounterDevicePropertiesBase* p = device.GetCounterProperties();
    p->SetBaudRate(row.serial.baudRate);
    p->SetDataBits(row.serial.dataBits);
    p->SetParity(row.serial.parity);
    p->SetStopBits(row.serial.stopBits);
    p->SetFlowControl(row.serial.flowControl);
    p->SetUpdatePeriod(row.updatePeriod);
    device.SetAxisFlags(row.axisFlags);
    device.SetSignalMask(row.signalMask);
    // Without second port settings in the row, the device's second port values stay as they were.
    // Among these rows only kNikonSC113 has them.
    if (row.secondPort) {
        p->SetSecondBaudRate(row.secondPort->baudRate);
        p->SetSecondDataBits(row.secondPort->dataBits);
        p->SetSecondParity(row.secondPort->parity);
        p->SetSecondStopBits(row.secondPort->stopBits);
        p->SetSecondFlowControl(row.secondPort->flowControl);
    }
}

// An empty result means there is nothing to send for this signal. With mask 55, signal 8 (W) fails
// the mask, and 3 (X and Y together) passes it but is not a single bit. Parameter texts come back
// with their %d still in place, so the caller has to fill in the number.
std::wstring Request(CCounterDeviceBase& device, const RequestTexts& texts, uint32_t signal)
{
    // Exactly one bit names a text; a combined value has none.
    if ((signal & static_cast<uint32_t>(device.GetSignalMask())) == 0 || !std::has_single_bit(signal))
        return {};
    // The position of the one set bit is the index: 32 gives 5, the poll text.
    const auto bit = static_cast<size_t>(std::countr_zero(signal));
    // The mask belongs to the device and may allow a bit that this list has no text for. The null
    // test must come before the return, since a wstring cannot be built from a null pointer.
    if (bit >= texts.size() || !texts[bit])
        return {};
    return texts[bit];
}

} // namespace CounterModelTable
