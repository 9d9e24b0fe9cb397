#pragma once
// ProgramMaskOverlay: the translucent picture with which an analysis program's
// particle object shows itself over a view: its pixel mask in the class colour,
// its outline points in a colour of their own, everything else transparent. The
// picture has the mask's size and is drawn scaled into the particle's place,
// smoothly, at a chosen opacity. It is made again only when its owner marks it
// (new content, a new class) or when it is drawn on another paint device than
// the one it was made for, so that a view redrawn many times a second paints
// ready pixels.
//
// Pixels are straight (unmultiplied) ARGB, QImage::Format_ARGB32: full colour
// channels beside their alpha. Held as premultiplied they would blend too bright.
//
// Use from an object's Draw:
//   if (m_overlay.NeedsRebuild(painter)) {
//       m_overlay.Rebuild(painter, mask, width, height, qRgba(r, g, b, 229));
//       m_overlay.PaintPoints(outline, qRgba(173, 255, 47, 229));
//   }
//   m_overlay.Draw(painter, target, opacity);

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QImage>
#include <QRectF>
#include <QRgb>

#include <cstdint>
#include <span>

class CKyPoint3DArray;
class QPaintDevice;
class QPainter;

class ENGINE_API ProgramMaskOverlay
{
public:
    // The next NeedsRebuild answers true.
    void MarkDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }

    // True when marked, never built, or the painter draws on another device
    // than the picture was made for.
    bool NeedsRebuild(const QPainter& painter) const;

    // Makes the picture anew for the painter's device and clears the mark:
    // width x height pixels, fill where the mask byte is non-zero (rows
    // top-down, each exactly width bytes), transparent elsewhere. A null mask
    // or a size not above 0 leaves no picture (Draw then draws nothing).
    void Rebuild(const QPainter& painter, const uint8_t* mask, int width, int height, QRgb fill);

    // Sets the pixel under every point (mask coordinates) to colour; points
    // outside the picture are skipped. Call after Rebuild.
    void PaintPoints(const CKyPoint3DArray& points, QRgb colour);
    void PaintPoints(std::span<const CKyPoint3D> points, QRgb colour);

    // Draws the picture scaled into target (painter units) with smooth
    // interpolation at opacity (0 to 1, times the painter's own); the painter's
    // state is restored afterwards.
    void Draw(QPainter& painter, const QRectF& target, double opacity) const;

    // Drops the picture and marks it for rebuilding.
    void Release();

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    // Only compared, never used: the device the picture was made for.
    const QPaintDevice* m_device = nullptr;
    bool m_dirty = true;
};
