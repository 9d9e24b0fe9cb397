#pragma once
// MeasureCircle: what the circle and arc measurements take from the circle
// fitted through their vertices (the circle through three, the least-squares
// circle of more): centre X and Y, radius, diameter, the circle's area, and
// position.

#include "Engine/Foundation/EngineExport.h"

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API MeasureCircle
{
public:
    static constexpr int kCompletionPoints = 3;

    // CalcResultValue of both: 0 below three vertices, else 1. When no circle
    // fits the type's result is removed; area is stored only withArea; a
    // type without a value stores nothing.
    static int CalcResultValue(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                               bool withArea);
};
