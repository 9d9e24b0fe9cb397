#pragma once
// EdgeMarker: what the mouse and crosshairs tools share of their edge marker:
// the test whether the pixel under a point lies on an edge, made on a window of
// at most 20 x 20 pixels about it, and the four quarter figures drawn about the
// cursor while it does.

#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QPointF>

#include <cstddef>
#include <optional>

class CKyImage;
class QPainter;

namespace EdgeMarker {

// The grey span below which a row or column of the window holds no edge.
constexpr int kEdgeLevel = 25;
// Frames this many pixels wide or high, or fewer, are not tested.
constexpr int kSmallestFrame = 10;
// Half the side of the window.
constexpr int kWindowHalf = 10;
// Radius of the quarter figures, in view pixels.
constexpr double kMarkerRadius = 11.0;

// Whether the frame pixel under the point (frame pixels, y from the top) is an
// edge pixel; none when the test does not reach its end: the point is outside
// the frame or not finite, the frame is 10 pixels or less either way, or the
// frame is unusable (no data, fewer bytes than height x row bytes, a size not
// positive, a depth other than 8, 24 or 32 bits). The frame is in the
// frame-buffer form: rows bottom-up, each padded to a multiple of 4 bytes.
std::optional<bool> TestFrame(const unsigned char* data, std::size_t bytes, int width, int height,
                              int bitsPerPixel, const CKyPoint3D& point);
// The same on an image; none also when the image is null or empty or the
// window cannot be cropped.
std::optional<bool> TestImage(CKyImage* image, const CKyPoint3D& point);

// The four quarter figures about the centre (view pixels), quarter
// `highlighted` at alpha 0.9 and the others at 0.4 in the colour.
void DrawQuarters(QPainter& painter, const QPointF& centre, int highlighted, D3DCOLORVALUE colour);

} // namespace EdgeMarker
