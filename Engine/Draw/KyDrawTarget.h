#pragma once
// The size of what a painter draws on, in device-independent pixels: the render
// target size that drawables cull and lay themselves out against.

#include <QPaintDevice>
#include <QPainter>
#include <QSizeF>

namespace KyDraw {

inline QSizeF TargetSize(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (device == nullptr)
        return {};
    const double ratio = device->devicePixelRatioF();
    return {device->width() / ratio, device->height() / ratio};
}

} // namespace KyDraw
