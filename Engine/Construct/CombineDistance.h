#pragma once
// CombineDistance: the geometry of the constructed distance: which variants a
// pair of sources allows, and the measured segment of a variant. A source is
// a point (its points' mean), line, circle or arc (the fitted shape),
// ellipse (the fitted centre) or rectangle (its centre results); a plain
// drawn line counts as a line. Distances are planar, in image pixels, but
// for the Z distance of two measured points. Every fit is checked: a
// segment exists only where the geometry does.

#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <cstdint>
#include <optional>
#include <vector>

class CombineDistance
{
public:
    // Variants, the option's code.
    static constexpr uint32_t kZDistance = 1;
    static constexpr uint32_t kMiddle = 2;
    static constexpr uint32_t kSmallest = 4;
    static constexpr uint32_t kLargest = 8;

    struct Source
    {
        CEngineCastingMeasureObject* object = nullptr;
        uint32_t shape = 0;
    };
    static Source SourceOf(CEngineCastingMeasureObject* object);

    // The variants offered for the pair, in offer order; none where the pair
    // has no distance, or two lines of which one fits no line.
    static std::vector<uint32_t> Offered(const Source& first, const Source& second);
    // Whether a calculation of the pair takes the variant: those offered, and
    // for two lines every variant but the Z distance, since lines taken from
    // reference points need not cross as the sources do.
    static bool Takes(const Source& first, const Source& second, uint32_t variant);

    struct Segment
    {
        CKyPoint3D first;
        CKyPoint3D second;
        double distance = 0.0;
        bool zDistance = false;
    };
    // The measured segment of the pair for the mask and variant, two lines
    // taken from references when there are two; none when the mask is not the
    // pair's, the variant is not taken, or the geometry cannot be formed.
    static std::optional<Segment> Measure(const Source& first, const Source& second, uint32_t mask,
                                          uint32_t variant, const CKyPoint3DArray& references);

private:
    // The path of the mask, once the pair is known to fit it.
    static std::optional<Segment> Path(const Source& first, const Source& second, uint32_t mask,
                                       uint32_t variant, const CKyPoint3DArray& references);
};
