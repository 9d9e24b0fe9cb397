#pragma once
// CEngineProgramParticleAnalysis: the particle-analysis program. It keeps the
// settings a host edits (how a thresholded picture is cleaned and labelled,
// how the particles are drawn, classified and filtered), stores them in the
// program archive "ParticleAnalysis", turns a thresholded picture into one
// particle object per accepted particle (DoRun), and writes the report
// workbook (SendExcel). It also holds the per-view animation step with which
// the selected particle pulses, and the labeller its runs work with.
//
// Stored form (class version 1; a stored version 0 reads nothing): fill holes,
// clean border, 8-neighbours, minimum size (ints), object and contour colour
// (colour form), transparency (float), classification item, count, manual
// range, manual colour, manual range type (ints), the percentage and absolute
// thresholds (arrays of doubles), the class colours (array of colours), the
// easy-mode flag (int), the lower and upper filters (maps from result id to
// bound). A read that fails leaves every setting as it was before the read,
// then resets all but the filters (DefaultProperty).

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/ImageProcess/HoleFiller.h"
#include "Engine/Program/EngineProgramAnimateSteps.h"
#include "Engine/Report/EngineProgramReportOptions.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

class CEngineObjectManager;
class CEngineReportCtrl;
class CKyImage;
class FrameWorkers;

