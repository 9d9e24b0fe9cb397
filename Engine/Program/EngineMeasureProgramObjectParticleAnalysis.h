#pragma once
// CEngineMeasureProgramObjectParticleAnalysis: one particle found by a
// particle-analysis run (type 1101). It holds the particle's pixel mask and
// bounding box, measures at completion its outer contour, its holes and the
// 39 particle results 101 to 139 (pixel units), rejects itself when a result
// lies outside the program's filters, draws itself as a translucent picture of
// its mask with its contours over the view, and is hit inside its contour.
//
// Box coordinates are relative to the bound: x from 0 at its left column to
// box width - 1, y from 0 at its top row, box width = right - left + 1 and box
// height = bottom - top + 1. The point list holds the outer contour in box
// coordinates, start pixel first and last. Results:
//   101 area, 102 area %, 103 104 centroid x y, 105 hole area, 106 hole count,
//   107 hole area %, 108 area with holes, 109 its %, 110 perimeter, 111 with
//   holes, 112 to 117 box area, width, height, aspect %, centre x y, 118 to 122
//   Feret minimum, maximum, mean, angle, ratio %, 123 equivalent diameter,
//   124 circularity %, 125 to 139 red, green, blue minimum, maximum, mean,
//   variance and standard deviation over the particle's pixels.

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Program/ProgramMaskOverlay.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CEngineImageProcessLabeling;
class CEngineProgramBaseGroupNode;
class CEngineProgramParticleAnalysis;
class CKyImage;

class ENGINE_API CEngineMeasureProgramObjectParticleAnalysis : public CEngineDrawObjectBase,
                                                               public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1101;
    static constexpr int kFirstResult = 101;
    static constexpr int kLastResult = 139;
    static constexpr int kResultCount = kLastResult - kFirstResult + 1;

    CEngineMeasureProgramObjectParticleAnalysis();
    CEngineMeasureProgramObjectParticleAnalysis(const CEngineMeasureProgramObjectParticleAnalysis&) = delete;
    CEngineMeasureProgramObjectParticleAnalysis&
    operator=(const CEngineMeasureProgramObjectParticleAnalysis&) = delete;
    ~CEngineMeasureProgramObjectParticleAnalysis() override;

    // Draw base. Draws nothing for a render type other than 0, without a mask
    // or without a program.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    CKyRect GetBoundRect() override;
    // kHitWhole when the object is complete and the first point, in box
    // coordinates, lies inside the outer contour; else kHitNone.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // Measures the particle: 1 when it is complete and inside the filters;
    // 0 when it was complete already, lacks a mask, a source picture that
    // holds its bound, or a valid bound, or when a result lies outside the
    // filters (the results up to that one stay attached).
    int Completion() override;
    int GetCompletionPoints() override;
    // A new particle in its constructed state; copy is not used.
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Particles are not exported to DXF: null.
    void* DXFExport() override;

    // Measure base: 1 when a source picture is set (Completion computes all).
    int CalcResultValue(int resultType) override;
    // Particles show no result label.
    void UpdateResultDisplay() override;

    // program is a CEngineProgramParticleAnalysis (borrowed).
    void SetProgramParticleAnalysis(void* program) { m_program = program; }
    // The box's bytes, rows top first, 255 for particle pixels, allocated with
    // new[]; the object owns them from now on.
    void SetPixelBuffer(unsigned char* mask);
    void SetObjectBound(CKyRect bound) { m_bound = bound; }
    void SetPixelCount(int count) { m_pixelCount = count; }
    void SetAoiArea(double area) { m_aoiArea = area; }
    // Borrowed; it must outlive the object.
    void SetSourceImage(CKyImage* image) { m_sourceImage = image; }
    // A CEngineProgramBaseGroupNode made with new; the object owns it and
    // frees the group it held. The picture shows the new group's colour.
    void SetGroup(void* group);
    void* GetGroup() const;
    // Marks the picture for rebuilding at the next Draw.
    void UpdateBitmap() { m_overlay.MarkDirty(); }
    int IsBitmapDirty() const { return m_overlay.IsDirty() ? 1 : 0; }

    const unsigned char* GetPixelBuffer() const { return m_mask.get(); }
    int GetPixelCount() const { return m_pixelCount; }
    double GetAoiArea() const { return m_aoiArea; }
    CKyImage* GetSourceImage() const { return m_sourceImage; }
    // One contour per hole, in box coordinates.
    const std::vector<CKyPoint3DArray>& GetHoleContours() const { return m_holeContours; }

    // The two halves of Completion, for a run that measures its particles on
    // several threads and concludes them in order on its own. Measure needs
    // CanMeasure and a status other than complete; it reads only the object,
    // its mask and its source picture. Conclude attaches the results, checks
    // the filters and completes the object, as Completion does after it.
    bool CanMeasure() const;
    void Measure(CEngineImageProcessLabeling& holeLabeller);
    int Conclude();

private:
    int BoxWidth() const;
    int BoxHeight() const;
    // The steps of Measure.
    void TraceOuterContour();
    void FindHoles(CEngineImageProcessLabeling& holeLabeller, int& holeCount, int64_t& holeArea);
    void ComputeResults(int holeCount, int64_t holeArea);
    bool IsInsideFilters(const CEngineMeasureValueSet& value) const;
    const CEngineProgramParticleAnalysis* Program() const;

    void* m_program = nullptr;
    std::unique_ptr<CEngineProgramBaseGroupNode> m_group;
    std::unique_ptr<unsigned char[]> m_mask;
    CKyRect m_bound;
    int m_pixelCount = 0;
    CKyImage* m_sourceImage = nullptr;
    double m_aoiArea = 0.0;
    std::vector<CKyPoint3DArray> m_holeContours;
    // The picture on screen, with the paint device it was made for and the
    // flag that asks for it anew.
    ProgramMaskOverlay m_overlay;
    // What Measure found, attached by Conclude.
    std::array<double, kResultCount> m_measured{};
};
