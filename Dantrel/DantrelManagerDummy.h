#pragma once
// CDantrelManagerDummy: the base of the counter and hardness managers and the
// only view a device has of its manager: the manager's language library, the
// library's application-data folder, and the two reports a device makes. The
// devices call the reports on their port's I/O thread.

#include "Dantrel/DantrelExport.h"

#include <cstdint>
#include <string>

class ScopedResourceModule;

class DANTREL_API CDantrelManagerDummy
{
public:
    // Axis bits of a position report.
    static constexpr uint32_t kAxisX = 1;
    static constexpr uint32_t kAxisY = 2;
    static constexpr uint32_t kAxisZ = 4;
    static constexpr uint32_t kAxisW = 8;
    // The code of a hardness report when the tester stopped answering.
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFF;

    virtual ~CDantrelManagerDummy() = default;

    // The manager's language library; null when none is loaded.
    virtual const ScopedResourceModule* GetResourceInstance() = 0;
    // "<local application data>/<maker>/<solution>/Dantrel", without a trailing
    // separator; empty while the solution is unknown.
    virtual std::wstring GetAppDataPath() = 0;
    // A counter reading: the mask says which values are valid; the others are 0.
    virtual void UpdatePos(double x, double y, double z, double w, uint32_t axisMask) = 0;
    // A hardness-tester reading and the signal code it answers.
    virtual void UpdateHardnessData(double value, int kind, uint32_t code) = 0;
};
