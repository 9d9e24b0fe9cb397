#pragma once
// The controller's program memory: two areas of 200 steps of two registers,
// step records, the occupied-step check with its erase sets, and the
// procedures that every step writer and the deletion share.
//
// A failed or garbled read of what a step holds stops the operation before
// anything is cleared, and so does a clearing that fails: no program data is
// cleared on the strength of a reply that did not come.

#include "Movrant/ModbusRtu.h"

#include <cstdint>

namespace Movrant {

constexpr int kStepCount = 200;
constexpr int kLastStep = kStepCount - 1;
constexpr uint16_t kXAreaStart = 50;
constexpr uint16_t kYAreaStart = 450;

constexpr uint8_t kEmptyByte = 0xFF;
constexpr uint8_t kContinuationCode = 0x40;

// Part markers: the code byte of the Y-area step of an interpolation
// instruction.
constexpr uint8_t kLinearMarker = 0x10;
constexpr uint8_t kCircularFirst = 0x20;
constexpr uint8_t kCircularSecond = 0x70;
constexpr uint8_t kFFirst = 0x30;
constexpr uint8_t kFSecond = 0x40;
constexpr uint8_t kFThird = 0x80;
constexpr uint8_t kRFirst = 0x50;
constexpr uint8_t kRSecond = 0x60;
constexpr uint8_t kRThird = 0x90;

enum class Area { X, Y };

// Any result but success stops a program operation; a range error included.
inline bool Failed(int result) { return result != MOVRANT_OK; }

inline bool IsStep(int step) { return step >= 0 && step <= kLastStep; }

inline uint16_t StepRegister(Area area, int step)
{
    return static_cast<uint16_t>((area == Area::X ? kXAreaStart : kYAreaStart) + 2 * step);
}

// What the first register of a step holds.
struct StepHead
{
    uint8_t code = 0;
    uint8_t next = 0;
    bool Empty() const { return code == kEmptyByte && next == kEmptyByte; }
};

// One-register read of a step; the read's result.
int ReadStepHead(int port, char slave, Area area, int step, StepHead& head);

// Writes the four bytes of a step record; the range error for a step outside
// the area.
int WriteStepRecord(int port, char slave, Area area, int step, uint8_t code, uint8_t byte1, uint8_t byte2, uint8_t byte3);
// A code byte and a 24-bit data field, most significant byte first.
int WriteStep(int port, char slave, Area area, int step, uint8_t code, uint32_t data);
int ClearStep(int port, char slave, Area area, int step);

// Clears, in both areas, the steps of the instruction whose part marker was
// found at the step; the first failed result, else the last one.
int ClearEraseSet(int port, char slave, int step, uint8_t marker);

// The outcome of a procedure: the write's result, or the failure that stopped
// it before the write.
struct ProcedureResult
{
    int result = MOVRANT_OK;
    bool stopped = false; // a check read or a clearing failed; nothing was written
};

// The occupied-step check of one area, then the write.
template <typename Write>
ProcedureResult AreaProcedure(int port, char slave, Area area, int step, Write write);

// Selector 0, 1 or 2 over the area procedures, with the writer's result rule:
// the last leaf's result, the Y leaf's for selector 2, unless a procedure
// stopped, which ends the writer with its failure.
template <typename WriteX, typename WriteY>
int SingleAreaWriter(int port, char slave, char axis, int step, WriteX writeX, WriteY writeY)
{
    switch (AxisByte(axis)) {
    case AxisX: return DispatchResult(AreaProcedure(port, slave, Area::X, step, writeX).result);
    case AxisY: return DispatchResult(AreaProcedure(port, slave, Area::Y, step, writeY).result);
    default: {
        const ProcedureResult x = AreaProcedure(port, slave, Area::X, step, writeX);
        if (x.stopped)
            return DispatchResult(x.result);
        return DispatchResult(AreaProcedure(port, slave, Area::Y, step, writeY).result);
    }
    }
}

// The check of an instruction that fills both areas at the step (linear and
// the multi-step ones): MOVRANT_OK when the write may go on, else the failure.
int CheckBothAreas(int port, char slave, int step);

template <typename Write>
ProcedureResult AreaProcedure(int port, char slave, Area area, int step, Write write)
{
    StepHead head;
    int result = ReadStepHead(port, slave, area, step, head);
    if (Failed(result))
        return {result, true};
    if (!head.Empty()) {
        // In the Y area, whether the step belongs to an interpolation
        // instruction is told by the X step of the same number.
        StepHead x = head;
        if (area == Area::Y) {
            result = ReadStepHead(port, slave, Area::X, step, x);
            if (Failed(result))
                return {result, true};
        }
        if (x.code == kContinuationCode) {
            StepHead marker;
            result = ReadStepHead(port, slave, Area::Y, step, marker);
            if (Failed(result))
                return {result, true};
            result = ClearEraseSet(port, slave, step, marker.code);
        } else {
            result = ClearStep(port, slave, area, step);
        }
        if (Failed(result))
            return {result, true};
    }
    return {write(), false};
}

} // namespace Movrant
