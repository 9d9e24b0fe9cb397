#pragma once
// CEngineMeasureProgramObjectCastiron (kind 1102): one graphite particle that
// the cast-iron program found. It keeps the particle's pixel mask and
// bounding box, its class and its size and form classes; Completion traces its
// outer outline and stores area (101, square pixels), largest diameter (119,
// pixels: the largest distance between two outline pixel centres) and
// circularity (124, percent). It draws itself as a translucent picture of its
// mask in its class's colour with the outline in green-yellow, which fades
// out and in while it is selected by the program's animation step for the
// view.
//
// The mask is (right - left + 1) x (bottom - top + 1) bytes of the bound,
// rows top-down, non-zero inside; the outline lies in mask coordinates (x
// from the bound's left, y from its top). The object owns its mask and its
// class; it borrows the program and the source image, which must outlive it.

#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Foundation/KyRect.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "Engine/Program/ProgramMaskOverlay.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEngineProgramCastiron;
class CKyImage;

class ENGINE_API CEngineMeasureProgramObjectCastiron : public CEngineDrawObjectBase, public CEngineMeasureObjectBase
{
public:
    static constexpr int kType = 1102;
    // The results it keeps, in pixels.
    static constexpr int kResultArea = EngineMeasureResult::kParticleArea;
    static constexpr int kResultLargestDiameter = 119;
    static constexpr int kResultCircularity = 124;
    // Its picture: alpha of every pixel, the colour without a class, the outline colour.
    static constexpr int kOverlayAlpha = 229;
    static constexpr QRgb kColourWithoutClass = 0xFF2B579A; // (43, 87, 154)
    static constexpr QRgb kOutlineColour = 0xFFADFF2F;      // (173, 255, 47)

    CEngineMeasureProgramObjectCastiron();
    CEngineMeasureProgramObjectCastiron(const CEngineMeasureProgramObjectCastiron&) = delete;
    CEngineMeasureProgramObjectCastiron& operator=(const CEngineMeasureProgramObjectCastiron&) = delete;
    ~CEngineMeasureProgramObjectCastiron() override;

    // Nothing for a non-zero render type or without a mask that fits the bound.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Always 1: the object is always drawn.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The bound.
    CKyRect GetBoundRect() override;
    // kHitWhole when the first point lies inside the outline; kHitNone when it
    // does not, when there is none, or while the object is not complete.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // 0, with nothing changed, when already complete; else traces the outline,
    // stores the three results, marks the picture for rebuilding, completes
    // the object (unless a vertex is being moved) and returns 1.
    int Completion() override;
    int GetCompletionPoints() override;
    // A new object in its constructed state, whatever copy says.
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    // 1 when a source image is set, else 0; computes nothing.
    int CalcResultValue(int resultType) override;
    // Nothing: the particles show no result label.
    void UpdateResultDisplay() override;

    void SetProgramCastiron(CEngineProgramCastiron* program) { m_program = program; }
    CEngineProgramCastiron* GetProgramCastiron() const { return m_program; }
    // Frees the class held before and marks the picture, which shows the new class's colour.
    void SetGroup(std::unique_ptr<CEngineProgramBaseGroupNode> group);
    CEngineProgramBaseGroupNode* GetGroup() const { return m_group.get(); }
    // The mask of the bound (see above); a mask whose size differs from the
    // bound's is treated as none.
    void SetPixelBuffer(std::vector<uint8_t> mask);
    const std::vector<uint8_t>& GetPixelBuffer() const { return m_mask; }
    void SetObjectBound(const CKyRect& bound) { m_bound = bound; }
    void SetPixelCount(int count) { m_pixelCount = count; }
    int GetPixelCount() const { return m_pixelCount; }
    void SetSourceImage(CKyImage* image) { m_sourceImage = image; }
    CKyImage* GetSourceImage() const { return m_sourceImage; }
    void SetAoiArea(double area) { m_aoiArea = area; }
    double GetAoiArea() const { return m_aoiArea; }
    void SetKSD4302FormType(int form) { m_formType = form; }
    int GetKSD4302FormType() const { return m_formType; }
    void SetASTMA247Size(int size) { m_astmA247Size = size; }
    int GetASTMA247Size() const { return m_astmA247Size; }
    void SetISO945Size(int size) { m_iso945Size = size; }
    int GetISO945Size() const { return m_iso945Size; }
    void SetASTME2567ShapeFactor(double factor) { m_astmE2567ShapeFactor = factor; }
    double GetASTME2567ShapeFactor() const { return m_astmE2567ShapeFactor; }
    // Marks the picture for rebuilding at the next Draw.
    void UpdateBitmap() { m_overlay.MarkDirty(); }

    // The mask's size from the bound; 0 for a bound without extent.
    int MaskWidth() const;
    int MaskHeight() const;
    // The opacity of a selected particle at an animation step: fading out from
    // 0 to 255, in again up to 510.
    static double SelectedOpacity(int step);

private:
    bool HasMask() const;
    // The picture's fill: the class colour at the overlay alpha.
    QRgb FillColour() const;
    double DrawOpacity() const;

    CEngineProgramCastiron* m_program = nullptr;
    std::unique_ptr<CEngineProgramBaseGroupNode> m_group;
    std::vector<uint8_t> m_mask;
    CKyRect m_bound;
    int m_pixelCount = 0;
    CKyImage* m_sourceImage = nullptr;
    double m_aoiArea = 0.0;
    int m_formType = 0;
    int m_astmA247Size = 0;
    int m_iso945Size = 0;
    double m_astmE2567ShapeFactor = 0.0;
    ProgramMaskOverlay m_overlay;
};
