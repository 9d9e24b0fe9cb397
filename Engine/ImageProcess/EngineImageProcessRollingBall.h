#pragma once
// CEngineImageProcessRollingBall: the ball that the rolling-ball background
// estimate rolls under the grey-value surface, as a square patch of byte
// heights trimmed to part of the ball's diameter and scaled to the shrunken
// picture it rolls over.

#include "Engine/Foundation/EngineExport.h"

#include <vector>

class ENGINE_API CEngineImageProcessRollingBall
{
public:
    // Radii above this make the centre height pass 255, which a byte cannot hold.
    static constexpr int kMaximumRadius = 2047;

    // Picks the shrink factor and the trim for the radius and builds the patch.
    explicit CEngineImageProcessRollingBall(int radius);
    virtual ~CEngineImageProcessRollingBall();

    // Builds the patch for a ball of the radius (in picture pixels, at most
    // kMaximumRadius) on the picture shrunk by shrinkFactor; trim is the percentage
    // of the diameter cut away (0 to 100).
    void buildRollingBall(int radius, int trim);

    // (width + 1) x (width + 1) heights, row-major.
    std::vector<unsigned char> data;
    // The patch's side minus one: twice its half width.
    int width = 0;
    // 1, 2, 4 or 8.
    int shrinkFactor = 1;
};
