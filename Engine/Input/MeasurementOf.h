#pragma once
// The measurement interface of a drawable, looked up as the measurement and
// the constructed-measurement managers know it, and its result label; null
// for other objects.

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Measure/EngineMeasureManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureResultDisplayBase.h"

inline CEngineMeasureObjectBase* MeasurementOf(CEngineDrawObjectBase* object)
{
    if (CEngineMeasureObjectBase* measure = CEngineMeasureManager::GetMeasureObjectBase(object))
        return measure;
    return CEngineMeasureCombineManager::GetMeasureObjectBase(object);
}

inline CEngineDrawObjectBase* ResultLabelOf(CEngineDrawObjectBase* object)
{
    CEngineMeasureObjectBase* measure = MeasurementOf(object);
    return measure ? measure->GetResultDisplayPtr() : nullptr;
}
