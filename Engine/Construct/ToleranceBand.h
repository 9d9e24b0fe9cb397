#pragma once
// ToleranceBand: the widths that the form tolerances report, from the points
// of their sources. Straightness is the spread of the points across their
// fitted line, measured in the line's own direction, so a vertical line is
// measured as any other. Flatness is the spread of the heights about the
// least-squares plane z = a·x + b·y + c, so a tilted but flat set is flat; the
// heights keep their unit (micrometres). QuadraticBand is the older band of
// every point against every other along a slope, kept for comparison: it equals
// LineSpread for lines that are not vertical and costs n·(n − 1) distances.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <optional>

class ENGINE_API ToleranceBand
{
public:
    // The largest minus the smallest signed distance of the points (x, y)
    // from the line through first and second; none when the two coincide or a
    // value is no number.
    static std::optional<double> LineSpread(const CKyPoint3DArray& points, const CKyPoint3D& first,
                                            const CKyPoint3D& second);

    // The largest minus the smallest residual z − (a·x + b·y + c) of the
    // least-squares plane, fitted on coordinates taken relative to their mean
    // (by singular values, so points on one line or one spot still give a
    // value); none below three points or when a value is no number.
    static std::optional<double> PlaneSpread(const CKyPoint3DArray& points);

    // The narrowest strip of the slope m that holds every point (x, y): for
    // each point the line of that slope through it, the largest distance of
    // any other point from it; 0 below two points.
    static double QuadraticBand(const CKyPoint3DArray& points, double slope);
    // The slope of the line through the two points as the band takes it: 0
    // for a vertical line.
    static double BandSlope(const CKyPoint3D& first, const CKyPoint3D& second);
};
