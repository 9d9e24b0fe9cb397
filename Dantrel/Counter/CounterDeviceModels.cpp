/*
 * Turns rows of CounterModelTable into the member functions of the serial counter models, so one
 * model differs from another only in the row named beside its class. The constructor sets the name
 * and then applies the row's defaults; calling SetDefaultProperties later applies the same
 * defaults again. After that the two directions are separate: GetCommand looks a signal up in the
 * row's request texts under the device's current signal mask, and OnReceive hands the port to the
 * line parser with the row's reply rule. The classes add no fields, so whatever changes at run
 * time is kept in the base class.
 */
#include "Dantrel/Counter/CounterDeviceModels.h"

#include "Dantrel/Counter/CounterModelTable.h"
#include "Dantrel/Counter/CounterReplyParser.h"

#include <QSize>

// The definitions every table-driven model shares: its row gives the name,
// the defaults, the request texts and the reply rule.
#define DANTREL_COUNTER_MODEL_DEFINITIONS(ClassName, row)                                                             \
    ClassName::ClassName()                                                                                             \
    {                                                                                                                  \
        SetName(row.name);                                                                                             \
        ClassName::SetDefaultProperties();                                                                             \
    }                                                                                                                  \
    void ClassName::SetDefaultProperties()                                                                             \
    {                                                                                                                  \
        CounterModelTable::ApplyDefaults(*this, row);                                                                  \
        SetParameterARange(0, row.parameterHighest);                                                                   \
        SetParameterBRange(QSize(0, row.parameterHighest));                                                            \
    }                                                                                                                  \
    std::wstring ClassName::GetCommand(uint32_t signal)                                                                \
    {                                                                                                                  \
        return CounterModelTable::Request(*this, row.requests, signal);                                                \
    }                                                                                                                  \
    void ClassName::OnReceive(BufferedAsyncSerial* port)                                                               \
    {                                                                                                                  \
        CounterReplyParser::ReceiveLines(*this, port, row.reply);                                                      \
    }

using namespace CounterModelTable;

// Each line expands to a constructor and the three overrides that the header declares, so a new
// model needs a row, a declaration and a line here. The constructor names its own class when it
// calls SetDefaultProperties, as a virtual call there could not reach a further derived class
// anyway. The row's highest parameter ends both ranges: kOlympusSTM7Auto has 255, so A and B run
// from 0 to 255, while the other rows used here have 0 and get 0 to 0. A wrong row beside a class
// still compiles, since the rows share one type.
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceMitutoyoMF, kMitutoyoMF)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceMitutoyoKA, kMitutoyoKA)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceMitutoyoMUX, kMitutoyoMUX)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceMitutoyoPJA3000, kMitutoyoPJA3000)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceAnilamWizard, kAnilamWizard)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceDevaWB30S, kDevaWB30S)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceHeidenhainND, kHeidenhainND)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceFutureScience, kFutureScience)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceUnionDH, kUnionDH)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceUnionDM, kUnionDM)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceTopCon, kTopCon)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceOlympusSTM6, kOlympusSTM6)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceOlympusSTM7, kOlympusSTM7)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceOlympusSTM7Auto, kOlympusSTM7Auto)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceRSFZ735, kRSFZ735)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceQuadraCheckQC200, kQuadraCheckQC200)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonMM, kNikonMM)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonMM_XY, kNikonMM_XY)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonProjector, kNikonProjector)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonSC112, kNikonSC112)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonSC212, kNikonSC212)
DANTREL_COUNTER_MODEL_DEFINITIONS(CCounterDeviceNikonSC213, kNikonSC213)
