#pragma once
// CEngineImageProcessRollingBallBackground: flattens uneven illumination. It
// estimates the smooth background of a picture's lightness by rolling a ball
// under the grey-value surface of a shrunken copy, interpolates and
// extrapolates that back to full size, and blends the inverted background into
// the lightness (each value becomes (v + 255 - background) / 2).
//
// Pixel (x, y) is a stored pixel: y = 0 is the first stored row. The small image
// and the background hold packed rows in their buffers: row y of a w-wide array
// starts at byte y * w of GetBits(0), whatever the image's row padding.

#include "Engine/Foundation/EngineExport.h"

class CKyImage;
class CEngineImageProcessRollingBall;

class ENGINE_API CEngineImageProcessRollingBallBackground
{
public:
    CEngineImageProcessRollingBallBackground();
    virtual ~CEngineImageProcessRollingBallBackground();

    // The whole operation on a colour or grey picture: its HSL lightness is
    // flattened and the picture becomes 24-bit. Progress 5, 10 and 99 is stored
    // in the picture on the way. A light background (light non-zero) is treated
    // as a dark one on the negative.
    void run(CKyImage& image, int radius, int light);
    // The operation on an 8-bit grey picture, with the light-background setting of
    // the last run (1 before any). A picture narrower or lower than four times the
    // ball's shrink factor has no background estimate and stays as it is.
    void subtractBackround(CKyImage& image, int radius);

    // small: an 8-bit grey image of width / s x height / s pixels, each the
    // darkest of its s x s block. Empty when the picture has no whole block.
    void shrinkImage(CKyImage& image, int shrinkFactor, CKyImage& small);
    // background: an 8-bit image of the picture's size holding the ball's top at
    // every s-th pixel of every s-th row (the others 0), packed.
    void rollBall(CEngineImageProcessRollingBall& ball, CKyImage& image, CKyImage& small, CKyImage& background);
    // Fill the packed background between and beyond the rolled pixels. Both do
    // nothing when the background is narrower or lower than four blocks.
    void interpolateBackground(CKyImage& background, CEngineImageProcessRollingBall& ball);
    void extrapolateBackground(CKyImage& background, CEngineImageProcessRollingBall& ball);

private:
    int m_radius = 16;
    int m_light = 1;
};
