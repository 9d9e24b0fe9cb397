#pragma once
// HoleFiller: fills the holes of the particles of a two-level mask. The
// background (0) that a 4-connected path joins to the picture's border stays
// 0; every other pixel, particles of any value and the background they
// enclose, becomes 255. That is what flood-filling the border's background
// with a marker from every border pixel and then turning the marker to 0 and
// all else to 255 gives, except that a particle pixel of the marker's value
// stays a particle. It is found in one pass over the background runs of the
// rows (MaskRuns): a set of joined runs that reaches the border stays.
//
// The mask is width x height bytes, rows packed without padding; pixel (x, y)
// is byte x + y * width.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/ImageProcess/MaskRuns.h"

#include <cstdint>
#include <vector>

class ENGINE_API HoleFiller
{
public:
    // Nothing for a null mask or a size not above 0.
    void Fill(uint8_t* mask, int width, int height);

private:
    MaskRuns m_background;
    // Per set of background runs, by its first run: whether it reaches the border.
    std::vector<uint8_t> m_reachesBorder;
};
