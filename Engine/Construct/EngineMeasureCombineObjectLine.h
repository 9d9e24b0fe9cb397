#pragma once
// CEngineMeasureCombineObjectLine (kind 10006): a measured line whose points
// come from other measurements: through selected points, from a point to its
// foot on a line, the bisecting line of two crossing lines (from the mid point
// of their near ends to the mid point of their far ends), or a common tangent
// of two circles. Once its points are set it is a measured line in every
// respect. For tangents it only finds them: each tangent, as its two touching
// points, goes back in the caller's option, and the manager makes one line of
// each pair.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"

class ENGINE_API CEngineMeasureCombineObjectLine : public CEngineMeasureObjectLine,
                                                   public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10006;
    // Constructions, the option's source mask.
    static constexpr uint32_t kThroughPoints = 0;
    static constexpr uint32_t kBisecting = 2;
    static constexpr uint32_t kPerpendicular = 3;
    static constexpr uint32_t kTangent = 4;
    // Variants, the option's code: the bisecting line, and the tangent kinds
    // (both while the operator has not chosen).
    static constexpr uint32_t kBisectingVariant = 1;
    static constexpr uint32_t kInnerTangents = 2;
    static constexpr uint32_t kOuterTangents = 4;

    CEngineMeasureCombineObjectLine();
    ~CEngineMeasureCombineObjectLine() override;

    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // For two sources, either order: a point and a line {0, 3}; two lines
    // that cross {1, 2}; two circles with common tangents {2, 4 or 6, 4}
    // (nothing more when they have none). Else, for two or more points,
    // {0, 0}.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // 0 with nothing changed for an option of another type. Else by the mask:
    // the perpendicular (0 unless one source is a point and the other a
    // line), the bisecting line (no points when the lines do not cross), the
    // tangents of the variant (1, the caller's option holding the touching
    // points in pairs, the object no points; 0 when a circle fits none), or
    // the first point of each source; then what the measured line's
    // Completion returns. std::invalid_argument for fewer than two sources
    // where two are needed, or a source without points through points.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

private:
    bool Perpendicular(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second);
    void Bisecting(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second);
    static bool Tangents(CEngineCastingMeasureObject& first, CEngineCastingMeasureObject& second, uint32_t variant,
                         CKyPoint3DArray& touching);
};
