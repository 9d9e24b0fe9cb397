#pragma once
// EdgeRefinement: the sub-pixel position of a grey-value edge that an edge
// search found at a whole-pixel sample of a scan line.
//
// The edge search reports the raster sample just past the sign change of its
// edge-level curve, so its positions are whole pixels and fall on one side of
// a step or the other by scan direction. This routine measures the edge
// itself, as calipers do: it resamples the grey values along the scan's exact
// direction through the sample, over a strip 4 px wide, and takes the
// centroid of the gradient over its lobe. The result does not depend on the
// direction of the scan.
//
// Picture points have y counted from the top row; pixel (i, j) covers
// [i, i + 1) x [j, j + 1), as the search reads pixels and views draw frames,
// so grey values are interpolated between pixel centres (i + 0.5, j + 0.5).

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <memory>

class CKyImage;

namespace EdgeRefinement {

// The resampling: samples half a pixel apart, this many on each side of the
// sample's foot on the scan (6 px).
constexpr double kSampleStep = 0.5;
constexpr int kSamplesEachSide = 12;
// The gradient's peak is sought this far (px) from the sample's foot.
constexpr double kPeakReach = 2.0;

// The edge near the sample (the whole-pixel point the search returned) on the
// line of the scan from start to end: the foot of the sample's pixel centre on
// that line, moved along it to the centroid of the gradient's lobe. The lobe
// is the run around the strongest gradient within kPeakReach of the foot
// (after climbing to the lobe's top) down to 5 % of that top. The profile sums
// lines across a strip 4 px wide about the scan's line; grey values are
// bilinear between pixel centres, with the border pixels extended outward.
// true with refined set (z of the sample); false with refined untouched for a
// scan without length, a picture without pixels, a sample or scan that is not
// finite, or no gradient near the foot.
ENGINE_API bool AlongScan(const CKyImage& image, const CKyPoint3D& start, const CKyPoint3D& end,
                          const CKyPoint3D& sample, CKyPoint3D& refined);

// A picture prepared for refining the many edges of one search: how its grey
// values are read is settled once, not at every edge. It borrows the image,
// which must outlive it and stay unchanged.
class ENGINE_API Picture
{
public:
    explicit Picture(const CKyImage& image);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // As the free AlongScan on the prepared picture.
    bool AlongScan(const CKyPoint3D& start, const CKyPoint3D& end, const CKyPoint3D& sample,
                   CKyPoint3D& refined) const;

private:
    struct Field;
    std::unique_ptr<Field> m_field; // null for a picture without pixels
};

} // namespace EdgeRefinement
