// Deleting the program of an area, or one step with the instruction it
// belongs to.

#include "Movrant/ProgramMemory.h"

namespace Movrant {
namespace {

// Clears the stored program of an area in fixed blocks, or one step together with the instruction
// it belongs to. For a single step it first reads the step heads to learn whether the step stands
// alone or is part of an instruction spread over several steps, then picks what to clear. With
// both axes selected, X goes first and a failure there ends the call before Y is touched.
struct Block
{
    uint16_t start;
    uint16_t count;
};

// The 25 requests that clear one area, X registers; the Y area is the same
// 400 registers on.
constexpr Block kAreaBlocks[] = {
    {50, 16}, {66, 16}, {82, 16}, {98, 2}, {100, 16}, {116, 16}, {132, 18},
    {150, 16}, {166, 16}, {182, 18}, {200, 16}, {216, 16}, {232, 18},
    {250, 16}, {266, 16}, {282, 18}, {300, 16}, {316, 16}, {332, 18},
    {350, 16}, {366, 16}, {382, 18}, {400, 16}, {416, 16}, {432, 18},
};
// The blocks run without a gap from register 50 to 449, so adding 400 gives 450 to 849 for Y.
constexpr uint16_t kYAreaOffset = kYAreaStart - kXAreaStart;
// Must be at least the largest count in kAreaBlocks, because ClearArea sends 2 * count bytes from
// a buffer of this size.
constexpr uint16_t kMaxBlock = 18;

int ClearArea(int port, int slave, Area area)
{
    uint8_t empty[2 * kMaxBlock];
    for (uint8_t& byte : empty)
        byte = kEmptyByte;
    int result = MOVRANT_OK;
    for (const Block& block : kAreaBlocks) {
        const uint16_t start = static_cast<uint16_t>(block.start + (area == Area::Y ? kYAreaOffset : 0));
        result = WriteMultiple(port, static_cast<char>(slave), kWriteMultipleRegisters, start, empty, 2u * block.count);
        // A line that fails here leaves the rest as it is, reported.
        if (Failed(result))
            return result;
    }
    return result;
}

// The steps of the instruction whose part marker was found at the step. A
// linear step has one step in each area.
int ClearInstruction(int port, char slave, int step, uint8_t marker)
{
    // Other markers belong to instructions that ClearEraseSet works out from the step and the
    // marker.
    if (marker != kLinearMarker)
        return ClearEraseSet(port, slave, step, marker);
    const int result = ClearStep(port, slave, Area::X, step);
    return Failed(result) ? result : ClearStep(port, slave, Area::Y, step);
}

// The result is what the caller reports; stopped tells it whether to go on to the other area. A
// step that was already empty gives MOVRANT_OK and does not stop.
struct Deletion
{
    int result = MOVRANT_OK;
    bool stopped = false; // a read or a clearing failed
};

Deletion Stop(int result) { return {result, true}; }

Deletion DeleteInArea(int port, char slave, Area area, int step)
{
    StepHead head;
    int result = ReadStepHead(port, slave, area, step, head);
    if (Failed(result))
        return Stop(result);
    if (head.Empty())
        return {MOVRANT_OK, false};
    StepHead x = head;
    // The continuation code is looked for in the X area, so a deletion in Y needs the X head of
    // the same step too. For X, the head already read serves.
    if (area == Area::Y && Failed(result = ReadStepHead(port, slave, Area::X, step, x)))
        return Stop(result);
    // With this code in X, the Y code of the same step is the marker that tells which instruction
    // the step is part of. Without it, only the step in the requested area is cleared.
    if (x.code == kContinuationCode) {
        StepHead marker;
        if (Failed(result = ReadStepHead(port, slave, Area::Y, step, marker)))
            return Stop(result);
        result = ClearInstruction(port, slave, step, marker.code);
    } else {
        result = ClearStep(port, slave, area, step);
    }
    return {result, Failed(result)};
}

} // namespace
} // namespace Movrant

using namespace Movrant;

extern "C" {

MOVRANT_API int kelmot_DelPgmDataAll_X(int port, int slave, int) { return ClearArea(port, slave, Area::X); }
MOVRANT_API int kelmot_DelPgmDataAll_Y(int port, int slave, int) { return ClearArea(port, slave, Area::Y); }

MOVRANT_API int kelmot_DelPgmDataAll(int port, int slave, int axis)
{
    if (!IsSlave(static_cast<char>(slave)))
        return MOVRANT_ERR_SLAVE;
    // Only the low byte of axis counts, so 258 selects the same as 2. An unknown selector gives
    // MOVRANT_ERR_RANGE here, but MOVRANT_ERR_AXIS in kelmot_DelPgmData.
    switch (static_cast<uint8_t>(axis)) {
    case AxisX: return DispatchResult(kelmot_DelPgmDataAll_X(port, slave, axis));
    case AxisY: return DispatchResult(kelmot_DelPgmDataAll_Y(port, slave, axis));
    case AxisBoth: {
        const int x = kelmot_DelPgmDataAll_X(port, slave, axis);
        if (Failed(x))
            return DispatchResult(x);
        return DispatchResult(kelmot_DelPgmDataAll_Y(port, slave, axis));
    }
    default:
        return MOVRANT_ERR_RANGE;
    }
}

MOVRANT_API int kelmot_DelPgmData_X(int port, int slave, int, int step) { return ClearStep(port, static_cast<char>(slave), Area::X, step); }
MOVRANT_API int kelmot_DelPgmData_Y(int port, int slave, int, int step) { return ClearStep(port, static_cast<char>(slave), Area::Y, step); }

MOVRANT_API int kelmot_DelPgmData(int port, int slave, int axis, int step)
{
    if (!IsStep(step))
        return MOVRANT_ERR_RANGE;
    const char slaveByte = static_cast<char>(slave);
    if (!IsSlave(slaveByte))
        return MOVRANT_ERR_SLAVE;
    const uint8_t selector = static_cast<uint8_t>(axis);
    if (selector > AxisBoth)
        return MOVRANT_ERR_AXIS;
    if (selector != AxisY) {
        const Deletion x = DeleteInArea(port, slaveByte, Area::X, step);
        // A stopped X deletion also ends a call for both axes, with the X result. Otherwise Y
        // reads its heads afresh, and a step that is empty by then counts as success.
        if (selector == AxisX || x.stopped)
            return DispatchResult(x.result);
    }
    return DispatchResult(DeleteInArea(port, slaveByte, Area::Y, step).result);
}

} // extern "C"
