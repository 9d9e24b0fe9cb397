#pragma once
// The hardness testers of the manager's list, each its own class derived
// directly from CHardnessDeviceBase and named after the instrument. None has
// code of its own: each takes its row of HardnessModelTable for its display
// name, defaults, lamp range and command set, and the parser of its group.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/HardnessDeviceBase.h"

#include <cstdint>
#include <string>
#include <vector>

class BufferedAsyncSerial;

// The declaration every table-driven tester shares.
#define DANTREL_HARDNESS_MODEL(ClassName)                                                                              \
    class DANTREL_API ClassName : public CHardnessDeviceBase                                                         \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName();                                                                                                   \
        void SetDefaultProperties() override;                                                                          \
        void OnReceive(BufferedAsyncSerial* port) override;                                                            \
        std::wstring GetCommand(uint32_t code) override;                                                               \
        int IsWaitReply(uint32_t code) override;                                                                       \
        int GetReplyTimeout(uint32_t code) override;                                                                   \
        int GetPollSignals(std::vector<int>& codes) override;                                                          \
    }

DANTREL_HARDNESS_MODEL(CHardnessDeviceNotUseSerial);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM101);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM112);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM114);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM122);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM124);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHM221);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHV112);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoHV114);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoMVKH1);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoMVKH2);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMitutoyoMVKH3);
DANTREL_HARDNESS_MODEL(CHardnessDeviceFutureTechFM700);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMatsuzawaMMTX3);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMatsuzawaMMTX7);
DANTREL_HARDNESS_MODEL(CHardnessDeviceMatsuzawaVMTX7);

#undef DANTREL_HARDNESS_MODEL
