#pragma once
// CEngineDrawObjectScalebar (kind 11): a horizontal bar of a real length,
// centred on the object's one point, with a tick at each end and the length
// with its unit ("0.5 mm") centred under it. The length is kept in
// micrometres and turned into image pixels through the current calibration,
// so the bar shows that length's true size in the picture. The first
// completion asks for length, unit and weight in the input dialog; the
// position of a complete bar is recorded in the registry.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectScalebar : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 11;
    // Tick half length per unit of weight, and the label's place below the bar, in target pixels.
    static constexpr double kTickPerWeight = 5.0;
    static constexpr double kLabelTop = 10.0;
    static constexpr double kLabelBottom = 20.0;

    CEngineDrawObjectScalebar();
    CEngineDrawObjectScalebar(const CEngineDrawObjectScalebar& other) = default;
    CEngineDrawObjectScalebar& operator=(const CEngineDrawObjectScalebar& other) = default;
    ~CEngineDrawObjectScalebar() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Always 1: the bar is drawn wherever it lies.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // Zero size at the point once complete; all zero before.
    CKyRect GetBoundRect() override;
    // kHitWhole when the region meets the bar or holds its centre; never a point index.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // With the one point of a new bar, asks for its values first (0 when the
    // dialog is not confirmed).
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    void SetUmLength(double length) { m_umLength = length; }
    double GetUmLength() const { return m_umLength; }
    void SetUnit(int unit) { m_unit = unit; }
    int GetUnit() const { return m_unit; }
    void SetWeight(int weight) { m_weight = weight; }
    double GetWeight() const { return m_weight; }

    // Micrometres per image pixel: the current calibration node's for the
    // parent manager's image size, 1 without a node (or for a node that
    // gives no positive scale).
    double GetMicrometresPerPixel() const;
    // The bar's ends in image pixels.
    void GetBarEnds(CKyPoint3D& left, CKyPoint3D& right) const;
    // The length in the bar's unit and the unit's text: "0.01 mm".
    std::wstring GetLabel() const;

private:
    double m_umLength = 10.0;
    int m_unit = 2;
    double m_weight = 1.0;
};
