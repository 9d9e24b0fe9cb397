#pragma once
// CEngineProgramImageTilingDlg: collects tiles, pictures of neighbouring
// fields taken at known stage positions, lays them out at their positions in
// the input view, lets the user correct a tile's place with the mouse or the
// arrow keys, and joins them into one picture on a worker thread
// (TileCombination). Send closes the dialog with IDOK; the host then reads the
// picture through GetOutputImage.
//
// The tiles are two parallel lists: the pictures, cropped by 10 pixels on
// every side when larger than 20 x 20, and their centres in tile pixels as the
// host delivered them (x right, y down). Tile 0 is the newest and lies on top.
// A live tile carries the position the capture callback writes; a tile from a
// file takes the position the position callback reports when it is loaded.
//
// Threads: the tiles are the GUI thread's. A combination works on copies of
// the positions and hands the refined ones back to the GUI thread at its end;
// while it runs, the controls that change the tiles are off, their handlers do
// nothing and the input view moves no tile.

#include "Engine/Composition/CompositionWorkerDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <functional>
#include <memory>
#include <vector>

class CEngineProgramImageTilingView;

class ENGINE_API CEngineProgramImageTilingDlg : public CompositionWorkerDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_THUMBNAIL = 8051;
    static constexpr int IDC_VIEW_FRAME = 8052;
    // "로드된 이미지가 한장도 없습니다."
    static constexpr int kNoTilesString = 8120;
    // A tile larger than this each way loses kBorderCrop pixels on every side.
    static constexpr int kBorderCropLimit = 20;
    static constexpr int kBorderCrop = 10;

    using PositionCallBack = std::function<void(int, void*)>;

    explicit CEngineProgramImageTilingDlg(int liveAcquisition, QWidget* parent = nullptr);
    // Waits for a running combination.
    ~CEngineProgramImageTilingDlg() override;

    // Called with (1, CKyPoint3D*) for the host to write the current stage
    // position in tile pixels.
    void SetGetDROCallBack(PositionCallBack callback) { m_positionCallBack = std::move(callback); }
    void CombineThread();
    // Waits until a running combination is done.
    void StopCombineThread() { WaitForWork(); }
    int IsCombining() const { return IsWorking(); }

    // Commands and notifications.
    void OnBnClickedButtonAcquire();
    void OnBnClickedButtonOpen();
    void OnBnClickedButtonRemove();
    void OnBnClickedButtonLayerUp();
    void OnBnClickedButtonLayerDown();
    void OnBnClickedButtonCombine();
    void OnBnClickedButtonTransfer();
    int OnLvnItemchangedThumbnail(int item);

    // The border crop, in place.
    static void CropBorder(CKyImage& tile);

    int GetTileCount() const { return static_cast<int>(m_tiles.size()); }
    // std::invalid_argument for an index outside the tiles.
    CKyImage& GetTile(int index) const;
    CKyPoint3D& GetTilePosition(int index) const;
    int GetSelection() const { return m_selection; }
    CEngineProgramImageTilingView* GetInputView() const { return m_inputView; }
    CEngineProgramImageTilingView* GetOutputView() const { return m_outputView; }

protected:
    // The worker's computing step: the tiles joined into the output image.
    virtual int CombineTiles(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions);
    void CreateViews() override;
    void InitDialogControls() override;
    // The keys of the dialog's windows reach the tile tool first (the
    // dialog's own pre-translation of key messages).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CheckIndex(int index) const;
    // A new tile at index 0, selected; the position's owner is the dialog.
    void InsertTile(std::unique_ptr<CKyImage> tile, std::unique_ptr<CKyPoint3D> position);
    void MoveTile(int from, int to);
    bool KeysReachTiles(QObject* watched) const;

    std::vector<std::unique_ptr<CKyImage>> m_tiles;
    std::vector<std::unique_ptr<CKyPoint3D>> m_positions;
    CEngineProgramImageTilingView* m_inputView = nullptr;
    CEngineProgramImageTilingView* m_outputView = nullptr;
    PositionCallBack m_positionCallBack;
};
