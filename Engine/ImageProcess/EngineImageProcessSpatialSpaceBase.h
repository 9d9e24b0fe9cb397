#pragma once
// CEngineImageProcessSpatialSpaceBase: the engine's spatial-domain measures.
// Edges are found along a sampled grey-value profile: its edge-level curve
// (smoothed, differenced twice and squared with sign) is positive before a
// grey-value edge and negative after it, and an edge is the sample where the
// curve changes sign with a jump above a threshold. On top of that: the edge
// test of a pixel, the edge points along lines and circles, and a focus value.
//
// No state: build one on the stack for each use, from any thread. Points are
// picture points (y counted from the top row); the grey value of a point is
// GetPixelGray (trunc(x), height - 1 - trunc(y)). Profiles are int arrays of
// the given length; their divisions truncate toward zero.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Foundation/KyRect.h"

#include <vector>

class CKyImage;

class ENGINE_API CEngineImageProcessSpatialSpaceBase
{
public:
    CEngineImageProcessSpatialSpaceBase();
    virtual ~CEngineImageProcessSpatialSpaceBase();

    // --- profiles ------------------------------------------------------------
    // passes rounds of the 3-tap mean over indices start .. end - 1, each using
    // only neighbours inside that range; dst gets all n values of the last round
    // (the source with 0 passes). dst and src may be the same array.
    void ArrayDataSmoothing(int* dst, int* src, int n, int passes, int start, int end);
    // v becomes v * v with the sign of v over start .. end - 1.
    void ArrayDataSquare(int* values, int n, int start, int end);
    // The edge-level curve of the profile into dst and 1; 0 with dst untouched
    // when n <= 4 or the profile spans less than minimumContrast.
    int GetArrayEdgeLevel(int* dst, int* profile, int n, int minimumContrast);

    // 1 when the point lies inside the picture on an edge of its row or its
    // column (curves with the given minimum contrast, jumps above 0.2 of the
    // line's greatest step); else 0, also for a null or empty picture.
    int IsEdgePoint(CKyImage* image, CKyPoint3D point, int level);

    // --- focus ---------------------------------------------------------------
    // The sum of |Sobel x| + |Sobel y| over the 3 x 3 windows inside the rectangle
    // (columns left .. right - 1, rows top .. bottom - 1 of the buffer, edges
    // truncated and clipped to width x height). Rows are bitsPerPixel / 8 bytes a
    // pixel, padded to 4 bytes; 16 bits are 5-5-5 colour. 0 for a rectangle under
    // 3 x 3, a reversed one or a depth below 8 bits.
    double GetFocusValueByTenengrad(unsigned char* buffer, int width, int height, int bitsPerPixel, CKyRect rect);

    // --- edge points -----------------------------------------------------------
    // Every edge along the segment's whole pixels from p1 toward p2, or along the
    // circle, whose jump exceeds factor times the curve's mean step: the sample
    // and the curve's value there (positive where the grey value falls, negative
    // where it rises) are appended. 1 when any was found, else 0 with nothing
    // appended.
    int GetAllEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2, double factor,
                                CKyPoint3DArray& points, std::vector<int>& levels);
    int GetAllEdgePointFromCircle(CKyImage* image, CKyPoint3D center, double radius, double factor,
                                  CKyPoint3DArray& points, std::vector<int>& levels);
    // The first edge from p1 on, or the one with the greatest jump (the nearest
    // to p1 among equals), of jumps above 0.2 of the curve's greatest step.
    // selector 0 gives that sample; another value moves along the curve's lobe
    // around it, positive values on the positive lobe, negative on the negative
    // one. 1 with edge set, else 0 with edge untouched.
    int GetFirstEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2, int level, CKyPoint3D& edge,
                                  int selector);
    int GetMaximumEdgePointFromLine(CKyImage* image, CKyPoint3D p1, CKyPoint3D p2, int level, CKyPoint3D& edge,
                                    int selector);
};
