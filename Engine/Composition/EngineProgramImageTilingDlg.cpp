/*
 * Keeps each tile as a picture in m_tiles and a position in m_positions under the same index, and
 * mirrors them in the thumbnail list and in the input view, which gets bare pointers to both. The
 * buttons that change the tiles do nothing while work runs. Combine hands the tiles to a worker,
 * which refines copies of the positions, fills m_outputImage and posts the rest back to the GUI
 * thread. A tile may therefore be freed only after the view has dropped it, and not while the
 * worker runs.
 */
#include "Engine/Composition/EngineProgramImageTilingDlg.h"

#include "Engine/Composition/EngineProgramImageTilingView.h"
#include "Engine/Composition/TileCombination.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "Platform/Ui/KyInputKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <new>
#include <stdexcept>

CEngineProgramImageTilingDlg::CEngineProgramImageTilingDlg(int liveAcquisition, QWidget* parent)
    : CompositionWorkerDialog(kTilingTemplate, liveAcquisition, parent)
{
    // Key messages of every window of the dialog pass here first.
    qApp->installEventFilter(this);
}

CEngineProgramImageTilingDlg::~CEngineProgramImageTilingDlg()
{
    // Comes first, because the worker uses the tiles and positions of this class. The base class's
    // destructor would be too late: these members are gone by then.
    StopCombineThread();
    qApp->removeEventFilter(this);
    // The input view's tool holds the positions, which go with the dialog.
    if (m_inputView != nullptr)
        m_inputView->RemoveTile(-1, 0);
}

void CEngineProgramImageTilingDlg::CreateViews()
{
    m_inputView = new CEngineProgramImageTilingView(GetTabWindow());
    AddView(m_inputView, GetTemplate().tabs.at(kInputTab));
    m_outputView = new CEngineProgramImageTilingView(GetTabWindow());
    AddView(m_outputView, GetTemplate().tabs.at(kOutputTab));
}

void CEngineProgramImageTilingDlg::InitDialogControls()
{
    OnClicked(IDC_BUTTON_ACQUIRE, [this] { OnBnClickedButtonAcquire(); });
    OnClicked(IDC_BUTTON_OPEN, [this] { OnBnClickedButtonOpen(); });
    OnClicked(IDC_BUTTON_REMOVE, [this] { OnBnClickedButtonRemove(); });
    OnClicked(IDC_BUTTON_LAYER_UP, [this] { OnBnClickedButtonLayerUp(); });
    OnClicked(IDC_BUTTON_LAYER_DOWN, [this] { OnBnClickedButtonLayerDown(); });
    OnClicked(IDC_BUTTON_COMBINE, [this] { OnBnClickedButtonCombine(); });
    OnClicked(IDC_BUTTON_TRANSFER, [this] { OnBnClickedButtonTransfer(); });
    connect(GetThumbnailList(), &QListWidget::currentRowChanged, this,
            [this](int row) { OnLvnItemchangedThumbnail(row); });
}

void CEngineProgramImageTilingDlg::CheckIndex(int index) const
{
    // Also throws when tiles and positions differ in number, since the same index has to fit both.
    if (index < 0 || index >= GetTileCount() || m_positions.size() != m_tiles.size())
        throw std::invalid_argument("no tile of this index");
}

CKyImage& CEngineProgramImageTilingDlg::GetTile(int index) const
{
    CheckIndex(index);
    return *m_tiles[static_cast<size_t>(index)];
}

CKyPoint3D& CEngineProgramImageTilingDlg::GetTilePosition(int index) const
{
    CheckIndex(index);
    // This is the very object the input view was given, not a copy. The unique_ptr keeps it at its
    // address while the vector grows or is reordered.
    return *m_positions[static_cast<size_t>(index)];
}

void CEngineProgramImageTilingDlg::CropBorder(CKyImage& tile)
{
    const int width = static_cast<int>(tile.GetWidth());
    const int height = static_cast<int>(tile.GetHeight());
    // Both sides have to exceed the limit; a tile that is small in just one direction keeps its
    // whole border.
    if (width > kBorderCropLimit && height > kBorderCropLimit)
        tile.Crop(kBorderCrop, kBorderCrop, width - kBorderCrop, height - kBorderCrop);
}

