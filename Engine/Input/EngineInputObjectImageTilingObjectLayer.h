#pragma once
// CEngineInputObjectImageTilingObjectLayer (tool 401): the tiles of the image
// tiling view, drawn half-transparent at their centres, tile 0 on top, with the
// selected tile moved by a drag or the arrow keys (1 pixel, 10 with Shift).
// Callback codes: 0 after every move, 1 when a drag or a key press ends.
//
// The tiles are held by value; each position is the caller's record of a
// tile's centre in image pixels, moved in place and never freed. A worker may
// add and remove tiles while the view draws and the user drags: the lists are
// guarded by a reader-writer lock, taken shared by drawing and the handlers
// and exclusive by the changes.

#include "Engine/Foundation/KyRect.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <QImage>

#include <atomic>
#include <shared_mutex>
#include <vector>

class ENGINE_API CEngineInputObjectImageTilingObjectLayer : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 401;
    static constexpr int kCodeMoving = 0;
    static constexpr int kCodeMoved = 1;
    static constexpr int kNoLayer = -1;

    // Two points (0, 0, 0): the last and the current pointer of a drag.
    CEngineInputObjectImageTilingObjectLayer();
    CEngineInputObjectImageTilingObjectLayer(const CEngineInputObjectImageTilingObjectLayer&) = delete;
    CEngineInputObjectImageTilingObjectLayer& operator=(const CEngineInputObjectImageTilingObjectLayer&) = delete;
    ~CEngineInputObjectImageTilingObjectLayer() override;

    // Every tile from the last to the first at opacity 0.5, smoothly scaled by
    // the zoom; nothing until the image rectangle has a width and a height.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnKeyDown(uint32_t character, uint32_t repeatCount, uint32_t flags) override;
    void OnKeyUp(uint32_t character, uint32_t repeatCount, uint32_t flags) override;

    // The image rectangle the positions are counted in.
    void SetImgSize(const CKyRect& rect);
    // A tile and its position at the end, or at index 0 to count
    // (std::invalid_argument for any other index).
    void AddLayer(const QImage& tile, CKyPoint3D* position);
    void InsertImage(int index, const QImage& tile, CKyPoint3D* position);
    // The tile at index 0 to count - 1; every tile for a negative index;
    // std::invalid_argument at or above the count.
    void RemoveImage(int index);
    // The tile the mouse and keys move; kNoLayer for none. An index that names
    // no tile moves nothing.
    void SelectLayer(int index) { m_selected.store(index); }
    int GetSelectedLayer() const { return m_selected.load(); }
    int GetLayerCount() const;

private:
    // The selected tile's position, under the caller's shared lock; null when
    // the selection names no tile.
    CKyPoint3D* SelectedPosition() const;

    CKyRect m_imageRect;
    std::vector<QImage> m_tiles;
    std::vector<CKyPoint3D*> m_positions;
    mutable std::shared_mutex m_lock;
    int m_dragging = 0;
    std::atomic<int> m_selected{kNoLayer};
};
