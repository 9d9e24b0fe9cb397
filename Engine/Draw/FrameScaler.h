#pragma once
// FrameScaler: draws an opaque frame (ARGB32 with every alpha 255) into a
// premultiplied ARGB32 image at any scale with bilinear filtering, the edge
// pixels repeated beyond the frame. It is the paint's hot path: one pass over
// the target, fixed-point weights of 7 bits, vector forms for SSE2 and AVX2.
// A target pixel is written when its centre lies inside the destination
// rectangle.

#include "Engine/Draw/FrameConverter.h"
#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

class FrameWorkers;

class ENGINE_API FrameScaler
{
public:
    // destination is in target pixels. false, drawing nothing, when the frame
    // is narrower or lower than 2 pixels or an image has another format. A
    // large picture is shared out in bands of rows over workers, when given.
    // instructions caps the row loop's form, as for the converter; every form
    // gives the same bytes.
    static bool DrawOpaque(const QImage& frame, QImage& target, const QRectF& destination,
                           FrameWorkers* workers = nullptr,
                           FrameConverter::Instructions instructions = FrameConverter::Instructions::Avx2);
    // The target pixels that DrawOpaque writes for a destination.
    static QRect CoveredPixels(const QRectF& destination, const QSize& target);
};
