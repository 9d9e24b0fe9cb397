/*
 * Draws a stack of image tiles and lets the mouse or the arrow keys shift the selected one by
 * writing to the caller's position record. Tiles and positions sit in two parallel lists that
 * change together under the exclusive lock, so one index names a tile and its position. Drawing
 * and the handlers hold the lock shared, and the handlers let go of it before they report a move.
 * A press starts a drag, moves add their offsets, and the release ends it.
 */
#include "Engine/Input/EngineInputObjectImageTilingObjectLayer.h"

#include "Platform/Ui/KyInputKeys.h"

#include <QPainter>
#include <QRectF>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace {

constexpr double kTileOpacity = 0.5;
constexpr double kStep = 1.0;
constexpr double kShiftStep = 10.0;

} // namespace

CEngineInputObjectImageTilingObjectLayer::CEngineInputObjectImageTilingObjectLayer()
{
    SetType(kType);
    CKyPoint3D origin;
    // The drag handlers write points 0 and 1 by index, so both must exist before the first press.
    AddPoint(origin);
    AddPoint(origin);
}

CEngineInputObjectImageTilingObjectLayer::~CEngineInputObjectImageTilingObjectLayer()
{
    std::unique_lock lock(m_lock);
    m_tiles.clear();
    m_positions.clear();
}

CEngineDrawObjectBase* CEngineInputObjectImageTilingObjectLayer::AllocateObject(int)
{
    return new CEngineInputObjectImageTilingObjectLayer();
}

void CEngineInputObjectImageTilingObjectLayer::SetImgSize(const CKyRect& rect)
{
    std::unique_lock lock(m_lock);
    m_imageRect = rect;
}

void CEngineInputObjectImageTilingObjectLayer::AddLayer(const QImage& tile, CKyPoint3D* position)
{
    std::unique_lock lock(m_lock);
    m_tiles.push_back(tile);
    m_positions.push_back(position);
}

void CEngineInputObjectImageTilingObjectLayer::InsertImage(int index, const QImage& tile, CKyPoint3D* position)
{
    std::unique_lock lock(m_lock);
    // An index equal to the count is allowed and appends. Both checks run before either list
    // changes, so a refused call leaves the lists in step.
    if (index < 0 || index > static_cast<int>(m_tiles.size()))
        throw std::invalid_argument("no place for a tile at that index");
    m_tiles.insert(m_tiles.begin() + index, tile);
    m_positions.insert(m_positions.begin() + index, position);
}

void CEngineInputObjectImageTilingObjectLayer::RemoveImage(int index)
{
    std::unique_lock lock(m_lock);
    if (index < 0) {
        m_tiles.clear();
        m_positions.clear();
        return;
    }
    if (index >= static_cast<int>(m_tiles.size()))
        throw std::invalid_argument("no tile at that index");
    m_tiles.erase(m_tiles.begin() + index);
    m_positions.erase(m_positions.begin() + index);
}

int CEngineInputObjectImageTilingObjectLayer::GetLayerCount() const
{
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_tiles.size());
}

CKyPoint3D* CEngineInputObjectImageTilingObjectLayer::SelectedPosition() const
{
    // The selection is read once, so the range check and the lookup use the same value even if
    // another thread selects a different tile in between. The check is needed on each call because
    // SelectLayer stores any index and a removal can shorten the lists.
    const int selected = m_selected.load();
    if (selected < 0 || selected >= static_cast<int>(m_positions.size()))
        return nullptr;
    return m_positions[static_cast<size_t>(selected)];
}

