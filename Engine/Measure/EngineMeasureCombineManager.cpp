/*
 * Casts constructed measurements itself and hands all other types to the alignment manager, so one
 * call serves both ranges; a shape such as type 1005 fails both tests and gives null.
 */
#include "Engine/Measure/EngineMeasureCombineManager.h"

#include "Engine/Measure/EngineMeasureAlignManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

CEngineMeasureObjectBase* CEngineMeasureCombineManager::GetMeasureObjectBase(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    const int type = object->GetType();
    if (type >= EngineMeasureType::kCombineFirst && type <= EngineMeasureType::kCombineLast)
        return dynamic_cast<CEngineMeasureObjectBase*>(object);
    return CEngineMeasureAlignManager::GetMeasureObjectBase(object);
}
