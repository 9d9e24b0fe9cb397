#pragma once
// Reduces a colour picture to a palette of at most 256 colours: the exact
// colours when there are few enough, else a median cut of a 5-bit-per-channel
// histogram.

#include "Platform/Imaging/Image.h"

#include <cstdint>

namespace KyImaging {

// Makes an 8-bit palette picture from a 24-bit one with at most maxColors
// colours (2 to 256); palette entries beyond the colours used are black.
bool QuantizeTo8Bit(const Image& source, Image& result, uint32_t maxColors);

} // namespace KyImaging
