/*
 * Turns a byte mask into an ARGB image once, so that later paints only have to scale it. Rebuild
 * fills the image, PaintPoints then writes over single pixels of it, and Draw reads it. They share
 * m_image, and a null image means there is nothing to show.
 */
#include "Engine/Program/ProgramMaskOverlay.h"

#include "Engine/Foundation/KyPoint3DArray.h"

#include <QPainter>

#include <cmath>

bool ProgramMaskOverlay::NeedsRebuild(const QPainter& painter) const
{
    // The null test stands on its own because a painter without a device also gives null, and the
    // two would compare equal.
    return m_dirty || m_device == nullptr || m_device != painter.device();
}

void ProgramMaskOverlay::Rebuild(const QPainter& painter, const uint8_t* mask, int width, int height, QRgb fill)
{
    // Device and mark are set before the early returns, so an empty mask counts as built and is
    // not tried again at each paint.
    m_device = painter.device();
    m_dirty = false;
    m_image = QImage();
    if (mask == nullptr || width <= 0 || height <= 0)
        return;
    m_image = QImage(width, height, QImage::Format_ARGB32);
    if (m_image.isNull())
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = in[x] != 0 ? fill : 0u;
    }
}

void ProgramMaskOverlay::PaintPoints(const CKyPoint3DArray& points, QRgb colour)
{
    PaintPoints(std::span<const CKyPoint3D>(points.GetData(), static_cast<std::size_t>(points.GetCount())), colour);
}

void ProgramMaskOverlay::PaintPoints(std::span<const CKyPoint3D> points, QRgb colour)
{
    if (m_image.isNull())
        return;
    const double width = m_image.width();
    const double height = m_image.height();
    for (const CKyPoint3D& point : points) {
        // Rounding down keeps -0.5 outside as -1; a plain cast would make it 0 and colour the
        // edge.
        const double x = std::floor(point.x);
        const double y = std::floor(point.y);
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        reinterpret_cast<QRgb*>(m_image.scanLine(static_cast<int>(y)))[static_cast<int>(x)] = colour;
    }
}

void ProgramMaskOverlay::Draw(QPainter& painter, const QRectF& target, double opacity) const
{
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(target, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    painter.restore();
}

void ProgramMaskOverlay::Release()
{
    m_image = QImage();
    m_device = nullptr;
    m_dirty = true;
}