void CEngineInputObjectImageTilingObjectLayer::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double, int)
{
    std::shared_lock lock(m_lock);
    // The absolute value accepts a rectangle whose edges are given in either order.
    const double width = std::fabs(m_imageRect.GetRight() - m_imageRect.GetLeft());
    const double height = std::fabs(m_imageRect.GetBottom() - m_imageRect.GetTop());
    if (width == 0.0 || height == 0.0)
        return;
    const double centreX = (m_imageRect.GetLeft() + m_imageRect.GetRight()) / 2;
    const double centreY = (m_imageRect.GetTop() + m_imageRect.GetBottom()) / 2;
    painter.save();
    painter.setOpacity(kTileOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The test comes before the decrement, so the unsigned index never wraps: three tiles are
    // visited as 2, 1, 0 and an empty list not at all. Tile 0 is painted last and so lies on top.
    for (size_t i = m_tiles.size(); i-- > 0;) {
        const QImage& tile = m_tiles[i];
        const CKyPoint3D* position = m_positions[i];
        if (tile.isNull() || position == nullptr)
            continue;
        // For a rectangle from 0 to 100, zoom 2, origin 0 and a 20-pixel tile at x 50, this gives
        // 0 - 20 + 100 = 80. The tile then spans 80 to 120 around 100, which is its position times
        // the zoom.
        const double left = zoom * (position->x - centreX) - zoom * tile.width() / 2 + zoom * width / 2 + origin.x;
        const double top = zoom * (position->y - centreY) - zoom * tile.height() / 2 + zoom * height / 2 + origin.y;
        painter.drawImage(QRectF(left, top, zoom * tile.width(), zoom * tile.height()), tile);
    }
    painter.restore();
}

void CEngineInputObjectImageTilingObjectLayer::OnLButtonDown(uint32_t, CKyPoint3D& point, double)
{
    {
        // The lock ends with this block, before the callback below. A callback that adds or
        // removes tiles needs the lock exclusively and would wait forever on a shared hold of its
        // own thread.
        std::shared_lock lock(m_lock);
        if (SelectedPosition() == nullptr)
            return;
    }
    SetPoint(0, point);
    SetPoint(1, point);
    m_dragging = 1;
    CallInputDataUpdate(kCodeMoving);
}

void CEngineInputObjectImageTilingObjectLayer::OnMouseMove(uint32_t, CKyPoint3D& point, double)
{
    if (!m_dragging)
        return;
    {
        std::shared_lock lock(m_lock);
        CKyPoint3D* position = SelectedPosition();
        if (position == nullptr)
            return;
        SetPoint(1, point);
        // Point 0 holds the pointer of the previous step and moves up to the current one
        // afterwards, so only the new distance is added. A press at x 10 followed by moves to 14
        // and 17 shifts the tile by 4, then 3.
        CKyPoint3D last;
        GetPoint(0, last);
        position->x += point.x - last.x;
        position->y += point.y - last.y;
        SetPoint(0, point);
    }
    CallInputDataUpdate(kCodeMoving);
}

void CEngineInputObjectImageTilingObjectLayer::OnLButtonUp(uint32_t, CKyPoint3D&, double)
{
    if (!m_dragging)
        return;
    m_dragging = 0;
    CallInputDataUpdate(kCodeMoved);
}

void CEngineInputObjectImageTilingObjectLayer::OnKeyDown(uint32_t character, uint32_t, uint32_t)
{
    const bool shift = (KyUi::GetAsyncKeyState(static_cast<int>(KyUi::VK_SHIFT)) & KyUi::kKeyDown) != 0;
    const double step = shift ? kShiftStep : kStep;
    {
        std::shared_lock lock(m_lock);
        CKyPoint3D* position = SelectedPosition();
        if (position == nullptr)
            return;
        switch (character) {
        case KyUi::VK_LEFT: position->x -= step; break;
        case KyUi::VK_RIGHT: position->x += step; break;
        case KyUi::VK_UP: position->y -= step; break;
        case KyUi::VK_DOWN: position->y += step; break;
        // Any other key leaves the whole handler, so no move is reported for it.
        default: return;
        }
    }
    CallInputDataUpdate(kCodeMoving);
}

void CEngineInputObjectImageTilingObjectLayer::OnKeyUp(uint32_t, uint32_t, uint32_t)
{
    CallInputDataUpdate(kCodeMoved);
}
