#pragma once
// CEngineHardnessResultData: one hardness indentation as the host fills it in:
// its name, the value type it was measured in, its place, both diagonals, the
// test force, the judgement, its value in each of the 23 value types and
// whether a report has taken it. -1 in a number means nothing measured or
// given (-1 as judgement: not judged). The record holds no units: the host's
// own units go in.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Hardness/EngineHardnessValueType.h"

#include <array>
#include <string>
#include <utility>

class ENGINE_API CEngineHardnessResultData
{
public:
    CEngineHardnessResultData();
    CEngineHardnessResultData(const CEngineHardnessResultData&) = default;
    CEngineHardnessResultData& operator=(const CEngineHardnessResultData&) = default;
    virtual ~CEngineHardnessResultData();

    void SetName(std::wstring name) { m_name = std::move(name); }
    std::wstring GetName() const { return m_name; }
    void SetInType(HARDNESS_VALUE_TYPE type) { m_inType = type; }
    HARDNESS_VALUE_TYPE GetInType() const { return m_inType; }
    void SetX(double x) { m_x = x; }
    double GetX() const { return m_x; }
    void SetY(double y) { m_y = y; }
    double GetY() const { return m_y; }
    void SetMMD1(double diagonal) { m_mmd1 = diagonal; }
    double GetMMD1() const { return m_mmd1; }
    void SetMMD2(double diagonal) { m_mmd2 = diagonal; }
    double GetMMD2() const { return m_mmd2; }
    void SetTestForce(double force) { m_testForce = force; }
    double GetTestForce() const { return m_testForce; }
    void SetJudge(int judge) { m_judge = judge; }
    int GetJudge() const { return m_judge; }

    // The value in one value type (0 to 22); a setter with another index
    // changes nothing, and the getter gives -1 for it.
    void SetHardness(int index, double value);
    double GetHardness(int index) const;

    void SetReportSended(int sent) { m_reportSended = sent; }
    int IsReportSended() const { return m_reportSended; }

private:
    std::wstring m_name;
    // Not set by the host yet: Vickers.
    HARDNESS_VALUE_TYPE m_inType = HARDNESS_HV;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_mmd1 = -1.0;
    double m_mmd2 = -1.0;
    double m_testForce = -1.0;
    int m_judge = -1;
    std::array<double, kHardnessValueTypeCount> m_hardness;
    int m_reportSended = 0;
};
