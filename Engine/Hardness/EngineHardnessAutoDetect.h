#pragma once
// CEngineHardnessAutoDetect: finds the print that a Vickers or Knoop indenter
// left in a microscope picture: the largest dark blob that keeps away from the
// picture's border, its bounding box and the ends of its diagonals, so that a
// host can measure them (CEngineHardnessCommon turns them into hardness).

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"

class CKyImage;

class ENGINE_API CEngineHardnessAutoDetect
{
public:
    virtual ~CEngineHardnessAutoDetect();

    // Works on 8-bit grey and 24-bit pictures, and changes the picture: it is
    // left two-level and upside down in memory (a caller that needs it passes a
    // copy). 1 when at least the first diagonal was found: its two ends are
    // appended to points (pixels, y from the top, z 0), then, unless
    // firstDiagonalOnly is non-zero, the two ends of the second diagonal. box
    // gets the chosen blob's inclusive pixel bounds as soon as one is chosen.
    // 0 for a null or empty picture, another pixel form (1 or 4 bits, a colour
    // palette; the picture then stays as it was), no dark blob of 12 or more
    // pixels away from the border, or a blob whose sides give no two points;
    // points are then unchanged, and box too when no blob was chosen.
    static int Detect(CKyImage* image, CKyRect& box, CKyPoint3DArray& points, int firstDiagonalOnly);
};
