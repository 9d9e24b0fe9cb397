/*
 * Generates the members of the tester classes from one macro, so that they differ only in the
 * table row they are given. Construction sets the name, then the defaults, then the lamp range
 * when the row has one. After that a signal code passes through GetCommand to become request text,
 * while IsWaitReply and GetReplyTimeout look the same code up in the same row. Received data goes
 * from OnReceive to the parser with the row's group, and the parser reports a turret place back
 * through a callback. The turret position is therefore set from two sides, by sending and by
 * receiving.
 */
#include "Dantrel/Hardness/HardnessDeviceModels.h"

#include "Dantrel/Hardness/HardnessModelTable.h"
#include "Dantrel/Hardness/HardnessReplyParser.h"

#include <QSize>
#include <mutex>

// The definitions every table-driven tester shares: its row gives the name,
// the defaults, the lamp range, the command set and the parser's group.
#define DANTREL_HARDNESS_MODEL_DEFINITIONS(ClassName, row)                                                            \
    ClassName::ClassName()                                                                                             \
    {                                                                                                                  \
        SetName(row.name);                                                                                             \
        ClassName::SetDefaultProperties();                                                                             \
        if (row.illumination) {                                                                                        \
            SetUseIllumination(1);                                                                                     \
            SetIlluminationRange(QSize(row.illumination->first, row.illumination->second));                           \
        }                                                                                                              \
    }                                                                                                                  \
    void ClassName::SetDefaultProperties()                                                                             \
    {                                                                                                                  \
        HardnessModelTable::ApplyDefaults(*this, row);                                                                 \
    }                                                                                                                  \
    void ClassName::OnReceive(BufferedAsyncSerial* port)                                                               \
    {                                                                                                                  \
        HardnessReplyParser::ReceiveLines(*this, port, row.group, [this](int place) { SetTurretPosition(place); });    \
    }                                                                                                                  \
    std::wstring ClassName::GetCommand(uint32_t code)                                                                  \
    {                                                                                                                  \
        if (const auto place = HardnessModelTable::TurretPlace(row, code)) {                                           \
            std::lock_guard lock(DeviceMutex());                                                                       \
            SetTurretPosition(*place);                                                                                 \
        }                                                                                                              \
        return HardnessModelTable::Request(row, code);                                                                 \
    }                                                                                                                  \
    int ClassName::IsWaitReply(uint32_t code)                                                                          \
    {                                                                                                                  \
        return HardnessModelTable::IsWaitReply(row, code);                                                             \
    }                                                                                                                  \
    int ClassName::GetReplyTimeout(uint32_t code)                                                                      \
    {                                                                                                                  \
        return HardnessModelTable::ReplyTimeout(row, code);                                                            \
    }                                                                                                                  \
    int ClassName::GetPollSignals(std::vector<int>& codes)                                                             \
    {                                                                                                                  \
        return HardnessModelTable::PollSignals(row, codes);                                                            \
    }

using namespace HardnessModelTable;

// Each use needs a class declared in the header and a row in HardnessModelTable, whose names the
// using directive above brings in. GetCommand is more than a lookup: when the code stands for a
// turret place, that place is recorded under the device mutex before the request text is returned,
// so asking for a command already changes the device's state. The lock ends before Request is
// called. SetDefaultProperties applies the row's defaults only; the name and the lamp range are
// set once in the constructor, so restoring defaults later does not run those steps again.
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceNotUseSerial, kNotUseSerial)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM101, kMitutoyoHM101)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM112, kMitutoyoHM112)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM114, kMitutoyoHM114)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM122, kMitutoyoHM122)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM124, kMitutoyoHM124)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHM221, kMitutoyoHM221)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHV112, kMitutoyoHV112)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoHV114, kMitutoyoHV114)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoMVKH1, kMitutoyoMVKH1)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoMVKH2, kMitutoyoMVKH2)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMitutoyoMVKH3, kMitutoyoMVKH3)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceFutureTechFM700, kFutureTechFM700)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMatsuzawaMMTX3, kMatsuzawaMMTX3)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMatsuzawaMMTX7, kMatsuzawaMMTX7)
DANTREL_HARDNESS_MODEL_DEFINITIONS(CHardnessDeviceMatsuzawaVMTX7, kMatsuzawaVMTX7)
