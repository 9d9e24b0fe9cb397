#pragma once
// The serial counter models as data: one row per readout with its display
// name, its default settings, the signals it answers, its request texts on
// each port and the rule of its reply parser. A correction for a real
// instrument is a change of its row. The model classes (CounterDeviceModels.h)
// each take their row; the parsers of the rules are in CounterReplyParser.h.

#include "Dantrel/DantrelExport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CCounterDeviceBase;

namespace CounterModelTable {

// One request text per signal bit, in bit order: X, Y, Z, W, all, poll,
// parameter A, parameter B, initialisation. Null: the model has none.
using RequestTexts = std::array<const wchar_t*, 9>;

struct SerialDefaults
{
    unsigned int baudRate = 9600;
    unsigned int dataBits = 8;
    int parity = 0;      // 0 none, 1 odd, 2 even
    int stopBits = 0;    // 0 one, 1 one and a half, 2 two
    int flowControl = 0; // 0 none, 1 software, 2 hardware
};

// How a model reads its reply lines; the families share one parser each.
enum class ReplyFamily
{
    None,                // no parser (the readings come otherwise)
    AxisLetterFirst,     // "X   -12.3450 MM": the first letter names the axis
    ThreeValues,         // the axes' values in one line, letters as the rule says
    HeidenhainSegments,  // one axis after another, "X= +12.345"
    QuadraCheckSegments, // one axis after another, the value after the first blank
    RsfSegments,         // one axis after another, the letter before the value
    OlympusStm6,         // "0 READ:x,y,z", or "X   =" tags
    MitutoyoMux,         // "01A+00012.500": a prefix per axis
    DevaTags,            // "P1,+12.7,P2,-3": whole numbers after tags
    TopCon,              // "X=12.345" or "Y=..."
    OlympusStm7,         // "1XYZ x,y,z"
    NikonPair,           // "x,y", or z alone
    NikonProjector,      // "X=x,Y=y"
    NikonSc112,          // "x,y"
    NikonSc113,          // "x,y" or z alone, kept and reported together
};

// What the family ThreeValues does with commas.
enum class CommaRule
{
    Keep,
    Remove,
    Blank,
};

// What the family ThreeValues reads after the first value.
enum class ValueLayout
{
    XYZ,        // three values, mask 7
    XYAngle,    // the third value is the angle, reported as w with mask 11
    XY,         // two values, mask 3
    MitutoyoMF, // as XYZ, but a rest without a blank, or beginning with one, is y alone
};

struct ReplyRule
{
    ReplyFamily family = ReplyFamily::None;
    // ThreeValues: the line must hold letters[0] anywhere and each further
    // letter first at a position after the first character.
    const wchar_t* letters = L"";
    // ThreeValues: characters removed everywhere before the values are read.
    const wchar_t* removed = L"";
    CommaRule commas = CommaRule::Keep;
    // ThreeValues: the letters are looked for in the trimmed line.
    bool trimBeforeTest = false;
    ValueLayout layout = ValueLayout::XYZ;
};

struct Row
{
    const wchar_t* name;
    SerialDefaults serial;
    int axisFlags;
    int signalMask;
    int updatePeriod; // milliseconds
    // Both parameter ranges run from 0 to this; 0 for models without parameters.
    int parameterHighest = 0;
    // The second unit's link; only the port name is left to the user.
    std::optional<SerialDefaults> secondPort;
    RequestTexts requests{};
    RequestTexts secondRequests{};
    ReplyRule reply;
};

// The rows, one constant per model.
DANTREL_API extern const Row kMitutoyoMF;
DANTREL_API extern const Row kMitutoyoKA;
DANTREL_API extern const Row kMitutoyoMUX;
DANTREL_API extern const Row kMitutoyoPJA3000;
DANTREL_API extern const Row kAnilamWizard;
DANTREL_API extern const Row kDevaWB30S;
DANTREL_API extern const Row kHeidenhainND;
DANTREL_API extern const Row kFutureScience;
DANTREL_API extern const Row kUnionDH;
DANTREL_API extern const Row kUnionDM;
DANTREL_API extern const Row kTopCon;
DANTREL_API extern const Row kOlympusSTM6;
DANTREL_API extern const Row kOlympusSTM7;
DANTREL_API extern const Row kOlympusSTM7Auto;
DANTREL_API extern const Row kRSFZ735;
DANTREL_API extern const Row kQuadraCheckQC200;
DANTREL_API extern const Row kNikonMM;
DANTREL_API extern const Row kNikonMM_XY;
DANTREL_API extern const Row kNikonProjector;
DANTREL_API extern const Row kNikonSC112;
DANTREL_API extern const Row kNikonSC113;
DANTREL_API extern const Row kNikonSC212;
DANTREL_API extern const Row kNikonSC213;

// Writes the row's defaults into the device: serial settings, update period,
// axis flags, signal mask and the second port's settings (never the port
// names, the unit or the parameter values). The parameter ranges are the
// model class's to set.
DANTREL_API void ApplyDefaults(CCounterDeviceBase& device, const Row& row);

// The text of exactly that signal, empty unless its bits meet the device's
// signal mask and the texts have one for it.
DANTREL_API std::wstring Request(CCounterDeviceBase& device, const RequestTexts& texts, uint32_t signal);

} // namespace CounterModelTable
