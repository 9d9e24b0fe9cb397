#pragma once
// CEngineProgramGrainsize: the settings of the grain-size analysis, which the
// host and the grain-size input tool read (method, intercept pattern and its
// size, test line and circle counts, boundary and sensitivity types, the
// planimetric detection's smoothing and tolerance, the standard whose G number
// the host shows), kept in a program archive, and the report. The program
// only stores the values; their meaning belongs to the tool and the host.
// Copies take every setting.
//
// Settings archive, class version 2: Method, InterceptPattern,
// InterceptPatternSize, InterceptLineCount, InterceptCircleCount,
// BoundaryType, SensitivityType, Standard (ints), PlanimetricSmooth,
// PlanimetricTolerance (doubles). An archive of a lower version reads nothing
// and leaves the current values.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Report/EngineProgramReportOptions.h"

#include <boost/serialization/version.hpp>

class CEngineReportCtrl;

class ENGINE_API CEngineProgramGrainsize : public CEngineProgramReportOptions
{
public:
    static constexpr const wchar_t* kDefaultName = L"Grainsize";
    static constexpr const wchar_t* kSheetName = L"Grainsize";
    // Method: the intercept method; any other value is the planimetric one.
    static constexpr int kMethodIntercept = 0;
    static constexpr int kMethodPlanimetric = 1;

    CEngineProgramGrainsize();
    CEngineProgramGrainsize(const CEngineProgramGrainsize&) = default;
    CEngineProgramGrainsize& operator=(const CEngineProgramGrainsize&) = default;
    virtual ~CEngineProgramGrainsize();

    void SetMethod(int method) { m_method = method; }
    int GetMethod() const { return m_method; }
    void SetInterceptPattern(int pattern) { m_interceptPattern = pattern; }
    int GetInterceptPattern() const { return m_interceptPattern; }
    // Percent of the image.
    void SetInterceptPatternSize(int size) { m_interceptPatternSize = size; }
    int GetInterceptPatternSize() const { return m_interceptPatternSize; }
    void SetInterceptLineCount(int count) { m_interceptLineCount = count; }
    int GetInterceptLineCount() const { return m_interceptLineCount; }
    void SetInterceptCircleCount(int count) { m_interceptCircleCount = count; }
    int GetInterceptCircleCount() const { return m_interceptCircleCount; }
    void SetBoundaryType(int type) { m_boundaryType = type; }
    int GetBoundaryType() const { return m_boundaryType; }
    void SetSensitivityType(int type) { m_sensitivityType = type; }
    int GetSensitivityType() const { return m_sensitivityType; }
    void SetPlanimetricSmooth(double smooth) { m_planimetricSmooth = smooth; }
    double GetPlanimetricSmooth() const { return m_planimetricSmooth; }
    void SetPlanimetricTolerance(double tolerance) { m_planimetricTolerance = tolerance; }
    double GetPlanimetricTolerance() const { return m_planimetricTolerance; }
    void SetStandard(int standard) { m_standard = standard; }
    int GetStandard() const { return m_standard; }

    void DefaultProperty();
    // The program archive under the name, or Program/Grainsize for null
    // (EngineProgramArchive); 0 when it could not be written.
    int WriteProperty(const wchar_t* name) const;
    // Always 1; the defaults when the archive cannot be read.
    int ReadProperty(const wchar_t* name);

    // The report on the sheet "Grainsize", laid out as the cast-iron report.
    void SendExcel(CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file, const wchar_t* picture1,
                   const wchar_t* picture2);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version < 2)
            return;
        ar & m_method;
        ar & m_interceptPattern;
        ar & m_interceptPatternSize;
        ar & m_interceptLineCount;
        ar & m_interceptCircleCount;
        ar & m_boundaryType;
        ar & m_sensitivityType;
        ar & m_standard;
        ar & m_planimetricSmooth;
        ar & m_planimetricTolerance;
    }

private:
    int m_method = kMethodIntercept;
    int m_interceptPattern = 0;
    int m_interceptPatternSize = 90;
    int m_interceptLineCount = 10;
    int m_interceptCircleCount = 3;
    int m_boundaryType = 0;
    int m_sensitivityType = 1;
    double m_planimetricSmooth = 20.0;
    double m_planimetricTolerance = 10.0;
    int m_standard = 0;
};

BOOST_CLASS_VERSION(CEngineProgramGrainsize, 2)
