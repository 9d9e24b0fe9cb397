#pragma once
// CEngineMeasureCombineObjectSegmentPoint (kind 10005): points placed on one
// selected line, circle or arc: n evenly spaced division points (both ends of
// a line or arc included, n taken from the option's number), one point at a
// percentage of a line's length, or one point at an angle on a circle or arc
// (degrees counter-clockwise on the screen from the right). Division points
// only go back in the caller's option, and the manager makes one object of
// each; the other two become the object's own point. Apart from its position
// it is the measured point, with the results X and Y. It keeps no option of
// its own.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"

class ENGINE_API CEngineMeasureCombineObjectSegmentPoint : public CEngineMeasureObjectPoint,
                                                          public CEngineMeasureCombineObjectBase
{
public:
    static constexpr int kType = 10005;
    // Variants, the option's code; bit 1 decides before bit 2, bit 2 before bit 4.
    static constexpr uint32_t kEvenDivision = 1;
    static constexpr uint32_t kPercentage = 2;
    static constexpr uint32_t kAngle = 4;
    // The most division points one option may ask for.
    static constexpr double kMostPoints = 1000.0;

    CEngineMeasureCombineObjectSegmentPoint();
    ~CEngineMeasureCombineObjectSegmentPoint() override;

    // X and Y of the point, the label from it; std::invalid_argument without a vertex.
    int Completion() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // For one line: the offers {10005, 1} and {10005, 2}; for one circle or
    // arc: {10005, 1} and {10005, 4}.
    int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                         std::vector<CEngineMeasureCombineOption>& options) override;
    // Whatever the option's type. Even division: 1, the division points
    // replacing the caller's option's points (none for a source of another
    // kind), the object without points. Percentage and angle: 1 with the
    // object's point, complete. 0 with no point made for a variant without
    // these bits, a number that is not finite, more than kMostPoints division
    // points, or a line or circle that fits none. std::invalid_argument
    // without a source.
    int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                          CEngineMeasureCombineOption& option) override;

private:
    // The division points of the source into the array; false when its figure fits none.
    static bool Divide(CEngineCastingMeasureObject& source, double count, CKyPoint3DArray& points);
};
