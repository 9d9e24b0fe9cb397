#pragma once
// The background estimate of the rolling-ball subtraction through its public
// steps: shrink, roll, interpolate, extrapolate.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBall.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBallBackground.h"

namespace RollingBallSteps {

// The packed background of the picture for a ball of the radius.
inline void EstimateBackground(CKyImage& image, int radius, CKyImage& background)
{
    CEngineImageProcessRollingBallBackground subtract;
    CEngineImageProcessRollingBall ball(radius);
    CKyImage small;
    subtract.shrinkImage(image, ball.shrinkFactor, small);
    subtract.rollBall(ball, image, small, background);
    subtract.interpolateBackground(background, ball);
    subtract.extrapolateBackground(background, ball);
}

} // namespace RollingBallSteps
