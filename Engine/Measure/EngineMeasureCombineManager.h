#pragma once
// CEngineMeasureCombineManager: the constructed measurements and alignments of
// one view. Here: the measurement interface of a constructed-measurement or
// alignment object.

#include "Engine/EngineExport.h"

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API CEngineMeasureCombineManager
{
public:
    // The measurement interface of a constructed measurement (10001 to 10015)
    // or an alignment object (11001 to 11007); null for every other object and for null.
    static CEngineMeasureObjectBase* GetMeasureObjectBase(CEngineDrawObjectBase* object);
};
