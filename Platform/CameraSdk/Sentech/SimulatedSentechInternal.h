#pragma once
// What the image functions of the transfer library share with its simulated
// cameras: the call log, the failures tests ask for, and the mosaic layout.

#include <cstdint>

namespace SentechSdk {

// The colour of a mosaic at a pixel: 0 red, 1 green, 2 blue.
int MosaicColour(uint16_t colourArray, uint32_t x, uint32_t y);

namespace Simulation {

// Whether the call may go on (false when a test made it fail, which uses the
// failure up), and its record in the log; both for the camera whose transfer
// thread is calling, if any.
bool BeginFrameCall(int ordinal);
void EndFrameCall(int ordinal, bool succeeded);

} // namespace Simulation

} // namespace SentechSdk
