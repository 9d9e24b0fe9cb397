#pragma once
// The answer parsers of the hardness testers, one per group
// (HardnessModelTable::Group). A parser cleans one answer line as its group
// does and turns it into the change it announces (a new current test force,
// a new turret position) and the code to report; a line it does not know, a
// force without a number, not above 0 or not finite in grams-force, and a
// table index out of range give none and are dropped without a report.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/Hardness/HardnessModelTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BufferedAsyncSerial;
class CHardnessDeviceBase;

namespace HardnessReplyParser {

struct Answer
{
    // In grams-force.
    std::optional<double> force;
    std::optional<int> turret;
    uint32_t report = 0;

    bool operator==(const Answer&) const = default;
};

// The line as wide text without its delimiter; forces: the tester's list.
DANTREL_API std::optional<Answer> ReadLine(HardnessModelTable::Group group, std::wstring line,
                                           const std::vector<double>& forces);

// A model's receive step: takes the port's lines up to the group's delimiter
// until none is left, drops lines that are not UTF-8, applies each answer to
// the device's settings (the turret through setTurret) under the device lock,
// and reports it to the device's owner once the lock is released.
DANTREL_API void ReceiveLines(CHardnessDeviceBase& device, BufferedAsyncSerial* port,
                              HardnessModelTable::Group group, const std::function<void(int position)>& setTurret);

} // namespace HardnessReplyParser
