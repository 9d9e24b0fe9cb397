#pragma once
// CEngineProgramImageTilingView: the image view of the tiling dialog. Besides
// the picture it keeps the dialog's tiles (image and centre, both the
// dialog's) and lays them over a white canvas with the tile tool (401), which
// an input manager of the view drives: the mouse drags the selected tile and
// the dialog hands it the arrow keys. The canvas reaches a whole tile's width
// and height beyond the outermost centres, so half a tile beyond the tiles;
// it sets the scroll range and the input manager's image size. The input
// manager is drawn first, so the busy animation lies over the tiles.
//
// The tool reports 0 while a tile moves (the view repaints) and 1 when the
// move ends (the canvas is rebuilt, right after the event that ended the
// move, once the input manager has let go of its lock). While tile moves are
// locked (the dialog combines) the mouse and the keys move nothing.
//
// Threads: everything here is for the GUI thread.

#include "Engine/Composition/CompositionView.h"
#include "Engine/Foundation/KyRect.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/EngineInputObjectImageTilingObjectLayer.h"

#include <vector>

class QEvent;

class ENGINE_API CEngineProgramImageTilingView : public CompositionView
{
    Q_OBJECT

public:
    explicit CEngineProgramImageTilingView(QWidget* parent = nullptr);
    // Unbinds the tool and lets the tiles go (they are the dialog's).
    ~CEngineProgramImageTilingView() override;

    void OnInitialUpdate() override;

    // A tile into the view's lists at index (0 to count): its device bitmap
    // goes to the tool at the same index (an empty one when it cannot be made,
    // which draws nothing); then the canvas is rebuilt.
    void InsertTile(int index, CKyImage* image, CKyPoint3D* position);
    // The tile at index, every tile for a negative index; the canvas is rebuilt
    // when rebuild is non-zero. std::invalid_argument at or above the count.
    void RemoveTile(int index, int rebuild);
    void RebuildCanvas();
    // The tile that the mouse and the keys move; -1 for none.
    void SelectTile(int index) { m_tileTool.SelectLayer(index); }
    int GetSelectedTile() const { return m_tileTool.GetSelectedLayer(); }
    // Locked tile moves: the mouse and the keys are not passed on.
    void LockTileMoves(bool locked) { m_movesLocked = locked; }
    bool AreTileMovesLocked() const { return m_movesLocked; }
    // A key press or release for the tile tool (the dialog's keys); false when
    // it was not passed on.
    bool ForwardKey(QEvent& event);
    // A mouse move at a viewport point for the tile tool.
    void ForwardMouseMove(uint32_t flags, const QPoint& point);

    int GetTileCount() const { return static_cast<int>(m_tileImages.size()); }
    // The canvas corners (a, c) to (b, d) in tile pixels; all 0 without tiles.
    const CKyRect& GetCanvasExtent() const { return m_extent; }
    CEngineInputManager& GetInputManager() { return m_inputManager; }
    CEngineInputObjectImageTilingObjectLayer& GetTileTool() { return m_tileTool; }

protected:
    int UploadAttempts() const override { return kUploadAttempts; }
    // Refit in fit mode, scroll sizes, repaint.
    void AfterShowPicture() override;
    void RegisterObjectManagers() override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnTileToolUpdate(int code);
    void ForwardMouse(QMouseEvent& event);
    void UpdateClientSize();

    CEngineInputManager m_inputManager;
    CEngineInputObjectImageTilingObjectLayer m_tileTool;
    std::vector<CKyImage*> m_tileImages;
    std::vector<CKyPoint3D*> m_tilePositions;
    CKyRect m_extent;
    bool m_movesLocked = false;
    bool m_rebuildPending = false;
};