void CEngineProgramImageTilingDlg::InsertTile(std::unique_ptr<CKyImage> tile, std::unique_ptr<CKyPoint3D> position)
{
    // Cropped before anything else sees the tile, so the thumbnail, the view and the combination
    // work with the same picture. The tile must not be null.
    CropBorder(*tile);
    m_tiles.insert(m_tiles.begin(), std::move(tile));
    m_positions.insert(m_positions.begin(), std::move(position));
    ShowThumbnails(Pointers(m_tiles));
    m_inputView->InsertTile(0, m_tiles.front().get(), m_positions.front().get());
    // The view is told directly, because with m_selection already 0 the row change below returns
    // early in OnLvnItemchangedThumbnail and would not select the new tile.
    m_inputView->SelectTile(0);
    // The list reports the item: the selection follows.
    GetThumbnailList()->setCurrentRow(0);
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonAcquire()
{
    if (IsWorking())
        return;
    auto position = std::make_unique<CKyPoint3D>(0.0, 0.0, 0.0);
    if (std::unique_ptr<CKyImage> tile = CaptureFrame(kCaptureFrameAndPosition, position.get()))
        InsertTile(std::move(tile), std::move(position));
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonOpen()
{
    if (IsWorking())
        return;
    for (const std::wstring& file : AskPictureFiles()) {
        std::unique_ptr<CKyImage> tile = LoadPicture(file);
        if (!tile)
            continue;
        // A loaded tile lies where the stage is now.
        auto position = std::make_unique<CKyPoint3D>(0.0, 0.0, 0.0);
        // Without a callback the tile lies at (0, 0, 0).
        if (m_positionCallBack)
            m_positionCallBack(1, position.get());
        InsertTile(std::move(tile), std::move(position));
    }
    // Needed here because the row change switches the tab only when the row differs from
    // m_selection.
    GetTabWindow()->SetActiveTab(kInputTab);
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonRemove()
{
    if (IsWorking() || m_selection < 0 || m_selection >= GetTileCount())
        return;
    const auto at = static_cast<std::ptrdiff_t>(m_selection);
    // Freed at the end, once the view has let go of them.
    const std::unique_ptr<CKyImage> tile = std::move(m_tiles[static_cast<size_t>(m_selection)]);
    const std::unique_ptr<CKyPoint3D> position = std::move(m_positions[static_cast<size_t>(m_selection)]);
    m_tiles.erase(m_tiles.begin() + at);
    m_positions.erase(m_positions.begin() + at);
    m_inputView->RemoveTile(m_selection, 1);
    RemoveThumbnail(m_selection);
    if (GetThumbnailList()->count() == 0) {
        m_selection = -1;
        m_inputView->SelectTile(-1);
        return;
    }
    // Removing tile 0 of three keeps the index 0, which is now the former tile 1; removing tile 2
    // gives min(2, 1) = 1.
    m_selection = std::min(m_selection, GetTileCount() - 1);
    SelectThumbnail(m_selection);
    // The view has to be told even when the index is the same, since another tile lies under it
    // now.
    m_inputView->SelectTile(m_selection);
}

void CEngineProgramImageTilingDlg::MoveTile(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    std::unique_ptr<CKyImage> tile = std::move(m_tiles[static_cast<size_t>(from)]);
    std::unique_ptr<CKyPoint3D> position = std::move(m_positions[static_cast<size_t>(from)]);
    m_tiles.erase(m_tiles.begin() + from);
    m_positions.erase(m_positions.begin() + from);
    // The view drops its pointers before it gets them again under the new index. The tile itself
    // lives on in the local variables meanwhile.
    m_inputView->RemoveTile(from, 0);
    RemoveThumbnail(from);
    m_tiles.insert(m_tiles.begin() + to, std::move(tile));
    m_positions.insert(m_positions.begin() + to, std::move(position));
    ShowThumbnails(Pointers(m_tiles));
    m_inputView->InsertTile(to, m_tiles[static_cast<size_t>(to)].get(), m_positions[static_cast<size_t>(to)].get());
    m_inputView->SelectTile(to);
    // Set before the thumbnail is selected, so that a report of this row is ignored and does not
    // switch the tab.
    m_selection = to;
    SelectThumbnail(to);
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonLayerUp()
{
    if (IsWorking() || m_selection <= 0 || m_selection >= GetTileCount())
        return;
    MoveTile(m_selection, m_selection - 1);
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonLayerDown()
{
    if (IsWorking() || m_selection < 0 || m_selection >= GetTileCount() - 1)
        return;
    MoveTile(m_selection, m_selection + 1);
}

int CEngineProgramImageTilingDlg::OnLvnItemchangedThumbnail(int item)
{
    if (item < 0 || item == m_selection || item >= GetTileCount())
        return 0;
    m_inputView->SelectTile(item);
    m_selection = item;
    GetTabWindow()->SetActiveTab(kInputTab);
    return 0;
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonCombine()
{
    if (IsWorking())
        return;
    m_inputView->LockTileMoves(true);
    // If the work does not start, the lock is taken back here; otherwise the tiles would stay
    // fixed.
    if (!StartWork([this] { CombineThread(); }, [this] { m_inputView->LockTileMoves(false); }))
        m_inputView->LockTileMoves(false);
}

void CEngineProgramImageTilingDlg::CombineThread()
{
    PostWorkBegins(*m_outputView);
    // The view's tool draws from the dialog's positions on the GUI thread:
    // the combination refines copies, which go back there at the end.
    const std::vector<CKyImage*> tiles = Pointers(m_tiles);
    // The bare tile pointers stay valid during the work, because adding, removing and moving tiles
    // is refused while IsWorking and the destructor stops the thread first.
    std::vector<CKyPoint3D> positions;
    for (const auto& position : m_positions)
        positions.push_back(*position);
    // Also the result when memory runs out: no message is shown, the positions stay as they were,
    // and the output image is emptied instead of being left half built.
    int result = TileCombination::kNoOutput;
    try {
        result = CombineTiles(tiles, positions);
    } catch (const std::bad_alloc&) {
        m_outputImage.Destroy();
    }
    if (result == TileCombination::kNoTiles)
        PostStep([] { ShowMessage(kNoTilesString); });
    if (result == TileCombination::kCombined) {
        // The refined positions are captured by value, because the step may run after this
        // function has returned and its local vector is gone.
        PostStep([this, positions] {
            for (size_t i = 0; i < positions.size() && i < m_positions.size(); ++i) {
                // Only x and y are taken over; z keeps its value. The canvas is rebuilt
                // afterwards, so that it is made from the new places.
                m_positions[i]->x = positions[i].x;
                m_positions[i]->y = positions[i].y;
            }
            m_inputView->RebuildCanvas();
        });
    }
    // Without tiles the output view keeps what it showed.
    PostWorkEnds(*m_outputView, result != TileCombination::kNoTiles);
}

int CEngineProgramImageTilingDlg::CombineTiles(const std::vector<CKyImage*>& tiles, std::vector<CKyPoint3D>& positions)
{
    // Positions go in and come back refined; the combined picture goes straight into
    // m_outputImage.
    return TileCombination::Combine(tiles, positions, m_outputImage);
}

void CEngineProgramImageTilingDlg::OnBnClickedButtonTransfer()
{
    // Nothing is copied here, since the combination has already written the output image.
    OnOK();
}

bool CEngineProgramImageTilingDlg::KeysReachTiles(QObject* watched) const
{
    // Only the first delivery of a key event, to the focus widget (or the
    // window without one), not its passing on to the parents.
    QWidget* focus = QApplication::focusWidget();
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key that the focus widget ignores goes on to its parents, and the filter sees each of
    // these deliveries. Without this test one key press could be forwarded several times. The
    // window test drops keys meant for other windows, as the filter hears the whole application.
    if (widget == nullptr || widget->window() != this || (focus != nullptr ? widget != focus : widget != this))
        return false;
    // With the focus in the thumbnail list the keys belong to the list and do not go to the tiles.
    return m_inputView != nullptr && GetTabWindow()->GetActiveTab() == kInputTab && focus != GetThumbnailList();
}

bool CEngineProgramImageTilingDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is swallowed by the frame and moves nothing.
        const bool enter = event->type() == QEvent::KeyPress && (key == Qt::Key_Return || key == Qt::Key_Enter);
        // Only the press of Enter is held back; its release is forwarded like any other.
        // Forwarding does not use up the event: the base class's answer decides whether the focus
        // widget still gets it.
        if (!enter && KeysReachTiles(watched))
            m_inputView->ForwardKey(*event);
    }
    return CompositionWorkerDialog::eventFilter(watched, event);
}

void CEngineProgramImageTilingDlg::mouseMoveEvent(QMouseEvent* event)
{
    CompositionView* active = GetActiveView();
    for (CEngineProgramImageTilingView* view : {m_inputView, m_outputView}) {
        // Only the view on the active tab gets the move, mapped from the dialog's coordinates to
        // its viewport. A view not yet created is passed over.
        if (view != nullptr && view == active)
            view->ForwardMouseMove(KyUi::MouseKeyFlags(*event),
                                   view->viewport()->mapFrom(this, event->position().toPoint()));
    }
    CompositionWorkerDialog::mouseMoveEvent(event);
}
