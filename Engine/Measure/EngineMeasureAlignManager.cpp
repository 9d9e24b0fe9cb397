/*
 * Reaches the measurement side of an alignment object: the type number is tested first, then
 * dynamic_cast crosses over, giving null if the object lacks that base.
 */
#include "Engine/Measure/EngineMeasureAlignManager.h"

#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

CEngineMeasureObjectBase* CEngineMeasureAlignManager::GetMeasureObjectBase(CEngineDrawObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    const int type = object->GetType();
    if (type < EngineMeasureType::kAlignFirst || type > EngineMeasureType::kAlignLast)
        return nullptr;
    return dynamic_cast<CEngineMeasureObjectBase*>(object);
}
