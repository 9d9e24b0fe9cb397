#pragma once
// FrameScaler: draws an opaque frame (ARGB32 with every alpha 255) into a
// premultiplied ARGB32 image at any scale with bilinear filtering, the edge
// pixels repeated beyond the frame. It is the paint's hot path: one pass, one
// pixel per step, fixed-point weights of 7 bits. A target pixel is written
// when its centre lies inside the destination rectangle.

#include "Engine/EngineExport.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

class ENGINE_API FrameScaler
{
public:
    // destination is in target pixels. false, drawing nothing, when the frame
    // is narrower or lower than 2 pixels or an image has another format.
    static bool DrawOpaque(const QImage& frame, QImage& target, const QRectF& destination);
    // The target pixels that DrawOpaque writes for a destination.
    static QRect CoveredPixels(const QRectF& destination, const QSize& target);
};
