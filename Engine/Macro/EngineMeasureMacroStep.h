#pragma once
// CEngineMeasureMacroStep: one recorded measuring operation of a macro. The
// host fills it: how the object was made (method, object and input type), the
// input points, the combine option of a constructed kind, the match-object IDs
// of its sources, the objects it made, and per result type the reference and
// judgement settings its object is to receive. A deep-copying value.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Macro/EngineMeasureMacroStepMatchObject.h"

#include <boost/serialization/access.hpp>

#include <map>
#include <string>
#include <vector>

class ENGINE_API CEngineMeasureMacroStep
{
public:
    CEngineMeasureMacroStep() = default;
    CEngineMeasureMacroStep(const CEngineMeasureMacroStep&) = default;
    CEngineMeasureMacroStep& operator=(const CEngineMeasureMacroStep&) = default;
    virtual ~CEngineMeasureMacroStep();

    // Method, object type and input type only.
    bool operator==(const CEngineMeasureMacroStep& other) const;
    bool operator!=(const CEngineMeasureMacroStep& other) const { return !(*this == other); }

    int GetMethod() const { return m_method; }
    void SetMethod(int method) { m_method = method; }
    int GetObjectType() const { return m_objectType; }
    void SetObjectType(int type) { m_objectType = type; }
    int GetInputType() const { return m_inputType; }
    void SetInputType(int type) { m_inputType = type; }

    CKyPoint3DArray* GetPointsPtr() { return &m_points; }
    const CKyPoint3DArray* GetPointsPtr() const { return &m_points; }
    std::vector<std::wstring>* GetSourceIDsPtr() { return &m_sourceIds; }
    const std::vector<std::wstring>* GetSourceIDsPtr() const { return &m_sourceIds; }
    std::vector<CEngineMeasureMacroStepMatchObject>* GetMatchObjectsPtr() { return &m_matchObjects; }
    const std::vector<CEngineMeasureMacroStepMatchObject>* GetMatchObjectsPtr() const { return &m_matchObjects; }

    void SetCombineOption(const CEngineMeasureCombineOption& option) { m_combineOption = option; }
    CEngineMeasureCombineOption GetCombineOption() const { return m_combineOption; }

    // Per result type; a type never set reads 0.
    int GetReferenceUse(int resultType) const;
    void SetReferenceUse(int resultType, int use);
    double GetReferenceValue(int resultType) const;
    void SetReferenceValue(int resultType, double value);
    int GetJudgLowerUse(int resultType) const;
    void SetJudgLowerUse(int resultType, int use);
    int GetJudgUpperUse(int resultType) const;
    void SetJudgUpperUse(int resultType, int use);
    double GetJudgLowerProperty(int resultType) const;
    void SetJudgLowerProperty(int resultType, double limit);
    double GetJudgUpperProperty(int resultType) const;
    void SetJudgUpperProperty(int resultType, double limit);

    // Takes the other step's two limit maps; use flags and references stay.
    void DuplicateJudg(const CEngineMeasureMacroStep& other);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    int m_method = 0;
    int m_objectType = 1000;
    int m_inputType = 100;
    CKyPoint3DArray m_points;
    CEngineMeasureCombineOption m_combineOption;
    std::vector<std::wstring> m_sourceIds;
    std::vector<CEngineMeasureMacroStepMatchObject> m_matchObjects;
    std::map<int, int> m_referenceUse;
    std::map<int, double> m_referenceValue;
    std::map<int, int> m_judgLowerUse;
    std::map<int, int> m_judgUpperUse;
    std::map<int, double> m_judgLowerProperty;
    std::map<int, double> m_judgUpperProperty;
};
