#pragma once
// CEngineProgramGrainsizeResultData: one image's grain-size measurement and
// its grain-size numbers G. The host fills in the counts in micrometres: the
// intercept method's test-line length L (micrometres) and intercept count N,
// or the planimetric method's mean grain area A (square micrometres) and
// grain count; it converts the tool's pixels with the calibration. Then it
// calls the calculation of its method:
//   intercept:    G = -6.643856 log10(L / 1000 / N) - 3.288 (mean intercept in mm)
//   planimetric:  G = -6.643856 log10(sqrt(A / 10^6 x pi / 4)) - 3.288 (A in mm²),
//                 within 0.015 of ASTM E112's 3.321928 log10(N_A) - 2.954
// as the ASTM E112 and ASTM E1382 numbers, and the same less 0.0458 as the
// KS D 0205 and ISO 643 numbers. The inputs are not tested: N = 0 or L = 0
// give an infinite G, a negative L or A gives not a number. A plain value.

#include "Engine/Foundation/EngineExport.h"

#include <string>

class ENGINE_API CEngineProgramGrainsizeResultData
{
public:
    // Micrometres in a millimetre, square micrometres in a square millimetre.
    static constexpr double kMicrometresPerMillimetre = 1000.0;
    static constexpr double kSquareMicrometresPerSquareMillimetre = 1.0e6;

    CEngineProgramGrainsizeResultData() = default;
    CEngineProgramGrainsizeResultData(const CEngineProgramGrainsizeResultData&) = default;
    CEngineProgramGrainsizeResultData& operator=(const CEngineProgramGrainsizeResultData&) = default;
    virtual ~CEngineProgramGrainsizeResultData();

    void SetImageName(const std::wstring& name) { m_imageName = name; }
    std::wstring GetImageName() const { return m_imageName; }
    double GetKSD0205GNumber() const { return m_ksd0205G; }
    double GetISO643GNumber() const { return m_iso643G; }
    double GetASTME112GNumber() const { return m_astmE112G; }
    double GetASTME1382GNumber() const { return m_astmE1382G; }
    void SetInterceptLineLength(double length) { m_interceptLineLength = length; }
    double GetInterceptLineLength() const { return m_interceptLineLength; }
    void SetInterceptsCount(int count) { m_interceptsCount = count; }
    int GetInterceptsCount() const { return m_interceptsCount; }
    void SetAverageGrainArea(double area) { m_averageGrainArea = area; }
    double GetAverageGrainArea() const { return m_averageGrainArea; }
    void SetGrainCount(int count) { m_grainCount = count; }
    int GetGrainCount() const { return m_grainCount; }

    void CalcASTME112byIntercept();
    void CalcKSD0205byIntercept();
    void CalcASTME112byPlanimetric();
    void CalcKSD0205byPlanimetric();

private:
    double InterceptG() const;
    double PlanimetricG() const;

    std::wstring m_imageName;
    double m_ksd0205G = 0.0;
    double m_iso643G = 0.0;
    double m_astmE112G = 0.0;
    double m_astmE1382G = 0.0;
    double m_interceptLineLength = 0.0;
    int m_interceptsCount = 0;
    double m_averageGrainArea = 0.0;
    int m_grainCount = 0;
};
