#pragma once
// CEngineMeasureAlignObjectBase: the third base of every alignment object,
// after its draw and measurement sides. It keeps the alignment option, laid
// out as the combine base is: CanAlignObject appends the kind's one offer when
// a selection suits it; CalcAlignObject computes nothing, since the alignment
// manager builds the alignment record from the sources itself. The six
// virtual operations keep a fixed order, since hosts call them through the table.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Measure/EngineCastingMeasureObject.h"

#include <vector>

class ENGINE_API CEngineMeasureAlignObjectBase
{
public:
    CEngineMeasureAlignObjectBase() = default;
    CEngineMeasureAlignObjectBase(const CEngineMeasureAlignObjectBase& other) = default;
    CEngineMeasureAlignObjectBase& operator=(const CEngineMeasureAlignObjectBase& other) = default;
    virtual ~CEngineMeasureAlignObjectBase();

    // 1 after appending the kind's offer (its type, every other field as in a
    // new record); 0 with nothing appended.
    virtual int CanAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                               std::vector<CEngineMeasureCombineOption>& options) = 0;
    // 0, changing nothing.
    virtual int CalcAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                CEngineMeasureCombineOption& option) = 0;
    virtual void SetAlignOption(CEngineMeasureCombineOption& option);
    // The stored option itself, valid while the object lives.
    virtual CEngineMeasureCombineOption* GetAlignOption();
    virtual void CloneFrom(CEngineMeasureAlignObjectBase& other);

protected:
    CEngineMeasureCombineOption m_alignOption;
};
