/*
 * Decides whether the pixel under a point lies on an edge and draws the four-part marker for it.
 * TestFrame and TestImage take different sources but follow one path: WindowAbout rejects unusable
 * points and picks a small window, the window's pixels go into a picture of their own, and
 * TestWindow runs the edge test on that. An empty result means not tested, while false means
 * tested without finding an edge.
 */
#include "Engine/Input/EdgeMarker.h"

#include "Engine/Draw/FrameConverter.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace EdgeMarker {

namespace {

constexpr float kHighlightAlpha = 0.9f;
constexpr float kQuarterAlpha = 0.4f;
// The figures span the arc from 11 to 79 degrees past each axis.
constexpr double kQuarterStart = 11.0;
constexpr double kQuarterEnd = 79.0;

// The window about a point: columns left .. right - 1, rows top .. bottom - 1.
struct Window
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The window of a point inside a frame of that size; none when the test ends
// before it.
std::optional<Window> WindowAbout(const CKyPoint3D& point, int width, int height)
{
    // NaN would pass the range test below, since every comparison with it is false, and converting
    // it to int is undefined.
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return std::nullopt;
    if (point.x < 0.0 || point.y < 0.0 || point.x >= width || point.y >= height)
        return std::nullopt;
    if (width <= kSmallestFrame || height <= kSmallestFrame)
        return std::nullopt;
    const int x = static_cast<int>(point.x);
    const int y = static_cast<int>(point.y);
    Window window;
    // The window is cut at the frame, not moved to keep its size: in a 100 x 100 frame the point
    // (3, 50) gives columns 0 to 12 and rows 40 to 59. As the frame is larger than 10 pixels both
    // ways, each side keeps at least 10.
    window.left = std::max(x - kWindowHalf, 0);
    window.top = std::max(y - kWindowHalf, 0);
    window.right = std::min(x + kWindowHalf, width - 1);
    window.bottom = std::min(y + kWindowHalf, height - 1);
    return window;
}

bool TestWindow(CKyImage& picture, const Window& window, const CKyPoint3D& point)
{
    CEngineImageProcessSpatialSpaceBase spatial;
    // The picture starts at the window's corner, so the point moves with it: with left 0 and top
    // 40, (3, 50) becomes (3, 10).
    const CKyPoint3D inside(point.x - window.left, point.y - window.top, point.z);
    return spatial.IsEdgePoint(&picture, inside, kEdgeLevel) != 0;
}

// A point of the screen angle (degrees, clockwise with y down) on the circle.
QPointF OnCircle(const QPointF& centre, double radius, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

} // namespace

std::optional<bool> TestFrame(const unsigned char* data, std::size_t bytes, int width, int height,
                              int bitsPerPixel, const CKyPoint3D& point)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return std::nullopt;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return std::nullopt;
    const int64_t rowBytes = FrameConverter::RowStride(width, bitsPerPixel);
    // Checked in 64 bits and before any pixel is read. At 24 bits a row of 101 pixels takes 303
    // bytes, padded to 304, so 100 rows need 30400.
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) > bytes)
        return std::nullopt;
    const std::optional<Window> window = WindowAbout(point, width, height);
    if (!window)
        return std::nullopt;

    const int columns = window->right - window->left;
    const int rows = window->bottom - window->top;
    CKyImage picture(static_cast<uint32_t>(columns), static_cast<uint32_t>(rows), 24);
    if (!picture.IsValid())
        return std::nullopt;
    const int pixelBytes = bitsPerPixel / 8;
    for (int row = 0; row < rows; ++row) {
        // Frame row top + row (from the top) is buffer row height - (top + row) - 1;
        // the window is stored bottom-up like every image.
        const unsigned char* source =
            data + static_cast<int64_t>(height - (window->top + row) - 1) * rowBytes +
            static_cast<int64_t>(window->left) * pixelBytes;
        // With a frame height of 100 and window rows 40 to 59, row 0 is read from buffer row 59
        // and written to picture row 19.
        unsigned char* target = picture.GetBits(static_cast<uint32_t>(rows - 1 - row));
        for (int column = 0; column < columns; ++column, source += pixelBytes, target += 3) {
            // A single byte is repeated in all three channels; from 32-bit pixels the fourth byte
            // is dropped.
            if (pixelBytes == 1) {
                std::memset(target, source[0], 3);
            } else {
                std::memcpy(target, source, 3);
            }
        }
    }
    return TestWindow(picture, *window, point);
}

std::optional<bool> TestImage(CKyImage* image, const CKyPoint3D& point)
{
    if (image == nullptr || !image->IsValid())
        return std::nullopt;
    const int width = static_cast<int>(image->GetWidth());
    const int height = static_cast<int>(image->GetHeight());
    const std::optional<Window> window = WindowAbout(point, width, height);
    if (!window)
        return std::nullopt;
    CKyImage picture;
    const RECT rectangle{window->left, window->top, window->right, window->bottom};
    if (!image->Crop(rectangle, &picture))
        return std::nullopt;
    return TestWindow(picture, *window, point);
}

void DrawQuarters(QPainter& painter, const QPointF& centre, int highlighted, D3DCOLORVALUE colour)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Quarter 0 lies to the lower right and the numbers go clockwise. Relative to the centre
        // its arc runs from about (10.8, 2.1) to (2.1, 10.8), so its inner corner is (2.1, 2.1);
        // odd quarters swap which end gives x and which gives y.
        const double base = 90.0 * quarter;
        const QPointF start = OnCircle(centre, kMarkerRadius, base + kQuarterStart);
        const QPointF end = OnCircle(centre, kMarkerRadius, base + kQuarterEnd);
        // Where the horizontal through one arc end meets the vertical through the other.
        const QPointF corner = quarter % 2 == 0 ? QPointF(end.x(), start.y()) : QPointF(start.x(), end.y());
        QPainterPath figure;
        figure.setFillRule(Qt::WindingFill);
        figure.moveTo(start);
        const QRectF circle(centre.x() - kMarkerRadius, centre.y() - kMarkerRadius, 2 * kMarkerRadius,
                            2 * kMarkerRadius);
        // Qt counts angles counter-clockwise on the screen.
        figure.arcTo(circle, -(base + kQuarterStart), -(kQuarterEnd - kQuarterStart));
        figure.lineTo(corner);
        figure.lineTo(start);
        figure.lineTo(end);
        figure.closeSubpath();
        D3DCOLORVALUE fill = colour;
        // The alpha of colour is replaced. A highlighted value outside 0 to 3 matches no quarter,
        // so all four are drawn faint.
        fill.a = quarter == highlighted ? kHighlightAlpha : kQuarterAlpha;
        ShapePainting::Fill(painter, figure, fill);
    }
}

} // namespace EdgeMarker
