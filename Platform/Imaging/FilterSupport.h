#pragma once
// What the tone and filter members share: the forms they work on, where the
// selection lets them change pixels, and putting a filtered copy back.

#include "Platform/Imaging/Image.h"

#include <cstdint>

namespace KyImaging {

// A picture that filters work on: 24-bit colour or 8-bit grey. Other palettes
// are raised to 24 bits first; false when that fails.
bool PrepareForFilter(Image& image);

// The selection bytes of stored row y, or null when there is no selection
// (every pixel may change).
const uint8_t* SelectionRow(const Image& image, uint32_t y);

// A store of the image's size, depth and palette for a filter's output.
bool CreateLike(const Image& image, Image& output);

// Puts the filtered pixels (same size and depth) in place: all of them without
// a selection, else only the selected ones. The alpha plane and the selection
// stay as they are.
void CommitFiltered(Image& image, Image& filtered);

inline uint8_t GrayOf(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((r * 306 + g * 601 + b * 117) >> 10); }

} // namespace KyImaging
