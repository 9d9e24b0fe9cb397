#pragma once
// EngineImageProcessContour: follows the outer boundary of a region of a mask
// pixel by pixel from a boundary pixel and returns it as a closed list of
// points. The mask is width x height values, rows packed without padding, as
// ints (a label map) or bytes; a pixel is foreground when it lies inside the
// mask and its value is greater than 0.
//
// Directions are numbered clockwise with y growing downward: 0 up, 1 up-right,
// 2 right, ... 7 up-left.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"

class ENGINE_API EngineImageProcessContour
{
public:
    virtual ~EngineImageProcessContour();

    // Appends the boundary from (x, y) to points, the start first; each non-null
    // bound is only widened by the pixels walked, so the caller initialises it.
    // Returns 1 when the walk came back to the start (or the start stands
    // alone), -1 for a start outside the mask, on background or inside the
    // region, and 0 when the walk ended elsewhere: no step was possible, or it
    // came back to a pixel in a direction it had already left it in, so that it
    // would circle for ever without meeting the start.
    static int ContourTrace(int* data, int width, int height, int x, int y, CKyPoint3DArray& points, int* minX,
                            int* minY, int* maxX, int* maxY, int byteData);
    static int ContourTrace(unsigned char* data, int width, int height, int x, int y, CKyPoint3DArray& points,
                            int* minX, int* minY, int* maxX, int* maxY);

    // One step from (x, y) after a move in direction: 1 when it moved (x, y and
    // direction updated), 0 when no step is possible.
    static int GetNextCntr(int* data, int width, int height, int* x, int* y, int* direction, int byteData);
};
