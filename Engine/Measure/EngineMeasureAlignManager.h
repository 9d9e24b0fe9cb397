#pragma once
// CEngineMeasureAlignManager: the alignment objects of one view. Here: the
// measurement interface of an alignment object.

#include "Engine/EngineExport.h"

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API CEngineMeasureAlignManager
{
public:
    // The measurement interface of an alignment object (11001 to 11007); null
    // for every other object and for null.
    static CEngineMeasureObjectBase* GetMeasureObjectBase(CEngineDrawObjectBase* object);
};
