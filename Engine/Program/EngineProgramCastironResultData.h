#pragma once
// CEngineProgramCastironResultData: the counts of one image's graphite
// particles by form class (1 to 7) and size class (1 to 8), kept by the host,
// and the nodularity figures computed from them: KS D 4302 (the share of form
// classes Ⅴ and Ⅵ), ASTM A247 and ASTM E2567 by count (the share of particles
// the host counts as nodular) and ASTM E2567 by area. Each figure is in
// percent and keeps its previous value when its divisor is not positive. A
// plain value.

#include "Engine/Foundation/EngineExport.h"

#include <array>
#include <string>

class ENGINE_API CEngineProgramCastironResultData
{
public:
    static constexpr int kFormCount = 7;
    static constexpr int kSizeCount = 8;

    CEngineProgramCastironResultData() = default;
    CEngineProgramCastironResultData(const CEngineProgramCastironResultData&) = default;
    CEngineProgramCastironResultData& operator=(const CEngineProgramCastironResultData&) = default;
    virtual ~CEngineProgramCastironResultData();

    void SetImageName(const std::wstring& name) { m_imageName = name; }
    std::wstring GetImageName() const { return m_imageName; }
    double GetKSD4302Nodularity() const { return m_ksd4302Nodularity; }
    double GetASTMA247Nodularity() const { return m_astmA247Nodularity; }
    double GetASTME2567NodularityByArea() const { return m_astmE2567NodularityByArea; }
    double GetASTME2567NodularityByCount() const { return m_astmE2567NodularityByCount; }
    void SetShapeFactor(double factor) { m_shapeFactor = factor; }
    double GetShapeFactor() const { return m_shapeFactor; }
    void SetTotalCount(int count) { m_totalCount = count; }
    int GetTotalCount() const { return m_totalCount; }

    // Counter k counts form class k + 1 (size class k + 1); an index outside
    // the counters changes nothing and reads 0.
    void IncreaseForm(int k);
    int GetCountOfForm(int k) const;
    void IncreaseSize(int k);
    int GetCountOfSize(int k) const;

    // (counters 4 and 5, form classes Ⅴ and Ⅵ) / TotalCount x 100.
    void CalcKSD4302();
    // n / TotalCount x 100.
    void CalcASTMA247(int n);
    // Nodular area a over total area b, x 100.
    void CalcASTME2567Area(double a, double b);
    // n / TotalCount x 100.
    void CalcASTME2567Count(int n);

private:
    std::wstring m_imageName;
    double m_ksd4302Nodularity = 0.0;
    double m_astmA247Nodularity = 0.0;
    double m_astmE2567NodularityByArea = 0.0;
    double m_astmE2567NodularityByCount = 0.0;
    double m_shapeFactor = 0.0;
    int m_totalCount = 0;
    std::array<int, kFormCount> m_forms{};
    std::array<int, kSizeCount> m_sizes{};
};
