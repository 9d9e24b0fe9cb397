#pragma once
// CEngineInputObjectLineProfile (tool 402): the input of the line-profile
// program. Two clicks draw a line; the second samples the picture's colour at
// every raster point of the line that lies inside it, in line order. The
// samples stay in image pixels. Callback codes: 2 after a move and after the
// first click, 1 after the second click before the sampling, 0 when it is done.

#include "Platform/Imaging/ImagingTypes.h"
#include "Engine/Input/EngineInputEdgeToolBase.h"

#include <vector>

class ENGINE_API CEngineInputObjectLineProfile : public CEngineInputEdgeToolBase
{
public:
    static constexpr int kType = 402;
    static constexpr int kCodeSampled = 0;
    static constexpr int kCodeSampling = 1;
    static constexpr int kCodeFollowing = 2;

    // One sample: the raster point (x column, y row from the top, z 0) and
    // its colour with alpha. As a 32-bit value the colour holds blue in bits
    // 0 to 7, then green, red and alpha.
    struct ResultData
    {
        CKyPoint3D position;
        RGBQUAD colour{};
    };

    CEngineInputObjectLineProfile();
    CEngineInputObjectLineProfile(const CEngineInputObjectLineProfile&) = default;
    CEngineInputObjectLineProfile& operator=(const CEngineInputObjectLineProfile&) = default;
    ~CEngineInputObjectLineProfile() override;

    // The line (following the cursor after one click) and its arrowhead.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    CKyImage* GetImagePtr() const { return GetImage(); }
    // Samples the line of the first two points; std::invalid_argument with
    // fewer; nothing without an image. Costs in proportion to the part of the
    // line inside the picture.
    void Calculate();
    // The samples of the last Calculate; the tool keeps ownership.
    std::vector<ResultData>* GetResult() { return &m_result; }

    // The colour as the 32-bit value the program reads.
    static uint32_t Packed(const RGBQUAD& colour)
    {
        return uint32_t(colour.rgbBlue) | uint32_t(colour.rgbGreen) << 8 | uint32_t(colour.rgbRed) << 16 |
               uint32_t(colour.rgbReserved) << 24;
    }

private:
    std::vector<ResultData> m_result;
};
