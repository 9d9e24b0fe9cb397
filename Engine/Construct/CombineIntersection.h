#pragma once
// CombineIntersection: where two selected measurements meet, for the
// constructed intersection point. Lines stand for the unbounded lines fitted
// to their points, circles and ellipses for their fitted figures and an arc
// for its whole circle, except against the edges of a polyline, polygon or
// rectangle, where the arc's own sweep holds. Crossings with edges count only
// on the edges. The pair is tried in selection order and then the other way
// round; the first order that finds a point gives the points and the mask.

#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <cstdint>
#include <optional>

class CombineIntersection
{
public:
    struct Found
    {
        CKyPoint3DArray points;
        // The mask of the row that found them (the shapes' bits, edges
        // counting as lines; 0 for edges against arcs and outlines).
        uint32_t mask = 0;
    };
    // The crossings of the two sources in the order found, duplicates kept;
    // none when they do not meet, a fit fails or either is a point.
    static std::optional<Found> Find(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second);

private:
    // One order of the pair: the points its row finds, none for a pair
    // without a row.
    static Found Turn(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& other);
};
