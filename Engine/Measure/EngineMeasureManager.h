#pragma once
// CEngineMeasureManager: what every user of measurement objects needs without
// knowing their classes: the display name of a measurement kind and of a result
// type, from the engine's language library (so they follow the chosen
// language), and the measurement interface of a draw object.

#include "Engine/Foundation/EngineExport.h"

#include <string>

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API CEngineMeasureManager
{
public:
    virtual ~CEngineMeasureManager();

    // The kind's name for a measurement shape (1001 to 1008) or the manual
    // count object (1100); empty for other ids and without a language library.
    static std::wstring GetObjectName(int type);
    // The result type's name; empty for types without one.
    static std::wstring GetResultName(int resultType);
    // The measurement interface of a measurement shape (1001 to 1008) or an
    // analysis-program object (1100, 1101); null for every other object and for null.
    static CEngineMeasureObjectBase* GetMeasureObjectBase(CEngineDrawObjectBase* object);
};
