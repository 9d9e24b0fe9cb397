#include "Movrant/ProgramMemory.h"

#include <initializer_list>

namespace Movrant {
namespace {

constexpr uint8_t kEmptyRecord[4] = {kEmptyByte, kEmptyByte, kEmptyByte, kEmptyByte};

struct EraseSet
{
    int first;  // offset of the first step from the step where the marker was found
    int count;
};

// The steps of the instruction around the step whose part marker this is.
EraseSet EraseSetOf(uint8_t marker)
{
    switch (marker) {
    case kCircularFirst: return {0, 2};
    case kCircularSecond: return {-1, 2};
    case kFFirst:
    case kRFirst: return {0, 3};
    case kFSecond:
    case kRSecond: return {-1, 3};
    case kFThird:
    case kRThird: return {-2, 3};
    default: return {0, 0};
    }
}

} // namespace

int ReadStepHead(int port, char slave, Area area, int step, StepHead& head)
{
    if (!IsStep(step))
        return MOVRANT_ERR_RANGE;
    const int result = ReadRegisters(port, slave, kReadHoldingRegisters, StepRegister(area, step), 1);
    head.code = buf[3];
    head.next = buf[4];
    return result;
}

int WriteStepRecord(int port, char slave, Area area, int step, uint8_t code, uint8_t byte1, uint8_t byte2, uint8_t byte3)
{
    if (!IsStep(step))
        return MOVRANT_ERR_RANGE;
    const uint8_t record[4] = {code, byte1, byte2, byte3};
    return WriteMultiple(port, slave, kWriteMultipleRegisters, StepRegister(area, step), record, sizeof record);
}

int WriteStep(int port, char slave, Area area, int step, uint8_t code, uint32_t data)
{
    return WriteStepRecord(port, slave, area, step, code, static_cast<uint8_t>(data >> 16), static_cast<uint8_t>(data >> 8),
        static_cast<uint8_t>(data));
}

int ClearStep(int port, char slave, Area area, int step)
{
    return WriteStepRecord(port, slave, area, step, kEmptyRecord[0], kEmptyRecord[1], kEmptyRecord[2], kEmptyRecord[3]);
}

int ClearEraseSet(int port, char slave, int step, uint8_t marker)
{
    const EraseSet set = EraseSetOf(marker);
    if (set.count == 0)
        return MOVRANT_OK;
    int result = MOVRANT_OK;
    if (step == 0) {
        // At step 0 an instruction that would reach below it has no set, and
        // the others are cleared step by step, X before Y.
        if (set.first < 0)
            return MOVRANT_OK;
        for (int s = 0; s < set.count && IsStep(s); ++s) {
            for (Area area : {Area::X, Area::Y}) {
                result = ClearStep(port, slave, area, s);
                if (Failed(result))
                    return result;
            }
        }
        return result;
    }
    for (Area area : {Area::X, Area::Y}) {
        for (int i = 0; i < set.count; ++i) {
            const int s = step + set.first + i;
            if (!IsStep(s))
                continue;
            result = ClearStep(port, slave, area, s);
            if (Failed(result))
                return result;
        }
    }
    return result;
}

int CheckBothAreas(int port, char slave, int step)
{
    StepHead head;
    int result = ReadStepHead(port, slave, Area::X, step, head);
    if (Failed(result) || head.Empty())
        return result;
    if (head.code == kContinuationCode) {
        StepHead marker;
        result = ReadStepHead(port, slave, Area::Y, step, marker);
        if (Failed(result))
            return result;
        return ClearEraseSet(port, slave, step, marker.code);
    }
    result = ClearStep(port, slave, Area::X, step);
    if (Failed(result))
        return result;
    // At step 0 only the X step is cleared; the write replaces the Y step.
    if (step != 0)
        result = ClearStep(port, slave, Area::Y, step);
    return result;
}

} // namespace Movrant
