#pragma once
// The size of what a painter draws on, in the painter's own units (device pixels
// over the pixel ratio, through the painter's scale): the render target size that
// drawables cull and lay themselves out against.

#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace KyDraw {

inline QSizeF TargetSize(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (device == nullptr)
        return {};
    const double ratio = device->devicePixelRatioF();
    const QSizeF size(device->width() / ratio, device->height() / ratio);
    const QTransform& transform = painter.worldTransform();
    if (transform.isIdentity() || !transform.isInvertible())
        return size;
    return transform.inverted().mapRect(QRectF(QPointF(0, 0), size)).size();
}

} // namespace KyDraw