class ENGINE_API CEngineProgramParticleAnalysis : public CEngineProgramReportOptions,
                                                  public CEngineProgramAnimateSteps
{
public:
    // The settings that the archive holds, in their stored order.
    struct Settings
    {
        int fillHoles = 0;
        int cleanBorder = 0;
        int eightNeighbors = 0;
        int minObjectSize = 16;
        D3DCOLORVALUE objectColor{};
        D3DCOLORVALUE contourColor{};
        float objectTransparency = 0.9f;
        int classificationItem = 0;
        int classificationCount = 2;
        int manualRange = 0;
        int manualColor = 0;
        int manualRangeType = 0;
        std::vector<double> percentThresholds;
        std::vector<double> absoluteThresholds;
        std::vector<D3DCOLORVALUE> classColors;
        int rangeEasyModeBright = 0;
        // Result id (101 to 139) to bound, in the result's raw unit.
        std::map<int, double> filterLower;
        std::map<int, double> filterUpper;

        // Every setting but the filters to its default; the arrays emptied.
        void DefaultProperty();
        // The stored form (defined beside the archive's use).
        template <class Archive> void serialize(Archive& ar, const unsigned int version);
    };

    // Manual range type that selects the absolute thresholds; any other value
    // selects the percentages of the run's mean.
    static constexpr int kAbsoluteRange = 1;

    // A colour channel or transparency (0 to 1) as a byte: times 255,
    // truncated; settings outside 0 to 1 are held to it.
    static int ChannelByte(float channel) { return std::clamp(static_cast<int>(channel * 255.0f), 0, 255); }

    CEngineProgramParticleAnalysis();
    // Copies take the settings and the animation steps; each program has a
    // labeller of its own.
    CEngineProgramParticleAnalysis(const CEngineProgramParticleAnalysis& other);
    CEngineProgramParticleAnalysis& operator=(const CEngineProgramParticleAnalysis& other);
    virtual ~CEngineProgramParticleAnalysis();

    // Entries 1 to 12 and 16 to their defaults, the three arrays emptied; the
    // filters and the animation steps stay.
    void DefaultProperty();
    // The archive below the application-data folder under the name, or
    // Program/ParticleAnalysis for a null name. A write that fails returns 0
    // and leaves the old file; a read always returns 1.
    int WriteProperty(const wchar_t* name) const;
    int ReadProperty(const wchar_t* name);

    int IsFillHoles() const { return m_settings.fillHoles; }
    void SetFillHoles(int on) { m_settings.fillHoles = on; }
    int IsCleanBorder() const { return m_settings.cleanBorder; }
    void SetCleanBorder(int on) { m_settings.cleanBorder = on; }
    int Is8Neighbors() const { return m_settings.eightNeighbors; }
    void Set8Neighbors(int on) { m_settings.eightNeighbors = on; }
    int GetMinObjectSize() const { return m_settings.minObjectSize; }
    // Spelt as the hosts call it.
    void SetMinOjbectSize(int pixels) { m_settings.minObjectSize = pixels; }
    D3DCOLORVALUE GetObjectColor() const { return m_settings.objectColor; }
    void SetObjectColor(D3DCOLORVALUE colour) { m_settings.objectColor = colour; }
    D3DCOLORVALUE GetContourColor() const { return m_settings.contourColor; }
    void SetContourColor(D3DCOLORVALUE colour) { m_settings.contourColor = colour; }
    float GetObjectTransparency() const { return m_settings.objectTransparency; }
    void SetObjectTransparency(float alpha) { m_settings.objectTransparency = alpha; }
    // 0 no classification; k from 1 to 39 classifies by result 100 + k.
    int GetClassificationItem() const { return m_settings.classificationItem; }
    void SetClassificationItem(int item) { m_settings.classificationItem = item; }
    int GetClassificationCount() const { return m_settings.classificationCount; }
    void SetClassificationCount(int count) { m_settings.classificationCount = count; }
    int IsClassificationManualRange() const { return m_settings.manualRange; }
    void SetClassificationManualRange(int on) { m_settings.manualRange = on; }
    int IsClassificationManualColor() const { return m_settings.manualColor; }
    void SetClassificationManualColor(int on) { m_settings.manualColor = on; }
    int GetClassificationManualRangeType() const { return m_settings.manualRangeType; }
    void SetClassificationManualRangeType(int type) { m_settings.manualRangeType = type; }
    // The program's own containers, edited in place by the host.
    std::vector<double>* GetClassificationManualRangePercentArray() { return &m_settings.percentThresholds; }
    std::vector<double>* GetClassificationManualRangeAbsoluteArray()
    {
        return &m_settings.absoluteThresholds;
    }
    std::vector<D3DCOLORVALUE>* GetClassificationManualColorArray() { return &m_settings.classColors; }
    int IsRangeEasyModeBright() const { return m_settings.rangeEasyModeBright; }
    void SetRangeEasyModeBright(int on) { m_settings.rangeEasyModeBright = on; }
    std::map<int, double>* GetFilterLower() { return &m_settings.filterLower; }
    std::map<int, double>* GetFilterUpper() { return &m_settings.filterUpper; }
    const std::map<int, double>& FilterLower() const { return m_settings.filterLower; }
    const std::map<int, double>& FilterUpper() const { return m_settings.filterUpper; }

    // Turns the thresholded buffer (width x height bytes, rows top first, no
    // padding, non-zero foreground; changed in place) into particle objects
    // added to the manager, in label order, then classifies every particle of
    // the manager. source is the picture the particles' colours are read from
    // and must have the buffer's size; it and this program must outlive the
    // objects. separate runs the watershed separation with the tolerance and
    // blur radius; aoiArea is the analysed area in pixels (0 or less: the
    // whole picture); particles under a border point are erased when clean
    // border is on. 1 when run; 0, with nothing changed, for a null source,
    // buffer or manager, a size not above 0 or a source of another size.
    // Neither the run nor AddObject takes the manager's lock: a caller whose
    // manager is drawn by another thread holds Lock around the run.
    int DoRun(CKyImage* source, unsigned char* buffer, int width, int height, int separate, double tolerance,
              double blurRadius, double aoiArea, CKyPoint3DArray& borderPoints,
              CEngineObjectManager* manager);

    // Writes the report: tables A, C, B from the first three controls and up
    // to four pictures on the sheet "ParticleAnalysis" of a new workbook saved
    // under file (used as it stands) and then opened; a failed save shows
    // message 8104. A null control or an empty or null picture leaves its
    // block out; the fourth control is not used; a null file writes nothing.
    void SendExcel(CEngineReportCtrl* report1, CEngineReportCtrl* report2, CEngineReportCtrl* report3,
                   CEngineReportCtrl* report4, const wchar_t* file, const wchar_t* picture1,
                   const wchar_t* picture2, const wchar_t* picture3, const wchar_t* picture4);

    const Settings& GetSettings() const { return m_settings; }

private:
    // The steps of DoRun.
    void SeparateTouching(unsigned char* buffer, int width, int height, double tolerance, double blurRadius);
    void FillHoles(unsigned char* buffer, int width, int height);
    void EraseUnderBorderPoints(unsigned char* buffer, int width, int height, const CKyPoint3DArray& points);
    // Adds the particles of the labelled buffer; the values of the classified
    // result of those added, in label order.
    std::vector<double> AddParticles(CKyImage* source, int width, double aoiArea,
                                     CEngineObjectManager& manager);
    void Classify(CEngineObjectManager& manager, std::vector<double>& runValues) const;
    // The thresholds of a classification; a class index is the number of
    // leading thresholds a value reaches.
    std::vector<double> Thresholds(std::vector<double>& runValues) const;

    // The threads that share a run's per-particle work, started by the first
    // run that needs them.
    FrameWorkers& Workers();

    Settings m_settings;
    CEngineImageProcessLabeling m_labeling;
    HoleFiller m_holeFiller;
    std::unique_ptr<FrameWorkers> m_workers;
};
