#pragma once
// CEngineMeasureCombineObjectBase: the third base of every constructed
// measurement, after its shape part and its measurement side. It keeps the
// option the object was computed with. A kind is asked in two steps: on the
// manager's prototype, CanCombineObject appends one offer per variant that a
// selection allows (never removing offers already there, never changing the
// object); on a new object, CalcCombineObject computes it from the sources
// with the chosen offer. The six virtual operations keep a fixed order, since
// hosts call them through the table. MeasureCombine holds the steps that every
// kind shares.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <vector>

class ENGINE_API CEngineMeasureCombineObjectBase
{
public:
    CEngineMeasureCombineObjectBase() = default;
    CEngineMeasureCombineObjectBase(const CEngineMeasureCombineObjectBase& other) = default;
    CEngineMeasureCombineObjectBase& operator=(const CEngineMeasureCombineObjectBase& other) = default;
    virtual ~CEngineMeasureCombineObjectBase();

    // 1 after appending one offer for each variant the sources allow, each of
    // the object's own type; 0 with nothing appended.
    virtual int CanCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                 std::vector<CEngineMeasureCombineOption>& options) = 0;
    // 1 once the object is computed from the sources with the option; 0 when
    // the option is not for the kind or the geometry cannot be formed (the
    // object's points may then be gone). A kind may record reference points
    // in the caller's option.
    virtual int CalcCombineObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                  CEngineMeasureCombineOption& option) = 0;
    virtual void SetCombineOption(CEngineMeasureCombineOption& option);
    // The stored option itself; callers may change it in place.
    virtual CEngineMeasureCombineOption* GetCombineOption();
    virtual void CloneFrom(CEngineMeasureCombineObjectBase& other);

protected:
    CEngineMeasureCombineOption m_combineOption;
};
