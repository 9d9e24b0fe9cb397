#pragma once
// The serial counter models of the manager's list, each its own class derived
// directly from CCounterDeviceBase and named after the instrument. None has
// code of its own: each takes its row of CounterModelTable for its display
// name, defaults and request texts, and the parser of its row's reply rule.
// The Nikon SC113 (two ports, kept positions) and the emulator have their own
// headers.

#include "Dantrel/CounterDeviceBase.h"
#include "Dantrel/DantrelExport.h"

#include <cstdint>
#include <string>

class BufferedAsyncSerial;

// The declaration every table-driven model shares.
#define DANTREL_COUNTER_MODEL(ClassName)                                                                               \
    class DANTREL_API ClassName : public CCounterDeviceBase                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName();                                                                                                   \
        void SetDefaultProperties() override;                                                                          \
        std::wstring GetCommand(uint32_t signal) override;                                                             \
        void OnReceive(BufferedAsyncSerial* port) override;                                                            \
    }

DANTREL_COUNTER_MODEL(CCounterDeviceMitutoyoMF);
DANTREL_COUNTER_MODEL(CCounterDeviceMitutoyoKA);
DANTREL_COUNTER_MODEL(CCounterDeviceMitutoyoMUX);
DANTREL_COUNTER_MODEL(CCounterDeviceMitutoyoPJA3000);
DANTREL_COUNTER_MODEL(CCounterDeviceAnilamWizard);
DANTREL_COUNTER_MODEL(CCounterDeviceDevaWB30S);
DANTREL_COUNTER_MODEL(CCounterDeviceHeidenhainND);
DANTREL_COUNTER_MODEL(CCounterDeviceFutureScience);
DANTREL_COUNTER_MODEL(CCounterDeviceUnionDH);
DANTREL_COUNTER_MODEL(CCounterDeviceUnionDM);
DANTREL_COUNTER_MODEL(CCounterDeviceTopCon);
DANTREL_COUNTER_MODEL(CCounterDeviceOlympusSTM6);
DANTREL_COUNTER_MODEL(CCounterDeviceOlympusSTM7);
DANTREL_COUNTER_MODEL(CCounterDeviceOlympusSTM7Auto);
DANTREL_COUNTER_MODEL(CCounterDeviceRSFZ735);
DANTREL_COUNTER_MODEL(CCounterDeviceQuadraCheckQC200);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonMM);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonMM_XY);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonProjector);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonSC112);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonSC212);
DANTREL_COUNTER_MODEL(CCounterDeviceNikonSC213);

#undef DANTREL_COUNTER_MODEL
