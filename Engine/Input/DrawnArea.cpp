/*
 * Holds a tool's detection result and the rectangle dragged out by the user, kept as two opposite
 * corners in the tool's own image coordinates. StartDrawing puts both corners on the press;
 * AreaOfInterest sorts them and maps them to frame pixels, while Draw scales them for the view.
 * Neither of these two changes the corners.
 */
#include "Engine/Input/DrawnArea.h"

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <QPainterPath>
#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace {

constexpr D3DCOLORVALUE kDrawnColour{1.0f, 0.0f, 0.0f, 0.9f};
constexpr double kDrawnWidth = 2.0;

// A value below 0 becomes 0, one of size or more size - 1.
double ClampToImage(double value, double size)
{
    if (value < 0.0)
        return 0.0;
    if (value >= size)
        return size - 1.0;
    return value;
}

} // namespace

void DrawnArea::SetAutoDetect(int found, const CKyPoint3DArray& points)
{
    // Set for either outcome: it records that a detection ran, and the caption tells whether
    // something was found.
    autoDetected = 1;
    caption = EngineResourceManager()->GetResourceString(found != 0 ? kDetectedCaption : kNotDetectedCaption);
    detectedPoints = points;
}

void DrawnArea::StartDrawing(const CKyPoint3D& p)
{
    drawing = 1;
    drawnStart = p;
    drawnEnd = p;
}

CKyRect DrawnArea::AreaOfInterest(const CEngineInputObjectBase& tool) const
{
    auto* parent = static_cast<CEngineObjectManager*>(tool.GetParentManager());
    if (parent == nullptr)
        return CKyRect();
    // The drag may go in either direction, so the corners are sorted first.
    double left = std::min(drawnStart.x, drawnEnd.x);
    double right = std::max(drawnStart.x, drawnEnd.x);
    double top = std::min(drawnStart.y, drawnEnd.y);
    double bottom = std::max(drawnStart.y, drawnEnd.y);
    // The input manager knows the image size; another parent its frame size.
    QSizeF image(parent->GetImgWidth(), parent->GetImgHeight());
    if (auto* input = dynamic_cast<CEngineInputManager*>(parent))
        image = input->GetImageSize();
    if (parent->IsLiveVideoView() != 0) {
        // Live image coordinates are centred on the frame.
        left += image.width() / 2;
        right += image.width() / 2;
        top += image.height() / 2;
        bottom += image.height() / 2;
    }
    // The clamp comes after the live shift. In a live view 640 wide, x from -100 to 500 becomes
    // 220 to 820, and 820 is cut to 639.
    return CKyRect(ClampToImage(left, image.width()), ClampToImage(top, image.height()),
                   ClampToImage(right, image.width()), ClampToImage(bottom, image.height()));
}

void DrawnArea::Draw(QPainter& painter, double zoom, const CKyPoint3D& origin) const
{
    // A fresh press has equal corners, so nothing shows until the drag has both width and height.
    if (drawnStart.x == drawnEnd.x || drawnStart.y == drawnEnd.y)
        return;
    const QPointF start(zoom * drawnStart.x + origin.x, zoom * drawnStart.y + origin.y);
    const QPointF end(zoom * drawnEnd.x + origin.x, zoom * drawnEnd.y + origin.y);
    QPainterPath outline;
    outline.addRect(QRectF(start, end).normalized());
    ShapePainting::Stroke(painter, outline, kDrawnColour, kDrawnWidth);
}
