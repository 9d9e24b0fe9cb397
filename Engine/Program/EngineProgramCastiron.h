#pragma once
// CEngineProgramCastiron: the cast-iron graphite analysis. DoRun takes a
// two-level picture of a micrograph (graphite non-zero), finds its particles,
// makes each one a CEngineMeasureProgramObjectCastiron with its area, largest
// diameter, circularity, size classes and shape factor, hands them to the
// view's object manager and puts every cast-iron object of that manager into a
// class of the chosen standard. The host counts the classes into a
// CEngineProgramCastironResultData and writes the report with SendExcel.
//
// Standards: 0, 1 and 5 the six form classes Ⅰ to Ⅵ by circularity (KS D
// 4302); 2 ASTM A247 (classes by size, forms 1 to 7); 3 ASTM E2567 (nodular
// by shape factor); 4 ISO 945 (classes by size, forms 1 to 6). Size classes
// come from the particle's largest dimension at x100 in millimetres, M = u x D
// / 10 (u micrometres per pixel, D the largest diameter in pixels).
//
// Settings archive, class version 1: FillHoles, 8Neighbors, MinObjectSize,
// RangeEasyModeBright, Standard (ints), then the form colours as an array of
// colours; a stored list of fewer than eight colours restores the defaults.

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Program/EngineProgramAnimateSteps.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Report/EngineProgramReportOptions.h"

#include <boost/serialization/version.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CEngineImageProcessLabeling;
class CEngineObjectManager;
class CEngineReportCtrl;
class CKyImage;

class ENGINE_API CEngineProgramCastiron : public CEngineProgramReportOptions, public CEngineProgramAnimateSteps
{
public:
    static constexpr const wchar_t* kDefaultName = L"Castiron";
    static constexpr const wchar_t* kSheetName = L"Castiron";
    static constexpr int kStandardKSD4302 = 0;
    static constexpr int kStandardASTMA247 = 2;
    static constexpr int kStandardASTME2567 = 3;
    static constexpr int kStandardISO945 = 4;
    static constexpr int kFormColorCount = 8;
    static constexpr int kSizeClassCount = 8;

    CEngineProgramCastiron();
    // Copies take the settings and the animation steps; each keeps a labeller of its own.
    CEngineProgramCastiron(const CEngineProgramCastiron& other);
    CEngineProgramCastiron& operator=(const CEngineProgramCastiron& other);
    virtual ~CEngineProgramCastiron();

    void SetFillHoles(int fill) { m_fillHoles = fill; }
    int IsFillHoles() const { return m_fillHoles; }
    void Set8Neighbors(int eight) { m_8Neighbors = eight; }
    int Is8Neighbors() const { return m_8Neighbors; }
    // In the unit of the pixel area given to DoRun.
    void SetMinOjbectSize(int size) { m_minObjectSize = size; }
    int GetMinObjectSize() const { return m_minObjectSize; }
    void SetStandard(int standard) { m_standard = standard; }
    int GetStandard() const { return m_standard; }
    // Kept for the host; the engine does not read it.
    void SetRangeEasyModeBright(int bright) { m_rangeEasyModeBright = bright; }
    int IsRangeEasyModeBright() const { return m_rangeEasyModeBright; }
    // The colours of classes 1, 2, ..., for the host to read and change.
    std::vector<D3DCOLORVALUE>* GetFormColorArray() { return &m_formColors; }

    // The program archive under the name, or Program/Castiron for null
    // (EngineProgramArchive); 0 when it could not be written.
    int WriteProperty(const wchar_t* name) const;
    // Always 1; the defaults when the archive cannot be read or holds fewer
    // than eight colours.
    int ReadProperty(const wchar_t* name);
    void DefaultProperty();

    // Runs the analysis: buffer holds width x height bytes, rows top-down and
    // exactly width bytes long, 0 background and any other value graphite; it
    // is changed in place when FillHoles is set. pixelArea is the area of one
    // pixel in the unit of MinObjectSize, aoiArea the analysed area stored in
    // every object, image the source image stored in every object (borrowed).
    // 1 when run; 0, with nothing touched, for a null buffer or manager, a size
    // not above 0, or without a current calibration whose micrometres per pixel
    // are positive and finite. Raises std::invalid_argument when a class has
    // no form colour or a cast-iron object of the manager has a size class
    // outside 1 to 8 under standard 2 or 4.
    int DoRun(CKyImage* image, unsigned char* buffer, int width, int height, double pixelArea, double aoiArea,
              CEngineObjectManager* manager);

    // The report: both tables one below the other on the sheet "Castiron",
    // the pictures side by side under them; opened once saved. Null tables
    // and pictures are left out; nothing at all for a null file.
    void SendExcel(CEngineReportCtrl* first, CEngineReportCtrl* second, const wchar_t* file, const wchar_t* picture1,
                   const wchar_t* picture2);

    // The classifications of the standards, by size value M (millimetres at
    // x100), circularity c (percent) and shape factor.
    static int ASTMA247SizeClass(double m);
    static int ISO945SizeClass(double m);
    // Standards 0, 1 and 5: the class 1 to 6 (Ⅰ to Ⅵ), also the form class.
    static int KSD4302FormClass(double c);
    static int ASTMA247FormClass(double c);
    static int ISO945FormClass(double c);
    static bool IsASTME2567Nodular(double shapeFactor);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version == 0)
            return;
        ar & m_fillHoles;
        ar & m_8Neighbors;
        ar & m_minObjectSize;
        ar & m_rangeEasyModeBright;
        ar & m_standard;
        KyArchive::SerializeArray(ar, m_formColors);
    }

private:
    // The steps of DoRun.
    void FillHoles(unsigned char* buffer, int width, int height) const;
    // Objects of the labels 1 to count that pass the size and border tests.
    void MakeObjects(int count, CKyImage* image, int width, int height, double pixelArea, double aoiArea,
                     double upp, CEngineObjectManager& manager);
    std::vector<CEngineProgramBaseGroupNode> MakeClasses() const;
    void AssignClasses(const std::vector<CEngineProgramBaseGroupNode>& classes, CEngineObjectManager& manager) const;

    int m_fillHoles = 1;
    int m_8Neighbors = 0;
    int m_minObjectSize = 10;
    int m_standard = kStandardKSD4302;
    int m_rangeEasyModeBright = 0;
    std::vector<D3DCOLORVALUE> m_formColors;
    std::unique_ptr<CEngineImageProcessLabeling> m_labeling;
};

BOOST_CLASS_VERSION(CEngineProgramCastiron, 1)
