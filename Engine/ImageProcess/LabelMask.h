#pragma once
// LabelMask: one region of a labelling's label map (one int per pixel,
// row-major) as a byte mask of its bounding box, 255 on the region's pixels
// and 0 elsewhere, rows top first. The programs cut each particle so.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <vector>

namespace LabelMask {

// Writes the mask of label inside left..right, top..bottom (inclusive,
// inside the map) of a map width pixels wide into out, which holds
// (right - left + 1) x (bottom - top + 1) bytes.
ENGINE_API void Write(const int* labels, int width, int label, int left, int top, int right, int bottom,
                      uint8_t* out);
ENGINE_API std::vector<uint8_t> Make(const int* labels, int width, int label, int left, int top, int right,
                                     int bottom);

} // namespace LabelMask
